// Feeds arbitrary text to the hex-dump reader: whole, in two pieces (the
// result must not depend on where a read ends), and through the loader of a
// headless instance.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "edid/ec_block_file.h"
#include "edid/ec_primary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *text = reinterpret_cast<const char *>(data);
    const int length = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);

    // Exactly the documented room, so a write past it shows. Made once and
    // cleared for each input as far as its text can reach: a fresh pair
    // each time costs more than the parsing.
    static const auto whole = std::make_unique<uint8_t[]>(EC_DUMP_BUFFER_SIZE);
    static const auto split = std::make_unique<uint8_t[]>(EC_DUMP_BUFFER_SIZE);
    std::memset(whole.get(), 0, ECDumpRoom(size));
    std::memset(split.get(), 0, ECDumpRoom(size));
    bool overflow = false;
    const int digits = ECParseHexDump(whole.get(), text, length, &overflow);
    if (digits < 0 || digits > EC_MAX_DUMP_DIGITS + 1 || overflow != (digits > EC_MAX_DUMP_DIGITS))
        std::abort();

    const size_t cut = size ? data[0] % (size + 1) : 0;
    ECHexDumpParser parser(split.get());
    parser.Feed(text, cut);
    parser.Feed(text + cut, static_cast<size_t>(length) - cut);
    parser.Finish();
    if (parser.Digits() != digits
        || std::memcmp(whole.get(), split.get(), static_cast<size_t>(digits + 1) / 2) != 0)
        std::abort();

    ECPrimary primary(0);
    primary.LoadBlockData(text, static_cast<size_t>(length), ECBlockFileKind::HexDump);
    primary.LoadBlockData(text, static_cast<size_t>(length), ECBlockFileKind::Raw);
    return 0;
}
