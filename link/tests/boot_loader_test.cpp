/*
 * Checks the firmware download's helpers against fixed bytes: the CRC of the nine ASCII digits,
 * the flash-block and RAM-write layouts, and where FindRamLoader looks for the RAM loader.
 */
#include "link/boot_loader.h"
#include "link/crc16.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

TEST(Crc16, CheckValues)
{
    const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc16(digits, sizeof digits), 0x5E86);
    EXPECT_EQ(Crc16(nullptr, 0), 0x1021);
    // Two bytes that feed the initial value back cancel it.
    const uint8_t cancel[] = {0x10, 0x21};
    EXPECT_EQ(Crc16(cancel, sizeof cancel), 0x0000);
}

TEST(BootLoader, FlashBlockLayout)
{
    const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // Four address bytes high first, four length bytes (9), the data, two zero bytes, then 0x5E
    // 0x86, which is the digits' CRC from the test above.
    EXPECT_EQ(BuildFlashBlock(0x000101F4, digits),
              (std::vector<uint8_t>{0x00, 0x01, 0x01, 0xF4, 0, 0, 0, 9, '1', '2', '3', '4', '5', '6', '7', '8', '9', 0, 0,
                                    0x5E, 0x86}));
    // Three bytes taken from the address, of which the low two (0x56 0x78) pass unchanged, then
    // only the two bytes the span holds.
    EXPECT_EQ(BuildRamWritePayload(0x12345678, std::span<const uint8_t>(digits, 2)),
              (std::vector<uint8_t>{0x13, 0x56, 0x78, '1', '2'}));
}

TEST(BootLoader, RamLoaderIsLookedUpAtTheConfiguredPathThenBesideTheProgram)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path root = dir.path().toStdString();
    std::filesystem::create_directory(root / "bin");
    std::ofstream(root / "configured.hex") << ":00000001FF\n";
    const std::filesystem::path configured = root / "configured.hex", missing = root / "missing.hex",
                                programDir = root / "bin";

    // An existing configured file wins, even once ramloader.hex sits beside the program.
    EXPECT_EQ(FindRamLoader(configured, programDir), configured);
    EXPECT_EQ(FindRamLoader(missing, programDir), std::filesystem::path());
    EXPECT_EQ(FindRamLoader({}, {}), std::filesystem::path());
    std::ofstream(programDir / "ramloader.hex") << ":00000001FF\n";
    EXPECT_EQ(FindRamLoader(missing, programDir), programDir / "ramloader.hex");
    EXPECT_EQ(FindRamLoader(configured, programDir), configured);
    // A folder of that name is no loader.
    EXPECT_EQ(FindRamLoader(root / "bin", {}), std::filesystem::path());
}
