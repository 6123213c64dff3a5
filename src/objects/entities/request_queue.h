#pragma once
// implement::request_queue: one queue of the entity registry's deferred
// requests (entities_core.h).

#include <atomic>
#include <utility>

#include "core/containers/u_vector.h"
#include "core/log/log.h"
#include "core/threading/mutex.h"
#include "core/threading/owner_spin_lock.h"
#include "core/types.h"

namespace implement {

// Holds a queue's lock for a scope; an owner lock is released only by the
// scope that took it.
template <class Lock>
struct queue_guard : threading::scoped_lock<Lock> {
    explicit queue_guard(Lock& lock) : threading::scoped_lock<Lock>(lock) {}
};
template <>
struct queue_guard<threading::owner_spin_lock> : threading::owner_spin_lock::holder {
    explicit queue_guard(threading::owner_spin_lock& lock) : threading::owner_spin_lock::holder(lock) {}
};

// One queue of deferred requests: records in order of arrival, guarded by a
// lock that the registry names at each call. The pass takes the filled
// buffer out whole and gives it back emptied, so both buffers keep their
// capacity and a pass in the common case allocates nothing.
template <class R>
class request_queue {
public:
    static constexpr u32 limit = 0xFFFF;

    explicit request_queue(u32 reserve);

    // Appends the record; false when the queue already holds `limit`
    // records or cannot grow (logged once until the next take).
    template <class Lock>
    bool add(Lock& lock, R&& record, const char* queue_name);
    // The records so far; the queue goes on empty.
    template <class Lock>
    u_vector<R> take(Lock& lock);
    // Hands a taken buffer back, emptied, for reuse.
    template <class Lock>
    void give_back(Lock& lock, u_vector<R>&& used);
    template <class Lock>
    void clear(Lock& lock);

    // Read without the lock: a hint, exact once the producers are done.
    bool empty() const { return m_size.load(std::memory_order_acquire) == 0; }

private:
    u_vector<R> m_items;
    u_vector<R> m_spare;
    std::atomic<u32> m_size{0};
    bool m_full_logged = false;
};

template <class R>
inline request_queue<R>::request_queue(u32 reserve)
{
    // Without the room the queues simply grow on first use.
    (void)m_items.reserve(reserve);
    (void)m_spare.reserve(reserve);
}

template <class R>
template <class Lock>
bool request_queue<R>::add(Lock& lock, R&& record, const char* queue_name)
{
    queue_guard<Lock> hold(lock);
    if (m_items.size() >= limit || !m_items.push_back(std::move(record))) {
        if (!m_full_logged)
            rlog("! entities: %s queue full (%u requests), requests are dropped", queue_name, m_items.size());
        m_full_logged = true;
        return false;
    }
    m_size.store(m_items.size(), std::memory_order_release);
    return true;
}

template <class R>
template <class Lock>
u_vector<R> request_queue<R>::take(Lock& lock)
{
    queue_guard<Lock> hold(lock);
    u_vector<R> taken(std::move(m_items));
    m_items = std::move(m_spare);
    m_size.store(0, std::memory_order_release);
    m_full_logged = false;
    return taken;
}

template <class R>
template <class Lock>
void request_queue<R>::give_back(Lock& lock, u_vector<R>&& used)
{
    used.clear();
    queue_guard<Lock> hold(lock);
    if (used.capacity() > m_spare.capacity())
        m_spare = std::move(used);
}

template <class R>
template <class Lock>
void request_queue<R>::clear(Lock& lock)
{
    give_back(lock, take(lock));
}

} // namespace implement
