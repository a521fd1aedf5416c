// TMainPage: the link status display, the output levels, the AUX channel
// output level and the fast-link-training buttons.
#include "console/ui/main_page.h"

#include "console/dp_protocol.h"
#include "console/ui/form_guimain.h"
#include "platform/ui/lamp.h"
#include "platform/prompter.h"

#include <QLabel>
#include <QRadioButton>

namespace {
QColor lampColor(bool on) { return QColor(on ? TLamp::Green : TLamp::Grey); }

const char *swingText(uint8_t level)
{
    switch (level) {
    case 0:
        return "400";
    case 1:
        return "600";
    case 2:
        return "800";
    default:
        return "1200";
    }
}

const char *preEmphasisText(uint8_t level)
{
    switch (level) {
    case 0:
        return "0";
    case 1:
        return "3.5";
    case 2:
        return "6.0";
    default:
        return "9.5";
    }
}

// Two named values, anything else "N/A".
const char *choice(uint8_t value, const char *zero, const char *one)
{
    return value == 0 ? zero : value == 1 ? one : "N/A";
}

// The position of the checked button; the last one when none is.
int checkedIndex(QRadioButton *const *buttons, int n)
{
    for (int i = 0; i < n - 1; ++i)
        if (buttons[i]->isChecked())
            return i;
    return n - 1;
}
} // namespace

void TMainPage::btnUpdateLinkStatusClick()
{
    if (!Form.CheckConnected())
        return;
    UpdateLinkStatus();
}

void TMainPage::UpdateLinkStatus()
{
    Form.AddMessage(QStringLiteral("Updating link status..."));
    LinkInfoBlock info;
    if (!Form.Protocol->get_link_info(&info))
        return;
    ShowLinkStatus(info);
    Succeeded();
}

void TMainPage::ShowLinkStatus(const LinkInfoBlock &info)
{
    for (int lane = 0; lane < 4; ++lane) {
        shpClockRecovery[lane]->setColor(lampColor(info.clockRecovered(lane)));
        shpChannelEq[lane]->setColor(lampColor(info.equalised(lane)));
        shpSymbolLock[lane]->setColor(lampColor(info.symbolLocked(lane)));
        lblSwing[lane]->setText(QLatin1String(swingText(info.voltageSwing(lane))));
        lblPreEmphasis[lane]->setText(QLatin1String(preEmphasisText(info.preEmphasis(lane))));
    }
    lblLaneCount->setText(QString::number(info.laneCount()));
    lblBitRate->setText(info.linkRate() == 6 ? QStringLiteral("1.62") : QStringLiteral("2.70"));
    lblFramingMode->setText(QLatin1String(info.framing() == 0   ? "Normal"
                                          : info.framing() == 1 ? "Enhanced"
                                                                : "Auto"));
    lblLaneSkew->setText(QLatin1String(choice(info.laneSkew(), "Disabled", "Enabled")));
    lblScrambling->setText(QLatin1String(choice(info.scrambling(), "Disabled", "Enabled")));
    lblScramblerReset->setText(QLatin1String(choice(info.scramblerReset(), "FFFFh (DP)", "FFFEh (eDP ASSR)")));
    lblEDPFramingChange->setText(QLatin1String(choice(info.edpFraming(), "Disabled", "Enabled")));
}

void TMainPage::btnSetOutputLevelsClick()
{
    if (!Begin("Setting output levels..."))
        return;
    const int swing = checkedIndex(rbSwing, 4);
    const int preEmphasis = checkedIndex(rbPreEmphasis, 4);
    if (swing + preEmphasis > 3) {
        Form.AddMessage(QStringLiteral("Error: Output level combination produces too high output voltage."));
        Prompter.error(QStringLiteral("Output level combination not allowed."), QStringLiteral("Error"));
        return;
    }
    if (!Form.Protocol->set_output_levels(static_cast<uint8_t>(swing), static_cast<uint8_t>(preEmphasis)))
        return;
    Succeeded();
}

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
