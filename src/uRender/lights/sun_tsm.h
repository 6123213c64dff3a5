#pragma once
// The far sun cascade (cascade 2): the view from r_sun_mid_range out to the
// far view distance, far too long a region for one plain orthographic map.
//
// It is placed in two steps. Early in the frame, tsm_orthographic_fit fits
// an orthographic map around the far slice of the view, seen from the sun,
// and builds the slice's caster volume (dumb_convex_volume: the slice swept
// toward the sun), in which the cascade's casters are gathered. When the
// cascade is drawn, tsm_finish may replace that fit by a trapezoidal shadow
// map (the published Trapezoidal Shadow Maps method, "r_sun_tsm"): the slice
// seen from the sun is a trapezoid, and a perspective warp along its centre
// line turns it into the square map, so the part near the viewer gets most
// of the texels (the first r_sun_tsm_projection of the trapezoid's height
// takes 80 % of the map). Its depth range takes in every gathered caster.
// With "r_sun_focus" the map is then cropped to the receivers the frame's
// analysis saw in the far range and to the slice's first 20 m.
//
// A sun within about 8 degrees of the view axis sees the slice as a square
// rather than a trapezoid: such frames keep the orthographic fit.
//
// sun_renderer::spawn_tsm (with the other cascades' spawns) and
// sun_renderer::fetch_tsm (when cascade 2 is drawn) call them on the main
// thread with the frame camera and the light server's sun; fetch_tsm fills
// s_casters() from the cascade's gathering only when the trapezoid is
// built, and waits for the frame's analysis only when it crops. The
// functions declared here are pure and run on any thread.

#include <span>

#include "core/containers/u_vector.h"
#include "core/math/frustum.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/types.h"

namespace urender {

// The far cascade's clip cube, (x, y, z, 1) with depth 0 to 1, and its six
// faces as corner indices (near, left, right, far, top, bottom).
extern const _vector sun_clip_corners[8];
extern const u32 sun_clip_faces[6][4];

// The six planes and eight corners of the frustum of a projection matrix.
struct frustum_corners {
    enum plane_index : u32 { right, left, top, bottom, far, near };
    // The normalised sums and differences of the matrix's fourth column
    // with its first three, positive inside: x = w, x = -w, y = w, y = -w,
    // z = w and z = -w.
    _plane planes[6];
    // Corner i lies on the right (bit 2 set) or left plane, the bottom
    // (bit 1 set) or top plane, the far (bit 0 set) or z = -w plane, in the
    // space the matrix projects from.
    _vec3<float> corners[8];
    // Bit i is set when corner i was found. Three planes that do not meet
    // in one point (a zero determinant) leave their corner unset.
    u32 written = 0;

    // Cleared planes and no corner.
    frustum_corners();
    explicit frustum_corners(const _matrix& projection);

    bool complete() const { return written == 0xFF; }
};

// The camera and the sun the far cascade is placed from.
struct tsm_view {
    // World to camera view: x right, y up, z forward.
    _matrix view;
    // Vertical, in degrees.
    float fov_degrees;
    float aspect;
    // Where the slice starts (r_sun_mid_range) and the game's far view
    // distance.
    float near_distance;
    float far_distance;
    // The sun light's direction of travel (any length) and position.
    _vec3<float> sun_direction;
    _vec3<float> sun_position;
};

// What the far cascade is spawned with.
struct tsm_fit {
    // World to clip space of the orthographic fit.
    _matrix matrix;
    // The caster volume's planes: the slice's faces turned away from the
    // sun and one plane through each silhouette edge, open toward the sun.
    frustum caster_volume;
};

// The least and greatest depth of a set of points.
struct tsm_depth {
    float least;
    float greatest;
};

// The switches of the finishing step: "r_sun_tsm", "r_sun_focus" and
// "r_sun_tsm_projection".
struct tsm_options {
    bool trapezoid;
    bool focus;
    float projection;
};

// The slice's perspective: the camera's field of view from near_distance to
// max(far_distance, near_distance + 1), depth 0 to 1 over w = view z.
_matrix tsm_slice_projection(const tsm_view& in);

// The slice's eight world corners fitted in the sun's light view (the depth
// range extended r_sun_ortho_initial_offs toward the sun) and its caster
// volume.
tsm_fit tsm_orthographic_fit(const tsm_view& in);

// The boxes' corners taken through the camera view, then `light_space`
// (view to light), divided by w: their least and greatest depth, (1e32,
// -1e32) for no box.
tsm_depth build_tsmprojection_matrix_caster_depth_bounds(const _matrix& light_space, const _matrix& view,
                                                          std::span<const _aabb3> casters);

// True when the trapezoid can be built: the sun is more than about 8
// degrees off the view axis.
bool tsm_sun_off_view_axis(const tsm_view& in);

// The trapezoidal map of the slice of `slice_projection` (the casters in
// world space): false, leaving `out` as it is, when the sun is along the
// view axis or the slice's corners cannot all be found.
bool tsm_trapezoid(const tsm_view& in, const _matrix& slice_projection, std::span<const _aabb3> casters,
                   float projection, _matrix& out);

// Crops `cascade` to `receivers` (a box in its clip space, ignored when
// empty or inverted) and to the first 20 m of the slice: the box of both,
// clamped to the map, is mapped onto the whole map in x and y.
_matrix tsm_focus_crop(const tsm_view& in, const _matrix& cascade, const _aabb3& receivers);

// The cascade's final matrix: the fit, the trapezoid when switched on and
// possible, the crop when switched on. `analysis_box` is the frame
// analysis's box of the far range's receivers, in the clip space of the fit.
// `warped`, when given, tells whether the trapezoid was built.
_matrix tsm_finish(const tsm_view& in, const _matrix& fit, std::span<const _aabb3> casters,
                   const _aabb3& analysis_box, const tsm_options& options, bool* warped = nullptr);

// The frame's world boxes of the far cascade's gathered casters, filled and
// emptied within one finishing step (general heap; main thread).
u_vector<_aabb3>& s_casters();

} // namespace urender
