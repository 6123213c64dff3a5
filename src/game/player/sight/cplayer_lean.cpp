// The lean probes (fans of five rays beside or above the view) and the lean
// decision that lets the weapon lean around a found wall edge.

#include "game/player/sight/cplayer_lean.h"

#include <algorithm>
#include <cmath>

#include "ai/ai_animation.h"
#include "animation/skeleton/cskeleton.h"
#include "animation/skeleton/model_value.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/camera_manager.h"
#include "game/player/sight/cplayer_crosshair.h"
#include "game/player/sight/cplayer_pickup.h"
#include "game/weapons/weapon.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/game/icamera_track.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// Multiplying by this turns degrees into radians and dividing turns radians back into degrees, so
// 180 * lean_deg is pi and std::acos(0) / lean_deg is 90.
constexpr float lean_deg = 3.14159265358979f / 180.0f;
// The half angle of a fan before its widening (degrees).
constexpr float fan_half_angle = 10.0f;
// The cosine of the 1 degree between the inner and outer rays of a side.
constexpr float cos_one_degree = 0.9998477f;
// A ray within this of the range ran free (m).
constexpr float free_ray = 0.01f;
// The search step is halved only while above this (degrees).
constexpr float least_halved_step = 0.5f;
// Past this many steps one way the search starts again from the fix step.
constexpr s32 search_turns = 5;
// The lean camera tracks approach their weight at this speed.
constexpr float track_approach = 1000.0f;

// Query options of the probes: the static forms, and with check_static
// the dynamic ones too.
constexpr u32 probe_options = uspatial::ray_defs::option_static_forms;
constexpr u32 probe_static_options = uspatial::ray_defs::option_dynamic_forms | uspatial::ray_defs::option_static_forms;

_vec3<float> lean_minus(const _vec3<float>& a, const _vec3<float>& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float lean_dot(const _vec3<float>& a, const _vec3<float>& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float lean_length(const _vec3<float>& v) { return std::sqrt(lean_dot(v, v)); }

// A ray that hit nothing carries the range itself as its length, but a hit in the last centimetre
// before the range passes this test as well.
bool ran_free(float distance, float range) { return std::fabs(distance - range) <= free_ray; }

// The widening search of a probe that found no edge near a wall.
void search_on(lean_probe& probe, bool open_pair_free, float fix_step)
{
    // The counter is signed by direction and grows by one a step, so this is true after six steps
    // one way. The offset is kept: the search goes on from where it stands with the full step
    // again, and with the counter at 0 neither branch below halves it in this call.
    if (std::abs(probe.counter) > search_turns) {
        probe.step = fix_step;
        probe.counter = 0;
    }
    if (open_pair_free) {
        // Turning back after steps the other way halves the step, which closes in on the edge as a
        // bisection does. With a fix step of 4: a blocked pair gives offset 4, then a free pair
        // halves the step to 2 and gives offset 2, then a blocked pair halves it to 1 and gives
        // offset 3.
        if (probe.counter > 0 && probe.step > least_halved_step) {
            probe.step *= 0.5f;
            probe.counter = 0;
        }
        probe.offset -= probe.step;
        --probe.counter;
    } else {
        if (probe.counter < 0 && probe.step > least_halved_step) {
            probe.step *= 0.5f;
            probe.counter = 0;
        }
        probe.offset += probe.step;
        ++probe.counter;
    }
}

// The sign matches the fan angles, where positive turns the side fan to the left. Up and none give
// 0, which leaves the fan without a lock turn.
s32 side_sign(u8 state) { return state == lean_left ? 1 : state == lean_right ? -1 : 0; }

} // namespace

void lean_fan_angles(float a, float w, float out[5])
{
    // With a = 10 and w = 0 the angles are 10, -10, 9, -9 and 0. With w = 5 they are 15, -5, 14,
    // -4 and 0: the pairs swing together while the middle ray stays on the view. Even indices
    // belong to the positive side and odd ones to the negative side, with the inner rays at 2 and
    // 3.
    out[0] = a + w;
    out[1] = w - a;
    out[2] = (a - 1) + w;
    out[3] = w - (a - 1);
    out[4] = 0;
}

void lean_cast(const _vec3<float>& eye, float pitch, float yaw, bool up, const float angles[5], float range,
               u32 options, uspatial::ray_cache& cache, const gtl::weak_ptr<uobject>& skip, lean_fan& out)
{
    out.range = range;
    for (u32 i = 0; i < 5; ++i) {
        const float turn = angles[i] * lean_deg;
        uspatial::ray_defs ray;
        ray.origin = eye;
        ray.dir = up ? crosshair_direction(pitch - turn, yaw) : crosshair_direction(pitch, yaw - turn);
        ray.range = range;
        ray.options = options;
        ray.query_flags = uspatial::ray_defs::flag_entry_only;
        uspatial::rq_result result;
        out.hit[i] = uspatial::ray_pick(ray, &cache, result, skip);
        // A miss is stored as a hit-like point at the full range, so the later geometry can use
        // each of the five points without asking whether its ray hit.
        out.distance[i] = out.hit[i] ? result.distance : range;
        const float d = out.distance[i];
        out.point[i] = {eye.x + ray.dir.x * d, eye.y + ray.dir.y * d, eye.z + ray.dir.z * d};
    }
}

float lean_wall_distance(const lean_fan& fan, float inner)
{
    const float* d = fan.distance;
    if (ran_free(d[4], fan.range) && d[4] > std::max({d[0], d[1], d[2], d[3]}))
        return d[4];
    // The base of the triangle formed by the eye and the end points of the inner rays. A zero base
    // has no line to measure to and would divide by zero; the negated comparison also catches a
    // value that is not a number.
    const float gap = lean_length(lean_minus(fan.point[2], fan.point[3]));
    if (!(gap > 0))
        return d[4];
    // The eye's distance from the line through the two end points: twice
    // the triangle's area over its base.
    return std::min(d[4], d[2] * d[3] * std::fabs(std::sin(2 * inner * lean_deg)) / gap);
}

float lean_open_gap(float inner, float outer)
{
    // The law of cosines for the side opposite the 1 degree angle. Lengths 1 and 1 give about
    // 0.017, lengths 1 and 3 give about 2.0, so a large gap means the outer ray went past
    // something the inner one met, or the reverse. The clamp to 0 keeps rounding from handing
    // std::sqrt a negative number.
    return std::sqrt(std::max(0.0f, inner * inner + outer * outer - 2 * inner * outer * cos_one_degree));
}

u8 lean_probe_result(lean_probe& probe, player_lean& lean, const lean_fan& fan, bool up, float a,
                     float height_to_wall, float fix_step, const _vec3<float>& eye, const _vec3<float>& view)
{
    const float* d = fan.distance;
    // The longer inner ray marks the open side. Ray index 3 points to the right, so a longer one
    // there gives lean_left, and equal lengths also give lean_left.
    const u8 side = up ? lean_up : d[3] >= d[2] ? lean_left : lean_right;
    lean.wall_distance = lean_wall_distance(fan, a - 1);
    lean.wall_hit = fan.hit[4];
    if (lean.wall_distance < height_to_wall) {
        // The open side's pair: rays 2 and 4, or 1 and 3.
        const bool second = up || d[3] >= d[2];
        const float inner = second ? d[3] : d[2];
        const float outer = second ? d[1] : d[0];
        // Two neighbouring rays that end close together lie on one surface or both ran free, so no
        // edge lies between them. The early return skips the reset at the end, so the next probe
        // casts with the changed offset and continues the search.
        if (lean_open_gap(inner, outer) < height_to_wall * 0.5f) {
            search_on(probe, ran_free(inner, fan.range) && ran_free(outer, fan.range), fix_step);
            return side;
        }
        // Both inner points are kept, whichever side is open, because they give leans_update the
        // direction of the wall line as well as the edge. The eye and view are stored with them;
        // the head factor later measures its angle from that stored view.
        probe.edge_a = fan.point[2];
        probe.edge_b = fan.point[3];
        probe.eye = eye;
        probe.view = view;
        probe.corner_found = true;
    } else {
        probe.corner_found = false;
    }
    // Reached when an edge was found or no wall is near: the next search starts from the unwidened
    // fan with a full step.
    probe.counter = 0;
    probe.step = fix_step;
    probe.offset = 0;
    return side;
}

lean_corner lean_corner_test(const _vec3<float>& edge, const _vec3<float>& other, const _vec3<float>& eye,
                             const _vec3<float>& view, const lean_reach_limits& limits)
{
    lean_corner out;
    const _vec3<float> line = lean_minus(edge, other);
    const float line_length = lean_length(line);
    const float view_length = lean_length(view);
    // The lengths are divisors below, and an unset width permits no lean. The result returned here
    // has holds at false.
    if (!(line_length > 0) || !(view_length > 0) || !(limits.width > 0))
        return out;
    const _vec3<float> unit = {line.x / line_length, line.y / line_length, line.z / line_length};
    // The clamp keeps rounding from pushing the cosine past 1, where std::acos has no result.
    const float cosine = std::clamp(lean_dot(view, unit) / view_length, -1.0f, 1.0f);
    // Looking square at the wall line gives 0, looking along it towards the edge gives 90 and
    // looking back along it gives -90. The lean is blocked unless this lies strictly between
    // -in_unlock and out_unlock.
    out.wall_angle = 90.0f - std::acos(cosine) / lean_deg;
    const bool blocked = !(out.wall_angle < limits.out_unlock && out.wall_angle > -limits.in_unlock);
    const _vec3<float> off = lean_minus(eye, edge);
    // Splits the eye's offset from the edge into a part along the line and a part off it. For
    // other (0, 0, 2), edge (1, 0, 2) and eye (1.5, 0, 0.5) the unit is (1, 0, 0), the offset
    // (0.5, 0, -1.5), along 0.5 and across 1.5. Along is positive once the eye is past the edge
    // and negative while it is still behind the wall.
    out.along = lean_dot(off, unit);
    const _vec3<float> across = {off.x - unit.x * out.along, off.y - unit.y * out.along, off.z - unit.z * out.along};
    out.across = lean_length(across);
    out.holds = out.along != 0 && out.across > 0 && std::fabs(out.along) < limits.width &&
                out.across < limits.height && !blocked;
    return out;
}

float lean_progress(float width, float along, bool use_sqr)
{
    // The sign is dropped, so both sides of the edge count alike. For a width of 1 and 0.25 along,
    // the linear form gives 0.75 and the squared one 0.9375; both give 1 at the edge and 0 at the
    // full width.
    const float a = std::fabs(along);
    if (use_sqr)
        return (width * width - a * a) / (width * width);
    return (width - a) / width;
}

float lean_head_factor(const _vec3<float>& stored_view, const _vec3<float>& view, float max_angle)
{
    if (!(max_angle > 0))
        return 1;
    const float lengths = lean_length(stored_view) * lean_length(view);
    // A view of no length counts as unturned and gives a factor of 0. Otherwise a turn of 15
    // degrees with a largest angle of 30 gives 0.5, and anything past 30 gives 1.
    const float cosine = lengths > 0 ? std::clamp(lean_dot(stored_view, view) / lengths, -1.0f, 1.0f) : 1.0f;
    return std::clamp(std::acos(cosine) / lean_deg, 0.0f, max_angle) / max_angle;
}

float lean_view_turn(const _vec3<float>& stored_view, const _vec3<float>& view)
{
    // Each heading lies within -pi to pi, so their difference needs at most one full turn of
    // correction. Headings of 3 and -3 differ by 6, which becomes about -0.28, the short way
    // round.
    float turn = std::atan2(stored_view.x, stored_view.z) - std::atan2(view.x, view.z);
    constexpr float pi = 3.14159265358979f;
    if (turn > pi)
        turn -= 2 * pi;
    else if (turn < -pi)
        turn += 2 * pi;
    return turn;
}

// ---- the player ------------------------------------------------------------------------------

void cplayer::side_leans_ray_pick() { lean_ray_pick(false); }

void cplayer::up_lean_ray_pick() { lean_ray_pick(true); }

void cplayer::lean_ray_pick(bool up)
{
    player_lean& state = m_pickup->lean;
    lean_probe& probe = up ? state.up : state.side;
    // A found edge stops its own probe until the flag is cleared, as lean_leave does, so the
    // stored points and view stay those of the moment it was found.
    if (probe.corner_found || !active_weapon(0))
        return;
    const float height = lean[lean_key::height_to_wall];
    const float fix_step = lean[lean_key::corner_fix_step];
    // A step of 0 marks a probe that has not run yet; without this the search would add 0 to the
    // offset and never widen the fan.
    if (probe.step == 0)
        probe.step = fix_step;
    const engine_camera& view = engine.camera();
    const float range = std::min(view.far_distance, lean[lean_key::width_from_corner] + height);
    const float a = fan_half_angle + probe.offset;
    // The wall distance here is the one left by the last probe of either kind, and its starting
    // value of FLT_MAX gives no turn. With a lock angle of 5, a player leaning right gets w = -5
    // and the side angles 5, -15, 4 and -14.
    const float w = state.wall_distance < height ? lean[lean_key::lock_angle] * float(side_sign(lean_state)) : 0;
    float angles[5];
    lean_fan_angles(a, w, angles);
    const _vec3<float> eye = {view.position.x, view.position.y, view.position.z};
    lean_fan fan;
    lean_cast(eye, head.x, head.y, up, angles, range, lean_check_static ? probe_static_options : probe_options,
              state.cache, gtl::weak_ptr<uobject>(static_cast<uobject*>(this)), fan);
    target_lean_state =
        lean_probe_result(probe, state, fan, up, a, height, fix_step, eye, crosshair_direction(head.x, head.y));
}

// With g_enable_auto_lins set each target passes; otherwise the target must equal the state stored
// in allowed_lean_state.
bool cplayer::lean_allowed() const { return g_enable_auto_lins != 0 || allowed_lean_state == target_lean_state; }

// Turns the last probes' findings into weapon transitions. Without an edge it only chooses an
// idle; with one it tests the player's place and view against the edge, leaves the lean if that
// fails, and otherwise refreshes the factor and acts by the weapon's current state. A side edge
// goes before an up edge when both are found.
void cplayer::leans_update()
{
    weapon* gun = active_weapon(0);
    if (!gun)
        return;
    player_lean& state = m_pickup->lean;
    const lean_probe* corner = state.side.corner_found ? &state.side : state.up.corner_found ? &state.up : nullptr;
    if (!corner) {
        if (state.wall_hit && state.wall_distance < lean[lean_key::height_to_wall]) {
            if (target_lean_state == lean_left)
                gun->to_lean_left_idle();
            else if (target_lean_state == lean_right)
                gun->to_lean_right_idle();
        } else {
            gun->to_idle_from_lean();
        }
        return;
    }
    const bool raised = gun->current_state() == 22 || gun->current_state() == 24;
    lean_reach_limits limits;
    limits.width = lean[lean_key::width_from_corner];
    // A base width of 0 stays 0 even with the addition, so the corner test refuses it.
    // lean_progress further down divides by the base width and relies on that refusal.
    if (raised && limits.width > 0)
        limits.width += lean[lean_key::add_width_from_corner];
    limits.height = lean[lean_key::height_to_wall] + (raised ? lean[lean_key::add_height_to_wall] : 0);
    limits.out_unlock = lean[lean_key::wall_out_unlock_angle];
    limits.in_unlock = lean[lean_key::wall_in_unlock_angle];
    // The edge point is the open side's inner end point.
    const bool right = target_lean_state == lean_right;
    const _vec3<float>& edge = right ? corner->edge_a : corner->edge_b;
    const _vec3<float>& other = right ? corner->edge_b : corner->edge_a;
    const engine_camera& camera = engine.camera();
    const _vec3<float> eye = {camera.position.x, camera.position.y, camera.position.z};
    const _vec3<float> view = crosshair_direction(head.x, head.y);
    const lean_corner test = lean_corner_test(edge, other, eye, view, limits);
    if (!test.holds) {
        lean_leave(*gun);
        return;
    }
    // This uses the base width even when the test used the extended one, so t can fall below 0.
    // With a base of 1, an addition of 0.5 and 1.2 along, the linear t is -0.2: the weapon's
    // factor is clamped to 1, while notify_process_lean receives 1.2.
    const float t = lean_progress(lean[lean_key::width_from_corner], test.along, lean_use_sqr);
    const bool upwards = lean_state == lean_up || target_lean_state == lean_up;
    (void)gun->lean_factor(lean_ignore_factor || upwards ? 1.0f : std::clamp(1 - t, 0.0f, 1.0f));
    notify_process_lean(lean_state, 1 - t);
    const u8 weapon_state = gun->current_state();
    // In these states the factor and the progress have been refreshed above, and nothing further
    // is started or stopped.
    if (weapon_state >= 1 && weapon_state <= 7)
        return;
    if (weapon_state == 8) {
        stop_lean_tracks();
        state.blend_target = 0;
        return;
    }
    if (weapon_state == 22) {
        lean_head_track(lean_head_factor(corner->view, view, lean[lean_key::max_head_angle]),
                        lean_view_turn(corner->view, view));
        return;
    }
    // Only states 0 and 24 go on to take up the target lean.
    if (weapon_state != 0 && weapon_state != 24)
        return;
    if (!lean_allowed()) {
        notify_can_lean(lean_state, target_lean_state);
        return;
    }
    if (target_lean_state == lean_up) {
        gun->to_lean_up_attack();
    } else if (target_lean_state == lean_right) {
        gun->to_lean_right_attack();
        state.blend_target = 1;
    } else if (target_lean_state == lean_left) {
        gun->to_lean_left_attack();
        state.blend_target = -1;
    }
    // Comes after the weapon's transition and makes the target the current state, which later
    // calls read for the lock turn and the head track.
    lean_state_change();
}

void cplayer::lean_blend_step(float dt)
{
    const uskeleton::skeleton* control = skeleton();
    const uskeleton::skeleton_value* definition = control && control->model ? control->model->skeleton.get() : nullptr;
    // A step of speed times frame time keeps the blend independent of the frame rate: at 0.025 s
    // it is 0.1, so a full blend from 0 to 1 takes a quarter of a second. A negative dt counts as
    // 0.
    const float rate = lean_blend_speed * std::max(dt, 0.0f);
    (void)anim_params(definition, graph_values()).lean_approach(m_pickup->lean.blend_target, rate, rate);
}

void cplayer::lean_leave(weapon& gun)
{
    target_lean_state = lean_none;
    // Without automatic leaning, and with an allowed state set, this reports the wish to leave and
    // stops there: the weapon, the tracks, the blend target, lean_state and the found edges stay
    // as they are.
    if (!g_enable_auto_lins && allowed_lean_state != lean_none) {
        notify_can_lean(lean_state, lean_none);
        return;
    }
    // The idle is chosen by the lean the player is still in, not by the target, which is already
    // none. lean_state_change must therefore stay at the end, since it overwrites lean_state.
    if (lean_state == lean_left)
        gun.to_lean_left_idle();
    else if (lean_state == lean_right)
        gun.to_lean_right_idle();
    else if (lean_state == lean_up)
        gun.to_lean_up_idle();
    stop_lean_tracks();
    m_pickup->lean.blend_target = 0;
    m_pickup->lean.side.corner_found = false;
    m_pickup->lean.up.corner_found = false;
    lean_state_change();
}

void cplayer::lean_state_change()
{
    // The old state is read before it is overwritten because the notification carries both.
    const u8 old = lean_state;
    lean_state = target_lean_state;
    notify_can_lean(old, lean_state);
}

void cplayer::stop_lean_tracks()
{
    // An empty name would stop every track that has none.
    for (const str_shared* name : {&lean_head_left_track, &lean_head_right_track})
        if (name->size() != 0)
            stop_track(*name, 0);
}

void cplayer::lean_head_track(float weight, float turn)
{
    // Crosswise: a lean to the left plays the right head track.
    const str_shared* name = lean_state == lean_left    ? &lean_head_right_track
                             : lean_state == lean_right ? &lean_head_left_track
                                                        : nullptr;
    if (!name || name->size() == 0)
        return;
    // lean_view_turn is positive to the left, so the track plays while the view has turned from
    // the stored one towards the side of the lean.
    const bool turned_that_way = lean_state == lean_left ? turn > 0 : turn < 0;
    if (!turned_that_way) {
        if (g_level && g_level->viewed_entity() == this)
            stop_track(*name, 0);
        return;
    }
    // A running track is looked up first and given its new weight; starting one without that look
    // would start another each time the weapon is in state 22.
    camera_manager* tracks = g_game ? g_game->cameras : nullptr;
    icamera_track* track = tracks ? tracks->find_track(*name) : nullptr;
    if (!track)
        track = start_track(*name, true, *name, 0);
    if (track)
        track->factor(weight, track_approach);
}
