#pragma once
// "Most Packed timing modes selection": the DUT's most packed timing for
// 1, 2 and 4 lanes, one check per list. The dialog closes only while every
// list has a choice, so a run never sends a timing that was not chosen.
#include "cts/dut_capabilities.h"

#include <QDialog>
#include <array>

class QPushButton;
class QTreeWidget;

class TTimingSelection : public QDialog {
    Q_OBJECT
public:
    explicit TTimingSelection(QWidget *parent = nullptr);

    cts::TimingChoices Choices;

    int GetLane1Index() const { return Choices.GetIndex(0); }
    int GetLane2Index() const { return Choices.GetIndex(1); }
    int GetLane4Index() const { return Choices.GetIndex(2); }
    // An index outside the list keeps the current choice.
    void SetLane1Index(int index) { Choices.SetIndex(0, index); }
    void SetLane2Index(int index) { Choices.SetIndex(1, index); }
    void SetLane4Index(int index) { Choices.SetIndex(2, index); }

    void UpdateAccept();
    // The list's choice := row (-1: none, as for a click below the rows).
    void SelectTiming(QTreeWidget *list, int row);

    QTreeWidget *LV_Lane1;
    QTreeWidget *LV_Lane2;
    QTreeWidget *LV_Lane4;
    QPushButton *BTN_Accept;
    QPushButton *BTN_Cancel;
    std::array<int, cts::TimingChoices::kLists> Shown {}; // ShownLane1, 2, 4

    void FormShow();
    void LV_Lane4Click(QTreeWidget *list, int row);
    void LV_Lane1Change(QTreeWidget *list, int row);
    void BTN_AcceptClick();
    void BTN_CancelClick();
    bool FormCloseQuery() const;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int ListNumber(QTreeWidget *list) const;
    void ShowChoice(int list);
    std::array<QTreeWidget *, cts::TimingChoices::kLists> Lists {};
};
