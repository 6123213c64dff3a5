#pragma once
// flinch_task: the NPC's reaction to a heavy hit. The brain's hit reaction
// (base_brain_unit::on_hit) sets precond_heavy_damage; every AI brain lists
// this task right after its scripted task, so on the next selection it
// either plays a full flinch (scr_big_flinch, or scr_long_crit while
// precond_long_crit holds) or, when the body has no flinch to play, takes
// the bit off at once. Without that the bit would stay set, and every
// script that lists it as an interrupt would be broken off at each
// update for good.
//
//   task.can_be_active(restricted, dead);  // flinch_action empty: the bit goes
//   task.select_script();                  // scr_big_flinch / scr_long_crit
//
// The flinch action is chosen by the hit's body part (the brain's hit
// record), falling back to the general big and small flinches, and takes
// its wounded form ("wounded_<name>") while next_wounded is set and the
// body can play it. Only a body drawn in the previous frame flinches,
// unless its brain plays invisible flinches. The flinch script's flinch
// parts, once finished, clear the three damage bits.
//
// Active data: the script selector's. Threads: the brain's thread.

#include "ai/tasks/script_selector_task.h"
#include "core/strings/str_shared.h"

class flinch_task final : public script_selector_task {
public:
    // False while dead, while neither damage bit (heavy, long crit) holds,
    // or for a restricted body that zombie triggers hold. A body with no
    // flinch to play has precond_heavy_damage cleared instead.
    int can_be_active(int restricted, int dead) const override;
    int part_run(const ai_script_part& part) override;
    int should_reset_speed_on_stop() const override { return 0; }
    const char* debug_info() const override { return "flinch"; }
    ai::scripts select_script() override;

    // The light damage bits, and the heavy one when `heavy` is set, go.
    void damage_handled(int heavy) const;
    // The action to play for a hit, heavy or light, full or as a delta
    // (an additive motion); empty for none.
    str_shared flinch_action(int heavy, int delta) const;

    // Engine ms at which the last big flinch ended.
    u32 last_flinch_time = 0;
    // The next flinch plays its wounded form.
    bool next_wounded = false;

private:
    bool can_play(const str_shared& name, int delta) const;
    // The body part's flinch of the last hit, or the general one; the
    // first the body can play, else the last name tried.
    str_shared body_part_flinch(int heavy, int delta) const;
    // `name` becomes its wounded form when next_wounded is set and the
    // body can play that.
    bool wounded_flinch_action(str_shared& name) const;
};
