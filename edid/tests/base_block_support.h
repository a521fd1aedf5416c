// Helpers of the base block and descriptor tests: a headless collection
// that records messages, node lookup by exact path, and the editor's way
// of setting a node to the value it shows.
#pragma once

#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "edid/ec_collection.h"

namespace base_block_test {

struct Message {
    int level;
    std::wstring text;
};

// A registry with the base block codec and a catch-all codec for every
// other block, so that whole EDIDs can be loaded before their extension
// codecs exist.
const ECCodecRegistry &Registry();

class Collection {
public:
    Collection();
    int Add(const std::vector<uint8_t> &block);
    ECCollection &Get() { return *collection_; }
    ECEntry *Root() { return collection_->Root.get(); }
    // Node whose path equals path (compared case-sensitively); null when none.
    ECEntry *Node(const std::wstring &path);
    ECEntry *Node(int block, const std::wstring &relative)
    {
        return Node(L":/" + std::to_wstring(block) + L"/" + relative);
    }
    std::vector<uint8_t> Bytes(int block = 0);
    // Live bytes of a block, for tests that edit them directly.
    uint8_t *Live(int block = 0) { return collection_->GetParser(block)->Bytes.get(); }

    // Messages except the dependency engine's change log.
    std::vector<Message> Reported() const;

    std::vector<Message> messages;

private:
    std::unique_ptr<ECCollection> collection_;
};

// Differences from the reference decoder (or lossy fields) that the
// codec's definition explains, counted per reason and printed at the end.
class Explained {
public:
    void Add(const std::string &reason) { ++counts_[reason]; }
    ~Explained()
    {
        for (const auto &[reason, count] : counts_)
            std::cout << "[ explained ] " << count << " x " << reason << "\n";
    }

private:
    std::map<std::string, int> counts_;
};

// "<count> differences:" and one line per problem, for a failure message.
inline std::string Listed(const std::vector<std::string> &problems)
{
    std::string text = std::to_string(problems.size()) + " differences:\n";
    for (const std::string &p : problems)
        text += p + "\n";
    return text;
}

// Sets node as the editor does after the user confirms the shown value:
// numbers through their text, reals through the shown text, lists by the
// item equal to the shown text, then the rethink of nodes that have one.
void SetShownValue(ECEntry *node);
// Sets value like the editor (and runs the rethink when the node asks for it).
void EditorSet(ECEntry *node, const ECVariant &value);

// A version 1.3 block with a checksum: one detailed timing, a product name,
// a serial text and a range-limits descriptor.
std::vector<uint8_t> SampleBlock();
std::vector<uint8_t> ReadFile(const std::string &path);
// Every file of the shared EDID corpus, sorted.
std::vector<std::string> CorpusFiles();
// All paths of a tree, in chain order.
std::vector<std::wstring> AllPaths(ECEntry *root);

} // namespace base_block_test
