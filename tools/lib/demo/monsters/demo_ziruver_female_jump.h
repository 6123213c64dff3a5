#pragma once
// The yard's ziruver female (level/demo/demo_harpy.h) leaves her wall cover
// when the player hits her: the player stands before her face, toward the
// next cover along it, and hits her once; her scripted task goes for him
// (scr_ziruver_2_enemy), her cover search picks a cover and she jumps to
// it over the jump links (cover_files::yard_jump_covers on). The cover she
// reached and the jump action she set out with are what is told; a jump
// counts once she stands on its cover, away from where the step found her
// (her brain holds the target cover from the jump's first step on, and
// keeps it when the move fails). A female who left her first cover before
// this step (her wander runs while the yard's other demos play) is watched
// from where she is.
//
// Tools code: the game thread of a running engine, before the ultrasound
// demo (demo_ziruver_female_shot.h).

#include <string>

#include "core/types.h"

namespace vfx {

struct demo_female_jump {
    // Empty when she jumped; else what was missing.
    std::string missing;
    u16 from = 0xFFFF, to = 0xFFFF;
    std::string action;
};

demo_female_jump demo_ziruver_female_jump(void (*frame)(), int frame_limit);
// "demo_combat: the ziruver female jumped to cover N (c2c_...)" (and
// true), or a line saying what she did not.
bool print_demo_female_jump(const demo_female_jump& jump);

} // namespace vfx
