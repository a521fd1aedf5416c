/*
 * Implements a dialog for the DUT's device identification: IEEE OUI, ID string, and hardware and
 * firmware revisions in six line edits. An event filter drops non-hex keys in every edit except
 * the ID string. It also checks an edit's length when the operator leaves it by tab, mouse or
 * shortcut, queuing one error box and then giving the edit its focus back. EditDeviceId keeps the
 * texts from before the dialog opens, restores them unless the dialog is accepted, and then
 * rebuilds IdBlock from Texts. Texts and SetTexts convert between the edits and CP1252 strings.
 */
#include "cts/ui/dev_id_form.h"

#include "platform/cp1252.h"
#include "platform/prompter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLineEdit *MakeEdit(QWidget *parent, const char *name, const char *text, const char *hint)
{
    // The default text, object name and tooltip all come from Latin-1 literals.
    auto *edit = new QLineEdit(QString::fromLatin1(text), parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setToolTip(QString::fromLatin1(hint));
    return edit;
}

// Wide enough for `chars` of the widest character, whatever the font.
void FitChars(QLineEdit *edit, int chars)
{
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    // The style's frame width goes into the option so sizeFromContents adds the real frame.
    opt.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit);
    const QMargins m = edit->textMargins();
    // The edit keeps 2 px on each side of its text and a pixel for the cursor.
    const QSize text(edit->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('W'))) + 2 * 2 + 1 + m.left() +
                         m.right(),
                     edit->fontMetrics().height());
    // The style turns the text size into a full edit size. For chars 6, that is the width of
    // "WWWWWW" plus 5 px and the text margins, then the frame.
    edit->setMinimumWidth(edit->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, text, edit).width());
}

} // namespace

// Checks every character of the key text. For example, "a" and "F" pass, "g" fails, and backspace
// (8) passes as a control character, since anything up to 27 counts as control.
bool TDevIDForm::HexFilter(const QString &text)
{
    if (text.isEmpty())
        return true;
    for (QChar c : text) {
        ushort u = c.unicode();
        bool control = u <= 27;
        bool hex = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        if (!control && !hex)
            return false;
    }
    return true;
}

TDevIDForm::TDevIDForm(kv::Prompter &prompter, QWidget *parent) : QDialog(parent), Prompter(prompter)
{
    setObjectName(QStringLiteral("DevIDForm"));
    setWindowTitle(QStringLiteral("Device Identification information"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    // Each edit starts with a sample value of the length its leave check allows.
    ED_OUI = MakeEdit(this, "ED_OUI", "123456", "6 HEX digits");
    ED_HWMajor = MakeEdit(this, "ED_HWMajor", "0", "Hex value 0 -> f");
    ED_HWMinor = MakeEdit(this, "ED_HWMinor", "0", "Hex value 0 -> f");
    ED_ID = MakeEdit(this, "ED_ID", "ABCDEF", "Up to 6 ASCII chars");
    ED_FWMajor = MakeEdit(this, "ED_FWMajor", "00", "Hex value 00 -> ff");
    ED_FWMinor = MakeEdit(this, "ED_FWMinor", "00", "Hex value 00 -> ff");

    // Lays out a major edit, a " . " label and a minor edit in one left-aligned row.
    auto pair = [this](QLineEdit *major, QLineEdit *minor) {
        auto *row = new QHBoxLayout;
        row->addWidget(major);
        row->addWidget(new QLabel(QStringLiteral(" . "), this));
        row->addWidget(minor);
        row->addStretch(1);
        return row;
    };
    grid->addWidget(new QLabel(QStringLiteral("IEEE-OUI (HEX):"), this), 0, 0);
    grid->addWidget(ED_OUI, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Device ID String (ASCII):"), this), 1, 0);
    grid->addWidget(ED_ID, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Hardware Revision (HEX):"), this), 2, 0);
    grid->addLayout(pair(ED_HWMajor, ED_HWMinor), 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Firmware Revision (HEX):"), this), 3, 0);
    grid->addLayout(pair(ED_FWMajor, ED_FWMinor), 3, 1);
    layout->addLayout(grid);

    // The filter sees all six edits; eventFilter itself skips hex filtering for ED_ID.
    for (QLineEdit *e : {ED_OUI, ED_HWMajor, ED_HWMinor, ED_ID, ED_FWMajor, ED_FWMinor})
        e->installEventFilter(this);
    // Every edit shows six characters: the revision edits hold as many
    // while they are typed, until leaving them checks their length.
    for (QLineEdit *e : {ED_OUI, ED_HWMajor, ED_HWMinor, ED_ID, ED_FWMajor, ED_FWMinor})
        FitChars(e, 6);
    // The revision edits are capped at their six-character width so the grid cannot stretch them.
    for (QLineEdit *e : {ED_HWMajor, ED_HWMinor, ED_FWMajor, ED_FWMinor})
        e->setMaximumWidth(e->minimumWidth());

    auto *buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("Ok"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // As the default button, Ok takes Enter from the edits.
    BitBtn2->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TDevIDForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TDevIDForm::BitBtn2Click);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons);
}

cts::DeviceIdTexts TDevIDForm::Texts() const
{
    // The order FW major, FW minor, HW major, HW minor, OUI, ID must match the field order of
    // DeviceIdTexts, since the braces fill it by position.
    return {kv::toCp1252(ED_FWMajor->text()), kv::toCp1252(ED_FWMinor->text()), kv::toCp1252(ED_HWMajor->text()),
            kv::toCp1252(ED_HWMinor->text()), kv::toCp1252(ED_OUI->text()),     kv::toCp1252(ED_ID->text())};
}

void TDevIDForm::SetTexts(const cts::DeviceIdTexts &t)
{
    ED_FWMajor->setText(kv::fromCp1252(t.FWMajor));
    ED_FWMinor->setText(kv::fromCp1252(t.FWMinor));
    ED_HWMajor->setText(kv::fromCp1252(t.HWMajor));
    ED_HWMinor->setText(kv::fromCp1252(t.HWMinor));
    ED_OUI->setText(kv::fromCp1252(t.OUI));
    ED_ID->setText(kv::fromCp1252(t.ID));
}

void TDevIDForm::BuildDeviceIdBlock() { IdBlock = cts::BuildDeviceIdBlock(Texts()); }

// The exec hook, when given, replaces the dialog's own modal exec.
int TDevIDForm::EditDeviceId(const std::function<int(QDialog &)> &exec)
{
    // Same order as SavedTexts, so index i saves and restores the same edit.
    QLineEdit *edits[] = {ED_FWMajor, ED_FWMinor, ED_HWMajor, ED_HWMinor, ED_OUI, ED_ID};
    for (size_t i = 0; i < SavedTexts.size(); ++i)
        SavedTexts[i] = edits[i]->text();
    int result = exec ? exec(*this) : this->exec();
    // Cancel, Escape, the close box and a hide without result alike.
    if (result != QDialog::Accepted)
        for (size_t i = 0; i < SavedTexts.size(); ++i)
            edits[i]->setText(SavedTexts[i]);
    // Also runs after a cancel, from the restored texts, so IdBlock always matches what the edits
    // show.
    BuildDeviceIdBlock();
    return result;
}

void TDevIDForm::BitBtn1Click() { done(QDialog::Rejected); }

void TDevIDForm::BitBtn2Click() { done(QDialog::Accepted); }

void TDevIDForm::ED_CharLimit6(QLineEdit *edit) { LeaveCheck(edit, 6, QStringLiteral("Max 6 Digits/Chars allowed!")); }

void TDevIDForm::ED_CharLimit1(QLineEdit *edit) { LeaveCheck(edit, 1, QStringLiteral("Max 1 Digits allowed!")); }

void TDevIDForm::ED_CharLimit2(QLineEdit *edit) { LeaveCheck(edit, 2, QStringLiteral("Max 2 Digits allowed!")); }

// For example, with limit 1 and the text "1f", the size 2 exceeds 1 and an error is queued. A text
// at or under the limit, or one checked while a box is already queued, does nothing.
void TDevIDForm::LeaveCheck(QLineEdit *edit, int limit, const QString &message)
{
    if (edit->text().size() <= limit || CheckPending)
        return;
    // The box would start another focus change inside this one: show it
    // from the event loop, once, and then give the edit its focus back.
    CheckPending = true;
    // QPointer lets the queued call see whether the edit still exists.
    QPointer<QLineEdit> target(edit);
    QTimer::singleShot(0, this, [this, target, message] {
        Prompter.error(message);
        CheckPending = false;
        // The focus goes back only while the dialog is still showing; once the dialog is closed,
        // the queued box leaves the focus alone.
        if (target && isVisible())
            target->setFocus(Qt::OtherFocusReason);
    });
}

// Filters keys and runs leave checks for the six edits. Everything else, and every event that is
// not swallowed, goes on to QDialog.
bool TDevIDForm::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (!edit)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress && edit != ED_ID) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Keys held with Control, Alt or Meta pass unfiltered, so Ctrl+V works and pasted text is
        // not filtered.
        bool shortcut = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (!shortcut && !HexFilter(key->text()))
            return true;
    }
    // Only the operator leaves an edit: switching windows, opening a menu
    // or the focus given back to another over-long edit is no leaving (two
    // over-long edits would otherwise take the focus from each other).
    Qt::FocusReason reason = event->type() == QEvent::FocusOut ? static_cast<QFocusEvent *>(event)->reason()
                                                               : Qt::OtherFocusReason;
    // Events other than FocusOut get OtherFocusReason here, so only an operator's focus-out can
    // start a check.
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason ||
        reason == Qt::ShortcutFocusReason) {
        // The OUI and ID edits allow 6 characters, the hardware revisions 1 and the firmware
        // revisions 2.
        if (edit == ED_OUI || edit == ED_ID)
            ED_CharLimit6(edit);
        else if (edit == ED_HWMajor || edit == ED_HWMinor)
            ED_CharLimit1(edit);
        else
            ED_CharLimit2(edit);
    }
    return QDialog::eventFilter(watched, event);
}
