// The player's transform step: the script speed blend, the movement rules
// (cplayer_movement.h) around the capsule's move, the movement state, the
// vitals (cplayer_vitals.cpp), then the human's step.
#include <algorithm>
#include <cmath>
#include <limits>

#include "game/player/cplayer_movement.h"
#include "game/hud/chudmanager.h"
#include "game/player/player_settings.h"
#include "game/npc/base_npc_cameras.h"
#include "game/weapons/weapon.h"
#include "objects/base/cplayer.h"
#include "objects/base/network_interp.h"
#include "objects/vs/entity_triggers.h"
#include "core/containers/u_hvector.h"
#include "core/log/log.h"
#include "physics/world/hit_info.h"
#include "sound/sound_manager.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/level/igame_level.h"

namespace {

namespace pm = player_movement;

// The five blended factors move toward their targets at `rate` per second.
void blend_speed(cplayer::vs_speed& current, const cplayer::vs_speed& target, float rate, float dt)
{
    // With almost no time or rate the current factors stay, even when they are already close to
    // their targets.
    if (dt < 1e-7f || rate < 1e-7f)
        return;
    for (u32 i = 0; i < 5; ++i) {
        float& value = current.factors[i];
        // The step is a share of the remaining distance, so the approach slows as it nears. At
        // rate 5 and dt 0.016 a factor going from 1 to 2 first moves by 0.08, to 1.08. The snap
        // below ends the tail, and also prevents an overshoot when dt * rate reaches 1.
        const float d = target.factors[i] - value;
        if (std::fabs(d) < 0.001f || dt * rate >= 1) {
            value = target.factors[i];
            continue;
        }
        const float product = dt * rate;
        const float step = std::fabs(product) < 1e-7f ? rate * d : product * d;
        value = std::fabs(step) < 1e-7f ? target.factors[i] : value + step;
    }
}


pm::frame_values frame_values_of(const cplayer& p)
{
    // The values are matched by position to the fields of frame_values. Swapping two floats would
    // still compile, so the order here must follow the struct.
    return {p.movement_brake, p.footstep_weight, p.current_jump_power, p.jump_cooldown_time,
            p.landing_time,   p.fall_time,       p.jump_latch,         p.fell_without_jump};
}

void keep_frame_values(cplayer& p, const pm::frame_values& v)
{
    // Counterpart of frame_values_of: a field added to the struct needs a place in both, or its
    // change is lost between frames.
    p.movement_brake = v.movement_brake, p.footstep_weight = v.footstep_weight;
    p.current_jump_power = v.jump_power, p.jump_cooldown_time = v.jump_cooldown;
    p.landing_time = v.landing_time, p.fall_time = v.fall_time;
    p.jump_latch = v.jump_latch, p.fell_without_jump = v.fell_without_jump;
}

// The capsule's move: none while dead; the wanted velocity is dropped on
// a ladder without the ladder camera; the console's factor applies
// outside a network game. The capsule's position becomes the transform's.
void player_physics(cplayer& p, _vec3<float> velocity, float jump_speed, float step, bool& landed,
                    float& fall_speed, hit_info& hit, _matrix& xform)
{
    // The outputs keep what the caller put in them, so a dead player neither lands nor takes a
    // collision hit from here.
    if (!p.is_alive())
        return;
    npc_physics* body = p.physics_body();

    // On a ladder only the ladder's camera lets the wanted velocity move
    // the body.
    const base_npc_cameras* set = p.cameras();
    if ((p.state_real & player_state::ladder) && (!set || set->active_kind() != base_npc_cameras::ladder))
        velocity = {0, 0, 0};
    const float factor = engine.network_mode != 0 ? 1.0f : p_speed_mul;
    const _vec3<float> at = body->move({velocity.x * factor, velocity.y * factor, velocity.z * factor},
                                       jump_speed, step, true, landed, fall_speed, hit);
    // Only the position is written; the rotation set by process_orient stays.
    xform.c.x = at.x, xform.c.y = at.y, xform.c.z = at.z;
}

// The item in the hands hears a movement change it must answer at once.
void tell_held(cplayer& p, u32 code)
{
    if (weapon* held = p.active_weapon(0))
        held->on_movement_changed(code);
}

bool listed(const u_vector16<vs::itrigger_player_state*>& listeners, const vs::itrigger_player_state* listener)
{
    return std::find(listeners.begin(), listeners.end(), listener) != listeners.end();
}

} // namespace

void cplayer::update_xform(u32 delta_ms, _matrix& xform)
{
    // A frame without time gets the base step alone; the player's timers, input and vitals do not
    // move.
    if (delta_ms == 0) {
        human::update_xform(0, xform);
        return;
    }
    const float dt = float(delta_ms) / 1000.0f;
    process_hit_stats(dt);
    pm::frame_values v = frame_values_of(*this);
    // Only the physics calls get this limited step: a 1 ms frame moves the capsule with 0.002 s
    // and a 2.5 s stall with 1 s. The blends, timers and vitals use the real dt.
    const float step = std::clamp(dt, 0.002f, 1.0f);
    hit_info hit;
    input_step();
    blend_speed(speed_current, speed_target, vs_speed_blend, dt);
    // A body whose control was refused has nothing to move: the state and
    // timers stay as they are.
    if (pm::is_local(*this) && slow_mov_control()) {
        // The steps work on a local copy while frame_start keeps the state the frame began with.
        // The result is handed over at the end, where apply_state_real compares it with state_real
        // to find out whether anyone must be told.
        const u32 frame_start = state_real;
        u32 state = state_real;
        pm::process_orient(*this, xform);
        pm::process_input(*this, state, v);
        pm::process_evade(*this, state);
        _vec3<float> velocity = {0, 0, 0};
        float jump_speed = 0;
        pm::process_state(*this, frame_start, state, velocity, jump_speed, dt, xform, v);
        pm::simulate_accel_physic(*this, velocity, dt);
        bool landed = false;
        float fall_speed = 0;
        player_physics(*this, velocity, jump_speed, step, landed, fall_speed, hit, xform);
        pm::update_jump_state(*this, v.jump_power, dt);
        // A hard landing's collision hurts.
        if (std::fabs(hit.power) >= 1e-7f)
            (void)base_hit(hit);
        // Worked out anew in each moved frame, so a loud landing is not carried into the next one.
        loud_landing = landed && fall_speed > loud_landing_speed;
        pm::process_after_physics(*this, frame_start, state, landed, fall_speed, hit.power, dt, v);
        // Comes after the landing phases so that the item and the listeners hear one change per
        // frame, from the old state to the finished one.
        apply_state_real(state);
        float speed = 0, yaw = 0, turn = 0;
        (void)network_speed_angle(xform, speed, yaw, turn);
        player_animation(state, move_speed, move_yaw, turn);
    } else if (!pm::is_local(*this)) {
        // Until the timer is reached the network position is not applied, but the animation below
        // still runs each frame. The two records filled here are not used further.
        if (engine.timing().engine_time() >= timer_net_physics) {
            network_params base, now;
            int extrapolated = 0;
            (void)network_physics(step, xform, base, now, extrapolated);
        }
        network_animation(xform);
    }
    // Overwrites the player's fields with the copy taken at the start, so a direct write to one of
    // them during the steps above would be lost.
    keep_frame_values(*this, v);
    if (automove())
        update_automove(delta_ms);
    // Another player's health is taken before update_stats, which thus works with this frame's
    // value.
    if (pm::is_local(*this))
        queue_stealth_update();
    else
        take_interpolated_vitals();
    update_stats(dt);
    human::update_xform(delta_ms, xform);
}

void cplayer::take_interpolated_vitals()
{
    const network_interp_typed<network_params>* buffer = network_interp_of<network_params>(network_interp);
    if (!buffer)
        return;
    network_params base, now;
    int extrapolated = 0;
    if (!buffer->interpolate(base, now, extrapolated, 0))
        return;
    light_published(0).luminosity = now.luminosity;
    // Health from the network neither revives a dead player nor kills a living one. Byte 0 decodes
    // to 0 and is ignored, while byte 1 decodes to about 0.003 and is taken.
    if (health > 0 && now.health > 0.001f)
        health = now.health;
}

void cplayer::apply_state_real(u32 state)
{
    if (state == state_real)
        return;
    const u32 old = state_real;
    // Stored before anyone is told, so a callback that reads state_real sees the new state.
    state_real = state;
    notify_active_item(old, state);
    if (!pm::is_local(*this))
        return;
    pm::state_tracks(*this, old, state);
    if (state_listeners.empty())
        return;
    // The masks cover only some bits of the state, so a listener can be called with two equal
    // masks and must compare them itself.
    const u32 old_mask = pm::movement_mask(old), new_mask = pm::movement_mask(state);
    // A listener may unlink itself or another from its call: the walk goes
    // over the list as it stood and tells only those still listed.
    constexpr u32 inline_room = 16;
    u_hvector<vs::itrigger_player_state*, inline_room> told;
    for (vs::itrigger_player_state* listener : state_listeners)
        (void)told.push_back(listener);
    // The live list can be reordered by a removal during the calls, which is why it is searched by
    // value and not walked by index. A listener added meanwhile first hears the next change.
    for (vs::itrigger_player_state* listener : told)
        if (listed(state_listeners, listener))
            listener->trigger(old_mask, new_mask);
}

void cplayer::add_state_listener(vs::itrigger_player_state* listener)
{
    // A null or already listed listener is ignored without a message; only a failed insertion
    // reaches the log.
    if (listener && !listed(state_listeners, listener) && !state_listeners.push_back(listener))
        rlog("!G player: the player-state listener list is full; the trigger is not told");
}

void cplayer::remove_state_listener(vs::itrigger_player_state* listener)
{
    for (u32 i = 0; i < state_listeners.size(); ++i)
        if (state_listeners[i] == listener) {
            // The last entry fills the gap, so the order is not kept: removing A from A, B, C
            // leaves C, B. One match is enough because adding refuses duplicates.
            state_listeners[i] = state_listeners.back();
            state_listeners.pop_back();
            return;
        }
}

void cplayer::stop(bool keep_crouch)
{
    // The flag decides only about the crouch command. The state below keeps its crouch bit either
    // way, so rising is left to the movement step that reads the commands.
    state_target = keep_crouch ? (state_target & player_state::crouch) : 0;
    if (pm::is_local(*this))
        apply_state_real(state_real & player_state::crouch);
    // Sent even if the state did not change, in which case apply_state_real tells nobody.
    tell_held(*this, 15);
}

void cplayer::crouch()
{
    // The test reads the actual state but the write goes to the command; the body follows when
    // process_input next runs.
    if (!(state_real & player_state::crouch))
        state_target |= player_state::crouch;
}

void cplayer::uncrouch()
{
    if (state_real & player_state::crouch)
        state_target &= ~player_state::crouch;
}

void cplayer::unmove() { state_target &= ~player_state::moving; }

void cplayer::stop_any_move()
{
    unmove();
    // Clearing the commands alone would take effect only at the next movement step. This ends the
    // movement now and leaves the other bits, such as the crouch, in place.
    if (pm::is_local(*this))
        apply_state_real(state_real & ~player_state::moving);
}

bool cplayer::sprint_out()
{
    // Read before the command is cleared, so the caller learns whether there was a sprint to end.
    // state_real is not touched here.
    const bool was_sprinting = state_sprint();
    state_target &= ~player_state::sprint;
    return was_sprinting;
}

void cplayer::force_transform(const _matrix& m, int flag)
{
    human::force_transform(m, flag);
    // The crouch command survives the move, so a crouching player is not told to stand up at the
    // new place.
    stop(true);
    tell_held(*this, 15);
    if (pm::is_local(*this))
        pm::stop_sprint_track(*this);
}

void cplayer::ai_set_yaw(float yaw)
{
    // The head's angles are put back after the write, so only the body turns and the view stays.
    const _vec3<float> kept = head;
    body_angles.y = yaw;
    head = kept;
}

bool cplayer::is_valid_for_ai(const uobject* other) const
{
    if (human::is_valid_for_ai(other))
        return true;
    // The virtual cast is not const; asking it changes nothing.
    return other && other != this && (query_flags() & query_flag::visible_for_ai) &&
           const_cast<uobject*>(other)->dcast_dark();
}

bool cplayer::need_inventory_update() const
{
    // The level's own player never asks for the update here; for others it depends on the HUD
    // being absent or in its game mode.
    if (g_level && g_level->player() == this)
        return false;
    const chudmanager* hud = g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
    return !hud || hud->current_ui_mode() == chudmanager::ui_game;
}

bool cplayer::get_way_direction(_vec3<float>& direction) const
{
    direction = {0, 0, 0};
    uobject* point = way_point.get();
    if (!point)
        return false;
    // Sectors and roots are worked out on the asking thread; asking
    // changes no answer.
    uobject* mine = const_cast<cplayer*>(this)->root();
    uobject* theirs = point->root();
    const u16 sector = theirs->calc_spatial_sector();
    // In the same root or sector the straight line from the camera to the point is used. Otherwise
    // the sound manager supplies a direction for the point's sector, based on the centre of its
    // root and not on the point itself.
    if (mine == theirs || mine->calc_spatial_sector() == sector) {
        const _vector at = point->center();
        const _vector& eye = engine.camera().position;
        const _vec3<float> d = {at.x - eye.x, at.y - eye.y, at.z - eye.z};
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // With the camera exactly on the point the direction stays zero, yet the result is still
        // true, so callers must not assume a unit vector.
        if (length > 0)
            direction = {d.x / length, d.y / length, d.z / length};
        return true;
    }
    const _vector at = theirs->center();
    (void)g_sound->virtual_direction(sector, {at.x, at.y, at.z}, direction);
    return true;
}

// ---- the scripted walk ----

bool cplayer::automove(const _vec3<float>& pos, float time, bool queue, bool respect_camera_lock)
{
    if (respect_camera_lock && camera_lock_holds_view())
        return false;
    // A queued point waits only while a walk is running; with none it starts at once. An unqueued
    // call replaces the current target but leaves the waiting points, which follow afterwards.
    if (queue && automove()) {
        if (!automove_points.push_back({time, pos})) {
            rlog("!G player: the scripted walk's queue is full; the point is dropped");
            return false;
        }
        return true;
    }
    automove_pos = pos;
    automove_dt = time;
    return true;
}

void cplayer::update_automove(u32 delta_ms)
{
    const float dt = float(delta_ms) / 1000.0f;
    const _vec3<float> at = {xform.c.x, xform.c.y, xform.c.z};
    const _vec3<float> d = {automove_pos.x - at.x, automove_pos.y - at.y, automove_pos.z - at.z};
    const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    float moved = dt;
    mov_control* control = physics_body()->controller();
    if (distance > std::numeric_limits<float>::min() && control) {
        _vec3<float> target = automove_pos;
        if (dt < automove_dt) {
            // The share of the remaining way equals the share of the remaining time, which keeps
            // the speed even: with 5 units and 0.5 s left, a 0.1 s frame covers 1 unit, and the
            // next covers a quarter of the remaining 4. It starts from the actual position, so a
            // body pushed aside still heads for the point.
            const float share = dt / automove_dt;
            target = {at.x + d.x * share, at.y + d.y * share, at.z + d.z * share};
        } else {
            // The last frame aims at the point itself and uses only the time that was left: with
            // 0.05 s remaining, a 0.1 s frame moves for 0.05 s.
            moved = automove_dt;
        }
        bool reached = false;
        float left = 0;
        hit_info hit;
        control->move_to_pos(target, moved, reached, left, hit);
    }
    // The time runs down even if the body is blocked, already there or without a controller, so a
    // walk ends by its clock and cannot hold up the queue.
    automove_dt -= moved;
    if (automove() || automove_points.size() == 0)
        return;
    // The next point becomes current now but is first walked in the following frame.
    automove_pos = automove_points[0].pos;
    automove_dt = automove_points[0].dt;
    automove_points.erase(0u);
}
