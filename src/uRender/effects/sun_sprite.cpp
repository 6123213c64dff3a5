// The sun sprite's quad and its recording.

#include "uRender/effects/sun_sprite.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "core/math/constants.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/front/crender.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/engine/cengine.h"

namespace urender {

namespace {

// The far plane would clip a sprite drawn at the far distance itself.
constexpr float sun_distance_fraction = 0.85f * 0.99f;
// The sprite's depth: the front of the sky's range (r_skybox draws its box
// of one metre at 0.99999 .. 1 and writes its depth), so the sky's depth
// lets it through and everything the scene draws nearer hides it. Spread
// over 0.99999 .. 1 like the sky, the sprite, far out, would fall behind
// the sky's near box and never show.
constexpr float sun_depth = 0.99999f;

struct axes {
    _vector a, b;
};

// Two unit axes across the direction f (b = f × a).
axes across(const _vector& f)
{
    if (std::fabs(std::fabs(f.y) - 1.0f) < 0.00001f) {
        const float n = std::sqrt(f.x * f.x + f.y * f.y);
        return {{-f.y / n, f.x / n, 0, 0}, {-f.x * f.z / n, -f.y * f.z / n, (f.x * f.x + f.y * f.y) / n, 0}};
    }
    const float n = std::sqrt(f.x * f.x + f.z * f.z);
    return {{f.z / n, 0, -f.x / n, 0}, {-f.x * f.y / n, (f.x * f.x + f.z * f.z) / n, -f.y * f.z / n, 0}};
}

_vector along(const _vector& p, const _vector& a, float s, const _vector& b, float t)
{
    return {p.x + a.x * s + b.x * t, p.y + a.y * s + b.y * t, p.z + a.z * s + b.z * t, 1};
}

sun_view frame_sun_view()
{
    const engine_camera& camera = rimpl.frame_camera();
    return {camera.position, camera.far_distance, r_base_fov};
}

void sun_viewport(float near_depth, float far_depth)
{
    backend_mt.set_viewport(0, 0, s32(engine.render_width), s32(engine.render_height), near_depth, far_depth);
}

} // namespace

bool sun_sprite_quad(const sun_sprite& sprite, const sun_view& view, effect_vertex (&out)[4])
{
    const _vector& d = sprite.direction;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (!(length > 0))
        return false;
    const _vector f = {-d.x / length, -d.y / length, -d.z / length, 0};
    const axes ab = across(f);
    const float dist = view.far_distance * sun_distance_fraction;
    const _vector c = along(view.eye, d, dist, d, 0);
    const float h = sprite.size * dist * 2 * std::tan(view.base_fov * std::numbers::pi_v<float> / 180 * 0.5f);
    const u32 colour = pack_argb(sprite.colour);
    out[0] = make_effect_vertex(along(c, ab.a, h, ab.b, -h), colour, 0, 0);
    out[1] = make_effect_vertex(along(c, ab.a, h, ab.b, h), colour, 0, 1);
    out[2] = make_effect_vertex(along(c, ab.a, -h, ab.b, -h), colour, 1, 0);
    out[3] = make_effect_vertex(along(c, ab.a, -h, ab.b, h), colour, 1, 1);
    return true;
}

void render_sun_sprite(const sun_sprite& sprite)
{
    if (!sprite.shader)
        return;
    effect_vertex quad[4];
    if (!sun_sprite_quad(sprite, frame_sun_view(), quad))
        return;
    backend_mt.set_w(m4f_identity);
    backend_mt.st_geometry(declaration_effect_xyzct, backend_mt.vs_buffer(), backend_mt.r_quad_ib());
    u32 first = 0;
    void* target = backend_mt.vs_lock(4, sizeof(effect_vertex), first);
    if (!target)
        return;
    std::memcpy(target, quad, sizeof(quad));
    backend_mt.vs_unlock(4, sizeof(effect_vertex));
    backend_mt.set_shader(static_cast<rshader*>(sprite.shader.get()), nullptr);
    sun_viewport(sun_depth, sun_depth);
    backend_mt.dp_indexed(primitive_triangle_list, first, 4, 0, 2);
    sun_viewport(0.0f, 1.0f);
}

} // namespace urender
