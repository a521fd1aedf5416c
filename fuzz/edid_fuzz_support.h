// Node lookup by exact path for the EDID fuzz targets. Setting a field may
// rebuild sub-trees, so the targets find each node again by its path; the
// index is rebuilt only when the tree changed, so a walk over every path
// costs about what the tree does, not paths times nodes.
#pragma once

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
        if (chain.NextOrder() != builtAt_ || chain.size() != builtSize_) {
            nodes_.clear();
            for (ECEntry *node : chain)
                nodes_.emplace(node->GetPath(), node);
            builtAt_ = chain.NextOrder();
            builtSize_ = chain.size();
        }
        auto it = nodes_.find(path);
        return it == nodes_.end() ? nullptr : it->second;
    }

private:
    ECEntry *root_;
    std::unordered_map<std::wstring, ECEntry *> nodes_;
    uint64_t builtAt_ = 0;
    size_t builtSize_ = 0;
};
