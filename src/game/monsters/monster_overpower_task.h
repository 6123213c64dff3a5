#pragma once
// monster_overpower_task: what the monsters' overpower tasks share (the
// ziruver's and the watchman's derive from it): the stage of the
// overpower's motion (0 none, 1 to 3 by its "shoot_stage_1" to
// "shoot_stage_3" tags, which are not heard while the AI-map clamping flag
// is set), the part_overpower_action part and the saved data ("_stage",
// u8, then "_ai_map_clamping", bool; a saved stage the kind does not know
// loads as 0 with a "!" line naming the kind).
//
// part_overpower_action: its first argument must be an integer ("unknown
// data"); 0 ends the stage and completes; 1 plays the brain's
// overpower_action(stage) (stage 0 becomes 3) and clears the overpower and
// clamp preconditions, the part running on; any other fails ("unknown data
// 2"). Running, a new overpowering hit plays the action again; once the
// action is done (action_done) the brain's overpower ends and the part
// completes.
//
// Threads: the brain's thread.

#include "ai/tasks/ai_scripted_task.h"
#include "core/strings/str_shared.h"

class monster_brain_unit;
namespace uskeleton {
struct time_tag;
}

class monster_overpower_task : public ai_scripted_task {
public:
    // The overpower motion's stage tags.
    void on_event(const uskeleton::time_tag& tag);
    // A level placement starts with neither a stage nor a clamp.
    void load_dynamic();
    int part_start(const ai_script_part& part) override;
    int part_run(const ai_script_part& part) override;
    void load_active(u_archive& in, uobject* body, u16 version) override;
    void save_active(u_archive& out, uobject* body) override;
    const char* debug_info() const override { return "overpower"; }
    // No standing script: the task gives way when its choice is none.
    ai::scripts default_script() const override { return ai::scr_none; }
    // The task's brain as a monster brain; null outside a list.
    monster_brain_unit* monster_brains() const;

    u8 stage = 0;
    bool ai_map_clamping = false;

protected:
    // The kind in the saved-stage line, and the stages it knows (1 to 3).
    virtual const char* kind_name() const = 0;
    virtual bool known_stage(u8 saved) const { return saved <= 3; }
    // Whether the played overpower action `name` is done.
    virtual bool action_done(const monster_brain_unit& brain, const str_shared& name) const;

private:
    int start_overpower_action(const ai_script_part& part);
    int run_overpower_action();
};
