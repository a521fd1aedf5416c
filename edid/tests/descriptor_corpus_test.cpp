// Range limits, colour point and standard timing identifications
// descriptors of the corpus (real EDIDs and the synthetic blocks that carry
// the kinds no real one has) against the reference decoder.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>

#include "base_block_support.h"
#include "edid_bytes.h"
#include "platform/c_format.h"
#include "platform/cp1252_wide.h"
#include "reference_decoder.h"

using namespace base_block_test;

namespace {

// A descriptor as the reference shows it: its title line and the lines
// indented below it.
struct RefDescriptor {
    // Text after the four-space indent of the line that opened the descriptor, compared whole with
    // a kind's title such as "Display Range Limits:".
    std::string title;
    // Lines below the title, kept with their own indentation; regexes search them unanchored at
    // the start.
    std::vector<std::string> lines;
};

// Walks one reference section line by line. A line indented by fewer than three spaces closes the
// open descriptor and is dropped. A line indented by exactly four spaces opens a new descriptor.
// Any other line joins the open descriptor, or is dropped when none is open.
std::vector<RefDescriptor> ReferenceDescriptors(const std::vector<std::string> &section)
{
    std::vector<RefDescriptor> out;
    bool inside = false;
    for (const std::string &line : section) {
        if (line.size() > 2 && line[2] != ' ') {
            inside = false;
            continue;
        }
        if (line.size() > 4 && line.compare(0, 4, "    ") == 0 && line[4] != ' ') {
            out.push_back({line.substr(4), {}});
            inside = true;
        } else if (inside && !out.empty()) {
            out.back().lines.push_back(line);
        }
    }
    return out;
}

// Converts wide node text to CP1252 so it can be compared with the reference's narrow text and put
// into problem messages.
std::string Narrow(const std::wstring &s)
{
    return kv::wideToCp1252(s);
}

// Compares the four 18-byte descriptors of one base block with the reference descriptors of the
// same file. Mismatches collect in problems_. Differences the test accepts go to the Explained
// shared by all files. c_, ref_ and explained_ are held by reference and must outlive the object.
class DescriptorCompare {
public:
    DescriptorCompare(std::string file, Collection &c, const std::vector<RefDescriptor> &ref, Explained &explained)
        : file_(std::move(file)), c_(c), ref_(ref), explained_(explained)
    {
    }

    std::vector<std::string> Run()
    {
        // Each kind pairs our descriptor's displayed value with the reference title and the member
        // function that compares the two.
        struct Kind {
            const wchar_t *ours;
            const char *theirs;
            void (DescriptorCompare::*compare)(const std::wstring &, const RefDescriptor &);
        };
        // Three kinds, so Run hands each descriptor of one of these kinds to exactly one compare
        // function.
        const Kind kinds[3] = {
            {L"Display range limits", "Display Range Limits:", &DescriptorCompare::RangeLimits},
            {L"Color Point data", "Color Point Data:", &DescriptorCompare::ColorPoint},
            {L"Standard Timing identifications", "Standard Timing Identifications:",
             &DescriptorCompare::StandardTimings},
        };
        // Ours and theirs are paired in order. Our descriptors 1-4 that show this kind take the
        // reference descriptors with the same title one after another, and k is the next reference
        // descriptor not yet paired. If ours has more, a problem is recorded per extra descriptor;
        // if the reference has more, one problem is recorded for the kind.
        for (const Kind &kind : kinds) {
            std::vector<const RefDescriptor *> theirs;
            for (const RefDescriptor &r : ref_)
                if (r.title == kind.theirs)
                    theirs.push_back(&r);
            size_t k = 0;
            for (int i = 1; i <= 4; ++i) {
                // Yields for example ":/0/Version/18-Byte data blocks/Descriptor 2".
                const std::wstring d = kv::formatC(L":/0/Version/18-Byte data blocks/Descriptor %d", i);
                if (c_.Node(d)->GetValue().Text != kind.ours)
                    continue;
                if (k >= theirs.size()) {
                    problems_.push_back(file_ + ": " + Narrow(kind.ours) + " not shown by the reference");
                    continue;
                }
                // Counts pairs actually compared, so the test can require at least one. The
                // trailing "/" lets each compare function append child names directly.
                ++compared_;
                (this->*kind.compare)(d + L"/", *theirs[k++]);
            }
            if (k != theirs.size())
                problems_.push_back(file_ + ": the reference shows more of " + kind.theirs);
        }
        return problems_;
    }

    int Compared() const { return compared_; }

private:
    // Looks a node up and records a problem when it is absent; V then gives an empty variant, so
    // the later comparison still runs instead of crashing.
    ECEntry *N(const std::wstring &path)
    {
        ECEntry *n = c_.Node(path);
        if (!n)
            problems_.push_back(file_ + ": missing node " + Narrow(path));
        return n;
    }
    ECVariant V(const std::wstring &path)
    {
        ECEntry *n = N(path);
        return n ? n->GetValue() : ECVariant();
    }
    // Compares with == and streams both sides into the problem text, so A and B must both be
    // streamable.
    template <class A, class B>
    void Same(const std::string &what, const A &ours, const B &theirs)
    {
        if (!(ours == theirs)) {
            std::ostringstream s;
            s << file_ << ": " << what << " ours " << ours << " reference " << theirs;
            problems_.push_back(s.str());
        }
    }
    // The first match of re among the lines; false when none matches.
    static bool Find(const RefDescriptor &r, const std::regex &re, std::smatch *m)
    {
        // The match holds iterators into the line, which is an element of r.lines and not a copy,
        // so *m stays valid as long as r does.
        for (const std::string &line : r.lines)
            if (std::regex_search(line, *m, re))
                return true;
        return false;
    }
    static bool Has(const RefDescriptor &r, const std::string &text)
    {
        for (const std::string &line : r.lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    // Groups: 1 is the support name, 2-3 the vertical Hz range, 4-5 the horizontal kHz range, 6
    // the optional dotclock. For example, "Monitor ranges (GTF): 50-75 Hz V, 30-80 kHz H, max
    // dotclock 160 MHz" gives m[1] "GTF", m[2] "50" and m[6] "160".
    void RangeLimits(const std::wstring &d, const RefDescriptor &r)
    {
        static const std::regex ranges(
            R"(Monitor ranges \((.*)\): (\d+)-(\d+) Hz V, (\d+)-(\d+) kHz H(?:, max dotclock (\d+) MHz)?)");
        std::smatch m;
        if (!Find(r, ranges, &m)) {
            problems_.push_back(file_ + ": no monitor ranges line");
            return;
        }
        const std::string support = Narrow(V(d + L"Video Timing support").Text);
        // Maps the reference's support names to our displayed texts. A name outside the map is
        // compared verbatim, so it fails unless our text is literally the same.
        const std::map<std::string, std::string> kinds = {{"GTF", "Default GTF Supported"},
                                                          {"Bare Limits", "Range limits only"},
                                                          {"Secondary GTF", "Secondary GTF supported"},
                                                          {"CVT", "CVT supported"}};
        const auto kind = kinds.find(m[1]);
        // A reserved support code is an accepted difference and is recorded in Explained rather
        // than as a problem.
        if (kind == kinds.end() && support == "[RESERVED]")
            explained_.Add("a reserved timing support code reads [RESERVED]; the reference names it Unknown");
        else
            Same("timing support", support, kind == kinds.end() ? m[1].str() : kind->second);
        const wchar_t *rates[4] = {L"Minimum vertical rate", L"Maximum vertical rate", L"Minimum horizontal rate",
                                   L"Maximum horizontal rate"};
        // rates[i] lines up with group 2 + i: minimum and maximum vertical, then minimum and
        // maximum horizontal.
        for (int i = 0; i < 4; ++i)
            Same(Narrow(rates[i]), V(d + rates[i]).Int, std::stoi(m[2 + i]));
        const int clock = V(d + L"Maximum pixel clock").Int;
        // When the reference leaves the clock out, a clock of 0 is accepted. Any other clock is
        // compared with -1, so it always fails.
        if (!m[6].matched && clock == 0)
            explained_.Add("a maximum pixel clock of 0 reads 0; the reference leaves it out");
        else
            Same("maximum pixel clock", clock, m[6].matched ? std::stoi(m[6]) : -1);

        // Only Secondary GTF and CVT have value subtrees under Video Timing support to compare.
        const std::wstring t = d + L"Video Timing support/";
        if (support == "Secondary GTF supported")
            SecondaryGtf(t, r);
        else if (support == "CVT supported")
            Cvt(d, t, r);
    }

    // Each field's number is read from the first reference line its regex matches. The \b keeps
    // "C:" or "M:" from matching in the middle of a word. Values are compared as exact doubles, so
    // our value and the reference text must parse to the same number.
    void SecondaryGtf(const std::wstring &t, const RefDescriptor &r)
    {
        struct Field {
            const wchar_t *name;
            const char *pattern;
        };
        const Field fields[5] = {{L"Start break frequency", R"(Start frequency: ([\d.]+) kHz)"},
                                 {L"Curve var. C", R"(\bC: ([\d.]+)%)"},
                                 {L"Curve var. M", R"(\bM: ([\d.]+)%/kHz)"},
                                 {L"Curve var. K", R"(\bK: ([\d.]+))"},
                                 {L"Curve var. J", R"(\bJ: ([\d.]+)%)"}};
        for (const Field &f : fields) {
            std::smatch m;
            if (!Find(r, std::regex(f.pattern), &m)) {
                problems_.push_back(file_ + ": reference shows no " + Narrow(f.name));
                continue;
            }
            Same(Narrow(f.name), V(t + f.name).Real, std::stod(m[1]));
        }
    }

    // Takes both paths: d for the descriptor's own byte-9 clock, and t for the CVT subtree under
    // Video Timing support.
    void Cvt(const std::wstring &d, const std::wstring &t, const RefDescriptor &r)
    {
        std::smatch m;
        if (Find(r, std::regex(R"(CVT version (\d+\.\d+))"), &m))
            Same("CVT version", Narrow(V(t + L"CVT Version").Text), m[1].str());
        // The reference shows the real clock only when it differs from byte 9.
        const double hiRes = V(t + L"Max pixel clock, HI-res").Real;
        // With the reference line present, both sides are compared at two decimals, e.g. "148.25".
        // Without it, our HI-res clock must equal the byte-9 clock exactly, e.g. 150.0 against
        // 150.
        if (Find(r, std::regex(R"(Real max dotclock: ([\d.]+) MHz)"), &m))
            Same("HI-res clock", kv::formatC("%.2f", hiRes), m[1].str());
        else
            Same("HI-res clock", hiRes, V(d + L"Maximum pixel clock").Int * 1.0);
        // A missing "Max active pixels" line stands for our 0, which means unlimited.
        const int pixels = V(t + L"Maximum active pixels, horizontal").Int;
        if (Find(r, std::regex(R"(Max active pixels per line: (\d+))"), &m))
            Same("maximum active pixels", pixels, std::stoi(m[1]));
        else
            Same("maximum active pixels", pixels, 0);

        // Builds the supported list in the reference's order, separated by spaces, e.g. "4:3
        // 16:9"; a missing line stands for an empty list.
        std::string aspects;
        for (const char *a : {"4:3", "16:9", "16:10", "5:4", "15:9"})
            if (V(t + kv::cp1252ToWide(std::string(a) + " AR")).IsTrue())
                aspects += std::string(aspects.empty() ? "" : " ") + a;
        if (Find(r, std::regex(R"(Supported aspect ratios: (.*)$)"), &m))
            Same("supported aspects", aspects, m[1].str());
        else
            Same("supported aspects", aspects, std::string());
        // The preferred aspect is compared only when the reference shows it; "16:10" is compared
        // with our "16:10 AR".
        if (Find(r, std::regex(R"(Preferred aspect ratio: (\S+))"), &m))
            Same("preferred aspect", Narrow(V(t + L"Preferred Aspect").Text), m[1].str() + " AR");
        // Flags are compared with the mere presence of the reference's sentence, so a missing
        // sentence means our flag must be off.
        Same("standard blanking", V(t + L"Standard CVT Blanking").IsTrue(), Has(r, "Supports CVT standard blanking"));
        Same("reduced blanking", V(t + L"Reduced CVT Blanking").IsTrue(), Has(r, "Supports CVT reduced blanking"));
        const std::pair<const wchar_t *, const char *> scaling[4] = {{L"H-Shrink", "Horizontal shrink"},
                                                                    {L"H-Stretch", "Horizontal stretch"},
                                                                    {L"V-Shrink", "Vertical shrink"},
                                                                    {L"V-Stretch", "Vertical stretch"}};
        for (const auto &[ours, theirs] : scaling)
            Same(Narrow(ours), V(t + ours).IsTrue(), Has(r, theirs));
        // A missing refresh line stands for our 0.
        const int refresh = V(t + L"Preferred refresh rate").Int;
        if (Find(r, std::regex(R"(Preferred vertical refresh: (\d+) Hz)"), &m))
            Same("preferred refresh", refresh, std::stoi(m[1]));
        else
            Same("preferred refresh", refresh, 0);
    }

    // Collects every reference white point line in order. On our side, the first point's nodes sit
    // directly under the descriptor, and a second point is added only when its definition node
    // reads "Defined". The counts are compared, then the pairs up to the shorter list.
    void ColorPoint(const std::wstring &d, const RefDescriptor &r)
    {
        static const std::regex point(R"(Index: (\d+) White: ([\d.]+), ([\d.]+) Gamma: (.*)$)");
        std::vector<std::smatch> points;
        for (const std::string &line : r.lines) {
            std::smatch m;
            if (std::regex_search(line, m, point))
                points.push_back(m);
        }
        std::vector<std::wstring> ours{d};
        if (V(d + L"Second White point definition").Text == L"Defined")
            ours.push_back(d + L"Second White point definition/");
        Same("white points", ours.size(), points.size());
        for (size_t i = 0; i < std::min(ours.size(), points.size()); ++i) {
            const std::smatch &m = points[i];
            const std::string p = "white point " + std::to_string(i + 1) + " ";
            Same(p + "index", V(ours[i] + L"White Point Index Number").Int, std::stoi(m[1]));
            // Three decimals here, four in the reference.
            const double x = V(ours[i] + L"White point x-coord").Real;
            const double y = V(ours[i] + L"White point y-coord").Real;
            // Ours has three decimals and the reference four, so a gap of up to half a thousandth,
            // plus a little margin, passes. For example, 0.313 against 0.3127 differs by 0.0003.
            if (std::fabs(x - std::stod(m[2])) > 0.00051)
                Same(p + "x", x, std::stod(m[2]));
            if (std::fabs(y - std::stod(m[3])) > 0.00051)
                Same(p + "y", y, std::stod(m[3]));
            ECEntry *gamma = N(ours[i] + L"Gamma");
            const double g = gamma ? gamma->GetValue().Real : 0;
            // An undefined gamma matches a reference gamma text that mentions the extension block
            // or reads exactly "undefined". A defined gamma is compared at two decimals, e.g.
            // "2.20".
            if (gamma && gamma->Info->Prefix == L"[Undefined]")
                Same(p + "gamma", std::string("undefined"),
                     m[4].str().find("extension block") != std::string::npos ? "undefined" : m[4].str());
            else
                Same(p + "gamma", kv::formatC("%.2f", g), m[4].str());
        }
    }

    void StandardTimings(const std::wstring &d, const RefDescriptor &r)
    {
        // Groups: 1 width, 2 height, 3 an optional "i" for interlaced (not compared), 4 the rate
        // in Hz.
        static const std::regex timing(R"(:\s+(\d+)x(\d+)(i?)\s+([\d.]+) Hz)");
        std::vector<std::smatch> theirs;
        std::string last;
        for (const std::string &line : r.lines) {
            // A code read differently by EDID 1.3 and 1.4 is shown twice, the 1.4 reading first.
            const bool second = line.find("(EDID 1.3 source)") != std::string::npos &&
                                last.find("(EDID 1.4 source)") != std::string::npos;
            std::smatch m;
            // Skips the 1.3 reading that directly follows a 1.4 reading, so each code yields one
            // match.
            if (!second && std::regex_search(line, m, timing))
                theirs.push_back(m);
            last = line;
        }
        size_t k = 0;
        // Timings 9-14 are our six slots. Only slots shown as "Defined" take the next reference
        // timing in order.
        for (int i = 9; i <= 14; ++i) {
            const std::wstring t = d + kv::formatC(L"Timing %d", i);
            if (V(t).Text != L"Defined")
                continue;
            if (k >= theirs.size()) {
                problems_.push_back(file_ + ": timing " + std::to_string(i) + " not shown by the reference");
                continue;
            }
            const std::smatch &m = theirs[k++];
            const std::string s = "timing " + std::to_string(i) + " ";
            Same(s + "width", V(t + L"/X-Resolution").Int, std::stoi(m[1]));
            Same(s + "height", V(t + L"/Y-Resolution").Int, std::stoi(m[2]));
            const int hz = V(t + L"/Refresh rate").Int;
            // Our rate is an integer, so it is compared only when it is at least 1 Hz away from
            // the reference; e.g. 60 against 59.94 passes.
            if (std::fabs(hz - std::stod(m[4])) >= 1)
                Same(s + "rate", hz, std::stod(m[4]));
        }
        // Catches reference timings left over after all our defined slots have been paired.
        Same("standard timing identification count", k, theirs.size());
    }

    // The file name used as the prefix of each problem.
    std::string file_;
    Collection &c_;
    const std::vector<RefDescriptor> &ref_;
    Explained &explained_;
    std::vector<std::string> problems_;
    int compared_ = 0;
};

// Problems from all corpus files are collected and listed together at the end rather than failing
// file by file.
TEST(DescriptorCorpus, RangeLimitsColourPointAndStandardTimingsAgreeWithTheReference)
{
    if (!ReferenceDecoderAvailable())
        GTEST_SKIP() << "edid-decode is not installed";
    Explained explained;
    std::vector<std::string> problems;
    int compared = 0;
    for (const std::string &file : CorpusFiles()) {
        const std::vector<uint8_t> bytes = ReadFile(file);
        // Only files that begin with a base block are compared, and only their first 128 bytes are
        // loaded.
        if (bytes.size() < 128 || !edid_bytes::IsBaseBlock(bytes.data()))
            continue;
        Collection c;
        // A negative result means the block was not taken, so the file is skipped.
        if (c.Add(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 128)) < 0)
            continue;
        const auto ref = ReferenceDescriptors(ReferenceBaseSection(ReferenceOutput(file)));
        // The label is the path after "edid-corpus/", the prefix being 12 characters long.
        DescriptorCompare compare(file.substr(file.find("edid-corpus/") + 12), c, ref, explained);
        for (auto &p : compare.Run())
            problems.push_back(p);
        compared += compare.Compared();
    }
    // Guards against a run where no descriptor of these kinds was compared at all.
    EXPECT_GT(compared, 0);
    EXPECT_TRUE(problems.empty()) << Listed(problems);
}

} // namespace
