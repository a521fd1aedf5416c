// The firmware download: boot loader on, RAM loader written and started,
// flash erased and written block by block. One request of the link that
// runs through its own worker states and always ends in FW_END.
#include "link/boot_loader.h"
#include "link/crc16.h"
#include "link/kv_comm.h"
#include "link/kv_comm_states.h"
#include "platform/c_format.h"

using namespace kvlink;

namespace {
// Each flash block gets 50 units, five seconds, to be acknowledged. The other boot-loader steps
// take the default time-out of SendBootStep.
constexpr int kFlashTimeout = 50; // 100 ms units
} // namespace

// The global scope operator is needed because the member has the same name. Without it, the call
// would resolve to this member and recurse.
uint16_t KV_Comm::Crc16(const uint8_t *data, size_t length) { return ::Crc16(data, length); }

// Handlers run here on the GUI thread and may delete the link: after each,
// nothing of it is touched when it is gone.
void KV_Comm::RefuseDownload(const std::string &box, int status, const TCommCompletionEvent &onDone)
{
    // Both images are freed before any handler runs, because a handler may delete the link.
    RamImage.reset();
    FlashImage.reset();
    // A false result means the link is gone, so neither State nor the handler is touched. Until
    // the box is closed, State stays STATE_DELIVERING, which refuses any request made from the
    // box.
    if (!(OnMessageBox ? Notify(OnMessageBox, box) : Report(box)))
        return;
    State.store(STATE_IDLE, std::memory_order_release);
    // onDone belongs to the caller's stack frame, not the link, so it can be called last; nothing
    // of the link is used after it.
    if (onDone)
        onDone(status);
}

void KV_Comm::StartFirmwareUpdate(const std::string &hexFilePath, const std::string & /*reserved*/,
                                  TCommCompletionEvent onDone)
{
    // A running request gets COMM_BUSY and is left untouched.
    if (!Idle(onDone))
        return;
    // Busy before any handler runs: a request made from a status line or
    // the error box is refused, not started and then overwritten.
    State.store(STATE_DELIVERING, std::memory_order_release);

    // The RAM loader is the instrument maker's and ships separately.
    const std::filesystem::path loader = FindLoader ? FindLoader() : std::filesystem::path();
    if (loader.empty())
        return RefuseDownload("The RAM loader file 'ramloader.hex' was not found. It is supplied by the instrument "
                              "maker and must be placed beside the program before the firmware can be updated.",
                              COMM_INTERNAL_ERROR, onDone);
    try {
        // A read error arrives here as an exception. Loader failures complete with
        // COMM_INTERNAL_ERROR; flash-file failures further down complete with
        // COMM_TOO_MANY_RETRIES.
        RamImage = std::make_unique<IntelHexDecoder>(loader);
    } catch (const std::exception &e) {
        return RefuseDownload("RAM loader '" + loader.string() + "' read failed with error message: '" + e.what() + "'.",
                              COMM_INTERNAL_ERROR, onDone);
    }
    if (RamImage->GetTotalSize() == 0)
        return RefuseDownload("RAM loader '" + loader.string() + "' contains no data.", COMM_INTERNAL_ERROR, onDone);
    // Report returns false once the link is gone; the return then leaves everything as it is.
    if (!Report(kv::formatC("> RamWrite [internal], %i Segments, %d Bytes", RamImage->GetSegmentCount(),
                            RamImage->GetTotalSize())))
        return;

    try {
        FlashImage = std::make_unique<IntelHexDecoder>(std::filesystem::path(hexFilePath));
    } catch (const std::exception &e) {
        return RefuseDownload(std::string("Flash HEX File read failed with error message: '") + e.what() + "'.",
                              COMM_TOO_MANY_RETRIES, onDone);
    }
    // An image without bytes would erase the instrument's flash and write nothing.
    if (FlashImage->GetTotalSize() == 0)
        return RefuseDownload("Flash HEX File read failed with error message: 'File does not contain any data'.",
                              COMM_TOO_MANY_RETRIES, onDone);
    if (!Report(kv::formatC("> Loaded '%s', %i Segments, %d Bytes", hexFilePath.c_str(),
                            FlashImage->GetSegmentCount(), FlashImage->GetTotalSize())))
        return;

    // Progress runs over both images because SendRamChunk and SendFlashBlock each add their chunk
    // to BytesDone.
    BytesDone = 0;
    if (!Notify(OnProgressBegin, RamImage->GetTotalSize() + FlashImage->GetTotalSize()))
        return;
    // From here the worker drives the download through FirmwarePass, starting at FW_DEBUG_ON.
    Post(FW_DEBUG_ON, std::move(onDone));
}

// Each worker pass runs one step. A send state sends its frame and stores its wait state. A wait
// state runs again on each pass until WaitForBootReply moves it on: to the next step on ACK, or to
// the step's failure state on NACK. Every path ends in FW_END.
void KV_Comm::FirmwarePass(int state, uint8_t *buffer)
{
    switch (state) {
    case FW_DEBUG_ON:
        SendBootStep(BOOT_DBG_ON.data(), BOOT_DBG_ON.size(), buffer);
        State.store(FW_DEBUG_ON_WAIT, std::memory_order_release);
        DeliverMessage("> Debug On ...");
        return;
    case FW_DEBUG_ON_WAIT:
        return WaitForBootReply(buffer, FW_DEBUG_ON_FAILED, FW_RESET);
    case FW_RESET:
        // Waiting is cleared before each send, so no time-out of the previous wait is still
        // running when the next frame goes out.
        Waiting = false;
        SendBootStep(BOOT_RESET.data(), BOOT_RESET.size(), buffer);
        State.store(FW_RESET_WAIT, std::memory_order_release);
        DeliverMessage("> Reset ...");
        return;
    case FW_RESET_WAIT:
        return WaitForBootReply(buffer, FW_RESET_FAILED, FW_RAM_START);
    case FW_RAM_START:
        Waiting = false;
        // The boot loader needs this long after its reset.
        if (!PauseUntil(Clock::now() + std::chrono::milliseconds(600)))
            return;
        DeliverMessage("> Writing RAM loader ...");
        SegmentIndex = 0;
        ChunkOffset = 0;
        // Param1 holds the state the chunk's ACK leads to. AdvanceChunk sets it to FW_RUN_CODE
        // when the chunk being sent is the last one.
        Param1 = FW_RAM_CHUNK;
        State.store(FW_RAM_CHUNK, std::memory_order_release);
        return;
    case FW_RAM_CHUNK:
        Waiting = false;
        SendRamChunk(buffer);
        State.store(FW_RAM_CHUNK_WAIT, std::memory_order_release);
        return;
    case FW_RAM_CHUNK_WAIT:
        // The chunk loop is FW_RAM_CHUNK, then its wait, then back to FW_RAM_CHUNK. It repeats
        // until Param1 names FW_RUN_CODE.
        return WaitForBootReply(buffer, FW_RAM_FAILED, Param1);
    case FW_RUN_CODE:
        Waiting = false;
        DeliverMessage(kv::formatC("> RamWrite: Success; Wrote %i segments", RamImage->GetSegmentCount()));
        DeliverMessage("> RunCode ...");
        SendBootStep(BOOT_RUN_CODE.data(), BOOT_RUN_CODE.size(), buffer);
        State.store(FW_RUN_CODE_WAIT, std::memory_order_release);
        return;
    case FW_RUN_CODE_WAIT:
        return WaitForBootReply(buffer, FW_RUN_CODE_FAILED, FW_ERASE);
    case FW_ERASE:
        Waiting = false;
        // Time for the RAM loader to start.
        if (!PauseUntil(Clock::now() + std::chrono::milliseconds(500)))
            return; // the link is going away: erase nothing
        SendBootStep(BOOT_ERASE.data(), BOOT_ERASE.size(), buffer);
        State.store(FW_ERASE_WAIT, std::memory_order_release);
        DeliverMessage("> Erase ...");
        return;
    case FW_ERASE_WAIT:
        return WaitForBootReply(buffer, FW_ERASE_FAILED, FW_FLASH_START);
    case FW_FLASH_START:
        DeliverMessage("> Writing Flash Segments ...");
        // This is the same loop as the RAM loader, ending at FW_FLASH_DONE.
        Param1 = FW_FLASH_BLOCK;
        SegmentIndex = 0;
        ChunkOffset = 0;
        State.store(FW_FLASH_BLOCK, std::memory_order_release);
        return;
    case FW_FLASH_BLOCK:
        Waiting = false;
        SendFlashBlock(buffer);
        State.store(FW_FLASH_BLOCK_WAIT, std::memory_order_release);
        return;
    case FW_FLASH_BLOCK_WAIT:
        return WaitForBootReply(buffer, FW_FLASH_FAILED, Param1);
    case FW_FLASH_DONE:
        DeliverMessage(kv::formatC("> FlashWrite: Success; Wrote %i segments", FlashImage->GetSegmentCount()));
        DeliverMessage("> Firmware update completed succesfully. Reset target.");
        // FW_END, reached on the next pass, hands this status to Finish.
        Status = COMM_OK;
        State.store(FW_END, std::memory_order_release);
        return;
    case FW_DEBUG_ON_FAILED:
        return FailDownload("> Debug On command failed");
    case FW_RESET_FAILED:
        return FailDownload("> Reset command failed");
    case FW_RAM_FAILED:
        return FailDownload(kv::formatC("> RamWrite failed at RAM Segment %i, Write Offset $%x", SegmentIndex, ChunkOffset));
    case FW_RUN_CODE_FAILED:
        return FailDownload("> RunCode command failed");
    case FW_ERASE_FAILED:
        return FailDownload("> Erase command failed");
    case FW_FLASH_FAILED:
        // FailedSegment and FailedOffset were saved before AdvanceChunk moved on, so they name the
        // block that was refused.
        return FailDownload(
            kv::formatC("> FlashWrite failed at Segment %i, Write Offset $%x", FailedSegment, FailedOffset));
    // Both the regular end and any unknown state free the images and complete the request with
    // Status.
    case FW_END:
    default:
        RamImage.reset();
        FlashImage.reset();
        Finish(Status);
        return;
    }
}

void KV_Comm::FailDownload(const std::string &line)
{
    Waiting = false;
    DeliverMessage(line);
    // The images are freed on the next pass, in FW_END.
    Status = COMM_REFUSED;
    State.store(FW_END, std::memory_order_release);
}

// Every boot-loader step ends the download through FW_END when its answer
// does not come in time.
void KV_Comm::SendBootStep(const uint8_t *payload, int n, uint8_t *buffer, int timeout)
{
    // Frames already received are handled first, so a late one is not read as the answer to this
    // step.
    HandleEarlierFrames(buffer);
    Timeout = timeout;
    // This is the state entered when the answer does not come within Timeout.
    FinishState = FW_END;
    int frameLength = 0;
    BuildFrame(payload, n, &frameLength, buffer);
    SendFrame(buffer, frameLength);
}

void KV_Comm::SendRamChunk(uint8_t *buffer)
{
    const std::span<const uint8_t> segment = RamImage->GetSegmentData(SegmentIndex);
    // The chunk is whatever remains of the segment, capped at RamChunkMax. For example, a 300-byte
    // segment with a 128-byte cap goes out as 128, 128 and 44 bytes, at offsets 0, 128 and 256.
    ChunkLength = std::min<int>(static_cast<int>(segment.size()) - ChunkOffset, RamChunkMax);
    ChunkAddress = RamImage->GetSegmentAddress(SegmentIndex) + ChunkOffset;
    const std::vector<uint8_t> payload =
        BuildRamWritePayload(static_cast<uint32_t>(ChunkAddress), segment.subspan(ChunkOffset, ChunkLength));
    // The position is advanced before the ACK arrives. Param1 therefore already names the state
    // after this chunk. Progress counts bytes sent, not bytes acknowledged.
    AdvanceChunk(*RamImage, FW_RUN_CODE);
    BytesDone += ChunkLength;
    DeliverProgress();
    SendBootStep(payload.data(), static_cast<int>(payload.size()), buffer);
}

void KV_Comm::SendFlashBlock(uint8_t *buffer)
{
    const std::span<const uint8_t> segment = FlashImage->GetSegmentData(SegmentIndex);
    ChunkLength = std::min<int>(static_cast<int>(segment.size()) - ChunkOffset, FlashBlockMax);
    ChunkAddress = FlashImage->GetSegmentAddress(SegmentIndex) + ChunkOffset;
    const std::vector<uint8_t> block =
        BuildFlashBlock(static_cast<uint32_t>(ChunkAddress), segment.subspan(ChunkOffset, ChunkLength));
    // These are saved before AdvanceChunk, which moves SegmentIndex and ChunkOffset past this
    // block.
    FailedOffset = ChunkOffset;
    FailedSegment = SegmentIndex;
    AdvanceChunk(*FlashImage, FW_FLASH_DONE);
    BytesDone += ChunkLength;
    DeliverProgress();
    // The write command goes out framed, with the longer flash time-out.
    SendBootStep(BOOT_FLASH_WRITE.data(), BOOT_FLASH_WRITE.size(), buffer, kFlashTimeout);
    // The block follows its frame unframed; the time-out runs from the block.
    SendFrame(block.data(), static_cast<int>(block.size()));
}

// This adds the chunk to the offset and steps to the next segment once the offset reaches the
// segment's size. For example, with a 300-byte segment at offset 256 and a 44-byte chunk, the
// offset becomes 300, so the index goes up and the offset goes back to 0. After the last segment,
// Param1 becomes lastState. A zero-size segment still sends one empty chunk before it is passed.
void KV_Comm::AdvanceChunk(const IntelHexDecoder &image, int lastState)
{
    ChunkOffset += ChunkLength;
    if (ChunkOffset >= static_cast<int>(image.GetSegmentSize(SegmentIndex))) {
        ++SegmentIndex;
        ChunkOffset = 0;
        if (SegmentIndex >= image.GetSegmentCount())
            Param1 = lastState;
    }
}

void KV_Comm::WaitForBootReply(uint8_t *buffer, int failState, int okState)
{
    int held = 0;
    int length = NextFrame(buffer, &held);
    // NextFrame returns 0 while no whole frame has arrived. The worker then sleeps with what
    // NextFrame reported as held, and this wait state runs again on a later pass.
    if (length == 0) {
        SleepForReply(held);
        return;
    }
    HandleBootReply(buffer, StripFrame(buffer, length), failState, okState);
}

void KV_Comm::HandleBootReply(const uint8_t *payload, int n, int failState, int okState)
{
    // Only ACK or NACK answer a boot step. Any other frame is treated as asynchronous, and the
    // state keeps waiting.
    if (n >= 1 && (payload[0] == wire::ACK || payload[0] == wire::NACK)) {
        // Answered: the time-out must not end the next state.
        Waiting = false;
        State.store(payload[0] == wire::ACK ? okState : failState, std::memory_order_release);
    } else {
        HandleAsyncFrame(payload, n);
    }
}

void KV_Comm::DeliverProgress()
{
    // BytesDone is captured by value because the worker changes it before the GUI runs this. The
    // handler is copied to a local so the callable outlives a deletion of the link.
    RunOnGui([this, done = BytesDone] {
        TCommProgressEvent handler = OnProgress; // may delete the link
        if (handler)
            handler(done);
    });
}
