#pragma once
// Sorted arrays used as maps and sets.
//
//   u_map<K, V>       (key, value) pairs sorted by key; one entry per key.
//   u_sorted<T>       sorted values, one of each; u_set<K, V> is the same
//                     keyed by a K that each V can be compared with.
//   u_batch_inserter  collects many entries, then sorts them once and merges
//                     them into a map in one pass.
//
// Lookups are binary searches over contiguous storage (O(log n), no
// allocation). Inserting and erasing move the tail (O(n)); fill large
// tables through a u_batch_inserter instead. The storage is a u_vector (or
// u_hvector), so a map holds at most 65,535 entries and an insert past that,
// or one the allocator cannot serve, is skipped as described in u_vector.h.
//
// Keys are compared with less<K>, which uses operator<. Interned strings
// compare by node address, so maps keyed by them are ordered by address,
// not alphabetically, and are searched with the interned handle.
//
// Pointers to entries are invalidated by any insert or erase. No locking.

#include <type_traits>
#include <utility>

#include "core/containers/shell_sort.h"
#include "core/containers/u_vector.h"

template <class K>
struct less {
    bool operator()(const K& a, const K& b) const { return a < b; }
};

template <class K, class V>
struct pair {
    K first;
    V second;
};

template <class K, class V>
struct relocatable<pair<K, V>> : std::bool_constant<relocatable_v<K> && relocatable_v<V>> {};

// Orders pairs by their first member.
template <class Less>
struct pair_less_eq {
    template <class P>
    bool operator()(const P& a, const P& b) const
    {
        return Less{}(a.first, b.first);
    }
};

// Orders set values and keys against each other through less<K>; a V must
// convert to const K&. Specialise it for values that carry their key
// differently.
template <class K, class V>
struct u_set_less {
    template <class A, class B>
    bool operator()(const A& a, const B& b) const
    {
        return less<K>{}(a, b);
    }
};

// The index of the first of `count` sorted elements that does not sort
// before the key; below(element) tells whether an element sorts before it.
template <class T, class Below>
u32 lower_bound_index(const T* items, u32 count, Below below)
{
    u32 first = 0;
    while (count > 0) {
        const u32 half = count / 2;
        if (below(items[first + half])) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return first;
}

template <class Compare, class Vector>
class u_batch_inserter;

template <class T, class Less = u_set_less<T, T>, class Vector = u_vector<T>>
class u_sorted {
public:
    using value_type = T;

    u32 size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    T* begin() { return m_items.begin(); }
    T* end() { return m_items.end(); }
    const T* begin() const { return m_items.begin(); }
    const T* end() const { return m_items.end(); }
    const T& operator[](u32 index) const { return m_items[index]; }

    template <class Key>
    u32 lower_bound(const Key& key) const
    {
        return lower_bound_index(m_items.data(), size(),
                                 [&](const T& item) { return Less{}(item, key); });
    }

    // The element equal to `key`, or end().
    template <class Key>
    T* find(const Key& key)
    {
        const u32 at = lower_bound(key);
        return holds_at(at, key) ? m_items.data() + at : end();
    }
    template <class Key>
    const T* find(const Key& key) const
    {
        return const_cast<u_sorted*>(this)->find(key);
    }

    // Inserts at the sorted place unless an equal value is there. Returns the
    // position and whether the value was inserted; the position is null when
    // the array refused to grow.
    [[nodiscard]] pair<T*, bool> insert(const T& value) { return insert_keyed(value, value); }

    // Removes the element equal to `key`; false when there is none.
    template <class Key>
    bool erase(const Key& key)
    {
        const u32 at = lower_bound(key);
        if (!holds_at(at, key))
            return false;
        m_items.erase(at);
        return true;
    }

    // Replaces the contents with the sorted values of [first, last), one of
    // each run of equal values. False when refused, leaving the set unchanged.
    [[nodiscard]] bool assign(const T* first, const T* last)
    {
        Vector items;
        if (!items.assign(first, last))
            return false;
        _shell_sort(items.data(), items.size(), Less{});
        u32 kept = 0;
        for (u32 i = 0; i < items.size(); ++i) {
            if (kept != 0 && !Less{}(items[kept - 1], items[i]))
                continue;
            if (kept != i)
                items[kept] = std::move(items[i]);
            ++kept;
        }
        items.truncate(kept);
        m_items = std::move(items);
        return true;
    }

    void clear(bool free = false) { m_items.clear(free); }
    void release() { m_items.release(); }

protected:
    template <class Key>
    bool holds_at(u32 at, const Key& key) const
    {
        return at != size() && !Less{}(key, m_items[at]);
    }

    template <class Key>
    pair<T*, bool> insert_keyed(const Key& key, const T& value)
    {
        const u32 at = lower_bound(key);
        if (holds_at(at, key))
            return {m_items.data() + at, false};
        if (!m_items.insert(at, value))
            return {nullptr, false};
        return {m_items.data() + at, true};
    }

    template <class, class>
    friend class u_batch_inserter;

    Vector m_items;
};

// Values V kept in the order of their keys K.
template <class K, class V, class Less = u_set_less<K, V>, class Vector = u_vector<V>>
class u_set : public u_sorted<V, Less, Vector> {
public:
    // Inserts `value` at the place of `key` unless a value with that key is
    // there; the result is as for u_sorted::insert.
    [[nodiscard]] pair<V*, bool> insert(const K& key, const V& value) { return this->insert_keyed(key, value); }
};

template <class K, class V, class Less = less<K>, class Vector = u_vector<pair<K, V>>>
class u_map {
public:
    using value_type = pair<K, V>;

    u32 size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    value_type* begin() { return m_items.begin(); }
    value_type* end() { return m_items.end(); }
    const value_type* begin() const { return m_items.begin(); }
    const value_type* end() const { return m_items.end(); }
    value_type& operator[](u32 index) { return m_items[index]; }
    const value_type& operator[](u32 index) const { return m_items[index]; }

    u32 lower_bound(const K& key) const
    {
        return lower_bound_index(m_items.data(), size(),
                                 [&](const value_type& item) { return Less{}(item.first, key); });
    }

    // The entry of `key`, or end().
    value_type* find(const K& key)
    {
        const u32 at = lower_bound(key);
        return holds_at(at, key) ? m_items.data() + at : end();
    }
    const value_type* find(const K& key) const { return const_cast<u_map*>(this)->find(key); }

    // The value of `key`, inserting a value-initialised one (zero for
    // numbers) at the sorted place when the key is absent.
    V& get(const K& key)
    {
        const u32 at = lower_bound(key);
        if (holds_at(at, key))
            return m_items[at].second;
        if (m_items.insert(at, value_type{key, V()}))
            return m_items[at].second;
        return refused_value();
    }

    // Removes the entry of `key`; false when there is none.
    bool erase(const K& key)
    {
        const u32 at = lower_bound(key);
        if (!holds_at(at, key))
            return false;
        m_items.erase(at);
        return true;
    }

    void clear(bool free = false) { m_items.clear(free); }
    void release() { m_items.release(); }

private:
    bool holds_at(u32 at, const K& key) const
    {
        return at != size() && !Less{}(key, m_items[at].first);
    }

    // A map that cannot take another key skips the insert like every other
    // container; get still owes its caller a value to write, so it gets a
    // fresh per-thread scratch value that no lookup will ever see.
    static V& refused_value()
    {
        thread_local V scratch;
        scratch = V();
        return scratch;
    }

    template <class, class>
    friend class u_batch_inserter;

    Vector m_items;
};

// Collects entries, then merges them into a sorted map or set in one pass:
// one sort of the batch and one allocation instead of an insert (and a tail
// move) per entry.
//
// commit<1> keeps one entry per key: equal keys within the batch collapse to
// one (which one is not defined: the sort is not stable) and a batch entry
// replaces the target's entry of the same key. commit<0> keeps everything,
// the target's entry before the batch's among equal keys.
//
// A merge whose size (target + batch) would pass the target's limit is
// refused: commit returns false, the target is unchanged and the batch keeps
// its (now sorted) entries, so the caller may commit it elsewhere or drop it
// with clear(). On success the batch is empty.
template <class Compare, class Vector>
class u_batch_inserter {
public:
    using value_type = typename Vector::value_type;

    [[nodiscard]] bool push_back(const value_type& value) { return m_batch.push_back(value); }
    [[nodiscard]] bool push_back(value_type&& value) { return m_batch.push_back(std::move(value)); }
    // Room for `count` entries in all, so that a large batch grows once (a
    // hint, as for u_vector).
    bool reserve(u32 count) { return m_batch.reserve(count); }
    u32 size() const { return m_batch.size(); }
    bool empty() const { return m_batch.empty(); }
    void clear() { m_batch.release(); }
    // The collected entries, in the order pushed until a commit sorts them.
    value_type* begin() { return m_batch.begin(); }
    value_type* end() { return m_batch.end(); }
    // Drops one collected entry, keeping the order of the others.
    void erase(u32 index) { m_batch.erase(index); }

    template <int Unique, class Sorted>
    [[nodiscard]] bool commit(Sorted& target)
    {
        static_assert(std::is_same_v<decltype(target.m_items), Vector>,
                      "the batch and the target must use the same array type");
        if (m_batch.empty())
            return true;
        _shell_sort(m_batch.data(), m_batch.size(), Compare{});
        if (Unique)
            collapse_equal_runs();
        Vector& items = target.m_items;
        if (items.empty()) {
            items = std::move(m_batch);
            return true;
        }
        const u64 total = u64(items.size()) + m_batch.size();
        Vector merged;
        if (total > Vector::max_count || !merged.reserve(u32(total)))
            return false;
        merge<Unique>(items, merged);
        items = std::move(merged);
        m_batch.release();
        return true;
    }

private:
    // Keeps the first entry of every run of equal entries in the sorted batch.
    void collapse_equal_runs()
    {
        u32 kept = 1;
        for (u32 i = 1; i < m_batch.size(); ++i) {
            if (!Compare{}(m_batch[kept - 1], m_batch[i]))
                continue;
            if (kept != i)
                m_batch[kept] = std::move(m_batch[i]);
            ++kept;
        }
        m_batch.truncate(kept);
    }

    // `merged` has room for every entry of both, so no append can fail.
    template <int Unique>
    void merge(Vector& items, Vector& merged)
    {
        const Compare less{};
        auto append = [&merged](value_type&& value) { (void)merged.push_back(std::move(value)); };
        u32 i = 0;
        u32 j = 0;
        while (i < items.size() && j < m_batch.size()) {
            if (less(items[i], m_batch[j])) {
                append(std::move(items[i++]));
            } else if (less(m_batch[j], items[i])) {
                append(std::move(m_batch[j++]));
            } else if (Unique) {
                ++i;
                append(std::move(m_batch[j++]));
            } else {
                append(std::move(items[i++]));
                append(std::move(m_batch[j++]));
            }
        }
        for (; i < items.size(); ++i)
            append(std::move(items[i]));
        for (; j < m_batch.size(); ++j)
            append(std::move(m_batch[j]));
    }

    Vector m_batch;
};
