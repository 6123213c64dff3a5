#pragma once
// Writers of the texture formats the renderer reads, for tests, fuzz seeds
// and the demo content:
//
//   description_file       "content\textures\<name>.bin": one description record
//   dds_file, dds_cube_file  whole ".dds" textures: DXT1, DXT5 (libsquish,
//                          range fit) or 32-bit, with a mip chain
//   slot_file              streamed slot files "<name>.64" to ".2048": the
//                          top level of 1024 and 2048, the ten levels of 512,
//                          the one level of 64 (the prefetch image)
//   level_textures_file    a level's "level.textures" prefetch list
//   sequence_file          ".ani" frame sequences
//   texture_aliases_file   "content\scripts\texture_aliases.bin"
//   static_textures_file   the "render_static_textures" table of config.bin
//   render_subst_file      the "render_subst_all" table of config.bin (the
//                          shader manager's effect-name substitutions)
//   sky_coefficients_file  ".dc" sky lighting coefficients
//   colorgrade_file        ".cc" colour-grade tables
//   lightmap_file          a level's "level.lmap_pc"
//
// Images are RGBA, 8 bits a channel, rows top to bottom. Compressed levels
// hold ceil(w / 4) x ceil(h / 4) blocks of 8 (DXT1) or 16 (DXT5) bytes; a
// slot level of edge e holds max(e, 4)^2 bytes for DXT5 and half for DXT1.
//
// Damaged variants for tests and fuzz seeds are made from these bytes with
// truncated() and put_u32_at().
//
// Tools code: single-threaded, standard containers.

#include <string>
#include <utility>
#include <vector>

#include "core/types.h"

namespace vfx {

using bytes = std::vector<u8>;

struct rgba_image {
    u32 width = 0;
    u32 height = 0;
    bytes pixels;  // width x height x 4
};

// Every pixel the colour 0xAARRGGBB.
rgba_image solid_image(u32 width, u32 height, u32 argb);
// A gradient with noise in 8 x 8 cells, the same for the same seed; the
// alpha channel varies too.
rgba_image pattern_image(u32 width, u32 height, u32 seed);
// A plasma-like picture made by midpoint displacement (square sizes).
rgba_image fractal_image(u32 size, u32 seed);
// The 2 x 2 box-filtered half (at least 1 x 1).
rgba_image half_image(const rgba_image& image);
// The DXT blocks of the image (libsquish, range fit); alpha picks DXT5.
bytes dxt_blocks(const rgba_image& image, bool alpha);
// The block the engine fills a 64 x 64 slot with for an average colour.
bytes average_color_block(u32 argb, bool alpha);

// ---- descriptions ----
struct texture_description {
    std::string bump_name;
    std::string detail_name;
    std::string aux0_name;
    std::string aux1_name;
    u8 type = 0;
    u32 width = 256;
    u32 height = 256;
    float bump_height = 0.25f;
    u8 displ_type = 0;
    float displ_height = 0;
    bool animated = false;
    bool mipmapped = true;
    bool streamable = false;
    u8 priority = 0;
    float det_u_scale = 8;
    float det_v_scale = 8;
    float det_intensity = 1;
    u8 format = 0;
    u32 avg_color = 0xFF808080;
};
bytes description_file(const texture_description& description);

// ---- whole textures ----
enum class dds_format { dxt1, dxt5, rgba32 };
// `levels` of the image's chain (0: the full chain down to 1 x 1).
bytes dds_file(const rgba_image& image, dds_format format, u32 levels = 0);
// Six square faces (+X, -X, +Y, -Y, +Z, -Z), each with its chain.
bytes dds_cube_file(const std::vector<rgba_image>& faces, dds_format format, u32 levels = 0);

// ---- streamed slots ----
// The slot file of `size` (64, 512, 1024 or 2048) from a square image of a
// power-of-two edge: a larger image is halved down to the size, a smaller
// one repeated to fill it (cheap: the tile is compressed once). Empty for
// another size or image.
bytes slot_file(const rgba_image& image, u32 size, bool alpha);
// Bytes of a slot file's layout.
u32 slot_file_size(u32 size, bool alpha);

struct prefetch_entry {
    std::string name;
    bool alpha = false;
    bytes image;  // the 64 x 64 level: 2048 bytes for DXT1, 4096 for DXT5
};
// Chunk 0 {u32 version, u32 count}, then chunk i {stringz name, u8 alpha,
// image} for each entry.
bytes level_textures_file(const std::vector<prefetch_entry>& entries, u32 version = 0);

// "cycled" (when set), the frame rate, then one frame name a line.
bytes sequence_file(bool cycled, const std::string& rate, const std::vector<std::string>& frames);

bytes texture_aliases_file(const std::vector<std::pair<std::string, std::string>>& aliases);
bytes static_textures_file(const std::vector<std::string>& names);
// (effect name as requested, effect name to use instead) records.
bytes render_subst_file(const std::vector<std::pair<std::string, std::string>>& substitutions);

// ---- special textures ----
// ".dc": the sky lighting coefficients, nine floats for each of red, green
// and blue (108 bytes). Coefficient 0 of a channel is the light a surface
// receives from the sky whatever its facing, 1, 2 and 3 what a unit of its
// world normal's y, z and x adds to it (the renderer scales them by the
// environment's hemisphere colour); 4 to 8 are not read.
bytes sky_coefficients_file(const float (&channels)[3][9]);
// ".cc": a colour-grade table, 16 x 16 x 16 texels of 4 bytes (x fastest),
// stored as the offset from identity (128: none). `shift` is added to bytes
// 0, 1 and 2 of every texel.
bytes colorgrade_file(const s32 (&shift)[3]);
// The same, a table that scales: byte b of every texel offsets the texel's
// own colour c (its identity, (i + 0.5) / 16 on that axis) by
// (gain[b] - 1) x c, so black stays black.
bytes colorgrade_gain_file(const float (&gain)[3]);
// "level.lmap_pc": the light map, edge x edge bytes of one channel.
bytes lightmap_file(u32 edge, u8 value);

// ---- demo content ----
// The textures loaded whole at start-up: the four streaming placeholders,
// "invalid", "noise", "fractal", the level's "demo\\floor", "demo\\floor_b"
// and "demo\\wall" and the demo crate's "demo\\crate" (tiles, bricks and
// planks, the crate's in its relief only, each with its "_bump" texture
// and full mip chains), the demo
// ragdoll's "demo\\ragdoll", the sun sprite's "demo\\sun" (a white disc
// with a soft edge), the wall marks' atlas "effects\\wallmarks" (4 x 4
// cells of 64 texels) with its flat "effects\\wallmarks_bump", and the
// water's base "water\\water_waterbase" (one colour, demo_water_colour)
// and the demo fonts' glyphs "fonts\\sans" (font_writer.h), and the HUD
// atlas "ui\\ui_inventory_2" (hud_atlas_image), and the particles' sprite
// sheets "particles\\demo_smoke" and "particles\\demo_flash" (8 x 2 frames
// of 32 texels), and the gas mask's glass overlays (intact, two cracked
// stages, the distortion map), and the night vision lamp's pool.
std::vector<std::string> demo_static_textures();

// The demo's HUD atlas, hud_atlas_edge texels square: the weapon widget's
// slot frame, glow, screen band, magazine bar, empty mark (a dim dashed
// outline of an empty place) and two cartridge icons, the device menu's
// d-pad and buttons marks and the items' pictures, each in its cell
// (texels x, y, width, height).
struct hud_atlas_cell {
    s32 x, y, w, h;
};
inline constexpr u32 hud_atlas_edge = 256;
inline constexpr hud_atlas_cell hud_atlas_frame{0, 0, 128, 64};
inline constexpr hud_atlas_cell hud_atlas_glow{128, 0, 64, 64};
inline constexpr hud_atlas_cell hud_atlas_band{0, 64, 128, 64};
inline constexpr hud_atlas_cell hud_atlas_magazine{192, 0, 64, 16};
inline constexpr hud_atlas_cell hud_atlas_empty{192, 16, 32, 32};
inline constexpr hud_atlas_cell hud_atlas_ammo_a{128, 64, 32, 64};
inline constexpr hud_atlas_cell hud_atlas_ammo_b{160, 64, 32, 64};
inline constexpr hud_atlas_cell hud_atlas_dpad{0, 128, 32, 32};
inline constexpr hud_atlas_cell hud_atlas_buttons{32, 128, 32, 32};
// The items' pictures: white silhouettes seen from the side, clear round
// them with soft edges, so that an item's colour tints them: the rifle,
// the shotgun, the pistol, the crossbow, the knife, the grenade, the trip
// mine, the remote charge, the gas mask and the taking hand of the use
// prompt; the device menu's medkit, filter, night-vision goggles, charger
// and next-weapon arrow, which are solid at their middle (where a state's
// colour is read off them).
inline constexpr hud_atlas_cell hud_atlas_rifle{0, 160, 128, 32};
inline constexpr hud_atlas_cell hud_atlas_shotgun{128, 160, 128, 32};
inline constexpr hud_atlas_cell hud_atlas_pistol{96, 192, 64, 32};
inline constexpr hud_atlas_cell hud_atlas_crossbow{0, 192, 96, 48};
inline constexpr hud_atlas_cell hud_atlas_knife{160, 192, 64, 16};
inline constexpr hud_atlas_cell hud_atlas_grenade{224, 192, 32, 32};
inline constexpr hud_atlas_cell hud_atlas_mine{192, 64, 64, 32};
inline constexpr hud_atlas_cell hud_atlas_charge{128, 128, 32, 32};
inline constexpr hud_atlas_cell hud_atlas_gasmask{96, 128, 32, 32};
inline constexpr hud_atlas_cell hud_atlas_hand{64, 128, 32, 32};
inline constexpr hud_atlas_cell hud_atlas_medkit{192, 96, 32, 32};
inline constexpr hud_atlas_cell hud_atlas_filter{224, 96, 32, 32};
inline constexpr hud_atlas_cell hud_atlas_goggles{160, 128, 32, 32};
inline constexpr hud_atlas_cell hud_atlas_charger{192, 128, 32, 32};
inline constexpr hud_atlas_cell hud_atlas_next{224, 128, 32, 32};
// The mouse cursor: a white arrow, its tip at the cell's top left corner.
inline constexpr hud_atlas_cell hud_atlas_cursor{224, 16, 32, 32};
rgba_image hud_atlas_image();
// The one colour of the demo crate's texture "demo\crate" (ARGB), which its
// props show; its planks are in its bump texture.
inline constexpr u32 demo_crate_colour = 0xFFD04020;

// Heights of 0..1 over a square of a power-of-two edge, rows top to bottom.
struct height_field {
    u32 edge = 0;
    std::vector<float> values;
};
// The tangent-space normals of the heights (0.5, 0.5, 1 flat), `strength`
// the slope of one height unit over one texel; the field wraps at its
// edges.
rgba_image bump_image(const height_field& height, float strength);

// A patterned surface of the demo: its picture and the heights of its
// relief (grooves at 0).
struct demo_surface {
    rgba_image image;
    height_field height;
};
// `tiles` x `tiles` tiles of two colours (ARGB) in a checker, dark grout
// between them a quarter of a tile in from the edges, noise over all.
demo_surface tiles_surface(u32 edge, u32 tiles, u32 colour_a, u32 colour_b, u32 seed);
// `planks` vertical planks of one colour with grain and grooves.
demo_surface planks_surface(u32 edge, u32 planks, u32 colour, u32 seed);
// `rows` courses of bricks, each course shifted by half a brick, in light
// mortar.
demo_surface bricks_surface(u32 edge, u32 rows, u32 colour, u32 seed);
// The gas mask's glass seen from inside, 128 texels square: a clear
// middle under a light fog (alpha about half) darkening to an opaque black
// rim at the edges; `cracks` dark lines run out from a point above the
// middle (0 for the intact glass). The distortion map: red and green carry
// the offset toward the middle (0.5 none), growing to the rim.
rgba_image gasmask_glass_image(u32 cracks);
rgba_image gasmask_distortion_image();
inline constexpr const char* demo_gasmask_glass = "hud\\gasmask_glass";
inline constexpr const char* demo_gasmask_cracked_1 = "hud\\gasmask_crack_1";
inline constexpr const char* demo_gasmask_cracked_2 = "hud\\gasmask_crack_2";
inline constexpr const char* demo_gasmask_distortion = "hud\\gasmask_dist";
// The night vision lamp's projected texture, 64 texels square: a round pool
// of pale green light, full in its middle, falling off smoothly to dark
// before the square's edge (a spot light's cone projects the square).
rgba_image lamp_pool_image();
inline constexpr const char* demo_nightvision_lamp = "fx\\demo_nv_lamp";
// The demo map's level picture "demo\\map_page", 128 texels square: light
// paper with a grid of faint lines and a blue river across it, so that the
// page's black texts stand out; and the map's page "_mapright", plain
// paper until the map shows the picture on it.
rgba_image map_page_image();
inline constexpr u32 demo_map_paper_colour = 0xFFE8DCB8;
// The colour of the demo ragdoll's skins ("demo\\ragdoll").
inline constexpr u32 demo_ragdoll_colour = 0xFF30C060;
// The water base texture's one colour.
inline constexpr u32 demo_water_colour = 0xFF205070;
// The lighting coefficients of the demo sky "sky/demo_clear": a blue
// constant term and a light from above.
void demo_sky_coefficients(float (&channels)[3][9]);
// Writes the demo's textures below `folder` ("content/textures/..."): the
// static ones as descriptions and DDS files, streamable ones with all their
// slot files (plain and crunch), the sky "sky/demo_clear" (a cube and its
// ".dc" coefficients), the colour grades "content/cc/default.cc" and the
// warmer "content/cc/<demo_dusk_cube>.cc" (an evening light: red up by an
// eighth, green down by a thirtieth, blue as it was), and
// "content/scripts/texture_aliases.bin".
// False, with a line on standard error, when a file cannot be written.
bool write_demo_textures(const std::string& folder);
inline constexpr const char* demo_dusk_cube = "demo_dusk";

// ---- damage ----
bytes truncated(const bytes& data, size_t size);
void put_u32_at(bytes& data, size_t offset, u32 value);

} // namespace vfx
