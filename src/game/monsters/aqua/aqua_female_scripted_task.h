#pragma once
// aqua_female_scripted_task: the aqua female's default task. It chooses
// the aqua female's scripts from the brain's preconditions and role: the
// spit scripts while precondition 113 holds and 78 is clear (the hunter's
// from a distance, the struggler's on the surface), the coast script with
// 114, hiding with 78, otherwise the monster task's choice translated into
// the aqua scripts (the wander, the chase and the hold-aloof become the
// role's spit scripts). Failed hides tell the body's listeners.
//
// Threads: the brain's, as for the monster task.

#include "game/monsters/monster_scripted_task.h"

class aqua_female_brain_unit;

class aqua_female_scripted_task : public monster_scripted_task {
public:
    const char* debug_info() const override { return "aqua_female_scripted"; }
    aqua_female_brain_unit* brains() const;

    void on_activate() override;
    void on_deactivate(int reason) override;
    using monster_scripted_task::on_deactivate;
    int part_start(const ai_script_part& part) override;
    void preserve_preconds(const ai::preconds& old, ai::preconds& kept) const override;
    ai::scripts select_script() override;
    ai::scripts trans_script(ai::scripts requested) const override;
    ai::scripts select_fail_script() const override;

    // The choice on a brain whose memory, enemy and combat mode allow the
    // aqua rules; scr_none to leave it to the monster task.
    static ai::scripts select_aqua_script(const aqua_female_brain_unit& brain);
    // The translation of the monster task's choice `t` for the brain.
    static ai::scripts translate(const aqua_female_brain_unit& brain, ai::scripts t);
};
