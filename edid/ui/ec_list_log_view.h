// The engine's message log shown in a QListWidget, one row per line.
#pragma once

#include <QListWidget>
#include <QPointer>

#include "edid/ec_view.h"

class ECListLogView : public ECLogView {
public:
    explicit ECListLogView(QListWidget *list) : list_(list) {}

    void Append(const std::wstring &text) override;
    int LineCount() const override;
    void DeleteFirstLine() override;
    void SelectLastLine() override;

    // A list whose updates are off (its window is being refilled) is not
    // laid out per line: the last line is selected once Resume turns its
    // updates back on.
    static void Resume(QListWidget *list);

private:
    QPointer<QListWidget> list_;
};
