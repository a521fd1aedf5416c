#pragma once
// A Pendrik main window for tests: its own config folder, scripted
// prompts, and the options dialog answered by a script instead of a person.
#include "cts/ui/cts_main_form.h"
#include "cts/ui/options_form.h"
#include "cts/ui/pendrik_app.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "tests/test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// The bound only ends a failing wait: a connection alone holds 2 s of fixed
// pauses, and a loaded machine under the sanitizer needs room on top.
inline bool WaitFor(const std::function<bool()> &done, int ms = 20000)
{
    return kvtest::pumpUntil(done, ms);
}

inline void Pump(int ms) { kvtest::pumpFor(ms); }

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        oldConfig_ = qgetenv("XDG_CONFIG_HOME");
        oldPorts_ = qgetenv("KORVANE_EXTRA_PORTS");
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        qunsetenv("KORVANE_EXTRA_PORTS");
    }
    void TearDown() override
    {
        form.reset();
        qputenv("XDG_CONFIG_HOME", oldConfig_);
        if (oldPorts_.isNull())
            qunsetenv("KORVANE_EXTRA_PORTS");
        else
            qputenv("KORVANE_EXTRA_PORTS", oldPorts_);
    }

    void Store(const QString &name, const QString &value)
    {
        kv::pendrikSettings()->WriteString("CTS", name, value);
    }

    // Creates the forms; the options dialog, when opened, runs onOptions
    // and closes with its result.
    void Create(const QStringList &args = {"pendrik"})
    {
        form = CreatePendrikForms(prompter, args);
        form->ExecDialog = [this](QDialog &d) {
            ++optionsShown;
            d.show();
            int result = onOptions ? onOptions(static_cast<TOptionsForm &>(d)) : QDialog::Rejected;
            d.done(result);
            return result;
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

    QTemporaryDir config_;
    QByteArray oldConfig_;
    QByteArray oldPorts_;
    kv::ScriptedPrompter prompter;
    std::unique_ptr<TCTSMainForm> form;
    std::function<int(TOptionsForm &)> onOptions;
    int optionsShown = 0;
};
