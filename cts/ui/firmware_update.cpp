/*
 * Firmware upgrade dialog. It passes a version query and a chosen hex file out through the
 * OnQueryVersion and OnStartUpgrade callbacks. The owner reports back through ShowFirmwareVersion,
 * SetUpgradeBusy and ShowUpgradeResult. While busy, the whole dialog is disabled, and
 * FormCloseQuery blocks the close box, Escape and Cancel. Upgrade is enabled only when the dialog
 * is idle and the path names an existing file. After a success, only the Ok button remains, and it
 * accepts.
 */
#include "cts/ui/firmware_update.h"

#include "cts/ui/dialog_parts.h"
#include "platform/prompter.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Shown until a query supplies other text.
const QString kNotSet = QStringLiteral("<Not set>");
} // namespace

TFirmwareUpdate::TFirmwareUpdate(kv::Prompter &prompter, QWidget *parent) : QDialog(parent), Prompter(prompter)
{
    setObjectName(QStringLiteral("FirmwareUpdate"));
    setWindowTitle(QStringLiteral("Firmware Upgrade"));
    SetFixedDialogBorder(this);

    // Only the dialog fills this field, through ShowFirmwareVersion.
    ED_VersionInfo = new QLineEdit(kNotSet, this);
    ED_VersionInfo->setObjectName(QStringLiteral("ED_VersionInfo"));
    ED_VersionInfo->setReadOnly(true);
    BTN_CheckVer = MakeDialogButton(this, "BTN_CheckVer", QStringLiteral("Check Running Version"));
    ED_HexFile = new QLineEdit(this);
    ED_HexFile->setObjectName(QStringLiteral("ED_HexFile"));
    ED_HexFile->setMinimumWidth(320);
    BTN_BrowseHex = MakeDialogButton(this, "BTN_BrowseHex", QStringLiteral("..."));
    BTN_BrowseHex->setFixedWidth(32);
    PB_UpdateProcess = new QProgressBar(this);
    PB_UpdateProcess->setObjectName(QStringLiteral("PB_UpdateProcess"));
    PB_UpdateProcess->setTextVisible(false);
    // The progress bar stays hidden in this file.
    PB_UpdateProcess->hide();
    BTN_Upgrade = MakeDialogButton(this, "BTN_Upgrade", QStringLiteral("Upgrade"));
    // Upgrade is disabled until ED_HexFileChange finds a valid file.
    BTN_Upgrade->setEnabled(false);
    BTN_Cancel = MakeDialogButton(this, "BTN_Cancel", QStringLiteral("Cancel"));
    BTN_Close = MakeDialogButton(this, "BTN_Close", QStringLiteral("Ok"));
    // Ok replaces Upgrade and Cancel only after a successful upgrade.
    BTN_Close->hide();

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Version Number:"), this), 0, 0);
    grid->addWidget(ED_VersionInfo, 0, 1);
    // The button spans columns 2 and 3, over the file edit and the browse button.
    grid->addWidget(BTN_CheckVer, 0, 2, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Upgrade from File:"), this), 1, 0);
    grid->addWidget(ED_HexFile, 1, 1, 1, 2);
    grid->addWidget(BTN_BrowseHex, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {BTN_Upgrade, BTN_Cancel, BTN_Close})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(PB_UpdateProcess);
    layout->addLayout(buttons);
    // The dialog keeps a fixed size that follows its layout, so showing or hiding buttons resizes
    // it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(BTN_CheckVer, &QPushButton::clicked, this, &TFirmwareUpdate::BTN_CheckVerClick);
    connect(BTN_BrowseHex, &QPushButton::clicked, this, &TFirmwareUpdate::BTN_BrowseHexClick);
    connect(ED_HexFile, &QLineEdit::textChanged, this, &TFirmwareUpdate::ED_HexFileChange);
    connect(BTN_Upgrade, &QPushButton::clicked, this, &TFirmwareUpdate::BTN_UpgradeClick);
    // Cancel goes through the reject override, which checks Busy.
    connect(BTN_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BTN_Close, &QPushButton::clicked, this, &QDialog::accept);
}

void TFirmwareUpdate::ShowFirmwareVersion(const QString &text) { ED_VersionInfo->setText(text); }

void TFirmwareUpdate::SetUpgradeBusy(bool busy)
{
    Busy = busy;
    // The whole dialog waits; once idle, Upgrade also needs an existing file.
    setEnabled(!busy);
    // When going idle, the file is checked again to decide whether Upgrade can be enabled.
    if (!busy)
        ED_HexFileChange();
}

// After a failure, Upgrade and Cancel are shown again, so the user can retry or leave.
void TFirmwareUpdate::ShowUpgradeResult(bool ok)
{
    if (ok) {
        Prompter.info(QStringLiteral("Completed succesfully"));
        BTN_Cancel->hide();
        BTN_Upgrade->hide();
        BTN_Close->show();
    } else {
        Prompter.error(QStringLiteral("Upgrade Failed..."));
        BTN_Close->hide();
        BTN_Cancel->show();
        BTN_Upgrade->show();
    }
}

// Each show starts with Upgrade and Cancel visible, whatever the last result was.
void TFirmwareUpdate::FormShow()
{
    BTN_Close->hide();
    BTN_Cancel->show();
    BTN_Upgrade->show();
    SetUpgradeBusy(false);
}

void TFirmwareUpdate::FormCloseQuery(bool &canClose) { canClose = !Busy; }

void TFirmwareUpdate::BTN_CheckVerClick()
{
    // The text goes by reference. With no handler, or a handler that leaves it unchanged, "<Not
    // set>" is shown.
    QString text = kNotSet;
    if (OnQueryVersion)
        OnQueryVersion(text);
    ShowFirmwareVersion(text);
}

void TFirmwareUpdate::BTN_BrowseHexClick()
{
    const QString path = Prompter.openFileName(QStringLiteral("Choose new Firmware Intel-HEX file"),
                                               QFileInfo(ED_HexFile->text()).path(),
                                               QStringLiteral("Intel HEX Files (*.HEX *.hex)"));
    // The dialog offers existing files only; a typed name is checked too.
    if (!path.isEmpty())
        ED_HexFile->setText(path);
}

void TFirmwareUpdate::ED_HexFileChange()
{
    const QFileInfo file(ED_HexFile->text());
    // For example, empty text or a directory path leaves Upgrade disabled.
    BTN_Upgrade->setEnabled(!Busy && !ED_HexFile->text().isEmpty() && file.isFile());
}

void TFirmwareUpdate::BTN_UpgradeClick()
{
    // The path is passed exactly as it stands in the edit.
    if (OnStartUpgrade)
        OnStartUpgrade(ED_HexFile->text());
}

void TFirmwareUpdate::reject()
{
    // Escape and Cancel end here as well as the close box.
    bool canClose = true;
    FormCloseQuery(canClose);
    if (canClose)
        QDialog::reject();
}

void TFirmwareUpdate::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimized window,
    // and do not reset the buttons.
    if (!event->spontaneous())
        FormShow();
}

void TFirmwareUpdate::closeEvent(QCloseEvent *event)
{
    // This is the window's close box. An ignored event keeps the dialog open while busy.
    bool canClose = true;
    FormCloseQuery(canClose);
    if (canClose)
        QDialog::closeEvent(event);
    else
        event->ignore();
}
