// The command set against the simulated instrument: the bytes each request
// puts on the wire (from the instrument's transcript), how its answer is
// judged and what the caller's buffer receives.
#include "link/tests/link_test_support.h"
#include "sim/instrument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <numeric>

using namespace linktest;

namespace {
using Clock = std::chrono::steady_clock;
using Call = std::function<void(KV_Comm &, uint8_t *buffer, TCommCompletionEvent)>;

constexpr uint8_t kGuard = 0xEE; // bytes of the caller's buffer the link must not touch
// Eight guard bytes follow the region a request may fill, so a write even one byte past the
// expected length changes a guard byte and fails the buffer comparison.
constexpr size_t kGuardBytes = 8;
const Bytes kAck {0x71, 0x0C};

// Counts up from first and wraps at 256 because the element type is uint8_t; for example iota(3,
// 0xFE) gives FE FF 00, and kFormats below holds 0x00 to 0xF8.
Bytes iota(size_t n, uint8_t first)
{
    Bytes b(n);
    std::iota(b.begin(), b.end(), first);
    return b;
}

// The first block is taken by value, so the caller's copy is left alone and the result is that
// copy with b appended.
Bytes cat(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Copies the value in host byte order, so it matches what the link stores through a uint16_t
// pointer on any machine; on a little-endian host 300 becomes 2C 01.
Bytes nativeU16(uint16_t v)
{
    Bytes b(2);
    std::memcpy(b.data(), &v, 2);
    return b;
}

// The record starts zeroed, so Data bytes past the copied ones stay zero. Length keeps the full
// size given, while the copy stops at the capacity of Data.
DpcdBatchRecord record(uint32_t address, const Bytes &data)
{
    DpcdBatchRecord r {};
    r.Address = address;
    r.Length = static_cast<uint32_t>(data.size());
    std::copy_n(data.begin(), std::min(data.size(), sizeof r.Data), r.Data);
    return r;
}

// The expected buffer when the link wrote nothing: the n request bytes and the guard, all still
// kGuard.
Bytes untouched(size_t n) { return Bytes(n + kGuardBytes, kGuard); }
// The expected buffer after a fill: the bytes the request should leave, followed by the untouched
// guard.
Bytes filled(const Bytes &got) { return cat(got, Bytes(kGuardBytes, kGuard)); }

// Truncates to whole milliseconds and is positive when b comes after a.
long msBetween(Clock::time_point a, Clock::time_point b)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count());
}

// Input blocks the requests read until their completion.
const Bytes kDutCaps = iota(20, 0x01);
// The five bytes the link-training row expects verbatim after 0x71 0x18.
const Bytes kLtParams {0x0A, 0x04, 0x01, 0x01, 0x00};
// Bytes 0x80 to 0xFF; the EDID write row expects all 128 after its five-byte header.
const Bytes kEdidBlock = iota(128, 0x80);
const Bytes kDeviceId = iota(12, 0xA0);
// The three-format row starts at index 1 and so sends 01 02 03; the frame-filling row sends all
// 249 with the count 0xF9.
const Bytes kFormats = iota(249, 0x00);
// Address 0x010203 goes on the wire low byte first as 03 02 01, then the length 03, then AA BB CC.
const DpcdBatchRecord kOneRecord[] = {record(0x010203, {0xAA, 0xBB, 0xCC})};

const Bytes kResult = [] {
    Bytes r = iota(84, 0x20);
    r[83] = 'Z'; // the link ends the text itself
    return r;
}();
// The buffer the result query should leave: the instrument's text with its last byte replaced by a
// terminating zero.
const Bytes kResultGot = [] {
    Bytes r = kResult;
    r[83] = 0;
    return r;
}();

// One request of the table, shared by the success, refusal and time-out tests.
struct Row {
    const char *name;
    Call call;
    Bytes sent; // payload on the wire
    Bytes reply; // the instrument's answer when it accepts
    // The completion status expected when the instrument answers with reply.
    int status;
    Bytes got; // what the caller's buffer holds afterwards
    int timeoutMs; // from the frame to the end in silence; -1: handed over by the test start
};

// Built once, on the first call. The time-out test keeps pointers to rows, and these stay valid
// because the static vector never changes.
const std::vector<Row> &rows()
{
    // Wire encodings checked here: the start id 0x123 appears as its low byte 0x23, followed by
    // only 17 of the 20 capability bytes, and the result time-out is not sent. The log size 01 2C
    // is read high byte first as 300, and a trailing 01 gives COMM_LOG_OVERFLOW yet still fills
    // the value. 0x10A travels as 0x0A. DPCD byte addresses go high byte first (01 07), block and
    // batch addresses low byte first (05 01 02).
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
         cat({0x71, 0x19}, iota(28, 0x40)), COMM_OK, iota(28, 0x40), 4000},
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

// The snapshot of one request, taken after its completion.
struct Outcome {
    // Every completion call is recorded, so a second completion shows up as a second entry.
    std::vector<int> statuses;
    // Concatenated, so a request sent as several frames compares with the joined framed() chunks.
    Bytes wire; // the frames the instrument received, whole
    Bytes buffer; // the whole caller's buffer, guard included
    // Taken just before the call; the test and result time-outs measure their lower bound from it.
    Clock::time_point requested;
    // Set inside the completion itself, not when the wait returns.
    Clock::time_point completed;
};

// Answers every occurrence of a command with the same payload.
sim::Handler answer(const Bytes &payload)
{
    // The payload is copied into the handler, so it outlives the row or case that supplied it.
    return [payload](const sim::Request &) { return sim::Reply::frame(payload); };
}

// The command code sits after the 0x71 prefix, so sent needs at least two bytes, which every row
// has.
sim::Cmd commandOf(const Bytes &sent) { return sim::typedCmd(sent[1]); }

// One link on one simulated instrument.
struct Bench {
    // Declared before comm, so the instrument exists when the link opens its device path and is
    // destroyed only after the link.
    sim::Instrument inst;
    std::unique_ptr<KV_Comm> comm =
        std::make_unique<KV_Comm>(COMM_MODE_SERIAL, QString::fromStdString(inst.devicePath()), 1280);

    // The host's frames in the transcript since it was last cleared.
    std::vector<sim::TranscriptEntry> hostEntries() const
    {
        // Only the host's frames count: the instrument's answers and raw entries are skipped.
        std::vector<sim::TranscriptEntry> out;
        for (const auto &e : inst.transcript()) {
            if (e.dir == sim::Direction::FromHost && e.kind == sim::TranscriptEntry::Kind::Frame)
                out.push_back(e);
        }
        return out;
    }
    // Every frame the host sent since the last clear, joined into one byte string.
    Bytes wire() const
    {
        Bytes out;
        for (const auto &e : hostEntries())
            out = cat(out, e.bytes);
        return out;
    }

    // Makes one request and waits for its completion.
    Outcome run(const Call &call, size_t bufferSize, std::chrono::milliseconds limit = 3000ms)
    {
        // Without this the wire and transcript would still hold frames of the earlier requests.
        inst.clearTranscript();
        Outcome out;
        // The buffer given to the call is the expected length plus the guard, all filled with
        // kGuard.
        out.buffer.assign(bufferSize + kGuardBytes, kGuard);
        Completions done;
        out.requested = Clock::now();
        // The completion stamps the time first and then records the status.
        call(*comm, out.buffer.data(), [&](int status) {
            out.completed = Clock::now();
            done.fn()(status);
        });
        // EXPECT rather than ASSERT, so a missed completion is reported and the outcome is still
        // collected.
        EXPECT_TRUE(done.wait(limit));
        // The short pump lets a duplicate completion or a late frame show up before the snapshot.
        pumpFor(20ms);
        out.statuses = done.statuses;
        out.wire = wire();
        return out;
    }

    // The test start hands over the time-out of the next result query.
    void startTest(int resultTimeout)
    {
        // A zero-length buffer leaves only the guard, because the start writes nothing back.
        Outcome o = run([&](KV_Comm &c, uint8_t *, auto done) { c.StartTest(1, resultTimeout, kDutCaps.data(), done); }, 0);
        // An ASSERT in this void helper ends only the helper; the calling test then goes on with
        // the remaining checks.
        ASSERT_EQ(o.statuses, std::vector<int> {COMM_OK});
    }
};

// Each test gets a new instrument and link through the Bench base.
class LinkCommands : public ::testing::Test, protected Bench {};
} // namespace

TEST_F(LinkCommands, EachRequestSendsItsFrameAndTakesItsAnswer)
{
    // Hands over a result time-out of 20, which the result row (timeout -1) relies on.
    startTest(20);
    for (const Row &r : rows()) {
        SCOPED_TRACE(r.name);
        // The handler is removed after the row, so a later row for the same command is not
        // answered with this payload.
        inst.setHandler(commandOf(r.sent), answer(r.reply));
        // A command with no data gets a buffer of just the guard, which must stay intact.
        Outcome o = run(r.call, r.got.size());
        inst.clearHandler(commandOf(r.sent));
        EXPECT_EQ(o.wire, framed(r.sent));
        EXPECT_EQ(o.statuses, std::vector<int> {r.status});
        EXPECT_EQ(o.buffer, filled(r.got));
    }
}

TEST_F(LinkCommands, RefusalsAndWrongCodesLeaveTheBufferAlone)
{
    startTest(20);
    for (const Row &r : rows()) {
        // A query answered by ACK is as wrong as a command answered by data.
        uint8_t wrongCode = r.reply[1] == 0x0C ? 0x1C : 0x0C;
        inst.setHandler(commandOf(r.sent), answer(r.reply));
        // Each fault is paired with the status it must produce. The buffer must stay untouched
        // under both, because a NACK and a wrong code each end the request before any copy.
        for (const auto &[fault, status] : {std::pair {sim::Fault::nack(), COMM_REFUSED},
                                            std::pair {sim::Fault::wrongCode(wrongCode), COMM_INVALID_RESPONSE}}) {
            SCOPED_TRACE(std::string(r.name) + (status == COMM_REFUSED ? ", NACK" : ", wrong code"));
            inst.addFault(commandOf(r.sent), fault);
            Outcome o = run(r.call, r.got.size());
            EXPECT_EQ(o.wire, framed(r.sent));
            EXPECT_EQ(o.statuses, std::vector<int> {status});
            EXPECT_EQ(o.buffer, untouched(r.got.size()));
        }
        inst.clearHandler(commandOf(r.sent));
    }
}

// Every request at once on its own link and instrument, so that the four-
// and six-second time-outs run side by side.
TEST(LinkCommandTimeOuts, SilenceEndsEachRequestAtItsTimeOut)
{
    // Each request has its own Bench, so all the silent requests wait at the same time and the
    // test lasts about as long as the longest time-out instead of their sum.
    struct Silent : Bench {
        const Row *row = nullptr;
        Bytes buffer;
        Completions done;
        Clock::time_point begin;
        Clock::time_point end;
    };
    std::vector<std::unique_ptr<Silent>> links;
    for (const Row &r : rows()) {
        // A negative time-out marks the row whose time-out the test start hands over.
        if (r.timeoutMs < 0)
            continue; // the result query: its own test below
        auto l = std::make_unique<Silent>();
        l->row = &r;
        l->buffer.assign(r.got.size() + kGuardBytes, kGuard);
        // Silence on the row's command lets only the link's own time-out end the request.
        l->inst.addFault(commandOf(r.sent), sim::Fault::silence());
        links.push_back(std::move(l));
    }
    for (auto &l : links) {
        // A raw pointer is enough because the unique_ptr keeps each Silent at one address while
        // the vector grows.
        Silent *raw = l.get();
        auto fn = l->done.fn();
        l->begin = Clock::now();
        l->row->call(*l->comm, l->buffer.data(), [raw, fn](int status) {
            raw->end = Clock::now();
            fn(status);
        });
    }
    // Ten seconds covers the six-second EDID write time-out with margin.
    ASSERT_TRUE(pumpUntil(
        [&] { return std::all_of(links.begin(), links.end(), [](auto &l) { return !l->done.statuses.empty(); }); },
        10000ms));
    for (auto &l : links) {
        SCOPED_TRACE(l->row->name);
        EXPECT_EQ(l->done.statuses, std::vector<int> {COMM_NO_RESPONSE});
        EXPECT_EQ(l->buffer, untouched(l->row->got.size()));
        auto sent = l->hostEntries();
        // Exactly one frame: the silence brought no repeat of the request.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].bytes, framed(l->row->sent));
        // The lower bound counts from the request (the instrument may see the
        // frame late on a loaded machine), the upper from the frame's arrival.
        EXPECT_GE(msBetween(l->begin, l->end), l->row->timeoutMs);
        // The 800 ms allows for event-loop and scheduling delay after the time-out expires.
        EXPECT_LT(msBetween(sent[0].at, l->end), l->row->timeoutMs + 800);
    }
}

TEST_F(LinkCommands, ResultQueryWaitsAsLongAsTheTestStartSaid)
{
    // The silence covers the result query in both rounds below.
    inst.addFault(sim::Cmd::QUERY_TEST_RESULT, sim::Fault::silence(), 1, 0);
    // Two values, so a time-out kept from the first start would fail the second: 7 gives at least
    // 700 ms and 15 at least 1500 ms, matching the ×100 in the checks.
    for (int resultTimeout : {7, 15}) {
        startTest(resultTimeout);
        Outcome o = run([](KV_Comm &c, uint8_t *b, auto done) { c.QueryTestResult(b, done); }, 84);
        auto sent = hostEntries();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].bytes, framed({0x71, 0x11}));
        EXPECT_EQ(o.statuses, std::vector<int> {COMM_NO_RESPONSE});
        // The lower bound counts from the request (the instrument may see the
        // frame late on a loaded machine), the upper from the frame's arrival.
        EXPECT_GE(msBetween(o.requested, o.completed), resultTimeout * 100);
        EXPECT_LT(msBetween(sent[0].at, o.completed), resultTimeout * 100 + 800);
    }
}

// Short replies are invalid and their missing bytes zero (never bytes of an
// earlier, longer frame); long replies fill the request's bytes only.
TEST_F(LinkCommands, RepliesAreCopiedByWhatTheyCarry)
{
    // A 20 here means the result cases below time out only after 2 s, well past any answer.
    startTest(20);
    auto testResult = [](KV_Comm &c, uint8_t *b, auto done) { c.QueryTestResult(b, done); };
    auto logSize = [](KV_Comm &c, uint8_t *b, auto done) { c.QueryLogSize(reinterpret_cast<uint16_t *>(b), done); };
    auto logData = [](KV_Comm &c, uint8_t *b, auto done) { c.QueryLogData(b, 10, done); };
    auto linkStatus = [](KV_Comm &c, uint8_t *b, auto done) { c.QueryLinkStatus(b, done); };
    auto edid = [](KV_Comm &c, uint8_t *b, auto done) { c.QueryEdid(b, 0, 0, 8, done); };
    auto dpcd = [](KV_Comm &c, uint8_t *b, auto done) { c.ReadDpcd(b, 0x100, done); };
    auto block = [](KV_Comm &c, uint8_t *b, auto done) { c.ReadDpcdBlock(0x100, 4, b, done); };
    // Each case gives the buffer length, the raw reply and the expected buffer. For example
    // "result, short" carries 40 of the 84 bytes, so the buffer holds those 40 followed by 44
    // zeros, and COMM_INVALID_RESPONSE is reported.
    struct Case {
        const char *name;
        Call call;
        size_t need;
        Bytes reply;
        int status;
        Bytes got;
    } cases[] = {
        {"result, short", testResult, 84, cat({0x71, 0x11}, iota(40, 0x20)), COMM_INVALID_RESPONSE,
         cat(iota(40, 0x20), Bytes(44, 0))},
        {"result, long", testResult, 84, cat(cat({0x71, 0x11}, kResult), {1, 2, 3}), COMM_OK, kResultGot},
        {"log size without flag", logSize, 2, {0x71, 0x12, 0x01, 0x2C}, COMM_INVALID_RESPONSE, nativeU16(300)},
        {"log size, nothing", logSize, 2, {0x71, 0x12}, COMM_INVALID_RESPONSE, nativeU16(0)},
        {"log size, long", logSize, 2, {0x71, 0x12, 0x00, 0x05, 0x00, 0x01}, COMM_OK, nativeU16(5)},
        {"log data, short", logData, 10, {0x71, 0x13, 9, 8, 7}, COMM_INVALID_RESPONSE, {9, 8, 7, 0, 0, 0, 0, 0, 0, 0}},
        {"log data, long", logData, 10, cat({0x71, 0x13}, iota(30, 1)), COMM_OK, iota(10, 1)},
        {"link status, short", linkStatus, 28, {0x71, 0x19, 1, 1}, COMM_INVALID_RESPONSE, cat({1, 1}, Bytes(26, 0))},
        {"link status, long", linkStatus, 28, cat({0x71, 0x19}, iota(40, 0)), COMM_OK, iota(28, 0)},
        {"EDID, short", edid, 8, {0x71, 0x16, 0x00, 0xFF}, COMM_INVALID_RESPONSE, {0x00, 0xFF, 0, 0, 0, 0, 0, 0}},
        {"EDID, long", edid, 8, cat({0x71, 0x16}, iota(128, 0)), COMM_OK, iota(8, 0)},
        {"DPCD byte, none", dpcd, 1, {0x71, 0x1A}, COMM_INVALID_RESPONSE, {0}},
        {"DPCD byte, long", dpcd, 1, {0x71, 0x1A, 0x12, 0x34}, COMM_OK, {0x12}},
        {"block, short", block, 4, {0x71, 0x41, 0xAB}, COMM_INVALID_RESPONSE, {0xAB, 0, 0, 0}},
        {"block, long", block, 4, cat({0x71, 0x41}, iota(20, 0x50)), COMM_OK, iota(4, 0x50)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // ANY answers whichever command the case sends; each case replaces the previous handler.
        inst.setHandler(sim::Cmd::ANY, answer(c.reply));
        Outcome o = run(c.call, c.need);
        EXPECT_EQ(o.statuses, std::vector<int> {c.status});
        EXPECT_EQ(o.buffer, filled(c.got));
    }
}

TEST_F(LinkCommands, ParametersOutOfRangeAreRefusedInsideTheCall)
{
    // Large enough for the biggest valid request, so each case fails only on the parameter it
    // names.
    uint8_t buffer[256] = {};
    const uint8_t *caps = kDutCaps.data();
    DpcdBatchRecord tooLong[3] = {record(0x100, {1}), record(0x200, {2}), record(0x300, {3})};
    // The middle record claims 17 bytes, one more than the 16-byte records the batch test accepts.
    tooLong[1].Length = 17;
    // A record of length zero between two valid ones.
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
        // Checked right after the call with no pumping, so each refusal must complete inside the
        // call itself. INT_MAX as a result time-out cannot be multiplied by 100 ms in an int.
        EXPECT_EQ(done.statuses, std::vector<int> {COMM_INTERNAL_ERROR});
    }
    pumpFor(100ms);
    // None of the refused calls put a frame on the wire, not even the valid first records of a
    // batch.
    EXPECT_EQ(inst.hostFrameCount(), 0u);

    // The link was left idle.
    Outcome o = run([](KV_Comm &c, uint8_t *, auto done) { c.ClearLog(done); }, 0);
    EXPECT_EQ(o.statuses, std::vector<int> {COMM_OK});
}

TEST_F(LinkCommands, DelayBeforeATestStartAppliesToOneStartOnly)
{
    // The first argument is the delay in seconds, and the id 5 is checked on the wire below.
    auto delayed = [](KV_Comm &c, uint8_t *, auto done) { c.StartTestDelayed(1, 5, 30, kDutCaps.data(), done); };
    auto plain = [](KV_Comm &c, uint8_t *, auto done) { c.StartTest(6, 30, kDutCaps.data(), done); };
    // The gap between the instrument's last answer and the next start frame.
    auto gapBeforeStart = [&] {
        auto all = inst.transcript();
        auto start = std::find_if(all.begin(), all.end(), [](const auto &e) {
            return e.dir == sim::Direction::FromHost && e.payload().size() >= 2 && e.payload()[1] == CMD_START_TEST;
        });
        auto answer = std::find_if(std::make_reverse_iterator(start), all.rend(),
                                   [](const auto &e) { return e.dir == sim::Direction::ToHost; });
        EXPECT_TRUE(start != all.end() && answer != all.rend());
        return start == all.end() || answer == all.rend() ? -1 : msBetween(answer->at, start->at);
    };

    // Each request is made from the completion of the one before, as a test
    // run does.
    Completions first, second;
    inst.clearTranscript();
    // The start is made from ClearLog's completion, so the delay is measured from the answer that
    // ended the previous request.
    comm->ClearLog([&](int) { delayed(*comm, nullptr, first.fn()); });
    ASSERT_TRUE(first.wait(3000ms));
    EXPECT_EQ(first.statuses, std::vector<int> {COMM_OK});
    long delay = gapBeforeStart();
    // 990 allows 10 ms of timer slack below one second.
    EXPECT_GE(delay, 990);
    EXPECT_LT(delay, 1900); // one delay, not two
    EXPECT_EQ(hostEntries().back().bytes,
              framed(cat({0x71, 0x10, 0x05}, Bytes(kDutCaps.begin(), kDutCaps.begin() + 17))));

    inst.clearTranscript();
    // The same chain without a delay must not inherit the earlier one.
    comm->ClearLog([&](int) { plain(*comm, nullptr, second.fn()); });
    ASSERT_TRUE(second.wait());
    EXPECT_EQ(second.statuses, std::vector<int> {COMM_OK});
    EXPECT_LT(gapBeforeStart(), 700); // well short of the one-second delay
}

TEST_F(LinkCommands, DestroyingTheLinkEndsTheDelayAtOnce)
{
    Completions done;
    // A 60 s delay, far longer than the test.
    comm->StartTestDelayed(60, 5, 30, kDutCaps.data(), done.fn());
    pumpFor(100ms);
    auto start = Clock::now();
    comm.reset();
    // Destruction cuts the delay short instead of waiting it out.
    EXPECT_LT(Clock::now() - start, 500ms);
    pumpFor(100ms);
    // No completion is delivered for a request whose link is gone.
    EXPECT_TRUE(done.statuses.empty());
    EXPECT_EQ(inst.hostFrameCount(), 0u); // the test was never started
}

TEST_F(LinkCommands, LinkStatusIsAskedAfterAPauseAndNotAnsweredByWhatCameBefore)
{
    inst.setLinkStatus({});
    inst.clearTranscript();
    Completions done;
    Bytes status(28 + kGuardBytes, kGuard);
    auto requested = Clock::now();
    comm->QueryLinkStatus(status.data(), done.fn());
    // This frame arrives before the query goes out; the link must not accept it as the answer, and
    // the 0x99 bytes must not reach the buffer.
    inst.sendFrame(cat({0x71, 0x19}, Bytes(28, 0x99)), 50); // a stale answer, there before the query
    ASSERT_TRUE(done.wait());
    EXPECT_EQ(done.statuses, std::vector<int> {COMM_OK});
    EXPECT_EQ(status, filled(Bytes(28, 0)));
    auto sent = hostEntries();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, framed({0x71, 0x19}));
    // The query frame leaves at least 200 ms after the request.
    EXPECT_GE(msBetween(requested, sent[0].at), 200);
}

TEST_F(LinkCommands, BlockReadGoesOutInFramesOfSixteen)
{
    // 40 bytes split into chunks of 16, 16 and 8, each chunk's address advanced by the bytes
    // already read.
    Bytes data = iota(40, 0x60);
    inst.setDpcd(0x2000, data);
    auto read40 = [](KV_Comm &c, uint8_t *b, auto done) { c.ReadDpcdBlock(0x2000, 40, b, done); };
    Bytes frames = cat(cat(framed({0x71, 0x41, 0x00, 0x20, 0x00, 0x10}), framed({0x71, 0x41, 0x10, 0x20, 0x00, 0x10})),
                       framed({0x71, 0x41, 0x20, 0x20, 0x00, 0x08}));

    Outcome o = run(read40, 40);
    EXPECT_EQ(o.wire, frames);
    EXPECT_EQ(o.statuses, std::vector<int> {COMM_OK});
    EXPECT_EQ(o.buffer, filled(data));

    // Chunks with surplus bytes write only their own.
    inst.setHandler(sim::Cmd::CMD_DPCD_BLOCK_READ, [this](const sim::Request &r) {
        uint32_t address = r.args[0] | r.args[1] << 8 | r.args[2] << 16;
        return sim::Reply::data(CMD_DPCD_BLOCK_READ, cat(inst.dpcd(address, r.args[3]), Bytes(20, 0xF2)));
    });
    o = run(read40, 40);
    EXPECT_EQ(o.statuses, std::vector<int> {COMM_OK});
    EXPECT_EQ(o.buffer, filled(data));
    inst.clearHandler(sim::Cmd::CMD_DPCD_BLOCK_READ);

    // A refused chunk ends the read; the chunks before it stay.
    inst.addFault(sim::Cmd::CMD_DPCD_BLOCK_READ, sim::Fault::nack(), 2);
    o = run(read40, 40);
    EXPECT_EQ(o.wire, Bytes(frames.begin(), frames.begin() + 16));
    EXPECT_EQ(o.statuses, std::vector<int> {COMM_REFUSED});
    EXPECT_EQ(o.buffer, cat(Bytes(data.begin(), data.begin() + 16), untouched(24)));

    // The address carries across 64 KiB.
    inst.setDpcd(0xFFF8, iota(20, 0));
    o = run([](KV_Comm &c, uint8_t *b, auto done) { c.ReadDpcdBlock(0xFFF8, 20, b, done); }, 20);
    EXPECT_EQ(o.wire, cat(framed({0x71, 0x41, 0xF8, 0xFF, 0x00, 0x10}), framed({0x71, 0x41, 0x08, 0x00, 0x01, 0x04})));
    EXPECT_EQ(o.buffer, filled(iota(20, 0)));
}

TEST_F(LinkCommands, BatchStopsAtTheFirstRefusal)
{
    // Addresses go low byte first: 0x023456 becomes 56 34 02, followed by the length 0x10.
    const DpcdBatchRecord records[3] = {record(0x000100, {0x11, 0x22}), record(0x023456, iota(16, 0)),
                                        record(0x000300, {0x33})};
    Bytes frame1 = framed({0x71, 0x42, 0x00, 0x01, 0x00, 0x02, 0x11, 0x22});
    Bytes frame2 = framed(cat({0x71, 0x42, 0x56, 0x34, 0x02, 0x10}, iota(16, 0)));
    Bytes frame3 = framed({0x71, 0x42, 0x00, 0x03, 0x00, 0x01, 0x33});
    auto batch = [&](KV_Comm &c, uint8_t *, auto done) { c.WriteDpcdBatch(records, 3, done); };

    Outcome o = run(batch, 0);
    EXPECT_EQ(o.wire, cat(cat(frame1, frame2), frame3));
    EXPECT_EQ(o.statuses, std::vector<int> {COMM_OK});
    EXPECT_EQ(inst.dpcd(0x023456, 16), iota(16, 0));
    EXPECT_EQ(inst.dpcd(0x000300, 1), Bytes {0x33});

    // The fault hits the second record, so only the first one is written.
    for (const auto &[fault, status] : {std::pair {sim::Fault::nack(), COMM_REFUSED},
                                        std::pair {sim::Fault::wrongCode(CMD_DPCD_BLOCK_WRITE), COMM_INVALID_RESPONSE}}) {
        // Reset between rounds, so the checks show which records the round itself wrote.
        inst.setDpcd(0x000100, {0, 0});
        inst.setDpcd(0x000300, {0});
        inst.addFault(sim::Cmd::CMD_DPCD_BLOCK_WRITE, fault, 2);
        o = run(batch, 0);
        EXPECT_EQ(o.wire, cat(frame1, frame2)); // the third record is never sent
        EXPECT_EQ(o.statuses, std::vector<int> {status});
        EXPECT_EQ(inst.dpcd(0x000100, 2), (Bytes {0x11, 0x22})); // written before the refusal
        // The third record never reached the instrument, so its byte stays 0.
        EXPECT_EQ(inst.dpcd(0x000300, 1), Bytes {0});
    }
}
