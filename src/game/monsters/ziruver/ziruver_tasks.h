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
#include "game/monsters/monster_scripted_task.h"

class ziruver_brain_unit;
namespace uskeleton {
struct time_tag;
}

class ziruver_scripted_task : public monster_scripted_task {
public:
    const char* debug_info() const override { return "ziruver"; }
    ai::scripts select_script() override;
    ai::scripts select_fail_script() const override;
    ziruver_brain_unit* brains() const;
};

class ziruver_overpower_task : public ai_scripted_task {
public:
    static constexpr u8 stage_jump_crit = 255;

    int can_be_active(int controlled, int dead) const override;
    using ai_scripted_task::on_deactivate;
    void on_deactivate(int reason) override;
    // The body's time tags and signals, as the brain hands them on.
    void on_event(const uskeleton::time_tag& tag);
    void on_signal(const str_shared& signal);
    // A clamp onto the AI map: unless one is already held or the motion
    // got to its last stage, the clamp's overpower script is asked for
    // and the brain thinks again a second sooner.
    void on_ai_map_clamp();
    // A level placement starts with neither a stage nor a clamp.
    void load_dynamic();
    int part_start(const ai_script_part& part) override;
    int part_run(const ai_script_part& part) override;
    void load_active(u_archive& in, uobject* body, u16 version) override;
    void save_active(u_archive& out, uobject* body) override;
    const char* debug_info() const override { return "overpower"; }
    ai::scripts select_script() override;
    // No standing script: the task gives way when its choice is none.
    ai::scripts default_script() const override { return ai::scr_none; }
    ziruver_brain_unit* brains() const;

    u8 stage = 0;
    bool ai_map_clamping = false;

private:
    int start_overpower_action(const ai_script_part& part);
    int run_overpower_action(const ai_script_part& part);
    int run_set_action(const ai_script_part& part);
};
