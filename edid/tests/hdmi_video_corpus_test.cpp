// The HDMI video parts of the corpus against the reference decoder's
// "Extended HDMI video details": 3D present, image size, the HDMI VICs
// (number and name), the 3D formats of 3D_Structure_ALL, the VICs the
// 3D mask selects and the 3D entries with their capabilities. Differences
// the codec's definition explains are counted and printed.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "cea_test_support.h"
#include "platform/c_format.h"
#include "platform/cp1252_wide.h"

using namespace base_block_test;
using namespace cea_test;

namespace {

// The codec's wide texts are turned into narrow Windows-1252 strings so they can be compared with
// the reference's lines.
std::string Narrow(const std::wstring &s) { return kv::wideToCp1252(s); }

// What the reference shows of one HDMI video part.
struct RefVideo {
    // found is set only once the "Extended HDMI video details:" header line has been seen. Nothing
    // before it is read.
    bool found = false;
    bool present3d = false;
    int multi = 0; // 1: all VICs 3D-capable, 2: mask present
    std::string imageSize;
    std::vector<int> hdmiVics;
    std::vector<std::string> hdmiVicModes; // "3840x2160 16:9"
    std::set<std::string> formats;
    std::vector<int> maskVics;
    std::vector<std::pair<int, std::string>> entries; // VIC, capability
};

// After the header, lines indented six spaces are headings or flags, and lines indented eight
// spaces are items under the last heading, which is kept in list. The heading decides which
// pattern reads an item: HDMI VIC numbers and modes, unknown VICs as "?", mask VICs, or 3D entries
// with the text in their last parentheses.
RefVideo ParseReference(const RefDataBlock &r)
{
    static const std::regex hdmiVic(R"(^HDMI VIC (\d+): +(\d+x\d+) +[0-9.]+ Hz +(\d+:\d+))");
    static const std::regex unknownVic(R"(^Unknown \(HDMI VIC (\d+)\))");
    // The optional group captures the text in the last parentheses. A line without parentheses
    // gives an empty capability.
    static const std::regex vic(R"(^VIC +(\d+):.*?(?:\((.*)\))?$)");
    RefVideo out;
    std::string list;
    for (const std::string &line : r.lines) {
        if (line == "    Extended HDMI video details:") {
            out.found = true;
            continue;
        }
        if (!out.found || line.rfind("      ", 0) != 0)
            continue;
        const bool item = line.rfind("        ", 0) == 0;
        const std::string text = line.substr(line.find_first_not_of(' '));
        std::smatch m;
        if (!item) {
            list = text;
            if (text == "3D present")
                out.present3d = true;
            else if (text == "All advertised VICs are 3D-capable")
                out.multi = 1;
            else if (text == "3D-capable-VIC mask present")
                out.multi = 2;
            else if (text.rfind("Base EDID image size is ", 0) == 0)
                out.imageSize = text.substr(24);
            else if (text.rfind("3D: ", 0) == 0)
                out.formats.insert(text.substr(4));
        } else if (list == "HDMI VICs:" && std::regex_search(text, m, hdmiVic)) {
            out.hdmiVics.push_back(std::stoi(m[1]));
            out.hdmiVicModes.push_back(m[2].str() + " " + m[3].str());
        } else if (list == "HDMI VICs:" && std::regex_search(text, m, unknownVic)) {
            out.hdmiVics.push_back(std::stoi(m[1]));
            out.hdmiVicModes.emplace_back("?");
        } else if (list.rfind("3D VIC indices that support", 0) == 0 && std::regex_search(text, m, vic)) {
            out.maskVics.push_back(std::stoi(m[1]));
        } else if (list.rfind("3D VIC indices with specific", 0) == 0 && std::regex_search(text, m, vic)) {
            out.entries.emplace_back(std::stoi(m[1]), m[2].str());
        }
    }
    return out;
}

// The codec's lines for the reference's image-size texts.
const std::map<std::string, std::string> kImageSize = {
    {"aspect ratio", "Correct aspect, size not guaranteed"},
    {"in units of 1 cm", "Correct size rounded to nearest 1cm"},
    {"in units of 5 cm", "Correct size divided by 5 cm, rounded to nearest 5cm"},
};

// The reference's capability text of a 3D entry, from its structure line
// and (side-by-side only) its detail.
std::string Capability(const std::string &structure, int detail)
{
    // detail is -1 when the codec has no 3D_Detail_X node. Only side-by-side uses it; other
    // structures return their own lowercase names or the text unchanged.
    if (structure == "Frame Packing")
        return "frame packing";
    if (structure == "Top-and-Bottom")
        return "top-and-bottom";
    if (structure == "Side-by-Side (Half)")
        return detail == 0 ? "side-by-side, any subsampling"
                           : detail == 1 ? "side-by-side, horizontal" : "side-by-side, detail " + std::to_string(detail);
    return structure;
}

// The VIC of a short video descriptor byte: bit 7 marks a native VIC 1-64.
int VicOf(uint8_t svd)
{
    const int low = svd & 0x7F;
    // 0x81 gives VIC 1. 0xC1 has low bits 65, outside 1 to 64, so the whole byte, 193, is the VIC.
    return (svd & 0x80) && low >= 1 && low <= 64 ? low : svd;
}

class HdmiVideoCompare : public CorpusComparer {
public:
    HdmiVideoCompare(const std::string &file, Explained &explained, std::vector<std::string> &problems, int &parts)
        : CorpusComparer(file, explained, problems), parts_(parts)
    {
    }

    // Gathers the VICs of the video data blocks first, because the 3D mask bits and 3D entries
    // index into that list in block order. It then compares the codec's HDMI video node with the
    // reference for each HDMI vendor block.
    void Block(Collection &c, int block, const RefCtaBlock &ref)
    {
        ECEntry *count = c.Node(block, L"CEA Extensions Version/CEA Data block count");
        // The VICs the 3D indexes count through, in the order of the
        // video data blocks.
        vics_.clear();
        for (int i = 0; i < count->ChildCount(); ++i) {
            const uint8_t *slot = count->GetChild(i)->Data;
            // A tag of 2 in the top three bits marks a video data block. The low five bits give
            // how many VIC bytes follow the header byte.
            if ((slot[0] >> 5) == 2)
                for (int k = 1; k <= (slot[0] & 0x1F); ++k)
                    vics_.push_back(VicOf(slot[k]));
        }
        ForEachDataBlock(c, block, ref, [this](ECEntry *type, const RefDataBlock &r) {
            // Only vendor blocks (tag 3) with the HDMI OUI 000C03 have an HDMI video part.
            if (r.tag != 3 || r.oui != 0x000C03)
                return;
            ECEntry *vendor = Child(type, L"Vendor specific data block");
            ECEntry *extension = vendor ? Child(vendor, L"Extension fields") : nullptr;
            ECEntry *video = extension ? Child(extension, L"HDMI Video present") : nullptr;
            const RefVideo theirs = ParseReference(r);
            const bool ours = video && video->ChildCount() > 0;
            // Bit 5 of byte 8 is HDMI_Video_present. When the codec shows a part with it clear and
            // the reference shows none, the difference is counted as explained and nothing more is
            // compared.
            if (ours && !theirs.found && !(type->Data[8] & 0x20)) {
                explained_.Add("bytes behind the latency fields show as an HDMI video part even while "
                               "HDMI_Video_present is clear; the reference shows none");
                return;
            }
            Same("HDMI video part shown", ours, theirs.found);
            if (ours && theirs.found) {
                // parts counts only the blocks where both sides show a video part. The test
                // requires this total to exceed 80.
                ++parts_;
                Video(video, type->Data, theirs);
            }
        });
    }

private:
    void Video(ECEntry *video, const uint8_t *slot, const RefVideo &theirs)
    {
        Same("3D_present", Child(video, L"3D_present")->GetValue().Int == 1, theirs.present3d);
        ECEntry *multiNode = Child(video, L"3D_Multi_preset");
        // A reserved choice is mapped to 3. Any other choice uses its Int.
        const int multi = multiNode->FormatChoice() == L"Reserved for future use" ? 3 : multiNode->GetValue().Int;
        if (multi == 3)
            explained_.Add("3D_Multi_present 11 is reserved: the codec shows no 3D_Structure_ALL, mask or entries");
        else
            Same("3D_Multi_present", multi, theirs.multi);
        const std::string image = Narrow(Child(video, L"Image_size")->FormatChoice());
        const auto size = kImageSize.find(theirs.imageSize);
        // Reference texts missing from kImageSize, including an empty one, expect "No additional
        // Info".
        Same("Image_size", image, size == kImageSize.end() ? std::string("No additional Info") : size->second);

        const int length = slot[0] & 0x1F;
        const bool runsPast = DeclaredEnd(slot) > length;
        if (runsPast)
            explained_.Add("a declared HDMI video part that runs past the block's length: the codec shows what "
                           "lies within it, the reference reads on into the next bytes");
        HdmiVics(Child(video, L"HDMI_VIC_LEN"), theirs, runsPast);
        if (multi == 3)
            return;
        AllAndMask(Child(video, L"3D_Multi_preset"), theirs);
        if (!runsPast)
            Entries(Child(video, L"Additional 3D format info"), theirs);
    }

    // The last byte the HDMI video part claims.
    static int DeclaredEnd(const uint8_t *slot)
    {
        // Byte 8's top two bits decide the offset: both clear gives 9, both set gives 13,
        // otherwise 11. Byte v+1 packs the HDMI VIC count in its top three bits and the 3D length
        // in its low five. For example, slot[8] = 0x20 and slot[10] = 0x41 give 10 + 2 + 1 = 13.
        const int v = slot[8] < 0x40 ? 9 : slot[8] < 0xC0 ? 11 : 13;
        return v + 1 + (slot[v + 1] >> 5) + (slot[v + 1] & 0x1F);
    }

    // Node names are checked even when the part runs past the block. The lists are compared only
    // when it does not, because the reference then reads bytes beyond the block.
    void HdmiVics(ECEntry *len, const RefVideo &theirs, bool runsPast)
    {
        std::vector<int> numbers;
        std::vector<std::string> modes;
        for (int k = 0; k < len->ChildCount(); ++k) {
            ECEntry *vic = len->GetChild(k);
            Same("VIC node name", Narrow(vic->GetName()), "VIC_" + std::to_string(k));
            const std::string name = Narrow(vic->FormatChoice());
            // An out-of-range VIC is recorded by its raw byte with mode "?", matching how the
            // reference lists an unknown HDMI VIC.
            if (name == "Index reference out of range") {
                numbers.push_back(vic->Data[0]);
                modes.emplace_back("?");
                continue;
            }
            // The choice value is one less than the HDMI VIC number, hence the + 1.
            numbers.push_back(vic->GetValue().Int + 1);
            // "3840x2160p 29.97Hz/30Hz 16:9": the reference's resolution and aspect.
            const size_t p = name.find('p');
            // "3840x2160p 29.97Hz/30Hz 16:9" becomes "3840x2160 16:9": the text before the first
            // 'p' and the last word.
            modes.push_back(name.substr(0, p) + " " + name.substr(name.rfind(' ') + 1));
        }
        if (runsPast)
            return;
        Same("HDMI VICs", ::testing::PrintToString(numbers), ::testing::PrintToString(theirs.hdmiVics));
        Same("HDMI VIC modes", ::testing::PrintToString(modes), ::testing::PrintToString(theirs.hdmiVicModes));
    }

    // The format set is built only from children that read true. The reserved node contributes its
    // formatted Good or Bad text. Mask bit k maps to vics_[k], or to -1 when k is past the
    // gathered VICs.
    void AllAndMask(ECEntry *multi, const RefVideo &theirs)
    {
        std::set<std::string> ours;
        std::vector<int> mask;
        std::string reserved = "Good";
        for (int i = 0; i < multi->ChildCount(); ++i) {
            ECEntry *n = multi->GetChild(i);
            const std::string name = Narrow(n->GetName());
            if (name == "Reserved (3D format)")
                reserved = Narrow(n->FormatByKind());
            else if (!n->GetValue().IsTrue())
                continue;
            else if (name == "Frame Packing 3D format")
                ours.insert("Frame-packing");
            else if (name == "Top and Bottom 3D format")
                ours.insert("Top-and-bottom");
            else if (name == "Side-by-Side (half) 3D format")
                ours.insert("Side-by-side (half, horizontal)");
            else if (name.rfind("3D Mask bit, VIC Index ", 0) == 0) {
                // substr(23) skips the 23-character prefix "3D Mask bit, VIC Index ".
                const size_t k = std::stoul(name.substr(23));
                mask.push_back(k < vics_.size() ? vics_[k] : -1);
            }
        }
        std::set<std::string> theirFormats;
        bool other = false;
        // Any reference format beyond the three the codec names is a reserved bit for the codec.
        // Seeing one means the reserved bits must read "Bad".
        for (const std::string &f : theirs.formats) {
            if (f == "Frame-packing" || f == "Top-and-bottom" || f == "Side-by-side (half, horizontal)") {
                theirFormats.insert(f);
            } else {
                explained_.Add("3D format \"" + f + "\" is a reserved bit for the codec");
                other = true;
            }
        }
        // 3D_Structure_ALL is compared only when the reference reports it, with 3D_Multi_present
        // at 1 or 2. The mask list is compared in every case.
        if (theirs.multi == 1 || theirs.multi == 2) {
            Same("3D formats", ::testing::PrintToString(ours), ::testing::PrintToString(theirFormats));
            Same("3D format reserved bits", reserved, other ? "Bad" : "Good");
        }
        Same("3D mask VICs", ::testing::PrintToString(mask), ::testing::PrintToString(theirs.maskVics));
    }

    void Entries(ECEntry *list, const RefVideo &theirs)
    {
        std::vector<std::pair<int, std::string>> ours;
        // The children come in pairs: an order value, then a structure node that may hold a
        // 3D_Detail_X child. i + 1 < count ignores a lone trailing child.
        for (int i = 0; i + 1 < list->ChildCount(); i += 2) {
            const size_t order = static_cast<size_t>(list->GetChild(i)->GetValue().Int);
            ECEntry *structure = list->GetChild(i + 1);
            const std::string text = Narrow(structure->FormatChoice());
            ECEntry *detail = Child(structure, L"3D_Detail_X");
            ours.emplace_back(order < vics_.size() ? vics_[order] : -1,
                              Capability(text, detail ? detail->GetValue().Int : -1));
        }
        auto expected = theirs.entries;
        // The reference names structure codes the codec reads as "Invalid". Those capabilities are
        // rewritten to "Invalid" before the lists are compared.
        for (auto &[vic, capability] : expected)
            if (capability.rfind("unknown (", 0) == 0) {
                explained_.Add("3D_Structure codes other than 0, 6 and 8 read \"Invalid\"; the reference names "
                               "the code");
                capability = "Invalid";
            }
        Same("3D entries", ::testing::PrintToString(ours), ::testing::PrintToString(expected));
    }

    // parts_ refers to the test's counter, so every comparer built in the corpus loop adds to the
    // same total.
    int &parts_;
    // Refilled at the start of each Block call, so the indexes of one extension block never reach
    // into another's VICs.
    std::vector<int> vics_;
};

TEST(HdmiVideoCorpus, AgreesWithTheReferenceDecoder)
{
    int parts = 0;
    ExpectCorpusAgrees([&](const std::string &name, Collection &c, int block, const RefCtaBlock &ref,
                           Explained &explained, std::vector<std::string> &problems) {
        HdmiVideoCompare(name, explained, problems, parts).Block(c, block, ref);
    });
    // Without the reference decoder nothing is compared, so the count is checked only when it is
    // available.
    if (ReferenceDecoderAvailable()) {
        EXPECT_GT(parts, 80) << "HDMI video parts compared";
    }
}

} // namespace
