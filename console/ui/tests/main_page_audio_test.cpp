// The "Audio status" group against the simulated instrument: the input
// state and the decoded IEC 60958 channel status, which values show and
// which stay "N/A" and disabled.
#include "platform/ui/lamp.h"
#include "console/ui/tests/main_page_fixture.h"

#include <QLabel>
#include <QPushButton>

#include <array>
#include <map>

namespace {
using Block = std::array<uint8_t, 13>;

// byte 0 state, 1 channels, 2 sample size, 3-6 frequency (little-endian),
// 7-12 channel status bytes 0-5.
Block block(uint8_t state, uint8_t cs0, uint8_t cs1 = 0, uint8_t cs2 = 0, uint8_t cs3 = 0)
{
    // Channel count 2 and sample size 24. The frequency bytes 0x80, 0xBB, 0x00, 0x00 read
    // little-endian as 0xBB80 = 48000.
    return {state, 2, 24, 0x80, 0xBB, 0x00, 0x00, cs0, cs1, cs2, cs3, 0x00, 0x00};
}
} // namespace

TEST_F(MainPageTest, AudioStatusByStateAndFormat)
{
    using V = TMainPage;
    struct Case {
        const char *name;
        Block reply;
        QRgb lamp;
        const char *state;
        const char *standard;
        // Values shown (and enabled); every other one "N/A" and disabled.
        std::map<int, const char *> shown;
    };
    const std::map<int, const char *> none;
    const Case cases[] = {
        {"consumer, compressed, every value",
         block(0xFE, 0x46, 0x0A, 0x53, 0x20), // only bits 0-1 of byte 0 count: locked
         TLamp::Green,
         "Locked",
         "(IEC-61937)",
         {{V::asUse, "Consumer"},
          {V::asCoding, "Compressed"},
          {V::asRawData, "46 0A 53 20 00 00"},
          {V::asChannelCount, "2"},
          {V::asSampleSize, "24"},
          {V::asSampleFrequency, "48000"},
          {V::asCopyright, "No"},
          {V::asMode, "1"},
          {V::asCategoryCode, "0A"},
          {V::asSourceNumber, "3"},
          {V::asChannelNumber, "5"},
          {V::asClockAccuracy, "Level III"}}},
        {"no input resets the display", block(0, 0x46), TLamp::Grey, "No input", "", none},
        {"consumer LPCM",
         block(2, 0xC0, 0xFF, 0x0F, 0x08),
         TLamp::Green,
         "Locked",
         "(IEC-60958-3)",
         {{V::asUse, "Consumer"},
          {V::asCoding, "LPCM"},
          {V::asRawData, "C0 FF 0F 08 00 00"},
          {V::asChannelCount, "2"},
          {V::asSampleSize, "24"},
          {V::asSampleFrequency, "48000"},
          {V::asCopyright, "Yes"},
          {V::asMode, "3"},
          {V::asCategoryCode, "FF"},
          {V::asSourceNumber, "15"},
          {V::asChannelNumber, "0"},
          {V::asClockAccuracy, "Level II"}}},
        {"professional: no consumer values",
         block(2, 0x01, 0x12, 0x21, 0x10),
         TLamp::Green,
         "Locked",
         "(IEC-60958-4)",
         {{V::asUse, "Professional"}, {V::asCoding, "LPCM"}, {V::asRawData, "01 12 21 10 00 00"}}},
        {"professional, compressed",
         block(2, 0x03),
         TLamp::Green,
         "Locked",
         "(SMPTE-337M)",
         {{V::asUse, "Professional"}, {V::asCoding, "Compressed"}, {V::asRawData, "03 00 00 00 00 00"}}},
        {"unlocked", block(1, 0x00), TLamp::Red, "Unlocked", "", none},
        {"state 3 shows nothing", block(3, 0x00), TLamp::Grey, "No input", "", none},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from a cleared state, so Payloads and Log hold this click's traffic
        // only.
        Forget();
        inst.setAudioStatus(c.reply);
        page->btnUpdateAudioStatus->click();
        // Each click sends exactly one query, even when the reply leaves everything "N/A".
        EXPECT_EQ(Payloads(), (std::vector<sim::Bytes> {{0x71, 0x2C}}));
        EXPECT_EQ(Log(), QStringList({"Updating audio status...", "Command successful."}));
        EXPECT_EQ(page->shpASInState->color(), QColor(c.lamp));
        EXPECT_EQ(page->lblASInState->text(), c.state);
        EXPECT_EQ(page->lblASStandard->text(), c.standard);
        // Every value slot is checked: shown ones carry their text and are enabled, caption
        // included; the rest read "N/A" and are disabled.
        for (int v = 0; v < TMainPage::asCount; ++v) {
            SCOPED_TRACE(page->lblASCaption[v]->text().toStdString());
            const auto it = c.shown.find(v);
            const bool shown = it != c.shown.end();
            EXPECT_EQ(page->lblASValue[v]->text(), shown ? it->second : "N/A");
            EXPECT_EQ(page->lblASValue[v]->isEnabled(), shown);
            EXPECT_EQ(page->lblASCaption[v]->isEnabled(), shown);
        }
    }
}

TEST_F(MainPageTest, AudioClockAccuracyFromChannelStatusByte3)
{
    // Bits 4 and 5 of status byte 3 pick the level: 0 gives Level II, 1 Level I, 2 Level III, 3
    // "Not matched". 0xCF has both bits clear, so its other bits change nothing.
    const std::pair<uint8_t, const char *> cases[] = {
        {0x08, "Level II"}, {0x10, "Level I"}, {0x20, "Level III"}, {0x30, "Not matched"}, {0xCF, "Level II"}};
    for (const auto &[cs3, text] : cases) {
        SCOPED_TRACE(int(cs3));
        inst.setAudioStatus(block(2, 0x00, 0, 0, cs3));
        page->btnUpdateAudioStatus->click();
        EXPECT_EQ(page->lblASValue[TMainPage::asClockAccuracy]->text(), text);
    }
}

TEST_F(MainPageTest, AudioStatusStartsEmptyAndAFailedQueryLeavesItReset)
{
    EXPECT_EQ(page->lblASInState->text(), "No input");
    // The raw-data label is the same widget as that slot of the value array.
    EXPECT_EQ(page->lblASRawData, page->lblASValue[TMainPage::asRawData]);
    for (int v = 0; v < TMainPage::asCount; ++v) {
        EXPECT_EQ(page->lblASValue[v]->text(), "N/A");
        EXPECT_FALSE(page->lblASCaption[v]->isEnabled());
    }

    inst.setAudioStatus(block(2, 0x00));
    page->btnUpdateAudioStatus->click();
    ASSERT_EQ(page->lblASInState->text(), "Locked");
    // A good reply first fills the group, so the reset after the NACK is visible.
    Forget();
    inst.addFault(sim::Cmd::QUERY_AUDIO_STATUS, sim::Fault::nack());
    page->btnUpdateAudioStatus->click();
    EXPECT_EQ(Log(), QStringList({"Updating audio status...",
                                  "Error: Device reported a corrupted or unknown packet (NACK)."}));
    EXPECT_EQ(page->lblASInState->text(), "No input");
    EXPECT_EQ(page->shpASInState->color(), QColor(TLamp::Grey));
    EXPECT_EQ(page->lblASValue[TMainPage::asUse]->text(), "N/A");
    EXPECT_FALSE(page->lblASValue[TMainPage::asUse]->isEnabled());
}
