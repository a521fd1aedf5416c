// The flat host interface: argument checks, block access, the host callback
// and its severities, and calls made back into the library from a callback.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "edid/ec_host.h"
#include "edid/ec_primary.h"
#include "host_test_support.h"
#include "stand_in_codecs.h"

using namespace blockfile_test;

namespace {

TEST(HostInterface, NullHandleGivesFailureValues)
{
    const std::vector<uint8_t> base = BaseBlock();
    uint8_t buffer[128] = {};
    // Every entry point takes a null handle, returning false, -1 or 0, while the two void calls
    // simply return.
    EXPECT_FALSE(EC_ClearBlocks(nullptr));
    EXPECT_EQ(EC_AddBlock(nullptr, base.data(), 128), -1);
    EXPECT_EQ(EC_GetBlock(nullptr, 0, buffer, 128), 0);
    EXPECT_EQ(EC_GetBlock(nullptr, 0, nullptr, 0), 0);
    EC_SetCallback(nullptr, nullptr, &Recorder::Callback);
    EC_Delete(nullptr);
}

TEST(HostInterface, AddBlockRefusesOnlyEmptyAndMalformedBlocks)
{
    EnsureStandInCodecs();
    // EC_Create gives an instance with no editor attached.
    ECPrimary *h = EC_Create(0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->Editor, nullptr);
    const std::vector<uint8_t> base = BaseBlock(), zero(128, 0), unknown = TaggedBlock(0x10);
    // A 128-byte block of zeros is refused, as is any length but exactly 128 and a null data
    // pointer.
    EXPECT_EQ(EC_AddBlock(h, zero.data(), 128), -1);
    EXPECT_EQ(EC_AddBlock(h, base.data(), 127), -1);
    EXPECT_EQ(EC_AddBlock(h, base.data(), 0), -1);
    EXPECT_EQ(EC_AddBlock(h, base.data(), -128), -1);
    EXPECT_EQ(EC_AddBlock(h, nullptr, 128), -1);
    // The index returned is the block's position, counting from 0 in the order of adding.
    EXPECT_EQ(EC_AddBlock(h, base.data(), 128), 0);
    EXPECT_EQ(EC_AddBlock(h, TaggedBlock(0x70).data(), 128), 1); // DisplayID
    EXPECT_EQ(EC_AddBlock(h, unknown.data(), 128), 2) << "a block no codec knows is kept";
    EXPECT_EQ(BlocksOf(h).size(), 3u);

    // Clearing empties the collection, so the next add is index 0 again.
    EXPECT_TRUE(EC_ClearBlocks(h));
    EXPECT_TRUE(BlocksOf(h).empty());
    EXPECT_EQ(EC_AddBlock(h, base.data(), 128), 0);
    EC_Delete(h);
}

TEST(HostInterface, GetBlockChecksIndexAndBuffer)
{
    EnsureStandInCodecs();
    ECPrimary *h = EC_Create(0);
    std::vector<uint8_t> base = BaseBlock();
    // Spoils the checksum before adding; flipping it back afterwards makes base the expected
    // read-back.
    base[127] ^= 0xFF;
    ASSERT_EQ(EC_AddBlock(h, base.data(), 128), 0);
    base[127] ^= 0xFF; // the block comes back with its checksum corrected

    uint8_t buffer[200];
    const auto untouched = [&] {
        return std::all_of(std::begin(buffer), std::end(buffer), [](uint8_t b) { return b == 0xEE; });
    };
    // A bad index, a buffer under 128 or a negative size gives 0. A size of 0 or a null buffer
    // gives 128, the block's size, and writes nothing; the buffer stays all 0xEE in every case.
    const struct {
        int index;
        int size;
        bool withBuffer;
        int result;
    } cases[] = {
        {-1, 128, true, 0}, {1, 128, true, 0},  {0, 100, true, 0},  {0, -1, true, 0},
        {0, -1, false, 0},  {0, 0, true, 128},  {0, 128, false, 128},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.size << " " << c.withBuffer);
        std::memset(buffer, 0xEE, sizeof buffer);
        EXPECT_EQ(EC_GetBlock(h, c.index, c.withBuffer ? buffer : nullptr, c.size), c.result);
        EXPECT_TRUE(untouched());
    }
    std::memset(buffer, 0xEE, sizeof buffer);
    // A larger buffer receives exactly 128 bytes, and byte 128 keeps its fill.
    EXPECT_EQ(EC_GetBlock(h, 0, buffer, 200), 128);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 128), base);
    EXPECT_EQ(buffer[128], 0xEE);
    EC_Delete(h);
}

TEST(HostInterface, CodecMessagesReachTheHostWithTheirSeverity)
{
    // Built on FileTestRegistry rather than through EC_Create; the tag 0x55 block reports messages
    // at levels 16 to 50 when added.
    auto *h = new ECPrimary(0, &FileTestRegistry());
    Recorder rec;
    rec.Attach(h);
    const std::vector<uint8_t> chatty = TaggedBlock(0x55);
    EXPECT_EQ(EC_AddBlock(h, chatty.data(), 128), 0);
    // Levels 49 (the change log) and 50 stay in the library.
    EXPECT_EQ(rec.notes, (std::vector<Note>{Msg(ECN_MSG_ERROR, L"Error: level 16"),
                                            Msg(ECN_MSG_WARNING, L"Warning: level 32"),
                                            Msg(ECN_MSG_INFO, L"Information: level 48")}));

    rec.notes.clear();
    // With the callback removed, adding still works (index 1), but nothing reaches the recorder.
    EC_SetCallback(h, nullptr, nullptr);
    EXPECT_EQ(EC_AddBlock(h, chatty.data(), 128), 1);
    EXPECT_TRUE(rec.notes.empty());
    EC_Delete(h);
}

TEST(HostInterface, ButtonsNotifyTheHost)
{
    EnsureStandInCodecs();
    ECPrimary *h = EC_Create(0);
    h->WriteEdidPressed(); // no callback yet: nothing happens
    Recorder rec;
    rec.Attach(h);
    EC_AddBlock(h, BaseBlock().data(), 128);
    // Two blocks are loaded, and the write notice carries 2 as its argument while the read notice
    // carries 0.
    EC_AddBlock(h, TaggedBlock(0x02).data(), 128);
    // Only the button notices matter here; the codec's own remarks on the
    // synthetic block are messages.
    rec.notes.clear();
    h->WriteEdidPressed();
    h->ReadEdidPressed();
    EXPECT_EQ(rec.notes, (std::vector<Note>{{ECN_WRITE_EDID, 2, L"", false},
                                            {ECN_READ_EDID, 0, L"", false}}));
    EC_Delete(h);
}

// A host that reacts to a message by calling back into the library.
struct Reentrant {
    ECPrimary *handle;
    enum { Clear, Add, Delete } action;
    std::vector<int> results;
    // Acts only on ECN_MESSAGE notices, once for each forwarded message, and records the value
    // each call back into the library returns; Delete records nothing.
    static void Callback(void *user, int code, int, const wchar_t *)
    {
        auto *self = static_cast<Reentrant *>(user);
        if (code != ECN_MESSAGE)
            return;
        const std::vector<uint8_t> base = BaseBlock();
        switch (self->action) {
        case Clear:
            self->results.push_back(EC_ClearBlocks(self->handle) ? 1 : 0);
            break;
        case Add:
            self->results.push_back(EC_AddBlock(self->handle, base.data(), 128));
            break;
        case Delete:
            EC_Delete(self->handle);
            break;
        }
    }
};

TEST(HostInterface, CallsFromInsideACallbackCannotChangeTheCollection)
{
    const std::vector<uint8_t> chatty = TaggedBlock(0x55);
    for (auto action : {Reentrant::Clear, Reentrant::Add}) {
        auto *h = new ECPrimary(0, &FileTestRegistry());
        Reentrant host{h, action, {}};
        EC_SetCallback(h, &host, &Reentrant::Callback);
        EXPECT_EQ(EC_AddBlock(h, chatty.data(), 128), 0);
        // One refused call per forwarded message (levels 16, 32 and 48).
        const int refused = action == Reentrant::Clear ? 0 : -1;
        // Each refused call returns Clear's failure (0) or Add's -1, once per forwarded message.
        EXPECT_EQ(host.results, std::vector<int>(3, refused));
        // The chatty block itself is in; the calls from the callback left the collection alone.
        EXPECT_EQ(BlocksOf(h).size(), 1u);
        // Outside a callback the same calls work again.
        EXPECT_EQ(EC_AddBlock(h, BaseBlock().data(), 128), 1);
        EC_Delete(h);
    }
}

TEST(HostInterface, DeleteFromInsideACallbackWaitsForTheCall)
{
    auto *h = new ECPrimary(0, &FileTestRegistry());
    Reentrant host{h, Reentrant::Delete, {}};
    EC_SetCallback(h, &host, &Reentrant::Callback);
    // The instance goes away once the add has returned; the sanitizers
    // catch a use after free or a leak.
    EXPECT_EQ(EC_AddBlock(h, TaggedBlock(0x55).data(), 128), 0);
}

TEST(HostInterface, NoExceptionEscapes)
{
    auto *h = new ECPrimary(0, &FileTestRegistry());
    const std::vector<uint8_t> fragile = TaggedBlock(0x66);
    ASSERT_EQ(EC_AddBlock(h, fragile.data(), 128), 0);
    // While FragileThrows is set, the next add must fail with -1 instead of letting an exception
    // out of the interface.
    FragileThrows = true;
    int added = 0;
    EXPECT_NO_THROW(added = EC_AddBlock(h, BaseBlock().data(), 128));
    // Reset before the checks, so later tests never see it set.
    FragileThrows = false;
    EXPECT_EQ(added, -1);
    // The instance is still usable afterwards.
    EXPECT_TRUE(EC_ClearBlocks(h));
    EXPECT_EQ(EC_AddBlock(h, BaseBlock().data(), 128), 0);
    EC_Delete(h);
}

} // namespace
