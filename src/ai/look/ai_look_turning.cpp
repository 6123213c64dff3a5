// The look manager's turning: the aim goal, the head goal and the eye
// angles toward the look direction, rate-limited and eased.
//
// The skeletons turn no bone by these angles yet, so the head and eye
// locators stand as the body carries them: the head's target is the look
// direction relative to the body's own axes (not the head's turned frame
// plus the goal, which would count the goal twice), and the eyes take what
// is left once the head has turned.

#include <algorithm>
#include <cmath>

#include "ai/brain/base_brain_unit.h"
#include "ai/look/ai_look_manager.h"
#include "ai/look/look_angles.h"
#include "ai/look/look_local.h"
#include "ai/movement/movement_math.h"
#include "objects/base/base_npc.h"
#include "objects/base/human.h"
#include "objects/kinds/brain_static_params.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

using namespace look_angles;
using namespace look_local;

namespace {

// The limits here and below are in radians. The aim limits bound the goal in update_head_body and
// the eye limits bound what the eyes add to the head.
constexpr float aim_pitch_limit = 1.4835298f;  // 85 degrees
constexpr float aim_yaw_limit = 0.69813174f;   // 40 degrees
constexpr float eye_yaw_limit = 0.43633232f;   // 25 degrees
constexpr float eye_pitch_limit = 0.17453294f; // 10 degrees
// In radians on each axis, about 2.9 degrees: below this gap between goal and weapon, check_aimed
// takes the aim as reached.
constexpr float aimed_within = 0.05f;
// A target nearer than this gives no usable direction. The test also keeps valid_head_target from
// dividing by a length near zero.
constexpr float min_target_dist = 0.0625f;
// Head limits of a class without a record: a comfortable turn of the neck.
constexpr _vec2<float> default_pitch_limits = {0.6f, 0.6f};
constexpr _vec2<float> default_yaw_limits = {1.2f, 1.2f};

// The ellipse shrink of a head goal: (ph, yh) toward (0, 0) along its own
// direction onto the ellipse of half-axes a (pitch) and b (yaw).
void shrink_to_ellipse(float& ph, float& yh, float a, float b)
{
    // The 0.001 terms keep a goal with no yaw from dividing by zero, and std::min leaves a goal
    // well inside the ellipse as it is. With a = 0.6, b = 1.2 and the goal (0.6, 1.2), r is about
    // 0.5 and k about 0.85, so the goal shrinks to about (0.42, 0.85).
    const float r = std::fabs(ph) / (std::fabs(yh) + 0.001f);
    const float k = a * b / (std::sqrt(a * a + (b * r) * (b * r) + 0.001f) + 0.001f);
    yh = std::copysign(std::min(std::fabs(yh), k), yh);
    ph = std::copysign(std::min(std::fabs(ph), r * k), ph);
}

} // namespace

// ---- target tests -------------------------------------------------------------------

bool ai_look_manager::valid_head_target(const _vector& pos, const _vector& center, const _vector& dir) const
{
    const _vector to = minus(pos, center);
    const float d = length(to);
    if (d < min_target_dist)
        return false;
    const _vector u = {to.x / d, to.y / d, to.z / d, 0};
    // For a unit dir the first test admits targets within 60 degrees of it. The second drops those
    // more than about 44 degrees above or below the horizon, whatever dir is.
    return dot(dir, u) > 0.5f && std::fabs(u.y) < 0.7f;
}

bool ai_look_manager::valid_head_target(const _vector& pos) const
{
    if (!m_body)
        return false;
    return valid_head_target(pos, m_body->eye_position(), m_body->eye_direction());
}

// Returns a weight from 0 to 1 rather than a verdict. Nearness is measured on the horizontal plane
// alone, and the direction is compared with the body's forward axis, not with the eyes.
float ai_look_manager::head_target_validity(const _vector& pos, int any_direction) const
{
    if (!m_body)
        return 0;
    const _vector to = minus(pos, m_body->eye_position());
    const float h = std::sqrt(to.x * to.x + to.z * to.z);
    if (h < min_target_dist)
        return 0;
    if (any_direction)
        return 1;
    float v = std::clamp(dot(body_forward(), movement_math::normalised(to)), 0.0f, 1.0f);
    // Close targets fade instead of dropping out at once: the factor is 0 at 0.0625, 0.5 at
    // 0.34375 and 1 at 0.625, where it meets the unscaled value.
    if (h < 0.625f)
        v *= (h - min_target_dist) / 0.5625f;
    return v;
}

// ---- frames ----------------------------------------------------------------------------

void ai_look_manager::calculate_local_angles(const _matrix& m, const _vector& dir, float& pitch, float& yaw)
{
    const _vector d = movement_math::normalised(dir);
    // Of m only the k axis counts, so a roll about it changes nothing. Two atan2 angles differ by
    // no more than one turn, which the single correction in wrap can undo.
    pitch = wrap(pitch_of(d) - pitch_of(m.k));
    yaw = wrap(yaw_of(d) - yaw_of(m.k));
}

_vector ai_look_manager::calc_eye_matrix_simple()
{
    if (!m_body)
        return eye_matrix.c;
    if (!m_body->locator_world(m_body->eye_left_attp, eye_matrix)) {
        // Without the locator the matrix takes the world's axes, so only its position then follows
        // the body.
        eye_matrix = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, m_body->eye_position()};
    }
    return eye_matrix.c;
}

_vector ai_look_manager::calc_eye_matrix(const _vector& target)
{
    if (!m_body || !m_body->dcast_human())
        return calc_eye_matrix_simple();
    const _vector to = minus(target, m_body->xform.c);
    // Positive when the target has the smaller yaw, that is, lies to the left of the gaze: gaze
    // 0.5 and target 0.2 give 0.3 and pick the left eye. A target straight along the gaze takes
    // the right eye.
    const float side = wrap(yaw_of(m_body->eye_direction()) - yaw_of(to));
    const u16 eye = side > 0 ? m_body->eye_left_attp : m_body->eye_right_attp;
    if (!m_body->locator_world(eye, eye_matrix))
        eye_matrix = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, m_body->eye_position()};
    return eye_matrix.c;
}

void ai_look_manager::clamp_look_dir(_vector& dir, float angle) const
{
    if (angle < 0.001f)
        return;
    const _vector fwd = body_forward();
    const float g = std::fabs(difference(yaw_of(dir), m_fwd_yaw));
    if (angle > g)
        return;
    // Here g is at least angle, hence at least 0.001, so the division holds. The blend moves pitch
    // along with yaw: a level direction 1.0 rad off with a limit of 0.5 gives t = 0.5 and ends 0.5
    // rad off.
    const float t = angle / g;
    dir = movement_math::normalised(
        {fwd.x + t * (dir.x - fwd.x), fwd.y + t * (dir.y - fwd.y), fwd.z + t * (dir.z - fwd.z), 0});
}

// ---- aim ------------------------------------------------------------------------------------

int ai_look_manager::aim_at(_vec2<float>& out, const _vector& eye, const _vector& dir, int& aimed_from_weapon)
{
    (void)eye;
    _vector a = dir;
    aimed_from_weapon = 0;
    // A live enemy replaces dir only in a non-zero animation state. The point is picked in order:
    // the last strictly seen position under suppressing fire, view_target in a tactical mode, else
    // the felt position, lowered by 0.3 for a human whose aim_to() is 1.
    if (m_body && m_brain->anim_state != 0 && m_brain->enemy.get()) {
        const _vec3<float> felt = m_brain->enemy_feel_pos();
        _vector p = {felt.x, felt.y, felt.z, 1};
        if (m_brain->suppress_fire()) {
            const _vec3<float> seen = m_brain->last_enemy_visible_strict_pos;
            p = {seen.x, seen.y, seen.z, 1};
        } else if (tactical_mode != 0) {
            p = view_target;
        } else if (const human* man = m_body->dcast_human(); man && man->aim_to() == 1) {
            p.y -= 0.3f;
        }
        // The point is judged from the eyes, but the aim is then measured from the weapon, failing
        // that the head, failing that the eyes. A point that does not pass leaves the aim on dir.
        if (valid_head_target(p)) {
            aimed_from_weapon = 1;
            _matrix from;
            if (!m_body->locator_world(m_body->weapon_attp, from) && !m_body->locator_world(m_body->head_attp, from))
                from.c = m_body->eye_position();
            a = minus(p, from.c);
        }
    }
    float pa = 0, ya = 0;
    if (aimed_from_weapon) {
        pa = difference(pitch_of(a), m_fwd_pitch);
        ya = difference(yaw_of(a), m_fwd_yaw);
    } else {
        local_to_body(a, pa, ya);
        pa = difference(pa, 0);
        ya = difference(ya, 0);
    }
    out.x = std::clamp(pa + goal_aim_corr.x, -pi, pi);
    out.y = std::clamp(ya + goal_aim_corr.y, -pi, pi);
    // A result of 0 makes the caller aim along the body's axes. By then aimed_from_weapon is
    // already set, and update_head_body still hands it to check_aimed.
    if ((mode != 1 && mode != 3) || look_hold || interest_none)
        return 0;
    return m_brain->can_aim() || !(current_is(tactical) || current_is(random)) ? 1 : 0;
}

void ai_look_manager::update_head_body(u32 delta, const _vector& eye, const _vector& dir, float speed, int no_aim,
                                       float head_limit)
{
    if (!m_body)
        return;
    // Off a network client every body turns at the fast rates.
    const float seconds = float(delta) / 1000.0f;
    speed = std::clamp(speed, 0.0f, 1.0f);
    _vec2<float> aim = {0, 0};
    int from_weapon = 0;
    if (!no_aim && !aim_at(aim, eye, dir, from_weapon))
        aim = {0, 0};
    // Runs before goal_aim moves, so the goal set earlier is compared with where the weapon stands
    // now. The correction stored there first counts when aim_at next runs.
    if (!no_aim)
        check_aimed(from_weapon);
    const float rate = std::clamp(speed * seconds, 0.0f, 1.0f) * two_pi;
    const float pa = std::clamp(aim.x, -aim_pitch_limit, aim_pitch_limit);
    const float ya = std::clamp(aim.y, -aim_yaw_limit, aim_yaw_limit);
    // Only a quarter of each limited step is taken, which smooths the goal: from 0 toward 0.4 at a
    // rate of 0.2, approach gives 0.2 and the goal becomes 0.05. With no_aim set the target is 0
    // and the goal sinks back to the body's axes.
    goal_aim.x = 0.25f * std::clamp(approach(goal_aim.x, pa, rate), -half_pi, half_pi) + 0.75f * goal_aim.x;
    goal_aim.y = 0.25f * std::clamp(approach(goal_aim.y, ya, rate), -half_pi, half_pi) + 0.75f * goal_aim.y;
    m_brain->animation.aim_angles(goal_aim);
    turn_head(delta, dir, speed, no_aim, head_limit);
}

void ai_look_manager::check_aimed(int from_weapon)
{
    // The weapon's angles relative to the body, as the aim goal is (0, 0
    // for a body that holds it along its own axes).
    _matrix weapon;
    float pw = 0, yw = 0;
    if (m_body->locator_world(m_body->weapon_attp, weapon) || m_body->locator_world(m_body->head_attp, weapon)) {
        pw = difference(pitch_of(weapon.k), m_fwd_pitch);
        yw = difference(yaw_of(weapon.k), m_fwd_yaw);
    }
    const float ep = std::clamp(difference(goal_aim.x, pw), -pi / 4, pi / 4);
    const float ey = std::clamp(difference(goal_aim.y, yw), -pi / 4, pi / 4);
    // m_current_aimed arms the callback and call_on_aimed clears it, so staying on target does not
    // fire it again.
    if (m_current_aimed && std::fabs(ep) < aimed_within && std::fabs(ey) < aimed_within)
        call_on_aimed();
    // A steady gap of 0.1 builds the correction up as 0.02, then 0.036, tending to 0.1. When the
    // aim does not start from the weapon, the stored correction stays as it was.
    if (from_weapon)
        goal_aim_corr = {0.2f * ep + 0.8f * goal_aim_corr.x, 0.2f * ey + 0.8f * goal_aim_corr.y};
}

void ai_look_manager::call_on_aimed()
{
    m_current_aimed = false;
    if (look_target_index == no_index)
        return;
    serializable_callback taken;
    // The index counts through the lists laid end to end: with sizes 3 and 5, index 4 is entry 1
    // of the second list. An index past the last list finds nothing, and no callback is called.
    u32 i = look_target_index;
    for (ai_interests& each : m_lists) {
        if (i < each.size()) {
            (void)each.with(i, [&](ai_interest& interest) {
                taken = interest.on_aimed;
                interest.on_aimed = {};
            });
            break;
        }
        i -= each.size();
    }
    // Called with no lock held: the callback may set a new interest.
    if (!taken.empty())
        taken();
}

// ---- head ------------------------------------------------------------------------------------

void ai_look_manager::head_limits(float head_limit, _vec2<float>& pitch, _vec2<float>& yaw) const
{
    // A limit given by the caller overrides the record and holds equally in all four directions.
    if (head_limit > 0.001f) {
        pitch = yaw = {head_limit, head_limit};
        return;
    }
    const base_brain_unit_static_params* record = m_brain->params;
    // States above 2 share the limits of state 2.
    const u32 s = std::min<u32>(m_brain->anim_state, 2);
    if (!record) {
        pitch = default_pitch_limits;
        yaw = default_yaw_limits;
        return;
    }
    const _vec2<float> x = record->look_head_clamp_x[s], y = record->look_head_clamp_y[s];
    // In each pair x bounds the negative angles (up, left) and y the positive ones (down, right).
    // Both become magnitudes here, because turn_head negates x itself.
    pitch = {std::fabs(x.x), std::fabs(x.y)};
    yaw = {std::fabs(y.x), std::fabs(y.y)};
}

float ai_look_manager::keep_head_side(float yh)
{
    if (std::fabs(yh) < half_pi) {
        head_side = 0;
        return yh;
    }
    // Behind the NPC the head keeps the side it first turned to until the
    // target passes more than pi + 0.52 round on that side.
    constexpr float beyond = pi + 0.52f;
    if (std::fabs(head_side) < 0.001f) {
        head_side = yh;
    } else if (head_side >= 0) {
        // On the positive side a yaw of -3.0 reads as 3.28, below 3.66, so the side is kept; -2.5
        // reads as 3.78 and comes back as -2.5. Without this, a target crossing straight behind
        // would swing the head from one yaw limit to the other.
        const float round = yh < 0 ? yh + two_pi : yh;
        head_side = round > beyond ? round - two_pi : round;
    } else {
        const float round = yh > 0 ? yh - two_pi : yh;
        head_side = round < -beyond ? round + two_pi : round;
    }
    return head_side;
}

void ai_look_manager::turn_head(u32 delta, const _vector& dir, float speed, int no_aim, float head_limit)
{
    float ph = 0, yh = 0;
    if (!no_aim) {
        local_to_body(dir, ph, yh);
        yh = keep_head_side(yh);
        ph = std::clamp(ph, -half_pi, half_pi);
    }
    _vec2<float> pitch_limits, yaw_limits;
    head_limits(head_limit, pitch_limits, yaw_limits);
    // The half-axes follow the signs of the goal, since the limits up and down or left and right
    // may differ. A goal close to zero needs no shrinking.
    if (std::fabs(ph) >= 0.001f || std::fabs(yh) >= 0.001f)
        shrink_to_ellipse(ph, yh, ph < 0 ? pitch_limits.x : pitch_limits.y, yh < 0 ? yaw_limits.x : yaw_limits.y);
    ph = std::clamp(ph, -pitch_limits.x, pitch_limits.y);
    yh = std::clamp(yh, -yaw_limits.x, yaw_limits.y);
    const u32 now = engine.timing().engine_time();
    const u32 since = now - last_look_dir_time;
    // Eases the turn in over 300 ms from last_look_dir_time: after 150 ms the speed is capped at
    // half.
    const float ease = since > 300 ? 1.0f : float(since) / 300.0f;
    const float seconds = float(delta) / 1000.0f;
    const float rate = 4 * two_pi;
    auto step = [&](float goal, float target) {
        // The turn also slows within 0.15 rad of the target, and the floor of 0.01 keeps the step
        // from fading to nothing. At speed 0.2, fully eased in, 0.075 rad away and with 16 ms, f
        // is 0.1 and the step about 0.04 rad.
        const float f = std::clamp(std::fabs(goal - target), 0.01f, 0.15f) / 0.15f * speed;
        const float s = std::clamp(std::min(f, ease * speed) * seconds, 0.0f, 1.0f) * rate;
        return approach(goal, target, s);
    };
    goal_head.x = step(goal_head.x, ph);
    goal_head.y = step(goal_head.y, yh);
    // goal_head holds pitch in x and yaw in y, while the animation takes yaw first.
    m_brain->animation.head_angles(goal_head.y, goal_head.x, 0);
}

// ---- eyes --------------------------------------------------------------------------------------

void ai_look_manager::update_eye_direction(u32 delta, const _vector& dir, int eyes_forward)
{
    if (!m_body || !(m_brain->capabilities & look_capability))
        return;
    const _vec2<float> current = m_brain->animation.get_eyes_angles();  // yaw, pitch
    float ty = 0, tp = 0;
    if (!eyes_forward) {
        _matrix left;
        // The locator serves only as a test: a body without a left eye keeps its present eye
        // angles.
        if (!m_body->locator_world(m_body->eye_left_attp, left))
            return;
        float p = 0, y = 0;
        local_to_body(dir, p, y);
        // The eyes add what goal_head leaves over: a look yaw of 1.5 with the head at 1.2 gives
        // 0.3, while 2.0 leaves 0.8 and is cut to 0.436.
        ty = std::clamp(wrap(y - goal_head.y), -eye_yaw_limit, eye_yaw_limit);
        tp = std::clamp(wrap(p - goal_head.x), -eye_pitch_limit, eye_pitch_limit);
    }
    const float rate = std::clamp(float(delta) / 1000.0f * eyes_speed_coef, 0.0f, 1.0f) * 2 * two_pi;
    // eyes_speed_coef counts twice, in the rate and in the share of the step taken. Going through
    // difference keeps the blend on the short way round.
    const float ny = current.x + difference(approach(current.x, ty, rate), current.x) * eyes_speed_coef;
    const float np = current.y + difference(approach(current.y, tp, rate), current.y) * eyes_speed_coef;
    m_brain->animation.eyes_angles(ny, np);
}

// ---- neutral -----------------------------------------------------------------------------------

void ai_look_manager::zeroize(u32 delta)
{
    // Starts from the angles the animation holds, not from the goals, so the return to neutral
    // begins at the pose in use. At 16 ms each angle moves by at most about 0.1 rad.
    const _vec2<float> a = m_brain->animation.get_aim_angles();
    const _vec3<float> h = m_brain->animation.get_head_angles();
    const _vec2<float> e = m_brain->animation.get_eyes_angles();
    _vec3<float> aim = {a.x, a.y, 0}, head = h, eyes = {e.x, e.y, 0};
    const _vec3<float> zero = {0, 0, 0};
    approach_angles(aim, zero, delta, 1, two_pi);
    approach_angles(head, zero, delta, 1, two_pi);
    approach_angles(eyes, zero, delta, 1, two_pi);
    goal_aim = {aim.x, aim.y};
    m_brain->animation.aim_angles(goal_aim);
    m_brain->animation.head_angles(head.x, head.y, head.z);
    m_brain->animation.eyes_angles(eyes.x, eyes.y);
}
