#pragma once
// The DPCD page: two freely chosen ranges of the sink's DPCD space in two
// hex views (sides A and B), a reference copy per side, and the decoder's
// explanation of the byte under the caret. Both programs embed it; reading
// and writing go through the host's DpcdTransport.
#include <QWidget>
#include <cstdint>

#include "dpcd/dpcd_registers.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QSplitter;
class QToolButton;
class DpcdTransport;
class UHexEdit;

namespace kv {
class Prompter;
}

// One side of the page: the range to read and the view that shows it.
struct DpcdRange {
    int32_t Start = 0;
    int32_t Length = 16;
    int32_t BytesDone = 0; // for a transport that reads in chunks
    UHexEdit *View = nullptr;
};

class DpcdPage : public QWidget {
    Q_OBJECT

public:
    // initialDecoderItem is the decoder combo's first item (0: DPCD 1.1;
    // 2: DPCD 1.2 with the detailed port area).
    DpcdPage(kv::Prompter &prompter, int initialDecoderItem, QWidget *parent = nullptr);
    ~DpcdPage() override;

    // Not owned; nullptr (the default) makes Refresh and Write Changes do nothing.
    void SetTransport(DpcdTransport *transport) { Transport = transport; }

    // Hex text of a range edit to a number; throws DpcdHexError.
    static int32_t DpcdParseHex(const QString &text);

    // Handlers; the side is the Sender's "Tag" property (1: A, else B).
    void RangeChange(QObject *Sender);
    void RangeLen(QObject *Sender);
    // Key handlers of the range edits; true when the key was used (Enter).
    bool ED_DPCD_RangeStartAKeyPress(QObject *Sender, int key);
    bool ED_DPCD_RangeStartBKeyPress(QObject *Sender, int key);
    bool ED_DPCD_RangeEndKeyPress(QObject *Sender, int key);
    void DPCD_Refresh(QObject *Sender);
    void DPCD_WriteChanges(QObject *Sender);
    void DPCD_ReferenceLock(QObject *Sender);
    void CB_DPCD_DecoderModeClick();
    void DpcdViewSelect(int32_t address, uint8_t value);
    void DpcdViewFocus(UHexEdit *view, bool focused);

    // For transports.
    DpcdRange &RangeOf(QObject *Sender);
    // Reads the side (as its Refresh button does).
    void Refresh(DpcdRange &range);
    // The same range again keeps the reference, so changes on the sink
    // show; another start clears the view, its edits and its reference.
    static void ResetView(DpcdRange &range);
    void SetRefreshEnabled(bool enabled);
    kv::Prompter &Prompter() const { return Prompts; }

    DpcdRange DpcdRangeA;
    DpcdRange DpcdRangeB;
    UHexEdit *DpcdViewA = nullptr;
    UHexEdit *DpcdViewB = nullptr;
    DPCD_Registers DpcdDecoder;

    QLineEdit *ED_DPCD_RangeStartA = nullptr;
    QLineEdit *ED_DPCD_RangeEndA = nullptr;
    QLineEdit *ED_DPCD_RangeStartB = nullptr;
    QLineEdit *ED_DPCD_RangeEndB = nullptr;
    QWidget *PNL_DPCD_A = nullptr;
    QWidget *PNL_DPCD_B = nullptr;
    QScrollBar *SB_DPCDA = nullptr;
    QScrollBar *SB_DPCDB = nullptr;
    QToolButton *BTN_LockDPCD_RefA = nullptr;
    QToolButton *BTN_LockDPCD_RefB = nullptr;
    QPushButton *BTN_DPCD_RefreshA = nullptr;
    QPushButton *BTN_DPCD_RefreshB = nullptr;
    QPushButton *BTN_DPCD_WriteA = nullptr;
    QPushButton *BTN_DPCD_WriteB = nullptr;
    QComboBox *CB_DPCD_DecoderMode = nullptr;
    QPlainTextEdit *M_DPCD_Decode = nullptr;
    QSplitter *SPL_DPCD = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *BuildSide(int tag, DpcdRange &range);
    void SetDecoderItem(int index);
    // Runs a transport call; an escaping error is shown in an error box.
    template <typename Call> void Guarded(Call call, bool readFailed);
    // Start or Length of the edit's side from its text, when the range
    // still fits the DPCD space; false (and the range unchanged) otherwise.
    bool TakeEntry(QLineEdit *edit, int32_t DpcdRange::*field);
    int32_t DpcdRange::*FieldOf(const QLineEdit *edit) const;
    // Shows the error box and puts the focus back into the edit.
    void RefuseEntry(QLineEdit *edit);

    kv::Prompter &Prompts;
    DpcdTransport *Transport = nullptr;
    // A range edit was left holding a bad entry and its box is on its way.
    bool RefusalPending = false;
};
