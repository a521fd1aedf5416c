#pragma once
// A Pendrik main window for tests: its own config folder, scripted
// prompts, and each dialog answered by a script of its own type instead of
// a person.
#include "cts/ui/cts_main_form.h"
#include "cts/ui/options_form.h"
#include "cts/ui/pendrik_app.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "tests/test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// The bound only ends a failing wait: a connection alone holds 2 s of fixed
// pauses, and a loaded machine under the sanitizer needs room on top.
inline bool WaitFor(const std::function<bool()> &done, int ms = 20000)
{
    return kvtest::pumpUntil(done, ms);
}

inline void Pump(int ms) { kvtest::pumpFor(ms); }

// The texts of every prompt so far, in order.
inline std::vector<QString> PromptTexts(const kv::ScriptedPrompter &prompter)
{
    std::vector<QString> texts;
    for (const auto &r : prompter.records())
        texts.push_back(r.text);
    return texts;
}

class MainFormTest : public ::testing::Test {
protected:
    void TearDown() override { form.reset(); }

    void Store(const QString &name, const QString &value)
    {
        kv::pendrikSettings()->WriteString("CTS", name, value);
    }

    // Offers the ports ("name=path;...") to the port list, for this test only.
    void OfferPorts(const QString &entries) { extraPorts_.set(entries.toUtf8()); }
    // Offers the instrument's port and stores it as the operator's choice.
    void UseInstrument(const QString &path)
    {
        OfferPorts("Instrument=" + path);
        Store("Varnel_COM_Device", path);
    }

    // Creates the forms. The options dialog, when opened, runs onOptions
    // and closes with its result; any other dialog runs onDialog, which
    // closes it with its own buttons or keys (else it is cancelled).
    void Create(const QStringList &args = {"pendrik"})
    {
        form = CreatePendrikForms(prompter, args);
        form->ExecDialog = [this](QDialog &d) {
            d.setResult(0);
            d.show();
            if (auto *options = qobject_cast<TOptionsForm *>(&d)) {
                ++optionsShown;
                int result = onOptions ? onOptions(*options) : QDialog::Rejected;
                d.done(result);
                return result;
            }
            dialogsShown.push_back(d.objectName());
            if (onDialog)
                onDialog(d);
            if (d.isVisible())
                d.done(QDialog::Rejected);
            // A dialog that refuses to close is left open by a person too;
            // here it goes so the next test step finds no window.
            d.hide();
            return d.result();
        };
    }

    // Creates, shows and waits until the window has run its start-up.
    void Start(const QStringList &args = {"pendrik"})
    {
        Create(args);
        form->show();
        ASSERT_TRUE(WaitFor([this] { return startedUp(); }));
    }

    bool startedUp() const
    {
        return form->TerminateRequested || form->Comm || form->Headline() != QLatin1String("Initializing ...");
    }

    kvtest::TempEnvFolder config_ {"XDG_CONFIG_HOME"};
    kvtest::EnvGuard extraPorts_ {"KORVANE_EXTRA_PORTS", std::nullopt};
    kv::ScriptedPrompter prompter;
    std::unique_ptr<TCTSMainForm> form;
    std::function<int(TOptionsForm &)> onOptions;
    std::function<void(QDialog &)> onDialog;
    int optionsShown = 0;
    QStringList dialogsShown; // object names, in order
};
