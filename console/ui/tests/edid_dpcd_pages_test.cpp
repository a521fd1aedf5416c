// Solvard's EDID and DPCD pages against the simulated instrument: the
// editor's Write and Read EDID buttons as block commands, the DPCD page's
// chunked reads, Write Changes with its read-back, and the boxes of the
// failures.
#include "console/ui/tests/solvard_fixture.h"

#include "console/ui/edid_page.h"
#include "dpcd/ui/dpcd_page.h"
#include "dpcd/ui/hex_edit.h"
#include "edid/ec_host.h"
#include "edid/ec_primary.h"
#include "edid/ui/ec_form.h"
#include "edid/ui/ec_form_editor.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

using Bytes = sim::Bytes;

// The box text that each EDID button shows when no instrument is connected.
const char kNoConnection[] = "No device connection.\nPlease select a COM port to connect to a source device.";

// A block of the given tag: not all zero, checksum left wrong on purpose.
Bytes Block(uint8_t tag, uint8_t fill)
{
    // Byte 127 is the checksum byte that WithChecksum overwrites. Tests compare against that
    // corrected copy to show the checksum was fixed on the way.
    Bytes b(128, fill);
    b[0] = tag;
    b[127] = 0x55;
    return b;
}

// The base block of the simulator with byte 126 set.
Bytes BaseBlock(uint8_t extensions)
{
    // Keeps only the first 128 bytes of the simulator's EDID. Byte 126 is where the extension
    // count is read from.
    Bytes b = sim::Instrument::defaultEdid();
    b.resize(128);
    b[126] = extensions;
    return b;
}

Bytes WithChecksum(Bytes b)
{
    // Each whole 128-byte block gets byte 127 set so the block sums to 0 mod 256. If the first 127
    // bytes sum to 0x30, byte 127 becomes 0xD0. A trailing partial block is left as is.
    for (size_t at = 0; at + 128 <= b.size(); at += 128) {
        uint8_t sum = 0;
        for (size_t i = at; i < at + 127; ++i)
            sum = static_cast<uint8_t>(sum + b[i]);
        // When the sum is 0, 0x100 truncates to 0 in the cast.
        b[at + 127] = static_cast<uint8_t>(0x100 - sum);
    }
    return b;
}

// Blocks as the library holds them: the base block's extension count
// follows the blocks held, every checksum corrected.
Bytes Held(Bytes b)
{
    // Three blocks give an extension count of 384 / 128 − 1 = 2.
    b[126] = static_cast<uint8_t>(b.size() / 128 - 1);
    return WithChecksum(b);
}

Bytes Concat(std::initializer_list<Bytes> blocks)
{
    Bytes out;
    for (const Bytes &b : blocks)
        out.insert(out.end(), b.begin(), b.end());
    return out;
}

// SetUp installs the editor factory, so the EDID page builds an ECFormEditor that EditorForm can
// cast to. TearDown destroys the form before clearing the factory.
class SolvardPagesTest : public SolvardTest {
protected:
    void SetUp() override { ECInstallEditorFactory(prompter); }
    // The form goes first: its EDID page still holds an editor made by the factory.
    void TearDown() override
    {
        form.reset();
        ECSetEditorFactory({});
    }

    // Connected to inst, with the start-up's frames cleared.
    void Connect()
    {
        // Connect clears the transcript, the prompts and the log, so each test's checks see only
        // its own traffic.
        Offer({{"Simulated instrument", &inst}});
        Create();
        ASSERT_TRUE(form->Connected);
        inst.clearTranscript();
        prompter.clear();
        form->lbTextOut->clear();
    }

    ECPrimary *Editor() const { return form->EdidPage->EdidEditor; }
    // The dynamic_cast relies on the factory installed in SetUp having produced an ECFormEditor.
    TECForm *EditorForm() const { return dynamic_cast<ECFormEditor *>(Editor()->Editor.get())->Form(); }
    int BlockCount() const
    {
        int n = 0;
        // Counts blocks from 0 until EC_GetBlock returns 0 or less.
        while (EC_GetBlock(Editor(), n, nullptr, 0) > 0)
            ++n;
        return n;
    }
    Bytes EditorBytes() const
    {
        Bytes out;
        for (int i = 0; i < BlockCount(); ++i) {
            Bytes b(128);
            EC_GetBlock(Editor(), i, b.data(), 128);
            out.insert(out.end(), b.begin(), b.end());
        }
        return out;
    }
    void Load(const Bytes &blocks)
    {
        EC_ClearBlocks(Editor());
        for (size_t at = 0; at < blocks.size(); at += 128)
            ASSERT_GE(EC_AddBlock(Editor(), blocks.data() + at, 128), 0);
    }
    // The typed commands the instrument got with the given code.
    std::vector<Bytes> Frames(uint8_t code) const
    {
        std::vector<Bytes> out;
        // Keeps frames whose first byte is 0x71 and whose second is the code. The tests use 0x17
        // for EDID writes, 0x16 for EDID reads, and 0x41 and 0x42 for DPCD block reads and writes.
        for (const Bytes &f : inst.hostFrames())
            if (f.size() >= 2 && f[0] == 0x71 && f[1] == code)
                out.push_back(f);
        return out;
    }
    QStringList Log() const
    {
        QStringList lines;
        for (int i = 0; i < form->lbTextOut->count(); ++i)
            lines << form->lbTextOut->item(i)->text();
        return lines;
    }
    QStringList Boxes(kv::PromptKind kind) const
    {
        QStringList texts;
        for (const auto &r : prompter.recordsOf(kind))
            texts << r.text;
        return texts;
    }
    DpcdPage &Dpcd() const { return *form->DpcdPageWidget; }
    Bytes ShownA() const { return Dpcd().DpcdViewA->Model().CurrentData; }

    sim::Instrument inst;
};

TEST_F(SolvardPagesTest, EditorIsEmbeddedWithItsWriteAndReadButtons)
{
    Create();
    ASSERT_NE(Editor(), nullptr);
    TECForm *f = EditorForm();
    EXPECT_EQ(f->parentWidget(), form->pnlEDIDContainer);
    EXPECT_FALSE(f->BTN_WriteEDID->isHidden());
    EXPECT_FALSE(f->BTN_ReadEDID->isHidden());
    EXPECT_EQ(BlockCount(), 0);
    // The window's end deletes the editor with it.
    QPointer<TECForm> window = f;
    form.reset();
    EXPECT_TRUE(window.isNull());
}

// Each write frame carries a segment, an offset and a length of 128, then the block with its
// checksum corrected. Two blocks fit in a segment, so the third block goes to segment 1, offset 0.
TEST_F(SolvardPagesTest, WritingThreeBlocksGoesToTheirSegmentsAndOffsets)
{
    Connect();
    const Bytes blocks = Concat({BaseBlock(2), Block(0x50, 0x11), Block(0x50, 0x22)});
    Load(blocks);
    prompter.queueAnswer(kv::PB_Ok);
    EditorForm()->BTN_WriteEDID->click();

    const auto questions = prompter.recordsOf(kv::PromptKind::Warning);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].title, "Warning");
    EXPECT_EQ(questions[0].text, "EDID data is to be written to the device. Do you want to continue?");
    EXPECT_EQ(questions[0].buttons, kv::PB_Ok | kv::PB_Cancel);

    const auto frames = Frames(0x17);
    ASSERT_EQ(frames.size(), 3u);
    const Bytes expected = WithChecksum(blocks);
    // Segment and offset for blocks 0, 1 and 2.
    const uint8_t places[3][2] = {{0, 0}, {0, 128}, {1, 0}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // 2 bytes of header, 3 bytes of place and length, then 128 bytes of data.
        ASSERT_EQ(frames[i].size(), 2u + 3u + 128u);
        EXPECT_EQ(frames[i][2], places[i][0]);
        EXPECT_EQ(frames[i][3], places[i][1]);
        EXPECT_EQ(frames[i][4], 128);
        EXPECT_TRUE(std::equal(frames[i].begin() + 5, frames[i].end(), expected.begin() + 128 * i));
    }
    EXPECT_EQ(Log(), (QStringList {"Writing EDID block #0", "Writing EDID block #1", "Writing EDID block #2",
                                   "EDID write finished."}));
    EXPECT_EQ(inst.edid(), expected);
}

TEST_F(SolvardPagesTest, AFailedBlockWriteStopsAtOnce)
{
    Connect();
    Load(Concat({BaseBlock(2), Block(0x50, 0x11), Block(0x50, 0x22)}));
    // With the fault given 2, two write frames appear and no third. The log has two "Writing"
    // lines and no closing line.
    inst.addFault(sim::Cmd::CMD_WRITE_EDID, sim::Fault::nack(), 2);
    prompter.queueAnswer(kv::PB_Ok);
    EditorForm()->BTN_WriteEDID->click();
    EXPECT_EQ(Frames(0x17).size(), 2u);
    const QStringList log = Log();
    EXPECT_EQ(log.filter("Writing EDID block #").size(), 2);
    EXPECT_FALSE(log.contains("EDID write finished."));
}

TEST_F(SolvardPagesTest, ReadFollowsTheExtensionCount)
{
    // The sink's extension count decides how many reads go out. With 1, two reads are made and 2
    // blocks kept; with 0, one read and 1 block. With 3 but only three blocks stored, four reads
    // go out and 3 blocks are kept, and Held rewrites the count to 2.
    const struct {
        uint8_t extensions;
        size_t stored; // blocks the sink answers
        std::vector<Bytes> reads;
        int kept;
    } cases[] = {
        {1, 2, {{0x71, 0x16, 0, 0, 128}, {0x71, 0x16, 0, 128, 128}}, 2},
        {0, 2, {{0x71, 0x16, 0, 0, 128}}, 1},
        // Asks for more than it answers: the third read is refused, what
        // came before stays.
        {3, 3, {{0x71, 0x16, 0, 0, 128}, {0x71, 0x16, 0, 128, 128}, {0x71, 0x16, 1, 0, 128}, {0x71, 0x16, 1, 128, 128}}, 3},
    };
    Connect();
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.extensions));
        Bytes store = BaseBlock(c.extensions);
        for (size_t i = 1; i < c.stored; ++i)
            store = Concat({store, Block(0x50, static_cast<uint8_t>(i))});
        inst.setEdid(store);
        // The editor is preloaded with four blocks so each case shows the read replacing them
        // rather than adding to them.
        Load(Concat({BaseBlock(0), Block(0x50, 0x77), Block(0x50, 0x78), Block(0x50, 0x79)}));
        inst.clearTranscript();
        prompter.clear();
        form->lbTextOut->clear();
        prompter.queueAnswer(kv::PB_Ok);
        EditorForm()->BTN_ReadEDID->click();

        const auto questions = prompter.recordsOf(kv::PromptKind::Warning);
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].text, "EDID read will replace existing data. Do you want to proceed?");
        EXPECT_EQ(Frames(0x16), c.reads);
        EXPECT_EQ(BlockCount(), c.kept);
        // Kept blocks appear as Held makes them: base extension count equal to blocks kept minus
        // one, every checksum corrected.
        EXPECT_EQ(EditorBytes(), Held(Bytes(store.begin(), store.begin() + 128 * c.kept)));
        // No closing line; only the command layer's reason for a refusal.
        for (const QString &line : Log())
            EXPECT_FALSE(line.contains("EDID")) << line.toStdString();
    }
}

// The all-zero second block is refused by the library, yet the third block is still read. Held
// then sets the base block's count to 1.
TEST_F(SolvardPagesTest, ABlockTheLibraryRefusesIsLeftOutAndTheReadGoesOn)
{
    Connect();
    inst.setEdid(Concat({BaseBlock(2), Bytes(128, 0), Block(0x50, 0x33)}));
    prompter.queueAnswer(kv::PB_Ok);
    EditorForm()->BTN_ReadEDID->click();
    EXPECT_EQ(Frames(0x16).size(), 3u);
    // The editor holds only the base block and the third block, in that order.
    EXPECT_EQ(EditorBytes(), Held(Concat({BaseBlock(2), Block(0x50, 0x33)})));
}

// The empty editor, the cancelled questions and the disconnected form each send nothing to the
// instrument.
TEST_F(SolvardPagesTest, EmptyEditorCancelAndNoConnectionSendNothing)
{
    Connect();
    // Write with an empty editor.
    EditorForm()->BTN_WriteEDID->click();
    ASSERT_EQ(prompter.records().size(), 1u);
    EXPECT_EQ(prompter.records()[0].kind, kv::PromptKind::Error);
    EXPECT_EQ(prompter.records()[0].title, "Error");
    EXPECT_EQ(prompter.records()[0].text, "No EDID data to write.");

    // Cancel on either question.
    const Bytes blocks = Concat({BaseBlock(1), Block(0x50, 0x44)});
    Load(blocks);
    prompter.queueAnswer(kv::PB_Cancel);
    EditorForm()->BTN_WriteEDID->click();
    prompter.queueAnswer(kv::PB_Cancel);
    EditorForm()->BTN_ReadEDID->click();
    EXPECT_TRUE(inst.hostFrames().empty());
    EXPECT_EQ(EditorBytes(), WithChecksum(blocks));
    EXPECT_TRUE(Log().isEmpty());

    // Not connected: the connection box, nothing else.
    form.reset();
    prompter.clear();
    // An empty port list gives Create nothing to connect to.
    ports_.set(QByteArray());
    Create();
    ASSERT_FALSE(form->Connected);
    Load(blocks);
    EditorForm()->BTN_WriteEDID->click();
    EditorForm()->BTN_ReadEDID->click();
    EXPECT_EQ(Boxes(kv::PromptKind::Error), (QStringList {kNoConnection, kNoConnection}));
    EXPECT_TRUE(prompter.recordsOf(kv::PromptKind::Warning).empty());
    // The blocks loaded just before are still there, since neither button reached the instrument.
    EXPECT_EQ(BlockCount(), 2);
}

// The original file is expected to carry valid checksums: the corrected read must equal it byte
// for byte.
TEST_F(SolvardPagesTest, CorpusEdidReadIntoTheEditorAndWrittenBack)
{
    // Seven blocks over four segments: base, CEA-861 and DisplayID.
    QFile file(QStringLiteral(KV_EDID_CORPUS_DIR "/edid-decode-data/apple-xdr-6k-tile0.bin"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray raw = file.readAll();
    const Bytes original(raw.begin(), raw.end());
    ASSERT_EQ(original.size(), 7u * 128u);
    ASSERT_EQ(original[126], 6);

    Connect();
    // A sink with one wrong checksum: what comes back is corrected.
    Bytes stored = original;
    // Flips bits in block 2's checksum byte only.
    stored[2 * 128 + 127] ^= 0x5A;
    inst.setEdid(stored);
    prompter.queueAnswer(kv::PB_Ok);
    EditorForm()->BTN_ReadEDID->click();
    ASSERT_EQ(BlockCount(), 7);
    EXPECT_EQ(EditorBytes(), original);

    // The sink is cut to a single base block, so the final comparison shows that all seven blocks
    // were written back.
    inst.setEdid(BaseBlock(0));
    prompter.queueAnswer(kv::PB_Ok);
    EditorForm()->BTN_WriteEDID->click();
    EXPECT_EQ(Log().last(), "EDID write finished.");
    EXPECT_EQ(inst.edid(), original);
}

TEST_F(SolvardPagesTest, DpcdStartsOnTheDetailedDecoderAtBase256)
{
    Create();
    EXPECT_EQ(Dpcd().parentWidget(), form->tbsVarious);
    EXPECT_EQ(Dpcd().CB_DPCD_DecoderMode->currentText(), "1.2 + DETAILED_CAP_INFO_AVAIL = 1");
    EXPECT_EQ(Dpcd().DpcdViewA->BaseAddress(), 256);
    EXPECT_EQ(Dpcd().DpcdViewB->BaseAddress(), 256);
    for (const DpcdRange *r : {&Dpcd().DpcdRangeA, &Dpcd().DpcdRangeB}) {
        EXPECT_EQ(r->Start, 0);
        EXPECT_EQ(r->Length, 16);
    }
}

// A connected start-up reads 16 bytes from address 0 into both views and sets view A's base
// address to 0, with no error boxes.
TEST_F(SolvardPagesTest, ConnectedStartUpFillsBothSides)
{
    inst.setDpcd(0, {0x12, 0x0A, 0x84});
    Offer({{"Simulated instrument", &inst}});
    Create();
    EXPECT_EQ(Dpcd().DpcdViewA->Model().CurrentData, inst.dpcd(0, 16));
    EXPECT_EQ(Dpcd().DpcdViewB->Model().CurrentData, inst.dpcd(0, 16));
    EXPECT_EQ(Dpcd().DpcdViewA->BaseAddress(), 0);
    EXPECT_TRUE(Errors().empty());
}

// 0x24 (36) bytes are read in chunks of at most 16: 16 at 0x200, 16 at 0x210 and 4 at 0x220. Each
// frame carries the low address byte, then the high, then 0 and the length.
TEST_F(SolvardPagesTest, DpcdReadsInChunksAndKeepsWhatCameBeforeAFailure)
{
    Connect();
    Bytes memory(0x24);
    for (size_t i = 0; i < memory.size(); ++i)
        memory[i] = static_cast<uint8_t>(0xA0 + i);
    inst.setDpcd(0x200, memory);
    Dpcd().DpcdRangeA.Start = 0x200;
    Dpcd().DpcdRangeA.Length = 0x24;
    Dpcd().BTN_DPCD_RefreshA->click();
    // One frame per chunk: addresses 0x200, 0x210 and 0x220 with lengths 16, 16 and 4.
    EXPECT_EQ(Frames(0x41), (std::vector<Bytes> {{0x71, 0x41, 0x00, 0x02, 0, 16},
                                                 {0x71, 0x41, 0x10, 0x02, 0, 16},
                                                 {0x71, 0x41, 0x20, 0x02, 0, 4}}));
    EXPECT_EQ(ShownA(), memory);
    EXPECT_EQ(Dpcd().DpcdRangeA.BytesDone, 0x24);
    EXPECT_TRUE(prompter.records().empty());

    // Refusing the second chunk leaves the first 16 bytes shown and raises one read-failure box.
    // The button is enabled again afterwards.
    inst.addFault(sim::Cmd::CMD_DPCD_BLOCK_READ, sim::Fault::nack(), 2);
    Dpcd().BTN_DPCD_RefreshA->click();
    EXPECT_EQ(ShownA(), Bytes(memory.begin(), memory.begin() + 16));
    EXPECT_EQ(Boxes(kv::PromptKind::Error), QStringList {"Failed to read DPCD data."});
    EXPECT_TRUE(Dpcd().BTN_DPCD_RefreshA->isEnabled());

    // A length of 0 reads nothing.
    inst.clearTranscript();
    // With a length of 0 no frame goes out and the view is emptied.
    Dpcd().DpcdRangeA.Length = 0;
    Dpcd().BTN_DPCD_RefreshA->click();
    EXPECT_TRUE(Frames(0x41).empty());
    EXPECT_TRUE(ShownA().empty());
}

// A quick click right behind the typing (press and release back to back,
// before anything queued runs) reads the range the fields show.
TEST_F(SolvardPagesTest, AQuickClickAfterTypingReadsTheTypedRange)
{
    Connect();
    inst.setDpcd(0x200, {0xA0, 0xA1, 0xA2, 0xA3});
    form->pgMain->setCurrentWidget(form->tbsVarious);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Focus is given a moment to land before each field's text is selected and replaced: "200" in
    // the start field, "4" in the end field.
    for (auto [edit, text] : {std::pair {Dpcd().ED_DPCD_RangeStartA, "200"}, {Dpcd().ED_DPCD_RangeEndA, "4"}}) {
        edit->setFocus();
        kvtest::pumpFor(10);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    QTest::mouseClick(Dpcd().BTN_DPCD_RefreshA, Qt::LeftButton);
    // The click may only queue work, so events are pumped until the read frame appears.
    ASSERT_TRUE(kvtest::pumpUntil([&] { return !Frames(0x41).empty(); }));
    EXPECT_EQ(Frames(0x41), (std::vector<Bytes> {{0x71, 0x41, 0x00, 0x02, 0, 4}}));
    EXPECT_EQ(ShownA(), (Bytes {0xA0, 0xA1, 0xA2, 0xA3}));
}

TEST_F(SolvardPagesTest, WriteChangesWritesTheEditAndAlwaysReadsBack)
{
    Connect();
    // Sixteen known bytes at 0x100 give the view a range to edit.
    inst.setDpcd(0x100, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    Dpcd().DpcdRangeA.Start = 0x100;
    Dpcd().BTN_DPCD_RefreshA->click();
    inst.clearTranscript();

    // Nothing edited: only the read-back.
    Dpcd().BTN_DPCD_WriteA->click();
    EXPECT_TRUE(Frames(0x42).empty());
    EXPECT_EQ(Frames(0x41).size(), 1u);

    // One edited byte goes out as a block write, reaches the memory and
    // reads back unmarked.
    inst.clearTranscript();
    // Home followed by two Right presses puts the cursor on byte 1, and typing "ab" there marks
    // that byte as edited.
    Dpcd().DpcdViewA->setFocus();
    QTest::keyClick(Dpcd().DpcdViewA, Qt::Key_Home);
    QTest::keyClick(Dpcd().DpcdViewA, Qt::Key_Right);
    QTest::keyClick(Dpcd().DpcdViewA, Qt::Key_Right);
    QTest::keyClicks(Dpcd().DpcdViewA, "ab");
    ASSERT_TRUE(Dpcd().DpcdViewA->Model().IsEdited(1));
    Dpcd().BTN_DPCD_WriteA->click();
    // The frame carries address 0x101 (low byte, then high), then 0, a length of 1 and the data
    // 0xAB.
    EXPECT_EQ(Frames(0x42), (std::vector<Bytes> {{0x71, 0x42, 0x01, 0x01, 0, 1, 0xAB}}));
    EXPECT_EQ(inst.dpcdByte(0x101), 0xAB);
    EXPECT_EQ(Frames(0x41).size(), 1u);
    EXPECT_EQ(ShownA()[1], 0xAB);
    EXPECT_FALSE(Dpcd().DpcdViewA->Model().IsEdited(1));

    // A refused write: its box, no further write, the read-back all the same.
    inst.clearTranscript();
    QTest::keyClick(Dpcd().DpcdViewA, Qt::Key_Home);
    QTest::keyClicks(Dpcd().DpcdViewA, "ee");
    // The refused write leaves byte 0x100 at 1; its box is shown and the read-back is still made.
    inst.addFault(sim::Cmd::CMD_DPCD_BLOCK_WRITE, sim::Fault::nack());
    Dpcd().BTN_DPCD_WriteA->click();
    EXPECT_EQ(Boxes(kv::PromptKind::Error), QStringList {"Failed to write DPCD data."});
    EXPECT_EQ(Frames(0x42).size(), 1u);
    EXPECT_EQ(Frames(0x41).size(), 1u);
    EXPECT_EQ(inst.dpcdByte(0x100), 1);
}

// A silent reply ends the read after its first frame and shows the read-failure box, leaving view
// B empty.
TEST_F(SolvardPagesTest, ASilentInstrumentEndsTheReadWithItsBox)
{
    Connect();
    inst.addFault(sim::Cmd::CMD_DPCD_BLOCK_READ, sim::Fault::silence());
    Dpcd().BTN_DPCD_RefreshB->click();
    EXPECT_EQ(Frames(0x41).size(), 1u);
    EXPECT_EQ(Boxes(kv::PromptKind::Error), QStringList {"Failed to read DPCD data."});
    EXPECT_TRUE(Dpcd().DpcdViewB->Model().CurrentData.empty());
}

// Without a port, each read shows the port box followed by the read-failure box, and both buttons
// stay enabled.
TEST_F(SolvardPagesTest, WithoutAPortEachReadShowsTwoBoxes)
{
    Create();
    ASSERT_FALSE(form->Connected);
    Dpcd().BTN_DPCD_RefreshA->click();
    EXPECT_EQ(Boxes(kv::PromptKind::Error),
              (QStringList {"Communication port not set.", "Failed to read DPCD data."}));
    EXPECT_TRUE(Dpcd().BTN_DPCD_RefreshA->isEnabled());
    EXPECT_TRUE(Dpcd().BTN_DPCD_WriteA->isEnabled());
}

} // namespace
