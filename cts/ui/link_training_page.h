#pragma once
// The "Link Training" page: the operator picks a link configuration and
// lets the instrument train the link, and reads the link status into rows
// of lamps and level texts. Both actions are chains of link requests; the
// main form keeps the handler names and forwards to this object, and the
// completions come back through the form's link guard.
#include <QString>
#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QWidget;
class TCTSMainForm;
class TStatusLamp;
namespace kv {
class Prompter;
}

class TLinkTrainingPage {
public:
    // Builds the page's controls inside page (PNL_LinkTraining) and binds
    // them to the form's handlers.
    TLinkTrainingPage(TCTSMainForm &form, kv::Prompter &prompter, QWidget *page);

    QComboBox *CB_Lanes;
    QComboBox *CB_Rate;
    QComboBox *CB_SymbolClock;
    QCheckBox *CH_Scramble;
    QCheckBox *CH_Skew;
    QPushButton *BTN_UpdateLinkTraining;
    QPushButton *BTN_StartTraining;
    // Index k shows lane k (the controls named L1 show lane 0, under "L0").
    std::array<TStatusLamp *, 4> SH_CR;  // clock recovery
    std::array<TStatusLamp *, 4> SH_SL;  // symbol lock
    std::array<TStatusLamp *, 4> SH_CE;  // channel equalization
    std::array<QLabel *, 4> LB_CD;  // voltage swing in use
    std::array<QLabel *, 4> LB_PE;  // pre-emphasis in use
    std::array<QLabel *, 4> LB_ACD; // voltage swing requested by the sink
    std::array<QLabel *, 4> LB_APE; // pre-emphasis requested by the sink

    // The link's argument and reply buffers; the link owns them from a
    // request until its completion.
    std::array<uint8_t, 5> LinkTraining {};
    std::array<uint8_t, 28> LinkStatus {};

    // A chain of requests is running (both buttons disabled).
    bool Busy() const;

    void StartTraining();
    void UpdateStatus();
    void LinkTrainingDone(int status);
    void LinkStatusDone(int status);
    // The form's link was deleted: a chain waiting on it never completes.
    void LinkGone();

    // Level texts of the status rows; "N/A" for a level outside 0 to 3.
    static QString SwingText(int level);
    static QString PreEmphasisText(int level);

private:
    void SetButtonsEnabled(bool enabled);
    void ShowLinkStatus();

    TCTSMainForm &Form;
    kv::Prompter &Prompter;
};
