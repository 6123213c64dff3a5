#pragma once
// Shared by the pose tests: the demo skeleton (a body with two leg IK
// chains) with motions made by the motion writer and held resident, lists
// built with create_motion and the blender math, their evaluation, and an
// independent double-precision reference of the kernels' math.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "animation/graph/as_cmds.h"
#include "animation/motion/motion.h"
#include "animation/motion/motion_data.h"
#include "animation/motion/motions_value.h"
#include "animation/skeleton/skeleton_value.h"
#include "models/motion_writer.h"
#include "models/skeleton_writer.h"
#include "animation/animation_fixtures.h"
#include "core/math/object_math.h"
#include "support/double_quat.h"

namespace pose_test {

using uskeleton::motion_key;

// Motion ids of the fixture.
enum : u16 { idle, walk, lean, shrug, clamped, frameless, crouch, stride, wield, scaled, empty_cycle, motion_count };

// A constant rotation curve (encoding 2).
inline vfx::motion_curve constant_rotation(float x, float y, float z, float w)
{
    vfx::motion_curve curve;
    curve.encoding = uskeleton::curve_constant;
    curve.components = 4;
    curve.rotation = true;
    curve.values = {x, y, z, w};
    return curve;
}

inline vfx::motion_curve constant_vector(float x, float y, float z)
{
    vfx::motion_curve curve;
    curve.encoding = uskeleton::curve_constant;
    curve.components = 3;
    curve.values = {x, y, z};
    return curve;
}

inline vfx::motion_curve identity(bool rotation)
{
    vfx::motion_curve curve;
    curve.encoding = uskeleton::curve_identity;
    curve.components = rotation ? 4 : 3;
    curve.rotation = rotation;
    return curve;
}

// A spline rotation about z through keys every three frames (encoding 1).
inline vfx::motion_curve spline_rotation(float amplitude, u32 frames)
{
    vfx::motion_curve curve;
    curve.encoding = uskeleton::curve_floats;
    curve.components = 4;
    curve.rotation = true;
    for (u32 f = 0; f <= frames; f += 3) {
        const float angle = amplitude * std::sin(float(f) * 0.4f);
        curve.times.push_back(float(f) / 30.0f);
        curve.values.insert(curve.values.end(), {0, 0, std::sin(angle / 2), std::cos(angle / 2)});
    }
    return curve;
}

// A cyclic motion of the demo body, 30 frames over every bone, with no
// curves yet.
inline vfx::motion_file demo_body_cycle()
{
    vfx::motion_file file;
    file.crc = vfx::demo_body_crc;
    file.bone_count = vfx::demo_body_bones;
    file.flags = 0x0002;
    file.frames = 30;
    file.bone_mask[0] = 0x1FF;
    return file;
}

// An additive layer: a turn of the pelvis and the left thigh and a small
// shift of the pelvis, constant over 30 frames.
inline vfx::motion_file lean_layer()
{
    vfx::motion_file file = demo_body_cycle();
    file.flags |= 0x0040;
    file.track_mask[0] = 1u | 1u << 3;
    const float s = std::sin(0.2f), c = std::cos(0.2f);
    file.curves = {constant_rotation(s, 0, 0, c), constant_vector(0, 0.05f, 0.02f), identity(false),
                   constant_rotation(0, 0, s, c), identity(false),                  identity(false)};
    return file;
}

// A plain motion of the spine and the right leg with spline curves, not
// cyclic, of `frames` frames.
inline vfx::motion_file spine_motion(u32 frames, u16 flags = 0)
{
    vfx::motion_file file;
    file.crc = vfx::demo_body_crc;
    file.bone_count = vfx::demo_body_bones;
    file.flags = flags;
    file.frames = frames;
    file.bone_mask[0] = 0x1FF;
    file.track_mask[0] = 1u << 1 | 1u << 6 | 1u << 7;
    file.curves = {spline_rotation(0.6f, frames), constant_vector(0, 0.3f, 0), identity(false),
                   spline_rotation(-0.4f, frames), constant_vector(-0.1f, 0, 0), identity(false),
                   constant_rotation(0.3f, 0, 0, 0.9539392f), identity(false), identity(false)};
    return file;
}

// The left knee bent: the thigh turned -0.4 and the calf 0.8 radians about
// x, constant over 30 cyclic frames.
inline vfx::motion_file crouch_motion()
{
    vfx::motion_file file = demo_body_cycle();
    file.track_mask[0] = 1u << 3 | 1u << 4;
    file.curves = {constant_rotation(std::sin(-0.2f), 0, 0, std::cos(-0.2f)), constant_vector(0.1f, 0, 0),
                   identity(false), constant_rotation(std::sin(0.4f), 0, 0, std::cos(0.4f)),
                   constant_vector(0, -0.45f, 0), identity(false)};
    return file;
}

// The left thigh scaled by 1.5 along its own x, the calf by a scale offset
// too small to count (0.0005); both unturned, 30 cyclic frames.
inline vfx::motion_file scaled_motion()
{
    vfx::motion_file file = demo_body_cycle();
    file.track_mask[0] = 1u << 3 | 1u << 4;
    file.curves = {constant_rotation(0, 0, 0, 1), constant_vector(0.1f, 0, 0), constant_vector(0.5f, 0, 0),
                   constant_rotation(0, 0, 0, 1), constant_vector(0, -0.45f, 0), constant_vector(0.0005f, 0, 0)};
    return file;
}

// "loc_weapon" held at wield_q and wield_t, on the spine for the first
// half second and on the head from then on (keyed parent curve); no bone
// moves. 30 cyclic frames.
inline constexpr _quat wield_q = {0, 0.19866933f, 0, 0.98006658f};  // 0.4 about y
inline constexpr _vector wield_t = {0.1f, 0.3f, 0, 0};
inline vfx::motion_file wield_motion()
{
    vfx::motion_file file = demo_body_cycle();
    file.locator_tracks = 1;
    file.locators = std::vector<vfx::motion_locator_track>{{"loc_weapon", 1}};
    vfx::motion_curve rotation = vfx::constant_curve({wield_q.x, wield_q.y, wield_q.z, wield_q.w});
    rotation.rotation = true;
    file.curves = {rotation, vfx::constant_curve({wield_t.x, wield_t.y, wield_t.z}), vfx::motion_curve{},
                   vfx::keyed_parent_curve({0, 0.5f}, {1, 2})};
    return file;
}

// The demo skeleton with the fixture's motions resident.
class posed_skeleton {
public:
    posed_skeleton()
    {
        bool loaded = false;
        skeleton = animation_test::load_skeleton(vfx::skeleton_bytes(vfx::demo_body_skeleton()), loaded, "demo_body");
        EXPECT_TRUE(loaded);
        skeleton->motions = std::make_unique<uskeleton::motions_value>();
        vfx::motion_file frameless_file = spine_motion(30);
        frameless_file.frames = 0;
        // A cyclic motion of no frames: no length at all.
        vfx::motion_file empty_cycle_file = spine_motion(30, uskeleton::motion::flag_looped);
        empty_cycle_file.frames = 0;
        // The walk played once, its root movement marked (flag 0x0100).
        vfx::motion_file stride_file = vfx::demo_motion(true);
        stride_file.flags = 0x0100;
        const vfx::motion_file files[motion_count] = {vfx::demo_motion(false), vfx::demo_motion(true), lean_layer(),
                                                      spine_motion(30, 0x0040), spine_motion(20), frameless_file,
                                                      crouch_motion(), stride_file,   wield_motion(),
                                                      scaled_motion(), empty_cycle_file};
        const char* names[motion_count] = {"idle", "walk", "lean", "shrug", "clamped", "frameless", "crouch",
                                           "stride", "wield", "scaled", "empty_cycle"};
        for (u16 id = 0; id < motion_count; ++id) {
            uskeleton::motion* m = animation_test::load_motion(vfx::motion_file_bytes(files[id]), names[id]);
            EXPECT_NE(m, nullptr) << names[id];
            skeleton->motions->names.get(str_shared(names[id])) = id;
            EXPECT_TRUE(skeleton->motions->motions.push_back({m, str_shared(names[id])}));
        }
        tables.build(*skeleton);
        for (u32 b = 0; b < tables.bone_count; ++b)
            all.set(b);
    }

    const uskeleton::motion& motion(u16 id) const { return *skeleton->motions->motions[id].first; }

    // A list that starts with every bone, as the runner starts it.
    as::cmds_t& fresh_list()
    {
        list.clear();
        EXPECT_TRUE(list.push(as::ecommand::mask, as::command::of_mask(all)));
        return list;
    }
    bool emit(u16 id, float time, bool looped = true, bool reversed = false)
    {
        const uskeleton::motion& m = motion(id);
        return as::create_motion(list, all, &m, id, time, looped, (m.flags & uskeleton::motion::flag_additive) != 0,
                                 reversed);
    }
    // Evaluates the list; false when it gives no pose.
    bool evaluate(as::eval_failure* failure = nullptr)
    {
        as::exec_params params;
        tables.fill(params, *skeleton);
        params.out_keys = keys;
        params.out_count = &count;
        const bool done = as::calc_as_task(params, list);
        mask = params.out_mask;
        if (failure)
            *failure = params.failure;
        return done;
    }

    // The motion's keys at `time` seconds, every bone (the bind pose, or
    // the identity for additive motions, where it has no curves).
    std::vector<motion_key> sampled(u16 id, float time) const
    {
        const uskeleton::motion& m = motion(id);
        const bool additive = (m.flags & uskeleton::motion::flag_additive) != 0;
        uskeleton::bone_key raw[128];
        for (u32 b = 0; b < tables.bone_count; ++b)
            raw[b] = {tables.bind_keys[b].rotation, tables.bind_keys[b].position, {0, 0, 0, 0}};
        uskeleton::calc_motion(raw, time, m);
        std::vector<motion_key> out(tables.bone_count);
        for (u32 b = 0; b < tables.bone_count; ++b)
            out[b] = m.track_mask.test(b) ? motion_key{raw[b].q, raw[b].t, raw[b].s}
                     : additive           ? motion_key{}
                                          : tables.bind_keys[b];
        return out;
    }

    animation_test::skeleton_ptr skeleton;
    as::skeleton_tables tables;
    as::bone_mask all;
    as::cmds_t list;
    alignas(16) motion_key keys[128];
    u32 count = 0;
    as::bone_mask mask;
};

// Model matrices of every bone from the evaluated local keys, parents
// first.
inline std::vector<_matrix> model_of(const posed_skeleton& pose)
{
    std::vector<_matrix> out(pose.count);
    for (u32 b = 0; b < pose.count; ++b) {
        const _matrix local = object_math::key_matrix(pose.keys[b].rotation, pose.keys[b].position);
        const u8 up = pose.tables.parents[b];
        out[b] = up == 255 ? local : object_math::product(local, out[up]);
    }
    return out;
}

// ---- the reference, in doubles ----

using support::dmul;
using support::dnlerp;
using support::dnorm;
using support::dpow;
using support::dquat;

inline dquat dq(const _quat& q)
{
    return {q.x, q.y, q.z, q.w};
}

struct dkey {
    dquat q;
    double t[3];
};

inline dkey dk(const motion_key& k)
{
    return {dq(k.rotation), {k.position.x, k.position.y, k.position.z}};
}

inline dkey dlerp(const dkey& a, const dkey& b, double w)
{
    return {dnlerp(a.q, b.q, w), {a.t[0] + (b.t[0] - a.t[0]) * w, a.t[1] + (b.t[1] - a.t[1]) * w,
                                  a.t[2] + (b.t[2] - a.t[2]) * w}};
}

// base with the difference added at weight w.
inline dkey dadd(const dkey& base, const dkey& diff, double w)
{
    return {dnorm(dmul(dpow(diff.q, w), base.q)),
            {base.t[0] + diff.t[0] * w, base.t[1] + diff.t[1] * w, base.t[2] + diff.t[2] * w}};
}

// Rotations equal up to sign, translations equal, within `tolerance`.
inline void expect_key(const motion_key& got, const dkey& want, double tolerance, const char* what, u32 bone)
{
    const double dot = got.rotation.x * want.q.x + got.rotation.y * want.q.y + got.rotation.z * want.q.z +
                       got.rotation.w * want.q.w;
    const double s = dot < 0 ? -1 : 1;
    EXPECT_NEAR(got.rotation.x, s * want.q.x, tolerance) << what << " bone " << bone;
    EXPECT_NEAR(got.rotation.y, s * want.q.y, tolerance) << what << " bone " << bone;
    EXPECT_NEAR(got.rotation.z, s * want.q.z, tolerance) << what << " bone " << bone;
    EXPECT_NEAR(got.rotation.w, s * want.q.w, tolerance) << what << " bone " << bone;
    EXPECT_NEAR(got.position.x, want.t[0], tolerance) << what << " bone " << bone;
    EXPECT_NEAR(got.position.y, want.t[1], tolerance) << what << " bone " << bone;
    EXPECT_NEAR(got.position.z, want.t[2], tolerance) << what << " bone " << bone;
}

} // namespace pose_test
