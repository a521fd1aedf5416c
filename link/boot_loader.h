#pragma once
// The instrument boot loader's steps as the firmware download sends them:
// frames without a frame type, each answered by ACK or NACK, and the
// unframed flash block that follows BOOT_FLASH_WRITE.
#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

inline constexpr std::array<uint8_t, 1> BOOT_DBG_ON = {0x09};
inline constexpr std::array<uint8_t, 2> BOOT_RESET = {0x20, 0x00};
inline constexpr uint8_t BOOT_RAM_WRITE = 0x13;
inline constexpr std::array<uint8_t, 3> BOOT_RUN_CODE = {0x1D, 0x05, 0x00};
inline constexpr std::array<uint8_t, 3> BOOT_ERASE = {0x19, 0xFF, 0xFF};
inline constexpr std::array<uint8_t, 1> BOOT_FLASH_WRITE = {0x10};

// A RAM chunk plus its 3 command bytes fills the largest frame.
inline constexpr int RamChunkMax = 250;
inline constexpr int FlashBlockMax = 500;

// 13, address bits 8-15, bits 0-7, data (at most RamChunkMax bytes).
std::vector<uint8_t> BuildRamWritePayload(uint32_t address, std::span<const uint8_t> data);

// Big-endian address and length, the data, then the data's CRC-16 as a
// big-endian 32-bit value.
std::vector<uint8_t> BuildFlashBlock(uint32_t address, std::span<const uint8_t> data);

// The instrument maker's RAM loader is not shipped with the program: it is
// looked up at the configured path, then as ramloader.hex in the program's
// folder. Empty when neither exists.
std::filesystem::path FindRamLoader(const std::filesystem::path &configured, const std::filesystem::path &programDir);
// The same with the build-time path and this program's folder.
std::filesystem::path FindRamLoader();
