#pragma once
// Solvard's "Main" page: the "Device connection" group (the window core
// drives it) and the groups that set the instrument's output and link,
// show the link status, set the output levels and run fast link training.
// The window keeps the handler names and forwards here; the page keeps the
// controls and the logic. Every handler checks the connection, logs its
// progress line, sends its commands one after the other through the
// window's command layer and stops at the first one that fails.
#include <QWidget>

#include <cstdint>

class QAbstractButton;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class TLamp;
class TfrmMain;
class dpprotocol_t;
struct LinkInfoBlock;
namespace kv {
class DropDownComboBox;
class Prompter;
}

class TMainPage : public QWidget {
public:
    TMainPage(TfrmMain &form, kv::Prompter &prompter, QWidget *parent = nullptr);

    // "Device connection".
    kv::DropDownComboBox *cbComPort;
    QLabel *lblFWVersion;
    QPushButton *btnUpdateFirmware;
    QPushButton *btnRefreshVersion;
    // Where the groups of the page go.
    QGridLayout *groups;

    // "Output".
    QRadioButton *rbActiveVideo;
    QRadioButton *rbPredefOutput;
    QRadioButton *rbIdle;
    QRadioButton *rbD102;
    QRadioButton *rbTP2;
    QRadioButton *rbPRBS7;
    QListWidget *lbTiming;
    QListWidget *lbPattern;
    QRadioButton *rbBpc6;
    QRadioButton *rbBpc8;
    QRadioButton *rbBpc10;
    QPushButton *btnSetOutput;

    // "Link parameters".
    QCheckBox *cbLaneSkew;
    QCheckBox *cbScrambling;
    QRadioButton *rbFramingAuto;
    QRadioButton *rbFramingNormal;
    QRadioButton *rbFramingEnhanced;
    QRadioButton *rbClockAsync;
    QRadioButton *rbClockSync;
    QRadioButton *rbLanes1;
    QRadioButton *rbLanes2;
    QRadioButton *rbLanes4;
    QRadioButton *rbRate162;
    QRadioButton *rbRate270;
    QRadioButton *rbScrResetAuto;
    QRadioButton *rbScrResetDP;
    QRadioButton *rbScrResetEDP;
    QRadioButton *rbFramingChangeAuto;
    QRadioButton *rbFramingChangeDisabled;
    QPushButton *btnLinkTraining;

    // "Link status": lamps per lane (clock recovery, symbol lock, channel
    // equalisation), swing and pre-emphasis per lane, then the link's values.
    TLamp *shpClockRecovery[4];
    TLamp *shpSymbolLock[4];
    TLamp *shpChannelEq[4];
    QLabel *lblSwing[4];
    QLabel *lblPreEmphasis[4];
    QLabel *lblLaneCount;
    QLabel *lblBitRate;
    QLabel *lblFramingMode;
    QLabel *lblLaneSkew;
    QLabel *lblScrambling;
    QLabel *lblScramblerReset;
    QLabel *lblEDPFramingChange;
    QPushButton *btnUpdateLinkStatus;

    // "Output level".
    QRadioButton *rbSwing[4];       // 400, 600, 800, 1200 mVpp
    QRadioButton *rbPreEmphasis[4]; // 0, 3.5, 6.0, 9.5 dB
    QPushButton *btnSetOutputLevels;

    // "AUX channel output level": 200, 270, 400, 600, 800, 1200 mVpp.
    QRadioButton *rbAUXLevel[6];
    QPushButton *btnSetAUXChannelOutputLevel;

    // "Fast link training".
    QPushButton *btnFLTPowerSaveEntry;
    QPushButton *btnFLTPowerSaveExit;
    QPushButton *btnFLTFastLinkTraining;

    // Start-up: timing row 1 and pattern 1 selected.
    void FillLists();

    // Reading the controls.
    uint8_t GetBitsPerColor() const;
    uint8_t GetOutputMode() const;
    uint8_t GetLaneCount() const;
    uint8_t GetLinkRate() const;
    int GetSelectedTiming() const;  // index, 0 when none
    int GetSelectedPattern() const; // from 1, 0 when none
    // The AUX level code of the checked button (66 when none is).
    uint8_t GetAUXLevelCode() const;

    // Handlers.
    void rbActiveVideoClick();
    void rbPredefOutputClick();
    void btnSetOutputClick();
    void btnLinkTrainingClick();
    void btnUpdateLinkStatusClick();
    void UpdateLinkStatus();
    void btnSetOutputLevelsClick();
    void btnSetAUXChannelOutputLevelClick();
    void btnFLTPowerSaveEntryClick();
    void btnFLTPowerSaveExitClick();
    void btnFLTFastLinkTrainingClick();
    void rbFramingNormalClick();
    void rbFramingEnhancedClick();
    void rbFramingChangeAutoClick();

private:
    QGroupBox *BuildOutput();
    QGroupBox *BuildLinkParameters();
    QGroupBox *BuildLinkStatus();
    QGroupBox *BuildOutputLevel();
    QGroupBox *BuildAUXLevel();
    QGroupBox *BuildFastLinkTraining();
    void Connect();
    void ShowLinkStatus(const LinkInfoBlock &info);
    // CheckConnected, then the progress line; false when not connected.
    bool Begin(const char *line);
    void Succeeded();
    // A fast-link-training button: its line and its command.
    void RunFLT(const char *line, bool (dpprotocol_t::*send)());

    TfrmMain &Form;
    kv::Prompter &Prompter;
};
