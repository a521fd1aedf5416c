// Library instances with an editor: embedding and options through the flat
// interface, a host that resizes or goes away, Load and Save through the
// dialogs, the host buttons and Quick Config.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include "edid/ec_editor.h"
#include "edid/ec_host.h"
#include "edid/ec_primary.h"
#include "edid/ui/ec_form_editor.h"
#include "edid/ui/txt_field.h"
#include "editor_test_support.h"
#include "tests/test_support.h"

namespace {

// A corpus file holding one 128-byte block; the tests use it wherever a single real block is
// needed.
const std::string kBaseOnly = "linuxhw/analog-Analog_Acer_ACR0015_0DBCD2BD3703.bin";

// One callback record; a null text from the library is stored as an empty string.
struct Note {
    int code;
    int arg;
    std::wstring text;
};

// SetUp installs the editor factory before each test so EC_MODE_EDITOR instances get a form.
// TearDown passes handle even when it is null, so tests that delete the instance themselves reset
// it first.
class HostEditor : public ::testing::Test {
protected:
    void SetUp() override { ECInstallEditorFactory(prompter); }
    void TearDown() override
    {
        EC_Delete(handle);
        ECSetEditorFactory({});
    }

    // An instance with an editor whose callback records into notes.
    ECPrimary *Create(const ECCodecRegistry *registry = nullptr)
    {
        // With a registry the instance is built directly so the test codecs are used; otherwise it
        // goes through the flat EC_Create.
        handle = registry ? new ECPrimary(static_cast<int>(EC_MODE_EDITOR), registry)
                          : EC_Create(static_cast<int>(EC_MODE_EDITOR));
        // The lambda captures nothing so it converts to a plain function pointer; the fixture is
        // reached through the user pointer instead.
        EC_SetCallback(handle, this, [](void *user, int code, int arg, const wchar_t *text) {
            auto *self = static_cast<HostEditor *>(user);
            self->notes.push_back({code, arg, text ? text : L""});
            // The hook runs after the note is stored, so it already sees the current note in
            // notes.
            if (self->onNote)
                self->onNote(code);
        });
        return handle;
    }
    // Null when there is no editor, when the editor is not an ECFormEditor, and once the host has
    // taken the window with it.
    TECForm *Form() const
    {
        auto *editor = dynamic_cast<ECFormEditor *>(handle->Editor.get());
        return editor ? editor->Form() : nullptr;
    }
    // Gives EC_AddBlock's result: the new block's index (0, then 1), or a negative value on
    // failure.
    int Add(const std::vector<uint8_t> &bytes)
    {
        return EC_AddBlock(handle, bytes.data(), static_cast<int>(bytes.size()));
    }

    kv::ScriptedPrompter prompter;
    ECPrimary *handle = nullptr;
    std::vector<Note> notes;
    std::function<void(int code)> onNote;
};

TEST_F(HostEditor, FailureValuesForNullHeadlessAndNullHost)
{
    QWidget host;
    EXPECT_FALSE(EC_AttachToWindow(nullptr, &host));
    EXPECT_FALSE(EC_SetOptions(nullptr, 3));
    EC_Resize(nullptr);

    ECPrimary *headless = EC_Create(0);
    ASSERT_NE(headless, nullptr);
    EXPECT_EQ(headless->Editor, nullptr);
    EXPECT_FALSE(EC_AttachToWindow(headless, &host));
    EXPECT_FALSE(EC_SetOptions(headless, 3));
    EC_Resize(headless);
    EC_Delete(headless);

    // With the factory cleared, EC_MODE_EDITOR still gives an instance but no editor; reinstalling
    // keeps Create below and TearDown working.
    ECSetEditorFactory({});
    ECPrimary *noFactory = EC_Create(static_cast<int>(EC_MODE_EDITOR));
    EXPECT_EQ(noFactory->Editor, nullptr);
    EC_Delete(noFactory);
    ECInstallEditorFactory(prompter);

    Create();
    ASSERT_NE(Form(), nullptr);
    EXPECT_FALSE(Form()->isVisible()); // hidden until attached or shown
    EXPECT_FALSE(EC_AttachToWindow(handle, nullptr));
}

TEST_F(HostEditor, AttachingEmbedsFillsAndMovesAndFollowsTheHost)
{
    Create();
    QWidget first, second;
    first.resize(800, 600);
    second.resize(500, 450);
    first.show();
    ASSERT_TRUE(EC_AttachToWindow(handle, &first));
    TECForm *f = Form();
    EXPECT_EQ(f->EmbedState, 2);
    EXPECT_EQ(f->parentWidget(), &first);
    EXPECT_EQ(f->geometry(), QRect(0, 0, 800, 600));
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->BTN_Close->isHidden());

    // The form follows a host resize without any call to EC_Resize.
    first.resize(900, 640);
    EXPECT_EQ(f->geometry(), QRect(0, 0, 900, 640));
    // After the form has been resized on its own, EC_Resize makes it fill the host again.
    f->resize(10, 10);
    EC_Resize(handle);
    EXPECT_EQ(f->geometry(), QRect(0, 0, 900, 640));

    ASSERT_TRUE(EC_AttachToWindow(handle, &second)); // moves
    EXPECT_EQ(f->parentWidget(), &second);
    EXPECT_EQ(f->geometry(), QRect(0, 0, 500, 450));
    first.resize(300, 300); // the old host no longer drives it
    EXPECT_EQ(f->geometry(), QRect(0, 0, 500, 450));

    // Shown through the options while embedded: still embedded.
    EXPECT_TRUE(EC_SetOptions(handle, EC_OPT_SHOW));
    EXPECT_EQ(f->EmbedState, 2);
    EXPECT_FALSE(f->isHidden());
}

TEST_F(HostEditor, OptionsSetButtonsAndVisibility)
{
    Create();
    TECForm *f = Form();
    struct Case {
        unsigned flags;
        bool write, read;
    };
    // Bit 1 drives the write button and its bevel, bit 2 the read button; the high bits in these
    // cases leave the buttons as the low two bits set them.
    for (const Case &c : {Case{1, true, false}, Case{2, false, true}, Case{3, true, true},
                          Case{0x60000000, false, false}, Case{0x60000003, true, true}}) {
        SCOPED_TRACE(c.flags);
        EXPECT_TRUE(EC_SetOptions(handle, c.flags));
        EXPECT_EQ(!f->BTN_WriteEDID->isHidden(), c.write);
        EXPECT_EQ(!f->Bevel1->isHidden(), c.write);
        EXPECT_EQ(!f->BTN_ReadEDID->isHidden(), c.read);
        EXPECT_TRUE(f->isHidden()); // 0 and both bits leave the window alone
        EXPECT_EQ(f->EmbedState, 0);
    }
    // Shown as a window of its own: it can no longer be embedded.
    EXPECT_TRUE(EC_SetOptions(handle, EC_OPT_SHOW));
    EXPECT_EQ(f->EmbedState, 3);
    EXPECT_FALSE(f->isHidden());
    QWidget host;
    EXPECT_FALSE(EC_AttachToWindow(handle, &host));
    EXPECT_TRUE(EC_SetOptions(handle, EC_OPT_HIDE));
    EXPECT_TRUE(f->isHidden());
    // Unlike the embedded case, the close button is visible here, and clicking it hides the
    // window.
    EXPECT_FALSE(f->BTN_Close->isHidden());
    f->show();
    f->BTN_Close->click();
    EXPECT_TRUE(f->isHidden());
}

TEST_F(HostEditor, HostDeletedFirstLeavesAWorkingHeadlessCollection)
{
    Create();
    auto *host = new QWidget;
    ASSERT_TRUE(EC_AttachToWindow(handle, host));
    const auto edid = editor_test::CorpusFile(kBaseOnly);
    ASSERT_EQ(Add(edid), 0);
    // The form is a child of the host, so deleting the host destroys it; the instance then works
    // on with no editor.
    delete host; // takes the window with it
    EXPECT_EQ(Form(), nullptr);
    EXPECT_FALSE(EC_SetOptions(handle, EC_OPT_SHOW));
    EC_Resize(handle);
    EXPECT_EQ(Add(edid), 1);
    uint8_t out[128];
    EXPECT_EQ(EC_GetBlock(handle, 1, out, sizeof out), 128);
    EXPECT_TRUE(EC_ClearBlocks(handle));
    // With a null buffer, GetBlock gives block 0's size: 128 while it exists, 0 after clearing.
    EXPECT_EQ(EC_GetBlock(handle, 0, nullptr, 0), 0);
}

TEST_F(HostEditor, TreeUpdatesShowTheSelectedNodeAgain)
{
    Create();
    TECForm *f = Form();
    // The "Blocks in collection" child only exists once the top item is expanded.
    f->LV_EDID_tree->topLevelItem(0)->setExpanded(true);
    auto *item = f->LV_EDID_tree->topLevelItem(0)->child(0);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->text(0), "Blocks in collection");
    f->LV_EDID_tree->setCurrentItem(item);
    EXPECT_EQ(f->LB_CurrentVal->text(), "Current Value = 0");
    ASSERT_EQ(Add(editor_test::CorpusFile(kBaseOnly)), 0);
    // Adding and clearing blocks refresh the label of the node that is still selected.
    EXPECT_EQ(f->LB_CurrentVal->text(), "Current Value = 1");
    EC_ClearBlocks(handle);
    EXPECT_EQ(f->LB_CurrentVal->text(), "Current Value = 0");
}

// What a window shows: every item below the collection's own with its depth
// and caption, the hex view's lines and the log.
std::vector<QString> Shown(TECForm &f)
{
    std::vector<QString> out;
    editor_test::OpenAll(f.LV_EDID_tree);
    for (QTreeWidgetItemIterator it(f.LV_EDID_tree); *it; ++it) {
        // Counts ancestors; top-level items (depth 0) are skipped, and indenting by depth makes
        // the tree's shape part of the comparison.
        int depth = 0;
        for (auto *p = (*it)->parent(); p; p = p->parent())
            ++depth;
        if (depth > 0)
            out.push_back(QString(depth, ' ') + (*it)->text(0));
    }
    for (int n = 0; n < f.HexView->LineCount(); ++n) {
        QString line = "hex ";
        for (const TxtField::Cell &c : f.HexView->Line(n))
            line += c.text + (c.changed ? "* " : " ");
        out.push_back(line);
    }
    for (int i = 0; i < f.LB_Log->count(); ++i)
        out.push_back("log " + f.LB_Log->item(i)->text());
    out.push_back(f.LB_CurrentVal->text());
    return out;
}

TEST_F(HostEditor, ABlockByBlockReadShowsWhatAWholeLoadShows)
{
    std::vector<uint8_t> blocks = editor_test::CorpusFile("edid-decode-data/acer-xv273k-hdmi1.bin");
    ASSERT_EQ(blocks.size(), 256u);
    // Appends the second block again: 256 + 128 = 384 bytes, three blocks.
    blocks.insert(blocks.end(), blocks.begin() + 128, blocks.end()); // three blocks
    std::vector<QString> whole;
    for (bool blockByBlock : {false, true}) {
        // In the first pass handle is still null.
        EC_Delete(handle);
        Create();
        TECForm *f = Form();
        // Hex view and log are shown so that Shown has lines to read from them.
        f->BTN_ShowHex->click();
        f->BTN_ShowLog->click();
        f->LV_EDID_tree->topLevelItem(0)->setExpanded(true);
        f->LV_EDID_tree->setCurrentItem(f->LV_EDID_tree->topLevelItem(0)->child(0));
        if (blockByBlock) {
            EC_ClearBlocks(handle);
            for (size_t at = 0; at < blocks.size(); at += 128)
                ASSERT_GE(EC_AddBlock(handle, blocks.data() + at, 128), 0);
            // Runs only on the second pass, after the whole load has filled whole.
            EXPECT_EQ(Shown(*f), whole);
        } else {
            ASSERT_TRUE(handle->LoadBlockData(reinterpret_cast<const char *>(blocks.data()), blocks.size(),
                                              ECBlockFileKind::Raw));
            whole = Shown(*f);
            // Three blocks make the selected block count read 3.
            EXPECT_EQ(whole.back(), "Current Value = 3");
        }
    }
}

TEST_F(HostEditor, LoadAndSaveThroughTheDialogs)
{
    Create();
    TECForm *f = Form();
    QTemporaryDir dir;
    const QString source = QString(KV_EDID_CORPUS_DIR) + "/" + QString::fromStdString(kBaseOnly);
    const auto original = editor_test::CorpusFile(kBaseOnly);

    // The scripted prompter answers the next file dialog with this name.
    prompter.queueFileName(source);
    f->BTN_LoadBlocks->click();
    uint8_t block[128];
    ASSERT_EQ(EC_GetBlock(handle, 0, block, sizeof block), 128);
    EXPECT_TRUE(std::equal(block, block + 128, original.begin()));

    // Saves as .ecd, clears, then loads the copy back; the round trip must give the original 128
    // bytes.
    const QString saved = dir.filePath("copy.ecd");
    prompter.queueFileName(saved);
    f->BTN_SaveBlocks->click();
    EC_ClearBlocks(handle);
    prompter.queueFileName(saved);
    f->BTN_LoadBlocks->click();
    ASSERT_EQ(EC_GetBlock(handle, 0, block, sizeof block), 128);
    EXPECT_TRUE(std::equal(block, block + 128, original.begin()));

    const auto opens = prompter.recordsOf(kv::PromptKind::OpenFile);
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[0].filter,
              "Korvane EDID Editor files (*.ECD *.ecd);;Binary EDID files (*.BIN *.bin);;Any file (*)");
    // The open dialog starts in no folder the first time, then in the folder of the last load.
    EXPECT_EQ(opens[0].text, ""); // no folder yet
    EXPECT_EQ(opens[1].text, QFileInfo(source).absolutePath()); // the folder last loaded from
    const auto saves = prompter.recordsOf(kv::PromptKind::SaveFile);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].filter, "Korvane EDID Editor files (*.ECD *.ecd);;Binary files (*.BIN *.bin)");
    EXPECT_EQ(saves[0].suffixes, QStringList({"ECD", "BIN"}));
    EXPECT_EQ(saves[0].text, "");
    // The save dialog also starts empty, yet the folder saved to is remembered.
    EXPECT_EQ(f->SaveFolder, dir.path());

    // A cancelled dialog does nothing; a bad file is a box, not a callback.
    f->BTN_LoadBlocks->click();
    QFile bad(dir.filePath("bad.bin"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Five bytes is not a multiple of 128, so the load is refused with an error box.
    bad.write("short");
    bad.close();
    prompter.queueFileName(bad.fileName());
    notes.clear();
    f->BTN_LoadBlocks->click();
    const auto boxes = prompter.recordsOf(kv::PromptKind::Error);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Error: Loaded 5 bytes, but Loadsize must be a multiple of 128 bytes");
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(EC_GetBlock(handle, 0, nullptr, 0), 128); // unchanged
}

TEST_F(HostEditor, HostButtonsCallBackAndADeleteInsideWaitsForTheClickToEnd)
{
    Create();
    ASSERT_EQ(Add(editor_test::CorpusFile(kBaseOnly)), 0);
    // Options 3 shows both host buttons so they can be clicked.
    EC_SetOptions(handle, 3);
    TECForm *f = Form();
    f->BTN_WriteEDID->click();
    f->BTN_ReadEDID->click();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].code, ECN_WRITE_EDID);
    EXPECT_EQ(notes[0].arg, 1);
    EXPECT_EQ(notes[1].code, ECN_READ_EDID);
    EXPECT_EQ(notes[1].arg, 0);

    // The host may still change the collection inside the callback.
    onNote = [this](int code) {
        if (code != ECN_READ_EDID)
            return;
        EXPECT_TRUE(EC_ClearBlocks(handle));
        EC_Delete(handle);
    };
    QPointer<TECForm> form(f);
    f->BTN_ReadEDID->click();
    // The form outlives the click that deleted it; its deletion happens later, once the event loop
    // runs.
    ASSERT_FALSE(form.isNull()); // not under the click's feet
    EXPECT_EQ(EC_GetBlock(handle, 0, nullptr, 0), 0);
    // Pumps events until the deferred deletion has destroyed the form.
    EXPECT_TRUE(kvtest::pumpUntil([&] { return form.isNull(); }));
    // Already deleted, so TearDown must not delete it again.
    handle = nullptr;
}

TEST_F(HostEditor, QuickConfigFillsSnapshotsAndRebuildsOnAPick)
{
    // The test registry is needed so that the kinds codec parses KindsBlock.
    Create(&editor_test::Registry());
    ASSERT_EQ(Add(editor_test::KindsBlock()), 0);
    TECForm *f = Form();
    ECEntry *quick = handle->Collection->Root->FindNode(L":/0/Quick set");
    ASSERT_NE(quick, nullptr);
    // Selecting a node with a Quick Config shows the button and turns on the tree's custom context
    // menu.
    f->LV_EDID_tree->setCurrentItem(ECTreeWidgetView::ItemOf(quick));
    EXPECT_FALSE(f->BTN_QuickSetup->isHidden());
    EXPECT_EQ(f->LV_EDID_tree->contextMenuPolicy(), Qt::CustomContextMenu);
    const auto actions = f->QuickSetup->actions();
    // The separator comes from High being added with its new-column flag set.
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), "Low");
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), "High");

    ECRootParser *block = handle->Collection->GetParser(0);
    // The byte is written behind the editor's back; aboutToShow must snapshot the current bytes.
    block->Bytes[20] = 0x55; // a change the next snapshot takes in
    emit f->QuickSetup->aboutToShow();
    EXPECT_EQ(block->Snapshot[20], 0x55);

    // High writes 20 into byte 15; the checksum field covers Quick set, so the 128 bytes still sum
    // to 0 mod 256, and the Rethink rebuilds the child.
    actions[2]->trigger();
    EXPECT_EQ(block->Bytes[15], 20);
    uint8_t sum = 0;
    for (int i = 0; i < 128; ++i)
        sum += block->Bytes[i];
    EXPECT_EQ(sum, 0);
    QTreeWidgetItem *item = ECTreeWidgetView::ItemOf(quick);
    item->setExpanded(true);
    ASSERT_EQ(item->childCount(), 1);
    EXPECT_EQ(item->child(0)->text(0), "Value 20");
    EXPECT_EQ(f->LB_CurrentVal->text(), "Current Value = 20");

    // Other nodes have no menu.
    f->LV_EDID_tree->setCurrentItem(ECTreeWidgetView::ItemOf(handle->Collection->Root->FindNode(L":/0/Int")));
    EXPECT_TRUE(f->BTN_QuickSetup->isHidden());
    EXPECT_EQ(f->LV_EDID_tree->contextMenuPolicy(), Qt::NoContextMenu);
}

} // namespace
