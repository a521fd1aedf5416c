#pragma once
// A round lamp of the link-training page: lime when its bit is set, grey
// otherwise.
#include "platform/ui/lamp.h"

class TStatusLamp : public TLamp {
public:
    explicit TStatusLamp(QWidget *parent = nullptr);
    bool IsLit() const { return Lit; }
    void SetLit(bool lit);
    QSize sizeHint() const override { return {18, 18}; }

private:
    bool Lit = false;
};
