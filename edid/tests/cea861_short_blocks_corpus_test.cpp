// The audio, video and speaker-allocation blocks of the corpus against the
// reference decoder: every short audio descriptor's format, channels,
// rates, sizes and bit rate, every short video descriptor's VIC and native
// flag, and the speakers. Differences the codec's definition explains are
// counted and printed.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "cea_test_support.h"
#include "platform/c_format.h"
#include "platform/cp1252_wide.h"

using namespace base_block_test;
using namespace cea_test;

namespace {

// The reference's format names for the codes 1-14 the codec names.
const std::map<std::wstring, std::string> kFormatNames = {
    {L"PCM", "Linear PCM"},
    {L"AC-3", "AC-3"},
    {L"MPEG-1", "MPEG 1 (Layers 1 & 2)"},
    {L"MP3", "MPEG 1 Layer 3 (MP3)"},
    {L"MPEG2", "MPEG2 (multichannel)"},
    {L"AAC LC", "AAC LC"},
    {L"DTS", "DTS"},
    {L"ATRAC", "ATRAC"},
    {L"DSD", "One Bit Audio"},
    {L"E-AC-3", "Enhanced AC-3 (DD+)"},
    {L"DTS-HD", "DTS-HD"},
    {L"MLP", "MAT (MLP)"},
    {L"DST", "DST"},
    {L"WMA Pro", "WMA Pro"},
};

// The later standard's speaker names, which the reference uses.
const std::map<std::wstring, std::string> kSpeakerNames = {
    {L"FL/FR", "FL/FR - Front Left/Right"},
    {L"LFE", "LFE1 - Low Frequency Effects 1"},
    {L"FC", "FC - Front Center"},
    {L"RL/RR", "BL/BR - Back Left/Right"},
    {L"RC", "BC - Back Center"},
    {L"FLC/FRC", "FLc/FRc - Front Left/Right of Center"},
    {L"RLC/RRC", "RLC/RRC - Rear Left/Right of Center (Deprecated)"},
    {L"FLW/FRW", "FLw/FRw - Front Left/Right Wide"},
    {L"FLH/FRH", "TpFL/TpFR - Top Front Left/Right"},
    {L"TC", "TpC - Top Center"},
    {L"FCH", "TpFC - Top Front Center"},
};

// One short audio descriptor as the reference printed it; -1 and an empty string mark a field the
// reference did not give.
struct RefSad {
    std::string format;
    int channels = -1;
    std::string rates, sizes;
    int bitrate = -1;
};

// A line indented exactly four spaces starts a new descriptor. Lines before the first one are
// skipped, and the six-space lines that follow fill in the latest descriptor's fields.
std::vector<RefSad> ParseSads(const std::vector<std::string> &lines)
{
    static const std::regex channels(R"(^      Max channels: (\d+))");
    static const std::regex rates(R"(^      Supported sample rates \(kHz\): (.*)$)");
    static const std::regex sizes(R"(^      Supported sample sizes \(bits\): (.*)$)");
    static const std::regex bitrate(R"(^      Maximum bit rate: (\d+) kb/s)");
    std::vector<RefSad> out;
    for (const std::string &line : lines) {
        std::smatch m;
        if (line.size() > 4 && line[4] != ' ' && line.rfind("    ", 0) == 0) {
            RefSad sad;
            // Drops the indent and a trailing colon: "    AC-3:" has nine characters, and
            // substr(4, 4) gives "AC-3".
            sad.format = line.substr(4, line.back() == ':' ? line.size() - 5 : std::string::npos);
            out.push_back(sad);
        } else if (out.empty()) {
            continue;
        } else if (std::regex_search(line, m, channels))
            out.back().channels = std::stoi(m[1]);
        else if (std::regex_search(line, m, rates))
            out.back().rates = m[1];
        else if (std::regex_search(line, m, sizes))
            out.back().sizes = m[1];
        else if (std::regex_search(line, m, bitrate))
            out.back().bitrate = std::stoi(m[1]);
    }
    return out;
}

class ShortCompare : public CorpusComparer {
public:
    using CorpusComparer::CorpusComparer;

    // The tags 1, 2 and 4 select the audio, video and speaker-allocation blocks; other tags are
    // left to other comparers.
    void Block(Collection &c, int block, const RefCtaBlock &ref)
    {
        ForEachDataBlock(c, block, ref, [this](ECEntry *type, const RefDataBlock &r) {
            const int tag = r.tag;
            if (tag == 1)
                Audio(type, r);
            else if (tag == 2)
                Video(type, r);
            else if (tag == 4)
                Speakers(type, r);
        });
    }

private:

    // The names of the ticked bits among the children, in order, each
    // cut at the first space ("48 kHz samplerate" gives "48").
    static std::string Ticked(ECEntry *node, const wchar_t *suffix)
    {
        std::string out;
        for (int i = 0; i < node->ChildCount(); ++i) {
            ECEntry *bit = node->GetChild(i);
            const std::wstring &name = bit->GetName();
            // Only bit children whose name holds the suffix and whose value is set are collected,
            // so flags of other kinds mixed into the same node are skipped.
            if (bit->GetKind() != ECT_BIT || name.find(suffix) == std::wstring::npos || !bit->GetValue().IsTrue())
                continue;
            // Converted to CP-1252 so the result compares directly with the reference's narrow
            // strings.
            out += (out.empty() ? "" : " ") + kv::wideToCp1252(name.substr(0, name.find(L' ')));
        }
        return out;
    }

    void Audio(ECEntry *type, const RefDataBlock &r)
    {
        ECEntry *count = Child(type, L"Audio Data Block count");
        const auto sads = ParseSads(r.lines);
        // The loop below stops at the shorter list, so a count mismatch is reported once instead
        // of indexing past either side.
        Same("descriptor count", count->ChildCount(), static_cast<int>(sads.size()));
        for (int i = 0; i < count->ChildCount() && static_cast<size_t>(i) < sads.size(); ++i) {
            ECEntry *format = count->GetChild(i);
            const RefSad &s = sads[static_cast<size_t>(i)];
            const std::wstring name = format->FormatChoice();
            const std::string d = " of SAD " + std::to_string(i);
            // Extended codes are named differently by the two decoders; the names are only
            // counted, while channels, rates and bit rate are still compared.
            if (name == L"Extended") {
                ECEntry *extended = Child(format, L"Extended audio format");
                explained_.Add("extended audio code: the reference names it " + s.format + ", the codec " +
                               kv::wideToCp1252(extended->FormatChoice()));
            } else if (format->GetValue().Int < 0) {
                explained_.Add("format code 0 (reserved): the reference shows " + s.format +
                               ", the codec \"Index reference out of range\"");
                continue;
            } else {
                // map::at throws for a format name missing from the table, so a new codec name
                // stops the test instead of comparing against nothing.
                Same("format" + d, kFormatNames.at(name), s.format);
            }
            Same("channels" + d, Child(format, L"Maximum number of channels")->GetValue().Int, s.channels);
            Same("rates" + d, Ticked(format, L"samplerate"), s.rates);
            // Sample sizes are compared only for PCM.
            if (name == L"PCM")
                Same("sizes" + d, Ticked(format, L"per sample"), s.sizes);
            // The bit rate is compared only where the codec shows a bit-rate child for the format.
            if (ECEntry *bitrate = Child(format, L"Max. Bitrate"))
                Same("bit rate" + d, bitrate->GetValue().Int, s.bitrate);
        }
    }

    void Video(ECEntry *type, const RefDataBlock &r)
    {
        // Matches both "VIC n:" and "Unknown (VIC n)" lines; the optional third group marks a
        // native descriptor.
        static const std::regex vic(R"(^    (?:VIC\s+(\d+):.*?|Unknown \(VIC (\d+)\))( \(native\))?$)");
        std::vector<std::pair<int, bool>> theirs;
        for (const std::string &line : r.lines) {
            std::smatch m;
            if (std::regex_search(line, m, vic))
                theirs.emplace_back(std::stoi(m[1].matched ? m[1] : m[2]), m[3].matched);
        }
        ECEntry *count = Child(type, L"Short video descriptor count");
        // k walks the reference list on its own, because the reference leaves out entries the
        // codec still lists.
        size_t k = 0;
        for (int i = 0; i < count->ChildCount(); ++i) {
            ECEntry *group = count->GetChild(i);
            // The raw descriptor byte: bit 7 is the native flag and bits 6-0 are the VIC.
            const int byte = group->Data[0];
            if ((byte & 0x7F) == 0) {
                explained_.Add("VIC 0 (reserved): the reference leaves it out, the codec shows \"Index reference out of "
                               "range\"");
                continue;
            }
            if (k >= theirs.size()) {
                // A codec descriptor with no reference entry left is compared against -1, so the
                // failure reports its byte.
                Same("descriptor " + std::to_string(i) + " beyond the reference's", byte, -1);
                continue;
            }
            const auto [refVic, refNative] = theirs[k++];
            const bool native = Child(group, L"Native mode")->GetValue().IsTrue();
            const int choice = Child(group, L"Video mode")->GetValue().Int;
            // For bytes from 0xC1 up, the reference reports the whole byte as the VIC (0xC1 =
            // 193), so the byte itself is compared.
            if (byte >= 0xC1) {
                explained_.Add("V3 only: descriptor bytes from C1h up read as native plus VIC 65-127 (out of range); "
                               "later standards read them as VICs 193 and up");
                Same("byte of VIC " + std::to_string(refVic), byte, refVic);
                continue;
            }
            if ((byte & 0x7F) > 64) {
                explained_.Add("VICs 65-127 show \"Index reference out of range\": the codec's list names VICs 1-64");
                Same("VIC", byte & 0x7F, refVic);
                continue;
            }
            // Choices count from 0 while VICs count from 1, so choice 15 is VIC 16.
            Same("VIC " + std::to_string(i), choice + 1, refVic);
            Same("native " + std::to_string(i), native, refNative);
        }
        // Every reference entry must have been paired with a codec descriptor.
        Same("descriptor count", k, theirs.size());
    }

    void Speakers(ECEntry *type, const RefDataBlock &r)
    {
        std::set<std::string> ours, theirs;
        for (int i = 0; i < type->ChildCount(); ++i) {
            ECEntry *bit = type->GetChild(i);
            if (bit->GetKind() == ECT_BIT && bit->GetValue().IsTrue())
                ours.insert(kSpeakerNames.at(bit->GetName()));
        }
        std::set<std::string> known;
        for (const auto &[_, name] : kSpeakerNames)
            known.insert(name);
        for (const std::string &line : r.lines) {
            // Speaker lines are those indented four spaces that contain " - ", as the reference's
            // names do.
            if (line.find(" - ") == std::string::npos || line.rfind("    ", 0) != 0)
                continue;
            const std::string name = line.substr(4);
            if (known.count(name)) {
                theirs.insert(name);
            } else {
                explained_.Add("speakers of the later standard (" + name + ") are reserved bits for the codec");
                Same("reserved bits for " + name, kv::wideToCp1252(Child(type, L"Reserved bits")->FormatChoice()),
                     std::string("Bad"));
            }
        }
        // The sets are compared as printed strings, so a failure shows both full lists.
        Same("speakers", ::testing::PrintToString(ours), ::testing::PrintToString(theirs));
    }

};

TEST(Cea861ShortBlocksCorpus, AgreesWithTheReferenceDecoder)
{
    ExpectCorpusAgrees<ShortCompare>();
}

} // namespace
