/*
 * Builds the Link Training page and runs its two chains of link requests. StartTraining sends the
 * five configuration bytes in LinkTraining, and when that succeeds LinkTrainingDone goes straight
 * on to the status query. UpdateStatus runs the status query on its own. Both buttons are disabled
 * for the whole of a chain, and Busy reads exactly that state. LinkStatusDone, a failed training
 * and LinkGone turn the buttons back on. The 28-byte status reply is seven groups of four bytes,
 * one byte per lane, which ShowLinkStatus turns into lamps and level texts.
 */
#include "cts/ui/link_training_page.h"

#include "cts/ui/cts_main_form.h"
#include "cts/ui/status_lamp.h"
#include "link/kv_comm.h"
#include "platform/prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The swing text and the pre-emphasis text of one drive level, as shown in the status labels.
struct LevelText {
    const char *swing;
    const char *preEmphasis;
};
// By level, 0 to 3.
const LevelText kLevels[] = {{"400", "0"}, {"600", "3.5"}, {"800", "6"}, {"1200", "9.5"}};
// Shown for a level outside the table; every level label also starts with it before any status has
// been read.
const QString kNotAvailable = QStringLiteral("N/A");

// Returns null for an index outside 0 to 3, so Level(4) and Level(-1) both give null, which the
// text helpers turn into "N/A".
const LevelText *Level(int level)
{
    return level >= 0 && level < int(std::size(kLevels)) ? &kLevels[level] : nullptr;
}

// The list is named so it can be found by object name, and it starts on its first item.
QComboBox *MakeList(QWidget *parent, const char *name, std::initializer_list<const char *> items)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    for (const char *item : items)
        box->addItem(QLatin1String(item));
    box->setCurrentIndex(0);
    return box;
}

// The checkboxes start checked, so scrambling and skew are on until the operator clears them.
QCheckBox *MakeCheck(QWidget *parent, const char *name, const char *caption)
{
    auto *box = new QCheckBox(QLatin1String(caption), parent);
    box->setObjectName(QLatin1String(name));
    box->setChecked(true);
    return box;
}

QPushButton *MakeButton(QWidget *parent, const char *name, const char *caption)
{
    auto *button = new QPushButton(QLatin1String(caption), parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

// The layout, the group boxes and every control are given Qt parents, so they are owned by page
// and deleted with it. The left column holds the configuration and the buttons, and the right
// column holds the status grid.
TLinkTrainingPage::TLinkTrainingPage(TCTSMainForm &form, kv::Prompter &prompter, QWidget *page)
    : Form(form), Prompter(prompter)
{
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(12);

    auto *left = new QVBoxLayout;
    auto *config = new QGroupBox(QStringLiteral(" Link Configuration "), page);
    config->setObjectName(QStringLiteral("GRB_LinkConfiguration"));
    auto *configGrid = new QGridLayout(config);
    CB_Lanes = MakeList(config, "CB_Lanes", {"1", "2", "4"});
    CB_Rate = MakeList(config, "CB_Rate", {"Low (1.62)", "High (2.7)"});
    CB_SymbolClock = MakeList(config, "CB_SymbolClock", {"Asynchronous", "Synchronous"});
    int row = 0;
    // row is shared with the checkboxes below. The three caption and list pairs take rows 0 to 2,
    // and the two checkboxes take rows 3 and 4, each spanning both columns.
    for (auto [caption, list] : {std::pair {"Lane Count:", CB_Lanes}, std::pair {"Link Rate (Gbps):", CB_Rate},
                                 std::pair {"Link Symbol Clock:", CB_SymbolClock}}) {
        auto *label = new QLabel(QLatin1String(caption), config);
        label->setBuddy(list);
        configGrid->addWidget(label, row, 0);
        configGrid->addWidget(list, row++, 1);
    }
    CH_Scramble = MakeCheck(config, "CH_Scramble", "Scrambled Data");
    CH_Skew = MakeCheck(config, "CH_Skew", "Enable Skew");
    configGrid->addWidget(CH_Scramble, row++, 0, 1, 2);
    configGrid->addWidget(CH_Skew, row++, 0, 1, 2);
    left->addWidget(config);

    BTN_UpdateLinkTraining = MakeButton(page, "BTN_UpdateLinkTraining", "Update Status");
    BTN_StartTraining = MakeButton(page, "BTN_StartTraining", "Start Training");
    left->addWidget(BTN_UpdateLinkTraining);
    left->addWidget(BTN_StartTraining);
    left->addStretch(1);
    layout->addLayout(left);
    // Clicks go to the form's handlers, not to this object; the form forwards them to UpdateStatus
    // and StartTraining.
    QObject::connect(BTN_UpdateLinkTraining, &QPushButton::clicked, &form, &TCTSMainForm::BTN_UpdateLinkTrainingClick);
    QObject::connect(BTN_StartTraining, &QPushButton::clicked, &form, &TCTSMainForm::BTN_StartTrainingClick);

    auto *status = new QGroupBox(QStringLiteral(" Source / Sink Status "), page);
    status->setObjectName(QStringLiteral("GRB_LinkStatus"));
    auto *grid = new QGridLayout(status);
    grid->setHorizontalSpacing(16);
    // Column 0 holds the row captions, and lanes 0 to 3 take columns 1 to 4 under the headings L0
    // to L3.
    for (int k = 0; k < 4; ++k) {
        auto *heading = new QLabel(QStringLiteral("L%1").arg(k), status);
        grid->addWidget(heading, 0, k + 1, Qt::AlignCenter);
    }
    // Row 0 holds the headings. Both lambdas capture row by reference, so each call appends
    // exactly one row below the previous one.
    row = 1;
    auto lampRow = [&](const char *caption, const char *prefix, std::array<TStatusLamp *, 4> &lamps) {
        grid->addWidget(new QLabel(QLatin1String(caption), status), row, 0);
        for (int k = 0; k < 4; ++k) {
            lamps[k] = new TStatusLamp(status);
            // Object names count from 1 while the headings count from 0, so SH_CR_L1 is the lamp
            // for lane 0.
            lamps[k]->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(k + 1));
            grid->addWidget(lamps[k], row, k + 1, Qt::AlignCenter);
        }
        ++row;
    };
    auto labelRow = [&](const char *caption, const char *prefix, std::array<QLabel *, 4> &labels) {
        grid->addWidget(new QLabel(QLatin1String(caption), status), row, 0);
        for (int k = 0; k < 4; ++k) {
            labels[k] = new QLabel(kNotAvailable, status);
            labels[k]->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(k + 1));
            labels[k]->setAlignment(Qt::AlignCenter);
            labels[k]->setMinimumWidth(40);
            grid->addWidget(labels[k], row, k + 1);
        }
        ++row;
    };
    // The three lamp rows take grid rows 1 to 3 and the four label rows take rows 4 to 7. This
    // display order is not the byte order of the status reply.
    lampRow("Clock Recovery", "SH_CR_L", SH_CR);
    lampRow("Symbol Lock", "SH_SL_L", SH_SL);
    lampRow("Channel Equalization", "SH_CE_L", SH_CE);
    labelRow("Voltage swing (mVpp)", "LB_CD_L", LB_CD);
    labelRow("Pre-emphasis (dB)", "LB_PE_L", LB_PE);
    labelRow("Voltage swing adj. requested (mVpp)", "LB_ACD_L", LB_ACD);
    labelRow("Pre-emphasis adj. requested (dB)", "LB_APE_L", LB_APE);
    auto *right = new QVBoxLayout;
    right->addWidget(status);
    right->addStretch(1);
    layout->addLayout(right);
    layout->addStretch(1);
}

// Looks the level up in kLevels; for example SwingText(2) gives "800" and SwingText(7) gives
// "N/A".
QString TLinkTrainingPage::SwingText(int level)
{
    const LevelText *l = Level(level);
    return l ? QLatin1String(l->swing) : kNotAvailable;
}

QString TLinkTrainingPage::PreEmphasisText(int level)
{
    const LevelText *l = Level(level);
    return l ? QLatin1String(l->preEmphasis) : kNotAvailable;
}

// True only when both buttons are disabled. SetButtonsEnabled always changes the two together.
bool TLinkTrainingPage::Busy() const
{
    return !BTN_StartTraining->isEnabled() && !BTN_UpdateLinkTraining->isEnabled();
}

void TLinkTrainingPage::SetButtonsEnabled(bool enabled)
{
    BTN_UpdateLinkTraining->setEnabled(enabled);
    BTN_StartTraining->setEnabled(enabled);
}

void TLinkTrainingPage::StartTraining()
{
    // These tables are indexed by the list selections. CB_Rate index 0 sends 6 and index 1 sends
    // 10; CB_Lanes index 2 sends 4.
    static const uint8_t kRates[] = {6, 10};
    static const uint8_t kLanes[] = {1, 2, 4};
    const int rate = CB_Rate->currentIndex();
    // These checks catch index -1, which means nothing is selected, and any list item that has no
    // entry in its table.
    if (rate < 0 || rate >= int(std::size(kRates))) {
        Prompter.plain(QStringLiteral("Choose bit-rate first."));
        return;
    }
    const int lanes = CB_Lanes->currentIndex();
    if (lanes < 0 || lanes >= int(std::size(kLanes))) {
        Prompter.plain(QStringLiteral("Choose number lanes first."));
        return;
    }
    const int clock = CB_SymbolClock->currentIndex();
    // The clock index is only checked against -1; the index itself is sent as the byte, 0 for
    // Asynchronous and 1 for Synchronous.
    if (clock < 0) {
        Prompter.plain(QStringLiteral("Choose symbol clock mode first."));
        return;
    }
    // Without a link the method does nothing: no message is shown and the buttons stay enabled.
    KV_Comm *link = Form.Comm;
    if (!link)
        return;
    // The bytes are, in order: rate, lane count, skew, scramble and clock mode.
    LinkTraining = {kRates[rate], kLanes[lanes], uint8_t(CH_Skew->isChecked() ? 1 : 0),
                    uint8_t(CH_Scramble->isChecked() ? 1 : 0), uint8_t(clock)};
    // The buttons are disabled before the request is sent, so a second click cannot start another
    // chain while the buffer is in use.
    SetButtonsEnabled(false);
    // The completion is routed through the form's LinkCompletion to the form's handler, which
    // calls LinkTrainingDone.
    link->PerformLinkTraining(LinkTraining.data(), Form.LinkCompletion(&TCTSMainForm::LinkTrainingDone));
}

void TLinkTrainingPage::UpdateStatus()
{
    KV_Comm *link = Form.Comm;
    if (!link)
        return;
    SetButtonsEnabled(false);
    link->QueryLinkStatus(LinkStatus.data(), Form.LinkCompletion(&TCTSMainForm::LinkStatusDone));
}

void TLinkTrainingPage::LinkTrainingDone(int status)
{
    if (status == COMM_OK) {
        // Still the completion's own link: the chain goes on with the status.
        Form.Comm->QueryLinkStatus(LinkStatus.data(), Form.LinkCompletion(&TCTSMainForm::LinkStatusDone));
        return;
    }
    // Any status other than COMM_OK ends the chain. The buttons are turned back on, and a refusal
    // gets a different message from any other failure.
    SetButtonsEnabled(true);
    Prompter.plain(status == COMM_REFUSED ? QStringLiteral("Link training command refused")
                                          : QStringLiteral("Link training failed"));
}

void TLinkTrainingPage::LinkStatusDone(int status)
{
    // The buttons come back on first, so the chain ends whether or not the query succeeded.
    SetButtonsEnabled(true);
    if (status != COMM_OK) {
        Prompter.plain(status == COMM_REFUSED ? QStringLiteral("Link status query was refused")
                                              : QStringLiteral("Link status query failed"));
        return;
    }
    // Only a successful reply is decoded. After a failure the labels keep the values of the last
    // good status.
    ShowLinkStatus();
}

void TLinkTrainingPage::ShowLinkStatus()
{
    // The reply is laid out as bytes 0-3 clock recovery, 4-7 symbol lock, 8-11 channel
    // equalization, 12-15 requested swing, 16-19 requested pre-emphasis, 20-23 swing in use and
    // 24-27 pre-emphasis in use. Any nonzero byte lights its lamp. For example, LinkStatus[21] = 2
    // shows "800" in LB_CD[1].
    for (size_t k = 0; k < 4; ++k) {
        SH_CR[k]->SetLit(LinkStatus[k] != 0);
        SH_SL[k]->SetLit(LinkStatus[4 + k] != 0);
        SH_CE[k]->SetLit(LinkStatus[8 + k] != 0);
        LB_ACD[k]->setText(SwingText(LinkStatus[12 + k]));
        LB_APE[k]->setText(PreEmphasisText(LinkStatus[16 + k]));
        LB_CD[k]->setText(SwingText(LinkStatus[20 + k]));
        LB_PE[k]->setText(PreEmphasisText(LinkStatus[24 + k]));
    }
}

// Only the buttons are restored; LinkStatus and the shown values are left as they were.
void TLinkTrainingPage::LinkGone() { SetButtonsEnabled(true); }
