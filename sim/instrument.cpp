// sim::Instrument: construction and the public operations on the
// instrument's state. The rest of the instrument is in the files that
// instrument_impl.h lists.
#include "sim/instrument_impl.h"

#include <algorithm>

namespace sim {

// All state is set up before the serving thread starts. openDevice runs first because path_ copies
// the device path it sets.
Instrument::Instrument() : d_(std::make_unique<Impl>())
{
    Impl &d = *d_;
    d.openDevice();
    path_ = d.path;
    d.edid = defaultEdid();
    d.dpcd.assign(kDpcdSize, 0);
    // The capability block is copied over the start of the zeroed DPCD space. Every other address
    // stays 0 except the two set below and those applyTraining writes.
    const std::uint8_t caps[] = {0x12, 0x0A, 0x84, 0x01, 0x01, 0x00, 0x01, 0x00,
                                 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    std::copy(std::begin(caps), std::end(caps), d.dpcd.begin());
    d.dpcd[0x200] = 0x01;                     // SINK_COUNT
    d.dpcd[0x600] = 0x01;                     // SET_POWER: D0
    d.applyTraining(LinkTraining{{0x0A, 4, 0, 1, 0}, {}}); // trained: 2.7 Gbit/s, 4 lanes
    d.lastRx = Clock::now();
    d.event("instrument ready on " + d.path + (d.trackOpens ? "" : " (port opens not tracked)"));
    // The thread is started last: it captures this and reads d_, which is fully built by now.
    d.thread = std::thread([this] { d_->run(); });
}

// stop is set under the mutex before wake() rouses the serving thread, and the thread is joined
// before the device and the transcript file are closed, so it cannot use them after they are
// closed.
Instrument::~Instrument()
{
    {
        std::lock_guard<std::mutex> lk(d_->m);
        d_->stop = true;
        d_->wake();
    }
    if (d_->thread.joinable())
        d_->thread.join();
    d_->closeDevice();
    if (d_->tfile)
        std::fclose(d_->tfile);
}

Bytes Instrument::defaultEdid()
{
    Bytes e = {
        0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, // header
        0x2E, 0xCE,                                     // manufacturer "KVN"
        0x39, 0x03,                                     // product 0x0339
        0x01, 0x00, 0x00, 0x00,                         // serial 1
        0x01, 0x22,                                     // week 1, 2024
        0x01, 0x04,                                     // EDID 1.4
        0xA5, 0x3C, 0x22, 0x78, 0x06,                   // digital 8 bpc DisplayPort, 60x34 cm, gamma 2.2, features
        0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54, // chromaticity (sRGB)
        0x21, 0x08, 0x00,                               // 640x480@60, 800x600@60, 1024x768@60
        0xD1, 0xC0, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, // standard timings: 1920x1080@60
        0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
        // detailed timing: 1920x1080@60, 148.5 MHz, 600x340 mm
        0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58, 0x2C, 0x45, 0x00, 0x58, 0x54, 0x21, 0x00, 0x00, 0x1E,
        // range limits: 56-75 Hz, 30-83 kHz, 170 MHz
        0x00, 0x00, 0x00, 0xFD, 0x00, 0x38, 0x4B, 0x1E, 0x53, 0x11, 0x00, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
        // monitor name "Korvane Sim"
        0x00, 0x00, 0x00, 0xFC, 0x00, 'K', 'o', 'r', 'v', 'a', 'n', 'e', ' ', 'S', 'i', 'm', 0x0A, 0x20,
        // dummy descriptor
        0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, // extension count
        0x00, // checksum (below)
    };
    // Byte 127 is set so that all 128 bytes of the block sum to 0 in 8 bits, as wire::checksum
    // computes.
    e.back() = wire::checksum(e.data(), 127);
    return e;
}

// --- state -----------------------------------------------------------------

void Instrument::setFirmwareVersion(const std::string &three) { SIM_LOCK; d_->version = three.substr(0, 3); }
void Instrument::setLegacyProbe(LegacyProbe p) { SIM_LOCK; d_->probe = p; }
void Instrument::setStrictLengths(bool on) { SIM_LOCK; d_->strict = on; }
// A negative latency is taken as 0.
void Instrument::setLatency(int ms) { SIM_LOCK; d_->latency = std::max(0, ms); }

void Instrument::setEdid(const Bytes &blocks)
{
    SIM_LOCK;
    // Only whole 128-byte blocks are kept: 300 bytes keep 256, and fewer than 128 leave the store
    // empty.
    d_->edid.assign(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(blocks.size() / 128 * 128));
}
// Getters like this one return a copy made under SIM_LOCK, so the test thread holds a snapshot
// that the serving thread cannot change afterwards.
Bytes Instrument::edid() const { SIM_LOCK; return d_->edid; }

void Instrument::setDpcd(std::uint32_t address, const Bytes &bytes)
{
    SIM_LOCK;
    // Bytes that would land at or past kDpcdSize are dropped, not wrapped, so a write near the end
    // is cut short.
    for (std::size_t i = 0; i < bytes.size() && address + i < kDpcdSize; ++i)
        d_->dpcd[address + i] = bytes[i];
}
Bytes Instrument::dpcd(std::uint32_t address, std::size_t n) const
{
    SIM_LOCK;
    Bytes out;
    // A read running past kDpcdSize returns fewer than n bytes rather than failing.
    for (std::size_t i = 0; i < n && address + i < kDpcdSize; ++i)
        out.push_back(d_->dpcd[address + i]);
    return out;
}
std::uint8_t Instrument::dpcdByte(std::uint32_t address) const
{
    SIM_LOCK;
    // An address out of range reads as 0.
    return address < kDpcdSize ? d_->dpcd[address] : 0;
}

void Instrument::setLinkStatus(const std::array<std::uint8_t, 28> &s) { SIM_LOCK; d_->link = s; }
std::array<std::uint8_t, 28> Instrument::linkStatus() const { SIM_LOCK; return d_->link; }
void Instrument::setLinkTrainingSucceeds(bool ok) { SIM_LOCK; d_->ltOk = ok; }
std::vector<LinkTraining> Instrument::linkTrainings() const { SIM_LOCK; return d_->trainings; }

// A script set for an id replaces any earlier script for that id.
void Instrument::setTestScript(std::uint8_t id, std::vector<ResultStep> steps) { SIM_LOCK; d_->scripts[id] = std::move(steps); }
void Instrument::setDefaultTestScript(std::vector<ResultStep> steps) { SIM_LOCK; d_->defaultScript = std::move(steps); }
void Instrument::clearTestScripts() { SIM_LOCK; d_->scripts.clear(); }

void Instrument::setLog(const Bytes &bytes, bool overflow)
{
    SIM_LOCK;
    // The read position is reset together with the contents, so the new log counts as unread from
    // its start.
    d_->log.clear();
    d_->readPos = 0;
    d_->overflow = overflow;
    d_->appendLogBytes(bytes);
}
void Instrument::appendLog(const Bytes &bytes) { SIM_LOCK; d_->appendLogBytes(bytes); }
Bytes Instrument::log() const { SIM_LOCK; return d_->log; }
std::size_t Instrument::logReadPosition() const { SIM_LOCK; return d_->readPos; }
bool Instrument::logOverflow() const { SIM_LOCK; return d_->overflow; }
// Only the limit changes here; what the log already holds is not trimmed by this call.
void Instrument::setLogCapacity(std::size_t bytes) { SIM_LOCK; d_->logCap = bytes; }

std::vector<StartedTest> Instrument::startedTests() const { SIM_LOCK; return d_->started; }
Bytes Instrument::guiAnswers() const { SIM_LOCK; return d_->answers; }
unsigned Instrument::answerMismatches() const { SIM_LOCK; return d_->mismatches; }
std::vector<ColorFormats> Instrument::colorFormats() const { SIM_LOCK; return d_->colors; }
std::vector<std::array<std::uint8_t, 12>> Instrument::deviceIds() const { SIM_LOCK; return d_->devIds; }
unsigned Instrument::commandCount(Cmd c) const
{
    SIM_LOCK;
    // A command absent from counts reads 0. Keys are the Cmd's 16-bit values, for example 0x711C
    // for QUERY_FW_VER1.
    auto it = d_->counts.find(static_cast<std::uint16_t>(c));
    return it == d_->counts.end() ? 0 : it->second;
}

unsigned Instrument::clientOpenCount() const { SIM_LOCK; return d_->opens; }

} // namespace sim
