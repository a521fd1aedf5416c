// The values of a test settings file: what a save writes and what a load
// takes, with the bounds on what a file may hold.
#include "cts/test_settings_file.h"

#include <gtest/gtest.h>

namespace {

TEST(TestSettingsFile, SaveWritesTheKeysAndFlagBits)
{
    cts::TestSettings s;
    // FixedTiming and MoreRepeaterPorts are saved below as Flags=9, which is 1 + 8.
    s.FixedTiming = true;
    s.MoreRepeaterPorts = true;
    s.TestRuns = 5;
    s.Colors.SelectFormatID(0x5C);
    s.ColorDepth = 10;
    // Index 2 is saved as MPT_Index4=13. Indexes 0 and 1 keep their defaults 2 and 4 and are saved
    // as MPT_Index1 and MPT_Index2.
    s.Timings.SetIndex(2, 13);
    // The byte above 0x7F is written unchanged into DevID_6.
    s.DeviceId.ID = "DUT\x96";
    cts::IniFile f;
    cts::WriteTestSettings(f, s);
    // Keys come out in a fixed order with CR LF breaks. Count=3 is the two default ids 0 and 32,
    // plus 0x5C = 92.
    EXPECT_EQ(f.Bytes(), "[Setup2]\r\nCFG_Version=1\r\nFlags=9\r\nTestRuns=5\r\nMPT_Index1=2\r\nMPT_Index2=4\r\n"
                         "MPT_Index4=13\r\nDevID_1=00\r\nDevID_2=00\r\nDevID_3=0\r\nDevID_4=0\r\nDevID_5=123456\r\n"
                         "DevID_6=DUT\x96\r\n"
                         "[Colorimetry2]\r\nCount=3\r\nPCD=10\r\nID_0=0\r\nID_1=32\r\nID_2=92\r\n");
}

TEST(TestSettingsFile, ASecondSaveLeavesNoStaleIdsAndKeepsOtherKeys)
{
    // Count=5 with a single ID_4 and a foreign Note key form a stale Colorimetry2 section.
    cts::IniFile f("[Setup2]\nOwnKey=keep\n[Colorimetry2]\nCount=5\nID_4=76\nNote=old\n[Mine]\na=b\n");
    cts::TestSettings s;
    cts::WriteTestSettings(f, s);
    EXPECT_EQ(f.ReadString("Setup2", "OwnKey", ""), "keep");
    EXPECT_EQ(f.ReadString("Mine", "a", ""), "b");
    // Colorimetry2 is rewritten as a whole. Setup2 and the Mine section keep the keys the save
    // does not write.
    EXPECT_EQ(f.ReadInteger("Colorimetry2", "Count", -1), 2);
    EXPECT_EQ(f.ReadString("Colorimetry2", "ID_4", "none"), "none");
    EXPECT_EQ(f.ReadString("Colorimetry2", "Note", "none"), "none");
}

TEST(TestSettingsFile, Versions)
{
    EXPECT_EQ(cts::CheckSettingsVersion(cts::IniFile("[Setup2]\nCFG_Version=1\n")), cts::SettingsVersion::Current);
    // Section and key match regardless of case, and spaces around '=' are allowed. Any version
    // other than 1 reads as Other.
    EXPECT_EQ(cts::CheckSettingsVersion(cts::IniFile("[setup2]\ncfg_version = 2\n")), cts::SettingsVersion::Other);
    // An absent, non-numeric or negative version, or one in another section, counts as Missing.
    for (const char *missing : {"", "[Setup2]\n", "[Setup2]\nCFG_Version=x\n", "[Setup2]\nCFG_Version=-1\n",
                                "[Other]\nCFG_Version=1\n"})
        EXPECT_EQ(cts::CheckSettingsVersion(cts::IniFile(missing)), cts::SettingsVersion::Missing) << missing;
}

TEST(TestSettingsFile, LoadTakesTheFileOverTheCurrentValues)
{
    cts::TestSettings s;
    s.FixedTiming = true;
    s.MoreRepeaterPorts = true;
    s.Colors.SelectFormatID(0x40);
    // Index 1 stays at its default 4, and the file's out-of-range 11 leaves it there.
    s.Timings.SetIndex(0, 0);
    cts::IniFile f("[Setup2]\nCFG_Version=1\nFlags=246\nTestRuns=12\nMPT_Index1=3\nMPT_Index2=11\n"
                   "MPT_Index4=11\nDevID_5=ABCDEFABCDEF\n[Colorimetry2]\nCount=2\nPCD=12\nID_0=76\nID_1=300\n");
    // The load works on s in place. A present key replaces the value, an absent key resets it to
    // its default, and an index outside its list keeps the value s had.
    cts::ReadTestSettings(f, s);
    // 246: bits 1 and 2 set, bits 4-7 ignored.
    EXPECT_FALSE(s.FixedTiming);
    EXPECT_TRUE(s.MultipleEdidSegments);
    EXPECT_TRUE(s.RepeaterNoDevs);
    EXPECT_FALSE(s.MoreRepeaterPorts);
    EXPECT_EQ(s.TestRuns, 12);
    // The defaults plus the file's ids; 300 is no format, 0x40 is gone.
    ASSERT_EQ(s.Colors.GetSelectedCount(), 3);
    EXPECT_EQ(s.Colors.GetFormatID(2), 0x4C);
    EXPECT_EQ(s.ColorDepth, 12);
    EXPECT_EQ(s.Timings.GetIndex(0), 3);
    EXPECT_EQ(s.Timings.GetIndex(1), 4); // 11 is outside the 2-lane list: kept
    EXPECT_EQ(s.Timings.GetIndex(2), 11);
    // Texts as they stand; the block reads only what it needs.
    EXPECT_EQ(s.DeviceId.OUI, "ABCDEFABCDEF");
    EXPECT_EQ(s.DeviceId.FWMajor, "01");
    EXPECT_EQ(s.DeviceId.ID, "xxxxxx");
    EXPECT_EQ(cts::BuildDeviceIdBlock(s.DeviceId)[2], 0xEF);
}

TEST(TestSettingsFile, MissingKeysTakeTheirDefaults)
{
    cts::TestSettings s;
    // Set to 1 so that the load must visibly restore the default 2 when MPT_Index1 is missing.
    s.Timings.SetIndex(0, 1);
    cts::ReadTestSettings(cts::IniFile("[Setup2]\nCFG_Version=1\n"), s);
    EXPECT_FALSE(s.FixedTiming || s.MultipleEdidSegments || s.RepeaterNoDevs || s.MoreRepeaterPorts);
    EXPECT_EQ(s.TestRuns, 1);
    EXPECT_EQ(s.Colors.GetSelectedCount(), 2);
    EXPECT_EQ(s.ColorDepth, 8);
    EXPECT_EQ(s.Timings.GetIndex(0), 2);
    EXPECT_EQ(s.DeviceId.HWMajor, "1");
    EXPECT_EQ(s.DeviceId.OUI, "123456");
}

TEST(TestSettingsFile, AColourCountBeyondTheBoundReadsNoIds)
{
    // A Count outside 1..256 makes the load read no ID_n keys, so only the two default formats
    // remain.
    for (const char *count : {"257", "1000000", "2147483647", "-5", "0"}) {
        cts::TestSettings s;
        cts::ReadTestSettings(cts::IniFile(std::string("[Colorimetry2]\nCount=") + count + "\nID_0=92\n"), s);
        EXPECT_EQ(s.Colors.GetSelectedCount(), 2) << count;
    }
    cts::TestSettings s;
    // 256 is the top of the range, so ID_255 is read and adds 0x5C.
    cts::ReadTestSettings(cts::IniFile("[Colorimetry2]\nCount=256\nID_255=92\n"), s);
    EXPECT_EQ(s.Colors.GetSelectedCount(), 3);
}

} // namespace
