#pragma once
// The records of four small type tables the game loads at start-up
// (types_load.h): sound types ("sound_type"), which AI hearing gives to
// sound events; hit types ("ehit_type"), which damage carries; and the
// navigation shapes: inner shapes with a radius ("inner_shape_type") and
// shapes naming an inner shape by its position in the id-sorted inner
// table ("shape_type").
//
// Each reads the head (user_data_rec) and then its fields in the order
// listed; save writes the same fields in the same order. A record whose
// data ends early keeps its defaults (record_defaults.h).

#include "vEdiroz/types/user_data_rec.h"

struct sound_type_rec : user_data_rec {
    // Ranges below this are raised to it on loading.
    static constexpr float min_range = 0.001f;

    // Metres over which a sound of this type counts ("range", fp32).
    float range = min_range;
    // Handed on by a hearing NPC to its AI with every heard sound
    // ("feel2real", u32).
    u32 feel2real = 0;
    // The event type handed on with the sound ("type", one byte widened).
    u32 type = 0;

    void load(u_archive& in);
    void save(u_archive& out) const;
};

struct hit_type_rec : user_data_rec {
    // Hits of this type draw blood ("blood", bool: any non-zero byte).
    bool blood = false;

    void load(u_archive& in);
    void save(u_archive& out) const;
};

struct inner_shape_type_rec : user_data_rec {
    // Radius of the navigation agent shape in metres, as stored.
    float radius = 0;

    void load(u_archive& in);
    void save(u_archive& out) const;
};

struct shape_type_rec : user_data_rec {
    // Position of an inner shape type in its id-sorted table.
    u32 inner_type = 0;

    void load(u_archive& in);
    void save(u_archive& out) const;
};
