// The interfaces through which the engine reaches an editor, so that the
// field tree, the log and the block-collection dialog can be mirrored by
// widgets without the engine depending on any. All are optional: a headless
// collection has none.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class ECEntry;
class ECCollection;

// Opaque handle of a tree item; only the tree view knows what it is.
using ECTreeItem = void *;

// Mirrors the field tree. Items are added in node creation order; a node
// that is deleted removes its item (its children's items are gone before).
class ECTreeView {
public:
    virtual ~ECTreeView() = default;
    // Adds an item captioned text as the last child of parent (top level when
    // parent is null) that refers back to node.
    virtual ECTreeItem AddItem(ECTreeItem parent, std::wstring_view text, ECEntry *node) = 0;
    virtual void DeleteItem(ECTreeItem item) = 0;
    // A node's getter has renamed it.
    virtual void SetItemText(ECTreeItem item, std::wstring_view text) = 0;
};

// The editor's message log: a list of lines.
class ECLogView {
public:
    virtual ~ECLogView() = default;
    // Appends text, which may hold several lines (CR LF, CR or LF).
    virtual void Append(const std::wstring &text) = 0;
    virtual int LineCount() const = 0;
    virtual void DeleteFirstLine() = 0;
    // Selects the last line so that it is in view.
    virtual void SelectLastLine() = 0;
};

// The editor's block-collection dialog.
class ECChangeDialogView {
public:
    virtual ~ECChangeDialogView() = default;
    virtual void Open(ECCollection *collection) = 0;
};

// The editor's Quick Config popup menu, filled by a node's QuickConfig closure.
class ECMenu {
public:
    virtual ~ECMenu() = default;
    // Identity of whoever filled the menu last, so it is rebuilt only when
    // needed: a number unique within the process (never an address, which a
    // later owner may reuse); 0 for none.
    virtual uint64_t Tag() const = 0;
    virtual void SetTag(uint64_t tag) = 0;
    virtual void Clear() = 0;
    // A submenu, owned by this menu.
    virtual ECMenu *AddSubMenu(const std::wstring &caption) = 0;
    virtual void AddItem(const std::wstring &caption, int tag, bool newColumn,
                         std::function<void()> onClick) = 0;
};
