#pragma once
// ph_lockable: the reader-writer spin lock that collision forms, physics
// shells, elements and force fields embed (as a second base) to guard the
// physics state they share between the game threads and the physics side.
//
// A writer word (0 free, 0xFFFFFFFF held) taken by compare-and-swap and a
// reader count. A reader counts itself in and, while a writer holds the
// word, counts itself out, waits for the word to clear and tries again; a
// writer takes the word, then waits for the readers to drain. Readers nest
// (a reader may take the lock again); a writer must not take it while it is
// a reader, and the writer may not nest. Hold it around a few operations
// only: waiters spin.

#include <atomic>

#include "core/threading/mutex.h"
#include "core/types.h"

class ph_lockable {
public:
    virtual ~ph_lockable() = default;

    void read_lock() const
    {
        for (;;) {
            m_readers.fetch_add(1, std::memory_order_acquire);
            if (m_writer.load(std::memory_order_acquire) == 0)
                return;
            m_readers.fetch_sub(1, std::memory_order_release);
            while (m_writer.load(std::memory_order_relaxed) != 0)
                threading::spin_pause();
        }
    }
    void read_unlock() const { m_readers.fetch_sub(1, std::memory_order_release); }

    void write_lock() const
    {
        u32 expected = 0;
        while (!m_writer.compare_exchange_weak(expected, held, std::memory_order_acquire, std::memory_order_relaxed)) {
            expected = 0;
            threading::spin_pause();
        }
        while (m_readers.load(std::memory_order_acquire) != 0)
            threading::spin_pause();
    }
    void write_unlock() const { m_writer.store(0, std::memory_order_release); }

private:
    static constexpr u32 held = 0xFFFFFFFF;

    mutable std::atomic<u32> m_writer{0};
    mutable std::atomic<u32> m_readers{0};
};

// Holds a ph_lockable's read or write lock for a block.
class ph_read_lock {
public:
    explicit ph_read_lock(const ph_lockable& lock) : m_lock(lock) { m_lock.read_lock(); }
    ~ph_read_lock() { m_lock.read_unlock(); }
    ph_read_lock(const ph_read_lock&) = delete;
    ph_read_lock& operator=(const ph_read_lock&) = delete;

private:
    const ph_lockable& m_lock;
};

class ph_write_lock {
public:
    explicit ph_write_lock(const ph_lockable& lock) : m_lock(lock) { m_lock.write_lock(); }
    ~ph_write_lock() { m_lock.write_unlock(); }
    ph_write_lock(const ph_write_lock&) = delete;
    ph_write_lock& operator=(const ph_write_lock&) = delete;

private:
    const ph_lockable& m_lock;
};
