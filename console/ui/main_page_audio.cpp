// TMainPage: the "Audio status" group. The IEC 60958 channel status of a
// locked input is decoded; the consumer values only for the consumer
// formats (IEC-60958-3 and IEC-61937).
#include "console/ui/main_page.h"

#include "console/dp_protocol.h"
#include "console/ui/form_guimain.h"
#include "console/ui/main_page_widgets.h"
#include "platform/ui/lamp.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {
// Indexed by AudioValue, so the order must follow the enum: twelve captions for twelve values, the
// last one the raw-data caption.
const char *const kCaptions[] = {"Channel count", "Sample size",    "Sample frequency", "Use",
                                 "Coding",        "Copyright",      "Mode",             "Category code",
                                 "Source number", "Channel number", "Clock accuracy",
                                 "Audio channel status (bytes 0-5)"};
// Object names for the value labels, in the same AudioValue order as the captions.
const char *const kNames[] = {"lblASChannelCount", "lblASSampleSize",    "lblASSampleFrequency", "lblASUse",
                              "lblASCoding",       "lblASCopyright",     "lblASMode",            "lblASCategoryCode",
                              "lblASSourceNumber", "lblASChannelNumber", "lblASClockAccuracy",   "lblASRawData"};
// Indexed by the two low bits of channel status byte 0, so the four entries cover every value; for
// example 0x03 picks "(SMPTE-337M)".
const char *const kStandards[] = {"(IEC-60958-3)", "(IEC-60958-4)", "(IEC-61937)", "(SMPTE-337M)"};
// Indexed by bits 4-5 of channel status byte 3 in ShowLockedAudio.
const char *const kClockAccuracy[] = {"Level II", "Level I", "Level III", "Not matched"};
// Indexed by the input state 0, 1 or 2; the same texts also set how wide lblASInState is kept.
const char *const kInputStates[] = {"No input", "Unlocked", "Locked"};
} // namespace

using main_page_widgets::latin1List;
using main_page_widgets::named;
using main_page_widgets::tight;

// Must run before ReserveAudioWidths and ResetAudioStatus, which both touch the labels made here.
QGroupBox *TMainPage::BuildAudioStatus()
{
    auto *box = named(new QGroupBox(QStringLiteral("Audio status"), this), "gbAudioStatus");
    auto *grid = tight(new QGridLayout(box));
    grid->setVerticalSpacing(0);
    grid->setHorizontalSpacing(12);
    auto *state = new QHBoxLayout;
    state->setSpacing(6); // the lamp stands apart from its text
    shpASInState = new TLamp(box);
    shpASInState->setObjectName(QStringLiteral("shpASInState"));
    lblASInState = new QLabel(QStringLiteral("No input"), box);
    lblASInState->setObjectName(QStringLiteral("lblASInState"));
    state->addWidget(shpASInState);
    state->addWidget(lblASInState, 1);
    // "Update" stands beside the input's state: the group is short of height.
    btnUpdateAudioStatus = new QPushButton(QStringLiteral("Update"), box);
    btnUpdateAudioStatus->setObjectName(QStringLiteral("btnUpdateAudioStatus"));
    state->addWidget(btnUpdateAudioStatus);
    grid->addLayout(state, 0, 0, 1, 2);
    // Rows traced: the state row is 0, then the channel count, sample size and frequency take 1-3,
    // the heading 4, use to clock accuracy 5-12, and the raw data's caption and value 13 and 14.
    int row = 1;
    for (int i = 0; i < asCount; ++i) {
        lblASCaption[i] = new QLabel(QLatin1String(kCaptions[i]), box);
        lblASValue[i] = new QLabel(box);
        lblASValue[i]->setObjectName(QLatin1String(kNames[i]));
        // The heading row goes in just before the Use row, so the three values above it stand
        // outside the channel status block.
        if (i == asUse) {
            // The channel status heading with the standard beside it.
            auto *heading = new QHBoxLayout;
            heading->setSpacing(8);
            heading->addWidget(new QLabel(QStringLiteral("Audio channel status"), box));
            lblASStandard = new QLabel(box);
            lblASStandard->setObjectName(QStringLiteral("lblASStandard"));
            heading->addWidget(lblASStandard, 1);
            grid->addLayout(heading, row++, 0, 1, 2);
        }
        if (i == asRawData) {
            grid->addWidget(lblASCaption[i], row++, 0, 1, 2);
            grid->addWidget(lblASValue[i], row++, 0, 1, 2);
        } else {
            grid->addWidget(lblASCaption[i], row, 0);
            grid->addWidget(lblASValue[i], row++, 1);
        }
    }
    // An alias of the raw data's value label, not a separate label; ReserveAudioWidths measures
    // digits in its font.
    lblASRawData = lblASValue[asRawData];
    grid->setColumnStretch(1, 1);
    ReserveAudioWidths();
    ResetAudioStatus();
    return box;
}

void TMainPage::ReserveAudioWidths()
{
    // n copies of the widest decimal digit in that font, so the width holds any n-digit number
    // whichever digits it has.
    auto digits = [this](int count) { return WidestRun(lblASRawData, QLatin1String("0123456789"), count); };
    const QString hex = WidestRun(lblASRawData, QLatin1String("0123456789ABCDEF"), 2);
    QStringList widest[asCount];
    // A byte is at most 255, three digits.
    widest[asChannelCount] = {digits(3)}; // a byte
    widest[asSampleSize] = {digits(3)};
    // A 32-bit value is at most 4294967295, ten digits.
    widest[asSampleFrequency] = {digits(10)}; // 32 bits
    widest[asUse] = latin1List({"Consumer", "Professional"});
    widest[asCoding] = latin1List({"LPCM", "Compressed"});
    widest[asCopyright] = latin1List({"Yes", "No"});
    // The mode is two bits, 0 to 3.
    widest[asMode] = {digits(1)};
    widest[asCategoryCode] = {hex};
    // A four-bit number, 0 to 15, needs two digits; so does the channel number.
    widest[asSourceNumber] = {digits(2)};
    widest[asChannelNumber] = {digits(2)};
    widest[asClockAccuracy] = latin1List(kClockAccuracy);
    // Six two-hex-digit groups joined by spaces, as ShowLockedAudio prints the raw bytes.
    widest[asRawData] = {QStringList(6, hex).join(QLatin1Char(' '))};
    for (int i = 0; i < asCount; ++i)
        ReserveWidth(lblASValue[i], widest[i] << QStringLiteral("N/A"));
    ReserveWidth(lblASStandard, latin1List(kStandards));
    ReserveWidth(lblASInState, latin1List(kInputStates));
}

// Every value and its caption go grey with "N/A", so only the values a reply sets look active.
void TMainPage::ResetAudioStatus()
{
    lblASStandard->clear();
    shpASInState->setColor(QColor(TLamp::Grey));
    lblASInState->setText(QLatin1String(kInputStates[0]));
    for (int i = 0; i < asCount; ++i) {
        lblASValue[i]->setText(QStringLiteral("N/A"));
        lblASValue[i]->setEnabled(false);
        lblASCaption[i]->setEnabled(false);
    }
}

void TMainPage::ShowAudioValue(AudioValue v, const QString &text)
{
    lblASValue[v]->setText(text);
    lblASValue[v]->setEnabled(true);
    lblASCaption[v]->setEnabled(true);
}

void TMainPage::btnUpdateAudioStatusClick()
{
    if (!Begin("Updating audio status..."))
        return;
    // Reset first, so a failed read or a state that isn't locked leaves no stale values from an
    // earlier update.
    ResetAudioStatus();
    AudioStatusBlock as;
    // On failure it returns without Succeeded, and the page stays reset.
    if (!Form.Protocol->get_audio_status(&as))
        return;
    switch (as.inputState()) {
    case 0:
        shpASInState->setColor(QColor(TLamp::Grey));
        lblASInState->setText(QLatin1String(kInputStates[0]));
        break;
    case 1:
        shpASInState->setColor(QColor(TLamp::Red));
        lblASInState->setText(QLatin1String(kInputStates[1]));
        break;
    case 2:
        shpASInState->setColor(QColor(TLamp::Green));
        lblASInState->setText(QLatin1String(kInputStates[2]));
        ShowLockedAudio(as);
        break;
    // An unknown state keeps the reset display yet still counts as success.
    default:
        break;
    }
    Succeeded();
}

// Use, coding, raw bytes and standard show for every locked input; for example cs0 = 0x02 gives
// Consumer, Compressed and "(IEC-61937)".
void TMainPage::ShowLockedAudio(const AudioStatusBlock &as)
{
    const uint8_t cs0 = as.channelStatus(0);
    ShowAudioValue(asUse, cs0 & 0x01 ? QStringLiteral("Professional") : QStringLiteral("Consumer"));
    ShowAudioValue(asCoding, cs0 & 0x02 ? QStringLiteral("Compressed") : QStringLiteral("LPCM"));
    QStringList raw;
    for (int i = 0; i < 6; ++i)
        raw << QStringLiteral("%1").arg(as.channelStatus(i), 2, 16, QLatin1Char('0')).toUpper();
    ShowAudioValue(asRawData, raw.join(QLatin1Char(' ')));
    lblASStandard->setText(QLatin1String(kStandards[cs0 & 0x03]));
    if (cs0 & 0x01)
        return; // professional formats carry none of the consumer values
    ShowAudioValue(asChannelCount, QString::number(as.channels()));
    ShowAudioValue(asSampleSize, QString::number(as.sampleSize()));
    ShowAudioValue(asSampleFrequency, QString::number(as.sampleFrequency()));
    // Bit 2 set shows "No"; clear shows "Yes".
    ShowAudioValue(asCopyright, cs0 & 0x04 ? QStringLiteral("No") : QStringLiteral("Yes"));
    // Bits 6-7 of byte 0, for example cs0 = 0x40 gives mode 1.
    ShowAudioValue(asMode, QString::number((cs0 >> 6) & 0x03));
    ShowAudioValue(asCategoryCode, QStringLiteral("%1").arg(as.channelStatus(1), 2, 16, QLatin1Char('0')).toUpper());
    // Byte 2 splits into nibbles: 0x21 gives source 1 and, below, channel 2.
    ShowAudioValue(asSourceNumber, QString::number(as.channelStatus(2) & 0x0F));
    ShowAudioValue(asChannelNumber, QString::number(as.channelStatus(2) >> 4));
    ShowAudioValue(asClockAccuracy, QLatin1String(kClockAccuracy[(as.channelStatus(3) >> 4) & 0x03]));
}
