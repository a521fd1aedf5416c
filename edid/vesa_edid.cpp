/*
 * Decodes the base EDID block, recognised by its 8-byte header. The constructor builds the block
 * node, a checksum field and a "Version" list node whose rethink, BuildTree, rebuilds everything
 * below it. BuildTree chooses revision 3 or 4 from bytes 18-19, then builds the vendor, basic
 * parameter, chromaticity and timing groups and the four 18-byte descriptors. Nodes whose shape
 * depends on a byte (date kind, video input, screen size, standard timings) are rethink nodes:
 * they delete and rebuild their own children. Several carry the revision as their Param.
 */
#include "edid/vesa_edid.h"

#include <algorithm>
#include <cstring>

#include "platform/c_format.h"

namespace {

const uint8_t kHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

const wchar_t *const kEstablishedNames[16] = {
    L"720 x 400 @ 70Hz", L"720 x 400 @ 88Hz", L"640 x 480 @ 60Hz", L"640 x 480 @ 67Hz",
    L"640 x 480 @ 72Hz", L"640 x 480 @ 75Hz", L"800 x 600 @ 56Hz", L"800 x 600 @ 60Hz",
    L"800 x 600 @ 72Hz", L"800 x 600 @ 75Hz", L"832 x 624 @ 75Hz", L"1024 x 768 @ 87Hz (Interlaced)",
    L"1024 x 768 @ 60Hz", L"1024 x 768 @ 70Hz", L"1024 x 768 @ 75Hz", L"1280 x 1024 @ 75Hz"};

// Bits 6 to 0 of the manufacturer's timings byte.
const wchar_t *const kReservedTimingNames[7] = {L"RESERVED 0", L"RESERVED 1", L"RESERVED 2", L"RESERVED 3",
                                                L"RESERVED 4", L"RESERVED 5", L"RESERVED 6"};

// Rows of the shared bit-field table, Data being the block start.
const ECHelper::IntField kProductCode = {L"ID Product Code", L"16 bit value, 0x0 - 0xffff",
                                         {{{10, 0, 8, 0}, {11, 0, 8, 8}}}, 0, 0xFFFF, 1, 0,
                                         "ID Product Code - Value out of range. Possible range is 0x0 - 0xffff",
                                         ECT_HEX, L"%x"};
const ECHelper::IntField kScreenSize[2] = {
    {L"Horizontal screen size", L"1-255 cm", {{{21, 0, 8, 0}}}, 1, 255, 1, 0,
     "Out of range - Possible range is 1 - 255 cm"},
    {L"Vertical screen size", L"1-255 cm", {{{22, 0, 8, 0}}}, 1, 255, 1, 0,
     "Out of range - Possible range is 1 - 255 cm"}};
const ECHelper::ListField kSignalLevel = {
    L"Signal Level Standard", L"",
    L"0.700 : 0.300 : 1.000 V p-p\r\n0.714 : 0.286 : 1.000 V p-p\r\n1.000 : 0.400 : 1.400 V p-p\r\n"
    L"0.700 : 0.000 : 0.700 V p-p",
    20, {{{0, 5, 2, 0}}}};
const ECHelper::ListField kVideoSetup = {L"Video Setup", L"",
                                         L"Blank Level = Black Level\r\nBlank-to-Black setup or pedestal", 20,
                                         {{{0, 4, 1, 0}}}};

const wchar_t *const kChromaticityNames[8] = {L"Red X",  L"Red Y",   L"Green X", L"Green Y",
                                              L"Blue X", L"Blue Y", L"White X", L"White Y"};

} // namespace

bool VESA_EDID::Recognize(const uint8_t *bytes, int length)
{
    // Only the header and the length are checked; the version is judged later, in BuildTree.
    return bytes && length == 128 && std::memcmp(bytes, kHeader, sizeof(kHeader)) == 0;
}

void VESA_EDID::Destroy(VESA_EDID *codec)
{
    delete codec;
}

void VESA_EDID::Register(ECCodecRegistry &registry)
{
    registry.Register(ECCodecTypeOf<VESA_EDID>(EC_RANK_BASE_BLOCK, "VESA EDID"));
}

VESA_EDID::VESA_EDID(ECEntry *parent, int blockIndex, int, uint8_t *bytes, ECTreeView *tree)
    : ECHelper(tree), bytes_(bytes), standardTimings_(tree, this)
{
    EntryInfo *info = MakeEntryInfo(ECT_GROUP | ECT_PATH_KEY | ECT_READ_ONLY,
                                    kv::formatC(L"Block %d [VESA EDID]", blockIndex), kv::formatC(L"%d", blockIndex),
                                    L"", nullptr, [](int, uint8_t *, EntryInfo *) {
                                        ECVariant v;
                                        v.SetText(L"Valid Header=True\n");
                                        return v;
                                    });
    Root = new ECEntry(tree, parent, info, bytes, 0);
    // The block is still decoded; only a warning is posted on the block node.
    if (blockIndex != 0)
        Message("VESA E-EDID block 0 is not at index 0", EC_MSG_WARNING);

    AddChecksumField(tree, Root, bytes, L"*" + Root->GetPath() + L"/Version*");
    // Setting the version rethinks this node, so every field below it is rebuilt for the new
    // revision.
    ECEntry *version = Add(Root,
                           MakeEntryInfo(ECT_LIST | ECT_RETHINK_ON_SET | ECT_SHOW_CHILDREN, L"Version",
                                         L"V1.0\r\nV1.1\r\nV1.2\r\nV1.3\r\nV1.4", L"V1.0 - V1.4",
                                         ECBindSetter<&VESA_EDID::SetVersion>(this),
                                         ECBindGetter<&VESA_EDID::GetVersion>(this)),
                           bytes, 0, ECBindRethink<&VESA_EDID::BuildTree>(this));
    BuildTree(version);
}

VESA_EDID::~VESA_EDID()
{
    // The descriptors are released before the node tree is deleted, in the same order BuildTree
    // uses.
    for (auto &descriptor : Descriptors)
        descriptor.reset();
    delete Root;
}

void VESA_EDID::Message(std::string_view text, int level)
{
    PostToNode(Root, text, level);
}

void VESA_EDID::GetName(char *buffer, int size)
{
    if (Root)
        WriteName(buffer, size, Root->GetName());
}

ECEntry *VESA_EDID::AddGroup(ECEntry *parent, const wchar_t *name, int extraFlags)
{
    return Add(parent, MakeEntryInfo(ECT_GROUP | ECT_READ_ONLY | extraFlags, name, L"", L"", nullptr, nullptr),
               bytes_);
}

void VESA_EDID::BuildTree(ECEntry *version)
{
    // revision_ is reset first, so an unsupported major version leaves an empty Version node with
    // revision 0.
    for (auto &descriptor : Descriptors)
        descriptor.reset();
    version->DeleteChilds();
    revision_ = 0;

    const int major = bytes_[18];
    const int minor = bytes_[19];
    if (major != 1) {
        Message(kv::formatC("Error: Unsupported version\r\nThe major version (%d.%d) of this EDID block is not supported",
                          major, minor),
                EC_MSG_ERROR);
        return;
    }
    // Minor 5 or more is decoded as 1.4, minor 0-2 as 1.3 with a warning. Example: 1.2 gives
    // revision 3 plus a warning, 1.3 revision 3 silently, 1.7 revision 4.
    if (minor > 4)
        Message(kv::formatC("Warning\r\nThe minor version (%d.%d) is not supported, and an older version (1.4) will "
                          "be used to decode",
                          major, minor),
                EC_MSG_WARNING);
    else if (minor < 3)
        Message(kv::formatC("Warning\r\nThe minor version (%d.%d) is not supported, and a later version (1.3) will "
                          "be used to decode",
                          major, minor),
                EC_MSG_WARNING);
    revision_ = minor >= 4 ? 4 : 3;

    // Depends on the collection's block list and carries the rewrite-on-depend flag, so the count
    // follows the collection rather than user edits.
    ECEntry *extension = Add(version,
                             MakeEntryInfo(ECT_INT | ECT_REWRITE_ON_DEPEND | ECT_READ_ONLY, L"Extension flag", L"",
                                           L"Number of blocks following Base EDID",
                                           ECBindSetter<&VESA_EDID::SetExtensionFlag>(this),
                                           ECBindGetter<&VESA_EDID::GetExtensionFlag>(this)),
                             bytes_);
    extension->AddDependency(L":/Blocks in collection");

    BuildVendor(version);
    BuildBasicParameters(version);

    ECEntry *chroma = AddGroup(version, L"Display x,y Chromacity coordinates");
    // Each coordinate's param is 27 + i: Red X 27 through White Y 34.
    for (int i = 0; i < 8; ++i)
        Add(chroma,
            MakeEntryInfo(ECT_FLOAT, kChromaticityNames[i], L"%.3f", L"0.000 - 1.000",
                          ECBindSetter<&VESA_EDID::SetChromaticity>(this),
                          ECBindGetter<&VESA_EDID::GetChromaticity>(this)),
            bytes_, 27 + i);

    BuildTimings(version);

    ECEntry *descriptors = AddGroup(version, L"18-Byte data blocks");
    // Descriptors are numbered 1-4, each given the revision and its own offset into the block.
    for (int i = 0; i < 4; ++i)
        Descriptors[i] = std::make_unique<DisplayDescriptor>(Tree, descriptors, revision_, i + 1,
                                                             bytes_ + DescriptorOffsets[i]);
}

void VESA_EDID::BuildVendor(ECEntry *version)
{
    ECEntry *vendor = AddGroup(version, L"Vendor & Product ID");
    Add(vendor,
        MakeEntryInfo(ECT_TEXT, L"ID Manufacturer Name", L"", L"Max. 3 chars, compressed ASCII",
                      ECBindSetter<&VESA_EDID::SetManufacturer>(this),
                      ECBindGetter<&VESA_EDID::GetManufacturer>(this)),
        bytes_);
    AddIntField(vendor, kProductCode, bytes_);
    Add(vendor,
        MakeEntryInfo(ECT_HEX, L"ID Serial Number", L"%x", L"32 bit value, 0x0 - 0xffffffff",
                      ECBindSetter<&VESA_EDID::SetSerial>(this), ECBindGetter<&VESA_EDID::GetSerial>(this)),
        bytes_);
    // Revision 4 puts week and year under a rethink list node with param 4. Revision 3 adds them
    // directly, with param 3 for the year and a 1990-2245 range.
    if (revision_ == 4) {
        ECEntry *date = Add(vendor,
                            MakeEntryInfo(ECT_LIST | ECT_RETHINK_ON_SET, L"Manufacture or Model year",
                                          L"Manufacture Year and Week\r\nModel Year", L"",
                                          ECBindSetter<&VESA_EDID::SetDateKind>(this),
                                          ECBindGetter<&VESA_EDID::GetDateKind>(this)),
                            bytes_, 4, ECBindRethink<&VESA_EDID::BuildManufactureDate>(this));
        BuildManufactureDate(date);
    } else {
        Add(vendor,
            MakeEntryInfo(ECT_INT, L"Week of manufacture", L"", L"1-54, 0=Unset", ECBindSetter<&VESA_EDID::SetWeek>(this),
                          ECBindGetter<&VESA_EDID::GetWeek>(this)),
            bytes_);
        Add(vendor,
            MakeEntryInfo(ECT_INT, L"Year of manufacture", L"", L"1990-2245", ECBindSetter<&VESA_EDID::SetYear>(this),
                          ECBindGetter<&VESA_EDID::GetYear>(this)),
            bytes_, 3);
    }
}

void VESA_EDID::BuildManufactureDate(ECEntry *node)
{
    node->DeleteChilds();
    // Param 4 selects the 1.4 meaning of the year (2006 on, model year).
    if (bytes_[16] == 0xFF) {
        Add(node,
            MakeEntryInfo(ECT_INT, L"Model Year", L"", L"2006-2245", ECBindSetter<&VESA_EDID::SetYear>(this),
                          ECBindGetter<&VESA_EDID::GetYear>(this)),
            bytes_, 4);
        return;
    }
    Add(node,
        MakeEntryInfo(ECT_INT, L"Week of manufacture", L"", L"1-54, 0=Unset", ECBindSetter<&VESA_EDID::SetWeek>(this),
                      ECBindGetter<&VESA_EDID::GetWeek>(this)),
        bytes_);
    Add(node,
        MakeEntryInfo(ECT_INT, L"Year of manufacture", L"", L"2006-2245", ECBindSetter<&VESA_EDID::SetYear>(this),
                      ECBindGetter<&VESA_EDID::GetYear>(this)),
        bytes_, 4);
}

void VESA_EDID::BuildBasicParameters(ECEntry *version)
{
    ECEntry *basic = AddGroup(version, L"Basic Display Parameters and Features");
    // The revision goes in as the node's Param; BuildVideoInput reads it back from there.
    ECEntry *input = Add(basic,
                         MakeEntryInfo(ECT_LIST | ECT_RETHINK_ON_SET | ECT_SHOW_CHILDREN, L"Video Signal Interface",
                                       L"Analog video signal interface\r\nDigital video signal interface", L"",
                                       ECBindSetter<&VESA_EDID::SetVideoInput>(this),
                                       ECBindGetter<&VESA_EDID::GetVideoInput>(this)),
                         bytes_, revision_, ECBindRethink<&VESA_EDID::BuildVideoInput>(this));
    BuildVideoInput(input);

    const bool r4 = revision_ == 4;
    // Revision 4 adds the aspect-ratio choice; BuildScreenSize picks the children from bytes
    // 21-22.
    ECEntry *screen = Add(basic,
                          MakeEntryInfo(ECT_LIST | ECT_RETHINK_ON_SET | ECT_SHOW_CHILDREN,
                                        r4 ? L"Screen size or Aspect ratio" : L"Screen size",
                                        r4 ? L"Undefined\r\nScreen Size\r\nAspect ratio" : L"Undefined\r\nScreen Size",
                                        L"", ECBindSetter<&VESA_EDID::SetScreenKind>(this),
                                        ECBindGetter<&VESA_EDID::GetScreenKind>(this)),
                          bytes_, revision_, ECBindRethink<&VESA_EDID::BuildScreenSize>(this));
    BuildScreenSize(screen);

    ECEntry *features = AddGroup(basic, L"Feature Support", ECT_SHOW_CHILDREN);
    Add(features,
        MakeEntryInfo(ECT_FLOAT, L"Display Transfer characteristics (Gamma)", L"%g", L"1.00 - 3.54",
                      ECBindSetter<&VESA_EDID::SetGamma>(this), ECBindGetter<&VESA_EDID::GetGamma>(this)),
        bytes_);
    uint8_t *b24 = bytes_ + 24;
    // Feature bits of byte 24; bits 4 and 3 get no field here.
    AddBitField(features, L"Standby mode", L" supported", b24, 7);
    AddBitField(features, L"Suspend mode", L" supported", b24, 6);
    AddBitField(features, L"Active Off / Very low power", L" supported", b24, 5);
    AddBitField(features, L"sRGB is the default color space", L"", b24, 2);
    AddBitField(features, L"Preferred timing includes native pixel format and refresh rates", L"", b24, 1);
    // Bit 0 has a different name and meaning in 1.4 than in 1.3.
    if (r4)
        AddBitField(features, L"Display is continuous frequency", L"", b24, 0);
    else
        AddBitField(features, L"Default GTF", L" supported", b24, 0);

    // With 1.4 the name and choices follow the input type, set by the getter.
    Add(basic,
        MakeEntryInfo(ECT_LIST, r4 ? L"" : L"Display Color Type",
                      r4 ? L"" : L"Monochrome\r\nRGB Color display\r\nNon-RGB color display\r\nColor type unspecified",
                      L"", ECBindSetter<&VESA_EDID::SetColorType>(this), ECBindGetter<&VESA_EDID::GetColorType>(this)),
        bytes_, revision_);
}

void VESA_EDID::BuildTimings(ECEntry *version)
{
    ECEntry *established = AddGroup(version, L"Established timings I and II");
    // Name i maps to bit 7 − i%8 of byte 35 + i/8: i = 9, "800 x 600 @ 75Hz", is byte 36, bit 6.
    for (int i = 0; i < 16; ++i)
        AddBitField(established, kEstablishedNames[i], L" Supported", bytes_ + 35 + i / 8, 7 - i % 8);

    ECEntry *manufacturer = AddGroup(version, L"Manufacturer's Timings");
    AddBitField(manufacturer, L"1152 x 870 @ 75Hz", L" Supported", bytes_ + 37, 7);
    // Bits 6 down to 0 of byte 37 take the reserved name with the same number.
    for (int bit = 6; bit >= 0; --bit)
        AddBitField(manufacturer, kReservedTimingNames[bit], L" Supported", bytes_ + 37, bit);

    ECEntry *standard = AddGroup(version, L"Standard Timings");
    // Timing i takes bytes 38 + 2i and 39 + 2i: i = 7 uses 52-53. Each timing rebuilds through
    // BuildStandardTiming.
    for (int i = 0; i < 8; ++i)
        standardTimings_.AddTiming(standard, i, bytes_ + 38 + 2 * i,
                                   ECBindRethink<&VESA_EDID::BuildStandardTiming>(this));
}

void VESA_EDID::BuildVideoInput(ECEntry *node)
{
    node->DeleteChilds();
    const int revision = node->Param;
    uint8_t *b20 = bytes_ + 20;
    // Bit 7 of byte 20 marks digital input. Digital at 1.4 gets the bit-depth and interface lists;
    // digital before 1.4 gets bit 0 and the reserved mask over bits 1-6. Analog gets the signal
    // level, setup and four sync bits.
    if ((*b20 & 0x80) && revision == 4) {
        Add(node,
            MakeEntryInfo(ECT_LIST, L"Color Bit Depth",
                          L"Undefined\r\n6 Bits per Primary color\r\n8 Bits per Primary color\r\n10 Bits per Primary "
                          L"color\r\n12 Bits per Primary color\r\n14 Bits per Primary color\r\n16 Bits per Primary "
                          L"color\r\n",
                          L"6 - 16", ECBindSetter<&VESA_EDID::SetBitDepth>(this),
                          ECBindGetter<&VESA_EDID::GetBitDepth>(this)),
            bytes_);
        Add(node,
            MakeEntryInfo(ECT_LIST, L"Digital video interface",
                          L"Undefined\r\nDVI Supported\r\nHDMI-a Supported\r\nHDMI-b Supported\r\nMDDI "
                          L"Supported\r\nDisplayPort Supported",
                          L"", ECBindSetter<&VESA_EDID::SetInterface>(this), ECBindGetter<&VESA_EDID::GetInterface>(this)),
            bytes_);
    } else if (*b20 & 0x80) {
        AddBitField(node, L"VESA DFP 1.x", L" compatible", b20, 0);
        AddReservedMask(node, L"Reserved bits", b20, 0x7E);
    } else {
        AddListField(node, kSignalLevel, bytes_);
        AddListField(node, kVideoSetup, bytes_);
        const wchar_t *const names[4] = {L"Separate sync H & V", L"Composite Sync Signal on Horizontal",
                                         L"Composite Sync Signal on Green video", L"Serration on the Vertical Sync"};
        // names[i] is bit 3 − i, so separate sync is bit 3 and serration bit 0.
        for (int i = 0; i < 4; ++i)
            AddBitField(node, names[i], L" supported", b20, 3 - i)->Info->Hint = L"Yes / No";
    }
}

void VESA_EDID::BuildScreenSize(ECEntry *node)
{
    node->DeleteChilds();
    const uint8_t h = bytes_[21];
    const uint8_t v = bytes_[22];
    // Both zero means undefined and adds nothing; both set gives two sizes in cm; exactly one zero
    // gives the aspect ratio field.
    if (h == 0 && v == 0)
        return;
    if (h != 0 && v != 0) {
        for (const IntField &row : kScreenSize)
            AddIntField(node, row, bytes_)->Info->Suffix = L" cm";
        return;
    }
    Add(node,
        MakeEntryInfo(ECT_TEXT, L"Aspect Ratio", L"", L"1:1 - 1:3.54 OR 1:1 - 3.54:1",
                      ECBindSetter<&VESA_EDID::SetAspectRatio>(this), ECBindGetter<&VESA_EDID::GetAspectRatio>(this)),
        bytes_);
}

void VESA_EDID::BuildStandardTiming(ECEntry *node)
{
    // Standard timings build their own children; this only forwards the node that was set.
    standardTimings_.BuildTiming(node);
}
