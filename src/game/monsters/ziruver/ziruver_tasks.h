#pragma once
// The ziruver's two tasks.
//
// ziruver_scripted_task, its default task: the monster task's choice,
// then a crit or jump crit first, the extended hold-aloof when an AI-map
// clamp made it due, and scr_hold_aloof as the monster's own; a failed
// wander snarls, a failed hold-aloof holds aloof the extended way one time
// in three.
//
// ziruver_overpower_task, before it in the brain's list: active while the
// brain is overpowered or in a crit, or while its stage is not 0. The
// stage (0 none, 1 to 3 how far the overpower's motion got, by its
// "shoot_stage_1" to "shoot_stage_3" tags, 255 a jump crit until its first
// action has played) and the AI-map clamping flag (set by a clamp, which
// also asks for the clamp's overpower script; the stage tags are not
// heard while it is set) are its saved data ("_stage", u8, then
// "_ai_map_clamping", bool); a saved stage that is none of these loads as
// 0 with a "!" line. The signal "jump_crit_stop" ends the stage; leaving
// the task clears both and the overpower precondition.
//
// Threads: the brain's thread.

#include "ai/tasks/ai_scripted_task.h"
#include "core/strings/str_shared.h"
#include "game/monsters/monster_overpower_task.h"
#include "game/monsters/monster_scripted_task.h"

class ziruver_brain_unit;

class ziruver_scripted_task : public monster_scripted_task {
public:
    const char* debug_info() const override { return "ziruver"; }
    ai::scripts select_script() override;
    ai::scripts select_fail_script() const override;
    ziruver_brain_unit* brains() const;
};

class ziruver_overpower_task : public monster_overpower_task {
public:
    static constexpr u8 stage_jump_crit = 255;

    int can_be_active(int controlled, int dead) const override;
    using ai_scripted_task::on_deactivate;
    void on_deactivate(int reason) override;
    // The body's signals, as the brain hands them on.
    void on_signal(const str_shared& signal);
    // A clamp onto the AI map: unless one is already held or the motion
    // got to its last stage, the clamp's overpower script is asked for
    // and the brain thinks again a second sooner.
    void on_ai_map_clamp();
    int part_run(const ai_script_part& part) override;
    ai::scripts select_script() override;
    ziruver_brain_unit* brains() const;

protected:
    const char* kind_name() const override { return "ziruver"; }
    bool known_stage(u8 saved) const override { return saved <= 3 || saved == stage_jump_crit; }
    // The action asked for is the one the brain holds.
    bool action_done(const monster_brain_unit& brain, const str_shared& name) const override;

private:
    int run_set_action(const ai_script_part& part);
};
