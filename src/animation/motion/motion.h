#pragma once
// The motion room (animation/motion): the clips the players play. A
// skeleton's motion set (motions_value: names and ids, built from the file
// listing), the motions themselves (motion.h, read from ".m2" files, with
// their tags, IK rules and movement points), their compressed key curves
// and the decoders the players call (motion_data), and the event step that
// fires timed items along a clock (update_events). The skeleton manager
// fills and empties the motion slots; a loaded motion is immutable, so the
// players read it from any thread.
//
// Motions of a skeleton and the keys of root movement.
//
// A motion is one animation clip of a skeleton's motion set: compressed key
// curves for the animated bones, the animated locators and the root
// (motion_data.h), with its playback settings, event tags, IK rules and
// movement points. Motions run at 30 frames per second: a motion of
// `frames` frames lasts (frames - 1) / 30 seconds, or frames / 30 when it
// is cyclic. Each lives in its own ".m2" file, a chunk file:
//
//   0  version, crc, bone count (then bytes carried by some versions)
//   1  flags, speed, accrue, falloff, frames, jump and land frames, the
//      bone mask (from version 6), the data and header sizes (from 12), the
//      track mask (from 14)
//   9  the data block
//   10, 7, 8, 6 (each optional, in this order)  locator tracks, time tags,
//      movement points, IK rules
//
// Files come from outside: every count is checked against its chunk, the
// block against its header and offsets (motion_data.h), chunk 1's sizes and
// track mask against the block. A motion failing a check is refused: create
// answers null (with a "!" line) and nothing of it is kept.
//
// Built by create on the loading thread or a streaming thread and seen by
// no other thread until the skeleton manager publishes it; read-only
// afterwards, so every player may read it at once. Destroyed by the motion
// set that owns it (motions_value.h) through destroy.

#include "animation/motion/time_tag.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/containers/sbitarray.h"
#include "core/containers/u_vector.h"
#include "core/fs/reader.h"
#include "core/math/quat.h"
#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

namespace uskeleton {

// One IK rule of a motion, as the file stores it.
struct motion_ik_rule {
    float q[4] = {0, 0, 0, 1};  // rotation of the target
    float pos[3] = {0, 0, 0};   // position of the target
    // Phase points 0 to 1: the weight rises from start to peak, holds to
    // tail and falls to 0 at end.
    float start = 0;
    float peak = 0;
    float tail = 0;
    float end = 0;
    // Handed to the solver; the first two default to 1.125 and 0.156 when
    // stored as 0.
    float solver[3] = {0, 0, 0};
    str_shared chain;  // the skeleton's IK chain the rule drives
    u32 kind = 0;
    u32 tag = 0;
    str_shared locator;
    str_shared second;  // from version 9

    // One rule at the reader's position; false when it does not fit.
    bool load(vfs::reader_base& in, u32 version);
};

// The three lists of a motion.
struct motion_base_internal {
    // Locator name, track number in the low 15 bits, top bit set when the
    // motion animates the locator; sorted by pred_sort_nb.
    u_vector<nb_pair> locators;
    u_vector<time_tag> tags;
    u_vector<motion_ik_rule> ik_rules;
};

class motion : public motion_base_internal {
public:
    static constexpr u16 flag_looped = 0x0002;
    // The motion moves its owner's root.
    static constexpr u16 flag_root_movement = 0x0010;
    // A root mover started with the motion keeps the keys in the owner's
    // local space (its base is the identity).
    static constexpr u16 flag_local_movement = 0x0020;
    static constexpr u16 flag_additive = 0x0040;
    // The motion moves the root of owners that accept transform motions.
    static constexpr u16 flag_xform = 0x0100;
    // The motion's IK rules are kept but not offered to the bone
    // calculation.
    static constexpr u16 flag_no_ik_rules = 0x0400;

    // Motions run at this many frames per second.
    static constexpr float frames_per_second = 30.0f;
    // The newest file version read.
    static constexpr u32 newest_version = 14;

    // The motion of the file at the reader's position (its first chunk is
    // chunk 0, whatever its id), or null when the file is missing a chunk
    // or fails a check. `name` names the motion in log lines.
    static motion* create(vfs::reader_base& in, const char* name, const skeleton_value* skeleton, bool edit);
    // The same for streaming threads.
    static motion* create_mt(vfs::reader_base& in, const char* name, const skeleton_value* skeleton);
    // An empty motion with only these two values.
    static motion* create(u32 crc, u16 bone_count);
    // Frees the motion and clears the pointer; null is ignored.
    static void destroy(motion*& m);
    // Whether the file's chunk 0 names this crc and bone count; logs the
    // difference otherwise.
    static bool validate(vfs::reader_base& in, u32 crc, u32 bone_count, const char* name);
    // Examines the root block of a data block for a tool: *far = 1 when the
    // root starts more than sqrt(57.5) m from the origin; the frames made
    // valid, and when neither is left, the longest run of frames whose
    // heading stays within 0.9 pi of its first as jump and land frames.
    static bool check_xform_motion(const u8* data, u32 data_size, u32 frames, u16& jump_frame, u16& land_frame,
                                   int* far);

    // The last frame index: frames when cyclic, else frames - 1 but at
    // least 1.
    u32 last_frame() const;
    bool is_valid_frames() const;
    void correct_frames();
    void print() const {}

    u16 movement_points[4] = {};
    u32 crc = 0;
    float speed = 1.0f;
    float accrue = 0;   // blend-in rate per second; 1000 or more: at once
    float falloff = 0;  // blend-out rate per second; 1000 or more: at once
    u16 jump_frame = 0;
    u16 land_frame = 0;
    u32 data_size = 0;
    sbitarray<128> track_mask;
    sbitarray<128> bone_mask;
    u32 frames = 0;
    u16 flags = 0;
    u16 bone_count = 0;
    u32 header_size = 0;
    u8* data = nullptr;  // the data block, 16-byte aligned, owned

    motion() = default;
    motion(const motion&) = delete;
    motion& operator=(const motion&) = delete;
    ~motion();

private:
    struct stored_sizes;

    bool load_internal(vfs::reader_base& in, u32 version, const skeleton_value* skeleton, bool edit, const char* name);
    bool load_settings(vfs::reader_base& chunk, u32 version, stored_sizes& sizes);
    bool load_block(vfs::reader_base& chunk, u32 version, const stored_sizes& sizes);
    bool load_locators(vfs::reader_base& chunk, u32 version);
    bool load_tags(vfs::reader_base& chunk);
    bool load_ik_rules(vfs::reader_base& chunk, u32 version);
};

// A key of root movement: rotation, position and a third vector that ideal
// moves carry along additively.
struct motion_key {
    _quat rotation = {0, 0, 0, 1};
    _vector position = {0, 0, 0, 0};
    _vector extra = {0, 0, 0, 0};
};

// A weighted key: what the weighted key accumulation folds
// (scripted_control::bone_accumulate). Runs of them may sit inside larger
// records (as::locator_key), a stride apart.
struct key_w {
    motion_key key;
    float weight = 0;
};

// The ideal-move record: what an animation player knows of a move that must
// end at a required position and heading, and the keys of its motion. Keys
// the flags do not mark as given are asked from the scripted motion.
struct move_ideal {
    static constexpr u32 target_position_given = 0x01;
    static constexpr u32 target_rotation_given = 0x02;
    static constexpr u32 toward_end = 0x04;
    static constexpr u32 correct_by_key = 0x08;
    // The target position and rotation are those of the correction key.
    static constexpr u32 target_from_correction = 0x10;
    static constexpr u32 correction_key_given = 0x100;
    static constexpr u32 start_key_given = 0x200;
    static constexpr u32 current_key_given = 0x400;
    static constexpr u32 end_key_given = 0x800;
    // Progress is measured by distance and heading rather than time.
    static constexpr u32 progress_by_distance = 0x1000;

    motion_key key0;
    motion_key key1;
    motion_key start;
    motion_key current;
    motion_key end;
    motion_key correction;
    _vector target_position = {0, 0, 0, 0};
    _quat target_rotation = {0, 0, 0, 1};
    u32 reserved = 0;
    float time = 0;
    float window_start = 0;
    float window_end = 0;
    u32 flags = 0;
};

// A bone's key: rotation, position and scale.
struct bone_key {
    _quat q = {0, 0, 0, 1};
    _vector t = {0, 0, 0, 0};
    _vector s = {0, 0, 0, 0};
};

// The keys of the motion's tracked bones at `time` seconds (wrapped to 0
// at the end of a cyclic motion, else held at its last frame), by bone
// index: keys has room for 128; bones without a track are left alone.
void calc_motion(bone_key* keys, float time, const motion& m);

} // namespace uskeleton
