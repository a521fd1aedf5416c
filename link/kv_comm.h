#pragma once
// Pendrik's link to the instrument: one worker thread that owns the serial
// channel and carries out one request at a time. Requests are made on the
// GUI thread; each ends with exactly one call of its completion, on the GUI
// thread: COMM_BUSY and parameter rejections inside the request call, every
// other status after the worker has finished and the link is idle again.
#include "link/boot_loader.h"
#include "link/intel_hex_decoder.h"
#include "link/ser_io.h"
#include "link/wire_frame.h"
#include "platform/gui_call.h"
#include "platform/serial_device.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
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

namespace kvlink {
struct Command;
struct CommandSet;
} // namespace kvlink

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

// Command set
constexpr uint8_t CMD_START_TEST = 0x10;
constexpr uint8_t QUERY_TEST_RESULT = 0x11;
constexpr uint8_t QUERY_LOG_SIZE = 0x12;
constexpr uint8_t QUERY_LOG_DATA = 0x13;
constexpr uint8_t CMD_CLEAR_LOG = 0x14;
constexpr uint8_t QUERY_EDID = 0x16;
constexpr uint8_t CMD_WRITE_EDID = 0x17;
constexpr uint8_t CMD_PERFORM_LT = 0x18;
constexpr uint8_t QUERY_LINK_STATUS = 0x19;
constexpr uint8_t CMD_DPCD_READ = 0x1A;
constexpr uint8_t CMD_DPCD_WRITE = 0x1B;
constexpr uint8_t CMD_GUI_RESULT = 0x1E;
constexpr uint8_t CMD_COLORIMETRY1 = 0x21;
constexpr uint8_t CMD_DEVICE_ID_DATA = 0x3F;
constexpr uint8_t CMD_DPCD_BLOCK_READ = 0x41;
constexpr uint8_t CMD_DPCD_BLOCK_WRITE = 0x42;

// One block write of a DPCD batch.
struct DpcdBatchRecord {
    uint32_t Address;
    uint32_t Length; // 1 to 16
    uint8_t Data[16];
};
static_assert(sizeof(DpcdBatchRecord) == 24);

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
    // Writes the firmware of the Intel HEX file to the instrument's flash
    // through its boot loader. Refused before anything is sent when the RAM
    // loader or the file cannot be read or holds no data: OnMessageBox gets
    // the text for the operator, then done is called at once.
    void StartFirmwareUpdate(const std::string &hexFilePath, const std::string &reserved, TCommCompletionEvent onDone);
    static uint16_t Crc16(const uint8_t *data, size_t length);

    // Command set
    // resultTimeout (100 ms units) is kept for the next QueryTestResult;
    // the delayed start waits delaySeconds before its frame goes out.
    void StartTestDelayed(int delaySeconds, int testId, int resultTimeout, const uint8_t *dutCaps,
                          TCommCompletionEvent done);
    void StartTest(int testId, int resultTimeout, const uint8_t *dutCaps, TCommCompletionEvent done);
    void QueryTestResult(uint8_t *result84, TCommCompletionEvent done);
    // Ends with COMM_LOG_OVERFLOW (size valid) when the log overflowed.
    void QueryLogSize(uint16_t *size, TCommCompletionEvent done);
    void QueryLogData(uint8_t *buffer, uint16_t count, TCommCompletionEvent done);
    void ClearLog(TCommCompletionEvent done);
    void QueryLinkStatus(uint8_t *status28, TCommCompletionEvent done);
    void PerformLinkTraining(const uint8_t *params5, TCommCompletionEvent done);
    void QueryEdid(uint8_t *buffer, int segment, int offset, int length, TCommCompletionEvent done);
    void WriteEdid(const uint8_t *block128, int segment, int offset, TCommCompletionEvent done);
    void ReadDpcd(uint8_t *value, uint16_t address, TCommCompletionEvent done);
    void WriteDpcd(uint8_t value, uint16_t address, TCommCompletionEvent done);
    void SendGuiResult(uint8_t answer, TCommCompletionEvent done);
    void SendColorimetry(int count, const uint8_t *formatIds, int bitsPerColor, TCommCompletionEvent done);
    void SendDeviceIdData(const uint8_t *block12, TCommCompletionEvent done);
    // One frame of at most 16 bytes per chunk; a failed chunk ends the
    // request with the earlier chunks' bytes in the buffer.
    void ReadDpcdBlock(int address, int count, uint8_t *buffer, TCommCompletionEvent done);
    // One frame per record, in order; the first refusal ends the batch.
    void WriteDpcdBatch(const DpcdBatchRecord *records, int count, TCommCompletionEvent done);

    // Replaces the serial channel. Only from inside a completion or message
    // closure, where the worker is parked; anywhere else it refuses (false).
    // False as well when the port does not open again (a pulled cable, a
    // device that hung up): the link is then of no use and its owner
    // replaces it.
    bool ResetPort();

    TCommMessageEvent OnMessage;
    // The port hung up or failed (a pulled cable, an instrument switched
    // off): called once on the GUI thread when the link is idle again. A
    // request pending at that moment, or made later, ends at once with
    // COMM_NO_RESPONSE first. The link is then of no use; the handler may
    // delete it.
    std::function<void()> OnPortLost;
    TCommProgressEvent OnProgressBegin;
    TCommProgressEvent OnProgress;
    TCommProgressEvent OnProgressEnd;
    // The link has no widgets: a text meant for a message box goes here, on
    // the GUI thread (to OnMessage when unset).
    TCommMessageEvent OnMessageBox;
    // Where the RAM loader file is; an empty path: none. By default the
    // build-time path or ramloader.hex beside the program.
    std::function<std::filesystem::path()> FindLoader = [] { return FindRamLoader(); };
    // Read by the worker, so atomic; plain assignment works as for a bool.
    std::atomic<bool> ShowPrintPackets {false};

    // Frame operations.
    static void BuildFrame(const uint8_t *payload, int n, int *frameLength, uint8_t *frame);
    static int StripFrame(uint8_t *frame, int length);
    void SendFrame(const uint8_t *frame, int length);
    bool HandleAsyncFrame(const uint8_t *payload, int n);

    // The worker is parked until the GUI thread runs a completion or a
    // message it queued (lets tests reach that state without sleeping).
    bool WaitsForGui() const { return Bridge.waiting(); }

private:
    friend struct kvlink::CommandSet;
    using Clock = kv::SerialDevice::Clock;

    // Request entry: false (after calling done with COMM_BUSY) when busy.
    bool Idle(const TCommCompletionEvent &done);
    // Rejects a request at once (parameter out of range); false when it did.
    static bool Accept(bool ok, const TCommCompletionEvent &done);
    void Post(int firstState, TCommCompletionEvent done);
    // The argument bytes of a fixed-size command: head, then count bytes of
    // block; InputBlock points at them.
    void SetArguments(std::initializer_list<uint8_t> head, const uint8_t *block = nullptr, int count = 0);
    // Copies the reply data the request needs; short replies are invalid
    // and their missing bytes zero.
    int CopyReply(const uint8_t *data, int n, int need);
    // Waits before a command goes out; false when the link is being destroyed.
    bool PauseBeforeSend(int sendState);
    bool PauseUntil(Clock::time_point deadline);
    void SendNextTime(int sendState);
    int ResultTimeout = 0; // 100 ms units, for the next result query
    int StartDelay = 0; // ms before the next test start; one start only
    int BlockChunk = 0; // bytes asked by the block-read frame in flight

    // Worker.
    void Execute();
    void SendCommand(const kvlink::Command &cmd, uint8_t *buffer);
    void WaitForReply(const kvlink::Command &cmd, uint8_t *buffer);
    int Classify(const kvlink::Command &cmd, const uint8_t *payload, int n);
    void IdlePass(uint8_t *buffer);
    int NextFrame(uint8_t *frame, int *held);
    void HandleEarlierFrames(uint8_t *buffer);
    void Sleep(Clock::time_point deadline, int held);
    void SleepForReply(int held);
    void Finish(int status);
    // The channel's port closed itself; a channel that never opened is not lost.
    bool ChannelLost() const { return Channel && Channel->Lost(); }
    void DeliverPortLost();
    void DeliverMessage(std::string text);
    bool RunOnGui(std::function<void()> fn);
    // Shows a line through OnMessage on the GUI thread; false when the
    // handler deleted the link (touch nothing of it then).
    bool Report(const std::string &text);
    // Calls a copy of handler, when set, on the GUI thread: the handler may
    // replace itself or delete the link. False when the link is gone after.
    template <class Handler, class... Args>
    bool Notify(const Handler &handler, Args &&...args)
    {
        std::weak_ptr<const bool> alive = Alive;
        if (Handler copy = handler)
            copy(std::forward<Args>(args)...);
        return !alive.expired();
    }

    // Firmware download.
    void RefuseDownload(const std::string &box, int status, const TCommCompletionEvent &onDone);
    void FirmwarePass(int state, uint8_t *buffer);
    void SendBootStep(const uint8_t *payload, int n, uint8_t *buffer, int timeout = 20);
    void SendRamChunk(uint8_t *buffer);
    void SendFlashBlock(uint8_t *buffer);
    void AdvanceChunk(const IntelHexDecoder &image, int lastState);
    void WaitForBootReply(uint8_t *buffer, int failState, int okState);
    void HandleBootReply(const uint8_t *payload, int n, int failState, int okState);
    void FailDownload(const std::string &line);
    void DeliverProgress();

    std::unique_ptr<USerIO> MakeChannel();

    std::string LastMessage; // GUI thread
    QString PortPath;
    std::unique_ptr<USerIO> Channel;
    // Owned during a firmware download: set on the GUI thread before the
    // request's state, freed by the worker at its end.
    std::unique_ptr<IntelHexDecoder> RamImage;
    std::unique_ptr<IntelHexDecoder> FlashImage;
    ChannelFactory Factory;
    int Status = COMM_OK;
    int Timeout = 0;
    // Firmware-download counters (worker only once the download runs).
    int BytesDone = 0;
    int ChunkOffset = 0;
    int FailedOffset = 0;
    int ChunkLength = 0;
    int ChunkAddress = 0;
    int SegmentIndex = 0;
    int FailedSegment = 0;
    bool IoLog = false;
    bool Waiting = false; // worker only
    // OnPortLost was delivered for the present channel (worker, and the
    // port reset while the worker is parked).
    bool LossReported = false;
    int FinishState = 1; // idle
    std::atomic<int> State {1}; // idle
    int Param1 = 0;
    int Param2 = 0;
    const uint8_t *InputBlock = nullptr;
    uint8_t Arguments[wire::MaxPayload - 2] = {};
    Clock::time_point SendTime;
    uint8_t *Destination = nullptr;
    TCommCompletionEvent OnDone;

    // True on the GUI thread while a closure of the worker runs there; shared
    // so that a closure never touches a link deleted under it.
    std::shared_ptr<bool> InDelivery = std::make_shared<bool>(false);
    // Held only by the link: a handler run on the GUI thread that deletes
    // the link expires it.
    std::shared_ptr<const bool> Alive = std::make_shared<const bool>(true);
    std::atomic<bool> Terminated {false};
    kv::WakeupPipe Wake;
    kv::GuiCallBridge Bridge;
    std::thread Worker;
};
