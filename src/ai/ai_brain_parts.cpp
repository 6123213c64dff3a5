// The AI brain's own script parts beside the look and melee parts: the
// ones that only set a value or fail with their reason, the distance
// goals (hold aloof, fall back, wander) and the saved position (with where
// the threat came from).
#include "ai/ai_brain_unit.h"
#include "ai/memory/memory_records.h"
#include "ai/memory/object_manager.h"
#include "ai/movement/movement_goal.h"
#include "ai/movement/movement_math.h"
#include "ai/scripts/ai_script.h"
#include "objects/base/uobject.h"
#include "vEdiroz/level/igame_level.h"

namespace {

u32 packed_of(const ai_script_part& part)
{
    return part._data_0.kind() == uskeleton::variant_u32 ? part._data_0.as_u32() : 0;
}

} // namespace

int ai_brain_unit::part_start_simple(base_task& task, const ai_script_part& part)
{
    const u32 value = packed_of(part);
    switch (part.code) {
    case ai::part_face_reasonable:
        break;
    case ai::part_set_tolerance_distance:
        animation.path_manager.goal_tolerance = float(value) / 1000.0f;
        break;
    case ai::part_set_route_search_time:
        animation.time_path_rebuild_max = value;
        break;
    case ai::part_aim_state:
        if (value != 0)
            aim_begin(u8(value & 0xFF));
        else
            aim_end();
        break;
    case ai::part_get_path_to_enemy_lkp_los:
    case ai::part_get_path_to_enemy_los:
        return on_part_failed(task, "part_get_path_to_enemy(_los, _lkp_los) failed: cannot find shoot position");
    default:
        return -1;
    }
    return on_part_completed(task, false);
}

ai_brain_unit::packed_distances ai_brain_unit::distances_of(const ai_script_part& part)
{
    const u32 a = packed_of(part);
    return {float(a / 1000), float(a % 1000)};
}

int ai_brain_unit::part_start_distance_goal(base_task& task, const ai_script_part& part)
{
    packed_distances d = distances_of(part);
    uobject* foe = enemy.get();
    const uobject* self = owner();
    const _vector at = {enemy_pos.x, enemy_pos.y, enemy_pos.z, 1};
    switch (part.code) {
    case ai::part_hold_aloof:
        if (d.second < 1e-7f)
            d = {get_aloof_dist_min(), get_aloof_dist_max()};
        if (foe && animation.hold_aloof_goal(at, enemy_node, d.first, d.second, 0.523599f,
                                             hold_aloof_set_target() ? foe : nullptr))
            return on_part_completed(task, false);
        return on_part_failed(task, "cannot set hold aloof goal");
    case ai::part_fallback:
        if (d.second < 1e-7f)
            return on_part_failed(task, "max dist is 0");
        if (foe && self) {
            _vector away = {self->xform.c.x - at.x, self->xform.c.y - at.y, self->xform.c.z - at.z, 0};
            if (animation.sector_goal(d.first, d.second, away, 3.14159265f, foe, 0))
                return on_part_completed(task, false);
        }
        return on_part_failed(task, "cannot set hold aloof goal");
    case ai::part_wander: {
        // About the enemy only while it stands within the wander's reach.
        const float r = 50.0f - d.second;
        const float dx = self ? self->xform.c.x - at.x : 0, dy = self ? self->xform.c.y - at.y : 0,
                    dz = self ? self->xform.c.z - at.z : 0;
        const bool around = foe && r > 0 && r * r > dx * dx + dy * dy + dz * dz;
        if (animation.wander_goal(around ? foe : nullptr, d.first, d.second))
            return on_part_completed(task, false);
        return on_part_failed(task, "cannot set wander goal");
    }
    case ai::part_move_away_path:
        return start_move_away(task, d);
    default:
        return -1;
    }
}

// Out of the way of the level's player, who presses against the body:
// the goal keeps the packed distances from him (2003: 2 to 3 m), and the
// body arrives facing the way it faced when it began.
int ai_brain_unit::start_move_away(base_task& task, packed_distances d)
{
    uobject* player = g_level ? g_level->player() : nullptr;
    const uobject* self = owner();
    if (!player || !player->is_alive() || !self)
        return on_part_failed(task, "cannot set move away goal");
    // His own update may be moving him on another thread: he is kept away
    // from where the brain's view placed him.
    const _vec3<float> him = view().place_of(*player);
    if (!animation.hold_aloof_goal({him.x, him.y, him.z, 1}, ground::pos::invalid(), d.first, d.second, 0.523599f,
                                   player))
        return on_part_failed(task, "cannot set move away goal");
    ai_path_manager& route = animation.path_manager;
    route.goaldir_target.reset();
    route.goaldir_value = movement_math::normalised(self->xform.k);
    return on_part_completed(task, false);
}

// Where the threat came from: the memory's record of the threat, else of
// the level's player; its place by its motion (felt, on its way, real),
// the ground place only with the felt one.
int ai_brain_unit::store_threat_origin(base_task& task)
{
    memory_space::memory_info record;
    if (memory.complete()) {
        if (has_threat)
            record = memory.memory_threat(threat);
        if (!record.remembered() && g_level && g_level->player())
            record = memory.memory_object(g_level->player());
    }
    if (!record.remembered())
        return on_part_failed(task, "no threat!");
    save_position = record.position_at(memory_now());
    save_node = record.motion_kind == memory_space::object_data::at_feel ? record.ground : ground::pos::invalid();
    return on_part_completed(task, false);
}

int ai_brain_unit::part_start_save_position(base_task& task, const ai_script_part& part)
{
    switch (part.code) {
    case ai::part_store_threat_reactorigin_in_saveposition:
        return store_threat_origin(task);
    case ai::part_store_enemy_position_in_saveposition:
        if (!enemy.get())
            return on_part_failed(task, "no enemy!");
        save_position = enemy_pos;
        save_node = enemy_node;
        return on_part_completed(task, false);
    case ai::part_get_path_to_saveposition: {
        ai_movement_goal goal;
        goal.type = ai::goal_point;
        goal.pos = {save_position.x, save_position.y, save_position.z, 1};
        goal.node = save_node;
        goal.tolerance = ai_movement_goal::brain_default;
        // A goal that finds no path is not reported: the part completes at
        // its first run.
        if (animation.goal(goal, 0))
            return on_part_completed(task, false);
        return 0;
    }
    case ai::part_face_saveposition:
        (void)target_yaw_update(save_position, "ai::part_face_saveposition");
        return 0;
    default:
        return -1;
    }
}

int ai_brain_unit::face_save_position_step(base_task& task)
{
    if (!target_yaw_update(save_position, "ai::part_face_saveposition"))
        return 0;
    stop_turning();
    return on_part_completed(task, false);
}
