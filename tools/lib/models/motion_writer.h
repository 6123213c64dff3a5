#pragma once
// Writer of motion files (".m2", animation/motion/motion.h): the chunk file of
// one motion, versions 5 to 14, with its data block of key curves in any of
// the encodings 1 to 7 and the optional chunks. The block is laid out
// natively and stored the way motion files keep it, through the engine's
// own motion_data::convert2be.
//
// Curves are given as keys (times in seconds, K values per key) and
// packed here: encoding 4 quantises each component to 16 bits between the
// keys' least and largest value, encoding 5 packs a unit quaternion into
// three 16-bit words (its largest component left out), the tick
// encodings store times at the curve's time scale.
//
// The keys are stored as given, and what motion files mean by them is the
// control points of the quadratic B-spline the engine evaluates
// (uskeleton::curve), its knots at the key times. The curve starts at the
// first key and ends at the last, and in between it approximates: at an
// interior key's time it is a blend of that key and the one before (their
// mean when the keys are evenly spaced), so a steady motion reads half a key
// late; away from the ends a ramp meets its keys half a key after their
// times. A twister keyed every frame from 0 to 90 degrees over 31 frames (3
// degrees a key) reads 1.5 degrees below the straight line of its keys.
// Whoever needs the value the engine plays evaluates the curve, not the
// keys. Control points chosen to pass through the keys at their times would
// zigzag (a spline of even degree made to meet its own knots: a ramp of 0,
// 10, 20, 30 ... needs 0, 20, 20, 40 ... and climbs in steps between its
// keys), and stored motions keep this meaning, so the writer does not refit.
//
// Also the demo motions "idle" and "walk" of the demo skeleton.
//
// Tools code: plain values in, bytes out; single-threaded.

#include <optional>
#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "core/types.h"

namespace vfx {

struct motion_curve {
    u32 encoding = 7;
    u32 components = 3;  // K: 3 for positions and scales, 4 for rotations
    bool rotation = false;
    u32 degree = 2;
    float time_scale = 30.0f;  // ticks per second of encodings 4 to 6
    std::vector<float> times;   // seconds, one per key
    std::vector<float> values;  // K per key (one for encoding 6; the constant for 2 and 3)
};

struct motion_locator_track {
    std::string name;
    u8 animated = 1;  // stored from version 11
};

struct motion_tag {
    float time = 0;
    std::string name;
    u32 value = 0;
};

struct motion_ik_rule_record {
    float q[4] = {0, 0, 0, 1};
    float pos[3] = {0, 0, 0};
    float start = 0, peak = 0, tail = 0, end = 0;
    float solver[3] = {0, 0, 0};
    std::string chain;
    u8 kind = 0;
    u32 tag = 0;
    std::string locator;
    std::string second;  // stored from version 9
};

struct motion_file {
    u32 version = 14;
    u32 crc = 0;
    u16 bone_count = 0;
    u16 flags = 0;
    float speed = 1, accrue = 5, falloff = 5;
    u32 frames = 0;
    u16 jump_frame = 0, land_frame = 0;
    u32 bone_mask[8] = {};  // 256 bits for versions 6 to 10, the first 128 from 11
    // The block: bones with curves, locator tracks, root block, and the
    // 3n + 4c + 3r curves in table order.
    u32 track_mask[4] = {};
    u16 locator_tracks = 0;
    bool root = false;
    std::vector<motion_curve> curves;
    // Optional chunks.
    std::optional<std::vector<motion_locator_track>> locators;
    std::optional<std::vector<motion_tag>> tags;
    std::optional<std::vector<u16>> movement_points;  // four
    std::optional<std::vector<motion_ik_rule_record>> ik_rules;
    // Damage: sizes chunk 1 gives in place of the block's own (version 12
    // on), and a track mask in place of the block's (version 14).
    std::optional<u32> stored_data_size;
    std::optional<u32> stored_header_size;
    std::optional<std::vector<u32>> stored_track_mask;
};

// One packed curve, header included, native byte order.
bytes curve_bytes(const motion_curve& curve);
// The native data block of the file's curves.
bytes motion_block(const motion_file& file);
// The whole file.
bytes motion_file_bytes(const motion_file& file);

// One curve of every encoding 1 to 7 with a single key at `time` (the
// constants and the identity without): positions (1.5, -2, 0.25) for the
// float and 16-bit vectors and the float constant, (15, 2, 25) for the
// 16-bit constant, 7 for the scalar, the quarter turn about y for the
// packed quaternion (a rotation flag only there).
std::vector<motion_curve> single_knot_curves(float time);

// Gives the motion its root block, the movement that carries its object:
// `travel` metres forward (+z) at an even pace over `seconds`, and a turn
// of `turn` radians about the vertical axis (positive to the left) over the
// same time. The block's three curves follow the bones' and locators'
// curves.
void add_root_block(motion_file& file, float travel, float seconds, float turn = 0);
// A constant curve of the values (encoding 2, one component each).
motion_curve constant_curve(const std::vector<float>& values);
// A locator track's parent curve: the one id (encoding 3), or ids keyed at
// times (seconds, encoding 6).
motion_curve parent_curve(u16 id);
motion_curve keyed_parent_curve(const std::vector<float>& times, const std::vector<u16>& ids);

// The three words of a unit quaternion (x, y, z, w) in encoding 5.
void pack_quat48(const float* q, u16* words);

// The benchmarks' load: every one of `bones` bones with a packed rotation
// (encoding 5) and a 16-bit position (encoding 4) of `knots` keys, a frame
// apart, turning by `step` radians a key from an angle of `step` x `seed`;
// flags, crc and both masks set, cyclic unless `flags` says otherwise.
motion_file keyed_motion(u32 crc, u32 bones, u32 knots, u32 seed, float step, u16 flags);

// A motion of `frames` frames over a skeleton of `bones` bones that keeps
// its root where it stands: identity curves on bone 0 alone.
motion_file still_root_motion(u32 crc, u16 bones, u32 frames);

// A track: the root (bone 0 of `bones`) moves `travel` metres along the
// axis `axis` (0 x, 1 y, 2 z) at an even pace over `frames` frames, flags
// 0x0010 | 0x0100 (its root movement carries the object; not cyclic, so it
// holds its last frame), a key every ten frames and at the last.
motion_file track_motion(u32 crc, u16 bones, u32 frames, int axis, float travel);

// A twister: the one bone `bone` (of `bones`) turns about its local axis
// `axis` (0 x, 1 y, 2 z) from `from` to `angle` radians over `frames`
// frames (not cyclic), keeping the position `t`; a key every frame, so it
// plays half a frame late between its first and last frames (above). With
// `from` equal to `angle` the bone stands still at that turn.
motion_file twist_motion(u32 crc, u32 bones, u32 bone, const float* t, float angle, u32 frames, int axis = 1,
                         float from = 0);

// The demo skeleton's bone count and crc, which its motions carry.
inline constexpr u16 demo_body_bones = 9;
inline constexpr u32 demo_body_crc = 0x5EC0B0D1u;
// The demo skeleton's locator "loc_weapon": its parent bone (the spine)
// and rest offset, which the walk's locator track holds.
inline constexpr u16 demo_weapon_parent = 1;
inline constexpr float demo_weapon_offset[3] = {0.3f, 0.2f, 0};
// The forward travel of the walk's root over its one-second cycle.
inline constexpr float demo_walk_travel = 1.4f;
// "idle" (a breathing spine) or "walk" (swinging legs, moving root, the
// locator "loc_weapon" held at its rest offset on its parent), 30 frames,
// cyclic.
motion_file demo_motion(bool walk);
// The walk carrying its root movement: motion flags `flags` in place of
// its own (0x0100 marks the root movement; without 0x0002 it is not
// cyclic, so played once it holds its last frame, 29/30 of its travel on),
// with take-off and landing frames (0 for none).
motion_file demo_root_motion(u16 flags, u16 jump_frame, u16 land_frame);
// "walk_root", the demo body's walk that moves its object: flags 0x0010
// and 0x0100 (not cyclic), so the object's root mover takes the root bone's key out of
// the pose; its pelvis carries the walk's travel, demo_walk_travel forward
// (+z) over the cycle, above its bob.
inline constexpr u16 demo_walk_root_flags = 0x0010 | 0x0100;
motion_file demo_walk_root_motion();
// An additive nod of the demo body for its partition "upper", not part of
// the demo content: 30 frames, not cyclic, the spine and the head keyed
// (one sine period of turns about x, demo_nod_spine and demo_nod_head
// radians at most, no offsets), fading in and out at demo_nod_rate a
// second.
inline constexpr float demo_nod_spine = 0.4f;
inline constexpr float demo_nod_head = 0.25f;
inline constexpr float demo_nod_rate = 2.0f;
motion_file demo_nod_motion();

} // namespace vfx
