/*
 * Builds the report-options dialog: two boxes of labelled edits, a comments memo, a file-name row
 * with a browse button, and Save and Cancel buttons. Save is enabled only while the file name is
 * non-empty. That check runs after construction, on every edit of the name and at each showing.
 * showEvent calls FormShow before the base class, so PresetComments replaces the memo text before
 * the dialog appears.
 */
#include "cts/ui/report_options.h"

#include "cts/ui/dialog_parts.h"
#include "platform/prompter.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Creates a named line edit owned by parent and adds it to form as a labelled row; every row gets
// the same 260-pixel minimum width.
QLineEdit *AddEdit(QFormLayout *form, QWidget *parent, const char *name, const QString &label)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMinimumWidth(260);
    form->addRow(label, edit);
    return edit;
}

} // namespace

TReportOptions::TReportOptions(kv::Prompter &prompter, QWidget *parent) : QDialog(parent), Prompter(prompter)
{
    setObjectName(QStringLiteral("ReportOptions"));
    setWindowTitle(QStringLiteral("Additional Data for Report"));
    SetFixedDialogBorder(this);

    auto *dut = new QGroupBox(QStringLiteral(" DP Sink DUT "), this);
    auto *dutForm = new QFormLayout(dut);
    ED_DUT_DeviceName = AddEdit(dutForm, dut, "ED_DUT_DeviceName", QStringLiteral("Device Name:"));
    ED_DUT_CustomerModel = AddEdit(dutForm, dut, "ED_DUT_CustomerModel", QStringLiteral("Model:"));
    ED_DUT_Serial = AddEdit(dutForm, dut, "ED_DUT_Serial", QStringLiteral("Serial Number:"));
    ED_DUT_Driver = AddEdit(dutForm, dut, "ED_DUT_Driver", QStringLiteral("Driver Revision:"));

    auto *ref = new QGroupBox(QStringLiteral(" DP Tavrin TE "), this);
    auto *refForm = new QFormLayout(ref);
    ED_REF_CustomerModel = AddEdit(refForm, ref, "ED_REF_CustomerModel", QStringLiteral("Model:"));
    ED_REF_Serial = AddEdit(refForm, ref, "ED_REF_Serial", QStringLiteral("Serial Number:"));
    ED_REF_Driver = AddEdit(refForm, ref, "ED_REF_Driver", QStringLiteral("Driver Revision:"));

    auto *comments = new QGroupBox(QStringLiteral(" Additional Comments "), this);
    MEMO_Comments = new QPlainTextEdit(comments);
    MEMO_Comments->setObjectName(QStringLiteral("MEMO_Comments"));
    MEMO_Comments->setFixedHeight(90);
    auto *commentsLayout = new QVBoxLayout(comments);
    commentsLayout->addWidget(MEMO_Comments);

    ED_SaveFile = new QLineEdit(this);
    ED_SaveFile->setObjectName(QStringLiteral("ED_SaveFile"));
    Button1 = MakeDialogButton(this, "Button1", QStringLiteral("..."));
    Button1->setFixedWidth(32);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Save to File:"), this));
    fileRow->addWidget(ED_SaveFile, 1);
    fileRow->addWidget(Button1);

    BTN_Save = MakeDialogButton(this, "BTN_Save", QStringLiteral("Save Report"));
    BTN_Cancel = MakeDialogButton(this, "BTN_Cancel", QStringLiteral("Cancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BTN_Save);
    buttons->addWidget(BTN_Cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(dut);
    layout->addWidget(ref);
    layout->addWidget(comments);
    layout->addLayout(fileRow);
    layout->addLayout(buttons);
    // SetFixedSize sizes the dialog to its layout's size hint, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(ED_SaveFile, &QLineEdit::textChanged, this, &TReportOptions::ED_SaveFileChange);
    connect(Button1, &QPushButton::clicked, this, &TReportOptions::Button1Click);
    // Save and Cancel only close the dialog with Accepted or Rejected; the edits keep their text
    // to be read afterwards.
    connect(BTN_Save, &QPushButton::clicked, this, &QDialog::accept);
    connect(BTN_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Called once here so Save starts disabled while the file edit is still empty.
    ED_SaveFileChange();
}

void TReportOptions::showEvent(QShowEvent *event)
{
    // FormShow comes before the base showEvent so the comments and the Save state are set before
    // the dialog is painted.
    FormShow();
    QDialog::showEvent(event);
}

void TReportOptions::FormShow()
{
    MEMO_Comments->setPlainText(PresetComments);
    ED_SaveFileChange();
}

// Any non-empty text, even a single space, enables Save.
void TReportOptions::ED_SaveFileChange() { BTN_Save->setEnabled(!ED_SaveFile->text().isEmpty()); }

void TReportOptions::Button1Click()
{
    // The chooser starts in the folder part of the current name, e.g. C:/reports for
    // C:/reports/run.htm.
    const QString path = Prompter.saveFileName(
        QStringLiteral("Choose save file ..."), QFileInfo(ED_SaveFile->text()).path(),
        QStringLiteral("HTML File (*.HTM *.htm *.html *.HTML);;Plain Text File (*.TXT *.txt)"), QStringLiteral("HTM"));
    // An empty result leaves the current name as it was; setText fires textChanged, which re-runs
    // ED_SaveFileChange.
    if (!path.isEmpty())
        ED_SaveFile->setText(path);
}

QString TReportOptions::GetReportFileName() const { return ED_SaveFile->text(); }
