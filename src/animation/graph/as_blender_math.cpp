/*
 * Works out what a blend of two weighted inputs produces, for poses, movement points, movement
 * keys and ideal moves, and samples the root movement that single motions feed into such blends.
 * The pair functions share one scheme: each input has a weight, a presence flag and an additive
 * flag. One additive input is layered over the other as its base, while two of the same kind are
 * mixed. Poses are not computed here but queued as commands on the caller's list; the other
 * results are written straight to the output. The motion half finds the root curves behind the
 * motion's data header and samples them by frame, with overloads that handle the seam between last
 * and first frame or sum up whole cycles. No state is kept between calls.
 */
#include "animation/graph/as_blender_math.h"
#include "animation/graph/as_key_math_local.h"

#include <cmath>

#include "animation/motion/motion_data.h"
#include "core/math/quat_math.h"

namespace as {

using namespace key_math;

namespace {

// The ideal-move record holds a started move.
constexpr u32 ideal_valid = 0x20;
// Either target was given: the record is taken whole, never interpolated.
constexpr u32 ideal_whole = 0x03;

bool push(cmds_t& list, ecommand op, float w1, float w2 = 0)
{
    return list.push(op, command::of_weights(w1, w2));
}

// A single key scaled by w: copied near 1, the identity near 0, else the
// rotation turned by w and the translation scaled (the scale part is not
// written).
void scale(const motion_key& k, float w, motion_key& out)
{
    if (near_one(w)) {
        out = k;
    } else if (near_zero(w)) {
        out = motion_key{};
    } else {
        // In this branch only rotation and position change, so the extra part keeps whatever the
        // caller's key held; the two branches above overwrite the whole key.
        out.rotation = quat_wrot(k.rotation, w);
        out.position = scaled4(k.position, w);
    }
}

// Point i of a set; zero past its count.
_vector point(const movement_pnts& p, u32 i)
{
    return i < p.size() ? p[i] : _vector{0, 0, 0, 0};
}

// Takes finished points from a local array, so callers can read both inputs to the end before the
// output changes, even if the output is one of them.
void set_points(movement_pnts& out, const _vector (&points)[4])
{
    (void)out.resize(4);
    for (u32 i = 0; i < 4; ++i)
        out[i] = points[i];
}

// Keeps the input's own count, unlike set_points: a copied list of two points stays at two, while
// a mixed one has four.
void copy_points(movement_pnts& out, const movement_pnts& in)
{
    (void)out.resize(in.size());
    for (u32 i = 0; i < in.size(); ++i)
        out[i] = in[i];
}

// The base's points with the layer added at weight w.
void add_points(const movement_pnts& base, const movement_pnts& layer, float w, movement_pnts& out)
{
    _vector points[4];
    for (u32 i = 0; i < 4; ++i)
        points[i] = add_weighted(point(base, i), point(layer, i), w);
    set_points(out, points);
}

// The base key with the layer added at weight w (one input additive).
bool layer_over(const motion_key& base, bool base_present, const motion_key& layer, bool layer_present, float w,
                motion_key& out)
{
    // A layer has nothing to sit on without its base, so the answer is false and the output is
    // left untouched.
    if (!base_present)
        return false;
    // An absent or practically weightless layer yields the base exactly as it is, without a pass
    // through the quaternion product and normalisation.
    if (!layer_present || w < 1e-7f) {
        out = base;
        return true;
    }
    out.rotation = quat_normalised(quat_mul(quat_wrot(layer.rotation, w), base.rotation));
    out.position = add_weighted(base.position, layer.position, w);
    out.extra = add_weighted(base.extra, layer.extra, w);
    return true;
}

} // namespace

// ---- poses -------------------------------------------------------------------------

template <int N>
bool normalize_weights_add(float w1, int present1, float w2, int present2, cmds_t& list)
{
    // Needs at least one input; with none, no command is queued and the answer is false. With
    // both, N picks the command: 0 adds them, 1 interpolates them. A lone input is scaled by its
    // own weight: present1 = 0, present2 = 1 and w2 = 0.3 queue scale_weight with 0.3.
    if (!(present1 | present2))
        return false;
    if (present1 && present2)
        return push(list, N == 0 ? ecommand::add_both : ecommand::lerp_additive, w1, w2);
    return push(list, ecommand::scale_weight, present1 ? w1 : w2);
}
// The template body is visible in this source only, so other sources can link against just the
// values of N instantiated here; a new value needs its own line.
template bool normalize_weights_add<0>(float, int, float, int, cmds_t&);
template bool normalize_weights_add<1>(float, int, float, int, cmds_t&);

bool blender::blend(const bone_mask&, float w1, int present1, int additive1, float w2, int present2, int additive2,
                    cmds_t& list)
{
    // A lone additive pose whose flag was given to both sides also comes this way, and so gets
    // scaled by its weight instead of being left at full strength.
    if (additive1 && additive2)
        return normalize_weights_add<1>(w1, present1, w2, present2, list);
    // Without two poses there is nothing to combine: the list stays as it is, a lone pose keeps
    // its full strength whatever its weight, and the answer is still true.
    if (!(present1 && present2))
        return true;
    const ecommand op = additive1 ? ecommand::add_first : additive2 ? ecommand::add_second : ecommand::lerp;
    return push(list, op, w1, w2);
}

// ---- movement points ---------------------------------------------------------------

template <int N>
bool norm_pnts_add(const movement_pnts& p1, float w1, int present1, const movement_pnts& p2, float w2, int present2,
                   movement_pnts& out)
{
    if (!(present1 | present2))
        return false;
    _vector points[4];
    if (present1 && present2) {
        // With both present only w2 counts, as the share of the second input, so the weights are
        // expected to sum to 1. With x values 2 and 6 and w2 = 0.25 the point lands at 3.
        for (u32 i = 0; i < 4; ++i)
            points[i] = lerp4(point(p1, i), point(p2, i), w2);
        set_points(out, points);
        return true;
    }
    const movement_pnts& p = present1 ? p1 : p2;
    const float w = present1 ? w1 : w2;
    if (near_one(w)) {
        copy_points(out, p);
        return true;
    }
    for (u32 i = 0; i < 4; ++i) {
        const _vector v = point(p, i);
        points[i] = near_zero(w) ? _vector{0, 0, 0, 0} : scaled4(v, w);
    }
    set_points(out, points);
    return true;
}
template bool norm_pnts_add<1>(const movement_pnts&, float, int, const movement_pnts&, float, int, movement_pnts&);

// Exactly one additive input makes the other the base: a missing base answers false, a missing
// layer gives the base's points unscaled. Two inputs of the same kind go to norm_pnts_add, where a
// lone one is scaled by its weight.
bool blender::movement_points(const movement_pnts& p1, float w1, int present1, int additive1, const movement_pnts& p2,
                              float w2, int present2, int additive2, movement_pnts& out)
{
    if (additive1 == 0 && additive2 != 0) {
        if (!present1)
            return false;
        if (!present2)
            copy_points(out, p1);
        else
            add_points(p1, p2, w2, out);
        return true;
    }
    if (additive1 != 0 && additive2 == 0) {
        if (!present2)
            return false;
        if (!present1)
            copy_points(out, p2);
        else
            add_points(p2, p1, w1, out);
        return true;
    }
    return norm_pnts_add<1>(p1, w1, present1, p2, w2, present2, out);
}

// ---- movement keys -----------------------------------------------------------------

bool blender::movement(const motion_key& k1, float w1, int present1, int additive1, const motion_key& k2, float w2,
                       int present2, int additive2, motion_key& out)
{
    if (additive1 && !additive2)
        return layer_over(k2, present2, k1, present1, w1, out);
    if (!additive1 && additive2)
        return layer_over(k1, present1, k2, present2, w2, out);
    // Reached when both inputs are additive or neither is. The mix goes by w2 alone, and the
    // output's extra part is not written.
    if (present1 && present2) {
        out.rotation = quat_nlerp(k1.rotation, k2.rotation, w2);
        out.position = lerp4(k1.position, k2.position, w2);
        return true;
    }
    if (!(present1 | present2))
        return false;
    scale(present1 ? k1 : k2, present1 ? w1 : w2, out);
    return true;
}

// Differs from movement only when both inputs are additive and present: the second is then added
// on top of the full first instead of averaged with it, and w1 is not used. Positions 2 and 4 with
// w2 = 0.5 give 2 + 0.5 * 4 = 4, where movement gives 3.
bool blender::movement_add(const motion_key& k1, float w1, int present1, int additive1, const motion_key& k2, float w2,
                           int present2, int additive2, motion_key& out)
{
    if (!(additive1 && additive2) || !(present1 && present2))
        return movement(k1, w1, present1, additive1, k2, w2, present2, additive2, out);
    out.rotation = quat_mul(k1.rotation, quat_wrot(k2.rotation, w2));
    out.position = add_weighted(k1.position, k2.position, w2);
    return true;
}

bool blend_movement(const motion_key& k1, const uskeleton::move_ideal& ideal1, float w1, int present1, int additive1,
                    const motion_key& k2, const uskeleton::move_ideal& ideal2, float w2, int present2, int additive2,
                    motion_key& out, uskeleton::move_ideal& ideal_out)
{
    // The result speaks for the key alone; the ideal move is chosen from the additive flags
    // whether or not a key came out. A layer never contributes its ideal move, the base's is taken
    // whole, and with two additive inputs ideal_out keeps the caller's value.
    const bool result = blender::movement(k1, w1, present1, additive1, k2, w2, present2, additive2, out);
    if (!additive1 && !additive2)
        mid_blend(ideal_out, ideal1, ideal2, w2);
    else if (additive1 && !additive2)
        ideal_out = ideal2;
    else if (!additive1 && additive2)
        ideal_out = ideal1;
    return result;
}

// ---- ideal moves -------------------------------------------------------------------

void mid_blend(uskeleton::move_ideal& out, const uskeleton::move_ideal& a, const uskeleton::move_ideal& b, float t)
{
    // A record that holds no started move gives way to the other one, so its contents never leak
    // into an interpolation. If neither is valid, b is copied.
    if (!(a.flags & ideal_valid)) {
        out = b;
        return;
    }
    if (!(b.flags & ideal_valid)) {
        out = a;
        return;
    }
    // The input with the larger share comes first, a on a tie at 0.5. A given target outranks the
    // share, though: at t = 0.7 with a target in a only, b is near but a is still taken whole.
    const uskeleton::move_ideal& near = t <= 0.5f ? a : b;
    const uskeleton::move_ideal& far = t <= 0.5f ? b : a;
    if (near.flags & ideal_whole)
        out = near;
    else if (far.flags & ideal_whole)
        out = far;
    else
        mid_lerp(out, a, b, t);
}

// Interpolates the keys and times, but flags, reserved and key0 cannot be mixed and come from a.
// The validity and target bits are not checked here; mid_blend does that before calling.
void mid_lerp(uskeleton::move_ideal& out, const uskeleton::move_ideal& a, const uskeleton::move_ideal& b, float t)
{
    const auto mix = [t](const motion_key& x, const motion_key& y) {
        return motion_key{quat_nlerp(x.rotation, y.rotation, t), lerp4(x.position, y.position, t),
                          lerp4(x.extra, y.extra, t)};
    };
    out.flags = a.flags;
    out.reserved = a.reserved;
    out.key0 = a.key0;
    out.key1 = mix(a.key1, b.key1);
    out.start = mix(a.start, b.start);
    out.current = mix(a.current, b.current);
    out.end = mix(a.end, b.end);
    out.correction = mix(a.correction, b.correction);
    out.time = a.time + (b.time - a.time) * t;
    out.window_start = a.window_start + (b.window_start - a.window_start) * t;
    out.window_end = a.window_end + (b.window_end - a.window_end) * t;
}

// ---- a motion's root movement ------------------------------------------------------

void bone_motion_blend_movement(_quat& rotation, _vector& translation, float t, const uskeleton::motion& m,
                                bool looped, bool reverse)
{
    // The outputs are set before any early return, so a motion without data, frames or root curves
    // counts as not moving.
    rotation = quat_identity;
    translation = {0, 0, 0, 0};
    uskeleton::motion_data_header header;
    if (!m.data || m.frames == 0)
        return;
    std::memcpy(&header, m.data, sizeof(header));
    if (!header.root)
        return;
    t = motion_time(t, float(m.frames) * frame_seconds, reverse);
    float frame = std::fmax(t, 0.0f) * uskeleton::motion::frames_per_second;
    // The frame count is not zero here, which both this subtraction and the fmod below rely on.
    // With 30 frames, frame 31.5 wraps to 1.5 when looped and is held at 29 otherwise. A looped
    // frame may lie between 29 and 30, past the last whole frame.
    const float last = float(m.frames - 1);
    if (looped)
        frame = std::fmod(frame, float(m.frames));
    else if (frame > last)
        frame = last;
    const float at = frame * frame_seconds;
    // The root curves sit at the end of the curve list, rotation first and position next: with a
    // count of 12 they are curves 9 and 10. The header.root test above must come first, or these
    // indices would name ordinary curves.
    const u32 root = uskeleton::motion_data::curve_count(header) - 3;
    constexpr float identity[4] = {0, 0, 0, 1};
    constexpr float zero[4] = {0, 0, 0, 0};
    uskeleton::curve(uskeleton::motion_data::curve_of(m.data, root)).evaluate(at, identity, &rotation.x);
    uskeleton::curve(uskeleton::motion_data::curve_of(m.data, root + 1)).evaluate(at, zero, &translation.x);
}

namespace {

// The root curves of a motion's block (rotation, position); false without
// a root block.
bool root_curves(const uskeleton::motion& m, const u8*& rotation, const u8*& position)
{
    if (!m.data)
        return false;
    uskeleton::motion_data_header header;
    std::memcpy(&header, m.data, sizeof(header));
    if (!header.root)
        return false;
    const u32 root = uskeleton::motion_data::curve_count(header) - 3;
    rotation = uskeleton::motion_data::curve_of(m.data, root);
    position = uskeleton::motion_data::curve_of(m.data, root + 1);
    return true;
}

void sample_root(const u8* rotation_curve, const u8* position_curve, float at, _quat& rotation, _vector& position)
{
    constexpr float identity[4] = {0, 0, 0, 1};
    uskeleton::curve(rotation_curve).evaluate(at, identity, &rotation.x);
    uskeleton::curve(position_curve).evaluate_at3(at, position, uskeleton::curve_ident_pos);
}

} // namespace

// Splits the time into a current frame h, a next frame n and a fraction f. Within the motion the
// curves are sampled once, between the two frames; at the seam, or when wrap is set, two separate
// samples are blended. Returns 1 when the next frame falls back to the start, so a set wrap alone
// does not make it 1.
int bone_motion_blend_movement(_quat& rotation, _vector& translation, float t, int wrap, const uskeleton::motion& m)
{
    rotation = quat_identity;
    translation = {0, 0, 0, 0};
    const u8* rotation_curve = nullptr;
    const u8* position_curve = nullptr;
    // No frames: nothing to take a frame modulo.
    if (m.frames == 0 || !root_curves(m, rotation_curve, position_curve))
        return 0;
    // Negative and non-finite times count as 0. The modulo is taken in double before the
    // conversion to u32, because converting a value beyond the range of u32 is undefined.
    const double x = std::isfinite(t) ? std::fmax(double(t), 0.0) * uskeleton::motion::frames_per_second : 0.0;
    const double whole = std::floor(x);
    const u32 frames = m.frames;
    const u32 h = u32(std::fmod(whole, double(frames)));
    const u32 n = u32(std::fmod(whole + 1, double(frames)));
    const float f = std::fmin(1.0f, std::fmax(0.0f, float(x - whole)));
    // Offset at which the curves are read for frames past the seam. With 30 looped frames at frame
    // 29.25, h is 29, n is 0 and g is 30, so frames 29 and 30 are blended at 0.25 and the result
    // is 1. Unlooped, g is 31 and the second sample is frame 31.
    const u32 g = (m.flags & uskeleton::motion::flag_looped) ? frames : frames + 1;
    if (h < n && !wrap) {
        sample_root(rotation_curve, position_curve, (float(h) + f) * frame_seconds, rotation, translation);
        return 0;
    }
    // With wrap set and no seam, both frames move up by the offset: h = 4 and g = 30 read frames
    // 34 and 35.
    const u32 first = h < n ? h + g : h;
    const u32 second = g + n;
    _quat q1, q2;
    _vector p1, p2;
    sample_root(rotation_curve, position_curve, float(first) * frame_seconds, q1, p1);
    sample_root(rotation_curve, position_curve, float(second) * frame_seconds, q2, p2);
    // A quaternion and its negative are the same rotation; flipping one when the dot product is
    // negative makes the blend take the shorter way round.
    if (quat_dot(q1, q2) < 0)
        q2 = {-q2.x, -q2.y, -q2.z, -q2.w};
    rotation = quat_normalised(quat_blend(q1, 1 - f, q2, f));
    translation = {p1.x + f * (p2.x - p1.x), p1.y + f * (p2.y - p1.y), p1.z + f * (p2.z - p1.z), 0};
    return h >= n ? 1 : 0;
}

namespace {

// Every point, or (`from` set) those from `first_frame` on that do not
// repeat the frame before.
bool points_of(movement_pnts& out, const uskeleton::motion* m, bool from, u16 first_frame)
{
    // Cleared before the checks, so a refused motion leaves an empty list and not the caller's old
    // points.
    out.clear();
    if (!m || !(m->flags & uskeleton::motion::flag_xform))
        return false;
    const u8* rotation_curve = nullptr;
    const u8* position_curve = nullptr;
    const bool rooted = root_curves(*m, rotation_curve, position_curve);
    u32 previous = 0xFFFF;
    for (u16 frame : m->movement_points) {
        // Frames 0, 5, 5, 12 with first_frame 3 give two points, for 5 and 12; without the filter
        // they give four. Each frame is compared with the last one kept.
        if (from && (frame < first_frame || u32(frame) == previous))
            continue;
        previous = frame;
        // Without root curves each kept frame still yields a zero point, so the number of points
        // does not depend on the curves.
        _vector at = {0, 0, 0, 0};
        if (rooted)
            uskeleton::curve(position_curve).evaluate_at3(float(frame) * frame_seconds, at, uskeleton::curve_ident_pos);
        (void)out.push_back(at);
    }
    return true;
}

} // namespace

bool movement_points(movement_pnts& out, const uskeleton::motion* m)
{
    return points_of(out, m, false, 0);
}

// Not the same as the shorter overload even for first_frame 0, since repeated frames are dropped
// here.
bool movement_points(movement_pnts& out, const uskeleton::motion* m, u16 first_frame)
{
    return points_of(out, m, true, first_frame);
}

// Builds the movement over a time that may span several cycles: the key of one full cycle is
// repeated n times and joined with the key of the remainder. A 30-frame looped motion asked at 75
// frames gives n = 2 and a remainder of 15 frames.
void movement_blend(motion_key& key, float t, const uskeleton::motion& m, int reverse)
{
    const u32 frames = m.frames;
    // A looped cycle includes the step from the last frame back to the first, an unlooped one ends
    // on the last frame: 30 frames last 30 or 29 steps. At least one step is kept, so a single
    // frame does not give a zero length to divide by.
    const float cycle = float((m.flags & uskeleton::motion::flag_looped) ? frames : (frames > 1 ? frames - 1 : 1)) *
                        frame_seconds;
    // Cycles past this many add nothing a float could show; the cap keeps
    // a runaway time from looping for ever.
    constexpr float max_cycles = 65536.0f;
    const float whole = cycle > 0.0f && t > 0.0f ? std::trunc(std::fmin(t / cycle, max_cycles)) : 0.0f;
    const u32 n = u32(whole);
    if (n == 0) {
        bone_motion_blend_movement(key.rotation, key.position, t, m, false, reverse);
        return;
    }
    // Wrapping is off for both samples: frame 30 of a 30-frame loop would wrap to 0 and lose the
    // cycle's travel, while here it is held at frame 29.
    motion_key cycle_key, partial;
    bone_motion_blend_movement(cycle_key.rotation, cycle_key.position, cycle, m, false, reverse);
    bone_motion_blend_movement(partial.rotation, partial.position, t - whole * cycle, m, false, reverse);
    motion_key sum = cycle_key;
    // The sum already holds the first cycle, so n = 3 runs this twice. The position has to be
    // advanced before the rotation, as each cycle's travel is turned by the rotation gathered
    // before it.
    for (u32 i = 1; i < n; ++i) {
        const _vector turned = turned_by(cycle_key.position, sum.rotation);
        sum.position = {sum.position.x + turned.x, sum.position.y + turned.y, sum.position.z + turned.z,
                        sum.position.w};
        sum.rotation = quat_mul(sum.rotation, cycle_key.rotation);
    }
    key.rotation = quat_mul(partial.rotation, sum.rotation);
    const _vector turned = turned_by(sum.position, partial.rotation);
    key.position = {partial.position.x + turned.x, partial.position.y + turned.y, partial.position.z + turned.z,
                    partial.position.w};
    key.extra = {0, 0, 0, 0};
}

} // namespace as
