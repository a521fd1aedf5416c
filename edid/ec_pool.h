// Recycled storage for the field tree's nodes and descriptors.
//
// A base block alone has some hundred and fifty of each, and an editor
// rebuilds sub-trees on every edit: taking them from a free list of blocks
// of one size costs no heap call once the list has seen the largest tree.
// Each thread keeps its own list, so taking and giving back need no lock;
// a block given back on another thread than it came from simply joins that
// thread's list. A thread's list goes back to the heap when the thread ends.
// Blocks of another size (derived classes) go to the heap as usual.
#pragma once

#include <cstddef>
#include <new>

template <class T>
class ECRecycler {
public:
    static void *Take(size_t size)
    {
        Shelf &shelf = shelf_;
        if (size == sizeof(T) && shelf.head) {
            Free *block = shelf.head;
            shelf.head = block->next;
            --shelf.count;
            return block;
        }
        return ::operator new(size);
    }

    static void Give(void *p, size_t size) noexcept
    {
        if (!p)
            return;
        Shelf &shelf = shelf_;
        if (size == sizeof(T) && shelf.count < kMaxKept) {
            if (!shelf.armed) {
                reaper_.Arm();
                shelf.armed = true;
            }
            shelf.head = new (p) Free{shelf.head};
            ++shelf.count;
            return;
        }
        ::operator delete(p);
    }

private:
    struct Free {
        Free *next;
    };
    // Enough for the largest collection (256 blocks) of the largest codecs.
    static constexpr size_t kMaxKept = 1 << 17;

    // Plain data, so reaching it costs no check of its own.
    struct Shelf {
        Free *head;
        size_t count;
        bool armed; // the reaper will empty it when the thread ends
    };
    struct Reaper {
        void Arm() {}
        ~Reaper()
        {
            Shelf &shelf = shelf_;
            while (shelf.head) {
                Free *next = shelf.head->next;
                ::operator delete(shelf.head);
                shelf.head = next;
            }
            // Nodes deleted later in this thread's exit go straight to the heap.
            shelf.count = kMaxKept;
        }
    };
    static_assert(sizeof(T) >= sizeof(Free));

    static constinit inline thread_local Shelf shelf_{nullptr, 0, false};
    static inline thread_local Reaper reaper_;
};
