#pragma once
// This room, ai/memory/, holds what a brain remembers and what its squad
// shares: the brain's memory (base_memory_manager) with its six
// sub-managers, the squad (brain_unit_group, brain_unit_group.h) with its
// member table, and the level's storage of squads (ai/brain_group_storage.h).
//
// A complete memory has six sub-managers: visual, sound, hit, enemy, threat
// and object. The visual one holds its two blocks of vision parameters (the
// body's own and the one the perception reads each update), its state value
// and the objects it remembers as interests; the enemy one the selected
// enemy; the threat one the threat's mental state. What the others remember
// comes with the AI's perception work. A brain's memory counts as present
// only while all six exist: construct(owner) makes them, destroy() takes
// them away (a brain leaving its squad), and every operation that needs the
// memory asks complete() first.
//
// Threads: the game thread that updates the body; the brain's memory job
// (ai/brain/base_brain_unit.h) reads it on a task-pool thread while the
// game thread leaves it alone (the brain waits for the job before it
// changes or destroys the memory); no lock.

#include <memory>

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class uobject;

// The vision parameters, in the order the player's record keeps them:
// ranges, field of view, luminosity factors, thresholds, the minimum update
// time and the survival-mode thresholds (26 words), with the player's
// defaults (the player's class record is read into the same block). The
// values the record never carries keep their places and defaults.
struct visual_memory_params {
    float range = 70;
    float bwd_range = 10;
    float fov = 2.0943952f;
    float fixed_a[3] = {0.8f, 1.0f, 1.0f};
    u32 fixed_b = 5;
    float decrease_value = 0.1f;
    float luminocity_factor = 0;
    float velocity_fac = 0.5f;
    float fixed_c = 0.5f;
    float luminocity_fac = 0.25f;
    float min_lum_threshold = 0;
    float min_threshold = 0.1f;
    u32 min_update_time = 0;
    u32 fixed_d[2] = {4, 1};
    float lum_min_distance = 0.1f;
    float threat_threshold = 5;
    float light_alert_threshold = 20;
    float vis_threshold = 100;
    float surv_lum_min_distance = 0.1f;
    float surv_threat_threshold = 5;
    float surv_light_alert_threshold = 20;
    float surv_vis_threshold = 100;
    u32 fixed_e = 0;
};
static_assert(sizeof(visual_memory_params) == 26 * 4, "the 26 vision words");

class visual_memory_manager {
public:
    visual_memory_params params[2];
    // Reset when the parameters change, so that the next update starts over.
    u32 state = 0;
    // The objects the brain looks at as interests.
    u_vector<gtl::weak_ptr<uobject>> interests;
    // Updates asked for by the brain's frame (try_update); the perception
    // that answers them comes with the AI's perception work.
    u32 update_requests = 0;

    // A template so that this header needs no complete uobject: the callers
    // instantiate it.
    template <class Object = uobject>
    bool find_interest(const Object* object) const
    {
        for (const gtl::weak_ptr<uobject>& interest : interests)
            if (object && interest.get() == object)
                return true;
        return false;
    }
    // Asks for a vision update when one is due.
    void try_update() { ++update_requests; }
    void clear() { interests.clear(); }
};

class sound_memory_manager {
public:
    void clear() {}
};

class hit_memory_manager {
public:
    void clear() {}
};

class enemy_memory_manager {
public:
    // The enemy the memory chose; empty for none.
    gtl::weak_ptr<uobject> selected;
    // The brain has had an enemy since its last free state.
    u8 had_enemy = 0;
    void force_free_state();
};

class threat_memory_manager {
public:
    // The mental state the threats call for (an emental_state value).
    u8 mental_state = 0;
    void force_free_state() { mental_state = 0; }
};

class object_memory_manager {
public:
};

class base_memory_manager {
public:
    enum part : u8 { visual_part, sound_part, hit_part, enemy_part, threat_part, object_part, part_count };
    static constexpr u8 all_parts = (1u << part_count) - 1;

    // Made with all six parts (the brain constructs it for its body when
    // it joins its squad, destroys it when it leaves).
    base_memory_manager() = default;
    // All six parts, for `owner`.
    void construct(uobject* owner);
    // No part left: the memory is absent until the next construct.
    void destroy();
    // Without the part (a brain built short of it).
    void drop(part which);
    bool has(part which) const { return (m_parts & (1u << which)) != 0; }
    bool complete() const { return m_parts == all_parts; }
    uobject* owner() const { return m_owner; }

    visual_memory_manager* visual() { return has(visual_part) ? &m_visual : nullptr; }
    sound_memory_manager* sound() { return has(sound_part) ? &m_sound : nullptr; }
    hit_memory_manager* hit() { return has(hit_part) ? &m_hit : nullptr; }
    enemy_memory_manager* enemy() { return has(enemy_part) ? &m_enemy : nullptr; }
    threat_memory_manager* threat() { return has(threat_part) ? &m_threat : nullptr; }
    object_memory_manager* object() { return has(object_part) ? &m_object : nullptr; }

    // The memory's own answer to a change of mental state (the vision
    // parameters follow it with the perception work).
    void on_mental_state_change(u8 state) { m_mental_state = state; }
    u8 mental_state() const { return m_mental_state; }

private:
    visual_memory_manager m_visual;
    sound_memory_manager m_sound;
    hit_memory_manager m_hit;
    enemy_memory_manager m_enemy;
    threat_memory_manager m_threat;
    object_memory_manager m_object;
    uobject* m_owner = nullptr;
    u8 m_parts = all_parts;
    u8 m_mental_state = 0;
};
