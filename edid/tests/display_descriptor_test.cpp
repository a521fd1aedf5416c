// The 18-byte descriptor codec on its own: kinds and switching, detailed
// timing fields with their sync sub-tree, texts and reserved bytes.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>

#include "base_block_support.h"
#include "descriptor_fixture.h"
#include "edid/display_descriptor.h"

using base_block_test::EditorSet;

namespace {

// 148.5 MHz, 1920 x 1080, 1600 x 900 mm, digital separate sync, both
// polarities positive.
const Bytes kTimingTemplate = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                               0x2C, 0x45, 0x00, 0x40, 0x84, 0x63, 0x00, 0x00, 0x1E};

// Each kind of the choice list in list order, with all 18 bytes a switch to
// it writes.
struct KindTemplate {
    // Choice index handed to SwitchTo and the key KindOf searches by.
    int kind;
    // Text the top node must show after the switch. It is also this kind's entry in the top node's
    // format list.
    const wchar_t *name;
    // All 18 bytes expected after switching to this kind, not just the tag.
    Bytes bytes;
};
// Row order must match the choice list. TopNodeDescribesItself builds the expected format string
// from this order, so reordering rows changes what that test expects.
const KindTemplate kKinds[] = {
    {DisplayDescriptor::KindDetailedTiming, L"Detailed Timing Descriptor", kTimingTemplate},
    {DisplayDescriptor::KindSerialNumber, L"Display product serial number",
     {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {DisplayDescriptor::KindAlphanumeric, L"Alphanumeric data string",
     {0x00, 0x00, 0x00, 0xFE, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {DisplayDescriptor::KindRangeLimits, L"Display range limits",
     {0x00, 0x00, 0x00, 0xFD, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {DisplayDescriptor::KindProductName, L"Display product name",
     {0x00, 0x00, 0x00, 0xFC, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {DisplayDescriptor::KindColorPoint, L"Color Point data",
     {0x00, 0x00, 0x00, 0xFB, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x20, 0x20}},
    {DisplayDescriptor::KindStandardTimings, L"Standard Timing identifications",
     {0x00, 0x00, 0x00, 0xFA, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x0A}},
    {DisplayDescriptor::KindColorManagement, L"Display color management",
     {0x00, 0x00, 0x00, 0xF9, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {DisplayDescriptor::KindCvt3Byte, L"CVT 3byte timing codes",
     {0x00, 0x00, 0x00, 0xF8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {DisplayDescriptor::KindEstablishedIII, L"Established timings III",
     {0x00, 0x00, 0x00, 0xF7, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {DisplayDescriptor::KindDummy, L"Dummy",
     {0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
};

// KindOf searches the rows one by one. If a kind has no row, it records a non-fatal failure and
// returns the first row, so the calling test keeps running instead of crashing.
const KindTemplate &KindOf(int kind)
{
    for (const KindTemplate &k : kKinds)
        if (k.kind == kind)
            return k;
    ADD_FAILURE() << "no row for kind " << kind;
    return kKinds[0];
}

// Joined puts CRLF only between lines, with none leading or trailing. For example, {"a", "b"}
// gives "a\r\nb", and an empty list gives an empty string. This matches how GetFormat separates
// choice names.
std::wstring Joined(const std::vector<std::wstring> &lines)
{
    std::wstring out;
    for (const std::wstring &line : lines)
        out += (out.empty() ? L"" : L"\r\n") + line;
    return out;
}

// Make() with no argument builds the descriptor from the fixture's starting bytes. With no pixel
// clock and tag 0, which is below 0x10, the descriptor falls in the manufacturer range. Only the
// byte-3 reserved check is offered as a child, and it reads as passing.
TEST_F(DescriptorTest, ZeroBytesAreAManufacturerDescriptorWithOnlyTheReservedCheck)
{
    Make();
    EXPECT_EQ(Shown(Top()), L"Manufacturer specific [Not supported]");
    ASSERT_EQ(Top()->ChildCount(), 1);
    EXPECT_EQ(Top()->GetChild(0)->GetName(), L"RESERVED Byte 3");
    EXPECT_EQ(Shown(Top()->GetChild(0)), L"OK (0)");
}

TEST_F(DescriptorTest, KindIsNamedByTag)
{
    // The named tags are 0xF7 to 0xFF plus 0x10. The cases 0x11 and 0xF6 probe both ends of the
    // undefined range between them, and 0x0F shows that tags below 0x10 are manufacturer specific.
    const std::pair<uint8_t, const wchar_t *> cases[] = {
        {0xFF, L"Display product serial number"}, {0xFE, L"Alphanumeric data string"},
        {0xFD, L"Display range limits"},          {0xFC, L"Display product name"},
        {0xFB, L"Color Point data"},              {0xFA, L"Standard Timing identifications"},
        {0xF9, L"Display color management"},      {0xF8, L"CVT 3byte timing codes"},
        {0xF7, L"Established timings III"},       {0x10, L"Dummy"},
        {0x11, L"Undefined [RESERVED]"},          {0xF6, L"Undefined [RESERVED]"},
        {0x0F, L"Manufacturer specific [Not supported]"}};
    for (const auto &[tag, name] : cases) {
        // Each case starts from a fresh zeroed array, so only byte 3 differs between cases.
        Bytes b{};
        b[3] = tag;
        EXPECT_EQ(DisplayDescriptor::KindName(b.data()), name) << int(tag);
    }
    // Any non-zero pixel clock byte makes a timing, whatever follows.
    Bytes b{};
    // Byte 1 alone is non-zero here. A timing is recognised from either clock byte, even though
    // byte 3 holds the product-name tag.
    b[1] = 1;
    b[3] = 0xFC;
    EXPECT_EQ(DisplayDescriptor::KindName(b.data()), L"Detailed Timing Descriptor");
}

TEST_F(DescriptorTest, SwitchingToTimingWritesTheTemplateAndItsFields)
{
    Make();
    SwitchTo(DisplayDescriptor::KindDetailedTiming);
    EXPECT_EQ(bytes, kTimingTemplate);
    EXPECT_EQ(ChildNames(Top()),
              (std::vector<std::wstring>{L"Pixel Clock", L"Horizontal addressable video", L"Horizontal Blanking",
                                         L"Vertical addressable video", L"Vertical blanking",
                                         L"Horizontal Front Porch", L"Horizontal pulse width",
                                         L"Vertical Front Porch", L"Vertical pulse width", L"Horizontal Video Size",
                                         L"Vertical Video Size", L"Left or Right border", L"Top or Bottom border",
                                         L"Interlaced", L"Stereo viewing support", L"Sync Signal Definition"}));
    // Expected values decoded from kTimingTemplate. The clock is read in kHz, and the sizes match
    // the template's 1600 x 900 mm.
    const std::pair<const wchar_t *, int> values[] = {
        {L"Pixel Clock", 148500}, {L"Horizontal addressable video", 1920}, {L"Horizontal Blanking", 280},
        {L"Vertical addressable video", 1080}, {L"Vertical blanking", 45}, {L"Horizontal Front Porch", 88},
        {L"Horizontal pulse width", 44}, {L"Vertical Front Porch", 4}, {L"Vertical pulse width", 5},
        {L"Horizontal Video Size", 1600}, {L"Vertical Video Size", 900}, {L"Left or Right border", 0},
        {L"Top or Bottom border", 0}, {L"Interlaced", 0}};
    for (const auto &[name, value] : values)
        EXPECT_EQ(Child(name)->GetValue().Int, value) << name;
    EXPECT_EQ(Shown(Child(L"Stereo viewing support")), L"No Stereo");

    // The sync node's children depend on bits of byte 17. Digital separate sync puts V-Sync
    // polarity under the type node and H-Sync polarity beside it.
    ECEntry *sync = Child(L"Sync Signal Definition");
    EXPECT_EQ(Shown(sync), L"Digital");
    EXPECT_EQ(ChildNames(sync), (std::vector<std::wstring>{L"Digital Sync type", L"H-Sync polarity"}));
    ECEntry *type = Child(L"Digital Sync type", sync);
    EXPECT_EQ(Shown(type), L"Digital Separate");
    ASSERT_EQ(type->ChildCount(), 1);
    EXPECT_EQ(type->GetChild(0)->GetName(), L"V-Sync polarity");
    EXPECT_EQ(Shown(type->GetChild(0)), L"Positive");
    EXPECT_EQ(Shown(Child(L"H-Sync polarity", sync)), L"Positive");
}

// Each field writes only its own bits: setting it to its maximum and back
// to its old value leaves every other field and the bytes as they were.
TEST_F(DescriptorTest, TimingFieldsWriteOnlyTheirOwnBits)
{
    // Each maximum is the all-ones value of the field's width: 12 bits give 4095, 10 bits 1023, 6
    // bits 63, and 8 bits 255.
    const std::pair<const wchar_t *, int> fields[] = {
        {L"Horizontal addressable video", 4095}, {L"Horizontal Blanking", 4095},
        {L"Vertical addressable video", 4095},   {L"Vertical blanking", 4095},
        {L"Horizontal Front Porch", 1023},       {L"Horizontal pulse width", 1023},
        {L"Vertical Front Porch", 63},           {L"Vertical pulse width", 63},
        {L"Horizontal Video Size", 4095},        {L"Vertical Video Size", 4095},
        {L"Left or Right border", 255},          {L"Top or Bottom border", 255}};
    MakeFrom(kTimingTemplate);
    for (const auto &[name, max] : fields) {
        std::vector<int> before;
        // Snapshot every field before touching one, so any spill into a neighbour's bits shows up
        // as a changed value. The second binding is deliberately ignored.
        for (const auto &[other, unused] : fields)
            before.push_back(Child(other)->GetValue().Int);
        const Bytes original = bytes;
        ECEntry *node = Child(name);
        const int old = node->GetValue().Int;

        node->SetValue(ECVariant::FromInt(max));
        EXPECT_EQ(node->GetValue().Int, max) << name;
        // i walks the fields in step with before, so before[i] is the snapshot of the field named
        // other.
        size_t i = 0;
        for (const auto &[other, unused] : fields) {
            if (std::wstring(other) != name) {
                EXPECT_EQ(Child(other)->GetValue().Int, before[i]) << name << " changed " << other;
            }
            ++i;
        }
        // Restoring the old value must give back the original 18 bytes exactly. This proves the
        // write kept no stray bits.
        node->SetValue(ECVariant::FromInt(old));
        EXPECT_EQ(bytes, original) << name;

        // Clear the log so that only the two out-of-range messages below are counted.
        messages.clear();
        // One above the maximum and -1 must both be refused without touching any byte, each
        // producing one error. Only the first message's text is checked; it names the range 0 to
        // max.
        node->SetValue(ECVariant::FromInt(max + 1));
        node->SetValue(ECVariant::FromInt(-1));
        EXPECT_EQ(bytes, original) << name;
        ASSERT_EQ(messages.size(), 2u) << name;
        EXPECT_EQ(messages[0].level, EC_MSG_ERROR);
        EXPECT_EQ(messages[0].text, L"Out of range - Possible range 0 - " + std::to_wstring(max));
    }
}

// 1280 is 0x500. The low byte 0x00 goes to byte 2 and the high nibble 5 to the upper half of byte
// 4. The lower half of byte 4 belongs to blanking, so blanking must still read 280.
TEST_F(DescriptorTest, HorizontalActiveKeepsTheBlankingNibble)
{
    MakeFrom(kTimingTemplate);
    Child(L"Horizontal addressable video")->SetValue(ECVariant::FromInt(1280));
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_EQ(bytes[4] >> 4, 0x5);
    EXPECT_EQ(Child(L"Horizontal Blanking")->GetValue().Int, 280);
}

// The clock is stored as tens of kHz. 148505 truncates to 14850 units, which reads back as 148500.
// Because a value is still written, the note is only a warning.
TEST_F(DescriptorTest, PixelClockIsStoredInTensOfKilohertz)
{
    MakeFrom(kTimingTemplate);
    ECEntry *clock = Child(L"Pixel Clock");
    clock->SetValue(ECVariant::FromInt(148505));
    EXPECT_EQ(clock->GetValue().Int, 148500);
    // The value is written, so the note is a warning.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].level, EC_MSG_WARNING);
    EXPECT_EQ(messages[0].text, L"Precision - Pixel clock may only be set with precision of 10 kHz");

    // 655350 is 65535 x 10, the largest 16-bit stored value, so both clock bytes become 0xFF.
    clock->SetValue(ECVariant::FromInt(655350));
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFF);
    messages.clear();
    // Each value is refused with one message and the clock stays at 655350. 655360 exceeds the top
    // and 9 is under the minimum of 10. 0 is also refused; a zero clock would make the descriptor
    // stop reading as a timing.
    for (int refused : {655360, 9, 0, -10}) {
        clock->SetValue(ECVariant::FromInt(refused));
        EXPECT_EQ(clock->GetValue().Int, 655350) << refused;
    }
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].text, L"Out of range - Possible range 10 - 655350");
}

TEST_F(DescriptorTest, StereoCodes)
{
    MakeFrom(kTimingTemplate);
    ECEntry *stereo = Child(L"Stereo viewing support");
    // Stereo codes use bit 0 and bits 5 and 6 of byte 17. The array index is the choice index, and
    // the names follow the same order.
    const uint8_t codes[7] = {0x00, 0x20, 0x40, 0x21, 0x41, 0x60, 0x61};
    const std::vector<std::wstring> names = {L"No Stereo",
                                             L"Field sequential stereo, Right on sync=1",
                                             L"Field sequential stereo, Left on sync=1",
                                             L"2-way interleaved stereo, right on even lines",
                                             L"2-way interleaved stereo, left on even lines",
                                             L"4-way interleaved stereo",
                                             L"Side-by-side interleaved stereo"};
    EXPECT_EQ(stereo->GetFormat(), Joined(names));
    for (int i = 0; i < 7; ++i) {
        // ORing with 0x1E holds the template's sync bits fixed, so only the stereo bits vary
        // between cases.
        bytes[17] = static_cast<uint8_t>(0x1E | codes[i]);
        EXPECT_EQ(Shown(stereo), names[static_cast<size_t>(i)]);
        // Start each write from the code with every stereo bit set (0x61). SetValue must then
        // clear bits as well as set them.
        bytes[17] = 0x1E | 0x61;
        stereo->SetValue(ECVariant::FromInt(i));
        EXPECT_EQ(bytes[17], 0x1E | codes[i]) << i;
    }
    // Bit 0 alone still means no stereo; choosing it clears bit 0 too.
    bytes[17] = 0x1F;
    EXPECT_EQ(Shown(stereo), L"No Stereo");
    stereo->SetValue(ECVariant::FromInt(0));
    // 0x1F becomes 0x1E: choosing "No Stereo" clears bit 0, not only bits 5 and 6.
    EXPECT_EQ(bytes[17], 0x1E);
    // Nothing chosen changes nothing.
    bytes[17] = 0x7F;
    // Choice -1 leaves the whole byte as it was, sync bits included.
    stereo->SetValue(ECVariant::FromInt(-1));
    EXPECT_EQ(bytes[17], 0x7F);
}

TEST_F(DescriptorTest, SyncDefinitionRebuildsItsSubtree)
{
    MakeFrom(kTimingTemplate);
    ECEntry *sync = Child(L"Sync Signal Definition");
    EditorSet(sync, ECVariant::FromInt(0));
    // 0x1E becomes 0x0E, so bit 4 selects analog versus digital. The tree is re-read afterwards
    // and now shows the three analog children.
    EXPECT_EQ(bytes[17], 0x0E); // only bit 4 changed
    EXPECT_EQ(ChildNames(sync), (std::vector<std::wstring>{L"Analog Sync Type", L"Serrations", L"Sync signal"}));
    EXPECT_EQ(Shown(Child(L"Analog Sync Type", sync)), L"Bipolar analog composity sync");
    EXPECT_EQ(Shown(Child(L"Sync signal", sync)), L"Sync on all three RGB video signals");

    // Back to digital first, so that the digital type node exists before choosing type 0.
    EditorSet(sync, ECVariant::FromInt(1));
    ECEntry *type = Child(L"Digital Sync type", sync);
    EditorSet(type, ECVariant::FromInt(0));
    // 0x1E becomes 0x16, clearing bit 3. The type's single child is now Serrations rather than
    // V-Sync polarity.
    EXPECT_EQ(bytes[17], 0x16);
    ASSERT_EQ(type->ChildCount(), 1);
    EXPECT_EQ(type->GetChild(0)->GetName(), L"Serrations");
    EXPECT_EQ(Shown(type->GetChild(0)), L"With serrations");
    Child(L"H-Sync polarity", sync)->SetValue(ECVariant::FromInt(0));
    // 0x16 becomes 0x14: H-Sync polarity 0 clears bit 1 only.
    EXPECT_EQ(bytes[17], 0x14);
}

TEST_F(DescriptorTest, TextDescriptors)
{
    Make();
    // A descriptor just switched to a text kind holds zeros: an empty text.
    for (auto [kind, name] : {std::pair {DisplayDescriptor::KindSerialNumber, L"Display product serial number"},
                              {DisplayDescriptor::KindAlphanumeric, L"Alphanumeric data string"},
                              {DisplayDescriptor::KindProductName, L"Display product name"}}) {
        SwitchTo(kind);
        EXPECT_EQ(Shown(Child(name)), L"") << kind;
    }
    // After the last switch, to product name, the children are the two reserved checks and the
    // text.
    EXPECT_EQ(ChildNames(Top()),
              (std::vector<std::wstring>{L"RESERVED Byte 3", L"RESERVED Byte 5", L"Display product name"}));
    ECEntry *text = Child(L"Display product name");
    EXPECT_EQ(text->GetHint(), L"12 chars max.");

    // Text occupies bytes 5 to 17. "ABC" is followed by one line feed, and spaces pad the rest up
    // to 13 bytes.
    text->SetValue(ECVariant::FromText(L"ABC"));
    const uint8_t abc[13] = {'A', 'B', 'C', 0x0A, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    EXPECT_EQ(std::memcmp(bytes.data() + 5, abc, 13), 0);
    EXPECT_EQ(Shown(text), L"ABC");

    // An empty text writes just the line feed at byte 5, with spaces through byte 17.
    text->SetValue(ECVariant::FromText(L""));
    EXPECT_EQ(bytes[5], 0x0A);
    EXPECT_EQ(bytes[17], ' ');
    EXPECT_EQ(Shown(text), L"");

    // Twelve characters fill bytes 5 to 16, leaving byte 17 for the line feed.
    text->SetValue(ECVariant::FromText(L"123456789012"));
    EXPECT_EQ(bytes[16], '2');
    EXPECT_EQ(bytes[17], 0x0A);
    const Bytes before = bytes;
    messages.clear();
    // Thirteen characters are refused with one error and no byte changes, although reading accepts
    // a full 13-byte text below.
    text->SetValue(ECVariant::FromText(L"1234567890123"));
    EXPECT_EQ(bytes, before);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].level, EC_MSG_ERROR);
    EXPECT_EQ(messages[0].text, L"String too long - 12 characters MAX");

    // A full 13-character text has no line feed and is shown whole.
    std::memcpy(bytes.data() + 5, "ABCDEFGHIJKLM", 13);
    EXPECT_EQ(Shown(text), L"ABCDEFGHIJKLM");
    // A line feed first means an empty text; the last CR or LF ends it.
    std::memcpy(bytes.data() + 5, "\nBCDEFGHIJKLM", 13);
    EXPECT_EQ(Shown(text), L"");
    // Reading stops at the line feed in position 5. The earlier CR stays part of the shown text.
    std::memcpy(bytes.data() + 5, "AB\rCD\nGHIJKLM", 13);
    EXPECT_EQ(Shown(text), L"AB\rCD");
    // A zero byte ends it as well, a line feed behind it or not.
    std::memcpy(bytes.data() + 5, "ABC\0EFGHI\nKLM", 13);
    EXPECT_EQ(Shown(text), L"ABC");
    std::memcpy(bytes.data() + 5, "ABCDEFGHIJKL\0", 13);
    EXPECT_EQ(Shown(text), L"ABCDEFGHIJKL");
}

TEST_F(DescriptorTest, ReservedBytesAreCheckedAndCleared)
{
    Make();
    // A serial-number descriptor has reserved checks at bytes 3 and 5. "RESERVED Byte 5" reads
    // index 4 of the array.
    SwitchTo(DisplayDescriptor::KindSerialNumber);
    bytes[4] = 7;
    ECEntry *reserved = Child(L"RESERVED Byte 5");
    EXPECT_EQ(Shown(reserved), L"BAD (7");
    // Setting the reserved check to 0 writes zero to its byte, turning the check to OK.
    reserved->SetValue(ECVariant::FromInt(0));
    EXPECT_EQ(bytes[4], 0);
    EXPECT_EQ(Shown(reserved), L"OK (0)");
}

// Every byte is written, whatever the descriptor held before (here a
// descriptor of a tag the list lacks).
TEST_F(DescriptorTest, EachKindWritesItsTemplate)
{
    for (const KindTemplate &k : kKinds) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(k.name)));
        // Fill with 0xA5 but zero both clock bytes. The old bytes are then a non-timing descriptor
        // with an undefined tag, and every template byte must overwrite them.
        bytes.fill(0xA5);
        bytes[0] = bytes[1] = 0;
        messages.clear();
        // Revision 4 accepts every kind, so no switch may log a message.
        Make(4);
        SwitchTo(k.kind);
        EXPECT_EQ(bytes, k.bytes);
        EXPECT_EQ(Shown(Top()), k.name);
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(DescriptorTest, KindsNotDefinedBeforeRevision4AreFlagged)
{
    struct Case {
        int kind;
        int revision;
        bool flagged;
    };
    // The standard timings descriptor is valid from 1.3 on.
    const Case cases[] = {{DisplayDescriptor::KindCvt3Byte, 3, true},
                          {DisplayDescriptor::KindColorManagement, 3, true},
                          {DisplayDescriptor::KindEstablishedIII, 3, true},
                          {DisplayDescriptor::KindStandardTimings, 3, false},
                          {DisplayDescriptor::KindProductName, 3, false},
                          {DisplayDescriptor::KindSerialNumber, 3, false},
                          {DisplayDescriptor::KindAlphanumeric, 3, false},
                          {DisplayDescriptor::KindRangeLimits, 3, false},
                          {DisplayDescriptor::KindCvt3Byte, 4, false},
                          {DisplayDescriptor::KindCvt3Byte, DisplayDescriptor::AnyRevision, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(KindOf(c.kind).name)) + " revision " +
                     std::to_string(c.revision));
        bytes = kTimingTemplate;
        messages.clear();
        // Make takes the parent block's revision. 3 flags the three newer kinds, while 4 and
        // AnyRevision accept them.
        Make(c.revision);
        SwitchTo(c.kind);
        // The kind is written all the same.
        EXPECT_EQ(bytes, KindOf(c.kind).bytes);
        // The suffix marks the top node itself, not a child.
        EXPECT_EQ(Top()->Info->Suffix, c.flagged ? L" [Not valid in this block]" : L"");
        if (c.flagged) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].level, 32);
            EXPECT_EQ(messages[0].text, L"Warning: This type is not valid for current version of parent block");
        } else {
            EXPECT_TRUE(messages.empty());
        }
    }
}

// Nothing chosen, an index beyond the list and the kind already in place
// all leave the 18 bytes as they are, warning of nothing.
TEST_F(DescriptorTest, ChoicesThatWriteNothing)
{
    // A real timing and a real text, both unlike their kind's template.
    const Bytes timing = {0x01, 0x1D, 0x00, 0x72, 0x51, 0xD0, 0x1E, 0x20, 0x6E,
                          0x28, 0x55, 0x00, 0xC4, 0x8E, 0x21, 0x00, 0x00, 0x1E};
    // A real product-name text: "KVN 24", a line feed, then space padding.
    const Bytes name = {0, 0, 0, 0xFC, 0, 'K', 'V', 'N', ' ', '2', '4', 0x0A, ' ', ' ', ' ', ' ', ' ', ' '};
    const Bytes cvt = {0, 0, 0, 0xF8, 0, 0x6A, 0x4F, 0x2E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        const char *what;
        Bytes start;
        int choice;
    };
    // Out-of-range choices, including -1, KindCount and 12, and re-choosing the kind already in
    // place all write nothing. The CVT case shows that the revision warning comes only from an
    // actual switch.
    const Case cases[] = {
        {"nothing chosen", timing, -1},
        {"beyond the list", timing, DisplayDescriptor::KindCount},
        {"far beyond the list", name, 12},
        {"timing on a timing", timing, DisplayDescriptor::KindDetailedTiming},
        {"product name on a product name", name, DisplayDescriptor::KindProductName},
        {"CVT codes on CVT codes in a 1.3 block", cvt, DisplayDescriptor::KindCvt3Byte},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        MakeFrom(c.start);
        // Children are captured before the choice to show that the tree still holds the same nodes
        // afterwards.
        const std::vector<std::wstring> children = ChildNames(Top());
        SwitchTo(c.choice);
        EXPECT_EQ(bytes, c.start);
        EXPECT_EQ(ChildNames(Top()), children);
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(DescriptorTest, TopNodeDescribesItself)
{
    Make();
    EXPECT_EQ(Top()->GetName(), L"Descriptor 1");
    // Top node flags: a choice list with quick configuration that rethinks on set and shows its
    // children.
    EXPECT_EQ(Top()->GetFlags(), ECT_LIST | ECT_QUICK_CONFIG | ECT_RETHINK_ON_SET | ECT_SHOW_CHILDREN);
    std::vector<std::wstring> names;
    for (const KindTemplate &k : kKinds)
        names.push_back(k.name);
    // The format string lists every kind name in row order, joined with CRLF.
    EXPECT_EQ(Top()->GetFormat(), Joined(names));
    EXPECT_TRUE(static_cast<bool>(Top()->QuickConfig));
    // The CEA form knows every kind.
    DisplayDescriptor cea(nullptr, root.get(), 0, bytes.data());
    EXPECT_EQ(cea.Revision, DisplayDescriptor::AnyRevision);
    EXPECT_EQ(cea.Root->GetName(), L"Descriptor 0");
}

} // namespace
