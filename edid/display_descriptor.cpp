/*
 * Decodes and edits one 18-byte EDID descriptor in place through a tree of entries. The
 * constructor builds a top list node whose getter names the kind found in the bytes and whose
 * setter overwrites all 18 bytes with the chosen kind's template. Because that node rethinks on
 * set, BuildTree then drops its children and adds the fields of the new kind. BuildTree tells a
 * detailed timing from a display descriptor by bytes 0-1, then dispatches on the tag in byte 3 to
 * the text, range limits, colour point and standard timings builders. Every child node points into
 * the same buffer, so the bytes and Revision are the only state the getters and setters share.
 */
#include "edid/display_descriptor.h"

#include <array>
#include <atomic>
#include <cstring>
#include <iterator>

#include "edid/ec_text.h"
#include "platform/c_format.h"

namespace {

// Line i names Kind i: KindName picks lines by KindIndex, and SetKind receives the picked line's
// index. The order must therefore match the Kind enum and kKindTags.
const wchar_t kKindChoices[] =
    L"Detailed Timing Descriptor\r\nDisplay product serial number\r\nAlphanumeric data string\r\n"
    L"Display range limits\r\nDisplay product name\r\nColor Point data\r\n"
    L"Standard Timing identifications\r\nDisplay color management\r\nCVT 3byte timing codes\r\n"
    L"Established timings III\r\nDummy";

// Tag written by a switch to each kind of the list (0 for the timing).
const uint8_t kKindTags[DisplayDescriptor::KindCount] = {0x00, 0xFF, 0xFE, 0xFD, 0xFC, 0xFB,
                                                        0xFA, 0xF9, 0xF8, 0xF7, 0x10};

// Written over all 18 bytes for KindDetailedTiming; its first two bytes are nonzero, so IsTiming
// recognises the result and BuildTree shows it as a timing.
const uint8_t kTimingTemplate[18] = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                                     0x2C, 0x45, 0x00, 0x40, 0x84, 0x63, 0x00, 0x00, 0x1E};
// Written for KindColorPoint. Byte 3 holds FBh so KindIndex maps it back, byte 5 gives the first
// white point index 1, and byte 10 is 0, so BuildSecondWhitePoint shows the second point as
// undefined.
const uint8_t kColorPointTemplate[18] = {0x00, 0x00, 0x00, 0xFB, 0x00, 0x01, 0x00, 0x00, 0x00,
                                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x20, 0x20};
// Written for KindStandardTimings; byte 3 holds FAh, the tag BuildTree sends to
// BuildStandardTimingTree.
const uint8_t kStandardTimingsTemplate[18] = {0x00, 0x00, 0x00, 0xFA, 0x00, 0x01,
                                              0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
                                              0x01, 0x01, 0x01, 0x01, 0x01, 0x0A};

// Backs Id(). The atomic post-increment gives each descriptor a distinct value starting at 1, even
// when descriptors are created on several threads.
uint64_t NextId()
{
    static std::atomic<uint64_t> next{1};
    return next++;
}

// A display descriptor starts with two zero bytes; any nonzero value in byte 0 or byte 1 makes the
// 18 bytes a detailed timing.
bool IsTiming(const uint8_t *bytes)
{
    return bytes[0] != 0 || bytes[1] != 0;
}

// The list's index of the kind the bytes hold; -1 for a tag the list lacks.
int KindIndex(const uint8_t *bytes)
{
    // The timing test comes first, so byte 3 of a timing is never read as a tag.
    if (IsTiming(bytes))
        return DisplayDescriptor::KindDetailedTiming;
    // Starts after KindDetailedTiming because its kKindTags entry is 0, which would otherwise
    // match a display descriptor with tag 00h. For example, tag 10h gives KindDummy and tag 05h
    // gives -1.
    for (int kind = DisplayDescriptor::KindSerialNumber; kind < DisplayDescriptor::KindCount; ++kind)
        if (kKindTags[kind] == bytes[3])
            return kind;
    return -1;
}

// Kinds named but not defined before EDID 1.4. (The standard timings
// descriptor exists since 1.3 and stays valid there.)
bool NeedsRevision4(uint8_t tag)
{
    // F7h, F8h and F9h are the kKindTags entries of Established timings III, CVT 3-byte codes and
    // colour management.
    return tag == 0xF7 || tag == 0xF8 || tag == 0xF9;
}

} // namespace

// Revision is set before Create runs, so GetKind can already flag revision-4-only kinds on the
// first read. alive_ holds a pointer to this object for the menu items that FillQuickConfigMenu
// builds.
DisplayDescriptor::DisplayDescriptor(ECTreeView *tree, ECEntry *parent, int revision, int number,
                                     uint8_t *bytes)
    : ECHelper(tree), Revision(revision), standardTimings_(tree, this), id_(NextId()),
      alive_(std::make_shared<DisplayDescriptor *>(this))
{
    Create(parent, number, bytes);
}

// AnyRevision is far above 4, so the Revision < 4 checks in GetKind and SetKind do not fire unless
// Revision is changed later.
DisplayDescriptor::DisplayDescriptor(ECTreeView *tree, ECEntry *parent, int number, uint8_t *bytes)
    : ECHelper(tree), Revision(AnyRevision), standardTimings_(tree, this), id_(NextId()),
      alive_(std::make_shared<DisplayDescriptor *>(this))
{
    Create(parent, number, bytes);
}

void DisplayDescriptor::Create(ECEntry *parent, int number, uint8_t *bytes)
{
    // The names every block uses, as literals a node borrows.
    static const wchar_t *const kNames[] = {L"Descriptor 0", L"Descriptor 1", L"Descriptor 2", L"Descriptor 3",
                                            L"Descriptor 4", L"Descriptor 5", L"Descriptor 6", L"Descriptor 7"};
    // The top node is a list of kKindChoices, read through GetKind and written through SetKind.
    // ECT_RETHINK_ON_SET makes a successful set run BuildTree, bound below, so the children follow
    // the new kind.
    EntryInfo *info = MakeEntryInfo(ECT_LIST | ECT_QUICK_CONFIG | ECT_RETHINK_ON_SET | ECT_SHOW_CHILDREN,
                                    ECLabel::Numbered(kNames, std::size(kNames), number, L"Descriptor %d"),
                                    kKindChoices, L"",
                                    ECBindSetter<&DisplayDescriptor::SetKind>(this),
                                    ECBindGetter<&DisplayDescriptor::GetKind>(this));
    // Root's Data is bytes itself; every child node added later points into this same buffer at an
    // offset.
    Root = Add(parent, info, bytes, 0, ECBindRethink<&DisplayDescriptor::BuildTree>(this));
    // Forwarded to FillQuickConfigMenu, which stores picked as AfterChange and fills the menu.
    Root->QuickConfig = [this](ECMenu *menu, ECEntry *node, std::function<void(ECEntry *)> picked) {
        FillQuickConfigMenu(menu, node, std::move(picked));
    };
    // If building the children throws, the half-built Root is deleted and the exception passed on.
    // A constructor that throws never reaches the destructor, so Root would not be released
    // otherwise.
    try {
        BuildTree(Root);
    } catch (...) {
        delete Root;
        Root = nullptr;
        throw;
    }
}

DisplayDescriptor::~DisplayDescriptor()
{
    delete Root;
}

// Every message raised by a setter is posted on the top node, whichever child raised it.
void DisplayDescriptor::Message(std::string_view text, int level)
{
    PostToNode(Root, text, level);
}

std::wstring_view DisplayDescriptor::KindName(const uint8_t *bytes)
{
    // Every descriptor is named on every read: the lines are found once.
    static const auto names = [] {
        // ECLine(kKindChoices, i) yields line i. The array is built once, on the first call,
        // through C++ static initialisation, which runs only once even with concurrent callers.
        std::array<std::wstring_view, KindCount> lines{};
        for (size_t kind = 0; kind < lines.size(); ++kind)
            lines[kind] = ECLine(kKindChoices, kind);
        return lines;
    }();
    const int kind = KindIndex(bytes);
    if (kind >= 0)
        return names[static_cast<size_t>(kind)];
    // Reached only by a display descriptor whose tag is not in the list. Tags 00h-0Fh, such as 00h
    // or 05h, get the manufacturer name. Tag 10h never gets here, because kKindTags lists it as
    // Dummy.
    if (bytes[3] <= 0x0F)
        return L"Manufacturer specific [Not supported]";
    return L"Undefined [RESERVED]";
}

bool DisplayDescriptor::KindTemplate(int kind, uint8_t *out)
{
    // Cleared first, so an index outside the list still leaves all zeros, which IsTiming reads as
    // a display descriptor with tag 00h.
    std::memset(out, 0, DescriptorLength);
    if (kind < 0 || kind >= KindCount)
        return false;
    // Three kinds copy full templates. Each other kind gets only its tag in byte 3 over zeros; for
    // example, KindProductName writes FCh with every other byte 0.
    if (kind == KindDetailedTiming)
        std::memcpy(out, kTimingTemplate, DescriptorLength);
    else if (kind == KindColorPoint)
        std::memcpy(out, kColorPointTemplate, DescriptorLength);
    else if (kind == KindStandardTimings)
        std::memcpy(out, kStandardTimingsTemplate, DescriptorLength);
    else
        out[3] = kKindTags[kind];
    return true;
}

ECVariant DisplayDescriptor::GetKind(int, uint8_t *data, EntryInfo *info)
{
    // Only display descriptors are flagged, since a timing's byte 3 is not a tag. With Revision 3
    // and tag F8h the suffix is set; with AnyRevision it is not.
    const bool flagged = !IsTiming(data) && NeedsRevision4(data[3]) && Revision < 4;
    info->Suffix = flagged ? L" [Not valid in this block]" : L"";
    ECVariant v;
    v.SetText(KindName(data));
    return v;
}

void DisplayDescriptor::SetKind(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    // value.Int is the index of the picked line in kKindChoices, so it lines up with kKindTags and
    // the Kind enum.
    const int kind = value.Int;
    // Nothing chosen (-1), no kind of the list, or the kind in place: the
    // bytes behind it stay.
    if (kind < 0 || kind >= KindCount || kind == KindIndex(data))
        return;
    // The warning does not stop the switch; the template is written anyway.
    if (NeedsRevision4(kKindTags[kind]) && Revision < 4)
        Message("Warning: This type is not valid for current version of parent block", EC_MSG_WARNING);
    // Overwrites all 18 bytes, so every field of the old kind is lost. The rethink bound in Create
    // then rebuilds the children over the new bytes.
    KindTemplate(kind, data);
}

void DisplayDescriptor::BuildTree(ECEntry *node)
{
    // Children are dropped first because this runs again on each kind switch. Without this step,
    // the old kind's nodes would stay beside the new ones.
    node->DeleteChilds();
    uint8_t *d = node->Data;
    if (IsTiming(d)) {
        BuildDetailedTiming(node);
        return;
    }
    // The node sits on d + 2, the third byte of a display descriptor. It shows OK when the byte is
    // 0, and its setter writes 0.
    AddReservedByte(node, L"RESERVED Byte 3", d + 2);
    // Tags FFh, FEh and FCh share one text layout. Tags with no case here, such as F7h-F9h, 10h or
    // the manufacturer tags, get only the reserved-byte node.
    switch (d[3]) {
    case 0xFF:
    case 0xFE:
    case 0xFC:
        BuildTextDescriptor(node);
        break;
    case 0xFD:
        BuildRangeLimitsTree(node);
        break;
    case 0xFB:
        BuildColorPointTree(node);
        break;
    case 0xFA:
        BuildStandardTimingTree(node);
        break;
    default:
        break;
    }
}

// Static, so AddReservedByte can pass it as a plain function. Shows OK for 0, and the byte's value
// otherwise.
ECVariant DisplayDescriptor::GetReservedZero(int, uint8_t *data, EntryInfo *)
{
    ECVariant v;
    if (*data == 0)
        v.SetText(L"OK (0)");
    else
        v.SetText(kv::formatC(L"BAD (%d", *data));
    return v;
}

// Whatever value arrives, the byte becomes 0.
void DisplayDescriptor::SetReservedZero(int, uint8_t *data, EntryInfo *, ECVariant)
{
    *data = 0;
}

ECEntry *DisplayDescriptor::AddReservedByte(ECEntry *parent, const wchar_t *name, uint8_t *byte)
{
    return Add(parent,
               MakeEntryInfo(ECT_ACTION, name, L"", L"", &DisplayDescriptor::SetReservedZero,
                             &DisplayDescriptor::GetReservedZero),
               byte);
}

void DisplayDescriptor::BuildTextDescriptor(ECEntry *root)
{
    uint8_t *d = root->Data;
    // Byte 4 is reserved like byte 2. The text occupies the 13 bytes 5-17.
    AddReservedByte(root, L"RESERVED Byte 5", d + 4);
    // The node is named after the kind (serial number, data string or product name). Its Data is
    // byte 0, and both its getter and its setter index from byte 5.
    Add(root,
        MakeEntryInfo(ECT_TEXT, std::wstring(KindName(d)), L"", L"12 chars max.",
                      ECBindSetter<&DisplayDescriptor::SetDescriptorText>(this),
                      ECBindGetter<&DisplayDescriptor::GetDescriptorText>(this)),
        d);
}

ECVariant DisplayDescriptor::GetDescriptorText(int, uint8_t *data, EntryInfo *)
{
    // A zero byte ends the text like a line feed: a descriptor just made a
    // text (its template is all zeros) shows an empty text, not 13 glyphs.
    std::wstring all;
    // At most 13 characters fit, bytes 5-17.
    all.reserve(DescriptorLength - 5);
    for (int i = 5; i < DescriptorLength && data[i] != 0; ++i)
        all.push_back(static_cast<wchar_t>(data[i]));
    // A text without a line feed (a full 13 characters) shows whole.
    const size_t end = all.find_last_of(L"\r\n");
    if (end != std::wstring::npos)
        all.resize(end);
    ECVariant v;
    v.SetText(std::move(all));
    return v;
}

void DisplayDescriptor::SetDescriptorText(int, uint8_t *data, EntryInfo *, ECVariant value)
{
    // The text needs room for the line feed after it, so 12 characters is the most the setter
    // accepts.
    if (value.Text.size() >= 13) {
        Message("String too long - 12 characters MAX", EC_MSG_ERROR);
        return;
    }
    // Builds the text, then LF, then spaces, and copies only the first 13 characters. For example,
    // 'ABC' becomes ABC, LF and nine spaces (3 + 1 + 9 = 13).
    const std::wstring padded = value.Text + L"\n" + std::wstring(13, L' ');
    // Each wide character is narrowed to its low 8 bits.
    for (int i = 0; i < 13; ++i)
        data[5 + i] = static_cast<uint8_t>(padded[static_cast<size_t>(i)] & 0xFF);
}
