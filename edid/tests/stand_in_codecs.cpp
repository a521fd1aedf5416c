/*
 * Builds minimal block codecs that recognise a block kind from its first bytes and give it a
 * single root node named after its index, with no decoded fields. Kind packs a rank, a name and a
 * byte test into an ECCodecType whose Create makes a StandInCodec, and AddStandIns registers four
 * such kinds at the standard ranks plus an offset. EnsureStandInCodecs adds them once to the
 * library's standard registry. FileTestRegistry builds a separate registry that also holds the
 * Chatty and Fragile kinds. FragileThrows is global state that the Fragile field's getter checks
 * on every read.
 */
#include "stand_in_codecs.h"

#include <cstring>
#include <stdexcept>

#include "edid/ec_collection.h"
#include "edid/ec_helper.h"
#include "edid_bytes.h"

namespace blockfile_test {

// Read by FragileRead on every call and never reset here, so a test that sets it affects every
// later read of a Fragile field until it is cleared.
bool FragileThrows = false;

namespace {

// Owns only its root node, which the destructor deletes along with whatever hangs under it;
// messages go to that root, and GetName reports the kind's name rather than the node's.
class StandInCodec : public ECHelper {
public:
    StandInCodec(ECEntry *parent, int index, uint8_t *bytes, ECTreeView *tree, std::string name)
        : name_(std::move(name))
    {
        const std::wstring id = std::to_wstring(index);
        // The root's key is the decimal block index and its value comes from GetZero; the group is
        // read-only, so it offers nothing to edit.
        Root = new ECEntry(tree, parent,
                           MakeEntryInfo(ECT_GROUP | ECT_PATH_KEY | ECT_READ_ONLY, L"Block " + id, id,
                                         L"", nullptr, &ECHelper::GetZero),
                           bytes, 0);
    }
    ~StandInCodec() override { delete Root; }
    void Message(std::string_view text, int level) override { PostToNode(Root, text, level); }
    void GetName(char *buffer, int size) override
    {
        // A zero or negative size writes nothing at all, not even a terminator.
        if (size <= 0)
            return;
        // At most size - 1 bytes are copied and the buffer is always terminated; with size 5 and
        // the name "Fragile", n is min(7, 4) = 4 and the buffer holds "Frag".
        const size_t n = std::min(name_.size(), static_cast<size_t>(size - 1));
        std::memcpy(buffer, name_.data(), n);
        buffer[n] = 0;
    }

    ECEntry *Root = nullptr;

private:
    std::string name_;
};

// Returns the byte the field is bound to as an integer unless FragileThrows is set, in which case
// every read throws.
ECVariant FragileRead(int, uint8_t *data, EntryInfo *)
{
    if (FragileThrows)
        throw std::runtime_error("fragile field");
    return ECVariant::FromInt(*data);
}

ECCodecType Kind(int rank, std::string name, std::function<bool(const uint8_t *)> test)
{
    ECCodecType type;
    type.Rank = rank;
    type.Name = name;
    // The block length argument is dropped, so recognition rests on the byte test alone.
    type.Recognize = [test](const uint8_t *bytes, int) { return test(bytes); };
    // name is captured by value, so every codec this kind creates reports the kind's name.
    type.Create = [name](ECEntry *root, int index, int, uint8_t *bytes, ECTreeView *tree) {
        return new StandInCodec(root, index, bytes, tree, name);
    };
    return type;
}

void AddStandIns(ECCodecRegistry &registry, int rankOffset, const std::string &prefix)
{
    // The base kind checks the EDID header, and the other three look only at byte 0; the offset
    // moves all four ranks together.
    registry.Register(Kind(EC_RANK_BASE_BLOCK + rankOffset, prefix + "Base",
                           [](const uint8_t *b) { return edid_bytes::IsBaseBlock(b); }));
    registry.Register(Kind(EC_RANK_CEA861 + rankOffset, prefix + "Extension",
                           [](const uint8_t *b) { return b[0] == 0x02; }));
    registry.Register(Kind(EC_RANK_BLOCK_MAP + rankOffset, prefix + "Map",
                           [](const uint8_t *b) { return b[0] == 0xF0; }));
    registry.Register(Kind(EC_RANK_DISPLAYID + rankOffset, prefix + "DisplayID",
                           [](const uint8_t *b) { return b[0] == 0x70; }));
}

} // namespace

void EnsureStandInCodecs()
{
    // A function-local static initialiser runs once per process, so repeated calls register
    // nothing twice.
    static const bool done = [] {
        AddStandIns(ECCodecRegistry::Standard(), 1000, "stand-in ");
        return true;
    }();
    (void)done;
}

const ECCodecRegistry &FileTestRegistry()
{
    static const ECCodecRegistry registry = [] {
        ECCodecRegistry r;
        AddStandIns(r, 0, "");

        ECCodecType chatty = Kind(100, "Chatty", [](const uint8_t *b) { return b[0] == 0x55; });
        chatty.Create = [](ECEntry *root, int index, int, uint8_t *bytes, ECTreeView *tree) {
            auto *codec = new StandInCodec(root, index, bytes, tree, "Chatty");
            // All five messages are sent before Create returns, one for each level, each with the
            // text "level <n>".
            for (int level : {16, 32, 48, 49, 50})
                codec->Message("level " + std::to_string(level), level);
            return codec;
        };
        r.Register(chatty);

        ECCodecType fragile = Kind(101, "Fragile", [](const uint8_t *b) { return b[0] == 0x66; });
        fragile.Create = [](ECEntry *root, int index, int, uint8_t *bytes, ECTreeView *tree) {
            auto *codec = new StandInCodec(root, index, bytes, tree, "Fragile");
            // The field reads byte 1 of the block through FragileRead and sits under the codec's
            // root.
            auto *field = new ECEntry(tree, codec->Root,
                                      MakeEntryInfo(ECT_INT, L"Field", L"", L"", nullptr, &FragileRead),
                                      bytes + 1, 0);
            // Depending on the collection-wide block count node ties this field to changes in the
            // number of blocks.
            field->AddDependency(L":/Blocks in collection");
            return codec;
        };
        r.Register(fragile);
        return r;
    }();
    return registry;
}

std::vector<uint8_t> TaggedBlock(uint8_t tag, uint8_t seed)
{
    std::vector<uint8_t> b(128);
    b[0] = tag;
    // Bytes 1-126 get i * 7 + seed, wrapped to a byte; with seed 3, byte 1 is 10 and byte 2 is 17.
    // Byte 127 is then set so the block's checksum holds.
    for (int i = 1; i < 127; ++i)
        b[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + seed);
    b[127] = edid_bytes::Checksum(b.data());
    return b;
}

std::vector<uint8_t> BaseBlock(uint8_t seed)
{
    std::vector<uint8_t> b = TaggedBlock(0, seed);
    // Writing the header over bytes 0-7 makes the checksum from TaggedBlock stale, so it is
    // computed again on the next line.
    std::memcpy(b.data(), edid_bytes::kHeader, 8);
    b[127] = edid_bytes::Checksum(b.data());
    return b;
}

} // namespace blockfile_test
