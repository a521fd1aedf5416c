// Construction, port trouble, port reset and destruction of the link.
#include "link/tests/far_end.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace linktest;

namespace {
QString pathOf(const PtyPair &pty) { return QString::fromStdString(pty.path()); }

struct MessageLog {
    std::vector<std::string> lines;
    TCommMessageEvent fn()
    {
        return [this](const std::string &text) { lines.push_back(text); };
    }
};

const char kWriteFailed[] = "Write command failed; No chars sent...";
} // namespace

// Each case must throw E_GenericError with exactly its message: mode 0 and the log bit alone are
// both unrecognized, and a factory that returns null or throws bad_alloc yields the same text.
TEST(LinkLifecycle, ConstructionFailuresThrowTheirMessage)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    struct Case {
        int mode;
        KV_Comm::ChannelFactory factory;
        const char *message;
    } cases[] = {
        {0, {}, "Unrecognized operation mode."},
        {COMM_MODE_IO_LOG, {}, "Unrecognized operation mode."},
        {COMM_MODE_SERIAL, [](const QString &, bool) { return std::unique_ptr<USerIO>(); },
         "Could not create serial communications object"},
        {COMM_MODE_SERIAL, [](const QString &, bool) -> std::unique_ptr<USerIO> { throw std::bad_alloc(); },
         "Could not create serial communications object"},
    };
    for (const auto &c : cases) {
        try {
            // If construction returns, the case is recorded as failed and the link is destroyed at
            // the end of the try block.
            KV_Comm comm(c.mode, pathOf(pty), 1280, c.factory);
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const E_GenericError &e) {
            EXPECT_EQ(e.Message, c.message);
        }
    }
    // Other mode bits are ignored.
    KV_Comm comm(COMM_MODE_SERIAL | 0x0500, pathOf(pty), 1280);
}

// One line says why at once; the requests still end in their time-outs.
TEST(LinkLifecycle, PortThatWillNotOpenSaysWhyAndEndsRequestsInTheTimeOut)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    // Holding the pseudo-terminal open for the whole loop is what makes the second case find the
    // port in use.
    kv::SerialDevice holder;
    ASSERT_TRUE(holder.open(pty.path()));
    const struct {
        QString path;
        std::string line;
    } cases[] = {
        {"/nonexistent/ttyKV0", "Cannot open COM port /nonexistent/ttyKV0: No such file or directory."},
        {pathOf(pty), "Cannot open COM port " + pty.path() + ": it is in use by another program."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        // Construction does not throw here. The open failure reaches a log attached only
        // afterwards, as the first expected line shows.
        KV_Comm comm(COMM_MODE_SERIAL, c.path, 1280);
        MessageLog log;
        comm.OnMessage = log.fn();
        char version[3] = {};
        Completions done;
        comm.QueryFirmwareVersion(version, done.fn());
        ASSERT_TRUE(done.wait());
        // The extra 50 ms gives a second completion or a stray message time to show up before the
        // counts are checked.
        pumpFor(50ms);
        EXPECT_EQ(done.statuses, std::vector<int> {COMM_NO_RESPONSE});
        EXPECT_EQ(log.lines, (std::vector<std::string> {c.line, kWriteFailed}));
    }
    // Neither link wrote anything: a one-byte read with a 100 ms wait comes back empty.
    EXPECT_TRUE(pty.receive(1, 100).empty());
}

// The reset fails when no channel can be made, and when the port does not
// open again (a pulled cable, a device that hung up): the link is lost.
TEST(LinkLifecycle, FailedPortResetLeavesAClosedPortNotADanglingOne)
{
    // With portGone false, the reset's factory call returns null. With it true, every call makes a
    // channel, but the hang-up makes the reopen fail.
    for (bool portGone : {false, true}) {
        SCOPED_TRACE(portGone ? "the port is gone" : "no channel object");
        PtyPair pty;
        ASSERT_TRUE(pty.ok());
        const std::string path = pty.path();
        int made = 0;
        KV_Comm comm(COMM_MODE_SERIAL, pathOf(pty), 1280, [&](const QString &port, bool log) {
            // This parses as ((++made == 1) || portGone) ? channel : nullptr. Construction is call
            // 1 and always gets a channel. The reset is call 2, which gives nullptr unless
            // portGone is set.
            return ++made == 1 || portGone ? std::make_unique<USerIO>(port, log) : nullptr;
        });
        MessageLog log;
        comm.OnMessage = log.fn();
        std::vector<int> resets;
        Completions done;
        comm.QueryMlfwVersion([&](int status) {
            done.fn()(status);
            if (portGone)
                pty.hangUp();
            // ResetPort is called from inside a completion because the call is accepted only
            // there; the later test shows it returns false elsewhere.
            resets.push_back(comm.ResetPort());
        });
        // The test answers the 4-byte probe with E2 A2, so the completion runs and triggers the
        // reset.
        ASSERT_EQ(receivePumping(pty, 4), kMlfwProbe);
        pty.send(framed({0xE2, 0xA2}));
        ASSERT_TRUE(done.wait());
        pumpFor(50ms);
        // A return of 0 means the reset failed, in both loop passes.
        EXPECT_EQ(resets, std::vector<int> {0});
        EXPECT_EQ(log.lines, (std::vector<std::string> {"> Port Reset",
                                                        portGone ? "Cannot open COM port " + path +
                                                                       ": No such file or directory."
                                                                 : "> Port reset FAILED! (Object allocation error)"}));

        // Texts from the far end no longer arrive; requests end in their time-out.
        comm.ShowPrintPackets = true;
        // With print packets on, this text would be logged if the link were still reading. The
        // last line must still be the write failure.
        pty.send(textFrame("lost", 0));
        char version[3] = {};
        Completions next;
        comm.QueryFirmwareVersion(version, next.fn());
        ASSERT_TRUE(next.wait());
        EXPECT_EQ(next.statuses, std::vector<int> {COMM_NO_RESPONSE});
        EXPECT_EQ(log.lines.back(), kWriteFailed);
    }
}

class LinkLifecycleOnEitherEnd : public LinkAndFarEnd {
protected:
    // A fresh far end, so that nothing an earlier link sent is left on it.
    void restart()
    {
        // The old link is destroyed before the new far end is made; connect() then builds a fresh
        // link on it.
        comm.reset();
        far = makeFarEnd(GetParam());
        ASSERT_TRUE(far->ok());
        connect();
    }
};

// A hang-up ends what is pending at once as a communication failure, never
// at its time-out (30 s for the result, a minute for the delayed start);
// once the link is idle its owner hears of the loss, once. Later requests
// fail at once too.
TEST_P(LinkLifecycleOnEitherEnd, HangUpEndsThePendingRequestAtOnceAndIsReportedOnce)
{
    enum Moment { Idle, ResultPending, StartDelayed };
    const Bytes caps(20, 0);
    for (Moment moment : {Idle, ResultPending, StartDelayed}) {
        SCOPED_TRACE(moment);
        restart();
        messages.clear();
        Completions done;
        int lost = 0;
        std::vector<int> statusesAtLoss;
        comm->OnPortLost = [&] {
            ++lost;
            statusesAtLoss = done.statuses;
        };
        uint8_t result[84] = {};
        switch (moment) {
        case Idle: far->hangUp(); break;
        case ResultPending: {
            Completions started;
            Bytes start {0x71, 0x10, 0x01};
            // The start frame is 71 10 01 followed by the first 17 of the 20 zero bytes. The far
            // end acks with 71 0C, so StartTest completes before the result query is sent.
            start.insert(start.end(), caps.begin(), caps.begin() + 17);
            far->expect(framed(start), reply(framed({0x71, 0x0C})));
            comm->StartTest(1, 300, caps.data(), started.fn());
            ASSERT_TRUE(far->serve());
            ASSERT_TRUE(started.wait());
            Answer hangUp;
            hangUp.hangUp = true;
            // The far end hangs up instead of answering the result query, leaving that query
            // pending.
            far->expect(framed({0x71, 0x11}), hangUp);
            comm->QueryTestResult(result, done.fn());
            ASSERT_TRUE(far->serve());
            break;
        }
        case StartDelayed:
            // The 100 ms pump lets the delayed start begin its wait before the far end hangs up.
            comm->StartTestDelayed(60, 1, 300, caps.data(), done.fn());
            pumpFor(100ms);
            far->hangUp();
            break;
        }
        const auto hungUp = std::chrono::steady_clock::now();
        ASSERT_TRUE(pumpUntil([&] { return lost > 0; }, 5000ms));
        // The loss must be reported within 3 s, far below the 30 s and one-minute time-outs it
        // would otherwise wait for.
        EXPECT_LT(std::chrono::steady_clock::now() - hungUp, 3s);
        // Idle has no request to end; in the other moments the pending request ends with
        // COMM_NO_RESPONSE.
        const std::vector<int> pending = moment == Idle ? std::vector<int> {} : std::vector<int> {COMM_NO_RESPONSE};
        EXPECT_EQ(statusesAtLoss, pending); // the request ended first
        // The delayed start's frame could not go out.
        EXPECT_EQ(messages, moment == StartDelayed ? std::vector<std::string> {kWriteFailed}
                                                   : std::vector<std::string> {});

        Completions next;
        comm->QueryMlfwVersion(next.fn());
        ASSERT_TRUE(next.wait());
        pumpFor(50ms);
        EXPECT_EQ(next.statuses, std::vector<int> {COMM_NO_RESPONSE});
        EXPECT_EQ(messages.back(), kWriteFailed);
        // A request that fails after the loss does not report the loss again.
        EXPECT_EQ(lost, 1);
        EXPECT_EQ(done.statuses, pending);
    }
}

TEST_P(LinkLifecycleOnEitherEnd, PortResetFromACompletionReopensThePortWithANewLog)
{
    // Redirecting XDG_DATA_HOME to a temporary folder lets the test count the IO log files the
    // link creates.
    kvtest::TempEnvFolder home("XDG_DATA_HOME");
    connect(COMM_MODE_SERIAL | COMM_MODE_IO_LOG);
    EXPECT_FALSE(comm->ResetPort()); // not from inside a completion
    EXPECT_TRUE(messages.empty());

    const int opens = far->opens();
    std::vector<int> statuses, resets;
    // Silence lets the probe time out, so the reset happens in a COMM_NO_RESPONSE completion.
    far->expect(kMlfwProbe, Answer {});
    comm->QueryMlfwVersion([&](int status) {
        statuses.push_back(status);
        resets.push_back(comm->ResetPort());
    });
    ASSERT_TRUE(far->serve());
    ASSERT_TRUE(pumpUntil([&] { return !statuses.empty(); }));
    pumpFor(30ms);
    EXPECT_EQ(statuses, std::vector<int> {COMM_NO_RESPONSE});
    // A return of 1 means the reset succeeded, and it was the only reset made.
    EXPECT_EQ(resets, std::vector<int> {1});
    EXPECT_EQ(messages, (std::vector<std::string> {"> Port Reset", "> Port reset complete"}));
    if (opens >= 0) {
        EXPECT_TRUE(pumpUntil([&] { return far->opens() == opens + 1; }));
    }

    // The new channel carries the next request.
    ASSERT_TRUE(far->attached());
    std::string version;
    EXPECT_EQ(queryVersion(versionReply("5.0"), &version), std::vector<int> {COMM_OK});
    EXPECT_EQ(version, "5.0");
    comm.reset();
    // There are two IO_LOG_ files, one for the channel opened at construction and one for the
    // channel the reset opened.
    QStringList logs = QDir(home.path() + "/Tarsenvale").entryList({"IO_LOG_*"}, QDir::Files);
    EXPECT_EQ(logs.size(), 2) << logs.join(",").toStdString();
}

// Destroying the link returns promptly at every point and calls nothing
// afterwards.
TEST_P(LinkLifecycleOnEitherEnd, DestructionAtEachPointCallsNothingAfterwards)
{
    enum Point { Idle, Waiting, DeliveryPending, MessagePending, FramesArriving };
    for (Point point : {Idle, Waiting, DeliveryPending, MessagePending, FramesArriving}) {
        SCOPED_TRACE(point);
        restart();
        // Each callback holds its own share of the counter. A call arriving after the link is
        // destroyed would therefore still count, rather than touch a dead local.
        auto calls = std::make_shared<int>(0);
        comm->OnMessage = [calls](const std::string &) { ++*calls; };
        comm->ShowPrintPackets = true;
        char version[3] = {};
        switch (point) {
        case Idle:
            break;
        case Waiting:
            // The far end stays silent, so the link is destroyed while it waits for the reply.
            far->expect(kFwQuery, Answer {});
            comm->QueryFirmwareVersion(version, [calls](int) { ++*calls; });
            ASSERT_TRUE(far->serve());
            break;
        case DeliveryPending:
            // The reply is read and the worker parks with the completion queued for the GUI
            // thread.
            far->expect(kFwQuery, versionReply("ABC"));
            comm->QueryFirmwareVersion(version, [calls](int) { ++*calls; });
            ASSERT_TRUE(far->serve());
            ASSERT_TRUE(waitWorkerParked(*comm));
            break;
        case MessagePending:
            // The text frame is read and its message delivery is queued when the link is
            // destroyed.
            far->send(textFrame("pending %d", 1));
            ASSERT_TRUE(waitWorkerParked(*comm));
            break;
        case FramesArriving:
            comm->QueryFirmwareVersion(version, [calls](int) { ++*calls; });
            // The 0x42 frames do not end the wait, so the reader is busy taking them in during
            // destruction.
            for (int i = 0; i < 50; ++i)
                far->send(framed({0x42, static_cast<uint8_t>(i)}));
            break;
        }
        auto start = std::chrono::steady_clock::now();
        comm.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
        // Pumping past the request's 0.5 s time-out would expose any completion left queued or
        // armed.
        pumpFor(700ms); // past the request's time-out
        EXPECT_EQ(*calls, 0);
    }
}

// Every fixture test runs once against the pseudo-terminal and once against the simulated
// instrument; farEndName labels each run.
INSTANTIATE_TEST_SUITE_P(EitherEnd, LinkLifecycleOnEitherEnd, ::testing::Values(FarEndKind::Pty, FarEndKind::Sim),
                         farEndName);
