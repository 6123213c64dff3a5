#pragma once
// Candidate lists of a brain's enemy, threat and object memories: a key (an
// object, or a threat's object_data), the latest time a sense offered it and
// its memory_info. useful() prunes, evaluate() ranks (lower is better; the
// strictly lowest wins, the earlier record on ties, never a value at or above
// 3.4028235e38 nor NaN) and the timed form keeps its previous selection for
// inertia_time() unless it stops being useful or on_changing() lets the
// newcomer in, telling on_changed() once per change.
//
//   class enemies : public base_object_manager_timed<gtl::weak_ptr<uobject>, memory_space::uobject_eq> {...};
//   list.add(object, info, valid_time);   // the memory update offers
//   list.update(delta);                   // selection
//   memory_space::assign_mt(cached, list.selected());
//
// The selection is an index into the flat list; removals re-point it.
//
// Threads: a list belongs to one brain's memory and is changed only by its
// memory job and by its brain while no job runs; no lock.

#include <cmath>

#include "ai/memory/memory_records.h"
#include "core/containers/u_vector.h"
#include "core/types.h"
#include "vEdiroz/engine/cengine.h"

// The engine's current time in milliseconds (the lists' "now"); inline:
// every candidate's test and every brain's frame reads it.
inline u32 memory_now()
{
    return engine.timing().engine_time();
}
// The object's world position (the translation of its transform).
_vec3<float> memory_position(const uobject& object);

namespace memory_space {

// Keys are the same object when their weak references share their part.
struct uobject_eq {
    bool operator()(const gtl::weak_ptr<uobject>& a, const gtl::weak_ptr<uobject>& b) const
    {
        return a.has_part() && a == b;
    }
};

// Two threats are one when both have an object and it is the same, or, when
// either has none, when their real positions are within 0.001 m on each
// axis.
struct threat_comparer {
    bool operator()(const object_data& a, const object_data& b) const
    {
        if (a.object.has_part() && b.object.has_part())
            return a.object == b.object;
        return std::fabs(a.real_pos.x - b.real_pos.x) < 0.001f && std::fabs(a.real_pos.y - b.real_pos.y) < 0.001f &&
               std::fabs(a.real_pos.z - b.real_pos.z) < 0.001f;
    }
};

template <class Key>
struct object_record {
    Key key;
    u32 time = 0;
    memory_info info;
};

// The selected record's info into `out`, or the default info without one
// (first and valid time untouched).
template <class Record>
void assign_mt(memory_info& out, const Record* rec)
{
    if (rec) {
        out = rec->info;
        return;
    }
    const u32 first = out.first_time, valid = out.valid_time;
    out = memory_info{};
    out.first_time = first;
    out.valid_time = valid;
}

} // namespace memory_space

template <class Key, class Eq>
class base_object_manager {
public:
    using record = memory_space::object_record<Key>;
    static constexpr u32 none = 0xFFFFFFFF;
    static constexpr float worst = 3.4028235e38f;

    base_object_manager() { (void)m_records.reserve(100); }
    virtual ~base_object_manager() = default;

    virtual void update(unsigned delta)
    {
        (void)delta;
        select_best();
    }
    virtual bool useful(const Key& key, const memory_space::memory_info& info) const = 0;
    virtual float evaluate(const Key& key, const memory_space::memory_info& info) const = 0;
    virtual void update_data(Key& key, memory_space::memory_info& info) const = 0;

    // 1 when the candidate was useful (kept or refreshed), else 0.
    int add(const Key& key, const memory_space::memory_info& info, u32 time)
    {
        if (!useful(key, info))
            return 0;
        const u32 at = find(key);
        if (at == none) {
            (void)grown(m_records.push_back(record{key, time, info}), "memory candidates");
        } else if (m_records[at].time < time) {
            m_records[at].time = time;
            m_records[at].info = info;
        }
        return 1;
    }
    void make_selected(const Key& key, const memory_space::memory_info& info)
    {
        u32 at = find(key);
        if (at == none) {
            if (!grown(m_records.push_back(record{key, memory_now(), info}), "memory candidates"))
                return;
            at = m_records.size() - 1;
        }
        m_selected = at;
    }
    // Removes, keeping the order, every record should_remove() names.
    void clear()
    {
        for (u32 i = 0; i < m_records.size();) {
            record& r = m_records[i];
            if (!should_remove_record(r)) {
                ++i;
                continue;
            }
            if (m_selected == i)
                m_selected = none;
            else if (m_selected != none && m_selected > i)
                --m_selected;
            m_records.erase(i);
        }
    }

    const record* selected() const { return m_selected == none ? nullptr : &m_records[m_selected]; }
    u32 size() const { return m_records.size(); }
    const record& at(u32 i) const { return m_records[i]; }
    u32 find(const Key& key) const
    {
        for (u32 i = 0; i < m_records.size(); ++i)
            if (Eq()(m_records[i].key, key))
                return i;
        return none;
    }

protected:
    // The removal test of clear(); the base removes nothing.
    virtual bool should_remove_record(const record& r) const { return (void)r, false; }

    void select_best()
    {
        m_selected = none;
        float best = worst;
        for (u32 i = 0; i < m_records.size();) {
            record& r = m_records[i];
            if (!useful(r.key, r.info)) {
                m_records.erase_fast(i);
                continue;
            }
            update_data(r.key, r.info);
            const float v = evaluate(r.key, r.info);
            // NaN fails the comparison: never selected.
            if (best > v) {
                best = v;
                m_selected = i;
            }
            ++i;
        }
    }

    u_vector<record> m_records;
    u32 m_selected = none;
};

template <class Key, class Eq>
class base_object_manager_timed : public base_object_manager<Key, Eq> {
    using base = base_object_manager<Key, Eq>;

public:
    using typename base::record;

    void update(unsigned delta) override
    {
        (void)delta;
        const record* before = base::selected();
        const bool had = before != nullptr;
        Key previous_key = had ? before->key : Key();
        base::select_best();
        const record* best = base::selected();
        const u32 now = memory_now();
        if (best && had && !Eq()(best->key, previous_key)) {
            const u32 prev_at = base::find(previous_key);
            const bool prev_useful = prev_at != base::none &&
                                     this->useful(base::m_records[prev_at].key, base::m_records[prev_at].info);
            if (!prev_useful) {
                changed(&previous_key, best, now);
            } else if (now > last_change_time + inertia_time() &&
                       on_changing(best->key, previous_key, best->info, base::m_records[prev_at].info)) {
                changed(&previous_key, best, now);
            } else {
                base::m_selected = prev_at;
            }
        } else if (best && !had) {
            last_change_time = now;
            on_changed(nullptr, &best->key);
        } else if (!best && had) {
            on_changed(&previous_key, nullptr);
        }
        best = base::selected();
        if (best) {
            last_selection_time = now;
            last_best_key = best->key;
        }
    }

    virtual void on_changed(const Key* old_key, const Key* new_key) { (void)old_key, (void)new_key; }
    virtual bool on_changing(const Key& new_key, const Key& old_key, const memory_space::memory_info& new_info,
                             const memory_space::memory_info& old_info) const = 0;
    virtual unsigned inertia_time() const { return 2000; }
    virtual bool should_remove(const Key& key, u32 time, const memory_space::memory_info& info) const = 0;

    u32 last_selection_time = 0;
    u32 last_change_time = 0;
    Key last_best_key{};

protected:
    bool should_remove_record(const record& r) const override { return should_remove(r.key, r.time, r.info); }

private:
    void changed(const Key* previous, const record* best, u32 now)
    {
        last_change_time = now;
        on_changed(previous, &best->key);
    }
};
