#pragma once

// Decoder of the test log that the instrument keeps while a test runs
// (TestLogBuffer): entries ended by a 0 byte, each either a plain 8-bit text
// or a compacted string (ESC, type byte, data bytes) that expands to fixed
// texts. No widgets here: the main window routes the lines.
//
// Routing, for each returned line in order: first the current test's run log
// (UCTSTest::AddLogLine), then the status list (AddStatusLine, which scrolls
// to the line, so the list ends scrolled to the last one).
//
// The lines are raw Windows-1252 bytes exactly as the instrument sent them:
// never a 0 byte, but any other byte may appear, including control
// characters, '<', '&' and quotes. The status list converts them with the
// project's Windows-1252 table; the run log stores them unchanged and the
// report must HTML-escape them when it writes them out.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cts {

// Lines of one whole log. An entry not ended by a 0 byte (the tail of a
// truncated log) is dropped; a run of 0 bytes where an entry begins gives
// one empty line.
std::vector<std::string> DecodeTestLog(std::span<const std::uint8_t> log);

// Lines of one compacted string: the entry's bytes from the ESC up to, not
// including, its final 0. Bytes the record lacks count as 0; nothing past
// the record is read.
std::vector<std::string> DecodeCompactedString(std::span<const std::uint8_t> record);

} // namespace cts
