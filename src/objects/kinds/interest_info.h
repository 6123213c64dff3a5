#pragma once
// interest_info: what the AI look manager reads of an interest: how
// important it is (drawn once between the two bounds at load), its type,
// how long and how fast a look at it lasts, and from how far it draws looks.
//
// Its level data is read from the section "interest" and written without
// opening one: levels keep sections in place, where both are the same bytes.

#include "core/types.h"

class u_archive;

struct interest_info {
    u16 min_importance = 1;
    u16 max_importance = 2;
    u8 interest_type = 0;
    u16 duration = 0;
    // 0: the interest draws no look.
    u16 importance = 0;
    // The look speed: q x 0.999 / 255 + 0.001.
    u8 packed_speed = 0;
    // The distance at which it draws looks: d x 19.999 / 65,535 + 0.001 m.
    u16 packed_distance = 0;
    // When a look last took it (engine ms, 0 never). Several NPC brains
    // read and write it from their updates on the pool's workers, each
    // through std::atomic_ref (relaxed: a look time a frame old is as good).
    u32 last_used = 0;

    float distance() const { return float(packed_distance * 19.999 / 65535.0 + 0.001); }
    float speed() const { return float(packed_speed * 0.999 / 255.0 + 0.001); }
    bool visible() const { return importance != 0 && distance() > 0.1f; }

    // The importance is drawn from the game's random numbers.
    void load_dynamic(u_archive& in);
    void save_dynamic(u_archive& out) const;
};
