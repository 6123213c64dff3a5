// The flares' fading and drawing.

#include "uRender/effects/flares_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <emmintrin.h>

#include "core/math/coloranim.h"
#include "core/math/constants.h"
#include "core/math/object_math.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/front/crender.h"
#include "uRender/front/render_settings.h"
#include "uRender/sectors/visibility_context.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// Runs the frame's flare pass on the CPU up to finished quads. render moves new instances into
// m_live, sweeps part of it, then stores camera and frame time in m_view and m_dt for append,
// which samples occlusion, advances each fade and collects the showing instances in m_draw. For
// each of those, flare_quads places the light once, element_quad sizes, fades and colours the
// elements, and the SSE helpers push the corners out and write the vertices. m_draw holds
// references only within one pass, which the sweep's reference test relies on.
float r_flares = 0.83f;
float r_flare_area_min = 0.5f;
float r_flare_area_max = 11.81f;
constexpr u8 variable_flags = uconsole::command::flag_enabled;
uconsole::cmd_float s_flares("r_flares", variable_flags, &r_flares, 0, 1);
uconsole::cmd_float s_flare_area_min("r_flare_area_min", variable_flags, &r_flare_area_min, 0, 5);
uconsole::cmd_float s_flare_area_max("r_flare_area_max", variable_flags, &r_flare_area_max, 6, 16);

// Below this the instance is no longer listed, respectively drawn.
constexpr float listed_threshold = 0.001f;
// Tested against the real fade, while listed_threshold is tested against a value that ignores
// occlusion; a hidden flare can be listed and still be skipped at drawing.
constexpr float drawn_threshold = 0.00001f;
// Bounds the sweep's cost: with 100 live instances a full round takes 13 frames.
constexpr u32 sweep_per_frame = 8;
constexpr float pi = std::numbers::pi_v<float>;

_vector add(const _vector& a, const _vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w}; }
_vector sub(const _vector& a, const _vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0}; }
_vector mul(const _vector& v, float s) { return {v.x * s, v.y * s, v.z * s, v.w}; }
float dot(const _vector& a, const _vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length(const _vector& v) { return std::sqrt(dot(v, v)); }

// `v` (across `axis`) turned about the unit `axis` by `angle`.
_vector turned(const _vector& v, const _vector& axis, float angle)
{
    // Rodrigues' formula without its term along the axis, which is zero only while v is
    // perpendicular to it; at π/2 the result is axis × v.
    return add(mul(v, std::cos(angle)), mul(object_math::cross(axis, v), std::sin(angle)));
}

// The angle between the light's direction and the way from the light to
// the eye, from w = direction · (light − eye) unit: a polynomial close to
// π/2 + asin(w), at most π.
float cone_angle(float w)
{
    const float w2 = w * w;
    // w = 0 gives π/2. At w = 1 the coefficients add up to 1.570801, a hair over π/2, so min is
    // needed to hold the result at π.
    return std::min(pi, pi / 2 + w * (0.892399f + w2 * (1.693204f + w2 * (-3.853735f + 2.838933f * w2))));
}

// The step of one frame over a fade time; a time of 0 jumps.
float fade_step(float dt, float seconds) { return seconds > 0 ? dt / seconds : 1.0f; }

// Where an instance lies on the screen: the unit way from the eye, the
// distance, and the unit axis from the screen centre towards it with its
// length on the plane one metre ahead (0 when there is no such axis).
struct placement {
    _vector u = {0, 0, 0, 0};
    float dist = 0;
    _vector axis = {0, 0, 0, 0};
    float l = 0;
    bool behind = false;
    // What every element shares: the size factor of the flags that shrink
    // with distance, and the screen centre one metre ahead.
    float g = 0;
    _vector ahead = {0, 0, 0, 0};
};

placement place(const flares::instance& flare, const flares::view& from)
{
    placement p;
    const _vector d = sub(flare.position, from.eye);
    p.dist = length(d);
    p.g = 1 / (4 * p.dist * from.tan_half_fov);
    p.ahead = add(from.eye, from.forward);
    // A light at the eye has no direction: u, axis and l stay zero and it does not count as
    // behind.
    if (!(p.dist > 0))
        return p;
    p.u = mul(d, 1 / p.dist);
    const float cf = dot(from.forward, p.u);
    p.behind = cf < 0;
    // At a right angle to the view the ray never meets the plane ahead and 1 / cf would be
    // infinite, so the light gets no axis.
    if (cf == 0)
        return p;
    // u / cf is where the light's line crosses the plane ahead; taking forward away leaves the
    // offset from the centre. A light 45° to the right gives length 1 to the right. At 135° cf is
    // negative and the axis points left instead, which is why element_quad adds half a turn for
    // behind.
    const _vector onto = sub(mul(p.u, 1 / cf), from.forward);
    p.l = length(onto);
    if (p.l > 0)
        p.axis = mul(onto, 1 / p.l);
    return p;
}

_vec4<float> instance_colour(const flares::instance& flare, u32 time_ms)
{
    _vec4<float> c = flare.color;
    if (const coloranim* animation = flare.color_anim) {
        const _vec4<float> a = coloranim_calculate(float(time_ms - flare.color_anim_start), animation->length,
                                                   animation->keys.begin(), animation->keys.end(),
                                                   animation->smooth_type);
        c = {c.x * a.x, c.y * a.y, c.z * a.z, c.w * a.w};
    }
    return c;
}

// The four corners m0 + (±w·a ∓ h·b) of an element's quad (c0 .. c3 in
// the lanes of x, y and z), each moved along the ray from the eye through
// it to distance d from the eye; a corner at the eye stays.
struct corners {
    __m128 x, y, z;
};

corners corners_at_depth(const _vector& m0, const _vector& a, const _vector& b, float w, float h, const _vector& eye,
                         float d)
{
    // Lane order: c0 = +w·a − h·b, c1 = −w·a − h·b, c2 = +w·a + h·b, c3 = −w·a + h·b. write_quad's
    // texture coordinates depend on it.
    const __m128 across = _mm_setr_ps(w, -w, w, -w), down = _mm_setr_ps(-h, -h, h, h);
    const auto corner = [&](float m, float ak, float bk) {
        const __m128 offset = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(ak), across), _mm_mul_ps(_mm_set1_ps(bk), down));
        return _mm_add_ps(_mm_set1_ps(m), offset);
    };
    const __m128 cx = corner(m0.x, a.x, b.x), cy = corner(m0.y, a.y, b.y), cz = corner(m0.z, a.z, b.z);
    const __m128 rx = _mm_sub_ps(cx, _mm_set1_ps(eye.x));
    const __m128 ry = _mm_sub_ps(cy, _mm_set1_ps(eye.y));
    const __m128 rz = _mm_sub_ps(cz, _mm_set1_ps(eye.z));
    const __m128 n = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(rx, rx), _mm_mul_ps(ry, ry)), _mm_mul_ps(rz, rz)));
    // A corner on the eye divides by zero in its lane; the moved mask discards that lane's result
    // and to_depth keeps the corner itself.
    const __m128 k = _mm_div_ps(_mm_set1_ps(d), n);
    const __m128 moved = _mm_cmpgt_ps(n, _mm_setzero_ps());
    const auto to_depth = [&](float e, __m128 r, __m128 c) {
        const __m128 at = _mm_add_ps(_mm_set1_ps(e), _mm_mul_ps(r, k));
        return _mm_or_ps(_mm_and_ps(moved, at), _mm_andnot_ps(moved, c));
    };
    return {to_depth(eye.x, rx, cx), to_depth(eye.y, ry, cy), to_depth(eye.z, rz, cz)};
}

// The quad's four vertices: each corner with the colour, then its texture
// coordinate, two stores a vertex.
void write_quad(urender::effect_vertex* out, const corners& at, u32 colour, float x0, float x1, float y0, float y1)
{
    // The packed colour travels as raw bits in a float lane, not used in arithmetic, so the
    // transpose yields x, y, z, colour for each vertex.
    __m128 c0 = at.x, c1 = at.y, c2 = at.z, c3 = _mm_castsi128_ps(_mm_set1_epi32(s32(colour)));
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
    const __m128 lower = _mm_setr_ps(x1, y1, x0, y1), upper = _mm_setr_ps(x1, y0, x0, y0);
    // A vertex is written as six packed floats, hence the steps of 6; effect_vertex must keep that
    // layout.
    auto* v = reinterpret_cast<float*>(out);
    _mm_storeu_ps(v, c0);
    _mm_storel_pi(reinterpret_cast<__m64*>(v + 4), lower);
    _mm_storeu_ps(v + 6, c1);
    _mm_storeh_pi(reinterpret_cast<__m64*>(v + 10), lower);
    _mm_storeu_ps(v + 12, c2);
    _mm_storel_pi(reinterpret_cast<__m64*>(v + 16), upper);
    _mm_storeu_ps(v + 18, c3);
    _mm_storeh_pi(reinterpret_cast<__m64*>(v + 22), upper);
}

// One element's quad; false when it is too faint to write.
bool element_quad(const flares::element& e, const flares::instance& flare, const flares::view& from,
                  const placement& p, const _vec4<float>& colour, float cone, urender::effect_vertex* out, float& priority)
{
    namespace bits = flares::element_flags;
    // The corners' distance from the eye. Positions from 0 up go outwards linearly, ending one
    // unit past the light at 1: with dist 50, position 0.5 gives 26 and 1 gives 51. Negative ones
    // sink from 1 towards the near distance: near 0.1 and position -10 give 0.9 / 2 + 0.1 = 0.55.
    // Both formulas give 1 at position 0.
    const float d = e.position >= 0 ? e.position * p.dist + 1
                                    : (1 - from.near_distance) / (1 - 0.1f * e.position) + from.near_distance;
    const float r = p.l * std::fabs(e.position - 1);
    const bool on_axis = (e.flags0 & bits::turn_from_axis) && p.l > 0;
    const _vector a = turned(on_axis ? p.axis : from.right, from.forward, e.rotation + (p.behind ? pi : 0));
    const _vector b = object_math::cross(from.forward, a);
    // A negative size_to_src shrinks elements far from the light: at r = 1, -0.25 gives 0.5, while
    // -0.6 would give -0.2 and is held at 0 so that the quad cannot turn inside out.
    const float scale = std::max(0.0f, 2 * r * e.size_to_src + 1);
    const float w = e.size.x * scale * ((e.flags0 & bits::width_by_distance) ? p.g : 1);
    const float h = e.size.y * scale * ((e.flags0 & bits::height_by_distance) ? p.g : 1);
    const float by_source = flares::fade_by_mode(e.fade_to_src, e.fade_to_src_start, e.fade_to_src_end, r);
    const float by_cone = flares::fade_by_mode(e.cone_fade, e.cone_fade_start, e.cone_fade_end, cone);
    const _vec4<float> m = (e.flags0 & bits::instance_colour) ? colour : _vec4<float>{1, 1, 1, 1};
    const float alpha = by_source * by_cone * flare.fade * from.opacity * m.w * e.color.w;
    // Less than one step of an 8-bit alpha. The element is refused before out or priority is
    // touched, so flare_quads reuses its slot and the written quads stay contiguous.
    if (alpha < 1.0f / 255)
        return false;
    const u32 packed = urender::pack_argb({m.x * e.color.x, m.y * e.color.y, m.z * e.color.z, alpha});
    // position slides the centre along the axis: 0 is the screen centre, 1 the light, -1 its
    // mirror image. offset then shifts it along the turned a and b.
    const _vector m0 = add(add(p.ahead, mul(p.axis, e.position * p.l)), add(mul(a, e.offset.x), mul(b, e.offset.y)));
    const corners at = corners_at_depth(m0, a, b, w, h, from.eye, d);
    const float nc = float(e.tf_columns ? e.tf_columns : 1), nr = float(e.tf_rows ? e.tf_rows : 1);
    const u32 columns = e.tf_columns ? e.tf_columns : 1;
    // Cells count row by row: with 4 columns and 2 rows, tf_num 5 is column 1, row 1, so x runs
    // from 0.25 to 0.5 and y from 0.5 to 1.
    const float x0 = float(e.tf_num % columns) / nc, x1 = x0 + 1 / nc;
    const float y0 = float(e.tf_num / columns) / nr, y1 = y0 + 1 / nr;
    write_quad(out, at, packed, x0, x1, y0, y1);
    priority = std::max(priority, 2 * std::max(w, h));
    return true;
}

// The renderer's camera as the flares see it.
flares::view frame_view()
{
    const engine_camera& camera = rimpl.frame_camera();
    flares::view v;
    v.eye = camera.position;
    v.forward = camera.direction;
    v.right = camera.right;
    v.tan_half_fov = std::tan(r_base_fov * pi / 180 * 0.5f);
    v.near_distance = r_near_plane;
    v.opacity = (rimpl.is_stereo() ? 0.5f : 1.0f) * r_flares;
    v.time_ms = engine.timing().engine_time();
    return v;
}

} // namespace

namespace flares {

float fade_by_mode(u8 mode, float start, float end, float x)
{
    if ((mode & 3) == fade_mode::none)
        return 1;
    const float lo = std::min(start, end), hi = std::max(start, end);
    const bool falling = (mode & 3) == fade_mode::out;
    // Also avoids a division by zero below. Mode out gives 1 under the value and 0 from it on;
    // mode in gives the reverse.
    if (!(hi > lo))
        return (x < lo) == falling ? 1.0f : 0.0f;
    // a is the end where the result is 0, b the one where it is 1. Mode out over 10 to 20 at x =
    // 12.5 gives u = 0.75 and a result of 0.84375.
    const float a = falling ? hi : lo, b = falling ? lo : hi;
    const float u = (std::clamp(x, lo, hi) - a) / (b - a);
    return u * u * (3 - 2 * u);
}

float fade_towards(float value, float target, float step)
{
    const float gap = target - value;
    if (std::fabs(gap) < 0.0000001f || std::fabs(gap) <= step)
        return target;
    return gap > 0 ? value + step : value - step;
}

bool fade_instance(instance& flare, const view& from, float visible, float dt)
{
    const def& d = *flare.desc;
    const _vector offset = sub(flare.position, from.eye);
    const float dist = length(offset);
    // A light at the eye counts as straight ahead.
    const float c = dist > 0 ? dot(offset, from.forward) / dist : 1.0f;
    float target = flare.enabled ? 1.0f : 0.0f;
    // c is a cosine, so fade_to_camera is compared as one: 0.5 fades out lights more than 60° off
    // the view direction.
    if (c < d.fade_to_camera || dist > d.cull_distance)
        target = 0;
    target *= fade_by_mode(d.distance_fade, d.distance_fade_start, d.distance_fade_end, dist);
    flare.visibility = visible * visible;
    // One step serves both values below; its time is chosen against the target before occlusion is
    // applied.
    const float k = fade_step(dt, flare.fade > target ? d.fade_in_time : d.fade_out_time);
    // Has to come before fade is overwritten: it is where the fade would go without occlusion.
    const float showing = fade_towards(flare.fade, target, k);
    flare.fade = c < 0 ? 0.0f : fade_towards(flare.fade, target * flare.visibility, k);
    return showing >= listed_threshold;
}

u32 flare_quads(const instance& flare, const view& from, effect_vertex* out, float& priority)
{
    const placement p = place(flare, from);
    const float cone = cone_angle(dot(flare.direction, p.u));
    const _vec4<float> colour = instance_colour(flare, from.time_ms);
    u32 written = 0;
    for (const element& e : flare.desc->elements) {
        if (!(e.flags0 & element_flags::drawn))
            continue;
        if (element_quad(e, flare, from, p, colour, cone, out + 4 * written, priority))
            ++written;
    }
    return written;
}

// The base's destructor can no longer reach this override, so the draw list is released here.
renderer::~renderer() { renderer::unload(); }

void renderer::unload()
{
    m_draw.clear(true);
    manager::unload();
}

void renderer::render(float time_step)
{
    (void)time_step;
    take_new();
    // Must run while m_draw is empty: a reference held there would make an abandoned instance look
    // used.
    sweep();
    m_view = frame_view();
    m_dt = float(engine.timing().delta_ms()) / 1000;
    visibility_context visibility;
    visibility.fetch();
    for (instance_ptr& flare : m_live)
        append(flare, visibility);
    if (m_draw.size() == 0)
        return;
    backend_mt.set_w(m4f_identity);
    backend_mt.st_geometry(urender::declaration_effect_xyzct, backend_mt.vs_buffer(), backend_mt.r_quad_ib());
    for (const instance_ptr& flare : m_draw)
        if (flare->fade >= drawn_threshold)
            draw(*flare, m_view);
    m_draw.clear();
}

void renderer::take_new()
{
    threading::scoped_lock<threading::spin_lock> hold(m_new_lock);
    // If m_live cannot take another, the loop stops and the clear below drops the remaining new
    // ones.
    for (instance_ptr& made : m_new)
        if (!m_live.push_back(std::move(made)))
            break;
    m_new.clear();
}

void renderer::sweep()
{
    const u32 examined = std::min(sweep_per_frame, m_live.size());
    for (u32 i = 0; i < examined && m_live.size() > 0; ++i) {
        // Wraps the cursor, also after m_live has shrunk; the loop's size test keeps the divisor
        // above zero.
        m_cursor %= m_live.size();
        // A count of 1 means m_live alone still holds it. After an erase the cursor stays, because
        // its slot may now hold an instance not yet examined.
        if (m_live[m_cursor]->ref_count() == 1)
            m_live.erase_fast(m_cursor);
        else
            ++m_cursor;
    }
}

void renderer::append(instance_ptr& flare, visibility_context& visibility)
{
    const def& d = *flare->desc;
    const float occ = std::clamp(d.occ_scale, 1.0f, 16.0f);
    // With the default limits, occ 1 gives 0.5, 4 gives 2.762 and 16 gives 11.81.
    const float area = r_flare_area_min + (r_flare_area_max - r_flare_area_min) * (occ - 1) / 15;
    const _vector point = {flare->position.x, flare->position.y, flare->position.z, 1};
    const float visible = visibility.percentage(point, area, visibility.view_projection());
    if (fade_instance(*flare, m_view, visible, m_dt))
        (void)m_draw.push_back(flare);
}

void renderer::draw(const instance& flare, const view& from)
{
    const u32 count = flare.desc->elements.size();
    if (count == 0)
        return;
    u32 first = 0;
    // Room for every element is locked, since how many pass the alpha test is not known yet; the
    // unlock repeats that size and the draw covers just the quads written.
    auto* quads = static_cast<effect_vertex*>(backend_mt.vs_lock(4 * count, sizeof(effect_vertex), first));
    if (!quads)
        return;
    float priority = 0;
    const u32 written = flare_quads(flare, from, quads, priority);
    backend_mt.vs_unlock(4 * count, sizeof(effect_vertex));
    if (written == 0)
        return;
    auto* shader = static_cast<rshader*>(flare.desc->shader.get());
    const u32 technique = shader ? shader->choose_technique(&m_technique) : 0;
    backend_mt.set_effect(shader, s32(technique));
    if (utextureset* textures = shader ? shader->technique_textures(technique) : nullptr)
        backend_mt.set_textures(textures, priority);
    backend_mt.dp_indexed(urender::primitive_triangle_list, first, 4 * written, 0, 2 * written);
}

} // namespace flares
