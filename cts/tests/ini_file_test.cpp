// The ini reader and writer of the settings files: how names, values and
// odd lines are read, and what survives a write.
#include "cts/ini_file.h"
#include "platform/bounded_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(IniFile, ReadsNamesWithoutCaseAndValuesTrimmed)
{
    // Section and key names match without regard to case, values lose surrounding spaces, and
    // bytes above 0x7F are kept.
    cts::IniFile f("; comment\r\n[SETUP2]\r\n  cfg_version = 1 \r\nDevID_6= A\xE9 b \r\nFlags=9\r\n"
                   "[setup2]\r\nFlags=3\r\n[Other]\r\nFlags=7\r\n");
    EXPECT_EQ(f.ReadInteger("Setup2", "CFG_Version", -1), 1);
    EXPECT_EQ(f.ReadString("setup2", "devid_6", "x"), "A\xE9 b");
    // The first section and key of a name win.
    EXPECT_EQ(f.ReadInteger("Setup2", "Flags", 0), 9);
    EXPECT_EQ(f.ReadInteger("other", "FLAGS", 0), 7);
    EXPECT_EQ(f.ReadString("Setup2", "Missing", "def"), "def");
    EXPECT_EQ(f.ReadString("Nowhere", "Flags", "def"), "def");
    EXPECT_TRUE(f.SectionExists("OTHER"));
    // SectionExists needs the whole name; a prefix does not match.
    EXPECT_FALSE(f.SectionExists("Oth"));
}

TEST(IniFile, OnlyWholeDecimalNumbersThatFit)
{
    // Only an optional sign plus decimal digits within the 32-bit int range read as a number;
    // anything else, such as 2147483648, one past INT32_MAX, gives the default -5.
    struct Case {
        const char *text;
        int value;
    } cases[] = {
        {"0", 0},           {"42", 42},          {"+7", 7},           {"-12", -12},       {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN}, {"2147483648", -5}, {"99999999999999999999999", -5}, {"12abc", -5},
        {"0x10", -5},       {"1.5", -5},         {"", -5},            {"-", -5},          {"+", -5},
        {"1 2", -5},        {"\xEF\xBB\xBF", -5},
    };
    for (const Case &c : cases) {
        cts::IniFile f(std::string("[S]\nK=") + c.text + "\n");
        EXPECT_EQ(f.ReadInteger("S", "K", -5), c.value) << c.text;
    }
}

TEST(IniFile, WritingKeepsEverythingItDoesNotKnow)
{
    cts::IniFile f("; head\r\n[A]\r\nx=1\r\n; about y\r\ny = old\r\n\r\n[B]\r\nz=2\r\nnot a key line\r\n");
    // An existing key is rewritten in place under the name as now written ("Y=new"), with its
    // comment kept; a new key goes after the section's last key line and before the blank line; a
    // new section goes at the end; each CR and LF in a value becomes one space, so CRLF gives two.
    f.WriteString("a", "Y", "new");
    f.WriteInteger("A", "w", -3);
    f.WriteString("C", "k", "v");
    f.WriteString("B", "q", "line\r\nbreak");
    EXPECT_EQ(f.Bytes(), "; head\r\n[A]\r\nx=1\r\n; about y\r\nY=new\r\nw=-3\r\n\r\n[B]\r\nz=2\r\n"
                         "not a key line\r\nq=line  break\r\n[C]\r\nk=v\r\n");
}

TEST(IniFile, ErasingASectionTakesAllItsLines)
{
    cts::IniFile f("[Keep]\na=1\n[Gone]\nID_0=1\nID_1=2\n; c\n[keep2]\nb=2\n[GONE]\nID_5=5\n");
    // Erasing matches names without regard to case and removes every section of that name with its
    // comment lines; an unknown name changes nothing.
    f.EraseSection("gone");
    EXPECT_EQ(f.Bytes(), "[Keep]\na=1\n[keep2]\nb=2\n");
    f.EraseSection("none");
    EXPECT_EQ(f.Bytes(), "[Keep]\na=1\n[keep2]\nb=2\n");
}

TEST(IniFile, OddFilesReadWithoutTrouble)
{
    const std::string odd[] = {
        "",
        std::string("\0\0\0[\0]=\0\n", 10),
        "no sections=1\nx=2",
        "[Setup2",
        "[Setup2]\nCFG_Version",
        "[]\n=1\n[ ]\n]=[\n",
        std::string(5000, '['),
        std::string(5000, '\n'),
    };
    // Each odd file must give the default, then take a write and read it back, so broken content
    // never blocks a new section.
    for (const std::string &bytes : odd) {
        cts::IniFile f(bytes);
        EXPECT_EQ(f.ReadInteger("Setup2", "CFG_Version", -1), -1);
        f.WriteInteger("Setup2", "CFG_Version", 1);
        EXPECT_EQ(cts::IniFile(f.Bytes()).ReadInteger("Setup2", "CFG_Version", -1), 1);
    }
}

TEST(IniFile, SaveAndLoadThroughTheFileSystem)
{
    QTemporaryDir dir;
    // A non-ASCII file name and a 0x96 value byte check that neither the path nor the value is
    // recoded.
    QString path = dir.filePath(QString::fromUtf8("Ω-Prüfung.cfg"));
    cts::IniFile f;
    f.WriteString("S", "K", "\x96");
    std::string why;
    ASSERT_TRUE(f.Save(path, &why)) << why;
    cts::IniFile back;
    ASSERT_TRUE(cts::IniFile::Load(path, &back, &why)) << why;
    EXPECT_EQ(back.ReadString("S", "K", ""), "\x96");

    // What is no settings file is refused with the reason, and nothing read.
    QFile big(dir.filePath("big.cfg"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write("[Setup2]\nCFG_Version=1\n");
    // The header bytes push the file just past kMaxFileSize.
    big.write(QByteArray(static_cast<qsizetype>(cts::IniFile::kMaxFileSize), ';'));
    big.close();
    const struct {
        QString path;
        std::string why;
    } refused[] = {
        {dir.filePath("missing.cfg"), std::strerror(ENOENT)},
        {dir.path(), kv::kNotRegularFile},
        {big.fileName(), kv::fileTooLargeText(cts::IniFile::kMaxFileSize)},
    };
    for (const auto &r : refused) {
        // Each load goes into a copy of a filled file, and the byte comparison shows that a
        // refused load leaves it untouched.
        cts::IniFile read = back;
        why.clear();
        EXPECT_FALSE(cts::IniFile::Load(r.path, &read, &why)) << r.why;
        EXPECT_EQ(why, r.why);
        EXPECT_EQ(read.Bytes(), back.Bytes()) << r.why;
    }

    // A folder that cannot be written: no file, a false result and a reason.
    why.clear();
    EXPECT_FALSE(f.Save(dir.filePath("no/such/folder/x.cfg"), &why));
    EXPECT_FALSE(why.empty());
}

} // namespace
