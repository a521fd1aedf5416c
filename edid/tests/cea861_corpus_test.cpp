// The CEA-861 codec against real EDIDs: header fields, the order and types
// of the data blocks and the detailed timings agree with the reference
// decoder, apart from differences the codec's definition explains, which
// are counted and printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "cea_test_support.h"
#include "platform/cp1252_wide.h"

using namespace base_block_test;
using namespace cea_test;

namespace {

// Root of each CEA block's tree; every path N builds starts here.
const std::wstring kVersion = L"CEA Extensions Version";

// Only these two spellings at the start of the name count as reserved.
bool Reserved(const std::wstring &name)
{
    return name.rfind(L"RESERVED", 0) == 0 || name.rfind(L"Reserved", 0) == 0;
}

// Our names of the reference's headings, where the codec names the block.
const std::map<std::string, std::wstring> kOurNames = {
    {"Audio Data Block", L"Audio"},
    {"Video Data Block", L"Video"},
    {"Vendor-Specific Data Block", L"Vendor specific"},
    {"Speaker Allocation Data Block", L"Speaker allocation"},
    {"VESA Display Transfer Characteristics Data Block", L"VESA DTC"},
    {"Video Capability Data Block", L"Video capability"},
    {"Vendor-Specific Video Data Block", L"Vendor specific video"},
    {"Colorimetry Data Block", L"Colorimetry"},
    {"Vendor-Specific Audio Data Block", L"Vendor specific audio"},
};

// Checks one CEA block of one corpus file in three passes. Mismatches go through Same, and known
// differences are counted in explained_.
class CtaCompare : public CorpusComparer {
public:
    CtaCompare(const std::string &file, Collection &c, int block, const RefCtaBlock &ref, Explained &explained,
               std::vector<std::string> &problems)
        : CorpusComparer(file, explained, problems), c_(c), block_(block), ref_(ref)
    {
        // Null when the block's codec is not CEA861; the data block checks guard on codec_ before
        // reading its copied blocks.
        codec_ = dynamic_cast<CEA861 *>(c.Get().GetParser(block)->Codec.get());
        at_ = " block " + std::to_string(block);
    }

    void Run()
    {
        Header();
        DataBlocks();
        Detailed();
    }

private:
    // An empty path gives the root itself, e.g. N(L"Basic audio") gives "CEA Extensions
    // Version/Basic audio".
    ECEntry *N(const std::wstring &relative)
    {
        return c_.Node(block_, kVersion + (relative.empty() ? L"" : L"/" + relative));
    }
    // A missing node is recorded as a problem and yields -1, which then differs from any reference
    // flag or count.
    int I(const std::wstring &relative)
    {
        ECEntry *n = N(relative);
        if (!n) {
            problems_.push_back(file_ + ": missing " + kv::wideToCp1252(relative));
            return -1;
        }
        return n->GetValue().Int;
    }

    void Header()
    {
        Same("revision", I(L""), ref_.revision);
        // Only the revision is compared for revision 1; the flags are skipped.
        if (ref_.revision < 2) {
            // Revision 1 has no byte-3 flags; the reference shows none.
            explained_.Add("revision 1: the reference shows no byte-3 flags, the codec shows the bits as they are");
            return;
        }
        // Flags are compared as booleans: a node value of 1 is true, anything else false.
        Same("underscan", I(L"Sink Underscans IT video") == 1, ref_.underscan);
        Same("basic audio", I(L"Basic audio") == 1, ref_.basicAudio);
        Same("YCbCr 4:4:4", I(L"YCbCr (4:4:4)") == 1, ref_.ycc444);
        Same("YCbCr 4:2:2", I(L"YCbCr (4:2:2)") == 1, ref_.ycc422);
        Same("native modes", I(L"Native DTD's in entire E-EDID"), ref_.native);
    }

    void DataBlocks()
    {
        ECEntry *count = N(L"CEA Data block count");
        const size_t ours = static_cast<size_t>(count->ChildCount());
        const auto &theirs = ref_.dataBlocks;
        size_t i = 0;
        // Pairs blocks by position up to the shorter list; any extra blocks show up only in the
        // count check at the end.
        for (; i < ours && i < theirs.size(); ++i) {
            ECEntry *type = count->GetChild(static_cast<int>(i));
            // The tag is the top three bits of the header byte, e.g. 0xE3 gives 7. Only tag 7 has
            // an extended tag, in byte 1; other tags compare -1.
            const int tag = type->Data[0] >> 5;
            const int ext = tag == 7 ? type->Data[1] : -1;
            const RefDataBlock &r = theirs[i];
            const std::string at = "data block " + std::to_string(i);
            Same(at + " tag", tag, r.tag);
            Same(at + " extended tag", ext, r.extendedTag);
            const std::wstring name = type->FormatChoice();
            // The reference name up to its first " (", or the whole name when there is none.
            const std::string heading = r.name.substr(0, r.name.find(" ("));
            auto known = kOurNames.find(heading);
            // Names in the table must match it. Other non-reserved names must equal the reference
            // text. A reserved name where the reference names the block is counted as explained.
            if (known != kOurNames.end())
                Same(at + " name", kv::wideToCp1252(name), kv::wideToCp1252(known->second));
            else if (!Reserved(name))
                Same(at + " name", kv::wideToCp1252(name), r.name);
            else if (r.name.rfind("Unknown", 0) != 0)
                explained_.Add("V3 only: blocks the reference names (" + heading +
                               ") are reserved types for the codec");
        }
        // The reference lists a tag-0 block where the codec stopped, and the byte just after the
        // codec's blocks is 0.
        if (i < theirs.size() && theirs[i].tag == 0 && codec_ && 4 + Used() < 127 && c_.Bytes(block_)[4 + Used()] == 0) {
            explained_.Add("00h before byte 2 ends the codec's scan (\"CEA Datablock length is zero\"); the reference "
                           "reads each zero as a block of tag 0 and reads on");
            return;
        }
        const auto b = c_.Bytes(block_);
        // next is the offset after the codec's blocks. end is byte 2 capped at 127, e.g. byte 2 of
        // 20, next 18 and a header of 0x05 give 18 + 1 + 5 = 24 > 20.
        const size_t next = 4 + (codec_ ? Used() : 0), end = std::min<size_t>(b[2], 127);
        if (i < theirs.size() && next < end && next + 1 + (b[next] & 0x1F) > end) {
            explained_.Add("a data block running past byte 2 stops the codec's scan with its range error; the "
                           "reference shows it and reads on");
            return;
        }
        if (i < theirs.size() && b[2] > 127) {
            explained_.Add("byte 2 above 127: the codec reads data blocks up to byte 126 and stops at the first "
                           "that does not fit");
            return;
        }
        // None of the known causes applies, so the counts must agree.
        Same("data block count", ours, theirs.size());
    }

    // Bytes the copied data blocks take.
    size_t Used()
    {
        size_t n = 0;
        for (int i = 0; i < codec_->DataBlockCount; ++i)
            n += 1 + (codec_->DataBlocks[i][0] & 0x1F);
        return n;
    }

    void Detailed()
    {
        ECEntry *list = N(L"18-Byte Descriptors in this block");
        size_t k = 0;
        bool afterEmptyRun = false;
        for (int i = 0; i < list->ChildCount(); ++i) {
            ECEntry *d = list->GetChild(i);
            if (d->FormatChoice() != L"Detailed Timing Descriptor")
                continue;
            // More DTDs here than in the reference: stop and decide below whether an empty run
            // explains it.
            if (k >= ref_.detailed.size()) {
                afterEmptyRun = true;
                break;
            }
            const RefDetailed &r = ref_.detailed[k++];
            // Value of the DTD's first child with this name, or -1 when no child has it.
            auto V = [&](const wchar_t *name) {
                for (int j = 0; j < d->ChildCount(); ++j)
                    if (d->GetChild(j)->GetName() == name)
                        return d->GetChild(j)->GetValue().Int;
                return -1;
            };
            const std::string s = " of DTD " + std::to_string(k);
            const bool interlaced = V(L"Interlaced") == 1;
            Same("pixel clock" + s, static_cast<long long>(V(L"Pixel Clock")), r.khz);
            Same("h active" + s, V(L"Horizontal addressable video"), r.hActive);
            // An interlaced DTD's vertical count is doubled before comparing, e.g. 540 compares
            // with 1080.
            Same("v active" + s, V(L"Vertical addressable video") * (interlaced ? 2 : 1), r.vActive);
            // The reference splits blanking into porches, sync and borders, with each border
            // counted on both sides.
            Same("h blanking" + s, V(L"Horizontal Blanking"), r.hFront + r.hSync + r.hBack + 2 * r.hBorder);
            Same("v blanking" + s, V(L"Vertical blanking"), r.vFront + r.vSync + r.vBack + 2 * r.vBorder);
            Same("width mm" + s, V(L"Horizontal Video Size"), r.widthMm);
            Same("height mm" + s, V(L"Vertical Video Size"), r.heightMm);
        }
        if (afterEmptyRun && EmptyRunBeforeLast()) {
            explained_.Add("descriptors after an all-zero 18-byte run: the codec skips the empty run and reads on, "
                           "the reference stops there");
            return;
        }
        // The extra DTD is counted here, so an unexplained surplus shows as a count mismatch.
        Same("detailed timing count", k + (afterEmptyRun ? 1 : 0), ref_.detailed.size());
    }

    // Walks the 18-byte slots from the offset in byte 2, while a slot ends by byte 127. e.g. byte
    // 2 of 40 reads slots at 40, 58, 76 and 94. It is true when a non-zero slot follows an
    // all-zero one.
    bool EmptyRunBeforeLast()
    {
        const auto b = c_.Bytes(block_);
        bool empty = false;
        for (int at = b[2]; at >= 4 && at + 18 <= 127; at += 18) {
            bool zero = true;
            for (int j = 0; j < 18; ++j)
                zero = zero && b[static_cast<size_t>(at + j)] == 0;
            if (zero)
                empty = true;
            else if (empty)
                return true;
        }
        return false;
    }

    Collection &c_;
    int block_;
    // Held by reference, so the reference data must outlive the comparer.
    const RefCtaBlock &ref_;
    CEA861 *codec_ = nullptr;
};

TEST(Cea861Corpus, AgreesWithTheReferenceDecoder)
{
    ExpectCorpusAgrees([](const std::string &name, Collection &c, int block, const RefCtaBlock &ref,
                          Explained &explained, std::vector<std::string> &problems) {
        // A comparer is built for each CEA block the corpus run hands over, and it runs all three
        // passes at once.
        CtaCompare(name, c, block, ref, explained, problems).Run();
    });
}

} // namespace
