// What scripts make the player do: speed factors and their timed reset, the
// slow-down, random controls, the sprint track, the way point, filters,
// leans, and what the AI reads of the player (its state and dispersion).

#include <cfloat>
#include <algorithm>
#include <cmath>

#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/math/urandom.h"
#include "game/cameras/ccamera_base.h"
#include "game/items/player_items.h"
#include "game/name_tables.h"
#include "game/npc/base_npc_cameras.h"
#include "game/player/player_settings.h"
#include "game/player/player_static_params.h"
#include "game/records/level_table_recs.h"
#include "game/weapons/weapon.h"
#include "network/net_core.h"
#include "objects/base/chud_item.h"
#include "objects/base/cplayer.h"
#include "objects/motion/npc_physics.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// A factor too small to move by counts as a stop.
float dead_zone(float factor) { return std::fabs(factor) < 0.05f ? 0.0f : factor; }

void movement_mouse_flags(cplayer& p, bool ignore_cam_rot, bool invert_mouse)
{
    // While the camera's turns are ignored the movement keeps the heading
    // the head had when they began to be.
    if (ignore_cam_rot && !(p.flags0 & player_flags0::ignore_cam_rot))
        p.last_dir = p.head.y;
    // Must follow the test above, which reads the old flag to find the moment the ignoring begins.
    // Set earlier, the flag would hide that moment and last_dir would keep an old heading.
    p.flags0 = ignore_cam_rot ? u8(p.flags0 | player_flags0::ignore_cam_rot)
                              : u8(p.flags0 & ~player_flags0::ignore_cam_rot);
    p.flags0 = invert_mouse ? u8(p.flags0 | player_flags0::invert_mouse)
                            : u8(p.flags0 & ~player_flags0::invert_mouse);
}

// The current factors go to the targets at 1000 / ms per second; with 0
// they are there at once.
void apply_blend(cplayer& p, u32 ms)
{
    // Callers must fill speed_target first, since the instant case copies it. With 250 ms the rate
    // is 4 per second, so a change of 1.0 takes a quarter of a second.
    if (ms != 0) {
        p.vs_speed_blend = 1000.0f / float(ms);
        return;
    }
    p.speed_current = p.speed_target;
    p.vs_speed_blend = 0;
}

// The queue finds a pending timer by comparing this callback, so adding and removing must both
// build it here. Another method or player would give a different callback, and the old timer would
// stay queued.
serializable_callback movement_reset_timer(cplayer& p)
{
    return player_callback<&cplayer::vs_actor_movement_reset_cb>(p);
}

// Into -pi..pi.
float wrapped_angle(float a)
{
    // The remainder is taken to the nearest multiple of a full turn, so 3.5 becomes about -2.78
    // and 1.0 stays as it is.
    return std::remainder(a, 2.0f * 3.14159265358979f);
}

} // namespace

void cplayer::vs_actor_movement_set(float factor, u32 blend_ms)
{
    const float f = dead_zone(factor);
    // The factor itself becomes each target, whatever the defaults are, unlike the timed overload,
    // which scales them. A factor of 0.03 falls in the dead zone and stops the player.
    for (float& target : speed_target.factors)
        target = f;
    script_movement = false;
    apply_blend(*this, blend_ms);
    movement_mouse_flags(*this, false, false);
}

void cplayer::vs_actor_movement_set(float factor, u32 blend_ms, u32 duration_ms, u32 reset_blend_ms)
{
    const vs_speed defaults = def_player_speed();
    // Scales the default speeds, so 0.5 halves each of them and their proportions stay. The dead
    // zone isn't applied here.
    for (u32 i = 0; i < 7; ++i)
        speed_target.factors[i] = defaults.factors[i] * factor;
    // Has to be false for the timed reset to work: vs_actor_movement_reset without an action
    // returns early while this flag is set.
    script_movement = false;
    apply_blend(*this, blend_ms);
    movement_mouse_flags(*this, false, false);
    movement_reset_blend = reset_blend_ms;
    // A reset still pending is dropped before the new one is queued, so a repeated call restarts
    // the duration. Called at 5000 and again at 6000 with 2000 ms each, the reset comes at 8000;
    // left in place, the first timer would end the effect at 7000.
    timer_queue& timers = engine.timing().queue();
    (void)timers.remove(movement_reset_timer(*this));
    timers.add(movement_reset_timer(*this), engine.timing().engine_time() + duration_ms);
}

void cplayer::vs_actor_movement_set(const movement_action& action)
{
    for (u32 i = 0; i < 7; ++i)
        speed_target.factors[i] = dead_zone(action.speed_factor[i]);
    // Marks the speeds as held by a script, so a reset timer left from an earlier timed set finds
    // the flag and changes nothing.
    script_movement = true;
    apply_blend(*this, action.blend_time);
    if (action.mouse_inertion > 0)
        override_mouse_inertion(action.mouse_inertion, action.blend_time);
    // Limits are touched only if the action carries some and a camera is active. The reset needs
    // the same action to know that they have to be undone.
    if (ccamera_base* camera = action.limits_camera() ? active_camera : nullptr)
        camera->set_limits(action.cam_limit, {0, 0}, action.cam_limit_pitch, {0, 0}, -1.0f, -1.0f);
    movement_mouse_flags(*this, action.ignore_cam_rot, action.invert_mouse);
}

void camera_class_limits(ccamera_base& camera)
{
    // Puts back the limits the camera's own parameters give, undoing those of an action or a lock.
    // A camera without parameters keeps what it has.
    if (camera.params)
        camera.set_limits(camera.params->lim_yaw, {0, 0}, camera.params->lim_pitch, {0, 0}, -1.0f, -1.0f);
}

void cplayer::vs_actor_movement_reset(const movement_action* action, u32 ms)
{
    // The timer's reset yields to a script movement that holds the speeds.
    if (!action && script_movement)
        return;
    // Speeds go back to the defaults, not to what they were before the action, so nested actions
    // don't restore one another.
    speed_target = def_player_speed();
    apply_blend(*this, ms);
    // Camera limits and mouse inertia are undone just for an action that set them, so the caller
    // should pass the one it started with. The timer passes null and leaves both alone.
    if (action && action->limits_camera() && active_camera)
        camera_class_limits(*active_camera);
    if (action && action->mouse_inertion > 0)
        restore_mouse_inertion(ms);
    script_movement = false;
    flags0 = u8(flags0 & ~player_flags0::invert_mouse);
}

// Runs from the timer queue, which hands over no arguments; the blend time therefore waits in
// movement_reset_blend, where the timed set stored it.
void cplayer::vs_actor_movement_reset_cb() { vs_actor_movement_reset(nullptr, movement_reset_blend); }

void cplayer::vs_action_slow_speed(u32 ms)
{
    // 0xFFFF is reserved: it leaves the present brake untouched.
    if (ms == 0xFFFF)
        return;
    movement_brake = 1.0f;
    // A rate per second: 2000 ms gives 0.5. A time of 0 gives a rate of 0, the same state as
    // vs_action_slow_speed_reset leaves.
    movement_brake_decr = ms ? 1000.0f / float(ms) : 0.0f;
}

void cplayer::vs_action_slow_speed_reset()
{
    movement_brake = 1.0f;
    movement_brake_decr = 0;
}

void cplayer::vs_set_rnd_ctrls(bool on)
{
    const bool is_on = (flags0 & player_flags0::rnd_ctrls) != 0;
    // A repeated request must not go on, or switching on twice would shuffle the controls again
    // while they are in use.
    if (is_on == on)
        return;
    if (!on) {
        flags0 = u8(flags0 & ~player_flags0::rnd_ctrls);
        return;
    }
    flags0 = u8(flags0 | player_flags0::rnd_ctrls);
    constexpr u32 n = 6;
    // All zeros means the table was not filled yet, so it starts from the plain order of actions.
    // Later it is left as it was when the mode went off, and the next start shuffles that order
    // further.
    if (std::all_of(rnd_ctrl, rnd_ctrl + n, [](u32 a) { return a == 0; }))
        for (u32 i = 0; i < n; ++i)
            rnd_ctrl[i] = u32(rnd_ctrl_actions[i]);
    for (u32 k = 1; k < n; ++k) {
        // j lies in 0..k, so an entry may swap with itself and stay. Swapping alone keeps the
        // table a permutation: each action remains on exactly one control, none lost or doubled.
        const u32 j = urandom::primary.draw() % (k + 1);
        std::swap(rnd_ctrl[k], rnd_ctrl[j]);
    }
}

void cplayer::vs_disable_sprint_track(int on)
{
    // A sprint track already playing is stopped here as well as barred by the flag. Without
    // m_params the stop is skipped but the flag is still set.
    if (on && m_params && is_track_started(m_params->sprint_camera_track))
        stop_track(m_params->sprint_camera_track, -1.0f);
    flags2 = on ? u8(flags2 | player_flags2::sprint_track_off) : u8(flags2 & ~player_flags2::sprint_track_off);
}

void cplayer::vs_action_set_way_point(uobject* object) { way_point = gtl::weak_ptr<uobject>(object); }

void cplayer::vs_set_spend_filters(bool spend, bool indoor)
{
    spend_filters = spend;
    indoor_mode = indoor;
}

int cplayer::vs_action_lean_on(u8 state)
{
    // State 4 stands for whichever lean is wanted. With target_lean_state 2, a state of 2 or 4
    // allows lean 2 and returns 1, while 1 is refused; with no lean wanted the answer is 0 for
    // each state.
    if (target_lean_state == 0 || (state != 4 && state != target_lean_state))
        return 0;
    allowed_lean_state = target_lean_state;
    return 1;
}

bool cplayer::vs_action_lean_off(u8 state)
{
    // The mirror of vs_action_lean_on: the wanted lean must already be 0, and the state is
    // compared with the present lean_state, since the target no longer names a side.
    if (target_lean_state != 0 || (state != 4 && state != lean_state))
        return false;
    allowed_lean_state = 0;
    return true;
}

void cplayer::vs_move(const _matrix& target, const _vec3<float>& offset, vs_move_params params,
                      const serializable_vs_callback& callback)
{
    if (params.flags & 0x01)
        flags0 = u8(flags0 | player_flags0::script_move);
    const bool controlled = g_level && g_level->controlled_entity() == this;
    // A camera riding another object with a share of its rotation: the
    // head keeps its turn against the body across the move.
    const ccamera_base* camera = controlled ? active_camera : nullptr;
    const uobject* carrier = camera ? camera->_att_entity.get() : nullptr;
    const bool keep_turn = carrier && carrier->is_alive() && std::fabs(camera->_use_rotation - 1.0f) >= 1e-5f;
    // Measured before the base class moves the player, because the head and body angles may change
    // there. The difference is added back to the head afterwards, wrapped into one turn: 3.0 plus
    // 0.5 becomes about -2.78.
    const _vec3<float> turn = keep_turn ? angles_difference_signed(head, body_angles) : _vec3<float>{0, 0, 0};
    human::vs_move(target, offset, params, callback);
    if (keep_turn)
        head = {wrapped_angle(head.x + turn.x), wrapped_angle(head.y + turn.y), wrapped_angle(head.z + turn.z)};
    if (g_input && controlled)
        g_input->resend_key_press();
}

void cplayer::vs_clear_use(const uobject* object)
{
    // A null object has to be turned away: it would compare equal to the entries that are empty or
    // whose object is gone.
    if (!object)
        return;
    // Walks the whole ring instead of stopping at the first match, as one object may sit in
    // several entries.
    for (gtl::weak_ptr<uobject>& used : used_ring)
        if (used.get() == object)
            used = gtl::weak_ptr<uobject>();
}

void cplayer::vs_action_wear_suit(u32 id)
{
    suit_type = id;
    if (!g_game)
        return;
    const serializable_callback update = player_callback<&cplayer::serial_update_suit>(*this);
    // The work waits for a frame callback, and the test keeps it queued once. Several calls before
    // it runs cause a single update, which reads suit_type at that time, so the last id wins.
    // Without a game just the id is stored.
    if (!g_game->frame_callbacks.exist(update))
        g_game->frame_callbacks.add(update);
}

void cplayer::serial_update_suit()
{
    const suit_type_rec* suit = g_level ? g_level->suit_type(suit_type) : nullptr;
    // An id the level has no record for leaves models, timers and sounds as they are.
    if (!suit)
        return;
    const bool survival = net_core::net_survival_mode();
    const str_shared& third = survival ? suit->survival_third_model : suit->third_model;
    // An empty model name means the suit keeps the present body; the hands model below follows the
    // same rule.
    if (third.size())
        replace_model(third);
    // The body's graph takes the new model's player action.
    direct_request(actions()->player);
    items().arms().replace_hud_model(suit->hud);
    items().timer().reset_timer_loc(suit->timer_locator);
    items().timer_Oska().reset_timer_loc(suit->timer_locator);
    for (const object_ref& child : children)
        if (uobject* object = child.get())
            if (chud_item_container* container = object->dcast_chud_item_container())
                container->hud_mode(false);
    if (uobject* hands_object = linked(hands); hands_object && hands_object->is_alive() && suit->hands_model.size())
        hands_object->replace_model(suit->hands_model);
    suit_luminocity = suit->luminocity;
    using move = suit_type_rec::move;
    const auto sound = [&](move m) {
        // Each move has a pair of sounds, and the survival mode found above picks one of them for
        // every move alike.
        const suit_type_rec::sound_pair& pair = suit->sound_types[m];
        return survival ? pair.survival : pair.normal;
    };
    // Filled by position, so this order must match the order of the fields in step_sounds; a swap
    // would still compile and play the wrong sound.
    step_sounds = {sound(move::walk),    sound(move::run),     sound(move::crouch),      sound(move::sprint),
                   sound(move::jump),    sound(move::landing), sound(move::loud_landing)};
}

// ---- camera lock ----

void cplayer::vs_camera_lock(uobject* target, const camera_lock_action& action, const serializable_callback& callback)
{
    base_npc_cameras* set = cameras();
    if (!set || !target)
        return;
    // If the locked camera is already active it is restarted rather than chosen again, so a lock
    // can pass straight from one target to the next.
    if (set->active_kind() == base_npc_cameras::locked)
        restart_locking_camera();
    else
        set->cam_set(base_npc_cameras::locked, FLT_MAX, 1);
    // The point lies on the target, as the lock's record keeps it.
    const uskeleton::skeleton* control = target->skeleton();
    const uskeleton::skeleton_value* bones = control && control->model ? control->model->skeleton.get() : nullptr;
    // Two different markers mean "no point": attp_id answers no_id for an unknown name, while
    // lock_camera takes uobject::no_bone. A target without a skeleton or an action without a bone
    // name gives no_bone at once.
    const u16 point = bones && action.bone.size() ? bones->attp_id(action.bone) : uobject::no_bone;
    lock_camera(target, point == uskeleton::no_id ? uobject::no_bone : point, (action.flags & action.centre) != 0,
                callback);
    lock_bits |= lock_locked;
    lock_speed = action.inertion;
    view_target.noinput_delay = action.noinput_return_delay;
    view_target.noinput_angle = action.noinput_return_angle;
    // Asked for after the switch above, so the limits land on the camera now active and not on the
    // one being left. Without the soft_limits flag the soft ranges are zero and the softness is
    // -1.
    if (ccamera_base* camera = set->camera(set->active_kind())) {
        const bool soft = (action.flags & action.soft_limits) != 0;
        camera->set_limits(action.limit_yaw, soft ? action.soft_limit_yaw : _vec2<float>{0, 0}, action.limit_pitch,
                           soft ? action.soft_limit_pitch : _vec2<float>{0, 0}, soft ? action.softness : -1.0f,
                           action.blend);
    }
}

void cplayer::vs_camera_unlock(const uobject* target, const camera_lock_action& action)
{
    base_npc_cameras* set = cameras();
    // Only the target now locked can be released. A late unlock for an earlier target does
    // nothing, so it can't break a newer lock.
    if (!set || !target || view_target.target.get() != target)
        return;
    stop_locking_camera(false);
    view_target.clear();
    lock_bits = 0;
    // Still the camera of the lock: its limits are put back before first_eye is chosen, and they
    // are put back even if keep_camera leaves it active.
    if (ccamera_base* camera = set->camera(set->active_kind()))
        camera_class_limits(*camera);
    // The blend time becomes a rate: 0.5 gives 2. Below 0.001 the rate is FLT_MAX, which also
    // keeps a time of 0 out of the division.
    if ((action.flags & action.keep_camera) == 0)
        set->cam_set(base_npc_cameras::first_eye, action.blend >= 0.001f ? 1 / action.blend : FLT_MAX, 1);
}

// ---- camera attach ----

void cplayer::vs_camera_attach(uobject* object, const str_shared& point, const _matrix* offset, float accrue,
                               bool use_rotation, float use_rotation_speed, const serializable_callback& callback,
                               bool exclusive, const vs::block* block, float rotation_coef)
{
    base_npc_cameras* set = cameras();
    if (!set || !object || !object->is_alive())
        return;
    const uskeleton::skeleton* control = object->skeleton();
    const uskeleton::skeleton_value* bones = control && control->model ? control->model->skeleton.get() : nullptr;
    const u16 id = bones && point.size() ? bones->attp_id(point) : uskeleton::no_id;
    // As in vs_camera_lock, the skeleton's marker for an unknown point is turned into the one
    // objects use.
    const u16 attp = id == uskeleton::no_id ? uobject::no_bone : id;
    // The lock is restarted just when the attach reports success; a refused attach leaves it
    // undisturbed.
    if (set->cam_set_attach(gtl::weak_ptr<uobject>(object), attp, offset, accrue, use_rotation, use_rotation_speed,
                            callback, exclusive, block, rotation_coef))
        restart_locking_camera();
}

void cplayer::vs_camera_change_attach(bool use_rotation, float use_rotation_speed)
{
    if (base_npc_cameras* set = cameras())
        set->cam_change_attach(use_rotation, use_rotation_speed);
}

void cplayer::vs_camera_detach(float falloff, bool keep_rot, const serializable_callback& callback,
                               const vs::block* block)
{
    if (base_npc_cameras* set = cameras())
        set->cam_unset_attach(falloff, keep_rot, callback, block);
}

void cplayer::vs_camera_remove_cbs()
{
    if (base_npc_cameras* set = cameras())
        set->remove_on_end_callback();
}

void cplayer::vs_custom_civil(int on, int torch_allowed, u32 mask, const vs::block* owner, int weapons_allowed)
{
    lamp* torch = torch_lamp();
    if (!torch)
        return;
    set_custom_civil(on, torch_allowed, mask, owner, weapons_allowed);
    civil_torch(torch, on, torch_allowed, 1, owner, "custom civil");
}

bool cplayer::g_state(npc_state& state) const
{
    // Rebuilt from nothing, so bits the caller left in the state are lost. Several can be set
    // together: crouching while falling gives 2 + 4 = 6.
    state.flags = 0;
    if (state_real & player_state::jump)
        state.flags |= 1u;
    if (state_real & player_state::crouch)
        state.flags |= 2u;
    if (state_real & player_state::fall)
        state.flags |= 4u;
    if (state_real & player_state::sprint)
        state.flags |= 8u;
    const npc_physics* body = const_cast<cplayer*>(this)->physics_body();
    const _vec3<float> v = body ? body->lin_vel() : _vec3<float>{0, 0, 0};
    // The length of the whole velocity, so falling counts as speed too. Without a physics body it
    // is 0.
    state.speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    state.view_motion = 0;
    return true;
}

float cplayer::weapon_accuracy(int aiming) const
{
    if (!m_params)
        return 0;
    const static_params& c = *m_params;
    npc_state s;
    (void)g_state(s);
    float d = aiming ? c.disp_aim : c.disp_base;
    // g_state writes 0 to view_motion, so this factor is 1 here and the camera's turning adds
    // nothing.
    d *= s.view_motion * c.disp_vel_factor + 1.0f;
    // Movement widens the spread in proportion to speed, and running enlarges that share. With
    // speed 5, a velocity factor of 1 and an acceleration factor of 1, m is 0.5, doubled to 1 by
    // running, and the spread doubles.
    float m = s.speed / 10.0f * c.disp_vel_factor;
    if (is_running())
        m *= c.disp_accel_factor + 1.0f;
    d *= m + 1.0f;
    if (state_crouch()) {
        // Like the other factors, this is a change added to 1: 0 leaves the spread alone, -0.5
        // halves it. The second one applies on top of it, when crouching without running.
        d *= c.disp_crouch_factor + 1.0f;
        if (!is_running())
            d *= c.disp_crouch_no_acc_factor + 1.0f;
    }
    return d;
}
