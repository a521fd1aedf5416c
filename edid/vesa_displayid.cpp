/*
 * Recognises 128-byte blocks tagged 70h and shows each as a single read-only group node, named and
 * keyed by its index, whose value is fixed text.
 */
#include "edid/vesa_displayid.h"

#include "platform/c_format.h"

bool VESA_DisplayID::Recognize(const uint8_t *bytes, int length)
{
    return bytes && length == 128 && bytes[0] == 0x70;
}

void VESA_DisplayID::Register(ECCodecRegistry &registry)
{
    registry.Register(ECCodecTypeOf<VESA_DisplayID>(EC_RANK_DISPLAYID, "VESA DisplayID"));
}

// The length argument is unused; no checksum field or child nodes are added, so the node is all
// the codec owns.
VESA_DisplayID::VESA_DisplayID(ECEntry *root, int index, int, uint8_t *bytes, ECTreeView *tree) : ECHelper(tree)
{
    TopNode = new ECEntry(tree, root,
                          MakeEntryInfo(ECT_GROUP | ECT_PATH_KEY | ECT_READ_ONLY,
                                        kv::formatC(L"Block %d [VESA DisplayID]", index),
                                        kv::formatC(L"%d", index), L"", nullptr,
                                        [](int, uint8_t *, EntryInfo *) {
                                            return ECVariant::FromText(L"Valid Header=True\n");
                                        }),
                          bytes, 0);
}

VESA_DisplayID::~VESA_DisplayID()
{
    delete TopNode;
}

void VESA_DisplayID::Message(std::string_view text, int level)
{
    PostToNode(TopNode, text, level);
}
