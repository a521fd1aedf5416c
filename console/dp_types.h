#pragma once
// Solvard's command arguments and replies as bytes: what goes into a
// command's payload and how reply data reads back. Plain functions, so the
// layouts are tested byte by byte.
#include <array>
#include <cstdint>

// The 8 link-training bytes Solvard sends: the five of Pendrik's layout,
// then framing, scrambler reset and eDP framing change.
struct LinkTrainingParams {
    uint8_t linkRate = 10;  // 6: 1.62 Gbps, 10: 2.70 Gbps
    uint8_t laneCount = 4;  // 1, 2 or 4
    uint8_t laneSkew = 0;
    uint8_t scrambling = 1;
    uint8_t clockMode = 0;  // 0 asynchronous, 1 synchronous
    uint8_t framing = 3;    // 0 normal, 1 enhanced, 3 auto
    uint8_t scramblerReset = 3; // 0 FFFFh, 1 FFFEh, 3 auto
    uint8_t edpFraming = 3; // 0 disabled, 3 auto

    std::array<uint8_t, 8> bytes() const;
};

// A video timing; multi-byte fields go out big-endian, the front porches
// are not sent.
struct TimingRecord {
    uint16_t hTotal = 0, hSync = 0, hBackPorch = 0, hActive = 0;
    uint16_t vTotal = 0, vSync = 0, vBackPorch = 0, vActive = 0;
    uint32_t pixelClockKHz = 0;
    uint8_t misc0 = 0x20; // bits per colour: 0x00 6, 0x20 8, 0x40 10
    uint8_t flags = 0;
    uint8_t hSyncPositive = 0;
    uint8_t vSyncPositive = 0;

    std::array<uint8_t, 24> bytes() const;
};

// The 20-bit DPCD address as three bytes, low first; bits 20 to 23 are 0.
std::array<uint8_t, 3> dpcdAddressBytes(uint32_t address);
// An AUX test level in mVpp, big-endian.
std::array<uint8_t, 2> auxLevelBytes(uint16_t mVpp);

struct LinkInfoBlock {
    std::array<uint8_t, 17> raw {};

    // Lane 0 to 3: clock recovery, channel equalisation, symbol lock.
    bool clockRecovered(int lane) const { return laneBits(lane) & 0x01; }
    bool equalised(int lane) const { return laneBits(lane) & 0x02; }
    bool symbolLocked(int lane) const { return laneBits(lane) & 0x04; }
    uint8_t voltageSwing(int lane) const { return raw[2 + (lane & 3)]; }
    uint8_t preEmphasis(int lane) const { return raw[6 + (lane & 3)]; }
    uint8_t laneCount() const { return raw[10]; }
    uint8_t linkRate() const { return raw[11]; }
    uint8_t framing() const { return raw[12]; }
    uint8_t laneSkew() const { return raw[13]; }
    uint8_t scrambling() const { return raw[14]; }
    uint8_t scramblerReset() const { return raw[15]; }
    uint8_t edpFraming() const { return raw[16]; }

private:
    uint8_t laneBits(int lane) const
    {
        lane &= 3;
        return static_cast<uint8_t>(raw[lane / 2] >> ((lane % 2) * 4));
    }
};

struct AudioStatusBlock {
    std::array<uint8_t, 13> raw {};

    uint8_t inputState() const { return raw[0] & 0x03; } // 0 none, 1 unlocked, 2 locked
    uint8_t channels() const { return raw[1]; }
    uint8_t sampleSize() const { return raw[2]; }
    uint32_t sampleFrequency() const
    {
        return raw[3] | (raw[4] << 8) | (raw[5] << 16) | (static_cast<uint32_t>(raw[6]) << 24);
    }
    // IEC 60958 channel status bytes 0 to 5.
    uint8_t channelStatus(int i) const { return raw[7 + (i % 6)]; }
};

// The HDCP status word: reply data bytes 0 and 1, little-endian.
struct HdcpStatus {
    uint16_t word = 0;

    static HdcpStatus fromBytes(uint8_t b0, uint8_t b1) { return {static_cast<uint16_t>(b0 | (b1 << 8))}; }
    bool authenticated() const { return (word & 0x00FF) != 0; }
    bool cpRequired() const { return word & 0x0100; }
    bool receiverSensed() const { return word & 0x0200; }
    bool hdcpCapable() const { return word & 0x0400; }
    bool repeater() const { return word & 0x0800; }
    bool genericError() const { return word & 0x1000; }
};
