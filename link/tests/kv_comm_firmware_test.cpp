// The firmware download end to end against the simulated instrument's boot
// loader, with a synthetic RAM loader.
#include "link/boot_loader.h"
#include "link/tests/hex_text.h"
#include "link/tests/link_test_support.h"
#include "sim/instrument.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>

using namespace linktest;

namespace {
using Image = std::vector<std::pair<uint32_t, Bytes>>;

Bytes Pattern(size_t n, uint8_t seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(seed + i * 13 + (i >> 8));
    return b;
}

// RAM loader: 260 bytes (chunks 250 + 10) and a last segment of 300 bytes
// (250 + 50). Firmware: 1200 bytes at 0x10000 (blocks 500, 500, 200) and
// 100 bytes at 0x20000.
const Image kLoader = {{0x4000, Pattern(260, 1)}, {0x5000, Pattern(300, 2)}};
const Image kFirmware = {{0x10000, Pattern(1200, 3)}, {0x20000, Pattern(100, 4)}};

struct Download {
    std::vector<int> statuses;
    bool allOnGui = true;
    std::vector<int> begin;
    std::vector<int> progress;
    std::vector<std::string> boxes;
};

class FirmwareDownload : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        loaderPath = Write("ramloader.hex", hextext::File(kLoader));
        firmwarePath = Write("firmware.hex", hextext::File(kFirmware));
        comm = std::make_unique<KV_Comm>(COMM_MODE_SERIAL, QString::fromStdString(inst.devicePath()), 1280);
        ASSERT_TRUE(inst.waitForClientOpen(true, 2s));
        comm->FindLoader = [p = loaderPath] { return std::filesystem::path(p); };
        comm->OnMessage = [this](const std::string &text) { messages.push_back(text); };
        comm->OnMessageBox = [this](const std::string &text) { d.boxes.push_back(text); };
        comm->OnProgressBegin = [this](int total) { d.begin.push_back(total); };
        comm->OnProgress = [this](int done) { d.progress.push_back(done); };
    }
    std::string Write(const std::string &name, const std::string &text)
    {
        const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    void Start(const std::string &path)
    {
        d = Download {};
        messages.clear();
        comm->StartFirmwareUpdate(path, "", [this](int status) {
            d.statuses.push_back(status);
            d.allOnGui = d.allOnGui && onGuiThread();
        });
    }
    bool Wait(std::chrono::milliseconds limit = 10s)
    {
        bool ended = pumpUntil([this] { return !d.statuses.empty(); }, limit);
        pumpFor(30ms); // a second completion would show here
        return ended;
    }
    // The raw flash blocks the instrument received, in order.
    std::vector<Bytes> FlashBlocks() const
    {
        std::vector<Bytes> blocks;
        for (const auto &e : inst.transcript())
            if (e.dir == sim::Direction::FromHost && e.kind == sim::TranscriptEntry::Kind::Raw)
                blocks.push_back(e.bytes);
        return blocks;
    }
    std::optional<sim::TranscriptEntry> FirstFrame(const Bytes &frame) const
    {
        for (const auto &e : inst.transcript())
            if (e.dir == sim::Direction::FromHost && e.kind == sim::TranscriptEntry::Kind::Frame && e.bytes == frame)
                return e;
        return std::nullopt;
    }

    sim::Instrument inst;
    QTemporaryDir dir;
    std::string loaderPath;
    std::string firmwarePath;
    std::unique_ptr<KV_Comm> comm;
    std::vector<std::string> messages;
    Download d;
};

std::vector<sim::MemoryImage::Segment> Segments(const Image &image, uint32_t addressMask = 0xFFFFFFFF)
{
    std::vector<sim::MemoryImage::Segment> out;
    for (const auto &[address, bytes] : image)
        out.push_back({address & addressMask, bytes});
    return out;
}

Bytes RamWrite(uint16_t address, const Bytes &segment, size_t from, size_t n)
{
    Bytes p = {0x13, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
    p.insert(p.end(), segment.begin() + from, segment.begin() + from + n);
    return p;
}
} // namespace

TEST_F(FirmwareDownload, WritesLoaderAndFirmware)
{
    comm->ShowPrintPackets = true;
    inst.addTextOn(sim::Cmd::BOOT_ERASE, "Erasing %d", 3);
    // Keeps the link in the flash for a while.
    inst.addFault(sim::Cmd::BOOT_FLASH_WRITE, sim::Fault::delay(300), 2);
    Start(firmwarePath);

    // The link is busy for every other request until the download has
    // ended: at its start and while the flash is written.
    char version[3];
    const auto requestNow = [&] {
        std::vector<int> busy;
        comm->QueryFirmwareVersion(version, [&](int s) { busy.push_back(s); });
        comm->StartFirmwareUpdate(firmwarePath, "", [&](int s) { busy.push_back(s); });
        return busy;
    };
    EXPECT_EQ(requestNow(), (std::vector<int> {COMM_BUSY, COMM_BUSY}));
    ASSERT_TRUE(pumpUntil([&] { return inst.commandCount(sim::Cmd::BOOT_FLASH_WRITE) >= 2; }, 10s));
    EXPECT_EQ(requestNow(), (std::vector<int> {COMM_BUSY, COMM_BUSY}));

    ASSERT_TRUE(Wait());
    EXPECT_EQ(d.statuses, std::vector<int> {COMM_OK});
    EXPECT_TRUE(d.allOnGui);
    EXPECT_TRUE(d.boxes.empty());

    const Bytes &r0 = kLoader[0].second, &r1 = kLoader[1].second;
    EXPECT_EQ(inst.hostFrames(), (std::vector<Bytes> {
                                     {0x09},
                                     {0x20, 0x00},
                                     RamWrite(0x4000, r0, 0, 250),
                                     RamWrite(0x40FA, r0, 250, 10),
                                     RamWrite(0x5000, r1, 0, 250),
                                     RamWrite(0x50FA, r1, 250, 50),
                                     {0x1D, 0x05, 0x00},
                                     {0x19, 0xFF, 0xFF},
                                     {0x10},
                                     {0x10},
                                     {0x10},
                                     {0x10},
                                 }));
    // The fixed steps as they go on the wire.
    for (const Bytes &frame : std::vector<Bytes> {{0x03, 0x09, 0xF4},
                                                 {0x04, 0x20, 0x00, 0xDC},
                                                 {0x05, 0x1D, 0x05, 0x00, 0xD9},
                                                 {0x05, 0x19, 0xFF, 0xFF, 0xE4},
                                                 {0x03, 0x10, 0xED}})
        EXPECT_TRUE(FirstFrame(frame).has_value()) << sim::wire::hex(frame);

    // Flash blocks: address and length big-endian, the data, the CRC.
    const std::vector<Bytes> blocks = FlashBlocks();
    const struct {
        uint32_t address;
        size_t from, n;
        int segment;
    } expected[] = {{0x10000, 0, 500, 0}, {0x101F4, 500, 500, 0}, {0x103E8, 1000, 200, 0}, {0x20000, 0, 100, 1}};
    ASSERT_EQ(blocks.size(), std::size(expected));
    for (size_t i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE(i);
        const auto &e = expected[i];
        const Bytes &data = kFirmware[e.segment].second;
        Bytes block = {static_cast<uint8_t>(e.address >> 24), static_cast<uint8_t>(e.address >> 16),
                       static_cast<uint8_t>(e.address >> 8), static_cast<uint8_t>(e.address), 0, 0,
                       static_cast<uint8_t>(e.n >> 8), static_cast<uint8_t>(e.n)};
        block.insert(block.end(), data.begin() + e.from, data.begin() + e.from + e.n);
        const uint16_t crc = sim::wire::crc16(data.data() + e.from, e.n);
        block.insert(block.end(), {0, 0, static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc)});
        EXPECT_EQ(blocks[i], block);
    }
    EXPECT_EQ(inst.ramImage().segments(), Segments(kLoader));
    EXPECT_EQ(inst.flashImage().segments(), Segments(kFirmware));
    EXPECT_EQ(inst.flashBlocksAccepted(), 4u);

    // The boot loader gets its pauses after the reset and after the start
    // of the RAM loader.
    auto reset = FirstFrame({0x04, 0x20, 0x00, 0xDC}), firstRam = FirstFrame(sim::wire::encode(RamWrite(0x4000, r0, 0, 250)));
    auto run = FirstFrame({0x05, 0x1D, 0x05, 0x00, 0xD9}), erase = FirstFrame({0x05, 0x19, 0xFF, 0xFF, 0xE4});
    ASSERT_TRUE(reset && firstRam && run && erase);
    EXPECT_GE(firstRam->ms - reset->ms, 600);
    EXPECT_GE(erase->ms - run->ms, 500);

    EXPECT_EQ(d.begin, std::vector<int> {560 + 1300});
    EXPECT_EQ(d.progress, (std::vector<int> {250, 260, 510, 560, 1060, 1560, 1760, 1860}));
    EXPECT_EQ(messages, (std::vector<std::string> {
                            "> RamWrite [internal], 2 Segments, 560 Bytes",
                            "> Loaded '" + firmwarePath + "', 2 Segments, 1300 Bytes",
                            "> Debug On ...",
                            "> Reset ...",
                            "> Writing RAM loader ...",
                            "> RamWrite: Success; Wrote 2 segments",
                            "> RunCode ...",
                            "> Erase ...",
                            "Erasing 3",
                            "> Writing Flash Segments ...",
                            "> FlashWrite: Success; Wrote 2 segments",
                            "> Firmware update completed succesfully. Reset target.",
                        }));

    // Idle again: the next request runs.
    inst.setMode(sim::Mode::Firmware);
    std::vector<int> after;
    comm->QueryFirmwareVersion(version, [&](int s) { after.push_back(s); });
    ASSERT_TRUE(pumpUntil([&] { return !after.empty(); }));
    EXPECT_EQ(after, std::vector<int> {COMM_OK});
}

TEST_F(FirmwareDownload, RefusedStepEndsWithItsLine)
{
    const struct {
        sim::Cmd step;
        unsigned nth;
        std::string line;
        size_t frames; // sent up to and including the refused step
    } cases[] = {
        {sim::Cmd::BOOT_DBG_ON, 1, "> Debug On command failed", 1},
        {sim::Cmd::BOOT_RESET, 1, "> Reset command failed", 2},
        // RAM: the position after the refused chunk.
        {sim::Cmd::BOOT_RAM_WRITE, 1, "> RamWrite failed at RAM Segment 0, Write Offset $fa", 3},
        {sim::Cmd::BOOT_RAM_WRITE, 4, "> RamWrite failed at RAM Segment 2, Write Offset $0", 6},
        {sim::Cmd::BOOT_RUN_CODE, 1, "> RunCode command failed", 7},
        {sim::Cmd::BOOT_ERASE, 1, "> Erase command failed", 8},
        // Flash: the refused block itself.
        {sim::Cmd::BOOT_FLASH_WRITE, 2, "> FlashWrite failed at Segment 0, Write Offset $1f4", 10},
        {sim::Cmd::BOOT_FLASH_WRITE, 4, "> FlashWrite failed at Segment 1, Write Offset $0", 12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        inst.clearTranscript();
        inst.addFault(c.step, sim::Fault::nack(), c.nth);
        Start(firmwarePath);
        ASSERT_TRUE(Wait());
        EXPECT_EQ(d.statuses, std::vector<int> {COMM_REFUSED});
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back(), c.line);
        EXPECT_EQ(inst.hostFrameCount(), c.frames);
        EXPECT_EQ(std::count(messages.begin(), messages.end(), c.line), 1);
    }
}

TEST_F(FirmwareDownload, SilentStepEndsWithoutLine)
{
    const struct {
        sim::Cmd step;
        unsigned nth;
        std::string lastLine;
        std::chrono::milliseconds timeout;
    } cases[] = {
        {sim::Cmd::BOOT_ERASE, 1, "> Erase ...", 2000ms},
        {sim::Cmd::BOOT_FLASH_WRITE, 3, "> Writing Flash Segments ...", 5000ms},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lastLine);
        inst.addFault(c.step, sim::Fault::silence(), c.nth);
        Start(firmwarePath);
        ASSERT_TRUE(Wait(15s));
        EXPECT_EQ(d.statuses, std::vector<int> {COMM_NO_RESPONSE});
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back(), c.lastLine);
        // The instrument sees the silent step a little after the program sent it, so the
        // lower bound counts from the frame before it and the upper bound from the step.
        std::chrono::steady_clock::time_point before, sent, previous;
        for (const auto &e : inst.transcript()) {
            if (e.dir != sim::Direction::FromHost)
                continue;
            if (e.note.find(sim::cmdName(c.step)) != std::string::npos) {
                before = previous;
                sent = e.at;
            }
            previous = e.at;
        }
        const auto now = std::chrono::steady_clock::now();
        EXPECT_GE(now - before, c.timeout);
        EXPECT_LT(now - sent, c.timeout + 1500ms);
    }
}

TEST_F(FirmwareDownload, RefusedBeforeAnythingIsSent)
{
    const std::string malformed = Write("bad.hex", hextext::SegmentRecord(0x1000) + ":0400000001020304F3\n");
    const std::string emptyImage = Write("empty.hex", hextext::SegmentRecord(0x1000) + hextext::EndRecord);
    const std::string loaderLine = "> RamWrite [internal], 2 Segments, 560 Bytes";
    const struct {
        const char *name;
        std::string loader;
        std::string firmware;
        int status;
        std::string box;
        std::vector<std::string> lines;
    } cases[] = {
        {"missing firmware file", loaderPath, dir.filePath("none.hex").toStdString(), COMM_TOO_MANY_RETRIES,
         "Flash HEX File read failed with error message: 'No such file or directory'.", {loaderLine}},
        {"malformed firmware file", loaderPath, malformed, COMM_TOO_MANY_RETRIES,
         "Flash HEX File read failed with error message: 'Record checksum check failed on line #1'.", {loaderLine}},
        {"firmware without data", loaderPath, emptyImage, COMM_TOO_MANY_RETRIES,
         "Flash HEX File read failed with error message: 'File does not contain any data'.", {loaderLine}},
        {"malformed RAM loader", malformed, firmwarePath, COMM_INTERNAL_ERROR,
         "RAM loader '" + malformed + "' read failed with error message: 'Record checksum check failed on line #1'.",
         {}},
        {"RAM loader without data", emptyImage, firmwarePath, COMM_INTERNAL_ERROR,
         "RAM loader '" + emptyImage + "' contains no data.", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        comm->FindLoader = [p = c.loader] { return std::filesystem::path(p); };
        Start(c.firmware);
        // Refused inside the call.
        EXPECT_EQ(d.statuses, std::vector<int> {c.status});
        EXPECT_EQ(d.boxes, std::vector<std::string> {c.box});
        EXPECT_EQ(messages, c.lines);
        EXPECT_TRUE(d.begin.empty());
    }

    // Without a RAM loader anywhere: nothing at the configured path nor in
    // the program's folder.
    comm->FindLoader = [this] { return FindRamLoader(dir.filePath("none.hex").toStdString(), dir.filePath("bin").toStdString()); };
    Start(firmwarePath);
    EXPECT_EQ(d.statuses, std::vector<int> {COMM_INTERNAL_ERROR});
    EXPECT_EQ(d.boxes, std::vector<std::string> {"The RAM loader file 'ramloader.hex' was not found. It is supplied by "
                                                 "the instrument maker and must be placed beside the program before "
                                                 "the firmware can be updated."});
    EXPECT_TRUE(messages.empty());

    pumpFor(100ms);
    EXPECT_EQ(inst.hostFrameCount(), 0u);
    // The link stayed idle.
    char version[3];
    std::vector<int> after;
    comm->QueryFirmwareVersion(version, [&](int s) { after.push_back(s); });
    ASSERT_TRUE(pumpUntil([&] { return !after.empty(); }));
    EXPECT_EQ(after, std::vector<int> {COMM_OK});
}

TEST_F(FirmwareDownload, DestroyedDuringPauseReturnsPromptly)
{
    Start(firmwarePath);
    // The reset is answered at once; the link then pauses for 600 ms.
    ASSERT_TRUE(pumpUntil([this] { return !messages.empty() && messages.back() == "> Reset ..."; }));
    pumpFor(150ms);
    const auto start = std::chrono::steady_clock::now();
    comm.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 300ms);
    pumpFor(700ms);
    EXPECT_TRUE(d.statuses.empty());
    EXPECT_EQ(inst.hostFrameCount(), 2u);
}

// Replies a step must not take as its answer, and what may come between
// the steps.
TEST_F(FirmwareDownload, OnlyTheStepsOwnAnswerEndsIt)
{
    const Bytes ackFrame = sim::wire::encode({0x0C}), strayFrame = sim::wire::encode({0x42});
    const struct {
        const char *name;
        sim::Cmd step;
        sim::Fault fault;
        sim::Cmd refused; // its first occurrence is refused (ANY: none)
        int status;
        std::string lastLine;
    } cases[] = {
        // A duplicate ACK is still queued when the next step goes out.
        {"duplicate ACK, then a refused reset", sim::Cmd::BOOT_DBG_ON, sim::Fault::delay(0).withPrefix(ackFrame),
         sim::Cmd::BOOT_RESET, COMM_REFUSED, "> Reset command failed"},
        // A frame that is neither ACK, NACK nor text neither ends nor fails the step.
        {"stray frame before the ACK", sim::Cmd::BOOT_RUN_CODE, sim::Fault::delay(0).withPrefix(strayFrame),
         sim::Cmd::ANY, COMM_OK, "> Firmware update completed succesfully. Reset target."},
        {"stray frame before the NACK", sim::Cmd::BOOT_RUN_CODE, sim::Fault::nack().withPrefix(strayFrame),
         sim::Cmd::ANY, COMM_REFUSED, "> RunCode command failed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        inst.clearFaults();
        inst.addFault(c.step, c.fault);
        if (c.refused != sim::Cmd::ANY)
            inst.addFault(c.refused, sim::Fault::nack());
        Start(firmwarePath);
        ASSERT_TRUE(Wait());
        EXPECT_EQ(d.statuses, std::vector<int> {c.status});
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back(), c.lastLine);
    }
}

// The instrument goes away in the middle of the flash: the hang-up ends the
// download once, without a failure line.
TEST_F(FirmwareDownload, HangUpMidDownloadEndsItOnce)
{
    inst.addFault(sim::Cmd::BOOT_FLASH_WRITE, sim::Fault::hangUp(), 2);
    Start(firmwarePath);
    ASSERT_TRUE(Wait(15s));
    EXPECT_EQ(d.statuses, std::vector<int> {COMM_NO_RESPONSE});
    EXPECT_TRUE(d.allOnGui);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "> Writing Flash Segments ...");
    EXPECT_EQ(inst.commandCount(sim::Cmd::BOOT_FLASH_WRITE), 2u);
    EXPECT_EQ(inst.flashBlocksAccepted(), 1u);
}

// A handler that deletes the link (as a host may on a fatal line) at any
// delivery of the download: nothing more goes on the wire.
TEST_F(FirmwareDownload, DeletedFromEachHandlerSendsNothingMore)
{
    // The deliveries in order, with the frames the instrument has received
    // when each runs (the RAM chunks and flash blocks announce their
    // progress before they go out).
    const struct {
        const char *delivery;
        size_t framesBefore;
    } points[] = {
        {"> Debug On ...", 1}, {"> Reset ...", 2}, {"> Writing RAM loader ...", 2}, {"250", 2}, {"260", 3},
        {"510", 4}, {"560", 5}, {"> RamWrite: Success; Wrote 2 segments", 6}, {"> RunCode ...", 6},
        {"> Erase ...", 8}, {"> Writing Flash Segments ...", 8}, {"1060", 8}, {"1560", 9}, {"1760", 10},
        {"1860", 11}, {"> FlashWrite: Success; Wrote 2 segments", 12},
    };
    for (const auto &p : points) {
        SCOPED_TRACE(p.delivery);
        inst.setMode(sim::Mode::Firmware);
        inst.clearTranscript();
        if (!comm) {
            comm = std::make_unique<KV_Comm>(COMM_MODE_SERIAL, QString::fromStdString(inst.devicePath()), 1280);
            ASSERT_TRUE(inst.waitForClientOpen(true, 2s));
            comm->FindLoader = [p = loaderPath] { return std::filesystem::path(p); };
        }
        bool deleted = false;
        auto at = [&](const std::string &delivery) {
            if (delivery != p.delivery || deleted)
                return;
            // The worker waits for this handler: every frame before it is out.
            EXPECT_TRUE(inst.waitForHostFrames(p.framesBefore, 3s));
            comm.reset();
            deleted = true;
        };
        comm->OnMessage = at;
        comm->OnProgress = [&](int done) { at(std::to_string(done)); };
        Start(firmwarePath);
        ASSERT_TRUE(pumpUntil([&] { return deleted; }, 10s));
        pumpFor(300ms); // a step sent after the deletion would arrive here
        EXPECT_EQ(inst.hostFrameCount(), p.framesBefore);
        EXPECT_TRUE(d.statuses.empty());
        ASSERT_TRUE(inst.waitForClientOpen(false, 2s));
    }
}

// Handlers run between the idle check and the start of the download: a
// request made from one of them is refused, and the download goes on.
TEST_F(FirmwareDownload, RequestFromAHandlerDuringTheStartIsBusy)
{
    char version[3];
    std::vector<int> nested;
    auto request = [&] { comm->QueryFirmwareVersion(version, [&](int s) { nested.push_back(s); }); };
    comm->OnMessage = [&](const std::string &text) {
        messages.push_back(text);
        request();
    };
    comm->OnProgressBegin = [&](int) { request(); };
    Start(firmwarePath);
    EXPECT_EQ(nested, (std::vector<int> {COMM_BUSY, COMM_BUSY, COMM_BUSY}));
    ASSERT_TRUE(Wait());
    EXPECT_EQ(d.statuses, std::vector<int> {COMM_OK});

    // A refused download is busy while its box shows, idle for its completion.
    nested.clear();
    comm->OnMessage = {};
    comm->OnMessageBox = [&](const std::string &) { request(); };
    Start(dir.filePath("none.hex").toStdString());
    EXPECT_EQ(d.statuses, std::vector<int> {COMM_TOO_MANY_RETRIES});
    ASSERT_EQ(nested, std::vector<int> {COMM_BUSY});
    inst.setMode(sim::Mode::Firmware);
    request();
    ASSERT_TRUE(pumpUntil([&] { return nested.size() == 2; }));
    EXPECT_EQ(nested.back(), COMM_OK);
}
