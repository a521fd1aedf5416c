#pragma once
// A status lamp, shared by both programs: a filled circle whose colour the
// window sets and tests read.
#include <QColor>
#include <QWidget>

class TLamp : public QWidget {
public:
    static constexpr QRgb Grey = 0x808080;
    static constexpr QRgb Green = 0x00FF00;
    static constexpr QRgb Red = 0xFF0000;

    explicit TLamp(QWidget *parent = nullptr);
    void setColor(const QColor &c);
    QColor color() const { return color_; }
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor color_ = QColor(Grey);
};
