// One light into the accumulation target "$acc": the light volume marks
// the stencil where the scene lies inside it ("mask_cw", and "mask_ccw"
// when the near plane may cut it), then the volume is drawn again with the
// light's technique and constants, shading each marked pixel once.

#include <cmath>

#include "core/math/coloranim.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/front/crender.h"
#include "uRender/front/render_settings.h"
#include "uRender/gather/gather_context.h"
#include "uRender/lights/light_server.h"
#include "uRender/lights/rlight.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/cengine.h"

namespace urender {

// Share of a light's range at which its falloff ends: at 0.96, a range of 8 reaches 7.68.
float r_latt_factor = 0.96f;
float r_lambient = 1.0f;
float r_lshadowed = 1.0f;
s32 stats_overdraw = 1;

namespace {

// Scene-constant slots of the light shaders.
constexpr u32 c_ldynamic_pos = 33;
// A light writes either this slot or c_ldynamic_tric, as its tric flag decides.
constexpr u32 c_ldynamic_color = 34;
constexpr u32 c_ldynamic_params = 35;
constexpr u32 c_ldynamic_tric = 36;
constexpr u32 c_m_shadow = 37;
constexpr u32 c_m_lmap = 38;
constexpr u32 c_light_xform_inv = 39;
constexpr u32 c_eye_pos_lxfi = 40;

constexpr u32 declaration_xyz = 8;
constexpr u32 triangle_list = 4;
constexpr float atlas_size = 2048;

const str_shared t_mask_cw("mask_cw");
const str_shared t_mask_ccw("mask_ccw");
const str_shared t_accum("accum");
const str_shared t_accum_bf("accum_bf");
const str_shared t_overdraw("overdraw");
const str_shared t_overdraw_bf("overdraw_bf");

// The overdraw view of the accumulation.
constexpr u32 pm_accumulator_2 = 8;

constexpr u8 accumulation_variable_flags = uconsole::command::flag_enabled;
uconsole::cmd_float s_latt_factor("r_latt_factor", accumulation_variable_flags, &r_latt_factor, 0, 1);
uconsole::cmd_float s_lambient("r_lambient", accumulation_variable_flags, &r_lambient, 0, 3);
uconsole::cmd_float s_lshadowed("r_lshadowed", accumulation_variable_flags, &r_lshadowed, 0, 3);
// Kept for configurations that set it; nothing reads it.
uconsole::cmd_integer s_stats_overdraw("stats_overdraw", accumulation_variable_flags, &stats_overdraw, 0, 1);

// Scales the fourth component too, which matters where u_diffuse2s() later reads it as the
// specular factor.
_vector colour_scaled(const _vector& v, float k) { return {v.x * k, v.y * k, v.z * k, v.w * k}; }
_vector colour_times(const _vector& a, const _vector& b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }

// The colour animation's value now, or white without one.
_vector animation_value(const light_data& data)
{
    const coloranim* animation = data.color_anim;
    if (!animation)
        return {1, 1, 1, 1};
    // Time since this light's own start, so lights sharing one animation can run out of step.
    const u32 time = engine.timing().engine_time() - data.color_anim_start;
    const _vec4<float> a = coloranim_calculate(float(time), animation->length, animation->keys.begin(),
                                               animation->keys.end(), animation->smooth_type);
    return {a.x, a.y, a.z, a.w};
}

// Both mask() and accumulate() build their near-plane test from this, so the stencil passes and
// the technique are chosen from the same camera.
light_camera camera_of(const engine_camera& camera)
{
    return {{camera.position.x, camera.position.y, camera.position.z}, camera.fov, camera.aspect, r_near_plane};
}

// Restores the back-face state after a light, at replay.
void disable_back_faces() { backend_OGL.enable_culling(true); }

} // namespace

// The atlas rectangle of a light's shadow map inside its page: a one-texel
// border and a half-texel offset.
light_atlas_rect light_atlas_rect_of(const rlight& light)
{
    // A 512 texel map at the page's corner gives d = 510 / 2048 and left = 1.5 / 2048. The border
    // keeps lookups off the neighbouring maps.
    light_atlas_rect r;
    r.d = (float(light.smap_size) - 2) / atlas_size;
    r.left = (float(light.smap_x) + 1) / atlas_size + 0.5f / atlas_size;
    r.top = (float(light.smap_y) + 1) / atlas_size + 0.5f / atlas_size;
    return r;
}

// Clip coordinates of the light's camera to shadow-map (shadowed types) or
// projected-texture coordinates, with w kept.
_matrix light_texture_xform(const rlight& light)
{
    // Unshadowed types use the whole texture, shifted by the half texel alone.
    float d = 1, left = 0.5f / atlas_size, top = 0.5f / atlas_size;
    if (light_type_shadowed(light.data.type())) {
        const light_atlas_rect r = light_atlas_rect_of(light);
        d = r.d;
        left = r.left;
        top = r.top;
    }
    // Points are row vectors, so the last row is multiplied by w and the offsets survive the later
    // division. After it, x = -1 lands on left and x = 1 on left + d; y is negated, so y = 1 lands
    // on top.
    return {{0.5f * d, 0, 0, 0},
            {0, -0.5f * d, 0, 0},
            {0, 0, r_smap_depth_scale, 0},
            {0.5f * d + left, 0.5f * d + top, 0, 1}};
}

// Consumes the list: clearing it keeps this frame's light pointers from being drawn again by the
// next call.
void light_server::accumulate_us()
{
    for (rlight* light : m_unshadowed)
        accumulate(light);
    m_unshadowed.clear();
}

// Empties the caller's list as well, so the caller must fill it anew before another call.
void light_server::accumulate_sh(u_vector<rlight*>& lights)
{
    for (rlight* light : lights)
        accumulate(light);
    lights.clear();
}

// Draws one light in a fixed order: depth range and matrices, stencil marks, then the shading
// pass, which uses the same volume and transform as the marks. The reset comes before the shader
// test, so a light skipped for want of a shader is reset too. mask() fetches the shader again
// without a test and relies on the one here.
void light_server::accumulate(rlight* light)
{
    light->gather.reset();
    rshader* shader = static_cast<rshader*>(light->shader_get().get());
    if (!shader)
        return;
    const engine_camera& camera = rimpl.frame_camera();
    float zmin = 0, zmax = 1;
    light->calc_depth_range(camera.view_projection, zmin, zmax);
    backend_mt.set_depth_range(zmin, zmax);
    backend_mt.set_w(from_43T(light->xform));
    backend_mt.set_v(camera.view_matrix);
    backend_mt.set_p(camera.projection);
    mask(light);
    const bool inside = light->contact_nearplane(camera_of(camera));
    const bool overdraw = g_presentation_mode == pm_accumulator_2;
    // All four names are file-level constants, so the reference binds to one of them without a
    // copy and the address passed to set_shader() stays valid after this function returns.
    const str_shared& technique =
        overdraw ? (inside ? t_overdraw_bf : t_overdraw) : (inside ? t_accum_bf : t_accum);
    backend_mt.set_shader(shader, &technique);
    shaderparams(light, false);
    draw_volume(light);
    // Ends the light's own depth range so that later draws do not inherit it.
    backend_mt.enable_depth_range(false);
    // Queued as a call, not made directly, so that it takes effect in order with the recorded
    // draws.
    backend_mt.call(backend_layer::call_delegate(&disable_back_faces));
}

void light_server::mask(rlight* light)
{
    rshader* shader = static_cast<rshader*>(light->shader_get().get());
    backend_mt.set_shader(shader, &t_mask_cw);
    draw_volume(light);
    if (!light->contact_nearplane(camera_of(rimpl.frame_camera())))
        return;
    backend_mt.set_shader(shader, &t_mask_ccw);
    draw_volume(light);
}

// Fills the constants for one light from its record, the camera and its shadow-map place. The
// forward flag alters only the specular factor of a single-colour light.
void light_server::shaderparams(rlight* light, bool forward)
{
    const light_data& data = light->data;
    const u32 type = data.type();
    const _matrix& view = rimpl.frame_camera().view_matrix;
    const float reach = data.range * r_latt_factor;
    // Relies on the order of light_type: 10 to 13 are exactly the elliptic and directional types.
    if (type >= light_elliptic_normal && type <= light_directional_shadowed) {
        // Enlarging the box coordinates by 1 / 0.96 makes a point at 96 percent of the box's
        // extent read as its edge, matching the shortened reach below.
        const float s = 1 / r_latt_factor;
        const _matrix box = inverse(mul(from_43T(light->xform), view));
        const _matrix m = mul(box, {{s, 0, 0, 0}, {0, s, 0, 0}, {0, 0, s, 0}, {0, 0, 0, 1}});
        backend_mt.cvar_set_matrix(c_light_xform_inv, m);
        backend_mt.cvar_set_vector(c_eye_pos_lxfi, {m.c.x, m.c.y, m.c.z, data.range});
    }
    const _vector at = transform_point(_vector{data.position.x, data.position.y, data.position.z, 1}, view);
    // The fourth component turns a squared distance into a falloff ratio without a root: for a
    // reach of 7.68 it is about 0.017, and the product is 1 at 7.68.
    backend_mt.cvar_set_vector(c_ldynamic_pos, {at.x, at.y, at.z, 1 / (reach * reach)});

    // The level of detail add_light computed for this frame.
    const float k = light_type_shadowed(type) ? light->lod.load(std::memory_order_relaxed) * r_lshadowed : r_lambient;
    const bool alpha_specular = data.flags & light_flags::alpha_specular;
    if (data.flags & light_flags::tric) {
        const _vector a = colour_scaled(animation_value(data), k);
        _vector colours[3] = {colour_times(data.color, a),
                              colour_times({data.color_middle.x, data.color_middle.y, data.color_middle.z, 1}, a),
                              colour_times({data.color_back.x, data.color_back.y, data.color_back.z, 1}, a)};
        // By reference, so the array is changed in place. The specular factor is taken after
        // desaturation here, while the single colour below takes it before.
        for (_vector& c : colours) {
            desaturate(c);
            c.w = u_diffuse2s(c, alpha_specular);
        }
        backend_mt.cvar_set_array(c_ldynamic_tric, colours, 3);
    } else {
        _vector c = colour_scaled(light->final_color(), k);
        // Forward multiplies by the colour's fourth component whatever the flag says; otherwise
        // only alpha_specular does. It must precede desaturate(), which with r_lsrgb also raises
        // this factor to the power 2.2.
        c.w = forward ? u_diffuse2s(c, false) * c.w : u_diffuse2s(c, alpha_specular);
        desaturate(c);
        backend_mt.cvar_set_vector(c_ldynamic_color, c);
    }
    // A byte, 0 to 255, passed as a whole number: the default flags give 32.
    const float scurve = float((data.flags & light_flags::scurve_mask) >> light_flags::scurve_shift);
    backend_mt.cvar_set_vector(c_ldynamic_params, {scurve, scurve, scurve, scurve});

    // Read left to right: view space to world, world to the light's clip space, clip space to
    // texture coordinates.
    backend_mt.cvar_set_matrix(c_m_shadow, mul(mul(inverse(view), light->view_proj), light_texture_xform(*light)));
    const light_atlas_rect r = light_atlas_rect_of(*light);
    // Scale and offset that undo the atlas rectangle: a coordinate equal to left becomes 0 and
    // left + d becomes 1.
    backend_mt.cvar_set_vector(c_m_lmap, {1 / r.d, 1 / r.d, -r.left / r.d, -r.top / r.d});
}

bool light_server::volume_buffers()
{
    // Slot 0 stands for the whole set, which is built on first use and then kept.
    if (m_volume_vb[0])
        return true;
    // Until the backend is up nothing is created, the draw is skipped, and a later call tries
    // again.
    if (!backend_OGL.is_initialized())
        return false;
    for (u32 kind = 0; kind < 5; ++kind) {
        const light_volume& volume = light_volume_of(light_volume_kind(kind));
        const u32 vertex_bytes = volume.vertex_count * sizeof(_vec3<float>);
        // Three 16-bit indices per triangle, so 12 triangles take 72 bytes.
        const u32 index_bytes = volume.triangle_count * 3 * sizeof(u16);
        m_volume_vb[kind] = backend_OGL.mvb_create(vertex_bytes);
        m_volume_ib[kind] = backend_OGL.mib_create(index_bytes);
        // A failed kind is passed over and the others are still built; draw_volume() tests its own
        // pair before drawing.
        if (!m_volume_vb[kind] || !m_volume_ib[kind])
            continue;
        m_volume_vb[kind]->s_upload(volume.vertices, 0, vertex_bytes);
        m_volume_ib[kind]->s_upload(volume.indices, 0, index_bytes);
    }
    return true;
}

void light_server::draw_volume(const rlight* light)
{
    light_volume_kind kind;
    // The order matters: the first call sets kind, which has no value before it, and a type
    // without a volume returns before any buffers are made.
    if (!light_volume_of_type(light->data.type(), kind) || !volume_buffers())
        return;
    const u32 k = u32(kind);
    if (!m_volume_vb[k] || !m_volume_ib[k])
        return;
    const light_volume& volume = light_volume_of(kind);
    backend_mt.st_geometry(declaration_xyz, m_volume_vb[k].get(), m_volume_ib[k].get());
    backend_mt.dp_indexed(triangle_list, 0, volume.vertex_count, 0, volume.triangle_count);
}

} // namespace urender
