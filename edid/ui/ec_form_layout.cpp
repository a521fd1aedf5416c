// The editor window's widgets, their layout and the splitters' placement.
#include "edid/ui/ec_form.h"

#include <QCursor>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "edid/ec_editor.h"

#include "edid/ec_collection.h"
#include "edid/ec_entry.h"
#include "edid/ec_text.h"
#include "edid/ui/change_collection_dlg.h"
#include "edid/ui/ec_list_log_view.h"
#include "edid/ui/ec_qmenu.h"
#include "edid/ui/ec_tree_widget_view.h"
#include "edid/ui/txt_field.h"
#include "platform/prompter.h"

namespace {

// Height the button row is fixed to whenever the log is hidden, both at build time and when Show
// Log is released.
constexpr int kBottomHeight = 35;
constexpr int kMinTreeWidth = 100;
// Lower bound for the tree's width in PlaceTreeSplitter, and the tree's width before that first
// runs.
constexpr int kTreeWidth = 251;
// A long name at the depth fields usually sit at, the root's decoration
// counted as one level.
const char kLongName[] = "Basic Display Parameters and Features";
// Multiplied by the tree's indentation to allow for the indent of a name at that depth.
constexpr int kLongNameDepth = 4;
// Smallest height of the bottom panel while the log shows, so the splitter cannot squeeze the log
// out of sight.
constexpr int kMinLogPanel = 90;

QPushButton *NewButton(const char *name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

// Returns its argument so a widget can be made and named in one expression.
template <typename W> W *Named(W *w, const char *name)
{
    w->setObjectName(name);
    return w;
}

// A layout of panel that leaves no margin: panels nest inside each other.
template <typename L> L *FlatLayout(QWidget *panel)
{
    auto *layout = new L(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

// A panel's title: cut rather than widen the panel when a path is long.
QLabel *TitleLabel(const char *name, const QFont &font)
{
    auto *label = Named(new QLabel, name);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setFont(font);
    return label;
}

} // namespace

// The order matters: the Build functions make the widgets, LayOut places them into splitters and
// layouts under this window, and ConnectHandlers runs last, once every widget it connects exists.
TECForm::TECForm(kv::Prompter &prompter, QWidget *parent) : QWidget(parent), prompter_(prompter)
{
    setObjectName("ECForm");
    setWindowTitle("Korvane EDID Codec");
    resize(740, 611);

    Label1 = Named(new QLabel("E-EDID Encoder / Decoder", this), "Label1");
    // Label1's font made bold also serves as the title font of the editing and details panels.
    QFont big = Label1->font();
    big.setBold(true);
    Label1->setFont(big);

    BuildTree();
    BuildEditingArea(big);
    BuildDetailsArea(big);
    BuildHexArea();
    BuildButtonRow();
    LayOut();
    ChangeDialog = new TChangeCollectionDlg(this);
    BuildQuickSetup();
    ConnectHandlers();
}

void TECForm::BuildTree()
{
    LV_EDID_tree = Named(new QTreeWidget, "LV_EDID_tree");
    LV_EDID_tree->setHeaderHidden(true);
    LV_EDID_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LV_EDID_tree->setMinimumWidth(kMinTreeWidth);
}

void TECForm::BuildEditingArea(const QFont &titleFont)
{
    PNL_RW_Access = Named(new QWidget, "PNL_RW_Access");
    auto *rw = FlatLayout<QVBoxLayout>(PNL_RW_Access);
    LB_ValueName = TitleLabel("LB_ValueName", titleFont);
    LB_CurrentVal = Named(new QLabel, "LB_CurrentVal");
    LB_CurrentVal->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // An ignored width lets a long current value be cut instead of widening the right side; the
    // text stays selectable for copying.
    LB_CurrentVal->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // Title, editor and Set share one row, so the details grid and the hex
    // view below keep their rows when all of them are shown.
    PNL_Editors = Named(new QWidget, "PNL_Editors");
    auto *ed = FlatLayout<QHBoxLayout>(PNL_Editors);
    LB_NewValueDetails = Named(new QLabel("New Value:"), "LB_NewValueDetails");
    PNL_NumericValue = Named(new QWidget, "PNL_NumericValue");
    auto *num = FlatLayout<QHBoxLayout>(PNL_NumericValue);
    ED_Numeric = Named(new QLineEdit("0"), "ED_Numeric");
    num->addWidget(ED_Numeric);
    CB_Selection = Named(new QComboBox, "CB_Selection");
    CH_Bit = Named(new QCheckBox, "CH_Bit");
    ED_General = Named(new QLineEdit, "ED_General");
    // The label keeps its natural width (stretch 0) while the editors share the rest of the row
    // (stretch 1 each).
    for (QWidget *w : {static_cast<QWidget *>(LB_NewValueDetails), PNL_NumericValue,
                       static_cast<QWidget *>(CB_Selection), static_cast<QWidget *>(CH_Bit),
                       static_cast<QWidget *>(ED_General)})
        ed->addWidget(w, w == LB_NewValueDetails ? 0 : 1);

    PNL_SetPanel = Named(new QWidget, "PNL_SetPanel");
    auto *setRow = FlatLayout<QHBoxLayout>(PNL_SetPanel);
    BTN_SetValue = NewButton("BTN_SetValue", "Set", PNL_SetPanel);
    BTN_QuickSetup = NewButton("BTN_QuickSetup", "Quick Config", PNL_SetPanel);
    // Quick Config starts hidden.
    BTN_QuickSetup->hide();
    setRow->addWidget(BTN_SetValue);
    setRow->addWidget(BTN_QuickSetup);
    // The Maximum width policy keeps the Set panel no wider than its buttons need, leaving the
    // rest of the row to the editors.
    PNL_SetPanel->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    rw->addWidget(LB_ValueName);
    rw->addWidget(LB_CurrentVal);
    auto *bottomRow = new QHBoxLayout;
    bottomRow->addWidget(PNL_Editors, 1);
    bottomRow->addWidget(PNL_SetPanel);
    bottomRow->addStretch(0);
    rw->addLayout(bottomRow);
}

void TECForm::BuildDetailsArea(const QFont &titleFont)
{
    PNL_R_Access = Named(new QWidget, "PNL_R_Access");
    auto *ra = FlatLayout<QVBoxLayout>(PNL_R_Access);
    LB_ValueDetails = TitleLabel("LB_ValueDetails", titleFont);
    VLE_ValueList = Named(new QTableWidget(0, 2), "VLE_ValueList");
    VLE_ValueList->setHorizontalHeaderLabels({"Key", "Value"});
    VLE_ValueList->setColumnWidth(0, 231);
    VLE_ValueList->setColumnWidth(1, 230);
    VLE_ValueList->horizontalHeader()->setStretchLastSection(true);
    VLE_ValueList->verticalHeader()->hide();
    // Rows are one text line plus 6 pixels high, so the details list stays compact.
    VLE_ValueList->verticalHeader()->setDefaultSectionSize(VLE_ValueList->fontMetrics().height() + 6);
    VLE_ValueList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    VLE_ValueList->setSelectionBehavior(QAbstractItemView::SelectRows);
    ra->addWidget(LB_ValueDetails);
    ra->addWidget(VLE_ValueList);
}

void TECForm::BuildHexArea()
{
    PNL_Hex = Named(new QWidget, "PNL_Hex");
    auto *hex = FlatLayout<QVBoxLayout>(PNL_Hex);
    SB_Container = Named(new QScrollArea, "SB_Container");
    // Not resizable: the hex view keeps its own size and the scroll area scrolls it instead of
    // stretching it to fit.
    SB_Container->setWidgetResizable(false);
    HexView = new TxtField;
    HexView->SetFontName("Courier New");
    SB_Container->setWidget(HexView);
    hex->addWidget(SB_Container);
}

void TECForm::BuildButtonRow()
{
    PNL_Bottom = Named(new QWidget, "PNL_Bottom");
    auto *bottom = new QVBoxLayout(PNL_Bottom);
    bottom->setContentsMargins(0, 4, 0, 0);
    auto *row = new QHBoxLayout;
    BTN_LoadBlocks = NewButton("BTN_LoadBlocks", "Load", PNL_Bottom);
    BTN_SaveBlocks = NewButton("BTN_SaveBlocks", "Save", PNL_Bottom);
    BTN_ShowHex = NewButton("BTN_ShowHex", "Show Hex", PNL_Bottom);
    BTN_ShowHex->setCheckable(true);
    BTN_ShowLog = NewButton("BTN_ShowLog", "Show Log", PNL_Bottom);
    BTN_ShowLog->setCheckable(true);
    Bevel1 = Named(new QFrame(PNL_Bottom), "Bevel1");
    Bevel1->setFrameShape(QFrame::VLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    BTN_WriteEDID = NewButton("BTN_WriteEDID", "Write EDID", PNL_Bottom);
    BTN_ReadEDID = NewButton("BTN_ReadEDID", "Read EDID", PNL_Bottom);
    BTN_Close = NewButton("BTN_Close", "Close", PNL_Bottom);
    for (QWidget *w : {static_cast<QWidget *>(BTN_LoadBlocks), static_cast<QWidget *>(BTN_SaveBlocks),
                       static_cast<QWidget *>(BTN_ShowHex), static_cast<QWidget *>(BTN_ShowLog),
                       static_cast<QWidget *>(Bevel1), static_cast<QWidget *>(BTN_WriteEDID),
                       static_cast<QWidget *>(BTN_ReadEDID)})
        row->addWidget(w);
    // The stretch pushes Close to the right end of the row.
    row->addStretch(1);
    row->addWidget(BTN_Close);
    // The divider and the Write and Read buttons start hidden.
    Bevel1->hide();
    BTN_WriteEDID->hide();
    BTN_ReadEDID->hide();
    LB_Log = Named(new QListWidget, "LB_Log");
    // One line per row: selecting the last line after each message then
    // needs no measuring of every line.
    LB_Log->setUniformItemSizes(true);
    // The log list stays hidden until Show Log is pressed.
    LB_Log->hide();
    bottom->addLayout(row);
    bottom->addWidget(LB_Log, 1);
    // A fixed height keeps Splitter2 from resizing the bottom panel while only the buttons show;
    // BTN_ShowLogClick lifts it while the log is open.
    PNL_Bottom->setFixedHeight(kBottomHeight);
}

void TECForm::LayOut()
{
    // The right side stacks the editing, details and hex panels, 4 pixels in from the splitter
    // handle.
    auto *right = rightSide_ = new QWidget;
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(4, 0, 0, 0);
    rightLayout->addWidget(PNL_RW_Access);
    // Details and hex each take stretch 10 around a stretch of 1: with both shown they split spare
    // height 10:1:10, and with both hidden the stretch takes it all, holding the editing panel at
    // the top.
    rightLayout->addWidget(PNL_R_Access, 10);
    rightLayout->addStretch(1);
    rightLayout->addWidget(PNL_Hex, 10);

    Splitter1 = Named(new QSplitter(Qt::Horizontal), "Splitter1");
    // Neither pane can be dragged down to nothing.
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(LV_EDID_tree);
    Splitter1->addWidget(right);
    // Only the right pane grows when the window resizes; the tree keeps its width.
    Splitter1->setStretchFactor(1, 1);
    // Starting sizes, kept until PlaceTreeSplitter sets the tree's width on a resize or show.
    Splitter1->setSizes({kTreeWidth, 489});

    Splitter2 = Named(new QSplitter(Qt::Vertical), "Splitter2");
    Splitter2->setChildrenCollapsible(false);
    Splitter2->addWidget(Splitter1);
    Splitter2->addWidget(PNL_Bottom);
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);
    // The log's splitter handle cannot be dragged until Show Log enables it.
    Splitter2->handle(1)->setEnabled(false);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->addWidget(Label1);
    outer->addWidget(Splitter2, 1);

    // All three right-side panels start hidden.
    PNL_RW_Access->hide();
    PNL_R_Access->hide();
    PNL_Hex->hide();
}

void TECForm::BuildQuickSetup()
{
    QuickSetup = Named(new QMenu(this), "QuickSetup");
    quickMenu_ = std::make_unique<ECQMenu>(QuickSetup);
    // The menu is refilled each time just before it opens.
    connect(QuickSetup, &QMenu::aboutToShow, this, [this] { QuickSetupPopup(); });
    LV_EDID_tree->setContextMenuPolicy(Qt::NoContextMenu);
    connect(LV_EDID_tree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { QuickSetup->popup(LV_EDID_tree->viewport()->mapToGlobal(at)); });
}

void TECForm::ConnectHandlers()
{
    connect(BTN_QuickSetup, &QPushButton::clicked, this, [this] { BTN_QuickSetupClick(); });
    connect(BTN_LoadBlocks, &QPushButton::clicked, this, [this] { BTN_LoadBlocksClick(); });
    connect(BTN_SaveBlocks, &QPushButton::clicked, this, [this] { BTN_SaveBlocksClick(); });
    // Write and Read run through Guarded, so an exception from the bound closure ends in an error
    // box; with no closure bound the click does nothing.
    connect(BTN_WriteEDID, &QPushButton::clicked, this, [this] {
        if (OnWriteEDID)
            Guarded(OnWriteEDID);
    });
    connect(BTN_ReadEDID, &QPushButton::clicked, this, [this] {
        if (OnReadEDID)
            Guarded(OnReadEDID);
    });
    connect(BTN_Close, &QPushButton::clicked, this, [this] { BTN_CloseClick(); });
    connect(BTN_ShowHex, &QPushButton::toggled, this, [this](bool on) {
        // The hex view is refreshed on hide as well as on show.
        PNL_Hex->setVisible(on);
        RefreshHexView();
    });

    // Once the user drags the tree's splitter, later resizes and shows no longer reposition it.
    connect(Splitter1, &QSplitter::splitterMoved, this, [this] { treeWidthChosen_ = true; });
    // The new current item, which may be null, goes to LV_EDID_treeChange.
    connect(LV_EDID_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { LV_EDID_treeChange(item); });
    // A node's children get their items when it is first opened.
    connect(LV_EDID_tree, &QTreeWidget::itemExpanded, this,
            [](QTreeWidgetItem *item) { ECTreeWidgetView::Fill(item); });
    connect(BTN_SetValue, &QPushButton::clicked, this, [this] { BTN_SetValueClick(); });
    connect(BTN_ShowLog, &QPushButton::toggled, this, [this](bool on) { BTN_ShowLogClick(on); });
    // Enter in an editor sets its value.
    for (QWidget *w : {static_cast<QWidget *>(ED_Numeric), static_cast<QWidget *>(ED_General),
                       static_cast<QWidget *>(CB_Selection)})
        w->installEventFilter(this);
}

void TECForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The automatic width applies only until the user has moved the splitter.
    if (!treeWidthChosen_)
        PlaceTreeSplitter();
}

// A form sized while hidden (a host's page not shown yet) gets its
// splitters' sizes only when it is shown.
void TECForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!treeWidthChosen_)
        PlaceTreeSplitter();
}

void TECForm::PlaceTreeSplitter()
{
    // Width shared by the two panes, the handle excluded.
    const int total = Splitter1->width() - Splitter1->handleWidth();
    const QFontMetrics metrics(LV_EDID_tree->font());
    // Room for the long name at its depth: its text width, four indent steps, a vertical scroll
    // bar, the frame on both sides and 8 pixels spare.
    const int names = metrics.horizontalAdvance(kLongName) + kLongNameDepth * LV_EDID_tree->indentation() +
                      style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * LV_EDID_tree->frameWidth() + 8;
    // The right side keeps at least as much as the tree.
    const int tree = std::max(kTreeWidth, std::min(names, total / 2));
    // Example: with total 700 and names 300 the tree gets max(251, min(300, 350)) = 300 and the
    // right side 400; with names 420 the tree stops at half, 350. Sizes are left alone when the
    // splitter is no wider than the tree, as before it has been laid out.
    if (total > tree)
        Splitter1->setSizes({tree, total - tree});
}

void TECForm::BTN_ShowLogClick(bool pressed)
{
    if (pressed) {
        // The fixed height gives way to a 90-pixel floor and no ceiling, so the log can be dragged
        // taller.
        PNL_Bottom->setMinimumHeight(kMinLogPanel);
        PNL_Bottom->setMaximumHeight(QWIDGETSIZE_MAX);
        LB_Log->show();
        Splitter2->handle(1)->setEnabled(true);
        const int total = Splitter2->height();
        // The log gets LogHeight and the top pane the rest, floored at zero: with height 600, a
        // 5-pixel handle and the first LogHeight of 110, the sizes are 485 and 110.
        Splitter2->setSizes({std::max(0, total - LogHeight - Splitter2->handleWidth()), LogHeight});
    } else {
        // The height the user left the panel at is kept for the next showing; it is read before
        // the height is fixed again.
        LogHeight = PNL_Bottom->height();
        LB_Log->hide();
        Splitter2->handle(1)->setEnabled(false);
        PNL_Bottom->setFixedHeight(kBottomHeight);
    }
}
