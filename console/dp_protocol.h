#pragma once
// Solvard's synchronous command layer: each command builds its payload,
// sends one frame, waits for its reply on the calling thread, checks it and
// copies the reply data out. Failures become one log line each. One mutex
// keeps the commands of the window and of the HDCP poller off the wire at
// the same time; it is held for the whole command.
#include "console/dp_types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class dpcomm_t;
class serialport_t;
namespace kv {
class Prompter;
}

// Solvard's command codes.
namespace dpcmd {
enum : uint8_t {
    QUERY_LINK_INFO = 0x15,
    QUERY_EDID = 0x16,
    CMD_WRITE_EDID = 0x17,
    CMD_PERFORM_LT = 0x18,
    QUERY_FW_VER1 = 0x1C,
    QUERY_HDCP_STATUS = 0x22,
    CMD_SET_OUTPUT_LEVELS = 0x23,
    CMD_SET_OUTPUT_MODE = 0x24,
    CMD_SET_HDCP = 0x25,
    QUERY_DEVICE_TYPE = 0x28,
    QUERY_AUDIO_STATUS = 0x2C,
    CMD_SET_COLOR_DEPTH = 0x2F,
    CMD_SET_AUX_LEVEL = 0x31,
    CMD_SET_TIMING = 0x37,
    CMD_AUX_TEST = 0x38,
    CMD_SET_PATTERN = 0x39,
    CMD_FLT_POWER_SAVE_ENTRY = 0x3C,
    CMD_FLT_FAST_LT = 0x3D,
    CMD_FLT_POWER_SAVE_EXIT = 0x3E,
    CMD_DPCD_BLOCK_READ = 0x41,
    CMD_DPCD_BLOCK_WRITE = 0x42,
    NACK = 0x0B,
    ACK = 0x0C,
};
} // namespace dpcmd

// One row per command: its reply time-out, whether its failures stay out
// of the log, the least reply data it needs (kAsAsked: the count the caller
// asks for; a query is never taken as answered without its data), and
// whether only a reply with its own code answers it (an ACK then fails
// without a log line).
struct dpcommand_t {
    static constexpr int kAsAsked = -1;
    uint8_t code;
    unsigned timeoutMs;
    bool quiet;
    int replyBytes;
    bool ownReply = false;
};
const dpcommand_t *findCommand(uint8_t code);

class dpprotocol_t {
public:
    // notify: the transport's call while texts wait (must not block);
    // prompter: the one box, "Communication port not set.".
    dpprotocol_t(std::function<void()> notify, kv::Prompter *prompter);
    ~dpprotocol_t();
    dpprotocol_t(const dpprotocol_t &) = delete;
    dpprotocol_t &operator=(const dpprotocol_t &) = delete;

    bool connect(serialport_t *port);
    bool disconnect();
    bool connected() const { return comm != nullptr; }
    // Takes one waiting text and logs it when show_messages is set; false
    // when none waited. Runs on the thread that connects and disconnects.
    bool process_message();
    void log(const std::string &text);

    bool write_edid(uint8_t segment, uint8_t offset, const uint8_t *block128);
    bool set_output_mode(uint8_t mode);
    bool link_training(const LinkTrainingParams &params);
    bool set_output_levels(uint8_t swing, uint8_t preEmphasis);
    bool set_hdcp(bool on);
    bool set_aux_level(uint8_t code);
    bool set_color_depth(uint8_t bitsPerColor);
    bool set_timing(const TimingRecord &timing);
    bool set_pattern(uint8_t pattern);
    bool get_device_type(uint8_t *type);
    bool get_fw_version(char version[3]);
    bool get_link_info(LinkInfoBlock *info);
    bool get_hdcp_status(uint16_t *status);
    bool read_edid(uint8_t segment, uint8_t offset, uint8_t *block128);
    bool get_audio_status(AudioStatusBlock *status);
    // passed: true when the instrument reports the step passed.
    bool aux_test(uint16_t mVpp, bool *passed);
    bool flt_power_save_exit();
    bool flt_power_save_entry();
    bool flt_fast_link_training();
    bool dpcd_read(uint32_t address, uint8_t *data, int count);
    bool dpcd_write(uint32_t address, const uint8_t *data, int count);

    bool show_messages = false;
    std::function<void(const std::string &)> on_log; // Windows-1252 lines
    // The port reported a hang-up or a command could not be written. Called
    // on whichever thread found it; must not block. Set it only while no
    // transport is attached.
    std::function<void()> on_lost;

private:
    // Called with the mutex held: send, wait for the command's own reply
    // (or ACK/NACK), check it.
    bool transaction(const uint8_t *payload, uint8_t n, unsigned timeoutMs, bool quiet);
    // Runs a command of the table; out gets up to outLen reply data bytes
    // (as many as came, once the row's need is met).
    bool command(uint8_t code, const uint8_t *args, int nargs, uint8_t *out, int outLen);
    bool notConnected();
    void lost();
    int replyDataLength() const;

    std::function<void()> notify;
    kv::Prompter *prompter;
    std::mutex mutex;
    uint8_t reply[256] = {};
    std::unique_ptr<dpcomm_t> comm;
};
