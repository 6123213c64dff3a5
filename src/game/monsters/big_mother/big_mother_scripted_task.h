#pragma once
// big_mother_scripted_task: the big mother's default task, the monster's
// task whose translation does not let her hold aloof from an enemy on
// the map: where the monster rules hold her off the map (88) for a chase
// or a face request, she chases (52) or closes to melee (56) instead,
// unless the player himself is off his map.
//
// Threads: the brain's thread. The player's brain is read only for its
// copy of the off-map precondition, a single word; his place comes from
// the brain's view.

#include "game/monsters/monster_scripted_task.h"

class big_mother_scripted_task : public monster_scripted_task {
public:
    // What the translation weighs besides the request.
    struct situation {
        ai::scripts monster_choice = ai::scr_none;
        bool live_enemy = false;
        bool player_off_map = false;
        bool too_close = false, too_far = false;
        // Squared metres from her to the player; none known: far.
        float player_dist2 = 3.4028235e38f;
        float melee_dist = 2.0f;
    };
    static ai::scripts answer(ai::scripts requested, const situation& now);

    const char* debug_info() const override { return "big_mother_scripted"; }
    ai::scripts trans_script(ai::scripts requested) const override;
};
