// What a plain world object does for the script actions: sounds, motions
// and motion control, placement, destruction, ghost and shadow bits, the
// scheduler switch, relinking its graph and relaying network properties.
// Kinds override some of these (effects their sounds and particles).

#include <cmath>

#include "animation/manager/skeleton_manager.h"
#include "animation/player/animated_control.h"
#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "core/log/log.h"
#include "network/net_core.h"
#include "objects/base/attachment.h"
#include "objects/base/object_sounds.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/motion/play_motion.h"
#include "objects/scheduler/entity_scheduler.h"
#include "objects/vs/iaction_play_sound.h"
#include "objects/vs/object_actions.h"
#include "objects/vs/vs_core.h"
#include "sound/sound_manager.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"

namespace {

// Turns script actions into calls on the object's skeleton, the sound manager, the scheduler, the
// entity list and the network. The methods that need a skeleton look it up on each call and do
// nothing, or return null, without one. The motion-control pair, play and pause, find their
// channel again by layer and partition instead of keeping a pointer between calls. Both scheduler
// actions go through register_scheduler, which keeps the registration and the object's flag
// together. Relinking is only queued here, on a list that unload_dynamic also has to clean.
constexpr u32 control_layer = 1;
// Turns a motion's frame count into seconds: 45 frames last 1.5 s.
constexpr float frames_per_second = 30.0f;
// Option bits of a script sound's "flags0".
constexpr u8 sound_no_end_report = 1u << 1;
constexpr u8 sound_time_scaled = 1u << 2;

// A result that is not null proves that the control and its model exist too, so callers test only
// the bones before they use control->model.
uskeleton::skeleton_value* bones_of(const uskeleton::skeleton* control)
{
    return control && control->model ? control->model->skeleton.get() : nullptr;
}

// The position mirrored within a motion of `length` seconds; a motion of no
// length has only the position 0.
float mirrored(float length, float time)
{
    // Written as a negation so that a length that is not a number also ends here. With a length of
    // 0 the loop below would add nothing and never end.
    if (!(length > 0))
        return 0.0f;
    // In a motion of 2 s, the time 0.5 gives 1.5: the same pose, counted from the other end.
    float position = length - time;
    while (position < 0)
        position += 2 * length;
    return position;
}

// Speeds the channel toward `speed` over |time| seconds, the sign of the
// change telling the direction.
void accelerate(uskeleton::blend& channel, float speed, float time)
{
    // accel holds the duration with a sign, not a rate: going from speed 2 to 0.5 in 0.3 s stores
    // -0.3, going from 0.5 to 2 stores 0.3. A negative speed has 0 as its target.
    channel.target_speed = speed > 0 ? speed : 0.0f;
    channel.accel = channel.speed > channel.target_speed ? -std::fabs(time) : std::fabs(time);
}

} // namespace

// ---- sounds ---------------------------------------------------------------------

void uobject::vs_play_sound(const vs::iaction_play_sound* action, const serializable_callback& on_start,
                            const serializable_callback& on_end)
{
    if (!action)
        return;
    const _vector c = center();
    usound::play_params params = obj_play_params(object_ref(this), {c.x, c.y, c.z}, 0, 0, 0.0f);
    if (action->flags0 & sound_time_scaled)
        params.flags |= usound::play_flag::time_scaled;
    else
        params.flags &= ~(usound::play_flag::time_scaled | usound::play_flag::positioned);
    params.flags |= usound::play_flag::positioned;
    params.bus = action->sound_bus;
    params.position = {c.x, c.y, c.z};
    // Playing writes the feedback into the action's own sound handle, although the action itself
    // is passed as const.
    usound::sound& handle = const_cast<usound::sound&>(action->sound);
    g_sound->play(handle, params);
    usound::play_feedback* feedback = handle.feedback.get();
    if (!feedback)
        return;
    // A sound that is already over gets neither callback: on_end is not attached and on_start is
    // not called.
    if (feedback->finished()) {
        handle.feedback.reset();
        return;
    }
    feedback->volume(action->volume);
    feedback->game_data(create_game_data(this, c, action->ai_sound_type, "uobject::vs_play_sound", 5000));
    // Tested again after the volume and game data are set, so that a sound that has ended by now
    // does not report a start.
    if (feedback->finished()) {
        handle.feedback.reset();
        return;
    }
    if (!(action->flags0 & sound_no_end_report) && !on_end.empty())
        feedback->end_callback(on_end);
    // The raw feedback pointer came from this handle and must not be used below this line.
    // on_start runs last, when the sound is fully set up and this method no longer needs the
    // handle, so the script it calls may use the action again.
    handle.feedback.reset();
    if (!on_start.empty())
        on_start();
}

void uobject::vs_stop_sound(const vs::iaction_play_sound* action)
{
    if (action && action->sound.feedback && !action->sound.feedback->finished())
        action->sound.feedback->stop(0.0f);
}

// ---- motions ----------------------------------------------------------------------

void uobject::vs_play_motion(const vs::iaction_play_motion* action, const serializable_vs_callback& callback)
{
    if (!action)
        return;
    play_motion_params params;
    // move_ideal fills all four: the first three become the ideal flags, the fourth becomes p2p.
    u32 flags[4] = {0, 0, 0, 0};
    float offset = 0;
    action->move_ideal(params.ideal_target, params.target_attp, flags, offset);
    fastdelegate::FastDelegate0<void> check;
    s32 check_flags = 0;
    const bool checks = action->check_movement(check, check_flags);
    params.callback = callback;
    // The pointer refers to a local variable, so it is valid only until this method returns.
    params.on_check_failed = checks ? &check : nullptr;
    params.ideal_flags[0] = flags[0];
    params.ideal_flags[1] = flags[1];
    params.ideal_flags[2] = flags[2];
    params.p2p = flags[3];
    params.p2p_offset = offset;
    params.check_flags = check_flags;

    play_motion_data data;
    data.animation = action->animation;
    data.bone_part = action->bone_part;
    data.blend = action->blend_time();
    data.force_looped = action->looped();
    data.stick_to_ai_map = action->stick_to_ai_map();
    uskeleton::blend* channel = play_motion(data, params);
    if (!channel)
        return;
    const float speed = action->speed();
    // A speed of 0 keeps the one play_motion chose. Otherwise 1.5 on a channel running at 2 gives
    // 3, or exactly 1.5 with the absolute option.
    if (speed != 0)
        channel->speed = (action->options & vs::iaction_play_motion::option_absolute_speed) ? speed
                                                                                            : speed * channel->speed;
    if (action->options & vs::iaction_play_motion::option_backward)
        channel->flags |= uskeleton::blend::flag_backward;
    else
        channel->flags &= u8(~uskeleton::blend::flag_backward);
}

void uobject::vs_play_motion_detach(const vs::iaction_play_motion* action)
{
    if (action)
        fade_motion(action->animation, action->bone_part);
}

void uobject::vs_unlink(const serializable_callback& callback)
{
    if (uskeleton::skeleton* control = skeleton())
        control->remove_callbacks(callback);
}

uskeleton::blend* uobject::vs_mcontrol_play(const str_shared& motion, const str_shared& counter_motion,
                                            const str_shared& part_name, const serializable_callback& on_end,
                                            float accel_time, float speed, bool looped, bool backward)
{
    uskeleton::skeleton* control = skeleton();
    uskeleton::skeleton_value* bones = bones_of(control);
    if (!bones || !bones->motions)
        return nullptr;
    // The name goes through the model's substitution first, so the motion played may differ from
    // the one the script names.
    const u16 id = bones->find_motion(control->model->substituted(motion));
    const uskeleton::motion* played = id == uskeleton::no_id ? nullptr : resident_motion(*bones, id);
    if (!played)
        return nullptr;
    // The script's speed is a factor on the motion's own: 0.5 for a motion of speed 2 runs it at
    // 1.
    speed *= played->speed;
    const u16 part = bones->partition_id(part_name);
    animated_control* player = control->is_animated();
    // The last test before anything changes: a null return up to here leaves the channel as it
    // was, while a failure of play_motion_ex below comes after the old motion was told to fade.
    if (part == uskeleton::no_id || !player)
        return nullptr;
    const u16 counter = bones->find_motion(counter_motion);
    uskeleton::blend* channel = player->find_motion(control_layer, part);

    // The motion is already on the channel, so it is steered from where it stands and not started
    // again.
    if (channel && channel->motion == id) {
        if (accel_time != 0)
            accelerate(*channel, speed, accel_time);
        else
            channel->speed = speed;
        const bool was_backward = (channel->flags & uskeleton::blend::flag_backward) != 0;
        if (was_backward != backward) {
            // The pose must not jump when the direction flips, so the time is mirrored with the
            // flag. In a motion of 60 frames (2 s), time 0.5 becomes 1.5.
            channel->time = mirrored(float(played->frames) / frames_per_second, channel->time);
            channel->flags = u8((channel->flags & ~uskeleton::blend::flag_backward) |
                                (backward ? uskeleton::blend::flag_backward : 0) | uskeleton::blend::flag_time_runs);
        }
    } else {
        // When the counter motion is playing, the new one takes over at the mirrored fraction of
        // it. A counter of 3 s at time 1 mirrors to 2, a fraction of 2/3, so a new motion of 2 s
        // starts at about 1.33. In every other case it starts at 0.
        float relative = 0;
        if (channel && counter != uskeleton::no_id && channel->motion == counter && channel->length > 0) {
            const uskeleton::motion* other = resident_motion(*bones, counter);
            const float counter_length = other ? float(other->frames) / frames_per_second : 0.0f;
            relative = mirrored(counter_length, channel->time) / channel->length;
        }
        // Must follow the reading of the old channel's time and length above, since the variable
        // is about to take the new channel.
        if (channel)
            player->fade_motion(control_layer, part, 1001.0f, 0, 0);
        play_motion_params params;
        params.check_flags = 1;
        channel = play_motion_ex(id, part, 0.0f, 0xFFFF, looped ? vs::force_looped : vs::force_not_looped, params, 1);
        if (!channel)
            return nullptr;
        channel->time = relative * channel->length;
        channel->flags = u8((channel->flags & ~uskeleton::blend::flag_backward) |
                            (backward ? uskeleton::blend::flag_backward : 0));
        if (accel_time != 0) {
            // Starts from a standstill and lets the acceleration bring the channel up to its
            // target speed.
            channel->speed = 0;
            channel->target_speed = speed > 0 ? speed : 0.0f;
            channel->accel = speed < 0 ? -std::fabs(accel_time) : std::fabs(accel_time);
        } else {
            channel->speed = speed;
        }
    }
    // Replaces the callback in both cases, so a channel that was only steered reports to the
    // latest caller.
    channel->callback = on_end;
    return channel;
}

uskeleton::blend* uobject::vs_mcontrol_pause(const str_shared& part_name, const serializable_callback& callback,
                                             float time)
{
    uskeleton::skeleton* control = skeleton();
    const uskeleton::skeleton_value* bones = bones_of(control);
    animated_control* player = control ? control->is_animated() : nullptr;
    if (!bones || !player)
        return nullptr;
    uskeleton::blend* channel = player->find_motion(control_layer, bones->partition_id(part_name));
    if (!channel)
        return nullptr;
    // With a time the channel slows down to 0, and only then is the callback stored. Without one
    // it stops at once.
    if (time != 0) {
        channel->target_speed = 0;
        channel->accel = channel->speed > 0 ? -std::fabs(time) : std::fabs(time);
        channel->callback_on_stop = callback;
    } else {
        // The target and acceleration are cleared as well, so that nothing of an earlier speed
        // change is left on the stopped channel.
        channel->speed = channel->accel = channel->target_speed = 0;
    }
    return channel;
}

void uobject::vs_skeleton_smooth(u8 smoothing)
{
    // The script's scale runs opposite to the control's: 0 is passed as 255, 100 as 155 and 255 as
    // 0.
    if (uskeleton::skeleton* control = skeleton())
        control->post_smooth(u8(~smoothing));
}

// ---- particles: effects play them, a plain object only says so -------------------

void uobject::vs_play_particles(const vs::iaction_play_particles*, const vs::iaction_play_particles_ex*,
                                const serializable_vs_callback&)
{
    rlog("!G vs_play_particles not implemented for uobject");
}

void uobject::vs_stop_particles(const vs::iaction_play_particles*, const serializable_vs_callback&)
{
    rlog("!G vs_stop_particles not implemented for uobject");
}

void uobject::vs_play_particle_modifier(const vs::iaction_play_particle_modifier*, const serializable_vs_callback&)
{
    rlog("!G vs_play_particles_modifier not implemented for uobject");
}

void uobject::vs_stop_particle_modifier(const vs::iaction_play_particle_modifier*, const serializable_vs_callback&)
{
    rlog("!G vs_stop_particles_modifier not implemented for uobject");
}

void uobject::vs_particles_color(const _vec4<float>&)
{
    rlog("!P vs_particles_color not implemented for uobject");
}

// ---- placement and destruction ------------------------------------------------------

void uobject::vs_move(const _matrix& target, const _vec3<float>& offset, vs_move_params params,
                      const serializable_vs_callback&)
{
    _matrix m = target;
    if (params.flags & vs_move_params::keep_rotation) {
        m.i = xform.i;
        m.j = xform.j;
        m.k = xform.k;
    }
    if (params.flags & vs_move_params::keep_x)
        m.c.x = xform.c.x;
    if (params.flags & vs_move_params::keep_y)
        m.c.y = xform.c.y;
    if (params.flags & vs_move_params::keep_z)
        m.c.z = xform.c.z;
    // Added after the kept axes are restored and along the world axes, so it moves those too: with
    // keep_y at height 3, an offset of 1 gives 4.
    m.c.x += offset.x;
    m.c.y += offset.y;
    m.c.z += offset.z;
    force_transform(m, 0);
    update_once();
    delete_rootmover();
}

void uobject::vs_destroy(const vs::action_destroy*, const serializable_vs_callback&)
{
    destroy_physics();
    bool detached = false;
    // A copy: detaching changes the list.
    u_vector<object_ref> stuck;
    // Picks missiles attached to one of this object's bones. unload_dynamic destroys whatever is
    // still in the children list, so they have to leave it first to outlive the object.
    for (const object_ref& ref : children) {
        uobject* child = ref.get();
        if (child && child->att_bone_id != no_bone && child->parent.get() == this && child->dcast_missile_weapon())
            (void)stuck.push_back(ref);
    }
    for (const object_ref& ref : stuck) {
        detach(ref, 0);
        detached = true;
    }
    const object_ref self(this);
    // An object that is carried, or has just released missiles, goes through detach_destroy; the
    // others go straight to the entity list.
    if (parent.get() || detached)
        detach_destroy(self);
    else if (g_entities)
        g_entities->e_destroy(self, 0);
}

// ---- query-mask bits -------------------------------------------------------------------

void uobject::vs_make_ghost(bool on)
{
    // One atomic operation per bit, so that a change made to another bit by a different thread at
    // the same time is not lost.
    if (on)
        type_flags.fetch_or(query_flag::ghost, std::memory_order_relaxed);
    else
        type_flags.fetch_and(u16(~query_flag::ghost), std::memory_order_relaxed);
}

void uobject::vs_set_shadowcast(bool on)
{
    // The stored bit means the opposite of the argument: casting a shadow clears it.
    if (on)
        type_flags.fetch_and(u16(~query_flag::no_shadow), std::memory_order_relaxed);
    else
        type_flags.fetch_or(query_flag::no_shadow, std::memory_order_relaxed);
}

// ---- the scheduler switch -----------------------------------------------------------------

void uobject::register_scheduler(bool on)
{
    // For a carried object the request is dropped entirely; even the disabled flag stays as it
    // was.
    if (parent.get())
        return;
    const object_ref self(this);
    // Compared with the request so that a repeated call does not register or unregister twice.
    const bool registered = sched_registered.load(std::memory_order_relaxed);
    if (on && !registered) {
        g_entity_scheduler.register_(self);
        update_once();
        if (uskeleton::skeleton* control = skeleton())
            control->on_scheduler_reg();
    } else if (!on && registered) {
        g_entity_scheduler.unregister_(self);
        on_deactivate();
    }
    // Written even when the registration did not change. vs_action_toggle reads this flag, and
    // save_active stores it within "_props1".
    object_flags = on ? object_flags & ~object_flag::scheduler_disabled : object_flags | object_flag::scheduler_disabled;
    update_use_flags();
}

void uobject::on_deactivate()
{
    if (uskeleton::skeleton* control = skeleton())
        control->on_scheduler_unreg();
}

void uobject::vs_scheduler_reg(const vs::iaction_scheduler_register* action)
{
    if (action)
        register_scheduler(action->reg());
}

void uobject::vs_action_toggle(int mode)
{
    // 0 switches on, 2 flips the current state, and every other value switches off. The flip goes
    // by the disabled flag, not by the actual registration.
    if (mode == 0)
        register_scheduler(true);
    else if (mode == 2)
        register_scheduler((object_flags & object_flag::scheduler_disabled) != 0);
    else
        register_scheduler(false);
}

// ---- graph relinking and network properties ------------------------------------------

serializable_callback uobject::relink_callback(vs::core* graph)
{
    // Built the same way for adding and removing: unload_dynamic makes its own copy for the graph
    // to take a waiting relink off the game's list.
    return serializable_callback(graph, 0, serializable_callback::function_of<&vs::core::try_link>());
}

void uobject::vs_relink()
{
    vs::core* graph = vs_vs(0);
    if (!graph)
        return;
    // The graph is marked as unlinked now, but try_link runs later, from the game's list.
    graph->unlink_flag();
    if (g_game)
        g_game->link_callbacks.add(relink_callback(graph));
}

void uobject::net_prop(const char*, u32 property, u32 bit, int value, const str_shared&, int change)
{
    if (!unet)
        return;
    const object_ref self(this);
    // A nonzero change takes precedence and ignores the bit. Otherwise a bit of 0xFFFFFFFF sends
    // the whole value, and any other sends that single bit, with the value reduced to true or
    // false: 4 counts as true.
    if (change)
        unet->net_prop_change(self, property, value);
    else if (bit == 0xFFFFFFFF)
        unet->net_prop(self, property, value);
    else
        unet->net_prop_bit(self, property, bit, value != 0);
}

void uobject::vs_net_prop(const vs::block* action, u32 property, u32 bit, int value, const str_shared& text,
                          int change)
{
    // The action may be null; the script name is then empty, not a null pointer.
    const char* script = action ? action->dbg_script() : "";
    net_prop(script, property, bit, value, text, change);
}
