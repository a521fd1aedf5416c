#pragma once
// Layout faults a user sees at a window's size: a button's, label's,
// edit's or group's text wider than its control, and a control that lies (partly)
// outside what its window shows without scrolling. Measured with the
// widgets' own fonts and the style's margins, so it holds for whatever font
// the platform gives.
#include <QString>
#include <QStringList>

class QWidget;

namespace kvtest {

// One line per fault, naming the control by its object name (or its class
// and text) and the path of named ancestors, with the sizes measured.
// Only widgets visible in `root`'s window are looked at.
QStringList layoutFaults(const QWidget *root);

// Shows the top-level window `w`, makes it as small as it allows (or
// `width` x `height` when given) and lets the layouts settle.
void showAtSize(QWidget *w, int width = 0, int height = 0);

} // namespace kvtest
