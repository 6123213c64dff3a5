#pragma once
// The records a brain keeps of what it remembers (memory_space),
// initiator_info (who last caused danger to the brain) and the AI's option
// list (option_holder).
//
// object_data: one remembered object or point: where the brain believes it
// is (feel), where it really was when perceived (real), its place on the
// navigation mesh (valid only while it stood at its perceived place; while
// the motion kind is 1 the place's x and y hold the motion's start and end
// times), the motion kind, the life state, the region, the object (empty
// for a point) and its first, level and valid times. memory_object adds the
// squad masks (one bit per member: who perceived it, who knows it) and the
// three sense flags; memory_info is the merged view with the same fields.
// The per-sense records add their masks: visible_object, sound_object,
// hit_object. objects<T, 32> is one sense list: 32 records, a 16-bit count
// and its spin lock.
//
// Threads: object_data, memory_object and memory_info as their holder's.
// An objects<T> list lives in the squad's storage and is shared by its
// members' memory jobs: its records and count are read and written only
// under its `lock`. initiator_info's fields are written and read under its
// lock (compare-and-swap 0 to -1, released by storing 0), since hits reach
// a brain from the threads that report them.

#include <atomic>

#include "animation/skeleton/ground_pos.h"
#include "core/math/constants.h"
#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "core/types.h"
#include "objects/base/ai_engine.h"

class uobject;
class u_archive;

namespace memory_space {

// The invalid position (v3f_invalid) has all three components NaN.
inline bool is_invalid(const _vec3<float>& p)
{
    return p.x != p.x && p.y != p.y && p.z != p.z;
}

struct object_data {
    enum motion : u8 { at_feel = 0, moving = 1, at_real = 2 };
    enum life : u8 { alive = 1, dead = 2, undetermined = 0xFF };

    _vec3<float> feel_pos = v3f_invalid;
    _vec3<float> real_pos = v3f_invalid;
    ground::pos ground = ground::pos::invalid();
    u8 motion_kind = at_feel;
    u8 life_state = undetermined;
    u16 region = 0xFFFF;
    gtl::weak_ptr<uobject> object;
    u32 first_time = 0, level_time = 0, valid_time = 0;

    // The current perceived position: kind 2 the real one, 0 the felt one,
    // 1 from the felt to the real one by the elapsed part of the motion's
    // times (the fraction clamped to [0, 1]).
    _vec3<float> position_at(u32 now) const;

    // How the senses fill a record (the object's current place snaps the
    // real position within 0.5 m per axis or as the object's similar_pos
    // says). True when the object died since it was last perceived alive
    // (the first time restarts; the caller resets its masks).
    bool fill(const gtl::weak_ptr<uobject>& obj, const _vec3<float>* real, const _vec3<float>& feel,
              u32 motion_time, u32 now);

    // Active data: "feel", "real", "ground0".."ground2", "obj_reg",
    // "obj_alive", "obj" (entity id), "first_time", "level_time",
    // "valid_time" (saved times). The motion kind is not saved.
    void save_active(u_archive& out, u32 now) const;
    void load_active(u_archive& in, u32 now);
};

struct memory_object : object_data {
    u32 owner_mask = 0;
    u32 squad_mask = 0;
    bool visual = false, sound = false, hit = false;

    bool remembered() const { return visual || sound || hit; }
    // object_data, then "owner_mask", "squad_mask", "visual_info",
    // "sound_info", "hit_info".
    void save_active(u_archive& out, u32 now) const;
    void load_active(u_archive& in, u32 now);
};

// The merged view: exactly a memory_object. The default's first and valid
// times are 0 (level time 0 marks it empty).
struct memory_info : memory_object {};

struct visible_data {
    u32 los_mask = 0;
    u32 visible_mask = 0;
    u32 strictly_visible_mask = 0;
};
struct visible_object : memory_object, visible_data {};

struct sound_data {
    str_shared name;
    u8 type = 0;
    u32 disturb_mask = 0, light_alert_mask = 0, alert_mask = 0, danger_mask = 0;
};
struct sound_object : memory_object, sound_data {};

struct hit_object : memory_object {};

// One sense list of a squad: at most Capacity records, one per object.
template <class T, u32 Capacity = 32>
struct objects {
    static constexpr u32 capacity = Capacity;
    mutable threading::spin_lock lock;
    T records[Capacity];
    u16 count = 0;

    T* begin() { return records; }
    T* end() { return records + count; }
    const T* begin() const { return records; }
    const T* end() const { return records + count; }
};

// The copy of a record's memory_object fields into an info (the merge step
// of a per-object query).
inline void copy_record(memory_info& to, const memory_object& from)
{
    static_cast<memory_object&>(to) = from;
}

} // namespace memory_space

struct initiator_info {
    static constexpr float none = 3.4028235e38f;

    // Holds the lock for the scope.
    class lock_scope {
    public:
        explicit lock_scope(const initiator_info& info) : m_info(info)
        {
            s32 expected = 0;
            while (!m_info.lock.compare_exchange_weak(expected, -1, std::memory_order_acquire))
                expected = 0;
        }
        ~lock_scope() { m_info.lock.store(0, std::memory_order_release); }

    private:
        const initiator_info& m_info;
    };

    // Save game, under the lock: "obj" (the entity id, 0xFFFF for none; an
    // entity that no longer exists loads as none), "feel_pos", "real_pos"
    // and "time" (saved as its age, as the records' times are). The ghost
    // time is not saved: a load leaves it none.
    void load(u_archive& in, u16 version);
    void save(u_archive& out) const;

    mutable std::atomic<s32> lock{0};
    gtl::weak_ptr<uobject> object;
    _vec3<float> position = v3f_invalid;
    _vec3<float> source_position = {none, none, none};
    u32 time = 0;
    u32 ghost_time = 0xFFFFFFFF;
};

// The process-wide list of the AI's options (the navigation service's
// option values, uai::option_ids with a float each, one pair an id).
// options() makes it empty on first use (a thread-safe one-time
// initialisation) and it lives until the process ends.
//
// Threads: set on the game thread (the console's AI mask commands through
// the navigation service), read there; no lock.
struct option_holder {
    struct value {
        uai::option_ids id;
        float amount;
    };
    u_vector<value> values;

    // Replaces the id's value or adds the pair; false when the list cannot
    // grow.
    bool set(uai::option_ids id, float amount);
    // The id's value; null when it has none.
    const float* find(uai::option_ids id) const;
};

option_holder& options();
