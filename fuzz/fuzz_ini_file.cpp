// Feeds arbitrary bytes to the settings-file reader, then loads them as a
// test settings file and writes them back: nothing may crash or hang, and
// what was written reads back as the same values.
#include "cts/ini_file.h"
#include "cts/test_settings_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string bytes(reinterpret_cast<const char *>(data), size);
    cts::IniFile file(bytes);
    cts::CheckSettingsVersion(file);
    cts::TestSettings s;
    cts::ReadTestSettings(file, s);
    cts::BuildDeviceIdBlock(s.DeviceId);
    if (s.Colors.GetSelectedCount() > cts::kColorFormatCount)
        std::abort();

    cts::WriteTestSettings(file, s);
    cts::IniFile again(file.Bytes());
    if (cts::CheckSettingsVersion(again) != cts::SettingsVersion::Current)
        std::abort();
    cts::TestSettings back;
    cts::ReadTestSettings(again, back);
    if (back.TestRuns != s.TestRuns || back.FixedTiming != s.FixedTiming || back.RepeaterNoDevs != s.RepeaterNoDevs ||
        back.Timings.Position != s.Timings.Position || back.Colors.Accepted != s.Colors.Accepted ||
        back.ColorDepth != s.ColorDepth)
        std::abort();
    return 0;
}
