#pragma once
// ziruver_female: the monster as far as the player's hits ask of it. Its
// special attack, when it lands on the player, slows the player's movement
// for a while (a script movement with a duration and a way back). Its own
// behaviour (its attacks, motions and brain) is not here yet: what starts
// the special attack sets `special` before the hit it deals, so nothing
// but a test makes one so far; placed in a level it stands.
//
// Game thread, like the hits.

#include "core/types.h"
#include "game/monsters/monster.h"

class cplayer;
struct hit_info;

class ziruver_female : public monster {
public:
    ziruver_female* dcast_ziruver_female() override { return this; }
    // A dynamite leaving it goes on with its own throw handling.
    bool can_throw_weapon() const override { return true; }

    // The slowing of a landed special attack: the factor the player's
    // speed goes to over `blend_ms`, held for `duration_ms`, then back over
    // `reset_blend_ms`.
    struct special_attack {
        bool landing = false;
        float factor = 1;
        u32 blend_ms = 0;
        u32 duration_ms = 0;
        u32 reset_blend_ms = 0;
    };
    special_attack special;

    // A hit of this monster reached the player: a landing special attack
    // slows the player and is spent; any other hit changes nothing.
    void on_hit_player(cplayer* player, const hit_info& h);
};
