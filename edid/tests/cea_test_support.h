// Helpers of the CEA-861 tests: building blocks from their parts, loading
// them behind a base block, and the checks every re-encoded block must
// pass. The data-block tests of every block family use them after each
// change they make.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base_block_support.h"
#include "edid/cea861.h"
#include "reference_cta.h"

namespace cea_test {

// A CEA-861 block: revision 3, byte 3 = flags, the data blocks packed from
// byte 4, byte 2 after them (or offset when not -1), then the descriptors,
// zero padding and the checksum.
std::vector<uint8_t> Block(const std::vector<std::vector<uint8_t>> &dataBlocks,
                           const std::vector<std::vector<uint8_t>> &descriptors = {}, uint8_t flags = 0xF1,
                           int offset = -1);
// Sets byte 127 of a 128-byte block.
void Seal(std::vector<uint8_t> &block);
// A detailed timing descriptor (1920x1080 at 148.5 MHz) with byte 17 = tag,
// so that several in a block differ.
std::vector<uint8_t> Timing(uint8_t tag = 0x1E);

// A collection with the library's codecs holding a base block at index 0
// and cea at index 1.
class Loaded {
public:
    explicit Loaded(const std::vector<uint8_t> &cea);
    base_block_test::Collection c;
    CEA861 *codec = nullptr;
    int index = -1;

    std::vector<uint8_t> Bytes() { return c.Bytes(1); }
    // Node at ":/1/CEA Extensions Version/" + relative.
    ECEntry *Node(const std::wstring &relative);
    // Messages of level 16 since the last call.
    std::vector<std::wstring> TakeErrors();

private:
    size_t seen_ = 0;
};

// The layout Encode leaves: data blocks contiguous from byte 4, byte 2 at
// their end (0 only with no content at all), 18-byte descriptors right
// after them, zero padding up to byte 126, every length at most 31, a good
// checksum.
::testing::AssertionResult EncodedLayout(const std::vector<uint8_t> &block);
// The same, and the block holds exactly the codec's copies in order (copies
// that no longer fit are a fault: an edit that would need them is refused).
::testing::AssertionResult EncodedFromCopies(const std::vector<uint8_t> &block, const CEA861 &codec);

// Compares a slot with its copy from before an edit: every bit outside
// masks (byte index -> bits the edit may change) is unchanged, and at least
// one bit inside them changed.
::testing::AssertionResult OnlyTheseBitsChanged(const std::vector<uint8_t> &before, const uint8_t *after,
                                                const std::map<size_t, uint8_t> &masks);

using base_block_test::Explained;

// "name=value" of each child of node, as the editor lists them.
std::vector<std::wstring> Shown(ECEntry *node);

// Loads every corpus file with the library's codecs and hands each CTA-861
// block with the reference decoder's view of it to compare; returns the
// number of blocks compared. A file whose CTA blocks the reference counts
// otherwise adds a problem.
using CtaCompareFn = std::function<void(const std::string &name, base_block_test::Collection &c, int block,
                                        const base_block_test::RefCtaBlock &ref)>;
int ForEachCorpusCta(const CtaCompareFn &compare, std::vector<std::string> *problems);

using base_block_test::Listed;

// Runs check on every CTA-861 block of the corpus with the reference
// decoder's view of it, prints the explained differences and fails the
// test on any other; skips when the reference decoder is missing.
using CtaCheckFn = std::function<void(const std::string &name, base_block_test::Collection &c, int block,
                                      const base_block_test::RefCtaBlock &ref, Explained &explained,
                                      std::vector<std::string> &problems)>;
void ExpectCorpusAgrees(const CtaCheckFn &check);

// The same for a comparer made of (file, explained, problems) that checks
// one block with Block(c, block, ref).
template <class Comparer>
void ExpectCorpusAgrees()
{
    ExpectCorpusAgrees([](const std::string &name, base_block_test::Collection &c, int block,
                          const base_block_test::RefCtaBlock &ref, Explained &explained,
                          std::vector<std::string> &problems) { Comparer(name, explained, problems).Block(c, block, ref); });
}

// Base of the corpus comparisons: a difference is a line naming the file,
// the place (at_) and both values.
class CorpusComparer {
public:
    CorpusComparer(std::string file, Explained &explained, std::vector<std::string> &problems)
        : file_(std::move(file)), explained_(explained), problems_(problems)
    {
    }

protected:
    template <class A, class B>
    void Same(const std::string &what, const A &ours, const B &theirs)
    {
        if (!(ours == theirs)) {
            std::ostringstream s;
            s << file_ << at_ << ": " << what << " ours " << ours << " reference " << theirs;
            problems_.push_back(s.str());
        }
    }
    // The first child of node named name; null when none.
    static ECEntry *Child(ECEntry *node, const wchar_t *name);
    // Hands each data block of CTA block block whose tag the reference
    // reads alike to compare, with the reference's view of it; at_ names it.
    void ForEachDataBlock(base_block_test::Collection &c, int block, const base_block_test::RefCtaBlock &ref,
                          const std::function<void(ECEntry *type, const base_block_test::RefDataBlock &r)> &compare);

    // The payload bytes of a block the reference dumps in hex, one or more
    // per line, with its text rendering after a quote.
    static std::vector<int> HexLines(const std::vector<std::string> &lines);

    std::string file_;
    std::string at_;
    Explained &explained_;
    std::vector<std::string> &problems_;
};

} // namespace cea_test
