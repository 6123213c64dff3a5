#include "models/arms_writer.h"

#include <algorithm>
#include <cmath>

#include "animation/motion/motion_data.h"
#include "core/archive/u_archive.h"
#include "core/math/matrix.h"
#include "models/model_writer.h"
#include "models/motion_writer.h"
#include "models/sequence_writer.h"
#include "models/skeleton_writer.h"
#include "graphics/texture_writers.h"

namespace vfx {

namespace {

skeleton_file arms_skeleton()
{
    skeleton_file file;
    file.crc = demo_arms_skeleton_crc;
    file.motions = demo_arms_model;
    file.bones = {{.name = "root", .parent = ""}};
    skeleton_point watch{.name = "pt_watch", .parent = "root"};
    watch.t[1] = 0.045f;
    watch.t[2] = 0.12f;
    file.locators.push_back(watch);
    return file;
}

// A skin box of the one bone stretched to `half` around `centre`: the
// faced box keeps its faces' frames, which axis scaling leaves unchanged.
render_model_file stretched_box(const float (&centre)[3], const float (&half)[3])
{
    const float origin[3] = {0, 0, 0};
    render_model_file box = skin_box_model({0}, 2.0f, origin);
    box.texture = demo_arms_texture;
    for (skin_vertex& v : box.skin_vertices)
        for (u32 c = 0; c < 3; ++c)
            v.position[c] = centre[c] + v.position[c] * half[c];
    for (skin_bone& bone : box.skin_bones)
        for (u32 c = 0; c < 3; ++c)
            bone.centre[c] = centre[c], bone.half[c] = half[c];
    for (u32 c = 0; c < 3; ++c) {
        box.box_min[c] = centre[c] - half[c];
        box.box_max[c] = centre[c] + half[c];
    }
    return box;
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

bytes arms_record_bytes(const arms_record_fields& fields, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) {
        out.w_str(0, "hud_model", "ref_model", str_shared(fields.hud_model.c_str()));
        out.w_bool(0, "disable_hud_anim", "bool", fields.disable_hud_anim);
        _matrix pose;
        _vector* rows[4] = {&pose.i, &pose.j, &pose.k, &pose.c};
        for (u32 r = 0; r < 4; ++r)
            *rows[r] = {fields.pose.rows[r][0], fields.pose.rows[r][1], fields.pose.rows[r][2], r == 3 ? 1.0f : 0.0f};
        out.w_pose(0, "hud", "pose", pose);
        out.w_str(0, "anim_idle", "stringz", str_shared(fields.idle.c_str()));
    });
}

std::vector<std::pair<std::string, bytes>> demo_arms_files()
{
    const std::string name = demo_arms_model;
    model_file model;
    model.skeleton_name = name + ".skeleton";
    model.lod_meshes = std::vector<std::string>{name + "_lod0"};
    model.hit_preset.clear();
    // The forearm along +z from the model's origin, then the hand and a
    // thumb on its inner side.
    const float forearm_at[3] = {0, 0, 0.2f}, forearm_half[3] = {0.035f, 0.035f, 0.2f};
    const float hand_at[3] = {0, 0.005f, 0.46f}, hand_half[3] = {0.045f, 0.02f, 0.065f};
    const float thumb_at[3] = {-0.05f, 0.01f, 0.43f}, thumb_half[3] = {0.014f, 0.014f, 0.035f};
    const std::vector<render_model_file> skins = {stretched_box(forearm_at, forearm_half),
                                                  stretched_box(hand_at, hand_half),
                                                  stretched_box(thumb_at, thumb_half)};
    return {{"content\\meshes\\" + name + ".skeleton.bin", skeleton_bytes(arms_skeleton())},
            {"content\\meshes\\" + name + ".model", model_bytes(model)},
            {"content\\meshes\\" + name + "_lod0.mesh",
             render_model_bytes(skin_mesh_file(skins, demo_arms_skeleton_crc))}};
}

void add_demo_arms_data(chunk_file& config)
{
    config.chunk(config_chunk_id("content\\scripts\\player_arms.bin"), arms_record_bytes({}));
    sequence_set sequences;
    sequence_record idle = sequence("idle", {"idle"});
    idle.looped = true;
    sequences.sequences = {idle, sequence("arms_time_in", {"arms_time_in"})};
    config.chunk(sequence_chunk_id(demo_arms_model), sequence_archive(sequences));
}

bool write_demo_arms(const std::filesystem::path& tree)
{
    texture_description skin;
    skin.width = skin.height = 64;
    const std::filesystem::path texture = tree / "content" / "textures" / "demo" / "arms";
    if (!write_file(texture.string() + ".bin", description_file(skin)) ||
        !write_file(texture.string() + ".dds", dds_file(solid_image(64, 64, demo_arms_colour), dds_format::dxt1)))
        return false;
    for (auto [path, data] : demo_arms_files()) {
        std::replace(path.begin(), path.end(), '\\', '/');
        if (!write_file(tree / path, data))
            return false;
    }
    for (const auto& [name, frames] : {std::pair{"idle", 30u}, std::pair{"arms_time_in", 12u}})
        if (!write_file(tree / "content" / "motions" / demo_arms_model / (std::string(name) + ".m2"),
                        motion_file_bytes(still_root_motion(demo_arms_skeleton_crc, 1, frames))))
            return false;
    return true;
}

} // namespace vfx
