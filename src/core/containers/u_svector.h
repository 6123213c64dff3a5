#pragma once
// Arrays that never touch the heap.
//
//   u_svector<T, N>  up to N elements inline with a 16-bit count. It has the
//                    whole u_vector surface (u_vector.h); any request for
//                    more than N elements is refused (push_back and resize
//                    return false) and leaves the array unchanged.
//   u_sarray<T, N>   exactly N elements, always constructed; an aggregate,
//                    so it can be brace-initialised and copied like a plain
//                    C array.

#include "core/containers/u_vector.h"

// Storage policy of u_svector: N inline elements, then the count.
template <u32 Size, u32 Align, u32 N, class CountT>
class svector_base {
public:
    using count_type = CountT;
    static constexpr u32 count_limit = N;
    static constexpr u32 inline_capacity = N;
    static_assert(N >= 1 && N <= std::numeric_limits<CountT>::max(),
                  "the size must fit the count type");

protected:
    svector_base() = default;
    svector_base(const svector_base&) = delete;
    svector_base& operator=(const svector_base&) = delete;

    void* storage() const { return inline_storage(); }
    u32 storage_capacity() const { return N; }
    void* inline_storage() const { return const_cast<unsigned char*>(m_inline); }
    void set_storage([[maybe_unused]] void* block, u32) { assert(block == inline_storage()); }
    static void* heap_allocate(u32) { return nullptr; }
    static void heap_free(void*, u32) {}

    alignas(Align) unsigned char m_inline[Size * N];
    CountT m_count = 0;
};

template <class T, u32 N, class CountT = unsigned short>
using u_svector = u_vector_base<T, svector_base<sizeof(T), alignof(T), N, CountT>>;

template <class T, u32 N>
struct u_sarray {
    static_assert(N >= 1, "a fixed array holds at least one element");

    static constexpr u32 size() { return N; }
    T* data() { return items; }
    const T* data() const { return items; }
    T* begin() { return items; }
    T* end() { return items + N; }
    const T* begin() const { return items; }
    const T* end() const { return items + N; }
    T& operator[](u32 index)
    {
        assert(index < N);
        return items[index];
    }
    const T& operator[](u32 index) const
    {
        assert(index < N);
        return items[index];
    }

    T items[N];
};
