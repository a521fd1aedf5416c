// Node lookup by exact path for the EDID fuzz targets. Setting a field may
// rebuild sub-trees, so the targets find each node again by its path. Most
// sets change the tree somewhere, so the index is not rebuilt for every
// change: the nodes made since the last lookup are added, a hit is used
// when its node is still in the tree and still has that path, and only a
// stale hit rebuilds the whole index.
#pragma once

#include <algorithm>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "edid/ec_entry.h"

class EdidPathIndex {
public:
    explicit EdidPathIndex(ECEntry *root) : root_(root) {}

    // Every path of the tree, in chain order.
    std::vector<std::wstring> Paths()
    {
        std::vector<std::wstring> out;
        for (ECEntry *node : *root_->EncodeChain)
            out.push_back(node->GetPath());
        return out;
    }

    // The number of nodes, and the path of the i-th in chain order: the
    // element i of Paths() without building the others.
    size_t Count() const { return root_->EncodeChain->size(); }
    std::wstring PathAt(size_t i) const
    {
        auto it = root_->EncodeChain->begin();
        std::advance(it, static_cast<std::ptrdiff_t>(i));
        return (*it)->GetPath();
    }

    // The first node (in chain order) whose path is path; null when none.
    ECEntry *Find(const std::wstring &path)
    {
        const ECChain &chain = *root_->EncodeChain;
        if (chain.NextOrder() != indexedAt_ || chain.size() != indexedSize_)
            AddNewNodes();
        auto it = nodes_.find(path);
        if (it == nodes_.end())
            return nullptr;
        if (Live(it->second) && it->second->GetPath() == path)
            return it->second;
        Rebuild();
        it = nodes_.find(path);
        return it == nodes_.end() ? nullptr : it->second;
    }

private:
    // Whether node is in the tree now (a node that left it is never read).
    bool Live(ECEntry *node)
    {
        const ECChain &chain = *root_->EncodeChain;
        if (chain.NextOrder() != liveAt_ || chain.size() != liveSize_) {
            live_.assign(chain.begin(), chain.end());
            std::sort(live_.begin(), live_.end());
            liveAt_ = chain.NextOrder();
            liveSize_ = chain.size();
        }
        return std::binary_search(live_.begin(), live_.end(), node);
    }

    // The chain is in creation order: the nodes made since the last look
    // are among its last NextOrder() - indexedAt_ entries. A path indexed
    // for a node still in the tree keeps it (in chain order it comes first).
    void AddNewNodes()
    {
        const ECChain &chain = *root_->EncodeChain;
        const uint64_t made = chain.NextOrder() - indexedAt_;
        auto it = chain.begin();
        if (made < chain.size())
            std::advance(it, static_cast<std::ptrdiff_t>(chain.size() - made));
        for (; it != chain.end(); ++it) {
            auto [at, added] = nodes_.emplace((*it)->GetPath(), *it);
            if (!added && !Live(at->second))
                at->second = *it;
        }
        indexedAt_ = chain.NextOrder();
        indexedSize_ = chain.size();
    }

    void Rebuild()
    {
        const ECChain &chain = *root_->EncodeChain;
        nodes_.clear();
        for (ECEntry *node : chain)
            nodes_.emplace(node->GetPath(), node);
        indexedAt_ = chain.NextOrder();
        indexedSize_ = chain.size();
    }

    ECEntry *root_;
    std::unordered_map<std::wstring, ECEntry *> nodes_;
    uint64_t indexedAt_ = 0;
    size_t indexedSize_ = 0;
    std::vector<ECEntry *> live_; // sorted
    uint64_t liveAt_ = ~uint64_t {0};
    size_t liveSize_ = 0;
};
