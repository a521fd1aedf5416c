// The link's requests against either far end: a pseudo-terminal the test
// writes itself, and the simulated instrument.
#include "link/tests/far_end.h"

#include <gtest/gtest.h>

using namespace linktest;

namespace {
class LinkRequests : public LinkAndFarEnd {};

const std::vector<int> kOk {COMM_OK};

// The frame cut into pieces of these sizes; the rest is the last piece.
std::vector<Bytes> cut(const Bytes &frame, std::vector<size_t> sizes)
{
    std::vector<Bytes> pieces;
    size_t at = 0;
    for (size_t n : sizes) {
        pieces.emplace_back(frame.begin() + at, frame.begin() + at + n);
        at += n;
    }
    pieces.emplace_back(frame.begin() + at, frame.end());
    return pieces;
}

Bytes cat(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
} // namespace

// Each answer ends its request with one status, and whatever it left on the
// line costs no later request anything: the next query gets its own reply.
TEST_P(LinkRequests, EachAnswerGivesItsStatusAndSpoilsNoLaterRequest)
{
    enum Req { Fw, Mlfw };
    struct Case {
        const char *name;
        Req req;
        Answer answer;
        int status;
        std::string version; // Fw only: the caller's buffer afterwards
    };
    const Bytes abc = framed({0x71, 0x1C, 'A', 'B', 'C'});
    Bytes badChecksum = abc;
    badChecksum.back() += 1;
    const Case cases[] = {
        {"version", Fw, reply(abc), COMM_OK, "ABC"},
        {"nack", Fw, reply(framed({0x71, 0x0B})), COMM_REFUSED, "xxx"},
        {"bare nack", Fw, reply(framed({0x0B})), COMM_REFUSED, "xxx"},
        {"ack to a query", Fw, reply(framed({0x71, 0x0C})), COMM_INVALID_RESPONSE, "xxx"},
        {"other code with data", Fw, reply(framed({0x71, 0x0C, 'A', 'B', 'C'})), COMM_INVALID_RESPONSE, "xxx"},
        {"short reply", Fw, reply(framed({0x71, 0x1C, 'A'})), COMM_INVALID_RESPONSE, std::string("A\0\0", 3)},
        {"longer reply", Fw, reply(framed({0x71, 0x1C, '1', '2', '3', '4', '5'})), COMM_OK, "123"},
        {"silence", Fw, Answer {}, COMM_NO_RESPONSE, "xxx"},
        {"bad checksum", Fw, reply(badChecksum), COMM_NO_RESPONSE, "xxx"},
        {"too late", Fw, Answer {{abc}, 800ms}, COMM_NO_RESPONSE, "xxx"},
        {"slow but in time", Fw, Answer {{abc}, 200ms}, COMM_OK, "ABC"},
        {"split across writes", Fw, Answer {cut(abc, {1, 2, 2}), 0ms, 30ms}, COMM_OK, "ABC"},
        {"a byte at a time", Fw, Answer {cut(abc, {1, 1, 1, 1, 1, 1}), 0ms, 10ms}, COMM_OK, "ABC"},
        {"zeros first", Fw, reply(cat({0, 0, 0, 0}, abc)), COMM_OK, "ABC"},
        {"garbage first", Fw, reply(cat({0x03, 0x01, 0x02, 0x02}, abc)), COMM_OK, "ABC"},
        {"garbage and zeros first", Fw, Answer {{{0x03, 0x01, 0x02, 0x00, 0x00}, abc}}, COMM_OK, "ABC"},
        {"other frame types do not end the wait", Fw,
         Answer {{framed({0x42, 0x01}), textFrame("hidden", 0), abc}}, COMM_OK, "ABC"},
        // Damaged frames: the reader drops a frame whose bytes have stopped.
        {"length 2 and silence", Fw, reply({0x02}), COMM_NO_RESPONSE, "xxx"},
        {"length 255 and silence", Fw, reply({0xFF, 0x71, 0x1C}), COMM_NO_RESPONSE, "xxx"},
        {"length 1 and 0", Fw, reply({0x01, 0x00}), COMM_NO_RESPONSE, "xxx"},
        {"truncated reply", Fw, reply({0x07, 0x71, 0x1C, '3'}), COMM_NO_RESPONSE, "xxx"},
        {"random bytes", Fw, reply({0x9E, 0x71, 0x33, 0x02, 0xC4, 0x10, 0x0F, 0x71, 0x88}), COMM_NO_RESPONSE,
         "xxx"},
        {"probe answered", Mlfw, reply(framed({0xE2, 0xA2})), COMM_OK, ""},
        {"probe bare nack", Mlfw, reply(framed({0x0B})), COMM_REFUSED, ""},
        {"probe typed nack", Mlfw, reply(framed({0x71, 0x0B})), COMM_REFUSED, ""},
        {"probe typed reply", Mlfw, reply(abc), COMM_INVALID_RESPONSE, ""},
        {"probe after other payloads", Mlfw, Answer {{framed({0xE2, 0x00}), framed({0xE2, 0xA2})}}, COMM_OK, ""},
        {"probe silence", Mlfw, Answer {}, COMM_NO_RESPONSE, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        char version[3] = {'x', 'x', 'x'};
        Completions done;
        far->expect(c.req == Fw ? kFwQuery : kMlfwProbe, c.answer);
        const auto start = std::chrono::steady_clock::now();
        if (c.req == Fw)
            comm->QueryFirmwareVersion(version, done.fn());
        else
            comm->QueryMlfwVersion(done.fn());
        EXPECT_TRUE(done.statuses.empty()); // never inside the request call
        ASSERT_TRUE(far->serve());
        ASSERT_TRUE(done.wait());
        if (c.status == COMM_NO_RESPONSE) {
            EXPECT_GE(std::chrono::steady_clock::now() - start, 500ms); // both time out after 0.5 s
        }
        pumpFor(20ms); // a second completion would show here
        EXPECT_EQ(done.statuses, std::vector<int> {c.status});
        EXPECT_TRUE(done.allOnGui);
        if (c.req == Fw) {
            EXPECT_EQ(std::string(version, 3), c.version);
        }
        std::string next;
        EXPECT_EQ(queryVersion(versionReply("NEW"), &next), kOk);
        EXPECT_EQ(next, "NEW");
    }
    EXPECT_TRUE(messages.empty()); // print packets are off
}

TEST_P(LinkRequests, ReplyOnTheLineBeforeTheCommandAnswersNothing)
{
    far->send(framed({0x71, 0x1C, 'O', 'L', 'D'}));
    std::string version;
    EXPECT_EQ(queryVersion(versionReply("NEW"), &version), kOk);
    EXPECT_EQ(version, "NEW");
}

TEST_P(LinkRequests, SecondRequestIsBusyAtOnceAndTheFirstStillCompletes)
{
    char v1[3] = {}, v2[3] = {};
    Completions first, second, third;
    far->expect(kFwQuery, versionReply("1.2"));
    comm->QueryFirmwareVersion(v1, first.fn());
    comm->QueryFirmwareVersion(v2, second.fn());
    EXPECT_EQ(second.statuses, std::vector<int> {COMM_BUSY}); // before the call returned
    comm->QueryMlfwVersion(third.fn());
    EXPECT_EQ(third.statuses, std::vector<int> {COMM_BUSY});
    ASSERT_TRUE(far->serve()); // the busy requests sent nothing
    ASSERT_TRUE(first.wait());
    pumpFor(30ms);
    EXPECT_EQ(first.statuses, kOk);
    EXPECT_EQ(second.statuses.size(), 1u);
    EXPECT_EQ(std::string(v1, 3), "1.2");
}

TEST_P(LinkRequests, CompletionMayChainTheNextRequest)
{
    char v1[3] = {}, v2[3] = {};
    Completions second;
    std::vector<int> firstStatuses;
    far->expect(kFwQuery, versionReply("1.0"));
    far->expect(kFwQuery, versionReply("2.0"));
    comm->QueryFirmwareVersion(v1, [&](int status) {
        firstStatuses.push_back(status);
        comm->QueryFirmwareVersion(v2, second.fn());
    });
    ASSERT_TRUE(far->serve());
    ASSERT_TRUE(far->serve());
    ASSERT_TRUE(second.wait());
    pumpFor(30ms);
    EXPECT_EQ(firstStatuses, kOk);
    EXPECT_EQ(second.statuses, kOk); // accepted, not busy
    EXPECT_EQ(std::string(v1, 3), "1.0");
    EXPECT_EQ(std::string(v2, 3), "2.0");
}

TEST_P(LinkRequests, RequestBetweenWorkerEndAndDeliveryIsBusy)
{
    char v1[3] = {}, v2[3] = {};
    Completions first, between;
    far->expect(kFwQuery, versionReply("1.5"));
    comm->QueryFirmwareVersion(v1, first.fn());
    ASSERT_TRUE(far->serve());
    // The worker has finished and waits for the GUI thread, which has not
    // run its queued calls since.
    ASSERT_TRUE(waitWorkerParked(*comm));
    comm->QueryFirmwareVersion(v2, between.fn());
    EXPECT_EQ(between.statuses, std::vector<int> {COMM_BUSY});
    ASSERT_TRUE(first.wait());
    pumpFor(30ms);
    EXPECT_EQ(first.statuses, kOk);
    EXPECT_EQ(std::string(v1, 3), "1.5");

    // Idle again once the delivery has run.
    std::string version;
    EXPECT_EQ(queryVersion(versionReply("1.6"), &version), kOk);
    EXPECT_EQ(version, "1.6");
}

// A text frame on the line before a command has been read when the command
// goes out, so each step below knows its text was taken.
TEST_P(LinkRequests, TextFramesAreShownOnlyWhilePrintPacketsAreOnAndNeverAsFormats)
{
    far->send(textFrame("hidden %d", 1));
    EXPECT_EQ(queryVersion(versionReply("4.1")), kOk);
    EXPECT_TRUE(messages.empty());

    comm->ShowPrintPackets = true;
    far->send(textFrame("Lane %d ok", 2));
    ASSERT_TRUE(pumpUntil([&] { return messages.size() == 1; }));
    EXPECT_EQ(messages[0], "Lane 2 ok");

    // During a wait a text is shown and the wait goes on.
    std::string version;
    EXPECT_EQ(queryVersion(Answer {{textFrame("waiting %d", 7), framed({0x71, 0x1C, '4', '.', '2'})}}, &version), kOk);
    EXPECT_EQ(version, "4.2");
    EXPECT_EQ(messages, (std::vector<std::string> {"Lane 2 ok", "waiting 7"}));

    // Read before the command goes out, and still shown.
    far->send(textFrame("early %u", 1));
    EXPECT_EQ(queryVersion(versionReply("4.3")), kOk);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[2], "early 1");

    // The text is never the format: only its first integer conversion takes
    // the argument (the formatter's own tests hold the other conversions).
    far->send(textFrame("%s%n%p %d %d", 7));
    ASSERT_TRUE(pumpUntil([&] { return messages.size() == 4; }));
    EXPECT_EQ(messages[3], "%s%n%p 7 %d");
    EXPECT_TRUE(messagesOnGui);
}

TEST_P(LinkRequests, NullDestinationIsRefusedAtOnceAndSendsNothing)
{
    Completions done;
    comm->QueryFirmwareVersion(nullptr, done.fn());
    EXPECT_EQ(done.statuses, std::vector<int> {COMM_INTERNAL_ERROR});
    // The next request's frame is the first thing on the line.
    EXPECT_EQ(queryVersion(versionReply("1.1")), kOk);
}

INSTANTIATE_TEST_SUITE_P(EitherEnd, LinkRequests, ::testing::Values(FarEndKind::Pty, FarEndKind::Sim), farEndName);
