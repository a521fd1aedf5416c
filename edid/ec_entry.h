// A node of the EDID field tree.
//
// Every node holds an EntryInfo (owned) and hands its Param and Data to the
// getter and setter. Nodes own their children, linked through the nodes
// themselves so that adding one costs no allocation; the root also keeps
// the EncodeChain, every node of the tree in creation order, which the
// dependency engine walks.
//
// Paths: the root's path is its component (":" for a collection), every
// other node's is parent path + "/" + component, the component being Format
// with ECT_PATH_KEY, else Name. Block 1's checksum is ":/1/Checksum".
// Event-only nodes have the path "\u00a7", which no pattern matches.
//
// Dependencies: a node lists path patterns ("?" one character, "*" any run
// that does not cross a "/"; a pattern starting with "*" and longer than one
// character is deep, its final "*" takes in the rest of the path), matched
// without regard to ASCII case. When a
// node is set, PropagateChange re-evaluates every node with a pattern
// matching the changed path, and so on for each node that changed, for at
// most 1000 paths. A node must never depend on itself, directly or through
// a chain: that raises "Internal error: Node depending on itself".
#pragma once

#include <cstdint>
#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "edid/ec_variant.h"
#include "edid/ec_view.h"

class ECEntry;

// A node's dependency patterns as given: a literal is borrowed. Most
// dependent nodes have one or two, held without a list of their own.
class ECDependencies {
public:
    void push_back(ECLabel pattern);
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    std::wstring_view operator[](size_t i) const
    {
        return i < kInline ? inline_[i].view() : more_[i - kInline].view();
    }

    // From the tree's recycled storage (ec_pool.h).
    static void *operator new(size_t size);
    static void operator delete(void *p, size_t size) noexcept;

private:
    static constexpr size_t kInline = 2;
    ECLabel inline_[kInline];
    std::vector<ECLabel> more_;
    size_t count_ = 0;
};

// Every node of a tree in creation order, linked through the nodes
// themselves: joining and leaving it costs no allocation, and erasing one
// node leaves iterators at the others valid.
class ECChain {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = ECEntry *;
        using difference_type = std::ptrdiff_t;
        using pointer = ECEntry *const *;
        using reference = ECEntry *const &;

        iterator() = default;
        explicit iterator(ECEntry *node) : node_(node) {}
        reference operator*() const { return node_; }
        iterator &operator++();
        iterator operator++(int)
        {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator &other) const { return node_ == other.node_; }
        bool operator!=(const iterator &other) const { return node_ != other.node_; }

    private:
        ECEntry *node_ = nullptr;
    };

    iterator begin() const { return iterator(head_); }
    iterator end() const { return iterator(); }
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    void push_back(ECEntry *node);
    void erase(ECEntry *node);

    // The nodes that have dependencies, in chain order: what the dependency
    // engine looks at, instead of every node of the tree.
    void Watch(ECEntry *node);
    // The first watcher created after the node numbered order; null when none.
    ECEntry *WatcherAfter(uint64_t order) const;
    // The watcher after watcher, a live one. at is where the walk found
    // watcher (the first watcher is at 0): a walk over a list that did not
    // change costs a step a watcher, not a search.
    ECEntry *WatcherAfter(const ECEntry *watcher, size_t &at) const;
    // The number the next node joining the chain gets.
    uint64_t NextOrder() const { return nextOrder_; }

private:
    static bool Earlier(const ECEntry *a, const ECEntry *b);

    ECEntry *head_ = nullptr;
    ECEntry *tail_ = nullptr;
    size_t count_ = 0;
    uint64_t nextOrder_ = 1;
    std::vector<ECEntry *> watchers_;
};

class ECEntry {
public:
    using Chain = ECChain;
    using QuickConfigFn = std::function<void(ECMenu *menu, ECEntry *node,
                                             std::function<void(ECEntry *)> picked)>;

    // A node under parent, or the root of a tree when parent is null. The node
    // takes ownership of info and, with a parent, joins the parent's children
    // (the parent then owns it). tree may be null (headless).
    // A descriptor without getter makes the node a group showing its
    // children's summary, and its Flags become exactly ECT_GROUP |
    // ECT_READ_ONLY: any other flag, ECT_PATH_KEY included, is dropped, so a
    // block's top node needs a getter to keep its ":/<index>" path.
    ECEntry(ECTreeView *tree, ECEntry *parent, EntryInfo *info, uint8_t *data, int param,
            ECRethinkFn rethink);
    // A node without Rethink; refuses a null parent.
    ECEntry(ECTreeView *tree, ECEntry *parent, EntryInfo *info, uint8_t *data, int param);
    // Deletes the sub-tree. May throw ECException on an inconsistent tree.
    virtual ~ECEntry() noexcept(false);

    ECEntry(const ECEntry &) = delete;
    ECEntry &operator=(const ECEntry &) = delete;

    // From the tree's recycled storage (ec_pool.h).
    static void *operator new(size_t size);
    static void operator delete(void *p, size_t size) noexcept;

    // Adds a dependency pattern.
    void AddDependency(ECLabel pattern);

    // Reads the value through the getter and keeps it as LastValue.
    ECVariant GetValue();
    // Writes through the setter (nothing without one), re-reads, and unless
    // ECT_RETHINK_ON_SET propagates the change.
    void SetValue(ECVariant v);
    // Runs Rethink, then propagates; throws when there is no Rethink.
    void CallRethinkFunction();
    // The dependency engine, started at this node.
    void PropagateChange();
    // Re-evaluates every dependent node of the sub-tree (not this node).
    void ReevaluateAll();
    // Re-evaluates node after a change caused by source; true when it changed.
    static bool Reevaluate(ECEntry *node, ECEntry *source);

    void DeleteChilds();
    void AddChild(ECEntry *child);
    void RemChild(ECEntry *child);
    // Removes node from this tree's EncodeChain.
    void RemEncodeChain(ECEntry *node);
    // Index i of the children; walking them in order costs a step each.
    ECEntry *GetChild(int i) const;
    int ChildCount() const { return childCount_; }
    bool HasChildren() const { return ChildCount() > 0; }

    std::wstring GetPath() const;
    // The node's own part of its path: Format with ECT_PATH_KEY, else Name.
    std::wstring_view PathComponent() const
    {
        return (Info->Flags & ECT_PATH_KEY) ? Info->Format.view() : Info->Name.view();
    }
    // The same into path, its storage reused.
    void GetPath(std::wstring &path) const;
    // First node of the tree (root first, creation order) whose path matches
    // pattern in shallow mode, case-insensitive; null when none.
    ECEntry *FindNode(const std::wstring &pattern) const;
    ECEntry *TopNode() const;
    // The node's place in its tree's creation order: never given twice in a tree.
    uint64_t ChainOrder() const { return chainOrder_; }

    int GetFlags() const { return Info->Flags; }
    int GetKind() const { return Info->Flags & ECT_KIND_MASK; }
    const std::wstring &GetName() const { return Info->Name.str(); }
    const std::wstring &GetHint() const { return Info->Hint.str(); }
    const std::wstring &GetFormat() const { return Info->Format.str(); }

    // Shown texts of the value; each reads the value first.
    std::wstring FormatInt();
    std::wstring FormatReal();
    std::wstring FormatBit();
    std::wstring FormatChoice();
    // The shown text by kind (as the summary uses it); empty for kinds without a value.
    std::wstring FormatByKind();
    // The same appended to out, whose storage a caller may keep and reuse.
    void AppendShown(std::wstring &out);
    // name=value lines of the children.
    std::wstring GetSummary();
    // The same appended to out, whose storage a caller may keep and reuse.
    void AppendSummary(std::wstring &out);
    ECVariant SummaryGetter(int param, uint8_t *data, EntryInfo *info);

    // Sends a message through OnMessage, or up to the root when it has none.
    void SendMessage(int level, const std::wstring &text);
    // Default message route: the root's own OnMessage; dropped when the root has none.
    void PassMessageUp(int level, const std::wstring &text);

    // Wildcard match of pattern and lower-cased text (see the header comment).
    static bool WildcardMatch(std::wstring_view pattern, std::wstring_view text, bool deep);
    static bool MatchPattern(std::wstring_view pattern, std::wstring_view path);

    ECTreeItem TreeItem = nullptr;
    std::unique_ptr<Chain> EncodeChain;               // root only
    EntryInfo *Info = nullptr;                         // owned
    ECEntry *Parent = nullptr;
    std::unique_ptr<ECDependencies> Dependencies;
    ECRethinkFn Rethink;
    ECMessageFn OnMessage; // empty: PassMessageUp
    QuickConfigFn QuickConfig;
    int32_t Param = 0;
    uint8_t *Data = nullptr;

private:
    friend class ECChain;

    // Runs the getter into LastValue.
    void ReadValue();
    // The shown text of LastValue, by kind, appended to out; no read.
    void AppendLastShown(std::wstring &out) const;
    void AppendInt(std::wstring &out) const;
    void AppendReal(std::wstring &out) const;
    void AppendBit(std::wstring &out) const;
    void AppendChoice(std::wstring &out) const;
    // Prefix + value + Suffix.
    void AppendAffixed(std::wstring &out, std::wstring_view value) const;
    void AppendAffixedValue(std::wstring &out, const ECValueText &value) const;
    // Reads the value, then one of the above into a string of its own.
    std::wstring Formatted(void (ECEntry::*append)(std::wstring &) const);
    void Build(ECTreeView *tree, ECEntry *parent, EntryInfo *info, uint8_t *data, int param,
               ECRethinkFn &&rethink);

    ECTreeView *tree_ = nullptr;
    // Children, owned, in order; siblings linked both ways.
    ECEntry *firstChild_ = nullptr;
    ECEntry *lastChild_ = nullptr;
    ECEntry *prevSibling_ = nullptr;
    ECEntry *nextSibling_ = nullptr;
    int childCount_ = 0;
    // The child GetChild found last, so a walk by index stays linear.
    mutable ECEntry *cursor_ = nullptr;
    mutable int cursorIndex_ = 0;
    ECEntry *chainRoot_ = nullptr; // the root whose chain holds this node
    ECEntry *chainPrev_ = nullptr;
    ECEntry *chainNext_ = nullptr;
    uint64_t chainOrder_ = 0; // creation order within the chain
    bool watched_ = false;    // listed among the chain's watchers
    // Nodes with dependencies below this one, so that re-evaluating a
    // sub-tree skips the branches with nothing to re-evaluate.
    int dependentsBelow_ = 0;
};

inline ECChain::iterator &ECChain::iterator::operator++()
{
    node_ = node_->chainNext_;
    return *this;
}

// The dependency engine handles at most this many changed paths per change.
inline constexpr int EC_PROPAGATION_PASS_LIMIT = 1000;
