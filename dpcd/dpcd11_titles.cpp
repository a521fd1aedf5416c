// Register titles of the DPCD 1.1 map. The rules apply in order and the
// first that matches gives the title.
#include "dpcd/dpcd_fields.h"
#include "dpcd/dpcd_registers.h"
#include "dpcd/dpcd_titles.h"
#include "platform/c_format.h"

using DpcdFields::InRange;
using namespace DpcdTitles;

namespace {

// The single registers that this map names with the name line the 1.2 map
// gives them; 0x248, the audio test block and 0x600 have their own titles.
bool NamedLikeDpcd12(int32_t a)
{
    // Only these addresses may take a name from RegisterName12. Any other address that reaches the
    // last rule of GetRegisterTitle11 gets UnhandledTitle.
    return InRange(a, 0x000, 0x00B) || InRange(a, 0x100, 0x108) || InRange(a, 0x200, 0x20B) ||
           InRange(a, 0x210, 0x219) || InRange(a, 0x220, 0x234) || InRange(a, 0x240, 0x246) ||
           a == 0x260 || a == 0x261 || a == 0x270 || InRange(a, 0x300, 0x302) ||
           InRange(a, 0x400, 0x402) || InRange(a, 0x500, 0x502);
}

// Ten names, one per address from 0x290, indexed by a-0x290.
const char *const kAudioNames11[] = {
    "TEST_AUDIO_MODE [RO] [Obsolete location]",
    "TEST_AUDIO_PATTERN_TYPE [RO] [Obsolete location]",
    "TEST_AUDIO_PERIOD_CH_1 [RO] [Obsolete location]",
    "TEST_AUDIO_PERIOD_CH_2 [RO] [Obsolete location]",
    "TEST_AUDIO_PERIOD_CH_3 [RO] [Obsolete location]",
    "TEST_AUDIO_PERIOD_CH_4 [RO] [Obsolete location]",
    "TEST_AUDIO_PERIOD_CH_5 [RO] [Obsolete location]",
    "TEST_AUDIO_PERIOD_CH_6 [RO] [Obsolete location]",
    "TEST_AUDIO_PERIOD_CH_7 [RO] [Obsolete location]",
    "TEST_AUDIO_PERIOD_CH_8 [RO] [Obsolete location]"}; // 0x290-0x299

} // namespace

std::string DPCD_Registers::GetRegisterTitle11(int32_t a) const
{
    // These ranges lie on both sides of the HDCP block at 0x68000-0x68FFF, which gets its own
    // title from HdcpTitle below.
    if (InRange(a, 0x00C, 0x07F) || InRange(a, 0x109, 0x1FF) || InRange(a, 0x20C, 0x20F) ||
        InRange(a, 0x21A, 0x21F) || InRange(a, 0x280, 0x28F) || InRange(a, 0x29A, 0x2FF) ||
        InRange(a, 0x601, 0x67FFF) || InRange(a, 0x69000, 0x6FFFF))
        return Titled("RESERVED (reads zero)", a);
    // The title is built directly instead of with Titled: a=0x085 gives "DWN_STRM_PORT5_CAP (DPCD
    // 1.1)" with "0x00085" on the next line.
    if (InRange(a, 0x080, 0x08F))
        return kv::formatC("DWN_STRM_PORT%d_CAP (DPCD 1.1)\r\n0x%.5x", a - 0x80,
                           static_cast<unsigned>(a));
    // The gaps at 0x248, 0x260, 0x261 and 0x270 stay out of these ranges so they keep their own
    // names. These titles end with an extra line break.
    if (InRange(a, 0x235, 0x23F) || a == 0x247 || InRange(a, 0x249, 0x25F) ||
        InRange(a, 0x262, 0x26F) || InRange(a, 0x271, 0x27F))
        return Titled("RESERVED (test automation extensions)", a) + "\r\n";
    if (InRange(a, 0x090, 0x0FF))
        return Titled("RESERVED (support 127 downstream devices / branch) (reads zero)", a);
    if (InRange(a, 0x303, 0x3FF))
        return Titled("RESERVED (Source Device specific usage)", a);
    if (InRange(a, 0x403, 0x4FF))
        return Titled("RESERVED (Sink Device specific usage)", a);
    if (InRange(a, 0x503, 0x5FF))
        return Titled("RESERVED (Branch Device specific usage)", a);
    if (InRange(a, 0x68000, 0x68FFF))
        return HdcpTitle(a);
    if (InRange(a, 0x70000, 0x77FFF))
        return Titled("RESERVED [RO] (DPCD specification)", a);
    if (InRange(a, 0x78000, 0x7FFFF))
        return Titled("RESERVED (DPCD specification)", a);
    // The address is written into the string by hand rather than added through Titled.
    if (a == 0x248)
        return "PHY_TEST_PATTERN [RO] (DPCD 1.1)\r\n 0x00248";
    if (InRange(a, 0x290, 0x299))
        return Titled(kAudioNames11[a - 0x290], a);
    if (a == 0x600)
        return Titled("SET_POWER (DPCD 1.1)", a);
    // An address that passes the list but gets no name from RegisterName12 falls through to
    // UnhandledTitle.
    if (NamedLikeDpcd12(a))
        if (const char *name = RegisterName12(a))
            return Titled(name, a);
    // Reached by anything no rule matches, for example 0x80000 or a negative address.
    return UnhandledTitle(a);
}
