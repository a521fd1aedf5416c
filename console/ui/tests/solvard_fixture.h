#pragma once
// A Solvard main window for tests: its own config folder, scripted prompts,
// and simulated instruments offered through KORVANE_EXTRA_PORTS.
#include "console/ui/form_guimain.h"
#include "console/ui/solvard_app.h"
#include "platform/port_enumerator.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "platform/ui/drop_down_combo.h"
#include "sim/instrument.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>
#include <memory>

class SolvardTest : public ::testing::Test {
protected:
    void TearDown() override { form.reset(); }

    static std::unique_ptr<kv::IniSettings> Settings()
    {
        return std::make_unique<kv::IniSettings>(QStringLiteral("Korvane"), QStringLiteral("Amberlin/Solvard"));
    }
    // Offers the instruments as "name=path" entries.
    void Offer(const std::vector<std::pair<QString, const sim::Instrument *>> &ports)
    {
        QStringList entries;
        for (const auto &p : ports)
            entries << p.first + QLatin1Char('=') + QString::fromStdString(p.second->devicePath());
        ports_.set(entries.join(QLatin1Char(';')).toUtf8());
    }
    // Only the offered ports, so the machine's own serial ports stay out.
    void Create(const QStringList &args = {"solvard"})
    {
        form = CreateSolvardForms(prompter, args, [] {
            return kv::parseExtraPorts(qEnvironmentVariable("KORVANE_EXTRA_PORTS"));
        });
    }
    // Picks a port as the operator does.
    void Pick(int index)
    {
        form->cbComPort->setCurrentIndex(index);
        emit form->cbComPort->activated(index);
    }
    std::vector<kv::ScriptedPrompter::Record> Errors() const { return prompter.recordsOf(kv::PromptKind::Error); }

    kvtest::TempEnvFolder config_ {"XDG_CONFIG_HOME"};
    kvtest::EnvGuard ports_ {"KORVANE_EXTRA_PORTS", std::nullopt};
    kv::ScriptedPrompter prompter;
    std::unique_ptr<TfrmMain> form;
};
