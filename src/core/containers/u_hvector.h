#pragma once
// u_hvector<T, N>: a growing array that keeps its first N elements inline.
//
// Small lists, which most lists are, never touch the heap: while the
// capacity is N the data pointer points at the inline elements. Past N it
// grows on the heap like u_vector (same 1.5 rule, same 65,535 limit, same
// refusals); shrinking or releasing brings it back inline. Everything else
// behaves as described in u_vector.h.
//
// Moving an array whose elements are inline moves the elements one by one;
// moving one on the heap takes its block.

#include "core/containers/u_vector.h"

// Storage policy: N inline elements, then the data pointer, capacity (N
// while inline) and count.
template <u32 Size, u32 Align, u32 N, template <u32, u32> class Allocator, class CountT>
class hvector_base {
public:
    using count_type = CountT;
    static constexpr u32 count_limit = std::numeric_limits<CountT>::max();
    static constexpr u32 inline_capacity = N;
    static_assert(N >= 1 && N <= count_limit, "the inline size must fit the count type");

protected:
    hvector_base() : m_data(m_inline), m_capacity(CountT(N)) {}
    hvector_base(const hvector_base&) = delete;
    hvector_base& operator=(const hvector_base&) = delete;

    void* storage() const { return m_data; }
    u32 storage_capacity() const { return m_capacity; }
    void* inline_storage() const { return const_cast<unsigned char*>(m_inline); }
    void set_storage(void* block, u32 capacity)
    {
        m_data = block;
        m_capacity = CountT(capacity);
    }
    static void* heap_allocate(u32 count) { return Allocator<Size, Align>::allocate(count); }
    static void heap_free(void* block, u32 count) { Allocator<Size, Align>::deallocate(block, count); }

    alignas(Align) unsigned char m_inline[Size * N];
    void* m_data;
    CountT m_capacity;
    CountT m_count = 0;
};

template <class T, u32 N, template <u32, u32> class Allocator = allocator_t,
          class CountT = unsigned short>
using u_hvector = u_vector_base<T, hvector_base<sizeof(T), alignof(T), N, Allocator, CountT>>;
