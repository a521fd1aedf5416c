#pragma once
// A round lamp of the link-training page: lime when its bit is set, grey
// otherwise.
#include <QWidget>

class TStatusLamp : public QWidget {
public:
    explicit TStatusLamp(QWidget *parent = nullptr);
    bool IsLit() const { return Lit; }
    void SetLit(bool lit);
    QColor Colour() const;
    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool Lit = false;
};
