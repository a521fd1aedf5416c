/*
 * Builds a page of two sides, A and B, side by side with a decoder pane. Each side has hex start
 * and length edits, Set Reference, Refresh and Write Changes buttons, and a hex view with its
 * scroll bar, and the sides are stacked in a vertical splitter. The page filters the range edits'
 * events: leaving an edit commits its text into the side's DpcdRange through TakeEntry, and Enter
 * moves on or commits and reads. Refresh and Write Changes go to the host's DpcdTransport inside
 * Guarded, which turns thrown errors into an error box. Selecting a byte in a view shows its
 * decoded text, and focusing a view moves the selection frame to it.
 */
#include "dpcd/ui/dpcd_page.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "dpcd/dpcd_range_text.h"
#include "dpcd/ui/dpcd_transport.h"
#include "dpcd/ui/hex_edit.h"
#include "platform/cp1252.h"
#include "platform/prompter.h"

namespace {

// Dynamic property name that RangeOf reads back; 1 marks side A.
const char kTag[] = "Tag";

// Returns the widget it was given, so a control can be created, named and tagged in one
// expression.
template <typename W> W *Tagged(W *widget, const char *name, int tag)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setProperty(kTag, tag);
    return widget;
}

// Focus that left for another control of the window, not for a message
// box or a popup: the edit's OnExit.
bool IsExit(const QFocusEvent *event)
{
    return event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
}

bool IsEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

DpcdPage::DpcdPage(kv::Prompter &prompter, int initialDecoderItem, QWidget *parent)
    : QWidget(parent), Prompts(prompter)
{
    setObjectName(QStringLiteral("DpcdPage"));

    SPL_DPCD = new QSplitter(Qt::Vertical, this);
    SPL_DPCD->setObjectName(QStringLiteral("SPL_DPCD"));
    SPL_DPCD->setChildrenCollapsible(false);
    SPL_DPCD->addWidget(BuildSide(1, DpcdRangeA));
    SPL_DPCD->addWidget(BuildSide(2, DpcdRangeB));
    // BuildSide has stored each view in its DpcdRange by this point, so both pointers are set
    // here.
    DpcdViewA = DpcdRangeA.View;
    DpcdViewB = DpcdRangeB.View;

    auto *decoderLabel = new QLabel(QStringLiteral("DPCD Decoder "), this);
    CB_DPCD_DecoderMode = Tagged(new QComboBox(this), "CB_DPCD_DecoderMode", 2);
    CB_DPCD_DecoderMode->addItems({QStringLiteral("1.1"), QStringLiteral("1.2 + DETAILED_CAP_INFO_AVAIL = 0"),
                                   QStringLiteral("1.2 + DETAILED_CAP_INFO_AVAIL = 1")});
    CB_DPCD_DecoderMode->setCurrentIndex(initialDecoderItem);
    // The long item texts must not widen the page; the list shows them whole.
    CB_DPCD_DecoderMode->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Sixteen characters is the width the closed combo asks for, whatever its items hold.
    CB_DPCD_DecoderMode->setMinimumContentsLength(16);
    M_DPCD_Decode = new QPlainTextEdit(this);
    M_DPCD_Decode->setObjectName(QStringLiteral("M_DPCD_Decode"));
    M_DPCD_Decode->setReadOnly(true);
    M_DPCD_Decode->setLineWrapMode(QPlainTextEdit::NoWrap);
    M_DPCD_Decode->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    M_DPCD_Decode->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto *decoderRow = new QHBoxLayout;
    decoderRow->addWidget(decoderLabel);
    decoderRow->addWidget(CB_DPCD_DecoderMode, 1);
    auto *right = new QVBoxLayout;
    right->addLayout(decoderRow);
    right->addWidget(M_DPCD_Decode, 1);
    auto *page = new QHBoxLayout(this);
    // The splitter with both sides and the decoder column share the width 3 to 2.
    page->addWidget(SPL_DPCD, 3);
    page->addLayout(right, 2);

    // The decoder starts in the mode of the combo's first item.
    SetDecoderItem(initialDecoderItem);
    // QComboBox emits activated only for a user's choice, not for the setCurrentIndex above, which
    // is why the constructor sets the mode itself.
    connect(CB_DPCD_DecoderMode, &QComboBox::activated, this, [this] { CB_DPCD_DecoderModeClick(); });
}

DpcdPage::~DpcdPage()
{
    // The views outlive this body as children; their closures must not
    // reach the members that are going away.
    for (UHexEdit *view : {DpcdViewA, DpcdViewB}) {
        view->OnSelect = nullptr;
        view->OnFocus = nullptr;
    }
    // The edits are deleted as children after this body has run; without this, a focus or key
    // event during their teardown could still reach this page's eventFilter.
    for (QLineEdit *edit : {ED_DPCD_RangeStartA, ED_DPCD_RangeEndA, ED_DPCD_RangeStartB, ED_DPCD_RangeEndB})
        edit->removeEventFilter(this);
}

QWidget *DpcdPage::BuildSide(int tag, DpcdRange &range)
{
    // Tag 1 builds side A's names and fields; any other tag builds side B.
    const bool a = tag == 1;
    auto *side = new QWidget(this);
    auto *start = Tagged(new QLineEdit(QStringLiteral("0"), side), a ? "ED_DPCD_RangeStartA" : "ED_DPCD_RangeStartB", tag);
    // "10" is hex 16, the Length default of DpcdRange, so the edit and the range agree before
    // anything is entered.
    auto *end = Tagged(new QLineEdit(QStringLiteral("10"), side), a ? "ED_DPCD_RangeEndA" : "ED_DPCD_RangeEndB", tag);
    auto *lock = Tagged(new QToolButton(side), a ? "BTN_LockDPCD_RefA" : "BTN_LockDPCD_RefB", tag);
    lock->setText(QStringLiteral("Set Reference"));
    auto *refresh = Tagged(new QPushButton(QStringLiteral("Refresh"), side), a ? "BTN_DPCD_RefreshA" : "BTN_DPCD_RefreshB", tag);
    auto *write = Tagged(new QPushButton(QStringLiteral("Write Changes"), side), a ? "BTN_DPCD_WriteA" : "BTN_DPCD_WriteB", tag);
    for (QLineEdit *edit : {start, end}) {
        // Room for the six digits a range in the DPCD space needs.
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 8);
        // Routes the edit's focus and key events to eventFilter.
        edit->installEventFilter(this);
    }

    auto *panel = new QWidget(side);
    panel->setObjectName(QString::fromLatin1(a ? "PNL_DPCD_A" : "PNL_DPCD_B"));
    auto *bar = new QScrollBar(Qt::Vertical, panel);
    bar->setObjectName(QString::fromLatin1(a ? "SB_DPCDA" : "SB_DPCDB"));
    auto *view = new UHexEdit(bar, panel);
    view->setObjectName(QString::fromLatin1(a ? "DpcdViewA" : "DpcdViewB"));
    // The first read's start differs, so it resets the view completely.
    view->SetBaseAddress(256);
    // Both closures capture this; the destructor resets them to null.
    view->OnSelect = [this](int32_t address, uint8_t value) { DpcdViewSelect(address, value); };
    view->OnFocus = [this](UHexEdit *v, bool focused) { DpcdViewFocus(v, focused); };
    auto *panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    panelLayout->setSpacing(0);
    panelLayout->addWidget(view, 1);
    panelLayout->addWidget(bar);

    // The range on one row, its buttons on the next: both rows keep their
    // texts whole in the narrowest window that hosts the page.
    auto *rangeRow = new QHBoxLayout;
    rangeRow->addWidget(new QLabel(QStringLiteral("DPCD Address range: 0x"), side));
    rangeRow->addWidget(start);
    rangeRow->addSpacing(6);
    rangeRow->addWidget(new QLabel(QStringLiteral("Number of bytes to read: 0x"), side));
    rangeRow->addWidget(end);
    rangeRow->addStretch(1);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(lock);
    buttonRow->addWidget(refresh);
    buttonRow->addWidget(write);
    buttonRow->addStretch(1);
    auto *column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addLayout(rangeRow);
    column->addLayout(buttonRow);
    column->addWidget(panel, 1);

    // Each button passes itself as Sender, and RangeOf picks the side from its tag.
    connect(refresh, &QPushButton::clicked, this, [this, refresh] { DPCD_Refresh(refresh); });
    connect(write, &QPushButton::clicked, this, [this, write] { DPCD_WriteChanges(write); });
    connect(lock, &QToolButton::clicked, this, [this, lock] { DPCD_ReferenceLock(lock); });

    range.View = view;
    (a ? ED_DPCD_RangeStartA : ED_DPCD_RangeStartB) = start;
    (a ? ED_DPCD_RangeEndA : ED_DPCD_RangeEndB) = end;
    (a ? PNL_DPCD_A : PNL_DPCD_B) = panel;
    (a ? SB_DPCDA : SB_DPCDB) = bar;
    (a ? BTN_LockDPCD_RefA : BTN_LockDPCD_RefB) = lock;
    (a ? BTN_DPCD_RefreshA : BTN_DPCD_RefreshB) = refresh;
    (a ? BTN_DPCD_WriteA : BTN_DPCD_WriteB) = write;
    return side;
}

int32_t DpcdPage::DpcdParseHex(const QString &text)
{
    // Characters outside Windows-1252 become '?', which is no hex digit.
    return ::DpcdParseHex(kv::toCp1252(text));
}

DpcdRange &DpcdPage::RangeOf(QObject *Sender)
{
    // A null Sender, or one without the tag (toInt of an invalid property gives 0), counts as side
    // B.
    return Sender && Sender->property(kTag).toInt() == 1 ? DpcdRangeA : DpcdRangeB;
}

void DpcdPage::RefuseEntry(QLineEdit *edit)
{
    Prompts.error(QString::fromLatin1(kInvalidHexValue));
    edit->setFocus(Qt::OtherFocusReason);
}

bool DpcdPage::TakeEntry(QLineEdit *edit, int32_t DpcdRange::*field)
{
    // The side comes from the edit's own tag, set by Tagged in BuildSide.
    DpcdRange &range = RangeOf(edit);
    try {
        // The new value is tried on a copy, so the combination of Start and Length is checked
        // before the stored range changes. A rejected or unparsable entry leaves both fields as
        // they were.
        DpcdRange entered = range;
        entered.*field = DpcdParseHex(edit->text());
        if (!DpcdRangeFits(entered.Start, entered.Length))
            return false;
        range.*field = entered.*field;
        return true;
    } catch (const DpcdHexError &) {
        return false;
    }
}

int32_t DpcdRange::*DpcdPage::FieldOf(const QLineEdit *edit) const
{
    // Any edit that is neither start edit is treated as a length edit.
    return edit == ED_DPCD_RangeStartA || edit == ED_DPCD_RangeStartB ? &DpcdRange::Start : &DpcdRange::Length;
}

void DpcdPage::RangeChange(QObject *Sender)
{
    // A Sender that is not a line edit does nothing; a rejected entry shows the box at once.
    if (auto *edit = qobject_cast<QLineEdit *>(Sender); edit && !TakeEntry(edit, &DpcdRange::Start))
        RefuseEntry(edit);
}

void DpcdPage::RangeLen(QObject *Sender)
{
    if (auto *edit = qobject_cast<QLineEdit *>(Sender); edit && !TakeEntry(edit, &DpcdRange::Length))
        RefuseEntry(edit);
}

// Only std::exception and its subclasses are caught; the message's text is taken as Windows-1252.
template <typename Call> void DpcdPage::Guarded(Call call, bool readFailed)
{
    try {
        call();
    } catch (const std::exception &e) {
        Prompts.error(kv::fromCp1252(e.what()));
        // A read that never went out leaves nothing that would enable the
        // Refresh buttons again.
        if (readFailed)
            SetRefreshEnabled(true);
    }
}

void DpcdPage::Refresh(DpcdRange &range)
{
    if (!Transport)
        return;
    // Passing true means a thrown read makes Guarded enable both Refresh buttons again.
    Guarded([&] { Transport->Refresh(*this, range); }, true);
}

void DpcdPage::DPCD_Refresh(QObject *Sender)
{
    // A bad entry whose box is still queued must be reported before any read uses the range.
    if (RefusalPending)
        return;
    Refresh(RangeOf(Sender));
}

void DpcdPage::DPCD_WriteChanges(QObject *Sender)
{
    if (!Transport || RefusalPending)
        return;
    DpcdRange &range = RangeOf(Sender);
    Guarded([&] { Transport->WriteChanges(*this, range); }, false);
}

void DpcdPage::DPCD_ReferenceLock(QObject *Sender)
{
    // Works on the view alone, so it runs without a transport.
    RangeOf(Sender).View->SetReference();
}

void DpcdPage::ResetView(DpcdRange &range)
{
    // Same start as the view's base: the reference stays for comparison. A new start moves the
    // base first and then clears the data, edits and reference.
    if (range.View->BaseAddress() == range.Start) {
        range.View->ClearKeepReference();
    } else {
        range.View->SetBaseAddress(range.Start);
        range.View->Clear();
    }
}

void DpcdPage::SetRefreshEnabled(bool enabled)
{
    BTN_DPCD_RefreshA->setEnabled(enabled);
    BTN_DPCD_RefreshB->setEnabled(enabled);
}

void DpcdPage::SetDecoderItem(int index)
{
    // An index outside 0 to 2, such as the -1 of an empty combo, leaves the decoder's mode
    // unchanged.
    switch (index) {
    case 0: DpcdDecoder.DecoderMode = DPCD_Registers::ModeDpcd11; DpcdDecoder.DetailedCapInfo = false; break;
    case 1: DpcdDecoder.DecoderMode = DPCD_Registers::ModeDpcd12; DpcdDecoder.DetailedCapInfo = false; break;
    case 2: DpcdDecoder.DecoderMode = DPCD_Registers::ModeDpcd12; DpcdDecoder.DetailedCapInfo = true; break;
    default: break; // the decoder stays as it is
    }
}

void DpcdPage::CB_DPCD_DecoderModeClick()
{
    SetDecoderItem(CB_DPCD_DecoderMode->currentIndex());
    // The text shown came from the previous mode, so it is cleared. The frames return when a view
    // next gains focus.
    M_DPCD_Decode->clear();
    DpcdViewA->SetSelectionFrame(false);
    DpcdViewB->SetSelectionFrame(false);
}

void DpcdPage::DpcdViewSelect(int32_t address, uint8_t value)
{
    QString text = kv::fromCp1252(DpcdDecoder.DecodeByte(address, value, false));
    // The decoder's lines end in CR LF; each pair becomes a single newline for the text edit.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    M_DPCD_Decode->setPlainText(text);
}

void DpcdPage::DpcdViewFocus(UHexEdit *view, bool focused)
{
    // Losing focus keeps the frame, so it stays on the last focused view while the user works
    // elsewhere.
    if (!focused)
        return;
    DpcdViewA->SetSelectionFrame(false);
    DpcdViewB->SetSelectionFrame(false);
    view->SetSelectionFrame(true);
}

bool DpcdPage::ED_DPCD_RangeStartAKeyPress(QObject *Sender, int key)
{
    if (!IsEnter(key))
        return false;
    // TabFocusReason counts as an exit in IsExit, so the start edit's text is taken on its
    // FocusOut before the end edit gets focus.
    ED_DPCD_RangeEndA->setFocus(Qt::TabFocusReason);
    return true;
}

bool DpcdPage::ED_DPCD_RangeStartBKeyPress(QObject *Sender, int key)
{
    if (!IsEnter(key))
        return false;
    ED_DPCD_RangeEndB->setFocus(Qt::TabFocusReason);
    return true;
}

bool DpcdPage::ED_DPCD_RangeEndKeyPress(QObject *Sender, int key)
{
    if (!IsEnter(key))
        return false;
    // Enter does not move the focus, so the length is committed here before the read.
    RangeLen(Sender);
    DPCD_Refresh(Sender);
    return true;
}

bool DpcdPage::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    // Only the range edits are handled; other watched objects go to the base class.
    if (!edit)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut && IsExit(static_cast<QFocusEvent *>(event))) {
        // The range follows the edit before the control that took the focus
        // acts, so a quick click on Refresh reads what the fields show. The
        // box for a bad entry waits until the focus change has finished;
        // until then Refresh and Write Changes leave the range alone.
        if (!TakeEntry(edit, FieldOf(edit))) {
            RefusalPending = true;
            QMetaObject::invokeMethod(
                this,
                [this, edit] {
                    // Cleared before the box is shown, so Refresh and Write Changes respond again
                    // from then on.
                    RefusalPending = false;
                    RefuseEntry(edit);
                },
                Qt::QueuedConnection);
        }
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Returning true consumes Enter; other keys return false and reach the edit.
        if (edit == ED_DPCD_RangeStartA)
            return ED_DPCD_RangeStartAKeyPress(edit, key);
        if (edit == ED_DPCD_RangeStartB)
            return ED_DPCD_RangeStartBKeyPress(edit, key);
        // Every remaining filtered edit is an end edit of side A or B.
        return ED_DPCD_RangeEndKeyPress(edit, key);
    }
    return QWidget::eventFilter(watched, event);
}
