/*
 * Runs an external firmware updater as a child process from a modal dialog and turns what it
 * reports into lines in the list, a progress bar and a final prompt. Run sets the title, builds
 * the socket name from the token, starts listening, fills the port box and asks for a file before
 * showing the dialog. btnUpdateFirmwareClick then starts the updater and waits in a nested event
 * loop. Meanwhile AcceptConnections and ReadMessages split the incoming bytes into 8-byte kind and
 * value pairs and hand each pair to UpdaterMessage. The running_ flag is set around that wait, and
 * while it is set reject and closeEvent keep the dialog open.
 */
#include "console/ui/dp_firmware_update.h"

#include "console/app_resource.h"
#include "console/serial_port_enum.h"
#include "platform/port_enumerator.h"
#include "platform/prompter.h"
#include "platform/ui/drop_down_combo.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QVBoxLayout>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {
// The property name under which each socket keeps the bytes of a partly received message from one
// ReadMessages call to the next.
const char kSocketBuffer[] = "kvBuffer"; // a socket's incomplete message

// The kind is the first int32 of each message. KindProgress carries a percentage, and the other
// kinds select a line from kReportLines.
enum Kind { KindPort = 0, KindFile = 1, KindStatus = 2, KindProgress = 3 };

// Lines of the updater's reports by kind and value.
const struct {
    // UpdaterMessage ignores any kind and value pair that has no row here, so a new report needs a
    // new row.
    int kind, value;
    const char *line;
} kReportLines[] = {
    {KindPort, 1, "Error: Invalid serial port."},
    {KindPort, 2, "Error: Port used by another application. Please close the other application and try again."},
    {KindFile, 1, "Error: File not found."},
    {KindFile, 2, "Error: File cannot be opened."},
    {KindFile, 3, "Error: File format is invalid. It's not a valid firmware file."},
    {KindFile, 4, "Error: Corrupted file."},
    {KindStatus, 0, "Update started."},
    {KindStatus, 1, "Error: Device detection failed."},
    {KindStatus, 2, "Error: Update failed."},
    {KindStatus, 3, "Update was successful. Please reset the device."},
};

// In the child between fork and exec: every descriptor above the standard
// three closes on exec, so the updater inherits none of Solvard's.
void closeOnExecAbove2()
{
    // One call marks every descriptor from 3 upward. If the call fails, for instance where the
    // kernel lacks it, each descriptor is marked separately below.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    rlimit lim {};
    // The loop runs up to the soft descriptor limit, or up to 65536 when that limit is unlimited
    // or cannot be read. With a limit of 1024, descriptors 3 to 1023 are checked.
    const rlim_t max = ::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY ? lim.rlim_cur : 65536;
    for (rlim_t fd = 3; fd < max; ++fd) {
        const int flags = ::fcntl(static_cast<int>(fd), F_GETFD);
        // F_GETFD fails on a descriptor that is not open, and such descriptors are skipped. Open
        // ones keep their flags and gain FD_CLOEXEC.
        if (flags >= 0)
            ::fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
    }
}

// The system's error number behind a failed start: what access() finds,
// else the one QProcess names in its text.
int startErrorNumber(const QString &path, const QString &errorText)
{
    // A missing or non-executable file is reported by the errno of this check, such as ENOENT or
    // EACCES.
    if (::access(QFile::encodeName(path).constData(), X_OK) != 0)
        return errno;
    // Otherwise the QProcess text is compared with each strerror text by its ending; the first
    // number that matches wins, and 0 means none matched.
    for (int e = 1; e < 134; ++e)
        if (errorText.endsWith(QString::fromLocal8Bit(std::strerror(e))))
            return e;
    return 0;
}
} // namespace

void TPathLabel::setPath(const QString &path)
{
    // path_ keeps the full path, and the tooltip shows it whole even when the label's text is
    // elided.
    path_ = path;
    setToolTip(path);
    updateText();
}

void TPathLabel::resizeEvent(QResizeEvent *e)
{
    // After the base class handles the resize, the path is elided again for the new width.
    QLabel::resizeEvent(e);
    updateText();
}

// ElideMiddle keeps the start and the end of the path. A label not yet laid out, with width 0, is
// treated as 1 pixel wide.
void TPathLabel::updateText() { setText(fontMetrics().elidedText(path_, Qt::ElideMiddle, std::max(width(), 1))); }

TDPFirmwareUpdate::TDPFirmwareUpdate(kv::Prompter &prompter, PortSource ports, QWidget *parent)
    : QDialog(parent), prompter_(prompter), ports_(std::move(ports))
{
    setObjectName(QStringLiteral("DPFirmwareUpdate"));
    BuildLayout();
    UpdaterPath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("varnhalt"));
    initialDir_ = QCoreApplication::applicationDirPath();
    // The random 32-bit value is written as 8 hex digits, zero-padded and upper-cased, so 0x3af01b
    // becomes 003AF01B. The token is fixed for the dialog's lifetime, so every Run uses the same
    // socket name.
    token_ = QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0')).toUpper();
    // PortList is filled here and again on each drop-down, so it is never null after construction.
    PortList = ports_ ? std::make_unique<serialportenum_t>(ports_()) : std::make_unique<serialportenum_t>();
}

// Closes the server and its sockets before the members and child widgets are destroyed.
TDPFirmwareUpdate::~TDPFirmwareUpdate() { StopListening(); }

void TDPFirmwareUpdate::BuildLayout()
{
    setWindowTitle(QStringLiteral("Varnhalt - Korvane"));
    resize(396, 256);
    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Serial port"), this), 0, 0);
    cbComPort = new kv::DropDownComboBox(this);
    cbComPort->setObjectName(QStringLiteral("cbComPort"));
    grid->addWidget(cbComPort, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Firmware file"), this), 1, 0);
    lblFirmwareFile = new TPathLabel(this);
    lblFirmwareFile->setObjectName(QStringLiteral("lblFirmwareFile"));
    lblFirmwareFile->setMinimumWidth(40);
    // The Ignored horizontal policy lets the label shrink below its text width, so a long path is
    // elided instead of widening the dialog.
    lblFirmwareFile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    grid->addWidget(lblFirmwareFile, 1, 1);
    btnExplore = new QPushButton(QStringLiteral("..."), this);
    btnExplore->setObjectName(QStringLiteral("btnExplore"));
    // With autoDefault off, Enter triggers only btnUpdateFirmware, the default button.
    btnExplore->setAutoDefault(false);
    btnExplore->setFixedWidth(32);
    grid->addWidget(btnExplore, 1, 2);
    grid->setColumnStretch(1, 1);
    outer->addLayout(grid);
    lbTextOut = new QListWidget(this);
    lbTextOut->setObjectName(QStringLiteral("lbTextOut"));
    // The updater's lines are longer than the dialog is wide: they wrap.
    lbTextOut->setWordWrap(true);
    lbTextOut->setTextElideMode(Qt::ElideNone);
    // Adjust lays the items out again on every resize, so the wrapped lines refit the list's new
    // width.
    lbTextOut->setResizeMode(QListView::Adjust);
    lbTextOut->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(lbTextOut, 1);
    pbUpdate = new QProgressBar(this);
    pbUpdate->setObjectName(QStringLiteral("pbUpdate"));
    pbUpdate->setRange(0, 100);
    pbUpdate->setValue(0);
    // The bar stays hidden until the updater reports status 0.
    pbUpdate->hide();
    outer->addWidget(pbUpdate);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnUpdateFirmware = new QPushButton(QStringLiteral("&Update..."), this);
    btnUpdateFirmware->setObjectName(QStringLiteral("btnUpdateFirmware"));
    btnUpdateFirmware->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    buttons->addWidget(btnUpdateFirmware);
    buttons->addWidget(btnClose);
    outer->addLayout(buttons);

    // The port list is refilled each time the box opens. activated fires only when the operator
    // picks a port, and a pick resets the state.
    cbComPort->onDropDown = [this] { cbComPortDropDown(); };
    connect(cbComPort, &QComboBox::activated, this, [this] { cbComPortChange(); });
    connect(btnExplore, &QPushButton::clicked, this, [this] { btnExploreClick(); });
    connect(btnUpdateFirmware, &QPushButton::clicked, this, [this] { btnUpdateFirmwareClick(); });
    // Close goes through reject, which refuses to close while the updater runs.
    connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });
}

void TDPFirmwareUpdate::Run(const QString &portName)
{
    // A Linux program carries no version resource: "<Unknown>".
    setWindowTitle(QStringLiteral("Varnhalt v") + appresource_t(UpdaterPath).get_version() +
                   QStringLiteral(" - Korvane"));
    lblFirmwareFile->setPath(QString());
    // The socket name must be set before Listen, because Listen removes and binds that name.
    MessageName = QStringLiteral("VARNHALT.") + token_;
    Listen();
    cbComPortDropDown();
    // findText returns -1 for a port that is not listed, which leaves no port selected.
    if (!portName.isEmpty())
        cbComPort->setCurrentIndex(cbComPort->findText(portName, Qt::MatchExactly));
    ResetState();
    // If the file dialog is cancelled, the dialog is never shown. ExecModal, when set, takes the
    // place of exec.
    if (SelectFile()) {
        if (ExecModal)
            ExecModal(*this);
        else
            exec();
    }
    StopListening();
}

bool TDPFirmwareUpdate::Listen()
{
    // When the server already listens, nothing is rebound, so the second call from
    // btnUpdateFirmwareClick keeps the connections already open.
    if (server_ && server_->isListening())
        return true;
    server_ = std::make_unique<QLocalServer>();
    // UserAccessOption limits the socket to the current user.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // The name holds this run's token: a socket file of that name is a
    // leftover of an earlier run that did not end cleanly.
    QLocalServer::removeServer(MessageName);
    connect(server_.get(), &QLocalServer::newConnection, this, [this] { AcceptConnections(); });
    return server_->listen(MessageName);
}

void TDPFirmwareUpdate::StopListening()
{
    // Does nothing when no server exists, so the destructor can call it after Run already has.
    if (!server_)
        return;
    server_->close();
    server_.reset(); // its sockets go with it
}

void TDPFirmwareUpdate::AcceptConnections()
{
    // One newConnection signal may stand for several connections. server_ is checked again on each
    // turn.
    while (server_ && server_->hasPendingConnections()) {
        QLocalSocket *s = server_->nextPendingConnection();
        // nextPendingConnection makes the socket a child of the server, so the socket cannot
        // outlive the server that the lambda reads through.
        connect(s, &QLocalSocket::readyRead, this, [this, s] { ReadMessages(s); });
        // An incomplete message left when the updater goes is dropped.
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        // Reads at once, because data may have arrived before readyRead was connected.
        ReadMessages(s);
    }
}

void TDPFirmwareUpdate::ReadMessages(QLocalSocket *socket)
{
    // The bytes left over from the previous call go first, so a message split across two reads is
    // joined again.
    QByteArray pending = socket->property(kSocketBuffer).toByteArray() + socket->readAll();
    qsizetype at = 0;
    // With 20 bytes pending, the bytes 0 to 7 and 8 to 15 become two messages, at ends at 16, and
    // the last 4 bytes are stored for the next call.
    for (; pending.size() - at >= 8; at += 8) {
        const char *m = pending.constData() + at;
        UpdaterMessage(qFromLittleEndian<qint32>(m), qFromLittleEndian<qint32>(m + 4));
    }
    socket->setProperty(kSocketBuffer, pending.mid(at));
}

// After the updater ended: what it sent is read before its exit code is
// judged, so the lines keep their order.
void TDPFirmwareUpdate::DrainMessages()
{
    if (!server_)
        return;
    // A connection made just before the updater exited may not have been announced yet. A zero
    // timeout polls for it without blocking.
    if (server_->waitForNewConnection(0))
        AcceptConnections();
    // waitForReadyRead(0) pulls whatever the system has already buffered into the socket without
    // waiting; ReadMessages then decodes all of it at once.
    for (QLocalSocket *s : server_->findChildren<QLocalSocket *>()) {
        while (s->waitForReadyRead(0)) {
        }
        ReadMessages(s);
    }
}

void TDPFirmwareUpdate::UpdaterMessage(int kind, int value)
{
    if (kind == KindProgress) {
        // Progress values outside the bar's 0 to 100 range are dropped.
        if (value >= pbUpdate->minimum() && value <= pbUpdate->maximum())
            pbUpdate->setValue(value);
        return;
    }
    for (const auto &r : kReportLines) {
        if (r.kind == kind && r.value == value) {
            // Status 0, the start of the update, is what makes the progress bar visible.
            if (kind == KindStatus && value == 0)
                pbUpdate->show();
            AddMessage(QString::fromLatin1(r.line));
            return;
        }
    }
}

void TDPFirmwareUpdate::AddMessage(const QString &text)
{
    // Creating the item with the list as parent appends it. Scrolling keeps the newest line in
    // view, and update schedules a repaint while the nested loop runs.
    auto *item = new QListWidgetItem(text, lbTextOut);
    lbTextOut->scrollToItem(item);
    lbTextOut->viewport()->update();
}

void TDPFirmwareUpdate::ResetState()
{
    pbUpdate->hide();
    pbUpdate->setValue(0);
    lbTextOut->clear();
    // Update is enabled only when a port is selected and a file has been chosen.
    btnUpdateFirmware->setEnabled(cbComPort->currentIndex() >= 0 && !lblFirmwareFile->path().isEmpty());
}

bool TDPFirmwareUpdate::SelectFile()
{
    // The old output is cleared before the file dialog opens. If the dialog is cancelled, the
    // label keeps the previous path.
    ResetState();
    const QString path = prompter_.openFileName(QStringLiteral("Open"), initialDir_,
                                                QStringLiteral("Intel HEX file (*.hex);;All files (*)"));
    if (path.isEmpty())
        return false;
    // The next file dialog opens in the chosen file's folder.
    initialDir_ = QFileInfo(path).absolutePath();
    lblFirmwareFile->setPath(path);
    // A file has now been chosen, so only the port decides whether Update is enabled.
    btnUpdateFirmware->setEnabled(cbComPort->currentIndex() >= 0);
    return true;
}

void TDPFirmwareUpdate::cbComPortDropDown()
{
    {
        const QSignalBlocker block(cbComPort);
        // The box is cleared and refilled under two signal blockers, so these programmatic changes
        // emit no signals.
        cbComPort->clear();
    }
    PortList = ports_ ? std::make_unique<serialportenum_t>(ports_()) : std::make_unique<serialportenum_t>();
    const QSignalBlocker block(cbComPort);
    for (int i = 0; i < PortList->count(); ++i)
        cbComPort->addItem(QString::fromStdString(PortList->get(static_cast<unsigned>(i))->friendly_name), i);
    // After every refill no port is selected, so the operator has to pick one again.
    cbComPort->setCurrentIndex(-1);
}

// Every port pick clears the output and decides again whether Update is enabled.
void TDPFirmwareUpdate::cbComPortChange() { ResetState(); }

void TDPFirmwareUpdate::btnExploreClick() { SelectFile(); }

void TDPFirmwareUpdate::Error(const QString &text)
{
    prompter_.message(kv::PromptKind::Error, QStringLiteral("Error"), text, kv::PB_Ok);
}

void TDPFirmwareUpdate::SetRunning(bool running)
{
    running_ = running;
    // Each of the three controls is disabled as well as the whole dialog, and each is enabled
    // again when the run ends.
    for (QWidget *w : std::initializer_list<QWidget *> {btnExplore, btnClose, cbComPort})
        w->setEnabled(!running);
    setEnabled(!running);
    btnUpdateFirmware->setEnabled(false); // a new file or port enables it again
}

void TDPFirmwareUpdate::btnUpdateFirmwareClick()
{
    // Guards against a second start while the nested event loop of the first run is still running.
    if (running_)
        return;
    const int index = cbComPort->currentIndex();
    // The port is looked up through the item's data, which holds its PortList index, not through
    // the combo box index.
    const SERIAL_PORT_INFO *port =
        index >= 0 && PortList ? PortList->get(static_cast<unsigned>(cbComPort->itemData(index).toInt())) : nullptr;
    if (!port) {
        Error(QStringLiteral("Communication port not selected."));
        return;
    }
    if (lblFirmwareFile->path().isEmpty()) {
        Error(QStringLiteral("Please select the firmware file first."));
        return;
    }
    // Listens again in case the server was stopped; this does nothing when it is still listening.
    Listen();

    // No shell: every argument reaches the updater as it is.
    QProcess updater;
    updater.setProgram(UpdaterPath);
    // The token is passed twice: inside the socket name and on its own.
    updater.setArguments({QStringLiteral("-m"), MessageName, token_, QStringLiteral("-d"),
                          QString::fromStdString(port->device_path), QStringLiteral("-f"), lblFirmwareFile->path()});
    // With all three standard streams sent to the null device, the updater reports only through
    // the socket and its exit code.
    updater.setStandardInputFile(QProcess::nullDevice());
    updater.setStandardOutputFile(QProcess::nullDevice());
    updater.setStandardErrorFile(QProcess::nullDevice());
    updater.setWorkingDirectory(QDir::currentPath());
    // closeOnExecAbove2 runs in the child after fork and before exec.
    updater.setChildProcessModifier(closeOnExecAbove2);

    QEventLoop loop;
    // The finished signal ends the nested loop below.
    connect(&updater, &QProcess::finished, &loop, &QEventLoop::quit);
    updater.start();
    // A timeout of -1 waits until the process has either started or failed to start.
    if (!updater.waitForStarted(-1)) {
        Error(QStringLiteral("varnhalt.exe couldn't be started (error %1)")
                  .arg(startErrorNumber(UpdaterPath, updater.errorString())));
        return;
    }

    SetRunning(true);
    // The updater's messages arrive while this loop waits; nothing spins.
    if (updater.state() != QProcess::NotRunning)
        loop.exec();
    // The messages are drained while the dialog is still disabled, before SetRunning(false) lets
    // it close.
    DrainMessages();
    SetRunning(false);

    // A crash is reported on its own, and its exit code is not read.
    if (updater.exitStatus() == QProcess::CrashExit) {
        AddMessage(QStringLiteral("Error: varnhalt.exe ended abnormally."));
        return;
    }
    // Only the low 8 bits are read, as a signed value: exit code 245 is 0xF5, which is -11, and
    // 246 is 0xF6, which is -10.
    switch (static_cast<qint8>(updater.exitCode() & 0xFF)) {
    case -11: AddMessage(QStringLiteral("Error: varnhalt.exe failed to initialize.")); break;
    case -10: AddMessage(QStringLiteral("Error: Internal error. System out of resources.")); break;
    case 0:
        prompter_.message(kv::PromptKind::Warning, QStringLiteral("Attention"),
                          QStringLiteral("Update successful.\nPlease reset the device before continuing."), kv::PB_Ok);
        break;
    default: break; // already reported by its messages
    }
}

void TDPFirmwareUpdate::reject()
{
    // While the updater runs, Escape and the Close button do nothing.
    if (!running_)
        QDialog::reject();
}

void TDPFirmwareUpdate::closeEvent(QCloseEvent *e)
{
    // The window's own close button is refused in the same way.
    if (running_) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}
