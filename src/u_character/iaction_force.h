#pragma once
// vs::iaction_force and vs::iaction_attraction: what the script force and
// attraction actions give the entity they act on (centity::vs_pforce_add,
// centity::vs_attraction_add). The blocks load these fields; the physics
// world's command queue reads the attraction's parameters.

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class uobject;

namespace vs {

class block;

class iaction_force {
public:
    // Bits of flags0.
    static constexpr u8 constant = 1u << 0;
    static constexpr u8 flag_a = 1u << 1;
    static constexpr u8 flag_b = 1u << 2;

    virtual ~iaction_force() = default;
    // The block that holds the action (its saved reference), or null.
    virtual const block* action_block() const { return nullptr; }

    float min_amount = 0;
    float max_amount = 0;
    // Distance from the camera at which the force fades to nothing.
    float max_influence_dst = 0;
    str_shared bone;
    _vec3<float> dir = {0, 0, 0};
    u8 flags0 = 0;
};

class iaction_attraction {
public:
    virtual ~iaction_attraction() = default;
    // The block that holds the action (its saved reference), or null.
    virtual const block* action_block() const { return nullptr; }
    virtual u32 get_satellites_count() const = 0;
    // The satellite object; may be gone.
    virtual gtl::weak_ptr<uobject> get_satellite(u32 index) const = 0;

    float min_distance = 0, max_distance = 0;
    float min_power = 0, max_power = 0, near_power = 0, far_power = 0;
    // Seconds since the attraction began.
    float start_time = 0, finish_time = 0;
    float start_modif = 0, finish_modif = 0, early_modif = 0, later_modif = 0;
    str_shared satellite_bone;
};

} // namespace vs
