/*
 * Tests IntelHexDecoder on text built with hextext and on files. It checks which segments and
 * bytes the decoder yields, which malformed texts it rejects and with which message, how the
 * segment accessors treat indices and positions out of range, and which paths it refuses. Segments
 * flattens a decoder into a vector, so a whole result compares in one EXPECT_EQ, and PrintTo keeps
 * failure output short. Each case table runs under SCOPED_TRACE, so a failure names its case.
 */
#include "link/intel_hex_decoder.h"
#include "link/tests/hex_text.h"

#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Short aliases keep the case tables readable.
const auto Rec = &hextext::Record;
const auto Seg = &hextext::SegmentRecord;
const std::string &Eof = hextext::EndRecord;

// One decoded segment's address and bytes; the defaulted == lets whole vectors compare.
struct Segment {
    int Address;
    std::vector<uint8_t> Bytes;
    bool operator==(const Segment &) const = default;
};

std::vector<Segment> Segments(const IntelHexDecoder &hex)
{
    std::vector<Segment> out;
    for (int i = 0; i < hex.GetSegmentCount(); ++i) {
        // Copied byte by byte through GetSegmentByte, while ReadsLongSegmentsWhole checks
        // GetSegmentData.
        Segment s{hex.GetSegmentAddress(i), {}};
        for (uint32_t p = 0; p < hex.GetSegmentSize(i); ++p)
            s.Bytes.push_back(static_cast<uint8_t>(hex.GetSegmentByte(i, p)));
        out.push_back(s);
    }
    return out;
}

// GoogleTest finds this for failure output: it prints the address in hex and the byte count, not
// the bytes.
void PrintTo(const Segment &s, std::ostream *os)
{
    *os << "{0x" << std::hex << s.Address << ", " << std::dec << s.Bytes.size() << " bytes}";
}

struct GoodCase {
    const char *Name;
    std::string Text;
    std::vector<Segment> Expected;
};

} // namespace

TEST(IntelHexDecoder, ReadsSegments)
{
    // A segment's address is its base times 16 plus the offset of its first data record.
    // Seg(0x2000) with offset 0x0010 gives 0x20010, and the highest case gives 0xFFFF0 + 0xFFFE =
    // 0x10FFEE. In the empty-record case, neither empty record fixes the address or breaks
    // contiguity: 0x0008 starts the segment and 0x000A appends to it.
    const GoodCase cases[] = {
        {"three-line file", ":020000021000EC\n:0400000001020304F2\n:00000001FF", {{0x10000, {1, 2, 3, 4}}}},
        {"lower case, CR LF and CR line ends", ":020000021000ec\r\n:0400000001020304f2\r:00000001ff\r\n",
         {{0x10000, {1, 2, 3, 4}}}},
        {"comments, blank lines and trailing characters",
         "; firmware\n\n" + Seg(0x1000) + "junk\n" + ":0400000001020304F2  trailing\n\n" + Eof,
         {{0x10000, {1, 2, 3, 4}}}},
        {"first load offset moves the address, contiguous records append",
         Seg(0x2000) + Rec(0, 0x0010, {1, 2}) + Rec(0, 0x0012, {3}) + Rec(0, 0x0013, {4, 5}) + Eof,
         {{0x20010, {1, 2, 3, 4, 5}}}},
        {"a gap in load offsets starts a new segment",
         Seg(0x1000) + Rec(0, 0x0000, {1, 2}) + Rec(0, 0x0100, {3, 4}) + Eof,
         {{0x10000, {1, 2}}, {0x10100, {3, 4}}}},
        {"a load offset going back starts a new segment",
         Seg(0x1000) + Rec(0, 0x0010, {1, 2}) + Rec(0, 0x0000, {3}) + Eof,
         {{0x10010, {1, 2}}, {0x10000, {3}}}},
        {"each segment record opens a segment; empty ones are dropped",
         Seg(0x1000) + Seg(0x2000) + Rec(0, 0, {7}) + Seg(0x3000) + Rec(0, 4, {8, 9}) + Seg(0x4000) + Eof,
         {{0x20000, {7}}, {0x30004, {8, 9}}}},
        {"records after the end record are not read",
         Seg(0x1000) + Rec(0, 0, {1}) + Eof + Rec(0, 1, {2}) + Seg(0x5000) + Rec(0, 0, {3}),
         {{0x10000, {1}}}},
        {"no end record", Seg(0x1000) + Rec(0, 0, {1, 2}), {{0x10000, {1, 2}}}},
        {"other record types are skipped and do not break the segment",
         Seg(0x1000) + Rec(0, 0, {1, 2}) + Rec(0x03, 0, {0, 0, 0, 0}) + Rec(0x04, 0, {0, 1}) +
             Rec(0x05, 0, {0, 0, 0, 0}) + Rec(0x07, 0, {}) + Rec(0, 2, {3, 4}) + Eof,
         {{0x10000, {1, 2, 3, 4}}}},
        {"an empty data record adds nothing and moves nothing",
         Seg(0x1000) + Rec(0, 0x0040, {}) + Rec(0, 0x0008, {1, 2}) + Rec(0, 0x0500, {}) + Rec(0, 0x000A, {3}) + Eof,
         {{0x10008, {1, 2, 3}}}},
        {"segment record followed only by the end record", Seg(0x1000) + Eof, {}},
        {"highest segment and offset", Seg(0xFFFF) + Rec(0, 0xFFFE, {0xAA, 0xBB}) + Eof, {{0x10FFEE, {0xAA, 0xBB}}}},
    };
    for (const GoodCase &c : cases) {
        SCOPED_TRACE(c.Name);
        IntelHexDecoder hex(std::string_view(c.Text));
        EXPECT_EQ(Segments(hex), c.Expected);
        // The total must equal the sum of the expected segments, so dropped empty segments count
        // for nothing.
        int total = 0;
        for (const Segment &s : c.Expected)
            total += static_cast<int>(s.Bytes.size());
        EXPECT_EQ(hex.GetTotalSize(), total);
    }
}

TEST(IntelHexDecoder, ReadsLongSegmentsWhole)
{
    // Many full records, as a real firmware file has them.
    std::string text = Seg(0x1000);
    std::vector<uint8_t> expected;
    // 100 records of 16 bytes at offsets 0, 16 and so on up to 1584 leave no gap, so all 1600
    // bytes must land in one segment.
    for (int r = 0; r < 100; ++r) {
        std::vector<uint8_t> data(16);
        for (int i = 0; i < 16; ++i)
            data[i] = static_cast<uint8_t>(r * 16 + i * 3);
        text += Rec(0, static_cast<uint16_t>(r * 16), data);
        expected.insert(expected.end(), data.begin(), data.end());
    }
    IntelHexDecoder hex(std::string_view(text + Eof));
    ASSERT_EQ(hex.GetSegmentCount(), 1);
    auto data = hex.GetSegmentData(0);
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), expected);
}

TEST(IntelHexDecoder, RejectsMalformedText)
{
    const std::string good = Rec(0, 0, {1, 2, 3, 4});
    // Line numbers in messages count from zero and include comment and blank lines, so the bad
    // record in the first case, the third line, is #2.
    const struct {
        const char *Name;
        std::string Text;
        std::string Message;
    } cases[] = {
        {"wrong checksum on the third line", Seg(0x1000) + "; note\n" + ":0400000001020304F3\n" + Eof,
         "Record checksum check failed on line #2"},
        {"character that is not a hex digit", Seg(0x1000) + ":04000000010G0304F2\n" + Eof,
         "Record checksum check failed on line #1"},
        {"line cut inside a digit pair", Seg(0x1000) + ":0400000001020304F\n" + Eof,
         "Record checksum check failed on line #1"},
        {"count larger than the data", Seg(0x1000) + ":0500000001020304F1\n" + Eof,
         "Record checksum check failed on line #1"},
        {"colon alone", Seg(0x1000) + ":\n" + Eof, "Record checksum check failed on line #1"},
        {"count not hex", Seg(0x1000) + ":zz\n" + Eof, "Record checksum check failed on line #1"},
        {"bad record after the end record", Seg(0x1000) + good + Eof + ":00000001FE\n",
         "Record checksum check failed on line #3"},
        {"the last of two bad lines is reported", ":00000001FE\n" + Seg(0x1000) + ":0000000100\n",
         "Record checksum check failed on line #2"},
        {"empty text", "", "File does not contain IntelHex records"},
        {"no record lines", "hello\r\n\r\n; 020000021000EC\n", "File does not contain IntelHex records"},
        {"data before any segment record", good + Seg(0x1000) + Eof, "Data record without segment"},
        {"empty data record before any segment record", Rec(0, 0, {}) + Eof, "Data record without segment"},
        {"extended linear addressing only", Rec(0x04, 0, {0, 1}) + good + Eof, "Data record without segment"},
        {"segment record with one byte", Seg(0x1000) + good + Rec(0x02, 0, {0x10}) + Eof,
         "Segment address record without 2 data bytes on line #2"},
        {"segment record with three bytes", Rec(0x02, 0, {0x10, 0, 0}) + good + Eof,
         "Segment address record without 2 data bytes on line #0"},
    };
    // Every bad record, including a non-hex digit, a cut pair or a count past the data, is
    // reported as a checksum failure. Lines after the end record are still checked, and when
    // several lines fail, the last one is named.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            // Construction alone must throw; reaching the next line fails the case.
            IntelHexDecoder hex(std::string_view(c.Text));
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error &e) {
            EXPECT_EQ(std::string(e.what()), c.Message);
        }
    }
}

TEST(IntelHexDecoder, SegmentAccessIsBounded)
{
    // The one segment holds 4 bytes, so position 3 is the last valid one.
    IntelHexDecoder hex(":020000021000EC\n:0400000001020304F2\n:00000001FF\n");
    EXPECT_EQ(hex.GetSegmentByte(0, 3), 4);
    // Every position from 4 up throws, including 0xFFFFFFFF, which must not wrap round to a valid
    // position.
    for (uint32_t position : {4u, 5u, 0xFFFFFFFFu}) {
        try {
            hex.GetSegmentByte(0, position);
            ADD_FAILURE() << "no exception at " << position;
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), "Read past buffer end");
        }
    }
    // An index outside the segments yields zero and an empty span instead of throwing.
    for (int index : {-1, 1, 1000}) {
        EXPECT_EQ(hex.GetSegmentAddress(index), 0);
        EXPECT_EQ(hex.GetSegmentSize(index), 0u);
        EXPECT_EQ(hex.GetSegmentByte(index, 0), 0);
        EXPECT_TRUE(hex.GetSegmentData(index).empty());
    }
}

TEST(IntelHexDecoder, ReadsFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path folder = dir.path().toStdString();
    {
        // Written with CR LF line ends; the inner block closes the stream before the file is
        // decoded.
        std::ofstream(folder / "fw.hex", std::ios::binary) << ":020000021000EC\r\n:0400000001020304F2\r\n:00000001FF\r\n";
    }
    IntelHexDecoder hex(folder / "fw.hex");
    EXPECT_EQ(Segments(hex), (std::vector<Segment>{{0x10000, {1, 2, 3, 4}}}));

    // What a file dialog can reach besides firmware files: nothing is read
    // from these, and the device or stream is never opened.
    ASSERT_EQ(::mkfifo((folder / "pipe.hex").c_str(), 0600), 0);
    // The link to /dev/zero must be refused with the same message as the device itself.
    std::filesystem::create_symlink("/dev/zero", folder / "zero.hex");
    // One byte over the limit (16777216 + 1), grown by truncate without writing any data.
    ASSERT_EQ(::truncate((folder / "fw.hex").c_str(), (16 << 20) + 1), 0); // sparse
    const struct {
        std::filesystem::path Path;
        const char *Message;
    } failures[] = {
        {folder / "missing.hex", "No such file or directory"},
        {folder, "Not a regular file"},
        {"/dev/zero", "Not a regular file"},
        {folder / "pipe.hex", "Not a regular file"},
        {folder / "zero.hex", "Not a regular file"},
        {folder / "fw.hex", "File is larger than 16777216 bytes"},
    };
    // Each path must throw at construction with exactly the listed text; the missing file reports
    // the system's text for a path that does not exist.
    for (const auto &f : failures) {
        try {
            IntelHexDecoder bad(f.Path);
            ADD_FAILURE() << "no exception for " << f.Path;
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), f.Message);
        }
    }
}
