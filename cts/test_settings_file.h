#pragma once
// The test settings file (.cfg): the DUT description and the number of
// test runs, saved and loaded by the operator. The registry settings of
// the program (port, time-out, window) are not part of it.
#include "cts/dut_capabilities.h"
#include "cts/ini_file.h"

namespace cts {

struct TestSettings {
    // The four capability boxes; bits 0-3 of "Flags" in this order.
    bool FixedTiming = false;
    bool MultipleEdidSegments = false;
    bool RepeaterNoDevs = false;
    bool MoreRepeaterPorts = false;
    int TestRuns = 1;
    ColorimetrySelection Colors;
    int ColorDepth = 8;
    TimingChoices Timings;
    DeviceIdTexts DeviceId;
};

constexpr int kSettingsVersion = 1;
// More colour-format ids than this in a file are not read at all.
constexpr int kMaxSettingsColorCount = 256;

// Writes every value; the colour section is erased first so no id of an
// earlier save stays behind. Other keys and sections stay.
void WriteTestSettings(IniFile &file, const TestSettings &s);

enum class SettingsVersion { Current, Other, Missing };
SettingsVersion CheckSettingsVersion(const IniFile &file);

// Loads the file's values over s: missing keys take their defaults, the
// colour formats are the defaults plus the file's ids, and a timing index
// outside its list keeps the choice s already holds.
void ReadTestSettings(const IniFile &file, TestSettings &s);

} // namespace cts
