// The cover and last-position parts of the base brain's script part
// interpreter: the cover searches and locks, the paths to and between
// covers, the teleport into a cover, and the stored last position with
// its path back.

#include "ai/brain/base_brain_unit.h"
#include "ai/brain/brain_local.h"
#include "ai/scripts/ai_script.h"
#include "ai/tasks/base_task.h"
#include "core/fs/compression.h"
#include "objects/base/uobject.h"

using namespace brain_local;

namespace {

// Start handlers end their part in the same call, through on_part_completed or on_part_failed. The
// one exception is the part that gets a cover by its cover path: it may return 0 and be completed
// by part_run_cover. Both switches answer -1 for a code they do not handle. The path parts fill a
// movement goal and complete once the animation accepts it, not when the body arrives.
const ucover::cover* cover_in(const uskeleton::variant_t<6u>& v)
{
    return v.kind() == uskeleton::variant_cover ? v.cover().get() : nullptr;
}

_vector normalised(const _vec3<float>& v)
{
    const float l = length(v);
    // A zero vector stays zero instead of being divided by its length.
    return l > 0 ? _vector{v.x / l, v.y / l, v.z / l, 0} : _vector{0, 0, 0, 0};
}

} // namespace

int base_brain_unit::part_start_cover(base_task& task, const ai_script_part& part)
{
    switch (part.code) {
    case ai::part_find_cover:
    case ai::part_find_lock_cover:
    case ai::part_find_lock_cover_return: {
        // Filled by the search and used only to choose between the two failure texts.
        int locked = 0;
        if (run_part_find_lock_cover(task, part, locked, 1, 1))
            return on_part_completed(task, false);
        return on_part_failed(task, locked ? "cover node is already locked by someone else" : "cannot find cover_node");
    }
    case ai::part_set_lock_cover:
        return part_start_set_lock_cover(task, part);
    case ai::part_clear_cover:
        (void)clear_cover(u32_of(part._data_0));
        return on_part_completed(task, false);
    case ai::part_get_path_to_cover:
        return part_start_path_to_cover(task, part);
    case ai::part_get_cover_by_cover_path:
        if (!held_cover.get())
            return on_part_failed(task, "empty cover");
        // A path is started only when the route has to be a cover route; otherwise the 0 leaves
        // the part for part_run_cover to complete.
        return only_cover_route() ? part_start_path_to_cover(task, part) : 0;
    case ai::part_get_cover_path:
    case ai::part_get_cover_path_ex:
        return part_start_cover_path(task, part._data_0, part._data_1, part.code == ai::part_get_cover_path_ex);
    case ai::part_teleport_to_cover:
        return part_start_teleport_to_cover(task);
    case ai::part_store_lastposition:
        store_last_position();
        return on_part_completed(task, false);
    case ai::part_clear_lastposition:
        // Position and node are reset together, as store_last_position writes them together.
        last_position = {0, 0, 0};
        last_node = ground::pos::invalid();
        return on_part_completed(task, false);
    case ai::part_get_path_to_lastposition:
        return part_start_path_to_last_position(task);
    default:
        return -1;
    }
}

int base_brain_unit::part_run_cover(base_task& task, const ai_script_part& part)
{
    switch (part.code) {
    case ai::part_get_cover_by_cover_path:
        return on_part_completed(task, false);
    default:
        return -1;
    }
}

// The held cover is let go first: at once when it is the same cover (taken
// again at once), else reserved a second more. A lock refused leaves no
// half-held cover.
int base_brain_unit::part_start_set_lock_cover(base_task& task, const ai_script_part& part)
{
    const gtl::weak_ptr<ucover::cover> wanted = part._data_0.cover();
    const ucover::cover* item = cover_in(part._data_0);
    if (!item)
        return on_part_failed(task, "cannot find cover_node");
    // Both checks come before the held cover is touched, so a part that names no cover, or one off
    // the map, fails with the old cover still held.
    if (!memory_brain_side.ground_valid(item->node()))
        return on_part_failed(task, "cover is not on AI map");
    if (const ucover::cover* current = held_cover.get())
        (void)clear_cover(current == item ? 0 : 1000);
    // Only a bool that is true raises the flag; other kinds count as 0.
    const int flag = part._data_1.kind() == uskeleton::variant_bool && part._data_1.as_bool() ? 1 : 0;
    // The lowest finite float as the score, since no evaluator has rated this cover.
    cover(wanted, -3.4028235e38f, flag);
    if (lock_cover(0))
        return on_part_completed(task, false);
    (void)clear_cover(0);
    return on_part_failed(task, "cover node is already locked by someone else");
}

// Goal kind 4 at the brain's cover, with it as the goal's cover.
int base_brain_unit::part_start_path_to_cover(base_task& task, const ai_script_part& part)
{
    const ucover::cover* item = held_cover.get();
    if (!item)
        return on_part_failed(task, "empty cover");
    ai_movement_goal goal;
    goal.type = ai::goal_point;
    goal.pos = item->position;
    goal.node = item->node();
    goal.target0.assign(held_cover);
    if (!animation.goal(goal, ai_movement_goal::arrival_direction))
        return on_part_failed(task, "cannot build path");
    // The cover's own direction becomes the goal direction only when the value reads as 0 and is
    // not a bool. A nonzero number, or a bool of either value, leaves the path manager's direction
    // alone. It is written after goal() has succeeded, so a refused goal changes nothing here.
    if (u32_of(part._data_0) == 0 && part._data_0.kind() != uskeleton::variant_bool) {
        const _vec3<float> n = compression::decompress::normal(item->direction);
        animation.path_manager.goaldir_value = normalised(n);
    }
    return on_part_completed(task, false);
}

// Goal kind 5 (6: the extended rule) from cover `from` to cover `to`.
int base_brain_unit::part_start_cover_path(base_task& task, const uskeleton::variant_t<6u>& from,
                                           const uskeleton::variant_t<6u>& to, bool extended)
{
    const ucover::cover* reach = cover_in(to);
    // Both values must be live covers, though only the target's position and node are read. The
    // start cover travels in the goal as target0.
    if (!cover_in(from) || !reach)
        return on_part_failed(task, "cover nodes are not specified");
    ai_movement_goal goal;
    goal.type = extended ? ai::goal_cover_ex : ai::goal_cover;
    goal.pos = reach->position;
    goal.node = reach->node();
    goal.target0 = from;
    goal.target1 = to;
    if (!animation.goal(goal, 0))
        return on_part_failed(task, "cannot build path");
    return on_part_completed(task, false);
}

int base_brain_unit::part_start_teleport_to_cover(base_task& task)
{
    const ucover::cover* item = held_cover.get();
    uobject* self = owner();
    if (!item)
        return on_part_failed(task, "empty cover");
    // A brain without a body still completes the part, with nothing moved.
    if (self)
        self->force_transform(item->create_xform(), 0);
    return on_part_completed(task, false);
}

// ---- the last position ----------------------------------------------------------------

void base_brain_unit::store_last_position()
{
    const uobject* self = owner();
    if (!self)
        return;
    last_position = xyz(self->xform.c);
    // The ground place is refreshed first, so that the node read next belongs to the position just
    // stored.
    refresh_ground();
    last_node = ground_position();
}

int base_brain_unit::part_start_path_to_last_position(base_task& task)
{
    ai_movement_goal goal;
    goal.type = ai::goal_point;
    goal.pos = {last_position.x, last_position.y, last_position.z, 1};
    goal.node = last_node;
    // A looser goal than the exact spot: within 3 units is near enough for the way back.
    goal.tolerance = 3.0f;
    if (!animation.goal(goal, 0))
        return on_part_failed(task, "cannot build path to last_position");
    return on_part_completed(task, false);
}
