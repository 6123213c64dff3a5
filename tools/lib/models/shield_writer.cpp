/*
 * Paints the shield's texture in memory, writes it as a description file and a DDS file, then
 * writes the model files of a single box that names this texture. Content names come with
 * backslashes, which become forward slashes before a path is used. Writing stops at the first
 * failure, and files written before it stay in the tree.
 */
#include "models/shield_writer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "game_data/weapon_data_writer.h"
#include "graphics/texture_writers.h"
#include "models/model_writer.h"

namespace vfx {

namespace {

constexpr u32 shield_texture_size = 32;
constexpr u32 shield_rim_colour = 0xFFB4BCC6;
constexpr u32 shield_rim_pixels = 3;

// The face's blue inside a pale rim along the texture's four edges.
rgba_image shield_image()
{
    rgba_image image = solid_image(shield_texture_size, shield_texture_size, demo_shield_colour);
    const u32 last = shield_texture_size - 1;
    for (u32 y = 0; y < shield_texture_size; ++y)
        for (u32 x = 0; x < shield_texture_size; ++x) {
            // The smallest of the four distances to an edge decides: at (2, 10) they are 2, 10, 29
            // and 21, so the pixel joins the rim, while (3, 10) keeps the face's colour.
            if (std::min({x, y, last - x, last - y}) >= shield_rim_pixels)
                continue;
            u8* p = &image.pixels[(size_t(y) * shield_texture_size + x) * 4];
            // The bytes go in as 0xB4, 0xBC, 0xC6; the fourth stays as solid_image left it.
            p[0] = u8(shield_rim_colour >> 16), p[1] = u8(shield_rim_colour >> 8), p[2] = u8(shield_rim_colour);
        }
    return image;
}

} // namespace

bool write_demo_shield_model(const std::filesystem::path& tree)
{
    texture_description description;
    description.width = description.height = shield_texture_size;
    std::string texture = (tree / "content" / "textures").string() + "/" + demo_shield_texture;
    std::replace(texture.begin(), texture.end(), '\\', '/');
    if (!write_file(texture + ".bin", description_file(description)) ||
        !write_file(texture + ".dds", dds_file(shield_image(), dds_format::rgba32)))
        return false;
    std::vector<render_model_file> skins = {stretched_skin_box(0, demo_shield_centre, demo_shield_half)};
    skins.back().texture = demo_shield_texture;
    for (auto [path, data] : weapon_model_files(demo_shield_hud_model, {}, {}, {}, skins)) {
        std::replace(path.begin(), path.end(), '\\', '/');
        if (!write_file(tree / path, data))
            return false;
    }
    return true;
}

} // namespace vfx
