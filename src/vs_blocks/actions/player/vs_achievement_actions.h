#pragma once
// The blocks that count the player's achievements and the leaderboard's
// score:
//
//   action_achievement       "actions/engine/check_achievement": "check"
//                            fires "completed" when the player's progress
//                            of "name" has reached this block's "border"
//                            (an achievement the platform reports unlocked
//                            counts as reached)
//   action_game_achievement  "actions/engine/achievement": "add" and
//                            "remove" step the progress by one, firing
//                            "completed" on the step that reaches the goal;
//                            "reset" sets it back to 0; a completed
//                            achievement is never changed again
//   action_leaderboard       "actions/engine/leaderboard": "activate" adds
//                            "value" to the level's score while scoring is
//                            on; "start_local" sets the locally shown score
//                            to 0
//
// The progress lives with the player (cplayer::update_achievement): the
// first block to step a name makes its record with that block's "border"
// as the goal; names that neither the game's achievement table nor a
// content package knows have no record. Without a level, a player object
// or the player, and while "enabled" is clear ("enable" and "disable" set
// and clear it), the achievement inputs do nothing.
//
// Level data after "posx", "posy": "name" (stringz), "border" (s32),
// "enabled" (bool); "property" (u32, kept, unused), "value" (u32). Damaged
// data keeps the defaults with one "!G" line. No save-game state.
//
// The thread that runs the graph; the leaderboard hands scores to its
// worker under its own lock.

#include "core/strings/str_shared.h"
#include "core/types.h"
#include "objects/vs/vs_block.h"

class cplayer;

namespace vs {

class action_achievement : public block {
public:
    pin_input check{this, on<&action_achievement::on_check_input>{}};
    pin_input enable{this, on<&action_achievement::on_enable>{}};
    pin_input disable{this, on<&action_achievement::on_disable>{}};
    pin_output completed;

    str_shared name;
    s32 border = 100;
    bool enabled = true;

    void enumerate_input_pins(input_enumerator each) override { each(check, "check"); }
    void enumerate_output_pins(output_enumerator each) override { each(completed, "completed"); }
    // The "check" input; the achievement block's "add".
    virtual void on_add();
    void on_enable() { enabled = true; }
    void on_disable() { enabled = false; }

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

protected:
    // The level's player when the block may act on it: enabled, named, and
    // the level's player object is the player; null otherwise.
    cplayer* player_to_count() const;

private:
    void on_check_input() { on_add(); }
};

class action_game_achievement final : public action_achievement {
public:
    pin_input add{this, on<&action_game_achievement::on_add_input>{}};
    pin_input remove{this, on<&action_game_achievement::on_remove>{}};
    pin_input reset{this, on<&action_game_achievement::on_reset>{}};

    void enumerate_input_pins(input_enumerator each) override;
    void on_add() override;
    void on_remove();
    void on_reset();
    virtual void on_completed() { completed.signal(); }

private:
    void on_add_input() { on_add(); }
    // Steps the progress; fires "completed" when the step completes it.
    void step(s32 increment);
};

class action_leaderboard final : public block {
public:
    pin_input activate{this, on<&action_leaderboard::on_activate_input>{}};
    pin_input start_local{this, on<&action_leaderboard::on_start_local>{}};

    u32 property = 0xFFFFFFFF;
    u32 value = 1;

    virtual void on_activate();
    void enumerate_input_pins(input_enumerator each) override;
    void on_start_local();

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    void on_activate_input() { on_activate(); }
};

} // namespace vs
