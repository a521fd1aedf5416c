// The connection to the instrument: creating the link, the legacy probe,
// the firmware check, showing the pages; disconnecting and reconnecting.
#include "cts/ui/cts_main_form.h"

#include "cts/ui/dev_id_form.h"
#include "cts/ui/main_form_widgets.h"
#include "cts/ui/options_form.h"
#include "link/kv_comm.h"
#include "platform/cp1252.h"
#include "platform/port_guard.h"
#include "platform/prompter.h"
#include "platform/settings.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>

namespace {

// Pauses in milliseconds: one after a good firmware check, before the tabs are added, and one
// after that, before the pages are shown.
const int kVersionPause = 750;
const int kPagesPause = 1250;

// Joins the three version characters with the separator. For example, {'3','3','9'} with "." gives
// "3.3.9".
QString Chars(const std::array<char, 3> &v, const char *separator)
{
    QString out;
    for (size_t i = 0; i < v.size(); ++i) {
        if (i)
            out += QLatin1String(separator);
        out += kv::fromCp1252(std::string(1, v[i]));
    }
    return out;
}

} // namespace

void TCTSMainForm::DeleteLink()
{
    // Without a link there is nothing to delete, and the reactions do not run.
    if (!Comm)
        return;
    ++LinkGeneration;
    KV_Comm *link = Comm;
    // Comm is cleared before the delete, so a reaction or handler that runs afterwards finds no
    // link instead of a freed one.
    Comm = nullptr;
    MENU_FirmwareUpdate->setEnabled(false);
    // Stops the worker; a request in progress ends without its completion.
    delete link;
    // Reactions registered elsewhere, such as the DPCD access link's LinkGone, learn here that the
    // link is gone.
    for (const auto &reaction : LinkGoneReactions)
        reaction();
}

bool TCTSMainForm::CreateLink(const QString &devicePath)
{
    // Raised on every attempt, as in DeleteLink, so a new link never shares the generation of an
    // earlier one.
    ++LinkGeneration;
    int mode = SerialDebug != 0 ? (COMM_MODE_SERIAL | COMM_MODE_IO_LOG) : COMM_MODE_SERIAL;
    // A stored pseudo-terminal may belong to a terminal window by now.
    QString failure = kv::portRefusal(devicePath);
    // Cleared first so that a refused port or a throwing constructor leaves no link behind.
    Comm = nullptr;
    if (failure.isEmpty()) {
        try {
            Comm = new KV_Comm(mode, devicePath, LinkReserved, LinkChannelFactory);
        } catch (const E_GenericError &e) {
            // The exception's message becomes the quoted reason in the not-connected text.
            failure = kv::fromCp1252(e.Message);
        }
    }
    // The firmware can be updated whenever a link exists, obsolete or not.
    MENU_FirmwareUpdate->setEnabled(Comm != nullptr);
    if (!Comm) {
        ShowNotConnected(QStringLiteral("COM Port connection failed with message '") + failure +
                             QStringLiteral("'."),
                         QStringLiteral("Check connections, close other applications that might use the port "
                                        "or select another COM port."));
        BTN_TryConnection->setEnabled(true);
        return false;
    }
    Comm->OnMessage = StatusLineSink();
    // Queued, so the link is deleted outside its own call.
    Comm->OnPortLost = [this, ticket = CurrentLink()] {
        QMetaObject::invokeMethod(
            this,
            [this, ticket] {
                if (ticket.Current())
                    LinkLost();
            },
            Qt::QueuedConnection);
    };
    Comm->ShowPrintPackets = Showprintpackets1->isChecked();
    return true;
}

TCommCompletionEvent TCTSMainForm::LinkCompletion(void (TCTSMainForm::*step)(int))
{
    // The step runs only while the ticket taken here is current; otherwise the status is dropped.
    return [this, ticket = CurrentLink(), step](int status) {
        if (ticket.Current())
            (this->*step)(status);
    };
}

void TCTSMainForm::AfterPause(int ms, void (TCTSMainForm::*step)())
{
    // With this window as context, the timer does nothing if the window is destroyed first. The
    // step is also skipped once the ticket is no longer current.
    QTimer::singleShot(ms, this, [this, ticket = CurrentLink(), step] {
        if (ticket.Current())
            (this->*step)();
    });
}

void TCTSMainForm::Connect(const QString &devicePath)
{
    if (!CreateLink(devicePath))
        return;
    // The connection chain is this query, then ObsoleteFirmwareCheckDone,
    // ConnectFirmwareVersionDone, a 750 ms pause, ConnectionEstablished, a 1250 ms pause and
    // ShowPages.
    Comm->QueryMlfwVersion(LinkCompletion(&TCTSMainForm::ObsoleteFirmwareCheckDone));
}

void TCTSMainForm::ObsoleteFirmwareCheckDone(int status)
{
    // A successful answer to this query means obsolete firmware, and a failure leads on to the
    // version query. The link stays, so Firmware Update remains usable.
    if (status == COMM_OK) {
        ShowNotConnected(QStringLiteral("Obsolete firmware detected."),
                         QStringLiteral("Please, update firmware \"Tools->Firmware Update\"."));
        BTN_TryConnection->setEnabled(true);
        return;
    }
    Comm->QueryFirmwareVersion(InstrumentVersion.data(), LinkCompletion(&TCTSMainForm::ConnectFirmwareVersionDone));
}

void TCTSMainForm::ConnectFirmwareVersionDone(int status)
{
    if (status != COMM_OK) {
        const char *reason = "Unrecognized failure";
        const char *hint = "Verify connections and COM port selection.";
        switch (status) {
        case COMM_TOO_MANY_RETRIES: reason = "Too many retries"; break;
        case COMM_INVALID_RESPONSE: reason = "Invalid response"; break;
        case COMM_INTERNAL_ERROR: reason = "Internal error"; break;
        case COMM_BUSY: reason = "Request while processing another request"; break;
        case COMM_NO_RESPONSE:
            reason = "No Response received";
            hint = "Verify connections, COM port selection and update Firmware \"Tools->Firmware Update\".";
            break;
        case COMM_REFUSED:
            reason = "Request refused";
            hint = "Update firmware \"Tools->Firmware Update\", and restart the TE.";
            break;
        // Codes not listed keep "Unrecognized failure" and the general hint.
        default: break;
        }
        ShowNotConnected(QStringLiteral("Firmware check failed: ") + QLatin1String(reason), QLatin1String(hint));
        BTN_TryConnection->setEnabled(true);
        return;
    }

    LB_NotConnected->setText(QStringLiteral("Firmware V") + Chars(InstrumentVersion, ".") +
                             QStringLiteral(" Detected..."));
    // Each version character minus '0'. The signed cast makes bytes above 0x7F negative.
    auto digit = [this](int i) { return static_cast<signed char>(InstrumentVersion[i]) - 48; };
    // The expected version is V3.3.9: 3*10000 + 3*100 + 9 = 30309. Any other version, higher or
    // lower, only warns, and the connection goes on.
    if (digit(0) * 10000 + digit(1) * 100 + digit(2) != 30309) {
        const LinkTicket ticket = CurrentLink();
        Prompter.warning(QStringLiteral("This CTS GUI application is designed to work with firmware V") +
                         QStringLiteral("%1.%2.%3").arg(3).arg(3).arg(9) + QStringLiteral(" (V") +
                         Chars(InstrumentVersion, ".") +
                         QStringLiteral(" detected)\r\nFirmware update is strongly recommended!"));
        // The box waits for the operator; the link may be gone by now.
        if (!ticket.Current())
            return;
    }
    update();
    AfterPause(kVersionPause, &TCTSMainForm::ConnectionEstablished);
}

void TCTSMainForm::ConnectionEstablished()
{
    AddPageTabs();
    MENU_DPCDAccess->setEnabled(true);
    update();
    AfterPause(kPagesPause, &TCTSMainForm::ShowPages);
}

void TCTSMainForm::ShowPages()
{
    {
        // Signals are blocked so this index change does not run the tab handler. TC_PagesChange is
        // called once below, after LastTabIndex is reset.
        QSignalBlocker block(TC_PagesTabs);
        TC_PagesTabs->setCurrentIndex(0);
    }
    LastTabIndex = 0;
    TC_PagesChange();
    PNL_NotConnected->hide();
    TC_Pages->show();
    // The bar was filled while hidden; its layout still holds the empty size.
    TC_PagesTabs->updateGeometry();
    // A run started without opening the dialog sends its initial texts.
    if (DevIDForm)
        DevIDForm->BuildDeviceIdBlock();
}

void TCTSMainForm::BTN_TryConnectionClick()
{
    BTN_TryConnection->setEnabled(false);
    MENU_DPCDAccess->setEnabled(false);
    ShowNotConnected(QStringLiteral("Connecting ..."), QString());
    // The path is read before DeleteLink. The button stays disabled until a failure step
    // re-enables it.
    QString path = OptionsForm->GetComPortName();
    DeleteLink();
    Connect(path);
}

void TCTSMainForm::MENU_OptionsClick()
{
    // Only an accepted options dialog reconnects.
    if (ExecDialog(*OptionsForm) == QDialog::Accepted)
        Reconnect();
}

void TCTSMainForm::Reconnect()
{
    BTN_TryConnection->setEnabled(false);
    MENU_DPCDAccess->setEnabled(false);
    ShowNotConnected(QStringLiteral("Connecting ..."), QString());
    PNL_NotConnected->show();
    TC_Pages->hide();
    DeleteLink();
    QString path = OptionsForm->GetComPortName();
    TestDelay = OptionsForm->TestDelaySecs();
    if (!CreateLink(path))
        return;
    // The path is stored only once a link has been created, before any firmware answer.
    kv::pendrikSettings()->WriteString(QStringLiteral("CTS"), QStringLiteral("Varnel_COM_Device"), path);
    Comm->QueryMlfwVersion(LinkCompletion(&TCTSMainForm::ObsoleteFirmwareCheckDone));
}

void TCTSMainForm::DisconnectCOM1Click()
{
    if (!Comm)
        return;
    Disconnected(QStringLiteral("COM Port disconnect by user request"),
                 QStringLiteral("Click 'Try connection' to reconnect ..."));
}

void TCTSMainForm::LinkLost()
{
    Disconnected(QStringLiteral("COM Port connection lost."),
                 QStringLiteral("Check connections, then click 'Try connection' to reconnect ..."));
}

void TCTSMainForm::Disconnected(const QString &headline, const QString &detail)
{
    // Deleting first runs the link-gone reactions before the window shows the disconnected state.
    DeleteLink();
    ShowNotConnected(headline, detail);
    TC_Pages->hide();
    PNL_NotConnected->show();
    BTN_TryConnection->setEnabled(true);
    // Nothing left for the DPCD dialog to talk to.
    MENU_DPCDAccess->setEnabled(false);
}

void TCTSMainForm::Showprintpackets1Click()
{
    // The action ticks itself; without a link the tick is taken back.
    if (!Comm) {
        Showprintpackets1->setChecked(!Showprintpackets1->isChecked());
        return;
    }
    // CreateLink copies the same tick to each new link, so the setting carries over to reconnects.
    Comm->ShowPrintPackets = Showprintpackets1->isChecked();
}
