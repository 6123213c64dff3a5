// The mounted gun worked by something other than the player's hands: the
// NPC gunner the station seats (it aims at its brain's enemy, leads it and
// fires bursts with pauses), a script's lock onto a target, and the
// cannot-fire watch on the player lingering in front of a manned gun.
//
// NPC state bits: 0x01 the gunner's brain supplies the target, 0x10 a
// burst, 0x20 a pause. 0 means nobody controls the gun and nothing here
// runs.

#include <cmath>
#include <cstdint>

#include "ai/ai_brain_unit.h"
#include "core/math/urandom.h"
#include "game/throwables/kulemet.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// Position of "kulemet:on_cannot_fire" in kulemet::call_targets, so it must change if that list is
// reordered.
constexpr u32 cannot_fire_call = 0;
constexpr float half_turn = 3.14159265358979f;
constexpr float radians_per_degree = half_turn / 180.0f;
constexpr float degrees_per_radian = 180.0f / half_turn;

// Null for a null body and for one that is not a human, so callers need only test the result.
ai_brain_unit* brain_of(base_npc* body)
{
    human* person = body ? body->dcast_human() : nullptr;
    return person ? person->brain() : nullptr;
}

// What the gun reads of its target and its gunner, as copies under their
// update locks (kulemet.h, Threads).
struct motion_reading {
    _vec3<float> position;
    _vec3<float> velocity;
};

// Position and velocity are copied under a single hold of the lock, so the lead in update_npc is
// computed from a matching pair.
motion_reading motion_of(const uobject& other)
{
    const gtl::intrusive_base::owner_lock hold(const_cast<uobject&>(other));
    return {{other.xform.c.x, other.xform.c.y, other.xform.c.z}, other.lin_vel()};
}

// The eye over the position.
_vec3<float> eye_offset_of(const uobject& other)
{
    const gtl::intrusive_base::owner_lock hold(const_cast<uobject&>(other));
    // The eye and the position must be read under the same hold, or the difference would include
    // the movement between two updates.
    const _vector eye = other.eye_position();
    return {eye.x - other.xform.c.x, eye.y - other.xform.c.y, eye.z - other.xform.c.z};
}

float health_of(const base_npc& body)
{
    const gtl::intrusive_base::owner_lock hold(const_cast<base_npc&>(body));
    return body.health;
}

// e wrapped into [-pi, pi).
float wrap_half_open(float e)
{
    // Corrects by one turn at most in each direction, so the input must lie within three half
    // turns of zero. For example 3.5 becomes 3.5 - 6.283 = -2.783.
    if (e >= half_turn)
        e -= 2 * half_turn;
    if (e < -half_turn)
        e += 2 * half_turn;
    return e;
}

// One axis of rotate_to: from `current` (degrees) toward `goal` (radians)
// by at most `step` radians.
float turn_axis(float current, float goal, float step)
{
    float q = current * radians_per_degree;
    // Wrapping the error picks the short way round. From 170 degrees to a goal of -170 the raw
    // error is -340, wrapped +20, so the axis passes through 180 instead of swinging all the way
    // back.
    const float e = wrap_half_open(goal - q);
    // The move is capped by the remaining error, so a large step lands on the goal and never
    // swings past it. Errors under 1e-7 are left alone.
    if (std::fabs(e) >= 1e-7f)
        q = wrap_half_open(q + std::min(std::fabs(e), step) * (e < 0 ? -1.0f : 1.0f));
    return station::angle_normalize_precise_signed(q) * degrees_per_radian;
}

} // namespace

u32 kulemet::burst_length(u32 min, u32 max, u32 draw)
{
    // Equal bounds would make the span 0 and the remainder below a division by zero.
    if (min == max)
        return min;
    // In 64 bits: an upside-down range keeps the sign of the draw's
    // remainder (min + draw mod (min - max)) without overflow.
    const std::int64_t span = std::int64_t(max) - std::int64_t(min);
    // The upper bound is exclusive. With min 3, max 6 and draw 10 the span is 3, 10 mod 3 is 1 and
    // the burst is 4 shots; the possible lengths are 3 to 5.
    return u32(std::int64_t(min) + std::int64_t(draw) % span);
}

void kulemet::new_burst() { burst_left = burst_length(npc_burst_min, npc_burst_max, urandom::primary.draw()); }

void kulemet::direction_angles(const _vec3<float>& d, float& out_pitch, float& out_yaw)
{
    // Yaw is measured from +z toward +x, and a negative pitch looks up: (0, 1, 1) gives yaw 0 and
    // pitch -pi/4. A zero vector falls through to the lines below and gives 0 for both.
    if (d.x != 0 || d.z != 0) {
        out_yaw = std::atan2(d.x, d.z);
        out_pitch = std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z));
        return;
    }
    out_yaw = 0;
    out_pitch = d.y == 0 ? 0 : d.y > 0 ? -pi / 2 : pi / 2;
}

void kulemet::rotate_to(float goal_pitch, float goal_yaw)
{
    float rest_pitch = 0, rest_yaw = 0;
    get_angles(rest_pitch, rest_yaw);
    // The goals are absolute while pitch and yaw are stored relative to the rest direction, so
    // both goals are first turned into differences from the rest angles.
    const float tp = angle_difference_precise_signed(rest_pitch, goal_pitch);
    const float ty = angle_difference_precise_signed(rest_yaw, goal_yaw);
    const float m = std::min(1.0f, 2 * smooth_dt);
    // Eases the turning rate toward inertion_kulemet instead of jumping to it. At smooth_dt 0.05
    // the weight m is 0.1, a tenth of the gap per update; from half a second upward it is taken
    // over whole.
    inertion_current = m * inertion_kulemet + (1 - m) * inertion_current;
    const float c = inertion_current;
    // The step grows with the square of the rate until smooth_dt * c reaches 1, then equals c
    // degrees. With smooth_dt 0.05, a rate of 10 gives 0.5 * 10 = 5 degrees and a rate of 30 gives
    // 30.
    const float step = std::min(1.0f, smooth_dt * c) * c * to_radians;
    pitch = turn_axis(pitch, tp, step);
    yaw = turn_axis(yaw, ty, step);
}

void kulemet::update_enemy()
{
    // Cleared first, so a missing gunner, brain or enemy leaves the gun without a target.
    target = nullptr;
    target_center_offset = {0, 0, 0};
    base_npc* gunner = npc_user();
    ai_brain_unit* brain = live(gunner) ? brain_of(gunner) : nullptr;
    uobject* enemy = brain ? brain->enemy.get() : nullptr;
    if (!enemy)
        return;
    target = brain->enemy;
    // Stored as an offset from the enemy's position, so update_npc can add it to a fresh position
    // on later updates.
    target_center_offset = minus(brain->enemy_feel_pos(), position_of(*enemy));
}

// cannot_fire_state is 0 when idle, 1 while the timer runs and 2 once on_cannot_fire has run. The
// timer only sets the state; the signal itself goes out from here, on the next update that still
// finds the player in the zone.
void kulemet::cannot_fire_watch()
{
    const uobject* player = g_level ? g_level->player() : nullptr;
    if (!player)
        return;
    const _vec3<float> r = minus(xyz(xform.c), position_of(*player));
    const float length_sq = r.x * r.x + r.y * r.y + r.z * r.z;
    const float length = std::sqrt(length_sq);
    // A player exactly at the gun's origin gets a zero direction, which fails the dot product test
    // and avoids dividing by zero.
    const _vec3<float> n = length == 0 ? _vec3<float>{0, 0, 0} : times(r, 1 / length);
    const _vector z = forward_xform().k;
    const bool behind =
        length_sq < cannot_fire_distance * cannot_fire_distance && n.x * z.x + n.y * z.y + n.z * z.z > 0;
    if (behind) {
        if (cannot_fire_state == 2) {
            signal(station_control::cannot_fire);
            // Back to 0, so a player who stays gets a new timer on the next update and the warning
            // repeats.
            cannot_fire_state = 0;
        } else if (cannot_fire_state == 0) {
            call_later(cannot_fire_call, cannot_fire_time);
            cannot_fire_state = 1;
        }
    } else if (cannot_fire_state == 1) {
        // Without this the timer would still set state 2 after the player had left.
        cancel_call(cannot_fire_call);
        cannot_fire_state = 0;
    }
}

void kulemet::update_npc()
{
    if (npc_state == 0)
        return;
    // Checked before anything else, and also while the player has the gun, so a dead gunner is
    // unseated in either case.
    if (base_npc* gunner = npc_user(); gunner && health_of(*gunner) <= 0) {
        fire_end();
        npc_state = npc_control;
        npc_minus();
        if (player_gunner && in_use())
            deactivate();
        return;
    }
    // With player_gunner set the gunner does not aim or fire; only the death check above applies.
    if (player_gunner)
        return;
    if (uobject* aimed = target.get(); live(aimed)) {
        const _vec3<float> h = xyz(attp_position(hpivot));
        const motion_reading seen = motion_of(*aimed);
        const _vec3<float> lead = times(seen.velocity, target_feedforward_time);
        // The aim runs from the horizontal pivot to the target's offset point, moved ahead by its
        // velocity: at speed 4 and a feedforward time of 0.5 the gun points 2 units in front.
        const _vec3<float> d = plus(minus(plus(seen.position, target_center_offset), h), lead);
        float goal_pitch = 0, goal_yaw = 0;
        direction_angles(d, goal_pitch, goal_yaw);
        rotate_to(goal_pitch, goal_yaw);
        // Only the exact pair of brain control and burst asks the brain again. In other states,
        // such as a script's lock, the target stays and the aim moves to its eyes.
        if (npc_state == (npc_control | npc_firing))
            update_enemy();
        else if (uobject* still = target.get())
            target_center_offset = eye_offset_of(*still);
        cannot_fire_watch();
    } else {
        update_enemy();
        if (target.get()) {
            if ((npc_state & npc_pausing) != 0) {
                npc_state &= ~npc_control;
            } else {
                fire_start();
                npc_state = npc_control | npc_firing;
                new_burst();
            }
        } else {
            fire_end();
            npc_state = npc_control;
            float rest_pitch = 0, rest_yaw = 0;
            get_angles(rest_pitch, rest_yaw);
            // Aiming at the rest angles makes both relative goals 0, so without an enemy the gun
            // eases back to its rest direction.
            rotate_to(rest_pitch, rest_yaw);
        }
    }
    // The pause does not run down while the gun is overheated, so no burst can start from here
    // before it has cooled.
    if ((npc_state & npc_pausing) != 0 && !overheated) {
        pause_left -= smooth_dt;
        if (pause_left < 0) {
            // Swaps pause for burst and keeps the control bit: 0x21 becomes 0x11, and a script's
            // 0x20 becomes 0x10.
            npc_state = (npc_state & ~(npc_firing | npc_pausing)) | npc_firing;
            fire_start();
            new_burst();
        }
    }
}

// ---- seating ----------------------------------------------------------------------------------

bool kulemet::npc_plus(base_npc* npc)
{
    if (npc_state != 0)
        return false;
    station::npc_plus(npc);
    // Asks the station whom it really seated. The result is true only when that is the given npc.
    base_npc* gunner = npc_user();
    if (!gunner) {
        npc_state = 0;
        return false;
    }
    {
        threading::owner_spin_lock::holder hold(gunner->body_lock);
        if (ai_brain_unit* brain = brain_of(gunner)) {
            brain->cur_action(record().type_kulemet, 0, 1, 0);
            if (do_nothing_task* task = brain->do_nothing_task())
                task->enabled = true;
        }
    }
    // Brain control without a burst: the next update_npc looks for an enemy and starts firing by
    // itself.
    npc_state = npc_control;
    return gunner == npc;
}

void kulemet::npc_minus()
{
    // Without a seated gunner nothing below runs, and npc_state keeps its value.
    base_npc* gunner = npc_user();
    if (!gunner)
        return;
    {
        threading::owner_spin_lock::holder hold(gunner->body_lock);
        ai_brain_unit* brain = brain_of(gunner);
        if (brain && player_gunner && gunner->is_alive())
            brain->cur_action(record().type_idle, 0, 1, 0);
        // Undoes the enabling done in npc_plus. It runs for a dead gunner as well, unlike the idle
        // action above.
        if (do_nothing_task* task = brain ? brain->do_nothing_task() : nullptr)
            task->enabled = false;
    }
    npc_state = 0;
    station::npc_minus();
    fire_end();
    target = nullptr;
}

// ---- script locks -----------------------------------------------------------------------------

void kulemet::vs_lock_on_target(bool fire, const gtl::weak_ptr<uobject>& aimed)
{
    if (npc_state == 0)
        return;
    target = aimed;
    if (!fire) {
        fire_end();
        // Without the control bit update_npc keeps this target while it is live and follows it;
        // fire has just been stopped, so the gun only tracks.
        npc_state = npc_firing;
        return;
    }
    if ((npc_state & npc_pausing) != 0) {
        // A lock given during a pause does not cut it short; update_npc starts the burst when
        // pause_left runs out.
        npc_state &= ~npc_control;
        return;
    }
    fire_start();
    npc_state = npc_firing;
    new_burst();
}

void kulemet::vs_no_target()
{
    if (npc_state == 0)
        return;
    target = nullptr;
    fire_end();
    // Gives control back to the brain, so the next update_npc asks it for an enemy.
    npc_state = npc_control;
}
