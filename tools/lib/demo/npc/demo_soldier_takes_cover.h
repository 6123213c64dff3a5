#pragma once
// Soldier B takes cover at the row of crates: after its open combat it
// stands south of the row facing the player north of it, far apart; the
// player's rifle hits it once (a tenth of its health) and its brain takes
// the player as its enemy again; it is held facing him until its sight has
// placed him (its memory held where it last saw him), and the step allows
// its brain covers (its cover flag, as a level script's settings would) for
// the fight. Frames run while its combat check turns it to cover combat,
// whose script's search part asks the threaded cover search for a cover
// (game/npc/human/human_brain_cover.cpp) and commits it; then the soldier
// is to run to it, enter it and fire from it. Done once its cover task
// holds the cover with the soldier in it (within half a metre) and its
// rifle began a burst there, or at the frame limit once at least 30 s of
// game time have passed (a cover search that failed earlier keeps the brain
// from cover combat for 10 s). Then the flag is put
// back and the cover let go. Bullets fly through the player meanwhile.
// The soldier runs there at its class record's danger run speed (its brain
// is in danger once hit); it walks nowhere else in a fight.
//
// Tools code: the game thread of a running engine whose level has loaded.

#include <string>

#include "core/types.h"

namespace vfx {

// Where the step stands the two (x, y, z metres): the soldier 20 m south
// of the row's west end, the player 8 m north of it, beyond the distance
// (the soldier's "common_max_dist", 25 m) within which it would fight in
// the open.
inline constexpr float demo_take_cover_soldier[3] = {-5, 0, -13};
inline constexpr float demo_take_cover_player[3] = {-3, 0, 16};

struct demo_take_cover {
    // Empty when the soldier, its brain, its rifle and the player are there.
    std::string missing;
    bool hit = false;
    // The cover the cover combat task's search part committed (0xFFFF:
    // none).
    u16 committed = 0xFFFF;
    // The cover the cover task held with the soldier in it (0xFFFF: none),
    // how far from it the soldier stood, and the bursts fired from it.
    u16 cover = 0xFFFF;
    float off = -1;
    u32 bursts = 0;
    // For a fight that did not come: the frames the cover combat task was
    // current, the brain's mental state, the task current at the end, and
    // whether the combat check chose covers then.
    u32 cover_combat_frames = 0;
    u32 mental_state = 0;
    // How far the soldier stood from where its brain placed its enemy and
    // from the player himself at the end (m).
    float to_enemy_pos = -1, to_player = -1;
    // The frames the soldier was held facing the player before its sight
    // placed him (the step's bound when it never did).
    int look_frames = 0;
    std::string task_at_end;
    bool combat_cover = false;
};

demo_take_cover demo_soldier_b_takes_cover(void (*frame)(), int frame_limit);
// "demo_combat: demo_soldier_b took cover <index> and fired from it" (and
// true); else what it did instead: short of the fire, "... whose search part
// committed cover <index>, but did not fire from it ...".
bool print_demo_take_cover(const demo_take_cover& run);

} // namespace vfx
