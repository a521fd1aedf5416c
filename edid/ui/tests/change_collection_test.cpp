// The block-collection dialog, opened by a Set on ":/Blocks in collection":
// what it lists, its buttons, Apply with and without block maps, Cancel,
// and the 256-block limit.
#include <gtest/gtest.h>

#include <QTest>

#include <functional>

#include "edid/ec_editor.h"
#include "edid/ec_host.h"
#include "edid/ec_primary.h"
#include "edid/ui/change_collection_dlg.h"
#include "edid/ui/ec_form_editor.h"
#include "edid/ui/txt_field.h"
#include "editor_test_support.h"
#include "tests/test_support.h"

using editor_test::Editor;

namespace {

using Script = std::function<void(TChangeCollectionDlg &)>;

// Block 0 of each tag: 0x00 the Base EDID template, 0x02 the CEA template,
// 0xF0 a block map; any other tag a block of that tag and zeros (0x70 a
// DisplayID block, those no codec knows unknown blocks).
std::array<uint8_t, 128> Template(uint8_t tag)
{
    if (tag == 0x00)
        return TChangeCollectionDlg::BaseEdidTemplate();
    if (tag == 0x02)
        return TChangeCollectionDlg::CeaTemplate();
    if (tag == 0xF0)
        return TChangeCollectionDlg::BlockMapTemplate();
    // Value-initialised, so bytes 1 to 127 stay zero and only byte 0 carries the tag that Tags
    // reads back.
    std::array<uint8_t, 128> block{};
    block[0] = tag;
    return block;
}

// The adds are bracketed by BeginTreeUpdate and EndTreeUpdate. ASSERT_GE inside this void helper
// returns only from AddTags, so a refused block stops the adding and fails the test, but the
// caller still runs on.
void AddTags(Editor &e, const std::vector<uint8_t> &tags)
{
    e.form.BeginTreeUpdate();
    for (uint8_t tag : tags)
        ASSERT_GE(e.collection->AddBlock(Template(tag).data(), 128), 0);
    e.form.EndTreeUpdate();
}

// Byte 0 of each block in collection order, so block maps show as 0xF0 wherever Apply put them.
std::vector<uint8_t> Tags(const Editor &e)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < e.collection->Count(); ++i)
        out.push_back(e.collection->GetParser(i)->Bytes[0]);
    return out;
}

// A byte snapshot of every block, compared before and after the dialog to prove that an unchanged
// collection was not rewritten.
std::vector<std::vector<uint8_t>> AllBytes(const Editor &e)
{
    std::vector<std::vector<uint8_t>> out;
    for (int i = 0; i < e.collection->Count(); ++i)
        out.push_back(e.Bytes(i));
    return out;
}

// Runs Set on the block-count node with the dialog scripted; a script that
// leaves the dialog open has it cancelled, like a close.
void RunDialog(Editor &e, const Script &script)
{
    // ExecDialog is replaced so the script drives the dialog instead of a modal loop. show() is
    // needed so isVisible tells whether the script already closed it. ran proves the Set click
    // reached the dialog; otherwise every case whose collection stays unchanged would pass
    // vacuously.
    TChangeCollectionDlg &d = *e.form.ChangeDialog;
    bool ran = false;
    d.ExecDialog = [&](QDialog &) {
        ran = true;
        d.show();
        script(d);
        if (d.isVisible())
            d.close();
        return d.result();
    };
    // The block-count node's Set button is what opens the dialog.
    ASSERT_TRUE(e.Select(L":/Blocks in collection"));
    e.form.BTN_SetValue->click();
    ASSERT_TRUE(ran);
    EXPECT_TRUE(d.Entries.empty()) << "every close frees the entries";
}

void ChooseType(TChangeCollectionDlg &d, int index)
{
    // setCurrentIndex alone does not emit activated, which Qt emits only for user picks, so the
    // signal is emitted by hand to run the dialog's handler.
    d.CB_BlockType->setCurrentIndex(index);
    emit d.CB_BlockType->activated(index);
}

void SelectRows(TChangeCollectionDlg &d, std::initializer_list<int> rows)
{
    // Cleared first so exactly the given rows end up selected.
    d.LBOX_Blocks->clearSelection();
    for (int r : rows)
        d.LBOX_Blocks->item(r)->setSelected(true);
}

QStringList Lines(const TChangeCollectionDlg &d)
{
    QStringList out;
    for (int i = 0; i < d.LBOX_Blocks->count(); ++i)
        out << d.LBOX_Blocks->item(i)->text();
    return out;
}

// The type is chosen again before each Add because Add resets the combo to index -1, as the
// empty-collection case checks.
void AddEntries(TChangeCollectionDlg &d, int count, int type)
{
    for (int i = 0; i < count; ++i) {
        ChooseType(d, type);
        d.BTN_Add->click();
    }
}

TEST(ChangeCollectionDialog, ListsEditsAndApplies)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> start;
        Script script;
        std::vector<uint8_t> after; // tags of the collection afterwards
    };
    // In the first case the 0xF0 block gets no line, which is why three blocks list as two. Its
    // presence ticks the box, and with nothing chosen or selected both Add and Delete stay
    // disabled.
    const std::vector<Case> cases = {
        {"base, map, CEA: two lines, box ticked; Apply keeps the three blocks",
         {0x00, 0xF0, 0x02},
         [](TChangeCollectionDlg &d) {
             EXPECT_EQ(d.LBOX_Blocks->count(), 2);
             EXPECT_EQ(Lines(d).front(), "Block 0 [VESA EDID]");
             EXPECT_TRUE(d.CB_UseBME->isChecked());
             EXPECT_FALSE(d.BTN_Delete->isEnabled());
             EXPECT_FALSE(d.BTN_Add->isEnabled());
             d.BTN_Apply->click();
         },
         {0x00, 0xF0, 0x02}},
        {"one entry with the box ticked gets no map",
         {0x00},
         [](TChangeCollectionDlg &d) {
             d.CB_UseBME->click();
             EXPECT_TRUE(d.CB_UseBME->isChecked());
             d.BTN_Apply->click();
         },
         {0x00}},
        {"an empty collection lists nothing; Add names and disables itself",
         {},
         [](TChangeCollectionDlg &d) {
             EXPECT_EQ(d.LBOX_Blocks->count(), 0);
             EXPECT_EQ(d.windowTitle(), "Change block collection");
             // Index 0 of the type combo adds a Base EDID entry and index 1 a CEA entry, as the
             // two "New [n]" lines show.
             AddEntries(d, 1, 0);
             EXPECT_FALSE(d.BTN_Add->isEnabled());
             EXPECT_EQ(d.CB_BlockType->currentIndex(), -1);
             AddEntries(d, 1, 1);
             EXPECT_EQ(Lines(d), (QStringList{"New [0] Base EDID", "New [1] CEA 861-E"}));
             d.BTN_Apply->click();
         },
         {0x00, 0x02}},
        {"Cancel after deleting leaves the collection",
         {0x00, 0x02, 0x02},
         [](TChangeCollectionDlg &d) {
             SelectRows(d, {1, 2});
             EXPECT_TRUE(d.BTN_Delete->isEnabled());
             // Up needs exactly one selected line, so two selected rows disable it.
             EXPECT_FALSE(d.BTN_MoveUp->isEnabled()) << "two lines selected";
             d.BTN_Delete->click();
             EXPECT_EQ(d.LBOX_Blocks->count(), 1);
             d.BTN_Cancel->click();
         },
         {0x00, 0x02, 0x02}},
        {"closing the window leaves the collection",
         {0x00, 0x02},
         [](TChangeCollectionDlg &d) {
             SelectRows(d, {0});
             d.BTN_Delete->click();
             d.close();
         },
         {0x00, 0x02}},
        {"Up and Down follow the one selected line",
         {0x00, 0x02, 0xF0},
         [](TChangeCollectionDlg &d) {
             // The map is not listed, so the lines are base (0) and CEA (1). Row 1 is last, so
             // Down is off. After Up the entries are CEA, base, and with the box ticked Apply
             // inserts the map at index 1, giving 02, F0, 00.
             SelectRows(d, {1});
             EXPECT_TRUE(d.BTN_MoveUp->isEnabled());
             EXPECT_FALSE(d.BTN_MoveDown->isEnabled());
             d.BTN_MoveUp->click();
             EXPECT_EQ(d.LBOX_Blocks->selectedItems().size(), 1);
             EXPECT_TRUE(d.LBOX_Blocks->item(0)->isSelected());
             EXPECT_FALSE(d.BTN_MoveUp->isEnabled());
             EXPECT_TRUE(d.BTN_MoveDown->isEnabled());
             d.BTN_Apply->click();
         },
         {0x02, 0xF0, 0x00}},
        {"200 entries with the box: maps at 1 and 128",
         {},
         [](TChangeCollectionDlg &d) {
             AddEntries(d, 1, 0);
             // 1 base entry and 199 CEA entries make 200 entries. Maps inserted at index 1 and
             // index 128 make 202 blocks, with every other block past the base being CEA.
             AddEntries(d, 199, 1);
             d.CB_UseBME->click();
             d.BTN_Apply->click();
         },
         [] {
             std::vector<uint8_t> t(202, 0x02);
             t[0] = 0x00;
             t[1] = t[128] = 0xF0;
             return t;
         }()},
        {"a block the collection refuses is skipped; the map still lands at 1",
         {0x00, 0x02},
         [](TChangeCollectionDlg &d) {
             // The inserted entry precedes everything, but the collection refuses it. The map
             // index counts only blocks that landed, so it still sits right after the base block.
             d.Entries.insert(d.Entries.begin(), BlockDescriptor{"all zero", {}});
             d.CB_UseBME->click();
             d.BTN_Apply->click();
         },
         {0x00, 0xF0, 0x02}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        AddTags(e, c.start);
        // A fresh Editor per case keeps one case's collection out of the next.
        const auto before = AllBytes(e);
        RunDialog(e, c.script);
        EXPECT_EQ(Tags(e), c.after);
        // A collection whose tags came out unchanged must also keep every byte: Apply over the
        // same blocks must not alter them.
        if (Tags(e) == c.start) {
            EXPECT_EQ(AllBytes(e), before);
        }
        // The hex view's line count maps back to blocks by (lines + 1) / 10, e.g. 29 lines give 3
        // blocks; no lines means an empty collection.
        EXPECT_EQ(e.collection->Count(), e.form.HexView->LineCount() ? (e.form.HexView->LineCount() + 1) / 10 : 0)
            << "the hex view shows the new collection";
    }
}

// Every line names its block as the tree does, also blocks whose codec
// gives no name of its own (DisplayID), so Del never takes a block the user
// could not see. Over the project's own codecs, an unknown block included.
TEST(ChangeCollectionDialog, NamesEveryBlockAsTheTreeDoes)
{
    // The collection is built without a form; its callback ignores both arguments.
    ECCollection collection([](int, const std::wstring &) {});
    for (uint8_t tag : {0x00, 0x02, 0x70, 0x40})
        ASSERT_GE(collection.AddBlock(Template(tag).data(), 128), 0);
    ASSERT_EQ(collection.GetParser(2)->GetBlockName(), "") << "what block files keep";
    TChangeCollectionDlg d;
    QStringList opened, afterDelete;
    // setSelected from code does not run the list's click handler, so LBOX_BlocksClick is called
    // by hand to enable Delete for row 2.
    d.ExecDialog = [&](QDialog &) {
        opened = Lines(d);
        SelectRows(d, {2});
        d.LBOX_BlocksClick();
        d.BTN_Delete->click();
        afterDelete = Lines(d);
        d.BTN_Apply->click();
        return d.result();
    };
    // Edit runs the hook over the bare collection, so no form is involved.
    d.Edit(&collection);
    EXPECT_EQ(opened, (QStringList{"Block 0 [VESA EDID]", "Block 1 [CEA 861]", "Block 2 [VESA DisplayID]",
                                   "Block 3 [Unknown extension (tag 40h)]"}));
    // The remaining lines keep their original numbers ("Block 3" stays 3), so Delete visibly took
    // the line the user picked.
    EXPECT_EQ(afterDelete,
              (QStringList{"Block 0 [VESA EDID]", "Block 1 [CEA 861]", "Block 3 [Unknown extension (tag 40h)]"}));
    ASSERT_EQ(collection.Count(), 3);
    // The block now at index 2 is the 0x40 one, so it was the DisplayID block that went, not a
    // neighbour.
    EXPECT_EQ(collection.GetParser(2)->Bytes[0], 0x40);
}

TEST(ChangeCollectionDialog, AddAndTheBoxKeepTheCollectionWithin256Blocks)
{
    struct Case {
        int entries;
        bool addWithout;  // Add enabled without the box
        bool boxTakes;    // ticking the box holds
        bool addWithBox;  // Add enabled once ticked
    };
    // The limit is 256 blocks, counting maps. With 253 entries the box adds 2 maps (255), and one
    // more entry still fits (256). With 254 entries, box plus Add would need 257, so Add is off.
    // With 255 entries the box itself would exceed 256, so it does not stay ticked and Add stays
    // on. At 256 entries nothing may grow.
    const Case cases[] = {
        {253, true, true, true},
        {254, true, true, false},
        {255, true, false, true},
        {256, false, false, false},
    };
    // One Editor serves every row because each script cancels, so the collection stays empty
    // between runs.
    Editor e;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entries);
        RunDialog(e, [&](TChangeCollectionDlg &d) {
            // Entries are filled directly and FillList makes the list match them, instead of
            // clicking Add hundreds of times.
            d.Entries.assign(static_cast<size_t>(c.entries), BlockDescriptor{"CEA", TChangeCollectionDlg::CeaTemplate()});
            d.FillList();
            ChooseType(d, 1);
            EXPECT_EQ(d.BTN_Add->isEnabled(), c.addWithout);
            d.CB_UseBME->click();
            EXPECT_EQ(d.CB_UseBME->isChecked(), c.boxTakes);
            EXPECT_EQ(d.BTN_Add->isEnabled(), c.addWithBox);
            d.BTN_Cancel->click();
        });
    }
    // At the limit Apply holds every block: 254 entries and two maps.
    RunDialog(e, [&](TChangeCollectionDlg &d) {
        AddEntries(d, 1, 0);
        // resize keeps the base entry added above and pads with CEA entries to 254. The box then
        // adds maps at 1 and 128, making exactly 256 blocks, with the last one (255) a CEA block.
        d.Entries.resize(254, BlockDescriptor{"CEA", TChangeCollectionDlg::CeaTemplate()});
        d.FillList();
        d.CB_UseBME->click();
        ChooseType(d, 1);
        EXPECT_FALSE(d.BTN_Add->isEnabled());
        d.BTN_Apply->click();
    });
    ASSERT_EQ(e.collection->Count(), 256);
    EXPECT_EQ(Tags(e)[1], 0xF0);
    EXPECT_EQ(Tags(e)[128], 0xF0);
    EXPECT_EQ(Tags(e)[255], 0x02);
}

TEST(ChangeCollectionDialog, InstanceDeletedWhileTheDialogIsOpenGoesAfterIt)
{
    kv::ScriptedPrompter prompter;
    // The scripted prompter is installed only for EC_Create, so this instance's editor uses it;
    // the factory is cleared right after.
    ECInstallEditorFactory(prompter);
    ECPrimary *handle = EC_Create(static_cast<int>(EC_MODE_EDITOR));
    ECSetEditorFactory({});
    ASSERT_NE(handle, nullptr);
    const auto base = TChangeCollectionDlg::BaseEdidTemplate();
    ASSERT_EQ(EC_AddBlock(handle, base.data(), 128), 0);
    TECForm *form = dynamic_cast<ECFormEditor *>(handle->Editor.get())->Form();
    QPointer<TECForm> alive(form);
    // The hook deletes the instance while the dialog is still open and then applies. The checks
    // below expect the form and the handle's collection to stay reachable until the dialog
    // returns, with the form gone only once events are pumped.
    form->ChangeDialog->ExecDialog = [&](QDialog &) {
        EC_Delete(handle); // a host reacting to something meanwhile
        form->ChangeDialog->BTN_ApplyClick();
        return QDialog::Accepted;
    };
    ECEntry *blocks = handle->Collection->BlocksNode;
    // ItemOf makes the blocks node's item (and its path) if none exists yet, so the current item
    // is set to a real item.
    form->LV_EDID_tree->setCurrentItem(ECTreeWidgetView::ItemOf(blocks));
    form->BTN_SetValue->click();
    ASSERT_FALSE(alive.isNull());
    EXPECT_EQ(handle->Collection->Count(), 1);
    EXPECT_TRUE(kvtest::pumpUntil([&] { return alive.isNull(); }));
}

} // namespace

TEST(ChangeCollectionDialog, OpensNoSmallerThanItsMinimum)
{
    TChangeCollectionDlg d;
    // show() applies the layout, so the size checked is the one the dialog opens with.
    d.show();
    EXPECT_GE(d.minimumWidth(), 266);
    EXPECT_GE(d.minimumHeight(), 290);
    EXPECT_GE(d.width(), d.minimumWidth());
    EXPECT_GE(d.height(), d.minimumHeight());
}
