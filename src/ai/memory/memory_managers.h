#pragma once
// The memory of a brain, as far as the player's brain unit needs it: the
// six sub-managers a complete memory has (visual, sound, hit, enemy, item,
// danger), of which only the visual one holds anything yet: its two blocks
// of vision parameters (the body's own and the one the perception reads
// each update), its state value, and the objects it remembers as interests.
// What the other five remember comes with the AI's perception work; a brain
// counts as complete only when all six are present.
//
// Threads: the game thread that updates the body; no lock.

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

    // A template so that this layer needs no complete uobject: the callers
    // above it instantiate it.
    template <class Object = uobject>
    bool find_interest(const Object* object) const
    {
        for (const gtl::weak_ptr<uobject>& interest : interests)
            if (object && interest.get() == object)
                return true;
        return false;
    }
};

class base_memory_manager {
public:
    enum part : u8 { visual_part, sound_part, hit_part, enemy_part, item_part, danger_part, part_count };

    // The visual manager made with the memory; the other parts marked.
    base_memory_manager();
    // Without the part (a brain built short of it).
    void drop(part which);
    bool has(part which) const { return (m_parts & (1u << which)) != 0; }
    bool complete() const { return m_parts == (1u << part_count) - 1; }
    visual_memory_manager* visual() { return has(visual_part) ? &m_visual : nullptr; }

private:
    visual_memory_manager m_visual;
    u8 m_parts = 0;
};
