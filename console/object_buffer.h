#pragma once
// A first-in first-out queue of owned elements between one producer thread
// and one consumer thread: Solvard's frame receiver hands reply and text
// frames to the command layer and the window through two of them. The
// element passes to the caller of get; what is still queued is deleted with
// the queue.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

template <typename T>
class objectbuffer_t {
public:
    objectbuffer_t() = default;
    objectbuffer_t(const objectbuffer_t &) = delete;
    objectbuffer_t &operator=(const objectbuffer_t &) = delete;

    bool put(std::unique_ptr<T> e)
    {
        if (!e)
            return false;
        {
            std::lock_guard<std::mutex> g(lock);
            list.push_back(std::move(e));
        }
        available.notify_one();
        return true;
    }

    // Waits up to timeoutMs (0: only tests) for an element; false when none
    // came. A wake-up without an element is never reported as one.
    bool get(std::unique_ptr<T> &out, unsigned timeoutMs)
    {
        std::unique_lock<std::mutex> g(lock);
        if (!available.wait_for(g, std::chrono::milliseconds(timeoutMs), [this] { return !list.empty(); }))
            return false;
        out = std::move(list.front());
        list.pop_front();
        return true;
    }

    int count() const
    {
        std::lock_guard<std::mutex> g(lock);
        return static_cast<int>(list.size());
    }

    void clear()
    {
        std::lock_guard<std::mutex> g(lock);
        list.clear();
    }

private:
    std::deque<std::unique_ptr<T>> list;
    mutable std::mutex lock;
    std::condition_variable available;
};
