// The script parts the ziruver female's brain handles itself: the cover
// paths between her covers, the choice of her next cover
// (ziruver_female_covers.cpp), the actions she plays, her stop at a cover
// and the cover route mode. Every other part is the monster brain's.
//
// Threads: the thread that updates the brain.

#include <cmath>

#include "ai/cover/ucover.h"
#include "ai/movement/movement_goal.h"
#include "ai/tasks/scripted_task.h"
#include "core/fs/compression.h"
#include "game/monsters/ziruver_female/ziruver_female_brain_unit.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

// The stop at a cover is reached this near it (squared metres).
constexpr float stop_reach = 0.001f;

// On false the output keeps its old value, so callers test the result before they use the number.
bool whole(const ai_script_part::value& v, u32& out)
{
    if (v.kind() != uskeleton::variant_u32)
        return false;
    out = v.as_u32();
    return true;
}

} // namespace

gtl::weak_ptr<ucover::cover> ziruver_female_brain_unit::near_cover_of(u8 kind) const
{
    const uobject* body = owner();
    ucover::manager* covers = ucover_manager;
    u32 index = 0;
    const ucover::cover* first = body && covers ? covers->find_cover_ptr(body->xform.c, index) : nullptr;
    if (!first)
        return {};
    // The walk relies on the covers being ordered by position key, so it can stop at the first key
    // beyond the window: a first key of 10 ends it at 13.5.
    const float end_key = ucover::manager::position_key(first->position.x, first->position.y, first->position.z) +
                          scan_window;
    float best = near_reach;
    ucover::cover* found = nullptr;
    for (ucover::cover* c = covers->cover_ptr(index);
         c && ucover::manager::position_key(c->position.x, c->position.y, c->position.z) < end_key;
         c = covers->cover_ptr(++index)) {
        const float d2 = squared_distance(c->position, body->xform.c);
        // The bound shrinks to each match, and an equal distance replaces it, so the later of two
        // equally near covers wins. Squared distances are compared, which for a reach of 1 is the
        // same number.
        if (d2 <= best && kind_of(*c) == kind) {
            best = d2;
            found = c;
        }
    }
    return found ? gtl::weak_ptr<ucover::cover>(found) : gtl::weak_ptr<ucover::cover>();
}

// The base brain's cover must be set, as part_start checks; her own current cover may still be
// empty here.
int ziruver_female_brain_unit::part_cover_path(base_task& task, const ai_script_part& part)
{
    const ucover::cover* target = base_brain_unit::cover().get();
    const ucover::cover* from = cur_cover.get();
    if (from && from->cover_id == target->cover_id)
        return on_part_completed(task, false);
    if (!from) {
        if (!owner())
            return on_part_failed(task, "empty object");
        // Only ground and ceiling have a state of their own here; the rest, the unset state
        // included, look for a wall cover.
        const u8 kind = _state == ziruver_female::enf_ground ? ground_cover
                        : _state == ziruver_female::enf_ceil ? ceiling_cover
                                                             : wall_cover;
        // The found cover is kept as her current one even if the path below cannot be built.
        cur_cover = near_cover_of(kind);
        if (!cur_cover.get())
            return on_part_failed(task, "empty cur_cover");
    }
    ai_movement_goal goal;
    // Off the ground the way is the cover links' (the movement's jump
    // script); on it, the cover path through the navigation mesh.
    goal.type = only_cover_route() ? ai::goal_cover_ex : ai::goal_cover;
    goal.pos = target->position;
    goal.node = target->node();
    goal.tolerance = ai_movement_goal::brain_default;
    goal.target0.assign(cur_cover);
    goal.target1.assign(base_brain_unit::cover());
    if (!animation.goal(goal, ai_movement_goal::arrival_direction))
        return on_part_failed(task, "cannot build path");
    // Speed and facing are written only once the goal has been accepted, so a failed path leaves
    // both untouched.
    if (part._data_1.kind() == uskeleton::variant_fp32)
        animation.path_manager.goalspeed = part._data_1.fp32();
    u32 first = 0;
    // Only an explicit 0 makes her face along the cover's normal on arrival; a missing parameter
    // leaves the facing as the goal set it.
    if (whole(part._data_0, first) && first == 0) {
        animation.path_manager.goaldir_target = {};
        const _vec3<float> n = compression::decompress::normal(target->direction);
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (length > 0)
            animation.path_manager.goaldir_value = {n.x / length, n.y / length, n.z / length, 0};
    }
    // The part ends as soon as the path is built, not when she arrives.
    return on_part_completed(task, false);
}

int ziruver_female_brain_unit::part_set_action_start(base_task& task, const ai_script_part& part)
{
    (void)task;
    cur_action(trans_action(part._data_0.string()), 1, 1, 1);
    u32 hold = 0;
    // A hold of 0 or none leaves the action timer as it was; otherwise the deadline is counted
    // from the present engine time.
    if (whole(part._data_1, hold) && hold != 0) {
        if (ziruver_female* body = object())
            body->uprise_priority_ai("ziruver_female part_set_action");
        action_timer = ziruver_female::deadline(engine.timing().engine_time(), hold);
    }
    // The part stays open, and its later steps go to the monster brain, because part_run here
    // takes over only the stop.
    return 0;
}

// Needs a current cover, which part_start has tested. It ends the part at once when there is
// nothing to wait for, otherwise part_run finishes it.
int ziruver_female_brain_unit::part_stop_moving_start(base_task& task, const ai_script_part& part)
{
    (void)part;
    // A jump script still in progress must be wound up by the run step, even if she is already at
    // her cover.
    if (!animation.jump_script.empty())
        return 0;
    const uobject* body = owner();
    const ucover::cover* c = cur_cover.get();
    static const str_shared idle("idle");
    // The missing body is tested first because the distance test reads its position. The reach is
    // squared, so 0.001 means about 3 cm.
    if (!body || action_finished(current_action.name) || current_action.name == idle ||
        squared_distance(body->xform.c, c->position) <= stop_reach)
        return on_part_completed(task, false);
    return 0;
}

int ziruver_female_brain_unit::part_stop_moving_run(base_task& task, const ai_script_part& part)
{
    (void)part;
    // The running action is left to play out before the jump script is dropped, so a jump is not
    // cut off halfway.
    if (!action_finished(current_action.name))
        return 0;
    if (!animation.jump_script.empty()) {
        // The covers are unlocked while the script still holds its links; clearing it comes after.
        animation.unlock_cover_from();
        animation.jump_script.clear();
        animation.clear_move_ideal();
        if (const uobject* body = owner())
            update_light(body->xform.c, valid_y_offset(), max_multiplier(), 0, 0);
    }
    state_bits &= ~state_rebuilding;
    // The old path is dropped as well, so the next move has to plan from where she stopped.
    animation.path_manager.invalidate();
    return on_part_completed(task, false);
}

int ziruver_female_brain_unit::part_start(base_task& task, const ai_script_part& part)
{
    const ucover::cover* held = cur_cover.get();
    const ucover::cover* target = base_brain_unit::cover().get();
    u32 first = 0;
    switch (part.code) {
    case ai::part_get_path_to_cover:
        // Without a current cover this code is the monster brain's, whereas the cover-by-cover
        // code below goes ahead and looks for one near her.
        if (held && target)
            return part_cover_path(task, part);
        break;
    case ai::part_get_cover_by_cover_path:
        if (target)
            return part_cover_path(task, part);
        break;
    case ai::part_run_path:
        // Already on the target cover there is no path to run; otherwise the monster brain runs
        // it.
        if (held && target && held->cover_id == target->cover_id)
            return on_part_completed(task, false);
        break;
    case ai::part_find_lock_cover:
        return part_find_lock_cover_start(task, part);
    case ai::part_set_action:
        return part_set_action_start(task, part);
    case ai::part_stop_moving:
        // A first parameter of 2, or having no current cover, leaves the stop to the monster
        // brain.
        if (held && !(whole(part._data_0, first) && first == 2))
            return part_stop_moving_start(task, part);
        break;
    case ai::part_set_cover_route_mode:
        // A value other than 1, or a missing one, switches the mode off.
        cover_route_mode = whole(part._data_0, first) && first == 1 ? 1 : 0;
        return on_part_completed(task, false);
    default:
        break;
    }
    return monster_brain_unit::part_start(task, part);
}

int ziruver_female_brain_unit::part_run(base_task& task, const ai_script_part& part)
{
    // The current cover is tested again at each step, so a stop begun at a cover she has since
    // lost is finished by the monster brain.
    if (part.code == ai::part_stop_moving && cur_cover.get())
        return part_stop_moving_run(task, part);
    return monster_brain_unit::part_run(task, part);
}
