// The link engine end to end against the simulated instrument.
#include "link/tests/link_test_support.h"
#include "sim/instrument.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace linktest;

namespace {
class LinkWithInstrument : public ::testing::Test {
protected:
    void SetUp() override { connect(); }
    void connect(int mode = COMM_MODE_SERIAL)
    {
        if (comm) {
            comm.reset();
            ASSERT_TRUE(inst.waitForClientOpen(false, 2s));
        }
        comm = std::make_unique<KV_Comm>(mode, QString::fromStdString(inst.devicePath()), 1280);
        ASSERT_TRUE(inst.waitForClientOpen(true, 2s));
        comm->OnMessage = [this](const std::string &text) {
            messages.push_back(text);
            messagesOnGui = messagesOnGui && onGuiThread();
        };
    }
    // One version query, run to its completion.
    std::vector<int> queryVersion(std::string *version = nullptr)
    {
        char v[3] = {'x', 'x', 'x'};
        Completions done;
        comm->QueryFirmwareVersion(v, done.fn());
        done.wait();
        pumpFor(30ms); // a second completion would show here
        EXPECT_TRUE(done.allOnGui);
        if (version)
            *version = std::string(v, 3);
        return done.statuses;
    }
    std::vector<int> probe()
    {
        Completions done;
        comm->QueryMlfwVersion(done.fn());
        done.wait();
        pumpFor(30ms);
        EXPECT_TRUE(done.allOnGui);
        return done.statuses;
    }

    sim::Instrument inst;
    std::vector<std::string> messages;
    bool messagesOnGui = true;
    std::unique_ptr<KV_Comm> comm;
};

const std::vector<int> kOk {COMM_OK};
} // namespace

TEST_F(LinkWithInstrument, VersionQueryAndLegacyProbe)
{
    inst.setFirmwareVersion("412");
    std::string version;
    EXPECT_EQ(queryVersion(&version), kOk);
    EXPECT_EQ(version, "412");
    EXPECT_EQ(inst.hostFrames().back(), (Bytes {0x71, 0x1C}));

    struct Case {
        sim::LegacyProbe answer;
        int status;
    } cases[] = {
        {sim::LegacyProbe::Answer, COMM_OK},
        {sim::LegacyProbe::Refuse, COMM_REFUSED},
        {sim::LegacyProbe::Silent, COMM_NO_RESPONSE},
    };
    for (const auto &c : cases) {
        inst.setLegacyProbe(c.answer);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(probe(), std::vector<int> {c.status});
        if (c.status == COMM_NO_RESPONSE) {
            EXPECT_GE(std::chrono::steady_clock::now() - start, 500ms);
        }
        EXPECT_EQ(inst.hostFrames().back(), (Bytes {0xE0, 0xA2}));
    }
}

// Each fault on a fresh connection: a corrupted frame may leave bytes that
// the reader only skips once more arrive.
TEST_F(LinkWithInstrument, FaultsOnTheLineGiveTheirStatus)
{
    struct Case {
        const char *name;
        sim::Fault fault;
        int status;
    } cases[] = {
        {"nack", sim::Fault::nack(), COMM_REFUSED},
        {"wrong code", sim::Fault::wrongCode(0x0C), COMM_INVALID_RESPONSE},
        {"silence", sim::Fault::silence(), COMM_NO_RESPONSE},
        {"bad checksum", sim::Fault::badChecksum(), COMM_NO_RESPONSE},
        {"too late", sim::Fault::delay(800), COMM_NO_RESPONSE},
        {"slow but in time", sim::Fault::delay(200), COMM_OK},
        {"split", sim::Fault::split({1, 2, 2}, 30), COMM_OK},
        {"zeros first", sim::Fault::zeros(4), COMM_OK},
        {"garbage first", sim::Fault::garbage({0x03, 0x01, 0x02, 0x02}), COMM_OK},
    };
    inst.setFirmwareVersion("339");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        connect();
        inst.addFault(sim::Cmd::QUERY_FW_VER1, c.fault);
        std::string version;
        EXPECT_EQ(queryVersion(&version), std::vector<int> {c.status});
        if (c.status == COMM_OK) {
            EXPECT_EQ(version, "339");
        }
    }
}

TEST_F(LinkWithInstrument, LateReplyNeverAnswersTheNextRequest)
{
    inst.setFirmwareVersion("OLD");
    inst.addFault(sim::Cmd::QUERY_FW_VER1, sim::Fault::delay(700));
    EXPECT_EQ(queryVersion(), std::vector<int> {COMM_NO_RESPONSE});
    inst.setFirmwareVersion("NEW");
    ASSERT_TRUE(inst.waitUntilSent(2s)); // the late "OLD" is on the line
    std::string version;
    EXPECT_EQ(queryVersion(&version), kOk);
    EXPECT_EQ(version, "NEW");

}

TEST_F(LinkWithInstrument, BusyChainAndTheGapBeforeDelivery)
{
    char v1[3] = {}, v2[3] = {};
    // Busy at once; the first still completes.
    Completions first, busy;
    comm->QueryFirmwareVersion(v1, first.fn());
    comm->QueryMlfwVersion(busy.fn());
    EXPECT_EQ(busy.statuses, std::vector<int> {COMM_BUSY});
    ASSERT_TRUE(first.wait());
    pumpFor(30ms);
    EXPECT_EQ(first.statuses, kOk);

    // A completion chains the next request.
    inst.setLegacyProbe(sim::LegacyProbe::Answer);
    Completions chained;
    std::vector<int> head;
    comm->QueryFirmwareVersion(v1, [&](int status) {
        head.push_back(status);
        comm->QueryMlfwVersion(chained.fn());
    });
    ASSERT_TRUE(chained.wait());
    pumpFor(30ms);
    EXPECT_EQ(head, kOk);
    EXPECT_EQ(chained.statuses, kOk);

    // Between the worker's end and the delivery the link is still busy.
    Completions pending, between;
    comm->QueryFirmwareVersion(v1, pending.fn());
    ASSERT_TRUE(inst.waitUntilSent(2s));
    std::this_thread::sleep_for(300ms);
    comm->QueryFirmwareVersion(v2, between.fn());
    EXPECT_EQ(between.statuses, std::vector<int> {COMM_BUSY});
    ASSERT_TRUE(pending.wait());
    pumpFor(30ms);
    EXPECT_EQ(pending.statuses, kOk);
    EXPECT_EQ(queryVersion(), kOk);
}

TEST_F(LinkWithInstrument, TextFramesShownOnlyWhenAskedAndNeverAsFormats)
{
    inst.sendText("hidden %d", 1);
    ASSERT_TRUE(inst.waitUntilSent(2s));
    pumpFor(150ms);
    EXPECT_TRUE(messages.empty());

    comm->ShowPrintPackets = true;
    inst.sendText("Lane %d ok", 2);
    inst.sendText("%s%n%p %d %d", 7);
    inst.sendText("%-5.3hx|%%|%c", 0x41);
    ASSERT_TRUE(pumpUntil([&] { return messages.size() == 3; }));
    EXPECT_EQ(messages, (std::vector<std::string> {"Lane 2 ok", "%s%n%p 7 %d", "041  |%|%c"}));

    inst.addTextOn(sim::Cmd::QUERY_FW_VER1, "before %u", 5, sim::Instrument::When::BeforeReply);
    EXPECT_EQ(queryVersion(), kOk);
    ASSERT_TRUE(pumpUntil([&] { return messages.size() == 4; }));
    EXPECT_EQ(messages.back(), "before 5");
    EXPECT_TRUE(messagesOnGui);
}

TEST_F(LinkWithInstrument, PortResetFromInsideACompletion)
{
    QTemporaryDir home;
    kvtest::EnvGuard dataHome("XDG_DATA_HOME", home.path().toLocal8Bit());
    connect(COMM_MODE_SERIAL | COMM_MODE_IO_LOG);
    unsigned opens = inst.clientOpenCount();
    inst.addFault(sim::Cmd::QUERY_FW_VER1, sim::Fault::silence());
    char v[3] = {};
    std::vector<int> statuses, resets;
    comm->QueryFirmwareVersion(v, [&](int status) {
        statuses.push_back(status);
        resets.push_back(comm->ResetPort());
    });
    ASSERT_TRUE(pumpUntil([&] { return !statuses.empty(); }));
    pumpFor(30ms);
    EXPECT_EQ(statuses, std::vector<int> {COMM_NO_RESPONSE});
    EXPECT_EQ(resets, std::vector<int> {1});
    EXPECT_EQ(messages, (std::vector<std::string> {"> Port Reset", "> Port reset complete"}));
    EXPECT_TRUE(pumpUntil([&] { return inst.clientOpenCount() == opens + 1; }));
    EXPECT_EQ(queryVersion(), kOk);
    comm.reset();
    EXPECT_EQ(QDir(home.path() + "/Tarsenvale").entryList({"IO_LOG_*"}, QDir::Files).size(), 2);
}

TEST_F(LinkWithInstrument, HangUpEndsInTheTimeOutAndLaterWritesFail)
{
    inst.addFault(sim::Cmd::QUERY_FW_VER1, sim::Fault::hangUp());
    EXPECT_EQ(queryVersion(), std::vector<int> {COMM_NO_RESPONSE});
    EXPECT_EQ(probe(), std::vector<int> {COMM_NO_RESPONSE});
    EXPECT_EQ(messages, std::vector<std::string> {"Write command failed; No chars sent..."});
}

TEST_F(LinkWithInstrument, DestructionAtEachPointCallsNothing)
{
    enum Point { Waiting, DeliveryPending, MessagePending };
    for (Point point : {Waiting, DeliveryPending, MessagePending}) {
        SCOPED_TRACE(point);
        connect();
        auto calls = std::make_shared<int>(0);
        comm->OnMessage = [calls](const std::string &) { ++*calls; };
        comm->ShowPrintPackets = true;
        char v[3] = {};
        if (point == Waiting)
            inst.addFault(sim::Cmd::QUERY_FW_VER1, sim::Fault::silence());
        if (point == MessagePending)
            inst.sendText("pending", 0);
        else
            comm->QueryFirmwareVersion(v, [calls](int) { ++*calls; });
        ASSERT_TRUE(inst.waitUntilSent(2s));
        std::this_thread::sleep_for(200ms);
        auto start = std::chrono::steady_clock::now();
        comm.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
        pumpFor(700ms);
        EXPECT_EQ(*calls, 0);
    }
    connect();
}
