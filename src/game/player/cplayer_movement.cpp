/*
 * Turns a player's commands into a movement state and a velocity, and settles that state once the
 * physics has moved the body. Commands sit in state_target; process_input copies what is allowed
 * into a working state, process_state makes a velocity from it, simulate_accel_physic eases that
 * velocity, and process_after_physics handles falling, landing and standing up. The steps share
 * the frame_values (jump cooldown, latch and power, landing and fall timers) and fields of the
 * player, so each relies on what the one before it wrote. The can_ functions judge by state_real
 * and the script factors, not by the state being built. The cplayer methods at the end pass the
 * results on to the animation, the held weapon, the step sounds and the camera tracks.
 */
#include "game/player/cplayer_movement.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/math/matrix.h"
#include "core/math/object_math.h"
#include "game/player/player_settings.h"
#include "game/player/player_static_params.h"
#include "game/records/level_table_recs.h"
#include "game/weapons/weapon.h"
#include "game/world/materials/game_material_desc.h"
#include "game/world/ladder.h"
#include "network/net_core.h"
#include "objects/base/cplayer.h"
#include "objects/base/object_sounds.h"
#include "sound/sound_manager.h"
#include "u_character/mov_control.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace player_movement {
namespace {

namespace ps = player_state;

// The script speed factors, in their record's order.
enum factor : u32 { f_walk, f_run, f_sprint, f_crouch, f_jump, f_accel, f_brake };

float factor_of(const cplayer& p, factor f) { return p.speed_current.factors[f]; }

const cplayer::static_params& params_of(const cplayer& p)
{
    // One shared read-only set stands in for a player without parameters of its own, so callers
    // can use the reference without a null check.
    static const cplayer::static_params defaults;
    const cplayer::static_params* own = p.player_params();
    return own ? *own : defaults;
}

// Null until the player has a control, so each caller has to test the result before using it.
mov_control* control_of(const cplayer& p) { return p.slow_mov_control(); }

// The body once it has a control (asking for it would make one).
const npc_physics* body_of(const cplayer& p)
{
    return p.slow_mov_control() ? const_cast<cplayer&>(p).physics_body() : nullptr;
}

bool network_game() { return engine.network_mode != 0; }

// Two environment values count as ground; comparing with env_ground alone would miss the second.
bool on_ground(u32 env) { return env == mov_control::env_ground || env == 1; }

bool crouch_box_active(const cplayer& p)
{
    const mov_control* control = control_of(p);
    return control && control->cur_box() == mov_control::box_crouch;
}

bool sprint_state(u32 s) { return (s & ps::sprint) && (s & ps::forward); }
// Running is the default gait: any direction without the walk bit. A sprinting state passes as
// well, which is why movement_mask and update_stamina test for sprint first.
bool running(u32 s) { return !(s & ps::walk) && (s & ps::moving); }
bool climb_state(u32 s) { return (s & ps::ladder) && (s & (ps::forward | ps::back)); }

// The item in the hands: only weapons answer the movement's questions.
const weapon* held_of(const cplayer& p) { return p.active_weapon(0); }

// The move stick's deflection scales the velocity and shares it out
// between the stick's axes, keeping the scaled length.
void scale_by_pad(const cplayer& p, _vec3<float>& local)
{
    // With the stick at (0.3, 0.4) the deflection is 0.5, so a local (3, 3) becomes (1.5, 1.5),
    // length 2.12. The axis shares turn it into (0.45, 0.6), and the last step stretches that back
    // to 2.12, giving about (1.27, 1.70).
    const float deflection = std::min(1.0f, std::hypot(p.joy_x, p.joy_y));
    local.x *= deflection, local.z *= deflection;
    const float length = std::hypot(local.x, local.z);
    local.x *= std::fabs(p.joy_x), local.z *= std::fabs(p.joy_y);
    const float now = std::hypot(local.x, local.z);
    // A centred stick leaves no length to stretch, and dividing by it would give NaN.
    if (now >= 1e-7f)
        local.x *= length / now, local.z *= length / now;
}

// The commands' local velocity (x right, y up, z forward): up or down a
// ladder that lets commands climb it, else along the floor, one unit a
// direction. Sprinting forward lets go of the crouch command.
_vec3<float> command_velocity(cplayer& p, u32 state)
{
    _vec3<float> local = {0, 0, 0};
    uobject* on = p.ladder.get();
    const ::ladder* climbed = on ? on->dcast_ladder() : nullptr;
    // A ladder that blocks climbing falls through to the floor rules below, so the player can
    // still walk off it.
    if (climbed && !climbed->blocks_climbing) {
        // Both bits have to be set, hence the comparison with the whole mask; a plain test would
        // also pass with just one of them. Up and down together cancel out.
        if ((state & (ps::ladder | ps::forward)) == (ps::ladder | ps::forward))
            local.y += climbed->ladder_speed;
        if ((state & (ps::ladder | ps::back)) == (ps::ladder | ps::back))
            local.y -= climbed->ladder_speed;
        return local;
    }
    if (state & ps::forward) {
        local.z += 1;
        // This changes the command, not the state passed in, so crouch leaves the state when
        // process_input next reads the commands.
        if (state & ps::sprint)
            p.state_target &= ~ps::crouch;
    }
    if (state & ps::back)
        local.z -= 1;
    if (state & ps::left)
        local.x -= 1;
    if (state & ps::right)
        local.x += 1;
    // A diagonal has length 1.41 here; process_state divides by the length, so it gains no speed
    // from that.
    return local;
}

} // namespace

// Without a level every player counts as local.
bool is_local(const cplayer& p) { return !g_level || g_level->player() == &p; }

u32 worn_timer_link()
{
    return net_core::net_survival_mode() ? cplayer::timer_oska : cplayer::timer;
}

u32 movement_mask(u32 s)
{
    // Sprint, run and walk exclude each other, in that order, while the other bits are
    // independent. Forward with sprint and nothing else gives bits 0 and 6, that is 0x41.
    const bool sprint = sprint_state(s);
    const bool run = !sprint && running(s);
    const bool walk = !sprint && !running(s) && (s & ps::moving);
    return u32(sprint) | u32(run) << 1 | u32(walk) << 2 | u32((s & ps::jump) != 0) << 3 |
           u32((s & ps::crouch) != 0) << 4 | u32(climb_state(s)) << 5 | u32((s & ps::forward) != 0) << 6;
}

u32 environment(const cplayer& p)
{
    const mov_control* control = control_of(p);
    return control ? control->env() : 0;
}

bool in_air(const cplayer& p)
{
    const u32 env = environment(p);
    return env == mov_control::env_fall || env == mov_control::env_jump;
}

bool can_walk(const cplayer& p) { return factor_of(p, f_walk) > 0; }

bool can_run(const cplayer& p)
{
    const weapon* held = held_of(p);
    return !p.ladder.get() && factor_of(p, f_run) > 0 && (!held || held->allow_run());
}

bool can_sprint(const cplayer& p)
{
    // Forward is read from state_real, so a forward command that has just arrived is not enough on
    // its own. The tired flag comes from update_stamina and stays set until stamina has recovered
    // past its threshold.
    const weapon* held = held_of(p);
    return !p.ladder.get() && factor_of(p, f_sprint) > 0 && (p.state_real & ps::forward) && !p.tired_for_sprint &&
           !p.sprint_damage_block && (!held || held->allow_sprint());
}

bool can_crouch(const cplayer& p) { return !p.ladder.get() && factor_of(p, f_crouch) > 0; }

bool can_jump(const cplayer& p, const frame_values& v)
{
    if (p.ladder.get() || factor_of(p, f_jump) <= 0.001f)
        return false;
    const mov_control* control = control_of(p);
    // A crouched player has to have room to stand up before jumping.
    if ((p.state_real & ps::crouch) && control && !control->can_standup())
        return false;
    if (control && !control->can_jump_from_surface())
        return false;
    const weapon* held = held_of(p);
    // The latch is set by a jump and by a landing, and process_input clears it when the jump
    // command is released. Holding the key therefore gives one jump, not a series.
    return p.stamina >= params_of(p).min_stamina_for_jump && !v.jump_latch && v.jump_cooldown <= 0.001f &&
           !(p.state_real & ps::jump) && (!held || held->allow_jump());
}

float movement_speed_base(const cplayer& p, bool run, bool back, bool crouch, bool ladder, bool sprint)
{
    const cplayer::static_params& c = params_of(p);
    // A network game uses a fixed scale, so the local speed setting has no effect on it.
    float speed = c.walk_accel * (network_game() ? 1.25f : p_player_speed_scale);
    // The coefficients multiply, so a crouched run takes both run_coef and crouch_coef. Running
    // backwards uses run_back_coef in place of run_coef, not on top of it.
    if (run)
        speed *= back ? c.run_back_coef : c.run_coef;
    else if (back)
        speed *= c.walk_back_coef;
    if (crouch)
        speed *= c.crouch_coef;
    if (ladder)
        speed *= c.climb_coef;
    if (sprint)
        speed *= c.sprint_koef;
    if (p.evade_state == 1)
        speed *= c.evade_koef;
    return speed;
}

float movement_speed(const cplayer& p, bool run, bool back, bool crouch, bool ladder, bool sprint)
{
    // Just one script factor applies: sprint goes before crouch, and crouch before run. Scripts
    // that slow the run therefore leave a crouched player's speed alone.
    const factor gait = sprint ? f_sprint : crouch ? f_crouch : run ? f_run : f_walk;
    const float f = factor_of(p, gait);
    const float base = movement_speed_base(p, run, back, crouch, ladder, sprint);
    return std::fabs(f - 1.0f) < 1e-5f ? base : base * f;
}

// Keeps the player's angles and matrix in step. With a root mover and no living parent the matrix
// leads and body_angles are read from it; otherwise the head angles lead and the three axes are
// rebuilt, keeping their scale and leaving the position as it was. A yaw of pi/2 without pitch or
// roll gives forward (1, 0, 0), right (0, 0, -1) and up (0, 1, 0).
void process_orient(cplayer& p, _matrix& xform)
{
    if (!p.is_alive())
        return;
    if (p.root_mover && !p.alive_parent_attached()) {
        const float forward = std::hypot(xform.k.x, xform.k.z);
        // The inverse of the forward axis built below: its y is minus the sine of the pitch, hence
        // the sign.
        p.body_angles = {std::atan2(-xform.k.y, forward), std::atan2(xform.k.x, xform.k.z), 0};
        return;
    }
    // The lengths have to be taken before the axes are overwritten, or the model's scale would be
    // lost.
    const _vec3<float> scale = object_math::axis_lengths(xform);
    const float pitch = p.head.x, yaw = p.head.y, roll = p.head.z;
    const float sp = std::sin(pitch), cp = std::cos(pitch), sy = std::sin(yaw), cy = std::cos(yaw);
    const float sr = std::sin(roll), cr = std::cos(roll);
    // Unrolled: right (cos y, 0, -sin y), forward as the view looks, up
    // their cross product; the roll turns right and up about forward.
    const _vec3<float> k = {sy * cp, -sp, cy * cp};
    const _vec3<float> i0 = {cy, 0, -sy};
    const _vec3<float> j0 = {k.y * i0.z - k.z * i0.y, k.z * i0.x - k.x * i0.z, k.x * i0.y - k.y * i0.x};
    const _vec3<float> i = {cr * i0.x + sr * j0.x, cr * i0.y + sr * j0.y, cr * i0.z + sr * j0.z};
    const _vec3<float> j = {cr * j0.x - sr * i0.x, cr * j0.y - sr * i0.y, cr * j0.z - sr * i0.z};
    xform.i = {i.x * scale.x, i.y * scale.x, i.z * scale.x, 0};
    xform.j = {j.x * scale.y, j.y * scale.y, j.z * scale.y, 0};
    xform.k = {k.x * scale.z, k.y * scale.z, k.z * scale.z, 0};
}

// While evade_state is 1 the evade's own direction replaces the player's. In state 2 the evade
// lasts until the direction bits differ from its command, and then both fields are cleared.
void process_evade(cplayer& p, u32& state)
{
    if (p.evade_state == 1) {
        state = (state & ~ps::moving) | p.evade_cur_command;
    } else if (p.evade_state == 2 && (state & 0x100e) != p.evade_cur_command) {
        p.evade_state = 0;
        p.evade_cur_command = 0;
    }
}

// Caps the horizontal speed and never raises it; the vertical part is left alone. Crouch and
// ladder are passed as false, so neither lowers the cap. With a movement speed of 4 the limit is
// 4.001, and a velocity of (3, 4) is scaled by 0.8002 to about (2.40, 3.20). The added 0.001 also
// leaves room for rounding.
void slow_mt_calc_velocity(const cplayer& p, _vec3<float>& velocity)
{
    const bool run = (running(p.state_real) && can_run(p)) || (p.flags0 & player_flags0::pad_walk);
    const float limit = movement_speed(p, run, p.state_real & ps::back, false, false, p.state_real & ps::sprint) + 0.001f;
    const float length = std::hypot(velocity.x, velocity.z);
    if (length <= limit)
        return;
    const float scale = limit / length;
    if (std::fabs(scale - 1.0f) >= 0.001f)
        velocity.x *= scale, velocity.z *= scale;
}

void process_input(cplayer& p, u32& state, frame_values& v)
{
    const u32 commands = p.state_target;
    // The ladder bit is worked out anew on each call, so leaving the ladder environment is enough
    // to drop it.
    state &= ~ps::ladder;
    if (!(commands & ps::jump))
        v.jump_latch = false;
    // On a ladder only the forward, back and ladder bits are updated. The early return skips jump,
    // crouch and sprint, whose bits stay as they came in.
    if (environment(p) == mov_control::env_ladder) {
        state = (commands & ps::forward) ? (state | 0x401) : ((state & ~ps::forward) | ps::ladder);
        state = (state & ~ps::back) | (commands & ps::back);
        return;
    }
    if ((commands & ps::jump) && can_jump(p, v))
        state |= ps::jump;
    if ((commands & ps::crouch) && !p.ladder.get() && factor_of(p, f_crouch) > 0)
        state |= ps::crouch;
    else
        state &= ~ps::crouch;
    constexpr u32 copied = ps::sprint_held | ps::walk | ps::moving;
    state = (state & ~copied) | (commands & copied);
    // The held sprint key is copied above as it is, but the sprint bit itself has to pass
    // can_sprint and is refused while state_real is still crouched.
    const bool sprint = (commands & ps::sprint) && can_sprint(p) && !(p.state_real & ps::crouch);
    state = sprint ? (state | ps::sprint) : (state & ~ps::sprint);
    // Sprint also ends when the only direction is back, when the walk key is down, or when this
    // call has just set crouch.
    const bool keeps_sprint = (state & (ps::forward | ps::left | ps::right)) && !(state & (ps::crouch | ps::ladder)) &&
                              !(commands & ps::walk) && (commands & ps::moving);
    if (!keeps_sprint)
        state &= ~ps::sprint;
    // Setting every direction makes opposite ones cancel in command_velocity. On the ground
    // process_state then finds no length and clears the bits, so a player who can't walk stands
    // still.
    if (!can_walk(p) && (state & ps::moving))
        state |= ps::moving;
}

float world_yaw(const cplayer& p, const _matrix& m)
{
    if (p.flags0 & player_flags0::ignore_cam_rot)
        return p.last_dir;
    // The length tested is the cosine of the pitch. Looking straight up or down, the forward axis
    // has no horizontal part and its angle would be noise, so the yaw comes from the right axis:
    // at yaw 1 that axis is (cos 1, 0, -sin 1), which gives 1 again.
    if (std::hypot(m.i.y, m.j.y) > 1.9073486e-6f)
        return std::atan2(m.k.x, m.k.z);
    return std::atan2(-m.i.z, m.i.x);
}

// Builds the world velocity and the jump speed for the frame. Gait speed, crouch box and footstep
// weight are handled only on the ground; elsewhere the local velocity keeps its raw length of one
// unit a direction, or the ladder's speed. The state is passed by reference, and directions that
// cancel out are removed from it.
void process_state(cplayer& p, u32 frame_start, u32& state, _vec3<float>& velocity, float& jump_speed, float dt,
                   const _matrix& xform, frame_values& v)
{
    _vec3<float> local = {0, 0, 0};
    jump_speed = 0;
    // Under automove the commands give no velocity, though the ground rules below still run.
    if (!p.automove())
        local = command_velocity(p, state);
    const cplayer::static_params& c = params_of(p);
    if (on_ground(environment(p))) {
        // Outside a jump the cooldown stops at 0: it is saved, and a player
        // standing still must not save a new value every frame.
        v.jump_cooldown = (state & ps::jump) ? v.jump_cooldown - dt : std::max(0.0f, v.jump_cooldown - dt);
        // can_jump is asked again after process_input, now with the cooldown already lowered by
        // this frame.
        if ((state & ps::jump) && can_jump(p, v)) {
            const npc_physics* body = body_of(p);
            const float jump = body && body->params ? body->params->jump_speed : 0;
            // The speed uses the jump power as it was before this jump. With a reduction of 0.25,
            // jumps in quick succession go at 1, 0.75 and 0.5, down to jump_power_min, while
            // update_jump_state restores the power over time.
            jump_speed = p.class_base_jump() * v.jump_power * jump * factor_of(p, f_jump);
            v.jump_power = std::max(c.jump_power_min, v.jump_power - c.jump_power_reduce);
            v.jump_cooldown = c.jump_time;
            v.jump_latch = true;
            p.on_step(32);
        }
        mov_control* control = control_of(p);
        // The sprint command is dropped only if the crouch box was really taken; a refused box
        // leaves it as it was.
        if ((state & ps::crouch) && control && control->cur_box() != mov_control::box_crouch &&
            control->activate_box(mov_control::box_crouch, 0))
            p.state_target &= ~ps::sprint;
        const bool run = (state & ps::moving) && !(state & ps::walk) && can_run(p);
        const bool pad_walk = (p.flags0 & player_flags0::pad_walk) != 0;
        const bool back = (state & ps::back) != 0;
        if (state & ps::moving) {
            // Left with right, or forward with back, add up to 0; clearing both bits keeps the
            // state from reporting a motion that isn't there.
            if (std::fabs(local.z) < 1e-5f)
                state &= ~(ps::forward | ps::back);
            if (std::fabs(local.x) < 1e-5f)
                state &= ~(ps::left | ps::right);
            const float length = std::hypot(local.x, local.z);
            if (length > 1e-5f) {
                // Crouch speed follows the active box, not the crouch bit, so it applies as long
                // as the body is really low.
                float speed = movement_speed(p, run || pad_walk, back, crouch_box_active(p), state & ps::ladder,
                                             state & ps::sprint);
                // The brake is a share of the speed: each moving frame lowers it by
                // movement_brake_decr times dt, and at 0 the player gets no speed at all. From 1,
                // with a decrease of 0.5 and a dt of 0.02, this frame runs at 0.99.
                if (v.movement_brake > 0) {
                    v.movement_brake = std::max(0.0f, v.movement_brake - p.movement_brake_decr * dt);
                    speed *= v.movement_brake;
                } else {
                    speed = 0;
                }
                local.x *= speed / length, local.z *= speed / length;
                // The strafe coefficient comes after the length is set, so it shortens the
                // sideways part alone and turns a diagonal slightly towards forward or back.
                if ((state & (ps::left | ps::right)) && !(state & ps::crouch))
                    local.x *= run ? c.run_strafe_coef : c.walk_strafe_coef;
                if (p.flags0 & player_flags0::pad_moving)
                    scale_by_pad(p, local);
            }
            // The blend time is in milliseconds: with 400 and a dt of 0.02 the weight grows by
            // 0.05 a frame and is full after 0.4 s. A blend of 0 gives the whole weight at once.
            v.footstep_weight += c.footstep_track_blend ? dt * 1000.0f / float(c.footstep_track_blend) : 1.0f;
        } else {
            v.footstep_weight = 0;
        }
        // A zero base speed or blend answers the whole weight, never NaN.
        const float base = movement_speed_base(p, run || pad_walk, back, crouch_box_active(p), state & ps::ladder,
                                               state & ps::sprint);
        // The weight is also capped by the body's real speed against the base speed: at 2 out of 4
        // it can't go above 0.5, so a player pushing against a wall gets weak footsteps.
        const _vec3<float> moving = body_of(p) ? body_of(p)->lin_vel() : _vec3<float>{0, 0, 0};
        const float horizontal = std::hypot(moving.x, moving.z);
        const float limit = base > 0 ? std::min(1.0f, horizontal / base) : 1.0f;
        v.footstep_weight = std::clamp(v.footstep_weight, 0.0f, std::max(0.0f, limit));
    }
    // Turns local into world axes: at yaw pi/2 a local forward of 1 becomes the world velocity (1,
    // 0, 0).
    const float yaw = world_yaw(p, xform);
    const float s = std::sin(yaw), co = std::cos(yaw);
    velocity = {local.x * co + local.z * s, local.y, -local.x * s + local.z * co};
    // The last step, played when the frame began with a direction and none is left now.
    if ((frame_start & ps::moving) && !(state & ps::moving))
        p.on_step(16);
}

// Moves last frame's horizontal velocity, kept as move_speed and move_yaw, towards the wanted one
// by a limited step. In the air nothing changes, not even the stored motion. Network games, pad
// movement and climbing take the wanted velocity at once but still store its speed.
void simulate_accel_physic(cplayer& p, _vec3<float>& velocity, float dt)
{
    if (in_air(p))
        return;
    const u32 climbing = p.state_real & 0x403;
    if (!network_game() && !(p.flags0 & player_flags0::pad_moving) && climbing != 0x401 && climbing != 0x402) {
        const cplayer::static_params& c = params_of(p);
        _vec3<float> current = {p.move_speed * std::sin(p.move_yaw), 0, p.move_speed * std::cos(p.move_yaw)};
        const float wanted = std::hypot(velocity.x, velocity.z);
        // The choice goes by speed alone, so a turn at equal speed uses the acceleration.
        const float rate = wanted >= p.move_speed ? c.movement_acceleration * factor_of(p, f_accel)
                                                  : c.movement_brake * factor_of(p, f_brake);
        const float dx = velocity.x - current.x, dz = velocity.z - current.z;
        const float gap = std::hypot(dx, dz), step = rate * dt;
        // From (0, 4) to a wanted (3, 0) the gap is 5. Braking at 50 with a dt of 0.02 gives a
        // step of 1, which leads to (0.6, 3.2). A gap within the step is closed exactly, so the
        // motion can't overshoot and swing back.
        if (gap <= step)
            current.x = velocity.x, current.z = velocity.z;
        else if (gap > 0)
            current.x += dx * step / gap, current.z += dz * step / gap;
        velocity.x = current.x, velocity.z = current.z;
        p.move_speed = std::hypot(current.x, current.z);
    } else {
        p.move_speed = std::hypot(velocity.x, velocity.z);
    }
    // At rest the last motion's direction stays (the animation's stop
    // rule). A motion straight along +z has the angle 0 and still sets it:
    // kept, the next frame's current velocity would be the new speed along
    // the old direction, a sideways push as long as a whole frame's speed
    // when a slow frame reaches the wanted speed at once.
    if (std::hypot(velocity.x, velocity.z) >= 1e-7f)
        p.move_yaw = std::atan2(velocity.x, velocity.z);
}

void process_after_physics(cplayer& p, u32 frame_start, u32& state, bool landed, float fall_speed, float impact,
                           float dt, frame_values& v)
{
    const cplayer::static_params& c = params_of(p);
    const u32 env = environment(p);
    // The fall state waits until fall_time has run out in the air, so short drops and ordinary
    // jumps don't count as falls. When it comes, it replaces the jump bit.
    if (in_air(p) && !(state & ps::fall)) {
        v.fell_without_jump = env == mov_control::env_fall;
        v.fall_time -= dt;
        if (v.fall_time <= 0) {
            v.fall_time = c.fall_time;
            state = (state & ~ps::jump) | ps::fall;
        }
    }
    if (state & (ps::soft_landing | ps::hard_landing)) {
        v.landing_time -= dt;
        if (v.landing_time <= 0)
            state &= ~0x3c0u;
    }
    // Only a landing from the fall state that is faster than min_contact_speed gets a landing
    // state, and a nonzero impact makes it a hard one. Every landing resets the cooldown, ends
    // jump and fall, and sets the latch, so a held jump key has to be released first.
    if (landed) {
        if ((state & ps::fall) && fall_speed > c.min_contact_speed) {
            const bool hard = std::fabs(impact) >= 1e-7f;
            v.landing_time = hard ? c.landing_time2 : c.landing_time1;
            state |= hard ? ps::hard_landing : ps::soft_landing;
            p.on_step(hard ? 34 : 18);
            p.finish_landing(fall_speed);
        }
        // Uses fell_without_jump before it is cleared below; swapping the two would give every
        // landing the jump's cooldown.
        v.jump_cooldown = v.fell_without_jump ? c.fall_time : c.jump_time;
        state &= ~(ps::jump | ps::fall);
        v.jump_latch = true;
        v.fell_without_jump = false;
    }
    const npc_physics* body = body_of(p);
    const _vec3<float> moving = body ? body->lin_vel() : _vec3<float>{0, 0, 0};
    const bool local = is_local(p);
    // Commands alone don't count as motion: a local player held by a wall loses the direction
    // bits. Jump and fall are left out because the speed can pass near 0 at the top of an arc.
    if (local && std::sqrt(moving.x * moving.x + moving.y * moving.y + moving.z * moving.z) < 0.2f &&
        !(state & (ps::jump | ps::fall)))
        state &= ~ps::moving;
    // The cooldown runs down only on the ground, so this difference is the time spent there since
    // the jump. It ends a jump that never left the ground and would otherwise keep its bit.
    if (c.jump_time - v.jump_cooldown > c.jump_ground_time && (state & ps::jump) && on_ground(env)) {
        state &= ~ps::jump;
        v.jump_cooldown = c.jump_time;
        p.jump_end();
    }
    mov_control* control = control_of(p);
    // Leaving crouch needs the standing box. If the control refuses it, for instance under a low
    // ceiling, the crouch bit is put back and the next frame tries again.
    if ((frame_start & ps::crouch) && state != frame_start && (!(state & ps::crouch) || (state & ps::ladder))) {
        const bool stood = !control || control->activate_box(mov_control::box_stand, 0);
        state = stood ? (state & ~ps::crouch) : (state | ps::crouch);
    }
    // Marks the motion as walking, so that tests that read the state, such as running(), agree
    // with the speed the player may have.
    if (!can_run(p) && (state & ps::moving) && !(state & ps::walk))
        state |= ps::walk;
}

void update_jump_state(cplayer& p, float& jump_power, float dt)
{
    const cplayer::static_params& c = params_of(p);
    jump_power = std::min(1.0f, jump_power + dt * c.jump_power_restore);
    // live() lets a finished play go first.
    usound::sound& tired = p.sounds[cplayer::snd_tired_for_jump];
    // Between jump_power_weak and 0.999 the sound is neither started nor stopped, so it doesn't
    // flicker around a single threshold.
    if (jump_power <= c.jump_power_weak) {
        if (!tired.live())
            g_sound->play(tired, obj_play_params(gtl::weak_ptr<uobject>(&p), 0, 0, 0.0f));
    } else if (jump_power >= 0.999f && tired.live()) {
        tired.stop();
    }
}

// One change is reported for each call and the first match wins: starting to move and to jump in
// the same frame gives 15, and the jump is not reported. 0 means there is nothing to tell the
// weapon.
u32 active_item_code(u32 old_state, u32 new_state)
{
    const u32 changed = old_state ^ new_state;
    const u32 begun = new_state & ~old_state;
    constexpr u32 airborne = 0x3c0;
    if (changed & ps::sprint)
        return 0x800;
    if ((changed & ps::moving) || running(old_state) != running(new_state))
        return 15;
    if (begun & ps::jump)
        return 0x40;
    if (begun & ps::fall)
        return 0x80;
    if (begun & (ps::soft_landing | ps::hard_landing))
        return 0x100;
    // Catches a landing too slow to set a landing bit, and also the end of the landing state
    // itself.
    if (!(new_state & airborne) && (old_state & airborne))
        return 0x100;
    return 0;
}

void stop_sprint_track(cplayer& p) { p.stop_track(params_of(p).sprint_camera_track, -1); }

void state_tracks(cplayer& p, u32 old_state, u32 new_state)
{
    const cplayer::static_params& c = params_of(p);
    // Compares the full sprint condition, so letting go of forward stops the track even while the
    // sprint bit is still set.
    if (sprint_state(old_state) != sprint_state(new_state)) {
        if (sprint_state(new_state))
            p.start_track(c.sprint_camera_track, 0, c.sprint_camera_track_accrue);
        else if (p.is_track_started(c.sprint_camera_track))
            p.stop_track(c.sprint_camera_track, c.sprint_camera_track_falloff);
    }
    if (climb_state(old_state) && !climb_state(new_state))
        p.stop_track(c.ladder_camera_track, -1);
    if (((old_state ^ new_state) & ps::crouch) == 0)
        return;
    if (new_state & ps::crouch) {
        // Starting a track can give null, so its factor is set only on a real one.
        if (icamera_track* track = p.start_track(c.crouch_camera_track, 0, -1))
            track->factor(1.0f, 2.0f);
    } else if (p.is_track_started(c.crouch_camera_track)) {
        p.stop_track(c.crouch_camera_track, -1);
    }
}

void update_stamina(cplayer& p, float dt)
{
    const cplayer::static_params& c = params_of(p);
    const u32 s = p.state_real;
    float stamina = p.stamina;
    // Sprinting takes the difference of a gain and a loss, so the parameters decide whether it
    // drains. A jump without a direction changes nothing.
    if (sprint_state(s))
        stamina += dt * (c.stamina_inc_on_sprint - c.stamina_dec_on_sprint);
    else if (running(s))
        stamina += dt * c.stamina_inc_on_run;
    else if (s & ps::moving)
        stamina += dt * c.stamina_inc_on_walk;
    else if (!(s & ps::jump))
        stamina += dt * c.stamina_inc_on_stay;
    // Tiredness starts at 0 and ends only above the minimum. With a minimum of 0.3, a drained
    // player can't sprint at 0.2, while one who has come down to 0.2 still can. Without that gap
    // sprint would switch on and off around 0.
    if (stamina <= 0)
        p.tired_for_sprint = true;
    else if (stamina > c.min_stamina_for_sprint)
        p.tired_for_sprint = false;
    p.stamina = std::clamp(stamina, 0.0f, 1.0f);
}

} // namespace player_movement

// ---- the animation's signals ----

str_shared cplayer::trans_action(const str_shared& name)
{
    // The gun and idle variants share one action name for each stance; a name in neither list
    // comes back unchanged.
    static const str_shared standing[] = {str_shared("idle"), str_shared("idle_gun"), str_shared("move"),
                                          str_shared("move_gun")};
    static const str_shared crouched[] = {str_shared("crouch_idle"), str_shared("crouch_move"),
                                          str_shared("crouch_idle_gun"), str_shared("crouch_move_gun")};
    static const str_shared move("move"), crouch_move("crouch_move");
    if (std::find(std::begin(standing), std::end(standing), name) != std::end(standing))
        return move;
    if (std::find(std::begin(crouched), std::end(crouched), name) != std::end(crouched))
        return crouch_move;
    return name;
}

void cplayer::on_signal(const str_shared& name)
{
    human::on_signal(name);
    static const str_shared jump_start_begin("jump_start_begin"), jump_idle_begin("jump_idle_begin"),
        jump_landing_end("jump_landing_end"), evade_started("evade_started"), evade_finished("evade_finished");
    if (name == jump_start_begin) {
        jump_in();
    } else if (name == jump_idle_begin) {
        jump_idle();
    } else if (name == jump_landing_end) {
        jump_end();
    } else if (name == evade_started) {
        evade_start();
    } else if (name == evade_finished) {
        evade_finish();
    }
}

// ---- the active item and the steps ----

void cplayer::notify_active_item(u32 old_state, u32 new_state)
{
    weapon* held = active_weapon(0);
    // Without a weapon the code is 0, which also keeps the null pointer from being used below.
    const u32 code = held ? player_movement::active_item_code(old_state, new_state) : 0;
    if (code)
        held->on_movement_changed(code);
}

u32 cplayer::step_gait() const
{
    namespace ps = player_state;
    // The results index the sound and track tables below, so their order must match. Crouch goes
    // before sprint, and sprint without forward counts as a run, or as a walk if that bit is set.
    if (state_real & ps::crouch)
        return 3;
    if ((state_real & ps::sprint) && (state_real & ps::forward))
        return 2;
    return (state_real & ps::walk) ? 0 : 1;
}

namespace {

// The network class's movement record; none outside a network game, for a
// player without a class or a class the level's table lacks.
const mp_class_type_rec* network_class(const cplayer& p)
{
    if (!player_movement::network_game() || !g_level || p.mp_class_type() == 0xFFFFFFFF)
        return nullptr;
    return g_level->mp_class_type(p.mp_class_type());
}

} // namespace

float cplayer::class_base_speed() const
{
    const mp_class_type_rec* cls = network_class(*this);
    // 1 is neutral in a product: process_state multiplies the jump factor in, so a player without
    // a class jumps at the normal strength.
    return cls ? cls->movement.base_speed : 1.0f;
}

float cplayer::class_base_jump() const
{
    const mp_class_type_rec* cls = network_class(*this);
    return cls ? cls->movement.base_jump : 1.0f;
}

void cplayer::on_step(u32 type)
{
    // A foot's step sounds as the gait goes (walk, run, sprint, crouch).
    using namespace game_material;
    constexpr u32 foot_kinds[4] = {step_walk, step_run, step_sprint, step_crouch};
    const u32 gait = step_gait();
    if (type == step_right_foot)
        play_step_sound(step_jump);
    else if (type == step_left_jump || type == step_right_jump)
        play_step_sound(step_landing);
    else
        play_step_sound(gait <= 3 ? foot_kinds[gait] : step_walk);
    play_step_ctrack(type, gait);
}

void cplayer::play_step_ctrack(u32 step_type, u32 gait)
{
    // Reads the player's own parameters, not the shared defaults, so a player without any gets no
    // step track.
    const static_params* c = player_params();
    if (!c || gait > 3)
        return;
    // Types 16 to 18 are left steps and 32 to 34 right ones; any other type has no track.
    const bool left = step_type >= 16 && step_type <= 18;
    if (!left && !(step_type >= 32 && step_type <= 34))
        return;
    const str_shared* pairs[4][2] = {{&c->track_walk_step_left, &c->track_walk_step_right},
                                     {&c->track_usual_step_left, &c->track_usual_step_right},
                                     {&c->track_sprint_step_left, &c->track_sprint_step_right},
                                     {&c->track_sit_step_left, &c->track_sit_step_right}};
    const str_shared& track = *pairs[gait][left ? 0 : 1];
    // An empty name means that this gait has no track for that foot.
    if (track.size() != 0)
        start_track(track, footstep_weight);
}
