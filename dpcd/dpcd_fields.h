#pragma once
// Building blocks of the field lines of both register maps: bit fields, the
// byte form, the reserved-bit and lane notes, and the rows whose text is the
// same in the DPCD 1.1 and 1.2 maps. Internal to the decoder.
#include <cstdint>
#include <optional>
#include <string>

namespace DpcdFields {

inline bool InRange(int32_t address, int32_t low, int32_t high)
{
    return address >= low && address <= high;
}

inline int Bit(uint8_t v, int n)
{
    return (v >> n) & 1;
}

// Bits high:low as an unsigned number.
inline int Bits(uint8_t v, int high, int low)
{
    return (v >> low) & ((1 << (high - low + 1)) - 1);
}

// "<name> = 0x%.2x (%d)" filled with (field, field).
std::string ByteForm(const char *name, int field);

enum class NoteIndent { Indented, Flush };

// Appends the reserved-bit note when v has any bit of mask set.
void AppendReservedNote(std::string &text, uint8_t v, uint8_t mask,
                        NoteIndent indent = NoteIndent::Indented);
// The text with the reserved-bit note appended when it applies.
std::string WithReservedNote(std::string text, uint8_t v, uint8_t mask,
                             NoteIndent indent = NoteIndent::Indented);
// Appends the lane note unless the count is 1, 2 or 4.
void AppendLaneNote(std::string &text, int laneCount);

// "<name> = 1.62Gbps" / "2.7Gbps" / "5.4Gbps" (the last only when the map
// knows it) / "Invalid".
std::string LinkRateLine(const char *name, uint8_t v, bool knowsHbr2);

// "   DWM_STRM_PORT<p>_TYPE = <type>" and the port's HPD line.
std::string PortTypeAndHpd(int port, uint8_t v);

// Rows whose field text is the same in both maps; nothing for other
// addresses. The audio test block sits at audioBase (0x271 in the 1.2 map,
// 0x290 in the 1.1 map).
std::optional<std::string> SharedFieldText(int32_t address, uint8_t v, int32_t audioBase);

// DPCD 1.2 rows of their own: below 0x200 (capabilities and link
// configuration) and from 0x200 on (status, test, vendor, power, ESI).
std::optional<std::string> CapabilityFieldText12(int32_t address, uint8_t v, bool detailedCapInfo);
std::optional<std::string> StatusFieldText12(int32_t address, uint8_t v);

} // namespace DpcdFields
