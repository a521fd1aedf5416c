// What the EDID fuzz targets share: reading a node's text or a summary and
// setting a node the way the editor does, and node lookup by exact path.
// Setting a field may rebuild sub-trees, so the targets find each node
// again by its path. The index is the collection's tree view: the engine
// tells it of every node added, deleted or renamed, so after a set only the
// new nodes get a path (from their parent's), and all are made again only
// after a rename. Paths are kept end to end in one string that only grows,
// so a path taken from the index stays good for as long as the index
// lives, and an input costs about what the nodes it creates do, not sets
// times nodes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "edid/ec_collection.h"
#include "edid/ec_entry.h"

// Texts are read into storage kept from one input to the next: a
// collection's summary is long, and a new string for each text would cost
// more than reading it.
inline std::wstring &KeptText()
{
    static thread_local std::wstring text;
    text.clear();
    return text;
}

// Reads a node's shown text. A group's text is the summary of its sub-tree,
// which the targets read whole from the root; reading it again at every
// level would cost the nodes times the depth.
inline void ReadShown(ECEntry *node)
{
    if (node->GetKind() != ECT_GROUP)
        node->AppendShown(KeptText());
}

inline void ReadSummary(ECEntry *node)
{
    node->AppendSummary(KeptText());
}

namespace edid_fuzz {

// Every block's bytes, end to end.
inline void Snapshot(const ECCollection &collection, std::vector<uint8_t> &out)
{
    out.resize(static_cast<size_t>(collection.Count()) * 128);
    for (int i = 0; i < collection.Count(); ++i)
        collection.GetParser(i)->CopyOut(out.data() + 128 * i, 128);
}

inline bool OverBlockBytes(const ECCollection &collection, const ECEntry *node)
{
    const std::less<const uint8_t *> before;
    for (int i = 0; i < collection.Count(); ++i) {
        const ECRootParser *p = collection.GetParser(i);
        if (!before(node->Data, p->Bytes.get()) && before(node->Data, p->Bytes.get() + p->Length))
            return true;
    }
    return false;
}

} // namespace edid_fuzz

// Sets node as the editor does: the value, then, for a node that rebuilds
// its sub-tree when set, the rebuild. node's last value must be the one it
// shows (ReadShown just read it). A node over a block's own bytes skips the
// rebuild when the set changed neither its value nor a byte: most fuzzed
// values are out of range and change nothing, and the rebuild would make
// the sub-tree that is there again (it did, for each of some 75,000 such
// sets over edid_base's and edid_blocks' corpora). A node over a codec's
// working copy, as CEA-861's data blocks are, always rebuilds: its set may
// change the copy alone, which the rebuild writes back.
inline void SetAsTheEditorDoes(const ECCollection &collection, ECEntry *node, ECVariant value)
{
    const bool rebuilds = (node->GetFlags() & ECT_RETHINK_ON_SET) && node->Rethink;
    const bool mayKeep = rebuilds && edid_fuzz::OverBlockBytes(collection, node);
    static thread_local std::vector<uint8_t> before;
    static thread_local std::vector<uint8_t> after;
    ECVariant shown;
    if (mayKeep) {
        shown = node->Info->LastValue;
        edid_fuzz::Snapshot(collection, before);
    }
    node->SetValue(std::move(value));
    if (mayKeep) {
        edid_fuzz::Snapshot(collection, after);
        if (after == before && node->Info->LastValue.SameAs(shown))
            return;
    }
    if (rebuilds)
        node->CallRethinkFunction();
}

class EdidPathIndex final : public ECTreeView {
public:
    // A path held by the index.
    struct Path {
        size_t at = 0;
        size_t length = 0;
        size_t hash = 0;
        bool eventOnly = false; // the path every event-only node shares
    };

    // One index at a time per thread: its storage is kept from one input to
    // the next, so an input's paths cost no heap once it has grown. Declare
    // it before the collection it follows, which tells it of every node it
    // deletes.
    EdidPathIndex() : s_(Shelf())
    {
        if (s_.taken)
            std::abort();
        s_.taken = true;
        s_.text.clear();
        s_.entries.clear();
        s_.heads.clear();
        s_.paths.clear();
    }
    ~EdidPathIndex() override { s_.taken = false; }
    EdidPathIndex(const EdidPathIndex &) = delete;
    EdidPathIndex &operator=(const EdidPathIndex &) = delete;

    // Follows the collection from now on; before its first block, as the
    // nodes made earlier (its root and block count) are the only ones the
    // index takes without being told.
    void Attach(ECCollection &collection)
    {
        if (root_ || collection.Count() != 0 || collection.Root->EncodeChain->size() != 2)
            std::abort();
        collection.Tree = this;
        root_ = collection.Root.get();
        entries_.emplace_back(root_);
        entries_.emplace_back(collection.BlocksNode);
    }

    // Every path of the tree, in chain order; good until the next call.
    const std::vector<Path> &Paths()
    {
        Refresh();
        std::vector<Path> &out = s_.paths;
        out.clear();
        for (ECEntry *node : *root_->EncodeChain)
            out.push_back(PathOf(node));
        return out;
    }

    // The number of nodes, and the first node (in chain order) whose path is
    // that of the i-th.
    size_t Count() const { return root_->EncodeChain->size(); }
    ECEntry *FindAt(size_t i)
    {
        if (i >= Count())
            return nullptr;
        auto at = root_->EncodeChain->begin();
        std::advance(at, static_cast<std::ptrdiff_t>(i));
        Refresh();
        return Find(PathOf(*at));
    }

    // The first node (in chain order) whose path is path; null when none.
    ECEntry *Find(const Path &path)
    {
        if (path.eventOnly)
            return FirstEventOnly();
        Refresh();
        return Lookup(path);
    }
    ECEntry *Find(std::wstring_view path)
    {
        Refresh();
        const Path key = Keep(path);
        ECEntry *node = Lookup(key);
        text_.resize(key.at);
        return node;
    }

    // The tree view.
    ECTreeItem AddItem(ECTreeItem parent, std::wstring_view, ECEntry *node) override
    {
        entries_.emplace_back(node, parent ? Id(parent) : kNone);
        return reinterpret_cast<ECTreeItem>(entries_.size());
    }
    void DeleteItem(ECTreeItem item) override
    {
        Entry &e = entries_[Id(item)];
        e.node = nullptr;
        deadListed_ += e.listed;
    }
    void SetItemText(ECTreeItem, std::wstring_view) override { renamed_ = true; }

private:
    static constexpr size_t kNone = SIZE_MAX;

    struct Entry {
        explicit Entry(ECEntry *n, size_t p = kNone) : node(n), parent(p) {}
        ECEntry *node; // null once deleted
        size_t parent; // the parent's entry, when the view was told of it
        Path path;
        int next = -1; // the next entry in the same bucket
        bool listed = false;
    };

    static size_t Id(ECTreeItem item) { return reinterpret_cast<size_t>(item) - 1; }

    // The root and the block count, made before the index was attached,
    // are entries 0 and 1.
    size_t EntryOf(const ECEntry *node) const
    {
        return node->TreeItem ? Id(node->TreeItem) : node == root_ ? 0 : 1;
    }

    // A node's path; the index's entries must be made.
    Path PathOf(const ECEntry *node) const
    {
        if (node->GetFlags() & ECT_EVENT_ONLY)
            return Path{0, 0, 0, true};
        return entries_[EntryOf(node)].path;
    }

    // Every event-only node has the same path. The only kind there is
    // reacts to changes, so it is found among the chain's few watchers.
    ECEntry *FirstEventOnly() const
    {
        const ECChain &chain = *root_->EncodeChain;
        for (ECEntry *n = chain.WatcherAfter(0); n; n = chain.WatcherAfter(n->ChainOrder()))
            if (n->GetFlags() & ECT_EVENT_ONLY)
                return n;
        return nullptr;
    }

    std::wstring_view View(const Path &p) const { return std::wstring_view(text_).substr(p.at, p.length); }

    bool Same(const Path &a, const Path &b) const { return a.hash == b.hash && View(a) == View(b); }

    // The path of entry i, from its parent's when that has one (parents are
    // told of first), else from the tree.
    void MakePath(size_t i)
    {
        Entry &e = entries_[i];
        const size_t parent = e.parent;
        if (parent != kNone && entries_[parent].node) {
            scratch_.assign(View(entries_[parent].path));
            scratch_.push_back(L'/');
            scratch_.append(e.node->PathComponent());
        } else {
            e.node->GetPath(scratch_);
        }
        e.path = Keep(scratch_);
    }

    // path added to the kept text.
    Path Keep(std::wstring_view path)
    {
        const Path p{text_.size(), path.size(), std::hash<std::wstring_view>{}(path)};
        text_.append(path);
        return p;
    }

    void List(size_t i)
    {
        Entry &e = entries_[i];
        int &head = heads_[e.path.hash & (heads_.size() - 1)];
        e.next = head;
        e.listed = true;
        head = static_cast<int>(i);
        ++listed_;
    }

    // The lookup table again, with room for twice the live entries made.
    void Relist()
    {
        size_t live = 0;
        for (size_t i = 0; i < made_; ++i)
            live += entries_[i].node != nullptr;
        size_t size = 16;
        while (size < 2 * live)
            size *= 2;
        heads_.assign(size, -1);
        listed_ = 0;
        deadListed_ = 0;
        for (size_t i = 0; i < made_; ++i) {
            entries_[i].listed = false;
            if (entries_[i].node)
                List(i);
        }
    }

    ECEntry *Lookup(const Path &path) const
    {
        // Entries are numbered in chain order: the lowest live one wins.
        int best = -1;
        for (int i = heads_[path.hash & (heads_.size() - 1)]; i >= 0; i = entries_[static_cast<size_t>(i)].next) {
            const Entry &e = entries_[static_cast<size_t>(i)];
            if (e.node && (best < 0 || i < best) && Same(e.path, path))
                best = i;
        }
        return best < 0 ? nullptr : entries_[static_cast<size_t>(best)].node;
    }

    void Refresh()
    {
        if (renamed_) {
            // A rename changes the paths of a whole sub-tree: every path is
            // made again, parents first.
            renamed_ = false;
            made_ = 0;
            heads_.clear();
        }
        if (made_ == entries_.size() && !heads_.empty())
            return;
        const size_t first = made_;
        for (; made_ < entries_.size(); ++made_)
            if (entries_[made_].node)
                MakePath(made_);
        if (heads_.empty() || 2 * (listed_ - deadListed_ + made_ - first) > heads_.size()
            || deadListed_ > listed_ / 2) {
            Relist();
            return;
        }
        for (size_t i = first; i < made_; ++i)
            if (entries_[i].node)
                List(i);
    }

    struct Storage {
        std::wstring text; // every path made, end to end
        std::wstring scratch;
        std::vector<Entry> entries; // in the order the view was told of them: chain order
        std::vector<int> heads;     // the first entry of each bucket, -1 none
        std::vector<Path> paths;    // what Paths gave last
        bool taken = false;
    };
    static Storage &Shelf()
    {
        static thread_local Storage storage;
        return storage;
    }

    ECEntry *root_ = nullptr;
    Storage &s_;
    std::wstring &text_ = s_.text;
    std::wstring &scratch_ = s_.scratch;
    std::vector<Entry> &entries_ = s_.entries;
    std::vector<int> &heads_ = s_.heads;
    size_t made_ = 0; // entries before this have their path
    size_t listed_ = 0;
    size_t deadListed_ = 0;
    bool renamed_ = false;
};
