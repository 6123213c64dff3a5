#include "models/hud_prop_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "graphics/texture_writers.h"
#include "models/arms_writer.h"
#include "models/model_writer.h"
#include "models/skeleton_writer.h"

namespace vfx {

namespace {

constexpr u32 watch_texture_size = 64;
constexpr const char* case_texture = "demo\\compass_case";
constexpr const char* dial_texture = "demo\\compass_dial";
constexpr const char* strap_texture = "demo\\compass_strap";
constexpr u32 watch_mark_colour = 0xFF1C1A18;
constexpr u32 watch_ring_colour = 0xFF6B5326;
constexpr u32 compass_north_colour = 0xFFB3261E;
constexpr u32 watch_strap_colour = 0xFF3B2416;
constexpr u32 watch_stitch_colour = 0xFF8A6A48;
// The cream disc's radius, of the dial texture's half width.
constexpr float dial_cream_radius = 0.86f;
constexpr float dial_half_thickness = 0.0006f;

void set_pixel(rgba_image& image, int x, int y, u32 argb)
{
    if (x < 0 || y < 0 || u32(x) >= image.width || u32(y) >= image.height)
        return;
    u8* p = &image.pixels[(size_t(y) * image.width + u32(x)) * 4];
    p[0] = u8(argb >> 16), p[1] = u8(argb >> 8), p[2] = u8(argb), p[3] = u8(argb >> 24);
}

// A line of `width` pixels from the centre at `angle` (clockwise from the
// top, in turns), from `from` to `to` of the dial's radius.
void dial_line(rgba_image& image, float turn, float from, float to, float width, u32 argb)
{
    const float half = float(watch_texture_size) / 2, angle = turn * 6.2831853f;
    const float dx = std::sin(angle), dy = -std::cos(angle);
    for (float r = from; r <= to; r += 0.5f / half)
        for (float w = -width / 2; w <= width / 2; w += 0.5f)
            set_pixel(image, int(half + dx * r * half - dy * w), int(half + dy * r * half + dx * w), argb);
}

// The dial: a cream compass rose inside a brass-dark ring: eight marks
// round it (the four cardinal ones long, north's red and doubled) and the
// needle across the middle, its north half red, its south half dark.
rgba_image dial_image()
{
    rgba_image image = solid_image(watch_texture_size, watch_texture_size, demo_compass_case_colour);
    const float half = float(watch_texture_size) / 2;
    for (u32 y = 0; y < watch_texture_size; ++y)
        for (u32 x = 0; x < watch_texture_size; ++x) {
            const float r = std::hypot(float(x) + 0.5f - half, float(y) + 0.5f - half) / half;
            if (r < dial_cream_radius)
                set_pixel(image, int(x), int(y), demo_compass_dial_colour);
            else if (r < 0.96f)
                set_pixel(image, int(x), int(y), watch_ring_colour);
        }
    for (int point = 0; point < 8; ++point) {
        const float turn = float(point) / 8;
        const bool cardinal = point % 2 == 0;
        if (point == 0) {
            dial_line(image, -0.012f, 0.56f, 0.82f, 2, compass_north_colour);
            dial_line(image, 0.012f, 0.56f, 0.82f, 2, compass_north_colour);
        } else {
            dial_line(image, turn, cardinal ? 0.6f : 0.7f, 0.82f, cardinal ? 3.0f : 2.0f, watch_mark_colour);
        }
    }
    dial_line(image, 0.06f, 0, 0.66f, 5, compass_north_colour);
    dial_line(image, 0.56f, 0, 0.66f, 5, watch_mark_colour);
    return image;
}

// The strap: dark leather with a stitched seam along both edges.
rgba_image strap_image()
{
    rgba_image image = solid_image(watch_texture_size, watch_texture_size, watch_strap_colour);
    for (u32 x = 0; x < watch_texture_size; x += 2)
        for (u32 y : {4u, 5u, watch_texture_size - 6, watch_texture_size - 5}) {
            set_pixel(image, int(x), int(y), watch_stitch_colour);
            set_pixel(image, int(y), int(x), watch_stitch_colour);
        }
    return image;
}

// The case: brushed brass, a lighter streak every few rows.
rgba_image case_image()
{
    rgba_image image = solid_image(watch_texture_size, watch_texture_size, demo_compass_case_colour);
    for (u32 y = 0; y < watch_texture_size; y += 5)
        for (u32 x = 0; x < watch_texture_size; ++x)
            set_pixel(image, int(x), int(y), 0xFFDDBC6E);
    return image;
}

// One box of the watch in its own frame (x across the forearm, y up from
// the sleeve, z along it toward the hand; the origin at the locator),
// turned by `roll` about z first.
struct watch_part {
    std::array<float, 3> centre, half;
    float roll;
    const char* texture;
};

// A packed direction of the box turned into hud space as the arm lies.
void turn_direction(u8* packed, float roll)
{
    const std::array<float, 3> out = demo_arm_in_hud(rolled_about_z(unpack_direction(packed), roll), false);
    pack_direction({out[0], out[1], out[2]}, packed);
}

render_model_file part_skin(const watch_part& part)
{
    const float origin[3] = {0, 0, 0}, half[3] = {part.half[0], part.half[1], part.half[2]};
    render_model_file box = stretched_skin_box(0, origin, half);
    box.texture = part.texture;
    for (skin_vertex& v : box.skin_vertices) {
        std::array<float, 3> at = rolled_about_z({v.position[0], v.position[1], v.position[2]}, part.roll);
        for (u32 c = 0; c < 3; ++c)
            at[c] += part.centre[c];
        at = demo_arm_in_hud(at, false);
        std::copy(at.begin(), at.end(), v.position);
        for (u8* packed : {v.normal, v.tangent, v.binormal})
            turn_direction(packed, part.roll);
    }
    fit_skin_box(box);
    return box;
}

// The back of the hand is an ellipse of about 3.6 cm across and 2 cm up at
// the locator (models/arms_writer.cpp): the strap's sides are turned down
// along it, their inner edges under the case. On the case's hand side a
// small hinge of the lid.
std::vector<watch_part> watch_parts()
{
    constexpr const char* strap = strap_texture;
    constexpr const char* metal = case_texture;
    constexpr float side_roll = 0.9f;
    constexpr float dial_half = demo_compass_dial_radius / dial_cream_radius;
    constexpr std::array<float, 3> dial_middle = {0, demo_compass_dial_centre[1] - dial_half_thickness, 0};
    return {
        {{0, -0.0005f, 0}, {0.0205f, 0.0015f, 0.0095f}, 0, strap},
        {{0.0300f, -0.0100f, 0}, {0.0155f, 0.0015f, 0.0095f}, -side_roll, strap},
        {{-0.0300f, -0.0100f, 0}, {0.0155f, 0.0015f, 0.0095f}, side_roll, strap},
        {{0, 0.0045f, 0}, {0.0165f, 0.0045f, 0.0165f}, 0, metal},
        {dial_middle, {dial_half, dial_half_thickness, dial_half}, 0, dial_texture},
        {{0, 0.0045f, 0.0185f}, {0.006f, 0.0018f, 0.002f}, 0, metal},
    };
}

bool write_texture(const std::filesystem::path& tree, const char* name, const rgba_image& image)
{
    texture_description description;
    description.width = description.height = watch_texture_size;
    std::string path = (tree / "content" / "textures").string() + "/" + name;
    std::replace(path.begin(), path.end(), '\\', '/');
    return write_file(path + ".bin", description_file(description)) &&
           write_file(path + ".dds", dds_file(image, dds_format::rgba32));
}

} // namespace

std::vector<std::string> demo_compass_textures()
{
    return {case_texture, dial_texture, strap_texture};
}

bool write_demo_hud_prop(const std::filesystem::path& tree)
{
    if (!write_texture(tree, dial_texture, dial_image()) || !write_texture(tree, strap_texture, strap_image()) ||
        !write_texture(tree, case_texture, case_image()))
        return false;
    const std::string name = demo_hud_prop_model;
    skeleton_file skeleton;
    skeleton.crc = demo_hud_prop_skeleton_crc;
    skeleton.motions = name;
    skeleton.bones = {{.name = "root", .parent = ""}};
    skeleton.partitions = {{"default", {255, 255}}};
    model_file model;
    model.skeleton_name = name + ".skeleton";
    model.lod_meshes = std::vector<std::string>{name + "_lod0"};
    model.hit_preset.clear();
    std::vector<render_model_file> skins;
    for (const watch_part& part : watch_parts())
        skins.push_back(part_skin(part));
    const std::filesystem::path meshes = tree / "content" / "meshes";
    return write_file(meshes / (name + ".skeleton.bin"), skeleton_bytes(skeleton)) &&
           write_file(meshes / (name + ".model"), model_bytes(model)) &&
           write_file(meshes / (name + "_lod0.mesh"), render_model_bytes(skin_mesh_file(skins, demo_hud_prop_skeleton_crc)));
}

} // namespace vfx
