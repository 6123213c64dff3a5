#include "graphics/shader_cache_writer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <map>

#include "formats/content_writers.h"
#include "shader_texts.h"
#include "uRender/backend/shaders/uber_shader.h"
#include "uRender/gather/rsg_draw.h"
#include "uRender/lights/light.h"

namespace vfx {

namespace {

void put_shader(bytes& out, const cache_shader_def& shader)
{
    put_le16(out, u16(shader.text.size()));
    out.insert(out.end(), shader.text.begin(), shader.text.end());
    out.push_back(shader.fragment ? 1 : 0);
}

void put_sampler(bytes& out, const cache_sampler_def& sampler)
{
    put_stringz(out, sampler.name);
    out.push_back(sampler.compare);
    for (u8 wrap : sampler.wrap)
        out.push_back(wrap);
    out.push_back(sampler.anisotropy);
    out.push_back(sampler.min_filter);
    out.push_back(sampler.mag_filter);
    out.push_back(sampler.mip_mode);
    put_le16(out, sampler.min_lod);
    put_le16(out, sampler.max_lod);
}

void put_blend(bytes& out, const cache_blend_def& blend)
{
    out.insert(out.end(), blend.enable, blend.enable + 8);
    out.insert(out.end(), blend.masks, blend.masks + 8);
    out.push_back(0);
    out.insert(out.end(), blend.factors, blend.factors + 6);
}

void put_technique(bytes& out, const cache_technique_def& technique)
{
    put_stringz(out, technique.name);
    put_le16(out, technique.shaders[0]);
    put_le16(out, technique.shaders[1]);
    out.insert(out.end(), 4 * 2 + 5 * 4, 0);
    put_le16(out, technique.blend);
    put_le16(out, technique.depth_stencil);
    put_le16(out, technique.rasterizer);
    out.push_back(technique.stencil_ref);
    out.push_back(technique.flag_a);
    out.push_back(technique.flag_b);
    put_le16(out, u16(technique.samplers.size()));
    for (const auto& [name, state] : technique.samplers) {
        put_stringz(out, name);
        out.push_back(state);
    }
}

void put_effect(bytes& out, const cache_effect_def& effect)
{
    put_stringz(out, effect.name);
    put_le16(out, u16(effect.count_override >= 0 ? effect.count_override : int(effect.techniques.size())));
    for (const cache_technique_def& technique : effect.techniques)
        put_technique(out, technique);
}

const char* find_text(const std::string& name)
{
    for (const shader_text& entry : shader_texts)
        if (name == entry.name)
            return entry.text;
    return nullptr;
}

// Shader indices of the engine's cache.
enum engine_shader : u16 {
    vs_position,
    fs_color,
    vs_textured,
    fs_textured,
    vs_video,
    fs_video,
    fs_samplers,
};

std::vector<cache_shader_def> engine_shaders(u32 quality)
{
    return {
        {glsl_source("position.vert", quality), false}, {glsl_source("color.frag", quality), true},
        {glsl_source("textured.vert", quality), false}, {glsl_source("textured.frag", quality), true},
        {glsl_source("video.vert", quality), false}, {glsl_source("video.frag", quality), true},
        {glsl_source("samplers.frag", quality), true},
    };
}

std::vector<cache_sampler_def> engine_samplers()
{
    cache_sampler_def point{"point_clamp"};
    cache_sampler_def linear{"linear_wrap", 255, {0, 0, 0}, 0, 1, 1, 0};
    cache_sampler_def anisotropic{"anisotropic", 255, {0, 0, 0}, 3, 3, 1, 2};
    cache_sampler_def trilinear{"trilinear_wrap", 255, {0, 0, 0}, 0, 1, 1, 2};
    return {point, linear, anisotropic, trilinear};
}

cache_blend_def blend_of(u8 enable, u8 mask, std::initializer_list<u8> factors)
{
    cache_blend_def blend;
    blend.enable[0] = enable;
    blend.masks[0] = mask;
    std::copy(factors.begin(), factors.end(), blend.factors);
    return blend;
}

std::vector<cache_blend_def> engine_blends()
{
    return {
        blend_of(0, 15, {1, 0, 0, 1, 0, 0}),
        blend_of(1, 15, {1, 1, 0, 1, 1, 0}),
        blend_of(0, 4, {1, 0, 0, 1, 0, 0}),
        blend_of(1, 15, {4, 5, 0, 4, 5, 0}),
        blend_of(0, 0, {1, 0, 0, 1, 0, 0}),
    };
}

std::vector<cache_depth_stencil_def> engine_depth_stencils()
{
    // Bytes: depth test, stencil test, depth write, depth function, front and
    // back stencil function, read and write mask, 2 unused, front and back
    // operations (stencil fail, depth pass, depth fail).
    return {
        {{1, 0, 1, 3, 255, 255, 255, 255, 0, 0, 255, 0, 0, 255, 0, 0}},
        {{1, 0, 0, 1, 255, 255, 255, 255, 0, 0, 255, 0, 0, 255, 0, 0}},
        {{0, 0, 0, 7, 255, 255, 255, 255, 0, 0, 255, 0, 0, 255, 0, 0}},
        {{0, 1, 0, 7, 7, 7, 255, 255, 0, 0, 0, 3, 0, 0, 3, 0}},
        {{0, 1, 0, 7, 2, 2, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{1, 1, 0, 1, 7, 7, 255, 255, 0, 0, 0, 0, 9, 0, 0, 8}},
        {{0, 1, 0, 7, 5, 5, 255, 255, 0, 0, 0, 1, 0, 0, 1, 0}},
        {{1, 1, 0, 3, 7, 7, 255, 255, 0, 0, 0, 3, 0, 0, 3, 0}},
        {{1, 1, 1, 7, 2, 2, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{1, 1, 1, 3, 2, 2, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{0, 1, 0, 7, 2, 2, 255, 255, 0, 0, 0, 1, 0, 0, 1, 0}},
        {{1, 0, 0, 3, 255, 255, 255, 255, 0, 0, 255, 0, 0, 255, 0, 0}},
        {{1, 0, 0, 4, 255, 255, 255, 255, 0, 0, 255, 0, 0, 255, 0, 0}},
    };
}

cache_technique_def colour_technique(const char* name, u16 blend, u16 depth_stencil, u16 cull, u8 ref = 0)
{
    cache_technique_def technique;
    technique.name = name;
    technique.shaders[0] = vs_position;
    technique.shaders[1] = fs_color;
    technique.blend = blend;
    technique.depth_stencil = depth_stencil;
    technique.rasterizer = cull;
    technique.stencil_ref = ref;
    return technique;
}

cache_technique_def textured_technique(const char* name, u16 vertex, u16 fragment,
                                       std::vector<std::pair<std::string, u8>> samplers)
{
    cache_technique_def technique;
    technique.name = name;
    technique.shaders[0] = vertex;
    technique.shaders[1] = fragment;
    technique.blend = blend_opaque;
    technique.depth_stencil = ds_none;
    technique.rasterizer = cull_none;
    technique.samplers = std::move(samplers);
    return technique;
}

std::vector<cache_effect_def> engine_effects()
{
    const cache_technique_def none = cache_technique_def{};
    return {
        {"_default", {colour_technique("normal", blend_opaque, ds_depth_lequal, cull_none)}},
        {"video", {textured_technique("normal", vs_video, fs_video, {{"t_image", sampler_linear_wrap}})}},
        {"test_color",
         {
             colour_technique("opaque", blend_opaque, ds_none, cull_none),
             colour_technique("additive", blend_additive, ds_none, cull_none),
             colour_technique("red_only", blend_red_only, ds_none, cull_none),
             colour_technique("zpass", none.blend, ds_depth_lequal, cull_none),
             colour_technique("depth_test", blend_opaque, ds_depth_lequal, cull_none),
             colour_technique("depth_nowrite", blend_opaque, ds_depth_less_nowrite, cull_none),
             colour_technique("stencil_write", blend_opaque, ds_stencil_write, cull_none, 1),
             colour_technique("stencil_test", blend_opaque, ds_stencil_equal, cull_none, 1),
             colour_technique("cull_back", blend_opaque, ds_none, cull_back),
             colour_technique("cull_front", blend_opaque, ds_none, cull_front),
         }},
        {"test_textured",
         {
             textured_technique("normal", vs_textured, fs_textured, {{"t_base", sampler_point_clamp}}),
             textured_technique("linear", vs_textured, fs_textured, {{"t_base", sampler_linear_wrap}}),
         }},
        {"test_samplers",
         {textured_technique("normal", vs_textured, fs_samplers,
                             {{"s_base", sampler_point_clamp}, {"t_unused", sampler_linear_wrap}})}},
    };
}

// ---- the screen passes' effects ----

u16 add_shader(shader_cache_def& cache, const std::string& text, bool fragment)
{
    cache.shaders.push_back({text, fragment});
    return u16(cache.shaders.size() - 1);
}

cache_technique_def screen_technique(const std::string& name, u16 vertex, u16 fragment, u16 blend,
                                     const std::vector<std::string>& samplers)
{
    std::vector<std::pair<std::string, u8>> states;
    for (const std::string& sampler : samplers)
        states.emplace_back(sampler, sampler_point_clamp);
    cache_technique_def technique = textured_technique(name.c_str(), vertex, fragment, std::move(states));
    technique.blend = blend;
    return technique;
}

// "#define name value" lines for the defines of a combiner name
// ("combine/use_gasmask=1/pm_final=1").
std::string defines_of(const std::string& name)
{
    std::string lines;
    for (size_t at = name.find('/'); at != std::string::npos;) {
        const size_t next = name.find('/', at + 1);
        const std::string pair = name.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        const size_t equals = pair.find('=');
        lines += "#define " + pair.substr(0, equals) + " " + (equals == std::string::npos ? "1" : pair.substr(equals + 1)) + "\n";
        at = next;
    }
    return lines;
}

void add_combiners(shader_cache_def& cache, u32 quality, u16 vs_screen)
{
    const u16 fxaa = add_shader(cache, glsl_source("resolve_fxaa.frag", quality), true);
    const u16 ssaa = add_shader(cache, glsl_source("resolve_ssaa.frag", quality), true);
    const u16 vels = add_shader(cache, glsl_source("mblur_vels.frag", quality), true);
    for (const std::string& name : combiner_names()) {
        const std::string defines = defines_of(name);
        // The variants that read the global-illumination volume.
        const bool gi = (name.find("/pm_final=1") != std::string::npos && name.find("/nogi=1") == std::string::npos) ||
                        name.find("/pm_acc_gi=1") != std::string::npos;
        std::vector<std::string> combine_samplers = {"t_diffuse", "t_accum", "t_normal", "t_ssao", "t_position"};
        if (gi)
            combine_samplers.insert(combine_samplers.end(), {"t_shr", "t_shg", "t_shb"});
        const u16 combine = add_shader(cache, glsl_source("combine.frag", quality, defines), true);
        const u16 post = add_shader(cache, glsl_source("combine_post.frag", quality, defines), true);
        // The gas mask's variants draw its overlay and its distortion map.
        std::vector<std::string> post_samplers = {"t_image_nomsaa_srcdof", "t_bloom", "t_grade"};
        if (name.find("/use_gasmask=1") != std::string::npos)
            post_samplers.insert(post_samplers.end(), {"t_gm_base", "t_gm_dist"});
        cache.effects.push_back(
            {name,
             {screen_technique("combine", vs_screen, combine, blend_opaque, combine_samplers),
              screen_technique("combine_post", vs_screen, post, blend_opaque, post_samplers),
              screen_technique("resolve_fxaa", vs_screen, fxaa, blend_opaque, {"t_ssao"}),
              screen_technique("resolve_ssaa", vs_screen, ssaa, blend_opaque, {"t_fxaa_image"}),
              screen_technique("mblur_vels", vs_screen, vels, blend_opaque, {"t_position"})}});
    }
}

// The bloom's fourteen steps: technique, STEP (0 copy, 1 blur, 2 gather,
// 3 the wide chain's sum), source sampler and blur direction.
struct bloom_def {
    const char* technique;
    int step;
    const char* source;
    const char* direction;
};
const bloom_def bloom_defs[] = {
    {"build", 2, "t_fb", "vec2(0.0)"},          {"filter_x", 1, "t_fx", "vec2(1.0, 0.0)"},
    {"filter_t", 0, "t_fx1", "vec2(0.0)"},      {"filter_y", 1, "t_fy", "vec2(0.0, 1.0)"},
    {"filter_b", 1, "t_fb", "vec2(0.7, 0.7)"},  {"scale2", 0, "t_fb", "vec2(0.0)"},
    {"filter2", 1, "t_fb2t", "vec2(1.0, 1.0)"}, {"scale4", 0, "t_fb2", "vec2(0.0)"},
    {"filter4", 1, "t_fb4t", "vec2(1.0, 1.0)"}, {"scale8", 0, "t_fb4", "vec2(0.0)"},
    {"filter8", 1, "t_fb8t", "vec2(1.0, 1.0)"}, {"scale16", 0, "t_fb8", "vec2(0.0)"},
    {"filter16", 1, "t_fb16t", "vec2(1.0, 1.0)"}, {"upscale", 3, "t_fb16t", "vec2(0.0)"},
};

void add_bloom(shader_cache_def& cache, u32 quality, u16 vs_screen)
{
    cache_effect_def bloom{"bloom", {}};
    for (const bloom_def& def : bloom_defs) {
        const std::string defines = "#define STEP " + std::to_string(def.step) + "\n#define SOURCE " + def.source +
                                    "\n#define DIRECTION " + def.direction + "\n";
        const u16 fragment = add_shader(cache, glsl_source("bloom.frag", quality, defines), true);
        std::vector<std::string> samplers = {def.source};
        if (def.step == 2)
            samplers.push_back("t_image_nomsaa_srcdof");
        if (def.step == 3)
            samplers.insert(samplers.end(), {"t_fb2", "t_fb4", "t_fb8", "t_fb16"});
        bloom.techniques.push_back(
            screen_technique(def.technique, vs_screen, fragment, def.step == 3 ? blend_additive : blend_opaque, samplers));
    }
    cache.effects.push_back(std::move(bloom));
}

// A technique of the deferred models over the shared vertex shader.
// Material textures take the anisotropic, mipmapped sampler.
cache_technique_def model_technique(const char* name, u16 vertex, u16 fragment, u16 blend, u16 depth_stencil,
                                    bool instanced, bool bumped = false)
{
    std::vector<std::pair<std::string, u8>> samplers = {{"t_base", sampler_anisotropic}};
    if (bumped)
        samplers.emplace_back("t_bump", sampler_anisotropic);
    cache_technique_def technique = textured_technique(name, vertex, fragment, std::move(samplers));
    technique.blend = blend;
    technique.depth_stencil = depth_stencil;
    technique.flag_b = instanced ? 1 : 0;
    return technique;
}

// The name the material rules give an effect with these defines (sorted
// as the renderer sorts them).
std::string effect_variation(const std::string& effect, const std::vector<std::string>& defines)
{
    define_list list;
    for (const std::string& name : defines)
        def_append(list, str_shared(name.c_str()), str_shared("1"));
    char out[260];
    std::snprintf(out, sizeof(out), "%s", effect.c_str());
    return build_variation(list, out, sizeof(out)) ? std::string(out) : effect;
}

// The deferred models: "deffer" (level geometry, the level vertex format)
// and "deffer_model" (props) with "zpass", "normal", "simple", "shadow"
// (depth only, into the shadow maps, sampling nothing) and "shadow_rsm"
// (the sun's reflective map: flux and normal beside the depth); their
// "/instanced=1" variation, whose "normal" and "simple" are instanced
// (vertex declaration 7); the skins' "deffer_imodel" (one bone folded into
// the transform) and "deffer_xmodel" (palette skinning), instanced on
// declarations 5 and 6; the props' and skins' "lmblur", their screen
// movement since the previous frame (previous transform, previous palette)
// for the per-object motion blur, kept among the first six techniques as
// the renderer requires; "deffer_softbody", the soft bodies' ("deffer_%s"
// specialised), the same techniques over world-space vertices of
// declaration 17; "deffer_fwd" ("forward", blended) and "deffer_distort"
// ("distort"). Each family's "reflected" draws the water's mirrored scene
// into the pixels the water marked in the stencil, clipped at the water
// plane. Every family and its instanced variation also comes with
// "use_bumpmap" (a material whose texture has a bump texture), which
// bends the normal by "t_bump".
void add_deferred_effects(shader_cache_def& cache, u32 quality)
{
    std::map<std::string, u16> made;
    auto shader_once = [&](const std::string& file, const std::string& defines, bool fragment) {
        const std::string key = file + "\n" + defines;
        if (auto found = made.find(key); found != made.end())
            return found->second;
        const u16 index = u16(add_shader(cache, glsl_source(file, quality, defines), fragment));
        made.emplace(key, index);
        return index;
    };
    auto vertex_shader = [&](int instanced, int skin, int level, int soft, int lmblur) {
        return shader_once("deffer.vert",
                           "#define INSTANCED " + std::to_string(instanced) + "\n#define SKIN " +
                               std::to_string(skin) + "\n#define LEVEL " + std::to_string(level) +
                               "\n#define SOFT " + std::to_string(soft) + "\n#define LMBLUR " +
                               std::to_string(lmblur) + "\n",
                           false);
    };
    auto fragment_shader = [&](int forward, int distort, int rsm, bool bumped) {
        return shader_once("deffer.frag",
                           "#define FORWARD " + std::to_string(forward) + "\n#define DISTORT " +
                               std::to_string(distort) + "\n#define RSM " + std::to_string(rsm) + "\n" +
                               (bumped ? "#define use_bumpmap 1\n" : ""),
                           true);
    };
    const u16 fs_lmblur = shader_once("lmblur.frag", "", true);
    const u16 fs_shadow = shader_once("shadow.frag", "", true);
    struct family {
        const char* name;
        int skin;
        bool level;      // the level vertex format outside instancing
        bool soft;       // the soft bodies' world vertices
        bool instanced;  // with an "/instanced=1" variation
        bool blurred;    // with "lmblur"
    };
    const family families[] = {{"deffer", 0, true, false, true, false},
                               {"deffer_model", 0, false, false, true, true},
                               {"deffer_softbody", 0, false, true, false, false},
                               {"deffer_imodel", 1, false, false, true, true},
                               {"deffer_xmodel", 2, false, false, true, true}};
    for (const family& f : families) {
        const u16 vs = vertex_shader(0, f.skin, f.level, f.soft, 0);
        for (const bool instanced : {false, true}) {
            if (instanced && !f.instanced)
                continue;
            for (const bool bumped : {false, true}) {
                const u16 fs = fragment_shader(0, 0, 0, bumped);
                const u16 vertex = instanced ? vertex_shader(1, f.skin, 0, 0, 0) : vs;
                auto technique = [&](const char* name, u16 vertex_shader, u16 fragment, u16 blend, u16 depth,
                                     bool draws_instanced) {
                    return model_technique(name, vertex_shader, fragment, blend, depth, draws_instanced, bumped);
                };
                cache_technique_def reflected =
                    technique("reflected", vs, fs, blend_opaque, ds_depth_lequal_stenciled, false);
                reflected.stencil_ref = 1;
                std::vector<cache_technique_def> techniques = {
                    technique("zpass", vs, fs, blend_red_only, ds_depth_lequal, false),
                    technique("normal", vertex, fs, blend_opaque, ds_depth_lequal, instanced),
                    technique("simple", vertex, fs, blend_opaque, ds_depth_lequal, instanced),
                };
                if (f.blurred)
                    techniques.push_back(model_technique("lmblur", vertex_shader(0, f.skin, 0, 0, 1), fs_lmblur,
                                                         blend_opaque, ds_depth_lequal, false));
                cache_technique_def shadow = textured_technique("shadow", vs, fs_shadow, {});
                shadow.blend = blend_red_only;
                shadow.depth_stencil = ds_depth_lequal;
                techniques.push_back(shadow);
                techniques.push_back(model_technique("shadow_rsm", vs, fragment_shader(0, 0, 1, false), blend_opaque,
                                                     ds_depth_lequal, false));
                techniques.push_back(reflected);
                std::vector<std::string> defines;
                if (instanced)
                    defines.push_back("instanced");
                if (bumped)
                    defines.push_back("use_bumpmap");
                cache.effects.push_back({effect_variation(f.name, defines), techniques});
            }
        }
    }
    const u16 vs = vertex_shader(0, 0, 0, 0, 0);
    cache.effects.push_back({"deffer_fwd", {model_technique("forward", vs, fragment_shader(1, 0, 0, false), blend_alpha,
                                                            ds_depth_less_nowrite, false)}});
    cache.effects.push_back({"deffer_distort", {model_technique("distort", vs, fragment_shader(0, 1, 0, false),
                                                                blend_additive, ds_depth_less_nowrite, false)}});
}

// The deferred effects' names with every define they come with.
std::vector<std::string> deferred_effect_names()
{
    std::vector<std::string> names = {"deffer_fwd", "deffer_distort"};
    for (const char* family : {"deffer", "deffer_model", "deffer_imodel", "deffer_xmodel", "deffer_softbody"})
        for (const bool instanced : {false, true}) {
            if (instanced && std::string(family) == "deffer_softbody")
                continue;
            for (const bool bumped : {false, true}) {
                std::vector<std::string> defines;
                if (instanced)
                    defines.push_back("instanced");
                if (bumped)
                    defines.push_back("use_bumpmap");
                names.push_back(effect_variation(family, defines));
            }
        }
    return names;
}

// The fonts' effects, one per texture width ("font/tsize=512" ...), with
// the seven techniques of the font render modes; the "_z" ones test depth.
void add_font_effects(shader_cache_def& cache, u32 quality)
{
    const u16 vertex = add_shader(cache, glsl_source("font.vert", quality), false);
    const std::pair<const char*, int> modes[] = {{"normal", 0}, {"fullrgb", 1}, {"plain", 2}};
    for (u32 size : {512u, 1024u, 2048u}) {
        const std::string texel = "#define TEXEL " + std::to_string(1.0 / size) + "\n";
        cache_effect_def effect{"font/tsize=" + std::to_string(size), {}};
        for (const auto& [name, mode] : modes) {
            const u16 fragment =
                add_shader(cache, glsl_source("font.frag", quality, "#define MODE " + std::to_string(mode) + "\n" + texel), true);
            cache_technique_def flat = textured_technique(name, vertex, fragment, {{"t_base", sampler_point_clamp}});
            flat.blend = blend_alpha;
            cache_technique_def tested = flat;
            tested.name = std::string(name) + "_z";
            tested.depth_stencil = ds_depth_less_nowrite;
            effect.techniques.push_back(flat);
            effect.techniques.push_back(tested);
        }
        const u16 glow = add_shader(cache, glsl_source("font.frag", quality, "#define MODE 3\n" + texel), true);
        cache_technique_def soft = textured_technique("glow", vertex, glow, {{"t_base", sampler_point_clamp}});
        soft.blend = blend_alpha;
        effect.techniques.push_back(soft);
        cache.effects.push_back(std::move(effect));
    }
}

// The loading screen's picture: "normal" with its progress map, "no_map"
// and "no_map_menu" without.
void add_loading_screen_effect(shader_cache_def& cache, u32 quality)
{
    const u16 vertex = add_shader(cache, glsl_source("loadingscr.vert", quality), false);
    const u16 mapped = add_shader(cache, glsl_source("loadingscr.frag", quality, "#define PROGRESS 1\n"), true);
    const u16 plain = add_shader(cache, glsl_source("loadingscr.frag", quality, "#define PROGRESS 0\n"), true);
    auto technique = [&](const char* name, u16 fragment, std::vector<std::pair<std::string, u8>> samplers) {
        cache_technique_def t = textured_technique(name, vertex, fragment, std::move(samplers));
        t.blend = blend_alpha;
        return t;
    };
    cache.effects.push_back(
        {"loadingscr",
         {technique("normal", mapped, {{"t_base", sampler_linear_wrap}, {"t_bump", sampler_point_clamp}}),
          technique("no_map", plain, {{"t_base", sampler_linear_wrap}}),
          technique("no_map_menu", plain, {{"t_base", sampler_linear_wrap}})}});
}

// The interface items' quads ("ui"): "normal", the item's texture "t_base"
// times the vertex colour, alpha-blended over the frame.
void add_ui_effect(shader_cache_def& cache, u32 quality)
{
    const u16 vertex = add_shader(cache, glsl_source("ui.vert", quality), false);
    const u16 fragment = add_shader(cache, glsl_source("ui.frag", quality), true);
    cache_technique_def normal = textured_technique("normal", vertex, fragment, {{"t_base", sampler_linear_wrap}});
    normal.blend = blend_alpha;
    cache.effects.push_back({"ui", {normal}});
}

// The interface's item models ("ui_model" on the weapon widget's slots,
// "ui_model/dirt2=1" in its active-weapon pop-up): the model's silhouette
// in the interface colour constant (the slot's colour and its opacity),
// alpha-blended over the HUD without depth; "normal" for the static
// meshes' float positions, "skin" for the skinned format's integers.
void add_ui_model_effects(shader_cache_def& cache, u32 quality)
{
    const u16 skin_vertex = add_shader(cache, glsl_source("ui_model_skin.vert", quality), false);
    cache_technique_def skin = colour_technique("skin", blend_alpha, ds_none, cull_none);
    skin.shaders[0] = skin_vertex;
    for (const char* name : {"ui_model", "ui_model/dirt2=1"})
        cache.effects.push_back({name, {colour_technique("normal", blend_alpha, ds_none, cull_none), skin}});
}

// The effects' camera-facing quads, their texture tinted and added: the sun
// sprite over the sky, depth-tested but not written, so the scene in front
// hides it; the glows of flares and lightning strokes, "effects\\flare" over
// everything, as light scattered in the lens, and "effects\\flare_fade"
// hidden by the scene in front, for a glow on something in the world.
void add_effect_quads(shader_cache_def& cache, u32 quality)
{
    const u16 vertex = add_shader(cache, glsl_source("effect_quad.vert", quality), false);
    const u16 fragment = add_shader(cache, glsl_source("effect_quad.frag", quality), true);
    cache_technique_def sun = textured_technique("normal", vertex, fragment, {{"t_base", sampler_linear_wrap}});
    sun.blend = blend_additive;
    sun.depth_stencil = ds_depth_less_nowrite;
    cache.effects.push_back({"effects\\sun", {sun}});
    cache_technique_def flare = sun;
    flare.depth_stencil = ds_none;
    cache.effects.push_back({"effects\\flare", {flare}});
    cache.effects.push_back({"effects\\flare_fade", {sun}});
}

// The lightning bolts' "effects\\lightning": a stroke's mesh in its colour
// and phase (the scene constant entity_instance), added to the scene,
// depth-tested but not written.
void add_bolt_effect(shader_cache_def& cache, u32 quality)
{
    const u16 vertex = add_shader(cache, glsl_source("bolt.vert", quality), false);
    const u16 fragment = add_shader(cache, glsl_source("bolt.frag", quality), true);
    cache_technique_def bolt = textured_technique("normal", vertex, fragment, {});
    bolt.blend = blend_additive;
    bolt.depth_stencil = ds_depth_less_nowrite;
    cache.effects.push_back({"effects\\lightning", {bolt}});
}

// The wall marks: the atlas over the scene's colour, alpha-blended,
// depth-tested but not written ("wstatic" the static marks' level quads,
// "wdynamic" the dynamic marks' decal quads).
void add_wallmark_effect(shader_cache_def& cache, u32 quality)
{
    cache_technique_def techniques[2];
    const char* names[2] = {"wstatic", "wdynamic"};
    for (u32 dynamic = 0; dynamic < 2; ++dynamic) {
        const std::string define = "#define DYNAMIC " + std::to_string(dynamic) + "\n";
        const u16 vertex = add_shader(cache, glsl_source("wallmark.vert", quality, define), false);
        const u16 fragment = add_shader(cache, glsl_source("wallmark.frag", quality, define), true);
        techniques[dynamic] = textured_technique(names[dynamic], vertex, fragment, {{"t_base", sampler_linear_wrap}});
        techniques[dynamic].blend = blend_alpha;
        techniques[dynamic].depth_stencil = ds_depth_less_nowrite;
    }
    cache.effects.push_back({"effects\\wallmark", {techniques[0], techniques[1]}});
}

// The particle effects' sprites (particle.vert over vertex declaration
// 16): "particles" laid over the scene by their alpha, "particles_add"
// added to it; each one "forward" technique, so that the gatherer puts
// them in the forward list, depth-tested but not written.
void add_particle_effects(shader_cache_def& cache, u32 quality)
{
    const u16 vertex = add_shader(cache, glsl_source("particle.vert", quality), false);
    const std::pair<const char*, int> kinds[] = {{"particles", 0}, {"particles_add", 1}};
    for (const auto& [name, additive] : kinds) {
        const std::string define = "#define ADDITIVE " + std::to_string(additive) + "\n";
        const u16 fragment = add_shader(cache, glsl_source("particle.frag", quality, define), true);
        cache_technique_def forward = textured_technique("forward", vertex, fragment, {{"t_base", sampler_linear_wrap}});
        forward.blend = additive ? blend_additive : blend_alpha;
        forward.depth_stencil = ds_depth_less_nowrite;
        cache.effects.push_back({name, {forward}});
    }
}

// The defines a light's shader name may carry after its type, in the
// renderer's order: three colours, a projected texture, and (for the
// "normal" types only) ambient occlusion.
struct light_variant {
    bool tric = false, lmap = false, ao = false;
    u32 key() const { return u32(tric) | u32(lmap) << 1 | u32(ao) << 2; }
};

std::vector<light_variant> light_variants(u32 type)
{
    std::vector<light_variant> variants;
    const u32 ao_choices = urender::light_type_normal(type) ? 2 : 1;
    for (u32 ao = 0; ao < ao_choices; ++ao)
        for (u32 lmap = 0; lmap < 2; ++lmap)
            for (u32 tric = 0; tric < 2; ++tric)
                variants.push_back({tric != 0, lmap != 0, ao != 0});
    return variants;
}

std::string light_effect_name(u32 type, const light_variant& v)
{
    return "accum_local/" + std::string(urender::light_type_name(type)) + "=1" + (v.tric ? "/tric=1" : "") +
           (v.lmap ? "/enable_lmap=1" : "") + (v.ao ? "/mul_by_ao=1" : "");
}

// The dynamic lights' "accum_local/<type>=1" with every variant its type
// allows, with the stencil mask, the accumulation and overdraw (the "_bf"
// forms, for a camera inside the volume, are the same: the mask counts
// faces behind the scene, which the near plane never cuts) and the
// volumetric "forward". The light body differs only by shadowing and the
// variant's defines, so the types share at most twelve fragment shaders.
void add_light_effects(shader_cache_def& cache, u32 quality)
{
    const u16 vertex = add_shader(cache, glsl_source("position.vert", quality), false);
    const u16 overdraw = add_shader(
        cache, glsl_source("accum_local.frag", quality, "#define OVERDRAW 1\n#define SHADOWED 0\n#define TRIC 0\n"
                                                        "#define ENABLE_LMAP 0\n#define MUL_BY_AO 0\n"),
        true);
    std::map<u32, u16> bodies;
    auto body = [&](bool shadowed, const light_variant& v) {
        const u32 key = v.key() | u32(shadowed) << 3;
        if (auto found = bodies.find(key); found != bodies.end())
            return found->second;
        const std::string defines = std::string("#define OVERDRAW 0\n#define SHADOWED ") + (shadowed ? "1" : "0") +
                                    "\n#define TRIC " + (v.tric ? "1" : "0") + "\n#define ENABLE_LMAP " +
                                    (v.lmap ? "1" : "0") + "\n#define MUL_BY_AO " + (v.ao ? "1" : "0") + "\n";
        const u16 index = add_shader(cache, glsl_source("accum_local.frag", quality, defines), true);
        bodies.emplace(key, index);
        return index;
    };
    for (u32 type = 1; type < 16; ++type) {
        const bool shadowed = urender::light_type_shadowed(type);
        for (const light_variant& v : light_variants(type)) {
            const u16 lit = body(shadowed, v);
            std::vector<std::pair<std::string, u8>> samplers = {{"t_position", sampler_point_clamp},
                                                                {"t_normal", sampler_point_clamp}};
            if (shadowed)
                samplers.emplace_back("t_smap", sampler_point_clamp);
            if (v.lmap)
                samplers.emplace_back("t_lmap", sampler_linear_wrap);
            if (v.ao)
                samplers.emplace_back("t_ssao", sampler_point_clamp);
            auto technique = [&](const char* name, u16 fragment, u16 blend, u16 depth_stencil) {
                cache_technique_def t = textured_technique(name, vertex, fragment, samplers);
                t.blend = blend;
                t.depth_stencil = depth_stencil;
                return t;
            };
            cache.effects.push_back({light_effect_name(type, v),
                                     {technique("mask_cw", lit, blend_none, ds_light_mask),
                                      technique("mask_ccw", lit, blend_none, ds_light_mask),
                                      technique("accum", lit, blend_additive, ds_light_accum),
                                      technique("accum_bf", lit, blend_additive, ds_light_accum),
                                      technique("overdraw", overdraw, blend_additive, ds_light_accum),
                                      technique("overdraw_bf", overdraw, blend_additive, ds_light_accum),
                                      technique("forward", lit, blend_additive, ds_depth_less_nowrite)}});
        }
    }
}

// The water surfaces: "water" and "water/use_sun=1" with "mask" (the
// stencil of the visible patch, no colour), "zfill" (its depth to the far
// plane), "forward" (blended over the image), "distort" and "unmask" (the
// stencil cleared again for the lights, which count in it).
void add_water_effects(shader_cache_def& cache, u32 quality)
{
    const u16 vertex = add_shader(cache, glsl_source("water.vert", quality), false);
    for (const bool sun : {false, true}) {
        auto fragment = [&](int mode) {
            return add_shader(cache,
                              glsl_source("water.frag", quality,
                                          "#define MODE " + std::to_string(mode) + "\n#define USE_SUN " +
                                              (sun ? "1" : "0") + "\n"),
                              true);
        };
        cache_technique_def mask = colour_technique("mask", cache_technique_def::none, ds_depth_stencil_mark, cull_none, 1);
        mask.shaders[0] = vertex;
        mask.shaders[1] = fragment(0);
        cache_technique_def zfill = colour_technique("zfill", cache_technique_def::none, ds_depth_far_stenciled, cull_none, 1);
        zfill.shaders[0] = vertex;
        zfill.shaders[1] = fragment(1);
        cache_technique_def forward = textured_technique("forward", vertex, fragment(2), {});
        forward.blend = blend_alpha;
        forward.depth_stencil = ds_depth_less_nowrite;
        cache_technique_def distort =
            textured_technique("distort", vertex, fragment(3), {{"t_noise_water", sampler_linear_wrap}});
        distort.blend = blend_additive;
        distort.depth_stencil = ds_depth_less_nowrite;
        cache_technique_def unmask = mask;
        unmask.name = "unmask";
        unmask.depth_stencil = ds_stencil_clear;
        cache.effects.push_back({sun ? "water/use_sun=1" : "water", {mask, zfill, forward, distort, unmask}});
    }
}

// The global-illumination volumes: "gi_construct/variation=0" to "=3"
// (the reflective map's bounce into a ring volume) and "gi_merge" (the ring
// merged), each with one technique "construct" drawing a quad instanced
// over the slices of layered volume targets; the vertex shader picks the
// slice (gl_Layer, from ARB_shader_viewport_layer_array).
void add_gi_effects(shader_cache_def& cache, u32 quality)
{
    const u16 vertex =
        add_shader(cache, glsl_source("gi.vert", quality, "#extension GL_ARB_shader_viewport_layer_array : require\n"), false);
    for (u32 variation = 0; variation < 4; ++variation) {
        const std::string number = std::to_string(variation);
        const u16 fragment = add_shader(cache, glsl_source("gi_construct.frag", quality, "#define VARIATION " + number + "\n"), true);
        cache.effects.push_back({"gi_construct/variation=" + number,
                                 {screen_technique("construct", vertex, fragment, blend_opaque,
                                                   {"t_rsm_normals", "t_rsm_depth", "t_rsm_flux"})}});
    }
    std::vector<std::string> volumes;
    for (const char* suffix : {"", "0", "1", "2"})
        for (const char* colour : {"t_shr", "t_shg", "t_shb"})
            volumes.push_back(colour + std::string(suffix));
    const u16 merge = add_shader(cache, glsl_source("gi_merge.frag", quality), true);
    cache.effects.push_back({"gi_merge", {screen_technique("construct", vertex, merge, blend_opaque, volumes)}});
}

void add_screen_effects(shader_cache_def& cache, u32 quality)
{
    add_font_effects(cache, quality);
    add_loading_screen_effect(cache, quality);
    add_ui_effect(cache, quality);
    add_ui_model_effects(cache, quality);
    const u16 vs_screen = add_shader(cache, glsl_source("screen.vert", quality), false);
    add_combiners(cache, quality, vs_screen);
    add_bloom(cache, quality, vs_screen);
    const u16 ssao = add_shader(cache, glsl_source("ssao.frag", quality), true);
    cache.effects.push_back({"ssao", {screen_technique("nssao", vs_screen, ssao, blend_opaque, {"t_zbuffer4x", "t_mc"})}});
    const std::string hud_range = "#define HUD_DEPTH_RANGE " + std::to_string(urender::_HUD_mode_switcher::near_depth_range) + "\n";
    const u16 unpack = add_shader(cache, glsl_source("zbuffer_maps.frag", quality, "#define UNPACK 1\n" + hud_range), true);
    const u16 reduce4 = add_shader(cache, glsl_source("zbuffer_maps.frag", quality, "#define UNPACK 0\n#define SOURCE t_position\n"), true);
    const u16 reduce16 = add_shader(cache, glsl_source("zbuffer_maps.frag", quality, "#define UNPACK 0\n#define SOURCE t_zbuffer4x\n"), true);
    cache.effects.push_back({"zbuffer_maps",
                             {screen_technique("unpack_depth", vs_screen, unpack, blend_opaque, {"t_zbuffer"}),
                              screen_technique("downsample_zbuffer", vs_screen, reduce4, blend_opaque, {"t_position"}),
                              screen_technique("downsample_zbuffer2", vs_screen, reduce16, blend_opaque, {"t_zbuffer4x"})}});
    const u16 sun = add_shader(cache, glsl_source("sun_accum.frag", quality), true);
    // The sun's quad is the frame's first write into "$acc" (the frame stamp
    // keeps the lights from clearing it): it replaces what an earlier frame
    // left there (its light, or the motion-blur velocities) rather than add.
    // The renderer draws it just behind the sky's near end against the
    // scene's depth, so that only the pixels the combiner lights are shaded:
    // the sky's keep what they held, which nothing reads.
    cache_technique_def sun_technique =
        screen_technique("sun_accum", vs_screen, sun, blend_opaque, {"t_normal", "t_clouds", "t_position", "t_smap"});
    sun_technique.depth_stencil = ds_depth_greater_nowrite;
    cache.effects.push_back({"sun_accum", {sun_technique}});
    const u16 hq = add_shader(cache, glsl_source("hq_screen.frag", quality), true);
    cache.effects.push_back({"hq_screen", {screen_technique("normal", vs_screen, hq, blend_opaque, {"t_hq_frame0", "t_hq_frame1", "t_hq_source"})}});
    const u16 vs_sky = add_shader(cache, glsl_source("sky.vert", quality, "#define CLOUDS 0\n"), false);
    const u16 vs_dome = add_shader(cache, glsl_source("sky.vert", quality, "#define CLOUDS 1\n"), false);
    const u16 fs_sky = add_shader(cache, glsl_source("sky.frag", quality, "#define CLOUDS 0\n"), true);
    const u16 fs_clouds = add_shader(cache, glsl_source("sky.frag", quality, "#define CLOUDS 1\n"), true);
    const std::vector<std::string> cubes = {"t_sky_skydefs", "t_sky_skydefs2"};
    cache_technique_def sky = screen_technique("sky", vs_sky, fs_sky, blend_opaque, cubes);
    // The cloud layer is looked at along the dome squeezed twenty times, so
    // nearly all of it at a grazing angle: an anisotropic sampler would take
    // its most samples over the whole layer (a third of a frame's fill in a
    // software rasterizer), where the layer thins out anyway.
    cache_technique_def clouds =
        textured_technique("clouds", vs_dome, fs_clouds, {{"t_clouds", sampler_trilinear_wrap}});
    clouds.blend = blend_alpha;
    // Neither writes depth, and the clouds pass where the cleared far depth
    // is still there: far out, their squeezed depth rounds to 1 itself.
    sky.depth_stencil = ds_depth_less_nowrite;
    clouds.depth_stencil = ds_depth_lequal_nowrite;
    cache_technique_def reflected = sky;
    reflected.name = "skyrefl";
    reflected.depth_stencil = ds_depth_lequal_stenciled;
    reflected.stencil_ref = 1;
    cache.effects.push_back({"sky", {sky, reflected, clouds}});
    cache.effects.push_back({"occq", {colour_technique("normal", blend_red_only, ds_depth_less_nowrite, cull_none)}});
    cache_technique_def portal = colour_technique("normal", blend_alpha, ds_depth_lequal, cull_none);
    portal.shaders[0] = add_shader(cache, glsl_source("portal.vert", quality), false);
    portal.shaders[1] = add_shader(cache, glsl_source("portal.frag", quality), true);
    cache.effects.push_back({"portal", {portal}});
    add_effect_quads(cache, quality);
    add_bolt_effect(cache, quality);
    add_wallmark_effect(cache, quality);
    add_particle_effects(cache, quality);
    add_water_effects(cache, quality);
    add_deferred_effects(cache, quality);
    add_light_effects(cache, quality);
    add_gi_effects(cache, quality);
}

// Drops the shaders no effect uses and renumbers the techniques' indices:
// a cache compiles every shader it holds when it loads.
void drop_unused_shaders(shader_cache_def& cache)
{
    std::vector<int> renumbered(cache.shaders.size(), -1);
    for (const cache_effect_def& effect : cache.effects)
        for (const cache_technique_def& technique : effect.techniques)
            for (u16 index : technique.shaders)
                if (index < renumbered.size())
                    renumbered[index] = 0;
    std::vector<cache_shader_def> kept;
    for (size_t i = 0; i < cache.shaders.size(); ++i)
        if (renumbered[i] == 0) {
            renumbered[i] = int(kept.size());
            kept.push_back(std::move(cache.shaders[i]));
        }
    cache.shaders = std::move(kept);
    for (cache_effect_def& effect : cache.effects)
        for (cache_technique_def& technique : effect.techniques)
            for (u16& index : technique.shaders)
                if (index < renumbered.size())
                    index = u16(renumbered[index]);
}

bool is_name_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Whether `name` occurs in `text` as a whole identifier.
bool mentions(const std::string& text, const std::string& name)
{
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const bool starts = at == 0 || !is_name_char(text[at - 1]);
        const size_t end = at + name.size();
        if (starts && (end == text.size() || !is_name_char(text[end])))
            return true;
    }
    return false;
}

// The member names of one "layout(std140) uniform ... { ... };" block: the
// last identifier before each ';' or '['.
std::vector<std::string> block_members(const std::string& block)
{
    std::vector<std::string> members;
    const size_t open = block.find('{');
    size_t line_start = open + 1;
    for (size_t end = block.find(';', line_start); end != std::string::npos; end = block.find(';', line_start)) {
        std::string line = block.substr(line_start, end - line_start);
        line = line.substr(0, line.find('['));
        size_t last = line.size();
        while (last > 0 && !is_name_char(line[last - 1]))
            --last;
        size_t first = last;
        while (first > 0 && is_name_char(line[first - 1]))
            --first;
        if (first < last)
            members.push_back(line.substr(first, last - first));
        line_start = end + 1;
    }
    return members;
}

// The blocks of blocks.glsl that the body reads. Every block of a program is
// active (std140 keeps unused ones), and an active block is uploaded before
// each draw, so a shader declares only what it uses.
std::string blocks_used_by(const std::string& body)
{
    const std::string all = glsl_blocks();
    std::string used;
    const std::string opening = "layout(std140) uniform ";
    for (size_t at = all.find(opening); at != std::string::npos; at = all.find(opening, at + 1)) {
        const size_t end = all.find("};", at);
        if (end == std::string::npos)
            break;
        const std::string block = all.substr(at, end + 3 - at);
        for (const std::string& member : block_members(block))
            if (mentions(body, member)) {
                used += block;
                break;
            }
    }
    return used;
}

} // namespace

bytes shader_cache_file(const shader_cache_def& cache)
{
    bytes out;
    put_le16(out, u16(cache.shaders.size()));
    put_le16(out, u16(cache.samplers.size()));
    put_le16(out, u16(cache.cull_modes.size()));
    put_le16(out, u16(cache.blends.size()));
    put_le16(out, u16(cache.depth_stencils.size()));
    put_le16(out, u16(cache.effects.size()));
    for (const cache_shader_def& shader : cache.shaders)
        put_shader(out, shader);
    for (const cache_sampler_def& sampler : cache.samplers)
        put_sampler(out, sampler);
    out.insert(out.end(), cache.cull_modes.begin(), cache.cull_modes.end());
    for (const cache_blend_def& blend : cache.blends)
        put_blend(out, blend);
    for (const cache_depth_stencil_def& state : cache.depth_stencils)
        out.insert(out.end(), state.bytes, state.bytes + 16);
    for (const cache_effect_def& effect : cache.effects)
        put_effect(out, effect);
    return out;
}

std::string glsl_blocks()
{
    const char* text = find_text("blocks.glsl");
    return text ? text : "";
}

std::string glsl_source(const std::string& name, u32 quality, const std::string& defines)
{
    const char* body = find_text(name);
    if (!body)
        return {};
    return "#version 400 core\n#define QUALITY_LEVEL " + std::to_string(quality) + "\n" + defines +
           blocks_used_by(body) + body;
}

std::vector<std::string> light_effect_names()
{
    std::vector<std::string> names;
    for (u32 type = 1; type < 16; ++type)
        for (const light_variant& v : light_variants(type))
            names.push_back(light_effect_name(type, v));
    return names;
}

std::vector<std::string> combiner_names()
{
    const char* const modes[] = {"/pm_final=1", "/pm_final=1/nogi=1", "/pm_diffuse=1", "/pm_diffuse_ao=1",
                                 "/pm_accumulator=1", "/pm_acc_diffuse=1", "/pm_acc_gi=1", "/pm_acc_specular=1",
                                 "/pm_normals=1", "/pm_gloss=1", "/pm_material=1", "/pm_ao_full=1",
                                 "/pm_ao_static=1", "/pm_ao_ssao=1", "/pm_skin=1", "/pm_vels=1",
                                 "/pm_distort=1", "/pm_pps=1", "", "/pm_editor=1"};
    std::vector<std::string> names;
    for (const char* gas_mask : {"", "/use_gasmask=1"})
        for (const char* mode : modes)
            names.push_back(std::string("combine") + gas_mask + mode);
    return names;
}

shader_cache_def engine_shader_cache(u32 quality)
{
    shader_cache_def cache;
    cache.shaders = engine_shaders(quality);
    cache.samplers = engine_samplers();
    cache.cull_modes = {0, 1, 2};
    cache.blends = engine_blends();
    cache.depth_stencils = engine_depth_stencils();
    cache.effects = engine_effects();
    return cache;
}

shader_cache_def shader_cache_with(u32 quality, const std::vector<std::string>& effects)
{
    shader_cache_def cache = engine_shader_cache(quality);
    add_screen_effects(cache, quality);
    std::erase_if(cache.effects, [&](const cache_effect_def& effect) {
        return std::find(effects.begin(), effects.end(), effect.name) == effects.end();
    });
    drop_unused_shaders(cache);
    return cache;
}

bool write_demo_shaders(const std::filesystem::path& folder)
{
    for (u32 quality = 0; quality < 4; ++quality) {
        const std::string name = "shaders_" + std::to_string(quality) + ".ogl";
        std::vector<std::string> effects = {"_default", "video", "combine/pm_final=1/nogi=1",
                                        "combine/use_gasmask=1/pm_final=1/nogi=1", "bloom", "ssao", "zbuffer_maps",
                                        "sun_accum", "hq_screen", "occq", "portal", "sky", "font/tsize=512",
                                        "font/tsize=1024", "font/tsize=2048", "loadingscr", "ui",
                                        "ui_model", "ui_model/dirt2=1",
                                        "effects\\sun", "effects\\flare", "effects\\flare_fade", "effects\\lightning",
                                        "effects\\wallmark", "water", "water/use_sun=1",
                                        "particles", "particles_add",
                                        // Global illumination ("r_gi" 1): the combiners that use it and
                                        // the volumes' passes.
                                        "combine/pm_final=1", "combine/use_gasmask=1/pm_final=1",
                                        "gi_construct/variation=0", "gi_construct/variation=1",
                                        "gi_construct/variation=2", "gi_construct/variation=3", "gi_merge"};
        const std::vector<std::string> lights = light_effect_names();
        effects.insert(effects.end(), lights.begin(), lights.end());
        const std::vector<std::string> deferred = deferred_effect_names();
        effects.insert(effects.end(), deferred.begin(), deferred.end());
        // The frame capture's views of the geometry buffer and the light.
        for (const char* view : {"combine/pm_normals=1", "combine/pm_accumulator=1", "combine/pm_diffuse=1"})
            effects.push_back(view);
        if (!write_file(folder / name, shader_cache_file(shader_cache_with(quality, effects))))
            return false;
    }
    return true;
}

} // namespace vfx
