// A Quick Config popup menu for the codecs, over a QMenu. Qt menus have
// no column break, so an item that starts a new column gets a separator.
#pragma once

#include <QMenu>
#include <QPointer>

#include <memory>
#include <vector>

#include "edid/ec_view.h"

class ECQMenu : public ECMenu {
public:
    explicit ECQMenu(QMenu *menu) : menu_(menu) {}

    uint64_t Tag() const override { return tag_; }
    void SetTag(uint64_t tag) override { tag_ = tag; }
    // Actions go later, not at once: a pick may refill the menu from inside
    // the handler of one of its own actions.
    void Clear() override;
    ECMenu *AddSubMenu(const std::wstring &caption) override;
    void AddItem(const std::wstring &caption, int tag, bool newColumn,
                 std::function<void()> onClick) override;

private:
    QPointer<QMenu> menu_;
    uint64_t tag_ = 0;
    std::vector<std::unique_ptr<ECQMenu>> subMenus_;
};
