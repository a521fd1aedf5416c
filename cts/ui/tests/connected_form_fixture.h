#pragma once
// A Pendrik main window connected to the simulated instrument on a
// pseudo-terminal, announced through the port list as the operator's port.
#include "main_form_fixture.h"

#include "cts/ui/main_form_widgets.h"
#include "sim/instrument.h"

#include <QAction>
#include <QTabBar>

class ConnectedFormTest : public MainFormTest {
protected:
    // Starts the window on the simulator and waits until its pages show.
    void StartConnected()
    {
        // A refused probe saves the probe's time-out.
        inst.setLegacyProbe(sim::LegacyProbe::Refuse);
        UseInstrument(QString::fromStdString(inst.devicePath()));
        Start();
        ASSERT_TRUE(WaitFor([this] { return form->TC_Pages->isVisible(); }));
        inst.clearTranscript();
    }
    void ShowTab(const QString &caption)
    {
        for (int i = 0; i < form->TC_PagesTabs->count(); ++i)
            if (form->TC_PagesTabs->tabText(i) == caption)
                form->TC_PagesTabs->setCurrentIndex(i);
    }
    void Disconnect() { form->DisconnectCOM1->trigger(); }
    std::vector<QString> Boxes() const { return PromptTexts(prompter); }

    sim::Instrument inst;
};
