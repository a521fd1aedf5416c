// The link engine against a pseudo-terminal whose far end the test plays.
#include "link/tests/link_test_support.h"
#include "tests/pty_pair.h"

#include <gtest/gtest.h>

using namespace linktest;

namespace {
class LinkRequests : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.ok());
        comm = std::make_unique<KV_Comm>(COMM_MODE_SERIAL, QString::fromStdString(pty.path()), 1280);
        comm->OnMessage = [this](const std::string &text) {
            messages.push_back(text);
            messagesOnGui = messagesOnGui && onGuiThread();
        };
    }
    // Serves one firmware-version query with the given version.
    void serveVersion(const char *v)
    {
        ASSERT_EQ(receivePumping(pty, 4), kFwQuery);
        pty.send(framed({0x71, 0x1C, uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2])}));
    }

    PtyPair pty;
    std::vector<std::string> messages;
    bool messagesOnGui = true;
    std::unique_ptr<KV_Comm> comm;
};
} // namespace

TEST_F(LinkRequests, VersionQueryCompletesOnceOnTheGuiThread)
{
    char version[3] = {'x', 'x', 'x'};
    Completions done;
    comm->QueryFirmwareVersion(version, done.fn());
    EXPECT_TRUE(done.statuses.empty());
    serveVersion("3.9");
    ASSERT_TRUE(done.wait());
    pumpFor(100ms);
    EXPECT_EQ(done.statuses, std::vector<int> {COMM_OK});
    EXPECT_TRUE(done.allOnGui);
    EXPECT_EQ(std::string(version, 3), "3.9");
}

TEST_F(LinkRequests, AnswersAreJudgedByTypeAndCode)
{
    enum Req { Fw, Mlfw };
    struct Case {
        const char *name;
        Req req;
        std::vector<Bytes> chunks; // written one after another with a pause
        int status;
        std::string version; // Fw only
    };
    const Bytes ghi = framed({0x71, 0x1C, 'G', 'H', 'I'});
    const Case cases[] = {
        {"version", Fw, {framed({0x71, 0x1C, 'A', 'B', 'C'})}, COMM_OK, "ABC"},
        {"nack", Fw, {framed({0x71, 0x0B})}, COMM_REFUSED, "xxx"},
        {"ack to a query", Fw, {framed({0x71, 0x0C})}, COMM_INVALID_RESPONSE, "xxx"},
        {"bare nack", Fw, {framed({0x0B})}, COMM_REFUSED, "xxx"},
        {"short reply", Fw, {framed({0x71, 0x1C, 'A'})}, COMM_INVALID_RESPONSE, std::string("A\0\0", 3)},
        {"longer reply", Fw, {framed({0x71, 0x1C, '1', '2', '3', '4', '5'})}, COMM_OK, "123"},
        {"garbage and zeros first", Fw,
         {{0x03, 0x01, 0x02, 0x00, 0x00}, framed({0x71, 0x1C, 'D', 'E', 'F'})}, COMM_OK, "DEF"},
        {"split across writes", Fw,
         {Bytes(ghi.begin(), ghi.begin() + 3), Bytes(ghi.begin() + 3, ghi.end() - 1), Bytes(ghi.end() - 1, ghi.end())},
         COMM_OK, "GHI"},
        {"other frame types do not end the wait", Fw,
         {framed({0x42, 0x01}), textFrame("hidden", 0), framed({0x71, 0x1C, 'J', 'K', 'L'})}, COMM_OK, "JKL"},
        {"probe answered", Mlfw, {framed({0xE2, 0xA2})}, COMM_OK, ""},
        {"probe bare nack", Mlfw, {framed({0x0B})}, COMM_REFUSED, ""},
        {"probe typed nack", Mlfw, {framed({0x71, 0x0B})}, COMM_REFUSED, ""},
        {"probe typed reply", Mlfw, {framed({0x71, 0x1C, 'A', 'B', 'C'})}, COMM_INVALID_RESPONSE, ""},
        {"probe after other payloads", Mlfw, {framed({0xE2, 0x00}), framed({0xE2, 0xA2})}, COMM_OK, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        char version[3] = {'x', 'x', 'x'};
        Completions done;
        if (c.req == Fw)
            comm->QueryFirmwareVersion(version, done.fn());
        else
            comm->QueryMlfwVersion(done.fn());
        ASSERT_EQ(receivePumping(pty, 4), c.req == Fw ? kFwQuery : kMlfwProbe);
        for (const auto &chunk : c.chunks) {
            pty.send(chunk);
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_TRUE(done.wait());
        pumpFor(20ms);
        EXPECT_EQ(done.statuses, std::vector<int> {c.status});
        if (c.req == Fw) {
            EXPECT_EQ(std::string(version, 3), c.version);
        }
    }
    EXPECT_TRUE(messages.empty()); // print packets are off
}

TEST_F(LinkRequests, SilenceEndsInTheTimeOutAndALateReplyAnswersNothing)
{
    for (bool probe : {false, true}) {
        char version[3] = {};
        Completions done;
        auto start = std::chrono::steady_clock::now();
        if (probe)
            comm->QueryMlfwVersion(done.fn());
        else
            comm->QueryFirmwareVersion(version, done.fn());
        ASSERT_TRUE(done.wait());
        auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(done.statuses, std::vector<int> {COMM_NO_RESPONSE});
        EXPECT_GE(elapsed, 500ms);
        receivePumping(pty, 4);
    }

    // The late reply arrives while idle and is dropped ...
    pty.send(framed({0x71, 0x1C, 'O', 'L', 'D'}));
    pumpFor(50ms);
    char version[3] = {};
    Completions done;
    comm->QueryFirmwareVersion(version, done.fn());
    serveVersion("NEW");
    ASSERT_TRUE(done.wait());
    EXPECT_EQ(std::string(version, 3), "NEW");

    // ... and one that lands just before the next command is sent is too.
    pty.send(framed({0x71, 0x1C, 'O', 'L', 'D'}));
    Completions again;
    comm->QueryFirmwareVersion(version, again.fn());
    serveVersion("NEW");
    ASSERT_TRUE(again.wait());
    EXPECT_EQ(again.statuses, std::vector<int> {COMM_OK});
    EXPECT_EQ(std::string(version, 3), "NEW");
}

TEST_F(LinkRequests, BadChecksumLosesTheReply)
{
    char version[3] = {};
    Completions done;
    comm->QueryFirmwareVersion(version, done.fn());
    ASSERT_EQ(receivePumping(pty, 4), kFwQuery);
    Bytes bad = framed({0x71, 0x1C, 'A', 'B', 'C'});
    bad.back() ^= 0x01;
    pty.send(bad);
    ASSERT_TRUE(done.wait());
    EXPECT_EQ(done.statuses, std::vector<int> {COMM_NO_RESPONSE});
}

TEST_F(LinkRequests, SecondRequestIsBusyAtOnceAndTheFirstStillCompletes)
{
    char v1[3] = {}, v2[3] = {};
    Completions first, second;
    comm->QueryFirmwareVersion(v1, first.fn());
    comm->QueryFirmwareVersion(v2, second.fn());
    EXPECT_EQ(second.statuses, std::vector<int> {COMM_BUSY}); // before the call returned
    Completions third;
    comm->QueryMlfwVersion(third.fn());
    EXPECT_EQ(third.statuses, std::vector<int> {COMM_BUSY});
    serveVersion("1.2");
    ASSERT_TRUE(first.wait());
    pumpFor(50ms);
    EXPECT_EQ(first.statuses, std::vector<int> {COMM_OK});
    EXPECT_EQ(second.statuses.size(), 1u);
    EXPECT_EQ(std::string(v1, 3), "1.2");
}

TEST_F(LinkRequests, CompletionMayChainTheNextRequest)
{
    char v1[3] = {}, v2[3] = {};
    Completions second;
    std::vector<int> firstStatuses;
    comm->QueryFirmwareVersion(v1, [&](int status) {
        firstStatuses.push_back(status);
        comm->QueryFirmwareVersion(v2, second.fn());
    });
    serveVersion("1.0");
    ASSERT_TRUE(pumpUntil([&] { return !firstStatuses.empty(); }));
    EXPECT_TRUE(second.statuses.empty()); // accepted, not busy
    serveVersion("2.0");
    ASSERT_TRUE(second.wait());
    pumpFor(50ms);
    EXPECT_EQ(firstStatuses, std::vector<int> {COMM_OK});
    EXPECT_EQ(second.statuses, std::vector<int> {COMM_OK});
    EXPECT_EQ(std::string(v2, 3), "2.0");
}

TEST_F(LinkRequests, RequestBetweenWorkerEndAndDeliveryIsBusy)
{
    char v1[3] = {}, v2[3] = {};
    Completions first, between;
    comm->QueryFirmwareVersion(v1, first.fn());
    serveVersion("1.5");
    // The worker finishes while the GUI thread runs no queued calls.
    ASSERT_TRUE(waitWorkerParked(*comm));
    comm->QueryFirmwareVersion(v2, between.fn());
    EXPECT_EQ(between.statuses, std::vector<int> {COMM_BUSY});
    ASSERT_TRUE(first.wait());
    pumpFor(50ms);
    EXPECT_EQ(first.statuses, std::vector<int> {COMM_OK});
    EXPECT_EQ(std::string(v1, 3), "1.5");

    // Idle again once the delivery has run.
    Completions after;
    comm->QueryFirmwareVersion(v2, after.fn());
    serveVersion("1.6");
    ASSERT_TRUE(after.wait());
    EXPECT_EQ(after.statuses, std::vector<int> {COMM_OK});
}

TEST_F(LinkRequests, TextFramesAreShownOnlyWhilePrintPacketsAreOn)
{
    pty.send(textFrame("Lane %d ok", 2));
    pumpFor(150ms);
    EXPECT_TRUE(messages.empty());

    comm->ShowPrintPackets = true;
    pty.send(textFrame("Lane %d ok", 2));
    ASSERT_TRUE(pumpUntil([&] { return messages.size() == 1; }));
    EXPECT_EQ(messages[0], "Lane 2 ok");

    // During a wait a text is shown and the wait goes on.
    char version[3] = {};
    Completions done;
    comm->QueryFirmwareVersion(version, done.fn());
    ASSERT_EQ(receivePumping(pty, 4), kFwQuery);
    pty.send(textFrame("waiting %d", 7));
    pty.send(framed({0x71, 0x1C, '4', '.', '2'}));
    ASSERT_TRUE(done.wait());
    pumpFor(50ms);
    EXPECT_EQ(done.statuses, std::vector<int> {COMM_OK});
    EXPECT_EQ(messages, (std::vector<std::string> {"Lane 2 ok", "waiting 7"}));
    EXPECT_TRUE(messagesOnGui);

    // A text received before a command is still shown.
    pty.send(textFrame("early %u", 1));
    std::this_thread::sleep_for(1ms);
    Completions next;
    comm->QueryFirmwareVersion(version, next.fn());
    serveVersion("4.3");
    ASSERT_TRUE(next.wait());
    ASSERT_TRUE(pumpUntil([&] { return messages.size() == 3; }));
    EXPECT_EQ(messages[2], "early 1");
}

TEST_F(LinkRequests, NullDestinationIsRefusedAtOnce)
{
    Completions done;
    comm->QueryFirmwareVersion(nullptr, done.fn());
    EXPECT_EQ(done.statuses, std::vector<int> {COMM_INTERNAL_ERROR});
    EXPECT_TRUE(pty.receive(1, 100).empty());
}
