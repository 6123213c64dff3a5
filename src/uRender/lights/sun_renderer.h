#pragma once
// sun_renderer: the sun's three shadow cascades, a member of crender.
//
// Cascade 0 (near) and cascade 1 (mid) are square orthographic maps around
// and ahead of the camera, r_sun_near_range and r_sun_mid_range metres in
// radius; cascade 2 (far) covers the rest of the view (the trapezoidal far
// cascade). All three share the sun depth atlas "$smd", 1024 texels each.
//
// The placement of cascades 0 and 1 is sun_cascade_view: the light view, a
// size that depends only on the range and the field of view (rounded up to
// 1/32 m, so it does not change when the camera turns), the centre ahead of
// the camera, and the snapping of the world origin to a texel corner, so
// shadows do not shimmer as the camera moves. The far cascade, an
// orthographic fit of the view's far slice that the trapezoidal warp may
// replace once its casters are known, is sun_tsm.h; its caster volume is
// dumb_convex_volume (sun_caster_volume.h) and the receivers' clipping
// sun_clipper (sun_clipper.h).
//
// The frame (crender::render_scene) spawns the cascades 2, 1, 0 right after
// the main view's gathering is fetched: each spawn starts a gathering of
// the cascade's casters on the task pool. Later, in the sun shadow pass,
// it draws them 2, 1, 0: cascade 2's draw clears the whole atlas, each
// draw waits for its gathering, draws the casters into its square (the
// atlas upside down, as the light shaders read it) and frees the
// gathering. With "r_gi" on, cascade 1 is drawn as a reflective shadow map
// into "$rsmf" and "$rsmn" as well, and GI() runs at replay right after
// it. The matrices stay after drawing: the combine set-up hands them to
// the lighting shaders, and the next frame's analysis reads cascade 2's.
//
// Threads: main thread. The placement functions are pure and run anywhere.

#include <memory>

#include "core/math/frustum.h"
#include "core/math/matrix.h"
#include "core/types.h"

class gather_context;

namespace urender {

class rlight;

// Console variables of the sun shadows ("r_gi", which also makes cascade 1
// a reflective map, is the render targets', crt_server.h).
extern float r_sun_near_range;          // 1..20, 6
extern float r_sun_mid_range;           // 2..50, 16
extern float r_sun_ortho_offcenter;     // 0..3, 2: centre ahead, in radii
extern float r_sun_cop_initial_offs;    // 100..3000, 1000 (saved)
extern float r_sun_ortho_initial_offs;  // 100..3000, 750 (saved)
extern s32 r_sun_intracull;             // 0..1, 1

// What a near or mid cascade is placed from.
struct sun_view_input {
    // The sun light's direction of travel (any length) and position.
    _vec3<float> direction;
    _vec3<float> position;
    _vec3<float> camera_position;
    _vec3<float> camera_forward;
    // Vertical, in degrees.
    float fov_degrees;
    float aspect;
};

struct sun_cascade {
    // World to the cascade's clip space: x and y in [-1, 1], depth in
    // [0, 1].
    _matrix matrix;
    // The matrix's first five clip planes (no near plane: casters toward
    // the sun are kept).
    frustum planes;
};

// The light view: depth along the normalised direction d, the second axis
// the world's up made orthogonal to d (the world's z axis for a sun within
// about 8 degrees of vertical, where up would degenerate), the first axis
// their cross product; the origin is at `position`.
_matrix sun_light_view(const _vec3<float>& direction, const _vec3<float>& position);
// Half the side of a cascade of radius `range`: the diagonal of the view at
// that distance, rounded up to 1/32 m.
float sun_cascade_size(float fov_degrees, float aspect, float range);
// Cascade 0 or 1 of radius `range`.
sun_cascade sun_cascade_view(const sun_view_input& in, float range);

// The frame's placement input: the sun light's direction and position and
// the frame camera (main thread).
sun_view_input frame_sun_input(const rlight& sun);
// Where a cascade's casters are gathered from: the camera moved
// r_sun_cop_initial_offs toward the sun.
_vector sun_caster_viewpoint(const sun_view_input& in);

class sun_renderer {
public:
    static constexpr int cascade_count = 3;
    // Each cascade's square of "$smd", in texels.
    static constexpr s32 cascade_texels = 1024;

    sun_renderer();
    ~sun_renderer();
    sun_renderer(const sun_renderer&) = delete;
    sun_renderer& operator=(const sun_renderer&) = delete;

    // Places cascade `index` (0 near, 1 mid, 2 far through spawn_tsm) from
    // the light server's sun and the frame camera and starts its casters'
    // gathering. Main thread, with the renderer created and a sun light.
    void spawn(int index);
    // Draws a spawned cascade into its square of "$smd" and frees its
    // gathering; nothing for a cascade not spawned. Leaves the world,
    // view and projection to the caller.
    void draw(int index);
    // The far cascade: its placement and gathering, and the last touches
    // of its matrix once the frame's analysis is known (before it draws).
    void spawn_tsm();
    void fetch_tsm();

    // World to the cascade's clip space (x and y in [-1, 1], depth in
    // [0, 1]), kept after drawing.
    const _matrix& matrix(int index) const { return m_matrix[index]; }
    // The cascade's gathering, null when it is not spawned.
    gather_context* context(int index) const { return m_context[index].get(); }
    // The far cascade was last drawn as a trapezoid (a perspective map,
    // whose depths take their own bias) rather than an orthographic fit.
    bool far_warped() const { return m_far_warped; }

private:
    // Starts the gathering of a placed cascade into slot `index`.
    void start_gathering(int index, const sun_cascade& cascade, u32 kind, const _vector& viewpoint);
    // Leaves out of cascade 2 the casters that lie wholly inside cascade
    // 1's volume (they are drawn there).
    void cull_inside_mid_cascade();

    std::unique_ptr<gather_context> m_context[cascade_count];
    _matrix m_matrix[cascade_count] = {};
    // The clip planes each cascade gathered with.
    frustum m_frustum[cascade_count];
    // Each gathering's item count, to pre-size the next frame's.
    u16 m_hint[cascade_count] = {};
    bool m_far_warped = false;
};

// The global-illumination gather of cascade 1's reflective map: run at
// replay right after the cascade is drawn with "r_gi" on. g_sun_gi is the
// solver's gi_run (gi_solver.h) unless replaced (null: nothing runs); it
// receives cascade 1's matrix and reads "$rsmf", "$rsmn" and "$smd".
using sun_gi_function = void (*)(const _matrix& cascade_matrix);
extern sun_gi_function g_sun_gi;
void GI();

} // namespace urender
