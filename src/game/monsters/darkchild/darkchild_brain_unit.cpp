/*
 * Adds the walk stage to the woman's brain. Animation signals move move_stage through turn, walk
 * and walk turn, and the movement questions (must_sprint, move_yaw_ang_speed) read it to answer
 * for the current stage. Script parts are looked at here first and go to the woman's brain when
 * they are not handled.
 */
#include "game/monsters/darkchild/darkchild_brain_unit.h"

#include "ai/movement/movement_types.h"
#include "ai/scripts/ai_parts.h"
#include "ai/scripts/ai_script.h"
#include "core/archive/u_archive.h"

void darkchild_brain_unit::construct(uobject* owner, ground::holder* holder)
{
    woman_brain_unit::construct(owner, holder);
    move_stage = stage_idle_turn;
}

void darkchild_brain_unit::load_active(u_archive& in, u16 version)
{
    woman_brain_unit::load_active(in, version);
    const u8 stage = in.r_u8(0, "_move_stage");
    // A saved byte beyond the last stage, say 7, falls back to stage 0, so move_stage holds only
    // the enum's values.
    move_stage = stage <= stage_walk_turn ? u32(stage) : u32(stage_idle_turn);
}

void darkchild_brain_unit::save_active(u_archive& out)
{
    woman_brain_unit::save_active(out);
    out.w_u8(0, "_move_stage", "u8", u8(move_stage));
}

void darkchild_brain_unit::on_signal(const str_shared& signal)
{
    woman_brain_unit::on_signal(signal);
    static const str_shared idle2turn("idle2turn"), turn2walk("turn2walk"), walk2turn("walk2turn");
    if (signal == idle2turn)
        move_stage = stage_idle_turn;
    else if (signal == turn2walk)
        move_stage = stage_walk;
    else if (signal == walk2turn)
        move_stage = stage_walk_turn;
}

void darkchild_brain_unit::add_tasks()
{
    tasks.add_task(scripted_task());
    tasks.add_task(patrol_path_task());
    tasks.add_task(&interest_task);
    tasks.add_task(do_nothing_task());
}

bool darkchild_brain_unit::must_sprint() const
{
    // The walk stage sprints whatever movement type was asked for.
    return move_stage == stage_walk || movement_type == ai::move_sprint;
}

float darkchild_brain_unit::move_yaw_ang_speed(float speed, float dt) const
{
    (void)speed;
    // Only the walk turn grows with the step: dt 0.05 gives 0.3. The other stages give 1 whatever
    // dt is.
    return move_stage == stage_walk_turn ? dt * 6 : 1.0f;
}

int darkchild_brain_unit::override_move_facing(ai_local_movement_goal& goal, float dt)
{
    // Set before the call below, which gets the same goal and so sees both flags.
    goal.flags |= ai_local_movement_goal::facing_from_yaw | ai_local_movement_goal::disable_strafing;
    return woman_brain_unit::override_move_facing(goal, dt);
}

int darkchild_brain_unit::part_start(base_task& task, const ai_script_part& part)
{
    // Completed here without reaching the woman's brain, so a script that holds this part goes on.
    if (part.code == ai::part_enable_turn_on_place)
        return on_part_completed(task, false);
    if (part.code == ai::part_face_look_target)
        return face_look_target_start(task);
    return woman_brain_unit::part_start(task, part);
}

int darkchild_brain_unit::part_run(base_task& task, const ai_script_part& part)
{
    if (part.code == ai::part_face_look_target)
        return face_look_target_step(task);
    return woman_brain_unit::part_run(task, part);
}
