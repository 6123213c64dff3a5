#pragma once
// action_play_patrol_path, "actions/play patrol path": the play-path block
// (movement_blocks.h) with the NPC state for the walk and three switches
// the NPC's patrol task reads: take the state from the start point when
// it is a patrol point ("state_from_first"), reach the first point
// precisely ("match_exact_goal"), strafe and fire at a near enemy while
// walking ("fire_while_move"). The turn on the spot at the end follows the
// exact-rotation flag of the block's own state, also when the rest of the
// state comes from the start point.
//
// Level data after the play-path block's: the state ("body_state" ...
// "approaching_accel", objects/kinds/patrol_point.h), then "flags0"
// (bool8: bit 0 state_from_first, 1 match_exact_goal, 2 fire_while_move;
// other bits ignored on load and written as 0). Damaged data keeps the
// defaults with one "!G" line naming the block.
//
// Game thread.

#include "objects/kinds/patrol_point.h"
#include "vs_blocks/npc/movement_blocks.h"

namespace vs {

class action_play_patrol_path final : public action_play_path, public iaction_play_patrol_path {
public:
    static constexpr u8 flag_state_from_first = 1;
    static constexpr u8 flag_match_exact_goal = 2;
    static constexpr u8 flag_fire_while_move = 4;

    action_play_patrol_path() = default;
    action_play_patrol_path(const action_play_patrol_path& other) = default;

    iaction_play_patrol_path* dcast_vs_iaction_play_patrol_path() override { return this; }
    const patrol_state& state() const override { return walk_state; }
    bool state_from_first() const override { return switches & flag_state_from_first; }
    bool match_exact_goal() const override { return switches & flag_match_exact_goal; }
    bool exact_rotation() const override { return walk_state.flags & patrol_state::flag_exact_rotation; }
    bool fire_while_move() const override { return switches & flag_fire_while_move; }

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    patrol_state walk_state;
    // The "flags0" bits above.
    u8 switches = 0;
};

} // namespace vs
