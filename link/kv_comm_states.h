#pragma once
// The worker states of the link, private to its sources. Every number is
// listed once here so that the compiler proves no two states collide: a
// collision would run one command's send state as another's.
#include <algorithm>
#include <array>

// Each command has a send state n and a wait state n + 1.
#define KV_COMM_COMMAND_STATES(X) \
    X(FW_VER, 2)                  \
    X(START, 6)                   \
    X(RESULT, 8)                  \
    X(LOG_SIZE, 10)               \
    X(LOG_DATA, 12)               \
    X(CLEAR_LOG, 14)              \
    X(LINK_STATUS, 16)            \
    X(LINK_TRAINING, 18)          \
    X(QUERY_EDID, 20)             \
    X(WRITE_EDID, 22)             \
    X(DPCD_READ, 39)              \
    X(DPCD_WRITE, 41)             \
    X(GUI_RESULT, 43)             \
    X(MLFW, 45)                   \
    X(COLORIMETRY, 52)            \
    X(DEVICE_ID, 56)              \
    X(BLOCK_READ, 58)             \
    X(BATCH_WRITE, 60)

// The firmware download's own states.
#define KV_COMM_FIRMWARE_STATES(X) \
    X(FW_DEBUG_ON, 24)             \
    X(FW_DEBUG_ON_WAIT, 25)        \
    X(FW_RESET, 26)                \
    X(FW_RESET_WAIT, 27)           \
    X(FW_RAM_START, 28)            \
    X(FW_RAM_CHUNK, 29)            \
    X(FW_RAM_CHUNK_WAIT, 30)       \
    X(FW_RUN_CODE, 31)             \
    X(FW_RUN_CODE_WAIT, 32)        \
    X(FW_ERASE, 33)                \
    X(FW_ERASE_WAIT, 34)           \
    X(FW_FLASH_START, 35)          \
    X(FW_FLASH_BLOCK, 36)          \
    X(FW_FLASH_BLOCK_WAIT, 37)     \
    X(FW_FLASH_DONE, 38)           \
    X(FW_END, 100)                 \
    X(FW_DEBUG_ON_FAILED, 101)     \
    X(FW_RESET_FAILED, 102)        \
    X(FW_RAM_FAILED, 103)          \
    X(FW_RUN_CODE_FAILED, 104)     \
    X(FW_ERASE_FAILED, 105)        \
    X(FW_FLASH_FAILED, 106)

namespace kvlink {

enum : int {
    STATE_DELIVERING = 0, // finished; busy until the delivery has run
    STATE_IDLE = 1,
#define KV_COMMAND_STATE(name, n) STATE_##name##_SEND = n, STATE_##name##_WAIT = n + 1,
    KV_COMM_COMMAND_STATES(KV_COMMAND_STATE)
#undef KV_COMMAND_STATE
#define KV_FIRMWARE_STATE(name, n) name = n,
    KV_COMM_FIRMWARE_STATES(KV_FIRMWARE_STATE)
#undef KV_FIRMWARE_STATE
};

inline constexpr auto kAllStates = std::to_array<int>({
    STATE_DELIVERING,
    STATE_IDLE,
#define KV_COMMAND_STATE(name, n) n, n + 1,
    KV_COMM_COMMAND_STATES(KV_COMMAND_STATE)
#undef KV_COMMAND_STATE
#define KV_FIRMWARE_STATE(name, n) n,
    KV_COMM_FIRMWARE_STATES(KV_FIRMWARE_STATE)
#undef KV_FIRMWARE_STATE
});

constexpr bool allUnique(std::array<int, kAllStates.size()> v)
{
    std::sort(v.begin(), v.end());
    return std::adjacent_find(v.begin(), v.end()) == v.end();
}
static_assert(allUnique(kAllStates), "two worker states share a number");

inline constexpr auto kFirmwareStates = std::to_array<int>({
#define KV_FIRMWARE_STATE(name, n) n,
    KV_COMM_FIRMWARE_STATES(KV_FIRMWARE_STATE)
#undef KV_FIRMWARE_STATE
});

// Every state the download passes through, as listed above: a new one
// counts without touching this.
constexpr bool isFirmwareState(int state)
{
    return std::find(kFirmwareStates.begin(), kFirmwareStates.end(), state) != kFirmwareStates.end();
}

} // namespace kvlink
