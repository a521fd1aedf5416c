// Small builders the Main page's files share to make their groups.
#pragma once

#include <QLatin1String>
#include <QStringList>

#include <cstddef>

namespace main_page_widgets {

template <typename T>
T *named(T *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// Group contents sit close to the frame: the page has to hold every group
// at the window's smallest size.
template <typename L>
L *tight(L *layout, int spacing = 4)
{
    layout->setContentsMargins(6, 2, 6, 4);
    layout->setSpacing(spacing);
    return layout;
}

template <std::size_t N>
QStringList latin1List(const char *const (&texts)[N])
{
    QStringList out;
    for (const char *text : texts)
        out << QLatin1String(text);
    return out;
}

} // namespace main_page_widgets
