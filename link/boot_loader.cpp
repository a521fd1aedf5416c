/*
 * Builds the byte payloads the firmware download sends to the boot loader and locates the RAM
 * loader file, preferring the configured path over the program folder.
 */
#include "link/boot_loader.h"
#include "link/crc16.h"

#include <QCoreApplication>
#include <system_error>

#ifndef KV_RAMLOADER_PATH
#define KV_RAMLOADER_PATH ""
#endif

std::vector<uint8_t> BuildRamWritePayload(uint32_t address, std::span<const uint8_t> data)
{
    // Only the low 16 bits of the address are sent, high byte first: 0x12345 gives 13 23 45.
    std::vector<uint8_t> payload = {BOOT_RAM_WRITE, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
    payload.insert(payload.end(), data.begin(), data.end());
    return payload;
}

std::vector<uint8_t> BuildFlashBlock(uint32_t address, std::span<const uint8_t> data)
{
    const uint32_t n = static_cast<uint32_t>(data.size());
    const uint16_t crc = Crc16(data.data(), data.size());
    std::vector<uint8_t> block;
    block.reserve(n + 12);
    // Address, then length, each as four bytes most significant first: 300 bytes gives 00 00 01
    // 2C.
    for (uint32_t v : {address, n})
        for (int shift = 24; shift >= 0; shift -= 8)
            block.push_back(static_cast<uint8_t>(v >> shift));
    block.insert(block.end(), data.begin(), data.end());
    // Two zero bytes widen the CRC-16 to a big-endian 32-bit field.
    block.insert(block.end(), {0, 0, static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc)});
    return block;
}

std::filesystem::path FindRamLoader(const std::filesystem::path &configured, const std::filesystem::path &programDir)
{
    std::error_code ec;
    // The error_code keeps the checks from throwing; a failed check counts as not found.
    if (!configured.empty() && std::filesystem::is_regular_file(configured, ec))
        return configured;
    if (!programDir.empty()) {
        const std::filesystem::path beside = programDir / "ramloader.hex";
        if (std::filesystem::is_regular_file(beside, ec))
            return beside;
    }
    return {};
}

std::filesystem::path FindRamLoader()
{
    std::filesystem::path programDir;
    // Without a Qt application object the folder stays empty and only the configured path is
    // tried.
    if (QCoreApplication::instance())
        programDir = QCoreApplication::applicationDirPath().toStdString();
    return FindRamLoader(KV_RAMLOADER_PATH, programDir);
}
