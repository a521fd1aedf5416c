/*
 * Carries the engine's tree calls onto a QTreeWidget and makes items lazily. A node added under an
 * item that has not been opened gets the kPending marker instead of an item, and that parent shows
 * an expander; Fill, run when an item is expanded or from ItemOf, turns the pending children of
 * one item into real items in a single batch. Each item holds its node's address in kNodeRole, and
 * kFilledRole records that its children have been made. DropStaleMarks removes expanders left on
 * unopened items whose nodes no longer have any shown child.
 */
#include "edid/ui/ec_tree_widget_view.h"

#include <QSignalBlocker>

#include <vector>

#include "edid/ec_entry.h"

namespace {
// Holds the node's address as a quintptr, read back by NodeOf.
constexpr int kNodeRole = Qt::UserRole + 1;
// Set once an item holds its children's items.
constexpr int kFilledRole = Qt::UserRole + 2;

// The TreeItem of a node whose item is not made yet; never dereferenced.
char pendingItem;
ECTreeItem const kPending = &pendingItem;

bool Filled(const QTreeWidgetItem *item)
{
    return item->data(0, kFilledRole).toBool();
}

// A node that shows has an item or the placeholder.
bool HasShownChild(const ECEntry *node)
{
    // A non-null TreeItem counts, whether a real item or kPending.
    for (int i = 0; i < node->ChildCount(); ++i)
        if (node->GetChild(i)->TreeItem)
            return true;
    return false;
}

QTreeWidgetItem *NewItem(QTreeWidgetItem *parent, QTreeWidget *tree, const QString &text, ECEntry *node)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, text);
    item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(node)));
    return item;
}

QString Caption(std::wstring_view text)
{
    return QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size()));
}

void MarkUnopened(QTreeWidgetItem *item)
{
    if (!Filled(item))
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

} // namespace

ECTreeItem ECTreeWidgetView::AddItem(ECTreeItem parent, std::wstring_view text, ECEntry *node)
{
    if (!tree_)
        return nullptr;
    // Under a pending parent the child is pending too; it gets an item only when the chain above
    // it is filled.
    if (parent == kPending)
        return kPending;
    auto *above = static_cast<QTreeWidgetItem *>(parent);
    // A top-level node (null parent) gets its item at once; only an unfilled parent defers its
    // children.
    if (above && !Filled(above)) {
        MarkUnopened(above);
        return kPending;
    }
    return NewItem(above, tree_, Caption(text), node);
}

void ECTreeWidgetView::DeleteItem(ECTreeItem item)
{
    if (!item || item == kPending || !tree_)
        return;
    auto *it = static_cast<QTreeWidgetItem *>(item);
    // The node role is cleared first, so NodeOf on this item returns null in any handler that runs
    // while it is being deleted.
    it->setData(0, kNodeRole, QVariant());
    // Deleting the current item moves the selection to a node that may be
    // half destroyed itself.
    const QSignalBlocker block(tree_.data());
    // OnItemDeleting sees the item while it still exists, with the tree's signals blocked.
    if (OnItemDeleting)
        OnItemDeleting(it);
    delete it;
}

ECEntry *ECTreeWidgetView::NodeOf(const QTreeWidgetItem *item)
{
    if (!item)
        return nullptr;
    return reinterpret_cast<ECEntry *>(item->data(0, kNodeRole).value<quintptr>());
}

void ECTreeWidgetView::SetItemText(ECTreeItem item, std::wstring_view text)
{
    if (!item || item == kPending || !tree_)
        return;
    auto *it = static_cast<QTreeWidgetItem *>(item);
    const QString caption = Caption(text);
    if (it->text(0) != caption)
        it->setText(0, caption);
}

void ECTreeWidgetView::Fill(QTreeWidgetItem *item)
{
    if (!item || Filled(item))
        return;
    item->setData(0, kFilledRole, true);
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    ECEntry *node = NodeOf(item);
    if (!node)
        return;
    QList<QTreeWidgetItem *> children;
    for (int i = 0; i < node->ChildCount(); ++i) {
        ECEntry *child = node->GetChild(i);
        // Children that already have an item, or have none at all, are skipped.
        if (child->TreeItem != kPending)
            continue;
        auto *made = NewItem(nullptr, nullptr, QString::fromStdWString(child->GetName()), child);
        // The new item is itself unfilled, so it gets an expander only if its node has a shown
        // child, and expanding it fills it in turn.
        if (HasShownChild(child))
            made->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        child->TreeItem = made;
        children.append(made);
    }
    // Adding the whole batch at once avoids one insertion per child.
    item->addChildren(children);
}

QTreeWidgetItem *ECTreeWidgetView::ItemOf(ECEntry *node)
{
    if (!node || !node->TreeItem)
        return nullptr;
    if (node->TreeItem != kPending)
        return static_cast<QTreeWidgetItem *>(node->TreeItem);
    // The path down from the nearest ancestor with an item.
    std::vector<ECEntry *> path;
    // Climbs while pending, so path runs from node up; walking it in reverse fills from the top
    // down. Example: A has an item, B under A and C under B are pending: path is [C, B], filling A
    // gives B an item, then filling B gives C one.
    for (ECEntry *n = node; n && n->TreeItem == kPending; n = n->Parent)
        path.push_back(n);
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        ECEntry *parent = (*it)->Parent;
        // A chain whose top has no parent, or a parent with no item, cannot be reached, so the
        // result is null.
        if (!parent || !parent->TreeItem || parent->TreeItem == kPending)
            return nullptr;
        Fill(static_cast<QTreeWidgetItem *>(parent->TreeItem));
    }
    // Null if the node is still pending after the fills.
    return node->TreeItem == kPending ? nullptr : static_cast<QTreeWidgetItem *>(node->TreeItem);
}

void ECTreeWidgetView::Walk(QTreeWidget *tree, const std::function<bool(QTreeWidgetItem *)> &visit)
{
    std::vector<QTreeWidgetItem *> open;
    // Roots are pushed in reverse so popping visits them in tree order; a visit returning false
    // skips that item's subtree.
    for (int i = tree->topLevelItemCount() - 1; i >= 0; --i)
        open.push_back(tree->topLevelItem(i));
    while (!open.empty()) {
        QTreeWidgetItem *item = open.back();
        open.pop_back();
        if (!visit(item))
            continue;
        for (int i = item->childCount() - 1; i >= 0; --i)
            open.push_back(item->child(i));
    }
}

void ECTreeWidgetView::DropStaleMarks(QTreeWidget *tree)
{
    Walk(tree, [](QTreeWidgetItem *item) {
        // Filled items are descended into; an unfilled item has no child items, so the walk stops
        // there.
        if (Filled(item))
            return true;
        const ECEntry *node = NodeOf(item);
        // The expander stays only while the node still has a shown child.
        if (item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator && !(node && HasShownChild(node)))
            item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
        return false;
    });
}
