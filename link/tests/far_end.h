#pragma once
// The far end of the link's port, played either by the test on a bare
// pseudo-terminal or by the simulated instrument. The request tests run
// once against each: the same bytes on the line must give the link the
// same result whichever end writes them and however the port is held.
#include "link/tests/link_test_support.h"
#include "sim/instrument.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>

namespace linktest {

// What the far end does once a request has arrived: it writes the pieces,
// the first after delay and each further one gap after the one before (no
// pieces: silence), then hangs up when asked.
struct Answer {
    std::vector<Bytes> pieces;
    std::chrono::milliseconds delay {0};
    std::chrono::milliseconds gap {20};
    bool hangUp = false;
};

inline Answer reply(const Bytes &frame) { return Answer {{frame}}; }
inline Answer versionReply(const char *v)
{
    return reply(framed({0x71, 0x1C, uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2])}));
}

class FarEnd {
public:
    virtual ~FarEnd() = default;
    virtual bool ok() const = 0;
    virtual std::string path() const = 0;
    // After the link opened the port: the far end is ready for it.
    virtual bool attached() { return true; }
    // After the link closed the port: the far end has seen it go.
    virtual bool detached() { return true; }
    // One more request to come, with its whole frame and its answer; said
    // before the request is made. Expected requests are served in order.
    virtual void expect(const Bytes &request, Answer answer) = 0;
    // Waits for the expected request, running the GUI thread's queued calls
    // meanwhile, and carries out its answer. Returns once the answer's last
    // byte is on the line; queued calls made after the request arrived have
    // not run then.
    virtual ::testing::AssertionResult serve() = 0;
    // Bytes nobody asked for; on the line when this returns.
    virtual void send(const Bytes &bytes) = 0;
    // Goes away at once, whatever the link is doing.
    virtual void hangUp() = 0;
    // How often the device side was opened so far; -1 where the far end
    // cannot see it.
    virtual int opens() const { return -1; }
};

inline std::string hex(const Bytes &bytes)
{
    std::string s;
    char two[4];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02X ", b);
        s += two;
    }
    return s.empty() ? "(nothing)" : s;
}

class PtyFarEnd : public FarEnd {
public:
    bool ok() const override { return pty_.ok(); }
    std::string path() const override { return pty_.path(); }
    void expect(const Bytes &request, Answer answer) override { expected_.push_back({request, std::move(answer)}); }
    ::testing::AssertionResult serve() override
    {
        if (expected_.empty())
            return ::testing::AssertionFailure() << "no request expected";
        const auto [request, answer] = std::move(expected_.front());
        expected_.pop_front();
        Bytes got = receivePumping(pty_, request.size());
        if (got != request)
            return ::testing::AssertionFailure() << "received " << hex(got) << "instead of " << hex(request);
        std::this_thread::sleep_for(answer.delay);
        for (size_t i = 0; i < answer.pieces.size(); ++i) {
            if (i > 0)
                std::this_thread::sleep_for(answer.gap);
            pty_.send(answer.pieces[i]);
        }
        if (answer.hangUp)
            pty_.hangUp();
        return ::testing::AssertionSuccess();
    }
    void send(const Bytes &bytes) override { pty_.send(bytes); }
    void hangUp() override { pty_.hangUp(); }

private:
    PtyPair pty_;
    std::deque<std::pair<Bytes, Answer>> expected_;
};

// Every command reaches one handler, which takes the next expected answer
// (silence when none is left) and queues its pieces as unsolicited output,
// so that they are on their way when the handler returns. What the host
// sent since the last answer taken is kept for the check.
class SimFarEnd : public FarEnd {
public:
    SimFarEnd()
    {
        inst_.setHandler(sim::Cmd::ANY, [this](const sim::Request &) {
            std::lock_guard<std::mutex> lock(mutex_);
            sim::Reply reply = sim::Reply::silence();
            if (expected_.empty())
                return reply;
            auto [request, answer] = std::move(expected_.front());
            expected_.pop_front();
            Bytes got;
            const auto transcript = inst_.transcript();
            for (size_t i = seenEntries_; i < transcript.size(); ++i) {
                const sim::TranscriptEntry &e = transcript[i];
                if (e.dir == sim::Direction::FromHost && e.kind != sim::TranscriptEntry::Kind::Event)
                    got.insert(got.end(), e.bytes.begin(), e.bytes.end());
            }
            seenEntries_ = transcript.size();
            auto due = answer.delay;
            for (const Bytes &piece : answer.pieces) {
                inst_.sendRaw(piece, int(due.count()));
                due += answer.gap;
            }
            reply.hangUp = answer.hangUp;
            taken_.push_back({request, got, answer.hangUp});
            return reply;
        });
    }
    bool ok() const override { return true; }
    std::string path() const override { return inst_.devicePath(); }
    // The simulator drops what it sends while it has not seen the port open.
    bool attached() override { return inst_.waitForClientOpen(true, 2s); }
    bool detached() override { return inst_.waitForClientOpen(false, 2s); }
    void expect(const Bytes &request, Answer answer) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        expected_.push_back({request, std::move(answer)});
    }
    ::testing::AssertionResult serve() override
    {
        Taken t;
        if (!pumpUntil([&] {
                std::lock_guard<std::mutex> lock(mutex_);
                if (taken_.size() <= served_)
                    return false;
                t = taken_[served_++];
                return true;
            }))
            return ::testing::AssertionFailure() << "no request came";
        if (t.got != t.request)
            return ::testing::AssertionFailure() << "received " << hex(t.got) << "instead of " << hex(t.request);
        bool sent = t.hangUp ? kvtest::waitUnpumped([this] { return inst_.isHungUp(); }, 5000) : inst_.waitUntilSent(5s);
        if (!sent)
            return ::testing::AssertionFailure() << "the answer did not go out";
        return ::testing::AssertionSuccess();
    }
    void send(const Bytes &bytes) override
    {
        inst_.sendRaw(bytes);
        inst_.waitUntilSent(5s);
    }
    void hangUp() override { inst_.hangUp(); }
    int opens() const override { return int(inst_.clientOpenCount()); }

private:
    struct Taken {
        Bytes request, got;
        bool hangUp = false;
    };
    std::mutex mutex_;
    std::deque<std::pair<Bytes, Answer>> expected_;
    std::vector<Taken> taken_;
    size_t served_ = 0;
    size_t seenEntries_ = 0;
    sim::Instrument inst_; // last: its thread, which runs the handler, ends first
};

enum class FarEndKind { Pty, Sim };

inline std::unique_ptr<FarEnd> makeFarEnd(FarEndKind kind)
{
    if (kind == FarEndKind::Pty)
        return std::make_unique<PtyFarEnd>();
    return std::make_unique<SimFarEnd>();
}

inline void PrintTo(FarEndKind kind, std::ostream *os) { *os << (kind == FarEndKind::Pty ? "pseudo-terminal" : "simulator"); }

inline std::string farEndName(const ::testing::TestParamInfo<FarEndKind> &info)
{
    return info.param == FarEndKind::Pty ? "PseudoTerminal" : "Simulator";
}

// A link on the port of a far end of either kind; the test's parameter
// says which.
class LinkAndFarEnd : public ::testing::TestWithParam<FarEndKind> {
protected:
    void SetUp() override
    {
        far = makeFarEnd(GetParam());
        ASSERT_TRUE(far->ok());
        connect();
    }
    void connect(int mode = COMM_MODE_SERIAL)
    {
        if (comm) {
            comm.reset();
            ASSERT_TRUE(far->detached());
        }
        comm = std::make_unique<KV_Comm>(mode, QString::fromStdString(far->path()), 1280);
        comm->OnMessage = [this](const std::string &text) {
            messages.push_back(text);
            messagesOnGui = messagesOnGui && onGuiThread();
        };
        ASSERT_TRUE(far->attached());
    }
    // One version query answered so, run to its completion: its statuses.
    std::vector<int> queryVersion(Answer answer, std::string *version = nullptr)
    {
        char v[3] = {'x', 'x', 'x'};
        Completions done;
        far->expect(kFwQuery, std::move(answer));
        comm->QueryFirmwareVersion(v, done.fn());
        EXPECT_TRUE(far->serve());
        EXPECT_TRUE(done.wait());
        pumpFor(30ms); // a second completion would show here
        EXPECT_TRUE(done.allOnGui);
        if (version)
            *version = std::string(v, 3);
        return done.statuses;
    }

    std::unique_ptr<FarEnd> far; // outlives the link
    std::unique_ptr<KV_Comm> comm;
    std::vector<std::string> messages;
    bool messagesOnGui = true;
};

} // namespace linktest
