// The block-collection dialog: edits a copy of a collection's block list
// (add template blocks, delete, reorder, choose block maps); Apply rebuilds
// the collection from it, anything else leaves the collection as it was.
//
// Block maps are never listed: they are dropped when the dialog opens (the
// box "Use VESA Block Map Extension(s)" is ticked instead) and inserted by
// Apply at the only two places a map is valid, collection index 1 and 128,
// whenever another block follows. A collection holds at most 256 blocks:
// Add and the box refuse what Apply could not hold.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class ECCollection;
class ECChangeDialogView;

// One line of the dialog's list.
struct BlockDescriptor {
    QString Name;
    std::array<uint8_t, 128> Bytes{};
};

class TChangeCollectionDlg : public QDialog {
public:
    explicit TChangeCollectionDlg(QWidget *parent = nullptr);

    // The templates of the block-type list (Base EDID, CEA 861-E) and the block map.
    static const std::array<uint8_t, 128> &BaseEdidTemplate();
    static std::array<uint8_t, 128> CeaTemplate();
    static std::array<uint8_t, 128> BlockMapTemplate();

    // Opens the dialog modally on a collection; the collection changes only on Apply.
    void Edit(ECCollection *collection);
    void FillList();
    void FreeEntries();
    void Rebuild();

    // Blocks Apply would put into the collection, block maps included.
    int BlocksAfterApply(int entries, bool withMaps) const;

    void LBOX_BlocksClick();
    void CB_BlockTypeSelect();
    void BTN_AddClick();
    void BTN_DeleteClick();
    void BTN_MoveUpClick();
    void BTN_MoveDownClick();
    void BTN_ApplyClick();
    void BTN_CancelClick();

    // Runs the dialog modally and returns its result; tests script it.
    std::function<int(QDialog &)> ExecDialog = [](QDialog &d) { return d.exec(); };

    std::vector<BlockDescriptor> Entries;
    ECCollection *Collection = nullptr;
    int AddCounter = 0;

    QLabel *Label1;
    QListWidget *LBOX_Blocks;
    QPushButton *BTN_MoveDown;
    QPushButton *BTN_MoveUp;
    QPushButton *BTN_Delete;
    QComboBox *CB_BlockType;
    QPushButton *BTN_Add;
    QCheckBox *CB_UseBME;
    QPushButton *BTN_Cancel;
    QPushButton *BTN_Apply;

    // Every close (Apply, Cancel, Escape, the close box) frees the entries.
    void done(int result) override;

private:
    void UpdateAdd();
    void UseBMEClicked(bool checked);
    void Move(int by);

    std::exception_ptr applyError_;
};

// The dialog as the collection sees it; does nothing once the dialog is
// gone. around, when given, runs each opening.
std::unique_ptr<ECChangeDialogView> NewChangeDialogView(
    TChangeCollectionDlg *dialog, std::function<void(const std::function<void()> &)> around = {});
