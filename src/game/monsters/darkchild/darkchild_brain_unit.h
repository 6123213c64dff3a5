#pragma once
// darkchild_brain_unit: the dark child's brain, the woman's brain with
//
//   - walking steps that face the goal's own yaw, without strafing;
//   - a walk cycle in three stages that the animation signals: "idle2turn"
//     stage 0, "turn2walk" stage 1 (the body sprints), "walk2turn" stage 2
//     (it turns six times as fast as the step asks);
//   - fb_interest_task between its patrol path and doing nothing: the
//     whole body turns to a live interest its look manager aims at with
//     the full body (aim mode 3);
//   - the script part "part_face_look_target" (106) of the AI brains, and
//     "part_enable_turn_on_place" (184) completed at once.
//
// Save state: the simple brain's, then "_move_stage" (u8).
//
// Threads: the thread that updates its body.

#include "game/monsters/darkchild/fb_interest_task.h"
#include "game/npc/woman/woman_brain_unit.h"

class darkchild_brain_unit : public woman_brain_unit {
public:
    enum stage : u32 { stage_idle_turn = 0, stage_walk = 1, stage_walk_turn = 2 };

    darkchild_brain_unit* is_darkchild_brains() override { return this; }
    void construct(uobject* owner, ground::holder* holder) override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    void on_signal(const str_shared& signal) override;
    void add_tasks() override;
    bool must_sprint() const override;
    float move_yaw_ang_speed(float speed, float dt) const override;
    // Each walking step faces the goal's own yaw and never strafes.
    int override_move_facing(ai_local_movement_goal& goal, float dt) override;
    int part_start(base_task& task, const ai_script_part& part) override;
    int part_run(base_task& task, const ai_script_part& part) override;

    u32 move_stage = stage_idle_turn;
    fb_interest_task interest_task;
};
