// Setting any field of a real CTA-861 block to the value it shows, as the
// editor does when the user confirms it, changes no byte of the block:
// neither the field's bits nor, through a re-encoding, the layout.
#include <gtest/gtest.h>

#include <memory>

#include "cea_test_support.h"
#include "edid/ec_registry.h"
#include "platform/cp1252_wide.h"

using namespace base_block_test;
using namespace cea_test;

namespace {

// Lists that write a template whatever they show.
bool WritesTemplate(ECEntry *node)
{
    return node->Parent && node->Parent->GetName() == L"18-Byte Descriptors in this block";
}

// Fields whose shown value cannot carry every stored value.
const char *LossyReason(ECEntry *node)
{
    const std::wstring &name = node->GetName();
    if (name == L"Display product name" || name == L"Display product serial number" ||
        name == L"Alphanumeric data string")
        return "a descriptor text is written back with LF and space padding, whatever padding it had";
    if (name == L"Stereo viewing support")
        return "stereo bits 6, 5, 0 = 0, 0, 1 read as no stereo, which is written as 0, 0, 0";
    if (name.find(L"coordinate") != std::wstring::npos)
        return "additional primaries show three decimals of a 10-bit fraction";
    return nullptr;
}

// Fields whose shown value, set, stands for more than the bytes hold;
// judged on the text shown before the set.
const char *CompletingReason(ECEntry *node, const std::wstring &shown)
{
    const std::wstring &name = node->GetName();
    if (name == L"Extension fields" && shown.rfind(L"[Partial]", 0) == 0)
        return "HDMI extension fields of a partial block (L 6 or 7), set on, are completed up to byte 8";
    if (name.find(L"Latency") != std::wstring::npos && shown == L"0 (Undefined)")
        return "an undefined latency (byte 0) shows 0, and 0 ms is stored as byte 1";
    return nullptr;
}

struct File {
    std::vector<std::vector<uint8_t>> blocks;
    std::unique_ptr<Collection> c;

    void Load()
    {
        c = std::make_unique<Collection>(&ECCodecRegistry::Standard());
        for (const auto &b : blocks)
            c->Add(b);
    }
};

// The corpus is swept in shards, so that no single test runs for long on a
// loaded machine and the shards share its cores.
constexpr int kShards = 4;

class Cea861ShownValue : public testing::TestWithParam<int> {};

TEST_P(Cea861ShownValue, SettingTheShownValueChangesNothing)
{
    Explained explained;
    std::vector<std::string> problems;
    int set = 0;
    const std::vector<std::string> files = CorpusFiles();
    for (size_t i = static_cast<size_t>(GetParam()); i < files.size(); i += kShards) {
        const std::string &path = files[i];
        File f;
        const auto bytes = ReadFile(path);
        for (size_t at = 0; at + 128 <= bytes.size() && f.blocks.size() < 8; at += 128)
            f.blocks.emplace_back(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + 128);
        f.Load();
        for (int block = 0; block < f.c->Get().Count(); ++block) {
            if (f.c->Get().GetParser(block)->CodecName != "CEA 861")
                continue;
            const std::wstring top = L":/" + std::to_wstring(block) + L"/";
            std::vector<std::wstring> paths;
            for (const std::wstring &p : AllPaths(f.c->Root()))
                if (p.rfind(top, 0) == 0)
                    paths.push_back(p);
            for (const std::wstring &p : paths) {
                ECEntry *node = f.c->Node(p);
                if (!node || (node->GetFlags() & ECT_READ_ONLY))
                    continue;
                if (WritesTemplate(node)) {
                    explained.Add("descriptor kinds write their template for the choice: not set here");
                    continue;
                }
                const std::vector<uint8_t> before = f.c->Bytes(block);
                const std::wstring shown = node->FormatByKind();
                const char *completing = CompletingReason(node, shown);
                SetShownValue(node);
                ++set;
                if (f.c->Bytes(block) == before)
                    continue;
                node = f.c->Node(p);
                const char *reason = node ? LossyReason(node) : nullptr;
                if (reason && node->FormatByKind() == shown)
                    explained.Add(reason);
                else if (completing)
                    explained.Add(completing);
                else
                    problems.push_back(path.substr(path.find("edid-corpus/") + 12) + ": " + kv::wideToCp1252(p));
                f.Load();
            }
        }
    }
    EXPECT_GT(set, 1000 / kShards);
    EXPECT_TRUE(problems.empty()) << Listed(problems);
}

INSTANTIATE_TEST_SUITE_P(Shards, Cea861ShownValue, testing::Range(0, kShards));

} // namespace
