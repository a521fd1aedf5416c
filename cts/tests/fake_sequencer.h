/*
 * A test starts a run through a sequencer method, then calls Drain(). Drain runs the one stored
 * completion, and then any completion that the next request stores, until none is left. Every
 * request passes through Request(), which counts it per kind, finds a matching FakeFault, calls
 * OnRequest, applies the instrument effect and parks the completion in Pending. Start, Result,
 * Clear and Gui requests change the fake instrument's test id, script position, log and overflow,
 * and the LogSize and LogData requests read them. FakeSequencerHost keeps every value the
 * sequencer reads as a field and appends what the window would show to Status or Events.
 */
#pragma once
// Test doubles for the sequencer's two seams. FakeSequencerLink is a tiny
// instrument: each request is recorded with its arguments, carried out on a
// script of results per test id (default: passed, empty log) and completed
// from Drain() as the event loop would, or inside the call when a fault
// says so. FakeSequencerHost records what the window would show.
#include "cts/test_sequencer.h"
#include "link/kv_comm.h"
#include "platform/c_format.h"

#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace cts::testing {

using Bytes = std::vector<uint8_t>;

// Code goes to byte 0 of the 84-byte result, Step and Substep to bytes 2 and 3, and Message to
// bytes 4 onward. Log is appended to the instrument log the first time a result is read after a
// start or a Gui answer. Overflow makes LogSize report COMM_LOG_OVERFLOW until a Clear.
struct FakeResult {
    uint8_t Code = 1;
    int8_t Step = 0;
    int8_t Substep = 0;
    std::string Message;
    Bytes Log;
    bool Overflow = false;
};

// Code 1 with no message stands for a pass.
inline FakeResult Passed(Bytes log = {}) { return {1, 0, 0, "", std::move(log)}; }
inline FakeResult Code(uint8_t code, std::string message = {}, Bytes log = {})
{
    return {code, 0, 0, std::move(message), std::move(log)};
}

// A request kind (the trace's first word) and its nth occurrence (1-based)
// that fails with status; `atOnce` completes inside the call, `executes`
// lets the instrument carry it out anyway (a reply lost on the way back).
struct FakeFault {
    std::string Kind;
    int Nth = 1;
    int Status = COMM_NO_RESPONSE;
    bool AtOnce = false;
    bool Executes = false;
};

// Two upper-case hex digits per byte, so the host's default Id traces as "DeviceId
// 123456414243444546010203".
inline std::string Hex(const uint8_t *p, size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += kv::formatC("%02X", p[i]);
    return s;
}

class FakeSequencerLink : public SequencerLink {
public:
    std::vector<std::string> Trace;
    std::vector<Bytes> StartCaps; // the 17 bytes of every start
    std::map<int, std::vector<FakeResult>> Scripts;
    std::vector<FakeFault> Faults;
    std::deque<bool> ResetResults; // default: the reset works
    int Routed = 0;
    // Counts requests made while an earlier completion was still pending; a nonzero value shows
    // the sequencer had two requests outstanding.
    int TwoInFlight = 0;
    std::string Version = "339";
    // Where the log pieces are written from, to trace their offsets.
    std::function<const uint8_t *()> LogBase;
    // Called with each request's kind once it is recorded, before it
    // completes (press Abort while it is in flight).
    std::function<void(const std::string &kind, int nth)> OnRequest;

    void QueryFirmwareVersion(char *version3, SequencerDone done) override
    {
        // Copies the first three characters of Version, so Version must hold at least three.
        Request("Version", std::move(done), [=, this] { std::copy(Version.begin(), Version.begin() + 3, version3); });
    }
    void SendColorimetry(int count, const uint8_t *ids, int bits, SequencerDone done) override
    {
        std::string list;
        for (int i = 0; i < count; ++i)
            list += (i ? "," : "") + std::to_string(ids[i]);
        // Ids are printed in decimal: the host's default choice traces as "Colorimetry n=2 ids=1,2
        // bits=8".
        Request(kv::formatC("Colorimetry n=%d ids=%s bits=%d", count, list.c_str(), bits), std::move(done), [] {});
    }
    void SendDeviceIdData(const uint8_t *block12, SequencerDone done) override
    {
        Request("DeviceId " + Hex(block12, 12), std::move(done), [] {});
    }
    void StartTest(int id, int timeout, const uint8_t *caps, SequencerDone done) override
    {
        // The kDutCapsSent bytes are copied at call time, so later changes to the sequencer's
        // block do not alter the record.
        StartCaps.emplace_back(caps, caps + kDutCapsSent);
        // Begin switches the script to this id and restarts it at its first result. A faulted
        // start without Executes leaves the previous test's state in place.
        Request(kv::formatC("Start id=%d t=%d", id, timeout), std::move(done), [=, this] { Begin(id); });
    }
    void StartTestDelayed(int delay, int id, int timeout, const uint8_t *caps, SequencerDone done) override
    {
        StartCaps.emplace_back(caps, caps + kDutCapsSent);
        Request(kv::formatC("StartDelayed d=%d id=%d t=%d", delay, id, timeout), std::move(done),
                [=, this] { Begin(id); });
    }
    void QueryTestResult(uint8_t *result84, SequencerDone done) override
    {
        Request("Result", std::move(done), [=, this] {
            const FakeResult &r = Current();
            // Delivered keeps a repeated Result query from appending the same log twice.
            if (!Delivered) {
                Delivered = true;
                Log.insert(Log.end(), r.Log.begin(), r.Log.end());
                Overflow = Overflow || r.Overflow;
            }
            std::fill(result84, result84 + 84, 0);
            result84[0] = r.Code;
            result84[2] = static_cast<uint8_t>(r.Step);
            result84[3] = static_cast<uint8_t>(r.Substep);
            // At most 79 characters, so byte 83 keeps the zero from the fill.
            std::copy_n(r.Message.begin(), std::min<size_t>(r.Message.size(), 79), result84 + 4);
        });
    }
    void QueryLogSize(uint16_t *size, SequencerDone done) override
    {
        // Reports only the unread part of the log. The overflow status is taken when the request
        // is made, not when it completes.
        Request("LogSize", std::move(done), [=, this] { *size = static_cast<uint16_t>(Log.size() - LogRead); },
                [this] { return Overflow ? COMM_LOG_OVERFLOW : COMM_OK; });
    }
    void QueryLogData(uint8_t *buffer, uint16_t count, SequencerDone done) override
    {
        // The offset is relative to LogBase(), so a piece read into the buffer 64 bytes in traces
        // as "LogData +64 ...". Without LogBase it shows 0.
        long offset = LogBase ? buffer - LogBase() : 0;
        Request(kv::formatC("LogData +%ld %u", offset, count), std::move(done), [=, this] {
            // Never copies more than is unread, so the rest of a larger buffer is left untouched.
            size_t n = std::min<size_t>(count, Log.size() - LogRead);
            std::copy_n(Log.begin() + static_cast<long>(LogRead), n, buffer);
            LogRead += n;
        });
    }
    void ClearLog(SequencerDone done) override
    {
        // Clears the log, the read offset and the overflow, but keeps the test id and the script
        // position.
        Request("Clear", std::move(done), [this] {
            Log.clear();
            LogRead = 0;
            Overflow = false;
        });
    }
    void SendGuiResult(uint8_t answer, SequencerDone done) override
    {
        // An answer moves on to the test's next scripted result and lets that result's log be
        // delivered.
        Request(kv::formatC("Gui %u", answer), std::move(done), [this] {
            ++Position;
            Delivered = false;
        });
    }
    bool ResetPort() override
    {
        // Each reset takes the next scripted outcome; once the queue is empty, resets succeed.
        bool ok = true;
        if (!ResetResults.empty()) {
            ok = ResetResults.front();
            ResetResults.pop_front();
        }
        Trace.push_back(ok ? "Reset" : "Reset failed");
        return ok;
    }
    void RouteMessagesToStatus() override { ++Routed; }

    // Runs the pending completion, and those it leads to, as the event loop
    // would.
    void Drain()
    {
        // Pending is moved out before it runs so that the completion can store the next request.
        // The bound fails the test if the chain never ends.
        for (int i = 0; Pending; ++i) {
            ASSERT_LT(i, 100000) << "the run never ends";
            auto run = std::move(Pending);
            Pending = nullptr;
            run();
        }
    }
    bool Idle() const { return !Pending; }

private:
    void Begin(int id)
    {
        TestId = id;
        Position = 0;
        Delivered = false;
    }
    const FakeResult &Current()
    {
        static const FakeResult passed = Passed();
        auto it = Scripts.find(TestId);
        if (it == Scripts.end() || it->second.empty())
            return passed;
        // The position is clamped to the last entry, so a one-entry script answers every later
        // query the same way.
        return it->second[std::min(Position, it->second.size() - 1)];
    }
    void Request(const std::string &text, SequencerDone done, const std::function<void()> &effect,
                 const std::function<int()> &status = [] { return COMM_OK; })
    {
        if (Pending)
            ++TwoInFlight;
        Trace.push_back(text);
        // The kind is the text up to the first space, e.g. "Start" for "Start id=3 t=30". Nth
        // counts per kind from the fake's creation.
        std::string kind = text.substr(0, text.find(' '));
        int nth = ++Counts[kind];
        const FakeFault *fault = nullptr;
        // If several faults match, the last one listed wins.
        for (const FakeFault &f : Faults)
            if (f.Kind == kind && f.Nth == nth)
                fault = &f;
        if (OnRequest)
            OnRequest(kind, nth);
        // Completes inside the call with no effect and no Pending, as a busy link or a refused
        // parameter would.
        if (fault && fault->AtOnce) {
            done(fault->Status);
            return;
        }
        // With Executes, the instrument acts but the completion still reports the fault's status,
        // as when a reply is lost.
        if (!fault || fault->Executes)
            effect();
        int result = fault ? fault->Status : status();
        Pending = [done = std::move(done), result] { done(result); };
    }

    std::function<void()> Pending;
    std::map<std::string, int> Counts;
    int TestId = -1;
    size_t Position = 0;
    bool Delivered = false;
    Bytes Log;
    size_t LogRead = 0;
    bool Overflow = false;
};

class FakeSequencerHost : public SequencerHost {
public:
    std::vector<std::string> Status;
    std::vector<std::string> Events; // boxes, questions, run state, reconnects, in order
    std::vector<TestListRow> Rows;
    std::vector<std::unique_ptr<UCTSTest>> Records;
    std::vector<bool> Restored;
    std::vector<int> Running;
    // Unscripted questions get 7, the same as closing the dialog.
    std::deque<int> Answers; // operator answers; closing the dialog answers 7
    int Base = 0;
    bool RunTestsOn = true;
    bool ReportSaved = true;
    int Refreshes = 0;
    std::string Iterations = "1";
    int Timeout = 30;
    int Delay = 0;
    ColorimetryChoice Colours {{1, 2}, 8};
    DeviceIdBlock Id {0x12, 0x34, 0x56, 'A', 'B', 'C', 'D', 'E', 'F', 1, 2, 3};
    std::array<char, 3> Version {};
    // Runs whenever a status line is added (press Abort at a given line).
    std::function<void(const std::string &)> OnStatus;

    void AddStatusLine(const std::string &text) override
    {
        Status.push_back(text);
        if (OnStatus)
            OnStatus(text);
    }
    std::vector<TestListRow> ListRows() const override { return Rows; }
    int GroupBase() const override { return Base; }
    std::vector<std::unique_ptr<UCTSTest>> &TestRecords() override { return Records; }
    void MarkRunningRow(int row) override { Running.push_back(row); }
    void RefreshResultsGrid() override { ++Refreshes; }
    void RestoreSelection(const std::vector<bool> &selected) override { Restored = selected; }
    // Stands in for the list click: Run Tests is enabled only when a restored row is selected.
    void ListClickAndFocus() override
    {
        RunTestsOn = std::any_of(Restored.begin(), Restored.end(), [](bool b) { return b; });
    }
    bool RunTestsEnabled() const override { return RunTestsOn; }
    void DisableRunTests() override { RunTestsOn = false; }
    void DisableAbort() override { Events.push_back("abort disabled"); }
    void EnterRunState() override { Events.push_back("run"); }
    void LeaveRunState() override { Events.push_back("end"); }
    void MarkReportUnsaved() override { ReportSaved = false; }
    std::string IterationCountText() const override { return Iterations; }
    int ResultTimeoutSecs() const override { return Timeout; }
    int TestDelaySecs() const override { return Delay; }
    ColorimetryChoice Colorimetry() const override { return Colours; }
    DeviceIdBlock DeviceId() const override { return Id; }
    std::array<char, 3> &InstrumentVersion() override { return Version; }
    void ErrorBox(const std::string &text) override { Events.push_back("error: " + text); }
    void PlainBox(const std::string &text) override { Events.push_back("box: " + text); }
    int OperatorQuestion(int mode, const std::string &name, const std::string &message) override
    {
        // Records the mode, the test name and the message, so tests can check which question was
        // asked and with what text.
        Events.push_back(kv::formatC("question %d '%s' '%s'", mode, name.c_str(), message.c_str()));
        int answer = 7;
        if (!Answers.empty()) {
            answer = Answers.front();
            Answers.pop_front();
        }
        return answer;
    }
    void PostReconnect() override { Events.push_back("reconnect"); }
};

} // namespace cts::testing
