// Portal fading: the portals the main view's walk saw shrinking are drawn
// in the forward pass as polygons in a third of the ambient colour, opaque
// below the fade end and blending out toward the fade start, all in one
// lock of the dynamic vertices and one draw.

#include <algorithm>
#include <cmath>

#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/effects/ssa.h"
#include "uRender/front/scene_inputs.h"
#include "uRender/gather/gather_context.h"
#include "uRender/sectors/sector_server.h"

namespace {

constexpr u32 declaration_xyzc = 9;
constexpr u32 triangle_list = 4;

struct portal_vertex {
    float x, y, z;
    u32 colour;
};
// The same 16 is passed as the stride to vs_lock and vs_unlock.
static_assert(sizeof(portal_vertex) == 16);

// A third of the value, rounded to a byte: 0.6 gives 51, and anything above 3 stays at 255.
u32 channel(float value) { return u32(std::clamp(std::floor(value / 3 * 255 + 0.5f), 0.0f, 255.0f)); }

// Largest fade value first; gaps 1, 4, 13, 40, ...
void sort_fades(gather_context::portal_fade* fades, u32 count)
{
    // A shell sort in place. For 100 fades the loop stops at 13 and the last step makes 40, so the
    // passes use gaps 40, 13, 4 and 1; the division by three walks back down the same series.
    u32 gap = 1;
    if (count >= 3) {
        while (gap * 3 < count / 3)
            gap = gap * 3 + 1;
        gap = gap * 3 + 1;
    }
    for (; gap > 0; gap /= 3)
        for (u32 i = gap; i < count; ++i) {
            const gather_context::portal_fade moving = fades[i];
            u32 j = i;
            for (; j >= gap && fades[j - gap].value < moving.value; j -= gap)
                fades[j] = fades[j - gap];
            fades[j] = moving;
        }
}

} // namespace

namespace urender {

void sector_server::fade_render(gather_context& context)
{
    const u32 count = context.fade_count();
    if (!count)
        return;
    sort_fades(context.fades(), count);
    u32 vertices = 0;
    // This test must match the one in the drawing loop below, or the vertices written would differ
    // from the number locked. A portal of four points counts 3 x 2 = 6.
    for (u32 i = 0; i < count; ++i)
        if (context.fade(i).portal < m_portals.size() && m_portals[context.fade(i).portal].usable())
            vertices += 3 * (m_portals[context.fade(i).portal].points.size() - 2);
    u32 first = 0;
    portal_vertex* out = vertices ? static_cast<portal_vertex*>(backend_mt.vs_lock(vertices, 16, first)) : nullptr;
    if (!out) {
        // The fades are dropped even when nothing can be drawn, so they do not stay in the
        // context's list.
        context.clear_fades();
        return;
    }
    const environment_state* env = scene_environment();
    const u32 rgb = env ? (channel(env->ambient[0]) << 16) | (channel(env->ambient[1]) << 8) | channel(env->ambient[2])
                        : 0;
    const float span = rt_ssa_pfade_start - rt_ssa_pfade_end;
    for (u32 i = 0; i < count; ++i) {
        if (context.fade(i).portal >= m_portals.size() || !m_portals[context.fade(i).portal].usable())
            continue;
        const r_portal& portal = m_portals[context.fade(i).portal];
        const float f = float(context.fade(i).value) / 65535.0f;
        // The opacity is 255 at the fade end and 0 at the fade start; halfway it is 127. Below the
        // end it exceeds 255 and is clamped. Equal limits give full opacity instead of a division
        // by zero.
        const float opacity = span != 0 ? std::floor((1 - (f - rt_ssa_pfade_end) / span) * 255) : 255.0f;
        const u32 colour = rgb | (u32(std::clamp(opacity, 0.0f, 255.0f)) << 24);
        const auto put = [&](const _vector& p) { *out++ = {p.x, p.y, p.z, colour}; };
        // A fan around the first point: four points give the triangles 0, 1, 2 and 0, 2, 3.
        for (u32 j = 2; j < portal.points.size(); ++j) {
            put(portal.points[0]);
            put(portal.points[j - 1]);
            put(portal.points[j]);
        }
    }
    backend_mt.vs_unlock(vertices, 16);
    // The portal points are written untransformed, so the world matrix must not move them.
    backend_mt.set_w(identity());
    backend_mt.set_shader(static_cast<rshader*>(m_shader.get()), nullptr);
    backend_mt.st_geometry(declaration_xyzc, backend_mt.vs_buffer(), nullptr);
    backend_mt.dp_nonindexed(triangle_list, first, vertices / 3);
    context.clear_fades();
}

} // namespace urender
