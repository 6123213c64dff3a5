#include "models/arms_writer.h"

#include <algorithm>
#include <cmath>

#include "animation/motion/motion_data.h"
#include "core/archive/u_archive.h"
#include "core/math/matrix.h"
#include "core/math/object_math.h"
#include "game_data/hud_container_writer.h"
#include "game_data/weapon_data_writer.h"
#include "models/model_writer.h"
#include "models/motion_writer.h"
#include "models/sequence_writer.h"
#include "models/skeleton_writer.h"
#include "graphics/texture_writers.h"

namespace vfx {

namespace {

// A point (or, with `is_point` false, a direction) of a limb's own frame
// where the pose `frame` puts it.
std::array<float, 3> posed(const arms_pose& frame, const std::array<float, 3>& v, bool is_point)
{
    std::array<float, 3> out = {0, 0, 0};
    if (is_point)
        out = {frame.rows[3][0], frame.rows[3][1], frame.rows[3][2]};
    for (u32 r = 0; r < 3; ++r)
        for (u32 c = 0; c < 3; ++c)
            out[c] += v[r] * frame.rows[r][c];
    return out;
}

_vector posed_vector(const arms_pose& frame, const _vector& v, bool is_point)
{
    const std::array<float, 3> out = posed(frame, {v.x, v.y, v.z}, is_point);
    return {out[0], out[1], out[2], 0};
}

_vector in_hud(const _vector& v, bool is_point) { return posed_vector(demo_arms_pose(), v, is_point); }

// The left arm is modelled raised, in hud space itself: its elbow below
// the view's lower left, its wrist under the lighter's case and its fist
// round the case's foot, the fingers curled across the case's near face.
// Its skins are written where its bind pose stands, lowered by
// demo_arms_left_lowered.
constexpr std::array<float, 3> left_elbow = {-0.27f, -0.33f, 0.28f};
constexpr std::array<float, 3> left_wrist = {-0.148f, -0.145f, 0.358f};
arms_pose left_arm_lowered()
{
    arms_pose frame = demo_arms_hud_pose;
    std::copy(std::begin(demo_arms_left_lowered), std::end(demo_arms_left_lowered), frame.rows[3]);
    return frame;
}

std::array<float, 3> offset_between(const std::array<float, 3>& a, const std::array<float, 3>& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

// The skeleton's bones in their order: the root, then the left arm's
// forearm (at the elbow, lowered) and hand (at the wrist).
constexpr u8 left_forearm_bone = 1, left_hand_bone = 2;
std::array<float, 3> lowered_elbow() { return posed(left_arm_lowered(), left_elbow, true); }

skeleton_file arms_skeleton()
{
    skeleton_file file;
    file.crc = demo_arms_skeleton_crc;
    file.motions = demo_arms_model;
    file.bones = {{.name = "root", .parent = ""}, {.name = "left_forearm", .parent = "root"},
                  {.name = "left_hand", .parent = "left_forearm"}};
    const std::array<float, 3> elbow = lowered_elbow();
    std::copy(elbow.begin(), elbow.end(), file.bones[left_forearm_bone].t);
    const std::array<float, 3> wrist = offset_between(left_wrist, left_elbow);
    std::copy(wrist.begin(), wrist.end(), file.bones[left_hand_bone].t);
    skeleton_point watch{.name = "pt_watch", .parent = "root"};
    const _vector on_wrist = in_hud({0, demo_arms_watch_up, demo_arms_watch_along, 0}, true);
    watch.t[0] = on_wrist.x;
    watch.t[1] = on_wrist.y;
    watch.t[2] = on_wrist.z;
    file.locators.push_back(watch);
    skeleton_point compass{.name = demo_arms_compass_locator, .parent = "root"};
    const std::array<float, 3> on_forearm = demo_arm_in_hud(demo_arms_compass_point, true);
    std::copy(on_forearm.begin(), on_forearm.end(), compass.t);
    file.locators.push_back(compass);
    // Where the left hand holds its item (the lighter): in its grip.
    skeleton_point left_hand{.name = demo_arms_left_hand_locator, .parent = "left_hand"};
    const std::array<float, 3> grip =
        offset_between({demo_arms_left_hand_point[0], demo_arms_left_hand_point[1], demo_arms_left_hand_point[2]}, left_wrist);
    std::copy(grip.begin(), grip.end(), left_hand.t);
    file.locators.push_back(left_hand);
    return file;
}

// The texture's three bands, top to bottom: the sleeve, its cuff and the
// skin, block-aligned so that compression keeps each band one colour.
struct band {
    u32 first_row, rows, argb;
};
constexpr band arms_bands[] = {{0, 20, demo_arms_sleeve_colour}, {20, 20, demo_arms_cuff_colour},
                               {40, 24, demo_arms_colour}};
constexpr u32 arms_texture_size = 64;

float band_v(u32 index)
{
    const band& b = arms_bands[index];
    return (float(b.first_row) + float(b.rows) / 2) / float(arms_texture_size);
}

// Points and directions of the limbs (w unused).
_vector operator+(const _vector& a, const _vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, 0}; }
_vector operator-(const _vector& a, const _vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0}; }
_vector operator*(const _vector& a, float k) { return object_math::scaled(a, k); }
_vector point(float x, float y, float z) { return {x, y, z, 0}; }

// One limb segment: an elliptic tube from `from` to `to`, its half-widths
// (across, up) at each end, closed at both ends; `v` picks its band.
struct tube {
    _vector from, to;
    float across_from, up_from, across_to, up_to;
    u32 band_index;
};

// The skin's vertices are written in hud space (the limb's own frame posed
// by `frame`): the arms share it with the view models they hold, whose main
// one's pose places every shown model.
skin_vertex skin_point(const arms_pose& frame, _vector at, _vector normal, _vector tangent, _vector binormal, float u,
                       float v)
{
    at = posed_vector(frame, at, true);
    normal = posed_vector(frame, normal, false);
    tangent = posed_vector(frame, tangent, false);
    binormal = posed_vector(frame, binormal, false);
    skin_vertex out;
    out.position[0] = at.x, out.position[1] = at.y, out.position[2] = at.z;
    pack_direction({normal.x, normal.y, normal.z}, out.normal);
    pack_direction({tangent.x, tangent.y, tangent.z}, out.tangent);
    pack_direction({binormal.x, binormal.y, binormal.z}, out.binormal);
    out.u = u, out.v = v;
    out.bones[2] = 0, out.weights[2] = 255;  // the skin's one bone, placed as the skinned box places it
    return out;
}

// Appends the tube's sides and caps to `skin`, the tube given in the frame
// `frame` poses: `sides` faces around, each counter-clockwise seen from
// outside (u around the tube, v along it).
void add_tube(render_model_file& skin, const arms_pose& frame, const tube& t, u32 sides = 12)
{
    const _vector axis = object_math::unit_row(t.to - t.from);
    // `across` stays horizontal (the view model's x) so that the ellipse's
    // flat side faces up, as a hand's back does.
    const _vector across = object_math::unit_row(object_math::cross(point(0, 1, 0), axis));
    const _vector up = object_math::cross(axis, across);
    const float v = band_v(t.band_index);
    const auto ring = [&](float s, float angle, _vector& normal) {
        const float a = t.across_from + (t.across_to - t.across_from) * s;
        const float b = t.up_from + (t.up_to - t.up_from) * s;
        const float c = std::cos(angle), d = std::sin(angle);
        normal = object_math::unit_row(across * (b * c) + up * (a * d));
        return t.from + (t.to - t.from) * s + across * (a * c) + up * (b * d);
    };
    const u16 first = u16(skin.skin_vertices.size());
    for (u32 i = 0; i <= sides; ++i) {
        const float angle = 6.2831853f * float(i) / float(sides);
        for (float s : {0.0f, 1.0f}) {
            _vector normal;
            const _vector at = ring(s, angle, normal);
            skin.skin_vertices.push_back(
                skin_point(frame, at, normal, object_math::cross(axis, normal), axis, float(i) / float(sides), v));
        }
    }
    for (u32 i = 0; i < sides; ++i) {
        const u16 a = u16(first + 2 * i), b = u16(a + 2);
        for (u16 index : {a, b, u16(b + 1), a, u16(b + 1), u16(a + 1)})
            skin.indices.push_back(index);
    }
    for (float s : {0.0f, 1.0f}) {
        const _vector normal = s > 0 ? axis : axis * -1;
        const u16 centre = u16(skin.skin_vertices.size());
        skin.skin_vertices.push_back(skin_point(frame, t.from + (t.to - t.from) * s, normal, across, up, 0.5f, v));
        for (u32 i = 0; i <= sides; ++i) {
            _vector unused;
            const _vector at = ring(s, 6.2831853f * float(i) / float(sides), unused);
            skin.skin_vertices.push_back(skin_point(frame, at, normal, across, up, 0.5f, v));
        }
        for (u32 i = 0; i < sides; ++i) {
            const u16 k = u16(centre + 1 + i);
            const u16 triangle[3] = {centre, s > 0 ? k : u16(k + 1), s > 0 ? u16(k + 1) : k};
            skin.indices.insert(skin.indices.end(), triangle, triangle + 3);
        }
    }
}

// An empty skin of the arms' texture on the skeleton's bone `bone`.
render_model_file limb_skin(u8 bone)
{
    const float origin[3] = {0, 0, 0};
    render_model_file skin = skin_box_model({bone}, 2.0f, origin);
    skin.texture = demo_arms_texture;
    skin.skin_vertices.clear();
    skin.indices.clear();
    return skin;
}

// The right forearm in its sleeve along +z from the model's origin, the
// cuff, the back of the hand, four slightly bent fingers and the thumb on
// the inner side: one skin of the root.
render_model_file arm_skin()
{
    render_model_file skin = limb_skin(0);
    const arms_pose frame = demo_arms_pose();
    add_tube(skin, frame, {point(0, 0, -0.05f), point(0, 0, 0.34f), 0.05f, 0.046f, 0.041f, 0.036f, 0});
    add_tube(skin, frame, {point(0, 0, 0.33f), point(0, 0, 0.37f), 0.045f, 0.04f, 0.045f, 0.04f, 1});
    add_tube(skin, frame, {point(0, 0.002f, 0.36f), point(0, 0.004f, 0.45f), 0.03f, 0.022f, 0.041f, 0.016f, 2});
    for (int finger = 0; finger < 4; ++finger) {
        const float x = -0.026f + 0.0175f * float(finger);
        const float length = finger == 0 || finger == 3 ? 0.05f : 0.06f;
        add_tube(skin, frame,
                 {point(x, 0.004f, 0.44f), point(x * 1.08f, -0.012f, 0.44f + length), 0.0095f, 0.009f, 0.008f, 0.007f, 2},
                 8);
    }
    add_tube(skin, frame,
             {point(-0.03f, -0.004f, 0.39f), point(-0.052f, -0.012f, 0.445f), 0.012f, 0.011f, 0.009f, 0.009f, 2}, 8);
    fit_skin_box(skin);
    return skin;
}

_vector hud_point(const std::array<float, 3>& p) { return point(p[0], p[1], p[2]); }

// The left forearm in its sleeve from the elbow up to the wrist and the
// cuff there: the skin of the left forearm's bone.
render_model_file left_forearm_skin()
{
    render_model_file skin = limb_skin(left_forearm_bone);
    const arms_pose frame = left_arm_lowered();
    const _vector elbow = hud_point(left_elbow), wrist = hud_point(left_wrist);
    const _vector along = object_math::unit_row(wrist - elbow);
    add_tube(skin, frame, {elbow, wrist - along * 0.02f, 0.05f, 0.046f, 0.041f, 0.036f, 0});
    add_tube(skin, frame, {wrist - along * 0.03f, wrist + along * 0.01f, 0.045f, 0.04f, 0.045f, 0.04f, 1});
    fit_skin_box(skin);
    return skin;
}

// The left hand: its palm rising from the wrist at the case's left, four
// fingers curled from its knuckles across the near face of the case's foot
// (the index finger over the case, the others below it) and the thumb
// pressed on the case's left edge above them: the skin of the left hand's
// bone.
render_model_file left_hand_skin()
{
    render_model_file skin = limb_skin(left_hand_bone);
    const arms_pose frame = left_arm_lowered();
    const _vector wrist = hud_point(left_wrist);
    add_tube(skin, frame, {wrist, point(-0.138f, -0.078f, 0.364f), 0.026f, 0.02f, 0.028f, 0.017f, 2});
    for (int finger = 0; finger < 4; ++finger) {
        const float y = -0.08f - 0.0165f * float(finger);
        const float reach = finger == 3 ? 0.026f : 0.032f;
        const _vector knuckle = point(-0.14f, y, 0.366f), middle = point(-0.14f + reach, y - 0.002f, 0.348f);
        add_tube(skin, frame, {knuckle, middle, 0.0095f, 0.009f, 0.0085f, 0.008f, 2}, 8);
        add_tube(skin, frame, {middle, middle + point(0.011f, -0.001f, 0.012f), 0.0085f, 0.008f, 0.007f, 0.0065f, 2}, 8);
    }
    add_tube(skin, frame,
             {point(-0.142f, -0.09f, 0.352f), point(-0.121f, -0.062f, 0.349f), 0.012f, 0.011f, 0.009f, 0.009f, 2}, 8);
    fit_skin_box(skin);
    return skin;
}

// The arms' motion of `frames` frames: the root still, the left forearm
// down out of the view or, when `raises`, brought up from there to its
// raised place within left_arm_rise_frames and held there (not cyclic: it
// holds its last frame); the left hand keeps its place on the forearm.
constexpr u32 left_arm_rise_frames = 5;
motion_file left_arm_motion(u32 frames, bool raises)
{
    motion_file file = still_root_motion(demo_arms_skeleton_crc, demo_arms_bones, frames);
    file.bone_mask[0] = (1u << demo_arms_bones) - 1;
    file.track_mask[0] = 1u | 1u << left_forearm_bone;
    const std::array<float, 3> down = lowered_elbow();
    motion_curve position = constant_curve({down[0], down[1], down[2]});
    if (raises) {
        position.encoding = uskeleton::curve_floats;
        position.times = {0, float(frames - 2) / 30.0f, float(frames - 1) / 30.0f};
        position.values = {down[0], down[1], down[2]};
        for (u32 held = 0; held < 2; ++held)
            position.values.insert(position.values.end(), left_elbow.begin(), left_elbow.end());
    }
    file.curves.insert(file.curves.end(), {file.curves[0], position, file.curves[2]});
    return file;
}

rgba_image arms_image()
{
    rgba_image image = solid_image(arms_texture_size, arms_texture_size, demo_arms_colour);
    for (const band& b : arms_bands) {
        const rgba_image row = solid_image(arms_texture_size, b.rows, b.argb);
        std::copy(row.pixels.begin(), row.pixels.end(), image.pixels.begin() + b.first_row * arms_texture_size * 4);
    }
    return image;
}

} // namespace

arms_pose demo_arms_pose()
{
    // Yawed 17 degrees toward the view's centre and pitched 15 degrees up.
    const float yaw = -0.3f, pitch = -0.262f;
    const float cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
    arms_pose pose{};
    const float right[3] = {cy, 0, -sy};
    const float up[3] = {sy * sp, cp, cy * sp};
    const float forward[3] = {sy * cp, -sp, cy * cp};
    for (u32 c = 0; c < 3; ++c) {
        pose.rows[0][c] = right[c];
        pose.rows[1][c] = up[c];
        pose.rows[2][c] = forward[c];
    }
    pose.rows[3][0] = 0.26f;
    pose.rows[3][1] = -0.22f;
    pose.rows[3][2] = 0.12f;
    return pose;
}

std::array<float, 3> demo_arm_in_hud(const std::array<float, 3>& v, bool is_point)
{
    return posed(demo_arms_pose(), v, is_point);
}

bytes arms_record_bytes(const arms_record_fields& fields, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) { write_arms_record(out, fields); });
}

void write_arms_record(u_archive& out, const arms_record_fields& fields)
{
    out.w_str(0, "hud_model", "ref_model", str_shared(fields.hud_model.c_str()));
    write_hud_time_motions(out, {{fields.time_in}});
    out.w_bool(0, "disable_hud_anim", "bool", fields.disable_hud_anim);
    _matrix pose;
    _vector* rows[4] = {&pose.i, &pose.j, &pose.k, &pose.c};
    for (u32 r = 0; r < 4; ++r)
        *rows[r] = {fields.pose.rows[r][0], fields.pose.rows[r][1], fields.pose.rows[r][2], r == 3 ? 1.0f : 0.0f};
    out.w_pose(0, "hud", "pose", pose);
    out.w_bool(0, "allow_inertion", "bool", false);
    out.w_fp32(0, "tend_to_speed", "fp32", 0);
    out.w_fp32(0, "fov_coef_tend", "fp32", 0);
    out.w_fp32(0, "hud_anim_speed", "fp32", fields.hud_anim_speed);
    out.w_str(0, "anim_idle", "stringz", str_shared(fields.idle.c_str()));
    out.w_str(0, "camera_timer_track", "stringz", str_shared(fields.camera_timer_track.c_str()));
}

std::vector<std::pair<std::string, bytes>> demo_arms_files()
{
    const std::string name = demo_arms_model;
    model_file model;
    model.skeleton_name = name + ".skeleton";
    model.lod_meshes = std::vector<std::string>{name + "_lod0"};
    model.hit_preset.clear();
    const skeleton_file skeleton = arms_skeleton();
    std::vector<render_model_file> skins = {arm_skin(), left_forearm_skin(), left_hand_skin()};
    boxes_in_bone_space({&skins[1], &skins[2]}, bind_positions(skeleton));
    return {{"content\\meshes\\" + name + ".skeleton.bin", skeleton_bytes(skeleton)},
            {"content\\meshes\\" + name + ".model", model_bytes(model)},
            {"content\\meshes\\" + name + "_lod0.mesh",
             render_model_bytes(skin_mesh_file(skins, demo_arms_skeleton_crc))}};
}

void add_demo_arms_data(chunk_file& config)
{
    // The demo's arms are modelled in hud space (arm_skin): their record
    // places them at the eye.
    arms_record_fields fields;
    fields.pose = demo_arms_hud_pose;
    config.chunk(config_chunk_id("content\\scripts\\player_arms.bin"), arms_record_bytes(fields));
    sequence_set sequences;
    sequence_record idle = sequence("idle", {"idle"});
    idle.looped = true;
    sequences.sequences = {idle, sequence("arms_time_in", {"arms_time_in"}),
                           sequence(demo_lighter_motion, {demo_lighter_motion}),
                           sequence(demo_shield_motion, {demo_shield_motion})};
    config.chunk(sequence_chunk_id(demo_arms_model), sequence_archive(sequences));
}

bool write_demo_arms(const std::filesystem::path& tree)
{
    texture_description skin;
    skin.width = skin.height = arms_texture_size;
    const std::filesystem::path texture = tree / "content" / "textures" / "demo" / "arms";
    if (!write_file(texture.string() + ".bin", description_file(skin)) ||
        !write_file(texture.string() + ".dds", dds_file(arms_image(), dds_format::dxt1)))
        return false;
    for (auto [path, data] : demo_arms_files()) {
        std::replace(path.begin(), path.end(), '\\', '/');
        if (!write_file(tree / path, data))
            return false;
    }
    const std::filesystem::path folder = tree / "content" / "motions" / demo_arms_model;
    for (const auto& [name, frames] : {std::pair{"idle", 30u}, std::pair{"arms_time_in", 12u}})
        if (!write_file(folder / (std::string(name) + ".m2"), motion_file_bytes(left_arm_motion(frames, false))))
            return false;
    for (const char* name : {demo_lighter_motion, demo_shield_motion})
        if (!write_file(folder / (std::string(name) + ".m2"), motion_file_bytes(left_arm_motion(left_arm_rise_frames, true))))
            return false;
    return true;
}

} // namespace vfx
