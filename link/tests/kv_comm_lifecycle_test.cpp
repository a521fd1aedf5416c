// Construction, port trouble, port reset and destruction of the link.
#include "link/tests/link_test_support.h"
#include "tests/pty_pair.h"

#include <QDir>
#include <QTemporaryDir>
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
        KV_Comm comm(COMM_MODE_SERIAL, c.path, 1280);
        MessageLog log;
        comm.OnMessage = log.fn();
        char version[3] = {};
        Completions done;
        comm.QueryFirmwareVersion(version, done.fn());
        ASSERT_TRUE(done.wait());
        pumpFor(50ms);
        EXPECT_EQ(done.statuses, std::vector<int> {COMM_NO_RESPONSE});
        EXPECT_EQ(log.lines, (std::vector<std::string> {c.line, kWriteFailed}));
    }
    EXPECT_TRUE(pty.receive(1, 100).empty());
}

TEST(LinkLifecycle, HangUpDuringAWaitEndsInTheTimeOutOnce)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    KV_Comm comm(COMM_MODE_SERIAL, pathOf(pty), 1280);
    MessageLog log;
    comm.OnMessage = log.fn();
    char version[3] = {};
    Completions done;
    comm.QueryFirmwareVersion(version, done.fn());
    ASSERT_EQ(receivePumping(pty, 4), kFwQuery);
    pty.hangUp();
    ASSERT_TRUE(done.wait());
    pumpFor(100ms);
    EXPECT_EQ(done.statuses, std::vector<int> {COMM_NO_RESPONSE});

    // The closed port behaves as an unopened one.
    Completions next;
    comm.QueryMlfwVersion(next.fn());
    ASSERT_TRUE(next.wait());
    EXPECT_EQ(next.statuses, std::vector<int> {COMM_NO_RESPONSE});
    EXPECT_EQ(log.lines, std::vector<std::string> {kWriteFailed});
}

TEST(LinkLifecycle, PortResetFromACompletionReopensThePortWithANewLog)
{
    QTemporaryDir home;
    kvtest::EnvGuard dataHome("XDG_DATA_HOME", home.path().toLocal8Bit());
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    {
        KV_Comm comm(COMM_MODE_SERIAL | COMM_MODE_IO_LOG, pathOf(pty), 1280);
        MessageLog log;
        comm.OnMessage = log.fn();
        EXPECT_FALSE(comm.ResetPort()); // not from inside a completion
        EXPECT_TRUE(log.lines.empty());

        char version[3] = {};
        std::vector<int> resets;
        Completions done;
        comm.QueryMlfwVersion([&](int status) {
            done.fn()(status);
            resets.push_back(comm.ResetPort());
        });
        ASSERT_EQ(receivePumping(pty, 4), kMlfwProbe);
        ASSERT_TRUE(done.wait());
        pumpFor(50ms);
        EXPECT_EQ(done.statuses, std::vector<int> {COMM_NO_RESPONSE});
        EXPECT_EQ(resets, std::vector<int> {1});
        EXPECT_EQ(log.lines, (std::vector<std::string> {"> Port Reset", "> Port reset complete"}));

        // The new channel carries the next request.
        Completions next;
        comm.QueryFirmwareVersion(version, next.fn());
        ASSERT_EQ(receivePumping(pty, 4), kFwQuery);
        pty.send(framed({0x71, 0x1C, '5', '.', '0'}));
        ASSERT_TRUE(next.wait());
        EXPECT_EQ(next.statuses, std::vector<int> {COMM_OK});
        EXPECT_EQ(std::string(version, 3), "5.0");
    }
    QStringList logs = QDir(home.path() + "/Tarsenvale").entryList({"IO_LOG_*"}, QDir::Files);
    EXPECT_EQ(logs.size(), 2) << logs.join(",").toStdString();
}

TEST(LinkLifecycle, FailedPortResetLeavesAClosedPortNotADanglingOne)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    int made = 0;
    KV_Comm comm(COMM_MODE_SERIAL, pathOf(pty), 1280, [&](const QString &path, bool log) {
        return ++made == 1 ? std::make_unique<USerIO>(path, log) : nullptr;
    });
    MessageLog log;
    comm.OnMessage = log.fn();
    std::vector<int> resets;
    Completions done;
    comm.QueryMlfwVersion([&](int status) {
        done.fn()(status);
        resets.push_back(comm.ResetPort());
    });
    ASSERT_EQ(receivePumping(pty, 4), kMlfwProbe);
    pty.send(framed({0xE2, 0xA2}));
    ASSERT_TRUE(done.wait());
    pumpFor(50ms);
    EXPECT_EQ(resets, std::vector<int> {0});
    EXPECT_EQ(log.lines, (std::vector<std::string> {"> Port Reset", "> Port reset FAILED! (Object allocation error)"}));

    // Texts from the far end no longer arrive; requests end in their time-out.
    comm.ShowPrintPackets = true;
    pty.send(textFrame("lost", 0));
    char version[3] = {};
    Completions next;
    comm.QueryFirmwareVersion(version, next.fn());
    ASSERT_TRUE(next.wait());
    EXPECT_EQ(next.statuses, std::vector<int> {COMM_NO_RESPONSE});
    EXPECT_EQ(log.lines.back(), kWriteFailed);
}

// Destroying the link returns promptly at every point and calls nothing
// afterwards.
TEST(LinkLifecycle, DestructionAtEachPointCallsNothingAfterwards)
{
    enum Point { Idle, Waiting, DeliveryPending, MessagePending, FramesArriving };
    for (Point point : {Idle, Waiting, DeliveryPending, MessagePending, FramesArriving}) {
        SCOPED_TRACE(point);
        PtyPair pty;
        ASSERT_TRUE(pty.ok());
        auto comm = std::make_unique<KV_Comm>(COMM_MODE_SERIAL, pathOf(pty), 1280);
        auto calls = std::make_shared<int>(0);
        comm->OnMessage = [calls](const std::string &) { ++*calls; };
        comm->ShowPrintPackets = true;
        char version[3] = {};
        switch (point) {
        case Idle:
            break;
        case Waiting:
            comm->QueryFirmwareVersion(version, [calls](int) { ++*calls; });
            ASSERT_EQ(receivePumping(pty, 4), kFwQuery);
            break;
        case DeliveryPending:
            comm->QueryFirmwareVersion(version, [calls](int) { ++*calls; });
            ASSERT_EQ(receivePumping(pty, 4), kFwQuery);
            pty.send(framed({0x71, 0x1C, 'A', 'B', 'C'}));
            std::this_thread::sleep_for(200ms); // the worker now waits for the GUI thread
            break;
        case MessagePending:
            pty.send(textFrame("pending %d", 1));
            std::this_thread::sleep_for(200ms);
            break;
        case FramesArriving:
            comm->QueryFirmwareVersion(version, [calls](int) { ++*calls; });
            for (int i = 0; i < 50; ++i)
                pty.send(framed({0x42, static_cast<uint8_t>(i)}));
            break;
        }
        auto start = std::chrono::steady_clock::now();
        comm.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
        pumpFor(700ms); // past the request's time-out
        EXPECT_EQ(*calls, 0);
    }
}
