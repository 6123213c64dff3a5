#pragma once
// What the script particle actions give the object they act on
// (uobject::vs_play_particles and its kin): the effect and its placement
// switches, the attach point of the extended action, and the modifier
// action's target and names.

#include "core/math/matrix.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class uobject;

namespace vs {

class block;

class iaction_play_particles {
public:
    // Bits of `flags`.
    static constexpr u8 flag_free = 1u << 0;
    static constexpr u8 flag_local = 1u << 1;
    static constexpr u8 flag_position_only = 1u << 2;
    static constexpr u8 flag_keep = 1u << 3;

    virtual ~iaction_play_particles() = default;
    // The block that holds the action (its saved reference), or null.
    virtual const block* action_block() const { return nullptr; }

    // Played at an attach point as a free effect, not as the object's own.
    bool free() const { return (flags & flag_free) != 0; }
    bool local() const { return (flags & flag_local) != 0; }
    bool position_only() const { return (flags & flag_position_only) != 0; }
    // A stop lets the particles already emitted live on.
    bool keep() const { return (flags & flag_keep) != 0; }

    str_shared particles;
    u8 flags = 0;
};

class iaction_play_particles_ex {
public:
    virtual ~iaction_play_particles_ex() = default;

    str_shared attp;
    matrix_43T offset = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    // The effect is lifted to the world height force_y_val (the action
    // folds that into `offset` before it plays).
    bool force_y = false;
    float force_y_val = 0;
};

class iaction_play_particle_modifier {
public:
    virtual ~iaction_play_particle_modifier() = default;
    // The object the modifier is anchored at; may be empty.
    virtual gtl::weak_ptr<uobject> source_entity() const = 0;

    str_shared modifier;
    // The locator of the anchor the effect is handed with the modifier.
    str_shared name;
};

} // namespace vs
