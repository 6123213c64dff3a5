#pragma once
// The pieces of the frame's passes that are plain arithmetic, apart from
// the recording so that they can be checked alone (crender_passes.cpp).
//
// Pure functions, any thread.

#include "core/math/matrix.h"
#include "core/types.h"

namespace urender {

// A screen at least three times as wide as high (integer division); a
// height of 0 is not.
bool triple_wide(u32 width, u32 height);

// Sorts `weights` (and `order` with them) largest first by their 32 bits as
// unsigned integers: a shell sort over the gaps 1, 4, 13, 40 ... that keeps
// the order of equal weights within each pass.
void sort_by_weight(u32* weights, u32* order, u32 count);

// Advances the cloud shadows' scroll by delta / speed seconds (in double);
// a speed of 0 (or one that is not finite) leaves it still. Returns the
// fractional part the scroll matrix uses.
float advance_cloud_scroll(double& incremental_time, float delta_seconds, float speed);

// The cloud-shadow projection's light view and orthographic projection
// for the light direction `v` (unit, toward the light), the wind direction
// and the cloud scale, followed by the scroll t: L * O * T.
_matrix cloud_shadow_projection(const float v[3], float wind_direction, float clouds_scale, float scroll);

// The vertices of the console's background: four of 28 bytes (x, y, z, w,
// colour, u, v) covering a width x height window.
struct console_vertex {
    float x, y, z, w;
    u32 colour;
    float u, v;
};
static_assert(sizeof(console_vertex) == 28, "the quad's layout");
void console_quad(u32 width, u32 height, console_vertex (&out)[4]);

} // namespace urender
