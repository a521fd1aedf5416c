// The editor window over a collection built on its own adapters: what each
// value kind shows, the Set flow and its refusals, and tree changes while a
// node is shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include "editor_test_support.h"

using editor_test::Editor;

namespace {

// One corpus file holds a base block only and the other adds a CEA block; AddAll reports 1 and 2
// blocks for them.
const std::string kBaseOnly = "linuxhw/analog-Analog_Acer_ACR0015_0DBCD2BD3703.bin";
const std::string kWithCea = "edid-decode-data/acer-xv273k-hdmi1.bin";

// Paths of fields in block 0.
std::wstring K(const std::wstring &field)
{
    return L":/0/" + field;
}

// Which editor a node shows, by the control that is visible.
QString VisibleEditor(TECForm &f)
{
    // isVisibleTo(&f) is used instead of isVisible: it judges visibility within the form, so the
    // checks work while the form itself is never shown.
    if (!f.PNL_Editors->isVisibleTo(&f))
        return f.PNL_R_Access->isVisibleTo(&f) ? "list" : "";
    if (f.PNL_NumericValue->isVisibleTo(&f))
        return "numeric";
    if (f.ED_General->isVisibleTo(&f))
        return "general";
    if (f.CH_Bit->isVisibleTo(&f))
        return "bit";
    if (f.CB_Selection->isVisibleTo(&f))
        return "selection";
    return "?";
}

struct KindCase {
    std::wstring path;
    QString editor;  // visible editor ("" none, "list" the details list)
    QString button;  // caption when the set panel shows, "" when hidden
    QString current; // current-value line when PNL_RW_Access shows, "" when hidden
};

TEST(ECFormKinds, EachKindShowsItsEditorButtonAndCurrentValue)
{
    Editor e;
    // Block 1 is the same block with byte 8 (the List field, per the set cases) set to 9. No item
    // matches that value, so it shows as "[INVALID] Reserved", and the combo has no current index.
    ASSERT_EQ(e.collection->AddBlock(editor_test::KindsBlock().data(), 128), 0);
    std::vector<uint8_t> invalidList = editor_test::KindsBlock();
    invalidList[8] = 9;
    ASSERT_EQ(e.collection->AddBlock(invalidList.data(), 128), 1);

    // Group and ":/0" show only the details list and no set panel. Action and Checksum show a
    // Re-calculate button with no editor. ReadOnly shows its value with no button.
    const KindCase cases[] = {
        {K(L"Int"), "numeric", "Set", "Current Value = 5"},
        {K(L"Hex"), "numeric", "Set", "Current Value = 0x2A"},
        {K(L"Real"), "general", "Set", "Current Value = 1.2"},
        {K(L"Text"), "general", "Set", "Current Value = ABCD"},
        {K(L"Bit"), "bit", "Set", "Current Value = Yes"},
        {K(L"List"), "selection", "Set", "Current Value = One"},
        {K(L"ListText"), "selection", "Set", "Current Value = Green"},
        {L":/1/List", "selection", "Set", "Current Value = [INVALID] Reserved"},
        {K(L"Group"), "list", "", ""},
        {K(L"Action"), "", "Re-calculate", "Current Value = Ready"},
        {K(L"Command"), "", "Set", "Current Value = Idle"},
        {K(L"ReadOnly"), "", "", "Current Value = 7"},
        {K(L"Checksum"), "", "Re-calculate", "Current Value = Good (00h)"},
        {L":/Blocks in collection", "", "Set", "Current Value = 2"},
        {L":/0", "list", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromStdWString(c.path).toStdString());
        ASSERT_TRUE(e.Select(c.path));
        TECForm &f = e.form;
        EXPECT_EQ(VisibleEditor(f), c.editor);
        EXPECT_EQ(f.PNL_SetPanel->isVisibleTo(&f) ? f.BTN_SetValue->text() : QString(), c.button);
        const QString current = f.PNL_RW_Access->isVisibleTo(&f) ? f.LB_CurrentVal->text() : QString();
        // Only the checksum line's prefix is pinned; the hex in the brackets is not checked.
        if (c.path == K(L"Checksum"))
            EXPECT_TRUE(current.startsWith("Current Value = Good (")) << current.toStdString();
        else
            EXPECT_EQ(current, c.current);
        EXPECT_FALSE(f.BTN_QuickSetup->isVisibleTo(&f));
    }

    // Hint in the new-value caption, bit caption, list items.
    ASSERT_TRUE(e.Select(K(L"Int")));
    EXPECT_EQ(e.form.LB_NewValueDetails->text(), "New Value (0-255):");
    EXPECT_EQ(e.form.ED_Numeric->text(), "5");
    ASSERT_TRUE(e.Select(K(L"Bit")));
    EXPECT_EQ(e.form.CH_Bit->text(), "Bit enabled");
    EXPECT_TRUE(e.form.CH_Bit->isChecked());
    EXPECT_EQ(e.form.LB_NewValueDetails->text(), "New Value:");
    ASSERT_TRUE(e.Select(L":/1/List"));
    EXPECT_EQ(e.form.CB_Selection->count(), 3);
    EXPECT_EQ(e.form.CB_Selection->currentIndex(), -1);

    // Summaries: split at the first "=", " = " lines blank.
    ASSERT_TRUE(e.Select(K(L"Group")));
    // The group's summary has three lines. A " = " line gives a blank row, and "x=y" stays whole
    // as the value because only the first "=" splits.
    const QTableWidget *t = e.form.VLE_ValueList;
    ASSERT_EQ(t->rowCount(), 3);
    EXPECT_EQ(t->item(0, 0)->text(), "A");
    EXPECT_EQ(t->item(0, 1)->text(), "1");
    EXPECT_EQ(t->item(1, 0)->text(), "");
    EXPECT_EQ(t->item(1, 1)->text(), "");
    EXPECT_EQ(t->item(2, 0)->text(), "B");
    EXPECT_EQ(t->item(2, 1)->text(), "x=y");
    ASSERT_TRUE(e.Select(L":/0"));
    // The block node lists its fields' summaries, Int = 5 among them.
    bool sawInt = false;
    for (int r = 0; r < t->rowCount(); ++r)
        sawInt |= t->item(r, 0)->text() == "Int" && t->item(r, 1)->text() == "5";
    EXPECT_TRUE(sawInt);
}

enum class Trigger { Button, EnterNumeric, EnterGeneral, EnterSelection };

struct SetCase {
    const char *name;
    std::wstring field;
    // For the selection triggers the text is parsed with toInt as the combo index.
    QString text; // typed, or for lists the item index
    Trigger trigger;
    int byte;
    // expected is compared with byte `byte` of block 0 after the attempt.
    int expected;     // the byte afterwards
    QString refusal;  // the log line of a refusal, else empty
};

TEST(ECFormSet, EachPathSetsOrRefusesWithoutChangingBytes)
{
    const QString badNumber = "Error: Invalid number - Enter a decimal number, $hex or 0xhex";
    const QString badReal = "Error: Invalid number - Enter a decimal number";
    // Examples: "$1F" stores 31. The Real kind stores the value times 100, so 2.5 gives 250 (and
    // 1.23 is the 123 the refusals leave). Text stores its first letter 'W' in byte 3.
    // "4294967296" is 2^32, one past 32 bits. "300" parses, but the codec refuses it with its own
    // range message.
    const SetCase cases[] = {
        {"dollar hex by button", L"Int", "$1F", Trigger::Button, 1, 31, ""},
        {"decimal by Enter", L"Int", "200", Trigger::EnterNumeric, 1, 200, ""},
        {"0x hex kind", L"Hex", "0x10", Trigger::EnterNumeric, 9, 0x10, ""},
        {"real", L"Real", "2.5", Trigger::EnterGeneral, 2, 250, ""},
        {"text", L"Text", "WXYZ", Trigger::EnterGeneral, 3, 'W', ""},
        {"list index", L"List", "2", Trigger::EnterSelection, 8, 2, ""},
        {"list by text", L"ListText", "0", Trigger::Button, 10, 0, ""},
        {"bare hex refused", L"Int", "1F", Trigger::EnterNumeric, 1, 5, badNumber},
        {"beyond 32 bits refused", L"Int", "4294967296", Trigger::Button, 1, 5, badNumber},
        {"real with junk refused", L"Real", "2.2x", Trigger::EnterGeneral, 2, 123, badReal},
        {"hex float refused", L"Real", "0x1p1", Trigger::Button, 2, 123, badReal},
        {"codec range refusal", L"Int", "300", Trigger::Button, 1, 5, "Error: Range 0-255"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        ASSERT_EQ(e.collection->AddBlock(editor_test::KindsBlock().data(), 128), 0);
        const auto before = e.Bytes(0);
        ASSERT_TRUE(e.Select(K(c.field)));
        TECForm &f = e.form;
        QWidget *target = nullptr;
        switch (c.trigger) {
        case Trigger::Button:
        case Trigger::EnterNumeric:
        case Trigger::EnterGeneral:
            // Button and both line-edit triggers type into whichever editor the field shows; only
            // EnterSelection targets the combo directly.
            target = f.PNL_NumericValue->isVisibleTo(&f) ? static_cast<QWidget *>(f.ED_Numeric)
                     : f.ED_General->isVisibleTo(&f)     ? static_cast<QWidget *>(f.ED_General)
                                                         : static_cast<QWidget *>(f.CB_Selection);
            break;
        case Trigger::EnterSelection:
            target = f.CB_Selection;
            break;
        }
        // A line edit gets the text; otherwise the text is a combo index.
        if (auto *line = qobject_cast<QLineEdit *>(target))
            line->setText(c.text);
        else
            f.CB_Selection->setCurrentIndex(c.text.toInt());
        if (c.trigger == Trigger::Button)
            QTest::mouseClick(f.BTN_SetValue, Qt::LeftButton);
        else
            QTest::keyClick(target, Qt::Key_Return);

        const auto after = e.Bytes(0);
        EXPECT_EQ(after[c.byte], c.expected);
        // A set must change some byte; a refusal must leave all 128 bytes, log the exact line and
        // add a message.
        if (c.refusal.isEmpty()) {
            EXPECT_NE(after, before);
        } else {
            EXPECT_EQ(after, before);
            EXPECT_EQ(e.LastLogLine(), c.refusal);
            ASSERT_FALSE(e.messages.empty());
        }
        // Neither sets nor refusals of input raise a prompter box.
        EXPECT_TRUE(e.prompter.records().empty());
        // After Enter the whole text is selected, so the next typing replaces it.
        if (c.trigger == Trigger::EnterNumeric || c.trigger == Trigger::EnterGeneral) {
            auto *line = static_cast<QLineEdit *>(target);
            EXPECT_EQ(line->selectedText(), line->text());
        }
    }
}

TEST(ECFormSet, UnchangedTextKeepsBitsTheTextCannotShow)
{
    Editor e;
    ASSERT_EQ(e.collection->AddBlock(editor_test::KindsBlock().data(), 128), 0);
    ASSERT_TRUE(e.Select(K(L"Real")));
    // The Real field holds 123 (1.23) but its text shows 1.2, so Set with the text unchanged must
    // keep 123 instead of writing 120.
    EXPECT_EQ(e.form.ED_General->text(), "1.2");
    QTest::mouseClick(e.form.BTN_SetValue, Qt::LeftButton);
    EXPECT_EQ(e.Bytes(0)[2], 123); // 1.23 shown as 1.2 stays 1.23

    ASSERT_TRUE(e.Select(K(L"List")));
    // Enter on the List combo with its current item unchanged leaves byte 8 and writes no log
    // line.
    QTest::keyClick(e.form.CB_Selection, Qt::Key_Return);
    EXPECT_EQ(e.Bytes(0)[8], 1);
    EXPECT_EQ(e.form.LB_Log->count(), 0); // nothing was set, so nothing propagated
}

TEST(ECFormSet, ActionsCommandsAndReadOnlyNodes)
{
    Editor e;
    ASSERT_EQ(e.collection->AddBlock(editor_test::KindsBlock().data(), 128), 0);
    ASSERT_TRUE(e.Select(K(L"Action")));
    // Action is pressed through its button; Command and ReadOnly are pressed through the click
    // handler itself. ReadOnly must leave every byte as it was.
    QTest::mouseClick(e.form.BTN_SetValue, Qt::LeftButton);
    EXPECT_EQ(e.Bytes(0)[11], 0x42);
    ASSERT_TRUE(e.Select(K(L"Command")));
    e.form.BTN_SetValueClick();
    EXPECT_EQ(e.Bytes(0)[12], 1);
    const auto before = e.Bytes(0);
    ASSERT_TRUE(e.Select(K(L"ReadOnly")));
    e.form.BTN_SetValueClick();
    EXPECT_EQ(e.Bytes(0), before);
}

TEST(ECFormSet, ThrowingSetterGivesOneErrorBoxAndTheWindowStaysUsable)
{
    Editor e;
    ASSERT_EQ(e.collection->AddBlock(editor_test::KindsBlock().data(), 128), 0);
    // The Thrower field's setter fails. The window must show exactly one Error box with the text,
    // and must leave the tree with updates enabled and signals unblocked, or later sets would not
    // show.
    ASSERT_TRUE(e.Select(K(L"Thrower")));
    e.form.ED_Numeric->setText("3");
    QTest::mouseClick(e.form.BTN_SetValue, Qt::LeftButton);
    const auto boxes = e.prompter.recordsOf(kv::PromptKind::Error);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Thrower: refused");
    EXPECT_TRUE(e.form.LV_EDID_tree->updatesEnabled());
    EXPECT_FALSE(e.form.LV_EDID_tree->signalsBlocked());

    // A normal set afterwards proves the window still works: the byte and the current-value line
    // both follow.
    ASSERT_TRUE(e.Select(K(L"Int")));
    e.form.ED_Numeric->setText("9");
    QTest::mouseClick(e.form.BTN_SetValue, Qt::LeftButton);
    EXPECT_EQ(e.Bytes(0)[1], 9);
    EXPECT_EQ(e.form.LB_CurrentVal->text(), "Current Value = 9");
}

TEST(ECFormSet, CorpusBaseBlockFieldEditAndChecksumFollow)
{
    Editor e;
    ASSERT_EQ(e.AddAll(editor_test::CorpusFile(kBaseOnly)), 1);
    ASSERT_TRUE(e.Select(L":/0/Version"));
    EXPECT_EQ(VisibleEditor(e.form), "selection");
    // The revision is read from the combo, and the new one is 3 when it is 4 and 4 otherwise, so
    // the set always changes byte 19.
    const int revision = e.form.CB_Selection->currentIndex();
    ASSERT_GE(revision, 0);
    // Expanding the Version item makes its children's items from the current nodes, and the lambda
    // collects those nodes.
    auto children = [&] {
        std::vector<ECEntry *> nodes;
        QTreeWidgetItem *item = ECTreeWidgetView::ItemOf(e.Node(L":/0/Version"));
        item->setExpanded(true);
        for (int i = 0; i < item->childCount(); ++i)
            nodes.push_back(ECTreeWidgetView::NodeOf(item->child(i)));
        return nodes;
    };
    const auto before = children();
    ASSERT_FALSE(before.empty());
    // A revision change rebuilds the subtree; the details follow the node.
    e.form.CB_Selection->setCurrentIndex(revision == 4 ? 3 : 4);
    QTest::keyClick(e.form.CB_Selection, Qt::Key_Return);
    EXPECT_EQ(e.Bytes(0)[19], revision == 4 ? 3 : 4);
    const auto after = children();
    ASSERT_FALSE(after.empty());
    // The set rebuilt the subtree, so the first child item now carries a different node.
    EXPECT_NE(after.front(), before.front()); // new nodes behind new items
    EXPECT_EQ(e.form.CB_Selection->currentIndex(), revision == 4 ? 3 : 4);
    // The uint8_t sum of all 128 bytes wraps modulo 256 and must come to 0: the checksum byte was
    // recalculated after the edit.
    uint8_t sum = 0;
    for (uint8_t b : e.Bytes(0))
        sum += b;
    EXPECT_EQ(sum, 0);
    // Every caption shows its node's current name.
    e.OpenAll();
    for (QTreeWidgetItemIterator it(e.form.LV_EDID_tree); *it; ++it)
        if (ECEntry *n = ECTreeWidgetView::NodeOf(*it)) {
            EXPECT_EQ((*it)->text(0).toStdWString(), n->GetName());
        }
}

TEST(ECFormTree, ClearingWhileANodeIsShownHidesTheDetails)
{
    // The same clear runs once directly and once between BeginTreeUpdate and EndTreeUpdate.
    for (bool suspended : {false, true}) {
        SCOPED_TRACE(suspended);
        Editor e;
        ASSERT_EQ(e.AddAll(editor_test::CorpusFile(kWithCea)), 2);
        // A deep node, so its parents' items go after it.
        e.OpenAll();
        ECEntry *deep = nullptr;
        // The last item in iteration order with a grandparent and no children wins. Selecting it
        // makes its parents' items be deleted after it when the tree clears.
        for (QTreeWidgetItemIterator it(e.form.LV_EDID_tree); *it; ++it)
            if ((*it)->parent() && (*it)->parent()->parent() && !(*it)->childCount())
                deep = ECTreeWidgetView::NodeOf(*it);
        ASSERT_NE(deep, nullptr);
        ASSERT_TRUE(e.Select(deep->GetPath()));
        if (suspended)
            e.form.BeginTreeUpdate();
        e.collection->Clear();
        if (suspended)
            e.form.EndTreeUpdate();
        // Either nothing is shown or what is shown is a node still there.
        if (e.form.PNL_RW_Access->isVisibleTo(&e.form) || e.form.PNL_R_Access->isVisibleTo(&e.form)) {
            ECEntry *shown = ECTreeWidgetView::NodeOf(e.form.LV_EDID_tree->currentItem());
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(e.form.LB_ValueName->text().toStdWString(), L"Details of \"" + shown->GetPath() + L"\"");
        }
        EXPECT_FALSE(suspended && e.form.LV_EDID_tree->signalsBlocked());
        // With the tree cleared the click must find no node and do nothing; the block count then
        // reads 0.
        e.form.BTN_SetValueClick(); // nothing selected any more
        ASSERT_TRUE(e.Select(L":/Blocks in collection"));
        EXPECT_EQ(e.form.LB_CurrentVal->text(), "Current Value = 0");
    }
}

// Whether item and the items below it, where made, show node and its
// sub-tree: one item per node that shows, same captions, same order.
void ExpectItemsShowNodes(QTreeWidgetItem *item, ECEntry *node)
{
    ASSERT_EQ(ECTreeWidgetView::NodeOf(item), node);
    EXPECT_EQ(item->text(0).toStdWString(), node->GetName());
    std::vector<ECEntry *> shown;
    // Children with a non-null TreeItem, the placeholder included, are those the tree shows; the
    // others get no item.
    for (int i = 0; i < node->ChildCount(); ++i)
        if (node->GetChild(i)->TreeItem)
            shown.push_back(node->GetChild(i));
    // An unopened item has no children yet, and it must show an expand mark exactly when it has
    // shown children.
    if (item->childCount() == 0 && !item->isExpanded()) {
        // Not opened yet: it still offers to open when there is something.
        EXPECT_EQ(item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator, !shown.empty())
            << item->text(0).toStdString();
        return;
    }
    // An opened item has one child per shown node in the same order, checked recursively.
    ASSERT_EQ(item->childCount(), static_cast<int>(shown.size())) << item->text(0).toStdString();
    for (int i = 0; i < item->childCount(); ++i)
        ExpectItemsShowNodes(item->child(i), shown[static_cast<size_t>(i)]);
}

TEST(ECFormTree, ItemsAreMadeAsTheyAreOpenedAndShowTheNodes)
{
    Editor e;
    ASSERT_EQ(e.AddAll(editor_test::CorpusFile(kWithCea)), 2);
    QTreeWidget *tree = e.form.LV_EDID_tree;
    // The tree has a single top item, for the collection's root.
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *top = tree->topLevelItem(0);
    ExpectItemsShowNodes(top, e.collection->Root.get());

    // The deepest node of a block never opened: selecting it makes its path.
    ECEntry *deep = e.Node(L":/1");
    ASSERT_NE(deep, nullptr);
    // Following the last child down to a leaf reaches a node whose path was never opened, so
    // Select must make every item on that path.
    while (deep->HasChildren())
        deep = deep->GetChild(deep->ChildCount() - 1);
    ASSERT_TRUE(e.Select(deep->GetPath()));
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(ECTreeWidgetView::NodeOf(tree->currentItem()), deep);
    EXPECT_TRUE(e.form.PNL_RW_Access->isVisibleTo(&e.form) || e.form.PNL_R_Access->isVisibleTo(&e.form));
    ExpectItemsShowNodes(top, e.collection->Root.get());

    // A branch rebuilt while unopened opens with its new nodes.
    ASSERT_TRUE(e.Select(L":/0/Version"));
    QTreeWidgetItem *version = tree->currentItem();
    // Version is selected but not opened yet, so it has no child items when the revision set
    // rebuilds its nodes.
    ASSERT_EQ(version->childCount(), 0);
    const int revision = e.form.CB_Selection->currentIndex();
    e.form.CB_Selection->setCurrentIndex(revision == 4 ? 3 : 4);
    QTest::keyClick(e.form.CB_Selection, Qt::Key_Return);
    ASSERT_EQ(e.Bytes(0)[19], revision == 4 ? 3 : 4);
    version->setExpanded(true);
    EXPECT_GT(version->childCount(), 0);
    ExpectItemsShowNodes(top, e.collection->Root.get());

    // "*" opens a whole branch never opened before.
    QTreeWidgetItem *block = nullptr;
    // The first unopened item whose node has grandchildren is a branch at least two levels deep
    // with no items made.
    for (QTreeWidgetItemIterator it(tree); *it && !block; ++it) {
        ECEntry *node = ECTreeWidgetView::NodeOf(*it);
        if ((*it)->childCount() == 0 && node->HasChildren() && node->GetChild(0)->HasChildren())
            block = *it;
    }
    ASSERT_NE(block, nullptr);
    tree->setCurrentItem(block);
    // In a QTreeView, "*" expands the current item and everything below it. Each item that can
    // open, by children or an expand mark, is counted in closed when it is still collapsed, so 0
    // means the whole branch was made and opened.
    QTest::keyClick(tree, Qt::Key_Asterisk);
    int items = 0, closed = 0;
    std::vector<QTreeWidgetItem *> open{block};
    while (!open.empty()) {
        QTreeWidgetItem *item = open.back();
        open.pop_back();
        ++items;
        const bool opens = item->childCount() > 0 || item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
        closed += opens && !item->isExpanded();
        for (int i = 0; i < item->childCount(); ++i)
            open.push_back(item->child(i));
    }
    EXPECT_GT(items, 2);
    EXPECT_EQ(closed, 0);
    ExpectItemsShowNodes(top, e.collection->Root.get());
}

TEST(ECFormTree, UnboundCollectionMakesHandlersDoNothing)
{
    Editor e;
    ASSERT_EQ(e.collection->AddBlock(editor_test::KindsBlock().data(), 128), 0);
    ASSERT_TRUE(e.Select(K(L"Int")));
    // With the collection unbound, Set and a tree change must do nothing: byte 1 keeps 5 and the
    // details stay hidden.
    e.form.SetCollection(nullptr);
    e.form.ED_Numeric->setText("99");
    e.form.BTN_SetValueClick();
    e.form.LV_EDID_treeChange(e.form.LV_EDID_tree->topLevelItem(0));
    EXPECT_EQ(e.Bytes(0)[1], 5);
    EXPECT_FALSE(e.form.PNL_RW_Access->isVisibleTo(&e.form));
}

TEST(ECFormTitle, LongPathsAreCutFromTheFrontToFit)
{
    Editor e;
    ASSERT_EQ(e.AddAll(editor_test::CorpusFile(kBaseOnly)), 1);
    e.form.resize(640, 500);
    e.form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e.form));
    ECEntry *deepest = nullptr;
    e.OpenAll();
    // The node with the longest path, which is the title least likely to fit at 640 pixels.
    for (QTreeWidgetItemIterator it(e.form.LV_EDID_tree); *it; ++it) {
        ECEntry *n = ECTreeWidgetView::NodeOf(*it);
        if (n && (!deepest || n->GetPath().size() > deepest->GetPath().size()))
            deepest = n;
    }
    ASSERT_NE(deepest, nullptr);
    ASSERT_TRUE(e.Select(deepest->GetPath()));
    QApplication::processEvents();
    const QLabel *title = e.form.LB_ValueName;
    const QString text = title->text();
    // The cut keeps the end: "..." replaces the front, and the node's name stays whole at the end.
    // The title must fit the label's width unless it has no "/" to cut at.
    EXPECT_TRUE(text.startsWith("Details of \"...")) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QString::fromStdWString(deepest->GetName()) + "\"")) << text.toStdString();
    EXPECT_TRUE(QFontMetrics(title->font()).horizontalAdvance(text) <= title->width() ||
                !text.contains('/'));
    EXPECT_EQ(e.form.LB_ValueDetails->text(), text);

    // Without a "/" the path stays whole even when it does not fit.
    e.form.resize(150, 500);
    QApplication::processEvents();
    // The root path ":" has no "/", so even at 150 pixels wide it is shown whole.
    ASSERT_TRUE(e.Select(L":"));
    EXPECT_EQ(title->text(), "Details of \":\"");
}

// A host builds its pages before it shows them: the tree still starts wide
// enough for a long name once the editor's page is shown.
TEST(ECFormTree, AnEditorOnAPageShownLaterStartsWithItsNamesWhole)
{
    Editor e;
    ASSERT_EQ(e.AddAll(editor_test::CorpusFile(kBaseOnly)), 1);
    QTabWidget tabs;
    tabs.addTab(new QWidget, "Main");
    auto *page = new QWidget;
    tabs.addTab(page, "EDID");
    tabs.resize(1190, 680);
    // The form is attached to the second page while that tab is hidden, and the page is only shown
    // after tabs.show().
    ASSERT_TRUE(e.form.AttachToWindow(page));
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    tabs.setCurrentIndex(1);
    ASSERT_TRUE(e.Select(K(L"Version/Basic Display Parameters and Features")));
    QApplication::processEvents();
    const QTreeWidget *tree = e.form.LV_EDID_tree;
    const QTreeWidgetItem *item = tree->currentItem();
    ASSERT_NE(item, nullptr);
    // The text's right edge is taken as the item's left plus the text width plus twice the
    // focus-frame margin plus one, and it must stay inside the viewport.
    const int margin = tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
    const int right = tree->visualItemRect(item).left() + 2 * margin +
                      QFontMetrics(tree->font()).horizontalAdvance(item->text(0));
    EXPECT_LE(right, tree->viewport()->width()) << item->text(0).toStdString();
    // tabs is declared after e and so is destroyed first, deleting its children. Detaching e.form
    // keeps Qt from deleting the Editor's member form.
    e.form.setParent(nullptr);
}

TEST(ECFormLog, OneRowPerLineWithTheLastSelected)
{
    Editor e;
    // "\r\n" and "\n" both end a line, so the two appends make four rows.
    e.log->Append(L"first\r\nsecond\nthird");
    e.log->Append(L"fourth");
    e.log->SelectLastLine();
    ASSERT_EQ(e.form.LB_Log->count(), 4);
    EXPECT_EQ(e.form.LB_Log->item(1)->text(), "second");
    EXPECT_EQ(e.form.LB_Log->currentRow(), 3);
    e.log->DeleteFirstLine();
    EXPECT_EQ(e.log->LineCount(), 3);
    EXPECT_EQ(e.form.LB_Log->item(0)->text(), "second");
    // Lines added while the window is refilled are selected when it resumes,
    // and only then.
    e.form.LB_Log->setCurrentRow(0);
    // SelectLastLine during the update is held until EndTreeUpdate, which then selects row 3. An
    // update with no such call leaves the row the user picked (0).
    e.form.BeginTreeUpdate();
    e.log->Append(L"fifth");
    e.log->SelectLastLine();
    e.form.EndTreeUpdate();
    EXPECT_EQ(e.form.LB_Log->currentRow(), 3);
    e.form.LB_Log->setCurrentRow(0);
    e.form.BeginTreeUpdate();
    e.form.EndTreeUpdate();
    EXPECT_EQ(e.form.LB_Log->currentRow(), 0);
}

TEST(ECFormLog, ShowLogKeepsTheHeightAcrossReleaseAndPress)
{
    Editor e;
    e.form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e.form));
    // The bottom panel is 35 pixels with the log hidden and 110 the first time it opens.
    EXPECT_EQ(e.form.PNL_Bottom->height(), 35);
    e.form.BTN_ShowLog->click();
    QApplication::processEvents();
    EXPECT_TRUE(e.form.LB_Log->isVisible());
    EXPECT_EQ(e.form.PNL_Bottom->height(), 110);
    const int total = e.form.Splitter2->sizes().value(0) + e.form.Splitter2->sizes().value(1);
    // Dragging the splitter to give the log 200 pixels is recorded as LogHeight when the log
    // hides, and reopening restores 200 instead of 110.
    e.form.Splitter2->setSizes({total - 200, 200});
    QApplication::processEvents();
    e.form.BTN_ShowLog->click();
    QApplication::processEvents();
    EXPECT_FALSE(e.form.LB_Log->isVisible());
    EXPECT_EQ(e.form.PNL_Bottom->height(), 35);
    EXPECT_EQ(e.form.LogHeight, 200);
    e.form.BTN_ShowLog->click();
    QApplication::processEvents();
    EXPECT_EQ(e.form.PNL_Bottom->height(), 200);
}

} // namespace
