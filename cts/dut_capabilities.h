#pragma once
// What the operator tells the instrument about the device under test: the
// colour formats it supports, its most packed timing per lane count and its
// device identification block. The dialogs show and edit these; the run
// and the settings file read and write them through the same objects.
#include <array>
#include <cstdint>
#include <string>

namespace cts {

struct ColorFormat {
    const char *Format;
    const char *BitDepth;
    const char *DynamicRange;
    const char *ColorCoeff;
    bool Mandatory;
    uint8_t Misc0Id; // the MSA MISC0 value of the format
};
constexpr int kColorFormatCount = 13;
extern const std::array<ColorFormat, kColorFormatCount> kColorFormats;

// The accepted colour formats and the bits per primary colour.
class ColorimetrySelection {
public:
    ColorimetrySelection() { ResetToDefaults(); }

    std::array<bool, kColorFormatCount> Accepted {};

    int GetSelectedCount() const;
    // Throws std::out_of_range("GetFormatID() Out of bounds") for an n
    // outside the accepted formats.
    uint8_t GetFormatID(int n) const;
    void ResetToDefaults();
    // Accepts every row with this id; any other value changes nothing.
    void SelectFormatID(int id);
};

// The depth box's items: "6 bits" ... "16 bits".
constexpr std::array<int, 5> kColorDepths = {6, 8, 10, 12, 16};
constexpr int kDefaultColorDepthItem = 1; // "8 bits"
// The item of a depth; "8 bits" for any value not listed.
int ColorDepthItem(int bits);

struct PackedTiming {
    const char *Standard, *HRes, *VRes, *Refresh, *Scan, *Blanking, *Bpp, *PackingRatio;
};
constexpr int kPackedTimingCount = 14;
extern const std::array<PackedTiming, kPackedTimingCount> kPackedTimings;

// The three lists of most packed timings: 1 lane rows 0-3, 2 lanes 4-10,
// 4 lanes 11-13. Each holds one choice: a position in its list or -1.
class TimingChoices {
public:
    static constexpr int kLists = 3;
    static constexpr std::array<int, kLists> kFirstRow = {0, 4, 11};
    static constexpr std::array<int, kLists> kRowCount = {4, 7, 3};

    std::array<int, kLists> Position = {2, 0, 1};

    // The choice as a row index of the whole table (position + first row);
    // -1 + first row when the list has no choice.
    int GetIndex(int list) const { return Position[list] + kFirstRow[list]; }
    // A row outside the list (as a settings file could hold) keeps the
    // current choice: the list can only show what it reports.
    void SetIndex(int list, int index);
    bool AllChosen() const;
};

// The six texts of the device identification dialog, Windows-1252.
struct DeviceIdTexts {
    std::string FWMajor = "00";
    std::string FWMinor = "00";
    std::string HWMajor = "0";
    std::string HWMinor = "0";
    std::string OUI = "123456";
    std::string ID = "ABCDEF";
};

// 0..15 for a hex digit in either case, 0 for any other character.
int HexDigitValue(char c);

// IEEE OUI (3), identification string (6), hardware revision, firmware
// major, firmware minor. Non-hex characters count as 0; only the
// characters the block needs are read, whatever the texts' lengths.
using DeviceIdBlock = std::array<uint8_t, 12>;
DeviceIdBlock BuildDeviceIdBlock(const DeviceIdTexts &texts);

} // namespace cts
