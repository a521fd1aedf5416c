// The extended-tag blocks of the corpus against the reference decoder:
// video capability, colorimetry, the vendor-specific identifiers and the
// raw blocks; and the display-device block, which the corpus lacks,
// through synthetic blocks. Differences the codec's definition explains
// are counted and printed.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "cea_test_support.h"
#include "edid_bytes.h"
#include "platform/c_format.h"
#include "platform/cp1252_wide.h"

using namespace base_block_test;
using namespace cea_test;

namespace {

// The reference's words for the codec's choices.
const std::map<std::string, std::string> kScan = {
    {"No Data", "No Data"},
    {"Always Overscanned", "Always Overscanned"},
    {"Always Underscanned", "Always Underscanned"},
    {"Supports both over- and underscan", "Over- and Underscan supported"},
};
// Reference flag names mapped to the names of the codec's colorimetry bits.
const std::map<std::string, std::wstring> kColorimetryFlags = {
    {"xvYCC601", L"SD Colorimetry [IEC 61966-2-4]"},
    {"xvYCC709", L"HD Colorimetry [IEC 61966-2-4]"},
    {"sYCC601", L"Colorimetry based on IEC 61966-2-1/Amendment 1"},
    {"opYCC601", L"Colorimetry based on IEC 61966-2-5 [33], Annex A"},
    {"opRGB", L"Colorimetry based on IEC 61966-2-5 [33]"},
};

// Codec text goes to CP1252 so it compares with the reference's narrow strings.
std::string Narrow(const std::wstring &s) { return kv::wideToCp1252(s); }

class ExtendedCompare : public CorpusComparer {
public:
    using CorpusComparer::CorpusComparer;

    void Block(Collection &c, int block, const RefCtaBlock &ref)
    {
        // Only extended-tag blocks whose extended tag agrees with the reference are examined; the
        // rest are skipped here.
        ForEachDataBlock(c, block, ref, [this](ECEntry *type, const RefDataBlock &r) {
            if (r.tag != 7 || type->Data[1] != r.extendedTag)
                return;
            switch (type->Data[1]) {
            case 0: VideoCapability(type, r); break;
            case 1:
            case 17: VendorSpecific(type, r); break;
            case 5: Colorimetry(type, r); break;
            case 2: break; // none in the corpus; the synthetic test below
            default: Raw(type, r); break;
            }
        });
    }

private:

    // The reference's "Key: value" lines of a block.
    static std::map<std::string, std::string> Values(const RefDataBlock &r)
    {
        // Keeps lines indented four spaces that hold ": ", e.g. "    RGB quantization: Selectable"
        // gives key "RGB quantization". A repeated key keeps the last value.
        std::map<std::string, std::string> out;
        for (const std::string &line : r.lines) {
            const size_t colon = line.find(": ");
            if (colon != std::string::npos && line.rfind("    ", 0) == 0)
                out[line.substr(4, colon - 4)] = line.substr(colon + 2);
        }
        return out;
    }

    void VideoCapability(ECEntry *type, const RefDataBlock &r)
    {
        auto values = Values(r);
        // operator[] yields an empty string for a key the reference does not show.
        const std::string qy = values["YCbCr quantization"], qs = values["RGB quantization"];
        // Any reference value starting with "Selectable" counts as just "Selectable", the codec's
        // word.
        Same("QY", Narrow(type->GetChild(0)->FormatChoice()), qy.rfind("Selectable", 0) == 0 ? "Selectable" : qy);
        Same("QS", Narrow(type->GetChild(1)->FormatChoice()), qs.rfind("Selectable", 0) == 0 ? "Selectable" : qs);
        const char *names[3] = {"PT", "IT", "CE"};
        // Children 2, 3 and 4 hold the PT, IT and CE scan choices, in that order.
        for (int k = 0; k < 3; ++k) {
            const std::string theirs = values[std::string(names[k]) + " scan behavior"];
            const std::string ours = Narrow(type->GetChild(2 + k)->FormatChoice());
            if (theirs.find("not supported") != std::string::npos && ours == "No Data") {
                explained_.Add("\"No Data\" where the reference says the video formats are \"not supported\" "
                               "(IT and CE code 0)");
                continue;
            }
            // A reference phrase missing from kScan is compared as it stands.
            const auto it = kScan.find(theirs);
            Same(std::string(names[k]), ours, it == kScan.end() ? theirs : it->second);
        }
    }

    void VendorSpecific(ECEntry *type, const RefDataBlock &r)
    {
        // Child 0 holds the identifier, compared as an integer with the reference's.
        Same("identifier", type->GetChild(0)->GetValue().Int, r.oui);
        // The reference decodes the payloads of the vendors it knows; the
        // codec shows every payload byte, L - 4 of them.
        ECEntry *size = type->GetChild(1);
        // Child 1's value counts four bytes more than the payload and is clamped at 0, e.g. 7
        // expects 3 payload children.
        Same("payload bytes", size->ChildCount(), std::max(0, size->GetValue().Int - 4));
    }

    void Colorimetry(ECEntry *type, const RefDataBlock &r)
    {
        std::set<std::string> ours, theirs;
        for (int i = 0; i < type->ChildCount(); ++i) {
            ECEntry *bit = type->GetChild(i);
            // Only bit-kind children that are set go into the codec's set, by name.
            if (bit->GetKind() == ECT_BIT && bit->GetValue().IsTrue())
                ours.insert(Narrow(bit->GetName()));
        }
        static const std::regex profile(R"(MD(\d))");
        bool later = false;
        for (const std::string &line : r.lines) {
            const std::string flag = line.substr(4);
            std::smatch m;
            // Known flags map to the codec's names, and MDn becomes "Metadata profile (n)".
            // Anything else is counted as explained and expects the reserved bits to read "Bad".
            if (kColorimetryFlags.count(flag))
                theirs.insert(Narrow(kColorimetryFlags.at(flag)));
            else if (std::regex_search(flag, m, profile))
                theirs.insert("Metadata profile (" + m[1].str() + ")");
            else {
                explained_.Add("colorimetry bits of later revisions (" + flag +
                               ") are reserved bits for the codec");
                later = true;
            }
        }
        // Both sets are printed in sorted order, so the order of the reference's lines does not
        // matter.
        Same("colorimetry", ::testing::PrintToString(ours), ::testing::PrintToString(theirs));
        Same("reserved bits", Narrow(type->GetChild(9)->FormatChoice()), later ? "Bad" : "Good");
    }

    void Raw(ECEntry *type, const RefDataBlock &r)
    {
        ECEntry *size = type->GetChild(0);
        // The reference decodes this block rather than listing it as unknown, so the raw bytes are
        // not compared.
        if (r.name.rfind("Unknown", 0) != 0) {
            explained_.Add("V3 only: extended tag " + std::to_string(r.extendedTag) +
                           " is shown as raw bytes; the reference decodes it (" + r.name + ")");
            return;
        }
        static const std::regex length(R"(length (\d+)\))");
        std::smatch m;
        // The size is compared only when the reference name carries "length N)".
        if (std::regex_search(r.name, m, length))
            Same("size", size->GetValue().Int, std::stoi(m[1]));
        // Both sides as byte values in order: the reference's hex dump against the codec's
        // children under the size node.
        const std::vector<int> theirs = HexLines(r.lines);
        std::vector<int> ours;
        for (int i = 0; i < size->ChildCount(); ++i)
            ours.push_back(size->GetChild(i)->GetValue().Int);
        Same("bytes", ::testing::PrintToString(ours), ::testing::PrintToString(theirs));
    }

};

TEST(Cea861ExtendedBlocksCorpus, AgreesWithTheReferenceDecoder)
{
    ExpectCorpusAgrees<ExtendedCompare>();
}

// The display-device template and variants of it, as the codec and the
// reference show them.
TEST(Cea861ExtendedBlocksCorpus, DisplayDeviceAgreesWithTheReference)
{
    if (!ReferenceDecoderAvailable())
        GTEST_SKIP() << "edid-decode is not installed";
    QTemporaryDir dir;
    struct Variant {
        const char *name;
        std::vector<std::pair<size_t, uint8_t>> bytes;
    };
    const Variant variants[] = {
        {"template", {}},
        {"HDMI-A, HDCP, portrait, negative delay", {{2, 0x61}, {4, 0x01}, {12, 0x45}, {18, 0x05}}},
        {"LVDS 4 lanes, three primaries", {{2, 0x14}, {23, 0x03}, {28, 0x80}, {29, 0x40}}},
        {"clocks and resolution", {{5, 0x29}, {6, 0x10}, {7, 0x00}, {8, 0x0F}, {9, 0x70}, {10, 0x08}}},
    };
    for (const Variant &v : variants) {
        SCOPED_TRACE(v.name);
        // Each variant starts from the codec's 32-byte template and overrides single bytes by
        // offset.
        std::vector<uint8_t> vddi(CEA861::VddiBlockTemplate, CEA861::VddiBlockTemplate + 32);
        for (const auto &[at, value] : v.bytes)
            vddi[at] = value;
        auto base = SampleBlock();
        // The base block announces one extension, and its checksum is recomputed after that
        // change.
        base[126] = 1;
        base[127] = edid_bytes::Checksum(base.data());
        const auto cea = cea_test::Block({vddi});
        const std::string path = dir.filePath("vddi.bin").toStdString();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(base.data()), 128)
            .write(reinterpret_cast<const char *>(cea.data()), 128);
        const auto refs = DecodeCtaWithReference(path);
        // The file must decode to exactly one CTA block holding exactly one data block.
        ASSERT_EQ(refs.size(), 1u);
        ASSERT_EQ(refs[0].dataBlocks.size(), 1u);
        std::map<std::string, std::string> ref;
        // The same "Key: value" split as Values, without the indentation check; keys keep any
        // indentation beyond four spaces.
        for (const std::string &line : refs[0].dataBlocks[0].lines)
            if (line.find(": ") != std::string::npos)
                ref[line.substr(4, line.find(": ") - 4)] = line.substr(line.find(": ") + 2);

        Loaded l(cea);
        // Node text as the codec formats it for its kind, or "(missing)" so a comparison fails
        // with readable text.
        auto V = [&](const wchar_t *name) {
            ECEntry *n = l.Node(std::wstring(L"CEA Data block count/Data block 0 Type/") + name);
            return n ? Narrow(n->FormatByKind()) : std::string("(missing)");
        };
        // Parses the same text as an integer for the numeric comparisons.
        auto I = [&](const wchar_t *name) { return std::stoi(V(name)); };
        const std::string iface = V(L"Interface Type");
        // The reference interface line must begin with the codec's text, with "Display Port"
        // respelled as "DisplayPort".
        EXPECT_EQ(ref["Interface Type"].rfind(iface == "Display Port" ? "DisplayPort" : iface, 0), 0u)
            << iface << " / " << ref["Interface Type"];
        // Lanes are compared only when the codec shows them for this interface type.
        if (l.Node(L"CEA Data block count/Data block 0 Type/Interface Type/Lanes / Channels")) {
            EXPECT_NE(ref["Interface Type"].find(V(L"Interface Type/Lanes / Channels") + " "), std::string::npos);
        }
        EXPECT_EQ(V(L"Version"), ref["Interface Standard Version"]);
        // Only the first four characters of the codec's text must begin the reference value.
        EXPECT_EQ(ref["Content Protection Support"].find(V(L"Content protection support").substr(0, 4)), 0u);
        EXPECT_EQ(kv::formatC("%d MHz", I(L"Minimum lane/channel clock frequency")), ref["Minimum Clock Frequency"]);
        EXPECT_EQ(kv::formatC("%d MHz", I(L"Maximum lane/channel clock frequency")), ref["Maximum Clock Frequency"]);
        EXPECT_EQ(V(L"Native horizontal resolution") + "x" + V(L"Native Vertical resolution"),
                  ref["Device Native Pixel Format"]);
        EXPECT_EQ(V(L"Aspect Ratio"), ref["Aspect Ratio"] + ":1");
        EXPECT_EQ(V(L"Default orientation"), ref["Default Orientation"]);
        EXPECT_EQ(V(L"Horizontal pixel pitch") + " x " + V(L"Vertical pixel pitch") + " mm",
                  ref["Horizontal and vertical dot/pixel pitch"]);
        EXPECT_EQ(kv::formatC("%d ms", I(L"Audio delay")), ref["Audio Delay"]);
        EXPECT_EQ(V(L"Native framerate") + " fps +/- " + V(L"Framerate deviation") + " fps", ref["Frame Rate Range"]);
        // The reference shows the colour depths one higher.
        EXPECT_EQ(kv::formatC("%d @ interface, %d @ display", I(L"Interface colordepth") + 1,
                              I(L"Display colordepth") + 1),
                  ref["Color Bit Depth"]);
        EXPECT_EQ(V(L"Horizontal overscan") + "% x " + V(L"Vertical overscan") + "%", ref["Overscan"]);
        const std::string response = V(L"Response time direction") == "White to black" ? "White -> Black"
                                                                                        : "Black -> White";
        EXPECT_EQ(V(L"Response time") + " ms", ref["Response Time " + response]);
        // Primaries: three decimals here, four there.
        ECEntry *count = l.Node(L"CEA Data block count/Data block 0 Type/Number of additional primary colors");
        // Additional primaries are numbered from 4, as many as the count node says.
        for (int p = 4; p < 4 + count->GetValue().Int; ++p) {
            double x = 0, y = 0;
            // The key keeps two leading spaces because these lines sit deeper than the rest.
            ASSERT_EQ(std::sscanf(ref["  Primary " + std::to_string(p)].c_str(), "%lf, %lf", &x, &y), 2) << p;
            const std::wstring name = L"Number of additional primary colors/Primary color " + std::to_wstring(p);
            // 0.0006 covers rounding to three decimals against four, e.g. 0.640 against 0.6404.
            EXPECT_NEAR(std::stod(V((name + L", X coordinate").c_str())), x, 0.0006);
            EXPECT_NEAR(std::stod(V((name + L", Y coordinate").c_str())), y, 0.0006);
        }
    }
}

} // namespace
