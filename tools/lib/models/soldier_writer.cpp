#include "models/soldier_writer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "animation/motion/motion_data.h"
#include "game_data/human_brain_writer.h"
#include "graphics/material_writers.h"
#include "models/motion_writer.h"
#include "models/skeleton_writer.h"

namespace vfx {

namespace {

constexpr u32 demo_soldier_crc = 0x50D1E501u;

// Bone ids of the soldier's skeleton (demo_soldier_bones' order).
enum soldier_bone : u8 {
    root, pelvis, spine, spine1, neck, head,
    l_upperarm, l_forearm, l_hand, r_upperarm, r_forearm, r_hand,
    l_thigh, l_calf, l_foot, r_thigh, r_calf, r_foot,
    soldier_bone_count
};

struct body_box {
    u8 bone;
    float centre[3], half[3];
    const char* texture;
};

// The skins in model space: a box a bone, the arms bent to hold a rifle
// before the chest; the uniform the ragdoll's cloth, the head and hands the
// floor's tan.
constexpr const char* uniform = "demo\\ragdoll";
constexpr const char* skin = "demo\\floor";
constexpr body_box soldier_boxes[] = {
    {pelvis, {0, 0.95f, 0}, {0.16f, 0.09f, 0.1f}, uniform},
    {spine, {0, 1.12f, 0}, {0.16f, 0.09f, 0.1f}, uniform},
    {spine1, {0, 1.32f, 0}, {0.19f, 0.14f, 0.11f}, uniform},
    {neck, {0, 1.5f, 0}, {0.05f, 0.04f, 0.05f}, skin},
    {head, {0, 1.66f, 0.01f}, {0.1f, 0.12f, 0.11f}, skin},
    {l_upperarm, {0.23f, 1.3f, 0.03f}, {0.05f, 0.14f, 0.05f}, uniform},
    {l_forearm, {0.18f, 1.15f, 0.2f}, {0.045f, 0.045f, 0.14f}, uniform},
    {l_hand, {0.1f, 1.13f, 0.37f}, {0.04f, 0.04f, 0.04f}, skin},
    {r_upperarm, {-0.23f, 1.3f, 0.03f}, {0.05f, 0.14f, 0.05f}, uniform},
    {r_forearm, {-0.18f, 1.15f, 0.18f}, {0.045f, 0.045f, 0.13f}, uniform},
    {r_hand, {-0.11f, 1.11f, 0.32f}, {0.04f, 0.04f, 0.04f}, skin},
    {l_thigh, {0.1f, 0.7f, 0}, {0.075f, 0.2f, 0.075f}, uniform},
    {l_calf, {0.1f, 0.29f, 0}, {0.06f, 0.21f, 0.06f}, uniform},
    {l_foot, {0.1f, 0.04f, 0.06f}, {0.05f, 0.04f, 0.11f}, uniform},
    {r_thigh, {-0.1f, 0.7f, 0}, {0.075f, 0.2f, 0.075f}, uniform},
    {r_calf, {-0.1f, 0.29f, 0}, {0.06f, 0.21f, 0.06f}, uniform},
    {r_foot, {-0.1f, 0.04f, 0.06f}, {0.05f, 0.04f, 0.11f}, uniform},
};

skeleton_file soldier_skeleton()
{
    skeleton_file file = skeleton_of_bones(demo_soldier_bones(), demo_soldier_crc);
    file.motions = "soldier";
    // The rifle lies along the right forearm's line, its grip in the hand;
    // the head's point is between the eyes, at the face's front (the body's
    // eye, where it looks from and others aim).
    file.locators = {{"loc_wpn_rifle", "bip01_r_hand", {0, 0, 0, 1}, {0, 0, 0.05f}, 0, 1},
                     {"loc_head", "bip01_head", {0, 0, 0, 1}, {0, 0.12f, 0.1f}, 0, 1}};
    std::vector<u8> upper(soldier_bone_count, 0), whole(soldier_bone_count, 255), legs(soldier_bone_count, 255);
    for (u8 bone = spine; bone <= r_hand; ++bone)
        upper[bone] = 255, legs[bone] = 0;
    // The legs walk while the upper body aims or gestures.
    file.partitions = {{"upper", upper}, {"default", whole}, {"legs", legs}};
    // What its open combat drives: the lean while it moves and fires, and
    // the yaws of its kneel and of its movement (radians, a turn's period).
    // Then what its locomotion driver gives the graph: the look's head,
    // eye, aim and look angles and the cover's angles (degrees), and the
    // cover's pose.
    constexpr float turn = 6.2831853f;
    file.params = {{"cc_lean", -1, 1, 0},
                   {"cc_kneel_yaw", -turn / 2, turn / 2, turn},
                   {"move_yaw", -turn / 2, turn / 2, turn}};
    for (const char* angle : {"head_yaw", "head_pitch", "head_roll", "eye_yaw", "eye_pitch", "aim_yaw", "aim_pitch",
                              "look_yaw", "look_pitch", "cover_to_enemy_yaw", "cover_to_enemy_pitch",
                              "me_to_cover_yaw", "cover_to_path_yaw"})
        file.params.push_back({angle, -180, 180, 360});
    file.params.push_back({"cover_pose", 0, 6, 0});
    return file;
}

// The step model's skeleton: the soldier's, the parameters its
// step-planned motor gives the graph (the step's kind, speeds and
// acceleration, the yaws of its movement and its body in degrees), and the
// motion its driver plays by name ("default").
skeleton_file stepper_skeleton()
{
    skeleton_file file = soldier_skeleton();
    file.params.push_back({"move_type", 0, 7, 0});
    for (const char* speed : {"step_move_speed", "move_speed"})
        file.params.push_back({speed, 0, 10, 0});
    file.params.push_back({"lin_accel", -10, 10, 0});
    for (const char* yaw : {"move_yaw_deg", "body_yaw_deg"})
        file.params.push_back({yaw, -180, 180, 360});
    // The motion played by name (the locomotion driver's default part).
    file.params.push_back({"default", 0, 1, 0});
    return file;
}

// ---- motions ----

std::array<float, 4> about(int axis, float angle)
{
    std::array<float, 4> q = {0, 0, 0, std::cos(angle / 2)};
    q[size_t(axis)] = std::sin(angle / 2);
    return q;
}

// One bone's rotation about `axis` keyed at `times` (seconds) with
// `angles`, and its position: the bind offset `t`, plus `travel` metres
// along z spread evenly over the keys (the root's walk).
std::vector<motion_curve> keyed_bone(const std::vector<float>& times, int axis, const std::vector<float>& angles,
                                     const float* t, float travel = 0)
{
    motion_curve rotation, position, scale;
    rotation.encoding = position.encoding = uskeleton::curve_floats;
    rotation.components = 4;
    rotation.rotation = true;
    scale.encoding = uskeleton::curve_identity;
    for (size_t k = 0; k < times.size(); ++k) {
        const std::array<float, 4> q = about(axis, angles[k]);
        rotation.times.push_back(times[k]);
        rotation.values.insert(rotation.values.end(), q.begin(), q.end());
        const float along = times.size() > 1 ? travel * float(k) / float(times.size() - 1) : 0;
        position.times.push_back(times[k]);
        position.values.insert(position.values.end(), {t[0], t[1], t[2] + along});
    }
    return {rotation, position, scale};
}

struct bone_track {
    u8 bone;
    int axis;
    std::vector<float> angles;
    float travel = 0;
};

// A motion of `frames` frames over the whole skeleton whose tracks key the
// bones at even times; every other bone keeps its bind pose.
motion_file soldier_motion(u32 frames, u16 flags, const std::vector<bone_track>& tracks)
{
    const skeleton_file skeleton = soldier_skeleton();
    motion_file file;
    file.crc = demo_soldier_crc;
    file.bone_count = soldier_bone_count;
    file.flags = flags;
    file.frames = frames;
    for (u32 bone = 0; bone < soldier_bone_count; ++bone)
        file.bone_mask[0] |= 1u << bone;
    // Curves go in bone order.
    for (u32 bone = 0; bone < soldier_bone_count; ++bone)
        for (const bone_track& track : tracks) {
            if (track.bone != bone)
                continue;
            file.track_mask[0] |= 1u << bone;
            std::vector<float> times;
            const size_t keys = track.angles.size();
            for (size_t k = 0; k < keys; ++k)
                times.push_back(keys > 1 ? float(frames - 1) / 30.0f * float(k) / float(keys - 1) : 0);
            const std::vector<motion_curve> curves =
                keyed_bone(times, track.axis, track.angles, skeleton.bones[bone].t, track.travel);
            file.curves.insert(file.curves.end(), curves.begin(), curves.end());
        }
    return file;
}

// Cyclic (0x0002); the root's movement carries the object (0x0010 | 0x0100).
constexpr u16 cyclic = 0x0002, root_carries = 0x0010 | 0x0100;

// The walk: the thighs swing through a cycle of 30 frames, the left foot
// setting down at its start and the right one half a cycle later (the
// class's step tags). "walk_fwd" carries the body by its root block (the
// root bone stands, or the pose would walk off the body); "walk_legs"
// swings the legs of a body its brain moves.
motion_file walk_motion(float stride, bool carries)
{
    const std::vector<bone_track> tracks = {{l_thigh, 0, {-stride, stride, -stride}},
                                            {r_thigh, 0, {stride, -stride, stride}}};
    motion_file walk = soldier_motion(30, carries ? cyclic | root_carries : cyclic, tracks);
    if (carries)
        add_root_block(walk, demo_soldier_walk_speed, 29.0f / 30.0f);
    walk.tags = std::vector<motion_tag>{{0.05f, demo_step_left_tag, 0}, {0.53f, demo_step_right_tag, 0}};
    return walk;
}

// The quarter turn to the left over a second, carried by the root block.
motion_file turn_motion()
{
    motion_file turn = soldier_motion(30, root_carries, {});
    add_root_block(turn, 0, 29.0f / 30.0f, 1.5707964f);
    return turn;
}

// One whole step of the step model's planned walk: its root block carries
// the body `travel` metres forward over the step (the root bone stays, or
// the pose would walk off the body), the stepping thigh swings from behind
// to before the body (0 to `swing` for a start, `swing` back to forward for
// a stop) and the foot's step tag falls at the step's end.
motion_file step_motion(bool left, float travel, float from, float to)
{
    const u8 thigh = left ? l_thigh : r_thigh, other = left ? r_thigh : l_thigh;
    motion_file step =
        soldier_motion(demo_step_frames, root_carries, {{thigh, 0, {from, -to}}, {other, 0, {-from, to}}});
    add_root_block(step, travel, float(demo_step_frames - 1) / 30.0f);
    step.tags = std::vector<motion_tag>{
        {float(demo_step_frames - 1) / 30.0f, left ? demo_step_left_tag : demo_step_right_tag, 0}};
    return step;
}

// The step locomotion (idle2walk, walk2walk and walk2idle from either foot)
// and the crouch behind a cover played by name.
void add_step_motions(std::vector<std::pair<std::string, motion_file>>& out)
{
    const float swing = 0.35f, half = demo_step_stride / 2;
    for (const bool left : {true, false}) {
        const std::string foot = left ? "_l" : "_r";
        out.push_back({"idle2walk" + foot, step_motion(left, half, 0, swing)});
        out.push_back({"walk2walk" + foot, step_motion(left, demo_step_stride, swing, swing)});
        out.push_back({"walk2idle" + foot, step_motion(left, half, swing, 0)});
    }
    out.push_back({demo_cover_motion, soldier_motion(30, 0, {{spine, 0, {0, 0.5f, 0.5f}}})});
}

} // namespace

std::vector<std::pair<std::string, motion_file>> demo_soldier_motions()
{
    const float stride = 0.35f;
    std::vector<std::pair<std::string, motion_file>> out = {
        {"idle", soldier_motion(30, cyclic, {{spine1, 0, {0, 0.03f, 0}}})},
        {"walk_fwd", walk_motion(stride, true)},
        {"walk_legs", walk_motion(stride, false)},
        {"turn_90", turn_motion()},
        {"hit", soldier_motion(12, 0, {{spine1, 0, {0, -0.45f, 0}}, {head, 0, {0, -0.3f, 0}}})},
        // The left hand goes down to the magazine and back.
        {"reload", soldier_motion(30, 0, {{l_forearm, 0, {0, 0.7f, 0.7f, 0}}})},
        {"die", soldier_motion(20, 0, {{spine, 0, {0, 0.6f, 1.2f}}})},
    };
    add_step_motions(out);
    return out;
}

std::vector<pm_bone> demo_soldier_bones()
{
    struct bone {
        const char* name;
        u32 parent;
        px::vec3 at;
    };
    // The root stands on the floor under the pelvis: its motion is the
    // body's own (the walk's travel and the turns).
    static const bone bones[soldier_bone_count] = {
        {"bip01", 0, {0, 0, 0}},                     {"bip01_pelvis", root, {0, 0.95f, 0}},          {"bip01_spine", pelvis, {0, 1.05f, 0}},
        {"bip01_spine1", spine, {0, 1.22f, 0}},      {"bip01_neck", spine1, {0, 1.46f, 0}},
        {"bip01_head", neck, {0, 1.56f, 0}},         {"bip01_l_upperarm", spine1, {0.23f, 1.43f, 0}},
        {"bip01_l_forearm", l_upperarm, {0.23f, 1.16f, 0.06f}}, {"bip01_l_hand", l_forearm, {0.1f, 1.13f, 0.34f}},
        {"bip01_r_upperarm", spine1, {-0.23f, 1.43f, 0}}, {"bip01_r_forearm", r_upperarm, {-0.23f, 1.16f, 0.06f}},
        {"bip01_r_hand", r_forearm, {-0.11f, 1.11f, 0.3f}}, {"bip01_l_thigh", pelvis, {0.1f, 0.9f, 0}},
        {"bip01_l_calf", l_thigh, {0.1f, 0.5f, 0}},   {"bip01_l_foot", l_calf, {0.1f, 0.08f, 0}},
        {"bip01_r_thigh", pelvis, {-0.1f, 0.9f, 0}},  {"bip01_r_calf", r_thigh, {-0.1f, 0.5f, 0}},
        {"bip01_r_foot", r_calf, {-0.1f, 0.08f, 0}},
    };
    std::vector<pm_bone> out;
    for (const bone& b : bones)
        out.push_back({b.name, b.parent, b.at});
    return out;
}

model_file demo_soldier_skeletal_model()
{
    model_file file;
    file.embedded_skeleton = skeleton_bytes(soldier_skeleton());
    file.lod_meshes = std::vector<std::string>{"demo_soldier_lod0", "demo_soldier_lod1", "demo_soldier_lod2"};
    // Every bone flesh, so that bullets find a collision pair on it, and
    // shod with the demo's steps, so that a limb's step finds its effects.
    for (u16 bone = 0; bone < soldier_bone_count; ++bone) {
        file.materials.entries.push_back({bone, "flesh"});
        file.step_collections.entries.push_back({bone, demo_step_collection});
    }
    file.physics_models = {demo_soldier_model};
    // A body moved by its brain loops the action "move" on its legs.
    file.substitutions = {{"move", "walk_legs"}};
    return file;
}

std::vector<std::pair<std::string, bytes>> demo_soldier_meshes()
{
    // The lower levels keep the boxes that the soldier's shape reads by
    // (their vertex budgets are smaller).
    const std::vector<u8> lod1 = {spine1, head, l_forearm, r_forearm, l_thigh, r_thigh, l_calf, r_calf};
    const std::vector<u8> lod2 = {spine1, head, l_thigh, r_thigh};
    const auto mesh_of = [](const std::vector<u8>& kept) {
        std::vector<render_model_file> skins;
        for (const body_box& box : soldier_boxes) {
            if (!kept.empty() && std::find(kept.begin(), kept.end(), box.bone) == kept.end())
                continue;
            render_model_file part = stretched_skin_box(box.bone, box.centre, box.half);
            part.texture = box.texture;
            skins.push_back(part);
        }
        std::vector<render_model_file*> parts;
        for (render_model_file& part : skins)
            parts.push_back(&part);
        boxes_in_bone_space(parts, bind_positions(soldier_skeleton()));
        return render_model_bytes(skin_mesh_file(skins, demo_soldier_crc));
    };
    return {{"demo_soldier_lod0", mesh_of({})}, {"demo_soldier_lod1", mesh_of(lod1)},
            {"demo_soldier_lod2", mesh_of(lod2)}};
}

physics_model demo_soldier_physics()
{
    // The root has no body of its own: the ragdoll's actors are the bones
    // from the pelvis on, each joined to its parent's.
    const std::vector<pm_bone> bones = demo_soldier_bones();
    std::vector<pm_bone> physical(bones.begin() + 1, bones.end());
    for (pm_bone& bone : physical)
        bone.parent = bone.parent > 0 ? bone.parent - 1 : 0;
    physics_model model = ragdoll_physics(physical);
    // The head is the box it is drawn as: the ragdoll's small capsule at the
    // neck's end stays below the eyes, where the NPCs aim, and their shots
    // passed over it.
    static_assert(soldier_boxes[head - 1].bone == head);
    const body_box& drawn = soldier_boxes[head - 1];
    pm_shape& shape = model.models[0].actors[head - 1].shapes[0];
    const px::vec3& at = physical[head - 1].position;
    shape.type = 2;
    shape.position = {drawn.centre[0] - at.x, drawn.centre[1] - at.y, drawn.centre[2] - at.z};
    shape.half_extents = {drawn.half[0], drawn.half[1], drawn.half[2]};
    return model;
}

bool write_demo_soldier(const std::filesystem::path& root)
{
    const std::filesystem::path meshes = root / "content" / "meshes";
    // The step model is the soldier's body under a name of its own, so
    // that its skeleton plays the step script; no substitution stands in
    // for the graph's "move".
    model_file stepper = demo_soldier_skeletal_model();
    stepper.substitutions.clear();
    stepper.embedded_skeleton = skeleton_bytes(stepper_skeleton());
    if (!write_file(meshes / (std::string(demo_soldier_model) + ".model"), model_bytes(demo_soldier_skeletal_model())) ||
        !write_file(meshes / (std::string(demo_stepper_model) + ".model"), model_bytes(stepper)) ||
        !write_file(meshes / (std::string(demo_soldier_model) + ".pbi33x"), physics_model_file(demo_soldier_physics())))
        return false;
    for (const auto& [name, data] : demo_soldier_meshes())
        if (!write_file(meshes / (name + ".mesh"), data))
            return false;
    for (const auto& [name, motion] : demo_soldier_motions())
        if (!write_file(root / "content" / "motions" / "soldier" / (name + ".m2"), motion_file_bytes(motion)))
            return false;
    return true;
}

} // namespace vfx
