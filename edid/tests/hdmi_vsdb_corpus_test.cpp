// The vendor-specific data blocks of the corpus against the reference
// decoder: of the HDMI block the physical address, the byte-6 flags, the
// maximum TMDS clock, the content types and the latency bytes; of every
// other vendor the identifier and the payload bytes. Differences the
// codec's definition explains are counted and printed.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "cea_test_support.h"
#include "edid/cea861_hdmi_layout.h"
#include "platform/c_format.h"
#include "platform/cp1252_wide.h"

using namespace base_block_test;
using namespace cea_test;

namespace {

// Compares every vendor-specific data block in the corpus, as the codec decodes it, with the
// reference decoder's text for the same block. VendorCompare::Block walks the data blocks, skips
// all but tag 3, and sends the HDMI choice to Hdmi and any other vendor to Other. Hdmi splits the
// reference's lines into "key: value" pairs and bare flag lines, then checks each field through
// Same by turning both sides into the same strings or byte maps. Differences the codec's
// definition explains are counted in explained_ instead of checked. Narrow turns the codec's wide
// text into the reference's narrow form before comparing.
std::string Narrow(const std::wstring &s) { return kv::wideToCp1252(s); }

// The reference's words for the byte-6 flags and the content types.
const std::map<std::wstring, std::string> kFlags = {
    {L"_AI", "Supports_AI"}, {L"48bit/pixel", "DC_48bit"}, {L"36bit/pixel", "DC_36bit"},
    {L"30bit/pixel", "DC_30bit"}, {L"Y444", "DC_Y444"},   {L"DVI_Dual", "DVI_Dual"},
};
// Only the keys name codec nodes; the values are both the reference's exact lines and the entries
// of the compared sets.
const std::map<std::wstring, std::string> kContentTypes = {
    {L"Content type 'Graphics (text)'", "Graphics"},
    {L"Content type 'Photo'", "Photo"},
    {L"Content type 'Cinema'", "Cinema"},
    {L"Content type 'Game'", "Game"},
};
// The reference's latency lines by the codec's node names.
const std::map<std::wstring, std::string> kLatencies = {
    {L"Any Video Latency", "Video latency"},
    {L"Any Audio Latency", "Audio latency"},
    {L"Video Latency", "Video latency"},
    {L"Audio Latency", "Audio latency"},
    {L"Interlaced Video Latency", "Interlaced video latency"},
    {L"Interlaced Audio Latency", "Interlaced audio latency"},
};

class VendorCompare : public CorpusComparer {
public:
    using CorpusComparer::CorpusComparer;

    void Block(Collection &c, int block, const RefCtaBlock &ref)
    {
        ForEachDataBlock(c, block, ref, [this](ECEntry *type, const RefDataBlock &r) {
            // Only blocks with tag 3 are compared; every other data block is skipped here.
            if (r.tag != 3)
                return;
            ECEntry *kind = Child(type, L"Vendor specific data block");
            if (!kind) {
                problems_.push_back(file_ + at_ + ": no vendor block node");
            } else if (kind->FormatChoice() == L"HDMI VSDB") {
                // Checks that the reference also reads the identifier 0x000C03 that the codec's
                // HDMI choice stands for.
                Same("identifier", r.oui, 0x000C03L);
                Hdmi(kind, r);
            } else {
                Other(kind, r);
            }
        });
    }

private:
    // The reference's lines of the block at the given indent, without it.
    static std::vector<std::string> At(const RefDataBlock &r, size_t indent)
    {
        std::vector<std::string> out;
        // Keeps lines with exactly indent leading spaces: with indent 4, "    Foo" gives "Foo",
        // while "      Bar" is dropped because its fifth character is a space.
        for (const std::string &line : r.lines)
            if (line.size() > indent && line.compare(0, indent, std::string(indent, ' ')) == 0 &&
                line[indent] != ' ')
                out.push_back(line.substr(indent));
        return out;
    }

    void Hdmi(ECEntry *kind, const RefDataBlock &r)
    {
        std::map<std::string, std::string> values;
        std::set<std::string> flags;
        // Lines holding ": " are reference fields keyed by their text before it; every other line
        // is taken as a flag word.
        for (const std::string &line : At(r, 4)) {
            const size_t colon = line.find(": ");
            if (colon != std::string::npos)
                values[line.substr(0, colon)] = line.substr(colon + 2);
            else
                flags.insert(line);
        }
        ECEntry *address = Child(kind, L"Component physical address");
        // A missing node and a missing reference line both give "(none)", so absence on both sides
        // agrees.
        Same("physical address", address ? Narrow(address->FormatByKind()) : std::string("(none)"),
             values.count("Source physical address") ? values["Source physical address"] : "(none)");

        ECEntry *extension = Child(kind, L"Extension fields");
        std::set<std::string> ours, theirs;
        // Both sides become sets of the reference's words, so flag order and flags outside kFlags
        // make no difference.
        for (const auto &[name, words] : kFlags) {
            if (flags.count(words))
                theirs.insert(words);
            ECEntry *bit = Child(extension, name.c_str());
            if (bit && bit->GetValue().IsTrue())
                ours.insert(words);
        }
        Same("byte 6 flags", ::testing::PrintToString(ours), ::testing::PrintToString(theirs));

        ECEntry *tmds = Child(extension, L"Max TMDS Clock rate");
        Same("maximum TMDS clock", tmds ? kv::formatC("%d MHz", tmds->GetValue().Int) : std::string("(none)"),
             values.count("Maximum TMDS clock") ? values["Maximum TMDS clock"] : "(none)");

        ours.clear();
        theirs.clear();
        // Content types sit one level deeper, at indent 6, and only lines equal to a known word
        // are counted.
        for (const std::string &line : At(r, 6))
            for (const auto &[name, words] : kContentTypes)
                if (line == words)
                    theirs.insert(words);
        for (const auto &[name, words] : kContentTypes) {
            ECEntry *bit = Child(extension, name.c_str());
            if (bit && bit->GetValue().IsTrue())
                ours.insert(words);
        }
        Same("content types", ::testing::PrintToString(ours), ::testing::PrintToString(theirs));

        // Byte 8 claiming latency bytes past the block's end: the
        // reference reads them from the bytes behind it.
        const int length = HdmiBlockLength(kind->Data);
        // For example, with L = 8 and byte 8 announcing four latency bytes, 8 + 4 > 8, so the
        // latency check is skipped and only counted.
        if (length >= 8 && 8 + HdmiLatencyByteCount(kind->Data) > length) {
            explained_.Add("latency bytes that byte 8 announces past the block's end are not shown");
            return;
        }
        // Latencies as the bytes the reference read: it shows a byte b
        // as 2b + 1 ms, 0 as "Unknown" and 255 as "... not supported".
        std::map<std::string, int> ourLatency, theirLatency;
        for (const auto &[key, text] : values) {
            if (key.find("latency") == std::string::npos)
                continue;
            // Turns the reference's text back into the byte: "5 ms" gives (5 - 1) / 2 = 2, the
            // byte that 2b + 1 shows as 5.
            theirLatency[key] = text == "Unknown"                                 ? 0
                                : text.find("not supported") != std::string::npos ? 255
                                                                                  : (std::stoi(text) - 1) / 2;
        }
        if (ECEntry *latency = Child(extension, L"Latency fields"))
            for (int i = 0; i < latency->ChildCount(); ++i)
                ourLatency[kLatencies.at(latency->GetChild(i)->GetName())] = latency->GetChild(i)->Data[0];
        Same("latency bytes", ::testing::PrintToString(ourLatency), ::testing::PrintToString(theirLatency));
    }

    void Other(ECEntry *kind, const RefDataBlock &r)
    {
        ECEntry *oui = Child(kind, L"IEEE registration Identification");
        // -1 stands for a missing identifier node, so it cannot equal a reference identifier.
        Same("identifier", oui ? static_cast<long>(oui->GetValue().Int) : -1L, r.oui);
        ECEntry *size = Child(kind, L"Payload size");
        std::vector<int> ours;
        for (int i = 0; size && i < size->ChildCount(); ++i)
            ours.push_back(size->GetChild(i)->GetValue().Int);
        // The payload count is L minus the three identifier bytes, where L is the low five bits of
        // the header byte.
        Same("payload bytes", static_cast<int>(ours.size()), (kind->Data[0] & 0x1F) - 3);
        // Only blocks the reference names plainly are compared byte by byte; blocks it decodes by
        // name are counted as explained.
        if (r.name != "Vendor-Specific Data Block") {
            explained_.Add(r.name.find("HDMI Forum") != std::string::npos
                               ? "the HDMI Forum block shows as \"Other\": its identifier and raw payload bytes"
                               : "the reference decodes the payload of " + r.name + "; the codec shows its bytes");
            return;
        }
        const std::vector<int> theirs = HexLines(r.lines);
        Same("payload", ::testing::PrintToString(ours), ::testing::PrintToString(theirs));
    }
};

TEST(HdmiVsdbCorpus, AgreesWithTheReferenceDecoder)
{
    ExpectCorpusAgrees<VendorCompare>();
}

} // namespace
