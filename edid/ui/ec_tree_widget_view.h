// The engine's field tree mirrored in a QTreeWidget. Each item carries its
// node; an item forgets its node before it is deleted, so no handler can
// reach a node that is gone.
#pragma once

#include <QPointer>
#include <QTreeWidget>

#include <functional>

#include "edid/ec_view.h"

class ECTreeWidgetView : public ECTreeView {
public:
    explicit ECTreeWidgetView(QTreeWidget *tree) : tree_(tree) {}

    ECTreeItem AddItem(ECTreeItem parent, const std::wstring &text, ECEntry *node) override;
    void DeleteItem(ECTreeItem item) override;
    void SetItemText(ECTreeItem item, const std::wstring &text) override;

    // The node an item refers to; null for none or a forgotten one.
    static ECEntry *NodeOf(const QTreeWidgetItem *item);

    // Called before an item whose node is being deleted goes away.
    std::function<void(QTreeWidgetItem *)> OnItemDeleting;

private:
    QPointer<QTreeWidget> tree_;
};
