// The combiner server: construction, the combiner's variants and cache, the
// random textures, the sampling mode and the motion-blur constants.

#include "uRender/targets/crt_server.h"

#include <SDL2/SDL_timer.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/log/log.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/shaders/shader_manager.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/backend/textures/texture_server.h"
#include "uRender/front/crender.h"
#include "uRender/front/render_settings.h"
#include "uRender/front/shader.h"
#include "uRender/lights/light_server.h"
#include "vEdiroz/console/variables.h"

namespace urender {

namespace {

constexpr u32 size_2048 = 64;

constexpr u32 constant_mblur_current = 23;
constexpr u32 constant_mblur_previous = 24;
constexpr u32 constant_mblur_blur = 25;

const char* const combiner_textures =
    "/t_gm_base=$hud_gasmask/t_gm_dist=$hud_gasmask_dist/t_image_nomsaa_srcdof=$tmp0/"
    "t_image__nomsaa_dstdof=$nrm/t_ssao=$ssao/t_bloom=$blm1/t_bloom_n=$blm2/t_bloom_b=$blm3/t_dudv=$nrm/"
    "t_grade=$grd/t_zbuffer4x=$zbuffer4x/t_rgbnoise=noise/t_lensdirt=fx\\fx_lensdirt/t_fxaa_image=$clr/"
    "t_smap=$smd/t_shr=$gi_ra/t_shg=$gi_ga/t_shb=$gi_ba";
const char* const bloom_textures =
    "t_image__msaa_srcdof=$pos_rsld/t_image_nomsaa_srcdof=$tmp0/t_fx=$blm1/t_fy=$blm2/t_fb=$blm3/t_fx1=$blmt/"
    "t_fb2=$bx2/t_fb2t=$bx2t/t_fb4=$bx4/t_fb4t=$bx4t/t_fb8=$bx8/t_fb8t=$bx8t/t_fb16=$bx16/t_fb16t=$bx16t";
const char* const ssao_textures = "/t_zbuffer4x=$zbuffer4x/t_mc=$aovec";

// The defines each presentation mode adds to the combiner's name (mode 0
// is decided apart: it depends on global illumination).
const char* const mode_defines[] = {
    "/pm_final=1/nogi=1", "/pm_final=1/nogi=1", "/pm_diffuse=1",     "/pm_diffuse_ao=1", "/pm_accumulator=1",
    "/pm_acc_diffuse=1",  "/pm_acc_gi=1",       "/pm_acc_specular=1", "/pm_accumulator=1", "/pm_normals=1",
    "/pm_gloss=1",        "/pm_material=1",     "/pm_ao_full=1",     "/pm_ao_static=1",  "/pm_ao_ssao=1",
    "/pm_skin=1",         "/pm_vels=1",         "/pm_distort=1",     "/pm_pps=1",        "",
    "/pm_editor=1",
};

// One draw of the shared generator's recurrence from a private state.
u32 private_draw(u32& state)
{
    // The caller's own state leaves the shared generator's sequence untouched. The result is bits
    // 16 to 30 of the state, 0 to 32767, which signed_unit() maps onto -1 to 1 with both ends
    // included.
    state = urandom::simple::step(state);
    return (state >> 16) & 0x7FFF;
}

float signed_unit(u32& state) { return 2.0f * float(private_draw(state)) / 32767.0f - 1.0f; }

// 1 / sqrt(x), refined by one Newton step.
float refined_rsqrt(float x)
{
    const float r = 1.0f / std::sqrt(x);
    return r * (1.5f - 0.5f * x * r * r);
}

u32 signed_byte(float v)
{
    // The conversion cuts toward zero, so 0.5 gives 63 and 1.0 gives 127; -128 is never produced.
    // The cast through u8 turns -127 into 0x81 with clear upper bits, so that combining the
    // shifted bytes does not overwrite the neighbouring ones.
    s32 b = s32(v * 127.5f);
    b = b < -127 ? -127 : b > 127 ? 127 : b;
    return u32(u8(s8(b)));
}

} // namespace

// Global illumination: the combiner's sun-lit final variant needs it.
s32 r_gi = 0;
uconsole::cmd_integer s_gi("r_gi", uconsole::command::flag_enabled | uconsole::command::flag_lower_case, &r_gi,
                           0, 1);

void combiner_name(char (&out)[combiner_name_size], s32 presentation_mode, bool gas_mask, bool gi)
{
    constexpr s32 modes = s32(sizeof(mode_defines) / sizeof(mode_defines[0]));
    // A mode outside the table adds no define. Mode 2 with the mask gives
    // "combine/use_gasmask=1/pm_diffuse=1", and mode 0 with gi gives "combine/pm_final=1". The
    // text is both the shader's name and the cache key, so each choice that changes the shader
    // must show in it.
    const char* defines = presentation_mode >= 0 && presentation_mode < modes ? mode_defines[presentation_mode] : "";
    if (presentation_mode == 0 && gi)
        defines = "/pm_final=1";
    std::snprintf(out, sizeof(out), "combine%s%s", gas_mask ? "/use_gasmask=1" : "", defines);
}

void fill_random_volume(urandom::simple& generator, u32* texels)
{
    constexpr u32 count = crt_server::rnd3_side * crt_server::rnd3_side * crt_server::rnd3_side;
    for (u32 i = 0; i < count; ++i) {
        // Separate variables fix the order of the four draws; inside one expression the order of
        // the calls would be unspecified. The generator moves on by four draws per texel.
        const u32 a = generator.draw() & 0xFF, b = generator.draw() & 0xFF;
        const u32 c = generator.draw() & 0xFF, d = generator.draw() & 0xFF;
        texels[i] = a << 16 | b << 8 | c | d << 24;
    }
}

// The z of each vector is |trunc(1 - 2s)|: 0 for every s strictly between
// 0 and 1, so the vectors lie in the xy plane, uniform in angle.
void fill_ao_vectors(u32* texels)
{
    u32 state = 1;
    for (u32 i = 0; i < crt_server::aovec_side * crt_server::aovec_side; ++i) {
        float a = 0, b = 0, s = 0;
        // Draws again until the point lies in the unit disc. This makes the angle uniform and
        // keeps 1 - s from going negative under the square root.
        do {
            a = signed_unit(state);
            b = signed_unit(state);
            s = a * a + b * b;
        } while (s > 1.0f);
        const float root = std::sqrt(1.0f - s);
        // For a = 0.6 and b = 0, s is 0.36 and root 0.8, so x = 0.96 and z = |trunc(0.28)| = 0.
        // Scaling to unit length makes x = 1, stored as 127.
        const float x = 2.0f * a * root, y = 2.0f * b * root, z = std::fabs(std::trunc(1.0f - 2.0f * s));
        const float length_squared = x * x + y * y + z * z;
        const float scale = length_squared > 0 ? refined_rsqrt(length_squared) : 0.0f;
        texels[i] = signed_byte(x * scale) << 16 | signed_byte(y * scale) << 8 | signed_byte(z * scale);
    }
}

rshader_ref screen_shader(const char* name, const char* textures)
{
    return gres_shader()->create_shader(name, textures, nullptr, new_variation, "unknown");
}

rtexture_ref screen_target(const char* name, u32 format, u32 size_code)
{
    rtexture_ref texture = gres_texture()->create_texture(name);
    // A texture that already has a render target under this name is taken as it is, with its own
    // size and format.
    if (!texture->render_target())
        texture->allocate_rt(format, size_code, 1, 1);
    return texture;
}

// ---- construction --------------------------------------------------------------

crt_server::crt_server()
{
    m_occq = screen_shader("occq", "null");
    m_smd = screen_target("$smd", format_depth_stencil, size_2048);
    m_rsmf = screen_target("$rsmf", format_rgba8, size_2048);
    m_rsmn = screen_target("$rsmn", format_rgba8_snorm, size_2048);
    create_random_textures();
    m_bloom = screen_shader("bloom", bloom_textures);
    const u64 start = SDL_GetPerformanceCounter();
    recompile_combiner_prefetch();
    const double seconds = double(SDL_GetPerformanceCounter() - start) / double(SDL_GetPerformanceFrequency());
    rlog("* [shader] combiners compiled in %f sec", seconds);
}

void crt_server::create_random_textures()
{
    constexpr u32 volume = rnd3_side * rnd3_side * rnd3_side;
    // One buffer serves both fills, so aovec_side squared must not exceed rnd3_side cubed. The
    // second fill overwrites the first, so it has to come after the volume's allocate().
    u32* texels = new u32[volume];
    fill_random_volume(urandom::primary, texels);
    m_rnd3 = gres_texture()->create_texture("$rnd3");
    if (!m_rnd3->device_texture())
        m_rnd3->allocate(format_rgba8_snorm, rnd3_side, rnd3_side, rnd3_side, texels);
    fill_ao_vectors(texels);
    m_aovec = gres_texture()->create_texture("$aovec");
    if (!m_aovec->device_texture())
        m_aovec->allocate(format_rgba8_snorm, aovec_side, aovec_side, 1, texels);
    delete[] texels;
}

// The members go in the reverse order of their declaration.
crt_server::~crt_server() = default;

rshader* crt_server::sun_accum()
{
    // Created on first use. m_sun_accum keeps the reference, so the caller gets a plain pointer
    // that it does not own.
    if (!m_sun_accum)
        m_sun_accum = screen_shader("sun_accum", "/t_clouds=$clouds");
    return m_sun_accum.get();
}

// ---- the combiner ----------------------------------------------------------------

void crt_server::recompile_combiner(bool)
{
    recompile_combiner_internal(false, rimpl.frame_camera().gasmask_smoothed > 0, false);
}

void crt_server::recompile_combiner_internal(bool, bool gas_mask, bool)
{
    if (r_gi != 0)
        m_gi.initialize();
    // The lights can be null, so they are checked before need_sun(). r_gi alone is not enough:
    // without a sun the mode 0 name keeps its nogi define.
    const bool gi = r_gi != 0 && rimpl.lights() && rimpl.lights()->need_sun();
    char name[combiner_name_size];
    combiner_name(name, g_presentation_mode, gas_mask, gi);
    if (m_combiner_name.c_str()[0] != 0 && std::strcmp(m_combiner_name.c_str(), name) == 0)
        return;
    const str_shared key(name);
    for (const combiner_entry& entry : m_cache)
        if (entry.name == key) {
            m_combiner = entry.shader;
            m_combiner_name = key;
            return;
        }
    m_combiner = screen_shader(name, combiner_textures);
    m_combiner_name = key;
    // If the entry cannot be stored, the new combiner is still the current one. It is only missing
    // from the cache, so a later return to it goes through screen_shader() again.
    if (!m_cache.push_back({key, m_combiner}))
        rlog("! [shader] no memory for the combiner '%s'", name);
}

void crt_server::recompile_combiner_prefetch()
{
    // The internal call reads the global mode, so it is set to 0 for the prefetch and put back
    // afterwards. This leaves the mode 0 combiner without the mask in the cache and as the current
    // one.
    const server::presentation_mode saved = g_presentation_mode;
    g_presentation_mode = 0;
    rlog("*** recompile_combiner_prefetch:before");
    recompile_combiner_internal(false, false, false);
    if (!m_ssao)
        m_ssao = screen_shader("ssao", ssao_textures);
    g_presentation_mode = saved;
    rlog("*** recompile_combiner_prefetch:after");
}

// ---- recorded state ----------------------------------------------------------------

void crt_server::u_tsample_mode(bool on, float bias)
{
    // Off gives 1; on gives 16 when af_level is not 0, else 4. r_tf_mipbias is added in all three
    // cases.
    const s32 mode = !on ? 1 : rimpl.options().af_level != 0 ? 16 : 4;
    backend_mt.set_filtering(mode, bias + r_tf_mipbias);
}

void crt_server::u_setup_mblur()
{
    const engine_camera& camera = rimpl.frame_camera();
    backend_mt.cvar_set_matrix(constant_mblur_current, camera.projection);
    // Goes from the current view space to the world and on to the previous frame's clip space. The
    // projection set before it starts from the same view space, so one view-space position can be
    // placed in both frames.
    backend_mt.cvar_set_matrix(constant_mblur_previous,
                               mul(inverse(camera.view_matrix), rimpl.previous_camera().view_projection));
    const float h = rimpl.options().blur_level != 0 ? 0.5f : 0.0f;
    backend_mt.cvar_set_vector(constant_mblur_blur, {h, -h, 0, 0});
}

} // namespace urender
