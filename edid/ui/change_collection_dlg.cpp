/*
 * Lets the user rework a collection's block list on a detached copy and write it back only on
 * Apply. Edit copies each 128-byte non-map block into Entries, runs the modal loop through
 * ExecDialog, and frees the copy afterwards. The button handlers change Entries and redraw the
 * list with FillList, whose rows match Entries one to one. UpdateAdd and UseBMEClicked use
 * BlocksAfterApply to keep the rebuilt size within ECCollection::MaxBlocks. Apply calls Rebuild,
 * which clears the collection and re-adds the entries with maps between them; any exception it
 * raises is stored and rethrown by Edit once the loop has returned.
 */
#include "edid/ui/change_collection_dlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <utility>

#include "edid/ec_collection.h"
#include "edid/ec_view.h"

namespace {

// A block whose first byte equals this is taken for a block map, both when Edit drops maps and in
// the block BlockMapTemplate builds.
constexpr int kMapTag = 0xF0;
// Apply puts a map after the block that makes the collection this long.
constexpr int kMapAfter[] = {1, 128};

// Sets the object name and returns the same pointer, so each widget is created and named in one
// expression.
template <typename W> W *Named(W *w, const char *name)
{
    w->setObjectName(name);
    return w;
}

// Adapts the dialog to the ECChangeDialogView interface that the collection calls to open it.
class DialogView : public ECChangeDialogView {
public:
    DialogView(TChangeCollectionDlg *dialog, std::function<void(const std::function<void()> &)> around)
        : dialog_(dialog), around_(std::move(around))
    {
    }
    void Open(ECCollection *collection) override
    {
        // The lambda captures collection by reference, so around must call edit before it returns.
        auto edit = [&] {
            if (dialog_)
                dialog_->Edit(collection);
        };
        if (around_)
            around_(edit);
        else
            edit();
    }

private:
    // A QPointer becomes null when the dialog is destroyed, so Open can then do nothing.
    QPointer<TChangeCollectionDlg> dialog_;
    std::function<void(const std::function<void()> &)> around_;
};

} // namespace

std::unique_ptr<ECChangeDialogView> NewChangeDialogView(
    TChangeCollectionDlg *dialog, std::function<void(const std::function<void()> &)> around)
{
    return std::make_unique<DialogView>(dialog, std::move(around));
}

const std::array<uint8_t, 128> &TChangeCollectionDlg::BaseEdidTemplate()
{
    // EDID 1.3, RXQ product 0100h, serial 1, week 9 of 2008, "RXQ-11 HDMI",
    // two detailed timings, range limits, one extension.
    static const std::array<uint8_t, 128> bytes = {
        0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x4B, 0x11, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00,
        0x09, 0x12, 0x01, 0x03, 0x80, 0x00, 0x00, 0x78, 0x0A, 0x0D, 0xC9, 0xA0, 0x57, 0x47, 0x98, 0x27,
        0x12, 0x48, 0x4C, 0xFF, 0xEF, 0x80, 0xB3, 0x00, 0xA9, 0x40, 0x81, 0x40, 0x95, 0x19, 0x81, 0x99,
        0x61, 0x59, 0x45, 0x59, 0x31, 0x59, 0x8C, 0x0A, 0xD0, 0x8A, 0x20, 0xE0, 0x2D, 0x10, 0x10, 0x3E,
        0x96, 0x00, 0xC4, 0x8E, 0x21, 0x00, 0x00, 0x18, 0x28, 0x3C, 0x80, 0xA0, 0x70, 0xB0, 0x23, 0x40,
        0x30, 0x20, 0x36, 0x00, 0x13, 0x4C, 0x21, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00, 0xFC, 0x00, 0x52,
        0x58, 0x51, 0x2D, 0x31, 0x31, 0x20, 0x48, 0x44, 0x4D, 0x49, 0x0A, 0x20, 0x00, 0x00, 0x00, 0xFD,
        0x00, 0x0A, 0xF0, 0x0A, 0x64, 0x10, 0x00, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x01, 0xA6,
    };
    return bytes;
}

std::array<uint8_t, 128> TChangeCollectionDlg::CeaTemplate()
{
    // The checksum is put right as the block enters the collection.
    std::array<uint8_t, 128> bytes{};
    bytes[0] = 0x02;
    bytes[1] = 0x03;
    return bytes;
}

std::array<uint8_t, 128> TChangeCollectionDlg::BlockMapTemplate()
{
    // The block-map codec fills in the map.
    std::array<uint8_t, 128> bytes{};
    bytes[0] = kMapTag;
    return bytes;
}

TChangeCollectionDlg::TChangeCollectionDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName("ChangeCollectionDlg");
    setWindowTitle("Change block collection");
    // It opens at its minimum: the designed 258 x 289 is below it.
    setMinimumSize(266, 290);
    resize(266, 290);

    Label1 = Named(new QLabel("Current Collection"), "Label1");
    LBOX_Blocks = Named(new QListWidget, "LBOX_Blocks");
    LBOX_Blocks->setSelectionMode(QAbstractItemView::ExtendedSelection);
    BTN_MoveDown = Named(new QPushButton("Down"), "BTN_MoveDown");
    BTN_MoveUp = Named(new QPushButton("Up"), "BTN_MoveUp");
    BTN_Delete = Named(new QPushButton("Del"), "BTN_Delete");
    CB_BlockType = Named(new QComboBox, "CB_BlockType");
    CB_BlockType->addItems(QString("Base EDID\r\nCEA 861-E").split("\r\n"));
    BTN_Add = Named(new QPushButton("Add"), "BTN_Add");
    CB_UseBME = Named(new QCheckBox("Use VESA Block Map Extension(s)"), "CB_UseBME");
    BTN_Cancel = Named(new QPushButton("Cancel"), "BTN_Cancel");
    BTN_Apply = Named(new QPushButton("Apply"), "BTN_Apply");
    // QDialog buttons are auto-default, so Return would press one; switching that off keeps Return
    // from triggering any of them.
    for (QPushButton *b : {BTN_MoveDown, BTN_MoveUp, BTN_Delete, BTN_Add, BTN_Cancel, BTN_Apply})
        b->setAutoDefault(false);

    // The widgets were created without a parent; adding them to the grid installed on this
    // reparents them to the dialog.
    auto *grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0, 1, 2);
    grid->addWidget(LBOX_Blocks, 1, 0, 4, 1);
    grid->addWidget(BTN_MoveUp, 1, 1);
    grid->addWidget(BTN_MoveDown, 2, 1);
    grid->addWidget(BTN_Delete, 3, 1);
    grid->setRowStretch(4, 1);
    grid->addWidget(CB_BlockType, 5, 0);
    grid->addWidget(BTN_Add, 5, 1);
    grid->addWidget(CB_UseBME, 6, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BTN_Cancel);
    buttons->addWidget(BTN_Apply);
    grid->addLayout(buttons, 7, 0, 1, 2);
    grid->setColumnStretch(0, 1);

    // Selection changes, including those caused by FillList and Move, keep the Delete, Up and Down
    // buttons in step.
    connect(LBOX_Blocks, &QListWidget::itemSelectionChanged, this, [this] { LBOX_BlocksClick(); });
    // activated fires only on a user pick, not when Edit or BTN_AddClick reset the index to -1.
    connect(CB_BlockType, &QComboBox::activated, this, [this] { CB_BlockTypeSelect(); });
    connect(BTN_Add, &QPushButton::clicked, this, [this] { BTN_AddClick(); });
    connect(BTN_Delete, &QPushButton::clicked, this, [this] { BTN_DeleteClick(); });
    connect(BTN_MoveUp, &QPushButton::clicked, this, [this] { BTN_MoveUpClick(); });
    connect(BTN_MoveDown, &QPushButton::clicked, this, [this] { BTN_MoveDownClick(); });
    connect(BTN_Apply, &QPushButton::clicked, this, [this] { BTN_ApplyClick(); });
    connect(BTN_Cancel, &QPushButton::clicked, this, [this] { BTN_CancelClick(); });
    connect(CB_UseBME, &QCheckBox::clicked, this, [this](bool on) { UseBMEClicked(on); });
}

// Counts one map after the first block and one after the 128th, each only when another entry
// follows. For example, 3 entries with maps gives 3 + 1 = 4; 1 entry gives 1, because no block
// follows it; 129 entries gives 131.
int TChangeCollectionDlg::BlocksAfterApply(int entries, bool withMaps) const
{
    int blocks = entries;
    if (withMaps)
        for (int after : kMapAfter)
            blocks += entries > after ? 1 : 0;
    return blocks;
}

void TChangeCollectionDlg::Edit(ECCollection *collection)
{
    // A null collection yields an empty list, and Rebuild then returns without doing anything.
    Collection = collection;
    AddCounter = 0;
    FreeEntries();
    bool hadMaps = false;
    for (int i = 0; collection && i < collection->Count(); ++i) {
        const ECRootParser *block = collection->GetParser(i);
        // Missing or non-128-byte blocks are never copied, so Apply, which clears the collection,
        // leaves them out.
        if (!block || block->Length != 128)
            continue;
        if (block->Bytes[0] == kMapTag) {
            hadMaps = true;
            continue;
        }
        BlockDescriptor entry;
        // The tree's caption: every kind of block has one, while some codecs
        // give no name of their own (block files keep that name).
        const ECEntry *node = collection->BlockNode(i);
        entry.Name = node ? QString::fromStdWString(node->GetName())
                          : QString::fromLatin1(block->GetBlockName().c_str());
        // Length was checked above, so copying exactly 128 bytes stays within the block.
        std::memcpy(entry.Bytes.data(), block->Bytes.get(), 128);
        Entries.push_back(entry);
    }
    // Maps that would no longer fit (a map out of place took a block's room) are not used.
    CB_UseBME->setChecked(hadMaps && BlocksAfterApply(static_cast<int>(Entries.size()), true)
                                         <= ECCollection::MaxBlocks);
    // With no type chosen, UpdateAdd keeps Add disabled until the user picks one.
    CB_BlockType->setCurrentIndex(-1);
    FillList();
    UpdateAdd();
    // The result and stored error are reset so nothing from a previous opening is reported.
    setResult(QDialog::Rejected);
    applyError_ = nullptr;
    QPointer<TChangeCollectionDlg> self(this);
    ExecDialog(*this);
    // The dialog may have been destroyed during the modal loop, in which case no member may be
    // touched.
    if (!self)
        return;
    // Runs even when ExecDialog ends without passing through done, so no copy outlives the
    // opening.
    FreeEntries();
    // exchange clears the stored error before rethrowing it, so a later Edit does not raise it
    // again.
    if (std::exception_ptr error = std::exchange(applyError_, nullptr))
        std::rethrow_exception(error);
}

// Clearing the list drops its selection, so the button states are recomputed for the now-empty
// selection.
void TChangeCollectionDlg::FillList()
{
    LBOX_Blocks->clear();
    for (const BlockDescriptor &entry : Entries)
        LBOX_Blocks->addItem(entry.Name);
    LBOX_BlocksClick();
}

void TChangeCollectionDlg::FreeEntries()
{
    Entries.clear();
}

void TChangeCollectionDlg::UpdateAdd()
{
    // Checks the size with one more entry. For example, 128 entries with maps already need 130, so
    // a 129th entry must still fit at 132.
    const int after = BlocksAfterApply(static_cast<int>(Entries.size()) + 1, CB_UseBME->isChecked());
    BTN_Add->setEnabled(CB_BlockType->currentIndex() >= 0 && after <= ECCollection::MaxBlocks);
}

void TChangeCollectionDlg::UseBMEClicked(bool checked)
{
    // Turning maps on is refused if the maps would push the current entries over the limit.
    if (checked && BlocksAfterApply(static_cast<int>(Entries.size()), true) > ECCollection::MaxBlocks) {
        // The blocker keeps the revert from emitting the box's own signals.
        const QSignalBlocker block(CB_UseBME);
        CB_UseBME->setChecked(false);
    }
    UpdateAdd();
}

void TChangeCollectionDlg::CB_BlockTypeSelect()
{
    UpdateAdd();
}

void TChangeCollectionDlg::BTN_AddClick()
{
    const int type = CB_BlockType->currentIndex();
    // Repeats UpdateAdd's rule, so calling this directly cannot exceed the limit or add a block
    // with no type.
    if (type < 0 || !BTN_Add->isEnabled())
        return;
    BlockDescriptor entry;
    // The counter keeps new names distinct, for example "New [0] Base EDID" and then "New [1] CEA
    // 861-E".
    entry.Name = QString::asprintf("New [%d] ", AddCounter++) + CB_BlockType->currentText();
    // Index 0 is Base EDID from the combo list; any other index gets the CEA template.
    entry.Bytes = type == 0 ? BaseEdidTemplate() : CeaTemplate();
    Entries.push_back(entry);
    CB_BlockType->setCurrentIndex(-1);
    UpdateAdd();
    FillList();
}

void TChangeCollectionDlg::BTN_DeleteClick()
{
    // Walks from the bottom, so erasing a row does not shift the rows still to be checked.
    for (int row = LBOX_Blocks->count() - 1; row >= 0; --row)
        if (LBOX_Blocks->item(row)->isSelected() && row < static_cast<int>(Entries.size()))
            Entries.erase(Entries.begin() + row);
    FillList();
    UpdateAdd();
}

void TChangeCollectionDlg::LBOX_BlocksClick()
{
    const auto selected = LBOX_Blocks->selectedItems();
    BTN_Delete->setEnabled(!selected.isEmpty());
    const int count = LBOX_Blocks->count();
    // Moving needs exactly one selected row in a list of two or more. Up is off at the top row and
    // Down is off at the bottom row.
    if (selected.size() == 1 && count > 1) {
        const int row = LBOX_Blocks->row(selected.front());
        BTN_MoveDown->setEnabled(row < count - 1);
        BTN_MoveUp->setEnabled(row > 0);
    } else {
        BTN_MoveDown->setEnabled(false);
        BTN_MoveUp->setEnabled(false);
    }
}

void TChangeCollectionDlg::Move(int by)
{
    const auto selected = LBOX_Blocks->selectedItems();
    if (selected.size() != 1)
        return;
    const int row = LBOX_Blocks->row(selected.front());
    const int to = row + by;
    // Keeps the swap inside Entries, so Up on the first row and Down on the last do nothing.
    if (to < 0 || to >= static_cast<int>(Entries.size()))
        return;
    std::swap(Entries[static_cast<size_t>(row)], Entries[static_cast<size_t>(to)]);
    // FillList rebuilds the list from the swapped Entries and clears the selection, so the moved
    // row is selected again afterwards.
    FillList();
    LBOX_Blocks->setCurrentRow(to); // selects it; the buttons follow the selection
}

void TChangeCollectionDlg::BTN_MoveUpClick()
{
    Move(-1);
}

void TChangeCollectionDlg::BTN_MoveDownClick()
{
    Move(1);
}

void TChangeCollectionDlg::Rebuild()
{
    if (!Collection)
        return;
    // The collection is emptied first, so it ends up holding only the entries plus their maps.
    Collection->Clear();
    const auto map = BlockMapTemplate();
    const size_t n = Entries.size();
    for (size_t i = 0; i < n; ++i) {
        // A block the collection refuses is skipped.
        Collection->AddBlock(Entries[i].Bytes.data(), 128);
        // Maps go where they are valid, counted in blocks really held.
        const bool more = i + 1 < n;
        // Checks the collection's real Count rather than i, so a refused block cannot shift a map.
        // For example, 2 entries give e0 (count 1), a map (count 2), then e1, with no map after
        // the last entry.
        if (CB_UseBME->isChecked() && more
            && std::find(std::begin(kMapAfter), std::end(kMapAfter), Collection->Count()) != std::end(kMapAfter))
            Collection->AddBlock(map.data(), 128);
    }
    FreeEntries();
}

void TChangeCollectionDlg::BTN_ApplyClick()
{
    // An engine error must not cross the dialog's event loop: Edit raises
    // it once the loop has returned.
    try {
        Rebuild();
    } catch (...) {
        applyError_ = std::current_exception();
    }
    // Closes as accepted even when Rebuild threw; the collection then holds whatever was added
    // before the throw.
    done(QDialog::Accepted);
}

void TChangeCollectionDlg::BTN_CancelClick()
{
    done(QDialog::Rejected);
}

void TChangeCollectionDlg::done(int result)
{
    FreeEntries();
    // Ending through QDialog::done makes exec return, which lets Edit continue.
    QDialog::done(result);
}
