#pragma once
// The programs' style: the platform's own, with a push button's caption
// kept a few pixels further from its frame than the default styles keep it.
// Header-only, so the widget tests' main can use it without linking a
// folder's library.
#include <QProxyStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace kv {

class ButtonStyle : public QProxyStyle {
public:
    // Added on each side of a push button's caption.
    static constexpr int kCaptionPadding = 6;

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
        auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
        if (type == CT_PushButton && button && !button->text.isEmpty())
            s.setWidth(std::max(s.width(), size.width() + ButtonMargins(option, widget) + 2 * kCaptionPadding));
        return s;
    }

    // What the style itself puts around a push button's contents.
    int ButtonMargins(const QStyleOption *option, const QWidget *widget) const
    {
        return pixelMetric(PM_ButtonMargin, option, widget) + 2 * pixelMetric(PM_DefaultFrameWidth, option, widget);
    }
};

} // namespace kv
