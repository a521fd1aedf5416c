/*
 * Maps the engine's menu calls onto a QMenu held by QPointer, with one ECQMenu wrapper per submenu
 * kept in subMenus_. Clear works down the wrappers first, then removes this menu's actions and
 * schedules them and their submenus for deletion.
 */
#include "edid/ui/ec_qmenu.h"

void ECQMenu::Clear()
{
    tag_ = 0;
    for (auto &sub : subMenus_)
        sub->Clear();
    subMenus_.clear();
    if (!menu_)
        return;
    for (QAction *action : menu_->actions()) {
        menu_->removeAction(action);
        if (QMenu *sub = action->menu())
            sub->deleteLater();
        // Only actions this menu owns are deleted.
        if (action->parent() == menu_)
            action->deleteLater();
    }
}

ECMenu *ECQMenu::AddSubMenu(const std::wstring &caption)
{
    // Without a menu the wrapper is still made over null, so the caller gets a submenu whose calls
    // do nothing.
    QMenu *sub = menu_ ? menu_->addMenu(QString::fromStdWString(caption)) : nullptr;
    subMenus_.push_back(std::make_unique<ECQMenu>(sub));
    return subMenus_.back().get();
}

void ECQMenu::AddItem(const std::wstring &caption, int tag, bool newColumn, std::function<void()> onClick)
{
    if (!menu_)
        return;
    if (newColumn && !menu_->isEmpty())
        menu_->addSeparator();
    QAction *action = menu_->addAction(QString::fromStdWString(caption));
    action->setData(tag);
    QObject::connect(action, &QAction::triggered, action, [onClick = std::move(onClick)] {
        if (onClick)
            onClick();
    });
}
