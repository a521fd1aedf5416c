// The Main page's output, link and level groups against the simulated
// instrument: the frames it sends (from the instrument's transcript), the
// pauses between them, what it logs and what it shows.
#include "platform/ui/lamp.h"
#include "console/ui/tests/main_page_fixture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

using namespace std::chrono_literals;

namespace {
// Text of the error box that each Main page button raises when the window has no connection; the
// last test compares every box against it.
const char kNoConnection[] = "No device connection.\nPlease select a COM port to connect to a source device.";
// Log line the window writes when the simulator answers a command with a NACK fault; the failure
// tests expect it right after the command's opening line.
const char kNack[] = "Error: Device reported a corrupted or unknown packet (NACK).";

// Checks a radio button even where its group would keep one checked, or
// unchecks it.
void force(QRadioButton *rb, bool on)
{
    // With auto-exclusivity off, setChecked(false) is honoured even on the only checked button of
    // its group, so a test can leave a group with nothing checked; exclusivity comes back at once
    // so later clicks behave as usual.
    rb->setAutoExclusive(false);
    rb->setChecked(on);
    rb->setAutoExclusive(true);
}
} // namespace

// Checks the page right after connecting: 75 timings and 27 patterns with the first row of each
// selected, the output and link defaults, and every link-status field and lamp still unset.
TEST_F(MainPageTest, StartUpShowsTheListsWithTheFirstRowsSelectedAndTheInitialStates)
{
    ASSERT_EQ(page->lbTiming->count(), 75);
    ASSERT_EQ(page->lbPattern->count(), 27);
    // With the first row selected, timing reads 0 but pattern reads 1, so the two getters number
    // their rows differently; Set output later sends pattern row 4 as 5.
    EXPECT_EQ(page->GetSelectedTiming(), 0);
    EXPECT_EQ(page->GetSelectedPattern(), 1);
    // Each timing row starts with its one-based number in brackets, so row index 3 reads [4], and
    // the clock keeps its decimals, as in 25.175.
    EXPECT_EQ(page->lbTiming->item(0)->text(), "[1] 640x350 85 Hz 31.5 MHz");
    EXPECT_EQ(page->lbTiming->item(3)->text(), "[4] 640x480 60 Hz 25.175 MHz");
    EXPECT_EQ(page->lbTiming->item(12)->text(), "[13] 800x600 120 Hz 73.25 MHz RB");
    EXPECT_EQ(page->lbPattern->item(26)->text(), "[27] Solid black");
    EXPECT_EQ(form->pgMain->currentWidget(), page);
    {
        // The clock takes the user's decimal separator.
        const QLocale old;
        // FillLists takes QLocale's default when it builds the rows, so a refill under German
        // gives 25,175; the default is restored before the check and the lists are refilled so
        // later checks see the usual text.
        QLocale::setDefault(QLocale(QLocale::German));
        page->FillLists();
        QLocale::setDefault(old);
        EXPECT_EQ(page->lbTiming->item(3)->text(), "[4] 640x480 60 Hz 25,175 MHz");
        page->FillLists();
    }

    EXPECT_TRUE(page->rbActiveVideo->isChecked());
    EXPECT_TRUE(page->rbIdle->isChecked());
    // The test-pattern buttons stay disabled while active video is the source.
    for (QRadioButton *rb : {page->rbIdle, page->rbD102, page->rbTP2, page->rbPRBS7})
        EXPECT_FALSE(rb->isEnabled()) << rb->text().toStdString();
    EXPECT_EQ(page->GetBitsPerColor(), 10);
    EXPECT_EQ(page->GetOutputMode(), 0);
    EXPECT_EQ(page->GetLaneCount(), 1);
    EXPECT_EQ(page->GetLinkRate(), 6);
    EXPECT_TRUE(page->cbLaneSkew->isChecked());
    EXPECT_TRUE(page->cbScrambling->isChecked());
    EXPECT_TRUE(page->rbFramingChangeDisabled->isChecked());
    EXPECT_TRUE(page->rbSwing[0]->isChecked());
    EXPECT_TRUE(page->rbPreEmphasis[0]->isChecked());
    // 66 is the code of the default AUX button, the fourth in the list that AUXLevelCodesByButton
    // walks through.
    EXPECT_EQ(page->GetAUXLevelCode(), 66);
    const auto *status = page->findChild<QGroupBox *>("gbLinkStatus");
    ASSERT_NE(status, nullptr);
    // Every label in the status group whose name starts with lbl counts, 15 in all, and each reads
    // N/A until a status reply arrives.
    const auto values = status->findChildren<QLabel *>(QRegularExpression("^lbl"));
    EXPECT_EQ(values.size(), 15);
    for (QLabel *l : values)
        EXPECT_EQ(l->text(), "N/A") << l->objectName().toStdString();
    // Four lanes with three lamps each, and all of them start grey.
    for (int lane = 0; lane < 4; ++lane)
        for (TLamp *lamp : {page->shpClockRecovery[lane], page->shpSymbolLock[lane], page->shpChannelEq[lane]})
            EXPECT_EQ(lamp->color(), QColor(TLamp::Grey)) << lamp->objectName().toStdString();
}

TEST_F(MainPageTest, OutputSourceButtonsSwitchTheControlsAndTheMode)
{
    // Switching the source enables one set of controls and disables the other. GetOutputMode reads
    // 1 right after the switch, with Idle still checked from start-up, 3 once TP2 is clicked, and
    // 0 again with active video.
    page->rbPredefOutput->click();
    EXPECT_FALSE(form->ActiveVideo);
    EXPECT_FALSE(page->lbTiming->isEnabled());
    EXPECT_FALSE(page->rbBpc8->isEnabled());
    EXPECT_TRUE(page->rbPRBS7->isEnabled());
    EXPECT_EQ(page->GetOutputMode(), 1);
    page->rbTP2->click();
    EXPECT_EQ(page->GetOutputMode(), 3);
    page->rbActiveVideo->click();
    EXPECT_TRUE(form->ActiveVideo);
    EXPECT_TRUE(page->lbPattern->isEnabled());
    EXPECT_TRUE(page->rbBpc6->isEnabled());
    EXPECT_FALSE(page->rbTP2->isEnabled());
    EXPECT_EQ(page->GetOutputMode(), 0);
}

TEST_F(MainPageTest, SetOutputInActiveVideoSendsDepthModeThenTimingAfterAPauseThenPattern)
{
    // The active-video sequence is a depth frame carrying the 8 bpc choice, then mode 0, then the
    // timing of row 21, then the pattern, where row 4 goes out as 5.
    page->lbTiming->setCurrentRow(20); // row 21: 1280x720 60 Hz
    page->lbPattern->setCurrentRow(4);
    page->rbBpc8->click();
    page->btnSetOutput->click();

    const auto sent = SentFrames();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].payload, (sim::Bytes {0x71, 0x2F, 8, 0, 0, 0}));
    EXPECT_EQ(sent[1].payload, (sim::Bytes {0x71, 0x24, 0}));
    EXPECT_EQ(sent[2].payload, (sim::Bytes {0x71, 0x37, 0x06, 0x72, 0x00, 0x28, 0x00, 0xDC, 0x05, 0x00, 0x02, 0xEE,
                                            0x00, 0x05, 0x00, 0x14, 0x02, 0xD0, 0x00, 0x01, 0x22, 0x0A, 0x20, 0x00,
                                            0x01, 0x01}));
    EXPECT_EQ(sent[3].payload, (sim::Bytes {0x71, 0x39, 5}));
    // The window waits at least 200 ms after the mode frame before it sends the timing.
    EXPECT_GE(sent[2].at - sent[1].at, 200ms);
    // One progress line and one success line cover the whole sequence, not one per frame.
    EXPECT_EQ(Log(), QStringList({"Setting outputs...", "Command successful."}));
}

// Each case starts from a cleared transcript and log, but the widget state carries over from case
// to case, so the third clicks active video back on before it changes the depth.
TEST_F(MainPageTest, SetOutputSendsWhatTheSourceAndTheSelectionAsk)
{
    struct Case {
        const char *name;
        std::function<void(TMainPage *)> arrange;
        std::vector<sim::Bytes> frames;
    };
    const Case cases[] = {
        {"PRBS7 sends only the mode",
         [](TMainPage *p) {
             // With a predefined source only the mode frame goes out: PRBS7 gives 4 and D102 gives
             // 2.
             p->rbPredefOutput->click();
             p->rbPRBS7->click();
         },
         {{0x71, 0x24, 4}}},
        {"test pattern 1",
         [](TMainPage *p) {
             p->rbPredefOutput->click();
             p->rbD102->click();
         },
         {{0x71, 0x24, 2}}},
        {"no pattern selected sends 0; no timing selected sends row 1 at 6 bpc",
         [](TMainPage *p) {
             // With neither list selected the pattern byte is 0 and the timing falls back to the
             // first row, while the depth frame carries 6 from rbBpc6.
             p->rbActiveVideo->click();
             p->rbBpc6->click();
             p->lbPattern->clearSelection();
             p->lbTiming->clearSelection();
         },
         {{0x71, 0x2F, 6, 0, 0, 0},
          {0x71, 0x24, 0},
          {0x71, 0x37, 0x03, 0x40, 0x00, 0x40, 0x00, 0x60, 0x02, 0x80, 0x01, 0xBD, 0x00, 0x03, 0x00, 0x3C, 0x01,
           0x5E, 0x00, 0x00, 0x7B, 0x0C, 0x00, 0x00, 0x01, 0x00},
          {0x71, 0x39, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Forget();
        c.arrange(page);
        page->btnSetOutput->click();
        // Payloads compares the whole list of frames, so any extra or missing frame fails the
        // case.
        EXPECT_EQ(Payloads(), c.frames);
        EXPECT_EQ(Log().last(), "Command successful.");
    }
}

TEST_F(MainPageTest, AFailingCommandEndsTheSequenceWithNothingMore)
{
    // A NACK on the depth command stops Set output after its first frame. A NACK on link training
    // stops it before the status query, and that failure raises no prompt.
    inst.addFault(sim::Cmd::CMD_SET_COLOR_DEPTH, sim::Fault::nack());
    page->btnSetOutput->click();
    EXPECT_EQ(Payloads(), (std::vector<sim::Bytes> {{0x71, 0x2F, 10, 0, 0, 0}}));
    EXPECT_EQ(Log(), QStringList({"Setting outputs...", kNack}));

    Forget();
    inst.addFault(sim::Cmd::CMD_PERFORM_LT, sim::Fault::nack());
    page->btnLinkTraining->click();
    EXPECT_EQ(Payloads().size(), 1u); // no status query
    EXPECT_EQ(Log(), QStringList({"Starting link training...", kNack}));
    EXPECT_TRUE(prompter.records().empty());
}

TEST_F(MainPageTest, LinkTrainingSendsTheParametersThenShowsTheStatusAfterAPause)
{
    // Default link training sends the parameter frame, waits at least 500 ms, then sends the
    // status query, whose reply fills the status labels.
    page->btnLinkTraining->click();
    auto sent = SentFrames();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].payload, (sim::Bytes {0x71, 0x18, 0x06, 0x01, 0x01, 0x01, 0x00, 0x03, 0x03, 0x00}));
    EXPECT_EQ(sent[1].payload, (sim::Bytes {0x71, 0x15}));
    EXPECT_GE(sent[1].at - sent[0].at, 500ms);
    EXPECT_EQ(Log(), QStringList({"Starting link training...", "Command successful.", "Updating link status...",
                                  "Command successful."}));
    EXPECT_EQ(page->lblLaneCount->text(), "4"); // the simulator's default link

    Forget();
    // Changing rate, lanes, skew, clock sync, framing and scrambler reset changes the parameter
    // frame; only the first frame is checked.
    page->rbRate270->click();
    page->rbLanes4->click();
    page->cbLaneSkew->click();
    page->rbClockSync->click();
    page->rbFramingEnhanced->click();
    page->rbScrResetEDP->click();
    page->btnLinkTraining->click();
    ASSERT_FALSE(Payloads().empty());
    EXPECT_EQ(Payloads()[0], (sim::Bytes {0x71, 0x18, 0x0A, 0x04, 0x00, 0x01, 0x01, 0x01, 0x01, 0x00}));

    Forget();
    // Scrambling starts checked, so this click turns it off.
    page->cbScrambling->click();
    page->rbLanes2->click();
    page->rbScrResetDP->click();
    page->rbFramingChangeAuto->click(); // and with it automatic framing
    page->btnLinkTraining->click();
    ASSERT_FALSE(Payloads().empty());
    EXPECT_EQ(Payloads()[0], (sim::Bytes {0x71, 0x18, 0x0A, 0x02, 0x00, 0x00, 0x01, 0x03, 0x00, 0x03}));
}

TEST_F(MainPageTest, FramingButtonsAreCoupledBothWays)
{
    // Picking normal or enhanced framing while the framing change is on auto moves the change back
    // to disabled, and picking auto framing leaves the change as it is; none of this sends a
    // frame.
    for (QRadioButton *framing : {page->rbFramingNormal, page->rbFramingEnhanced}) {
        page->rbFramingChangeAuto->click();
        EXPECT_TRUE(page->rbFramingAuto->isChecked());
        framing->click();
        EXPECT_TRUE(framing->isChecked());
        EXPECT_TRUE(page->rbFramingChangeDisabled->isChecked()) << framing->text().toStdString();
    }
    page->rbFramingAuto->click(); // auto framing leaves the framing change alone
    EXPECT_TRUE(page->rbFramingChangeDisabled->isChecked());
    EXPECT_TRUE(Payloads().empty());
}

TEST_F(MainPageTest, LinkStatusShowsLampsAndTexts)
{
    struct Case {
        const char *name;
        sim::Bytes reply;
        // Lamps per lane: clock recovery, symbol lock, channel equalisation.
        bool lamps[4][3];
        const char *swing[4];
        const char *pre[4];
        const char *values[7]; // lane count, rate, framing, skew, scrambling, reset, eDP
    };
    // Each case loads a link-info reply into the simulator, then checks three lamps, swing and
    // pre-emphasis for each lane, plus seven labels. The lane count shows the raw byte even for 4
    // or 255, and the four labels after framing read N/A for the values in the last two cases.
    const Case cases[] = {
        {"full reply",
         {0x35, 0x42, 0, 1, 2, 3, 3, 2, 1, 0, 2, 6, 0, 1, 0, 1, 1},
         {{true, true, false}, {true, false, true}, {false, false, true}, {false, true, false}},
         {"400", "600", "800", "1200"},
         {"9.5", "6.0", "3.5", "0"},
         {"2", "1.62", "Normal", "Enabled", "Disabled", "FFFEh (eDP ASSR)", "Enabled"}},
        {"other values",
         {0x77, 0x77, 7, 7, 7, 7, 9, 9, 9, 9, 1, 10, 1, 0, 1, 0, 0},
         {{true, true, true}, {true, true, true}, {true, true, true}, {true, true, true}},
         {"1200", "1200", "1200", "1200"},
         {"9.5", "9.5", "9.5", "9.5"},
         {"1", "2.70", "Enhanced", "Disabled", "Enabled", "FFFFh (DP)", "Disabled"}},
        {"ten bytes: the rest reads 0xFF",
         {0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0},
         {},
         {"400", "400", "400", "400"},
         {"0", "0", "0", "0"},
         {"255", "2.70", "Auto", "N/A", "N/A", "N/A", "N/A"}},
        {"out-of-range values",
         {0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0x14, 2, 2, 3, 2, 5},
         {},
         {"400", "400", "400", "400"},
         {"0", "0", "0", "0"},
         {"4", "2.70", "Auto", "N/A", "N/A", "N/A", "N/A"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Forget();
        // setLinkInfo can refuse a reply; every reply in these cases has to be accepted.
        ASSERT_TRUE(inst.setLinkInfo(c.reply));
        page->btnUpdateLinkStatus->click();
        EXPECT_EQ(Payloads(), (std::vector<sim::Bytes> {{0x71, 0x15}}));
        EXPECT_EQ(Log(), QStringList({"Updating link status...", "Command successful."}));
        for (int lane = 0; lane < 4; ++lane) {
            SCOPED_TRACE(lane);
            // Green for a set flag, grey otherwise.
            auto color = [](bool on) { return QColor(on ? TLamp::Green : TLamp::Grey); };
            EXPECT_EQ(page->shpClockRecovery[lane]->color(), color(c.lamps[lane][0]));
            EXPECT_EQ(page->shpSymbolLock[lane]->color(), color(c.lamps[lane][1]));
            EXPECT_EQ(page->shpChannelEq[lane]->color(), color(c.lamps[lane][2]));
            EXPECT_EQ(page->lblSwing[lane]->text(), c.swing[lane]);
            EXPECT_EQ(page->lblPreEmphasis[lane]->text(), c.pre[lane]);
        }
        const QLabel *labels[] = {page->lblLaneCount,  page->lblBitRate,        page->lblFramingMode,
                                  page->lblLaneSkew,   page->lblScrambling,     page->lblScramblerReset,
                                  page->lblEDPFramingChange};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(labels[i]->text(), c.values[i]) << labels[i]->objectName().toStdString();
    }

    // A failed query leaves the display as it was.
    Forget();
    // The NACK hits the query itself, so the lane count keeps the 4 that the out-of-range case
    // left.
    inst.addFault(sim::Cmd::QUERY_LINK_INFO, sim::Fault::nack());
    page->btnUpdateLinkStatus->click();
    EXPECT_EQ(Log(), QStringList({"Updating link status...", kNack}));
    EXPECT_EQ(page->lblLaneCount->text(), "4");
}

TEST_F(MainPageTest, OutputLevelsAreSentUnlessTheirSumIsTooHigh)
{
    struct Case {
        int swing, pre; // button positions
        bool sent;
    };
    // Swing and pre-emphasis go out as their button positions. The cases refuse just the pairs
    // whose positions add up to 4 (2+2 and 3+1) and send the pairs that add up to 3 or less (2+1,
    // 3+0, 0+3 and 1+2).
    const Case cases[] = {
        {2, 1, true},  // 800 mVpp with 3.5 dB
        {2, 2, false}, // 800 with 6.0
        {3, 0, true},  // 1200 with 0
        {0, 3, true},  // 400 with 9.5
        {3, 1, false}, // 1200 with 3.5
        {1, 2, true},  // 600 with 6.0
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.swing << "+" << c.pre);
        Forget();
        page->rbSwing[c.swing]->click();
        page->rbPreEmphasis[c.pre]->click();
        page->btnSetOutputLevels->click();
        if (c.sent) {
            EXPECT_EQ(Payloads(), (std::vector<sim::Bytes> {
                                      {0x71, 0x23, static_cast<uint8_t>(c.swing), static_cast<uint8_t>(c.pre)}}));
            EXPECT_EQ(Log(), QStringList({"Setting output levels...", "Command successful."}));
            EXPECT_TRUE(prompter.records().empty());
        } else {
            EXPECT_TRUE(Payloads().empty());
            EXPECT_EQ(Log(), QStringList({"Setting output levels...",
                                          "Error: Output level combination produces too high output voltage."}));
            ASSERT_EQ(Errors().size(), 1u);
            EXPECT_EQ(Errors()[0].title, "Error");
            EXPECT_EQ(Errors()[0].text, "Output level combination not allowed.");
        }
    }
}

TEST_F(MainPageTest, AUXLevelCodesByButton)
{
    // Each AUX button has its own code, from 25 up to 128, and the code is sent as the third byte.
    const uint8_t codes[] = {25, 32, 45, 66, 87, 128};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(page->rbAUXLevel[i]->text().toStdString());
        Forget();
        page->rbAUXLevel[i]->click();
        page->btnSetAUXChannelOutputLevel->click();
        EXPECT_EQ(Payloads(), (std::vector<sim::Bytes> {{0x71, 0x31, codes[i]}}));
        EXPECT_EQ(Log(), QStringList({"Setting AUX channel output level...", "Command successful."}));
    }
    Forget();
    // Unchecking the last clicked button leaves none checked. GetAUXLevelCode then gives 66, the
    // default button's code, and that code is sent.
    force(page->rbAUXLevel[5], false);
    EXPECT_EQ(page->GetAUXLevelCode(), 66);
    page->btnSetAUXChannelOutputLevel->click();
    EXPECT_EQ(Payloads(), (std::vector<sim::Bytes> {{0x71, 0x31, 66}}));
}

TEST_F(MainPageTest, FastLinkTrainingButtons)
{
    // Each fast link training button sends a two-byte frame with its own code and logs its own
    // line; a NACK on that code logs the NACK line instead of the success line.
    const struct {
        QPushButton *button;
        const char *line;
        uint8_t code;
    } cases[] = {
        {page->btnFLTPowerSaveEntry, "Entering power save...", 0x3C},
        {page->btnFLTPowerSaveExit, "Exiting power save...", 0x3E},
        {page->btnFLTFastLinkTraining, "Performing fast link training...", 0x3D},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        Forget();
        c.button->click();
        EXPECT_EQ(Payloads(), (std::vector<sim::Bytes> {{0x71, c.code}}));
        EXPECT_EQ(Log(), QStringList({c.line, "Command successful."}));

        Forget();
        // The fault id is built as 0x7100 | code, so 0x3C gives 0x713C, the same 0x71 prefix the
        // frames start with.
        inst.addFault(static_cast<sim::Cmd>(0x7100 | c.code), sim::Fault::nack());
        c.button->click();
        EXPECT_EQ(Log(), QStringList({c.line, kNack}));
    }
}

// A sink-type instrument leaves the window not connected: every button
// shows the connection box and nothing goes on the wire.
TEST_F(SolvardTest, MainPageButtonsNeedAConnection)
{
    sim::Instrument inst;
    // Device type 1 keeps the window from connecting, the case SinkTypeInstrumentIsRefused shows
    // from the start-up side.
    inst.setDeviceType(1);
    Offer({{"Simulated instrument", &inst}});
    Create();
    ASSERT_FALSE(form->Connected);
    TMainPage *page = form->MainPage;
    // Start-up traffic and log lines are dropped so the final checks count only what the clicks
    // caused.
    inst.clearTranscript();
    form->lbTextOut->clear();
    for (QPushButton *b : {page->btnSetOutput, page->btnLinkTraining, page->btnUpdateLinkStatus,
                           page->btnSetOutputLevels, page->btnSetAUXChannelOutputLevel, page->btnFLTPowerSaveEntry,
                           page->btnFLTPowerSaveExit, page->btnFLTFastLinkTraining, page->btnUpdateAudioStatus,
                           page->btnAUXTest}) {
        SCOPED_TRACE(b->objectName().toStdString());
        // Cleared for each button so that every click is seen to raise exactly one box.
        prompter.clear();
        b->click();
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_EQ(Errors()[0].text, kNoConnection);
    }
    // After all ten refusals nothing was logged, no frame reached the instrument, and the window
    // is still enabled.
    EXPECT_EQ(form->lbTextOut->count(), 0);
    EXPECT_EQ(inst.hostFrameCount(), 0u);
    EXPECT_TRUE(form->isEnabled());
}
