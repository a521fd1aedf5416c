#pragma once
#include <cstdint>
#include <string>

// Pairs (low, high) of DPCD addresses, both ends inclusive. A list ends with
// the first pair whose high end is below its low end, written (0, -1).
struct DpcdAddressPair {
    int32_t low;
    int32_t high;
};

// Explains single bytes of a sink's DPCD register space as short multi-line
// texts (Windows-1252, lines ended by CR LF). Decodes values the host already
// holds; it touches no device and keeps no state beyond its two fields.
class DPCD_Registers {
public:
    static constexpr int32_t ModeDpcd11 = 11;
    static constexpr int32_t ModeDpcd12 = 12;

    // 11 = DPCD 1.1 map, 12 = DPCD 1.2 map; any other value gives empty texts.
    int32_t DecoderMode = 0;
    // Downstream-port capability area holds 4 bytes per port (1.2 map only).
    bool DetailedCapInfo = false;

    DPCD_Registers() = default;
    explicit DPCD_Registers(int32_t mode, bool detailedCapInfo = false)
        : DecoderMode(mode), DetailedCapInfo(detailedCapInfo)
    {
    }

    // Title, value, field lines and warnings of one byte. isWrite adds the
    // warnings about writing the value to the sink.
    std::string DecodeByte(int32_t address, uint8_t value, bool isWrite) const;
    // Name line and address line of a register.
    std::string GetRegisterTitle(int32_t address) const;

    // A null list holds nothing.
    static bool IsInRangeList(const DpcdAddressPair *list, int32_t address);

    std::string DecodeValue12(int32_t address, uint8_t value, bool isWrite) const;
    std::string DecodeValue11(int32_t address, uint8_t value, bool isWrite) const;
    std::string GetRegisterTitle12(int32_t address) const;
    std::string GetRegisterTitle11(int32_t address) const;

    static const DpcdAddressPair ReservedRanges12[];
    static const DpcdAddressPair ReadOnlyRanges12[];
    static const DpcdAddressPair ReservedTitleRanges12[];

private:
    // HDCP block (0x68000-0x68100), the same in both maps.
    static bool IsHdcpFieldAddress(int32_t address);
    static bool IsHdcpReadOnly(int32_t address);
    static std::string HdcpFieldText(int32_t address, uint8_t value);
    // Title of 0x68000-0x68FFF, shared by both maps; empty outside.
    static std::string HdcpTitle(int32_t address);

    // Field lines of the registers of each map outside the HDCP block.
    std::string FieldText12(int32_t address, uint8_t value) const;
    std::string FieldText11(int32_t address, uint8_t value) const;

    static std::string Compose(const std::string &title, uint8_t value,
                               const std::string &fields, const std::string &warnings);
};
