/*
 * Saves and loads the operator's test settings through an IniFile: the four capability flags, the
 * run count, the colour-format selection and depth, three timing indexes and six device-id texts.
 * Everything but the colour formats goes to Setup2; the formats go to Colorimetry2 as a count, a
 * depth and one ID_n key per selected id. Write and read share kDevIdKeys and DevIdTexts, so the
 * i-th DevID key always pairs with the same text field. ReadTestSettings does not look at
 * CFG_Version; CheckSettingsVersion is called for that.
 */
#include "cts/test_settings_file.h"

namespace cts {

namespace {
const std::string kSetup = "Setup2";
const std::string kColors = "Colorimetry2";
const char *const kDevIdKeys[] = {"DevID_1", "DevID_2", "DevID_3", "DevID_4", "DevID_5", "DevID_6"};

// Maps 0..5 to the text fields in the same order as kDevIdKeys; callers pass only 0..5.
std::string *DevIdTexts(DeviceIdTexts &t, int i)
{
    std::string *texts[] = {&t.FWMajor, &t.FWMinor, &t.HWMajor, &t.HWMinor, &t.OUI, &t.ID};
    return texts[i];
}
} // namespace

void WriteTestSettings(IniFile &file, const TestSettings &s)
{
    file.WriteInteger(kSetup, "CFG_Version", kSettingsVersion);
    // Packs the boxes into bits 0-3; for example, FixedTiming and RepeaterNoDevs give 1 | 4 = 5.
    int flags = (s.FixedTiming ? 1 : 0) | (s.MultipleEdidSegments ? 2 : 0) | (s.RepeaterNoDevs ? 4 : 0) |
                (s.MoreRepeaterPorts ? 8 : 0);
    file.WriteInteger(kSetup, "Flags", flags);
    file.WriteInteger(kSetup, "TestRuns", s.TestRuns);

    file.EraseSection(kColors);
    // Count comes from the same selection that GetFormatID indexes, so exactly ID_0 to
    // ID_(count-1) are written.
    int count = s.Colors.GetSelectedCount();
    file.WriteInteger(kColors, "Count", count);
    file.WriteInteger(kColors, "PCD", s.ColorDepth);
    for (int i = 0; i < count; ++i)
        file.WriteInteger(kColors, "ID_" + std::to_string(i), s.Colors.GetFormatID(i));

    file.WriteInteger(kSetup, "MPT_Index1", s.Timings.GetIndex(0));
    file.WriteInteger(kSetup, "MPT_Index2", s.Timings.GetIndex(1));
    file.WriteInteger(kSetup, "MPT_Index4", s.Timings.GetIndex(2));
    // Copied because DevIdTexts takes a non-const reference.
    DeviceIdTexts ids = s.DeviceId;
    for (int i = 0; i < 6; ++i)
        file.WriteString(kSetup, kDevIdKeys[i], *DevIdTexts(ids, i));
}

SettingsVersion CheckSettingsVersion(const IniFile &file)
{
    int version = file.ReadInteger(kSetup, "CFG_Version", -1);
    // The -1 default means no CFG_Version key; a stored -1 reads the same way.
    if (version == -1)
        return SettingsVersion::Missing;
    return version == kSettingsVersion ? SettingsVersion::Current : SettingsVersion::Other;
}

void ReadTestSettings(const IniFile &file, TestSettings &s)
{
    // Only the low byte counts, and only bits 0-3 of it: 0x10F reads as 0x0F and sets all four
    // boxes.
    int flags = file.ReadInteger(kSetup, "Flags", 0) & 0xFF;
    s.FixedTiming = flags & 1;
    s.MultipleEdidSegments = flags & 2;
    s.RepeaterNoDevs = flags & 4;
    s.MoreRepeaterPorts = flags & 8;
    s.TestRuns = file.ReadInteger(kSetup, "TestRuns", 1);

    // A count above kMaxSettingsColorCount reads no ids, and a count of zero or less does the
    // same; either way only the defaults are left. A missing ID_n reads as -1, which
    // SelectFormatID passes over.
    int count = file.ReadInteger(kColors, "Count", 0);
    s.Colors.ResetToDefaults();
    s.ColorDepth = file.ReadInteger(kColors, "PCD", 8);
    if (count <= kMaxSettingsColorCount)
        for (int i = 0; i < count; ++i)
            s.Colors.SelectFormatID(file.ReadInteger(kColors, "ID_" + std::to_string(i), -1));

    s.Timings.SetIndex(0, file.ReadInteger(kSetup, "MPT_Index1", 2));
    s.Timings.SetIndex(1, file.ReadInteger(kSetup, "MPT_Index2", 4));
    s.Timings.SetIndex(2, file.ReadInteger(kSetup, "MPT_Index4", 12));
    // The defaults follow the field order: FWMajor, FWMinor, HWMajor, HWMinor, OUI, ID.
    const DeviceIdTexts defaults {"01", "00", "1", "0", "123456", "xxxxxx"};
    DeviceIdTexts d = defaults;
    for (int i = 0; i < 6; ++i) {
        std::string *text = DevIdTexts(d, i);
        *text = file.ReadString(kSetup, kDevIdKeys[i], *text);
    }
    s.DeviceId = d;
}

} // namespace cts
