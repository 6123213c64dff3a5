#pragma once
// Pools of fixed-size objects of one kind.
//
// segregated_storage<T, N, Lock> hands out memory for T from chunks of N
// elements, each chunk one block of the main heap. Chunks are never given
// back while the storage lives: a released element goes onto a free list
// (its first word links to the next free element) and is handed out again,
// last released first. The storage frees its chunks when it is destroyed,
// without destroying elements still in use.
//
// The lock guards the free list and the chunk list: threading::spin_lock for
// the common pools, threading::mutex (given its name at construction) for
// pools whose holders may wait long enough to want a sleeping lock.
// Constructing and destroying the element happens outside the lock. Any
// thread may use a storage; a failed chunk allocation is logged and answered
// with null.
//
//   segregated_storage<entry, 256> pool;
//   entry* e = pool.create(arguments...);   // null when the heap refuses
//   pool.destroy(e);

#include <new>
#include <utility>

#include "core/containers/u_hvector.h"
#include "core/log/log.h"
#include "core/memory/u_memory.h"
#include "core/threading/mutex.h"
#include "core/types.h"

template <class T, u32 N, class Lock = threading::spin_lock>
class segregated_storage {
public:
    static_assert(N > 0, "a chunk holds at least one element");

    template <class... LockArgs>
    explicit segregated_storage(LockArgs&&... lock_args) : m_lock(std::forward<LockArgs>(lock_args)...)
    {
    }

    ~segregated_storage()
    {
        threading::scoped_lock<Lock> hold(m_lock);
        for (u32 i = 0; i < m_chunks.size(); ++i)
            memory().main_realloc(m_chunks[i], 0, element_align, chunk_tag);
        m_chunks.release();
        m_free = nullptr;
    }

    segregated_storage(const segregated_storage&) = delete;
    segregated_storage& operator=(const segregated_storage&) = delete;

    // Memory for one element, or null when a new chunk cannot be had.
    void* allocate()
    {
        threading::scoped_lock<Lock> hold(m_lock);
        if (!m_free && !block_create())
            return nullptr;
        free_element* element = m_free;
        m_free = element->next;
        return element;
    }

    // Gives an element's memory back; null is allowed.
    void deallocate(void* element)
    {
        if (!element)
            return;
        threading::scoped_lock<Lock> hold(m_lock);
        m_free = new (element) free_element{m_free};
    }

    // A new T made from `args` in a pooled element, or null.
    template <class... Args>
    T* create(Args&&... args)
    {
        void* element = allocate();
        return element ? new (element) T{std::forward<Args>(args)...} : nullptr;
    }

    // Destroys an object made by create(); null is allowed.
    void destroy(T* object)
    {
        if (!object)
            return;
        object->~T();
        deallocate(object);
    }

    u32 chunk_count()
    {
        threading::scoped_lock<Lock> hold(m_lock);
        return m_chunks.size();
    }

    // Every element lies this many bytes from the previous one in its chunk.
    static constexpr size_t element_stride = (sizeof(T) > sizeof(void*) ? sizeof(T) : sizeof(void*));

private:
    struct free_element {
        free_element* next;
    };

    static constexpr u32 element_align = u32(alignof(T) > alignof(free_element) ? alignof(T) : alignof(free_element));
    static_assert(element_align <= 16, "the main heap aligns blocks to 16 bytes");
    static_assert(element_stride % element_align == 0);
    static constexpr const char* chunk_tag = "segregated_storage";

    // With the lock held and the free list empty: makes a chunk, links its
    // elements in address order (the last one's link null) and makes them
    // the free list.
    bool block_create()
    {
        auto* chunk = static_cast<unsigned char*>(
            memory().main_realloc(nullptr, size_t(N) * element_stride, element_align, chunk_tag, true));
        if (!chunk) {
            rlog("! segregated_storage: no memory for a chunk of %u elements of %u bytes", N,
                 u32(element_stride));
            return false;
        }
        if (!m_chunks.push_back(chunk)) {
            rlog("! segregated_storage: chunk list full at %u chunks", m_chunks.size());
            memory().main_realloc(chunk, 0, element_align, chunk_tag);
            return false;
        }
        free_element* next = nullptr;
        for (u32 i = N; i-- > 0;)
            next = new (chunk + size_t(i) * element_stride) free_element{next};
        m_free = next;
        return true;
    }

    Lock m_lock;
    free_element* m_free = nullptr;
    u_hvector<void*, 16> m_chunks;
};
