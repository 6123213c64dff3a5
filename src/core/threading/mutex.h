#pragma once
// The engine's synchronisation primitives.
//
//   threading::mutex      recursive POSIX mutex; the same thread may lock it
//                         again and must unlock it as many times.
//   threading::semaphore  counting semaphore starting at 0.
//   threading::spin_lock  one word, 0 free and -1 held; busy-waits without
//                         yielding, so hold it only around a few instructions
//                         and never across anything that can block. Not
//                         recursive.
//
// All of them may be used from any thread.

#include <atomic>
#include <pthread.h>
#include <semaphore.h>

#include "core/types.h"

namespace threading {

class mutex {
public:
    // The name documents the lock at its definition; it is not stored.
    explicit mutex(const char* name);
    ~mutex();
    mutex(const mutex&) = delete;
    mutex& operator=(const mutex&) = delete;

    void lock();
    void unlock();
    bool trylock();   // true when the mutex was taken

private:
    pthread_mutex_t m_handle;
};

class semaphore {
public:
    semaphore();
    ~semaphore();
    semaphore(const semaphore&) = delete;
    semaphore& operator=(const semaphore&) = delete;

    bool signal();            // adds one; always true
    void signal(u32 count);   // adds one, count times
    bool wait();              // blocks until a signal is taken; true
    // Waits at most count * 5 microseconds; trywait(0) only tries.
    // True when a signal was taken.
    bool trywait(u32 count);

private:
    sem_t m_handle;
};

// A hint to the processor that the thread is waiting for another one.
inline void spin_pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

class spin_lock {
public:
    // Waits reading the word, not writing it, so that waiting threads do
    // not take its cache line from the holder on every try.
    void lock()
    {
        while (!try_lock())
            while (m_word.load(std::memory_order_relaxed) != 0)
                spin_pause();
    }
    // Takes the lock only when it is free now.
    bool try_lock()
    {
        s32 expected = 0;
        return m_word.compare_exchange_strong(expected, -1, std::memory_order_acquire, std::memory_order_relaxed);
    }
    void unlock() { m_word.store(0, std::memory_order_release); }

private:
    std::atomic<s32> m_word{0};
};

// Scoped holder for any of the lock types above.
template <class Lock>
class scoped_lock {
public:
    explicit scoped_lock(Lock& lock) : m_lock(lock) { m_lock.lock(); }
    ~scoped_lock() { m_lock.unlock(); }
    scoped_lock(const scoped_lock&) = delete;
    scoped_lock& operator=(const scoped_lock&) = delete;

private:
    Lock& m_lock;
};

} // namespace threading
