/*
 * Builds and runs the main window: a vertical splitter with the tab pages above and the message
 * list below, and a status bar. The constructor builds the widgets. FormCreate then sets up the
 * command layer, fills the port box, restores the stored window layout and selects the stored
 * port, which runs the port-change sequence. FormDestroy saves the settings and tears everything
 * down. Texts from the transport reach the list through PostTextEvent and ShowWaitingTexts, which
 * merge repeated posts into one pending event and show the texts in time-limited batches.
 */
#include "console/ui/form_guimain.h"

#include "console/app_resource.h"
#include "console/dp_protocol.h"
#include "console/dp_scheduler.h"
#include "console/serial_port.h"
#include "console/serial_port_enum.h"
#include "console/ui/dpcd_command_transport.h"
#include "console/ui/edid_page.h"
#include "dpcd/ui/dpcd_page.h"
#include "platform/port_enumerator.h"
#include "console/ui/hdcp_page.h"
#include "console/ui/main_page.h"
#include "console/ui/progress_form.h"
#include "platform/cp1252.h"
#include "platform/gui_call.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "platform/ui/drop_down_combo.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

std::unique_ptr<kv::IniSettings> solvardSettings()
{
    // Each call opens the settings store afresh, so readers and writers each hold their own
    // instance.
    return std::make_unique<kv::IniSettings>(QStringLiteral("Korvane"), QStringLiteral("Amberlin/Solvard"));
}
} // namespace

TfrmMain::TfrmMain(kv::Prompter &prompter, const QStringList &args, PortSource ports, QWidget *parent)
    : QMainWindow(parent), prompter_(prompter), args_(args), ports_(std::move(ports))
{
    setObjectName(QStringLiteral("frmMain"));
    BuildLayout();
    FormCreate();
}

TfrmMain::~TfrmMain() { FormDestroy(); }

void TfrmMain::BuildLayout()
{
    setMinimumSize(1190, 680);
    resize(1190, 680);
    // Centres the window on the primary screen; ReadSettings later moves it if a position is
    // stored.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Splitter = new QSplitter(Qt::Vertical, this);
    // Neither pane can be dragged down to zero height.
    Splitter->setChildrenCollapsible(false);
    setCentralWidget(Splitter);

    pgMain = new QTabWidget(Splitter);
    pgMain->setObjectName(QStringLiteral("pgMain"));
    MainPage = new TMainPage(*this, prompter_, pgMain);
    pgMain->addTab(MainPage, QStringLiteral("Main"));
    HdcpPage = new THdcpPage(*this, pgMain);
    pgMain->addTab(HdcpPage, QStringLiteral("HDCP"));
    tbsEDID = new QWidget(pgMain);
    tbsEDID->setObjectName(QStringLiteral("tbsEDID"));
    auto *edidLayout = new QVBoxLayout(tbsEDID);
    pnlEDIDContainer = new QWidget(tbsEDID);
    pnlEDIDContainer->setObjectName(QStringLiteral("pnlEDIDContainer"));
    edidLayout->addWidget(pnlEDIDContainer);
    pgMain->addTab(tbsEDID, QStringLiteral("EDID"));
    tbsVarious = new QWidget(pgMain);
    tbsVarious->setObjectName(QStringLiteral("tbsVarious"));
    pgMain->addTab(tbsVarious, QStringLiteral("DPCD"));
    BuildEdidDpcdPages();

    // The window keeps the pages' controls under its own names, so its handlers can reach them.
    cbComPort = MainPage->cbComPort;
    lblFWVersion = MainPage->lblFWVersion;
    btnRefreshVersion = MainPage->btnRefreshVersion;
    btnUpdateFirmware = MainPage->btnUpdateFirmware;
    cbEnableHDCP = HdcpPage->cbEnableHDCP;

    pnlMsgWnd = new QWidget(Splitter);
    pnlMsgWnd->setObjectName(QStringLiteral("pnlMsgWnd"));
    auto *msgLayout = new QVBoxLayout(pnlMsgWnd);
    msgLayout->setContentsMargins(0, 0, 0, 0);
    auto *group = new QGroupBox(QStringLiteral("Messages"), pnlMsgWnd);
    auto *groupLayout = new QHBoxLayout(group);
    groupLayout->setContentsMargins(6, 2, 6, 4);
    lbTextOut = new QListWidget(group);
    lbTextOut->setObjectName(QStringLiteral("lbTextOut"));
    lbTextOut->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbTextOut->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *copy = new QAction(QStringLiteral("&Copy"), lbTextOut);
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    // WidgetShortcut makes Ctrl+C and Ctrl+Delete act only while the list has focus.
    copy->setShortcutContext(Qt::WidgetShortcut);
    auto *clear = new QAction(QStringLiteral("&Clear"), lbTextOut);
    clear->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    clear->setShortcutContext(Qt::WidgetShortcut);
    lbTextOut->addAction(copy);
    lbTextOut->addAction(clear);
    groupLayout->addWidget(lbTextOut, 1);
    auto *buttons = new QVBoxLayout;
    btnMessageCopy = new QPushButton(QStringLiteral("Copy"), group);
    btnMessageCopy->setObjectName(QStringLiteral("btnMessageCopy"));
    btnMessageClear = new QPushButton(QStringLiteral("Clear"), group);
    btnMessageClear->setObjectName(QStringLiteral("btnMessageClear"));
    buttons->addWidget(btnMessageCopy);
    buttons->addWidget(btnMessageClear);
    buttons->addStretch(1);
    groupLayout->addLayout(buttons);
    msgLayout->addWidget(group);
    // The messages show five lines at the least; of what the window gains
    // over its smallest size, the pages take three parts and the messages
    // one.
    const int line = lbTextOut->fontMetrics().height() + 1;
    // With a 16-pixel font, a line is 17 pixels, so with a 1-pixel frame the minimum height is 5
    // times 17 plus 2, which is 87.
    lbTextOut->setMinimumHeight(5 * line + 2 * lbTextOut->frameWidth());
    Splitter->setStretchFactor(0, 3);
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({height(), pnlMsgWnd->minimumSizeHint().height()});

    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("sbStatus"));
    for (QLabel *&panel : sbStatusPanels) {
        panel = new QLabel(bar);
        // Each status panel is 200 pixels wide whatever its text.
        panel->setFixedWidth(200);
        bar->addWidget(panel);
    }
    setStatusBar(bar);

    // The context-menu actions and the buttons run the same handlers.
    connect(copy, &QAction::triggered, this, [this] { btnMessageCopyClick(); });
    connect(clear, &QAction::triggered, this, [this] { btnMessageClearClick(); });
    connect(btnMessageCopy, &QPushButton::clicked, this, [this] { btnMessageCopyClick(); });
    connect(btnMessageClear, &QPushButton::clicked, this, [this] { btnMessageClearClick(); });
    connect(btnRefreshVersion, &QPushButton::clicked, this, [this] { btnRefreshVersionClick(); });
    connect(btnUpdateFirmware, &QPushButton::clicked, this, [this] { btnUpdateFirmwareClick(); });
    // Only a pick by the operator runs the sequence, even of the same item;
    // refilling the box does not.
    connect(cbComPort, &QComboBox::activated, this, [this] { cbComPortChange(); });
    cbComPort->onDropDown = [this] { cbComPortDropDown(); };
    connect(pgMain, &QTabWidget::currentChanged, this, [this] { pgMainChange(); });
}

void TfrmMain::FormCreate()
{
    setWindowTitle(QStringLiteral("Solvard v") + get_exe_resource().get_version() + QStringLiteral(" - Korvane"));
    for (QLabel *panel : sbStatusPanels)
        panel->clear();
    MainPage->FillLists();
    pgMain->setCurrentIndex(0);

    // PortList must be filled before FillPortBox reads it.
    PortList = Enumerate();
    // Texts waiting in the transport come to the window as an event, one at
    // a time in the queue; posting never blocks the receiver.
    Protocol = std::make_unique<dpprotocol_t>([this] { PostTextEvent(); }, &prompter_);
    // Log lines from the protocol go straight into the message list.
    Protocol->on_log = [this](const std::string &text) { LogText(text); };
    FillPortBox();

    // mid(1) skips the program name. A "-debug" argument anywhere after it turns on show_messages.
    for (const QString &arg : args_.mid(1))
        if (arg == QLatin1String("-debug"))
            Protocol->show_messages = true;

    ReadSettings();

    // The stored port is matched by the text shown in the box.
    const QString stored = solvardSettings()->ReadString(QStringLiteral("COM"), QStringLiteral("PortName"), QString());
    bool matched = false;
    // Every item whose text equals the stored name is selected and runs the change sequence, so
    // with duplicate names the last one stays selected.
    for (int i = 0; i < cbComPort->count(); ++i) {
        if (cbComPort->itemText(i) == stored) {
            cbComPort->setCurrentIndex(i);
            cbComPortChange();
            matched = true;
        }
    }
    if (!matched) {
        // When nothing matches, the first port is selected, or none if the list is empty; the
        // change sequence runs either way.
        cbComPort->setCurrentIndex(cbComPort->count() > 0 ? 0 : -1);
        cbComPortChange();
    }
    EdidPage->Create(pnlEDIDContainer);
    // The DPCD ranges are read only if the port-change sequence ended connected.
    if (Connected) {
        DpcdPageWidget->Refresh(DpcdPageWidget->DpcdRangeA);
        DpcdPageWidget->Refresh(DpcdPageWidget->DpcdRangeB);
    }
    Creating = false;
}

void TfrmMain::FormDestroy()
{
    // A second call does nothing.
    if (destroyed_)
        return;
    destroyed_ = true;
    PortList.reset();
    EdidPage->Delete();
    WriteSettings();
    HdcpPage->DeletePoller(); // before the port goes
    if (Port) {
        // The protocol is disconnected while the port still exists, and it is released only after
        // the port.
        Protocol->disconnect();
        Port.reset();
    }
    Protocol.reset();
}

std::unique_ptr<serialportenum_t> TfrmMain::Enumerate() const
{
    return ports_ ? std::make_unique<serialportenum_t>(ports_()) : std::make_unique<serialportenum_t>();
}

void TfrmMain::FillPortBox()
{
    // The blocker keeps the refill from emitting index-change signals.
    const QSignalBlocker block(cbComPort);
    cbComPort->clear();
    for (int i = 0; i < PortList->count(); ++i)
        cbComPort->addItem(QString::fromStdString(PortList->get(static_cast<unsigned>(i))->friendly_name), i);
}

void TfrmMain::ReadSettings()
{
    auto ini = solvardSettings();
    const QString w = QStringLiteral("Window");
    const int left = ini->ReadInteger(w, QStringLiteral("Left"), 0);
    const int top = ini->ReadInteger(w, QStringLiteral("Top"), 0);
    const int width = ini->ReadInteger(w, QStringLiteral("Width"), -1);
    const int height = ini->ReadInteger(w, QStringLiteral("Height"), -1);
    const int msgHeight = ini->ReadInteger(w, QStringLiteral("MsgWndHeight"), -1);
    const int state = ini->ReadInteger(w, QStringLiteral("State"), -1);
    QRect g = geometry();
    // A stored 0 for Left or Top counts as unset, so a window stored exactly at 0 keeps its
    // centred position.
    if (left != 0)
        g.moveLeft(left);
    if (top != 0)
        g.moveTop(top);
    if (width != -1)
        g.setWidth(std::max(width, minimumWidth()));
    if (height != -1)
        g.setHeight(std::max(height, minimumHeight()));
    setGeometry(g);
    if (msgHeight != -1) {
        // The splitter rescales its panes whenever it is resized, so the
        // stored height is given at the splitter's final height: laid out
        // now, not when the window is first shown.
        layout()->activate();
        const int panes = Splitter->height() - Splitter->handleWidth();
        // With a splitter 700 pixels high, a 5-pixel handle and a stored height of 150, the panes
        // get 545 and 150. Each pane gets at least 1 pixel.
        Splitter->setSizes({std::max(panes - msgHeight, 1), std::max(msgHeight, 1)});
    }
    // State 1 means minimized, 2 maximized and 0 normal; any other value leaves the state as it
    // is.
    if (state == 1)
        setWindowState(Qt::WindowMinimized);
    else if (state == 2)
        setWindowState(Qt::WindowMaximized);
    else if (state == 0)
        setWindowState(Qt::WindowNoState);
}

void TfrmMain::WriteSettings()
{
    // "State" is read and applied but never written.
    auto ini = solvardSettings();
    const QString w = QStringLiteral("Window");
    // normalGeometry is used when it is valid, so a maximized window saves its restored size.
    const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
    ini->WriteInteger(w, QStringLiteral("Left"), g.left());
    ini->WriteInteger(w, QStringLiteral("Top"), g.top());
    ini->WriteInteger(w, QStringLiteral("Width"), g.width());
    ini->WriteInteger(w, QStringLiteral("Height"), g.height());
    // Saves the message pane's size, or the panel's own height if the splitter reports no second
    // pane.
    ini->WriteInteger(w, QStringLiteral("MsgWndHeight"), Splitter->sizes().value(1, pnlMsgWnd->height()));
    // With no port selected, the stored name is left unchanged.
    if (!cbComPort->currentText().isEmpty())
        ini->WriteString(QStringLiteral("COM"), QStringLiteral("PortName"), cbComPort->currentText());
    ini->Flush();
}

void TfrmMain::PostTextEvent()
{
    // exchange tests and sets in one step, so of several calls only the first posts until the
    // posted event runs.
    if (textEventPosted_.exchange(true))
        return;
    kv::postToGui(this, [this] {
        textEventPosted_ = false; // a text that comes from here on posts again
        ShowWaitingTexts();
    });
}

// A flood of texts must not hold back the operator's input: each turn of
// the event loop shows what waits for at most a few milliseconds and
// scrolls once; the rest follows in the next turn, in order.
void TfrmMain::ShowWaitingTexts()
{
    // Shows waiting texts for up to 15 ms per event-loop turn.
    constexpr int kBudgetMs = 15;
    QElapsedTimer spent;
    spent.start();
    bool more = false;
    // While holdScroll_ is set, AddMessage does not scroll, so the list scrolls once per batch.
    holdScroll_ = true;
    // process_message returns false once nothing waits. If the budget runs out first, more is set
    // and another event is posted.
    while (Protocol && Protocol->process_message()) {
        if (spent.elapsed() >= kBudgetMs) {
            more = true;
            break;
        }
    }
    holdScroll_ = false;
    if (lbTextOut->count() > 0)
        ScrollToLast();
    if (more)
        PostTextEvent();
}


void TfrmMain::ScrollToLast()
{
    // The last item is placed at the top of the view.
    lbTextOut->scrollToItem(lbTextOut->item(lbTextOut->count() - 1), QAbstractItemView::PositionAtTop);
    lbTextOut->viewport()->update();
}

void TfrmMain::AddMessage(const QString &text)
{
    new QListWidgetItem(text, lbTextOut);
    if (!holdScroll_)
        ScrollToLast();
}

// Texts from the transport are CP-1252 and are converted before they are shown.
void TfrmMain::LogText(const std::string &text) { AddMessage(kv::fromCp1252(text)); }

void TfrmMain::btnMessageClearClick()
{
    // An empty list clears without asking.
    if (lbTextOut->count() == 0)
        return;
    int answer = prompter_.message(kv::PromptKind::Warning, QStringLiteral("Clearing the message window"),
                                   QStringLiteral("Messages will be removed permanently. Are you sure?"),
                                   kv::PB_Ok | kv::PB_Cancel);
    // Any answer other than Cancel clears the list.
    if (answer != kv::PB_Cancel)
        lbTextOut->clear();
}

void TfrmMain::btnMessageCopyClick()
{
    QStringList lines;
    for (int i = 0; i < lbTextOut->count(); ++i)
        lines << lbTextOut->item(i)->text();
    // The lines are joined with newlines, with no newline after the last one.
    QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

// panel & 1 keeps the index at 0 or 1, so 2 reads panel 0 and 3 reads panel 1.
QString TfrmMain::StatusText(int panel) const { return sbStatusPanels[panel & 1]->text(); }

// These three handlers pass straight on to the HDCP page.
void TfrmMain::cbEnableHDCPClick() { HdcpPage->cbEnableHDCPClick(); }
void TfrmMain::pgMainChange() { HdcpPage->pgMainChange(); }
void TfrmMain::HdcpStatusChanged() { HdcpPage->HdcpStatusChanged(); }

void TfrmMain::Error(const QString &text) { prompter_.message(kv::PromptKind::Error, QStringLiteral("Error"), text, kv::PB_Ok); }
