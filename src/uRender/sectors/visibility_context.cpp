// The software occlusion test: the per-frame copy of the depth image and
// the box, disc, polygon and light-volume tests against it.

#include "uRender/sectors/visibility_context.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/containers/u_vector.h"
#include "core/threading/mutex.h"
#include "uRender/backend/device/backend_base.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/backend/stream/backend_replay.h"
#include "uRender/backend/textures/rtexture.h"
#include "uRender/front/crender.h"
#include "uRender/gather/gather_context.h"
#include "uRender/lights/rlight.h"
#include "uRender/sectors/sectors_local.h"
#include "uRender/targets/rtx_server_pc.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/cengine.h"

using namespace sectors_local;

u32 visfetch_frame = 0xFFFFFFFF;

namespace {

// Only two values are told apart in this code: 1 makes the constructor take the current camera,
// and 0 stops the debug view. 0 and 2 both test with the previous camera, so 0 does not turn the
// occlusion tests off.
s32 r_zbuffer4x = 2;
s32 r_zbuffer4x_debug = 0;
s32 r_dbg_flares_percentage = 0;
float rpts = 0.005f;
constexpr u8 variable_flags = uconsole::command::flag_enabled;
uconsole::cmd_integer s_zbuffer4x("r_zbuffer4x", variable_flags, &r_zbuffer4x, 0, 2);
uconsole::cmd_integer s_zbuffer4x_debug("r_zbuffer4x_debug", variable_flags, &r_zbuffer4x_debug, 0, 1);
uconsole::cmd_integer s_dbg_flares("r_dbg_flares_percentage", variable_flags, &r_dbg_flares_percentage, 0, 1);
uconsole::cmd_float s_rpts("rpts", variable_flags, &rpts, 0.000001f, 0.1f);

// One copy a frame, whichever gathering thread asks first; the others wait
// for it.
threading::mutex fetch_lock{"visibility::fetch"};

constexpr u32 max_kept_points = 16;
// Added in the box's own space, before to_clip, so under a placement that scales by 2 it is 0.1 in
// the world. The depth comparison is strict: without the growth, a box face lying exactly on the
// stored surface would count as hidden.
constexpr float box_growth = 0.05f;
// Added to the world-space box, after the placement, so it does not scale with the volume. It only
// widens the rectangle of texels to try; the shape the rays are tested against is not grown.
constexpr float model_box_growth = 0.07f;
constexpr float near_clip = 0.001f;
constexpr float parallel = 0.00001f;

_vector project(const _vec3<float>& p, const _matrix& m)
{
    return transform4({p.x, p.y, p.z, 1}, m);
}

s32 bits_of(float value)
{
    s32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Tested depth in front of the texel's, compared as signed integers: a
// negative tested depth (between the eye and the near plane) is in front.
bool in_front(float depth, float texel) { return bits_of(depth) < bits_of(texel); }

_vec3<float> axpy(const _vec3<float>& s, const _vec3<float>& d, float t)
{
    return {s.x + d.x * t, s.y + d.y * t, s.z + d.z * t};
}

// The screen rectangle of projected points, rows from the top; `first_row`
// greater than `last_row` when empty.
struct rectangle {
    s32 first_row, last_row, first_column, last_column;
};

// The limits start inside out, so the first add() sets them. The kept limit must stay the first
// argument of std::min and std::max: a NaN coordinate then compares false and leaves the limit as
// it was. There is no max_z because the tests need only the nearest depth.
struct ndc_bounds {
    float min_x = FLT_MAX, min_y = FLT_MAX, min_z = FLT_MAX;
    float max_x = -FLT_MAX, max_y = -FLT_MAX;

    void add(float x, float y, float z)
    {
        min_x = std::min(min_x, x), max_x = std::max(max_x, x);
        min_y = std::min(min_y, y), max_y = std::max(max_y, y);
        min_z = std::min(min_z, z);
    }
};

// A box's 8 corners in clip space, one array per coordinate so that the
// divisions by w run side by side (the box test's main cost); corner k
// takes the high side of axis a where bit a of k is set.
struct clip_corners {
    float x[8], y[8], z[8], w[8];

    ndc_bounds bounds() const
    {
        float nx[8], ny[8], nz[8];
        for (int k = 0; k < 8; ++k)
            nx[k] = x[k] / w[k], ny[k] = y[k] / w[k], nz[k] = z[k] / w[k];
        ndc_bounds out;
        for (int k = 0; k < 8; ++k)
            out.add(nx[k], ny[k], nz[k]);
        return out;
    }
};

clip_corners corners_of(const _vec3<float>& lo, const _vec3<float>& hi, const _matrix& m)
{
    clip_corners c;
    for (int k = 0; k < 8; ++k) {
        const float px = k & 1 ? hi.x : lo.x, py = k & 2 ? hi.y : lo.y, pz = k & 4 ? hi.z : lo.z;
        c.x[k] = px * m.i.x + py * m.j.x + pz * m.k.x + m.c.x;
        c.y[k] = px * m.i.y + py * m.j.y + pz * m.k.y + m.c.y;
        c.z[k] = px * m.i.z + py * m.j.z + pz * m.k.z + m.c.z;
        c.w[k] = px * m.i.w + py * m.j.w + pz * m.k.w + m.c.w;
    }
    return c;
}

// ---- shape points for the model tests (model space, unit direction) ----

bool sphere_point(const _vec3<float>& s, const _vec3<float>& d, _vec3<float>& out)
{
    if (dot(s, s) <= 0.25f) {
        out = s;
        return true;
    }
    // With a unit d, |s + t d|^2 = 0.25 becomes t^2 + 2bt + c = 0, and the smaller root is where
    // the ray enters. For s = (0, 0, -2) and d = (0, 0, 1), b = -2 and c = 3.75, so t = 2 - 0.5 =
    // 1.5 and the point has z = -0.5.
    const float b = dot(s, d), c = dot(s, s) - 0.25f;
    if (b * b - c < 0)
        return false;
    out = axpy(s, d, -b - std::sqrt(b * b - c));
    return true;
}

bool box_point(const _vec3<float>& s, const _vec3<float>& d, _vec3<float>& out)
{
    const float sv[3] = {s.x, s.y, s.z}, dv[3] = {d.x, d.y, d.z};
    if (std::fabs(s.x) <= 0.5f && std::fabs(s.y) <= 0.5f && std::fabs(s.z) <= 0.5f) {
        out = s;
        return true;
    }
    // Keeps the latest entry and the earliest exit over the three pairs of faces. For s = (-2, 0,
    // 0) and d = (1, 0, 0) the x faces give 1.5 and 2.5, so the point is at x = -0.5.
    float t_near = -FLT_MAX, t_far = FLT_MAX;
    for (int a = 0; a < 3; ++a) {
        if (dv[a] == 0) {
            if (std::fabs(sv[a]) > 0.5f)
                return false;
            continue;
        }
        const float t1 = (-0.5f - sv[a]) / dv[a], t2 = (0.5f - sv[a]) / dv[a];
        t_near = std::max(t_near, std::min(t1, t2));
        t_far = std::min(t_far, std::max(t1, t2));
    }
    if (t_far < 0 || t_far < t_near)
        return false;
    out = axpy(s, d, t_near);
    return true;
}

bool cone_point(const _vec3<float>& s, const _vec3<float>& d, _vec3<float>& out)
{
    // From beyond the base and heading back, the ray may meet the base disc at z = 1 first. It is
    // tried before the side, whose crossing would lie deeper.
    if (d.z < 0 && s.z > 1) {
        const _vec3<float> p = axpy(s, d, (1 - s.z) / d.z);
        if (p.x * p.x + p.y * p.y <= 0.25f) {
            out = p;
            return true;
        }
    }
    if (d.z > 0 && s.z > 1)
        return false;
    if (s.z >= 0 && s.z <= 1 && s.x * s.x + s.y * s.y - 0.25f * s.z * s.z <= 0) {
        out = s;
        return true;
    }
    // The side is x^2 + y^2 = 0.25 z^2, which gives a t^2 + 2bt + c = 0. For s = (-2, 0, 0.5) and
    // d = (1, 0, 0), c = 3.9375 and the roots are 1.75 and 2.25; the nearer gives (-0.25, 0, 0.5),
    // where the radius is half of z.
    const float a = d.x * d.x + d.y * d.y - 0.25f * d.z * d.z;
    const float b = s.x * d.x + s.y * d.y - 0.25f * s.z * d.z;
    const float c = s.x * s.x + s.y * s.y - 0.25f * s.z * s.z;
    float t;
    if (std::fabs(a) < parallel) {
        if (std::fabs(b) < parallel)
            return false;
        t = -c / (2 * b);
    } else {
        const float disc = b * b - a * c;
        if (disc < 0)
            return false;
        // A negative a swaps the order of the roots, so min picks the nearer one. The equation
        // also describes the mirrored cone below the apex; a nearer root with z < 0 lies there and
        // gives way to the other.
        const float r1 = (-b - std::sqrt(disc)) / a, r2 = (-b + std::sqrt(disc)) / a;
        t = std::min(r1, r2);
        if (axpy(s, d, t).z < 0)
            t = std::max(r1, r2);
    }
    const _vec3<float> p = axpy(s, d, t);
    if (p.z < 0 || p.z > 1)
        return false;
    out = p;
    return true;
}

bool inside_pyramid(const _vec3<float>& p)
{
    return p.z - p.x >= 0 && p.z + p.x >= 0 && p.z - p.y >= 0 && p.z + p.y >= 0;
}

bool sphere_part_point(const _vec3<float>& s, const _vec3<float>& d, _vec3<float>& out)
{
    // Inward normals of the planes z = x, z = -x, z = y and z = -y. The signs at the same index
    // cut each plane down to the pyramid's triangular face: for k = 0, x - y >= 0 and x + y >= 0
    // keep |y| <= x. The three tables must stay in the same order.
    static constexpr _vec3<float> normals[4] = {{-1, 0, 1}, {1, 0, 1}, {0, -1, 1}, {0, 1, 1}};
    static constexpr float sign_u[4] = {1, -1, -1, 1}, sign_v[4] = {1, -1, 1, -1};
    const float b = dot(s, d), c = dot(s, s) - 0.25f;
    if (b * b - c < 0)
        return false;
    if (inside_pyramid(s) && c <= 0) {
        out = s;
        return true;
    }
    // The nearest hit is either on the round cap or on a flat face. The cap counts only if the ray
    // enters the sphere inside the pyramid; otherwise best starts at FLT_MAX and the faces alone
    // decide.
    const float entry = -b - std::sqrt(b * b - c);
    float best = inside_pyramid(axpy(s, d, entry)) ? entry : FLT_MAX;
    for (int k = 0; k < 4; ++k) {
        // A ray parallel to the plane divides by zero here. The negated comparison that follows
        // drops a NaN as well as a crossing farther than best; written as t > best it would let
        // the NaN through.
        const float t = -dot(s, normals[k]) / dot(d, normals[k]);
        if (!(t <= best))
            continue;
        const _vec3<float> p = axpy(s, d, t);
        if (p.z >= 0 && p.z <= 0.5f && (p.x - p.y) * sign_u[k] >= 0 && (p.x + p.y) * sign_v[k] >= 0 &&
            dot(p, p) <= 0.25f)
            best = t;
    }
    if (best > 1.7e38f)
        return false;
    out = axpy(s, d, best);
    return true;
}

// The texel rays of a rectangle: their start points on the near plane and
// their directions, interpolated between the four corner texels.
struct texel_rays {
    _vec3<float> near_points[4], far_points[4]; // corners: (r0 c0), (r0 c1), (r1 c0), (r1 c1)
    rectangle box;

    // The box must be at least two texels wide and high, or these divisions are by zero; both
    // callers return first for a thinner one. dir is not normalised: it is the whole step from
    // depth 0 to depth 0.5.
    void ray(s32 row, s32 column, _vec3<float>& start, _vec3<float>& dir) const
    {
        const float u = float(column - box.first_column) / float(box.last_column - box.first_column);
        const float v = float(row - box.first_row) / float(box.last_row - box.first_row);
        const auto lerp = [&](const _vec3<float>* c) {
            const _vec3<float> top = axpy(c[0], sub3(c[1], c[0]), u), bottom = axpy(c[2], sub3(c[3], c[2]), u);
            return axpy(top, sub3(bottom, top), v);
        };
        start = lerp(near_points);
        const _vec3<float> toward = lerp(far_points);
        dir = sub3(toward, start);
    }

    static _vec3<float> sub3(const _vec3<float>& a, const _vec3<float>& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
};

} // namespace

// ---- the depth copy --------------------------------------------------------------

visibility_context::visibility_context()
    : m_view_projection(r_zbuffer4x == 1 ? rimpl.frame_camera().view_projection
                                         : rimpl.previous_camera().view_projection)
{
}

void copy_rows_reversed(float* image, u32 width, u32 height, const u8* rows, u32 rows_width, u32 rows_height,
                        u32 pitch)
{
    // Image row 0 takes the last source row, so of 4 rows it gets row 3. Where the source is the
    // smaller one, the rest of the image keeps what it held.
    const u32 columns = std::min(width, rows_width), count = std::min(height, rows_height);
    for (u32 r = 0; r < count; ++r)
        std::memcpy(image + size_t(r) * width, rows + size_t(rows_height - 1 - r) * pitch, columns * sizeof(float));
}

// The rows are copied bottom-up (the read-back's row 0 is the bottom of
// the screen); after a resize only what both sizes share.
void visibility_fetch_sw()
{
    urender::rtx_server_pc* targets = rimpl.targets();
    if (!targets || !targets->zbuffer16x_cpu || !targets->zbuffer16x_readbacks)
        return;
    rtexture* target = targets->get(urender::rtx_server_pc::zbuffer16x);
    urender::ogl_tex* texture = target ? target->render_target() : nullptr;
    if (!texture || !texture->readback())
        return;
    u32 pitch = 0;
    const u8* rows = static_cast<const u8*>(backend_mt.device()->lock_surface(texture, true, false, pitch));
    if (rows) {
        targets->zbuffer16x_pitch = targets->zbuffer16x_width;
        copy_rows_reversed(targets->zbuffer16x_cpu, targets->zbuffer16x_width, targets->zbuffer16x_height, rows,
                           texture->width(), texture->height(), pitch);
        targets->zbuffer16x_filled = true;
    }
    backend_mt.device()->unlock_surface(texture);
}

void visibility_sync_sw(u32 frame) { (void)frame; }

void visibility_fetch_lights(u_vector<urender::rlight*>& lights)
{
    visibility_context context;
    context.fetch();
    visibility_fetch_lights(context, lights);
}

void visibility_fetch_lights(const visibility_context& context, u_vector<urender::rlight*>& lights)
{
    // Packs the list in place: kept never passes the light being read, so no unread pointer is
    // overwritten. With A, B, C and B hidden, C moves to slot 1 and the list is cut to 2. The list
    // must hold no null pointers.
    u32 kept = 0;
    for (urender::rlight* light : lights) {
        const _vec3<float>& c = light->center;
        const float r = light->radius;
        const _aabb3 bounds = {{c.x - r, c.y - r, c.z - r, 1}, {c.x + r, c.y + r, c.z + r, 1}};
        if (context.visible(bounds, context.view_projection()))
            lights[kept++] = light;
        else
            light->gather.reset();
    }
    lights.truncate(kept);
}

u32 depth_debug_pixel(float depth)
{
    if (depth == 1.0f)
        return 0xFF;
    // A depth of 0.9 gives 0.6561 * 255 + 0.5 = 167.8, so level 167 and pixel 0xA7A7A7.
    const float level = std::floor(depth * depth * depth * depth * 255.0f + 0.5f);
    const u32 grey = level >= 255.0f ? 255u : level >= 0.0f ? u32(level) : 0u; // NaN too gives 0
    return grey | grey << 8 | grey << 16;
}

void visibility_fetch_sw_rdbg()
{
    urender::rtx_server_pc* targets = rimpl.targets();
    if (r_zbuffer4x == 0 || !targets || !targets->zbuffer16x_cpu)
        return;
    rtexture* target = targets->get(urender::rtx_server_pc::ssao);
    urender::ogl_tex* texture = target ? target->render_target() : nullptr;
    const u32 width = targets->zbuffer16x_width, height = targets->zbuffer16x_height;
    if (!texture || width == 0 || height == 0)
        return;
    u_vector<u32> pixels;
    if (!pixels.resize(width * height))
        return;
    threading::scoped_lock<threading::mutex> hold(backend_lock);
    for (u32 row = 0; row < height; ++row)
        for (u32 column = 0; column < width; ++column)
            pixels[row * width + column] =
                depth_debug_pixel(targets->zbuffer16x_cpu[row * targets->zbuffer16x_pitch + column]);
    backend_mt.device()->load_surface_region(texture, engine.render_width / 2, engine.render_height / 2, width,
                                             height, pixels.data());
}

void visibility_context::fetch()
{
    {
        threading::scoped_lock<threading::mutex> hold(fetch_lock);
        if (visfetch_frame != engine.frame()) {
            // The frame is marked before the copy, both under the lock, so a thread that waited
            // finds the copy done and skips it. A copy that returns early is not tried again in
            // this frame; an image filled earlier stays in use.
            visfetch_frame = engine.frame();
            visibility_fetch_sw();
        }
    }
    const urender::rtx_server_pc* targets = rimpl.targets();
    if (!targets || !targets->zbuffer16x_cpu || !targets->zbuffer16x_filled)
        return use_image(nullptr, 0, 0, 0);
    use_image(targets->zbuffer16x_cpu, s32(targets->zbuffer16x_width), s32(targets->zbuffer16x_height),
              s32(targets->zbuffer16x_pitch));
}

void visibility_context::use_image(const float* depth, s32 width, s32 height, s32 stride)
{
    // Keeps the caller's pointer and owns nothing. A later frame's fetch rewrites the shared image
    // in place while m_view_projection stays as it was, so a context must not be used past its
    // frame.
    m_depth = depth;
    m_width = width;
    m_height = height;
    m_stride = stride;
    m_widthf = float(width);
    m_heightf = float(height);
}

// ---- the tests -------------------------------------------------------------------

namespace {

// Clamped as a float first: a box of a huge or damaged model projects to
// values no integer holds (and NaN), which an integer conversion leaves
// undefined.
s32 clamp_index(float value, s32 size)
{
    // Written as a negation so that NaN goes to 0 too. With size 120, 118.7 becomes 118, and 119
    // or more becomes 119.
    if (!(value > 0.0f))
        return 0;
    return value < float(size - 1) ? s32(value) : size - 1;
}

rectangle rectangle_of(const ndc_bounds& b, s32 width, s32 height)
{
    // Screen y points up while rows go down, so max_y gives the first row: with height 100, y from
    // -0.5 to 0.5 is rows 25 to 75. Bounds off the screen clamp to an edge row or column and do
    // not give an empty rectangle. An empty one comes from bounds left inside out, as when each y
    // was NaN.
    return {clamp_index((-0.5f * b.max_y + 0.5f) * float(height), height),
            clamp_index((-0.5f * b.min_y + 0.5f) * float(height), height),
            clamp_index((0.5f * b.min_x + 0.5f) * float(width), width),
            clamp_index((0.5f * b.max_x + 0.5f) * float(width), width)};
}

// The near (depth 0) and middle (depth 0.5) points of the corner texels.
texel_rays rays_of(const rectangle& box, const _matrix& inverse_vp, s32 width, s32 height)
{
    texel_rays rays;
    rays.box = box;
    const s32 rows[2] = {box.first_row, box.last_row}, columns[2] = {box.first_column, box.last_column};
    for (int corner = 0; corner < 4; ++corner) {
        // The 0.5 aims at the texel's centre: column 0 of 100 is at x = -0.99. Bit 0 of corner
        // picks the column and bit 1 the row, the corner order that ray() interpolates in.
        const float x = (float(columns[corner & 1]) + 0.5f) * 2 / float(width) - 1;
        const float y = -((float(rows[corner >> 1]) + 0.5f) * 2 / float(height) - 1);
        for (int far = 0; far < 2; ++far) {
            const _vector p = project({x, y, far ? 0.5f : 0.0f}, inverse_vp);
            const _vec3<float> point{p.x / p.w, p.y / p.w, p.z / p.w};
            (far ? rays.far_points : rays.near_points)[corner] = point;
        }
    }
    return rays;
}

} // namespace

float visibility_context::percentage(const _vector& point, float r, const _matrix& to_clip) const
{
    if (!has_image())
        return 1.0f;
    const _vector clip = project({point.x, point.y, point.z}, to_clip);
    if (clip.w <= 0 || clip.z <= 0)
        return 0;
    const float nx = clip.x / clip.w, ny = clip.y / clip.w, nz = clip.z / clip.w;
    // The added 0.5 makes floor() pick the nearest index, and the 0.5 in dx and dy cancels it
    // again: position 10.3 gives cx = 10.8, column0 = 10 and, for x = 10, a distance of 0.3 before
    // scaling.
    const float cy = (-0.5f * ny + 0.5f) * m_heightf + 0.5f, cx = (0.5f * nx + 0.5f) * m_widthf + 0.5f;
    const s32 rx = s32(std::floor(r));
    // The mean of r and r scaled by height over width: r = 4 on a 16:9 image gives 4 + 2.25,
    // floored to 6, halved to 3 rows.
    const s32 ry = s32(std::floor(std::floor(r * m_heightf / m_widthf + r) * 0.5f));
    const s32 row0 = s32(std::floor(cy)), column0 = s32(std::floor(cx));
    float total = 0, seen = 0;
    bool any = false;
    for (s32 y = row0 - ry; y <= row0 + ry; ++y)
        for (s32 x = column0 - rx; x <= column0 + rx; ++x) {
            // Texels off the image enter neither sum, so the result is the fraction of the part
            // that lies on it.
            if (y < 0 || y >= m_height || x < 0 || x >= m_width)
                continue;
            const float dx = std::fabs(float(x) + 0.5f - cx) / float(rx + 1);
            const float dy = std::fabs(float(y) + 0.5f - cy) / float(ry + 1);
            const float w = 1 - std::sqrt(dx * dx + dy * dy);
            any = true;
            total += w;
            if (texel(y, x) > nz)
                seen += w;
        }
    return any && total != 0 ? seen / total : 0;
}

bool visibility_context::visible(const _aabb3& box, const _matrix& to_clip) const
{
    if (!has_image())
        return true;
    const _vec3<float> lo{box.min.x - box_growth, box.min.y - box_growth, box.min.z - box_growth};
    const _vec3<float> hi{box.max.x + box_growth, box.max.y + box_growth, box.max.z + box_growth};
    const clip_corners clip = corners_of(lo, hi, to_clip);
    bool crosses_near = false;
    for (int corner = 0; corner < 8; ++corner)
        crosses_near |= clip.z[corner] < near_clip;
    if (crosses_near)
        return true;
    const ndc_bounds bounds = clip.bounds();
    const rectangle r = rectangle_of(bounds, m_width, m_height);
    // The box is treated as flat at its nearest corner's depth over the whole rectangle. That
    // needs no rays, and a slanted box passes more easily than its real surface would.
    const float min_z = bounds.min_z;
    if (r.first_row > r.last_row)
        return false;
    for (s32 row = r.first_row; row <= r.last_row; ++row)
        for (s32 column = r.first_column; column <= r.last_column; ++column)
            if (in_front(min_z, texel(row, column)))
                return true;
    return false;
}

bool visibility_context::visible(const polygon& points) const
{
    if (!has_image())
        return true;
    if (points.size() < 3)
        return false;
    // Sets up 2D axes in the polygon's plane with p0 as the origin: u along the first edge, n
    // across the plane, v at right angles to both. The edges from p0 to the second and last points
    // must not be in line, or n has no direction.
    const _vector& p0 = points[0];
    const _vec3<float> u = normalised(sub(points[1], p0));
    const _vec3<float> n = normalised(cross(sub(points[1], p0), sub(points[points.size() - 1], p0)));
    const _vec3<float> v = cross(n, u);
    _vec2<float> kept[max_kept_points];
    // Above 16 points count is 0, which keeps the writes inside kept; the check on the rectangle
    // then returns hidden.
    const u32 count = points.size() <= max_kept_points ? points.size() : 0;
    for (u32 i = 0; i < count; ++i)
        kept[i] = {dot(sub(points[i], p0), u), dot(sub(points[i], p0), v)};
    ndc_bounds bounds;
    for (const _vector& p : points) {
        const _vector clip = project({p.x, p.y, p.z}, m_view_projection);
        bounds.add(clip.x / clip.w, clip.y / clip.w, clip.z / clip.w);
    }
    const rectangle r = rectangle_of(bounds, m_width, m_height);
    if (r.first_row >= r.last_row || r.first_column >= r.last_column || count < 3)
        return false;
    const texel_rays rays = rays_of(r, urender::inverse(m_view_projection), m_width, m_height);
    for (s32 row = r.first_row; row <= r.last_row; ++row)
        for (s32 column = r.first_column; column <= r.last_column; ++column) {
            _vec3<float> start, dir;
            rays.ray(row, column, start, dir);
            const _vec3<float> rel{start.x - p0.x, start.y - p0.y, start.z - p0.z};
            const float along = dot(dir, n);
            if (std::fabs(along) < parallel)
                continue;
            const _vec3<float> hit = axpy(rel, dir, -dot(rel, n) / along);
            const _vec2<float> q{dot(hit, u), dot(hit, v)};
            // Walks the fan of triangles p0, kept[j - 1], kept[j]; p0 is the origin of these
            // coordinates, so it does not appear. The fan matches the polygon only if it is
            // convex.
            for (u32 j = 2; j < count; ++j) {
                const _vec2<float> a = kept[j - 1], b = kept[j];
                const float det = a.x * b.y - a.y * b.x;
                if (det == 0)
                    continue;
                // Cramer's rule for q = s a + t b. With a = (2, 0), b = (0, 2) and q = (0.5, 0.5),
                // det is 4 and s = t = 0.25, which is inside.
                const float s = (q.x * b.y - q.y * b.x) / det, t = (a.x * q.y - a.y * q.x) / det;
                if (s < 0 || t < 0 || s + t > 1)
                    continue;
                const _vector clip = project({p0.x + hit.x, p0.y + hit.y, p0.z + hit.z}, m_view_projection);
                if (clip.z / clip.w < texel(row, column))
                    return true;
                // The other triangles lie in the same plane and would give the same hit, so the
                // search goes on with the next texel.
                break;
            }
        }
    return false;
}

bool visibility_context::visible_sphere_mdl(const matrix_43T& model) const
{
    return visible_model(model, shape::sphere);
}
bool visibility_context::visible_box_mdl(const matrix_43T& model) const { return visible_model(model, shape::box); }
bool visibility_context::visible_cone_mdl(const matrix_43T& model) const { return visible_model(model, shape::cone); }
bool visibility_context::visible_sphere_part_mdl(const matrix_43T& model) const
{
    return visible_model(model, shape::sphere_part);
}

bool visibility_context::visible_model(const matrix_43T& model, shape kind) const
{
    if (!has_image())
        return true;
    // Indexed by the value of the shape enum, so the entries must follow its order: sphere, box,
    // cone, sphere_part.
    static constexpr _vec3<float> box_lo[4] = {{-0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, 0},
                                               {-0.35f, -0.35f, -0.1f}};
    static constexpr _vec3<float> box_hi[4] = {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 1},
                                               {0.35f, 0.35f, 0.6f}};
    const int k = int(kind);
    const _matrix placement = urender::from_43T(model);
    _vec3<float> lo{FLT_MAX, FLT_MAX, FLT_MAX}, hi{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (int corner = 0; corner < 8; ++corner) {
        const _vector p = project({corner & 1 ? box_hi[k].x : box_lo[k].x, corner & 2 ? box_hi[k].y : box_lo[k].y,
                                   corner & 4 ? box_hi[k].z : box_lo[k].z},
                                  placement);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    ndc_bounds bounds;
    for (int corner = 0; corner < 8; ++corner) {
        const _vector clip = project({corner & 1 ? hi.x + model_box_growth : lo.x - model_box_growth,
                                      corner & 2 ? hi.y + model_box_growth : lo.y - model_box_growth,
                                      corner & 4 ? hi.z + model_box_growth : lo.z - model_box_growth},
                                     m_view_projection);
        // A corner behind the camera has a negative w, and dividing by it would flip the corner to
        // the other side: x = 2 with w = -1 gives -2. The absolute value gives 2, which
        // rectangle_of clamps to the correct edge.
        const float w = std::fabs(clip.w);
        bounds.add(clip.x / w, clip.y / w, clip.z / w);
    }
    const rectangle r = rectangle_of(bounds, m_width, m_height);
    if (r.first_row > r.last_row)
        return false;
    // A rectangle one texel wide or high has no interpolation; it stays
    // visible.
    if (r.first_row == r.last_row || r.first_column == r.last_column)
        return true;
    const texel_rays rays = rays_of(r, urender::inverse(m_view_projection), m_width, m_height);
    const _matrix to_model = urender::inverse(placement);
    const _matrix to_clip = urender::mul(placement, m_view_projection);
    for (s32 row = r.first_row; row <= r.last_row; ++row)
        for (s32 column = r.first_column; column <= r.last_column; ++column) {
            _vec3<float> start, dir;
            rays.ray(row, column, start, dir);
            const _vector s = project(start, to_model);
            // The shape functions need a unit direction in model space, and a placement that
            // scales changes lengths, so the normalising comes after the transform.
            const _vec3<float> d = normalised(transform_direction(dir, to_model));
            _vec3<float> point;
            bool found = false;
            switch (kind) {
            case shape::sphere: found = sphere_point({s.x, s.y, s.z}, d, point); break;
            case shape::box: found = box_point({s.x, s.y, s.z}, d, point); break;
            case shape::cone: found = cone_point({s.x, s.y, s.z}, d, point); break;
            case shape::sphere_part: found = sphere_part_point({s.x, s.y, s.z}, d, point); break;
            }
            if (!found)
                continue;
            const _vector clip = project(point, to_clip);
            // For a ray that starts inside the volume the point is the start itself, on the near
            // plane at a depth of about 0. A light around the camera therefore passes at a texel
            // with a greater depth.
            if (in_front(clip.z / clip.w, texel(row, column)))
                return true;
        }
    return false;
}
