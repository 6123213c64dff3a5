#pragma once
// Growing arrays: the engine's contiguous containers.
//
//   u_vector<T> (same as u_vector16<T>)  heap array; header = data pointer,
//                     16-bit capacity, 16-bit count; at most 65,535 elements.
//   u_vector32<T>     the same with 32-bit capacity and count.
//   u_hvector<T, N>   first N elements inline, heap beyond (u_hvector.h).
//   u_svector<T, N>   at most N elements inline, never the heap (u_svector.h).
//
// All of them are one front end, u_vector_base<T, storage>, over an untyped
// core uvector_base<size, alignment, storage> that holds the growth rules,
// and a storage policy that says where the elements live.
//
// Growth. push_back, emplace_back and insert grow to the larger of the need
// and 1.5 x the capacity, capped at the limit;
// resize, reserve and assign take exactly what they need. A request the
// array cannot meet (above its limit, or the allocator fails even for the
// bare need) is refused: the array is left exactly as it was and the call
// returns false (null for emplace_back). Nothing is logged here: the growth
// calls are [[nodiscard]], and callers report a refusal with grown() below
// and leave their own state consistent. reserve is only a hint (the appends
// that follow check their own growth), so its answer may be dropped. Past
// two thirds of the limit the 1.5 rule no longer fits: the growth takes the
// whole limit at once, so the last third fills without a copy per append.
//
// Elements. Relocatable elements (container_traits.h) move by copying bytes;
// others are move-constructed in the new place and destroyed in the old.
// Scalar elements are neither constructed nor destroyed: resize leaves new
// scalar elements unset, which lets a caller fill storage taken with
// reserve_uninit and then resize over it.
//
// Costs. Appending is amortised O(1); insert and erase move the tail and keep
// the order; erase_fast is O(1) and does not keep the order. Any growth,
// insert or erase invalidates pointers into the array.
//
// Threads: an array takes no lock; one thread uses it at a time, or its owner
// serialises access.

#include <cassert>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

#include "core/containers/container_traits.h"
#include "core/memory/u_memory.h"
#include "core/types.h"

// Passes a growth call's answer on; a refusal gets one log line naming the
// array ("! <what>: no room for more elements"). Callers read
// `if (!grown(list.push_back(item), "timer queue")) return;`.
bool grown(bool ok, const char* what);

namespace implement {

// memmove for the containers: copies forwards when the destination lies below
// the source and backwards otherwise, so overlapping ranges are safe; by
// 8-byte words when both addresses share their alignment, by bytes at the
// ragged ends.
void p_memmove(void* destination, const void* source, size_t bytes);

} // namespace implement

// The default storage allocator: count x Size bytes from the main heap.
// Returns null on failure; deallocate accepts null.
template <u32 Size, u32 Align>
struct allocator_t {
    static void* allocate(u32 count, const char* tag = nullptr)
    {
        void* block = memory().main_realloc(nullptr, size_t(count) * Size, Align, tag, true);
        assert(!block || reinterpret_cast<uintptr_t>(block) % Align == 0);
        return block;
    }
    static void deallocate(void* block, u32, const char* tag = nullptr)
    {
        if (block)
            memory().main_realloc(block, 0, Align, tag);
    }
};

// Storage policy of u_vector and u_vector32: everything on the heap.
template <class Alloc, class CountT>
class vector_base {
public:
    using count_type = CountT;
    static constexpr u32 count_limit = std::numeric_limits<CountT>::max();
    static constexpr u32 inline_capacity = 0;

protected:
    vector_base() = default;
    vector_base(const vector_base&) = delete;
    vector_base& operator=(const vector_base&) = delete;

    void* storage() const { return m_data; }
    u32 storage_capacity() const { return m_capacity; }
    void* inline_storage() const { return nullptr; }
    void set_storage(void* block, u32 capacity)
    {
        m_data = block;
        m_capacity = CountT(capacity);
    }
    static void* heap_allocate(u32 count) { return Alloc::allocate(count); }
    static void heap_free(void* block, u32 count) { Alloc::deallocate(block, count); }

    void* m_data = nullptr;
    CountT m_capacity = 0;
    CountT m_count = 0;
};

// The growth rules, shared by every element type of one size and alignment.
template <u32 Size, u32 Align, class Storage>
class uvector_base : public Storage {
public:
    // The count type's limit, lowered where the byte size would overflow
    // 32 bits.
    static constexpr u32 max_count = Storage::count_limit < 0xFFFFFFFFu / Size
                                         ? Storage::count_limit
                                         : 0xFFFFFFFFu / Size;

    u32 size() const
    {
        // Tells the optimiser what the growth rules guarantee; without it GCC
        // warns about indices past the end of a u_svector's inline storage.
        if (this->m_count > max_count)
            __builtin_unreachable();
        return this->m_count;
    }
    u32 capacity() const { return this->storage_capacity(); }
    bool empty() const { return this->m_count == 0; }

protected:
    uvector_base() = default;

    // The growing form's capacity for `need` (need <= max_count): 1.5 x the
    // capacity when that is more, capped at the limit.
    u32 grown_capacity(u32 need) const
    {
        const u64 grown = u64(capacity()) + capacity() / 2;
        if (grown <= need)
            return need;
        return grown > max_count ? max_count : u32(grown);
    }

    // Finds storage for `need` elements: exactly `need` when Exact, else the
    // growing capacity, retried once with the bare need when the allocator
    // fails. A size that fits the inline storage takes it. False when refused.
    template <int Exact>
    bool acquire(u32 need, void*& block, u32& obtained) const
    {
        if (need > max_count)
            return false;
        const u32 wanted = Exact ? need : grown_capacity(need);
        if (wanted <= Storage::inline_capacity) {
            block = this->inline_storage();
            obtained = Storage::inline_capacity;
            return true;
        }
        block = this->heap_allocate(wanted);
        obtained = wanted;
        if (!block && need < wanted) {
            block = this->heap_allocate(need);
            obtained = need;
        }
        return block != nullptr;
    }

    bool on_heap() const { return this->storage() != this->inline_storage(); }

    // Installs new storage, freeing the old unless it was inline.
    void adopt(void* block, u32 capacity)
    {
        if (on_heap())
            this->heap_free(this->storage(), this->storage_capacity());
        this->set_storage(block, capacity);
    }

    void free_storage() { adopt(this->inline_storage(), Storage::inline_capacity); }
};

// The element-typed front end of every growing array.
template <class T, class Storage>
class u_vector_base : public uvector_base<sizeof(T), alignof(T), Storage> {
    using base = uvector_base<sizeof(T), alignof(T), Storage>;
    using count_type = typename Storage::count_type;

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    u_vector_base() = default;
    u_vector_base(const u_vector_base& other) : base() { grown(assign(other.begin(), other.end()), "array copy"); }
    u_vector_base(u_vector_base&& other) : base() { take(other); }
    ~u_vector_base() { release(); }

    // A copy the array cannot hold (allocation failure) leaves it unchanged.
    u_vector_base& operator=(const u_vector_base& other)
    {
        if (this != &other)
            grown(assign(other.begin(), other.end()), "array copy");
        return *this;
    }
    u_vector_base& operator=(u_vector_base&& other)
    {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }

    T* data() { return static_cast<T*>(this->storage()); }
    const T* data() const { return static_cast<const T*>(this->storage()); }
    T* begin() { return data(); }
    T* end() { return data() + this->size(); }
    const T* begin() const { return data(); }
    const T* end() const { return data() + this->size(); }

    T& operator[](u32 index)
    {
        assert(index < this->size());
        return data()[index];
    }
    const T& operator[](u32 index) const
    {
        assert(index < this->size());
        return data()[index];
    }
    T& front() { return (*this)[0]; }
    const T& front() const { return (*this)[0]; }
    T& back() { return (*this)[this->size() - 1]; }
    const T& back() const { return (*this)[this->size() - 1]; }

    // Makes room for `need` elements. <0, 0> grows by the 1.5 rule; <1, 0>
    // takes exactly `need`; <1, 1> also shrinks, to exactly `need`, and does
    // nothing when `need` equals the capacity (1) or is below the count (0).
    // 1 on success, 0 when refused (the array is then unchanged).
    template <int Exact, int Shrink>
    int inner_try_reserve(u32 need)
    {
        if (Shrink ? need == this->capacity() : need <= this->capacity())
            return 1;
        const u32 count = this->size();
        if (Shrink && need < count)
            return 0;
        void* block;
        u32 obtained;
        if (!this->template acquire<Exact>(need, block, obtained))
            return 0;
        if (block != this->storage()) {
            relocate(data(), count, static_cast<T*>(block));
            this->adopt(block, obtained);
        }
        return 1;
    }
    bool reserve(u32 count) { return inner_try_reserve<1, 0>(count); }

    // Appends a copy; false when refused. `value` may be an element of this
    // array.
    [[nodiscard]] bool push_back(const T& value) { return emplace_back(value) != nullptr; }
    [[nodiscard]] bool push_back(T&& value) { return emplace_back(std::move(value)) != nullptr; }

    // Builds an element at the end from `args`; null when refused.
    template <class... Args>
    [[nodiscard]] T* emplace_back(Args&&... args)
    {
        const u32 count = this->size();
        if (count == this->capacity())
            return inner_push_back(std::forward<Args>(args)...);
        T* slot = new (data() + count) T(std::forward<Args>(args)...);
        this->m_count = count_type(count + 1);
        return slot;
    }

    // Inserts before `index` (<= size), moving the tail up; false when
    // refused. `value` may be an element of this array.
    [[nodiscard]] bool insert(u32 index, const T& value)
    {
        if (holds(value)) {
            T copy(value);
            return insert_value(index, std::move(copy));
        }
        return insert_value(index, value);
    }
    [[nodiscard]] bool insert(u32 index, T&& value)
    {
        if (holds(value)) {
            T moved(std::move(value));
            return insert_value(index, std::move(moved));
        }
        return insert_value(index, std::move(value));
    }

    void pop_back()
    {
        assert(!this->empty());
        this->m_count = count_type(this->size() - 1);
        destroy(data() + this->size(), 1);
    }

    // Removes one element, moving the tail down: keeps the order, O(n).
    void erase(u32 index)
    {
        assert(index < this->size());
        T* items = data();
        const u32 last = this->size() - 1;
        if constexpr (relocatable_v<T>) {
            destroy(items + index, 1);
            implement::p_memmove(items + index, items + index + 1, size_t(last - index) * sizeof(T));
        } else {
            for (u32 i = index; i < last; ++i)
                items[i] = std::move(items[i + 1]);
            destroy(items + last, 1);
        }
        this->m_count = count_type(last);
    }
    // Takes only pointers to elements, so that erase(0) means the index.
    template <class P>
        requires std::is_pointer_v<P> && std::is_same_v<std::remove_cv_t<std::remove_pointer_t<P>>, T>
    void erase(P element)
    {
        erase(u32(element - data()));
    }

    // Removes one element by moving the last one into its place: O(1), does
    // not keep the order.
    void erase_fast(u32 index)
    {
        assert(index < this->size());
        T* items = data();
        const u32 last = this->size() - 1;
        if (index == last) {
            destroy(items + last, 1);
        } else if constexpr (relocatable_v<T>) {
            destroy(items + index, 1);
            std::memcpy(static_cast<void*>(items + index), items + last, sizeof(T));
        } else {
            items[index] = std::move(items[last]);
            destroy(items + last, 1);
        }
        this->m_count = count_type(last);
    }

    // Removes every element equal to `value` the way erase_fast does,
    // walking from the back so that each element moved into a freed place
    // has been looked at already; the number removed. For lists of
    // listeners, where one may stand more than once.
    template <class U>
    u32 erase_fast_every(const U& value)
    {
        u32 removed = 0;
        for (u32 i = this->size(); i-- > 0;)
            if (data()[i] == value) {
                erase_fast(i);
                ++removed;
            }
        return removed;
    }

    // Grows with exactly the room needed or shrinks the count. New elements
    // are value-initialised, except scalars, which stay unset (see above).
    // False when refused.
    [[nodiscard]] bool resize(u32 count)
    {
        const u32 old = this->size();
        if (count > old) {
            if (!inner_try_reserve<1, 0>(count))
                return false;
            if constexpr (!scalar_element_v<T>) {
                for (u32 i = old; i < count; ++i)
                    new (data() + i) T();
            }
        } else {
            destroy(data() + count, old - count);
        }
        this->m_count = count_type(count);
        return true;
    }

    // Room for `count` elements whose contents the caller writes itself.
    // When the capacity is below `count`, the elements are dropped and
    // exactly `count` is taken; otherwise nothing changes. False when the
    // storage cannot be had, leaving the array unchanged.
    [[nodiscard]] bool reserve_uninit(u32 count)
    {
        if (count <= this->capacity())
            return true;
        void* block;
        u32 obtained;
        if (!this->template acquire<1>(count, block, obtained))
            return false;
        clear();
        this->adopt(block, obtained);
        return true;
    }

    // Counts `count` more elements within the capacity, left for the caller
    // to write as bytes (trivially copyable elements only): the first of
    // them, or null when they do not fit the capacity.
    [[nodiscard]] T* extend_unset(u32 count)
    {
        static_assert(std::is_trivially_copyable_v<T>, "the new elements are written as bytes");
        const u32 size = this->size();
        if (count > this->capacity() - size)
            return nullptr;
        this->m_count = count_type(size + count);
        return data() + size;
    }

    // Replaces the elements with copies of [first, last), which may lie in
    // this array. False when refused, leaving the array unchanged.
    [[nodiscard]] bool assign(const T* first, const T* last)
    {
        assert(first <= last);
        const size_t count = size_t(last - first);
        if (count > base::max_count)
            return false;
        if (count != 0 && holds(*first)) {
            u_vector_base copy;
            if (!copy.assign(first, last))
                return false;
            *this = std::move(copy);
            return true;
        }
        if (count > this->capacity()) {
            void* block;
            u32 obtained;
            if (!this->template acquire<1>(u32(count), block, obtained))
                return false;
            clear();
            this->adopt(block, obtained);
        } else {
            clear();
        }
        if constexpr (std::is_trivially_copyable_v<T>) {
            if (count != 0)
                std::memcpy(static_cast<void*>(data()), first, count * sizeof(T));
        } else {
            for (size_t i = 0; i < count; ++i)
                new (data() + i) T(first[i]);
        }
        this->m_count = count_type(count);
        return true;
    }

    // Drops the elements from `count` on (count <= size()); never fails.
    void truncate(u32 count)
    {
        assert(count <= this->size());
        destroy(data() + count, this->size() - count);
        this->m_count = count_type(count);
    }

    // Destroys every element; with `free` also returns the storage (the
    // capacity falls to 0, or to the inline size).
    void clear(bool free = false)
    {
        destroy(data(), this->size());
        this->m_count = 0;
        if (free)
            this->free_storage();
    }
    void release() { clear(true); }

private:
    bool holds(const T& value) const
    {
        const uintptr_t at = reinterpret_cast<uintptr_t>(&value);
        const uintptr_t first = reinterpret_cast<uintptr_t>(data());
        return at >= first && at < first + size_t(this->size()) * sizeof(T);
    }

    static void destroy(T* first, u32 count)
    {
        if constexpr (!std::is_trivially_destructible_v<T>) {
            for (u32 i = 0; i < count; ++i)
                first[i].~T();
        }
    }

    // Moves `count` elements to non-overlapping storage.
    static void relocate(T* from, u32 count, T* to)
    {
        if (count == 0)
            return;
        if constexpr (relocatable_v<T>) {
            std::memcpy(static_cast<void*>(to), from, size_t(count) * sizeof(T));
        } else {
            for (u32 i = 0; i < count; ++i) {
                new (to + i) T(std::move(from[i]));
                from[i].~T();
            }
        }
    }

    // Takes over the elements of `other`, leaving it empty. *this holds no
    // elements and no heap storage.
    void take(u_vector_base& other)
    {
        if (Storage::inline_capacity == 0 || other.on_heap()) {
            this->set_storage(other.storage(), other.capacity());
            other.set_storage(other.inline_storage(), Storage::inline_capacity);
        } else {
            relocate(other.data(), other.size(), data());
        }
        this->m_count = other.m_count;
        other.m_count = 0;
    }

    // The full-array path of emplace_back. The new element is built before
    // the old storage is released, so arguments that refer to elements of
    // this array stay valid.
    template <class... Args>
    T* inner_push_back(Args&&... args)
    {
        const u32 count = this->size();
        void* block;
        u32 obtained;
        if (!this->template acquire<0>(count + 1, block, obtained))
            return nullptr;
        T* slot = new (static_cast<T*>(block) + count) T(std::forward<Args>(args)...);
        relocate(data(), count, static_cast<T*>(block));
        this->adopt(block, obtained);
        this->m_count = count_type(count + 1);
        return slot;
    }

    // `value` is not an element of this array.
    template <class V>
    bool insert_value(u32 index, V&& value)
    {
        assert(index <= this->size());
        if (!inner_try_reserve<0, 0>(this->size() + 1))
            return false;
        T* items = data();
        const u32 count = this->size();
        if constexpr (relocatable_v<T>) {
            implement::p_memmove(items + index + 1, items + index, size_t(count - index) * sizeof(T));
            new (items + index) T(std::forward<V>(value));
        } else if (index == count) {
            new (items + count) T(std::forward<V>(value));
        } else {
            new (items + count) T(std::move(items[count - 1]));
            for (u32 i = count - 1; i > index; --i)
                items[i] = std::move(items[i - 1]);
            items[index] = std::forward<V>(value);
        }
        this->m_count = count_type(count + 1);
        return true;
    }
};

template <class T, template <u32, u32> class Allocator = allocator_t, class CountT = unsigned short>
using u_vector = u_vector_base<T, vector_base<Allocator<sizeof(T), alignof(T)>, CountT>>;

template <class T, template <u32, u32> class Allocator = allocator_t, class CountT = unsigned short>
using u_vector16 = u_vector<T, Allocator, CountT>;

// No 65,535 limit: counts up to what 32-bit byte sizes allow.
template <class T, template <u32, u32> class Allocator = allocator_t, class CountT = unsigned int>
using u_vector32 = u_vector<T, Allocator, CountT>;
