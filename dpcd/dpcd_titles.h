#pragma once
// Pieces of register titles that both maps use. Internal to the decoder.
#include <cstdint>
#include <string>

namespace DpcdTitles {

// Name line of a single register of the DPCD 1.2 name table, or nullptr.
// The DPCD 1.1 map names its registers alike where both know them.
const char *RegisterName12(int32_t address);

// The name line, CR LF and the address line "0x%.5x".
std::string Titled(const char *name, int32_t address);

// Title of an address that no rule of the map covers.
std::string UnhandledTitle(int32_t address);

} // namespace DpcdTitles
