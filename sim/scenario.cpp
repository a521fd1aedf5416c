/*
 * Reads scenario text one line at a time. splitLine trims each line, skips blank and '#' lines,
 * and splits the rest into the words before the first ':' and an unescaped message after it.
 * applyScenario finds the matching row in kDirectives, checks that the row accepts a message and
 * has enough words, then runs its apply. Most rows set the Instrument at once. Test results
 * collect in Parse and reach the Instrument only after every line has parsed, so a failing line
 * still leaves the earlier settings applied. Every error is thrown as BadLine, or as BadFile for
 * an unreadable file, and becomes "line N: ..." in one catch.
 */
#include "sim/scenario.h"

#include "sim/program_files.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace sim {

namespace {

// Thrown for any parse error; applyScenario catches it and puts what() after "line N: ".
struct BadLine : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

std::string trim(const std::string &s)
{
    // The unsigned char cast keeps bytes above 0x7F out of isspace's undefined negative range.
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

std::vector<std::string> words(const std::string &s)
{
    // Stream extraction splits on any whitespace run; an all-space string gives an empty vector.
    std::istringstream is(s);
    return {std::istream_iterator<std::string>(is), std::istream_iterator<std::string>()};
}

long long number(const std::string &s, long long lo, long long hi)
{
    // strtoll accepts "" with end already at '\0', so without this check an empty value would read
    // as 0.
    if (s.empty())
        throw BadLine("missing number");
    char *end = nullptr;
    errno = 0;
    // Base 0 reads "0x1C" as hex and a leading 0 as octal ("010" is 8); errno catches values past
    // long long.
    const long long v = std::strtoll(s.c_str(), &end, 0);
    // Trailing text is refused, so "12ms" fails instead of reading as 12.
    if (errno != 0 || *end != '\0')
        throw BadLine("not a number: '" + s + "'");
    // Negative input passes strtoll and is stopped here, e.g. number("-1", 0, 255) throws.
    if (v < lo || v > hi)
        throw BadLine("number out of range: " + s);
    return v;
}

// Pairs digits high nibble first and skips whitespace even inside a pair, so "0 F" is 0x0F; an
// empty string gives no bytes.
Bytes hexBytes(const std::string &s)
{
    Bytes out;
    int hi = -1;
    for (char ch : s) {
        if (std::isspace(static_cast<unsigned char>(ch)))
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(ch)))
            throw BadLine(std::string("not a hex digit: '") + ch + "'");
        const int v = std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0'
                                                                   : std::tolower(ch) - 'a' + 10;
        if (hi < 0) {
            hi = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(hi * 16 + v));
            hi = -1;
        }
    }
    // A leftover nibble, as in "00 F", is refused rather than dropped.
    if (hi >= 0)
        throw BadLine("odd number of hex digits");
    return out;
}

std::string unescape(const std::string &s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A backslash at the very end is kept as it is.
        if (s[i] != '\\' || i + 1 >= s.size()) {
            out.push_back(s[i]);
            continue;
        }
        const char c = s[++i];
        switch (c) {
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case '\\': out.push_back('\\'); break;
        // The two digits must exist after the 'x' (indices i+1 and i+2); i += 2 plus the loop's
        // ++i moves past them.
        case 'x':
            if (i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
                out.push_back(static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16)));
                i += 2;
                break;
            }
            throw BadLine("\\x needs two hex digits");
        // An unknown escape such as "\q" keeps both characters.
        default:
            out.push_back('\\');
            out.push_back(c);
        }
    }
    return out;
}

// "key=value" options and bare flags of a directive.
struct Options
{
    // A repeated key keeps its last value; only the first '=' splits, so "a=b=c" stores key a with
    // value "b=c".
    std::map<std::string, std::string> kv;
    // Words without '=' in their original order, duplicates kept.
    std::vector<std::string> flags;

    explicit Options(const std::vector<std::string> &w, std::size_t from)
    {
        for (std::size_t i = from; i < w.size(); ++i) {
            auto eq = w[i].find('=');
            if (eq == std::string::npos)
                flags.push_back(w[i]);
            else
                kv[w[i].substr(0, eq)] = w[i].substr(eq + 1);
        }
    }
    bool has(const std::string &k) const { return kv.count(k) != 0; }
    // Returns def only when the key is absent; "ms=" with an empty value throws "missing number".
    long long num(const std::string &k, long long def, long long lo, long long hi) const
    {
        auto it = kv.find(k);
        return it == kv.end() ? def : number(it->second, lo, hi);
    }
    // Refuses any key or flag not listed, so a misspelled option fails the line.
    void allow(std::initializer_list<const char *> keys, std::initializer_list<const char *> fl) const
    {
        for (const auto &p : kv) {
            bool ok = false;
            for (auto k : keys)
                ok = ok || p.first == k;
            if (!ok)
                throw BadLine("unknown option '" + p.first + "='");
        }
        for (const auto &f : flags) {
            bool ok = false;
            for (auto k : fl)
                ok = ok || f == k;
            if (!ok)
                throw BadLine("unknown word '" + f + "'");
        }
    }
};

// w[at] is the result, as a name or a code 0..255; options start after it and message comes from
// the text after ':'.
ResultStep resultStep(const std::vector<std::string> &w, std::size_t at, const std::string &message)
{
    if (w.size() <= at)
        throw BadLine("missing result (passed, failed, skipped, timeout, question, ...)");
    static const std::map<std::string, int> names = {
        {"failed", 0},       {"passed", 1},       {"skipped", 2}, {"timeout", 3},
        {"question", 4},     {"intermediate", 5}, {"proceed", 6}, {"question7", 7},
    };
    ResultStep s;
    auto it = names.find(w[at]);
    // An unlisted word goes through number(), so "7" and "question7" give the same code.
    s.result.code = static_cast<std::uint8_t>(it != names.end() ? it->second : number(w[at], 0, 255));
    s.result.message = message;
    // Intermediate results act as questions expecting answer 0 unless expect= overrides it below.
    if (s.result.code == 5)
        s.expectAnswer = 0;
    Options o(w, at + 1);
    o.allow({"step", "substep", "extra", "expect", "delay", "log"}, {"overflow"});
    s.result.step = static_cast<std::uint8_t>(o.num("step", 0, 0, 255));
    s.result.substep = static_cast<std::uint8_t>(o.num("substep", 0, 0, 255));
    s.result.extra = static_cast<std::uint8_t>(o.num("extra", 0, 0, 255));
    if (o.has("expect"))
        s.expectAnswer = static_cast<std::uint8_t>(o.num("expect", 0, 0, 255));
    s.delayMs = static_cast<int>(o.num("delay", 0, 0, 3600000));
    if (o.has("log"))
        s.log = hexBytes(o.kv.at("log"));
    // allow() admits only "overflow" as a flag, so any flag here means the log overflowed.
    s.logOverflow = !o.flags.empty();
    return s;
}

// One row per fault kind: its name and the fault it makes from the options.
struct FaultKind
{
    const char *name;
    Fault (*make)(const Options &o);
};

// Defaults when options are absent: wrong-code 0x0C, delay 1000 ms, split pieces {1} with a 100 ms
// gap, garbage 55 AA 13, zeros 3 bytes.
const FaultKind kFaultKinds[] = {
    {"nack", [](const Options &) { return Fault::nack(); }},
    {"wrong-code", [](const Options &o) { return Fault::wrongCode(static_cast<std::uint8_t>(o.num("code", 0x0C, 0, 255))); }},
    {"silence", [](const Options &) { return Fault::silence(); }},
    {"hang-up", [](const Options &) { return Fault::hangUp(); }},
    {"delay", [](const Options &o) { return Fault::delay(static_cast<int>(o.num("ms", 1000, 0, 3600000))); }},
    {"bad-checksum", [](const Options &) { return Fault::badChecksum(); }},
    {"split", [](const Options &o) {
         std::vector<std::size_t> pieces;
         if (o.has("pieces")) {
             std::stringstream ss(o.kv.at("pieces"));
             std::string item;
             // Each comma-separated item must be 1..65535; "2,,3" fails on the empty item.
             while (std::getline(ss, item, ','))
                 pieces.push_back(static_cast<std::size_t>(number(item, 1, 65535)));
         } else {
             pieces = {1};
         }
         return Fault::split(pieces, static_cast<int>(o.num("gap", 100, 0, 3600000)));
     }},
    {"garbage", [](const Options &o) {
         return Fault::garbage(o.has("bytes") ? hexBytes(o.kv.at("bytes")) : Bytes{0x55, 0xAA, 0x13});
     }},
    {"zeros", [](const Options &o) { return Fault::zeros(static_cast<std::size_t>(o.num("n", 3, 1, 4096))); }},
};

// Expects w as "fault <command> <kind> options..."; nth and times are returned through the
// references.
Fault fault(const std::vector<std::string> &w, unsigned &nth, unsigned &times)
{
    if (w.size() < 3)
        throw BadLine("fault needs a command and a kind");
    const std::string &kind = w[2];
    Options o(w, 3);
    // The same key set is allowed for every kind, so code= on nack is accepted and left unused.
    // Options are checked before the kind, so a bad option is reported ahead of an unknown kind.
    o.allow({"nth", "times", "ms", "pieces", "gap", "bytes", "n", "code"}, {});
    // nth defaults to 1 (the first matching command); times defaults to 1 and may be 0.
    nth = static_cast<unsigned>(o.num("nth", 1, 1, 1000000));
    times = static_cast<unsigned>(o.num("times", 1, 0, 1000000));
    for (const auto &k : kFaultKinds) {
        if (kind != k.name)
            continue;
        Fault f = k.make(o);
        // ms= delays any kind's reply; for delay it is the delay itself.
        if (kind != "delay" && o.has("ms"))
            f.delayMs = static_cast<int>(o.num("ms", 0, 0, 3600000));
        return f;
    }
    throw BadLine("unknown fault kind '" + kind + "'");
}

Cmd needCmd(const std::string &name)
{
    auto c = cmdFromName(name);
    if (!c)
        throw BadLine("unknown command '" + name + "'");
    return *c;
}

// A file the scenario names could not be read: the simulator ends with
// another status than for a bad line.
struct BadFile : BadLine
{
    using BadLine::BadLine;
};

// 1 MiB cap on a scenario file.
constexpr std::size_t kMaxScenarioBytes = 1 << 20;
constexpr std::size_t kMaxEdidBytes = 0x10000; // what QUERY_EDID's 16-bit address reaches

// What the directives build up before it is handed to the instrument.
struct Parse
{
    Instrument &inst;
    const std::string &baseDir;
    // Results per test id; the map hands them over in ascending id order.
    std::map<int, std::vector<ResultStep>> scripts;
    std::vector<ResultStep> defaults;
    // Set only after a default-test line, so setDefaultTestScript is never called when the
    // scenario has none.
    bool haveDefaults = false;
    // False until the first edid or edid-file line, which starts from empty and drops the built-in
    // EDID.
    bool edidReplaced = false;
    // The result that log and log-hex lines add to.
    ResultStep *lastStep = nullptr;
    // The question that else lines branch from; an else does not change it, so several else lines
    // all add to the same branch.
    ResultStep *lastQuestion = nullptr;
};

// One line: the trimmed text, the words before its ':' and the message after.
struct Line
{
    std::string text;
    std::vector<std::string> w;
    std::string message;
    bool hasMessage = false;

    // The words from `from` on, joined without spaces (hex runs).
    std::string rest(std::size_t from) const
    {
        // Joins hex words, so "edid 00 FF" and "edid 00FF" give the same text.
        std::string r;
        for (std::size_t i = from; i < w.size(); ++i)
            r += w[i];
        return r;
    }
    // One of the words `choices` at w[1]; its index, or a BadLine saying `what`.
    std::size_t pick(std::initializer_list<const char *> choices, const char *what) const
    {
        // Only rows that demand one argument call this, so w[1] exists.
        std::size_t i = 0;
        for (auto c : choices) {
            if (w[1] == c)
                return i;
            ++i;
        }
        throw BadLine(what);
    }
};

template <std::size_t N>
std::array<std::uint8_t, N> fixedHex(const std::string &hex, const char *what)
{
    // Throws `what` unless exactly N bytes are given.
    const Bytes b = hexBytes(hex);
    if (b.size() != N)
        throw BadLine(what);
    std::array<std::uint8_t, N> a{};
    std::copy(b.begin(), b.end(), a.begin());
    return a;
}

void addResult(Parse &p, std::vector<ResultStep> &to, const Line &l, std::size_t at)
{
    to.push_back(resultStep(l.w, at, l.message));
    p.lastStep = &to.back();
    // A result without an expected answer clears lastQuestion, so an else right after it is
    // refused.
    p.lastQuestion = p.lastStep->expectAnswer ? p.lastStep : nullptr;
}

// One row per directive: its name, the words it needs after the name, whether
// it takes a ': message', and what it does.
struct Directive
{
    const char *name;
    std::size_t args;
    bool message;
    void (*apply)(Parse &p, const Line &l);
};

// apply may index w up to args, since applyScenario checks the word count before calling it.
const Directive kDirectives[] = {
    {"version", 1, false, [](Parse &p, const Line &l) {
         if (l.w[1].size() != 3)
             throw BadLine("the version has three characters");
         p.inst.setFirmwareVersion(l.w[1]);
     }},
    {"legacy-probe", 1, false, [](Parse &p, const Line &l) {
         constexpr LegacyProbe kinds[] = {LegacyProbe::Silent, LegacyProbe::Answer, LegacyProbe::Refuse};
         // The index pick returns follows the order of kinds.
         p.inst.setLegacyProbe(kinds[l.pick({"silent", "answer", "refuse"},
                                            "legacy-probe is silent, answer or refuse")]);
     }},
    {"latency", 1, false, [](Parse &p, const Line &l) {
         p.inst.setLatency(static_cast<int>(number(l.w[1], 0, 60000)));
     }},
    {"strict", 1, false, [](Parse &p, const Line &l) {
         p.inst.setStrictLengths(l.pick({"on", "off"}, "strict is on or off") == 0);
     }},
    {"edid", 0, false, [](Parse &p, const Line &l) {
         const Bytes b = hexBytes(l.rest(1));
         if (b.size() != 128)
             throw BadLine("an EDID block has 128 bytes, not " + std::to_string(b.size()));
         Bytes all = p.edidReplaced ? p.inst.edid() : Bytes{};
         all.insert(all.end(), b.begin(), b.end());
         p.inst.setEdid(all);
         p.edidReplaced = true;
     }},
    {"edid-file", 0, true, [](Parse &p, const Line &l) {
         // The path is the rest of the line, ':' and spaces included.
         std::string path = trim(l.text.substr(l.w[0].size()));
         if (path.empty())
             throw BadLine("edid-file needs a path");
         // With an empty baseDir a relative path stays relative to the working directory.
         if (path[0] != '/' && !p.baseDir.empty())
             path = p.baseDir + "/" + path;
         std::string data, why;
         // BadFile, not BadLine, so the caller learns that a file was refused.
         if (!readRegularFile(path, kMaxEdidBytes, &data, &why))
             throw BadFile(why);
         // Blocks must be whole; the 0x10000-byte cap allows at most 512 of them.
         if (data.empty() || data.size() % 128 != 0)
             throw BadLine("'" + path + "' does not hold whole 128-byte blocks");
         p.inst.setEdid(Bytes(data.begin(), data.end()));
         p.edidReplaced = true;
     }},
    {"dpcd", 2, false, [](Parse &p, const Line &l) {
         // Address 0xFFFFE takes at most 2 bytes: with 3 the end is 0x100001 and is refused.
         const auto a = static_cast<std::uint32_t>(number(l.w[1], 0, 0xFFFFF));
         const Bytes b = hexBytes(l.rest(2));
         if (a + b.size() > 0x100000)
             throw BadLine("DPCD bytes beyond 0xFFFFF");
         p.inst.setDpcd(a, b);
     }},
    {"link-status", 0, false, [](Parse &p, const Line &l) {
         p.inst.setLinkStatus(fixedHex<28>(l.rest(1), "the link status has 28 bytes"));
     }},
    {"link-training", 1, false, [](Parse &p, const Line &l) {
         p.inst.setLinkTrainingSucceeds(l.pick({"ok", "fail"}, "link-training is ok or fail") == 0);
     }},
    {"device-type", 1, false, [](Parse &p, const Line &l) {
         p.inst.setDeviceType(static_cast<std::uint8_t>(number(l.w[1], 0, 255)));
     }},
    {"link-info", 0, false, [](Parse &p, const Line &l) {
         if (!p.inst.setLinkInfo(hexBytes(l.rest(1))))
             throw BadLine("the link information does not fit in a frame");
     }},
    {"hdcp-status", 1, false, [](Parse &p, const Line &l) {
         p.inst.setHdcpStatus(static_cast<std::uint16_t>(number(l.w[1], 0, 0xFFFF)));
     }},
    {"audio-status", 0, false, [](Parse &p, const Line &l) {
         p.inst.setAudioStatus(fixedHex<13>(l.rest(1), "the audio status has 13 bytes"));
     }},
    {"aux-threshold", 1, false, [](Parse &p, const Line &l) {
         p.inst.setAuxThreshold(static_cast<std::uint16_t>(number(l.w[1], 0, 0xFFFF)));
     }},
    {"log-capacity", 1, false, [](Parse &p, const Line &l) {
         p.inst.setLogCapacity(static_cast<std::size_t>(number(l.w[1], 0, 0xFFFF)));
     }},
    {"test", 2, true, [](Parse &p, const Line &l) {
         // p.scripts[id] creates the test's script on its first result line; the result word is
         // w[2].
         addResult(p, p.scripts[static_cast<int>(number(l.w[1], 0, 255))], l, 2);
     }},
    {"default-test", 1, true, [](Parse &p, const Line &l) {
         addResult(p, p.defaults, l, 1);
         p.haveDefaults = true;
     }},
    {"else", 0, true, [](Parse &p, const Line &l) {
         if (!p.lastQuestion)
             throw BadLine("'else' needs a result with expect= before it");
         p.lastQuestion->otherwise.push_back(resultStep(l.w, 1, l.message));
         p.lastStep = &p.lastQuestion->otherwise.back();
     }},
    {"log", 0, true, [](Parse &p, const Line &l) {
         if (!p.lastStep)
             throw BadLine("'log' needs a test result before it");
         // Only the message carries text; "log" with no ':' adds an empty message.
         if (l.w.size() > 1)
             throw BadLine("the log text follows a ':'");
         p.lastStep->withLogLine(l.message);
     }},
    {"log-hex", 0, false, [](Parse &p, const Line &l) {
         if (!p.lastStep)
             throw BadLine("'log-hex' needs a test result before it");
         p.lastStep->withLog(hexBytes(l.rest(1)));
     }},
    {"text", 1, true, [](Parse &p, const Line &l) {
         if (!l.hasMessage)
             throw BadLine("text needs ': message'");
         Options o(l.w, 2);
         o.allow({"arg"}, {});
         // w[1] is the delay after the start, up to 86400000 ms (one day).
         p.inst.sendText(l.message, static_cast<std::uint16_t>(o.num("arg", 0, 0, 0xFFFF)),
                         static_cast<int>(number(l.w[1], 0, 86400000)));
     }},
    {"text-on", 1, true, [](Parse &p, const Line &l) {
         if (!l.hasMessage)
             throw BadLine("text-on needs ': message'");
         const Cmd c = needCmd(l.w[1]);
         Options o(l.w, 2);
         o.allow({"arg", "nth", "times"}, {"before", "after"});
         Instrument::When when = Instrument::When::BeforeReply;
         // When both before and after appear, the last one wins; the default is before the reply.
         for (const auto &f : o.flags)
             when = f == "after" ? Instrument::When::AfterReply : Instrument::When::BeforeReply;
         // times defaults to 0 here but to 1 for a fault.
         p.inst.addTextOn(c, l.message, static_cast<std::uint16_t>(o.num("arg", 0, 0, 0xFFFF)), when,
                          static_cast<unsigned>(o.num("nth", 1, 1, 1000000)),
                          static_cast<unsigned>(o.num("times", 0, 0, 1000000)));
     }},
    {"fault", 2, false, [](Parse &p, const Line &l) {
         const Cmd c = needCmd(l.w[1]);
         unsigned nth = 1, times = 1;
         Fault f = fault(l.w, nth, times);
         p.inst.addFault(c, f, nth, times);
     }},
};

// Splits a line into its words and message; false for a blank or comment line.
bool splitLine(const std::string &raw, Line &l)
{
    // '#' marks a comment only at the start of the trimmed line.
    l.text = trim(raw);
    if (l.text.empty() || l.text[0] == '#')
        return false;
    std::string head = l.text;
    l.message.clear();
    l.hasMessage = false;
    // Only the first ':' splits, so the message may contain more colons; one space after it is
    // dropped.
    const auto colon = l.text.find(':');
    if (colon != std::string::npos) {
        head = l.text.substr(0, colon);
        std::string m = l.text.substr(colon + 1);
        if (!m.empty() && m[0] == ' ')
            m.erase(0, 1);
        l.message = unescape(m);
        l.hasMessage = true;
    }
    l.w = words(head);
    // A line such as ": hi" has a message but no directive.
    if (l.w.empty())
        throw BadLine("a line without directive");
    return true;
}

} // namespace

std::optional<Cmd> cmdFromName(const std::string &name)
{
    // ANY is matched by name first, then every typed and untyped form of each byte code.
    if (name == cmdName(Cmd::ANY))
        return Cmd::ANY;
    for (unsigned code = 0; code <= 0xFF; ++code) {
        const auto b = static_cast<std::uint8_t>(code);
        for (Cmd c : {typedCmd(b), untypedCmd(b)})
            if (cmdName(c) == name)
                return c;
    }
    char *end = nullptr;
    const unsigned long v = std::strtoul(name.c_str(), &end, 0);
    // The empty check is needed because strtoul on "" leaves end at '\0'. A number is taken only
    // as 0..0xFF or 0x7100..0x71FF, e.g. "0x711C".
    if (!name.empty() && *end == '\0' && (v <= 0xFF || (v >= 0x7100 && v <= 0x71FF)))
        return static_cast<Cmd>(v);
    return std::nullopt;
}

bool applyScenario(Instrument &inst, std::istream &in, std::string *error, const std::string &baseDir,
                   bool *fileRefused)
{
    Parse p{inst, baseDir, {}, {}, false, false, nullptr, nullptr};
    std::string raw;
    Line l;
    // Blank and comment lines are counted too, so reported numbers match the file.
    int lineNo = 0;
    if (fileRefused)
        *fileRefused = false;
    try {
        while (std::getline(in, raw)) {
            ++lineNo;
            if (!splitLine(raw, l))
                continue;
            const std::string &d = l.w[0];
            const Directive *row = nullptr;
            for (const auto &r : kDirectives)
                if (d == r.name)
                    row = &r;
            // Checked before the unknown-name test, so an unknown directive followed by ':'
            // reports that it takes no message.
            if (l.hasMessage && !(row && row->message))
                throw BadLine("'" + d + "' takes no ':' message");
            if (!row)
                throw BadLine("unknown directive '" + d + "'");
            if (l.w.size() < row->args + 1)
                throw BadLine("'" + d + "' needs " + std::to_string(row->args) + " argument(s)");
            row->apply(p, l);
        }
    } catch (const BadLine &e) {
        if (fileRefused)
            *fileRefused = dynamic_cast<const BadFile *>(&e) != nullptr;
        if (error)
            *error = "line " + std::to_string(lineNo) + ": " + e.what();
        return false;
    }
    // Scripts are set only when every line parsed.
    for (auto &s : p.scripts)
        inst.setTestScript(static_cast<std::uint8_t>(s.first), std::move(s.second));
    if (p.haveDefaults)
        inst.setDefaultTestScript(std::move(p.defaults));
    return true;
}

bool applyScenarioFile(Instrument &inst, const std::string &path, std::string *error, bool *fileRefused)
{
    std::string text, why;
    // A refused scenario file gives the reader's reason without a "line N" prefix.
    if (!readRegularFile(path, kMaxScenarioBytes, &text, &why)) {
        if (fileRefused)
            *fileRefused = true;
        if (error)
            *error = why;
        return false;
    }
    std::istringstream in(text);
    const auto slash = path.rfind('/');
    // "scen/a.txt" gives "scen"; a bare "a.txt" gives ".".
    const std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    return applyScenario(inst, in, error, dir, fileRefused);
}

} // namespace sim
