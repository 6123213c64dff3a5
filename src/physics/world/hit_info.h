#pragma once
// hit_info: one hit, from its sender to the object hit.
//
// Bullets, explosions, melee, thrown objects, collisions, script actions and
// hits received from the network all travel as this record: the sender
// fills it and hands it to uobject::ph_hit (queued for the game thread) or
// straight to the object's virtual hit; the health code lowers its power
// and sets its flags in place.
//
// The record is copied by value wherever it is queued; its only reference,
// the initiator, is weak, so a queued hit never keeps its initiator alive.

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class uobject;

// The hit type of a hit record, an index into the game's hit type table.
using ehit_type = u32;

struct hit_info {
    // Hit flags read by the object model; senders and the network use more.
    enum flag : u16 {
        no_parent = 0x0002,     // not passed on to the parent
        scripted = 0x0004,      // made by a script action: no hit mark
        forced = 0x0008,        // counts below the power floor; network hits
        final_hit = 0x0010,     // delivered by the network as the killing hit
        cancelled = 0x0020,     // no damage; hit returns false
        explosion = 0x0040,     // an explosion's hit
        no_hitmark = 0x0080,
        uncapped = 0x0100,      // not capped by the low health border
    };
    // The hit type of collisions, and the one scaled by wound power and
    // passed on to the parent.
    static constexpr ehit_type type_collision = 2;
    static constexpr ehit_type type_bullet = 5;

    gtl::weak_ptr<uobject> initiator;
    _vec3<float> point = {0, 0, 0};
    float power = 0;
    float impulse = 0;
    _vec3<float> explosion_center = {0, 0, 0};
    u16 bone = 0xFFFF;
    // Unit vectors packed by compression::compress::normal.
    u16 direction = 0;
    u16 second_direction = 0;
    // A bullet's element of a soft body's model (its low 16 bits), else 0.
    u16 second_element = 0;
    // Hundredths of a metre.
    u16 explosion_radius = 0;
    u16 material = 0xFFFF;
    ehit_type type = 0;
    // The damage scale, value x 65,535 (monsters scale a hit's power by
    // it); a sender that sets none deals the whole power.
    u16 fraction = 65535;
    u16 flags = 0;
    u32 weapon_class = 0xFFFFFFFF;

    bool has(u16 flag) const { return (flags & flag) != 0; }
};
