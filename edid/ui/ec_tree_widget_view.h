// The engine's field tree mirrored in a QTreeWidget. Each item carries its
// node; an item forgets its node before it is deleted, so no handler can
// reach a node that is gone.
//
// Items are made as they come into sight: a node whose parent item has not
// been opened yet gets no item (its TreeItem is a shared placeholder), and
// the parent shows an expand mark. Opening an item (Fill, run on the tree's
// itemExpanded) makes its children's items from the nodes; ItemOf makes the
// items on a node's path. A large collection thus costs the window only the
// items shown.
#pragma once

#include <QPointer>
#include <QTreeWidget>

#include <functional>

#include "edid/ec_view.h"

class ECTreeWidgetView : public ECTreeView {
public:
    explicit ECTreeWidgetView(QTreeWidget *tree) : tree_(tree) {}

    ECTreeItem AddItem(ECTreeItem parent, std::wstring_view text, ECEntry *node) override;
    void DeleteItem(ECTreeItem item) override;
    void SetItemText(ECTreeItem item, std::wstring_view text) override;

    // The node an item refers to; null for none or a forgotten one.
    static ECEntry *NodeOf(const QTreeWidgetItem *item);
    // The node's item, made (with those of its path) when it has none yet;
    // null for a node without an item (headless or event-only).
    static QTreeWidgetItem *ItemOf(ECEntry *node);
    // Makes the items of an item's children, once.
    static void Fill(QTreeWidgetItem *item);
    // Visits the items of tree, parents before children; visit returns
    // whether to go below the item.
    static void Walk(QTreeWidget *tree, const std::function<bool(QTreeWidgetItem *)> &visit);
    // Drops the expand mark of each unopened item under tree whose node has
    // lost all children that show.
    static void DropStaleMarks(QTreeWidget *tree);

    // Called before an item whose node is being deleted goes away.
    std::function<void(QTreeWidgetItem *)> OnItemDeleting;

private:
    QPointer<QTreeWidget> tree_;
};
