// What the independent reference decoder (the edid-decode program) says
// about the base block of an EDID file, read from its text output.
#pragma once

#include <string>
#include <vector>

namespace base_block_test {

struct RefTiming {
    int width = 0;
    int height = 0;
    double hz = 0;
    bool interlaced = false;
};

struct RefDetailed {
    long long khz = 0;
    int hActive = 0, hFront = 0, hSync = 0, hBack = 0, hBorder = 0;
    int vActive = 0, vFront = 0, vSync = 0, vBack = 0, vBorder = 0;
    int widthMm = 0, heightMm = 0;
    bool interlaced = false;
    char hPol = 0, vPol = 0; // 'P', 'N' or 0 when not shown
};

struct RefText {
    std::string kind; // "Display Product Name", "Display Product Serial Number", "Alphanumeric Data String"
    std::string text;
};

struct RefBaseBlock {
    bool found = false;
    std::string version; // "1.3"
    std::string manufacturer;
    long model = -1;
    unsigned long serial = 0;
    int week = -1; // -1 when not shown
    int year = -1;
    bool modelYear = false;
    std::string gamma; // "2.20", or empty when defined elsewhere
    double chroma[8] = {};
    std::vector<RefTiming> established;
    std::vector<RefTiming> standard;
    std::vector<RefDetailed> detailed;
    std::vector<RefText> texts;
    int extensions = 0;
};

// Runs the reference decoder on the file; found is false when it is not
// installed or shows no base block.
RefBaseBlock DecodeWithReference(const std::string &file);
// The reference decoder's whole text output for the file (empty when it
// is not installed or does not finish).
std::string ReferenceOutput(const std::string &file);
// Its lines for the first base block, without the section's own title line.
std::vector<std::string> ReferenceBaseSection(const std::string &output);
bool ReferenceDecoderAvailable();
// Everything the reference decoder prints for the file; empty when it is
// not installed or fails.
std::string ReferenceOutput(const std::string &file);

} // namespace base_block_test
