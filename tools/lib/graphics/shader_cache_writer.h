#pragma once
// The shader cache files "shaders_0.ogl" to "shaders_3.ogl": our GLSL 4.00
// shaders (tools/shaders/) with the sampler, rasterizer, blend and
// depth-stencil states and the effects that use them.
//
//   shader_cache_file   the bytes of one cache from its tables
//   glsl_source         one shader of tools/shaders/ as the cache holds it:
//                       "#version 400 core", the quality level's define,
//                       the constant blocks of blocks.glsl that the body
//                       reads (a program uploads every block it declares),
//                       the shader body
//   engine_shader_cache the engine's effects for one quality level:
//                       "_default", "video" and the test effects
//   shader_cache_with   the same shaders and states with only the named
//                       effects: every effect of a cache is linked when it
//                       loads (start-up, reload), so a test that draws
//                       links only what it draws
//   write_demo_shaders  the four cache files of the demo content, with the
//                       program's effects only ("_default", "video", the
//                       screen passes' effects, the fonts' and the
//                       loading screen's, the combiners of the
//                       final image with and without the gas mask and
//                       global illumination, and the global-illumination
//                       volumes' passes)
//
// Layout of a cache (little-endian, strings zero-terminated): the six u16
// counts, then the shaders (u16 length, text, u8 stage), samplers (name,
// compare, wrap S/T/R, anisotropy, min filter, mag filter, mip mode, u16
// min and max level of detail), rasterizer cull bytes, blend states (8
// enables, 8 masks, 1 unused, 6 factors and operations), depth-stencil
// states (16 bytes), effects (name, u16 technique count, per technique:
// name, u16 two shader indices, 28 unused bytes, u16 blend, depth-stencil
// and rasterizer index, u8 stencil reference, flag A, flag B, u16 sampler
// count, (name, u8 state) pairs).
//
// Damaged variants for tests and fuzz seeds: truncated() and put_u32_at()
// (texture_writers.h) or the tables themselves with bad indices.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/types.h"

namespace vfx {

using bytes = std::vector<u8>;

struct cache_shader_def {
    std::string text;
    bool fragment = false;
};

struct cache_sampler_def {
    std::string name;
    u8 compare = 255;
    u8 wrap[3] = {2, 2, 2};
    u8 anisotropy = 0;
    u8 min_filter = 0;
    u8 mag_filter = 0;
    u8 mip_mode = 0;
    u16 min_lod = 0;
    u16 max_lod = 1000;
};

struct cache_blend_def {
    u8 enable[8] = {};
    u8 masks[8] = {15, 15, 15, 15, 15, 15, 15, 15};
    // Source, destination, operation; alpha source, destination, operation.
    u8 factors[6] = {1, 0, 0, 1, 0, 0};
};

struct cache_depth_stencil_def {
    u8 bytes[16] = {};
};

struct cache_technique_def {
    static constexpr u16 none = 0xFFFF;

    std::string name;
    u16 shaders[2] = {};
    u16 blend = none;
    u16 depth_stencil = none;
    u16 rasterizer = none;
    u8 stencil_ref = 0;
    u8 flag_a = 0;
    u8 flag_b = 0;
    std::vector<std::pair<std::string, u8>> samplers;
};

struct cache_effect_def {
    std::string name;
    std::vector<cache_technique_def> techniques;
    // Written as the technique count when set apart from the list (tests).
    int count_override = -1;
};

struct shader_cache_def {
    std::vector<cache_shader_def> shaders;
    std::vector<cache_sampler_def> samplers;
    std::vector<u8> cull_modes;
    std::vector<cache_blend_def> blends;
    std::vector<cache_depth_stencil_def> depth_stencils;
    std::vector<cache_effect_def> effects;
};

bytes shader_cache_file(const shader_cache_def& cache);

// The source of tools/shaders/<name> for the quality level; empty for an
// unknown name.
// `defines` ("#define ..." lines) go after the quality level's.
std::string glsl_source(const std::string& name, u32 quality, const std::string& defines = {});
// The combiner's variants as the renderer names them: "combine", the gas
// mask's "/use_gasmask=1" or not, and each presentation mode's defines.
std::vector<std::string> combiner_names();
// The dynamic lights' accumulation effects: "accum_local/<type>=1" for
// types 1 to 15, each with "/tric=1" and "/enable_lmap=1" or not and, for
// the "normal" types, "/mul_by_ao=1" or not (in the renderer's order).
std::vector<std::string> light_effect_names();
// The text of tools/shaders/common/blocks.glsl.
std::string glsl_blocks();

// The states of the engine's cache, by index.
enum cache_blend : u16 { blend_opaque, blend_additive, blend_red_only, blend_alpha, blend_none };
enum cache_depth_stencil : u16 {
    ds_depth_lequal,      // test less-or-equal, write
    ds_depth_less_nowrite,
    ds_none,              // no depth test, no stencil
    ds_stencil_write,     // always pass, replace with the reference
    ds_stencil_equal,     // pass where the stencil equals the reference
    ds_light_mask,        // depth test, no write; stencil counts the faces
                          // behind the scene, up for one winding and down
                          // for the other (non-zero: the point is inside)
    ds_light_accum,       // no depth test; draws where the stencil is not
                          // 0 and clears it, so each pixel is lit once
    ds_depth_stencil_mark,   // test less-or-equal, no write; replace the stencil where it passes
    ds_depth_far_stenciled,  // always pass and write depth where the stencil equals the reference
    ds_depth_lequal_stenciled,  // ds_depth_lequal where the stencil equals the reference
    ds_stencil_clear,     // no depth test; zero the stencil where it equals the reference
    ds_depth_lequal_nowrite,  // test less-or-equal, no write
    ds_depth_greater_nowrite, // test greater, no write: a screen pass drawn at a depth
                              // shades only the pixels nearer than it
    ds_count
};
enum cache_cull : u16 { cull_none, cull_back, cull_front };
enum cache_sampler : u8 { sampler_point_clamp, sampler_linear_wrap, sampler_anisotropic, sampler_trilinear_wrap };

// "_default" ("normal": one colour, "g_color"), "video" ("normal": the
// texture "t_image" of Y, U and V as colour over the screen, letterboxed
// on screens narrower than 16:9), and the test effects: "test_color"
// (one colour, a technique per state: "opaque", "additive", "red_only",
// "zpass", "depth_test", "depth_nowrite", "stencil_write", "stencil_test",
// "cull_back", "cull_front"), "test_textured" ("normal": "t_base" at
// point sampling, "linear": at linear sampling) and "test_samplers" (four
// sampler uniforms under slot-name variants).
shader_cache_def engine_shader_cache(u32 quality);
// engine_shader_cache with the screen passes' effects, keeping only the
// named effects in the table's order and the shaders they use. The screen
// effects: the combiner's variants (combiner_names: "combine",
// "combine_post", "resolve_fxaa", "resolve_ssaa", "mblur_vels"), "bloom"
// (its fourteen filter steps), "ssao" ("nssao"), "zbuffer_maps"
// ("unpack_depth", "downsample_zbuffer", "downsample_zbuffer2": each block
// keeps its farthest depth), "sun_accum", "hq_screen", "occq" and "sky"
// ("sky", "skyrefl": the box over the two sky cubes; "clouds": the dome),
// the fonts' "font/tsize=512", "font/tsize=1024" and "font/tsize=2048"
// ("normal", "normal_z", "fullrgb", "fullrgb_z", "plain", "plain_z",
// "glow": the glyph quads of font_renderer) and "loadingscr" ("normal" with
// the progress map "t_bump", "no_map", "no_map_menu"), "ui" ("normal": the
// interface items' quads, "t_base" times the colour, alpha-blended),
// "ui_model" and "ui_model/dirt2=1" ("normal": an interface item model's
// silhouette in the interface colour, alpha-blended without depth; "skin":
// the same of a skinned model's integer positions) and
// "effects\\sun"
// ("normal": the sun sprite's quads of vertex declaration XYZCT, "t_base"
// tinted and added behind the scene), "effects\\flare" and
// "effects\\flare_fade" ("normal": the glows of flares and lightning, of
// the same vertices, added over everything, respectively depth-tested),
// "effects\\wallmark" ("wstatic": the static wall marks' level quads,
// "wdynamic": the dynamic marks' decal quads of declaration XFT8; the atlas
// "t_base" alpha-blended), "water" and "water/use_sun=1" ("mask", "zfill",
// "forward", "distort", "unmask": the water patches of vertex declaration
// XYZT), "gi_construct/variation=0" to "=3" and "gi_merge" ("construct":
// the global-illumination volumes, layered targets drawn slice by slice).
shader_cache_def shader_cache_with(u32 quality, const std::vector<std::string>& effects);

// "shaders_0.ogl" to "shaders_3.ogl" in `folder`. False, with a line on
// standard error, when one cannot be written.
bool write_demo_shaders(const std::filesystem::path& folder);

} // namespace vfx
