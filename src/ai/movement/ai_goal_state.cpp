// The locomotion driver's goal state: a goal is set, its path found (or
// retried within the failed-path rebuild window), completed, failed,
// cleared or stopped; and the path kinds it needs to find a path.

#include <cmath>

#include "ai/ai_animation.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/ground/ground_graph.h"
#include "ai/motors/ai_motor.h"
#include "ai/movement/movement_math.h"
#include "core/fs/compression.h"
#include "objects/base/base_npc.h"

namespace {

using namespace movement_math;

// An exact comparison is right here, because ai_no_dest is a marker value that is copied and not
// computed.
bool no_dest(const _vector& p)
{
    return p.x == ai_no_dest.x && p.y == ai_no_dest.y && p.z == ai_no_dest.z && p.w == ai_no_dest.w;
}

} // namespace

// ---- setting a goal ------------------------------------------------------------------

int ai_animation::goal(const ai_movement_goal& g, u32 flags)
{
    // Without keep_path, clear_path also closes the rebuild window, so a search that fails
    // afterwards is final. With keep_path an open window survives, and a 0 can then also mean that
    // a retry is still pending.
    on_new_goal();
    if (!(flags & ai_movement_goal::keep_path))
        clear_path((flags & ai_movement_goal::no_stopping_path) == 0);
    const int ok = find_path(g, flags);
    if (!ok)
        brain.on_pathfind_failed();
    return ok;
}

void ai_animation::on_new_goal()
{
    reset_calcs();
    if (motor)
        motor->force_path_completed();
    path_manager.force_path_completed();
}

namespace {

float tolerance_of(const ai_movement_goal& g, const base_brain_unit& brain, const base_npc* body)
{
    // Two tolerance values are markers: one stands for the brain's default, the other for the
    // depth of the physics box, so a box from z -0.4 to 0.4 gives 0.8. Other values are used as
    // they are.
    if (g.tolerance == ai_movement_goal::brain_default)
        return brain.default_mov_goal_tolerance();
    if (g.tolerance == ai_movement_goal::box_depth) {
        if (!body)
            return 0;
        _aabb3 box;
        body->physics_box(box);
        return box.max.z - box.min.z;
    }
    return g.tolerance;
}

} // namespace

int ai_animation::find_path(const ai_movement_goal& g, u32 flags)
{
    ai_path_manager& pm = path_manager;
    // invalidate() runs when the path is not kept, so clear_targets matters only together with
    // keep_path.
    if (!(flags & ai_movement_goal::keep_path))
        pm.invalidate();
    else if (flags & ai_movement_goal::clear_targets)
        pm.clear_target();
    // The goal's own action wins, then one still held by the path manager, and "move" comes last
    // so that the action is not left empty.
    if (g.action.size() != 0)
        pm.action = g.action;
    else if (pm.action.size() == 0)
        pm.action = str_shared("move");
    pm.goal_tolerance = tolerance_of(g, brain, npc);
    pm.goal_neighborhood = g.neighborhood;
    pm.goaltype(g.type);
    pm.goalflags = flags;

    gtl::weak_ptr<uobject> t = g.target0.entity();
    // Target and enemy goals follow the brain's current target or enemy; the goal's own target0 is
    // not followed for them.
    if (g.type == ai::goal_target)
        t = brain.target;
    else if (g.type == ai::goal_enemy)
        t = brain.enemy;
    if (g.type == ai::goal_target || g.type == ai::goal_enemy) {
        // For these two types the position is an offset from the target, not a place on the map.
        if (!no_dest(g.pos))
            pm.target_offset = g.pos;
    } else if (!no_dest(g.pos)) {
        pm.goalpos(g.pos);
        pm.goalnode(g.node);
    }
    const uobject* live = ai_path_manager::live(t);
    if (live) {
        pm.target0.assign(t);
    } else {
        pm.target0 = g.target0;
        pm.target1 = g.target1;
    }

    const int ok = find_path((flags & ai_movement_goal::silent) == 0);
    if (!ok) {
        pm.goaltype(ai::goal_none);
        return 0;
    }
    // A patrol goal leaves here, so the goal direction and speed target are not set for it below.
    if (g.type == ai::goal_patrol)
        return ok;
    const ucover::cover* cover = g.target0.kind() == uskeleton::variant_cover ? g.target0.cover().get() : nullptr;
    if (g.type == ai::goal_cover && cover) {
        pm.goaldir_target.reset();
        // The direction is kept compressed in the cover and must be unpacked before it is
        // normalised.
        const _vec3<float> n = compression::decompress::normal(cover->direction);
        pm.goaldir_value = normalised({n.x, n.y, n.z, 0});
    } else if (live && g.type == ai::goal_enemy) {
        // Toward the enemy's remembered place: its transform is its own
        // update's while this brain's runs beside it.
        pm.goaldir_target.reset();
        const _vector to = {brain.enemy_pos.x, brain.enemy_pos.y, brain.enemy_pos.z, 1};
        // Waypoints are stored goal first, so element 0 is the end of the path and the facing is
        // taken from there. Without a path the body's place serves, and without a body the
        // direction comes out as zero.
        const _vector from = pm.waypoints.size() != 0 ? pm.waypoints[0].pos : npc ? npc->xform.c : to;
        // Two places closer than about 3 cm give no dependable direction to normalise, so zero is
        // used.
        pm.goaldir_value = squared_distance(to, from) < 0.001f ? _vector{0, 0, 0, 0} : normalised(difference(to, from));
        pm.goalspeed_target = t;
    } else if (live) {
        pm.goaldir(t);
        pm.goalspeed_target = t;
    } else {
        pm.goaldir_target.reset();
        const _vector from = npc ? npc->xform.c : _vector{0, 0, 0, 1};
        const _vector d = difference(pm.goalpos_value, from);
        // With the goal practically underfoot, +z stands in for the direction, where the enemy
        // case above uses zero.
        pm.goaldir_value = squared_distance(pm.goalpos_value, from) < 0.001f ? _vector{0, 0, 1, 0} : normalised(d);
    }
    return ok;
}

// Retries a failed search within a time window. With a maximum of 3000 and a delay of 500, a first
// failure at 10000 sets the deadline to 13000 and the next try to 10500. A call at 10300 returns 0
// without searching, one at 10500 searches again, and one after 13000 fails for good.
int ai_animation::find_path(int notify)
{
    const u32 now = engine_now();
    bool retry = false;
    if ((brain.state_bits & base_brain_unit::state_rebuilding) && time_path_rebuild_max != 0) {
        path_manager.waypoints.clear(true);
        if (now > time_path_rebuild_fail) {
            on_failed(false);
            if (notify)
                brain.on_movement_failed("cannot rebuild failed path: time is over");
            return 0;
        }
        if (now < time_path_rebuild_next)
            return 0;
        retry = true;
    }
    if (do_find_path()) {
        brain.state_bits &= ~base_brain_unit::state_rebuilding;
        if (notify)
            brain.on_path_found();
        return 1;
    }
    if (time_path_rebuild_max != 0) {
        // The deadline is set on the first failure alone. Setting it on retries as well would push
        // it back every time, and the search would not run out.
        if (!retry) {
            brain.state_bits |= base_brain_unit::state_rebuilding;
            time_path_rebuild_fail = now + time_path_rebuild_max;
        }
        time_path_rebuild_next = now + time_path_rebuild_delay;
        return 0;
    }
    on_failed(false);
    if (notify)
        brain.on_movement_failed("cannot rebuild failed path: attempts is over");
    return 0;
}

int ai_animation::update_goalpos(const _vector& pos, ground::pos node)
{
    // During a jump the new position is ignored, yet 1 is returned, so the caller does not take it
    // as a failure.
    if (movementtype == ai::movement_jump)
        return 1;
    path_manager.goalpos(pos);
    path_manager.goalnode(node);
    return find_path(0);
}

// ---- completion, failure and stopping ------------------------------------------------

void ai_animation::on_path_completed(int force)
{
    reset_calcs();
    if (motor)
        motor->on_path_completed();
    // The brain is told before the path is advanced and the goal cleared here, so its handler runs
    // ahead of both.
    brain.on_path_completed();
    if (path_manager.waypoints.size() != 0)
        path_manager.advance(force);
    clear_goal(0, 0);
    path_manager.force_path_completed();
}

// Even with notify off, a ground walk toward a target is still reported, with a text. stop(0)
// comes last and may turn the stopping path into the new goal.
void ai_animation::on_failed(bool notify)
{
    if (notify)
        brain.on_movement_failed();
    else if (movementtype == ai::movement_ground && path_manager.goaltype_value == ai::goal_target)
        brain.on_movement_failed("move/pathfind failed");
    reset_calcs();
    if (motor)
        motor->force_path_completed();
    path_manager.force_path_completed();
    stop(0);
}

void ai_animation::on_failed(const char* text, bool notify)
{
    on_failed(notify);
    // The text is reported after the stop, so a goal that the brain sets in reply is not stopped
    // by this failure.
    brain.on_movement_failed(text);
}

void ai_animation::clear_path(int keep_stopping)
{
    // Zeroing the times and the state bit together closes the rebuild window, so the next search
    // starts as a first try.
    time_path_rebuild_max = time_path_rebuild_fail = time_path_rebuild_next = time_path_rebuild_delay = 0;
    brain.state_bits &= ~base_brain_unit::state_rebuilding;
    if (path_manager.waypoints.size() != 0 && keep_stopping) {
        (void)save_stopping_path(0);
        // The action is saved before invalidate() below. When clipped waypoints remain, an empty
        // or "reset" action is replaced by "move", since there is still a walk to carry out.
        prev_movement_action = path_manager.action;
        static const str_shared reset("reset");
        if (clipped_waypoints.size() != 0 && (prev_movement_action.size() == 0 || prev_movement_action == reset))
            prev_movement_action = str_shared("move");
    }
    path_manager.invalidate();
}

void ai_animation::clear_goal(int drop_stopping, int drop_jumps)
{
    // A clipped path whose element 0 is a jump is kept even when stopping paths are to be dropped.
    if (drop_stopping && clipped_waypoints.size() != 0 &&
        clipped_waypoints[0].movementtype != ai::movement_jump)
        clipped_waypoints.clear(true);
    if (drop_jumps || ground_jumping())
        jump_script.clear();
    // Dropping the jumps also means that no stopping path is saved from the current one.
    clear_path(drop_jumps == 0);
    reset_calcs();
    if (motor)
        motor->force_path_completed();
    path_manager.force_path_completed();
}

void ai_animation::stop(int full)
{
    if (ground_jumping())
        jump_script.clear();
    if (motor)
        motor->stop(full);
    // A soft stop lets the body walk out its stopping path. A full stop does so just when the
    // brain must complete its movement and is not restricted to cover routes. If that path becomes
    // the goal, nothing is cleared below.
    const bool walk_on = full == 0 || (brain.need_complete_movement() && !brain.only_cover_route());
    if (walk_on && set_goal_from_stopping_path())
        return;
    if (path_manager.goaltype_value != ai::goal_none) {
        clear_goal(1, 1);
        on_path_completed(0);
    }
}
