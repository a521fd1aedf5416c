// TMainPage: the link status group and its display, the output levels, the
// AUX channel output level and the fast-link-training buttons.
#include "console/ui/main_page.h"

#include "console/dp_protocol.h"
#include "console/ui/form_guimain.h"
#include "console/ui/main_page_widgets.h"
#include "platform/ui/lamp.h"
#include "platform/prompter.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

using main_page_widgets::named;
using main_page_widgets::tight;

namespace {
// Status bits light their lamp green; a clear bit shows grey. Every lane lamp in ShowLinkStatus
// gets its colour here.
QColor lampColor(bool on) { return QColor(on ? TLamp::Green : TLamp::Grey); }

// The texts the display shows; a level past the table shows its last text.
const char *const kSwing[] = {"400", "600", "800", "1200"}; // mVpp
// A table's position is the reported value: ShowLinkStatus indexes with it, and BuildLinkStatus
// reserves each label's width from the same texts. For example, a swing of 2 shows "800".
const char *const kPreEmphasis[] = {"0", "3.5", "6.0", "9.5"}; // dB
// Has no N/A entry: ShowLinkStatus shows index 0 for a link rate of 6 and index 1 for any other
// value.
const char *const kBitRate[] = {"1.62", "2.70"};
// Read through level(), so a framing value of 3 or more shows "Auto".
const char *const kFraming[] = {"Normal", "Enhanced", "Auto"};
const char *const kDisabledEnabled[] = {"Disabled", "Enabled"};
// Read through choice(), so a scrambler-reset value of 2 or more shows N/A rather than either
// text.
const char *const kScramblerReset[] = {"FFFFh (DP)", "FFFEh (eDP ASSR)"};
// Every value label starts with this text before the first update, and choice() returns it for
// values outside its table.
const char kNone[] = "N/A";
// Passed with a count of 3 to WidestRun when the lane-count label's width is reserved.
const QLatin1String kDigits("0123456789");

// Clamps with std::min to the last index. For kSwing (N = 4), a value of 9 gives min(9, 3) = 3, so
// "1200" is shown. A uint8_t value cannot be negative, so no lower bound is needed.
template <std::size_t N>
const char *level(const char *const (&texts)[N], uint8_t value)
{
    return texts[std::min<std::size_t>(value, N - 1)];
}

// Two named values, anything else "N/A".
const char *choice(const char *const (&texts)[2], uint8_t value) { return value < 2 ? texts[value] : kNone; }

// Puts "N/A" ahead of the table's texts, so the list given to ReserveWidth covers the text the
// labels start with as well as every text they can show.
template <std::size_t N>
QStringList withNone(const char *const (&texts)[N])
{
    return QStringList {QLatin1String(kNone)} + main_page_widgets::latin1List(texts);
}

// The position of the checked button; the last one when none is.
int checkedIndex(QRadioButton *const *buttons, int n)
{
    // Stops one short of the end, so the last button's own state is never read. For n = 4 with
    // none of the first three checked, the result is 3.
    for (int i = 0; i < n - 1; ++i)
        if (buttons[i]->isChecked())
            return i;
    return n - 1;
}
} // namespace

// Builds two grids in a vertical layout: per-lane lamps and labels, then one value per row. It
// stores every widget in the members that ShowLinkStatus later fills by lane index.
QGroupBox *TMainPage::BuildLinkStatus()
{
    auto *box = named(new QGroupBox(QStringLiteral("Link status"), this), "gbLinkStatus");
    auto *v = tight(new QVBoxLayout(box));
    // A row per quantity, a column per lane.
    auto *lanes = new QGridLayout;
    lanes->setVerticalSpacing(2);
    lanes->setHorizontalSpacing(6);
    const char *rows[] = {"Clock Recovery", "Symbol Lock", "Channel Equalization", "Voltage swing (mVpp)",
                          "Pre-emphasis (dB)"};
    // Captions go in grid rows 1 to 5, leaving row 0 for the lane headers. Their order must match
    // the rows the lamps and labels are added to below.
    for (int r = 0; r < 5; ++r)
        lanes->addWidget(new QLabel(QLatin1String(rows[r]), box), r + 1, 0);
    for (int lane = 0; lane < 4; ++lane) {
        // Column 0 holds the captions, so lane 0 sits in column 1.
        const int c = lane + 1;
        auto *head = new QLabel(QStringLiteral("L%1").arg(lane), box);
        head->setAlignment(Qt::AlignCenter);
        lanes->addWidget(head, 0, c);
        const QString n = QString::number(lane);
        shpClockRecovery[lane] = new TLamp(box);
        shpClockRecovery[lane]->setObjectName(QStringLiteral("shpL%1ClockRecovery").arg(n));
        shpSymbolLock[lane] = new TLamp(box);
        shpSymbolLock[lane]->setObjectName(QStringLiteral("shpL%1SymbolLock").arg(n));
        shpChannelEq[lane] = new TLamp(box);
        shpChannelEq[lane]->setObjectName(QStringLiteral("shpL%1ChannelEq").arg(n));
        lblSwing[lane] = new QLabel(QLatin1String(kNone), box);
        lblSwing[lane]->setObjectName(QStringLiteral("lblL%1Swing").arg(n));
        lblPreEmphasis[lane] = new QLabel(QLatin1String(kNone), box);
        lblPreEmphasis[lane]->setObjectName(QStringLiteral("lblL%1PreEmphasis").arg(n));
        for (QLabel *l : {lblSwing[lane], lblPreEmphasis[lane]})
            l->setAlignment(Qt::AlignCenter);
        // Both labels get width for "N/A" and every text of their table, so later texts such as
        // "1200" fit in the width they were given at build time.
        ReserveWidth(lblSwing[lane], withNone(kSwing));
        ReserveWidth(lblPreEmphasis[lane], withNone(kPreEmphasis));
        lanes->addWidget(shpClockRecovery[lane], 1, c, Qt::AlignCenter);
        lanes->addWidget(shpSymbolLock[lane], 2, c, Qt::AlignCenter);
        lanes->addWidget(shpChannelEq[lane], 3, c, Qt::AlignCenter);
        lanes->addWidget(lblSwing[lane], 4, c);
        lanes->addWidget(lblPreEmphasis[lane], 5, c);
    }
    v->addLayout(lanes);
    auto *values = new QGridLayout;
    values->setVerticalSpacing(0);
    values->setHorizontalSpacing(12);
    int row = 0;
    // Adds a caption in column 0 and a value label in column 1, then advances the captured row.
    // The order of the calls below is therefore the order of the rows.
    auto value = [&](const char *caption, const char *name, const QStringList &texts) {
        values->addWidget(new QLabel(QLatin1String(caption), box), row, 0);
        auto *l = named(new QLabel(QLatin1String(kNone), box), name);
        ReserveWidth(l, texts);
        values->addWidget(l, row++, 1);
        return l;
    };
    // The lane count shows a raw number, so its width covers "N/A" and three digits.
    lblLaneCount = value("Lane count", "lblLaneCount", {QLatin1String(kNone), WidestRun(box, kDigits, 3)});
    lblBitRate = value("Bit rate (Gbps)", "lblBitRate", withNone(kBitRate));
    lblFramingMode = value("Framing mode", "lblFramingMode", withNone(kFraming));
    lblLaneSkew = value("Lane skew", "lblLaneSkew", withNone(kDisabledEnabled));
    lblScrambling = value("Scrambling", "lblScrambling", withNone(kDisabledEnabled));
    lblScramblerReset = value("Scrambler reset", "lblScramblerReset", withNone(kScramblerReset));
    lblEDPFramingChange = value("eDP framing change", "lblEDPFramingChange", withNone(kDisabledEnabled));
    // Only the value column stretches, so the captions keep their natural width.
    values->setColumnStretch(1, 1);
    v->addLayout(values);
    // Below the values: beside them it would widen the group by its own
    // width, and the column has height to spare.
    btnUpdateLinkStatus = named(new QPushButton(QStringLiteral("Update"), box), "btnUpdateLinkStatus");
    v->addWidget(btnUpdateLinkStatus, 0, Qt::AlignRight);
    return box;
}

// The connection check is made only here. UpdateLinkStatus itself does not check, so
// btnLinkTrainingClick calls it only after Begin has passed.
void TMainPage::btnUpdateLinkStatusClick()
{
    if (!Form.CheckConnected())
        return;
    UpdateLinkStatus();
}

// If get_link_info fails, the display is left untouched and no success line is logged, so the
// previous values stay on screen.
void TMainPage::UpdateLinkStatus()
{
    Form.AddMessage(QStringLiteral("Updating link status..."));
    LinkInfoBlock info;
    if (!Form.Protocol->get_link_info(&info))
        return;
    ShowLinkStatus(info);
    Succeeded();
}

// Each value is fetched per lane from the block. Swing and pre-emphasis are clamped by level();
// the lane count is shown without any range check.
void TMainPage::ShowLinkStatus(const LinkInfoBlock &info)
{
    for (int lane = 0; lane < 4; ++lane) {
        shpClockRecovery[lane]->setColor(lampColor(info.clockRecovered(lane)));
        shpChannelEq[lane]->setColor(lampColor(info.equalised(lane)));
        shpSymbolLock[lane]->setColor(lampColor(info.symbolLocked(lane)));
        lblSwing[lane]->setText(QLatin1String(level(kSwing, info.voltageSwing(lane))));
        lblPreEmphasis[lane]->setText(QLatin1String(level(kPreEmphasis, info.preEmphasis(lane))));
    }
    lblLaneCount->setText(QString::number(info.laneCount()));
    // This matches GetLinkRate, which sends 6 for the 1.62 button and 10 otherwise. Any reported
    // value other than 6 shows "2.70".
    lblBitRate->setText(QLatin1String(kBitRate[info.linkRate() == 6 ? 0 : 1]));
    lblFramingMode->setText(QLatin1String(level(kFraming, info.framing())));
    lblLaneSkew->setText(QLatin1String(choice(kDisabledEnabled, info.laneSkew())));
    lblScrambling->setText(QLatin1String(choice(kDisabledEnabled, info.scrambling())));
    lblScramblerReset->setText(QLatin1String(choice(kScramblerReset, info.scramblerReset())));
    lblEDPFramingChange->setText(QLatin1String(choice(kDisabledEnabled, info.edpFraming())));
}

// checkedIndex gives 0 to 3 for each group, with the last button as the fallback. A combination
// whose sum exceeds 3 is refused before anything is sent: swing 2 plus pre-emphasis 2 gives 4 and
// is refused, while 1 plus 2 gives 3 and goes out.
void TMainPage::btnSetOutputLevelsClick()
{
    if (!Begin("Setting output levels..."))
        return;
    const int swing = checkedIndex(rbSwing, 4);
    const int preEmphasis = checkedIndex(rbPreEmphasis, 4);
    // On refusal the log gets the detailed line and the box the short one; the "Succeeded" line is
    // not written.
    if (swing + preEmphasis > 3) {
        Form.AddMessage(QStringLiteral("Error: Output level combination produces too high output voltage."));
        Prompter.error(QStringLiteral("Output level combination not allowed."), QStringLiteral("Error"));
        return;
    }
    // The button indices go out unchanged as the two levels.
    if (!Form.Protocol->set_output_levels(static_cast<uint8_t>(swing), static_cast<uint8_t>(preEmphasis)))
        return;
    Succeeded();
}

// The first checked of the six buttons picks its code by position. With none checked, the result
// is 66, the same as the fourth button.
uint8_t TMainPage::GetAUXLevelCode() const
{
    static constexpr uint8_t kCodes[] = {25, 32, 45, 66, 87, 128};
    for (int i = 0; i < 6; ++i)
        if (rbAUXLevel[i]->isChecked())
            return kCodes[i];
    return 66;
}

void TMainPage::btnSetAUXChannelOutputLevelClick()
{
    if (!Begin("Setting AUX channel output level..."))
        return;
    if (!Form.Protocol->set_aux_level(GetAUXLevelCode()))
        return;
    Succeeded();
}

// Shared by the three FLT buttons. The member-function pointer is called on the protocol object,
// and the success line is written only when that call returns true.
void TMainPage::RunFLT(const char *line, bool (dpprotocol_t::*send)())
{
    if (!Begin(line))
        return;
    if (!(Form.Protocol.get()->*send)())
        return;
    Succeeded();
}

void TMainPage::btnFLTPowerSaveEntryClick()
{
    RunFLT("Entering power save...", &dpprotocol_t::flt_power_save_entry);
}

void TMainPage::btnFLTPowerSaveExitClick() { RunFLT("Exiting power save...", &dpprotocol_t::flt_power_save_exit); }

void TMainPage::btnFLTFastLinkTrainingClick()
{
    RunFLT("Performing fast link training...", &dpprotocol_t::flt_fast_link_training);
}
