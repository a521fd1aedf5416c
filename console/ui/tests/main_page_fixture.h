#pragma once
// A Solvard window connected to a simulated instrument, for the Main
// page's tests: what the window sent since connecting (with the times the
// instrument received it) and what it logged.
#include "console/ui/main_page.h"
#include "console/ui/tests/solvard_fixture.h"

#include <QListWidget>
#include <chrono>

class MainPageTest : public SolvardTest {
protected:
    struct Sent {
        sim::Bytes payload; // 71 code args...
        std::chrono::steady_clock::time_point at;
    };

    void SetUp() override
    {
        Offer({{"Simulated instrument", &inst}});
        Create();
        ASSERT_TRUE(form->Connected);
        page = form->MainPage;
        inst.clearTranscript();
        form->lbTextOut->clear();
        prompter.clear();
    }

    std::vector<Sent> SentFrames() const
    {
        std::vector<Sent> out;
        for (const auto &e : inst.transcript())
            if (e.dir == sim::Direction::FromHost && e.kind == sim::TranscriptEntry::Kind::Frame)
                out.push_back({e.payload(), e.at});
        return out;
    }
    std::vector<sim::Bytes> Payloads() const { return inst.hostFrames(); }
    QStringList Log() const
    {
        QStringList lines;
        for (int i = 0; i < form->lbTextOut->count(); ++i)
            lines << form->lbTextOut->item(i)->text();
        return lines;
    }
    // Starts the next case afresh.
    void Forget()
    {
        inst.clearTranscript();
        form->lbTextOut->clear();
        prompter.clear();
    }

    sim::Instrument inst;
    TMainPage *page = nullptr;
};
