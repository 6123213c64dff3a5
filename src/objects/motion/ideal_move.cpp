/*
 * Bends the placement a motion gives for one update so that the motion arrives at a required
 * position and rotation. process_ideal turns the time into progress through the window, fetches
 * the motion's current and start keys and hands a copy of the matrix to one of two routes.
 * move_toward_end measures the movement so far against the end key and passes it to
 * process_ideal_move_to, while blend_toward_target eases straight from a starting placement to a
 * goal. The copy goes back to the caller when the route succeeds, and nothing is kept between
 * updates.
 */
#include "objects/motion/ideal_move.h"

#include <cmath>

#include "animation/player/animated_control.h"
#include "core/math/object_math.h"
#include "core/math/quat_math.h"
#include "objects/base/uobject.h"

using uskeleton::motion_key;
using uskeleton::move_ideal;

namespace {

// Slack of the time window at both ends, in seconds.
constexpr float window_slack = 0.001f;
// A start-to-end distance or turn below this is not divided by; progress_by_distance then answers
// with the time progress.
constexpr float tiny_span = 0.0000001f;
constexpr float pi = 3.1415927f;
constexpr float two_pi = 6.2831855f;
// Below this the heading is read from the other axis pair.
constexpr float heading_degenerate = 3.637979e-12f;

// The fourth component is set to 0 instead of being subtracted, so a matrix position with 1 there
// and a key position can be mixed.
_vector sub(const _vector& a, const _vector& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, 0};
}

_vector add(const _vector& a, const _vector& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z, 0};
}

_vector times(const _vector& v, float f)
{
    return {v.x * f, v.y * f, v.z * f, 0};
}

float length(const _vector& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

float clamp01(float v)
{
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

_quat normalised_twice(const _quat& q)
{
    return quat_normalised(quat_normalised(q));
}

// (1 - t) a + t b, taking -t when a and b lie in opposite hemispheres,
// normalised twice.
_quat nlerp(const _quat& a, const _quat& b, float t)
{
    return normalised_twice(quat_blend(a, 1 - t, b, quat_dot(a, b) < 0 ? -t : t));
}

// The rotation of m (its uniform scale taken out); the identity when m has
// none that can be read.
_quat rotation_of(const _matrix& m)
{
    _quat q = quat_identity;
    // A uniform scale multiplies the determinant by its cube, so the cube root recovers it: a
    // scale of 2 gives 8, and back to 2.
    _quat::build_exp(q, m, 0.1, std::cbrt(double(object_math::determinant3(m))));
    return q;
}

void set_rotation(_matrix& m, const _quat& q, const _vector& position)
{
    // The rows are overwritten, so a scale that m had is lost. The 1 written with the position
    // replaces the 0 that the vector helpers leave there.
    rotation_rows(q, m.i, m.j, m.k);
    m.c = {position.x, position.y, position.z, 1};
}

// sin(t * asin(n)) by its series in n up to the fifth power.
float partial_sine(float n, float t)
{
    // At t = 1 the cubic terms cancel and the fifth-power ones sum to 9/120 - 10/120 + 1/120 = 0,
    // which leaves n itself; at t = 0 the result is 0.
    const float n3 = n * n * n, n5 = n3 * n * n, t3 = t * t * t, t5 = t3 * t * t;
    return n * t + n3 * t / 6 - n3 * t3 / 6 + 3 * n5 * t / 40 - n5 * t3 / 12 + n5 * t5 / 120;
}

// The share t of rotation q.
_quat fraction_of(const _quat& q, float t)
{
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    const float m = partial_sine(n, t);
    // The small addend keeps the division defined for the identity, where n is 0.
    const float f = m / (n + 1.1920929e-7f);
    // The scalar part is rebuilt from the new vector part and takes q's sign, so the result has
    // unit length again.
    const float w = std::sqrt(std::fabs(1 - m * m));
    return {q.x * f, q.y * f, q.z * f, q.w < 0 ? -w : w};
}

// One full turn is enough for the difference of two atan2 headings: 3 - (-3) = 6 becomes about
// -0.283, the short way round.
float wrap(float angle)
{
    if (angle > pi)
        return angle - two_pi;
    if (angle < -pi)
        return angle + two_pi;
    return angle;
}

float heading(const _quat& q)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float a = 1 - 2 * (x * x + z * z), b = 2 * (x * y - z * w);
    if (a * a + b * b > heading_degenerate)
        return std::atan2(2 * (x * z - y * w), 1 - 2 * (x * x + y * y));
    return std::atan2(-2 * (x * z + y * w), 1 - 2 * (y * y + z * z));
}

// A key of the record when `given`, else the scripted motion's at `time`
// (its rotation normalised); false when neither has one.
bool key_at(motion_key& key, bool given, const motion_key& record, const scripted_control* scripted, float time)
{
    if (given) {
        key = record;
        return true;
    }
    if (!scripted || !scripted->movement(key, time))
        return false;
    key.rotation = quat_normalised(key.rotation);
    return true;
}

// Where the move must end: the target slots the flags name (the correction
// key's with 0x10), else m's own position and rotation.
motion_key target_of(const move_ideal& ideal, const _matrix& m)
{
    const bool from_key = (ideal.flags & move_ideal::target_from_correction) != 0;
    motion_key target;
    target.position = m.c;
    target.rotation = rotation_of(m);
    if (ideal.flags & move_ideal::target_position_given)
        target.position = from_key ? ideal.correction.position : ideal.target_position;
    if (ideal.flags & move_ideal::target_rotation_given)
        target.rotation = from_key ? ideal.correction.rotation : ideal.target_rotation;
    target.position.w = 0;
    return target;
}

// The movement of `a` seen from `b`.
motion_key relative(const motion_key& a, const motion_key& b)
{
    motion_key r;
    r.rotation = quat_normalised(quat_mul(quat_conj(b.rotation), a.rotation));
    // The offset is turned back by b's rotation and so is expressed in b's frame, while `extra`
    // stays a plain difference.
    r.position = turned_by(sub(a.position, b.position), quat_conj(b.rotation));
    r.extra = sub(a.extra, b.extra);
    return r;
}

// Progress in position and heading from the distances of the keys.
void progress_by_distance(const motion_key& a, const motion_key& b, const motion_key& e, float k, float& position,
                          float& turn)
{
    const float whole = length(sub(e.position, b.position));
    // Having covered 1 of 4 units gives 0.25; a motion that strays further from its start than the
    // end key lies is held at 1.
    position = whole < tiny_span ? k : std::fmin(length(sub(a.position, b.position)) / whole, 1.0f);
    const float whole_turn = wrap(heading(b.rotation) - heading(e.rotation));
    if (std::fabs(whole_turn) < tiny_span) {
        turn = k;
        return;
    }
    // The absolute value counts a turn in the opposite direction as progress too.
    turn = std::fabs(wrap(heading(b.rotation) - heading(a.rotation)) / whole_turn);
    turn = turn > 1 ? 1 : turn;
}

bool move_toward_end(_matrix& m, const move_ideal& ideal, const motion_key& a, const motion_key& b,
                     const scripted_control* scripted, float k)
{
    motion_key e;
    if (!key_at(e, ideal.flags & move_ideal::end_key_given, ideal.end, scripted, ideal.window_end))
        return false;
    float position = k, turn = k;
    if (ideal.flags & move_ideal::progress_by_distance)
        progress_by_distance(a, b, e, k, position, turn);
    motion_key target = target_of(ideal, m);
    target.extra = {0, 0, 0, 0};
    if (ideal.flags & move_ideal::correct_by_key) {
        motion_key d;
        if (!key_at(d, ideal.flags & move_ideal::correction_key_given, ideal.correction, scripted, 1.0f))
            return false;
        // The motion's movement from d to e is carried over to the target: it is taken into d's
        // frame, then turned by the target's rotation. That rotation is kept here because
        // target.rotation is replaced below.
        const _quat turned = target.rotation;
        target.position =
            add(target.position, turned_by(turned_by(sub(e.position, d.position), quat_conj(d.rotation)), turned));
        target.rotation = quat_mul(turned, quat_mul(quat_conj(d.rotation), e.rotation));
        target.extra = add(target.extra, sub(e.extra, d.extra));
    }
    process_ideal_move_to(m, relative(a, b), b, e, position, turn, ideal.key0, target);
    return true;
}

bool blend_toward_target(_matrix& m, const move_ideal& ideal, const motion_key& a, const motion_key& b, int local,
                         const gtl::weak_ptr<uobject>& object, float k)
{
    // Smoothstep, which starts and ends without a jump in speed: k = 0.25 gives 0.1875 - 0.03125 =
    // 0.15625, and k = 0.5 gives 0.5.
    const float w = clamp01(3 * k * k - 2 * k * k * k);
    _quat current, goal;
    _vector from, to;
    if (local) {
        // A local move starts from the object's own placement instead of m, so without the object
        // the update is given up.
        const uobject* owner = object.get();
        if (!owner)
            return false;
        current = rotation_of(owner->xform);
        from = owner->xform.c;
        const motion_key ab = relative(a, b);
        goal = ab.rotation;
        to = ab.position;
    } else {
        const motion_key target = target_of(ideal, m);
        current = rotation_of(m);
        from = m.c;
        // The current key is treated as an offset in the target's frame, so the goal reaches the
        // target itself once that key is the identity at the origin.
        goal = quat_mul(a.rotation, target.rotation);
        to = add(target.position, turned_by(a.position, target.rotation));
    }
    const _quat r = normalised_twice(quat_blend(goal, quat_dot(goal, current) < 0 ? -w : w, current, 1 - w));
    set_rotation(m, r, add(from, times(sub(to, from), w)));
    return true;
}

} // namespace

void process_ideal_move_to(_matrix& m, const motion_key& k1, const motion_key& k2, const motion_key& k3, float s,
                           float t, const motion_key& k4, const motion_key& k5)
{
    // q and p are the whole turn and travel of the motion. g and gp are what remains of the
    // movement so far once the shares t and s of them are taken off, that is, how the motion
    // departs from even progress.
    const _quat q = quat_normalised(quat_mul(k3.rotation, quat_conj(k2.rotation)));
    const _vector p = quat_rotate(k2.rotation, sub(k3.position, k2.position));
    const _quat r = fraction_of(q, t);
    const _quat g = quat_mul(k1.rotation, quat_conj(r));
    const _vector gp = quat_rotate(r, sub(k1.position, times(p, s)));
    // w and u place the motion's start by key 0. From there the path runs to the target key by s
    // and t, and the departures g and gp are laid on top.
    const _vector w = add(quat_rotate(quat_conj(k4.rotation), k2.position), k4.position);
    const _quat u = quat_mul(k4.rotation, k2.rotation);
    const _quat v = nlerp(u, k5.rotation, t);
    const _quat h = quat_mul(v, g);
    const _vector target = add(add(quat_rotate(quat_conj(v), gp), w), times(sub(k5.position, w), s));
    // m is blended toward that placement by the same shares, so at s = t = 0 it keeps its position
    // and rotation, and at 1 it takes the computed ones in full.
    const _quat f = nlerp(rotation_of(m), h, t);
    const _vector position = add(m.c, times(sub(target, m.c), s));
    set_rotation(m, f, position);
}

namespace ideal_move {

void process_ideal(_matrix& m, const move_ideal& ideal, int local, const gtl::weak_ptr<uobject>& object,
                   const scripted_control* scripted)
{
    const float t = ideal.time, t0 = ideal.window_start, t1 = ideal.window_end;
    // With a window from 0.2 to 0.6, time 0.6005 still runs and its progress is clamped to 1,
    // while 0.602 leaves m as it is.
    if (t < t0 - window_slack || t > t1 + window_slack)
        return;
    // A window without length is over as soon as it is reached.
    const float k = t1 > t0 ? clamp01((t - t0) / (t1 - t0)) : 1.0f;
    motion_key a, b;
    if (!key_at(a, ideal.flags & move_ideal::current_key_given, ideal.current, scripted, t) ||
        !key_at(b, ideal.flags & move_ideal::start_key_given, ideal.start, scripted, t0))
        return;
    _matrix moved = m;
    // A non-zero `local` overrides the toward_end flag. Both routes may give up for want of a key
    // or object, hence the work on a copy.
    const bool done = (ideal.flags & move_ideal::toward_end) && !local
                          ? move_toward_end(moved, ideal, a, b, scripted, k)
                          : blend_toward_target(moved, ideal, a, b, local, object, k);
    if (done)
        m = moved;
}

} // namespace ideal_move
