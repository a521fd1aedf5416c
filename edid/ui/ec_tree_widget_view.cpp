#include "edid/ui/ec_tree_widget_view.h"

#include <QSignalBlocker>

#include "edid/ec_entry.h"

namespace {
constexpr int kNodeRole = Qt::UserRole + 1;
}

ECTreeItem ECTreeWidgetView::AddItem(ECTreeItem parent, const std::wstring &text, ECEntry *node)
{
    if (!tree_)
        return nullptr;
    auto *item = parent ? new QTreeWidgetItem(static_cast<QTreeWidgetItem *>(parent))
                        : new QTreeWidgetItem(tree_);
    item->setText(0, QString::fromStdWString(text));
    item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(node)));
    return item;
}

void ECTreeWidgetView::DeleteItem(ECTreeItem item)
{
    if (!item || !tree_)
        return;
    auto *it = static_cast<QTreeWidgetItem *>(item);
    it->setData(0, kNodeRole, QVariant());
    // Deleting the current item moves the selection to a node that may be
    // half destroyed itself.
    const QSignalBlocker block(tree_.data());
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

void ECTreeWidgetView::SetItemText(ECTreeItem item, const std::wstring &text)
{
    if (!item || !tree_)
        return;
    auto *it = static_cast<QTreeWidgetItem *>(item);
    const QString caption = QString::fromStdWString(text);
    if (it->text(0) != caption)
        it->setText(0, caption);
}
