/*
 * Builds and runs the application's main window: a resize host that holds an upper area, a
 * three-pixel splitter and a lower status list, all placed by hand. The upper area stacks a
 * not-connected panel and a tabbed page area in one grid cell, and the pages' logic lives in page
 * objects the form owns. The constructor builds the widgets, menus and test run in that order and
 * then restores window bounds from settings and the command line. Showing the window posts
 * FormShow once, which picks the port and starts Connect. Closing runs FormCloseQuery's checks
 * before FormClose writes the settings back.
 */
#include "cts/ui/cts_main_form.h"

#include "cts/command_line.h"
#include "cts/test_sequencer.h"
#include "cts/ui/dpcd_access_link.h"
#include "cts/ui/dpcd_link_transport.h"
#include "cts/ui/dut_caps_panel.h"
#include "cts/ui/edid_page.h"
#include "cts/ui/link_training_page.h"
#include "cts/ui/main_form_widgets.h"
#include "cts/ui/options_form.h"
#include "cts/ui/test_list_page.h"
#include "cts/ui/test_run_host.h"
#include "platform/cp1252.h"
#include "platform/prompter.h"
#include "platform/settings.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <new>

namespace {
const QString kSection = QStringLiteral("CTS");
const QString kShowStatus = QStringLiteral("Show Status");
const QString kHideStatus = QStringLiteral("Hide Status");

// Gives a test hook the chance to fail the build before the named step; does nothing when
// BuildFault is empty.
void BuildStep(const char *name)
{
    if (TCTSMainForm::BuildFault)
        TCTSMainForm::BuildFault(name);
}
}

TCTSMainForm::TCTSMainForm(kv::Prompter &prompter, const QStringList &args, QWidget *parent)
    : QMainWindow(parent), Prompter(prompter), CommandLine(args)
{
    setObjectName(QStringLiteral("CTSMainForm"));
    setWindowTitle(QStringLiteral("Korvane Tavrin CTS with HDCP"));
    setMinimumSize(780, 560);
    resize(1233, 792);
    // Both hooks are set before the build so that a test can replace them after construction. Quit
    // is queued, so the program ends from the event loop rather than inside the caller.
    ExecDialog = [](QDialog &d) { return d.exec(); };
    TerminateApplication = [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); };
    try {
        BuildStep("layout");
        BuildLayout();
        BuildStep("menus");
        BuildMenus();
        BuildStep("test run");
        BuildTestRun();
    } catch (const std::bad_alloc &) {
        Prompter.error(QStringLiteral("Critical failure (Code 1) during program initialization"));
        // No half-built window goes on: what exists goes as in the destructor.
        FormDestroy();
        delete takeCentralWidget();
        throw InitFailure();
    }
    // Reached only after every build step has succeeded, so the bounds and the divider are applied
    // to a complete layout.
    FormCreate();
}

TCTSMainForm::~TCTSMainForm()
{
    FormDestroy();
    // The windows go while the page objects they report to still exist.
    delete takeCentralWidget();
}

void TCTSMainForm::BuildLayout()
{
    // Host is the central widget; its OnResize, set at the end of this method, drives LayoutPanes,
    // which places the three panes with explicit geometry instead of a layout.
    Host = new TResizeHost(this);
    Host->setObjectName(QStringLiteral("Host"));
    setCentralWidget(Host);

    PNL_UpperContainer = new QWidget(Host);
    PNL_UpperContainer->setObjectName(QStringLiteral("PNL_UpperContainer"));
    auto *upper = new QGridLayout(PNL_UpperContainer);
    upper->setContentsMargins(0, 0, 0, 0);

    PNL_NotConnected = new TCaptionPanel(PNL_UpperContainer);
    PNL_NotConnected->setObjectName(QStringLiteral("PNL_NotConnected"));
    PNL_NotConnected->SetCaption(QStringLiteral("Initializing ..."));
    LB_NotConnected = new QLabel(PNL_NotConnected);
    LB_NotConnected->setObjectName(QStringLiteral("LB_NotConnected"));
    LB_NotConnected->setAlignment(Qt::AlignCenter);
    BTN_TryConnection = new QPushButton(QStringLiteral("Try Connection"), PNL_NotConnected);
    BTN_TryConnection->setObjectName(QStringLiteral("BTN_TryConnection"));
    BTN_TryConnection->setEnabled(false);
    BTN_TryConnection->resize(120, 27);
    connect(BTN_TryConnection, &QPushButton::clicked, this, &TCTSMainForm::BTN_TryConnectionClick);
    PNL_NotConnected->OnResize = [this] { PNL_NotConnectedResize(); };
    // The not-connected panel and TC_Pages share cell (0,0); TC_Pages starts hidden, so the panel
    // is what shows until the pages are revealed.
    upper->addWidget(PNL_NotConnected, 0, 0);

    TC_Pages = new QWidget(PNL_UpperContainer);
    TC_Pages->setObjectName(QStringLiteral("TC_Pages"));
    auto *pagesLayout = new QVBoxLayout(TC_Pages);
    pagesLayout->setContentsMargins(0, 0, 0, 0);
    pagesLayout->setSpacing(0);
    TC_PagesTabs = new QTabBar(TC_Pages);
    TC_PagesTabs->setObjectName(QStringLiteral("TC_PagesTabs"));
    TC_PagesTabs->setExpanding(false);
    connect(TC_PagesTabs, &QTabBar::currentChanged, this, &TCTSMainForm::OnTabBarChanged);
    pagesLayout->addWidget(TC_PagesTabs);
    auto *pageArea = new QFrame(TC_Pages);
    pageArea->setFrameStyle(QFrame::StyledPanel);
    auto *pageGrid = new QGridLayout(pageArea);
    pageGrid->setContentsMargins(2, 2, 2, 2);
    // Every page widget goes into the same grid cell and starts hidden, so at most one of them is
    // seen at a time.
    auto addPage = [&](const char *name) {
        auto *w = new QWidget(pageArea);
        w->setObjectName(QString::fromLatin1(name));
        w->hide();
        pageGrid->addWidget(w, 0, 0);
        return w;
    };
    PNL_TestListPage = addPage("PNL_TestListPage");
    PNL_Edid = addPage("PNL_Edid");
    PNL_LinkTraining = addPage("PNL_LinkTraining");
    PNL_DPCD = addPage("PNL_DPCD");
    TestListPage = std::make_unique<TTestListPage>(*this, Prompter, PNL_TestListPage);
    // The capabilities panel is built from the test list page's group boxes, so TestListPage has
    // to exist first.
    DutCapsPanel = std::make_unique<TDutCapsPanel>(*this, TestListPage->GRB_DUTCaps, TestListPage->GRB_DutCaps2);
    BuildDpcdPage();
    // A fault injected here leaves the DPCD page built but the link training and EDID pages
    // absent, which is why FormDestroy checks EdidPage for null.
    BuildStep("pages");
    BuildLinkTrainingPage();
    BuildEdidPage();
    pagesLayout->addWidget(pageArea, 1);
    TC_Pages->hide();
    upper->addWidget(TC_Pages, 0, 0);

    SPL_UpperLower = new TSplitterBar(Host);
    SPL_UpperLower->setObjectName(QStringLiteral("SPL_UpperLower"));
    // The splitter reads the height, asks CanResize to clamp or veto a drag, and reports the
    // accepted size through SetUpperContainerHeight.
    SPL_UpperLower->UpperHeight = [this] { return UpperHeight; };
    SPL_UpperLower->CanResize = [this](int &newSize, bool &accept) { SPL_UpperLowerCanResize(newSize, accept); };
    SPL_UpperLower->Moved = [this](int newSize) { SetUpperContainerHeight(newSize); };

    PNL_LowerContainer = new QWidget(Host);
    PNL_LowerContainer->setObjectName(QStringLiteral("PNL_LowerContainer"));
    auto *lower = new QVBoxLayout(PNL_LowerContainer);
    lower->setContentsMargins(2, 2, 2, 2);
    lower->setSpacing(2);
    auto *bar = new QHBoxLayout;
    LB_Status = new QLabel(QStringLiteral("Status:"), PNL_LowerContainer);
    LB_Status->setObjectName(QStringLiteral("LB_Status"));
    BTN_ShowHideStatus = new QToolButton(PNL_LowerContainer);
    BTN_ShowHideStatus->setObjectName(QStringLiteral("BTN_ShowHideStatus"));
    BTN_ShowHideStatus->setText(kHideStatus);
    BTN_ShowHideStatus->setCheckable(true);
    connect(BTN_ShowHideStatus, &QToolButton::clicked, this, &TCTSMainForm::BTN_ShowHideStatusClick);
    BTN_ClearStatus = new QPushButton(QStringLiteral("Clear Status"), PNL_LowerContainer);
    BTN_ClearStatus->setObjectName(QStringLiteral("BTN_ClearStatus"));
    connect(BTN_ClearStatus, &QPushButton::clicked, this, &TCTSMainForm::BTN_ClearStatusClick);
    bar->addWidget(LB_Status);
    bar->addStretch();
    bar->addWidget(BTN_ShowHideStatus);
    bar->addWidget(BTN_ClearStatus);
    lower->addLayout(bar);

    LB_StatusLines = new QListWidget(PNL_LowerContainer);
    LB_StatusLines->setObjectName(QStringLiteral("LB_StatusLines"));
    LB_StatusLines->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LB_StatusLines->setUniformItemSizes(true);
    LB_StatusLines->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(LB_StatusLines, &QWidget::customContextMenuRequested, this, &TCTSMainForm::ShowStatusMenu);
    lower->addWidget(LB_StatusLines, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copy1 = PopupMenu1->addAction(QStringLiteral("Copy"));
    Copy1->setObjectName(QStringLiteral("Copy1"));
    // The shortcut is added to the list with WidgetWithChildrenShortcut, so Ctrl+C copies status
    // lines only while the list has focus and not anywhere else in the window.
    Copy1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    Copy1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    LB_StatusLines->addAction(Copy1);
    connect(Copy1, &QAction::triggered, this, &TCTSMainForm::Copy1Click);
    Showprintpackets1 = PopupMenu1->addAction(QStringLiteral("Show print packets"));
    Showprintpackets1->setObjectName(QStringLiteral("Showprintpackets1"));
    Showprintpackets1->setCheckable(true);
    // Hidden until PopupMenu1Popup finds Shift+Ctrl held, or finds the item already checked.
    Showprintpackets1->setVisible(false);
    connect(Showprintpackets1, &QAction::triggered, this, &TCTSMainForm::Showprintpackets1Click);

    // FormResize corrects UpperHeight for the new client height first, then LayoutPanes places the
    // panes with that value.
    Host->OnResize = [this] {
        FormResize();
        LayoutPanes();
    };
}

void TCTSMainForm::BuildMenus()
{
    // Creates a menu action, names it and wires it to a member handler, and returns it so it can
    // be stored.
    auto add = [this](QMenu *menu, const QString &text, const char *name, void (TCTSMainForm::*handler)()) {
        QAction *a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    MENU_SaveReport = add(file, QStringLiteral("Save Report ..."), "MENU_SaveReport", &TCTSMainForm::MENU_SaveReportClick);
    LoadSettings1 = add(file, QStringLiteral("Load Settings"), "LoadSettings1", &TCTSMainForm::LoadSettings1Click);
    SaveSettings1 = add(file, QStringLiteral("Save Settings"), "SaveSettings1", &TCTSMainForm::SaveSettings1Click);
    file->addSeparator();
    MENU_Exit = add(file, QStringLiteral("Exit"), "MENU_Exit", &TCTSMainForm::MENU_ExitClick);
    QMenu *tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    MENU_Options = add(tools, QStringLiteral("Options ..."), "MENU_Options", &TCTSMainForm::MENU_OptionsClick);
    MENU_FirmwareUpdate = add(tools, QStringLiteral("Firmware Update ..."), "MENU_FirmwareUpdate",
                              &TCTSMainForm::MENU_FirmwareUpdateClick);
    // Firmware Update and DPCD Access start disabled; SetRunActive enables Firmware Update only
    // while a link exists and no run is active.
    MENU_FirmwareUpdate->setEnabled(false);
    MENU_DPCDAccess = add(tools, QStringLiteral("DPCD Access ..."), "MENU_DPCDAccess", &TCTSMainForm::MENU_DPCDAccessClick);
    MENU_DPCDAccess->setEnabled(false);
    DisconnectCOM1 = add(tools, QStringLiteral("Disconnect COM"), "DisconnectCOM1", &TCTSMainForm::DisconnectCOM1Click);
    QMenu *help = menuBar()->addMenu(QStringLiteral("Help"));
    About1 = add(help, QStringLiteral("About"), "About1", &TCTSMainForm::About1Click);
}

// ---- creation, showing, closing ----

void TCTSMainForm::FormCreate()
{
    // Without stored bounds the window opens at its design size, centred.
    QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect();
    // Centres the design size on the primary screen without going past its top-left corner.
    // Example: a 1920x1080 available area at (0,0) and a 1233x792 window give left = max(0,
    // 960-616) = 344 and top = max(0, 540-396) = 144. Without a screen, the current position is
    // used.
    int left = screen.isValid() ? std::max(screen.left(), screen.center().x() - width() / 2) : x();
    int top = screen.isValid() ? std::max(screen.top(), screen.center().y() - height() / 2) : y();

    auto settings = kv::pendrikSettings();
    WindowLeft = settings->ReadInteger(kSection, QStringLiteral("Varnel_Left"), left);
    WindowTop = settings->ReadInteger(kSection, QStringLiteral("Varnel_Top"), top);
    WindowWidth = settings->ReadInteger(kSection, QStringLiteral("Varnel_Width"), width());
    WindowHeight = settings->ReadInteger(kSection, QStringLiteral("Varnel_Height"), height());
    // Command line arguments override the stored bounds, and the minimums below are enforced after
    // both, so neither source can make the window smaller than 780x530.
    for (const QString &arg : CommandLine)
        ApplyCommandLineArg(arg);
    WindowHeight = std::max(WindowHeight, 530);
    WindowWidth = std::max(WindowWidth, 780);
    move(WindowLeft, WindowTop);
    resize(WindowWidth, WindowHeight);

    int div = settings->ReadInteger(kSection, QStringLiteral("Varnel_WindowDiv"), 385);
    // A stored divider below 360 is raised to 360, so a tiny saved value cannot hide the upper
    // area.
    SetUpperContainerHeight(div < 360 ? 360 : div);
}

void TCTSMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Once, from the event loop: FormShow may open a modal dialog or end
    // the program, neither of which belongs inside show().
    if (!FormShowPosted) {
        FormShowPosted = true;
        // Queued so that FormShow runs after show() has returned.
        QMetaObject::invokeMethod(this, &TCTSMainForm::FormShow, Qt::QueuedConnection);
    }
}

// Relies on OptionsForm and EdidPage already existing; both are dereferenced without checks.
void TCTSMainForm::FormShow()
{
    PNL_NotConnectedResize();
    QString device;
    {
        // The settings handle is confined to this block, so it is released before any dialog is
        // run below.
        auto settings = kv::pendrikSettings();
        device = settings->ReadString(kSection, QStringLiteral("Varnel_COM_Device"), QString());
        int timeout = settings->ReadInteger(kSection, QStringLiteral("Varnel_Timeout"), 30);
        TestDelay = settings->ReadInteger(kSection, QStringLiteral("Varnel_TestDelay"), 0);
        SerialDebug = settings->ReadInteger(kSection, QStringLiteral("SerialDebug"), 0);
        OptionsForm->SetTimeoutSecs(timeout);
        OptionsForm->SetTestDelaySecs(TestDelay);
    }
    EdidPage->SetUp();
    LinkReserved = 1280;

    if (device.isEmpty()) {
        ShowNotConnected(QStringLiteral("No COM communications port selected."),
                         QStringLiteral("Please, Use \"Tools->Options\" to select a communications port"));
        // Rejecting the options dialog on a first start with no port ends the program instead of
        // leaving a window with no connection.
        if (ExecDialog(*OptionsForm) != QDialog::Accepted) {
            TerminateRequested = true;
            TerminateApplication();
            return;
        }
        device = OptionsForm->GetComPortName();
        // The delay chosen here counts as well, not only the port.
        TestDelay = OptionsForm->TestDelaySecs();
        // Only the port is written here; FormClose writes the test delay later.
        auto settings = kv::pendrikSettings();
        settings->WriteString(kSection, QStringLiteral("Varnel_COM_Device"), device);
    } else {
        OptionsForm->SelectComPort(device);
    }
    Connect(device);
}

void TCTSMainForm::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TCTSMainForm::FormCloseQuery(bool &canClose)
{
    // A waiting EDID transfer still owns its buffer and the editor.
    if (EdidPage->TransferActive()) {
        canClose = false;
        return;
    }
    if (RunActive) {
        int answer = Prompter.question(
            QStringLiteral("A test process is still running.\r\n\r\nAbort the test process and close?"),
            kv::PB_Yes | kv::PB_No);
        if (answer != kv::PB_Yes) {
            canClose = false;
            return;
        }
        // An installed run handler takes priority; without one, the Abort button's handler stops
        // the run.
        if (AbortHandler)
            AbortHandler();
        else
            BTN_AbortClick();
        // The run ends at its next check point with a box of its own; the
        // report question waits for it, so two boxes never stand at once.
        if (RunActive) {
            CloseAfterRun = true;
            canClose = false;
            return;
        }
    }
    // The report question comes only after any run has stopped, so the saved state it checks is
    // final.
    if (!ReportSaved) {
        int answer = Prompter.question(QStringLiteral("Report not saved.\r\n\r\nWould you like to save the report "
                                                      "of the test run before closing program?"),
                                       kv::PB_Yes | kv::PB_No | kv::PB_Cancel);
        if (answer == kv::PB_Cancel) {
            canClose = false;
            return;
        }
        if (answer == kv::PB_Yes) {
            // Saving can be cancelled or can fail; ReportSaved is checked again afterwards.
            MENU_SaveReportClick();
            // Close only when the report was really written.
            if (!ReportSaved) {
                canClose = false;
                return;
            }
        }
    }
}

void TCTSMainForm::FormClose()
{
    auto settings = kv::pendrikSettings();
    settings->WriteInteger(kSection, QStringLiteral("Varnel_Left"), x());
    settings->WriteInteger(kSection, QStringLiteral("Varnel_Top"), y());
    settings->WriteInteger(kSection, QStringLiteral("Varnel_Width"), width());
    settings->WriteInteger(kSection, QStringLiteral("Varnel_Height"), height());
    // The divider is stored only while the status list is visible. While it is hidden, UpperHeight
    // holds the stretched height, which must not replace the user's divider.
    if (BTN_ShowHideStatus->text() != kShowStatus)
        settings->WriteInteger(kSection, QStringLiteral("Varnel_WindowDiv"), UpperHeight);
    if (OptionsForm)
        settings->WriteInteger(kSection, QStringLiteral("Varnel_Timeout"), OptionsForm->TimeoutSecs());
    settings->WriteInteger(kSection, QStringLiteral("Varnel_TestDelay"), TestDelay);
    // A failed flush is reported, but the close still goes ahead.
    if (!settings->Flush())
        Prompter.error(QStringLiteral("Unable to write the settings file ") + settings->FileName());
}

// Runs from both the destructor and the constructor's failure path, so it must cope with members
// that were never built.
void TCTSMainForm::FormDestroy()
{
    // The link goes first: once it is gone no completion can reach what
    // the other pages free after it.
    DeleteLink();
    // The editor goes before the panel it is embedded in.
    if (EdidPage)
        EdidPage->DeleteEditor();
}

void TCTSMainForm::MENU_ExitClick() { close(); }

void TCTSMainForm::HandleAppMessage()
{
    // Clears only the minimized bit and keeps any other state, such as maximized, before raising
    // the window.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    showNormal();
    raise();
    activateWindow();
}

void TCTSMainForm::SetRunActive(bool active)
{
    RunActive = active;
    DisconnectCOM1->setEnabled(!active);
    LoadSettings1->setEnabled(!active);
    // The updater needs the idle link a run keeps busy.
    MENU_FirmwareUpdate->setEnabled(!active && Comm);
}

void TCTSMainForm::CloseWhenRunEnded()
{
    if (!CloseAfterRun)
        return;
    // Posted, so the close happens after the caller of the run's box has returned. The lambda
    // checks again because the run or the flag may change before it runs. Clearing the flag first
    // means a refused close is not retried.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!CloseAfterRun || RunActive)
                return;
            CloseAfterRun = false;
            close();
        },
        Qt::QueuedConnection);
}

// ---- command line ----

int TCTSMainForm::ParseNumber(const QString &text, int defaultValue)
{
    // The text is converted to Windows-1252 before the shared parser sees it, the same conversion
    // ApplyCommandLineArg uses.
    return ParseCommandLineNumber(kv::toCp1252(text), defaultValue);
}

void TCTSMainForm::ApplyCommandLineArg(const QString &text)
{
    // Copies the current bounds into the struct the shared command line routine edits, then copies
    // its result back, so an argument that touches one bound leaves the others unchanged.
    WindowBounds b {WindowLeft, WindowTop, WindowWidth, WindowHeight};
    ::ApplyCommandLineArg(kv::toCp1252(text), b);
    WindowLeft = b.Left;
    WindowTop = b.Top;
    WindowWidth = b.Width;
    WindowHeight = b.Height;
}

// ---- status list ----

void TCTSMainForm::AddStatusLine(const std::string &text) { AddStatusLine(kv::fromCp1252(text)); }

void TCTSMainForm::AddStatusLine(const QString &text)
{
    LB_StatusLines->addItem(text);
    // Keeps the newest line in view after each addition.
    LB_StatusLines->scrollToBottom();
}

void TCTSMainForm::BTN_ClearStatusClick() { LB_StatusLines->clear(); }

void TCTSMainForm::Copy1Click()
{
    QString text;
    // Selected lines are joined in list order, each ending in CRLF. With nothing selected, an
    // empty text is put on the clipboard.
    for (int i = 0; i < LB_StatusLines->count(); ++i) {
        QListWidgetItem *item = LB_StatusLines->item(i);
        if (item->isSelected())
            text += item->text() + QStringLiteral("\r\n");
    }
    QGuiApplication::clipboard()->setText(text);
}

void TCTSMainForm::ShowStatusMenu(const QPoint &pos)
{
    PopupMenu1Popup();
    PopupMenu1->popup(LB_StatusLines->viewport()->mapToGlobal(pos));
}

void TCTSMainForm::PopupMenu1Popup()
{
    // The hidden item appears for Shift+Ctrl held while the menu opens.
    Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    bool keys = (mods & Qt::ShiftModifier) && (mods & Qt::ControlModifier);
    // Once checked, the item stays visible even without the keys, so it can still be unchecked.
    Showprintpackets1->setVisible(keys || Showprintpackets1->isChecked());
}

// ---- layout ----

void TCTSMainForm::SetUpperContainerHeight(int height)
{
    UpperHeight = height;
    LayoutPanes();
}

void TCTSMainForm::LayoutPanes()
{
    // Manual placement: the upper pane runs from 0 to UpperHeight, the splitter is SplitterHeight
    // (3) below it, and the lower pane takes the rest. Example: height 760 with UpperHeight 385
    // gives a splitter at y=385 and a lower pane at y=388 that is 372 high. Negative sizes are
    // clamped to 0.
    int w = Host->width();
    int h = Host->height();
    int upper = std::max(0, UpperHeight);
    PNL_UpperContainer->setGeometry(0, 0, w, upper);
    SPL_UpperLower->setGeometry(0, upper, w, SplitterHeight);
    PNL_LowerContainer->setGeometry(0, upper + SplitterHeight, w, std::max(0, h - upper - SplitterHeight));
}

void TCTSMainForm::FormResize()
{
    int client = Host->height();
    // A checked button means the status list is hidden: the upper pane then fills all but 36
    // pixels and the splitter, e.g. client 700 gives 661.
    if (BTN_ShowHideStatus->isChecked())
        UpperHeight = client - 36 - SplitterHeight;
    else if (client - UpperHeight - SplitterHeight < 100)
        UpperHeight = client - 100 - SplitterHeight;
}

void TCTSMainForm::BTN_ShowHideStatusClick()
{
    if (BTN_ShowHideStatus->isChecked()) {
        BTN_ShowHideStatus->setText(kShowStatus);
        SPL_UpperLower->setEnabled(false);
        // Remembers the user's divider so that showing the list again restores it.
        SavedUpperHeight = UpperHeight;
    } else {
        BTN_ShowHideStatus->setText(kHideStatus);
        UpperHeight = SavedUpperHeight;
        SPL_UpperLower->setEnabled(true);
    }
    // Both branches then let FormResize correct the height for the current client size before the
    // panes are placed.
    FormResize();
    LayoutPanes();
}

void TCTSMainForm::SPL_UpperLowerCanResize(int &newSize, bool &accept)
{
    // Drags are clamped to at least 390 and rejected if the lower pane would be 100 pixels or
    // less. Example: a host 480 high with newSize 390 leaves 87, so the drag is refused.
    if (newSize < 390)
        newSize = 390;
    if (Host->height() - newSize - SplitterHeight <= 100)
        accept = false;
}

void TCTSMainForm::PNL_NotConnectedResize()
{
    int w = PNL_NotConnected->width();
    int h = PNL_NotConnected->height();
    // The detail line sits 20 pixels below the middle and is 21 high; the button is centred
    // horizontally 12 pixels below it. Example: width 600 puts the 120-wide button at x=240.
    LB_NotConnected->setGeometry(10, h / 2 + 20, w - 20, 21);
    BTN_TryConnection->move(w / 2 - BTN_TryConnection->width() / 2, LB_NotConnected->y() + 21 + 12);
}

void TCTSMainForm::ShowNotConnected(const QString &headline, const QString &detail)
{
    PNL_NotConnected->SetCaption(headline);
    LB_NotConnected->setText(detail);
}

QString TCTSMainForm::Headline() const { return PNL_NotConnected->Caption(); }

// ---- pages ----

void TCTSMainForm::OnTabBarChanged(int index)
{
    // A negative index means there is no current tab, as happens when the tabs are cleared; there
    // is nothing to show.
    if (index < 0)
        return;
    bool allow = true;
    TC_PagesChanging(allow);
    if (!allow && LastTabIndex >= 0 && LastTabIndex != index) {
        // Signals are blocked so that going back to the previous tab does not re-enter this
        // handler. With no previous tab (-1) a vetoed change still goes ahead.
        QSignalBlocker block(TC_PagesTabs);
        TC_PagesTabs->setCurrentIndex(LastTabIndex);
        return;
    }
    LastTabIndex = index;
    TC_PagesChange();
}

void TCTSMainForm::TC_PagesChanging(bool &allowChange)
{
    // No tab changes are allowed while a run is active; the veto is carried out by
    // OnTabBarChanged.
    if (RunActive)
        allowChange = false;
}
