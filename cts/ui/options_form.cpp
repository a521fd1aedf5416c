/*
 * Builds the Options dialog on top of a SystemSerPorts list. The combo shows Ports->Names(), and
 * its index maps back to a device path through Ports. Each show that does not come from the window
 * system snapshots the port, the time-out and the delay. Any result other than Accepted puts those
 * snapshots back in done, so only Ok leaves the edits in place.
 */
#include "cts/ui/options_form.h"

#include "platform/ui/drop_down_combo.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

TOptionsForm::TOptionsForm(QWidget *parent) : QDialog(parent), Ports(std::make_unique<SystemSerPorts>())
{
    setObjectName(QStringLiteral("OptionsForm"));
    setWindowTitle(QStringLiteral("Options"));

    // The combo calls onDropDown when its list opens, and this handler refreshes the port list at
    // that moment.
    CB_ComSelect = new kv::DropDownComboBox(this);
    CB_ComSelect->setObjectName(QStringLiteral("CB_ComSelect"));
    CB_ComSelect->setEditable(false);
    CB_ComSelect->setMinimumWidth(260);
    CB_ComSelect->onDropDown = [this] { CB_ComSelectDropDown(); };

    UD_TimeoutLen = new QSpinBox(this);
    UD_TimeoutLen->setObjectName(QStringLiteral("UD_TimeoutLen"));
    // QSpinBox clamps values into its range, so SetTimeoutSecs(90) shows 60. The starting values
    // match the Saved defaults.
    UD_TimeoutLen->setRange(1, 60);
    UD_TimeoutLen->setValue(30);

    UD_TestDelay = new QSpinBox(this);
    UD_TestDelay->setObjectName(QStringLiteral("UD_TestDelay"));
    UD_TestDelay->setRange(0, 60);
    UD_TestDelay->setValue(1);
    UD_TestDelay->setToolTip(QStringLiteral("Affects test sequences only"));

    BitBtn1 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("Ok"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setDefault(true);
    // Cancel goes through reject, which calls done with a result other than Accepted, so the
    // snapshot is restored.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::accept);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Connect using:"), this), 0, 0, 1, 2);
    grid->addWidget(CB_ComSelect, 1, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Time-Out (Secs):"), this), 2, 0);
    grid->addWidget(UD_TimeoutLen, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Delay between tests (Secs):"), this), 3, 0);
    grid->addWidget(UD_TestDelay, 3, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);

    auto *top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(buttons);

    // The system's ports are listed from the start, with none selected, so
    // the list is usable without opening it first.
    FillComboBox();
}

TOptionsForm::~TOptionsForm() = default;

void TOptionsForm::FillComboBox()
{
    CB_ComSelect->clear();
    CB_ComSelect->addItems(Ports->Names());
    CB_ComSelect->setCurrentIndex(-1);
}

void TOptionsForm::SelectComPort(const QString &devicePath)
{
    Ports->Refresh();
    FillComboBox();
    // An empty path selects nothing without searching the list; a path that is not listed gives -1
    // from IndexOfDevicePath.
    CB_ComSelect->setCurrentIndex(devicePath.isEmpty() ? -1 : Ports->IndexOfDevicePath(devicePath));
}

QString TOptionsForm::GetComPortName() const { return Ports->GetDevicePath(CB_ComSelect->currentIndex()); }

int TOptionsForm::TimeoutSecs() const { return UD_TimeoutLen->value(); }
void TOptionsForm::SetTimeoutSecs(int seconds) { UD_TimeoutLen->setValue(seconds); }
int TOptionsForm::TestDelaySecs() const { return UD_TestDelay->value(); }
void TOptionsForm::SetTestDelaySecs(int seconds) { UD_TestDelay->setValue(seconds); }

void TOptionsForm::CB_ComSelectDropDown()
{
    // The port is remembered by its text because the refresh can shift indices. If the port has
    // gone, indexOf gives -1 and nothing is selected.
    QString shown = CB_ComSelect->currentText();
    Ports->Refresh();
    FillComboBox();
    if (!shown.isEmpty())
        CB_ComSelect->setCurrentIndex(Ports->Names().indexOf(shown));
}

void TOptionsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Shows that come from the window system, such as restoring a minimized window, do not take a
    // new snapshot, so the values to restore stay the ones from when the dialog opened.
    if (!event->spontaneous())
        FormShow();
}

void TOptionsForm::FormShow()
{
    SavedPortIndex = CB_ComSelect->currentIndex();
    SavedPortName = CB_ComSelect->currentText();
    SavedTimeout = UD_TimeoutLen->value();
    SavedTestDelay = UD_TestDelay->value();
}

void TOptionsForm::done(int result)
{
    // Anything but Ok (Cancel, the close button, Escape) puts back what
    // was shown when the dialog opened.
    if (result != QDialog::Accepted) {
        // By name: the list may have been refreshed while the dialog was
        // open, and the same index may now be another port.
        CB_ComSelect->setCurrentIndex(SavedPortIndex < 0 ? -1 : Ports->Names().indexOf(SavedPortName));
        // The spin boxes get back the values saved when the dialog was shown.
        UD_TimeoutLen->setValue(SavedTimeout);
        UD_TestDelay->setValue(SavedTestDelay);
    }
    // The base class runs last, so the values are already restored when the dialog's result
    // becomes visible.
    QDialog::done(result);
}
