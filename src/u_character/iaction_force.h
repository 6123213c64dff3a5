#pragma once
// vs::iaction_force and vs::iaction_attraction: what the script force and
// attraction actions give the entity they act on (centity::vs_pforce_add,
// centity::vs_attraction_add). The owning blocks persist these fields in
// their level data after the editor position (load_fields, save_fields);
// the physics world's command queue reads the attraction's parameters.
//
// Level data of the force: "min_amount", "max_amount",
// "max_influence_dst" fp32, "bone" stringz, "dir" vec3f, "flags0" bool8.
// Of the attraction: "min_distance", "max_distance", "min_power",
// "max_power", "near_power", "far_power", "start_time", "finish_time",
// "start_modif", "finish_modif", "early_modif", "later_modif" fp32, then
// "satellite_bone" stringz. Damaged data keeps the record as it was; the
// caller names the script in the one "!G" line.
//
// Threads: the game thread, which runs the owning graph.

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class u_archive;
class uobject;

namespace vs {

class block;

class iaction_force {
public:
    // Bits of flags0: a constant force (else one step), given in the
    // target's own frame, as an impulse.
    static constexpr u8 constant = 1u << 0;
    static constexpr u8 local = 1u << 1;
    static constexpr u8 impulse = 1u << 2;

    virtual ~iaction_force() = default;
    // The block that holds the action (its saved reference), or null.
    virtual const block* action_block() const { return nullptr; }

    // False (the record unchanged) when the data is damaged.
    bool load_fields(u_archive& in);
    void save_fields(u_archive& out) const;

    float min_amount = 0;
    float max_amount = 0;
    // Distance from the camera at which the force fades to nothing.
    float max_influence_dst = 50;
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

    // False (the record unchanged) when the data is damaged.
    bool load_fields(u_archive& in);
    void save_fields(u_archive& out) const;

    float min_distance = 0, max_distance = 0;
    float min_power = 0, max_power = 0, near_power = 0, far_power = 0;
    // Seconds since the attraction began.
    float start_time = 0, finish_time = 0;
    float start_modif = 1, finish_modif = 1, early_modif = 1, later_modif = 1;
    str_shared satellite_bone;
};

} // namespace vs
