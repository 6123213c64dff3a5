// The lightning strokes' drawing.

#include "uRender/effects/lightning.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "core/math/constants.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/front/crender.h"
#include "uRender/front/env_effects.h"
#include "uRender/front/render_settings.h"
#include "uRender/models/model_base.h"
#include "uRender/models/model_std.h"
#include "vEdiroz/engine/cengine.h"

namespace urender {

namespace {

// The scene constant the bolt's shader reads the stroke's colour and phase
// from (entity_instance).
constexpr u32 bolt_colour_constant = 15;

// Draws the lightning strokes under the effect's lock. render hands them first to draw_bolts,
// which sets one shader for all the meshes, then to draw_glows, which streams two camera-facing
// quads per stroke. Both ask tbolt_model whether a stroke can be drawn, so one without a bolt has
// no glows either. World transform and projection are shared back-end state: each pass sets its
// own transforms, and render puts the camera's projection back at the end.
_vector offset(const _vector& c, const _vector& a, float s, const _vector& b, float t)
{
    return {c.x + a.x * s + b.x * t, c.y + a.y * s + b.y * t, c.z + a.z * s + b.z * t, 1};
}

_vector axis(const _vector& v, float s) { return {v.x * s, v.y * s, v.z * s, 0}; }

// Red, green and blue times the opacity; alpha always full.
u32 glow_colour(const _vec4<float>& colour, float opacity)
{
    // The opacity is worked into the colour because alpha stays 255; the colour's own w plays no
    // part here.
    return 0xFF000000u | colour_byte(colour.x * opacity) << 16 | colour_byte(colour.y * opacity) << 8 |
           colour_byte(colour.z * opacity);
}

// Technique 0 with its texture set, asked for at the effects' streaming
// value (20).
void set_effect_with_textures(rshader* shader) { backend_mt.set_shader(shader, nullptr); }

// The bolts: one effect set-up, then each stroke's colour, transform and
// mesh.
void draw_bolts(const u_vector<lightning>& strokes)
{
    model_std* first = nullptr;
    // The first stroke with a bolt lends its shader to all of them, so the bolts are expected to
    // share one. If none has a bolt, no state is touched.
    for (const lightning& stroke : strokes)
        if ((first = tbolt_model(stroke.model.get())) != nullptr)
            break;
    if (!first)
        return;
    set_effect_with_textures(static_cast<rshader*>(first->shader().get()));
    for (const lightning& stroke : strokes) {
        const model_std* bolt = tbolt_model(stroke.model.get());
        if (!bolt)
            continue;
        const _vec4<float>& c = stroke.color;
        // Set before the mesh is drawn, as the shader reads it per stroke. Scaling by w frees the
        // fourth slot for the phase: (1, 0.5, 0, 0.5) is sent as (0.5, 0.25, 0, phase).
        backend_mt.cvar_set_vector(bolt_colour_constant, {c.x * c.w, c.y * c.w, c.z * c.w, stroke.phase});
        backend_mt.set_w(stroke.xform);
        bolt->draw_setup_streams(0);
        bolt->draw(0);
    }
}

// The glows: "effects\flare_fade" while the stroke's owner lives, else
// "effects\flare".
void draw_glows(const cenv_effect_lightning& effect, const u_vector<lightning>& strokes, const engine_camera& camera)
{
    for (const lightning& stroke : strokes) {
        if (!tbolt_model(stroke.model.get()))
            continue;
        effect_vertex quads[8];
        lightning_glow_quads(stroke, effect.params(), camera.right, camera.up, quads);
        u32 first = 0;
        void* target = backend_mt.vs_lock(8, sizeof(effect_vertex), first);
        // A failed lock ends the glows of all remaining strokes, not just this one's.
        if (!target)
            return;
        std::memcpy(target, quads, sizeof(quads));
        backend_mt.vs_unlock(8, sizeof(effect_vertex));
        // The quads are already in world space, while the bolts left the last stroke's transform
        // set.
        backend_mt.set_w(m4f_identity);
        backend_mt.st_geometry(declaration_effect_xyzct, backend_mt.vs_buffer(), backend_mt.r_quad_ib());
        const bool fade = !stroke.owner.expired();
        set_effect_with_textures(static_cast<rshader*>(effect.glow_shader(true, fade).get()));
        backend_mt.dp_indexed(primitive_triangle_list, first, 4, 0, 2);
        set_effect_with_textures(static_cast<rshader*>(effect.glow_shader(false, fade).get()));
        // Both glows share one lock: the top quad starts at first, the centre quad four vertices
        // on.
        backend_mt.dp_indexed(primitive_triangle_list, first + 4, 4, 0, 2);
    }
}

} // namespace

model_std* tbolt_model(model* stroke_model)
{
    model_base* base = stroke_model ? stroke_model->dcast_model_base() : nullptr;
    if (!base || base->child_count() == 0)
        return nullptr;
    model_base* bolt = base->child(0);
    // The kind test is what makes the static_cast below valid.
    if (!bolt || bolt->kind() != model_kind::static_mesh)
        return nullptr;
    return static_cast<model_std*>(bolt);
}

_matrix lightning_projection(float fov, float aspect, float near_distance, float far_distance)
{
    const float t = std::tan(fov * std::numbers::pi_v<float> / 180 * 0.5f);
    // Points are row vectors and w takes the view z. Near 1 and far 5 give depth 1.25: z = 1 maps
    // to (1.25 - 1.25) / 1 = 0 and z = 5 to (6.25 - 1.25) / 5 = 1. The two distances must differ.
    const float depth = far_distance / (far_distance - near_distance);
    return {{1 / (t * aspect), 0, 0, 0}, {0, 1 / t, 0, 0}, {0, 0, depth, 1}, {0, 0, -near_distance * depth, 0}};
}

void lightning_glow_quads(const lightning& stroke, const lightning_params& params, const _vector& right,
                          const _vector& up, effect_vertex (&out)[8])
{
    const float s = stroke.length;
    const _vector top = {stroke.xform.c.x, stroke.xform.c.y, stroke.xform.c.z, 1};
    // Radii are fractions of the stroke's length: 0.1 on a stroke of length 200 reaches 20 to each
    // side.
    const _vector a = axis(right, params.top_radius.x * s), b = axis(up, params.top_radius.y * s);
    const u32 top_colour = glow_colour(stroke.color, params.top_opacity);
    out[0] = make_effect_vertex(offset(top, a, 1, b, -1), top_colour, 0, 0);
    out[1] = make_effect_vertex(offset(top, a, 1, b, 1), top_colour, 0, 1);
    out[2] = make_effect_vertex(offset(top, a, -1, b, -1), top_colour, 1, 0);
    out[3] = make_effect_vertex(offset(top, a, -1, b, 1), top_colour, 1, 1);
    const _vector& mid = stroke.center;
    const _vector ca = axis(right, params.center_radius.x * s), cb = axis(up, params.center_radius.y * s);
    const u32 mid_colour = glow_colour(stroke.color, params.center_opacity);
    // The sign of the up axis is opposite to the top quad's while the texture coordinates keep
    // their order; this flips the image and also reverses the winding.
    out[4] = make_effect_vertex(offset(mid, ca, 1, cb, 1), mid_colour, 0, 0);
    out[5] = make_effect_vertex(offset(mid, ca, 1, cb, -1), mid_colour, 0, 1);
    out[6] = make_effect_vertex(offset(mid, ca, -1, cb, 1), mid_colour, 1, 0);
    out[7] = make_effect_vertex(offset(mid, ca, -1, cb, -1), mid_colour, 1, 1);
}

void cenv_effect_lightning_r::render()
{
    if (stroke_count() == 0)
        return;
    threading::scoped_lock<threading::mutex> hold(m_lock);
    // Tested again under the lock, since the strokes may have gone after the count above.
    if (m_strokes.size() == 0)
        return;
    const engine_camera& camera = rimpl.frame_camera();
    backend_mt.set_p(lightning_projection(camera.fov, camera.aspect, r_near_plane, camera.far_distance));
    draw_bolts(m_strokes);
    draw_glows(*this, m_strokes, camera);
    backend_mt.set_p(camera.projection);
}

} // namespace urender
