#pragma once
// This room holds the ziruver, a pack monster that bites, leaps and is
// thrown into crits by hard hits:
//
//   - ziruver (here): the body, a monster that dies by its own condition,
//     keeps the damage deltas of its hits and lets its brain hear its
//     animation events and signals (its hits reach the brain
//     through the body's hit);
//   - ziruver_brain_unit: the monster brain with the crits (the jump crit
//     inside the "jump_crit_on" window), the alternation of its two melee
//     attacks, the short hold-aloof after an AI-map clamp and the
//     aggressor's hand-over;
//   - ziruver_scripted_task and ziruver_overpower_task: its default task
//     and the task that runs being overpowered and the crits;
//   - ziruver_group_brain_unit: the pack, one aggressor at a time.
//
// The body is made by class id ("ZIRUVER"); its _construct gives it its
// brain. Its level data draws one random number for the animation
// parameter "mode" (1 or 0), drawn also when the skeleton has no "mode":
// the order of the draws is the level's behaviour.
//
// Threads: the thread that updates the body, as for the monster.

#include "game/monsters/monster.h"

class ziruver : public monster {
public:
    ziruver* dcast_ziruver() override { return this; }
    iconstructable* _construct() override;
    bool play_die_condition() const override { return true; }
    bool use_dhp_deltas() const override { return true; }
    // How far from the AI map a dying ziruver may lie (m; a body's is 0.1).
    float check_ai_map_dist_dying() const { return 0.35f; }

    // The body's signals reach the brain too (its time tags already do,
    // through the monster).
    void on_signal(const str_shared& signal) override;
    // The body's death, then its pack hears of it.
    bool die(const hit_info& h) override;
    void load_dynamic(u_archive& in, u16 version) override;

    // The draw's answer for "mode": 1 when bit 16 of the generator's new
    // state (bit 0 of the draw) is clear.
    static float mode_of_draw(u32 draw) { return (draw & 1u) == 0 ? 1.0f : 0.0f; }
};
