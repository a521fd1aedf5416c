// What the reference decoder (edid-decode) says about the CTA-861 blocks
// of an EDID file, read from its text output.
#pragma once

#include <string>
#include <vector>

#include "reference_decoder.h"

namespace base_block_test {

struct RefDataBlock {
    int tag = -1;
    int extendedTag = -1; // -1 unless tag 7
    std::string name;     // the reference's heading, without ", OUI ..." and ":"
    std::vector<std::string> lines; // what the reference shows of its content, indent kept
    long oui = -1;                  // from ", OUI 00-0C-03" in the heading
};

struct RefCtaBlock {
    int revision = -1;
    bool underscan = false, basicAudio = false, ycc444 = false, ycc422 = false;
    int native = -1; // -1 when not shown
    std::vector<RefDataBlock> dataBlocks;
    std::vector<RefDetailed> detailed;
};

// Every CTA-861 block of the file, in file order; empty when the reference
// decoder is not installed.
std::vector<RefCtaBlock> DecodeCtaWithReference(const std::string &file);

} // namespace base_block_test
