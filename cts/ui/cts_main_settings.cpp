// File > Save Settings and Load Settings: the DUT description and the
// number of test runs to and from a test settings file.
#include "cts/test_settings_file.h"
#include "cts/ui/colorimetry_edit.h"
#include "cts/ui/cts_main_form.h"
#include "cts/ui/dev_id_form.h"
#include "cts/ui/dut_caps_panel.h"
#include "cts/ui/test_list_page.h"
#include "cts/ui/timing_selection.h"
#include "platform/prompter.h"

#include <QFileInfo>
#include <QSpinBox>

namespace {
// Used by both the save and the open dialogs, and accepts either case of the extension.
const QString kFilter = QStringLiteral("Configuration files (*.cfg *.CFG)");
} // namespace

// Gathers what the UI shows now: DUT capability boxes, run count, colorimetry, lane timings and
// device identification texts. Saving writes this, and loading uses it as the starting point.
cts::TestSettings TCTSMainForm::CollectTestSettings() const
{
    cts::TestSettings s;
    const TDutCapsPanel::Boxes caps = DutCapsPanel->Values();
    s.FixedTiming = caps.FixedTiming;
    s.MultipleEdidSegments = caps.MultipleEdidSegments;
    s.RepeaterNoDevs = caps.RepeaterNoDevs;
    s.MoreRepeaterPorts = caps.MoreRepeaterPorts;
    s.TestRuns = TestListPage->UD_IterationCount->value();
    s.Colors = ColorimetryEdit->Selection;
    s.ColorDepth = ColorimetryEdit->GetColorDepth();
    s.Timings = TimingSelection->Choices;
    s.DeviceId = DevIDForm->Texts();
    return s;
}

// Pushes settings into the UI. Colorimetry is reset first so that only the listed formats end up
// selected. Timing indices 0, 1 and 2 go to the 1-, 2- and 4-lane choices. The device ID block is
// rebuilt last so IdBlock matches the new texts.
void TCTSMainForm::ApplyTestSettings(const cts::TestSettings &s)
{
    DutCapsPanel->SetValues({s.FixedTiming, s.MultipleEdidSegments, s.RepeaterNoDevs, s.MoreRepeaterPorts});
    TestListPage->UD_IterationCount->setValue(s.TestRuns);
    ColorimetryEdit->ResetToDefaults();
    for (int i = 0; i < s.Colors.GetSelectedCount(); ++i)
        ColorimetryEdit->SelectFormatID(s.Colors.GetFormatID(i));
    ColorimetryEdit->SetColorDepth(s.ColorDepth);
    TimingSelection->SetLane1Index(s.Timings.GetIndex(0));
    TimingSelection->SetLane2Index(s.Timings.GetIndex(1));
    TimingSelection->SetLane4Index(s.Timings.GetIndex(2));
    DevIDForm->SetTexts(s.DeviceId);
    DevIDForm->BuildDeviceIdBlock();
}

void TCTSMainForm::SaveSettings1Click()
{
    QString path = Prompter.saveFileName(QStringLiteral("Save Test settings to"), QString(), kFilter,
                                         QStringLiteral("cfg"));
    if (path.isEmpty())
        return;
    // The file's other keys stay, so what is there is read first; a path
    // that is no readable regular file is refused before anything is written.
    cts::IniFile file;
    std::string why;
    // A missing file starts empty. An existing file must load first, otherwise nothing is written
    // and the reason is shown.
    bool ok = !QFileInfo::exists(path) || cts::IniFile::Load(path, &file, &why);
    if (ok) {
        cts::WriteTestSettings(file, CollectTestSettings());
        // Save runs only after a successful load, and its failure fills why the same way.
        ok = file.Save(path, &why);
    }
    if (!ok)
        Prompter.error(QStringLiteral("Unable to write the settings file ") + path + QStringLiteral(": ") +
                       QString::fromStdString(why));
}

void TCTSMainForm::LoadSettings1Click()
{
    QString path = Prompter.openFileName(QStringLiteral("Load Test settings from"), QString(), kFilter);
    if (path.isEmpty())
        return;
    cts::IniFile file;
    std::string why;
    // A file that cannot be parsed stops the load before any UI value changes.
    if (!cts::IniFile::Load(path, &file, &why)) {
        Prompter.error(QStringLiteral("Invalid configuration file: ") + QString::fromStdString(why));
        return;
    }
    // No version key refuses the file, a different version asks first, and the current version
    // loads straight away.
    switch (cts::CheckSettingsVersion(file)) {
    case cts::SettingsVersion::Missing: Prompter.error(QStringLiteral("Invalid configuration file")); return;
    case cts::SettingsVersion::Other:
        if (Prompter.question(QStringLiteral("Configuration version mismatch\nAttempt loading anyway?"),
                              kv::PB_Yes | kv::PB_No) != kv::PB_Yes)
            return;
        break;
    case cts::SettingsVersion::Current: break;
    }
    // Reading into the current settings instead of a blank struct lets ReadTestSettings start from
    // the values the UI already shows.
    cts::TestSettings s = CollectTestSettings();
    cts::ReadTestSettings(file, s);
    ApplyTestSettings(s);
}
