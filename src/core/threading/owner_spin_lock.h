#pragma once
// threading::owner_spin_lock: a spin lock that its holder may take again.
//
// One 32-bit word: 0 while free, else the id of the holding thread
// (gtl::intrusive_base::current_thread_id, never 0). A thread takes it by
// compare-and-swap from 0 to its id; a thread that finds its own id there
// already holds it and goes on without taking it, and then must not release
// it: the outermost taker releases. owner_spin_lock::holder does this
// bookkeeping for a scope.
//
// It busy-waits without yielding, like threading::spin_lock: hold it only for
// short work, or where the holder's re-entry (a handler queueing more work
// under the lock that delivers it) is the reason for it.

#include <atomic>

#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

namespace threading {

class owner_spin_lock {
public:
    // Returns true when this call took the lock, false when the calling
    // thread already held it.
    bool lock()
    {
        const u32 self = gtl::intrusive_base::current_thread_id();
        for (;;) {
            u32 owner = 0;
            if (m_word.compare_exchange_weak(owner, self, std::memory_order_acquire, std::memory_order_relaxed))
                return true;
            if (owner == self)
                return false;
        }
    }
    // One attempt: true when this call took the free lock (false when any
    // thread, the caller too, holds it).
    bool try_lock()
    {
        u32 owner = 0;
        return m_word.compare_exchange_strong(owner, gtl::intrusive_base::current_thread_id(),
                                              std::memory_order_acquire, std::memory_order_relaxed);
    }
    void unlock() { m_word.store(0, std::memory_order_release); }
    bool held_by_caller() const
    {
        return m_word.load(std::memory_order_relaxed) == gtl::intrusive_base::current_thread_id();
    }

    // Holds the lock for a scope; releases it only when it took it.
    class holder {
    public:
        explicit holder(owner_spin_lock& lock) : m_lock(lock), m_taken(lock.lock()) {}
        ~holder()
        {
            if (m_taken)
                m_lock.unlock();
        }
        holder(const holder&) = delete;
        holder& operator=(const holder&) = delete;

    private:
        owner_spin_lock& m_lock;
        bool m_taken;
    };

private:
    std::atomic<u32> m_word{0};
};

} // namespace threading
