// The base block codec against real EDIDs: decoded values agree with the
// reference decoder, blocks come back byte for byte, and setting a field
// to the value it shows changes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>

#include "base_block_support.h"
#include "edid_bytes.h"
#include "platform/c_format.h"
#include "platform/cp1252_wide.h"
#include "edid/vesa_edid.h"
#include "reference_decoder.h"

using namespace base_block_test;

namespace {

// Prefix for every base-block field path; the nodes sit under the block's Version node.
const std::wstring kBase = L":/0/Version/";

// The raw file bytes and the number of blocks the collection accepted.
struct Loaded {
    std::vector<uint8_t> file;
    int blocks = 0;
};

// Loads every block of the file (at most the collection's limit); false
// when block 0 is not a base block.
bool LoadFile(const std::string &path, Collection &c, Loaded *out)
{
    out->file = ReadFile(path);
    // At least one full block is needed, and it must carry the base-block header; otherwise the
    // file is not compared.
    if (out->file.size() < 128 || !edid_bytes::IsBaseBlock(out->file.data()))
        return false;
    // Stops at the collection's limit or at the first refused block; a tail shorter than 128 bytes
    // is ignored.
    for (size_t at = 0; at + 128 <= out->file.size() && out->blocks < ECCollection::MaxBlocks; at += 128) {
        std::vector<uint8_t> block(out->file.begin() + static_cast<long>(at),
                                   out->file.begin() + static_cast<long>(at) + 128);
        if (c.Add(block) >= 0)
            ++out->blocks;
        else
            break; // an all-zero block; the rest would get other indexes
    }
    return true;
}

std::string Name(const std::string &path)
{
    // Drops everything up to and including "edid-corpus/", which is 12 characters, so reports name
    // files relative to the corpus.
    return path.substr(path.find("edid-corpus/") + 12);
}

std::string Narrow(const std::wstring &s)
{
    return kv::wideToCp1252(s);
}

// "640 x 480 @ 60Hz" and friends.
bool ParseOwnTimingName(const std::wstring &name, int *w, int *h, int *hz)
{
    // Succeeds only when all three numbers convert; "1024 x 768 @ 75Hz" gives 1024, 768 and 75,
    // and names in any other shape return false.
    return std::swscanf(name.c_str(), L"%d x %d @ %dHz", w, h, hz) == 3;
}

// Compares one file's decoded base block with the reference decoder's result. Each mismatch
// becomes a line in problems_, while each accepted, known difference is added to explained_
// instead.
class CorpusCompare {
public:
    CorpusCompare(const std::string &file, Collection &c, const Loaded &loaded, const RefBaseBlock &ref,
                  Explained &explained)
        : file_(Name(file)), c_(c), loaded_(loaded), ref_(ref), explained_(explained)
    {
    }

    std::vector<std::string> Run()
    {
        const uint8_t *b = loaded_.file.data();
        // 0 when the Version node has no children, meaning no fields were decoded; otherwise 4
        // when byte 19 is 4 or more, else 3. This picks the 1.4 or 1.3 layout for the checks
        // below.
        revision_ = c_.Node(L":/0/Version")->HasChildren() ? (b[19] >= 4 ? 4 : 3) : 0;
        // Without a decoded tree the other checks would find no nodes, so the file gives one
        // problem and stops.
        if (!revision_)
            return {file_ + ": no decoded tree"};
        // Identification runs first; a missing node anywhere is reported by V and the run goes on.
        Identification();
        Basics();
        Timings();
        Descriptors();
        return problems_;
    }

private:
    // Looks up a path relative to kBase; it may return null.
    ECEntry *N(const std::wstring &relative) { return c_.Node(kBase + relative); }
    ECVariant V(const std::wstring &relative)
    {
        ECEntry *n = N(relative);
        // A missing node is recorded as a problem, and an empty variant is returned so the
        // comparisons after it still run.
        if (!n) {
            problems_.push_back(file_ + ": missing node " + Narrow(relative));
            return ECVariant();
        }
        return n->GetValue();
    }
    // Uses only == and <<, so the two sides can have different types, such as size_t against
    // size_t, or int against double.
    template <class A, class B>
    void Same(const std::string &what, const A &ours, const B &theirs)
    {
        if (!(ours == theirs)) {
            std::ostringstream s;
            s << file_ << ": " << what << " ours " << ours << " reference " << theirs;
            problems_.push_back(s.str());
        }
    }

    void Identification()
    {
        const uint8_t *b = loaded_.file.data();
        // The version node's text is compared with "V" plus the reference version, for example
        // "V1.3".
        Same("version", Narrow(c_.Node(L":/0/Version")->GetValue().Text), "V" + ref_.version);
        // Only the first three characters, the letter code, are compared; anything the codec
        // appends after them is ignored.
        Same("manufacturer", Narrow(V(L"Vendor & Product ID/ID Manufacturer Name").Text).substr(0, 3),
             ref_.manufacturer);
        Same("product code", V(L"Vendor & Product ID/ID Product Code").Int, static_cast<int>(ref_.model));
        // Both sides are cast to 32 bits unsigned, so a serial above 0x7FFFFFFF compares equal
        // even if our Int holds it as negative.
        Same("serial", static_cast<uint32_t>(V(L"Vendor & Product ID/ID Serial Number").Int),
             static_cast<uint32_t>(ref_.serial));

        // In the 1.4 layout the date fields sit one group deeper, under "Manufacture or Model
        // year".
        const std::wstring date = revision_ == 4 ? L"Vendor & Product ID/Manufacture or Model year/"
                                                 : L"Vendor & Product ID/";
        // In 1.4 a week byte of FFh marks a model year, so week is not compared and the year comes
        // from the Model Year node.
        if (revision_ == 4 && b[16] == 0xFF) {
            Same("model year flag", ref_.modelYear, true);
            CompareYear(V(date + L"Model Year").Int);
            return;
        }
        const int week = V(date + L"Week of manufacture").Int;
        // When the reference shows no week, ours must be 0, or FFh in the 1.3 layout; any other
        // value is reported against 0.
        if (ref_.week >= 0)
            Same("week", week, ref_.week);
        else if (week != 0 && !(revision_ == 3 && week == 0xFF))
            Same("week shown only by us", week, 0);
        CompareYear(V(date + L"Year of manufacture").Int);
    }

    void CompareYear(int ours)
    {
        // Only in 1.4, and only when our year is 0 and the reference year is before 2006, is the
        // difference explained rather than reported.
        if (revision_ == 4 && ours == 0 && ref_.year < 2006) {
            explained_.Add("years before 2006 in a 1.4 block read as invalid (0), as the 1.4 layout defines them");
            return;
        }
        Same("year", ours, ref_.year);
    }

    void Basics()
    {
        ECEntry *gamma =
            N(L"Basic Display Parameters and Features/Feature Support/Display Transfer characteristics (Gamma)");
        const ECVariant g = gamma->GetValue();
        // The "[Undefined]" prefix means gamma is defined elsewhere, and the reference then gives
        // an empty string.
        if (gamma->Info->Prefix == L"[Undefined]")
            Same("gamma", std::string(), ref_.gamma);
        else
            Same("gamma", kv::formatC("%.2f", g.Real), ref_.gamma);

        const wchar_t *names[8] = {L"Red X", L"Red Y", L"Green X", L"Green Y",
                                   L"Blue X", L"Blue Y", L"White X", L"White Y"};
        for (int i = 0; i < 8; ++i) {
            // Three decimals here, four in the reference.
            const double ours = V(std::wstring(L"Display x,y Chromacity coordinates/") + names[i]).Real;
            // Allows just over half a thousandth, which covers our three-decimal rounding: 0.640
            // against 0.6404 passes, while a gap of 0.0006 is reported.
            if (std::fabs(ours - ref_.chroma[i]) > 0.00051)
                Same(Narrow(names[i]), ours, ref_.chroma[i]);
        }

        // Byte 126 is checked against the number of blocks actually loaded less one, not against
        // the stored byte.
        const int following = loaded_.blocks - 1;
        Same("extension flag", V(L"Extension flag").Int, following);
        // The reference reports the stored count, so a file whose stored count differs from its
        // loaded blocks is explained, not failed.
        if (ref_.extensions != following)
            explained_.Add("byte 126 follows the number of blocks in the collection, not the stored count");
    }

    void Timings()
    {
        // Established and manufacturer's timings: each reference entry matches
        // one of our set bits by size and nominal rate.
        std::vector<std::tuple<int, int, int>> ours;
        // Collects the size and nominal rate of every set bit in both groups; bits whose names do
        // not parse are left out.
        for (const wchar_t *group : {L"Established timings I and II", L"Manufacturer's Timings"}) {
            ECEntry *g = N(group);
            for (int i = 0; i < g->ChildCount(); ++i) {
                int w, h, hz;
                ECEntry *bit = g->GetChild(i);
                if (ParseOwnTimingName(bit->GetName(), &w, &h, &hz) && bit->GetValue().IsTrue())
                    ours.emplace_back(w, h, hz);
            }
        }
        std::vector<std::tuple<int, int, int>> theirs;
        for (const RefTiming &t : ref_.established) {
            // Rates match within 1 Hz, so our 60 matches the reference's 59.94.
            auto it = std::find_if(ours.begin(), ours.end(), [&](const auto &o) {
                return std::get<0>(o) == t.width && std::get<1>(o) == t.height && std::fabs(std::get<2>(o) - t.hz) < 1;
            });
            if (it == ours.end())
                Same("established timing", std::string("none"), kv::formatC("%dx%d@%g", t.width, t.height, t.hz));
        }
        // Comparing the counts catches bits we show as set that the reference does not list.
        Same("established timing count", ours.size(), ref_.established.size());

        std::vector<RefTiming> standard;
        const uint8_t *b = loaded_.file.data();
        size_t k = 0;
        for (int i = 0; i < 8; ++i) {
            const std::wstring t = kv::formatC(L"Standard Timings/Timing %d", i);
            // Only slots the codec shows as "Defined" take part; the reference entries are
            // consumed in order as they match.
            if (V(t).Text != L"Defined")
                continue;
            // First byte 00h or 01h: the reference lists none of these, while we show them as
            // defined. Such a slot is explained only when the reference has fewer entries left
            // than our defined slots from here on; otherwise it is matched like any other.
            if (b[38 + 2 * i] <= 0x01 && (k >= ref_.standard.size() || ref_.standard.size() - k < DefinedFrom(i))) {
                explained_.Add("codes 00 00 and 01 xx are unused for the reference; the codec shows every code but "
                               "01 01 as defined");
                continue;
            }
            if (k >= ref_.standard.size()) {
                Same("standard timing " + std::to_string(i), std::string("defined"), std::string("none"));
                continue;
            }
            // Takes the next reference entry, assuming both lists keep slot order.
            const RefTiming &r = ref_.standard[k++];
            const int x = V(t + L"/X-Resolution").Int;
            const int y = V(t + L"/Y-Resolution").Int;
            const int hz = V(t + L"/Refresh rate").Int;
            // The aspect code is bits 7-6 of the second byte of the pair.
            const uint8_t aspect = b[39 + 2 * i] >> 6;
            // Before 1.3, aspect 00 means 1:1, so the reference gives a height equal to the width;
            // when the widths agree, neither width nor height is compared and the difference is
            // explained.
            if (b[19] < 3 && aspect == 0 && r.height == r.width && x == r.width) {
                explained_.Add("aspect code 00 before EDID 1.3 (1:1) reads 16:10: blocks before 1.3 use the 1.3 layout");
            } else {
                Same("standard timing " + std::to_string(i) + " width", x, r.width);
                Same("standard timing " + std::to_string(i) + " height", y, r.height);
            }
            // 1024 coded at 72 Hz against a reference 70.07 is explained; any other rate gap of 1
            // Hz or more is reported.
            if (x == 1024 && hz == 72 && std::fabs(r.hz - 70.07) < 0.01)
                explained_.Add("the reference names 1024x768 coded at 72 Hz as the DMT 70 Hz timing");
            else if (std::fabs(hz - r.hz) >= 1)
                Same("standard timing " + std::to_string(i) + " rate", hz, r.hz);
        }
        // The counts must agree, so reference entries that matched no slot show up here.
        Same("standard timing count", k, ref_.standard.size());
    }

    // Defined codes from timing i on, as the codec shows them.
    size_t DefinedFrom(int i)
    {
        // Counts our defined slots from i to 7, i included, to compare with the reference entries
        // still unmatched.
        size_t n = 0;
        for (int j = i; j < 8; ++j)
            n += V(kv::formatC(L"Standard Timings/Timing %d", j)).Text == L"Defined";
        return n;
    }

    void Descriptors()
    {
        // Separate positions in the reference's detailed and text lists, each moved on as our
        // descriptors of that kind are met.
        size_t dtd = 0, text = 0;
        for (int i = 1; i <= 4; ++i) {
            const std::wstring d = kv::formatC(L"18-Byte data blocks/Descriptor %d", i);
            // The descriptor node's text names its kind; kinds other than a timing or one of the
            // three text kinds are not compared.
            const std::wstring kind = V(d).Text;
            if (kind == L"Detailed Timing Descriptor") {
                if (dtd >= ref_.detailed.size()) {
                    Same("detailed timing " + std::to_string(i), std::string("present"), std::string("none"));
                    continue;
                }
                Detailed(d, ref_.detailed[dtd++], i);
            } else if (kind == L"Display product name" || kind == L"Display product serial number" ||
                       kind == L"Alphanumeric data string") {
                if (text >= ref_.texts.size()) {
                    Same("text " + std::to_string(i), std::string("present"), std::string("none"));
                    continue;
                }
                const RefText &r = ref_.texts[text++];
                // Turns the reference's capitalised kind names into ours; at throws if the
                // reference gives a kind outside these three.
                const std::map<std::string, std::wstring> kinds = {
                    {"Display Product Name", L"Display product name"},
                    {"Display Product Serial Number", L"Display product serial number"},
                    {"Alphanumeric Data String", L"Alphanumeric data string"}};
                Same("text kind " + std::to_string(i), Narrow(kind), Narrow(kinds.at(r.kind)));
                const std::wstring ours = V(d + L"/" + kind).Text;
                const std::wstring theirs = kv::cp1252ToWide(r.text);
                // The reference ends a text at its first line feed or unprintable
                // byte; the codec shows every byte before the first zero byte or
                // the last CR or LF in front of it.
                if (ours.size() > theirs.size() && ours.compare(0, theirs.size(), theirs) == 0 &&
                    (ours[theirs.size()] < 0x20 || ours[theirs.size()] >= 0x7F)) {
                    // Explained only when ours starts with the whole reference text and the next
                    // character is a control character or 7Fh or above.
                    explained_.Add("text ends at a zero byte or the last CR or LF: the reference stops at the first "
                                   "line feed or unprintable byte");
                    continue;
                }
                Same("text " + std::to_string(i), Narrow(ours), r.text);
            }
        }
        // Any reference timing or text left over, or any extra of ours, shows up as a count
        // mismatch.
        Same("detailed timing count", dtd, ref_.detailed.size());
        Same("text descriptor count", text, ref_.texts.size());
    }

    void Detailed(const std::wstring &d, const RefDetailed &r, int slot)
    {
        const std::string s = " of slot " + std::to_string(slot);
        auto I = [&](const wchar_t *name) { return V(d + L"/" + name).Int; };
        // The Interlaced node reads 1 when set; this also decides the doubling of vertical active
        // below.
        const bool interlaced = I(L"Interlaced") == 1;
        Same("interlaced" + s, interlaced, r.interlaced);
        // Both sides are compared as long long, the type of the reference's clock.
        Same("pixel clock" + s, static_cast<long long>(I(L"Pixel Clock")), r.khz);
        Same("h active" + s, I(L"Horizontal addressable video"), r.hActive);
        // Our vertical active is doubled for interlaced modes before the comparison, so 540
        // becomes 1080.
        Same("v active" + s, I(L"Vertical addressable video") * (interlaced ? 2 : 1), r.vActive);
        // The reference shows the back porch: blanking less front porch, sync and borders.
        Same("h blanking" + s, I(L"Horizontal Blanking"), r.hFront + r.hSync + r.hBack + 2 * r.hBorder);
        // Worked the same way as horizontal: front 4, sync 5, back 36 and no borders must match
        // our blanking of 45.
        Same("v blanking" + s, I(L"Vertical blanking"), r.vFront + r.vSync + r.vBack + 2 * r.vBorder);
        Same("h front" + s, I(L"Horizontal Front Porch"), r.hFront);
        Same("h sync" + s, I(L"Horizontal pulse width"), r.hSync);
        Same("v front" + s, I(L"Vertical Front Porch"), r.vFront);
        Same("v sync" + s, I(L"Vertical pulse width"), r.vSync);
        Same("h border" + s, I(L"Left or Right border"), r.hBorder);
        Same("v border" + s, I(L"Top or Bottom border"), r.vBorder);
        Same("width mm" + s, I(L"Horizontal Video Size"), r.widthMm);
        Same("height mm" + s, I(L"Vertical Video Size"), r.heightMm);

        const std::wstring sync = d + L"/Sync Signal Definition";
        // Polarity is compared only for digital sync; the analog sync nodes are not checked.
        if (V(sync).Text != L"Digital")
            return;
        // Checked only when the reference shows a polarity, with 'P' for Positive and 'N' for
        // Negative.
        if (r.hPol)
            Same("h polarity" + s, Narrow(V(sync + L"/H-Sync polarity").Text), r.hPol == 'P' ? "Positive" : "Negative");
        if (r.vPol)
            Same("v polarity" + s, Narrow(V(sync + L"/Digital Sync type/V-Sync polarity").Text),
                 r.vPol == 'P' ? "Positive" : "Negative");
    }

    std::string file_;
    Collection &c_;
    const Loaded &loaded_;
    const RefBaseBlock &ref_;
    Explained &explained_;
    // 0 until Run sets it; then 3 or 4.
    int revision_ = 0;
    std::vector<std::string> problems_;
};

TEST(BaseBlockCorpus, AgreesWithTheReferenceDecoder)
{
    // Skips the whole test when the reference decoder cannot be run, so an environment without it
    // does not fail.
    if (!ReferenceDecoderAvailable())
        GTEST_SKIP() << "edid-decode is not installed";
    Explained explained;
    std::vector<std::string> problems;
    int compared = 0;
    for (const std::string &file : CorpusFiles()) {
        Collection c;
        Loaded loaded;
        // Files that fail LoadFile are skipped without counting as a problem.
        if (!LoadFile(file, c, &loaded))
            continue;
        const RefBaseBlock ref = DecodeWithReference(file);
        if (!ref.found) {
            // A file we load but the reference does not decode counts as a problem.
            problems.push_back(Name(file) + ": the reference shows no base block");
            continue;
        }
        ++compared;
        for (auto &p : CorpusCompare(file, c, loaded, ref, explained).Run())
            problems.push_back(p);
    }
    // At least one file must actually have been compared, so an empty corpus fails.
    EXPECT_GT(compared, 0);
    EXPECT_TRUE(problems.empty()) << Listed(problems);
}

} // namespace

namespace {

TEST(BaseBlockCorpus, BlocksComeBackByteForByte)
{
    int checked = 0;
    std::vector<std::string> problems;
    for (const std::string &file : CorpusFiles()) {
        Collection c;
        Loaded loaded;
        if (!LoadFile(file, c, &loaded))
            continue;
        ++checked;
        // Only the first block is checked; later blocks are not.
        std::vector<uint8_t> expected(loaded.file.begin(), loaded.file.begin() + 128);
        // Both bytes are rewritten by design: the checksum of every entering
        // block, and the extension count from the blocks in the collection.
        expected[127] = edid_bytes::Checksum(expected.data());
        // The count follows the blocks loaded: with the base block alone, byte 126 must be 0
        // whatever the file stored, and the checksum is then computed again.
        expected[126] = static_cast<uint8_t>(loaded.blocks - 1);
        expected[127] = edid_bytes::Checksum(expected.data());
        if (c.Bytes(0) != expected)
            problems.push_back(Name(file));
        // A block whose stored count already matches and whose checksum already holds must come
        // back exactly as stored.
        if (loaded.file[126] == expected[126] && edid_bytes::Checksum(loaded.file.data()) == loaded.file[127] &&
            c.Bytes(0) != std::vector<uint8_t>(loaded.file.begin(), loaded.file.begin() + 128))
            problems.push_back(Name(file) + " (consistent block changed)");
    }
    EXPECT_GT(checked, 0);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

// Editable fields whose setter writes a fixed template for the chosen line,
// so choosing the line already shown still replaces the bytes.
bool WritesTemplate(ECEntry *node)
{
    // A name alone is enough for most of these; "Timing " and "Descriptor " also need the parent's
    // name, since those prefixes appear in other groups too.
    const std::wstring &name = node->GetName();
    return name == L"Video Signal Interface" || name == L"Screen size" || name == L"Screen size or Aspect ratio" ||
           name == L"Manufacture or Model year" ||
           name == L"Second White point definition" ||
           (name.rfind(L"Timing ", 0) == 0 && (node->Parent->GetName() == L"Standard Timings" ||
                                               node->Parent->GetName().rfind(L"Descriptor ", 0) == 0)) ||
           (name.rfind(L"Descriptor ", 0) == 0 && node->Parent->GetName() == L"18-Byte data blocks");
}

// Fields whose shown value cannot carry every stored value.
const char *LossyReason(ECEntry *node)
{
    // Returns the reason a field is known to change bytes when set to what it shows, or null when
    // none applies.
    if (node->Parent->GetName() == L"Display x,y Chromacity coordinates" ||
        node->GetName() == L"White point x-coord" || node->GetName() == L"White point y-coord")
        return "chromaticity shows three decimals of a 10-bit fraction";
    if (node->GetName() == L"Max pixel clock, HI-res")
        return "a CVT clock stored more than 10 MHz below byte 9 is written back with byte 9 rounded up from it";
    if (node->GetName() == L"Vertical range limit offsets" || node->GetName() == L"Horizontal range limit offsets")
        return "choosing an offset clears the reserved bits 7:4 of byte 4";
    if (node->GetName() == L"Display product name" || node->GetName() == L"Display product serial number" ||
        node->GetName() == L"Alphanumeric data string")
        return "a text is written back with LF and space padding, whatever padding it had";
    if (node->GetName() == L"Stereo viewing support")
        return "stereo bits 6, 5, 0 = 0, 0, 1 read as no stereo, which is written as 0, 0, 0";
    return nullptr;
}

TEST(BaseBlockCorpus, SettingTheShownValueChangesNothing)
{
    Explained explained;
    std::vector<std::string> problems;
    for (const std::string &file : CorpusFiles()) {
        Collection c;
        Loaded loaded;
        if (!LoadFile(file, c, &loaded))
            continue;
        // The whole block is checked again at the end, so a change left behind by any field is
        // caught.
        const std::vector<uint8_t> start = c.Bytes(0);
        for (const std::wstring &path : AllPaths(c.Node(L":/0"))) {
            // Only nodes inside block 0 are set.
            if (path.rfind(L":/0/", 0) != 0)
                continue;
            ECEntry *node = c.Node(path);
            // Nodes that no longer exist and read-only nodes are skipped.
            if (!node || (node->GetFlags() & ECT_READ_ONLY))
                continue;
            if (WritesTemplate(node)) {
                explained.Add("lists that write a template for their choice are not set here");
                continue;
            }
            // Bytes and shown text are taken before setting, so a lossy field can be judged and
            // undone.
            const std::vector<uint8_t> before = c.Bytes(0);
            const std::wstring shown = node->FormatByKind();
            SetShownValue(node);
            // Looked up again by path instead of reusing the old pointer, and may now be null.
            node = c.Node(path);
            if (c.Bytes(0) == before)
                continue;
            const char *reason = node ? LossyReason(node) : nullptr;
            // Accepted only when a reason applies and the shown text has not changed; the bytes
            // are then written back through Live(0), so the next field starts from the same block.
            if (reason && node->FormatByKind() == shown) {
                explained.Add(reason);
                std::copy(before.begin(), before.end(), c.Live(0));
                continue;
            }
            problems.push_back(Name(file) + ": " + Narrow(path));
        }
        // Any bytes still changed after all fields have been set are reported as one problem for
        // the file.
        if (c.Bytes(0) != start)
            problems.push_back(Name(file) + ": block changed");
    }
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

} // namespace
