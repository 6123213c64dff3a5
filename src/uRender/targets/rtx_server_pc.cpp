// The render-target server: the targets, their bindings around each pass,
// the ambient-occlusion pass and the end of the frame's image.

#include "uRender/targets/rtx_server_pc.h"

#include <cmath>
#include <cstdlib>

#include "core/log/log.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/backend/textures/texture_server.h"
#include "uRender/front/crender.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/window/window.h"

namespace urender {

namespace {

constexpr u32 constant_rtdim = 14;
constexpr u32 constant_m_screen = 13;

// The render size: the window's back buffer.
void current_render_size(u32& width, u32& height)
{
    width = engine.window().back_buffer_width();
    height = engine.window().back_buffer_height();
}

// output stores its arguments as the window's back-buffer size, so the first call puts the plain
// window size there before update_supersampling runs. The second call then reads the back-buffer
// size afresh, and that becomes the render size.
void output_window_then_render()
{
    cwindow& window = engine.window();
    output(window.width(), window.height());
    window.update_supersampling();
    output(window.back_buffer_width(), window.back_buffer_height());
}

} // namespace

// Indexed by the target enum, so the order here must follow the enum exactly; a name moved on its
// own would give a target the wrong texture.
const char* const rtx_server_pc::target_names[target_count] = {
    "$pos",  "$nrm",  "$clr",  "$acc",  "$tmp0",      "$ssao",      "$blm1",     "$blm2",
    "$blm3", "$blmt", "$bx2",  "$bx2t", "$bx4",       "$bx4t",      "$bx8",      "$bx8t",
    "$bx16", "$bx16t", "$hq_frame0", "$hq_frame1", "$hq_proxy", "$zbuffer4x", "$zbuffer16x",
};

void output(u32 width, u32 height)
{
    // The size is kept in the window, the engine and the draw context, and all three must agree
    // with the viewport. Code that changes the size goes through here.
    engine.window().set_back_buffer_size(width, height);
    engine.render_width = width;
    engine.render_height = height;
    draw_context.screen_width = width;
    draw_context.screen_height = height;
    backend_mt.set_viewport(0, 0, s32(width), s32(height), 0.0f, 1.0f);
    // A zero side counts as 1 so that the divisions stay finite. At 1920 x 1080 the first two
    // components are 1/1920 and 1/1080, the step of one pixel in texture coordinates.
    const float w = float(width ? width : 1), h = float(height ? height : 1);
    const float offset_x = backend_mt.pixel_offset(), offset_y = backend_mt.pixel_offset();
    backend_mt.cvar_set_vector(constant_rtdim, {1.0f / w, 1.0f / h, offset_x / w, offset_y / h});
}

rtx_server_pc::~rtx_server_pc()
{
    std::free(zbuffer16x_cpu);
    m_zbuffer_maps.reset();
    m_hq_screen.reset();
    m_main_depth.reset();
    for (u32 i = target_count; i-- > 0;)
        m_targets[i].reset();
}

void rtx_server_pc::create(target which, u32 format, u32 size_code)
{
    m_targets[which] = screen_target(target_names[which], format, size_code);
}

void rtx_server_pc::_construct()
{
    // The render size comes first, because the size codes below and size_zbuffer16x are worked out
    // from it.
    current_render_size(engine.render_width, engine.render_height);
    m_main_depth = gres_texture()->create_texture("$base_dsv");
    create(pos, format_r32f, 1);
    create(nrm, format_rgba8_snorm, 1);
    create(clr, format_rgba8, 1);
    create(tmp0, format_rgba16f, 1);
    for (target hq : {hq_frame0, hq_frame1, hq_proxy})
        create(hq, format_rgba16f, 1);
    m_hq_screen = screen_shader("hq_screen", "/t_hq_frame0=$hq_frame0/t_hq_frame1=$hq_frame1/t_hq_source=$hq_proxy");
    create(acc, format_rgba16f, 1);
    create(ssao, format_rgba8, 1);
    for (target bloom : {blm1, blm2, blm3, blmt})
        create(bloom, format_rgba16f, 2);
    const u32 chain_codes[] = {4, 8, 16, 32};
    for (u32 i = 0; i < 4; ++i) {
        // Relies on the enum listing each chain level directly before its "t" partner: i = 1 makes
        // bx4 and bx4t, both with code 8.
        create(target(bx2 + 2 * i), format_rgba16f, chain_codes[i]);
        create(target(bx2t + 2 * i), format_rgba16f, chain_codes[i]);
    }
    size_zbuffer16x();
    create(zbuffer4x, format_r32f, 2);
    create(zbuffer16x, format_readback_r32f, 8);
    m_zbuffer_maps = screen_shader("zbuffer_maps", "/t_zbuffer4x=$zbuffer4x");
}

void rtx_server_pc::size_zbuffer16x()
{
    // Must match size code 8 of "$zbuffer16x", a sixteenth of each side, rounded down: 1920 x 1080
    // gives 120 x 67. The pitch counts floats, not bytes, and rows have no padding.
    zbuffer16x_width = engine.render_width >> 4;
    zbuffer16x_height = engine.render_height >> 4;
    zbuffer16x_pitch = zbuffer16x_width;
    // The new array holds no image yet, so both marks start over; otherwise a reader would take
    // uninitialised memory for depth.
    zbuffer16x_readbacks = 0;
    zbuffer16x_filled = false;
    std::free(zbuffer16x_cpu);
    const size_t bytes = size_t(zbuffer16x_width) * zbuffer16x_height * sizeof(float);
    // An empty size still gets one float, since malloc(0) may return null.
    zbuffer16x_cpu = static_cast<float*>(std::malloc(bytes ? bytes : sizeof(float)));
}

void rtx_server_pc::_reset_begin()
{
    std::free(zbuffer16x_cpu);
    // Cleared so that the free in size_zbuffer16x or in the destructor does nothing if it comes
    // next.
    zbuffer16x_cpu = nullptr;
    if (m_targets[nrm] && m_targets[nrm]->description()->format() != format_rgba8_snorm)
        m_targets[nrm].reset();
}

void rtx_server_pc::_reset_end()
{
    if (!m_targets[nrm])
        create(nrm, format_rgba8_snorm, 1);
    current_render_size(engine.render_width, engine.render_height);
    size_zbuffer16x();
}

// ---- recording -----------------------------------------------------------------

void rtx_server_pc::bind(target c0, target c1, target c2, bool with_depth)
{
    // target_count stands for "no target". It is tested before the array is indexed, as it lies
    // one past the end, and gives a null slot just like a target that could not be made.
    auto slot = [this](target which) -> ogl_tex* {
        return which < target_count && m_targets[which] ? m_targets[which]->render_target() : nullptr;
    };
    backend_mt.set_rtargets(slot(c0), slot(c1), slot(c2), with_depth ? m_main_depth->device_texture() : nullptr);
}

void rtx_server_pc::quad(rshader* shader, const str_shared& technique_name)
{
    // The recorder gets the address of the name, not a copy made here. The names passed in this
    // file are namespace-scope constants, which outlive the recorded stream.
    backend_mt.set_shader(shader, &technique_name);
    backend_mt.draw_squad(0);
}

namespace {
const str_shared unpack_depth("unpack_depth");
const str_shared downsample_zbuffer("downsample_zbuffer");
const str_shared downsample_zbuffer2("downsample_zbuffer2");
const str_shared nssao("nssao");
const str_shared resolve_fxaa("resolve_fxaa");
const str_shared resolve_ssaa("resolve_ssaa");
const _vector transparent = {0, 0, 0, 0};
} // namespace

void rtx_server_pc::zpass_begin()
{
    output_window_then_render();
    bind(clr, target_count, target_count, true);
    backend_mt.clear_depth_stencil(1.0f, 0);
}

void rtx_server_pc::gbuffer_begin() { bind(clr, nrm, target_count, true); }

// The order matters: the shader samples "$zbuffer4x", so that target must be filled before the
// second reduction. The three quads run without a depth target, and the last bind brings the main
// depth back for the drawing that follows.
void rtx_server_pc::gbuffer_wm_begin()
{
    bind_one(pos);
    quad(m_zbuffer_maps.get(), unpack_depth);
    bind_one(zbuffer4x);
    quad(m_zbuffer_maps.get(), downsample_zbuffer);
    bind_one(zbuffer16x);
    quad(m_zbuffer_maps.get(), downsample_zbuffer2);
    ogl_tex* readback = m_targets[zbuffer16x] ? m_targets[zbuffer16x]->render_target() : nullptr;
    backend_mt.copy_resource(readback, readback);
    // Counted only when the target exists, so that nobody waits for an image that was never
    // queued.
    if (readback)
        ++zbuffer16x_readbacks;
    bind(clr, target_count, target_count, true);
}

void rtx_server_pc::gbuffer_wm_dynamic() { bind(clr, nrm, target_count, true); }

void rtx_server_pc::gbuffer_end() { backend_mt.kickoff(false); }

// The index is ignored: every shadow map is drawn into the same depth target and wipes the one
// before. A map must therefore be used before the next call.
void rtx_server_pc::smap_begin(u32)
{
    ogl_tex* depth = m_crt.smd() ? m_crt.smd()->render_target() : nullptr;
    backend_mt.set_rtargets(nullptr, nullptr, nullptr, depth);
    backend_mt.clear_depth_stencil(1.0f, 0);
}

void rtx_server_pc::accum_begin()
{
    bind(acc, target_count, target_count, true);
    // Lights add up in "$acc", so only the first call of a frame may clear it. In frame 57 the
    // first light stamps 57 and clears; the second finds 57 and keeps the first one's result.
    if (m_crt.frame_stamp == engine.frame())
        return;
    m_crt.frame_stamp = engine.frame();
    backend_mt.clear_color(transparent);
}

void rtx_server_pc::combine_begin() { bind_one(tmp0); }

// Same colour target as combine_begin and no clear, so drawing goes on top of the combined image,
// now with the main depth bound.
void rtx_server_pc::combine_fwd() { bind(tmp0, target_count, target_count, true); }

void rtx_server_pc::bloom_gather_begin() { bind(blm1, blm2, blm3, false); }

// Reuses "$nrm" and clears it, so the normals are lost from here on; passes that read them must
// come earlier in the frame.
void rtx_server_pc::distort_begin()
{
    bind(nrm, target_count, target_count, true);
    backend_mt.clear_color(transparent);
}

void rtx_server_pc::post_begin()
{
    output_window_then_render();
    // What is drawn next lands in "$ssao" and replaces the occlusion, which must have been used by
    // then.
    bind_one(ssao);
}

void rtx_server_pc::post_end()
{
    const float scale = engine.window().supersampling_scale();
    // At a scale of 1 the render size is the window size, so the result can go straight to the
    // back buffer (four null slots) without the detour through "$clr".
    if (std::fabs(scale - 1.0f) < 0.00001f) {
        backend_mt.set_rtargets(nullptr, nullptr, nullptr, nullptr);
        quad(m_crt.combiner(), resolve_fxaa);
        return;
    }
    bind_one(clr);
    quad(m_crt.combiner(), resolve_fxaa);
    // The viewport must cover the window, not the larger or smaller render size, before the last
    // quad. The window size then stays current until output_window_then_render sets the render
    // size again.
    output(engine.window().width(), engine.window().height());
    backend_mt.set_rtargets(nullptr, nullptr, nullptr, nullptr);
    quad(m_crt.combiner(), resolve_ssaa);
}

void rtx_server_pc::lmblur_begin() { bind(acc, target_count, target_count, true); }

void rtx_server_pc::flares_begin()
{
    bind_one(blm3);
    // Saved before output overwrites it: 1920 x 1080 becomes 480 x 270 until flares_end. The pair
    // must not nest, as a second begin would save the already reduced size.
    m_flares_saved[0] = engine.render_width;
    m_flares_saved[1] = engine.render_height;
    output(m_flares_saved[0] >> 2, m_flares_saved[1] >> 2);
}

void rtx_server_pc::flares_end() { output(m_flares_saved[0], m_flares_saved[1]); }

// M maps screen texture coordinates through the inverse projection into
// view space with z negated: T * inverse(P) * F.
void rtx_server_pc::render_ssao()
{
    if (rimpl.options().quality_level < 2)
        return;
    bind_one(ssao);
    // Row vectors: x = 2u - 1 and y = 1 - 2v, so texture corner (0, 0) becomes clip (-1, 1) and
    // the centre (0.5, 0.5) becomes (0, 0). Depth passes unchanged.
    const _matrix to_clip = {{2, 0, 0, 0}, {0, -2, 0, 0}, {0, 0, 1, 0}, {-1, 1, 0, 1}};
    const _matrix flip_z = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}};
    backend_mt.cvar_set_matrix(constant_m_screen, mul(mul(to_clip, inverse(backend_mt.p())), flip_z));
    quad(m_crt.ssao(), nssao);
}

} // namespace urender
