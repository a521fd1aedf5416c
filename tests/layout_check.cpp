/*
 * Finds every visible control below a root widget and reports, as readable strings, each one whose
 * text does not fit or whose area is partly clipped. layoutFaults walks all descendants and keeps
 * buttons, labels, line edits, combo boxes, spin boxes, item views, group boxes and progress bars,
 * skipping the inner parts of composite widgets. checkText compares the width a control's text
 * needs with the width its style leaves for it, or uses a title or height test for group boxes and
 * wrapped labels. checkShown intersects the control with every ancestor. describe names each fault
 * by a slash path of named ancestors. showAtSize is meant to run first, so layouts have settled
 * before measuring.
 */
#include "tests/layout_check.h"

#include "platform/ui/button_style.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>

#include <cmath>

namespace kvtest {
namespace {

// "&Copy" shows as "Copy"; "&&" as "&".
QString shownText(const QString &text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        // An ampersand is dropped and the next character is kept as is, so "Save &As" shows as
        // "Save As" and a trailing lone '&' stays.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

// Width of the widest newline-separated line. For "ab\nabcd", only "abcd" counts.
int linesWidth(const QFontMetrics &fm, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

// Parts of composite widgets (a combo box's edit, a tab bar's arrows, a
// view's header) are the composite's business, not the page's.
bool insideComposite(const QWidget *w, const QWidget *root)
{
    // The walk stops at root, so only composites below the page hide their children.
    for (const QWidget *p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (qobject_cast<const QComboBox *>(p) || qobject_cast<const QAbstractSpinBox *>(p) ||
            qobject_cast<const QTabBar *>(p) || qobject_cast<const QAbstractItemView *>(p) ||
            qobject_cast<const QAbstractSlider *>(p))
            return true;
    return false;
}

bool isControl(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLabel *>(w) ||
           qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QAbstractItemView *>(w) ||
           qobject_cast<const QGroupBox *>(w) || qobject_cast<const QProgressBar *>(w);
}

// The object name, or else the class name plus up to 40 characters of shown text, with newlines
// flattened. Named ancestors up to and including root are prepended, skipping Qt's internal "qt_"
// names.
QString describe(const QWidget *w, const QWidget *root)
{
    QString name = w->objectName();
    if (name.isEmpty()) {
        QString text;
        if (auto *b = qobject_cast<const QAbstractButton *>(w))
            text = shownText(b->text());
        else if (auto *l = qobject_cast<const QLabel *>(w))
            text = l->text();
        else if (auto *g = qobject_cast<const QGroupBox *>(w))
            text = g->title();
        name = QString::fromLatin1(w->metaObject()->className());
        if (!text.isEmpty())
            name += QStringLiteral(" \"") + text.left(40).replace(QLatin1Char('\n'), QLatin1Char(' ')) +
                    QLatin1Char('"');
    }
    QStringList path {name};
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(QLatin1String("qt_")))
            path.prepend(p->objectName());
        if (p == root)
            break;
    }
    return path.join(QLatin1Char('/'));
}

// The width the control's text needs, or -1 when it has none to measure.
int neededWidth(const QWidget *w)
{
    const QFontMetrics fm = w->fontMetrics();
    if (auto *b = qobject_cast<const QPushButton *>(w)) {
        const QString text = shownText(b->text());
        if (text.isEmpty())
            return -1;
        int content = linesWidth(fm, text);
        if (!b->icon().isNull())
            content += b->iconSize().width() + 4;
        // What the style puts around a button's contents, and at least half
        // the programs' padding beside the caption.
        const QStyle *s = b->style();
        return content + s->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) +
               2 * s->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b) + kv::ButtonStyle::kCaptionPadding;
    }
    if (qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w) ||
        qobject_cast<const QToolButton *>(w))
        return static_cast<const QAbstractButton *>(w)->text().isEmpty() ? -1 : w->sizeHint().width();
    if (auto *e = qobject_cast<const QLineEdit *>(w)) {
        if (e->displayText().isEmpty())
            return -1;
        // The edit keeps 2 px between its contents rectangle and the text,
        // and a pixel for the cursor.
        const QMargins m = e->textMargins();
        // Example: text 60 px wide with no text margins needs 60 + 4 + 0 + 0 + 1 = 65 px.
        return fm.horizontalAdvance(e->displayText()) + 2 * 2 + m.left() + m.right() + 1;
    }
    if (auto *l = qobject_cast<const QLabel *>(w)) {
        if (l->text().isEmpty() || l->wordWrap())
            return -1;
        const bool rich = l->textFormat() == Qt::RichText ||
                          (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
        int text;
        if (rich) {
            // Rich text is laid out in a document with the label's font and no margin, and its
            // ideal width is rounded up.
            QTextDocument doc;
            doc.setDefaultFont(l->font());
            doc.setDocumentMargin(0);
            doc.setHtml(l->text());
            text = static_cast<int>(std::ceil(doc.idealWidth()));
        } else {
            text = linesWidth(fm, shownText(l->text()));
        }
        int indent = l->indent();
        if (indent < 0)
            indent = l->frameWidth() > 0 ? fm.horizontalAdvance(QLatin1Char('x')) / 2 : 0;
        // The frame is outside the contents rectangle this is compared with.
        return text + 2 * l->margin() + indent;
    }
    // -1 never exceeds a widget's width, so controls without measurable text raise no width fault.
    return -1;
}

int availableWidth(const QWidget *w)
{
    if (auto *e = qobject_cast<const QLineEdit *>(w)) {
        // The available width is the style's contents rectangle of the line edit, computed with
        // the frame width and sunken state as when painting.
        QStyleOptionFrame opt;
        opt.initFrom(e);
        opt.rect = e->rect();
        opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
        opt.state |= QStyle::State_Sunken;
        return e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).width();
    }
    if (qobject_cast<const QLabel *>(w))
        return w->contentsRect().width();
    return w->width();
}

void checkText(const QWidget *w, const QWidget *root, QStringList &faults)
{
    if (auto *g = qobject_cast<const QGroupBox *>(w)) {
        if (g->title().isEmpty())
            return;
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        if (g->isCheckable())
            opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        // right() is inclusive, so the title needs right() + 1 px. The fault is raised when that
        // exceeds the box width.
        if (label.right() >= g->width())
            faults << QStringLiteral("%1: title needs %2 px, box is %3 px wide")
                          .arg(describe(w, root))
                          .arg(label.right() + 1)
                          .arg(g->width());
        return;
    }
    if (auto *l = qobject_cast<const QLabel *>(w); l && l->wordWrap() && !l->text().isEmpty()) {
        // A wrapped label is judged by the height its text needs at the label's current width, not
        // by width.
        const int needed = l->heightForWidth(l->width());
        if (needed > l->height())
            faults << QStringLiteral("%1: wrapped text needs %2 px of height, has %3 px")
                          .arg(describe(w, root))
                          .arg(needed)
                          .arg(l->height());
        return;
    }
    const int needed = neededWidth(w);
    const int available = availableWidth(w);
    if (needed > available)
        faults << QStringLiteral("%1: text needs %2 px, control gives %3 px")
                      .arg(describe(w, root))
                      .arg(needed)
                      .arg(available);
    // A button with measurable text must also be at least one font line tall.
    if (qobject_cast<const QAbstractButton *>(w) && needed > 0 && w->height() < w->fontMetrics().height())
        faults << QStringLiteral("%1: text is %2 px high, control %3 px")
                      .arg(describe(w, root))
                      .arg(w->fontMetrics().height())
                      .arg(w->height());
}

// The part of `w` its ancestors show: every parent clips, a scroll area's
// viewport too.
void checkShown(const QWidget *w, const QWidget *root, QStringList &faults)
{
    const QWidget *window = w->window();
    // Rectangles are in window coordinates, and each ancestor up to the window clips them.
    // Example: a 100x30 button in an 80 px wide parent at the same origin reports 80x30 of 100x30.
    QRect shown(w->mapTo(window, QPoint(0, 0)), w->size());
    const QRect whole = shown;
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        shown &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
        if (p == window)
            break;
    }
    if (shown != whole)
        faults << QStringLiteral("%1: only %2x%3 of %4x%5 px can be seen")
                      .arg(describe(w, root))
                      .arg(shown.width())
                      .arg(shown.height())
                      .arg(whole.width())
                      .arg(whole.height());
}

} // namespace

QStringList layoutFaults(const QWidget *root)
{
    QStringList faults;
    // All descendants, recursively, but not root itself.
    const QList<QWidget *> all = root->findChildren<QWidget *>();
    for (const QWidget *w : all) {
        // isVisible is false when any ancestor is hidden, so controls on hidden pages are skipped.
        if (!w->isVisible() || !isControl(w) || insideComposite(w, root))
            continue;
        checkText(w, root, faults);
        checkShown(w, root, faults);
    }
    return faults;
}

void showAtSize(QWidget *w, int width, int height)
{
    w->show();
    QApplication::processEvents();
    // Sizes of zero or less are clamped to 1 px.
    w->resize(width > 0 ? width : 1, height > 0 ? height : 1);
    // Several passes let posted layout and resize events, which can post further events, settle
    // before measuring.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

} // namespace kvtest
