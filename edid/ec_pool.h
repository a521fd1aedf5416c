// Recycled storage for the field tree's nodes and descriptors.
//
// A base block alone has some hundred and fifty of each, and an editor
// rebuilds sub-trees on every edit: taking them from a free list of blocks
// of one size costs no heap call once the list has seen the largest tree.
// Blocks of another size (derived classes) go to the heap as usual.
#pragma once

#include <atomic>
#include <cstddef>
#include <new>

class ECRecycler {
public:
    // size: of the objects recycled, at least a pointer.
    constexpr explicit ECRecycler(size_t size) : size_(size) {}

    void *Take(size_t size)
    {
        if (size != size_)
            return ::operator new(size);
        Lock();
        Free *block = head_;
        if (block) {
            head_ = block->next;
            --count_;
        }
        Unlock();
        return block ? static_cast<void *>(block) : ::operator new(size_);
    }

    void Give(void *p, size_t size) noexcept
    {
        if (!p)
            return;
        if (size != size_) {
            ::operator delete(p);
            return;
        }
        Lock();
        const bool keep = count_ < kMaxKept;
        if (keep) {
            head_ = new (p) Free{head_};
            ++count_;
        }
        Unlock();
        if (!keep)
            ::operator delete(p);
    }

private:
    struct Free {
        Free *next;
    };
    // Enough for the largest collection (256 blocks) of the largest codecs.
    static constexpr size_t kMaxKept = 1 << 17;

    void Lock() noexcept
    {
        while (lock_.test_and_set(std::memory_order_acquire)) {
        }
    }
    void Unlock() noexcept { lock_.clear(std::memory_order_release); }

    const size_t size_;
    std::atomic_flag lock_ = ATOMIC_FLAG_INIT;
    Free *head_ = nullptr;
    size_t count_ = 0;
};
