// TMainPage: the "Output" group and link training. The pauses block the
// user-interface thread: the instrument needs them between its commands,
// and nothing else may reach it meanwhile.
#include "console/ui/main_page.h"

#include "console/dp_protocol.h"
#include "console/timing_table.h"
#include "console/ui/form_guimain.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;

namespace {
// Waited between set_output_mode and set_timing, only for output mode 0.
constexpr auto kTimingPause = 200ms;  // output mode to timing
// Waited after a successful link training, before UpdateLinkStatus reads the result.
constexpr auto kTrainingPause = 500ms; // link training to its status

void enableAll(std::initializer_list<QWidget *> widgets, bool on)
{
    for (QWidget *w : widgets)
        w->setEnabled(on);
}
} // namespace

// List row i holds table row i, numbered i + 1 in its text; btnSetOutputClick relies on this to
// index TimingTable. Selecting row 0 in both lists gives the Get* methods a selection from the
// start.
void TMainPage::FillLists()
{
    lbTiming->clear();
    const auto rows = TimingTable();
    for (size_t i = 0; i < rows.size(); ++i)
        lbTiming->addItem(TimingListText(static_cast<int>(i + 1), rows[i]));
    lbPattern->clear();
    for (const char *name : PatternNames())
        lbPattern->addItem(QLatin1String(name));
    // Selects the first row of each list, so GetSelectedTiming and GetSelectedPattern find a
    // selected item without any user action.
    lbTiming->setCurrentRow(0);
    lbPattern->setCurrentRow(0);
}

// Every command handler calls this first and returns at once on false. When not connected, nothing
// is logged here.
bool TMainPage::Begin(const char *line)
{
    if (!Form.CheckConnected())
        return false;
    Form.AddMessage(QLatin1String(line));
    return true;
}

void TMainPage::Succeeded() { Form.AddMessage(QStringLiteral("Command successful.")); }

// The fallback is 10 bits whenever neither the 6 nor the 8 button is checked.
uint8_t TMainPage::GetBitsPerColor() const
{
    if (rbBpc6->isChecked())
        return 6;
    if (rbBpc8->isChecked())
        return 8;
    return 10;
}

// Codes follow the buttons' order, with 4 as the fallback. Code 0 is the only one that makes
// btnSetOutputClick send a timing and a pattern.
uint8_t TMainPage::GetOutputMode() const
{
    if (rbActiveVideo->isChecked())
        return 0;
    if (rbIdle->isChecked())
        return 1;
    if (rbD102->isChecked())
        return 2;
    if (rbTP2->isChecked())
        return 3;
    return 4;
}

uint8_t TMainPage::GetLaneCount() const
{
    if (rbLanes1->isChecked())
        return 1;
    if (rbLanes2->isChecked())
        return 2;
    return 4;
}

// ShowLinkStatus maps 6 back to "1.62".
uint8_t TMainPage::GetLinkRate() const { return rbRate162->isChecked() ? 6 : 10; }

// The first selected row. With no selection the result is 0, the first table row, so the index
// stays valid for TimingTable.
int TMainPage::GetSelectedTiming() const
{
    for (int i = 0; i < lbTiming->count(); ++i)
        if (lbTiming->item(i)->isSelected())
            return i;
    return 0;
}

// One-based: the first pattern gives 1, and 0 means nothing is selected.
int TMainPage::GetSelectedPattern() const
{
    for (int i = 0; i < lbPattern->count(); ++i)
        if (lbPattern->item(i)->isSelected())
            return i + 1;
    return 0;
}

// The two handlers toggle the same two sets of widgets in opposite directions. Form.ActiveVideo,
// set here, decides whether btnSetOutputClick sends a colour depth.
void TMainPage::rbActiveVideoClick()
{
    enableAll({lbTiming, lbPattern, rbBpc6, rbBpc8, rbBpc10}, true);
    enableAll({rbIdle, rbD102, rbTP2, rbPRBS7}, false);
    Form.ActiveVideo = true;
}

void TMainPage::rbPredefOutputClick()
{
    enableAll({lbTiming, lbPattern, rbBpc6, rbBpc8, rbBpc10}, false);
    enableAll({rbIdle, rbD102, rbTP2, rbPRBS7}, true);
    Form.ActiveVideo = false;
}

// Commands go out in a fixed order: colour depth, output mode, then for mode 0 a pause, the timing
// and the pattern. Any failure stops the rest, and the success line is not written.
void TMainPage::btnSetOutputClick()
{
    if (!Begin("Setting outputs..."))
        return;
    dpprotocol_t &p = *Form.Protocol;
    // Colour depth is gated on Form.ActiveVideo, while the timing below is gated on the mode read
    // from the radio buttons.
    if (Form.ActiveVideo && !p.set_color_depth(GetBitsPerColor()))
        return;
    const uint8_t mode = GetOutputMode();
    if (!p.set_output_mode(mode))
        return;
    // Only active video (mode 0) needs a timing and a pattern; the predefined outputs are complete
    // after set_output_mode.
    if (mode == 0) {
        std::this_thread::sleep_for(kTimingPause);
        // The list holds the table's rows, so its index is a row.
        const TimingTableEntry &row = TimingTable()[static_cast<size_t>(GetSelectedTiming())];
        if (!p.set_timing(MakeTimingRecord(row, GetBitsPerColor())))
            return;
        if (!p.set_pattern(static_cast<uint8_t>(GetSelectedPattern())))
            return;
    }
    Succeeded();
}

// Each field is filled from the Output group's controls. The status is read back only after the
// training command succeeds.
void TMainPage::btnLinkTrainingClick()
{
    if (!Begin("Starting link training..."))
        return;
    LinkTrainingParams lt;
    lt.linkRate = GetLinkRate();
    lt.laneCount = GetLaneCount();
    lt.laneSkew = cbLaneSkew->isChecked() ? 1 : 0;
    lt.scrambling = cbScrambling->isChecked() ? 1 : 0;
    lt.clockMode = rbClockSync->isChecked() ? 1 : 0;
    // If neither the normal nor the enhanced button is checked, framing is 3; scrambler reset
    // below follows the same rule.
    lt.framing = rbFramingNormal->isChecked() ? 0 : rbFramingEnhanced->isChecked() ? 1 : 3;
    lt.scramblerReset = rbScrResetDP->isChecked() ? 0 : rbScrResetEDP->isChecked() ? 1 : 3;
    // Any state other than the disabled button gives 3.
    lt.edpFraming = rbFramingChangeDisabled->isChecked() ? 0 : 3;
    if (!Form.Protocol->link_training(lt))
        return;
    Succeeded();
    // The pause and the status read run only after success; a failed training skips both.
    std::this_thread::sleep_for(kTrainingPause);
    UpdateLinkStatus();
}

// Normal or enhanced framing cannot go with an eDP framing change, and an
// automatic framing change needs automatic framing.
void TMainPage::rbFramingNormalClick() { rbFramingChangeDisabled->setChecked(true); }
void TMainPage::rbFramingEnhancedClick() { rbFramingChangeDisabled->setChecked(true); }
void TMainPage::rbFramingChangeAutoClick() { rbFramingAuto->setChecked(true); }
