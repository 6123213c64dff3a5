#pragma once
// ziruver_female: the monster that fights through small action tasks
// (melee, roar, range attack, lookout, wait; game/monsters/ziruver/
// ziruver_female_actions.h), each enabled by a bit of `action_enable`
// and cooling down after its repetitions until its `cooldown_end`. Its
// class record keeps each action's distance window, cooldown and
// repetition bounds. Its special attack, when it lands on the player,
// slows the player's movement for a while (a script movement with a
// duration and a way back): what starts the special attack sets `special`
// before the hit it deals.
//
// Game thread, like the hits.

#include "core/types.h"
#include "game/monsters/monster.h"

class cplayer;
struct hit_info;

class ziruver_female : public monster {
public:
    // The actions by index: the turn (its brain's own), then the tasks'.
    enum action : u32 { act_turn, act_melee, act_roar, act_range, act_lookout, act_wait, action_count };
    // Bit 7 of action_enable lets heavy damage interrupt an action.
    static constexpr u8 heavy_damage_bit = 0x80;

    // One action's bounds: the enemy's distance (m, both ends inclusive),
    // the cooldown drawn after its repetitions (ms) and the repetitions
    // drawn when it starts. A maximum not above the minimum draws the
    // minimum.
    struct action_params_t {
        float dist_min = 0, dist_max = 0;
        u32 cooldown_min = 0, cooldown_max = 0;
        s32 count_min = 1, count_max = 1;
    };

    // The monster's record, then one section per action ("turn" ..
    // "wait"), then the melee's head-dot window (exclusive).
    struct static_params : monster::static_params {
        static constexpr const char* sections[action_count] = {"turn", "melee", "roar", "range", "lookout", "wait"};
        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;

        action_params_t actions[action_count];
        float melee_dot_min = 0, melee_dot_max = 0;
    };

    // Bit n enables action n: every action on; heavy damage interrupts
    // none until a level script sets bit 7.
    u8 action_enable = 0x3F;
    // Engine ms from which each action may start again.
    u32 cooldown_end[action_count] = {};

    ziruver_female* dcast_ziruver_female() override { return this; }
    iconstructable* _construct() override;
    const static_params& female_params() const;
    // The enemy's yaw (degrees) and the height above the ground, as the
    // animation parameters "enemy_yaw" and "dist"; nothing without the
    // body's animation runner or the parameter.
    void enemy_yaw_param_value(float yaw);
    void dist_param_value(float height);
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
