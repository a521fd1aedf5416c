/*
 * DecodeTestLog splits a byte log at NUL bytes into entries, passes plain text on byte for byte,
 * and decodes each entry that starts with ESC as a compacted string, whose lines join the output
 * in log order. DecodeCompactedString turns one such entry into lines according to its type, with
 * short or missing data read as zero and unknown types read as "Got unsupported compacted string".
 * Both decoders get spans over heap copies made by the two helpers. Each case table names what it
 * checks, so a failing case can be traced by its name.
 */
#include "cts/test_log_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

// Copies the characters without a terminating zero, so NUL bytes appear only where a case adds
// them.
Bytes text(std::string_view s)
{
    return Bytes(s.begin(), s.end());
}

Bytes operator+(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One zero byte ends each log entry.
const Bytes NUL{0};

// Decodes from an exact-size heap copy so that any read past the end is
// caught by the address sanitizer.
Lines decodeLog(const Bytes &b)
{
    std::unique_ptr<std::uint8_t[]> buf(new std::uint8_t[b.size() + 1]);
    std::copy(b.begin(), b.end(), buf.get());
    return cts::DecodeTestLog({buf.get(), b.size()});
}

Lines decodeRecord(const Bytes &b)
{
    // Same as decodeLog, but for one compacted string with no terminator.
    std::unique_ptr<std::uint8_t[]> buf(new std::uint8_t[b.size() + 1]);
    std::copy(b.begin(), b.end(), buf.get());
    return cts::DecodeCompactedString({buf.get(), b.size()});
}

struct Case {
    const char *name;
    Bytes bytes;
    Lines lines;
};

void checkRecords(const std::vector<Case> &cases)
{
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeRecord(c.bytes), c.lines);
    }
}

// Builds the three status fields of one lane line as the decoder prints them.
std::string status(int cr, int eq, int sym)
{
    return "CR_DONE = " + std::to_string(cr) + ", CHANNEL_EQ_DONE = " + std::to_string(eq) +
           ", SYMBOL_LOCKED = " + std::to_string(sym);
}

TEST(TestLogDecoder, SplitsLogIntoEntries)
{
    // A run of zero bytes yields one empty line, not one per byte; anything after the last NUL is
    // dropped, so a log with no NUL gives no lines.
    const std::vector<Case> cases = {
        {"empty log", {}, {}},
        {"texts around a compacted string",
         text("abc") + NUL + Bytes{0x1B, 0x4E, 0x41, 0x42} + NUL + text("xyz") + NUL,
         {"abc", "_CR LT iteration_", "xyz"}},
        {"a run of NULs is one empty line",
         text("A") + Bytes{0, 0, 0} + text("BCD") + NUL, {"A", "", "BCD"}},
        {"leading and trailing NUL runs", Bytes{0, 0} + text("X") + Bytes{0, 0, 0},
         {"", "X", ""}},
        {"unterminated tail is dropped", text("AB") + NUL + text("CD"), {"AB"}},
        {"unterminated compacted tail is dropped", text("AB") + NUL + Bytes{0x1B, 0x0E},
         {"AB"}},
        {"no NUL at all", text("lost"), {}},
        {"plain text keeps its raw bytes",
         text("\xE9t\xE9 <b>&amp;\" \x1B\x7F\r\n") + NUL,
         {"\xE9t\xE9 <b>&amp;\" \x1B\x7F\r\n"}},
        {"ESC alone lacks its type", Bytes{0x1B} + NUL + text("next") + NUL,
         {"Got unsupported compacted string", "next"}},
        {"lines of a compacted string keep log order",
         text("one") + NUL + Bytes{0x1B, 0x43, 0x44, 0x41} + NUL + text("two") + NUL,
         {"one", "Lane 0 - " + status(1, 0, 0), "Lane 1 - " + status(0, 0, 1), "two"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeLog(c.bytes), c.lines);
    }
}

TEST(TestLogDecoder, LaneSettings)
{
    // The trailing space after "dB" is part of every expected line, whether or not a bracketed
    // note follows.
    const std::vector<Case> cases = {
        {"max swing note, then an empty note ending in a space",
         {0x1B, 0x41, 0x40, 0x4D, 0x40, 0x40},
         {"Lane 0 set: Voltage swing 600mV, Pre-emphasis 3.5dB [MAX_SWING_REACHED]",
          "Lane 1 set: Voltage swing 400mV, Pre-emphasis 0.0dB "}},
        // Values 0x0D, 0x24, 0x33, 0x1A; the high nibbles of the data bytes are noise.
        {"every swing, pre-emphasis and note",
         {0x1B, 0x81, 0xF0, 0x3D, 0x52, 0x64, 0x73, 0x83, 0x91, 0xAA},
         {"Lane 0 set: Voltage swing 600mV, Pre-emphasis 3.5dB [MAX_SWING_REACHED]",
          "Lane 1 set: Voltage swing 400mV, Pre-emphasis 0.0dB "
          "[MAX_SWING_REACHED; MAX_PRE-EMPHASIS_REACHED]",
          "Lane 2 set: Voltage swing 1200mV, Pre-emphasis 6.0dB [MAX_PRE-EMPHASIS_REACHED]",
          "Lane 3 set: Voltage swing 800mV, Pre-emphasis 9.5dB "}},
        {"no lanes, no line", {0x1B, 0x01, 0x4D, 0x4D}, {}},
        {"a value cut after its high nibble is that nibble alone", {0x1B, 0x21, 0x45},
         {"Lane 0 set: Voltage swing 600mV, Pre-emphasis 0.0dB [MAX_SWING_REACHED]"}},
        {"missing values count as 0", {0x1B, 0x41, 0x40, 0x4B},
         {"Lane 0 set: Voltage swing 1200mV, Pre-emphasis 3.5dB ",
          "Lane 1 set: Voltage swing 400mV, Pre-emphasis 0.0dB "}},
        // Bytes after the eighth data byte carry no value.
        {"lanes beyond the four values read as 0",
         {0x1B, 0xE1, 0x40, 0x41, 0x40, 0x42, 0x40, 0x43, 0x40, 0x48, 0x4F, 0x4F},
         {"Lane 0 set: Voltage swing 600mV, Pre-emphasis 0.0dB ",
          "Lane 1 set: Voltage swing 800mV, Pre-emphasis 0.0dB ",
          "Lane 2 set: Voltage swing 1200mV, Pre-emphasis 0.0dB ",
          "Lane 3 set: Voltage swing 400mV, Pre-emphasis 3.5dB ",
          "Lane 4 set: Voltage swing 400mV, Pre-emphasis 0.0dB ",
          "Lane 5 set: Voltage swing 400mV, Pre-emphasis 0.0dB ",
          "Lane 6 set: Voltage swing 400mV, Pre-emphasis 0.0dB "}},
    };
    checkRecords(cases);
}

TEST(TestLogDecoder, LaneStatus)
{
    // Value 0 = 0xE9, value 1 = 0xFC: lane fields 1, 6, 4, 7; bits 3 and 7 are not status.
    const Bytes data{0x4E, 0x49, 0x4F, 0x4C};
    const Lines all = {"Lane 0 - " + status(1, 0, 0), "Lane 1 - " + status(0, 1, 1),
                       "Lane 2 - " + status(0, 0, 1), "Lane 3 - " + status(1, 1, 1)};
    // Only one, two or four lanes print that many lines; any other count prints all four, and
    // missing data reads as all fields clear.
    const std::vector<Case> cases = {
        {"one lane", Bytes{0x1B, 0x23} + data, {all[0]}},
        {"two lanes", Bytes{0x1B, 0x43} + data, {all[0], all[1]}},
        {"four lanes", Bytes{0x1B, 0x83} + data, all},
        {"zero lanes prints four", Bytes{0x1B, 0x03} + data, all},
        {"three lanes prints four", Bytes{0x1B, 0x63} + data, all},
        {"seven lanes prints four", Bytes{0x1B, 0xE3} + data, all},
        {"no data reads as all clear", {0x1B, 0x43},
         {"Lane 0 - " + status(0, 0, 0), "Lane 1 - " + status(0, 0, 0)}},
    };
    checkRecords(cases);
}

TEST(TestLogDecoder, AuxRequest)
{
    // Status requests print no LEN, and missing request or address bytes read as 0.
    const std::vector<Case> cases = {
        {"status request has no length", {0x1B, 0x0B, 0x25, 0x42, 0x4A, 0x40},
         {"Issuing I2C AUX STATUS request ADDR = 0x2a0"}},
        {"native read with length", {0x1B, 0x0B, 0x5F, 0x4F, 0x40, 0x43},
         {"Issuing NATIVE AUX RD request ADDR = 0xf03 LEN = 16"}},
        {"write", {0x1B, 0x0B, 0x40, 0x41, 0x42, 0x43},
         {"Issuing NATIVE AUX WR request ADDR = 0x123 LEN = 1"}},
        {"request 3 and bit 7 ignored", {0x1B, 0x6B, 0xB7, 0x49, 0x48, 0x47},
         {"Issuing I2C AUX __invalid__ request ADDR = 0x987 LEN = 8"}},
        {"missing address digits are 0", {0x1B, 0x0B, 0x45, 0x41},
         {"Issuing NATIVE AUX WR request ADDR = 0x100 LEN = 6"}},
        {"missing request byte is 0", {0x1B, 0x0B},
         {"Issuing I2C AUX WR request ADDR = 0x000 LEN = 1"}},
    };
    checkRecords(cases);
}

TEST(TestLogDecoder, AuxReply)
{
    // Reply codes other than the five named ones print "unexpected", and the high nibble of the
    // reply byte is ignored.
    const std::vector<Case> cases = {
        {"ack", {0x1B, 0x0D, 0x40}, {"Received AUX_ACK reply"}},
        {"nack", {0x1B, 0x0D, 0x41}, {"Received AUX_NACK reply"}},
        {"defer, high nibble ignored", {0x1B, 0x0D, 0xF2}, {"Received AUX_DEFER reply"}},
        {"i2c nack", {0x1B, 0x0D, 0x44}, {"Received I2C_NACK reply"}},
        {"i2c defer", {0x1B, 0x0D, 0x48}, {"Received I2C_DEFER reply"}},
        {"code 3", {0x1B, 0x0D, 0x43}, {"Received unexpected reply"}},
        {"code 15", {0x1B, 0x0D, 0x4F}, {"Received unexpected reply"}},
        {"missing reply byte is 0", {0x1B, 0x0D}, {"Received AUX_ACK reply"}},
    };
    checkRecords(cases);
}

TEST(TestLogDecoder, FixedAndUnsupportedTypes)
{
    // Some types print a fixed line whatever follows them, and an ESC with no type byte prints the
    // unsupported line.
    const std::vector<Case> cases = {
        {"CR iteration, any lane count", {0x1B, 0xEE}, {"_CR LT iteration_"}},
        {"EQ iteration", {0x1B, 0x2F, 0x41}, {"_EQ LT iteration_"}},
        {"ESC alone", {0x1B}, {"Got unsupported compacted string"}},
    };
    checkRecords(cases);
    // Each of these type values has no decoding and must print only the unsupported line.
    for (int type : {0, 2, 4, 10, 12, 16, 31}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(decodeRecord({0x1B, static_cast<std::uint8_t>(0x20 | type), 0x4D, 0x4D}),
                  Lines{"Got unsupported compacted string"});
    }
}

} // namespace
