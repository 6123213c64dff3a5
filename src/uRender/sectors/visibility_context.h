#pragma once
// visibility_context: the software occlusion test. Before the renderer
// draws a model, a light, a flare or a water surface it asks whether the
// thing can be seen at all, against a small depth image of an earlier
// frame: the GPU reduces the frame's depth to one sixteenth of the render
// size per axis ("$zbuffer16x"), the render targets read it back, and the
// first fetch of an engine frame copies it into main memory (the render
// targets' zbuffer16x_cpu, row 0 at the top). Each texel holds a depth z/w
// (0 near, 1 far); a point is in front of a texel when its own depth is
// smaller.
//
// The tests lean toward visible: a thing is hidden only when no texel of
// its screen rectangle shows it in front of the stored depth; a box that
// crosses the near plane is visible; without a depth image (no device)
// everything is.
//
// Use: construct (the matrix: "r_zbuffer4x" 1 the current camera's
// view-projection, else the previous frame's camera, which the image was
// drawn with), fetch, then any number of tests within the frame. The tests
// allocate nothing and only read the image and the context, from any
// thread; the copy holds a lock of its own and, while the read-back is
// mapped, backend_lock.

#include "core/containers/u_svector.h"
#include "core/containers/u_vector.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/types.h"

namespace urender {
class rlight;
}

class visibility_context {
public:
    static constexpr u32 max_polygon_points = 48;
    using polygon = u_svector<_vector, max_polygon_points>;

    visibility_context();

    // Makes sure this engine frame's depth copy exists, then takes its
    // pointer and sizes.
    void fetch();

    // The weighted fraction, 0 to 1, of a disc of texels of radius `r`
    // around the projected point that lies in front of the stored depth;
    // 0 behind the camera or off the image.
    float percentage(const _vector& point, float r, const _matrix& to_clip) const;
    // The box, carried to clip space by `to_clip` (its placement times the
    // view-projection, or the view-projection for a world box).
    bool visible(const _aabb3& box, const _matrix& to_clip) const;
    // A convex world polygon with the context's view-projection; hidden
    // when it covers a single texel row or column, or has more than 16
    // points.
    bool visible(const polygon& points) const;
    // Light volumes placed by a model matrix, with the context's
    // view-projection: a sphere of diameter 1, the unit cube, the unit cone
    // (apex at the origin, axis +z, base radius 0.5 at z = 1) and the part
    // of the sphere inside the square pyramid z >= |x|, z >= |y|.
    bool visible_sphere_mdl(const matrix_43T& model) const;
    bool visible_box_mdl(const matrix_43T& model) const;
    bool visible_cone_mdl(const matrix_43T& model) const;
    bool visible_sphere_part_mdl(const matrix_43T& model) const;

    const _matrix& view_projection() const { return m_view_projection; }
    bool has_image() const { return m_depth && m_width > 0 && m_height > 0; }

    // For tests and benchmarks: tests against the caller's image (row 0 at
    // the top, `stride` floats a row) instead of the fetched one.
    void use_image(const float* depth, s32 width, s32 height, s32 stride);
    void set_view_projection(const _matrix& m) { m_view_projection = m; }

private:
    enum class shape { sphere, box, cone, sphere_part };

    bool visible_model(const matrix_43T& model, shape kind) const;
    float texel(s32 row, s32 column) const { return m_depth[row * m_stride + column]; }

    _matrix m_view_projection;
    const float* m_depth = nullptr;
    s32 m_width = 0;
    s32 m_height = 0;
    s32 m_stride = 0;
    float m_widthf = 0;
    float m_heightf = 0;
};

// The engine frame of the last depth copy.
extern u32 visfetch_frame;

// The entry points the frame does not call: the copy alone; a sync that
// does nothing.
void visibility_fetch_sw();
// The read-back's rows (`pitch` bytes apart, the bottom row first) into the
// image of `width` floats a row, row 0 at the top; after a resize only what
// both sizes share.
void copy_rows_reversed(float* image, u32 width, u32 height, const u8* rows, u32 rows_width, u32 rows_height,
                        u32 pitch);
void visibility_sync_sw(u32 frame);
// The culling pass over a light list: each light whose bounding sphere's
// box is hidden in this frame's depth image (the context made with the
// matrix "r_zbuffer4x" chooses, fetched) loses its shadow-caster gather
// and leaves the list, the rest keeping their order. Main thread. The
// second form tests against the caller's context.
void visibility_fetch_lights(u_vector<urender::rlight*>& lights);
void visibility_fetch_lights(const visibility_context& context, u_vector<urender::rlight*>& lights);

// The debug view of the depth image: the copy as BGRA pixels in "$ssao",
// from the middle of the render size on, while "r_zbuffer4x" is not 0.
// Main thread (it writes the texture).
void visibility_fetch_sw_rdbg();
// One texel as a debug pixel (BGRA bytes in memory order): nothing drawn
// (exactly 1) is pure blue, any other depth v the grey v^4, which spreads
// out the far range where most depths crowd.
u32 depth_debug_pixel(float depth);
