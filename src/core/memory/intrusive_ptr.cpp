#include "core/memory/intrusive_ptr.h"

#include <new>
#include <unistd.h>

#include "core/memory/segregated_storage.h"

namespace gtl {

// 512 parts of 16 bytes: one 8,192-byte chunk at a time.
using shared_part_allocator = segregated_storage<intrusive_base::shared_part_mt, 512, threading::spin_lock>;

namespace {

// Never destroyed: static objects may release weak pointers during exit,
// after a pool with a destructor would already be gone. Its chunks stay
// reachable from this storage until the process ends.
shared_part_allocator& shared_parts()
{
    alignas(shared_part_allocator) static unsigned char storage[sizeof(shared_part_allocator)];
    static shared_part_allocator* pool = new (storage) shared_part_allocator();
    return *pool;
}

} // namespace

u32 intrusive_base::first_thread_id()
{
    // The kernel's thread id: unique among live threads and never 0, which
    // lock words use for "free".
    t_thread_id = u32(gettid());
    return t_thread_id;
}

bool intrusive_base::owner_lock::wait_for_word(std::atomic<u32>& word, u32 self, bool try_only)
{
    for (;;) {
        u32 owner = 0;
        if (word.compare_exchange_weak(owner, self, std::memory_order_acquire, std::memory_order_relaxed))
            return true;
        // A weak exchange may fail spuriously with the word free: only a
        // holder makes the try form give up.
        if (try_only && owner != 0)
            return false;
    }
}

intrusive_base::shared_part_mt* intrusive_base::get_shared_part_mt_cold()
{
    owner_lock hold(*this);
    shared_part_mt* part = m_shared_part.load(std::memory_order_relaxed);
    if (!part) {
        part = shared_parts().create(this, 1);
        m_shared_part.store(part, std::memory_order_release);
    }
    return part;
}

void intrusive_base::release_shared_parts_cold()
{
    owner_lock hold(*this);
    shared_part_mt* part = m_shared_part.load(std::memory_order_relaxed);
    if (!part)
        return;
    part->object.store(nullptr, std::memory_order_release);
    m_shared_part.store(nullptr, std::memory_order_relaxed);
    shared_part_release(part);
}

void shared_part_release_cold(intrusive_base::shared_part_mt* part)
{
    s32 expected = 0;
    if (part->count.compare_exchange_strong(expected, dying_mark, std::memory_order_acquire,
                                            std::memory_order_relaxed))
        shared_part_dealloc(part);
}

void shared_part_dealloc(intrusive_base::shared_part_mt* part) { shared_parts().destroy(part); }

} // namespace gtl
