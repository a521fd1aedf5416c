// The EDID editor window: a collection's field tree, the selected field's
// value with its editor and Set button, a details list, the codecs' message
// log and the button row. It knows nothing of files or the instrument: the
// buttons only call closures that the library instance binds.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWidget>

#include <functional>
#include <memory>

#include "edid/ec_shown_value.h"

class ECChangeDialogView;
class ECCollection;
class ECEntry;
class ECTreeWidgetView;
class TChangeCollectionDlg;
class TxtField;
class ECListLogView;
class ECQMenu;
namespace kv {
class Prompter;
}

class TECForm : public QWidget {
    Q_OBJECT
public:
    explicit TECForm(kv::Prompter &prompter, QWidget *parent = nullptr);
    ~TECForm() override;

    // Adapters over this window's tree and log, for the collection to be
    // built on. The window watches the tree adapter's deletions; either may
    // outlive the window.
    std::unique_ptr<ECTreeWidgetView> NewTreeView();
    std::unique_ptr<ECListLogView> NewLogView();
    // The block-collection dialog as the collection sees it; around, when
    // given, runs each opening (the instance keeps itself alive meanwhile).
    std::unique_ptr<ECChangeDialogView> NewChangeDialogView(
        std::function<void(const std::function<void()> &)> around = {});

    // Binds (or with null unbinds) the collection shown; handlers do nothing without one.
    void SetCollection(ECCollection *collection);

    void BeginTreeUpdate();
    // Resumes the tree, shows the selected node again and refreshes the hex view.
    void EndTreeUpdate();

    void ShowNodeDetails(ECEntry *node);
    void HideEditors();
    // Refills the hex view with every block's snapshot and live bytes.
    void RefreshHexView();

    // Embeds the window in host as a frameless child filling it; false once
    // it has been shown as a window of its own.
    bool AttachToWindow(QWidget *host);
    void FitToHost();
    bool SetOptions(unsigned flags);
    // A codec's Quick Config pick has written its bytes.
    void QuickConfigPicked(ECEntry *node);

    // Event handlers.
    void LV_EDID_treeChange(QTreeWidgetItem *item);
    void BTN_SetValueClick();
    void BTN_ShowLogClick(bool pressed);
    void BTN_LoadBlocksClick();
    void BTN_SaveBlocksClick();
    void BTN_CloseClick();
    void BTN_QuickSetupClick();
    void QuickSetupPopup();

    QLabel *Label1;
    QTreeWidget *LV_EDID_tree;
    QSplitter *Splitter1;
    QWidget *PNL_RW_Access;
    QLabel *LB_ValueName;
    QLabel *LB_CurrentVal;
    QWidget *PNL_Editors;
    QLabel *LB_NewValueDetails;
    QWidget *PNL_NumericValue;
    QLineEdit *ED_Numeric;
    QComboBox *CB_Selection;
    QCheckBox *CH_Bit;
    QLineEdit *ED_General;
    QWidget *PNL_SetPanel;
    QPushButton *BTN_SetValue;
    QPushButton *BTN_QuickSetup;
    QWidget *PNL_R_Access;
    QLabel *LB_ValueDetails;
    QTableWidget *VLE_ValueList;
    QWidget *PNL_Hex;
    QScrollArea *SB_Container;
    QSplitter *Splitter2;
    QWidget *PNL_Bottom;
    QPushButton *BTN_LoadBlocks;
    QPushButton *BTN_SaveBlocks;
    QPushButton *BTN_ShowHex;
    QPushButton *BTN_ShowLog;
    QFrame *Bevel1;
    QPushButton *BTN_WriteEDID;
    QPushButton *BTN_ReadEDID;
    QPushButton *BTN_Close;
    QListWidget *LB_Log;
    QMenu *QuickSetup;
    TxtField *HexView;
    TChangeCollectionDlg *ChangeDialog;

    QString LoadFolder;
    QString SaveFolder;
    int EmbedState = 0;
    int LogHeight = 110;
    QPointer<QWidget> HostWindow;

    std::function<void(const QString &fileName)> OnLoadBlocks;
    std::function<void(const QString &fileName)> OnSaveBlocks;
    std::function<void()> OnWriteEDID;
    std::function<void()> OnReadEDID;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The constructor's parts, by area of the window.
    void BuildTree();
    void BuildEditingArea(const QFont &titleFont);
    void BuildDetailsArea(const QFont &titleFont);
    void BuildHexArea();
    void BuildButtonRow();
    // The splitters, the right side and the window's own layout.
    void LayOut();
    void BuildQuickSetup();
    void ConnectHandlers();
    // Gives the tree the width its names need, within the window's.
    void PlaceTreeSplitter();

    // The collection is bound and not going away.
    bool Active() const { return Collection && !destroying_; }
    // The node of the selected item, or null.
    ECEntry *SelectedNode() const;
    // What the editors hold now, for the shown node's kind.
    ECInput CurrentInput() const;
    void ShowTitle(ECEntry *node);
    void FillValueList(const std::wstring &lines);
    void ResumeTree();
    // Keeps the tree's updating suspended while it lives.
    class SuspendedTree {
    public:
        explicit SuspendedTree(TECForm &form) : form_(form) { form_.BeginTreeUpdate(); }
        ~SuspendedTree() { form_.ResumeTree(); }
        SuspendedTree(const SuspendedTree &) = delete;
        SuspendedTree &operator=(const SuspendedTree &) = delete;

    private:
        TECForm &form_;
    };
    void ShowSelected();
    // Changes the tree with its updates suspended, then shows the selected node again.
    void EditTree(const std::function<void()> &edit);
    // Runs a handler's engine work; an exception becomes an error box.
    void Guarded(const std::function<void()> &work);
    void ItemDeleting(QTreeWidgetItem *item);
    // Enter in an editor: Set, then the focus back with the text selected.
    void SetFromEditor(QWidget *editor);

    kv::Prompter &prompter_;
    std::unique_ptr<ECQMenu> quickMenu_;
    QWidget *rightSide_ = nullptr;
    ECCollection *Collection = nullptr;
    bool destroying_ = false;
    bool treeWidthChosen_ = false; // the user has moved the tree's splitter
    int treeUpdates_ = 0;
    QTreeWidgetItem *shownItem_ = nullptr;
    int shownKind_ = 0;
    ECInput shownInput_; // what the editors were filled with (unchanged: Set does nothing)
};
