#pragma once
// Small widgets of the main window's layout: a panel that shows a centred
// caption, the bar between the upper and lower panes, and the host that
// stacks the panes and tells the form when it was resized.
#include <QFrame>
#include <QString>
#include <functional>

class TCaptionPanel : public QFrame {
public:
    explicit TCaptionPanel(QWidget *parent = nullptr);
    QString Caption() const { return caption_; }
    void SetCaption(const QString &caption);
    std::function<void()> OnResize;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString caption_;
};

// A horizontal splitter bar. While dragged it asks CanResize with the
// proposed upper height, which may change it or refuse it; an accepted
// height goes to Moved.
class TSplitterBar : public QFrame {
public:
    explicit TSplitterBar(QWidget *parent = nullptr);
    std::function<int()> UpperHeight;
    std::function<void(int &newSize, bool &accept)> CanResize;
    std::function<void(int newSize)> Moved;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool dragging_ = false;
    int pressY_ = 0;
    int pressHeight_ = 0;
};

class TResizeHost : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> OnResize;

protected:
    void resizeEvent(QResizeEvent *event) override;
};
