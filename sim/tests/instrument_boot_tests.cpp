// The simulated instrument's boot loader: a whole firmware download and the
// steps out of order, seen from a plain POSIX client.
#include "sim/tests/sim_test_support.h"

using namespace std::chrono_literals;
using simtest::Bytes;
using simtest::cmd;
using simtest::cmdv;
using simtest::frame;
using simtest::kAck;
using simtest::kNack;
using simtest::payload;
using simtest::Q;
using simtest::RawClient;
using simtest::SimInstrument;
using simtest::validFrame;

// --- boot loader ------------------------------------------------------------------------

namespace {

Bytes flashBlock(std::uint32_t addr, const Bytes &data, bool goodCrc = true)
{
    Bytes b{static_cast<std::uint8_t>(addr >> 24), static_cast<std::uint8_t>(addr >> 16),
            static_cast<std::uint8_t>(addr >> 8), static_cast<std::uint8_t>(addr)};
    const std::uint32_t n = static_cast<std::uint32_t>(data.size());
    b.insert(b.end(), {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                       static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    b.insert(b.end(), data.begin(), data.end());
    // CRC-16 (poly 0x1021, initial 0x1021), written out here apart from the simulator's.
    std::uint16_t crc = 0x1021;
    for (auto byte : data) {
        crc ^= static_cast<std::uint16_t>(byte << 8);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : static_cast<std::uint16_t>(crc << 1);
    }
    if (!goodCrc)
        crc ^= 1;
    b.insert(b.end(), {0, 0, static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)});
    return b;
}

const Bytes kBootAck{0x03, 0x0C, 0xF1};
const Bytes kBootNack{0x03, 0x0B, 0xF2};

} // namespace

TEST(SimBoot, FirmwareDownload)
{
    sim::Instrument inst;
    RawClient c(inst.devicePath());
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c.transact({0x03, 0x09, 0xF4}), kBootAck);      // BOOT_DBG_ON
    EXPECT_EQ(c.transact({0x04, 0x20, 0x00, 0xDC}), kBootAck); // BOOT_RESET
    EXPECT_EQ(inst.mode(), sim::Mode::BootLoader);
    // Commands get no answer in the boot loader.
    c.write(cmd({0x1C}));
    EXPECT_TRUE(c.readFor(200ms).empty());

    // RAM loader: a 300-byte segment at 0x0500 in chunks of 250 and 50.
    Bytes ramSeg;
    for (int i = 0; i < 300; ++i)
        ramSeg.push_back(static_cast<std::uint8_t>(i * 7));
    for (std::size_t off = 0; off < ramSeg.size(); off += 250) {
        const std::size_t k = std::min<std::size_t>(250, ramSeg.size() - off);
        const std::uint16_t a = static_cast<std::uint16_t>(0x0500 + off);
        Bytes p{0x13, static_cast<std::uint8_t>(a >> 8), static_cast<std::uint8_t>(a)};
        p.insert(p.end(), ramSeg.begin() + off, ramSeg.begin() + off + k);
        EXPECT_EQ(c.transact(frame(p)), kBootAck);
    }
    // Erase before the RAM loader runs: refused.
    EXPECT_EQ(c.transact({0x05, 0x19, 0xFF, 0xFF, 0xE4}), kBootNack);
    EXPECT_EQ(c.transact({0x05, 0x1D, 0x05, 0x00, 0xD9}), kBootAck); // BOOT_RUN_CODE
    EXPECT_EQ(inst.mode(), sim::Mode::RamLoader);
    EXPECT_EQ(inst.runAddress(), std::optional<std::uint16_t>(0x0500));
    // A flash block before the erase: refused.
    c.write({0x03, 0x10, 0xED});
    c.write(flashBlock(0x10000, Bytes(10, 1)));
    EXPECT_EQ(c.readFrame(), kBootNack);
    EXPECT_EQ(c.transact({0x05, 0x19, 0xFF, 0xFF, 0xE4}), kBootAck); // BOOT_ERASE
    EXPECT_TRUE(inst.flashErased());

    // Firmware: 1,200 bytes at 0x10000 as 500, 500, 200.
    Bytes fw;
    for (int i = 0; i < 1200; ++i)
        fw.push_back(static_cast<std::uint8_t>(i ^ (i >> 8)));
    for (std::size_t off = 0; off < fw.size(); off += 500) {
        const std::size_t k = std::min<std::size_t>(500, fw.size() - off);
        c.write({0x03, 0x10, 0xED});
        c.write(flashBlock(static_cast<std::uint32_t>(0x10000 + off), Bytes(fw.begin() + off, fw.begin() + off + k)));
        EXPECT_EQ(c.readFrame(), kBootAck) << "block at " << off;
    }
    // A block with a wrong CRC is refused and not written.
    c.write({0x03, 0x10, 0xED});
    c.write(flashBlock(0x20000, Bytes(16, 0x33), false));
    EXPECT_EQ(c.readFrame(), kBootNack);
    // A block above 500 bytes is read whole and refused.
    c.write({0x03, 0x10, 0xED});
    c.write(flashBlock(0x30000, Bytes(501, 0x44)));
    EXPECT_EQ(c.readFrame(), kBootNack);

    const auto ram = inst.ramImage().segments();
    ASSERT_EQ(ram.size(), 1u);
    EXPECT_EQ(ram[0].address, 0x0500u);
    EXPECT_EQ(ram[0].bytes, ramSeg);
    const auto flash = inst.flashImage().segments();
    ASSERT_EQ(flash.size(), 1u);
    EXPECT_EQ(flash[0].address, 0x10000u);
    EXPECT_EQ(flash[0].bytes, fw);
    EXPECT_EQ(inst.flashBlocksAccepted(), 3u);
    EXPECT_EQ(inst.flashBlocksRefused(), 3u);
    EXPECT_EQ(inst.commandCount(sim::Cmd::BOOT_FLASH_WRITE), 6u);

    // The transcript holds each flash block as unframed bytes.
    auto t = inst.transcript();
    const auto blocks = std::count_if(t.begin(), t.end(), [](const sim::TranscriptEntry &e) {
        return e.kind == sim::TranscriptEntry::Kind::Raw && e.note.rfind("flash block address", 0) == 0;
    });
    EXPECT_EQ(blocks, 6);

    // Closing the port resets the instrument into its firmware.
    c.close();
    ASSERT_TRUE(inst.waitForClientOpen(false, 3s));
    EXPECT_EQ(inst.mode(), sim::Mode::Firmware);
    ASSERT_TRUE(c.open());
    EXPECT_EQ(payload(c.transact(cmd({0x1C}))), (Bytes{Q, 0x1C, '3', '3', '9'}));
    EXPECT_EQ(inst.flashImage().segments().size(), 1u); // the flash keeps its image
}

TEST(SimBoot, StepsOutOfOrderAndFaults)
{
    sim::Instrument inst;
    RawClient c(inst.devicePath());
    EXPECT_EQ(c.transact(frame({0x13, 0x00, 0x00, 0x01})), kBootNack); // RAM write outside the boot loader
    EXPECT_EQ(c.transact({0x04, 0x20, 0x00, 0xDC}), kBootAck);
    EXPECT_EQ(c.transact({0x05, 0x1D, 0x05, 0x00, 0xD9}), kBootNack); // nothing in RAM
    // A scripted fault on the second RAM chunk.
    inst.addFault(sim::Cmd::BOOT_RAM_WRITE, sim::Fault::nack(), 2);
    EXPECT_EQ(c.transact(frame({0x13, 0x00, 0x00, 0x01})), kBootAck);
    EXPECT_EQ(c.transact(frame({0x13, 0x00, 0x01, 0x02})), kBootNack);
    EXPECT_EQ(c.transact(frame({0x13, 0x00, 0x01, 0x02})), kBootAck);
    EXPECT_EQ(inst.ramImage().read(0, 2), (Bytes{0x01, 0x02}));
    // Silence for the erase.
    EXPECT_EQ(c.transact({0x05, 0x1D, 0x05, 0x00, 0xD9}), kBootAck);
    inst.addFault(sim::Cmd::BOOT_ERASE, sim::Fault::silence());
    c.write({0x05, 0x19, 0xFF, 0xFF, 0xE4});
    EXPECT_TRUE(c.readFor(300ms).empty());
    EXPECT_FALSE(inst.flashErased());
    EXPECT_EQ(c.transact({0x05, 0x19, 0xFF, 0xFF, 0xE4}), kBootAck);
    // A flash frame with no block behind it ends without an answer.
    c.write({0x03, 0x10, 0xED});
    EXPECT_TRUE(c.readFor(500ms).empty());
    // ... and the instrument is ready for the next step.
    c.write({0x03, 0x10, 0xED});
    c.write(flashBlock(0x100, Bytes{9, 8, 7}));
    EXPECT_EQ(c.readFrame(), kBootAck);
    EXPECT_EQ(inst.flashImage().read(0x100, 3), (Bytes{9, 8, 7}));
}

