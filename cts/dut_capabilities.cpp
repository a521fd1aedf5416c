/*
 * Holds fixed tables of colour formats and packed timings, plus helpers built on them.
 * ColorimetrySelection keeps one Accepted flag per kColorFormats row, counts the flags and maps
 * the nth accepted row to its Misc0Id. TimingChoices keeps one position per list.
 * BuildDeviceIdBlock packs the device-ID text fields into a byte block, using HexDigitValue for
 * each digit.
 */
#include "cts/dut_capabilities.h"

#include "platform/hex_digit.h"

#include <stdexcept>

namespace cts {

const std::array<ColorFormat, kColorFormatCount> kColorFormats = {{
    {"RGB", "6", "VESA", "-", true, 0x00},
    {"RGB", "8", "VESA", "-", true, 0x20},
    {"RGB", "10", "VESA", "-", false, 0x40},
    {"RGB", "8", "CEA", "-", false, 0x28},
    {"RGB", "10", "CEA", "-", false, 0x48},
    {"YCbCr422", "8", "CEA", "ITU.601", false, 0x2A},
    {"YCbCr422", "10", "CEA", "ITU.601", false, 0x4A},
    {"YCbCr422", "8", "CEA", "ITU.709", false, 0x3A},
    {"YCbCr422", "10", "CEA", "ITU.709", false, 0x5A},
    {"YCbCr444", "8", "CEA", "ITU.601", false, 0x2C},
    {"YCbCr444", "10", "CEA", "ITU.601", false, 0x4C},
    {"YCbCr444", "8", "CEA", "ITU.709", false, 0x3C},
    {"YCbCr444", "10", "CEA", "ITU.709", false, 0x5C},
}};

int ColorimetrySelection::GetSelectedCount() const
{
    int n = 0;
    for (bool a : Accepted)
        n += a ? 1 : 0;
    return n;
}

// Counts accepted rows from 0 in table order; with the defaults, n = 1 gives 0x20. A negative n,
// or one at or beyond the accepted count, throws.
uint8_t ColorimetrySelection::GetFormatID(int n) const
{
    if (n >= 0) {
        for (int row = 0; row < kColorFormatCount; ++row) {
            if (Accepted[row] && n-- == 0)
                return kColorFormats[row].Misc0Id;
        }
    }
    throw std::out_of_range("GetFormatID() Out of bounds");
}

// Only the two rows marked Mandatory start out accepted.
void ColorimetrySelection::ResetToDefaults()
{
    for (int row = 0; row < kColorFormatCount; ++row)
        Accepted[row] = kColorFormats[row].Mandatory;
}

// Sets every row with this id and never clears one; an unknown id changes nothing.
void ColorimetrySelection::SelectFormatID(int id)
{
    for (int row = 0; row < kColorFormatCount; ++row)
        if (kColorFormats[row].Misc0Id == id)
            Accepted[row] = true;
}

// Returns the index of bits in kColorDepths, or kDefaultColorDepthItem when it is absent.
int ColorDepthItem(int bits)
{
    for (size_t i = 0; i < kColorDepths.size(); ++i)
        if (kColorDepths[i] == bits)
            return static_cast<int>(i);
    return kDefaultColorDepthItem;
}

const std::array<PackedTiming, kPackedTimingCount> kPackedTimings = {{
    {"CVT", "1280", "800", "60", "Progressive", "Reduced", "18", "99%"},
    {"DMT", "1280", "768", "60", "Progressive", "Reduced", "18", "95%"},
    {"DMT", "800", "600", "60.317", "Progressive", "Normal", "30", "93%"},
    {"DMT", "1024", "768", "60", "Progressive", "Normal", "18", "90%"},
    {"DMT", "1280", "1024", "60", "Progressive", "Normal", "24", "100%"},
    {"DMT", "1280", "960", "60", "Progressive", "Normal", "24", "100%"},
    {"DMT", "1360", "768", "60", "Progressive", "Normal", "30", "99%"},
    {"CVT", "1280", "800", "60", "Progressive", "Normal", "30", "97%"},
    {"DMT", "1400", "1050", "60", "Progressive", "Reduced", "24", "94%"},
    {"DMT", "1280", "768", "60", "Progressive", "Normal", "30", "92%"},
    {"CVT", "1600", "1200", "60", "Progressive", "Reduced", "18", "90%"},
    {"CVT", "2048", "1536", "60", "Progressive", "Reduced", "24", "97%"},
    {"DMT", "1792", "1344", "60", "Progressive", "Normal", "24", "95%"},
    {"DMT", "1600", "1200", "60", "Progressive", "Normal", "30", "94%"},
}};

void TimingChoices::SetIndex(int list, int index)
{
    // Index counts from the list's first row, kFirstRow[list]; a value outside that list's rows
    // leaves Position unchanged.
    long position = static_cast<long>(index) - kFirstRow[list];
    if (position >= 0 && position < kRowCount[list])
        Position[list] = static_cast<int>(position);
}

// A negative position means that list has no choice yet.
bool TimingChoices::AllChosen() const
{
    for (int p : Position)
        if (p < 0)
            return false;
    return true;
}

// Any character that is not a digit counts as 0.
int HexDigitValue(char c)
{
    int v = kv::hexDigitValue(c);
    return v < 0 ? 0 : v;
}

namespace {
int FirstDigit(const std::string &text) { return text.empty() ? 0 : HexDigitValue(text[0]); }
} // namespace

DeviceIdBlock BuildDeviceIdBlock(const DeviceIdTexts &texts)
{
    DeviceIdBlock block {};
    // Six OUI characters fill three bytes, high nibble first: "001234" gives 00 12 34. A shorter
    // text leaves the remaining nibbles zero.
    for (size_t k = 0; k < 6 && k < texts.OUI.size(); ++k)
        block[k / 2] |= static_cast<uint8_t>(HexDigitValue(texts.OUI[k]) << (k % 2 == 0 ? 4 : 0));
    // Bytes 3 to 8 hold the ID characters as they are; unused bytes stay 0.
    for (size_t k = 0; k < 6 && k < texts.ID.size(); ++k)
        block[3 + k] = static_cast<uint8_t>(texts.ID[k]);
    block[9] = static_cast<uint8_t>(FirstDigit(texts.HWMajor) * 16 + FirstDigit(texts.HWMinor));
    // Major padded to two digits, then the minor padded after it to four.
    std::string major = texts.FWMajor;
    if (major.size() < 2)
        major.insert(0, 2 - major.size(), '0');
    std::string s = major + texts.FWMinor;
    // Worked example: FWMajor "1" and FWMinor "2" give "01", then "012", then "0102", so bytes 10
    // and 11 become 0x01 and 0x02. Beyond four characters only the first four are used.
    if (s.size() < 4)
        s.insert(major.size(), 4 - s.size(), '0');
    block[10] = static_cast<uint8_t>(HexDigitValue(s[0]) * 16 + HexDigitValue(s[1]));
    block[11] = static_cast<uint8_t>(HexDigitValue(s[2]) * 16 + HexDigitValue(s[3]));
    return block;
}

} // namespace cts
