// The human's facing while it walks: a human walking to or between its
// covers with its enemy in the fire band keeps its body turned to the
// enemy (strafing), and turns to its way again for the last 2 m before the
// cover, where the cover's own facing takes over.
//
// Threads: the brain's thread, inside the motor's step and the task's part
// run.

#include "ai/cover/ucover.h"
#include "ai/movement/movement_math.h"
#include "ai/movement/movement_types.h"
#include "ai/scripts/ai_preconds.h"
#include "ai/scripts/ai_script.h"
#include "ai/tasks/cover_task.h"
#include "game/npc/human/human_brain_unit.h"
#include "objects/base/base_npc.h"
#include "objects/kinds/interest_info.h"

namespace {

constexpr u8 search_target_kind = 6;
constexpr float cover_near = 2.0f;

} // namespace

int human_brain_unit::override_move_facing(ai_local_movement_goal& goal, float dt)
{
    if (face_enemy &&
        apply_enemy_strafing(goal, 1000.0f, 1000.0f, dt, "human_brain_unit::override_move_facing(face_enemy_move)"))
        return 1;
    if (face_enemy_while_moving &&
        apply_enemy_strafing(goal, fire_enemy_min, fire_enemy_max, dt, "human_brain_unit::override_move_facing"))
        return 1;
    return ai_brain_unit::override_move_facing(goal, dt);
}

int human_brain_unit::part_run_walking(base_task& task, const ai_script_part& part)
{
    const int done = ai_brain_unit::part_run(task, part);
    if (part.code != ai::part_wait_for_movement)
        return done;
    const base_task* cover_walk = cover_task();
    const base_task* cover_fight = cover_combat_task();
    if (!(cover_walk && cover_walk->is_active()) && !(cover_fight && cover_fight->is_active())) {
        face_enemy_while_moving = 0;
        return done;
    }
    if (!done) {
        const char* verdict = "";
        (void)update_facing_params(verdict);
    }
    return done;
}

int human_brain_unit::update_facing_params(const char*& verdict)
{
    face_enemy_while_moving = 0;
    int half = -1;
    if (!has_live_enemy())
        verdict = "NO: no enemy";
    else if (preconds.test(ai::precond_danger_nearby))
        verdict = "NO: danger nearby";
    else if (wounded())
        verdict = "NO: wounded";
    else if (enemy_distance_now() > fire_enemy_max)
        verdict = "NO: dist2enemy > enemy_max";
    else
        verdict = "YES: enemy", half = 0;
    if (half < 0) {
        const uobject* target = look.look_target().get();
        const interest_info* record = target ? target->interest() : nullptr;
        if (mental_state == 0) {
            verdict = "NO: free state";
            return -1;
        }
        if (!target) {
            verdict = "NO: empty look target";
            return -1;
        }
        if (!record || record->interest_type != search_target_kind) {
            verdict = "NO: look target is NOT a search target";
            return -1;
        }
        verdict = "YES: look target is a search target", half = 1;
    }
    const ucover::cover* held = cover().get();
    const base_npc* npc = body();
    if (held && npc && movement_math::squared_distance(held->position, npc->xform.c) < cover_near * cover_near) {
        verdict = "NO: dist2cover < 2";
        return half;
    }
    face_enemy_while_moving = 1;
    return half;
}
