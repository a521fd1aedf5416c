// The main window's side of the firmware dialog: it binds the dialog's
// actions to the link and feeds the link's results and progress back.
#include "cts/ui/cts_main_form.h"
#include "cts/ui/firmware_update.h"
#include "link/kv_comm.h"
#include "platform/cp1252.h"
#include "platform/prompter.h"

#include <QFile>
#include <QLineEdit>
#include <QProgressBar>

void TCTSMainForm::MENU_FirmwareUpdateClick()
{
    // The menu item follows the link; a late trigger finds nothing to do.
    if (!Comm || !FirmwareUpdate)
        return;
    FirmwareUpdate->OnStartUpgrade = [this](const QString &path) { StartUpgrade(path); };
    FirmwareUpdate->OnQueryVersion = [this](QString &text) { QueryUpgradeVersion(text); };
    ExecDialog(*FirmwareUpdate);
}

void TCTSMainForm::QueryUpgradeVersion(QString &text)
{
    if (!Comm)
        return;
    FirmwareUpdate->ShowFirmwareVersion(QStringLiteral("<Please wait>"));
    Comm->QueryFirmwareVersion(InstrumentVersion.data(), LinkCompletion(&TCTSMainForm::UpgradeVersionDone));
    // A request refused at once has shown its result already.
    text = FirmwareUpdate->ED_VersionInfo->text();
}

void TCTSMainForm::UpgradeVersionDone(int status)
{
    if (status != COMM_OK) {
        FirmwareUpdate->ShowFirmwareVersion(QStringLiteral("<query error>"));
        return;
    }
    QString text = QStringLiteral("V");
    for (size_t i = 0; i < InstrumentVersion.size(); ++i) {
        if (i > 0)
            text += QLatin1Char('.');
        text += kv::fromCp1252(std::string(1, InstrumentVersion[i]));
    }
    FirmwareUpdate->ShowFirmwareVersion(text);
}

void TCTSMainForm::StartUpgrade(const QString &hexFilePath)
{
    if (!Comm)
        return;
    Comm->OnProgressBegin = [this](int total) { BeginFirmwareProgress(total); };
    Comm->OnProgress = [this](int done) { StepFirmwareProgress(done); };
    Comm->OnProgressEnd = [this](int ok) { EndFirmwareProgress(ok != 0); };
    // Why a download was refused reaches the operator before its result.
    Comm->OnMessageBox = [this](const std::string &text) { Prompter.error(kv::fromCp1252(text)); };
    Comm->StartFirmwareUpdate(QFile::encodeName(hexFilePath).toStdString(), std::string(),
                              LinkCompletion(&TCTSMainForm::FirmwareUpdateDone));
}

void TCTSMainForm::BeginFirmwareProgress(int totalBytes)
{
    FirmwareUpdate->SetUpgradeBusy(true);
    QProgressBar *bar = FirmwareUpdate->PB_UpdateProcess;
    FirmwareUpdate->ProgressDivisor = TFirmwareUpdate::ProgressDivisorFor(totalBytes);
    bar->setMaximum(totalBytes / FirmwareUpdate->ProgressDivisor);
    bar->setValue(0);
    bar->show();
}

void TCTSMainForm::StepFirmwareProgress(int bytesDone)
{
    FirmwareUpdate->PB_UpdateProcess->setValue(bytesDone / FirmwareUpdate->ProgressDivisor);
}

void TCTSMainForm::FirmwareUpdateDone(int status) { EndFirmwareProgress(status == COMM_OK); }

void TCTSMainForm::EndFirmwareProgress(bool ok)
{
    if (Comm) {
        Comm->OnProgressBegin = nullptr;
        Comm->OnProgress = nullptr;
        Comm->OnProgressEnd = nullptr;
    }
    FirmwareUpdate->ShowUpgradeResult(ok);
    FirmwareUpdate->SetUpgradeBusy(false);
    FirmwareUpdate->PB_UpdateProcess->hide();
}
