#pragma once
// Pendrik's link to the instrument: one worker thread that owns the serial
// channel and carries out one request at a time. Requests are made on the
// GUI thread; each ends with exactly one call of its completion, on the GUI
// thread: COMM_BUSY and parameter rejections inside the request call, every
// other status after the worker has finished and the link is idle again.
#include "link/userio.h"
#include "link/wire_frame.h"
#include "platform/gui_call.h"
#include "platform/serial_device.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

enum TCommStatus : int {
    COMM_OK = 1,
    COMM_TOO_MANY_RETRIES = 2,
    COMM_INVALID_RESPONSE = 3,
    COMM_INTERNAL_ERROR = 4,
    COMM_BUSY = 5,
    COMM_NO_RESPONSE = 6,
    COMM_REFUSED = 7,
    COMM_LOG_OVERFLOW = 8,
};

using TCommCompletionEvent = std::function<void(int status)>;
using TCommMessageEvent = std::function<void(const std::string &text)>;
using TCommProgressEvent = std::function<void(int value)>;

// Thrown by value while the link is constructed.
class E_GenericError {
public:
    explicit E_GenericError(std::string message) : Message(std::move(message)) {}
    std::string Message;
};

constexpr int COMM_MODE_SERIAL = 0x00000001;
constexpr int COMM_MODE_IO_LOG = 0x10000000;

// Command codes (byte 1 of a command frame after the frame type).
constexpr uint8_t QUERY_FW_VER1 = 0x1C;
// The legacy-firmware probe has no frame type: payload E0 A2, answered E2 A2.
constexpr uint8_t QUERY_MLFW_VER1 = 0xE0;

class KV_Comm {
public:
    // Makes the serial channel (at construction and on a port reset); a
    // null result counts as a failed allocation.
    using ChannelFactory = std::function<std::unique_ptr<USerIO>(const QString &path, bool ioLog)>;

    // Throws E_GenericError when COMM_MODE_SERIAL is clear or the channel
    // cannot be created. A port that cannot be opened is not an error: the
    // requests then end in their time-outs.
    KV_Comm(int modeFlags, const QString &portDevicePath, int reserved, ChannelFactory factory = {});
    // Returns promptly in every state; a request in progress or a pending
    // delivery is dropped and its completion never called.
    virtual ~KV_Comm();
    KV_Comm(const KV_Comm &) = delete;
    KV_Comm &operator=(const KV_Comm &) = delete;

    // Requests (GUI thread). Buffers belong to the caller and must stay
    // valid until the completion has run.
    void QueryFirmwareVersion(char *version3, TCommCompletionEvent done);
    void QueryMlfwVersion(TCommCompletionEvent done);

    // Replaces the serial channel. Only from inside a completion or message
    // closure, where the worker is parked; anywhere else it refuses (false).
    bool ResetPort();

    TCommMessageEvent OnMessage;
    TCommProgressEvent OnProgressBegin;
    TCommProgressEvent OnProgress;
    TCommProgressEvent OnProgressEnd;
    // Read by the worker, so atomic; plain assignment works as for a bool.
    std::atomic<bool> ShowPrintPackets {false};

    // Frame operations.
    static void BuildFrame(const uint8_t *payload, int n, int *frameLength, uint8_t *frame);
    static int StripFrame(uint8_t *frame, int length);
    void SendFrame(const uint8_t *frame, int length);
    int ReadFrame(uint8_t *frame);
    bool HandleAsyncFrame(const uint8_t *payload, int n);

private:
    using Clock = kv::SerialDevice::Clock;

    enum : int {
        STATE_DELIVERING = 0, // finished; busy until the delivery has run
        STATE_IDLE = 1,
    };

    // One command: its worker states, its frame and how its answer is taken.
    // A reply handler gets the data after the reply code and returns the
    // status; an untyped handler judges frames without a frame type and
    // returns a status, or 0 to pass the frame to the text-frame handler.
    struct Command {
        int sendState;
        int waitState;
        int timeout; // 100 ms units
        int replyCode; // byte 1 of the 0x71 reply that answers; -1 for none
        int (KV_Comm::*build)(uint8_t *payload);
        int (KV_Comm::*reply)(const uint8_t *data, int n);
        int (KV_Comm::*untyped)(const uint8_t *payload, int n);
    };
    static const Command Commands[];
    static const Command *FindCommand(int state, bool *isWait);

    // Request entry: false (after calling done with COMM_BUSY) when busy.
    bool Idle(const TCommCompletionEvent &done);
    void Post(int firstState, TCommCompletionEvent done);

    // Command parts.
    int BuildFwVersion(uint8_t *payload);
    int ReplyFwVersion(const uint8_t *data, int n);
    int UntypedFwVersion(const uint8_t *payload, int n);
    int BuildMlfwProbe(uint8_t *payload);
    int ReplyNone(const uint8_t *data, int n);
    int UntypedMlfwProbe(const uint8_t *payload, int n);
    // Copies the reply data the request needs; short replies are invalid
    // and their missing bytes zero.
    int CopyReply(const uint8_t *data, int n, int need);

    // Worker.
    void Execute();
    void SendCommand(const Command &cmd, uint8_t *buffer);
    void WaitForReply(const Command &cmd, uint8_t *buffer);
    int Classify(const Command &cmd, const uint8_t *payload, int n);
    void IdlePass(uint8_t *buffer);
    int NextFrame(uint8_t *frame, int *held);
    void Sleep(Clock::time_point deadline, int held);
    void Finish(int status);
    void DeliverMessage(std::string text);
    bool RunOnGui(std::function<void()> fn);
    void Report(const char *text);

    std::unique_ptr<USerIO> MakeChannel();

    std::string LastMessage; // GUI thread
    QString PortPath;
    std::unique_ptr<USerIO> Channel;
    ChannelFactory Factory;
    int Status = COMM_OK;
    int Timeout = 0;
    bool IoLog = false;
    bool Waiting = false; // worker only
    int FinishState = STATE_IDLE;
    std::atomic<int> State {STATE_IDLE};
    int Param1 = 0;
    int Param2 = 0;
    const uint8_t *InputBlock = nullptr;
    Clock::time_point SendTime;
    uint8_t *Destination = nullptr;
    TCommCompletionEvent OnDone;

    // True on the GUI thread while a closure of the worker runs there; shared
    // so that a closure never touches a link deleted under it.
    std::shared_ptr<bool> InDelivery = std::make_shared<bool>(false);
    std::atomic<bool> Terminated {false};
    kv::WakeupPipe Wake;
    kv::GuiCallBridge Bridge;
    std::thread Worker;
};
