/*
 * Builds skeletons and motions as plain structs and turns them into archive bytes, lists of
 * content paths with bytes, or files below a tree. A skeleton function fills a skeleton_file,
 * skeleton_bytes serialises it through w_skeleton, and the callers pair the bytes with paths or
 * store them. Nothing is shared between calls, but the pieces must agree: IK chains, partitions,
 * masks and curves refer to bones by their index in the bone list, and the motions built here
 * carry their skeleton's crc constant. Reordering bones therefore means changing those numbers
 * too.
 */
#include "models/skeleton_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "animation/motion/motion_data.h"
#include "core/archive/u_archive.h"
#include "core/strings/str_shared.h"
#include "models/model_writer.h"
#include "models/motion_writer.h"

namespace vfx {

namespace {

// Writes `count` records of the array `name`, each by write(record, i).
template <class Write>
void w_records(u_archive& out, const char* name, size_t count, Write&& write)
{
    // The count goes in up front and next() is then called exactly that many times, once per
    // record. An empty list still writes its array, with a count of 0.
    auto rows = out.w_array(0, name, "rec_%04d", u32(count));
    for (u32 i = 0; i < count; ++i)
        write(**rows->next(), i);
}

// The part that bones, locators and auxiliary bones have in common. It leaves the record open, so
// the caller can append bp or fl after it.
void w_point(u_archive& out, const skeleton_point& point)
{
    out.w_str(0, "name", "stringz", str_shared(point.name.c_str()));
    out.w_str(0, "parent", "stringz", str_shared(point.parent.c_str()));
    out.w_vec4f(0, "q", "vec4f", {point.q[0], point.q[1], point.q[2], point.q[3]});
    out.w_vec3f(0, "t", "vec3f", {point.t[0], point.t[1], point.t[2]});
}

// Fields go out in one fixed order, with the version first because the arrays further down depend
// on it.
void w_skeleton(u_archive& s, const skeleton_file& file)
{
    s.w_u32(0, "ver", "u32", file.version);
    s.w_u32(0, "crc", "u32", file.crc);
    s.w_str(0, "facefx", "stringz", str_shared(file.facefx.c_str()));
    s.w_str(0, "motions", "stringz", str_shared(file.motions.c_str()));
    w_records(s, "bones", file.bones.size(), [&](u_archive& row, u32 i) {
        w_point(row, file.bones[i]);
        row.w_u16(0, "bp", "u16", file.bones[i].bp);
    });
    w_records(s, "locators", file.locators.size(), [&](u_archive& row, u32 i) {
        w_point(row, file.locators[i]);
        row.w_bool8_bits(0, "fl", "bool8", file.locators[i].fl);
    });
    // Lists newer than the version are left out without notice, even when filled: version 7 writes
    // auxiliary and driven bones but drops dynamic ones, and version 5 drops all three.
    if (file.version > 5)
        w_records(s, "aux_bones", file.aux_bones.size(), [&](u_archive& row, u32 i) { w_point(row, file.aux_bones[i]); });
    if (file.version > 6)
        w_records(s, "driven_bones", file.driven_bones.size(),
                  [&](u_archive& row, u32 i) { file.driven_bones[i].save(row); });
    if (file.version > 7)
        w_records(s, "dynamic_bones", file.dynamic_bones.size(),
                  [&](u_archive& row, u32 i) { file.dynamic_bones[i].save(row); });
    w_records(s, "partitions", file.partitions.size(), [&](u_archive& row, u32 i) {
        row.w_str(0, "name", "stringz", str_shared(file.partitions[i].name.c_str()));
        // The influences are written with their own length, which is not compared with the number
        // of bones; a short or long list goes out as given.
        row.w_u8_array(0, "infl", "u8_array", file.partitions[i].infl.data(), u32(file.partitions[i].infl.size()));
    });
    w_records(s, "ik_chains", file.ik_chains.size(), [&](u_archive& row, u32 i) {
        const skeleton_ik_chain& chain = file.ik_chains[i];
        row.w_str(0, "name", "stringz", str_shared(chain.name.c_str()));
        row.w_u16(0, "b0", "u16", chain.b0);
        row.w_u16(0, "b1", "u16", chain.b1);
        row.w_u16(0, "b2", "u16", chain.b2);
        row.w_vec3f(0, "knee_dir", "vec3f", {chain.knee_dir[0], chain.knee_dir[1], chain.knee_dir[2]});
        row.w_fp32(0, "knee_lim", "fp32", chain.knee_lim);
    });
    w_records(s, "fixed_bones", file.fixed_bones.size(),
              [&](u_archive& row, u32 i) { row.w_u16(0, "id", "u16", file.fixed_bones[i]); });
    w_records(s, "params", file.params.size(), [&](u_archive& row, u32 i) {
        const skeleton_param& param = file.params[i];
        row.w_str(0, "name", "stringz", str_shared(param.name.c_str()));
        row.w_fp32(0, "b", "fp32", param.b);
        row.w_fp32(0, "e", "fp32", param.e);
        row.w_fp32(0, "loop", "fp32", param.loop);
    });
    w_records(s, "mcolls", file.collections.size(), [&](u_archive& row, u32 i) {
        const skeleton_collection& c = file.collections[i];
        row.w_str(0, "name", "stringz", str_shared(c.name.c_str()));
        row.w_str(0, "path", "stringz", str_shared(c.path.c_str()));
        // The motions form an array nested inside the collection's own record, so they are written
        // to `row` and not to the section `s`.
        w_records(row, "mots", c.mots.size(), [&](u_archive& entry, u32 k) {
            entry.w_str(0, "m", "stringz", str_shared(c.mots[k].first.c_str()));
            entry.w_fp32(0, "w", "fp32", c.mots[k].second);
        });
    });
}

} // namespace

bytes skeleton_bytes(const skeleton_file& file, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        // The section pointer lives until the lambda returns, so the section is released before
        // archive_bytes goes on.
        u_archive::ptr section = out.do_w_section(0, "skeleton", "section");
        w_skeleton(*section, file);
    });
}

std::vector<skeleton_point> bone_chain(u32 count)
{
    // Bone 0 is the root, with an empty parent and no offset. Parents stand before their children,
    // and a count of 0 gives an empty list.
    std::vector<skeleton_point> bones(count);
    for (u32 i = 0; i < count; ++i) {
        bones[i].name = "b" + std::to_string(i);
        bones[i].parent = i ? "b" + std::to_string(i - 1) : "";
        // The offset is relative to the parent, so a constant 1 is enough: "b3" ends up 3 units
        // above "b0".
        bones[i].t[1] = i ? 1.0f : 0.0f;
    }
    return bones;
}

skeleton_file demo_body_skeleton()
{
    skeleton_file file;
    // Above each version gate of w_skeleton, so the auxiliary bones below are written; the driven
    // and dynamic lists go out empty.
    file.version = 8;
    file.crc = demo_body_crc;
    file.facefx = "demo_face";
    file.motions = "demo";
    const char* names[demo_body_bones] = {"pelvis", "spine", "head", "l_thigh", "l_calf", "l_foot",
                                          "r_thigh", "r_calf", "r_foot"};
    const char* parents[demo_body_bones] = {"", "pelvis", "spine", "pelvis", "l_thigh", "l_calf",
                                            "pelvis", "r_thigh", "r_calf"};
    const float offsets[demo_body_bones][3] = {{0, 1, 0},      {0, 0.3f, 0},  {0, 0.5f, 0},
                                               {0.1f, 0, 0},   {0, -0.45f, 0}, {0, -0.45f, 0},
                                               {-0.1f, 0, 0},  {0, -0.45f, 0}, {0, -0.45f, 0}};
    // The three tables run in parallel, one entry per bone. Offsets add up along the parents: the
    // head stands at 1 + 0.3 + 0.5 = 1.8, a foot at 1 - 0.45 - 0.45 = 0.1.
    for (u32 i = 0; i < demo_body_bones; ++i) {
        skeleton_point bone;
        bone.name = names[i];
        bone.parent = parents[i];
        for (u32 c = 0; c < 3; ++c)
            bone.t[c] = offsets[i][c];
        file.bones.push_back(bone);
    }
    // The last two values of a point are bp and fl. The weapon locator takes its parent's name
    // from the table above, so it follows demo_weapon_parent if that index changes.
    file.locators = {{"loc_speech", "head", {0, 0, 0, 1}, {0, 0.1f, 0.1f}, 0, 0},
                     {"loc_weapon", names[demo_weapon_parent], {0, 0, 0, 1},
                      {demo_weapon_offset[0], demo_weapon_offset[1], demo_weapon_offset[2]}, 0, 1}};
    file.aux_bones = {{"aux_eyes", "loc_speech", {0, 0, 0, 1}, {0, 0.02f, 0}, 0, 0}};
    // "default", the whole body, is the part that objects play their
    // motions on unless they name another.
    // "dg" weighs the bones whose poses pose-matching transitions compare:
    // the legs most, the head least.
    file.partitions = {{"upper", {0, 255, 255, 0, 0, 0, 0, 0, 0}},
                       {"default", {255, 255, 255, 255, 255, 255, 255, 255, 255}},
                       {"dg", {255, 128, 64, 255, 255, 255, 255, 255, 255}}};
    // The numbers are bone indices, from thigh over calf to foot: 3, 4, 5 on the left and 6, 7, 8
    // on the right.
    file.ik_chains = {{"l_leg", 3, 4, 5, {0, 0, 1}, 0.1f}, {"r_leg", 6, 7, 8, {0, 0, 1}, 0.1f}};
    file.fixed_bones = {0};
    // "move_speed" and "move_yaw_deg" lay the locomotion blend space out in
    // polar form; "cc_lean" is the body's lean blend (-1 left, 1 right). The
    // locomotion driver writes "move_yaw" (degrees) and the three mental
    // state parameters (the brain's animation state, 0 to 2).
    file.params = {{"speed", 0, 5, 0},
                   {"direction", -180, 180, 360},
                   {"move_speed", 0, 5, 0},
                   {"move_yaw_deg", -180, 180, 360},
                   {"cc_lean", -1, 1, 0},
                   {"move_yaw", -180, 180, 360},
                   {"mental_state", 0, 2, 0},
                   {"prev_mental_state", 0, 2, 0},
                   {"next_mental_state", 0, 2, 0}};
    file.collections = {{"stand", "demo", {{"idle", 1.0f}, {"walk", 1.0f}}}};
    return file;
}

skeleton_file proc_body_skeleton()
{
    skeleton_file file;
    // The version keeps its default of 8; below 8 the dynamic tail would not be written, and below
    // 7 the driven twist would go as well.
    file.crc = proc_body_crc;
    file.motions = "proc";
    // The order is relied on elsewhere: the chains below use indices 8 to 13, proc_body_files
    // builds its twist motion with index 3, and proc_stand_motion animates bones 0 and 2.
    file.bones = {{"root", "", {0, 0, 0, 1}, {0, 1, 0}},
                  {"upper_arm", "root", {0, 0, 0, 1}, {0.3f, 0.4f, 0}},
                  {"forearm", "upper_arm", {0, 0, 0, 1}, {0.3f, 0, 0}},
                  {"forearm_twist", "forearm", {0, 0, 0, 1}, {0.1f, 0, 0}},
                  {"twist_tip", "forearm_twist", {0, 0, 0, 1}, {0.05f, 0, 0}},
                  {"twist_end", "twist_tip", {0, 0, 0, 1}, {0.05f, 0, 0}},
                  {"tail", "root", {0, 0, 0, 1}, {0, 0, -0.2f}},
                  {"tail_tip", "tail", {0, 0, 0, 1}, {0, 0, -0.2f}},
                  {"thigh", "root", {0, 0, 0, 1}, {0.1f, 0, 0}},
                  {"calf", "thigh", {0, 0, 0, 1}, {0, -0.45f, 0.02f}},
                  {"foot", "calf", {0, 0, 0, 1}, {0, -0.45f, -0.02f}},
                  {"r_thigh", "root", {0, 0, 0, 1}, {-0.1f, 0, 0}},
                  {"r_calf", "r_thigh", {0, 0, 0, 1}, {0, -0.45f, 0.02f}},
                  {"r_foot", "r_calf", {0, 0, 0, 1}, {0, -0.45f, -0.02f}}};
    file.ik_chains = {{"leg", 8, 9, 10, {0, 0, 1}, 0.1f}, {"r_leg", 11, 12, 13, {0, 0, 1}, 0.1f}};
    // The feet's locators are the targets of the stand motions' leg rules.
    file.locators = {{"loc_hand", "forearm", {0, 0, 0, 1}, {0.2f, 0, 0}, 0, 0},
                     {"loc_foot", "foot", {0, 0, 0, 1}, {0, 0, 0}, 0, 0},
                     {"loc_r_foot", "r_foot", {0, 0, 0, 1}, {0, 0, 0}, 0, 0}};
    procedural::driven_bone twist;
    twist.e_init(str_shared("forearm_twist"));
    twist.driver = str_shared("forearm");
    twist.driver_parent = str_shared("upper_arm");
    // Matches the file "twist.m2" that proc_body_files puts in the motion folder "proc"; renaming
    // one means renaming the other.
    twist.twister = str_shared("twist");
    // In degrees, the same quarter turn as the 1.5707964 radians given to the twist motion.
    twist.value_max = 90;
    file.driven_bones = {twist};
    procedural::dynamic_bone tail;
    tail.e_init(str_shared("tail"));
    tail.inertia = 20;
    tail.damping = 4;
    file.dynamic_bones = {tail};
    return file;
}

std::vector<std::pair<std::string, bytes>> proc_body_files()
{
    const skeleton_file skeleton = proc_body_skeleton();
    model_file model;
    model.skeleton_name = "proc_body.skeleton";
    model.hit_preset.clear();
    // Repeats the offset of forearm_twist (bone 3) in proc_body_skeleton; the two have to be
    // changed together.
    const float twist_t[3] = {0.1f, 0, 0};
    const motion_file twister =
        twist_motion(proc_body_crc, u32(skeleton.bones.size()), 3, twist_t, 1.5707964f, 31);
    return {{"content\\meshes\\proc_body.skeleton.bin", skeleton_bytes(skeleton)},
            {"content\\meshes\\proc_body.model", model_bytes(model)},
            {"content\\motions\\proc\\twist.m2", motion_file_bytes(twister)}};
}

skeleton_file test_rig_skeleton()
{
    skeleton_file file;
    file.crc = test_rig_crc;
    file.motions = "rig";
    file.bones = {{"root", "", {0, 0, 0, 1}, {0, 0, 0}},
                  {"arm", "root", {0, 0, 0, 1}, {0, 0.5f, 0}},
                  {"hand", "arm", {0, 0, 0, 1}, {0.5f, 0, 0}}};
    file.locators = {{"loc_hand", "hand", {0, 0, 0, 1}, {0.1f, 0, 0}, 0, 0},
                     {"loc_weapon", "arm", {0, 0, 0, 1}, {rig_weapon_offset[0], rig_weapon_offset[1], rig_weapon_offset[2]}, 0, 1}};
    // aux_tip's quaternion is not of unit length on purpose.
    file.aux_bones = {{"aux_tip", "aux_mid", {0, 0, 0.6f, 0.9f}, {0, 0.2f, 0}, 0, 0},
                      {"aux_mid", "loc_hand", {0.7071068f, 0, 0, 0.7071068f}, {0, 0, 0.3f}, 0, 0},
                      {"aux_bone", "arm", {0, 0, 0, 1}, {0.25f, 0, 0}, 0, 0},
                      {"loop_a", "loop_b", {0, 0, 0, 1}, {1, 0, 0}, 0, 0},
                      {"loop_b", "loop_a", {0, 0, 0, 1}, {0, 1, 0}, 0, 0}};
    // One influence per bone in the order root, arm, hand. The arm has 255 in both partitions, so
    // they overlap there.
    file.partitions = {{"arm", {0, 255, 255}}, {"trunk", {255, 255, 0}}};
    return file;
}

std::vector<std::pair<std::string, bytes>> test_rig_files(const std::vector<std::pair<std::string, motion_file>>& motions)
{
    model_file model;
    model.skeleton_name = "test_rig.skeleton";
    model.hit_preset.clear();
    std::vector<std::pair<std::string, bytes>> files = {
        {"content\\meshes\\test_rig.skeleton.bin", skeleton_bytes(test_rig_skeleton())},
        {"content\\meshes\\test_rig.model", model_bytes(model)}};
    // The name goes into the path unchanged and without a check for duplicates. With no motions,
    // the list holds just the skeleton and the model.
    for (const auto& [name, motion] : motions)
        files.push_back({"content\\motions\\rig\\" + name + ".m2", motion_file_bytes(motion)});
    return files;
}

motion_file test_rig_motion(u16 flags, u32 bone_mask, std::vector<motion_tag> tags)
{
    motion_file file;
    // The crc and the bone count are the constants of test_rig_skeleton, so the motion describes
    // the same rig.
    file.crc = test_rig_crc;
    file.bone_count = test_rig_bones;
    file.flags = flags;
    file.frames = 30;
    file.bone_mask[0] = bone_mask;
    // Marks the arm as the one bone with curves. The bit is set whatever `bone_mask` says, so a
    // caller can leave the arm out of the bone mask while its curves remain.
    file.track_mask[0] = 1u << rig_arm;
    motion_curve rotation;
    rotation.encoding = uskeleton::curve_floats;
    rotation.components = 4;
    rotation.rotation = true;
    // Key times are in seconds; 30 frames last one second, so the middle key falls on frame 15.
    rotation.times = {0, 0.5f, 1};
    for (float t : rotation.times) {
        // A quaternion holds half the angle: at t = 1 the turn is 0.5, half is 0.25, and the key
        // becomes about (0, 0, 0.247, 0.969).
        const float half = rig_motion_turn * t / 2;
        rotation.values.insert(rotation.values.end(), {0, 0, std::sin(half), std::cos(half)});
    }
    motion_curve position;
    position.encoding = uskeleton::curve_floats;
    position.times = {0, 1};
    // Both keys repeat the arm's rest offset (0, 0.5, 0) from test_rig_skeleton, so the arm turns
    // in place.
    position.values = {0, 0.5f, 0, 0, 0.5f, 0};
    motion_curve scale;
    scale.encoding = uskeleton::curve_identity;
    file.curves = {rotation, position, scale};
    // An empty list leaves file.tags as motion_file made it, instead of assigning an empty list of
    // tags.
    if (!tags.empty())
        file.tags = std::move(tags);
    return file;
}

motion_file test_rig_locator_motion(bool additive)
{
    motion_file file;
    file.crc = test_rig_crc;
    file.bone_count = test_rig_bones;
    // Gives 0x0002 for the plain motion and 0x0042 for the additive one.
    file.flags = u16(0x0002 | (additive ? 0x0040 : 0));
    file.frames = 30;
    // All three bones are in the mask, but no track bit is set here: the four curves at the end
    // belong to the locator alone.
    file.bone_mask[0] = 0x7;
    file.locator_tracks = 1;
    file.locators = std::vector<motion_locator_track>{{"loc_weapon", 1}};
    const float* q = additive ? rig_nudge_q : rig_wield_q;
    const float* t = additive ? rig_nudge_t : rig_wield_t;
    motion_curve rotation = constant_curve({q[0], q[1], q[2], q[3]});
    rotation.rotation = true;
    // Rotation, position, a default curve in the place of scale, then the parent. The keyed parent
    // names the arm from 0 and the hand from 0.5 seconds.
    file.curves = {rotation, constant_curve({t[0], t[1], t[2]}), motion_curve{},
                   additive ? parent_curve(rig_arm) : keyed_parent_curve({0, 0.5f}, {rig_arm, rig_hand})};
    return file;
}

namespace {

// A turn of `radians` about the axis (x, y, z) as a quaternion.
std::array<float, 4> turn(float x, float y, float z, float radians)
{
    // The axis must be of unit length, or the quaternion is not. A quarter turn about y gives
    // about (0, 0.7071, 0, 0.7071).
    const float s = std::sin(radians / 2);
    return {x * s, y * s, z * s, std::cos(radians / 2)};
}

// The key curve of a bone held at one rotation and position.
std::pair<motion_curve, motion_curve> held_pose(const std::array<float, 4>& q, const float (&t)[3])
{
    // Returns the rotation first and the position second. Two equal keys, at the start and at the
    // end, hold the pose over the whole motion.
    motion_curve rotation;
    rotation.encoding = uskeleton::curve_floats;
    rotation.components = 4;
    rotation.rotation = true;
    // From 0 to 60 / 30 = 2 seconds, the full length of the stand motions.
    rotation.times = {0, float(proc_stand_frames) / 30};
    motion_curve position;
    position.encoding = uskeleton::curve_floats;
    position.times = rotation.times;
    for (int key = 0; key < 2; ++key) {
        rotation.values.insert(rotation.values.end(), q.begin(), q.end());
        position.values.insert(position.values.end(), {t[0], t[1], t[2]});
    }
    return {rotation, position};
}

} // namespace

motion_file proc_stand_motion(bool turned)
{
    // Built afresh to take the bone count and the forearm's rest offset from it, so those two
    // follow changes to the skeleton.
    const skeleton_file skeleton = proc_body_skeleton();
    motion_file file;
    file.crc = proc_body_crc;
    file.bone_count = u16(skeleton.bones.size());
    file.flags = 0x0002;
    file.frames = proc_stand_frames;
    for (u32 bone = 0; bone < skeleton.bones.size(); ++bone)
        file.bone_mask[0] |= 1u << bone;
    // Root (0) and forearm (2), in bone order.
    file.track_mask[0] = 1u | 1u << 2;
    motion_curve identity_scale;
    identity_scale.encoding = uskeleton::curve_identity;
    const float pelvis[3] = {0, proc_stand_height, 0};
    // Without the turn the angle is 0 and the rotation is the identity, so both variants have the
    // same curves and differ in the root's rotation values alone.
    const auto [root_q, root_t] = held_pose(turn(0, 1, 0, turned ? 1.5707964f : 0.0f), pelvis);
    motion_curve forearm_q;
    forearm_q.encoding = uskeleton::curve_floats;
    forearm_q.components = 4;
    forearm_q.rotation = true;
    // The forearm's Euler x rises from 0 to the swing and back (a turn
    // about -x), a key every second frame.
    for (u32 frame = 0; frame <= proc_stand_frames; frame += 2) {
        const float phase = float(frame) / float(proc_stand_frames);
        // A raised cosine: 0 degrees at frame 0, 30 at frame 15, 60 at frame 30 and back to 0 at
        // frame 60. The first and last keys agree, so the cycle closes without a jump.
        const float degrees = proc_forearm_swing * 0.5f * (1 - std::cos(phase * 6.2831853f));
        forearm_q.times.push_back(float(frame) / 30);
        const std::array<float, 4> q = turn(1, 0, 0, -degrees * 3.1415927f / 180);
        forearm_q.values.insert(forearm_q.values.end(), q.begin(), q.end());
    }
    // Only the position is needed here, as the rotation has its own keys. Bone 2 is the forearm,
    // held at its rest offset from the upper arm.
    const auto [unused, forearm_t] = held_pose({0, 0, 0, 1}, skeleton.bones[2].t);
    // Three curves per tracked bone, rotation, position and scale, with the bones in ascending
    // order. A bone added to track_mask needs its three curves at the matching place.
    file.curves = {root_q, root_t, identity_scale, forearm_q, forearm_t, identity_scale};
    // Both legs locked on the ground through the whole cycle.
    file.ik_rules = std::vector<motion_ik_rule_record>{
        {{0, 0, 0, 1}, {0, 0, 0}, 0.0f, 0.0f, 1.0f, 1.0f, {0, 0, 0}, "leg", 3, 0, "loc_foot", ""},
        {{0, 0, 0, 1}, {0, 0, 0}, 0.0f, 0.0f, 1.0f, 1.0f, {0, 0, 0}, "r_leg", 3, 0, "loc_r_foot", ""},
    };
    return file;
}

std::vector<std::pair<std::string, bytes>> proc_body_demo_files()
{
    std::vector<std::pair<std::string, bytes>> files = proc_body_files();
    model_file model;
    model.skeleton_name = "proc_body.skeleton";
    model.lod_meshes = std::vector<std::string>{"proc_body_lod0"};
    model.hit_preset.clear();
    // Replaces the model's bytes inside the list, so the path occurs once. The comparison needs
    // the backslashes of proc_body_files, which write_demo_proc_body converts later.
    for (auto& [path, data] : files)
        if (path == "content\\meshes\\proc_body.model")
            data = model_bytes(model);
    files.push_back({"content\\meshes\\proc_body_lod0.mesh", proc_body_mesh()});
    files.push_back({"content\\motions\\proc\\stand.m2", motion_file_bytes(proc_stand_motion(false))});
    files.push_back({"content\\motions\\proc\\stand_turned.m2", motion_file_bytes(proc_stand_motion(true))});
    return files;
}

bool write_demo_proc_body(const std::filesystem::path& tree)
{
    // Each pair is a copy, so its path can be rewritten with forward slashes for the file system.
    // A failed write ends the loop and leaves the earlier files in place.
    for (auto [path, data] : proc_body_demo_files()) {
        std::replace(path.begin(), path.end(), '\\', '/');
        if (!write_file(tree / path, data))
            return false;
    }
    return true;
}

bytes constrained_bones_bytes(const std::vector<procedural::constrained_bone>& bones, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        // The same count is written before and after the records. With no bones, the two zeros
        // stand next to each other.
        out.w_u32(0, "bones_cnt_pre", "u32", u32(bones.size()));
        char name[32];
        for (u32 i = 0; i < bones.size(); ++i) {
            // Gives "bone0", "bone1" and so on; even a ten-digit index fits the buffer, with 15
            // bytes including the terminator.
            std::snprintf(name, sizeof(name), "%s%u", "bone", i);
            // The section is a temporary that lives until its record is saved and is gone before
            // the next one is opened.
            bones[i].save(*out.do_w_section(0, name, "section"));
        }
        out.w_u32(0, "bones_cnt", "u32", u32(bones.size()));
    });
}

bool write_demo_skeleton(const std::filesystem::path& tree)
{
    // The chain of && keeps this order and stops at the first failure: if "idle.m2" cannot be
    // written, neither walk file is tried, while the skeleton stays on disk.
    return write_file(tree / "content" / "meshes" / "demo_body.skeleton.bin", skeleton_bytes(demo_body_skeleton())) &&
           write_file(tree / "content" / "motions" / "demo" / "idle.m2", motion_file_bytes(demo_motion(false))) &&
           write_file(tree / "content" / "motions" / "demo" / "walk.m2", motion_file_bytes(demo_motion(true))) &&
           write_file(tree / "content" / "motions" / "demo" / "walk_root.m2", motion_file_bytes(demo_walk_root_motion()));
}

} // namespace vfx
