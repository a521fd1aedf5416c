// What the EDID fuzz targets share: reading a node's text or a summary the
// way the editor does, and node lookup by exact path. Setting a field may
// rebuild sub-trees, so the targets find each node again by its path. The
// index follows the tree's chain: when nodes came or went, only the new
// ones get a path made (from their parent's), the rest keep theirs (made
// again only when a node was renamed), and the lookup table is refilled in
// place. Paths are kept end to end in one string that only grows, so a path
// taken from the index stays good for as long as the index lives, and an
// input costs about what the nodes it creates do, not paths times nodes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "edid/ec_entry.h"
#include "edid/ec_label.h"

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

class EdidPathIndex {
public:
    // A path held by the index.
    struct Path {
        size_t at = 0;
        size_t length = 0;
        size_t hash = 0;
    };

    // One index at a time per thread: its storage is kept from one input to
    // the next, so an input's paths cost no heap once it has grown.
    explicit EdidPathIndex(ECEntry *root) : root_(root), s_(Shelf())
    {
        if (s_.taken)
            std::abort();
        s_.taken = true;
        s_.text.clear();
        s_.entries.clear();
        s_.slots.clear();
    }
    ~EdidPathIndex() { s_.taken = false; }
    EdidPathIndex(const EdidPathIndex &) = delete;
    EdidPathIndex &operator=(const EdidPathIndex &) = delete;

    // Every path of the tree, in chain order.
    std::vector<Path> Paths()
    {
        Refresh();
        std::vector<Path> out;
        out.reserve(entries_.size());
        for (const Entry &e : entries_)
            out.push_back(e.path);
        return out;
    }

    // The number of nodes, and the first node (in chain order) whose path is
    // that of the i-th.
    size_t Count() const { return root_->EncodeChain->size(); }
    ECEntry *FindAt(size_t i)
    {
        Refresh();
        return i < entries_.size() ? Lookup(entries_[i].path) : nullptr;
    }

    // The first node (in chain order) whose path is path; null when none.
    ECEntry *Find(const Path &path)
    {
        Refresh();
        return Lookup(path);
    }
    ECEntry *Find(std::wstring_view path)
    {
        Refresh();
        const size_t at = text_.size();
        text_.append(path);
        const Path key{at, path.size(), std::hash<std::wstring_view>{}(path)};
        ECEntry *node = Lookup(key);
        text_.resize(at);
        return node;
    }

private:
    struct Entry {
        uint64_t order = 0;
        ECEntry *node = nullptr;
        Path path;
        const wchar_t *name = nullptr; // the node's own component when the path was made
        size_t nameSize = 0;
    };

    std::wstring_view View(const Path &p) const { return std::wstring_view(text_).substr(p.at, p.length); }

    bool Same(const Path &a, const Path &b) const { return a.hash == b.hash && View(a) == View(b); }

    // The entry of node with its path made now: from its parent's entry when
    // fresh_ holds it (parents come first in chain order), else from the tree.
    Entry Add(uint64_t order, ECEntry *node)
    {
        const Entry *parent = nullptr;
        if (node->Parent && !(node->GetFlags() & ECT_EVENT_ONLY)) {
            const uint64_t above = node->Parent->ChainOrder();
            const auto at = std::lower_bound(fresh_.begin(), fresh_.end(), above,
                                             [](const Entry &e, uint64_t o) { return e.order < o; });
            if (at != fresh_.end() && at->order == above)
                parent = &*at;
        }
        const std::wstring_view component = node->PathComponent();
        if (parent) {
            scratch_.assign(View(parent->path));
            scratch_.push_back(L'/');
            scratch_.append(component);
        } else {
            node->GetPath(scratch_);
        }
        const Path p{text_.size(), scratch_.size(), std::hash<std::wstring_view>{}(scratch_)};
        text_.append(scratch_);
        return Entry{order, node, p, component.data(), component.size()};
    }

    // True when the entry's path ends in the node's own component (see
    // ec_entry.h).
    bool Named(const Entry &e, const ECEntry *node) const
    {
        if (node->GetFlags() & ECT_EVENT_ONLY)
            return true;
        const std::wstring_view component = node->PathComponent();
        // A literal never changes: the same one is the same name.
        if (component.data() == e.name && component.size() == e.nameSize && ECLabel::IsLiteral(e.name))
            return true;
        const std::wstring_view p = View(e.path);
        if (!p.ends_with(component))
            return false;
        return p.size() == component.size() || p[p.size() - component.size() - 1] == L'/';
    }

    ECEntry *Lookup(const Path &path) const
    {
        const size_t mask = slots_.size() - 1;
        for (size_t s = path.hash & mask;; s = (s + 1) & mask) {
            const int at = slots_[s];
            if (at < 0)
                return nullptr;
            const Entry &e = entries_[static_cast<size_t>(at)];
            if (Same(e.path, path))
                return e.node;
        }
    }

    void Refresh()
    {
        const ECChain &chain = *root_->EncodeChain;
        if (!slots_.empty() && chain.NextOrder() == builtAt_ && chain.size() == builtSize_)
            return;
        // Both lists run in creation order: a node older than the last
        // build is one the index holds, unless it went in between.
        fresh_.clear();
        fresh_.reserve(chain.size());
        size_t old = 0;
        bool renamed = false;
        for (ECEntry *node : chain) {
            const uint64_t order = node->ChainOrder();
            while (old < entries_.size() && entries_[old].order < order)
                ++old;
            if (old < entries_.size() && entries_[old].order == order) {
                fresh_.push_back(entries_[old++]);
                renamed = renamed || !Named(fresh_.back(), node);
            } else {
                fresh_.push_back(Add(order, node));
            }
        }
        entries_.swap(fresh_);
        if (renamed) {
            // Every path made again, parents first.
            fresh_.clear();
            for (const Entry &e : entries_)
                fresh_.push_back(Add(e.order, e.node));
            entries_.swap(fresh_);
        }

        size_t size = 16;
        while (size < 2 * entries_.size())
            size *= 2;
        slots_.assign(size, -1);
        for (size_t i = 0; i < entries_.size(); ++i) {
            size_t s = entries_[i].path.hash & (size - 1);
            // A node earlier in chain order with the same path keeps the slot.
            while (slots_[s] >= 0 && !Same(entries_[static_cast<size_t>(slots_[s])].path, entries_[i].path))
                s = (s + 1) & (size - 1);
            if (slots_[s] < 0)
                slots_[s] = static_cast<int>(i);
        }
        builtAt_ = chain.NextOrder();
        builtSize_ = chain.size();
    }

    struct Storage {
        std::wstring text; // every path made, end to end
        std::wstring scratch;
        std::vector<Entry> entries; // chain order
        std::vector<Entry> fresh;
        std::vector<int> slots; // open addressing: an index into entries, -1 empty
        bool taken = false;
    };
    static Storage &Shelf()
    {
        static thread_local Storage storage;
        return storage;
    }

    ECEntry *root_;
    Storage &s_;
    std::wstring &text_ = s_.text;
    std::wstring &scratch_ = s_.scratch;
    std::vector<Entry> &entries_ = s_.entries;
    std::vector<Entry> &fresh_ = s_.fresh;
    std::vector<int> &slots_ = s_.slots;
    uint64_t builtAt_ = 0;
    size_t builtSize_ = 0;
};
