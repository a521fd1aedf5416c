// The field tree on its own: paths, patterns, the dependency engine,
// summaries and the tree's internal checks.
#include <gtest/gtest.h>

#include <memory>

#include "edid/ec_entry.h"
#include "edid/ec_helper.h"
#include "test_codec.h"

namespace {

// Fields over a plain byte store: the value of a node is store[param].
struct Store {
    // Indexed by each node's param; each Field node reads and writes one byte here.
    uint8_t bytes[32] = {};
    // Counts calls to Field getters, so tests can count re-evaluations. Follower getters and
    // custom getters do not touch it.
    int reads = 0;
};

// A standalone tree: root ":" with a message handler that records.
class TreeFixture : public ::testing::Test {
protected:
    // Built with a null parent through the six-argument constructor; the five-argument one refuses
    // a null parent. Its path key ':' becomes its path. Its handler records every message, so
    // tests can read change logs and errors.
    void SetUp() override
    {
        root.reset(new ECEntry(&tree, nullptr,
                               MakeEntryInfo(ECT_GROUP | ECT_PATH_KEY, L"Root", L":", L"", nullptr, &ECHelper::GetZero),
                               nullptr, 0, nullptr));
        root->OnMessage = [this](int level, const std::wstring &text) { messages.push_back({level, text}); };
    }

    // Makes a node over store[param]. The setter keeps the low eight bits of the value, and the
    // getter counts a read before returning the byte. Flags default to ECT_INT and can add group,
    // event-only, compare or rethink behaviour.
    ECEntry *Field(ECEntry *parent, const std::wstring &name, int param, int flags = ECT_INT)
    {
        Store *s = &store;
        EntryInfo *info = MakeEntryInfo(
            flags, name, L"", L"",
            [](int p, uint8_t *d, EntryInfo *, ECVariant v) { d[p] = static_cast<uint8_t>(v.Int); },
            [s](int p, uint8_t *d, EntryInfo *) {
                ++s->reads;
                return ECVariant::FromInt(d[p]);
            });
        return new ECEntry(&tree, parent, info, store.bytes, param);
    }

    // A node whose value is store[param - 1] + 1, rewritten when a dependency changes.
    ECEntry *Follower(ECEntry *parent, const std::wstring &name, int param, const std::wstring &pattern)
    {
        // The setter ignores the value passed in. ECT_REWRITE_ON_DEPEND makes the engine call it
        // when a dependency changes, so the byte becomes the one before it plus one: 40 at byte 0
        // gives 41 at byte 1.
        EntryInfo *info = MakeEntryInfo(
            ECT_INT | ECT_REWRITE_ON_DEPEND, name, L"", L"",
            [](int p, uint8_t *d, EntryInfo *, ECVariant) { d[p] = static_cast<uint8_t>(d[p - 1] + 1); },
            [](int p, uint8_t *d, EntryInfo *) { return ECVariant::FromInt(d[p]); });
        auto *node = new ECEntry(&tree, parent, info, store.bytes, param);
        node->AddDependency(pattern);
        return node;
    }

    // Level 49: the engine's change log.
    std::vector<std::wstring> ChangeLogs() const
    {
        std::vector<std::wstring> logs;
        for (const auto &m : messages)
            if (m.level == 49)
                logs.push_back(m.text);
        return logs;
    }

    FakeTree tree;
    Store store;
    std::unique_ptr<ECEntry> root;
    std::vector<Message> messages;
};

TEST_F(TreeFixture, PathsFollowNameOrPathKeyAndFindNodeIgnoresCase)
{
    // A path-key node puts its key, here 1, into paths instead of its name; other nodes use their
    // names.
    auto *block = new ECEntry(&tree, root.get(),
                              MakeEntryInfo(ECT_GROUP | ECT_PATH_KEY, L"Block 1 [X]", L"1", L"", nullptr,
                                            &ECHelper::GetZero),
                              nullptr, 0);
    ECEntry *sum = Field(block, L"Checksum", 0);
    ECEntry *sub = Field(Field(block, L"Version", 1), L"Gamma", 2);
    // Event-only nodes sit outside the path space. Their path is the section sign, and FindNode
    // never returns them.
    ECEntry *event = Field(block, L"Event", 3, ECT_INT | ECT_EVENT_ONLY);

    EXPECT_EQ(root->GetPath(), L":");
    EXPECT_EQ(sum->GetPath(), L":/1/Checksum");
    EXPECT_EQ(sub->GetPath(), L":/1/Version/Gamma");
    EXPECT_EQ(event->GetPath(), L"\u00a7");

    // Lookups ignore case and start from the root even when called on a leaf. They accept '*' for
    // one whole segment and '?' for one character, and '*' returns the first match in creation
    // order.
    EXPECT_EQ(root->FindNode(L":/1/CHECKSUM"), sum);
    EXPECT_EQ(sum->FindNode(L":"), root.get());
    EXPECT_EQ(sub->FindNode(L":/1/*"), sum) << "first match in creation order";
    EXPECT_EQ(root->FindNode(L":/?/version/gamma"), sub);
    EXPECT_EQ(root->FindNode(L":/2/checksum"), nullptr);
    EXPECT_EQ(root->FindNode(L"\u00a7"), nullptr) << "an event-only node is never found";

    // Event-only nodes have no tree item and take no children.
    EXPECT_EQ(event->TreeItem, nullptr);
    // Adding a child to an event-only node throws. The node stays childless, and the would-be
    // child's path resolves to nothing.
    EXPECT_THROW(Field(event, L"Child", 4), ECException);
    EXPECT_EQ(event->ChildCount(), 0);
    EXPECT_EQ(root->FindNode(L":/1/Event/Child"), nullptr);
}

TEST(Wildcard, ShallowAndDeepPatterns)
{
    struct Case {
        const wchar_t *pattern;
        const wchar_t *text;
        bool deep;
        bool match;
    } cases[] = {
        {L":/blocks*", L":/blocks in collection", false, true},
        {L":/blocks*", L":/blocks/x", false, false},
        {L"*:/1/cea extensions version*", L":/1/cea extensions version/x/y", true, true},
        {L"*:/1/cea extensions version*", L":/1/cea extensions version/x", false, false},
        {L"*:/1/cea extensions version*", L":/1/cea extensions", true, false},
        {L":/*/checksum", L":/1/checksum", false, true},
        {L":/*/checksum", L":/1/a/checksum", false, false},
        {L":/*/checksum", L":/1/a/checksum", true, false},
        {L":/?/checksum", L":/1/checksum", false, true},
        {L":/?/checksum", L":/12/checksum", false, false},
        {L":/1?x", L":/1/x", false, true},
        {L"a*bc", L"abxbc", false, true},
        {L"a*b*c", L"axxbyyc", false, true},
        {L"a*", L"a", false, true},
        {L"*", L":", false, true},
        {L"*", L"\u00a7", false, false},
        {L"*", L"\u00a7", true, false},
        {L"abc", L"ab", false, false},
        {L"ab", L"abc", false, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ECEntry::WildcardMatch(c.pattern, c.text, c.deep), c.match)
            << "pattern " << testing::PrintToString(std::wstring(c.pattern)) << " text "
            << testing::PrintToString(std::wstring(c.text)) << " deep " << c.deep;

    // A pattern is deep when it starts with "*" and is longer than one character.
    EXPECT_TRUE(ECEntry::MatchPattern(L"*:/0/version*", L":/0/version/feature support/gamma"));
    // A lone '*' is shallow, so it cannot span the '/' in ':/0'. Without a leading '*', the
    // trailing one in ':/0/version*' cannot span '/gamma'.
    EXPECT_FALSE(ECEntry::MatchPattern(L"*", L":/0"));
    EXPECT_FALSE(ECEntry::MatchPattern(L":/0/version*", L":/0/version/gamma"));
}

TEST_F(TreeFixture, ChainPropagatesAndLogsEveryChangedPath)
{
    ECEntry *s = Field(root.get(), L"S", 0);
    Follower(root.get(), L"A", 1, L":/S");
    Follower(root.get(), L"B", 2, L":/a");

    // S set to 40 wakes A, which writes 41, and that change wakes B, which writes 42. The patterns
    // find their nodes whatever the case. The single change log lists the three paths lowercased,
    // in the order they changed, each ended with CRLF.
    s->SetValue(ECVariant::FromInt(40));

    EXPECT_EQ(store.bytes[1], 41);
    EXPECT_EQ(store.bytes[2], 42);
    ASSERT_EQ(ChangeLogs().size(), 1u);
    EXPECT_EQ(ChangeLogs()[0], L"Changed value: :/s\r\nChanged value: :/a\r\nChanged value: :/b\r\n");
}

TEST_F(TreeFixture, UnchangedDependentStopsThePropagation)
{
    ECEntry *s = Field(root.get(), L"S", 0);
    // Compares its fresh value with the last one: byte 5 never moves.
    ECEntry *still = Field(root.get(), L"Still", 5, ECT_INT | ECT_COMPARE_ON_DEPEND);
    still->AddDependency(L":/s");
    Follower(root.get(), L"After", 6, L":/still");
    store.bytes[5] = 9;
    // Reading Still once keeps 9 as its last value. When S changes, ECT_COMPARE_ON_DEPEND re-reads
    // 9, finds no change and wakes nobody.
    still->GetValue();

    s->SetValue(ECVariant::FromInt(1));

    EXPECT_EQ(store.bytes[6], 0) << "a node that did not change must not wake its dependents";
    EXPECT_TRUE(ChangeLogs().empty()) << "only one path changed: no change log";
}

TEST_F(TreeFixture, ReevaluateAllReachesDependentsAtAnyDepth)
{
    Field(root.get(), L"S", 0);
    ECEntry *outer = Field(root.get(), L"Outer", 10, ECT_GROUP);
    ECEntry *inner = Field(outer, L"Inner", 11, ECT_GROUP);
    ECEntry *deep = Follower(inner, L"Deep", 1, L":/s");
    Follower(root.get(), L"Next", 2, L":/outer/inner/deep");
    ECEntry *plain = Field(root.get(), L"Plain", 12, ECT_GROUP);
    Field(plain, L"Leaf", 13);

    // Bytes changed behind the tree's back, as a loaded block's are.
    store.bytes[0] = 7;
    // Bytes were written directly, so ReevaluateAll must walk dependents at every depth, not only
    // the root's own children.
    root->ReevaluateAll();
    EXPECT_EQ(store.bytes[1], 8) << "a dependent two groups down is re-evaluated";
    EXPECT_EQ(store.bytes[2], 9) << "and its change propagates";

    // A deleted dependent leaves nothing behind; one added later is reached.
    delete deep;
    // Late also writes byte 1, which shows that a node added after the deletion is reached. Next
    // followed the deleted path, so it keeps 9.
    Follower(plain, L"Late", 1, L":/s");
    store.bytes[0] = 20;
    root->ReevaluateAll();
    EXPECT_EQ(store.bytes[1], 21);
    EXPECT_EQ(store.bytes[2], 9) << "nothing follows the deleted node any more";
}

TEST_F(TreeFixture, LoopStopsAfterThePassLimitWithOneErrorAndOneChangeLog)
{
    ECEntry *s = Field(root.get(), L"S", 0);
    ECEntry *x = Field(root.get(), L"X", 1);
    ECEntry *y = Field(root.get(), L"Y", 2);
    // X depends on S and Y, and Y depends on X. These are plain ECT_INT nodes, and the X-Y loop
    // keeps the engine running until its pass limit.
    x->AddDependency(L":/s");
    x->AddDependency(L":/y");
    y->AddDependency(L":/x");
    store.reads = 0;

    s->SetValue(ECVariant::FromInt(3));

    // The setter's re-read, then one re-evaluation in each of the 1000 passes.
    EXPECT_EQ(store.reads, 1 + 1000);
    // Level 16 is counted as the error level here. The loop must be reported exactly once, and the
    // change log must still be sent with the paths reached.
    int errors = 0;
    for (const auto &m : messages)
        if (m.level == 16) {
            ++errors;
            EXPECT_EQ(m.text, L"Dependency iteration count has exceeded 1000 iterations! "
                              L"Probable cause is looped dependency.");
        }
    EXPECT_EQ(errors, 1);
    ASSERT_EQ(ChangeLogs().size(), 1u);
    EXPECT_EQ(ChangeLogs()[0], L"Changed value: :/s\r\nChanged value: :/x\r\nChanged value: :/y\r\n");
    EXPECT_EQ(store.bytes[0], 3) << "values reached so far stay";
}

TEST_F(TreeFixture, SelfDependencyRaisesWithThePathAndStillSendsTheChangeLog)
{
    ECEntry *self = Field(root.get(), L"Self", 0);
    // The upper-case pattern still matches the node's own path, so a change to Self reaches Self.
    self->AddDependency(L":/SELF");
    try {
        self->SetValue(ECVariant::FromInt(1));
        FAIL() << "expected an exception";
    } catch (const ECException &e) {
        EXPECT_STREQ(e.what(), "Internal error: Node depending on itself:\r\n:/Self");
    }
    // Only one path changed before the throw, so no change log is sent, as for any single change.
    EXPECT_TRUE(ChangeLogs().empty());

    // Through a loop: X -> Y -> X.
    ECEntry *x = Field(root.get(), L"X", 1);
    ECEntry *y = Field(root.get(), L"Y", 2);
    // Here the change starts at X, and the loop leads back to X, so the engine raises and names X
    // in its original case. The loop started from S in the previous test ran to the pass limit
    // instead. The change log for X and Y is still sent.
    x->AddDependency(L":/y");
    y->AddDependency(L":/x");
    try {
        x->SetValue(ECVariant::FromInt(1));
        FAIL() << "expected an exception";
    } catch (const ECException &e) {
        EXPECT_STREQ(e.what(), "Internal error: Node depending on itself:\r\n:/X");
    }
    ASSERT_EQ(ChangeLogs().size(), 1u);
    EXPECT_EQ(ChangeLogs()[0], L"Changed value: :/x\r\nChanged value: :/y\r\n");
}

TEST_F(TreeFixture, RethinkRebuildsTheSubtreeDuringPropagation)
{
    ECEntry *count = Field(root.get(), L"Count", 0);
    ECEntry *items = nullptr;
    // Rebuilds Items from scratch: it drops the children, then makes one Field per count in byte
    // 0, the i-th one over byte 10 + i.
    auto build = [this](ECEntry *node) {
        node->DeleteChilds();
        for (int i = 0; i < store.bytes[0]; ++i)
            Field(node, L"Item " + std::to_wstring(i), 10 + i);
    };
    // With ECT_RETHINK_ON_DEPEND and build as its rethink function, a change to Count makes the
    // engine call build during propagation.
    items = new ECEntry(&tree, root.get(),
                        MakeEntryInfo(ECT_INT | ECT_RETHINK_ON_DEPEND, L"Items", L"", L"", nullptr,
                                      [](int, uint8_t *d, EntryInfo *) { return ECVariant::FromInt(d[0]); }),
                        store.bytes, 0, build);
    items->AddDependency(L":/count");

    count->SetValue(ECVariant::FromInt(3));
    ASSERT_EQ(items->ChildCount(), 3);
    EXPECT_EQ(root->FindNode(L":/items/item 2"), items->GetChild(2));
    // Remembered, so the next step can show that two tree items leave with the two deleted
    // children.
    const size_t treeItems = tree.items.size();

    count->SetValue(ECVariant::FromInt(1));
    ASSERT_EQ(items->ChildCount(), 1);
    EXPECT_EQ(root->FindNode(L":/items/item 2"), nullptr) << "deleted nodes leave the chain";
    EXPECT_EQ(tree.items.size(), treeItems - 2) << "and their tree items";

    // The editor's route for ECT_RETHINK_ON_SET nodes.
    store.bytes[0] = 2;
    // Calling the rethink function directly reads byte 0 afresh, here 2, and rebuilds without any
    // dependency firing.
    items->CallRethinkFunction();
    EXPECT_EQ(items->ChildCount(), 2);
}

// A getter that renames its node: the tree item's caption follows every
// rename, also when a run-time name is short enough to be written over the
// old one in the same buffer.
TEST_F(TreeFixture, AGetterRenameReachesTheTreeCaption)
{
    struct Case {
        const char *what;
        const wchar_t *off;
        const wchar_t *on;
        bool runTime;
    };
    // Runtime rows hand the getter a freshly built string on each read, and the others assign a
    // literal.
    const Case cases[] = {
        {"literals", L"Display Color Type", L"Supported Color encoding formats", false},
        {"short run-time names", L"Off", L"On", true},
        {"long run-time name, then a short one", L"Colour encoding formats", L"Ab", true},
    };
    // Each node gets its own byte, so the rows do not see each other's values.
    int param = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The getter keeps a pointer to its own row, so it picks this row's names on every read.
        const Case *row = &c;
        EntryInfo *info = MakeEntryInfo(
            ECT_BIT, std::wstring(c.off), L"", L"",
            [](int p, uint8_t *d, EntryInfo *, ECVariant v) { d[p] = static_cast<uint8_t>(v.Int); },
            [row](int p, uint8_t *d, EntryInfo *i) {
                const wchar_t *name = d[p] ? row->on : row->off;
                if (row->runTime)
                    i->Name = std::wstring(name);
                else
                    i->Name = name;
                return ECVariant::FromInt(d[p]);
            });
        ECEntry *node = new ECEntry(&tree, root.get(), info, store.bytes, param++);
        auto caption = [&] { return tree.items.at(static_cast<int *>(node->TreeItem)).text; };
        EXPECT_EQ(caption(), c.off);
        // Toggling 1, 0, 1 renames the node on every read. Both GetName and the tree item's
        // caption must follow each time.
        for (int value : {1, 0, 1}) {
            node->SetValue(ECVariant::FromInt(value));
            EXPECT_EQ(node->GetName(), value ? c.on : c.off);
            EXPECT_EQ(caption(), value ? c.on : c.off);
        }
    }
}

TEST_F(TreeFixture, PassReachesEveryLaterDependentOnceWhenARethinkReshapesTheList)
{
    // Earlier, Group, Group's child and Later all depend on S. Later's getter is the only counting
    // one among them, so the read count shows whether Later was reached exactly once after the
    // list moved.
    ECEntry *s = Field(root.get(), L"S", 0);
    ECEntry *earlier = Follower(root.get(), L"Earlier", 1, L":/s");
    ECEntry *group = nullptr;
    // Deletes a dependent made before it and rebuilds a dependent child:
    // the first moves every later dependent down the list, the second is
    // made during the pass and waits for the next change.
    auto rethink = [&](ECEntry *node) {
        delete earlier;
        earlier = nullptr;
        node->DeleteChilds();
        Follower(node, L"Child", 4, L":/s");
    };
    group = new ECEntry(&tree, root.get(),
                        MakeEntryInfo(ECT_INT | ECT_RETHINK_ON_DEPEND, L"Group", L"", L"", nullptr,
                                      [](int, uint8_t *, EntryInfo *) { return ECVariant::FromInt(0); }),
                        store.bytes, 0, rethink);
    group->AddDependency(L":/s");
    Follower(group, L"Child", 4, L":/s");
    ECEntry *later = Field(root.get(), L"Later", 6, ECT_INT | ECT_COMPARE_ON_DEPEND);
    later->AddDependency(L":/s");
    // Reset, so only reads caused by SetValue are counted.
    store.reads = 0;

    s->SetValue(ECVariant::FromInt(7));

    EXPECT_EQ(store.bytes[1], 8) << "the first dependent ran before it was deleted";
    EXPECT_EQ(store.reads, 1 + 1) << "the setter's re-read, then the later dependent once";
    EXPECT_EQ(store.bytes[4], 0) << "a dependent made during the pass is not re-evaluated in it";
    ASSERT_EQ(group->ChildCount(), 1);
}

TEST_F(TreeFixture, InternalInconsistenciesNameTheOperation)
{
    // Runs fn and requires an ECException with exactly the given text. No exception, or a
    // different text, fails the test.
    auto expectThrow = [](const std::function<void()> &fn, const char *text) {
        try {
            fn();
            ADD_FAILURE() << "no exception for " << text;
        } catch (const ECException &e) {
            EXPECT_STREQ(e.what(), text);
        }
    };
    ECEntry *leaf = Field(root.get(), L"Leaf", 0);
    ECEntry *other = Field(root.get(), L"Other", 1);

    // The five-argument constructor is for children and refuses a null parent.
    expectThrow([&] { ECEntry(&tree, nullptr, MakeEntryInfo(ECT_INT, L"R", L"", L"", nullptr, nullptr), nullptr, 0); },
                "Tried Constructing Root node with child node constructor");
    expectThrow([&] { leaf->RemChild(other); }, "RemChild() called on object having no childred");
    // Grandchild belongs to Other, so removing it from the root fails.
    expectThrow([&] { root->RemChild(Field(other, L"Grandchild", 2)); }, "RemChild() failed: Child does not exist");
    expectThrow([&] { leaf->CallRethinkFunction(); },
                "CallRethinkFunction(): No rethink function specified for this entry");

    // A root of its own, never added to the fixture root's encode chain.
    ECEntry unrelated(nullptr, nullptr, MakeEntryInfo(ECT_INT, L"U", L"", L"", nullptr, nullptr), nullptr, 0,
                      nullptr);
    expectThrow([&] { root->RemEncodeChain(&unrelated); }, "RemEncodeChain() failed: Encoder does not exist");

    // The children before the flagged one are already gone.
    ECEntry *group = Field(root.get(), L"Group", 3);
    Field(group, L"First", 4);
    Field(group, L"Rethinks", 5, ECT_INT | ECT_RETHINK_ON_DEPEND);
    // DeleteChilds goes through the children in order. First is deleted, then the flagged child
    // throws and stays, so one child remains.
    expectThrow([&] { group->DeleteChilds(); },
                "DeleteChilds() failed: ECT_RETHINK_ON_DEPEND set for a node subject for deletion on codec "
                "tree change");
    EXPECT_EQ(group->ChildCount(), 1);
    EXPECT_EQ(group->GetChild(0)->GetName(), L"Rethinks");
}

TEST_F(TreeFixture, SummaryListsLeavesThenGroups)
{
    ECEntry *group = new ECEntry(&tree, root.get(), MakeEntryInfo(ECT_GROUP, L"Group", L"", L"", nullptr, nullptr),
                                 nullptr, 0);
    store.bytes[0] = 0xAB;
    store.bytes[1] = 1;
    ECEntry *hex = Field(group, L"Hex", 0, ECT_HEX);
    hex->Info->Format = L"%.4X";
    hex->Info->Prefix = L"[";
    hex->Info->Suffix = L"]";
    ECEntry *bit = Field(group, L"Bit", 1, ECT_BIT);
    bit->Info->TrueText = L"On";
    auto *real = new ECEntry(&tree, group,
                             MakeEntryInfo(ECT_FLOAT, L"Real", L"%.3f", L"", nullptr,
                                           [](int, uint8_t *, EntryInfo *) { return ECVariant::FromReal(0.5); }),
                             nullptr, 0);
    (void)real;
    // The choice text splits on both CRLF and LF, so index 1 reads One.
    auto *list = new ECEntry(&tree, group,
                             MakeEntryInfo(ECT_LIST, L"List", L"Zero\r\nOne\nTwo", L"", nullptr,
                                           [](int, uint8_t *d, EntryInfo *) {
                                               return ECVariant::FromChoice(static_cast<int8_t>(d[1]));
                                           }),
                             store.bytes, 0);
    Field(group, L"Nothing", 2, ECT_NONE);
    ECEntry *sub = new ECEntry(&tree, group, MakeEntryInfo(ECT_GROUP, L"Sub", L"", L"", nullptr, nullptr), nullptr, 0);
    Field(sub, L"Inner", 0);
    ECEntry *parentList = new ECEntry(&tree, group,
                                      MakeEntryInfo(ECT_LIST, L"Kind", L"A\r\nB", L"", nullptr,
                                                    [](int, uint8_t *, EntryInfo *) { return ECVariant::FromChoice(1); }),
                                      nullptr, 0);
    Field(parentList, L"Leaf", 1);

    // Direct leaves come first as Name=value lines. Each child that has children follows as a
    // block of ' = ', its own line, ' = ', then its lines, and a group's own line shows a blank.
    // Nothing has ECT_NONE and is left out. Hex gets '0x' inside its prefix and suffix, padded to
    // four digits, so 0xAB shows as [0x00AB].
    EXPECT_EQ(group->GetValue().Text,
              L"Hex=[0x00AB]\nBit=On\nReal=0.500\nList=One\n"
              L" = \nSub= \n = \nInner=171\n"
              L" = \nKind=B\n = \nLeaf=1\n");
    EXPECT_EQ(list->FormatChoice(), L"One");
    // Index 3 is past the three choices.
    store.bytes[1] = 3;
    EXPECT_EQ(list->FormatChoice(), L"Index reference out of range");
    store.bytes[1] = 0xFF; // -1: no choice
    EXPECT_EQ(list->FormatChoice(), L"Index reference out of range");
}

TEST_F(TreeFixture, MessagesClimbToTheRootHandler)
{
    ECEntry *group = Field(root.get(), L"Group", 0);
    ECEntry *leaf = Field(group, L"Leaf", 1);
    // The leaf has no handler of its own, so its message climbs to the root's handler.
    leaf->SendMessage(32, L"from the leaf");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].level, 32);
    EXPECT_EQ(messages[0].text, L"from the leaf");

    // A second tree whose middle node has a handler of its own: a message
    // from below it climbs past that handler to the root, and is dropped
    // while the root has none.
    std::vector<Message> atMiddle, atLonely;
    // A second root, built without a handler; its middle child gets one below.
    ECEntry lonely(&tree, nullptr, MakeEntryInfo(ECT_GROUP, L"L", L"", L"", nullptr, &ECHelper::GetZero), nullptr, 0,
                   nullptr);
    ECEntry *middle = Field(&lonely, L"Middle", 0);
    middle->OnMessage = [&atMiddle](int level, const std::wstring &text) { atMiddle.push_back({level, text}); };
    ECEntry *below = Field(middle, L"Below", 1);
    // Neither message reaches anyone. The one from below skips Middle's handler, and the root has
    // no handler yet.
    below->SendMessage(16, L"nobody listens");
    lonely.SendMessage(16, L"nobody listens");
    EXPECT_TRUE(atMiddle.empty());

    lonely.OnMessage = [&atLonely](int level, const std::wstring &text) { atLonely.push_back({level, text}); };
    below->SendMessage(16, L"from below");
    lonely.SendMessage(32, L"from the root");
    // Middle's own messages do reach its handler, unlike those passing through from below.
    middle->SendMessage(32, L"own handler");
    ASSERT_EQ(atLonely.size(), 2u);
    EXPECT_EQ(atLonely[0].level, 16);
    EXPECT_EQ(atLonely[0].text, L"from below");
    EXPECT_EQ(atLonely[1].level, 32);
    EXPECT_EQ(atLonely[1].text, L"from the root");
    ASSERT_EQ(atMiddle.size(), 1u);
    EXPECT_EQ(atMiddle[0].text, L"own handler");
    EXPECT_EQ(messages.size(), 1u) << "the first tree's root hears nothing of the second";
}

TEST_F(TreeFixture, CodecMessagesArriveWholeWhenAHandlerPostsAnother)
{
    // A codec whose messages come from its leaf node.
    struct Codec : ECHelper {
        ECEntry *leaf = nullptr;
        // Routes every codec text through PostToNode on the leaf, so it climbs to the root handler
        // like a node's message.
        void Message(std::string_view text, int level) override { PostToNode(leaf, text, level); }
    } codec;
    codec.leaf = Field(root.get(), L"Leaf", 0);
    std::vector<std::wstring> seen;
    // On its first call, the handler posts a second message before reading its own text. That
    // nested post must not spoil the first text.
    root->OnMessage = [&](int, const std::wstring &text) {
        if (seen.empty()) {
            // The empty placeholder marks the first call, so the nesting happens only once. seen
            // ends as placeholder, nested text, first text.
            seen.push_back(L"");
            codec.Message("posted by the handler", 16);
        }
        seen.push_back(text); // read after the handler's own message
    };
    codec.Message("first \xE9", 16);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1], L"posted by the handler");
    EXPECT_EQ(seen[2], L"first \u00e9") << "the first text, widened, outlives the second";
    // Once no nesting is going on, a later message at another level arrives normally.
    codec.Message("again", 32);
    EXPECT_EQ(seen.back(), L"again");
}

} // namespace
