/*
 * Runs edid-decode on an EDID file and reads its text output, mainly the base block.
 * ReferenceOutput is where the process is started; a missing program or a timeout gives empty
 * output. DecodeWithReference cuts out the first base block's section and reads its lines once. It
 * tracks the current section from the two-space headings and fills RefBaseBlock using regexes on
 * the deeper lines. Each DTD line starts a new RefDetailed, and the front/sync/back lines after it
 * complete that entry.
 */
#include "reference_decoder.h"

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cmath>
#include <regex>
#include <sstream>

namespace base_block_test {

namespace {

const char kProgram[] = "/usr/bin/edid-decode";

// The lines of the first base block's section.
std::vector<std::string> BaseSection(const std::string &output)
{
    std::vector<std::string> lines;
    std::istringstream in(output);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        // The section starts after the "Block 0, Base EDID:" line itself. It ends at the next
        // non-empty line with no leading space, and empty lines inside it are kept.
        if (line.rfind("Block 0, Base EDID:", 0) == 0) {
            inside = true;
            continue;
        }
        if (inside && !line.empty() && line[0] != ' ')
            break;
        if (inside)
            lines.push_back(line);
    }
    return lines;
}

// Takes the first ": WxH Hz" pattern in the line. For example, ":  1024x768i   60.000 Hz" gives
// 1024, 768, interlaced, 60.0. Returns false and leaves t untouched when the pattern is absent.
bool ParseTiming(const std::string &line, RefTiming *t)
{
    static const std::regex re(R"(:\s+(\d+)x(\d+)(i?)\s+([\d.]+) Hz)");
    std::smatch m;
    if (!std::regex_search(line, m, re))
        return false;
    t->width = std::stoi(m[1]);
    t->height = std::stoi(m[2]);
    t->interlaced = m[3] == "i";
    t->hz = std::stod(m[4]);
    return true;
}

} // namespace

bool ReferenceDecoderAvailable()
{
    return QFileInfo(QString::fromLatin1(kProgram)).isExecutable();
}

std::string ReferenceOutput(const std::string &file)
{
    if (!ReferenceDecoderAvailable())
        return {};
    QProcess process;
    process.start(QString::fromLatin1(kProgram), QStringList{QString::fromStdString(file)});
    // Waits up to 30 seconds; only standard output is returned.
    if (!process.waitForFinished(30000))
        return {};
    return process.readAllStandardOutput().toStdString();
}

std::vector<std::string> ReferenceBaseSection(const std::string &output)
{
    return BaseSection(output);
}

RefBaseBlock DecodeWithReference(const std::string &file)
{
    RefBaseBlock ref;
    const std::string output = ReferenceOutput(file);
    // With no output, found stays false and every field keeps its default.
    if (output.empty())
        return ref;
    const auto lines = BaseSection(output);
    ref.found = !lines.empty();

    static const std::regex version(R"(^  EDID Structure Version & Revision: (\d+\.\d+))");
    static const std::regex manufacturer(R"(^    Manufacturer: (.*)$)");
    static const std::regex model(R"(^    Model: (\d+))");
    static const std::regex serial(R"(^    Serial Number: (\d+)$)");
    static const std::regex madeWeek(R"(^    Made in: week (\d+) of (\d+))");
    static const std::regex madeYear(R"(^    Made in: (\d+))");
    static const std::regex modelYear(R"(^    Model year: (\d+))");
    static const std::regex gamma(R"(^    Gamma: ([\d.]+))");
    static const std::regex chroma(R"(^    (Red|Green|Blue|White)\s*: ([\d.]+), ([\d.]+))");
    static const std::regex extensions(R"(^  Extension blocks: (\d+))");
    static const std::regex dtd(
        R"(^    DTD\s+\d+:\s+(\d+)x(\d+)(i?)\s+[\d.]+ Hz\s+\S+\s+[\d.]+ kHz\s+([\d.]+) MHz(?: \((.*)\))?)");
    static const std::regex size(R"((\d+) mm x (\d+) mm)");
    static const std::regex front(
        R"(^\s+([HV])front\s+(\d+) [HV]sync\s+(\d+) [HV]back\s+(-?\d+)(?: [HV]pol ([PN]))?(?: [HV]border (\d+))?)");
    static const std::regex text(
        R"(^    (Display Product Name|Display Product Serial Number|Alphanumeric Data String): '(.*)'$)");

    std::string section;
    bool sawVFront = false;
    std::string lastStandard;
    for (const std::string &line : lines) {
        std::smatch m;
        // Headings set section and may carry the version or the extension count; the field regexes
        // are never tried on them.
        if (line.size() > 2 && line[2] != ' ') {
            section = line.substr(2);
            if (std::regex_search(line, m, version))
                ref.version = m[1];
            else if (std::regex_search(line, m, extensions))
                ref.extensions = std::stoi(m[1]);
            continue;
        }
        if (std::regex_search(line, m, manufacturer))
            ref.manufacturer = m[1];
        else if (std::regex_search(line, m, model))
            ref.model = std::stol(m[1]);
        else if (std::regex_search(line, m, serial))
            ref.serial = std::stoul(m[1]);
        else if (std::regex_search(line, m, madeWeek)) {
            ref.week = std::stoi(m[1]);
            ref.year = std::stoi(m[2]);
        } else if (std::regex_search(line, m, madeYear))
            ref.year = std::stoi(m[1]);
        else if (std::regex_search(line, m, modelYear)) {
            // A model year is also stored in year, and modelYear marks it as a model year rather
            // than a year of manufacture.
            ref.year = std::stoi(m[1]);
            ref.modelYear = true;
        } else if (std::regex_search(line, m, gamma))
            ref.gamma = m[1];
        else if (std::regex_search(line, m, chroma)) {
            const std::string colour = m[1];
            // chroma holds x,y pairs in the order red, green, blue, white, so White fills indices
            // 6 and 7.
            const int i = colour == "Red" ? 0 : colour == "Green" ? 2 : colour == "Blue" ? 4 : 6;
            ref.chroma[i] = std::stod(m[2]);
            ref.chroma[i + 1] = std::stod(m[3]);
        } else if (section.rfind("Established Timings", 0) == 0) {
            // Timing lines are recognised by the current section, not by their own text; lines
            // that ParseTiming rejects are ignored.
            RefTiming t;
            if (ParseTiming(line, &t))
                ref.established.push_back(t);
        } else if (section.rfind("Standard Timings", 0) == 0) {
            RefTiming t;
            // A code read differently by EDID 1.3 and 1.4 is shown twice, the 1.4
            // reading first; keep the first.
            const bool second = line.find("(EDID 1.3 source)") != std::string::npos && !ref.standard.empty() &&
                                lastStandard.find("(EDID 1.4 source)") != std::string::npos;
            if (!second && ParseTiming(line, &t))
                ref.standard.push_back(t);
            // Updated on every line of the section, skipped ones included, so the pair check only
            // looks one line back.
            lastStandard = line;
        } else if (std::regex_search(line, m, dtd)) {
            RefDetailed d;
            d.hActive = std::stoi(m[1]);
            d.vActive = std::stoi(m[2]);
            d.interlaced = m[3] == "i";
            // MHz becomes kHz by rounding, so 148.500 MHz gives 148500.
            d.khz = std::llround(std::stod(m[4]) * 1000);
            std::smatch s;
            const std::string extra = m[5];
            // The size comes from the optional bracketed tail, such as "(344 mm x 194 mm)";
            // without it the size fields keep their defaults.
            if (std::regex_search(extra, s, size)) {
                d.widthMm = std::stoi(s[1]);
                d.heightMm = std::stoi(s[2]);
            }
            ref.detailed.push_back(d);
            // Reset so that the next V line fills this new DTD.
            sawVFront = false;
        } else if (std::regex_search(line, m, front) && !ref.detailed.empty()) {
            // These lines are dropped when no DTD has been seen; otherwise they complete the
            // latest one. A missing polarity is stored as 0, and so is a missing border.
            RefDetailed &d = ref.detailed.back();
            const int f = std::stoi(m[2]), s = std::stoi(m[3]), b = std::stoi(m[4]);
            const char pol = m[5].matched ? m[5].str()[0] : 0;
            const int border = m[6].matched ? std::stoi(m[6]) : 0;
            if (m[1] == "H") {
                d.hFront = f, d.hSync = s, d.hBack = b, d.hPol = pol, d.hBorder = border;
            } else if (!sawVFront) { // an interlaced timing repeats the line per field
                d.vFront = f, d.vSync = s, d.vBack = b, d.vPol = pol, d.vBorder = border;
                sawVFront = true;
            }
        } else if (std::regex_search(line, m, text)) {
            ref.texts.push_back({m[1], m[2]});
        }
    }
    return ref;
}

} // namespace base_block_test
