// The body's frame: the scheduler runs update_xform, update_state and
// update_end on the thread that updates the body (a task-pool worker for a
// slow batch, or the scheduling thread), holding the object's owner-thread
// lock; the brain's frame runs inside update_xform (ai_update). Script
// actions arriving from the game frame take the same lock.

#include "objects/base/base_npc.h"

#include <cmath>

#include "ai/brain/base_brain_unit.h"
#include "ai/cover/ucover.h"
#include "animation/player/animated_control.h"
#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/serializable_callback.h"
#include "game/npc/npc_angles_local.h"
#include "objects/vs/object_actions.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// The level's first frames: bodies only smooth their height while the
// level settles.
constexpr u32 settling_frames = 5;
// A mask, not a bit index: refresh_zombie_bit ors it into dying_mask and clears it with its
// complement, leaving the other bits alone.
constexpr u32 zombie_bit = 4;

// The target has to be cast back to uobject first, the type gamestart_callback handed over; a
// direct cast to base_npc could miss a base-class offset. An object that is no NPC is ignored.
void gamestart_call(void* target)
{
    if (base_npc* body = static_cast<uobject*>(target)->dcast_base_npc())
        body->on_gamestart();
}

void cover_reached_call(void* target)
{
    if (base_npc* body = static_cast<uobject*>(target)->dcast_base_npc())
        body->on_cover_reached();
}

// Runs during static initialization; the second name is appended only if the first append returned
// true.
const bool s_frame_targets_registered =
    serializable_calltarget_registry_instance().append("base_npc:on_gamestart", &gamestart_call,
                                                       serializable_callback::kind_object) &&
    serializable_calltarget_registry_instance().append("base_npc:on_cover_reached", &cover_reached_call,
                                                       serializable_callback::kind_object);

// Squared, without the root: points 5 apart give 25, so compare the result with squared ranges.
float distance_sq_between(const _vector& a, const _vector& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return dx * dx + dy * dy + dz * dz;
}

// The angle on the grid of 1/65536 turn; a value no integer holds (or no
// number) is 0 rather than an undefined conversion.
float lerp_quantized(float x)
{
    if (!(std::fabs(x) < 1.0e6f))
        return 0;
    // The u16 cast folds negative angles and whole turns into [0, 2 pi): -1.0 becomes -10430, then
    // 55106, then about 5.2832. The fraction is cut toward zero, not rounded.
    return float(u16(s32(x * 10430.378f))) * 9.58738e-5f;
}

} // namespace

serializable_callback base_npc::gamestart_callback()
{
    (void)s_frame_targets_registered;
    return serializable_callback(static_cast<uobject*>(this), serializable_callback::mark_object, &gamestart_call);
}

// Turns current toward target by at most speed * dt, then pulls the result up if it still trails
// the goal by more than max_lag. From 0 to 1 with speed 2, dt 0.1 and max_lag 0.5, the step gives
// 0.2, the lag is -0.8, and about 0.5 is returned.
float angle_lerp(float current, float target, float speed, float max_lag, float dt)
{
    const float goal = npc_angles::wrap_step(lerp_quantized(target));
    const float d = npc_angles::wrap_step(goal - current);
    // fmin ends the step on the goal instead of past it, which needs speed * dt not to be
    // negative; copysign gives the step the direction of d.
    if (std::fabs(d) >= 1e-7f)
        current = npc_angles::wrap_step(current + std::copysign(std::fmin(std::fabs(d), speed * dt), d));
    const float reached = npc_angles::wrap_step(lerp_quantized(current));
    const float lag = npc_angles::wrap_step(npc_angles::wrap_step(lerp_quantized(reached)) - goal);
    return reached - (lag - std::fmax(-max_lag, std::fmin(lag, max_lag)));
}

void base_npc::update_xform(u32 dt, _matrix& xform)
{
    centity::update_xform(dt, xform);
    // With no time elapsed only the base class step runs; brain, facing and locators stay as they
    // were.
    if (dt == 0)
        return;
    ai_update(dt, xform);
    // After ai_update, so that the yaw toward the enemy has the last word over a yaw placed in
    // this frame.
    dir_to_enemy(xform);
    refresh_locators();
}

void base_npc::refresh_locators()
{
    // Most bodies name neither: no skeleton lookup.
    if (forward_attp == 0xFFFF && head_attp == 0xFFFF)
        return;
    uskeleton::skeleton* bones = model ? skeleton() : nullptr;
    const uskeleton::skeleton_value* definition =
        bones && bones->model ? bones->model->skeleton.get() : nullptr;
    if (!definition)
        return;
    // An id below the bone count names a bone, which the pose computes.
    const u32 bone_count = definition->bones.size();
    // Only ids past the bones are locators to compute here: with 60 bones, id 57 is skipped and id
    // 63 is calculated. 0xFFFF means none.
    for (const u16 id : {forward_attp, head_attp})
        if (id != 0xFFFF && id >= bone_count)
            bones->calculate_locator(id, 1, 0);
}

void base_npc::ai_update(u32 dt, _matrix& xform)
{
    if (!model || !skeleton())
        return;
    // The drawn flag is credited to the previous frame. In frame 101 with cur_vis_frame 98, prev
    // becomes 98 and cur 100; a second update in that frame changes nothing, so prev is not
    // overwritten.
    if ((type_flags.load(std::memory_order_relaxed) & query_flag::drawn) != 0 && cur_vis_frame != engine.frame() - 1) {
        prev_vis_frame = cur_vis_frame;
        cur_vis_frame = engine.frame() - 1;
    }
    // Taken before any placement, since the height blend and update_body_angles below need the old
    // pose.
    const _matrix before = xform;
    const float height_before = xform.c.y;
    // Called on both sides of the brain's frame: first for requests already waiting, so the brain
    // starts from the placed body, then for those it has just made, which would otherwise wait for
    // the next update.
    apply_ai_pos_rot();
    if (m_brain)
        m_brain->on_frame(dt);
    apply_ai_pos_rot();
    update_move_motion();
    m_add_shell.update_add_shell(dt, xform);
    if (alive_parent_attached() || root_mover || !g_level || g_level->frames < settling_frames) {
        // A tenth of the way per update: from 10.0 toward 11.0 gives 10.1. Hill orientation and
        // update_height are skipped on this path.
        if (should_smooth_height())
            xform.c.y = 0.1f * xform.c.y + 0.9f * height_before;
        return;
    }
    if (correct_hill_orientation())
        update_body_angles(before, xform, {scale.x, scale.y, scale.z, 0});
    // Worked on in a local, so the matrix keeps its height when update_height returns false. The
    // step is passed in seconds, dt being in milliseconds.
    float height = xform.c.y;
    if (update_height(float(dt) / 1000.0f, height))
        xform.c.y = height;
}

void base_npc::apply_ai_pos_rot()
{
    constexpr u16 pending = base_npc_flag::ai_pos_pending | base_npc_flag::yaw_pending;
    // While the body is attached to a living parent the pending bits stay set, so the request is
    // applied once it is detached.
    if ((npc_flags & pending) == 0 || alive_parent_attached())
        return;
    // Built in a copy and assigned once under the lock, so that a reader holding the lock never
    // sees a new position with an old rotation.
    _matrix placed = xform;
    if (npc_flags & base_npc_flag::ai_pos_pending)
        placed.c = {ai_pos.x, ai_pos.y, ai_pos.z, 1};
    if (npc_flags & base_npc_flag::yaw_pending)
        placed.set_angles_xyz_preserve_pos_scale(0, body_angles.y, 0);
    npc_flags.fetch_and(u16(~pending));
    {
        gtl::intrusive_base::owner_lock hold(static_cast<uobject&>(*this));
        xform = placed;
    }
    // The capsule goes where the AI put the body, or it pulls it back.
    if (m_body)
        m_body->force_position({placed.c.x, placed.c.y, placed.c.z});
}

uobject* base_npc::faced_object() const { return g_level ? g_level->controlled_entity() : nullptr; }

void base_npc::dir_to_enemy(_matrix& xform)
{
    float rate = 0;
    if (!m_brain || !(health > 0) || !m_brain->faces_enemy(engine.timing().engine_time(), rate))
        return;
    _vec3<float> target = {0, 0, 0};
    bool combat = false;
    const uobject* enemy = m_brain->held_enemy(target, combat);
    // Without an enemy in combat the body turns to the level's controlled entity instead, and any
    // position held_enemy filled in is dropped.
    if (!enemy || !combat) {
        const uobject* faced = faced_object();
        if (!faced)
            return;
        target = {faced->xform.c.x, faced->xform.c.y, faced->xform.c.z};
    }
    const float dx = target.x - xform.c.x, dz = target.z - xform.c.z;
    // Yaw 0 looks along +z and grows toward +x: dx 3, dz 0 gives pi / 2.
    const float goal = dx == 0 && dz == 0 ? 0.0f : std::atan2(dx, dz);
    float pitch = 0, yaw = 0, roll = 0;
    _matrix::get_angles_xyz(pitch, yaw, roll, xform.i, xform.j, xform.k);
    // A rate of practically zero means no gradual turn: the yaw jumps to the goal at once. Pitch
    // and roll are written back as read.
    yaw = std::fabs(rate) >= 0.00001f ? angle_lerp(yaw, goal, rate, 1000, engine.timing().delta()) : goal;
    xform.set_angles_xyz_preserve_pos_scale(pitch, yaw, roll);
}

// The bit is set only for a dead body with zombie links: a mask of 1 becomes 5 with links and
// stays 1 without.
void base_npc::refresh_zombie_bit()
{
    if (health > 0)
        dying_mask &= ~zombie_bit;
    else
        dying_mask = zombie_links() != 0 ? dying_mask | zombie_bit : dying_mask & ~zombie_bit;
}

void base_npc::update_state(u32 dt)
{
    centity::update_state(dt);
    refresh_zombie_bit();
    end_dying_once();
    physics_body()->update_state(dt);
    update_sector_lift();
    // Physics and sector lift above also run for the dead; noise and enemy triggers are for the
    // living.
    if (!(health > 0))
        return;
    alive_noise(health);
    if (enemy_close_triggers.empty() || !m_brain)
        return;
    _vec3<float> last_known;
    bool combat = false;
    // Unlike dir_to_enemy, this ignores the combat result: any held enemy counts, measured at its
    // actual position rather than the last known one.
    if (uobject* enemy = m_brain->held_enemy(last_known, combat))
        check_enemy_is_close(object_ref(enemy));
}

// The reference must hold an object, as it is dereferenced unchecked. Triggers receive the squared
// distance.
void base_npc::check_enemy_is_close(const object_ref& enemy)
{
    if (enemy_close_triggers.empty())
        return;
    const float distance = distance_sq_between(xform.c, enemy.get()->xform.c);
    // The size is read again at each step, so a callback that shortens the list cannot leave the
    // index past its end.
    for (u32 i = 0; i < enemy_close_triggers.size(); ++i)
        enemy_close_triggers[i]->on_enemy_close(enemy, distance);
}

void base_npc::update_end()
{
    if (m_brain)
        m_brain->commit_update_mem();
    centity::update_end();
}

void base_npc::touch(const object_ref& other)
{
    if ((object_flags & object_flag::scheduler_disabled) != 0 || !(health > 0) || !m_brain)
        return;
    if (uobject* touched = other.get())
        m_brain->on_touch(*touched);
}

void base_npc::update_spatial_flags()
{
    const bool alive = health > 0;
    const bool hearing = alive && m_brain && m_brain->hears();
    if (alive)
        type_flags.fetch_or(query_flag::fast_explosion, std::memory_order_relaxed);
    else
        type_flags.fetch_and(u16(~query_flag::fast_explosion), std::memory_order_relaxed);
    if (hearing)
        type_flags.fetch_or(query_flag::transient, std::memory_order_relaxed);
    else
        type_flags.fetch_and(u16(~query_flag::transient), std::memory_order_relaxed);
}

void base_npc::update_active_state(bool active)
{
    // Refreshed on activation and deactivation alike; only deactivation goes on to stop the script
    // and tell the brain.
    update_spatial_flags();
    if (active)
        return;
    if (control)
        scripted::stop();
    if (m_brain)
        m_brain->on_body_deactivated();
}

void base_npc::vs_scheduler_reg(const vs::iaction_scheduler_register* action)
{
    gtl::intrusive_base::owner_lock hold(static_cast<uobject&>(*this));
    uobject::vs_scheduler_reg(action);
    // A null action counts as deactivation.
    update_active_state(action && action->reg());
}

void base_npc::vs_action_toggle(int mode)
{
    gtl::intrusive_base::owner_lock hold(static_cast<uobject&>(*this));
    uobject::vs_action_toggle(mode);
    // Mode 0 activates, mode 2 follows the disabled flag as the base call left it, and other modes
    // deactivate. The test must therefore stay after that call.
    const bool active = mode == 0 || (mode == 2 && (object_flags & object_flag::scheduler_disabled) == 0);
    update_active_state(active);
}

_vector base_npc::spatial_sector_point() const
{
    _vector point = centity::spatial_sector_point();
    point.y += m_sector_lift.load(std::memory_order_relaxed);
    return point;
}

// Half the longer horizontal side of the box, for a body that is not alive and has a slow physics
// shell: 2.0 by 0.6 gives 1.0. Otherwise 0 is stored, which also clears an earlier lift.
void base_npc::update_sector_lift()
{
    float lift = 0;
    if (!is_alive() && slow_physics_shell()) {
        const float wide = bounding_box.max.x - bounding_box.min.x;
        const float deep = bounding_box.max.z - bounding_box.min.z;
        lift = 0.5f * (wide > deep ? wide : deep);
    }
    m_sector_lift.store(lift, std::memory_order_relaxed);
}

// Only queues the work; the animation starts when the chosen list calls on_gamestart.
void base_npc::play_startup_animation()
{
    if (!g_game)
        return;
    // Before the level's first frame the level's start runs it.
    igame::callback_manager& list =
        g_level && g_level->frames >= 1 ? g_game->frame_callbacks : g_game->level_begin_callbacks;
    list.add(gamestart_callback());
}

void base_npc::on_gamestart()
{
    uskeleton::skeleton* bones = model ? skeleton() : nullptr;
    if (!bones)
        return;
    // The whole call holds the owner-thread lock, not only the restart: the
    // frame list runs on the game thread while a worker may be updating the
    // body, whose step reads the root mover and the motions let go here.
    gtl::intrusive_base::owner_lock hold(static_cast<uobject&>(*this));
    if (startup_animation.size() != 0 || root_mover) {
        if (control)
            scripted::stop();
        // Key 1 on every bone part, at once.
        if (animated_control* player = bones->is_animated())
            (void)player->fade_motion(1, 0xFFFF, 1001, 0, 0);
        delete_rootmover();
    }
    // A body that is neither alive nor dying has its old motions cleared above but starts nothing
    // new.
    if (is_alive() || is_dying()) {
        if (control)
            scripted::start();
        // The qualified call matters: this class's own play_startup_animation would just queue
        // on_gamestart again.
        uobject_effect::play_startup_animation();
    }
}

void base_npc::on_cover_reached()
{
    // The cover is read from the brain when the callback fires, not when it was created.
    if (const base_brain_unit* brain = base_brains())
        ucover_manager->on_pass_cover(brain->cover(), nullptr, gtl::weak_ptr<uobject>(this));
}

// vs_goto_target adds this after the walk's own completion callback, and only when the evaluator
// chose the cover.
serializable_callback base_npc::cover_reached_callback()
{
    (void)s_frame_targets_registered;
    return serializable_callback(static_cast<uobject*>(this), serializable_callback::mark_object, &cover_reached_call);
}
