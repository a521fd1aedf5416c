// The command set over a pseudo-terminal whose far end the test plays: the
// bytes each request puts on the wire, how its answer is judged and what
// the caller's buffer receives.
#include "link/tests/link_test_support.h"
#include "tests/pty_pair.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <numeric>

using namespace linktest;

namespace {
using Clock = std::chrono::steady_clock;
using Call = std::function<void(KV_Comm &, uint8_t *buffer, TCommCompletionEvent)>;

constexpr uint8_t kGuard = 0xEE; // bytes of the caller's buffer the link must not touch
constexpr size_t kGuardBytes = 8;

Bytes iota(size_t n, uint8_t first)
{
    Bytes b(n);
    std::iota(b.begin(), b.end(), first);
    return b;
}

Bytes cat(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes nativeU16(uint16_t v)
{
    Bytes b(2);
    std::memcpy(b.data(), &v, 2);
    return b;
}

DpcdBatchRecord record(uint32_t address, const Bytes &data)
{
    DpcdBatchRecord r {};
    r.Address = address;
    r.Length = static_cast<uint32_t>(data.size());
    std::copy_n(data.begin(), std::min(data.size(), sizeof r.Data), r.Data);
    return r;
}

// Input blocks the requests read until their completion.
const Bytes kDutCaps = iota(20, 0x01);
const Bytes kLtParams {0x0A, 0x04, 0x01, 0x01, 0x00};
const Bytes kEdidBlock = iota(128, 0x80);
const Bytes kDeviceId = iota(12, 0xA0);
const Bytes kFormats = iota(249, 0x00);
const DpcdBatchRecord kOneRecord[] = {record(0x010203, {0xAA, 0xBB, 0xCC})};

const Bytes kResult = [] {
    Bytes r = iota(84, 0x20);
    r[83] = 'Z'; // the link ends the text itself
    return r;
}();
const Bytes kResultGot = [] {
    Bytes r = kResult;
    r[83] = 0;
    return r;
}();

struct Row {
    const char *name;
    Call call;
    Bytes sent; // payload on the wire
    Bytes reply; // the instrument's answer when it accepts
    int status;
    Bytes got; // what the caller's buffer holds afterwards
    int timeoutMs; // when silent; -1: the one handed over by the test start
};

const std::vector<Row> &rows()
{
    static const std::vector<Row> table = {
        {"start test",
         [](KV_Comm &c, uint8_t *, auto done) { c.StartTest(0x123, 20, kDutCaps.data(), done); },
         cat({0x71, 0x10, 0x23}, Bytes(kDutCaps.begin(), kDutCaps.begin() + 17)), {0x71, 0x0C}, COMM_OK, {}, 4000},
        {"test result", [](KV_Comm &c, uint8_t *b, auto done) { c.QueryTestResult(b, done); }, {0x71, 0x11},
         cat({0x71, 0x11}, kResult), COMM_OK, kResultGot, -1},
        {"log size", [](KV_Comm &c, uint8_t *b, auto done) { c.QueryLogSize(reinterpret_cast<uint16_t *>(b), done); },
         {0x71, 0x12}, {0x71, 0x12, 0x01, 0x2C, 0x00}, COMM_OK, nativeU16(300), 4000},
        {"log size with overflow",
         [](KV_Comm &c, uint8_t *b, auto done) { c.QueryLogSize(reinterpret_cast<uint16_t *>(b), done); },
         {0x71, 0x12}, {0x71, 0x12, 0x01, 0x2C, 0x01}, COMM_LOG_OVERFLOW, nativeU16(300), 4000},
        {"log data of 200", [](KV_Comm &c, uint8_t *b, auto done) { c.QueryLogData(b, 200, done); },
         {0x71, 0x13, 0xC8}, cat({0x71, 0x13}, iota(200, 0x30)), COMM_OK, iota(200, 0x30), 4000},
        {"log data of 0", [](KV_Comm &c, uint8_t *b, auto done) { c.QueryLogData(b, 0, done); },
         {0x71, 0x13, 0x00}, {0x71, 0x13}, COMM_OK, {}, 4000},
        {"clear log", [](KV_Comm &c, uint8_t *, auto done) { c.ClearLog(done); }, {0x71, 0x14}, {0x71, 0x0C},
         COMM_OK, {}, 4000},
        {"link status", [](KV_Comm &c, uint8_t *b, auto done) { c.QueryLinkStatus(b, done); }, {0x71, 0x19},
         cat({0x71, 0x19}, iota(28, 0x40)), COMM_OK, iota(28, 0x40), 4200},
        {"link training", [](KV_Comm &c, uint8_t *, auto done) { c.PerformLinkTraining(kLtParams.data(), done); },
         cat({0x71, 0x18}, kLtParams), {0x71, 0x0C}, COMM_OK, {}, 4000},
        {"EDID read of 128", [](KV_Comm &c, uint8_t *b, auto done) { c.QueryEdid(b, 1, 0x80, 128, done); },
         {0x71, 0x16, 0x01, 0x80, 0x80}, cat({0x71, 0x16}, iota(128, 0x00)), COMM_OK, iota(128, 0x00), 4000},
        {"EDID write", [](KV_Comm &c, uint8_t *, auto done) { c.WriteEdid(kEdidBlock.data(), 2, 0x80, done); },
         cat({0x71, 0x17, 0x02, 0x80, 0x80}, kEdidBlock), {0x71, 0x0C}, COMM_OK, {}, 6000},
        {"DPCD read", [](KV_Comm &c, uint8_t *b, auto done) { c.ReadDpcd(b, 0x0202, done); },
         {0x71, 0x1A, 0x02, 0x02}, {0x71, 0x1A, 0x77}, COMM_OK, {0x77}, 4000},
        {"DPCD write", [](KV_Comm &c, uint8_t *, auto done) { c.WriteDpcd(0x55, 0x0107, done); },
         {0x71, 0x1B, 0x01, 0x07, 0x55}, {0x71, 0x0C}, COMM_OK, {}, 4000},
        {"operator answer", [](KV_Comm &c, uint8_t *, auto done) { c.SendGuiResult(3, done); }, {0x71, 0x1E, 0x03},
         {0x71, 0x0C}, COMM_OK, {}, 4000},
        {"colour formats", [](KV_Comm &c, uint8_t *, auto done) { c.SendColorimetry(3, kFormats.data() + 1, 0x10A, done); },
         {0x71, 0x21, 0x0A, 0x03, 0x01, 0x02, 0x03}, {0x71, 0x0C}, COMM_OK, {}, 4000},
        {"colour formats filling a frame",
         [](KV_Comm &c, uint8_t *, auto done) { c.SendColorimetry(249, kFormats.data(), 8, done); },
         cat({0x71, 0x21, 0x08, 0xF9}, kFormats), {0x71, 0x0C}, COMM_OK, {}, 4000},
        {"device identification", [](KV_Comm &c, uint8_t *, auto done) { c.SendDeviceIdData(kDeviceId.data(), done); },
         cat({0x71, 0x3F}, kDeviceId), {0x71, 0x0C}, COMM_OK, {}, 4000},
        {"DPCD block read", [](KV_Comm &c, uint8_t *b, auto done) { c.ReadDpcdBlock(0x020105, 5, b, done); },
         {0x71, 0x41, 0x05, 0x01, 0x02, 0x05}, {0x71, 0x41, 1, 2, 3, 4, 5}, COMM_OK, {1, 2, 3, 4, 5}, 4000},
        {"DPCD block read of 0", [](KV_Comm &c, uint8_t *b, auto done) { c.ReadDpcdBlock(0x100, 0, b, done); },
         {0x71, 0x41, 0x00, 0x01, 0x00, 0x00}, {0x71, 0x41}, COMM_OK, {}, 4000},
        {"DPCD batch of one", [](KV_Comm &c, uint8_t *, auto done) { c.WriteDpcdBatch(kOneRecord, 1, done); },
         {0x71, 0x42, 0x03, 0x02, 0x01, 0x03, 0xAA, 0xBB, 0xCC}, {0x71, 0x0C}, COMM_OK, {}, 4000},
    };
    return table;
}

struct Outcome {
    std::vector<int> statuses;
    Bytes wire;
    Bytes buffer; // the whole caller's buffer, guard included
    Bytes after; // anything sent after the answer
};

class LinkCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.ok());
        comm = std::make_unique<KV_Comm>(COMM_MODE_SERIAL, QString::fromStdString(pty.path()), 1280);
    }

    // One frame of the request and the instrument's answer to it (empty:
    // silence).
    struct Exchange {
        size_t frameBytes;
        Bytes answer;
    };

    // Runs one request through its exchanges and waits for its completion.
    Outcome run(const Call &call, size_t bufferSize, const std::vector<Exchange> &exchanges)
    {
        Outcome out;
        out.buffer.assign(bufferSize + kGuardBytes, kGuard);
        Completions done;
        call(*comm, out.buffer.data(), done.fn());
        for (const Exchange &e : exchanges) {
            Bytes got = receivePumping(pty, e.frameBytes);
            out.wire.insert(out.wire.end(), got.begin(), got.end());
            if (!e.answer.empty())
                pty.send(framed(e.answer));
        }
        EXPECT_TRUE(done.wait(8000ms));
        pumpFor(20ms);
        out.after = pty.receive(64, 30);
        out.statuses = done.statuses;
        return out;
    }

    // The test start hands over the time-out of the next result query.
    void startTest(int resultTimeout)
    {
        Outcome o = run([&](KV_Comm &c, uint8_t *, auto done) { c.StartTest(1, resultTimeout, kDutCaps.data(), done); },
                        0, {{22, {0x71, 0x0C}}});
        ASSERT_EQ(o.statuses, std::vector<int> {COMM_OK});
    }

    PtyPair pty;
    std::unique_ptr<KV_Comm> comm;
};

Bytes untouched(size_t n) { return Bytes(n + kGuardBytes, kGuard); }

Bytes filled(const Bytes &got) { return cat(got, Bytes(kGuardBytes, kGuard)); }
} // namespace

TEST_F(LinkCommands, EachRequestSendsItsFrameAndTakesItsAnswer)
{
    startTest(20);
    for (const Row &r : rows()) {
        SCOPED_TRACE(r.name);
        Outcome o = run(r.call, r.got.size(), {{r.sent.size() + 2, r.reply}});
        EXPECT_EQ(o.wire, framed(r.sent));
        EXPECT_EQ(o.statuses, std::vector<int> {r.status});
        EXPECT_EQ(o.buffer, filled(r.got));
        EXPECT_TRUE(o.after.empty());
    }
}

TEST_F(LinkCommands, RefusalsAndWrongCodesLeaveTheBufferAlone)
{
    startTest(20);
    for (const Row &r : rows()) {
        // A query answered by ACK is as wrong as a command answered by data.
        Bytes wrongCode = r.reply[1] == 0x0C ? Bytes {0x71, 0x1C, '1', '2', '3'} : Bytes {0x71, 0x0C};
        for (const auto &[answer, status] :
             {std::pair {Bytes {0x71, 0x0B}, COMM_REFUSED}, std::pair {wrongCode, COMM_INVALID_RESPONSE}}) {
            SCOPED_TRACE(std::string(r.name) + (status == COMM_REFUSED ? ", NACK" : ", wrong code"));
            Outcome o = run(r.call, r.got.size(), {{r.sent.size() + 2, answer}});
            EXPECT_EQ(o.wire, framed(r.sent));
            EXPECT_EQ(o.statuses, std::vector<int> {status});
            EXPECT_EQ(o.buffer, untouched(r.got.size()));
        }
    }
}

// Every request at once on its own link, so that the four- and six-second
// time-outs run side by side.
TEST(LinkCommandTimeOuts, SilenceEndsEachRequestAtItsTimeOut)
{
    struct Link {
        const Row *row;
        PtyPair pty;
        std::unique_ptr<KV_Comm> comm;
        Bytes buffer;
        Completions done;
        Clock::time_point start, end;
    };
    std::vector<std::unique_ptr<Link>> links;
    for (const Row &r : rows()) {
        if (r.timeoutMs < 0)
            continue; // the result query: its own test below
        auto l = std::make_unique<Link>();
        ASSERT_TRUE(l->pty.ok());
        l->row = &r;
        l->comm = std::make_unique<KV_Comm>(COMM_MODE_SERIAL, QString::fromStdString(l->pty.path()), 1280);
        l->buffer.assign(r.got.size() + kGuardBytes, kGuard);
        links.push_back(std::move(l));
    }
    for (auto &l : links) {
        l->start = Clock::now();
        Link *raw = l.get();
        auto fn = l->done.fn();
        l->row->call(*l->comm, l->buffer.data(), [raw, fn](int status) {
            raw->end = Clock::now();
            fn(status);
        });
    }
    ASSERT_TRUE(pumpUntil(
        [&] { return std::all_of(links.begin(), links.end(), [](auto &l) { return !l->done.statuses.empty(); }); },
        10000ms));
    for (auto &l : links) {
        SCOPED_TRACE(l->row->name);
        EXPECT_EQ(l->done.statuses, std::vector<int> {COMM_NO_RESPONSE});
        EXPECT_EQ(l->buffer, untouched(l->row->got.size()));
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(l->end - l->start).count();
        EXPECT_GE(took, l->row->timeoutMs);
        EXPECT_LT(took, l->row->timeoutMs + 1000);
    }
}

TEST_F(LinkCommands, ResultQueryWaitsAsLongAsTheTestStartSaid)
{
    for (int resultTimeout : {7, 15}) {
        startTest(resultTimeout);
        auto start = Clock::now();
        Outcome o = run([](KV_Comm &c, uint8_t *b, auto done) { c.QueryTestResult(b, done); }, 84, {{4, {}}});
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        EXPECT_EQ(o.wire, framed({0x71, 0x11}));
        EXPECT_EQ(o.statuses, std::vector<int> {COMM_NO_RESPONSE});
        EXPECT_GE(took, resultTimeout * 100);
        EXPECT_LT(took, resultTimeout * 100 + 800);
    }
}

// Short replies are invalid and their missing bytes zero (never bytes of an
// earlier, longer frame); long replies fill the request's bytes only.
TEST_F(LinkCommands, RepliesAreCopiedByWhatTheyCarry)
{
    startTest(20);
    auto testResult = [](KV_Comm &c, uint8_t *b, auto done) { c.QueryTestResult(b, done); };
    auto logSize = [](KV_Comm &c, uint8_t *b, auto done) { c.QueryLogSize(reinterpret_cast<uint16_t *>(b), done); };
    auto logData = [](KV_Comm &c, uint8_t *b, auto done) { c.QueryLogData(b, 10, done); };
    auto linkStatus = [](KV_Comm &c, uint8_t *b, auto done) { c.QueryLinkStatus(b, done); };
    auto edid = [](KV_Comm &c, uint8_t *b, auto done) { c.QueryEdid(b, 0, 0, 8, done); };
    auto dpcd = [](KV_Comm &c, uint8_t *b, auto done) { c.ReadDpcd(b, 0x100, done); };
    auto block = [](KV_Comm &c, uint8_t *b, auto done) { c.ReadDpcdBlock(0x100, 4, b, done); };
    Bytes resultShort = cat(iota(40, 0x20), Bytes(44, 0));
    struct Case {
        const char *name;
        Call call;
        size_t need;
        size_t wire;
        Bytes reply;
        int status;
        Bytes got;
    } cases[] = {
        {"result, short", testResult, 84, 4, cat({0x71, 0x11}, iota(40, 0x20)), COMM_INVALID_RESPONSE, resultShort},
        {"result, long", testResult, 84, 4, cat(cat({0x71, 0x11}, kResult), {1, 2, 3}), COMM_OK, kResultGot},
        {"log size without flag", logSize, 2, 4, {0x71, 0x12, 0x01, 0x2C}, COMM_INVALID_RESPONSE, nativeU16(300)},
        {"log size, nothing", logSize, 2, 4, {0x71, 0x12}, COMM_INVALID_RESPONSE, nativeU16(0)},
        {"log size, long", logSize, 2, 4, {0x71, 0x12, 0x00, 0x05, 0x00, 0x01}, COMM_OK, nativeU16(5)},
        {"log data, short", logData, 10, 5, {0x71, 0x13, 9, 8, 7}, COMM_INVALID_RESPONSE,
         {9, 8, 7, 0, 0, 0, 0, 0, 0, 0}},
        {"log data, long", logData, 10, 5, cat({0x71, 0x13}, iota(30, 1)), COMM_OK, iota(10, 1)},
        {"link status, short", linkStatus, 28, 4, {0x71, 0x19, 1, 1}, COMM_INVALID_RESPONSE,
         cat({1, 1}, Bytes(26, 0))},
        {"link status, long", linkStatus, 28, 4, cat({0x71, 0x19}, iota(40, 0)), COMM_OK, iota(28, 0)},
        {"EDID, short", edid, 8, 7, {0x71, 0x16, 0x00, 0xFF}, COMM_INVALID_RESPONSE, {0x00, 0xFF, 0, 0, 0, 0, 0, 0}},
        {"EDID, long", edid, 8, 7, cat({0x71, 0x16}, iota(128, 0)), COMM_OK, iota(8, 0)},
        {"DPCD byte, none", dpcd, 1, 6, {0x71, 0x1A}, COMM_INVALID_RESPONSE, {0}},
        {"DPCD byte, long", dpcd, 1, 6, {0x71, 0x1A, 0x12, 0x34}, COMM_OK, {0x12}},
        {"block, short", block, 4, 8, {0x71, 0x41, 0xAB}, COMM_INVALID_RESPONSE, {0xAB, 0, 0, 0}},
        {"block, long", block, 4, 8, cat({0x71, 0x41}, iota(20, 0x50)), COMM_OK, iota(4, 0x50)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = run(c.call, c.need, {{c.wire, c.reply}});
        EXPECT_EQ(o.statuses, std::vector<int> {c.status});
        EXPECT_EQ(o.buffer, filled(c.got));
    }
}

TEST_F(LinkCommands, ParametersOutOfRangeAreRefusedInsideTheCall)
{
    uint8_t buffer[256] = {};
    const uint8_t *caps = kDutCaps.data();
    DpcdBatchRecord tooLong[3] = {record(0x100, {1}), record(0x200, {2}), record(0x300, {3})};
    tooLong[1].Length = 17;
    DpcdBatchRecord empty[3] = {record(0x100, {1}), record(0x200, {}), record(0x300, {3})};
    struct Case {
        const char *name;
        std::function<void(TCommCompletionEvent)> call;
    } cases[] = {
        {"log data of 201", [&](auto d) { comm->QueryLogData(buffer, 201, d); }},
        {"log data into nothing", [&](auto d) { comm->QueryLogData(nullptr, 10, d); }},
        {"EDID of 129", [&](auto d) { comm->QueryEdid(buffer, 0, 0, 129, d); }},
        {"EDID of -1", [&](auto d) { comm->QueryEdid(buffer, 0, 0, -1, d); }},
        {"EDID segment 256", [&](auto d) { comm->QueryEdid(buffer, 256, 0, 128, d); }},
        {"EDID offset -1", [&](auto d) { comm->QueryEdid(buffer, 0, -1, 128, d); }},
        {"EDID into nothing", [&](auto d) { comm->QueryEdid(nullptr, 0, 0, 128, d); }},
        {"EDID write offset 256", [&](auto d) { comm->WriteEdid(kEdidBlock.data(), 0, 256, d); }},
        {"EDID write of nothing", [&](auto d) { comm->WriteEdid(nullptr, 0, 0, d); }},
        {"250 colour formats", [&](auto d) { comm->SendColorimetry(250, kFormats.data(), 8, d); }},
        {"-1 colour formats", [&](auto d) { comm->SendColorimetry(-1, kFormats.data(), 8, d); }},
        {"colour formats from nothing", [&](auto d) { comm->SendColorimetry(3, nullptr, 8, d); }},
        {"block read of -1", [&](auto d) { comm->ReadDpcdBlock(0x100, -1, buffer, d); }},
        {"block read into nothing", [&](auto d) { comm->ReadDpcdBlock(0x100, 4, nullptr, d); }},
        {"batch of 0", [&](auto d) { comm->WriteDpcdBatch(kOneRecord, 0, d); }},
        {"batch of -1", [&](auto d) { comm->WriteDpcdBatch(kOneRecord, -1, d); }},
        {"batch of nothing", [&](auto d) { comm->WriteDpcdBatch(nullptr, 1, d); }},
        {"batch record of 17", [&](auto d) { comm->WriteDpcdBatch(tooLong, 3, d); }},
        {"batch record of 0", [&](auto d) { comm->WriteDpcdBatch(empty, 3, d); }},
        {"start without capabilities", [&](auto d) { comm->StartTest(1, 20, nullptr, d); }},
        {"start with a negative result time-out", [&](auto d) { comm->StartTest(1, -1, caps, d); }},
        {"start with an overflowing result time-out", [&](auto d) { comm->StartTest(1, INT_MAX, caps, d); }},
        {"delayed start of -1 s", [&](auto d) { comm->StartTestDelayed(-1, 1, 20, caps, d); }},
        {"delayed start overflowing", [&](auto d) { comm->StartTestDelayed(INT_MAX, 1, 20, caps, d); }},
        {"result into nothing", [&](auto d) { comm->QueryTestResult(nullptr, d); }},
        {"log size into nothing", [&](auto d) { comm->QueryLogSize(nullptr, d); }},
        {"link status into nothing", [&](auto d) { comm->QueryLinkStatus(nullptr, d); }},
        {"link training from nothing", [&](auto d) { comm->PerformLinkTraining(nullptr, d); }},
        {"DPCD byte into nothing", [&](auto d) { comm->ReadDpcd(nullptr, 0, d); }},
        {"device identification from nothing", [&](auto d) { comm->SendDeviceIdData(nullptr, d); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Completions done;
        c.call(done.fn());
        EXPECT_EQ(done.statuses, std::vector<int> {COMM_INTERNAL_ERROR});
    }
    EXPECT_TRUE(pty.receive(1, 100).empty());

    // The link was left idle.
    Outcome o = run([](KV_Comm &c, uint8_t *, auto done) { c.ClearLog(done); }, 0, {{4, {0x71, 0x0C}}});
    EXPECT_EQ(o.statuses, std::vector<int> {COMM_OK});
}

TEST_F(LinkCommands, DelayBeforeATestStartAppliesToOneStartOnly)
{
    Bytes ack {0x71, 0x0C};
    Completions first;
    auto requested = Clock::now();
    comm->StartTestDelayed(1, 5, 30, kDutCaps.data(), first.fn());
    Bytes wire = receivePumping(pty, 22, 3000ms);
    auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - requested).count();
    EXPECT_EQ(wire, framed(cat({0x71, 0x10, 0x05}, Bytes(kDutCaps.begin(), kDutCaps.begin() + 17))));
    EXPECT_GE(delay, 1000);
    EXPECT_LT(delay, 1400);
    pty.send(framed(ack));
    ASSERT_TRUE(first.wait());
    EXPECT_EQ(first.statuses, std::vector<int> {COMM_OK});

    Completions second;
    requested = Clock::now();
    comm->StartTest(6, 30, kDutCaps.data(), second.fn());
    wire = receivePumping(pty, 22);
    EXPECT_LT(Clock::now() - requested, 300ms);
    EXPECT_EQ(wire.size(), 22u);
    pty.send(framed(ack));
    ASSERT_TRUE(second.wait());
}

TEST_F(LinkCommands, DestroyingTheLinkEndsTheDelayAtOnce)
{
    Completions done;
    comm->StartTestDelayed(60, 5, 30, kDutCaps.data(), done.fn());
    pumpFor(100ms);
    auto start = Clock::now();
    comm.reset();
    EXPECT_LT(Clock::now() - start, 500ms);
    pumpFor(50ms);
    EXPECT_TRUE(done.statuses.empty());
    EXPECT_TRUE(pty.receive(1, 100).empty()); // the test was never started
}

TEST_F(LinkCommands, LinkStatusIsAskedAfterAPauseAndNotAnsweredByWhatCameBefore)
{
    Completions done;
    Bytes status(28 + kGuardBytes, kGuard);
    auto requested = Clock::now();
    comm->QueryLinkStatus(status.data(), done.fn());
    pumpFor(50ms);
    pty.send(framed(cat({0x71, 0x19}, Bytes(28, 0x99)))); // a stale answer, there before the query
    Bytes wire = receivePumping(pty, 4);
    EXPECT_GE(Clock::now() - requested, 200ms);
    EXPECT_EQ(wire, framed({0x71, 0x19}));
    pumpFor(50ms);
    EXPECT_TRUE(done.statuses.empty());
    pty.send(framed(cat({0x71, 0x19}, iota(28, 0))));
    ASSERT_TRUE(done.wait());
    EXPECT_EQ(done.statuses, std::vector<int> {COMM_OK});
    EXPECT_EQ(status, filled(iota(28, 0)));
}

TEST_F(LinkCommands, BlockReadGoesOutInFramesOfSixteen)
{
    auto read40 = [](KV_Comm &c, uint8_t *b, auto done) { c.ReadDpcdBlock(0x2000, 40, b, done); };
    Bytes data = iota(40, 0x60);
    auto chunk = [&](size_t from, size_t n) { return cat({0x71, 0x41}, Bytes(data.begin() + from, data.begin() + from + n)); };
    Bytes frames = cat(cat(framed({0x71, 0x41, 0x00, 0x20, 0x00, 0x10}), framed({0x71, 0x41, 0x10, 0x20, 0x00, 0x10})),
                       framed({0x71, 0x41, 0x20, 0x20, 0x00, 0x08}));

    Outcome o = run(read40, 40, {{8, chunk(0, 16)}, {8, chunk(16, 16)}, {8, chunk(32, 8)}});
    EXPECT_EQ(o.wire, frames);
    EXPECT_EQ(o.statuses, std::vector<int> {COMM_OK});
    EXPECT_EQ(o.buffer, filled(data));

    // A chunk with surplus bytes writes only its own.
    Bytes wide = cat(chunk(0, 16), {0xF0, 0xF1});
    o = run(read40, 40, {{8, wide}, {8, chunk(16, 16)}, {8, cat(chunk(32, 8), Bytes(20, 0xF2))}});
    EXPECT_EQ(o.statuses, std::vector<int> {COMM_OK});
    EXPECT_EQ(o.buffer, filled(data));

    // A refused chunk ends the read; the chunks before it stay.
    o = run(read40, 40, {{8, chunk(0, 16)}, {8, {0x71, 0x0B}}});
    EXPECT_EQ(o.statuses, std::vector<int> {COMM_REFUSED});
    EXPECT_EQ(o.buffer, cat(Bytes(data.begin(), data.begin() + 16), untouched(24)));
    EXPECT_TRUE(o.after.empty());

    // The address carries across 64 KiB.
    o = run([](KV_Comm &c, uint8_t *b, auto done) { c.ReadDpcdBlock(0xFFF8, 20, b, done); }, 20,
            {{8, cat({0x71, 0x41}, iota(16, 0))}, {8, cat({0x71, 0x41}, iota(4, 16))}});
    EXPECT_EQ(o.wire, cat(framed({0x71, 0x41, 0xF8, 0xFF, 0x00, 0x10}), framed({0x71, 0x41, 0x08, 0x00, 0x01, 0x04})));
    EXPECT_EQ(o.buffer, filled(iota(20, 0)));
}

TEST_F(LinkCommands, BatchStopsAtTheFirstRefusal)
{
    const DpcdBatchRecord records[3] = {record(0x000100, {0x11, 0x22}), record(0x123456, iota(16, 0)),
                                        record(0x000300, {0x33})};
    Bytes frame1 = framed({0x71, 0x42, 0x00, 0x01, 0x00, 0x02, 0x11, 0x22});
    Bytes frame2 = framed(cat({0x71, 0x42, 0x56, 0x34, 0x12, 0x10}, iota(16, 0)));
    Bytes frame3 = framed({0x71, 0x42, 0x00, 0x03, 0x00, 0x01, 0x33});
    auto batch = [&](KV_Comm &c, uint8_t *, auto done) { c.WriteDpcdBatch(records, 3, done); };
    Bytes ack {0x71, 0x0C};

    Outcome o = run(batch, 0, {{frame1.size(), ack}, {frame2.size(), ack}, {frame3.size(), ack}});
    EXPECT_EQ(o.wire, cat(cat(frame1, frame2), frame3));
    EXPECT_EQ(o.statuses, std::vector<int> {COMM_OK});

    for (const auto &[answer, status] :
         {std::pair {Bytes {0x71, 0x0B}, COMM_REFUSED}, std::pair {Bytes {0x71, 0x42}, COMM_INVALID_RESPONSE}}) {
        o = run(batch, 0, {{frame1.size(), ack}, {frame2.size(), answer}});
        EXPECT_EQ(o.wire, cat(frame1, frame2));
        EXPECT_EQ(o.statuses, std::vector<int> {status});
        EXPECT_TRUE(o.after.empty()); // the third record is never sent
    }
}
