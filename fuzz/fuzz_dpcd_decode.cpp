// Decodes bytes of DPCD registers in both maps. Input: a run of 8-byte
// records: mode selector, flags, 4 address bytes (little-endian, any int32),
// value, spare. Short tails are ignored.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "dpcd/dpcd_registers.h"
#include "platform/c_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    DPCD_Registers decoder;
    for (size_t i = 0; i + 8 <= size; i += 8) {
        const uint8_t *r = data + i;
        // Mostly the two real maps, sometimes any other mode.
        switch (r[0] & 3) {
        case 0: decoder.DecoderMode = 11; break;
        case 1: decoder.DecoderMode = 12; break;
        default: decoder.DecoderMode = static_cast<int8_t>(r[0]); break;
        }
        decoder.DetailedCapInfo = (r[1] & 1) != 0;
        const bool isWrite = (r[1] & 2) != 0;
        uint32_t raw = 0;
        std::memcpy(&raw, r + 2, sizeof raw);
        // Usually inside the 20-bit space, where the areas are.
        const int32_t address = (r[1] & 4) ? static_cast<int32_t>(raw)
                                           : static_cast<int32_t>(raw & 0xFFFFF);
        const std::string text = decoder.DecodeByte(address, r[6], isWrite);
        const std::string title = decoder.GetRegisterTitle(address);
        if (text.empty())
            continue;
        if (text.compare(0, title.size(), title) != 0)
            __builtin_trap(); // the text always opens with the register's title
        const std::string valueLine = kv::formatC(" := 0x%02x\r\n", r[6]);
        if (text.compare(title.size(), valueLine.size(), valueLine) != 0)
            __builtin_trap(); // the value line follows the title
        if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0)
            __builtin_trap(); // and the text closes with CR LF
    }
    return 0;
}
