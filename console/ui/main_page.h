#pragma once
// Solvard's "Main" page: the "Device connection" group (the window core
// drives it) and the groups that set the instrument's output and link,
// show the link status, set the output levels, run fast link training,
// show the audio input's status and run the AUX channel sensitivity test.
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
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class TLamp;
class TProgressForm;
class TfrmMain;
class dpprotocol_t;
struct AudioStatusBlock;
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

    // "Audio status": the input state, then values each with a caption.
    TLamp *shpASInState;
    QLabel *lblASInState;
    QLabel *lblASStandard;
    enum AudioValue {
        asChannelCount,
        asSampleSize,
        asSampleFrequency,
        asUse,
        asCoding,
        asCopyright,
        asMode,
        asCategoryCode,
        asSourceNumber,
        asChannelNumber,
        asClockAccuracy,
        asRawData, // lblASRawData
        asCount
    };
    QLabel *lblASCaption[asCount];
    QLabel *lblASValue[asCount];
    QLabel *lblASRawData;
    QPushButton *btnUpdateAudioStatus;

    // "AUX Channel Sensitivity Test".
    QLineEdit *edtASTStart;
    QLineEdit *edtASTStop;
    QRadioButton *rbASTDecrement[3]; // 30, 50, 100 mVpp
    QListWidget *lbAUXTest;
    QPushButton *btnAUXTest;
    QPushButton *btnAUXCopy;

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
    void btnUpdateAudioStatusClick();
    void btnAUXTestClick();
    void btnAUXCopyClick();
    // Whether a typed character reaches the start and stop edits.
    bool edtNumberFilter(QChar key) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QGroupBox *BuildOutput();
    QGroupBox *BuildLinkParameters();
    QGroupBox *BuildLinkStatus();
    QGroupBox *BuildOutputLevel();
    QGroupBox *BuildAUXLevel();
    QGroupBox *BuildFastLinkTraining();
    QGroupBox *BuildAudioStatus();
    QGroupBox *BuildAUXTest();
    void Connect();
    // Keeps a label as wide as the widest of the texts it can show, so a
    // value replacing "N/A" never widens its group and pushes the groups
    // beside it out of the page.
    static void ReserveWidth(QLabel *label, const QStringList &texts);
    // `count` times the widest of `chars` in w's font: the widest a number
    // of that many digits can be.
    static QString WidestRun(const QWidget *w, QLatin1String chars, int count);
    void ShowLinkStatus(const LinkInfoBlock &info);
    void ResetAudioStatus();
    void ReserveAudioWidths();
    void ShowLockedAudio(const AudioStatusBlock &as);
    void ShowAudioValue(AudioValue v, const QString &text);
    // The sweep's last line, in the progress window and in the result list.
    void SetLastAUXLine(TProgressForm &progress, const QString &line);
    // CheckConnected, then the progress line; false when not connected.
    bool Begin(const char *line);
    void Succeeded();
    // A fast-link-training button: its line and its command.
    void RunFLT(const char *line, bool (dpprotocol_t::*send)());

    TfrmMain &Form;
    kv::Prompter &Prompter;
};
