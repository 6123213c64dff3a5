// The locomotion driver's steps that its other topics give (goals, the
// movement step, jump scripts, root motion), in the least forms the frame
// needs: each keeps the entry point its callers use.

#include <cmath>

#include "ai/ai_animation.h"
#include "ai/brain/base_brain_unit.h"
#include "ai/ground/ground_graph.h"
#include "ai/motors/ai_motor.h"
#include "objects/base/base_npc.h"

namespace {

// Within this of a waypoint (horizontally) the body stands on it.
constexpr float reached_tolerance = 0.001f;
// Within 0.5 m the waypoint's own facing is taken (squared).
constexpr float facing_range_sq = 0.25f;

} // namespace

// ---- the movement step ------------------------------------------------------------

void ai_animation::calc_move_goal(ai_local_movement_goal& goal) const
{
    const ai_path_manager::waypoint& next = path_manager.waypoints.back();
    const _vector at = npc ? npc->xform.c : _vector{0, 0, 0, 1};
    const _vector d = {next.pos.x - at.x, next.pos.y - at.y, next.pos.z - at.z, 0};
    const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    goal.target = next.pos;
    goal.direction = distance > 0 ? _vector{d.x / distance, d.y / distance, d.z / distance, 0} : _vector{0, 0, 0, 0};
    goal.speed = anim_speed();
    goal.facing = goal.direction;
    goal.flags = 0;
    if ((next.flags & ai_path_manager::waypoint::wp_yaw) && d.x * d.x + d.y * d.y + d.z * d.z <= facing_range_sq) {
        goal.facing = {std::sin(next.yaw), 0, std::cos(next.yaw), 0};
        goal.flags |= ai_local_movement_goal::facing_from_yaw;
    }
    if (next.flags & (ai_path_manager::waypoint::wp_goal | ai_path_manager::waypoint::wp_stop))
        goal.flags |= ai_local_movement_goal::special;
    if (next.flags & ai_path_manager::waypoint::wp_force_sprint)
        goal.flags |= ai_local_movement_goal::force_sprint;
    if (next.flags & ai_path_manager::waypoint::wp_disable_strafing)
        goal.flags |= ai_local_movement_goal::disable_strafing;
    goal.distance = distance;
    const float step = goal.speed * move_time_left;
    goal.step_distance = step < distance ? step : distance;
    goal.movementtype = movementtype == ai::movement_jump ? ai::movement_jump : ai::movement_ground;
    goal.target_object = nav_target();
}

void ai_animation::do_move_update_waypoint()
{
    if (path_manager.waypoints.size() == 0)
        return;
    if (path_manager.cur_waypoint_is_goal()) {
        path_manager.force_path_completed();
        if (motor)
            motor->on_path_completed();
        return;
    }
    path_manager.advance(0);
}

s32 ai_animation::move_ground(int automove)
{
    if (!motor || path_manager.waypoints.size() == 0)
        return move_cannot_go_on;
    movementtype = ai::movement_ground;
    ai_local_movement_goal goal;
    calc_move_goal(goal);
    const s32 result = motor->move_normal_execute(goal, automove);
    const _vector& at = npc ? npc->xform.c : goal.target;
    if (result >= 0 && path_manager.waypoints.size() != 0 &&
        std::fabs(at.x - goal.target.x) <= reached_tolerance && std::fabs(at.z - goal.target.z) <= reached_tolerance)
        do_move_update_waypoint();
    return result;
}

s32 ai_animation::move_jump()
{
    if (!motor)
        return move_cannot_go_on;
    movementtype = ai::movement_jump;
    return motor->move_jump_execute();
}

bool ai_animation::refind_ground_path(int mode)
{
    (void)mode;
    return false;
}

void ai_animation::on_move_blocked(s32& result)
{
    (void)result;
}

int ai_animation::on_move_stalled(const ai_local_movement_goal& goal)
{
    (void)goal;
    return 0;
}

int ai_animation::on_move_execute_failed(s32 result)
{
    (void)result;
    return 0;
}

// ---- root motion --------------------------------------------------------------------

float ai_animation::anim_speed() const
{
    float speed = 0;
    if (!npc || attached() || !static_cast<const scripted*>(npc)->speed(speed))
        return 0;
    return speed;
}

float ai_animation::automove_speed(float dt) const
{
    (void)dt;
    return anim_speed();
}

int ai_animation::auto_movement(u32 dt_ms, const gtl::weak_ptr<uobject>& object, const ai_move_trace* trace,
                                u32 mode)
{
    (void)dt_ms, (void)object, (void)trace, (void)mode;
    return 0;
}

void ai_animation::clear_move_ideal()
{
    p2p_move_ideal = {};
}

// ---- jump scripts ----------------------------------------------------------------------

s32 ai_animation::create_script(const gtl::weak_ptr<ucover::cover>& from, const gtl::weak_ptr<ucover::cover>& to,
                                int retry)
{
    (void)retry;
    jump_script.clear();
    u_vector<ucover::link>& links = ucover_manager->links;
    for (ucover::link& each : links)
        if (from.get() && each.from.object().get() == from.get() && each.to.object().get() == to.get()) {
            if (!jump_script.push_back(&each))
                return move_refind_path;
            break;
        }
    if (jump_script.size() == 0)
        return move_refind_path;
    return motor && motor->move_jump_step(1, 0) == 0 ? move_ok : move_stalled;
}

const ucover::link* ai_animation::jump_script_link(int& near_end, int& enemy_in_reach) const
{
    near_end = jump_script.size() == 1 && path_manager.waypoints.size() < 3;
    enemy_in_reach = 0;
    ucover::link* current = jump_script.back();
    const uobject* foe = brain.enemy.get();
    ucover::cover* landing = current->to.object().get();
    if (near_end && foe && foe->is_alive() && landing) {
        const float r = landing->radius_metres();
        const float x = landing->position.x - foe->xform.c.x, y = landing->position.y - foe->xform.c.y,
                    z = landing->position.z - foe->xform.c.z;
        enemy_in_reach = x * x + y * y + z * z <= r * r;
    }
    return current;
}

namespace {

void lock_cover(ucover::cover_locker& locker, const gtl::weak_ptr<ucover::cover>& cover,
                const gtl::weak_ptr<uobject>& owner)
{
    if (locker.owner.get() != owner.get())
        locker.unlock(0);
    (void)locker.lock(cover, owner, 0, true);
}

} // namespace

void ai_animation::lock_cover_from(const gtl::weak_ptr<ucover::cover>& cover)
{
    lock_cover(lock_from, cover, gtl::weak_ptr<uobject>(npc));
}

void ai_animation::lock_cover_to(const gtl::weak_ptr<ucover::cover>& cover)
{
    lock_cover(lock_to, cover, gtl::weak_ptr<uobject>(npc));
}

void ai_animation::unlock_cover_from()
{
    lock_from.unlock(npc ? npc->offmesh_inter_reuse_delay() : 0);
}

void ai_animation::unlock_cover_to()
{
    lock_to.unlock(npc ? npc->offmesh_inter_reuse_delay() : 0);
}
