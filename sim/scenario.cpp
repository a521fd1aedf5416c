#include "sim/scenario.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace sim {

namespace {

struct BadLine : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

std::string trim(const std::string &s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

std::vector<std::string> words(const std::string &s)
{
    std::istringstream is(s);
    return {std::istream_iterator<std::string>(is), std::istream_iterator<std::string>()};
}

long long number(const std::string &s, long long lo, long long hi)
{
    if (s.empty())
        throw BadLine("missing number");
    char *end = nullptr;
    errno = 0;
    const long long v = std::strtoll(s.c_str(), &end, 0);
    if (errno != 0 || *end != '\0')
        throw BadLine("not a number: '" + s + "'");
    if (v < lo || v > hi)
        throw BadLine("number out of range: " + s);
    return v;
}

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
    if (hi >= 0)
        throw BadLine("odd number of hex digits");
    return out;
}

std::string unescape(const std::string &s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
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
        case 'x':
            if (i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
                out.push_back(static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16)));
                i += 2;
                break;
            }
            throw BadLine("\\x needs two hex digits");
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
    std::map<std::string, std::string> kv;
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
    long long num(const std::string &k, long long def, long long lo, long long hi) const
    {
        auto it = kv.find(k);
        return it == kv.end() ? def : number(it->second, lo, hi);
    }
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
    s.result.code = static_cast<std::uint8_t>(it != names.end() ? it->second : number(w[at], 0, 255));
    s.result.message = message;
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
    s.logOverflow = !o.flags.empty();
    return s;
}

Fault fault(const std::vector<std::string> &w, unsigned &nth, unsigned &times)
{
    if (w.size() < 3)
        throw BadLine("fault needs a command and a kind");
    const std::string &kind = w[2];
    Options o(w, 3);
    o.allow({"nth", "times", "ms", "pieces", "gap", "bytes", "n", "code"}, {});
    nth = static_cast<unsigned>(o.num("nth", 1, 1, 1000000));
    times = static_cast<unsigned>(o.num("times", 1, 0, 1000000));
    Fault f;
    if (kind == "nack")
        f = Fault::nack();
    else if (kind == "wrong-code")
        f = Fault::wrongCode(static_cast<std::uint8_t>(o.num("code", 0x0C, 0, 255)));
    else if (kind == "silence")
        f = Fault::silence();
    else if (kind == "hang-up")
        f = Fault::hangUp();
    else if (kind == "delay")
        f = Fault::delay(static_cast<int>(o.num("ms", 1000, 0, 3600000)));
    else if (kind == "bad-checksum")
        f = Fault::badChecksum();
    else if (kind == "split") {
        std::vector<std::size_t> pieces;
        if (o.has("pieces")) {
            std::stringstream ss(o.kv.at("pieces"));
            std::string item;
            while (std::getline(ss, item, ','))
                pieces.push_back(static_cast<std::size_t>(number(item, 1, 65535)));
        } else {
            pieces = {1};
        }
        f = Fault::split(pieces, static_cast<int>(o.num("gap", 100, 0, 3600000)));
    } else if (kind == "garbage") {
        f = Fault::garbage(o.has("bytes") ? hexBytes(o.kv.at("bytes")) : Bytes{0x55, 0xAA, 0x13});
    } else if (kind == "zeros")
        f = Fault::zeros(static_cast<std::size_t>(o.num("n", 3, 1, 4096)));
    else
        throw BadLine("unknown fault kind '" + kind + "'");
    if (kind != "delay" && o.has("ms"))
        f.delayMs = static_cast<int>(o.num("ms", 0, 0, 3600000));
    return f;
}

Cmd needCmd(const std::string &name)
{
    auto c = cmdFromName(name);
    if (!c)
        throw BadLine("unknown command '" + name + "'");
    return *c;
}

Bytes readFile(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        throw BadLine("cannot read '" + path + "'");
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

} // namespace

std::optional<Cmd> cmdFromName(const std::string &name)
{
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
    if (!name.empty() && *end == '\0' && (v <= 0xFF || (v >= 0x7100 && v <= 0x71FF)))
        return static_cast<Cmd>(v);
    return std::nullopt;
}

bool applyScenario(Instrument &inst, std::istream &in, std::string *error, const std::string &baseDir)
{
    std::map<int, std::vector<ResultStep>> scripts;
    std::vector<ResultStep> defaults;
    bool haveDefaults = false;
    bool edidReplaced = false;
    ResultStep *lastStep = nullptr;
    ResultStep *lastQuestion = nullptr;
    std::string line;
    int lineNo = 0;
    try {
        while (std::getline(in, line)) {
            ++lineNo;
            const std::string t = trim(line);
            if (t.empty() || t[0] == '#')
                continue;
            std::string head = t;
            std::string message;
            bool hasMessage = false;
            const auto colon = t.find(':');
            if (colon != std::string::npos) {
                head = t.substr(0, colon);
                std::string m = t.substr(colon + 1);
                if (!m.empty() && m[0] == ' ')
                    m.erase(0, 1);
                message = unescape(m);
                hasMessage = true;
            }
            const auto w = words(head);
            if (w.empty())
                throw BadLine("a line without directive");
            const std::string &d = w[0];
            auto needArgs = [&](std::size_t n) {
                if (w.size() < n + 1)
                    throw BadLine("'" + d + "' needs " + std::to_string(n) + " argument(s)");
            };
            auto rest = [&](std::size_t from) {
                std::string r;
                for (std::size_t i = from; i < w.size(); ++i)
                    r += w[i];
                return r;
            };
            if (hasMessage && d != "test" && d != "default-test" && d != "else" && d != "log" &&
                d != "text" && d != "text-on" && d != "edid-file")
                throw BadLine("'" + d + "' takes no ':' message");

            if (d == "version") {
                needArgs(1);
                if (w[1].size() != 3)
                    throw BadLine("the version has three characters");
                inst.setFirmwareVersion(w[1]);
            } else if (d == "legacy-probe") {
                needArgs(1);
                if (w[1] == "silent")
                    inst.setLegacyProbe(LegacyProbe::Silent);
                else if (w[1] == "answer")
                    inst.setLegacyProbe(LegacyProbe::Answer);
                else if (w[1] == "refuse")
                    inst.setLegacyProbe(LegacyProbe::Refuse);
                else
                    throw BadLine("legacy-probe is silent, answer or refuse");
            } else if (d == "latency") {
                needArgs(1);
                inst.setLatency(static_cast<int>(number(w[1], 0, 60000)));
            } else if (d == "strict") {
                needArgs(1);
                if (w[1] != "on" && w[1] != "off")
                    throw BadLine("strict is on or off");
                inst.setStrictLengths(w[1] == "on");
            } else if (d == "edid") {
                const Bytes b = hexBytes(rest(1));
                if (b.size() != 128)
                    throw BadLine("an EDID block has 128 bytes, not " + std::to_string(b.size()));
                Bytes all = edidReplaced ? inst.edid() : Bytes{};
                all.insert(all.end(), b.begin(), b.end());
                inst.setEdid(all);
                edidReplaced = true;
            } else if (d == "edid-file") {
                std::string p = trim(t.substr(d.size()));
                if (p.empty())
                    throw BadLine("edid-file needs a path");
                if (p[0] != '/' && !baseDir.empty())
                    p = baseDir + "/" + p;
                const Bytes b = readFile(p);
                if (b.empty() || b.size() % 128 != 0)
                    throw BadLine("'" + p + "' does not hold whole 128-byte blocks");
                inst.setEdid(b);
                edidReplaced = true;
            } else if (d == "dpcd") {
                needArgs(2);
                const auto a = static_cast<std::uint32_t>(number(w[1], 0, 0xFFFFF));
                const Bytes b = hexBytes(rest(2));
                if (a + b.size() > 0x100000)
                    throw BadLine("DPCD bytes beyond 0xFFFFF");
                inst.setDpcd(a, b);
            } else if (d == "link-status") {
                const Bytes b = hexBytes(rest(1));
                if (b.size() != 28)
                    throw BadLine("the link status has 28 bytes");
                std::array<std::uint8_t, 28> s{};
                std::copy(b.begin(), b.end(), s.begin());
                inst.setLinkStatus(s);
            } else if (d == "link-training") {
                needArgs(1);
                if (w[1] != "ok" && w[1] != "fail")
                    throw BadLine("link-training is ok or fail");
                inst.setLinkTrainingSucceeds(w[1] == "ok");
            } else if (d == "device-type") {
                needArgs(1);
                inst.setDeviceType(static_cast<std::uint8_t>(number(w[1], 0, 255)));
            } else if (d == "link-info") {
                if (!inst.setLinkInfo(hexBytes(rest(1))))
                    throw BadLine("the link information does not fit in a frame");
            } else if (d == "hdcp-status") {
                needArgs(1);
                inst.setHdcpStatus(static_cast<std::uint16_t>(number(w[1], 0, 0xFFFF)));
            } else if (d == "audio-status") {
                const Bytes b = hexBytes(rest(1));
                if (b.size() != 13)
                    throw BadLine("the audio status has 13 bytes");
                std::array<std::uint8_t, 13> a{};
                std::copy(b.begin(), b.end(), a.begin());
                inst.setAudioStatus(a);
            } else if (d == "aux-threshold") {
                needArgs(1);
                inst.setAuxThreshold(static_cast<std::uint16_t>(number(w[1], 0, 0xFFFF)));
            } else if (d == "log-capacity") {
                needArgs(1);
                inst.setLogCapacity(static_cast<std::size_t>(number(w[1], 0, 0xFFFF)));
            } else if (d == "test") {
                needArgs(2);
                const int id = static_cast<int>(number(w[1], 0, 255));
                auto &v = scripts[id];
                v.push_back(resultStep(w, 2, message));
                lastStep = &v.back();
                lastQuestion = lastStep->expectAnswer ? lastStep : nullptr;
            } else if (d == "default-test") {
                needArgs(1);
                defaults.push_back(resultStep(w, 1, message));
                haveDefaults = true;
                lastStep = &defaults.back();
                lastQuestion = lastStep->expectAnswer ? lastStep : nullptr;
            } else if (d == "else") {
                if (!lastQuestion)
                    throw BadLine("'else' needs a result with expect= before it");
                lastQuestion->otherwise.push_back(resultStep(w, 1, message));
                lastStep = &lastQuestion->otherwise.back();
            } else if (d == "log") {
                if (!lastStep)
                    throw BadLine("'log' needs a test result before it");
                if (w.size() > 1)
                    throw BadLine("the log text follows a ':'");
                lastStep->withLogLine(message);
            } else if (d == "log-hex") {
                if (!lastStep)
                    throw BadLine("'log-hex' needs a test result before it");
                lastStep->withLog(hexBytes(rest(1)));
            } else if (d == "text") {
                needArgs(1);
                if (!hasMessage)
                    throw BadLine("text needs ': message'");
                Options o(w, 2);
                o.allow({"arg"}, {});
                inst.sendText(message, static_cast<std::uint16_t>(o.num("arg", 0, 0, 0xFFFF)),
                              static_cast<int>(number(w[1], 0, 86400000)));
            } else if (d == "text-on") {
                needArgs(1);
                if (!hasMessage)
                    throw BadLine("text-on needs ': message'");
                const Cmd c = needCmd(w[1]);
                Options o(w, 2);
                o.allow({"arg", "nth", "times"}, {"before", "after"});
                Instrument::When when = Instrument::When::BeforeReply;
                for (const auto &f : o.flags)
                    when = f == "after" ? Instrument::When::AfterReply : Instrument::When::BeforeReply;
                inst.addTextOn(c, message, static_cast<std::uint16_t>(o.num("arg", 0, 0, 0xFFFF)), when,
                               static_cast<unsigned>(o.num("nth", 1, 1, 1000000)),
                               static_cast<unsigned>(o.num("times", 0, 0, 1000000)));
            } else if (d == "fault") {
                needArgs(2);
                const Cmd c = needCmd(w[1]);
                unsigned nth = 1, times = 1;
                Fault f = fault(w, nth, times);
                inst.addFault(c, f, nth, times);
            } else {
                throw BadLine("unknown directive '" + d + "'");
            }
        }
    } catch (const BadLine &e) {
        if (error)
            *error = "line " + std::to_string(lineNo) + ": " + e.what();
        return false;
    }
    for (auto &s : scripts)
        inst.setTestScript(static_cast<std::uint8_t>(s.first), std::move(s.second));
    if (haveDefaults)
        inst.setDefaultTestScript(std::move(defaults));
    return true;
}

bool applyScenarioFile(Instrument &inst, const std::string &path, std::string *error)
{
    std::ifstream f(path);
    if (!f) {
        if (error)
            *error = "cannot read '" + path + "'";
        return false;
    }
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    return applyScenario(inst, f, error, dir);
}

} // namespace sim
