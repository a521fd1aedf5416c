// Node lookup by exact path for the EDID fuzz targets. Setting a field may
// rebuild sub-trees, so the targets find each node again by its path. The
// index follows the tree's chain: when nodes came or went, only the new
// ones get a path made, the rest keep theirs (made again only when a node
// was renamed), and the lookup table is refilled in place, so an input
// costs about what the nodes it creates do, not paths times nodes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "edid/ec_entry.h"

class EdidPathIndex {
public:
    explicit EdidPathIndex(ECEntry *root) : root_(root) {}

    // Every path of the tree, in chain order.
    std::vector<std::wstring> Paths()
    {
        Refresh();
        std::vector<std::wstring> out;
        out.reserve(entries_.size());
        for (const Entry &e : entries_)
            out.push_back(e.path);
        return out;
    }

    // The number of nodes, and the first node (in chain order) whose path is
    // that of the i-th: Find(path of node i) without making the path.
    size_t Count() const { return root_->EncodeChain->size(); }
    ECEntry *FindAt(size_t i)
    {
        Refresh();
        if (i >= entries_.size())
            return nullptr;
        const Entry &e = entries_[i];
        return Lookup(e.path, e.hash);
    }

    // The first node (in chain order) whose path is path; null when none.
    ECEntry *Find(const std::wstring &path)
    {
        Refresh();
        return Lookup(path, Hash(path));
    }

private:
    struct Entry {
        uint64_t order = 0;
        ECEntry *node = nullptr;
        std::wstring path;
        size_t hash = 0;
    };

    static size_t Hash(std::wstring_view path) { return std::hash<std::wstring_view>{}(path); }

    // What a node adds to its parent's path (see ec_entry.h).
    static std::wstring_view Component(const ECEntry *node)
    {
        return (node->GetFlags() & ECT_PATH_KEY) ? node->Info->Format.view() : node->Info->Name.view();
    }

    static bool EndsWithComponent(std::wstring_view path, std::wstring_view component)
    {
        if (!path.ends_with(component))
            return false;
        return path.size() == component.size() || path[path.size() - component.size() - 1] == L'/';
    }

    ECEntry *Lookup(std::wstring_view path, size_t hash) const
    {
        const size_t mask = slots_.size() - 1;
        for (size_t s = hash & mask;; s = (s + 1) & mask) {
            const int at = slots_[s];
            if (at < 0)
                return nullptr;
            const Entry &e = entries_[static_cast<size_t>(at)];
            if (e.hash == hash && e.path == path)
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
        size_t old = 0;
        bool renamed = false;
        for (ECEntry *node : chain) {
            const uint64_t order = node->ChainOrder();
            while (old < entries_.size() && entries_[old].order < order)
                ++old;
            Entry e;
            if (old < entries_.size() && entries_[old].order == order) {
                e = std::move(entries_[old++]);
                if (!(node->GetFlags() & ECT_EVENT_ONLY) && !EndsWithComponent(e.path, Component(node)))
                    renamed = true;
            } else {
                e.order = order;
                e.node = node;
                e.path = node->GetPath();
                e.hash = Hash(e.path);
            }
            fresh_.push_back(std::move(e));
        }
        entries_.swap(fresh_);
        if (renamed) {
            for (Entry &e : entries_) {
                e.path = e.node->GetPath();
                e.hash = Hash(e.path);
            }
        }

        size_t size = 16;
        while (size < 2 * entries_.size())
            size *= 2;
        slots_.assign(size, -1);
        for (size_t i = 0; i < entries_.size(); ++i) {
            const Entry &e = entries_[i];
            size_t s = e.hash & (size - 1);
            bool taken = false; // a node earlier in chain order has the path
            for (; slots_[s] >= 0; s = (s + 1) & (size - 1)) {
                const Entry &other = entries_[static_cast<size_t>(slots_[s])];
                if (other.hash == e.hash && other.path == e.path) {
                    taken = true;
                    break;
                }
            }
            if (!taken)
                slots_[s] = static_cast<int>(i);
        }
        builtAt_ = chain.NextOrder();
        builtSize_ = chain.size();
    }

    ECEntry *root_;
    std::vector<Entry> entries_; // chain order
    std::vector<Entry> fresh_;
    std::vector<int> slots_; // open addressing: an index into entries_, -1 empty
    uint64_t builtAt_ = 0;
    size_t builtSize_ = 0;
};
