#include "link/kv_comm_command.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace kvlink;

std::atomic<void (*)()> kvlink::WorkerPassHook {nullptr};

namespace {
// The source the frame reader sees: the channel's ring, plus what the last
// reading found held and whether it consumed anything.
struct ChannelSource {
    USerIO &io;
    int held = 0;
    int consumed = 0;
    int Available() { return held = io.Available(); }
    uint8_t Peek(int offset) const { return io.Peek(offset); }
    int Read(uint8_t *dest, unsigned count)
    {
        int n = io.Read(dest, count);
        consumed += n;
        held -= n;
        return n;
    }
};

// Idle never ends on its own: only a byte, a request or the destructor wake it.
constexpr auto kIdleWait = std::chrono::hours(1);
// A 255-byte frame takes 22 ms at 115200 baud. An incomplete frame whose
// bytes have stopped for longer than twice that has a damaged length byte:
// it is dropped like a bad checksum, so one damaged byte costs one request.
constexpr auto kFrameStall = std::chrono::milliseconds(50);
} // namespace

KV_Comm::KV_Comm(int modeFlags, const QString &portDevicePath, int /*reserved*/, ChannelFactory factory)
    : PortPath(portDevicePath), Factory(std::move(factory)), IoLog((modeFlags & COMM_MODE_IO_LOG) != 0)
{
    if (!(modeFlags & COMM_MODE_SERIAL))
        throw E_GenericError("Unrecognized operation mode.");
    Channel = MakeChannel();
    // Without its wake-up pipe the worker could not be reached while it sleeps.
    if (!Channel || Wake.fd() < 0)
        throw E_GenericError("Could not create serial communications object");
    Worker = std::thread(&KV_Comm::Execute, this);
}

KV_Comm::~KV_Comm()
{
    Terminated.store(true, std::memory_order_release);
    Bridge.cancel();
    Wake.wake();
    if (Worker.joinable())
        Worker.join();
    Channel.reset();
}

std::unique_ptr<USerIO> KV_Comm::MakeChannel()
{
    try {
        if (Factory)
            return Factory(PortPath, IoLog);
        return std::make_unique<USerIO>(PortPath, IoLog);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

// ---- frames ----

void KV_Comm::BuildFrame(const uint8_t *payload, int n, int *frameLength, uint8_t *frame)
{
    wire::BuildFrame(payload, n, frameLength, frame);
}

int KV_Comm::StripFrame(uint8_t *frame, int length) { return wire::StripFrame(frame, length); }

void KV_Comm::SendFrame(const uint8_t *frame, int length)
{
    // Nothing goes out once the link is being destroyed (a download would
    // otherwise send its next step after the cancelled delivery).
    if (Terminated.load(std::memory_order_acquire))
        return;
    int written = Channel ? Channel->Write(frame, length) : 0;
    if (written != length)
        DeliverMessage("Write command failed; No chars sent...");
    // A failed write still ends in the request's time-out.
    SendTime = Clock::now();
    Waiting = true;
}

// Reads the next frame from the ring, skipping garbage; when none is
// complete, held is the count of bytes the reader saw (an incomplete frame),
// for the wait. An empty ring is left to the wait, which reads the port
// once it is readable; an incomplete frame gets one fresh read before it is
// judged.
int KV_Comm::NextFrame(uint8_t *frame, int *held)
{
    *held = 0;
    if (!Channel || !Channel->IsOpen())
        return 0;
    bool polled = false;
    for (;;) {
        ChannelSource src {*Channel};
        int length = wire::ReadFrame(src, frame);
        *held = src.held;
        if (length > 0)
            return length;
        if (src.consumed != 0)
            continue;
        if (*held == 0)
            return 0;
        if (!polled) {
            Channel->Poll();
            polled = true;
            continue;
        }
        // Nothing has come since the last arrival.
        if (Clock::now() - Channel->LastArrivalTime() >= kFrameStall) {
            uint8_t lengthByte;
            Channel->Read(&lengthByte, 1);
            continue;
        }
        return 0;
    }
}

// What arrived before a command cannot answer it: show texts, drop replies.
void KV_Comm::HandleEarlierFrames(uint8_t *buffer)
{
    if (Channel)
        Channel->Poll();
    int held = 0;
    while (int length = NextFrame(buffer, &held)) {
        HandleAsyncFrame(buffer, StripFrame(buffer, length));
        if (Terminated.load(std::memory_order_acquire))
            return;
    }
}

bool KV_Comm::HandleAsyncFrame(const uint8_t *payload, int n)
{
    if (n < 1)
        return true;
    if (payload[0] == wire::FRAME_TYPE_COMMAND)
        return false; // a reply nobody waits for
    if (payload[0] == wire::FRAME_TYPE_TEXT && ShowPrintPackets.load(std::memory_order_relaxed))
        DeliverMessage(wire::TextFrameMessage(payload, n));
    return true;
}

// ---- worker ----

void KV_Comm::Execute()
{
    uint8_t buffer[wire::MaxFrame + 1];
    // Otherwise the operator learns of it only from failed writes.
    if (Channel && !Channel->IsOpen())
        DeliverMessage(Channel->OpenFailureLine());
    for (;;) {
        // Drained before the test: a wake-up written after the drain stays
        // in the pipe and ends the next sleep at once, whether a request or
        // the destructor wrote it.
        Wake.drain();
        if (auto hook = WorkerPassHook.load(std::memory_order_acquire))
            hook();
        if (Terminated.load(std::memory_order_acquire))
            break;
        // A port that hung up answers nothing: the request ends now, not
        // at its time-out.
        if (Waiting && (ChannelLost() || Clock::now() >= SendTime + std::chrono::milliseconds(Timeout * 100))) {
            Waiting = false;
            if (FinishState == STATE_IDLE) {
                Finish(COMM_NO_RESPONSE);
            } else {
                Status = COMM_NO_RESPONSE;
                State.store(FinishState, std::memory_order_release);
                FinishState = STATE_IDLE;
            }
            continue;
        }
        int state = State.load(std::memory_order_acquire);
        // Delivering or preparing a download: nothing to send yet.
        if (state == STATE_IDLE || state == STATE_DELIVERING) {
            if (state == STATE_IDLE && ChannelLost() && !LossReported) {
                LossReported = true;
                DeliverPortLost();
                continue;
            }
            IdlePass(buffer);
            continue;
        }
        if (isFirmwareState(state)) {
            FirmwarePass(state, buffer);
            continue;
        }
        const Command *cmd = FindCommand(state);
        if (!cmd) {
            Finish(COMM_INTERNAL_ERROR);
            continue;
        }
        if (state == cmd->send) {
            SendCommand(*cmd, buffer);
            if (Terminated.load(std::memory_order_acquire))
                break;
        }
        WaitForReply(*cmd, buffer);
    }
}

void KV_Comm::IdlePass(uint8_t *buffer)
{
    int held = 0;
    int length = NextFrame(buffer, &held);
    if (length > 0) {
        // Text frames reach the status list even while nothing is requested.
        HandleAsyncFrame(buffer, StripFrame(buffer, length));
        return;
    }
    Sleep(Clock::now() + kIdleWait, held);
}

void KV_Comm::SendCommand(const Command &cmd, uint8_t *buffer)
{
    if (!PauseBeforeSend(cmd.send))
        return;
    HandleEarlierFrames(buffer);
    if (Terminated.load(std::memory_order_acquire))
        return;
    Timeout = cmd.timeout == kTimeoutOfTestStart ? ResultTimeout : cmd.timeout;
    FinishState = STATE_IDLE;
    uint8_t payload[wire::MaxPayload];
    int n = 2 + cmd.inputLength;
    if (cmd.build) {
        n = cmd.build(*this, payload);
    } else {
        payload[0] = wire::FRAME_TYPE_COMMAND;
        payload[1] = static_cast<uint8_t>(cmd.code);
        if (cmd.inputLength > 0)
            std::memcpy(payload + 2, InputBlock, static_cast<size_t>(cmd.inputLength));
    }
    int frameLength = 0;
    BuildFrame(payload, n, &frameLength, buffer);
    SendFrame(buffer, frameLength);
    State.store(cmd.send + 1, std::memory_order_release);
}

void KV_Comm::WaitForReply(const Command &cmd, uint8_t *buffer)
{
    int held = 0;
    int length = NextFrame(buffer, &held);
    if (length == 0) {
        SleepForReply(held);
        return;
    }
    int status = Classify(cmd, buffer, StripFrame(buffer, length));
    if (status != 0)
        Finish(status);
}

// The status that ends the wait, or 0 to keep waiting.
int KV_Comm::Classify(const Command &cmd, const uint8_t *payload, int n)
{
    if (n < 1 || payload[0] != wire::FRAME_TYPE_COMMAND) {
        if (cmd.untyped && n >= 1) {
            if (int status = cmd.untyped(payload, n))
                return status;
        }
        HandleAsyncFrame(payload, n);
        return 0;
    }
    int code = n >= 2 ? payload[1] : -1;
    if (code == wire::NACK)
        return COMM_REFUSED;
    if (cmd.replyCode < 0 || code != cmd.replyCode)
        return COMM_INVALID_RESPONSE;
    const uint8_t *data = payload + 2;
    int status = cmd.reply ? cmd.reply(*this, data, n - 2)
                           : CopyReply(data, n - 2, cmd.replyLength == kCountOfRequest ? Param2 : cmd.replyLength);
    if (status != kSendNext)
        return status;
    SendNextTime(cmd.send);
    return 0;
}

int KV_Comm::CopyReply(const uint8_t *data, int n, int need)
{
    if (need > 0) {
        int take = std::clamp(n, 0, need);
        std::memcpy(Destination, data, static_cast<size_t>(take));
        std::memset(Destination + take, 0, static_cast<size_t>(need - take));
    }
    return n < need ? COMM_INVALID_RESPONSE : COMM_OK;
}

// The next chunk or record goes out in the next pass, its time-out anew.
void KV_Comm::SendNextTime(int sendState)
{
    Waiting = false;
    State.store(sendState, std::memory_order_release);
}

// The delay between tests can be a minute: the destructor's wake-up ends
// it early, and so does a port that hangs up meanwhile (its command then
// fails at once). Bytes arriving meanwhile wait in the ring.
bool KV_Comm::PauseUntil(Clock::time_point deadline)
{
    while (!Terminated.load(std::memory_order_acquire)) {
        if (Clock::now() >= deadline || ChannelLost())
            return true;
        if (Channel && Channel->IsOpen())
            Channel->WaitForInput(Wake.fd(), deadline, Channel->Available());
        else
            kv::pollUntil(-1, Wake.fd(), deadline);
        Wake.drain();
    }
    return false;
}

void KV_Comm::Sleep(Clock::time_point deadline, int held)
{
    if (Channel) {
        // An incomplete frame is judged once its bytes have stopped.
        if (held > 0)
            deadline = std::min(deadline, Channel->LastArrivalTime() + kFrameStall);
        Channel->WaitForInput(Wake.fd(), deadline, held);
        return;
    }
    kv::pollUntil(-1, Wake.fd(), deadline);
}

// A lost port sends nothing more: the next pass ends the request instead
// of sleeping until its time-out.
void KV_Comm::SleepForReply(int held)
{
    if (!ChannelLost())
        Sleep(SendTime + std::chrono::milliseconds(Timeout * 100), held);
}

// Captures the completion with its status. The link stays busy until the
// delivery runs on the GUI thread, which sets it idle and then calls the
// captured completion, so the completion may chain the next request.
void KV_Comm::Finish(int status)
{
    Waiting = false;
    Status = status;
    TCommCompletionEvent done = OnDone;
    State.store(STATE_DELIVERING, std::memory_order_release);
    bool ran = RunOnGui([this, done = std::move(done), status] {
        State.store(STATE_IDLE, std::memory_order_release);
        if (done)
            done(status);
    });
    // Cancelled only by the destructor; a bridge that cannot post at all
    // must not leave the link busy for ever.
    if (!ran && !Terminated.load(std::memory_order_acquire))
        State.store(STATE_IDLE, std::memory_order_release);
}

void KV_Comm::DeliverPortLost()
{
    // The handler gets its own copy: it may delete the link.
    RunOnGui([this] {
        std::function<void()> handler = OnPortLost;
        if (handler)
            handler();
    });
}

void KV_Comm::DeliverMessage(std::string text)
{
    // The handler gets its own copies: it may delete the link.
    RunOnGui([this, text = std::move(text)] {
        LastMessage = text;
        TCommMessageEvent handler = OnMessage;
        if (handler)
            handler(text);
    });
}

bool KV_Comm::RunOnGui(std::function<void()> fn)
{
    std::shared_ptr<bool> flag = InDelivery;
    return Bridge.call([flag, fn = std::move(fn)] {
        *flag = true;
        fn();
        *flag = false;
    });
}

// ---- port reset ----

bool KV_Comm::Report(const std::string &text)
{
    if (OnMessage)
        LastMessage = text;
    return Notify(OnMessage, std::string(text));
}

bool KV_Comm::ResetPort()
{
    // Only while the worker is parked in a GUI call is the channel free.
    if (!*InDelivery)
        return false;
    if (!Report("> Port Reset"))
        return false;
    Channel.reset();
    Channel = MakeChannel();
    LossReported = false;
    if (!Channel) {
        // The worker treats a missing channel as a closed port.
        Report("> Port reset FAILED! (Object allocation error)");
        return false;
    }
    if (!Channel->IsOpen()) {
        // The worker treats the unopened channel as a closed port.
        Report(Channel->OpenFailureLine());
        return false;
    }
    return Report("> Port reset complete");
}
