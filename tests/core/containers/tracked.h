#pragma once
// Test helpers for the containers: an element type that counts its
// constructions, copies, moves and destructions and notices when it was
// moved by copying its bytes, and an allocator that records its requests and
// fails on demand.

#include <cstdlib>
#include <vector>

#include "core/containers/container_traits.h"
#include "core/types.h"

struct lifetime_counts {
    int constructed = 0;
    int copied = 0;
    int moved = 0;
    int assigned = 0;
    int destroyed = 0;
    // Operations on an object whose bytes were moved without its knowledge.
    int misplaced = 0;

    int live() const { return constructed + copied + moved - destroyed; }
};

// Relocatable says whether the containers may move it bytewise. The
// non-relocatable kind checks on every operation that it still sits where it
// was built, so a bytewise move of it is caught.
template <bool Relocatable>
struct tracked_element {
    static inline lifetime_counts counts;

    tracked_element() : value(0) { ++counts.constructed; }
    tracked_element(int v) : value(v) { ++counts.constructed; }
    tracked_element(const tracked_element& other) : value(other.value)
    {
        other.check();
        ++counts.copied;
    }
    tracked_element(tracked_element&& other) : value(other.value)
    {
        other.check();
        other.value = -1;
        ++counts.moved;
    }
    tracked_element& operator=(const tracked_element& other)
    {
        check();
        other.check();
        value = other.value;
        ++counts.assigned;
        return *this;
    }
    tracked_element& operator=(tracked_element&& other)
    {
        check();
        other.check();
        value = other.value;
        other.value = -1;
        ++counts.assigned;
        return *this;
    }
    ~tracked_element()
    {
        check();
        ++counts.destroyed;
    }

    void check() const
    {
        if (!Relocatable && self != this)
            ++counts.misplaced;
    }
    bool operator<(const tracked_element& other) const { return value < other.value; }

    int value;
    const tracked_element* self = this;
};

using tracked = tracked_element<false>;
using tracked_reloc = tracked_element<true>;

template <>
struct relocatable<tracked_reloc> : std::true_type {};

// Requests above `limit` elements fail; every request is logged by count.
struct test_heap {
    static inline u32 limit = 0xFFFFFFFFu;
    static inline std::vector<u32> requests;
    static inline int live_blocks = 0;

    static void reset()
    {
        limit = 0xFFFFFFFFu;
        requests.clear();
    }
};

template <u32 Size, u32 Align>
struct test_allocator {
    static void* allocate(u32 count, const char* = nullptr)
    {
        test_heap::requests.push_back(count);
        if (count > test_heap::limit)
            return nullptr;
        ++test_heap::live_blocks;
        return std::malloc(size_t(count) * Size);
    }
    static void deallocate(void* block, u32, const char* = nullptr)
    {
        if (block)
            --test_heap::live_blocks;
        std::free(block);
    }
};

// The values of a container of tracked elements, in order.
template <class Vector>
std::vector<int> values_of(const Vector& v)
{
    std::vector<int> out;
    for (const auto& e : v)
        out.push_back(e.value);
    return out;
}
