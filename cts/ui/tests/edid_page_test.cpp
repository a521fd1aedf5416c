// Pendrik's EDID page in a main window connected to the simulated
// instrument: the editor's Read EDID and Write EDID buttons, the frames
// on the wire, the status lines, the boxes and the blocks in the editor;
// the wait for each block with a second press, a close and a lost link.
#include "connected_form_fixture.h"

#include "cts/ui/edid_page.h"
#include "edid/ec_host.h"
#include "edid/ec_primary.h"
#include "edid/ui/ec_form.h"
#include "edid/ui/ec_form_editor.h"

#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <chrono>

namespace {

using namespace std::chrono_literals;
using sim::Bytes;

uint8_t Checksum(const Bytes &edid, size_t at)
{
    unsigned sum = 0;
    for (size_t i = at; i < at + 127; ++i)
        sum += edid[i];
    return uint8_t(0x100 - sum % 256);
}

// The simulator's base block announcing `extensions` blocks, followed by
// that many blocks of a tag no codec knows (50h), each with its own bytes.
// Checksums are right unless asked otherwise.
Bytes SinkEdid(int extensions, bool rightChecksums = true)
{
    Bytes edid = sim::Instrument::defaultEdid();
    edid[126] = uint8_t(extensions);
    for (int b = 1; b <= extensions; ++b) {
        Bytes block(128);
        block[0] = 0x50;
        block[1] = uint8_t(b);
        for (size_t i = 2; i < 127; ++i)
            block[i] = uint8_t(i * 7 + b);
        edid.insert(edid.end(), block.begin(), block.end());
    }
    for (size_t at = 0; at < edid.size(); at += 128)
        edid[at + 127] = uint8_t(Checksum(edid, at) + (rightChecksums ? 0 : 1));
    return edid;
}

Bytes Query(int segment, int offset) { return {0x71, 0x16, uint8_t(segment), uint8_t(offset), 0x80}; }

class EdidPageTest : public ConnectedFormTest {
protected:
    void SetUp() override
    {
        StartConnected();
        ShowTab("EDID");
        page = form->EdidPage.get();
        ASSERT_NE(page->EdidEditor, nullptr);
        editor = dynamic_cast<ECFormEditor *>(page->EdidEditor->Editor.get())->Form();
    }
    // Presses a host button from the event loop (its wait runs a loop of
    // its own) and waits until the transfer has ended.
    void Press(QPushButton *button)
    {
        bool pressed = false;
        QTimer::singleShot(0, form.get(), [&] {
            button->click();
            pressed = true;
        });
        ASSERT_TRUE(WaitFor([&] { return pressed; }, 60000));
    }
    void Read() { Press(editor->BTN_ReadEDID); }
    void Write(int answer = kv::PB_Yes)
    {
        prompter.queueAnswer(answer);
        Press(editor->BTN_WriteEDID);
    }
    // Runs action once, from the event loop, as soon as condition holds.
    void When(std::function<bool()> condition, std::function<void()> action)
    {
        auto *timer = new QTimer(form.get());
        QObject::connect(timer, &QTimer::timeout, timer, [timer, condition, action] {
            if (!condition())
                return;
            timer->stop();
            timer->deleteLater();
            action();
        });
        timer->start(2);
    }
    int Count() const
    {
        int n = 0;
        while (EC_GetBlock(page->EdidEditor, n, nullptr, 0) > 0)
            ++n;
        return n;
    }
    Bytes Blocks() const
    {
        Bytes all;
        for (int b = 0; b < Count(); ++b) {
            Bytes block(128);
            EC_GetBlock(page->EdidEditor, b, block.data(), 128);
            all.insert(all.end(), block.begin(), block.end());
        }
        return all;
    }
    QStringList StatusLines() const
    {
        QStringList lines;
        for (int i = 0; i < form->LB_StatusLines->count(); ++i)
            lines << form->LB_StatusLines->item(i)->text();
        return lines;
    }
    // The head of each frame (a write without its block).
    std::vector<Bytes> Heads() const
    {
        std::vector<Bytes> heads;
        for (const Bytes &f : inst.hostFrames())
            heads.push_back(Bytes(f.begin(), f.begin() + std::min<size_t>(f.size(), 5)));
        return heads;
    }

    TEdidPage *page = nullptr;
    TECForm *editor = nullptr;
};

TEST_F(EdidPageTest, TheEditorIsEmbeddedWithBothHostButtons)
{
    EXPECT_EQ(editor->parentWidget(), form->PNL_Edid);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->BTN_ReadEDID->isVisible());
    EXPECT_TRUE(editor->BTN_WriteEDID->isVisible());
    form->PNL_Edid->resize(form->PNL_Edid->width() - 40, form->PNL_Edid->height() - 30);
    EXPECT_EQ(editor->size(), form->PNL_Edid->size());

    // Only file problems reach a box, a plain one.
    TCTSMainForm::EdidEditorNotify(form.get(), ECN_MESSAGE, ECN_MSG_ERROR, L"Error: codec");
    TCTSMainForm::EdidEditorNotify(form.get(), ECN_MESSAGE, ECN_MSG_FILE_ERROR, L"No EDID data found in x.");
    ASSERT_EQ(Boxes(), std::vector<QString> {"No EDID data found in x."});
    EXPECT_EQ(prompter.records()[0].kind, kv::PromptKind::Plain);
}

// Block b travels as segment b / 2, offset 128 for odd b; the editor gets
// every block, the one of a tag no codec knows included.
TEST_F(EdidPageTest, ReadFollowsTheExtensionCount)
{
    inst.setEdid(SinkEdid(2));
    Read();
    EXPECT_EQ(inst.hostFrames(), (std::vector<Bytes> {Query(0, 0), Query(0, 128), Query(1, 0)}));
    EXPECT_EQ(StatusLines(), (QStringList {"> Read E-EDID Block #0", "> Read E-EDID Block #0 -2",
                                           "> Read E-EDID Block #1", "> Read E-EDID Block #2"}));
    EXPECT_EQ(Blocks(), SinkEdid(2));
    EXPECT_TRUE(Boxes().empty());

    // A base block alone ends the read without a message; the old blocks go.
    inst.setEdid(SinkEdid(0));
    inst.clearTranscript();
    form->LB_StatusLines->clear();
    Read();
    EXPECT_EQ(inst.hostFrames(), std::vector<Bytes> {Query(0, 0)});
    EXPECT_EQ(StatusLines(), (QStringList {"> Read E-EDID Block #0", "> Read E-EDID Block #0 -0"}));
    EXPECT_EQ(Blocks(), SinkEdid(0));
    EXPECT_TRUE(Boxes().empty());

    // A block 0 no codec knows is kept, and its byte 126 still counts.
    Bytes unknown = SinkEdid(2);
    unknown.erase(unknown.begin(), unknown.begin() + 128);
    unknown[126] = 1;
    unknown[127] = Checksum(unknown, 0);
    inst.setEdid(unknown);
    inst.clearTranscript();
    Read();
    EXPECT_EQ(inst.hostFrames(), (std::vector<Bytes> {Query(0, 0), Query(0, 128)}));
    EXPECT_EQ(Blocks(), unknown);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(EdidPageTest, AnExtensionCountOf255ReadsUpToBlock255)
{
    inst.setEdid(SinkEdid(255));
    Read();
    ASSERT_EQ(inst.hostFrameCount(), 256u);
    EXPECT_EQ(inst.hostFrames().back(), Query(127, 128));
    EXPECT_EQ(Count(), 256);
    EXPECT_TRUE(Boxes().empty());
}

// Read, then write back: the block of tag 50h byte for byte, the wrong
// checksums put right on entry.
TEST_F(EdidPageTest, WriteSendsEachBlockAfterThePreviousOneWasAcknowledged)
{
    inst.setEdid(SinkEdid(2, false));
    Read();
    inst.setEdid(Bytes(128, 0));
    inst.clearTranscript();
    form->LB_StatusLines->clear();
    // The form is disabled while a write waits.
    inst.addFault(sim::Cmd::CMD_WRITE_EDID, sim::Fault::delay(200));
    bool enabledDuringWrite = true;
    When([this] { return inst.commandCount(sim::Cmd::CMD_WRITE_EDID) == 1; },
         [&] { enabledDuringWrite = form->isEnabled(); });
    Write();
    EXPECT_FALSE(enabledDuringWrite);
    const auto questions = prompter.recordsOf(kv::PromptKind::Question);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, "This operation will over-write the E-EDID in the attached SINK device.\r\n"
                                 "The existing data will be lost.\r\n\r\nWrite E-EDID?");
    EXPECT_EQ(Heads(), (std::vector<Bytes> {{0x71, 0x17, 0, 0, 0x80}, {0x71, 0x17, 0, 0x80, 0x80},
                                            {0x71, 0x17, 1, 0, 0x80}}));
    EXPECT_EQ(inst.hostFrames()[0].size(), 133u);
    EXPECT_EQ(inst.edid(), SinkEdid(2));
    EXPECT_EQ(StatusLines(), (QStringList {"> Write E-EDID Block #0", "> Write E-EDID Block #1",
                                           "> Write E-EDID Block #2"}));
    const auto infos = prompter.recordsOf(kv::PromptKind::Info);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].text, "Completed succesfully");
    EXPECT_TRUE(form->isEnabled());

    // Answered No: nothing goes out.
    inst.clearTranscript();
    Write(kv::PB_No);
    Pump(100);
    EXPECT_EQ(inst.hostFrameCount(), 0u);
}

// The second block fails: no further block, the box, the blocks so far.
TEST_F(EdidPageTest, AFailedBlockEndsTheTransfer)
{
    struct Case {
        sim::Cmd cmd;
        sim::Fault fault;
        const char *box;
        int blocks; // in the editor afterwards
    } cases[] = {
        {sim::Cmd::QUERY_EDID, sim::Fault::nack(), "Request refused", 1},
        {sim::Cmd::QUERY_EDID, sim::Fault::wrongCode(), "Read failed", 1},
        {sim::Cmd::CMD_WRITE_EDID, sim::Fault::nack(), "Request refused", 3},
        {sim::Cmd::CMD_WRITE_EDID, sim::Fault::silence(), "Write failed", 3},
    };
    for (const Case &c : cases) {
        const bool write = c.cmd == sim::Cmd::CMD_WRITE_EDID;
        inst.setEdid(SinkEdid(2));
        if (write)
            Read();
        prompter.clear();
        inst.clearTranscript();
        inst.addFault(c.cmd, c.fault, 2);
        if (write)
            Write();
        else
            Read();
        EXPECT_EQ(inst.hostFrameCount(), 2u) << c.box;
        EXPECT_EQ(Count(), c.blocks) << c.box;
        const auto errors = prompter.recordsOf(kv::PromptKind::Error);
        ASSERT_EQ(errors.size(), 1u) << c.box;
        EXPECT_EQ(errors[0].text, c.box);
        EXPECT_TRUE(form->isEnabled());
    }
}

TEST_F(EdidPageTest, AnEmptyWriteAndTransfersWithoutALinkSendNothing)
{
    EC_ClearBlocks(page->EdidEditor);
    Write();
    EXPECT_EQ(Boxes(), std::vector<QString> {"No EDID data to write."});
    EXPECT_EQ(prompter.recordsOf(kv::PromptKind::Error).size(), 1u);

    inst.setEdid(SinkEdid(1));
    Read();
    Disconnect();
    prompter.clear();
    inst.clearTranscript();
    Read();
    Write();
    EXPECT_EQ(Count(), 2);
    EXPECT_TRUE(Boxes().empty());
    Pump(100);
    EXPECT_EQ(inst.hostFrameCount(), 0u);
}

// While a block waits: a second Read sends nothing and the window refuses
// to close; afterwards the read has completed and the window closes.
TEST_F(EdidPageTest, DuringTheWaitASecondReadAndACloseAreRefused)
{
    inst.setEdid(SinkEdid(1));
    inst.addFault(sim::Cmd::QUERY_EDID, sim::Fault::delay(400));
    bool closed = true;
    bool enabled = false;
    When([this] { return inst.commandCount(sim::Cmd::QUERY_EDID) == 1; },
         [&] {
             enabled = form->isEnabled() && editor->isEnabled();
             editor->BTN_ReadEDID->click();
             closed = form->close();
         });
    Read();
    EXPECT_TRUE(enabled);
    EXPECT_FALSE(closed);
    EXPECT_EQ(inst.hostFrames(), (std::vector<Bytes> {Query(0, 0), Query(0, 128)}));
    EXPECT_EQ(Count(), 2);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(form->close());
}

// Disconnect while block 1 waits: the wait ends as failed, block 0 stays,
// the editor is usable, and the window closes.
TEST_F(EdidPageTest, DisconnectDuringTheWaitEndsItAndKeepsTheBlocksRead)
{
    inst.setEdid(SinkEdid(2));
    inst.addFault(sim::Cmd::QUERY_EDID, sim::Fault::delay(2000), 2);
    When([this] { return inst.commandCount(sim::Cmd::QUERY_EDID) == 2; }, [this] { Disconnect(); });
    Read();
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Boxes(), std::vector<QString> {"Read failed"});
    EXPECT_TRUE(editor->isEnabled());
    EXPECT_FALSE(page->TransferActive());
    Pump(2200);
    EXPECT_EQ(Count(), 1);
    EXPECT_TRUE(form->close());
}

// A link busy with another request answers at once: the read ends
// without a wait and without a frame.
TEST_F(EdidPageTest, ABusyLinkFailsTheReadAtOnce)
{
    inst.addFault(sim::Cmd::QUERY_LINK_STATUS, sim::Fault::delay(500));
    form->BTN_UpdateLinkTrainingClick();
    Read();
    EXPECT_EQ(Boxes(), std::vector<QString> {"Read failed"});
    EXPECT_EQ(inst.commandCount(sim::Cmd::QUERY_EDID), 0u);
    EXPECT_EQ(Count(), 0);
}

} // namespace
