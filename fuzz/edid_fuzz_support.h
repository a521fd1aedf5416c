// Node lookup by exact path for the EDID fuzz targets. Setting a field may
// rebuild sub-trees, so the targets find each node again by its path. Most
// sets change the tree somewhere, so the index is not rebuilt for every
// change: a hit is used when its node is still in the tree and still has
// that path, and only a miss or a stale hit rebuilds the index (once per
// change at most).
#pragma once

#include <algorithm>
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

    // The first node (in chain order) whose path is path; null when none.
    ECEntry *Find(const std::wstring &path)
    {
        const ECChain &chain = *root_->EncodeChain;
        if (chain.NextOrder() != indexedAt_ || chain.size() != indexedSize_) {
            auto it = nodes_.find(path);
            if (it != nodes_.end() && Live(it->second) && it->second->GetPath() == path)
                return it->second;
            Rebuild();
        }
        auto it = nodes_.find(path);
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
    uint64_t indexedAt_ = ~uint64_t {0};
    size_t indexedSize_ = 0;
    std::vector<ECEntry *> live_; // sorted
    uint64_t liveAt_ = ~uint64_t {0};
    size_t liveSize_ = 0;
};
