// Block-collection files: the hex-dump reader and writer, the raw layout,
// the loader's limits and messages, and round trips of real EDIDs.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <sys/stat.h>

#include "edid/ec_block_file.h"
#include "edid/ec_collection.h"
#include "edid/ec_host.h"
#include "edid/ec_primary.h"
#include "platform/c_format.h"
#include "host_test_support.h"
#include "stand_in_codecs.h"

using namespace blockfile_test;

namespace {

// Wrapping the bytes in a std::string lets a failure print both sides; the explicit length keeps
// zero bytes in the comparison.
std::string Bytes(const uint8_t *p, int n)
{
    return std::string(reinterpret_cast<const char *>(p), static_cast<size_t>(n));
}

// One parser input and its expected result. digits counts the hex digits read, so an odd count
// leaves a half byte at the end.
struct ParseCase {
    const char *text;
    std::string bytes; // the bytes made of the digits
    int digits;
};

TEST(HexDumpParse, ReadsDigitsAndSkipsCommentsAddressesAndPrefixes)
{
    // Each case pins one rule. Characters outside the hex digits are skipped, and ';' or '//'
    // comments run to a CR or LF, while a single '/' does not start one. A 0x prefix is skipped,
    // but in "00x1" the first 0 stays a digit. '$' starts an address of up to two digits.
    const ParseCase cases[] = {
        {"", "", 0},
        {"aBcD", "\xab\xcd", 4},
        {"1 2 - 3:4", "\x12\x34", 4},
        {"g1h2zx", "\x12", 2},
        {"12;34 56\r\n78", "\x12\x78", 4},
        {"// 12\n34", "\x34", 2},
        {"12//34\r56", "\x12\x56", 4},
        {"/1/2", "\x12", 2},
        {"0x10 0x2F", "\x10\x2f", 4},
        {"00x1", std::string("\x01", 1), 2},
        {"$08 - ab", "\xab", 2},
        {"$8 abc", "\xbc", 2},          // the address takes the next two digits
        {"$0x12", "", 0},               // "0x" is no digit, so 1 and 2 are the address
        {"$08\nab", "\xab", 2},         // a line end cancels the address
        {"0", std::string("\0", 1), 1}, // a final 0 is a digit
        {"ab0", std::string("\xab\x00", 2), 3},
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.text);
        uint8_t whole[EC_DUMP_BUFFER_SIZE] = {};
        // The flag starts true, so the expectation shows that the parser writes false rather than
        // leaving it alone.
        bool overflow = true;
        const int n = ECParseHexDump(whole, c.text, static_cast<int>(std::strlen(c.text)), &overflow);
        EXPECT_EQ(n, c.digits);
        EXPECT_FALSE(overflow);
        // (n + 1) / 2 rounds up: three digits fill two bytes, so "ab0" gives ab 00, with the last
        // digit in the high half.
        EXPECT_EQ(Bytes(whole, (n + 1) / 2), c.bytes);

        // Fed one character at a time the result is the same.
        uint8_t pieces[EC_DUMP_BUFFER_SIZE] = {};
        // Both buffers start zeroed and are compared whole, so the streaming parser must also
        // leave every byte past the digits untouched.
        ECHexDumpParser parser(pieces);
        for (const char *p = c.text; *p; ++p)
            parser.Feed(p, 1);
        parser.Finish();
        EXPECT_EQ(parser.Digits(), c.digits);
        EXPECT_EQ(std::memcmp(whole, pieces, sizeof whole), 0);
    }
}

TEST(HexDumpParse, BadArgumentsReadNothing)
{
    uint8_t out[EC_DUMP_BUFFER_SIZE] = {};
    // A null output, a null text or a negative length each return 0, and out stays untouched.
    EXPECT_EQ(ECParseHexDump(nullptr, "12", 2), 0);
    EXPECT_EQ(ECParseHexDump(out, nullptr, 2), 0);
    EXPECT_EQ(ECParseHexDump(out, "12", -1), 0);
    EXPECT_EQ(out[0], 0);
}

TEST(HexDumpParse, StopsOneDigitPastTheLimit)
{
    // The text is tried at the limit, one past it, and far past it. The parser reads at most one
    // digit beyond EC_MAX_DUMP_DIGITS and sets overflow only when the text is longer than the
    // limit, e.g. 3 * max digits return max + 1.
    for (int total : {EC_MAX_DUMP_DIGITS, EC_MAX_DUMP_DIGITS + 1, 3 * EC_MAX_DUMP_DIGITS}) {
        SCOPED_TRACE(total);
        const std::string text(static_cast<size_t>(total), 'f');
        // Exactly the documented room, so a write past it shows under ASan.
        auto out = std::make_unique<uint8_t[]>(EC_DUMP_BUFFER_SIZE);
        bool overflow = false;
        const int n = ECParseHexDump(out.get(), text.data(), total, &overflow);
        EXPECT_EQ(overflow, total > EC_MAX_DUMP_DIGITS);
        EXPECT_EQ(n, std::min(total, EC_MAX_DUMP_DIGITS + 1));
    }
}

// The same limit reached through ECPrimary: two digits past it still return max + 1, and exactly
// one file-error note is posted.
TEST(HexDumpParse, InstanceReportsTooManyBlocks)
{
    ECPrimary primary(0, &FileTestRegistry());
    Recorder rec;
    rec.Attach(&primary);
    const std::string text(EC_MAX_DUMP_DIGITS + 2, '1');
    auto out = std::make_unique<uint8_t[]>(EC_DUMP_BUFFER_SIZE);
    EXPECT_EQ(primary.ParseHexDump(out.get(), text.data(), static_cast<int>(text.size())),
              EC_MAX_DUMP_DIGITS + 1);
    EXPECT_EQ(rec.notes, std::vector<Note>{Msg(ECN_MSG_FILE_ERROR, L"More than 255 blocks.")});
}

TEST(BlockFileKind, FollowsTheExtensionOfTheFileName)
{
    // Only the extension decides, in any letter case. A ".bin" inside a folder name does not
    // count, no extension means a hex dump, and any other extension is an unknown dump.
    const struct {
        const char *name;
        ECBlockFileKind kind;
    } cases[] = {
        {"/tmp/a.bin", ECBlockFileKind::Raw},
        {"A.BiN", ECBlockFileKind::Raw},
        {"x.ecd", ECBlockFileKind::HexDump},
        {"x.ECD", ECBlockFileKind::HexDump},
        {"/tmp/dir.bin/dump", ECBlockFileKind::HexDump},
        {"dump", ECBlockFileKind::HexDump},
        {"x.bin.txt", ECBlockFileKind::UnknownDump},
        {"x.binary", ECBlockFileKind::UnknownDump},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ECBlockFileKindOf(c.name), c.kind) << c.name;
}

// Each test gets a fresh temporary directory and an ECPrimary whose notes the Recorder collects;
// if the directory is invalid, SetUp aborts the test.
class BlockFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        primary = std::make_unique<ECPrimary>(0, &FileTestRegistry());
        rec.Attach(primary.get());
    }
    QString Path(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    std::unique_ptr<ECPrimary> primary;
    Recorder rec;
};

// The exact text the writer must produce. It has a header comment, then for each block a ";<index>
// - <name>:" line and sixteen "$<offset> - " rows of eight lowercase bytes in two groups of four,
// CRLF line ends throughout, and a closing comment.
const char kTwoBlockDump[] =
    ";Created with Korvane EDID Editor library\r\n"
    "\r\n;0 - Base:\r\n"
    "$00 - 00 ff ff ff  ff ff ff 00\r\n"
    "$08 - 38 3f 46 4d  54 5b 62 69\r\n"
    "$10 - 70 77 7e 85  8c 93 9a a1\r\n"
    "$18 - a8 af b6 bd  c4 cb d2 d9\r\n"
    "$20 - e0 e7 ee f5  fc 03 0a 11\r\n"
    "$28 - 18 1f 26 2d  34 3b 42 49\r\n"
    "$30 - 50 57 5e 65  6c 73 7a 81\r\n"
    "$38 - 88 8f 96 9d  a4 ab b2 b9\r\n"
    "$40 - c0 c7 ce d5  dc e3 ea f1\r\n"
    "$48 - f8 ff 06 0d  14 1b 22 29\r\n"
    "$50 - 30 37 3e 45  4c 53 5a 61\r\n"
    "$58 - 68 6f 76 7d  84 8b 92 99\r\n"
    "$60 - a0 a7 ae b5  bc c3 ca d1\r\n"
    "$68 - d8 df e6 ed  f4 fb 02 09\r\n"
    "$70 - 10 17 1e 25  2c 33 3a 41\r\n"
    "$78 - 48 4f 56 5d  64 6b 72 03\r\n"
    "\r\n;1 - Extension:\r\n"
    "$00 - 02 0a 11 18  1f 26 2d 34\r\n"
    "$08 - 3b 42 49 50  57 5e 65 6c\r\n"
    "$10 - 73 7a 81 88  8f 96 9d a4\r\n"
    "$18 - ab b2 b9 c0  c7 ce d5 dc\r\n"
    "$20 - e3 ea f1 f8  ff 06 0d 14\r\n"
    "$28 - 1b 22 29 30  37 3e 45 4c\r\n"
    "$30 - 53 5a 61 68  6f 76 7d 84\r\n"
    "$38 - 8b 92 99 a0  a7 ae b5 bc\r\n"
    "$40 - c3 ca d1 d8  df e6 ed f4\r\n"
    "$48 - fb 02 09 10  17 1e 25 2c\r\n"
    "$50 - 33 3a 41 48  4f 56 5d 64\r\n"
    "$58 - 6b 72 79 80  87 8e 95 9c\r\n"
    "$60 - a3 aa b1 b8  bf c6 cd d4\r\n"
    "$68 - db e2 e9 f0  f7 fe 05 0c\r\n"
    "$70 - 13 1a 21 28  2f 36 3d 44\r\n"
    "$78 - 4b 52 59 60  67 6e 75 bd\r\n"
    "\r\n;End of file\r\n";

TEST_F(BlockFiles, HexDumpHasTheExactLayoutAndReadsBack)
{
    std::vector<uint8_t> base = BaseBlock();
    // Corrupting byte 127 before adding shows that the dump prints the stored, corrected checksum
    // and does not echo the input.
    base[127] ^= 0x5A; // stored with the right checksum
    ASSERT_EQ(EC_AddBlock(primary.get(), base.data(), 128), 0);
    ASSERT_EQ(EC_AddBlock(primary.get(), TaggedBlock(0x02, 3).data(), 128), 1);

    // The in-memory writer and the file written by SaveBlocks must both equal the literal byte for
    // byte. Loading that file must then give the same blocks back without any note.
    EXPECT_EQ(ECWriteHexDump(*primary->Collection), kTwoBlockDump);
    ASSERT_TRUE(primary->SaveBlocks(Path("two.ecd")));
    EXPECT_EQ(ReadFile(Path("two.ecd")).toStdString(), kTwoBlockDump);

    ECPrimary back(0, &FileTestRegistry());
    ASSERT_TRUE(back.LoadBlocks(Path("two.ecd")));
    EXPECT_EQ(BlocksOf(&back), BlocksOf(primary.get()));
    EXPECT_TRUE(rec.notes.empty());
}

TEST_F(BlockFiles, EmptyCollectionSavesHeaderAndTrailerOnly)
{
    EXPECT_EQ(ECWriteHexDump(*primary->Collection),
              ";Created with Korvane EDID Editor library\r\n\r\n;End of file\r\n");
    // With no blocks, the raw layout is an empty byte string.
    EXPECT_TRUE(ECWriteRawBlocks(*primary->Collection).empty());
}

TEST_F(BlockFiles, SaveChoosesTheLayoutByExtension)
{
    EC_AddBlock(primary.get(), BaseBlock().data(), 128);
    EC_AddBlock(primary.get(), TaggedBlock(0x70).data(), 128);
    const QByteArray raw = Joined(BlocksOf(primary.get()));
    // An existing, longer file is replaced entirely.
    WriteFile(Path("a.BIN"), QByteArray(1000, 'x'));
    ASSERT_TRUE(primary->SaveBlocks(Path("a.BIN")));
    EXPECT_EQ(ReadFile(Path("a.BIN")), raw);
    // Any extension other than .bin, and no extension at all, is written as the hex dump.
    for (const char *name : {"b.txt", "c"}) {
        ASSERT_TRUE(primary->SaveBlocks(Path(name)));
        EXPECT_EQ(ReadFile(Path(name)).toStdString(), ECWriteHexDump(*primary->Collection)) << name;
    }
    EXPECT_TRUE(rec.notes.empty());
}

TEST_F(BlockFiles, SaveThatCannotCreateTheFileIsReported)
{
    EC_AddBlock(primary.get(), BaseBlock().data(), 128);
    // A path inside a missing folder and a path that is itself a folder each fail with the same
    // note.
    EXPECT_FALSE(primary->SaveBlocks(Path("missing/dir/x.ecd")));
    EXPECT_FALSE(primary->SaveBlocks(dir.path())); // a folder
    EXPECT_EQ(rec.notes, (std::vector<Note>{Msg(ECN_MSG_FILE_ERROR, L"Unable to create save file"),
                                            Msg(ECN_MSG_FILE_ERROR, L"Unable to create save file")}));
}

// The message names the system's reason, whatever the kind of file.
TEST_F(BlockFiles, FileThatCannotBeOpenedIsReportedWithItsReason)
{
    EC_AddBlock(primary.get(), BaseBlock().data(), 128);
    // An empty regular file used as a folder component produces the "Not a directory" case below.
    // The reason texts are the system's messages for those errors.
    WriteFile(Path("plain.ecd"), "");
    const struct {
        QString path;
        std::wstring note;
    } cases[] = {
        {Path("none.ecd"), L"Failed to open file: No such file or directory"},
        {Path("none.bin"), L"Failed to open file: No such file or directory"},
        {Path("plain.ecd/x.ecd"), L"Failed to open file: Not a directory"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        rec.notes.clear();
        EXPECT_FALSE(primary->LoadBlocks(c.path));
        EXPECT_EQ(rec.notes, (std::vector<Note>{Msg(ECN_MSG_FILE_ERROR, c.note)}));
        // A failed load leaves the one block added before.
        EXPECT_EQ(BlocksOf(primary.get()).size(), 1u);
    }
}

// A device, a fifo or an endless stream is never read; a dump is read only
// up to its size limit. Each refusal leaves the collection as it was.
TEST_F(BlockFiles, OnlyRegularFilesOfBoundedSizeAreRead)
{
    EC_AddBlock(primary.get(), BaseBlock().data(), 128);
    // A fifo and links to /dev/zero would block or never end if read, so the loader must refuse
    // them by file type before reading.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe.ecd")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", Path("zero.ecd")));
    ASSERT_TRUE(QFile::link("/dev/zero", Path("zero.bin")));
    // Zero bytes are separators in a dump: one block, then filler up to a size.
    auto dumpOfSize = [&](const QString &name, qint64 size) {
        // The text of block 0 (everything before ";1") is written, then resized. The resize pads
        // with zero bytes, so full.ecd is exactly EC_MAX_DUMP_FILE_BYTES long and big.ecd is one
        // byte more.
        WriteFile(Path(name), QByteArray(kTwoBlockDump).left(QByteArray(kTwoBlockDump).indexOf(";1")));
        ASSERT_TRUE(QFile::resize(Path(name), size));
    };
    dumpOfSize("full.ecd", EC_MAX_DUMP_FILE_BYTES);
    dumpOfSize("big.ecd", EC_MAX_DUMP_FILE_BYTES + 1);

    const std::wstring notRegular = L"Failed to open file: Not a regular file";
    const struct {
        QString path;
        std::wstring note; // empty: loaded
    } cases[] = {
        {dir.path(), notRegular},
        {"/dev/zero", notRegular},
        {Path("pipe.ecd"), notRegular},
        {Path("zero.ecd"), notRegular},
        {Path("zero.bin"), notRegular},
        {Path("big.ecd"), L"Failed to open file: File is larger than 4194304 bytes"},
        {Path("full.ecd"), L""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        rec.notes.clear();
        // LoadBlocks returns true only for the case with no note.
        EXPECT_EQ(primary->LoadBlocks(c.path), c.note.empty());
        if (c.note.empty()) {
            EXPECT_TRUE(rec.notes.empty());
        } else {
            EXPECT_EQ(rec.notes, (std::vector<Note>{Msg(ECN_MSG_FILE_ERROR, c.note)}));
        }
        // Even after the successful load of full.ecd there is still one block, because loading
        // replaces the collection with the dump's single block.
        EXPECT_EQ(BlocksOf(primary.get()).size(), 1u);
    }

    std::vector<ECPrimary::FileProblem> boxes;
    // With FileProblemBox set, the problem goes to the box instead of a note, quoting the file
    // name and ending with a period.
    primary->FileProblemBox = [&](const ECPrimary::FileProblem &p) { boxes.push_back(p); };
    primary->LoadBlocks(Path("pipe.ecd"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].boxText, L"Failed to open file '" + Path("pipe.ecd").toStdWString() + L"': Not a regular file.");
}

TEST_F(BlockFiles, EditorGetsFileProblemsInsteadOfTheHost)
{
    std::vector<ECPrimary::FileProblem> boxes;
    primary->FileProblemBox = [&](const ECPrimary::FileProblem &p) { boxes.push_back(p); };
    // A missing file gives one error box.
    primary->LoadBlocks(Path("none.ecd"));
    WriteFile(Path("d.txt"), "");
    // An empty .txt gives two boxes in order: the unknown-extension warning, then the no-data
    // error that names the file.
    primary->LoadBlocks(Path("d.txt"));
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].severity, ECN_MSG_FILE_ERROR);
    EXPECT_EQ(boxes[0].boxText,
              L"Failed to open file '" + Path("none.ecd").toStdWString() + L"': No such file or directory.");
    EXPECT_EQ(boxes[1].severity, ECN_MSG_WARNING);
    EXPECT_EQ(boxes[1].boxText, L"Unknown file extension - Trying as hex-dump");
    EXPECT_EQ(boxes[2].severity, ECN_MSG_FILE_ERROR);
    EXPECT_EQ(boxes[2].boxText, L"No EDID data found in " + Path("d.txt").toStdWString() + L".");
    // With the box set, the host's Recorder receives nothing.
    EXPECT_TRUE(rec.notes.empty());
}

// Each byte becomes two uppercase hex digits and a space, with no addresses or line breaks, so the
// loader's handling of bare dumps is tested too.
std::string DumpOf(const QByteArray &blocks)
{
    std::string text;
    for (char c : blocks)
        text += kv::formatC("%02X ", static_cast<unsigned char>(c));
    return text;
}

// Copies the first 128 bytes of block times times; block must hold at least 128 bytes.
QByteArray Repeat(const std::vector<uint8_t> &block, int times)
{
    QByteArray out;
    for (int i = 0; i < times; ++i)
        out.append(reinterpret_cast<const char *>(block.data()), 128);
    return out;
}

TEST_F(BlockFiles, LoaderLimitsAndMalformedFiles)
{
    const std::vector<uint8_t> base = BaseBlock();
    const QByteArray baseRaw = Repeat(base, 1);
    // For 256 digits plus one, the message counts whole bytes (257 / 2 = 128), yet the odd digit
    // alone refuses the load.
    const std::wstring oddCount =
        L"Error: Loaded 128 bytes, but Loadsize must be a multiple of 128 bytes";
    auto NoData = [this](const char *name) {
        return Msg(ECN_MSG_FILE_ERROR, L"No EDID data found in " + Path(name).toStdWString() + L".");
    };
    const struct {
        const char *name;
        QByteArray content;
        std::vector<Note> notes;
        int blocks; // -1: the collection is unchanged
    } cases[] = {
        {"full.bin", Repeat(base, 256), {}, 256},
        {"over.bin",
         Repeat(base, 257),
         {Msg(ECN_MSG_FILE_ERROR, L"Too many blocks - E-EDID Can contain a maximum of 255 blocks!")},
         -1},
        {"short.bin",
         baseRaw.left(100),
         {Msg(ECN_MSG_FILE_ERROR,
              L"Error: Loaded 100 bytes, but Loadsize must be a multiple of 128 bytes")},
         -1},
        {"full.ecd", QByteArray::fromStdString(DumpOf(Repeat(base, 256))), {}, 256},
        {"over.ecd",
         QByteArray::fromStdString(DumpOf(Repeat(base, 257))),
         {Msg(ECN_MSG_FILE_ERROR, L"More than 255 blocks."),
          Msg(ECN_MSG_FILE_ERROR,
              L"Error: Loaded 32768 bytes, but Loadsize must be a multiple of 128 bytes")},
         -1},
        {"odd.ecd",
         QByteArray::fromStdString(DumpOf(baseRaw) + "1"),
         {Msg(ECN_MSG_FILE_ERROR, oddCount)},
         -1},
        // "e" and "d" of the junk are digits: 129 bytes.
        {"junk.ecd",
         "Hello, world!\n" + QByteArray::fromStdString(DumpOf(baseRaw)),
         {Msg(ECN_MSG_FILE_ERROR,
              L"Error: Loaded 129 bytes, but Loadsize must be a multiple of 128 bytes")},
         -1},
        {"noext", QByteArray::fromStdString(DumpOf(baseRaw)), {}, 1},
        {"dump.txt",
         QByteArray::fromStdString(DumpOf(baseRaw)),
         {Msg(ECN_MSG_WARNING, L"Unknown file extension - Trying as hex-dump")},
         1},
        // Nothing to take: the collection stays as it was.
        {"empty.ecd", "; nothing here\r\n", {NoData("empty.ecd")}, -1},
        {"letters.ecd", "Quiz: why?\r\n", {NoData("letters.ecd")}, -1},
        {"empty.bin", "", {NoData("empty.bin")}, -1},
        {"zeros.bin", QByteArray(256, '\0'), {NoData("zeros.bin")}, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh primary per case, so notes and blocks from earlier cases cannot leak into this
        // one.
        ECPrimary p(0, &FileTestRegistry());
        Recorder r;
        r.Attach(&p);
        // This block is added first, so a refused load must leave exactly it, and a successful one
        // must replace it.
        const std::vector<uint8_t> before = TaggedBlock(0xF0);
        ASSERT_EQ(p.AddBlock(before.data(), 128), 0);
        WriteFile(Path(c.name), c.content);
        EXPECT_EQ(p.LoadBlocks(Path(c.name)), c.blocks >= 0);
        EXPECT_EQ(r.notes, c.notes);
        const auto blocks = BlocksOf(&p);
        if (c.blocks < 0) {
            EXPECT_EQ(blocks, std::vector<std::vector<uint8_t>>{before});
        } else {
            EXPECT_EQ(blocks.size(), static_cast<size_t>(c.blocks));
            for (const auto &b : blocks)
                EXPECT_EQ(b, base);
        }

        // The same contents from memory load alike (a raw one is read in
        // place, a dump into room for its own length); only the text for
        // no data names no file.
        ECPrimary m(0, &FileTestRegistry());
        Recorder mr;
        mr.Attach(&m);
        ASSERT_EQ(m.AddBlock(before.data(), 128), 0);
        EXPECT_EQ(m.LoadBlockData(c.content.constData(), static_cast<size_t>(c.content.size()),
                                  ECBlockFileKindOf(c.name)),
                  c.blocks >= 0);
        // A memory load has no file name, so the no-data notes are rewritten to the nameless text
        // before comparing; every other note must match the file load.
        std::vector<Note> notes = c.notes;
        for (Note &n : notes)
            if (n.text.starts_with(L"No EDID data found in "))
                n = Msg(ECN_MSG_FILE_ERROR, L"No EDID data found.");
        EXPECT_EQ(mr.notes, notes);
        // The blocks must equal the result of the file load, whatever that was.
        EXPECT_EQ(BlocksOf(&m), blocks);
    }
}

TEST_F(BlockFiles, RefusedPiecesAreSkippedInOrder)
{
    const std::vector<uint8_t> a = BaseBlock(1), b = TaggedBlock(0x02, 2);
    // Four pieces in a row: a base block, an all-zero block, a block with an unrecognised tag, and
    // a second tagged block.
    QByteArray content = Repeat(a, 1);
    content += QByteArray(128, '\0');         // all zero
    content += Repeat(TaggedBlock(0x10), 1);  // not recognised
    content += Repeat(b, 1);
    WriteFile(Path("mixed.bin"), content);
    ASSERT_TRUE(primary->LoadBlocks(Path("mixed.bin")));
    // The zero and unrecognised pieces are skipped without any note, and the accepted ones keep
    // their order in the file.
    EXPECT_EQ(BlocksOf(primary.get()), (std::vector<std::vector<uint8_t>>{a, b}));
    EXPECT_TRUE(rec.notes.empty());

    // The same from memory, as a hex dump.
    ECPrimary fromMemory(0, &FileTestRegistry());
    // The same bytes as a bare hex dump, loaded from memory, must skip the same pieces.
    const std::string dump = DumpOf(content);
    ASSERT_TRUE(fromMemory.LoadBlockData(dump.data(), dump.size(), ECBlockFileKind::HexDump));
    EXPECT_EQ(BlocksOf(&fromMemory), (std::vector<std::vector<uint8_t>>{a, b}));
}

} // namespace
