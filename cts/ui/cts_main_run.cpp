// The main window's side of a test run: the sequencer and its host, the
// Run Tests and Abort buttons. The run's steps live in cts::TestSequencer.
#include "cts/ui/cts_main_form.h"

#include "cts/test_sequencer.h"
#include "cts/ui/dut_caps_panel.h"
#include "cts/ui/test_list_page.h"
#include "cts/ui/test_run_host.h"
#include "cts/ui/timing_selection.h"

#include <QAction>

void TCTSMainForm::BuildTestRun()
{
    RunHost = std::make_unique<TTestRunHost>(*this, Prompter);
    Sequencer = std::make_unique<cts::TestSequencer>(*RunHost, *RunHost);
    // A run whose link goes is over: its next completion never comes.
    LinkGoneReactions.push_back([this] { Sequencer->LinkGone(); });
}

void TCTSMainForm::BTN_RunTestsClick()
{
    if (!Comm)
        return;
    const TDutCapsPanel::Boxes caps = DutCapsPanel->Values();
    cts::DutCapsInput in;
    in.MultipleEdidSegments = caps.MultipleEdidSegments;
    in.RepeaterNoDevices = caps.RepeaterNoDevs;
    in.MoreOutputPorts = caps.MoreRepeaterPorts;
    in.FixedTiming = caps.FixedTiming;
    in.PrintPackets = Showprintpackets1->isChecked();
    if (TimingSelection) {
        in.Lane1Index = TimingSelection->GetLane1Index();
        in.Lane2Index = TimingSelection->GetLane2Index();
        in.Lane4Index = TimingSelection->GetLane4Index();
    }
    Sequencer->BTN_RunTestsClick(cts::BuildDutCapsBlock(in));
}

void TCTSMainForm::BTN_AbortClick() { Sequencer->BTN_AbortClick(); }

std::function<void(const std::string &)> TCTSMainForm::StatusLineSink()
{
    // Lines of a link that has been replaced are dropped.
    return [this, ticket = CurrentLink()](const std::string &text) {
        if (ticket.Current())
            AddStatusLine(text);
    };
}
