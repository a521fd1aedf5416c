// A label keeps the text it was given: only text that can never change is
// borrowed, whatever memory the caller's pointer points into.
#include <gtest/gtest.h>

#include <cwchar>
#include <memory>

#include "edid/ec_label.h"

namespace {

wchar_t writableStatic[] = L"Before";

TEST(ECLabel, KeepsItsTextWhenTheCallersBufferChanges)
{
    wchar_t onStack[] = L"Before";
    auto onHeap = std::make_unique<wchar_t[]>(8);
    std::wcscpy(onHeap.get(), L"Before");
    struct Case {
        const char *where;
        wchar_t *buffer;
    };
    for (const Case &c : {Case{"writable static", writableStatic}, Case{"stack", onStack}, Case{"heap", onHeap.get()}}) {
        SCOPED_TRACE(c.where);
        std::wcscpy(c.buffer, L"Before");
        ECLabel label(static_cast<const wchar_t *>(c.buffer));
        ECLabel assigned;
        assigned = static_cast<const wchar_t *>(c.buffer);
        std::wcscpy(c.buffer, L"After!");
        EXPECT_EQ(label, L"Before");
        EXPECT_EQ(assigned.str(), L"Before");
        EXPECT_EQ(assigned.size(), 6u);
    }
}

TEST(ECLabel, LiteralsAndRunTimeTextReadAlike)
{
    const ECLabel literal(L"Max TMDS Clock rate");
    const ECLabel made(std::wstring(L"Max TMDS ") + L"Clock rate");
    EXPECT_EQ(literal, made);
    EXPECT_EQ(literal.size(), 19u);
    EXPECT_EQ(literal.str(), L"Max TMDS Clock rate");
    EXPECT_EQ(std::wstring(literal.c_str()), made.str());
    EXPECT_TRUE(ECLabel(static_cast<const wchar_t *>(nullptr)).empty());
}

TEST(ECLabel, CopiesAndMovesKeepTheirOwnText)
{
    auto made = std::make_unique<ECLabel>(std::wstring(L"Descriptor ") + L"12");
    ECLabel copy(*made);
    ECLabel assigned;
    assigned = *made;
    made.reset();
    EXPECT_EQ(copy, L"Descriptor 12");
    EXPECT_EQ(assigned.str(), L"Descriptor 12");

    ECLabel moved(std::move(copy));
    EXPECT_EQ(moved, L"Descriptor 12");
    EXPECT_TRUE(copy.empty()); // NOLINT(bugprone-use-after-move): a moved-from label reads empty

    const ECLabel &self = moved;
    moved = self;
    EXPECT_EQ(moved, L"Descriptor 12");

    moved = L"Timing 3";
    EXPECT_EQ(moved.str(), L"Timing 3");
    EXPECT_EQ(moved.size(), 8u);
    moved = std::wstring(L"x");
    EXPECT_EQ(moved.view(), L"x");
}

// A getter may assign its node's name on every read: only a new text counts
// as a change, so the tree is told of renames and of nothing else.
TEST(ECLabel, CountsChangesOfTextNotAssignments)
{
    ECLabel label(L"Timing");
    const uint32_t start = label.Changes();
    label = L"Timing";
    label = std::wstring(L"Timing");
    label = ECLabel(std::wstring(L"Timing"));
    label = std::wstring(L"Timing");
    EXPECT_EQ(label.Changes(), start);
    label = std::wstring(L"Tim");
    label = std::wstring(L"Abc"); // over the same short buffer
    label = L"Timing";
    const ECLabel other(L"Other");
    label = other;
    EXPECT_EQ(label.Changes(), start + 4);
}

} // namespace
