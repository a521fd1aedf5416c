/*
 * Turns the reference decoder's text output into one RefCtaBlock per CTA-861 extension block.
 * DecodeCtaWithReference gets the text from ReferenceOutput, takes each section from
 * ReferenceSections, and keeps only those that open with a revision line. Inside a section, lines
 * with a two-space indent are flags, counts or headings. ParseDataBlock turns a heading into a tag
 * and an extended tag. Deeper lines after a data block heading become that block's content until a
 * later heading that is not a data block.
 */
#include "reference_cta.h"

#include <regex>

namespace base_block_test {

namespace {

// The reference's headings of the data blocks it names.
struct Heading {
    const char *prefix;
    int tag;
    // -1 for a plain tag; the table gives an extended tag only together with tag 7.
    int extendedTag;
};
const Heading kHeadings[] = {
    {"Audio Data Block", 1, -1},
    {"Video Data Block", 2, -1},
    {"Vendor-Specific Data Block", 3, -1},
    {"Speaker Allocation Data Block", 4, -1},
    {"VESA Display Transfer Characteristics Data Block", 5, -1},
    {"Video Capability Data Block", 7, 0},
    {"Vendor-Specific Video Data Block", 7, 1},
    {"VESA Video Display Device Data Block", 7, 2},
    {"Colorimetry Data Block", 7, 5},
    {"HDR Static Metadata Data Block", 7, 6},
    {"HDR Dynamic Metadata Data Block", 7, 7},
    {"Video Format Preference Data Block", 7, 13},
    {"YCbCr 4:2:0 Video Data Block", 7, 14},
    {"YCbCr 4:2:0 Capability Map Data Block", 7, 15},
    {"Vendor-Specific Audio Data Block", 7, 17},
    {"Room Configuration Data Block", 7, 19},
    {"Speaker Location Data Block", 7, 20},
    {"InfoFrame Data Block", 7, 32},
    {"HDMI Forum EDID Extension Override Data Block", 7, 120},
    {"HDMI Forum Sink Capability Data Block", 7, 121},
};

// Returns true when the indent-stripped heading names a data block. An unknown heading takes its
// number from the hex value: "(extended tag 0x21" gives tag 7 and extended tag 33.
bool ParseDataBlock(const std::string &heading, RefDataBlock *out)
{
    static const std::regex unknown(R"(^Unknown CTA-861 Data Block \((extended )?tag 0x([0-9a-f]+))");
    static const std::regex oui(R"(, OUI ([0-9A-F]{2})-([0-9A-F]{2})-([0-9A-F]{2}))");
    std::smatch m;
    if (std::regex_search(heading, m, oui))
        out->oui = std::stol(m[1].str() + m[2].str() + m[3].str(), nullptr, 16);
    // The name stops at ", OUI" when there is one; npos keeps the whole heading. The trailing
    // colon is then dropped so that plain headings equal the table prefixes.
    std::string name = heading.substr(0, heading.find(", OUI"));
    if (!name.empty() && name.back() == ':')
        name.pop_back();
    out->name = name;
    if (std::regex_search(heading, m, unknown)) {
        const int value = std::stoi(m[2], nullptr, 16);
        out->tag = m[1].matched ? 7 : value;
        out->extendedTag = m[1].matched ? value : -1;
        return true;
    }
    // A heading matches an entry exactly or as the prefix followed by " (". "Vendor-Specific Video
    // Data Block" never matches "Video Data Block", because the name must start with the prefix.
    for (const Heading &h : kHeadings)
        if (name == h.prefix || name.rfind(std::string(h.prefix) + " (", 0) == 0) {
            out->tag = h.tag;
            out->extendedTag = h.extendedTag;
            return true;
        }
    return heading.find("Data Block") != std::string::npos; // named but not in the table: tag -1
}

} // namespace

std::vector<RefCtaBlock> DecodeCtaWithReference(const std::string &file)
{
    std::vector<RefCtaBlock> blocks;
    static const std::regex revision(R"(^  Revision: (\d+))");
    static const std::regex native(R"(^  Native detailed modes: (\d+))");
    const std::string output = ReferenceOutput(file);
    for (const auto &lines : ReferenceSections(output, "Block ")) {
        if (lines.empty() || lines.front().rfind("  Revision: ", 0) != 0)
            continue; // not a CTA-861 block
        RefCtaBlock b;
        bool sawVFront = false;
        bool inDataBlock = false;
        for (const std::string &line : lines) {
            std::smatch m;
            if (std::regex_search(line, m, revision))
                b.revision = std::stoi(m[1]);
            else if (std::regex_search(line, m, native))
                b.native = std::stoi(m[1]);
            else if (line == "  Underscans IT Video Formats by default")
                b.underscan = true;
            else if (line == "  Basic audio support")
                b.basicAudio = true;
            else if (line == "  Supports YCbCr 4:4:4")
                b.ycc444 = true;
            else if (line == "  Supports YCbCr 4:2:2")
                b.ycc422 = true;
            else if (line.size() > 2 && line[2] != ' ') {
                RefDataBlock d;
                // A "Detailed Timing Descriptors" heading clears inDataBlock, so the lines under
                // it go to ParseDetailedLine and not to the previous data block.
                inDataBlock = line.rfind("  Detailed Timing Descriptors", 0) != 0 && ParseDataBlock(line.substr(2), &d);
                if (inDataBlock)
                    b.dataBlocks.push_back(d);
            } else if (inDataBlock)
                b.dataBlocks.back().lines.push_back(line);
            else
                ParseDetailedLine(line, &b.detailed, &sawVFront);
        }
        blocks.push_back(b);
    }
    return blocks;
}

} // namespace base_block_test
