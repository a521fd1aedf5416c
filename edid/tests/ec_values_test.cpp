// Values, descriptors, shown texts, number input and the shared handlers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "edid/ec_collection.h"
#include "edid/ec_entry.h"
#include "edid/ec_helper.h"
#include "edid/ec_text.h"
#include "platform/c_format.h"

namespace {

// Each setter fills Int, Real and Text from one input. For example, SetReal(-2.7) truncates toward
// zero to give Int -2, while Text keeps "-2.7".
TEST(ECVariant, SettersKeepTheThreeViewsConsistent)
{
    ECVariant v;
    v.SetReal(-2.7);
    EXPECT_EQ(v.Int, -2);
    EXPECT_EQ(v.Text, L"-2.7");

    // 0xFFFFFFFF read as a 32-bit signed int is -1, while Real and Text keep the unsigned value
    // 4294967295.
    v.SetUnsigned(0xFFFFFFFFu);
    EXPECT_EQ(v.Int, -1);
    EXPECT_EQ(v.Text, L"4294967295");
    EXPECT_EQ(v.Real, 4294967295.0);

    // SetText reads the number at the start of the text: "12.5kg" gives Int 12 and Real 12.5. A
    // text with no leading number gives 0 for both.
    v.SetText(L"12.5kg");
    EXPECT_EQ(v.Int, 12);
    EXPECT_DOUBLE_EQ(v.Real, 12.5);
    v.SetText(L"abc");
    EXPECT_EQ(v.Int, 0);
    EXPECT_EQ(v.Real, 0.0);

    // A choice sets Int only. Its Text stays empty, unlike the texts the other setters give.
    v.SetChoice(3);
    EXPECT_EQ(v.Int, 3);
    EXPECT_TRUE(v.Text.empty());

    v.SetBool(true);
    EXPECT_TRUE(v.IsTrue());
    EXPECT_EQ(v.Text, L"1");

    // Values no int can hold never give undefined conversions.
    v.SetReal(NAN);
    EXPECT_EQ(v.Int, 0);
    // 1e12 is above INT32_MAX, so Int is clamped to 2147483647 rather than wrapped.
    v.SetReal(1e12);
    EXPECT_EQ(v.Int, 2147483647);
}

TEST(ECVariant, RealTextUsesAPointWhateverTheLocale)
{
    // Qt puts the user's locale in force; a comma locale must not leak in.
    const char *previous = setlocale(LC_NUMERIC, nullptr);
    // The pointer setlocale returns can be overwritten by the next setlocale call, so it is copied
    // now. When it is null, "C" is restored instead.
    std::string saved = previous ? previous : "C";
    // Either comma locale will do. With neither installed the test skips rather than passing
    // without checking anything.
    if (!setlocale(LC_NUMERIC, "de_DE.UTF-8") && !setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no comma locale installed";
    ECVariant v;
    v.SetReal(1.5);
    ECVariant t;
    t.SetText(L"2.25");
    // A number's text is printed when read: read it while the comma is in force.
    const std::wstring shown = v.Text;
    // The locale is put back before any expectation runs, so a failure cannot leave the comma
    // locale in force for later tests.
    setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(shown, L"1.5");
    EXPECT_DOUBLE_EQ(t.Real, 2.25);
}

// Each text is read three ways: appended to an existing string, through str(), and by size() on
// the untouched original. -0.0 must read "-0", and 123456789.0 must read "1.23457e+08", the six
// significant digits %g gives.
TEST(ECVariant, TextsPrintedWhenReadAreWhatTheSettersPromise)
{
    struct Case {
        ECVariant value;
        const wchar_t *text;
    };
    const Case cases[] = {
        {ECVariant::FromInt(INT32_MIN), L"-2147483648"},
        {ECVariant::FromInt(0), L"0"},
        {ECVariant::FromReal(0.1), L"0.1"},
        {ECVariant::FromReal(-0.0), L"-0"},
        {ECVariant::FromReal(1e20), L"1e+20"},
        {ECVariant::FromReal(123456789.0), L"1.23457e+08"},
        {ECVariant::FromReal(NAN), L"nan"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        ECVariant copy = c.value;
        std::wstring appended = L">";
        copy.Text.AppendTo(appended);
        EXPECT_EQ(appended, std::wstring(L">") + c.text);
        EXPECT_EQ(copy.Text.str(), c.text);
        // The original is const and has not been printed yet, so this checks that a const value
        // still yields its text.
        EXPECT_EQ(c.value.Text.size(), std::wcslen(c.text)) << "the original prints on its own";
        EXPECT_FALSE(c.value.Text.empty());
    }
}

// Codecs return one reused value from every getter: a copy holds what the
// value holds now, never a text printed for an earlier one.
TEST(ECVariant, ACopyOfAReusedValueHoldsItsCurrentValue)
{
    static const wchar_t kLine[] = L"A line of a codec's list";
    ECVariant scratch;
    // The target starts with a long text, so each assignment from scratch must replace that text
    // rather than keep any of it.
    ECVariant assigned = ECVariant::FromText(std::wstring(L"an earlier text, long enough for the heap"));
    auto expectCopies = [&](const wchar_t *text) {
        SCOPED_TRACE(testing::PrintToString(text));
        const ECVariant copy = scratch;
        assigned = scratch;
        EXPECT_EQ(copy.Text.str(), text);
        EXPECT_EQ(assigned.Text.view(), text);
        // SameAs compares the shown texts, so a copy must match the value it was made from.
        EXPECT_TRUE(copy.SameAs(scratch));
        EXPECT_EQ(scratch.Text.str(), text) << "the original prints on its own";
    };
    scratch.SetText(std::wstring(L"a held text, long enough for the heap"));
    expectCopies(L"a held text, long enough for the heap");
    scratch.SetInt(1234567);
    expectCopies(L"1234567");
    scratch.SetReal(2.5);
    expectCopies(L"2.5");
    // SetBadChecksum builds its text from two bytes. The copy must hold the printed form, not an
    // earlier text of scratch.
    scratch.Text.SetBadChecksum(0xCF, 0x05);
    expectCopies(L"Bad (Expected CFh, Got 05h)");
    scratch.SetText(std::wstring_view(kLine));
    // The copy's view points at kLine itself: a text set from a static array is shared by copies
    // rather than duplicated.
    EXPECT_EQ(ECVariant(scratch).Text.view().data(), kLine) << "a borrowed text stays borrowed";
    expectCopies(kLine);
    scratch.SetInt(-8);
    ECVariant moved = std::move(scratch);
    EXPECT_EQ(moved.Text, L"-8");
}

// SameAs looks only at the texts. Int 5 matches the text "5". 0.0 and -0.0 differ because they
// print "0" and "-0". Two NaNs match because both print "nan".
TEST(ECVariant, SameAsComparesTheTextsHoweverTheyAreHeld)
{
    EXPECT_TRUE(ECVariant::FromInt(5).SameAs(ECVariant::FromText(std::wstring(L"5"))));
    EXPECT_FALSE(ECVariant::FromReal(0.0).SameAs(ECVariant::FromReal(-0.0))) << "\"0\" against \"-0\"";
    EXPECT_TRUE(ECVariant::FromReal(NAN).SameAs(ECVariant::FromReal(NAN)));
    EXPECT_FALSE(ECVariant::FromInt(5).SameAs(ECVariant::FromText(std::wstring(L"5 "))));
    EXPECT_TRUE(ECVariant::FromChoice(2).SameAs(ECVariant::FromChoice(2)));
    auto badChecksum = [](uint8_t expected, uint8_t got) {
        ECVariant v;
        v.Text.SetBadChecksum(expected, got);
        return v;
    };
    EXPECT_TRUE(badChecksum(0x12, 0x34).SameAs(badChecksum(0x12, 0x34)));
    EXPECT_FALSE(badChecksum(0x12, 0x34).SameAs(badChecksum(0x34, 0x12)));
    // A bad-checksum value matches a plain text with the same characters, so the two ways of
    // holding the text compare alike.
    EXPECT_TRUE(badChecksum(0xAB, 0x00).SameAs(ECVariant::FromText(std::wstring(L"Bad (Expected ABh, Got 00h)"))));
    EXPECT_FALSE(badChecksum(0xAB, 0x00).SameAs(ECVariant::FromText(std::wstring(L"Bad (Expected ABh, Got 01h)"))));
}

TEST(ECVariant, TextFromAPartOfABufferIsCopiedUnlessTheBufferIsALiteral)
{
    wchar_t buffer[] = L"12 Hz\r\nOff";
    ECVariant fromBuffer;
    // The view covers the first five characters, "12 Hz", of a writable buffer. That part must be
    // copied at SetText, because the buffer is overwritten next.
    fromBuffer.SetText(std::wstring_view(buffer, 5));
    std::wcscpy(buffer, L"99 kHz");
    EXPECT_EQ(fromBuffer.Text, L"12 Hz");
    EXPECT_EQ(fromBuffer.Int, 12);

    static const wchar_t kChoices[] = L"Off\r\n4 bits\r\n8 bits";
    const ECVariant line = ECVariant::FromText(ECLine(kChoices, 1));
    EXPECT_EQ(line.Text, L"4 bits");
    EXPECT_EQ(line.Int, 4);
    // Read straight from the static array, the text would run on into "\r\n8 bits". c_str() must
    // end where the line ends.
    EXPECT_EQ(line.Text.c_str(), std::wstring(L"4 bits")) << "a line of a list ends where the line ends";
}

TEST(ECLine, ALongLiteralListGivesTheLinesOfTheSameTextHeldElsewhere)
{
    // Long enough to be looked up rather than walked; every kind of line end,
    // an empty line and no end after the last line.
    static const wchar_t kList[] =
        L"Zero\r\nOne\n\r\nThree\rFour\n\nSix"
        L"\r\n0123456789012345678901234567890123456789012345678901234567890123456789"
        L"\r\n0123456789012345678901234567890123456789012345678901234567890123456789"
        L"\r\n0123456789012345678901234567890123456789012345678901234567890123456789"
        L"\r\n0123456789012345678901234567890123456789012345678901234567890123456789"
        L"\r\nLast";
    // The test depends on the list staying over 257 wide characters. The assertion stops an edit
    // from shortening it without notice.
    static_assert(sizeof kList / sizeof kList[0] > 257);
    const std::wstring copy(kList); // not a literal: walked every time
    // The twelve lines are Zero, One, an empty line, Three, Four, an empty line, Six, four long
    // lines and Last. "\r\n" counts as one line end, while "\r" and "\n" each end a line alone.
    ASSERT_EQ(ECLineCount(kList), 12u);
    // The literal is read twice, so a repeated lookup of the same list must give the same lines as
    // the first.
    for (int pass = 0; pass < 2; ++pass) {
        // Indexes 12 and 13 are past the last line, so both texts must report them as not found.
        for (size_t i = 0; i < 14; ++i) {
            std::wstring_view fromLiteral;
            std::wstring_view fromCopy;
            const bool found = ECLineAt(kList, i, &fromLiteral);
            EXPECT_EQ(found, ECLineAt(copy, i, &fromCopy)) << i;
            EXPECT_EQ(found, i < 12) << i;
            if (found) {
                EXPECT_EQ(fromLiteral, fromCopy) << i;
            }
        }
    }
    EXPECT_EQ(ECLine(kList, 2), L"");
    EXPECT_EQ(ECLine(kList, 3), L"Three");
    EXPECT_EQ(ECLine(kList, 11), L"Last");
}

// ECLineIndex must give the first index ECSplitLines gives the probe, or -1. In "8 bits\r\n10
// bits\r\n8 bits", "8 bits" is 0 and "bits" is -1, since only whole lines match. "A\n" never
// matches, because line ends are not part of a line.
TEST(ECLine, IndexOfALineIsWhereSplittingPutsIt)
{
    const std::wstring texts[] = {
        L"", L"A", L"A\r\nB\nC\rD", L"A\n\nA\n", L"\r\n\r\nX\r\n", L"8 bits\r\n10 bits\r\n8 bits",
    };
    const std::wstring probes[] = {L"", L"A", L"B", L"C", L"D", L"X", L"8 bits", L"10 bits", L"bits", L"A\n"};
    for (const std::wstring &text : texts) {
        const auto lines = ECSplitLines(text);
        for (const std::wstring &probe : probes) {
            const auto at = std::find(lines.begin(), lines.end(), probe);
            // std::find returns the first match, so a repeated line expects its earliest index.
            const int expected = at == lines.end() ? -1 : static_cast<int>(at - lines.begin());
            EXPECT_EQ(ECLineIndex(text, probe), expected) << testing::PrintToString(text) << " "
                                                          << testing::PrintToString(probe);
        }
    }
}

// Without a given format, ECT_FLOAT gets "%g", ECT_HEX "%x" and ECT_INT an empty format. TrueText
// and FalseText default to "Yes" and "No" even when a format is given.
TEST(MakeEntryInfo, DefaultsFollowTheKind)
{
    std::unique_ptr<EntryInfo> real(MakeEntryInfo(ECT_FLOAT, L"R", L"", L"", nullptr, nullptr));
    std::unique_ptr<EntryInfo> hex(MakeEntryInfo(ECT_HEX, L"H", L"", L"", nullptr, nullptr));
    std::unique_ptr<EntryInfo> integer(MakeEntryInfo(ECT_INT, L"I", L"", L"", nullptr, nullptr));
    std::unique_ptr<EntryInfo> given(MakeEntryInfo(ECT_FLOAT, L"G", L"%.3f", L"h", nullptr, nullptr));
    EXPECT_EQ(real->Format, L"%g");
    EXPECT_EQ(hex->Format, L"%x");
    EXPECT_EQ(integer->Format, L"");
    EXPECT_EQ(given->Format, L"%.3f");
    EXPECT_EQ(given->TrueText, L"Yes");
    EXPECT_EQ(given->FalseText, L"No");
}

TEST(ECEntryNode, BuildingWithoutGetterOrSetterAdjustsTheFlags)
{
    ECEntry root(nullptr, nullptr, MakeEntryInfo(ECT_GROUP | ECT_PATH_KEY, L"R", L":", L"", nullptr, &ECHelper::GetZero), nullptr,
                 0, nullptr);
    auto *group = new ECEntry(nullptr, &root,
                              MakeEntryInfo(ECT_INT | ECT_SHOW_CHILDREN, L"G", L"", L"", nullptr, nullptr), nullptr, 0);
    auto *readOnly = new ECEntry(nullptr, &root, MakeEntryInfo(ECT_INT, L"R", L"", L"", nullptr, &ECHelper::GetZero),
                                 nullptr, 0);
    // A node flagged to show children but built with neither getter nor setter ends up with
    // exactly ECT_GROUP | ECT_READ_ONLY. Both ECT_INT and ECT_SHOW_CHILDREN are gone.
    EXPECT_EQ(group->GetFlags(), ECT_GROUP | ECT_READ_ONLY);
    // A node with a getter but no setter keeps its kind and gains ECT_READ_ONLY.
    EXPECT_EQ(readOnly->GetFlags(), ECT_INT | ECT_READ_ONLY);
    // A node without setter ignores SetValue.
    readOnly->SetValue(ECVariant::FromInt(7));
    // LastValue.Int is still 0, so the 7 passed to SetValue never reached the node.
    EXPECT_EQ(readOnly->Info->LastValue.Int, 0);
}

TEST(ECEntryNode, ShownTextsOfIntHexAndRealKinds)
{
    ECEntry root(nullptr, nullptr, MakeEntryInfo(ECT_GROUP | ECT_PATH_KEY, L"R", L":", L"", nullptr, &ECHelper::GetZero), nullptr,
                 0, nullptr);
    // Every int and hex node reads -1, so each kind's shown text can be compared for the same
    // value.
    auto value = [](int, uint8_t *, EntryInfo *) { return ECVariant::FromInt(-1); };
    auto *integer = new ECEntry(nullptr, &root, MakeEntryInfo(ECT_INT, L"I", L"", L"", nullptr, value), nullptr, 0);
    integer->Info->Prefix = L"Year ";
    auto *hex = new ECEntry(nullptr, &root, MakeEntryInfo(ECT_HEX, L"H", L"", L"", nullptr, value), nullptr, 0);
    auto *bad = new ECEntry(nullptr, &root, MakeEntryInfo(ECT_HEX, L"B", L"%s%s", L"", nullptr, value), nullptr, 0);
    auto *real = new ECEntry(nullptr, &root,
                             MakeEntryInfo(ECT_FLOAT, L"F", L"", L"", nullptr,
                                           [](int, uint8_t *, EntryInfo *) { return ECVariant::FromReal(2.2); }),
                             nullptr, 0);
    real->Info->Suffix = L" x";
    auto *rate = new ECEntry(nullptr, &root,
                             MakeEntryInfo(ECT_FLOAT, L"Rate", L"%.2f%% Hz", L"", nullptr,
                                           [](int, uint8_t *, EntryInfo *) { return ECVariant::FromReal(59.94); }),
                             nullptr, 0);
    rate->Info->Prefix = L"~";
    rate->Info->Suffix = L" %d";
    hex->Info->Prefix = L"Code ";
    hex->Info->Suffix = L" (%s)";
    EXPECT_EQ(integer->FormatInt(), L"Year -1");
    // -1 printed as hex is 0xffffffff. Prefix and Suffix are added as plain text, so the "%s" in
    // the suffix stays literal.
    EXPECT_EQ(hex->FormatInt(), L"Code 0xffffffff (%s)") << "prefix and suffix are text, not format";
    // This node has no prefix or suffix. Its "%s%s" format is refused and %x is used instead.
    EXPECT_EQ(bad->FormatInt(), L"0xffffffff") << "a format that would read a text falls back to %x";
    EXPECT_EQ(real->FormatReal(), L"2.2 x");
    // In "%.2f%% Hz" the "%%" prints a single percent sign, and the suffix " %d" again stays
    // literal.
    EXPECT_EQ(rate->FormatReal(), L"~59.94% Hz %d");
}

// Empty text, "$" and "0x" read as a valid 0, and hex takes a 0x, 0X or $ prefix. Signs, spaces,
// fractions, a doubled "$" and trailing letters are invalid and give -1. Values up to 4294967295
// are valid and wrap into int: 2147483648 gives INT32_MIN and 4294967295 gives -1. Anything wider
// than 32 bits is invalid.
TEST(ParseNumber, Table)
{
    struct Case {
        const wchar_t *text;
        int value;
        bool valid;
    } cases[] = {
        {L"", 0, true},          {L"$", 0, true},          {L"0x", 0, true},
        {L"0x1F", 31, true},     {L"0X1F", 31, true},      {L"$1f", 31, true},
        {L"255", 255, true},     {L"0", 0, true},          {L"007", 7, true},
        {L"12a", -1, false},     {L"-5", -1, false},       {L" 5", -1, false},
        {L"0x1g", -1, false},    {L"$$1", -1, false},      {L"1.5", -1, false},
        {L"4294967295", -1, true},   {L"$ffffffff", -1, true}, {L"2147483648", INT32_MIN, true},
        {L"4294967296", -1, false},  {L"0x100000000", -1, false}, {L"99999999999999999999", -1, false},
    };
    for (const auto &c : cases) {
        // valid starts as the opposite of the expected flag, so every case proves that ParseNumber
        // writes it.
        bool valid = !c.valid;
        EXPECT_EQ(ECCollection::ParseNumber(c.text, &valid), c.value) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(valid, c.valid) << testing::PrintToString(std::wstring(c.text));
    }
}

TEST(SharedHandlers, BitsAndReservedBits)
{
    uint8_t byte = 0x0F;
    EXPECT_TRUE(ECHelper::GetBit(3, &byte, nullptr).IsTrue());
    EXPECT_FALSE(ECHelper::GetBit(4, &byte, nullptr).IsTrue());
    // 0x0F has bit 3 set and bit 4 clear. Setting bit 7 and clearing bit 0 turns it into 0x8E.
    ECHelper::SetBit(7, &byte, nullptr, ECVariant::FromInt(1));
    ECHelper::SetBit(0, &byte, nullptr, ECVariant::FromInt(0));
    EXPECT_EQ(byte, 0x8E);

    // The first argument is a mask: 0x8E & 0x70 is 0, which reads "Good", while 0x8E & 0x0C is
    // 0x0C, which reads "Bad".
    EXPECT_EQ(ECHelper::GetReservedState(0x70, &byte, nullptr).Text, L"Good");
    EXPECT_EQ(ECHelper::GetReservedState(0x0C, &byte, nullptr).Text, L"Bad");
    // ClearReserved clears the masked bits: 0x8E & ~0x0C gives 0x82.
    ECHelper::ClearReserved(0x0C, &byte, nullptr, ECVariant::FromInt(1));
    EXPECT_EQ(byte, 0x82);
    EXPECT_EQ(ECHelper::GetZero(0, nullptr, nullptr).Text, L"0");
}

TEST(SharedHandlers, ChecksumTexts)
{
    uint8_t block[128] = {};
    block[0] = 0xA6;
    block[127] = 0x5A; // sum 0x100
    EXPECT_EQ(ECHelper::GetChecksum(0, block, nullptr).Text, L"Good (5Ah)");

    std::memset(block, 0, sizeof block);
    block[127] = 0x05;
    // Bytes 0 to 126 are all zero, so the expected byte is 00h, while byte 127 holds 05h.
    EXPECT_EQ(ECHelper::GetChecksum(0, block, nullptr).Text, L"Bad (Expected 00h, Got 05h)");

    // Bytes 0 to 126 now sum to 0x31, so the expected byte becomes 0x100 - 0x31 = 0xCF.
    block[10] = 0x31;
    EXPECT_EQ(ECHelper::GetChecksum(0, block, nullptr).Text, L"Bad (Expected CFh, Got 05h)");
    // SetChecksum writes the expected byte into byte 127. It is passed an empty value here.
    ECHelper::SetChecksum(0, block, nullptr, ECVariant());
    EXPECT_EQ(block[127], 0xCF);
    EXPECT_EQ(ECHelper::GetChecksum(0, block, nullptr).Text, L"Good (CFh)");

    // Full blocks: every byte but the last counts, wherever it stands.
    std::memset(block, 0xFF, sizeof block);
    EXPECT_EQ(ECHelper::BlockChecksum(block), 0x7F); // 127 x FFh = 7E81h
    // 0x7E81 + 0x7F = 0x7F00, which is 0 modulo 256.
    block[127] = 0x7F;
    EXPECT_EQ(ECHelper::GetChecksum(0, block, nullptr).Text, L"Good (7Fh)");
    for (int i = 0; i < 128; ++i)
        block[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(ECHelper::BlockChecksum(block), 0xBF); // 0 + 1 + ... + 126 = 1F41h
    // Byte 127 holds 127 from the loop, so the text reports "Got 7Fh".
    EXPECT_EQ(ECHelper::GetChecksum(0, block, nullptr).Text, L"Bad (Expected BFh, Got 7Fh)");

    // Every good sum, with the checksum byte in both digits.
    for (int b = 0; b < 256; ++b) {
        std::memset(block, 0, sizeof block);
        // For b = 0 the value 256 casts to 0, so the block is all zero and still sums to 0. This
        // covers every byte value from 00h to FFh.
        block[0] = static_cast<uint8_t>(256 - b);
        block[127] = static_cast<uint8_t>(b);
        const ECVariant v = ECHelper::GetChecksum(0, block, nullptr);
        EXPECT_EQ(v.Text, kv::formatC(L"Good (%.2Xh)", b)) << b;
        // A good checksum reads Int 0, whatever the byte holds.
        EXPECT_EQ(v.Int, 0) << b;
    }
}

TEST(CodecVersion, Is1_0_21)
{
    int major = 0, minor = 0, build = 0;
    EXPECT_TRUE(GetCodecVersion(&major, &minor, &build));
    // Minor and build take two decimal digits each, so 1.0.21 packs to 10021.
    EXPECT_EQ(major * 10000 + minor * 100 + build, 10021);
}

} // namespace
