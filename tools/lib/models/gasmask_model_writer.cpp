#include "models/gasmask_model_writer.h"

#include <algorithm>
#include <array>

#include "formats/content_writers.h"
#include "graphics/texture_writers.h"
#include "models/model_writer.h"
#include "models/motion_writer.h"
#include "models/skeleton_writer.h"

namespace vfx {

namespace {

constexpr u32 mask_texture_size = 16;
constexpr const char* rubber_texture = "demo\\gasmask_rubber";
constexpr const char* lens_texture = "demo\\gasmask_lens";
constexpr const char* crack_texture = "demo\\gasmask_crack";
constexpr u32 lens_colour = 0xFF9FBFC6;
constexpr u32 crack_colour = 0xFFF2F6F7;
// Where the worn mask's middle stands in hud space, about filling the
// HUD's narrow view there: the world model is the same mask round its own
// origin.
constexpr std::array<float, 3> worn_centre = {0, -0.015f, 0.24f};
// The root's turn about the view's x axis at the eye that lowers the mask
// below the view (radians; for the hud's view model a negative turn goes
// down).
constexpr float lowered_turn = -0.5f;

// One box of the mask: on the bone `bone` (0 the root, 1 to 3 the crack
// bones), turned by `roll` about the view's axis.
struct mask_part {
    u8 bone;
    std::array<float, 3> centre, half;
    float roll;
    const char* texture;
};

// A crack: a thin pale line just before an eyepiece's glass.
mask_part mask_crack(u8 bone, float x, float y, float roll)
{
    return {bone, {x, y, 0.2282f}, {0.017f, 0.0012f, 0.0005f}, roll, crack_texture};
}

// The rubber face, its two eyepieces and the filter below them; then the
// cracks of the three stages, the right eyepiece at +x.
std::vector<mask_part> mask_boxes()
{
    constexpr float eye_x = 0.0325f, eye_y = 0.0f;
    return {
        {0, worn_centre, {0.085f, 0.07f, 0.008f}, 0, rubber_texture},
        {0, {-eye_x, eye_y, 0.2305f}, {0.0225f, 0.019f, 0.0015f}, 0, lens_texture},
        {0, {eye_x, eye_y, 0.2305f}, {0.0225f, 0.019f, 0.0015f}, 0, lens_texture},
        {0, {0, -0.055f, 0.215f}, {0.0225f, 0.0225f, 0.017f}, 0, rubber_texture},
        mask_crack(1, eye_x, eye_y + 0.005f, 0.45f),
        mask_crack(2, eye_x, eye_y, 0.9f),
        mask_crack(2, eye_x + 0.0025f, eye_y - 0.0025f, -0.6f),
        mask_crack(3, eye_x, eye_y, 0.9f),
        mask_crack(3, eye_x, eye_y, -0.6f),
        mask_crack(3, -eye_x, eye_y, 0.3f),
        mask_crack(3, -eye_x - 0.005f, eye_y, -1.1f),
    };
}

// A packed direction turned by `roll` about z.
void mask_roll_direction(u8* packed, float roll)
{
    const std::array<float, 3> out = rolled_about_z(unpack_direction(packed), roll);
    pack_direction({out[0], out[1], out[2]}, packed);
}

// The part's box, moved by `shift` (the world model's is the worn
// centre's opposite).
render_model_file mask_part_skin(const mask_part& part, const std::array<float, 3>& shift)
{
    const float origin[3] = {0, 0, 0}, half[3] = {part.half[0], part.half[1], part.half[2]};
    render_model_file box = stretched_skin_box(part.bone, origin, half);
    box.texture = part.texture;
    for (skin_vertex& v : box.skin_vertices) {
        const std::array<float, 3> at = rolled_about_z({v.position[0], v.position[1], v.position[2]}, part.roll);
        for (u32 c = 0; c < 3; ++c)
            v.position[c] = at[c] + part.centre[c] + shift[c];
        for (u8* packed : {v.normal, v.tangent, v.binormal})
            mask_roll_direction(packed, part.roll);
    }
    fit_skin_box(box);
    return box;
}

skeleton_file mask_skeleton(const char* motions)
{
    skeleton_file file;
    file.crc = demo_gasmask_skeleton_crc;
    file.motions = motions;
    file.bones = {{.name = "root", .parent = ""}};
    for (const char* bone : demo_gasmask_crack_bones)
        file.bones.push_back({.name = bone, .parent = "root"});
    file.partitions = {{"default", std::vector<u8>(demo_gasmask_bones, 255)}};
    return file;
}

bool write_mask_model(const std::filesystem::path& tree, const std::string& name, const char* motions,
                      const std::array<float, 3>& shift)
{
    model_file model;
    model.skeleton_name = name + ".skeleton";
    model.lod_meshes = std::vector<std::string>{name + "_lod0"};
    model.hit_preset.clear();
    std::vector<render_model_file> skins;
    for (const mask_part& part : mask_boxes())
        skins.push_back(mask_part_skin(part, shift));
    const std::filesystem::path meshes = tree / "content" / "meshes";
    return write_file(meshes / (name + ".skeleton.bin"), skeleton_bytes(mask_skeleton(motions))) &&
           write_file(meshes / (name + ".model"), model_bytes(model)) &&
           write_file(meshes / (name + "_lod0.mesh"),
                      render_model_bytes(skin_mesh_file(skins, demo_gasmask_skeleton_crc)));
}

// The root turned about the view's x axis at the eye from `from` to `to`
// radians over `frames` frames.
motion_file mask_motion(u32 frames, float from, float to)
{
    constexpr float eye[3] = {0, 0, 0};
    return twist_motion(demo_gasmask_skeleton_crc, demo_gasmask_bones, 0, eye, to, frames, 0, from);
}

bool write_mask_texture(const std::filesystem::path& tree, const char* name, u32 argb)
{
    texture_description description;
    description.width = description.height = mask_texture_size;
    std::string path = (tree / "content" / "textures").string() + "/" + name;
    std::replace(path.begin(), path.end(), '\\', '/');
    return write_file(path + ".bin", description_file(description)) &&
           write_file(path + ".dds",
                      dds_file(solid_image(mask_texture_size, mask_texture_size, argb), dds_format::rgba32));
}

} // namespace

std::vector<std::string> demo_gasmask_textures()
{
    return {rubber_texture, lens_texture, crack_texture};
}

bool write_demo_gasmask_models(const std::filesystem::path& tree, u32 rise_frames, u32 lower_frames)
{
    if (!write_mask_texture(tree, rubber_texture, demo_gasmask_rubber_colour) ||
        !write_mask_texture(tree, lens_texture, lens_colour) || !write_mask_texture(tree, crack_texture, crack_colour))
        return false;
    const std::array<float, 3> centred = {-worn_centre[0], -worn_centre[1], -worn_centre[2]};
    if (!write_mask_model(tree, demo_gasmask_hud_model, demo_gasmask_hud_model, {0, 0, 0}) ||
        !write_mask_model(tree, demo_gasmask_world_model, "", centred))
        return false;
    const std::filesystem::path folder = tree / "content" / "motions" / demo_gasmask_hud_model;
    motion_file held = still_root_motion(demo_gasmask_skeleton_crc, demo_gasmask_bones, 30);
    held.flags = u16(held.flags | 0x0002);
    return write_file(folder / (std::string(demo_gasmask_rise) + ".m2"),
                      motion_file_bytes(mask_motion(rise_frames, lowered_turn, 0))) &&
           write_file(folder / (std::string(demo_gasmask_lower) + ".m2"),
                      motion_file_bytes(mask_motion(lower_frames, 0, lowered_turn))) &&
           write_file(folder / (std::string(demo_gasmask_held) + ".m2"), motion_file_bytes(held));
}

} // namespace vfx
