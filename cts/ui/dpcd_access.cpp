/*
 * Implements a non-modal tool window for reading or writing one DPCD byte at a hex address. Every
 * text change reparses both edits into Address and Value, then colours the edits and enables the
 * buttons to match. Read and Write record the operation in the status label and call the
 * OnDpcdRead or OnDpcdWrite hook. ShowReadResult and ShowWriteResult append the outcome to that
 * label, so they belong after the matching click.
 */
#include "cts/ui/dpcd_access.h"

#include "platform/hex_digit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton *MakeButton(QWidget *parent, const char *name, const char *caption)
{
    auto *b = new QPushButton(QLatin1String(caption), parent);
    b->setObjectName(QLatin1String(name));
    // Enter in an edit only moves the focus; it never presses a button.
    b->setAutoDefault(false);
    return b;
}

QLineEdit *MakeEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setToolTip(QStringLiteral("Hexadecimal values"));
    e->setAutoFillBackground(true);
    return e;
}

} // namespace

TDPCD_Access::TDPCD_Access(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DPCD_Access"));
    setWindowTitle(QStringLiteral("DPCD Read / Write"));
    // A tool window that stays on top, has a fixed size and has only a title and a close box.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Non-modal, so the main window stays usable while the dialog is open.
    setModal(false);

    ED_Address = MakeEdit(this, "ED_Address");
    ED_Data = MakeEdit(this, "ED_Data");
    LBL_Status = new QLabel(QStringLiteral("Previous Op: None"), this);
    LBL_Status->setObjectName(QStringLiteral("LBL_Status"));
    LBL_Status->setMinimumWidth(300);
    BTN_Read = MakeButton(this, "BTN_Read", "Read");
    BTN_Write = MakeButton(this, "BTN_Write", "Write");
    BTN_Close = MakeButton(this, "BTN_Close", "Close");

    auto *grid = new QGridLayout;
    auto *addressLabel = new QLabel(QStringLiteral("Source / Target Address:"), this);
    addressLabel->setBuddy(ED_Address);
    auto *dataLabel = new QLabel(QStringLiteral("Data:"), this);
    dataLabel->setBuddy(ED_Data);
    grid->addWidget(addressLabel, 0, 0);
    grid->addWidget(ED_Address, 0, 1);
    grid->addWidget(BTN_Read, 0, 2);
    grid->addWidget(dataLabel, 1, 0);
    grid->addWidget(ED_Data, 1, 1);
    grid->addWidget(BTN_Write, 1, 2);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(LBL_Status, 1);
    bottom->addWidget(BTN_Close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(bottom);
    // The layout fixes the dialog at its size hint.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Both edits feed one handler, which always reparses both texts.
    for (QLineEdit *edit : {ED_Address, ED_Data}) {
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, &TDPCD_Access::ED_AddressChange);
    }
    connect(BTN_Read, &QPushButton::clicked, this, &TDPCD_Access::BTN_ReadClick);
    connect(BTN_Write, &QPushButton::clicked, this, &TDPCD_Access::BTN_WriteClick);
    connect(BTN_Close, &QPushButton::clicked, this, &TDPCD_Access::BTN_CloseClick);
    // Runs once for the empty edits. Empty text parses as 0, so both edits start white with both
    // buttons enabled.
    ED_AddressChange();
}

// Empty text gives 0. Any non-hex character, or a value past 32 bits, gives 0xFFFFFFFF. For
// example, "1A" gives 26 and "1G" gives 0xFFFFFFFF.
uint32_t TDPCD_Access::ParseHexText(const QString &text)
{
    uint64_t value = 0;
    for (QChar c : text) {
        const int digit = c.unicode() < 0x80 ? kv::hexDigitValue(char(c.unicode())) : -1;
        if (digit < 0)
            return 0xFFFFFFFF;
        // The 64-bit accumulator lets the overflow be caught: "100000000", nine digits, goes past
        // 0xFFFFFFFF and is refused.
        value = value * 16 + uint64_t(digit);
        // Never cut to 32 bits: a long text is refused, not wrapped.
        if (value > 0xFFFFFFFF)
            return 0xFFFFFFFF;
    }
    return uint32_t(value);
}

void TDPCD_Access::SetValid(QLineEdit *edit, bool valid)
{
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, valid ? QColor(Qt::white) : QColor(Qt::red));
    edit->setPalette(p);
}

void TDPCD_Access::ED_AddressChange()
{
    Address = ParseHexText(ED_Address->text());
    Value = ParseHexText(ED_Data->text());
    // The Read and Write buttons follow the address first; a bad value then turns Write off on its
    // own.
    const bool addressOk = Address <= MaxAddress;
    SetValid(ED_Address, addressOk);
    BTN_Read->setEnabled(addressOk);
    BTN_Write->setEnabled(addressOk);
    // For example, data "1FF" parses as 511, which exceeds 0xFF, so the data edit turns red and
    // Write is disabled while Read still follows the address.
    const bool valueOk = Value <= 0xFF;
    SetValid(ED_Data, valueOk);
    if (!valueOk)
        BTN_Write->setEnabled(false);
}

bool TDPCD_Access::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || (watched != ED_Address && watched != ED_Data))
        return QDialog::eventFilter(watched, event);
    const QString text = static_cast<QKeyEvent *>(event)->text();
    // Keys without text, or with several characters, pass unfiltered.
    if (text.size() != 1)
        return false;
    const char16_t c = text[0].unicode();
    // Return or line feed moves the focus to that row's button when it is enabled, without
    // pressing it. The key is consumed either way.
    if (c == 13 || c == 10) {
        QPushButton *next = watched == ED_Address ? BTN_Read : BTN_Write;
        if (next->isEnabled())
            next->setFocus();
        return true;
    }
    // Printable characters other than hex digits are dropped; control keys
    // (editing, paste) pass, so pasted text is checked by the colours.
    const bool printable = c >= 32 && c != 127;
    // For example, "g" is dropped and "F" passes. Ctrl+V carries the control character 0x16 and
    // passes, so its pasted text is only judged by the colours.
    if (printable && (c >= 0x80 || kv::hexDigitValue(char(c)) < 0))
        return true;
    return false;
}

void TDPCD_Access::BTN_ReadClick()
{
    // The address is shown with at least four hex digits, so 0x200 reads "Read $0200".
    LBL_Status->setText(QString::asprintf("Previous Op: Read $%.4x", Address));
    ED_Address->setFocus();
    if (OnDpcdRead)
        OnDpcdRead(Address);
}

void TDPCD_Access::BTN_WriteClick()
{
    // Write is enabled only while Value is at most 0xFF, so the uint8_t cast keeps the whole value
    // the edit shows.
    LBL_Status->setText(QString::asprintf("Previous Op: Write $%.2x -> $%.4x", Value, Address));
    ED_Data->setFocus();
    if (OnDpcdWrite)
        OnDpcdWrite(Address, uint8_t(Value));
}

void TDPCD_Access::ShowReadResult(bool ok, uint8_t value)
{
    // Appends to the text the last click set, giving for example "Previous Op: Read $0200 (=$1f)".
    if (ok)
        LBL_Status->setText(LBL_Status->text() + QString::asprintf(" (=$%.2x)", value));
    else
        LBL_Status->setText(LBL_Status->text() + QStringLiteral(" - Failed"));
}

void TDPCD_Access::ShowWriteResult(bool ok)
{
    LBL_Status->setText(LBL_Status->text() + (ok ? QStringLiteral(" - OK") : QStringLiteral(" - Failed")));
}

void TDPCD_Access::ShowDialog()
{
    // The dialog is centred over the owner's window only when it is being shown again and has a
    // parent. A dialog that is already showing keeps its place but is still raised and activated.
    if (!isVisible() && parentWidget()) {
        adjustSize();
        const QRect owner = parentWidget()->window()->frameGeometry();
        move(owner.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
}

// Hiding keeps the dialog and its edits, so reopening it shows the last texts.
void TDPCD_Access::BTN_CloseClick() { hide(); }
