// sim::Instrument, frames without frame type: the legacy probe and the boot
// loader with its RAM loader and raw flash blocks.
#include "sim/instrument_impl.h"

#include <cstdio>

namespace sim {

namespace {

Reply bootAck() { return Reply::untyped({wire::kAck}); }
Reply bootNack() { return Reply::untyped({wire::kNack}); }

} // namespace

// Handles frames without a frame type. p holds the frame bytes with the command byte first, so a
// size of 1 means no arguments; block holds the raw flash block, which only BOOT_FLASH_WRITE
// reads. The boot steps run BOOT_RESET, BOOT_RAM_WRITE, BOOT_RUN_CODE, BOOT_ERASE, then
// BOOT_FLASH_WRITE, and each later step checks the mode or flag an earlier one set.
Reply Instrument::Impl::untypedFrame(Cmd c, const Bytes &p, const Bytes &block)
{
    switch (c) {
    case Cmd::QUERY_MLFW_VER1:
        // The probe must be exactly two bytes ending in A2; any other form gets no reply at all,
        // not a refusal.
        if (p.size() != 2 || p[1] != 0xA2) {
            event("frame E0 without A2: ignored");
            return Reply::silence();
        }
        if (mode != Mode::Firmware)
            return Reply::silence();
        // Outside firmware mode the probe stays unanswered; in firmware mode the probe setting
        // chooses between silence, a two-byte answer and a refusal.
        switch (probe) {
        case LegacyProbe::Silent: return Reply::silence();
        case LegacyProbe::Answer: return Reply::untyped({0xE2, 0xA2});
        case LegacyProbe::Refuse: return Reply::untyped({wire::kNack});
        }
        // Reached only if probe holds a value outside the three listed cases.
        return Reply::silence();
    case Cmd::BOOT_DBG_ON:
        if (p.size() != 1)
            return bootRefuse("BOOT_DBG_ON with arguments: refused");
        return bootAck();
    // Accepted in any mode. It wipes the RAM image, the run address and the erased flag so a new
    // load starts from nothing, but it leaves flash as it was.
    case Cmd::BOOT_RESET:
        if (p != Bytes{0x20, 0x00})
            return bootRefuse("BOOT_RESET other than 20 00: refused");
        mode = Mode::BootLoader;
        ram.clear();
        runAddr.reset();
        erased = false;
        event("instrument reset into its boot loader");
        return bootAck();
    case Cmd::BOOT_RAM_WRITE: {
        if (mode != Mode::BootLoader)
            return bootRefuse("BOOT_RAM_WRITE outside the boot loader: refused");
        if (p.size() < 3)
            return bootRefuse("BOOT_RAM_WRITE without address: refused");
        // Two address bytes follow the command byte, high byte first: 12 34 gives 0x1234. The rest
        // of the frame is the code stored there.
        const std::uint16_t a = static_cast<std::uint16_t>((p[1] << 8) | p[2]);
        ram.write(a, p.data() + 3, p.size() - 3);
        return bootAck();
    }
    case Cmd::BOOT_RUN_CODE:
        if (mode != Mode::BootLoader)
            return bootRefuse("BOOT_RUN_CODE outside the boot loader: refused");
        if (p.size() != 3)
            return bootRefuse("BOOT_RUN_CODE without a 2-byte address: refused");
        // Refused until at least one BOOT_RAM_WRITE has stored code since the last reset.
        if (ram.empty())
            return bootRefuse("BOOT_RUN_CODE with no RAM loader written: refused");
        runAddr = static_cast<std::uint16_t>((p[1] << 8) | p[2]);
        mode = Mode::RamLoader;
        event("RAM loader running");
        return bootAck();
    // Erasing needs the RAM loader to be running, and this is the only place that sets erased,
    // which every flash write requires.
    case Cmd::BOOT_ERASE:
        if (mode != Mode::RamLoader)
            return bootRefuse("BOOT_ERASE while the RAM loader does not run: refused");
        if (p != Bytes{0x19, 0xFF, 0xFF})
            return bootRefuse("BOOT_ERASE other than 19 FF FF: refused");
        flash.clear();
        erased = true;
        return bootAck();
    case Cmd::BOOT_FLASH_WRITE: {
        if (p.size() != 1)
            return bootRefuse("BOOT_FLASH_WRITE with arguments: refused");
        if (mode != Mode::RamLoader)
            return bootRefuse("BOOT_FLASH_WRITE while the RAM loader does not run: refused");
        // The block holds an address word, a length word n, n data bytes and a CRC word, all read
        // with be32, so 12 + n bytes in all: n = 4 gives 16. The CRC covers the data bytes only.
        if (block.size() < 12) {
            ++flashBad;
            return bootRefuse("BOOT_FLASH_WRITE: no readable flash block: refused");
        }
        const std::uint32_t addr = be32(block.data());
        const std::uint32_t n = be32(block.data() + 4);
        if (block.size() != 12 + n) {
            ++flashBad;
            return bootRefuse("BOOT_FLASH_WRITE: flash block of the wrong size: refused");
        }
        const std::uint32_t sent = be32(block.data() + 8 + n);
        if (sent != wire::crc16(block.data() + 8, n)) {
            ++flashBad;
            return bootRefuse("BOOT_FLASH_WRITE: CRC mismatch: refused");
        }
        // Checked after the CRC, so an oversized block with a good CRC is refused here. Each
        // refusal from the size check on also counts in flashBad.
        if (n > kMaxFlashBlock) {
            ++flashBad;
            return bootRefuse("BOOT_FLASH_WRITE: block above 500 bytes: refused");
        }
        if (!erased) {
            ++flashBad;
            return bootRefuse("BOOT_FLASH_WRITE before BOOT_ERASE: refused");
        }
        flash.write(addr, block.data() + 8, n);
        ++flashOk;
        return bootAck();
    }
    default:
        event(cmdName(c) + ": unknown frame: ignored");
        return Reply::silence();
    }
}

Reply Instrument::Impl::bootRefuse(const std::string &why)
{
    event(why);
    return bootNack();
}

// Builds a log text for a flash block with the layout BOOT_FLASH_WRITE reads, appending the
// computed CRC when the sent one differs.
std::string Instrument::Impl::describeFlashBlock(const Bytes &b)
{
    if (b.size() < 12)
        return "flash block (short)";
    const std::uint32_t addr = be32(b.data());
    const std::uint32_t n = be32(b.data() + 4);
    const std::uint32_t sent = be32(b.data() + 8 + n);
    const std::uint16_t crc = wire::crc16(b.data() + 8, n);
    char buf[128];
    std::snprintf(buf, sizeof buf, "flash block address 0x%X, %u bytes, CRC %04X %s", addr, n,
                  static_cast<unsigned>(sent), sent == crc ? "ok" : "WRONG");
    if (sent != crc) {
        char more[32];
        std::snprintf(more, sizeof more, " (expected %04X)", crc);
        return std::string(buf) + more;
    }
    return buf;
}

// Each accessor takes SIM_LOCK before touching the shared state and returns it by value.
Mode Instrument::mode() const { SIM_LOCK; return d_->mode; }
void Instrument::setMode(Mode m) { SIM_LOCK; d_->mode = m; }
MemoryImage Instrument::ramImage() const { SIM_LOCK; return d_->ram; }
MemoryImage Instrument::flashImage() const { SIM_LOCK; return d_->flash; }
bool Instrument::flashErased() const { SIM_LOCK; return d_->erased; }
std::optional<std::uint16_t> Instrument::runAddress() const { SIM_LOCK; return d_->runAddr; }
unsigned Instrument::flashBlocksAccepted() const { SIM_LOCK; return d_->flashOk; }
unsigned Instrument::flashBlocksRefused() const { SIM_LOCK; return d_->flashBad; }

} // namespace sim
