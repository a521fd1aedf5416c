// The HDCP register block: the same titles and field lines in both maps.
#include "dpcd/dpcd_fields.h"
#include "dpcd/dpcd_registers.h"
#include "dpcd/dpcd_titles.h"
#include "platform/c_format.h"

using namespace DpcdFields;

bool DPCD_Registers::IsHdcpFieldAddress(int32_t address)
{
    // The field-text block runs from 0x68000 through 0x68100 inclusive, one address past the
    // 0x680FF end of the debug title range.
    return InRange(address, 0x68000, 0x68100);
}

bool DPCD_Registers::IsHdcpReadOnly(int32_t a)
{
    // Bksv, R0', V'H0-V'H4, Bcaps, Bstatus, Binfo, KSV FIFO and the reserved
    // bytes after it; Aksv, An and the debug registers take writes.
    return InRange(a, 0x68000, 0x68006) || InRange(a, 0x68014, 0x680BF);
}

std::string DPCD_Registers::HdcpFieldText(int32_t a, uint8_t v)
{
    // Each multi-byte value shows the byte's position within it, counted from the value's first
    // address; e.g. 0x68009 is Aksv byte 0x68009 - 0x68007 = 2.
    if (InRange(a, 0x68000, 0x68004))
        return kv::formatC("   Index %d (0-4)", a - 0x68000);
    if (InRange(a, 0x68005, 0x68006))
        return kv::formatC("   Index %d (0-1)", a - 0x68005);
    if (InRange(a, 0x68007, 0x6800B))
        return kv::formatC("   Index %d (0-4)", a - 0x68007);
    if (InRange(a, 0x6800C, 0x68013))
        return kv::formatC("   Index %d (0-7)", a - 0x6800C);
    // The five four-byte V' hashes share one range, and modulo 4 restarts the index for each hash;
    // e.g. 0x6801A gives (0x6801A - 0x68014) % 4 = 6 % 4 = 2.
    if (InRange(a, 0x68014, 0x68027))
        return kv::formatC("   Index %d (0-3)", (a - 0x68014) % 4);
    // Bcaps defines only bits 1 and 0, so mask 0xFC flags every other set bit; e.g. v 0x05 shows
    // REPEATER 0, HDCP_CAPABLE 1 and the reserved note.
    if (a == 0x68028)
        return WithReservedNote(
            kv::formatC("   REPEATER = %d\r\n   HDCP_CAPABLE = %d", Bit(v, 1), Bit(v, 0)), v, 0xFC);
    if (a == 0x68029)
        return WithReservedNote(
            kv::formatC("   LINK_INTEGRITY_FAILURE = %d\r\n   R0'_AVAILABLE = %d\r\n   READY = %d",
                        Bit(v, 2), Bit(v, 1), Bit(v, 0)),
            v, 0xF8);
    // First Binfo byte: bits 6:0 count devices and bit 7 is the exceeded flag; e.g. 0x83 gives
    // DEVICE_COUNT 3 and MAX_DEVS_EXCEEDED 1.
    if (a == 0x6802A)
        return kv::formatC("   DEVICE_COUNT = %d\r\n   MAX_DEVS_EXCEEDED = %d", v & 0x7F, Bit(v, 7));
    // Second Binfo byte: bits 2:0 are the depth and bit 3 is the cascade flag. Bits 7:4 are not
    // shown and get no reserved note.
    if (a == 0x6802B)
        return kv::formatC("   DEPTH = %d\r\n   MAX_CASCADE_EXCEEDED = %d", v & 0x07, Bit(v, 3));
    if (InRange(a, 0x6802C, 0x6803A))
        return kv::formatC("   KSV FIFO, Index %d (0-14)", a - 0x6802C);
    if (InRange(a, 0x680C0, 0x68100))
        return kv::formatC("   dbg, Index %d (0-63)", a - 0x680C0);
    // The empty result is also returned for any address outside the block, though callers only
    // pass addresses that IsHdcpFieldAddress accepts.
    return {}; // 0x6803B-0x680BF: nothing to explain
}

std::string DPCD_Registers::HdcpTitle(int32_t a)
{
    // The tests run in order, and the broad RESERVED range 0x6803B-0x68FFF catches whatever the
    // earlier tests leave, so the debug range must be checked before it. 0x68100 therefore gets
    // the RESERVED title.
    const char *name = nullptr;
    if (InRange(a, 0x68000, 0x68004))
        name = "Bksv [RO] (HDCP receiver KSV)";
    else if (InRange(a, 0x68005, 0x68006))
        name = "R0' [RO] (First part of authentication protocol)";
    else if (InRange(a, 0x68007, 0x6800B))
        name = "Aksv [WR] (HDCP Transmitter KSV)";
    else if (InRange(a, 0x6800C, 0x68013))
        name = "An [WR] (Session random number)";
    else if (InRange(a, 0x68014, 0x68017))
        name = "V'H0 [RO] (H0/SHA-1, second part authentication)";
    else if (InRange(a, 0x68018, 0x6801B))
        name = "V'H1 [RO] (H1/SHA-1, hash V')";
    else if (InRange(a, 0x6801C, 0x6801F))
        name = "V'H2 [RO] (H2/SHA-1, hash V')";
    else if (InRange(a, 0x68020, 0x68023))
        name = "V'H3 [RO] (H3/SHA-1, hash V')";
    else if (InRange(a, 0x68024, 0x68027))
        name = "V'H4 [RO] (H4/SHA-1, hash V')";
    else if (a == 0x68028)
        name = "Bcaps [RO] (Capabilities)";
    else if (a == 0x68029)
        name = "Bstatus [RO]";
    else if (InRange(a, 0x6802A, 0x6802B))
        name = "Binfo [RO]";
    else if (InRange(a, 0x6802C, 0x6803A))
        name = "KSV FIFO [RO] (Key selection vector FIFO)";
    else if (InRange(a, 0x680C0, 0x680FF))
        name = "dbg (Debug registers)";
    else if (InRange(a, 0x6803B, 0x68FFF))
        name = "RESERVED (HDCP specification)";
    else
        return {};
    // Titled adds CR LF and the five-digit hex address line after the name.
    return DpcdTitles::Titled(name, a);
}
