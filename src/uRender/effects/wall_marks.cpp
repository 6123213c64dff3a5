// The wall marks: adding the three kinds, ageing, culling and the pass.

#include "uRender/effects/wall_marks.h"
#include "uRender/effects/wmark_slot.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <emmintrin.h>
#include <limits>
#include <numbers>

#include "animation/skeleton/cskeleton.h"
#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/math/urandom.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/backend/shaders/rshader.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/backend/textures/texture_server.h"
#include "uRender/effects/effect_vertex.h"
#include "uRender/front/crender.h"
#include "uRender/front/render_owner.h"
#include "uRender/front/renderable.h"
#include "uRender/gather/gather_context.h"
#include "uRender/targets/rtx_server_pc.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/game_material.h"
#include "vEdiroz/level/igame_level.h"

namespace urender {

// Keeps decals on surfaces in two lists, world-space marks on static geometry and marks tied to a
// bone of a model, and draws both in one pass. add_bulletmark picks the list from the target. The
// pass then culls each list, which also ages the marks and removes the spent ones, and writes the
// survivors as quads into the shared vertex stream for one draw call per list. The server's m_lock
// guards the lists, while m_static_size and m_dynamic_size mirror their lengths for reads without
// it. wmark_slot owns the server and forwards calls under a lock of its own, taken before the
// server's.
float r_wmark_fade_visible = 0.1f;
float r_wmark_fade_hidden = 1.0f;
float r_wmark_lifetime = 90.0f;
// Caps the static marks drawn in one pass; r_wmark_limit below caps how many are stored. For
// dynamic marks a single variable serves both purposes.
s32 r_wmark_rlimit = 256;
s32 r_wmark_limit = 512;
s32 r_wmark_dynamic_limit = 512;
float r_wmark_geom_shift = 0.0045f;
float r_wmark_zshift = 0.0000625f;

namespace {

constexpr u8 variable_flags = uconsole::command::flag_enabled;
uconsole::cmd_float s_fade_visible("r_wmark_fade_visible", variable_flags, &r_wmark_fade_visible, 0.01f, 1.0f);
uconsole::cmd_float s_fade_hidden("r_wmark_fade_hidden", variable_flags, &r_wmark_fade_hidden, 0.01f, 2.0f);
uconsole::cmd_float s_lifetime("r_wmark_lifetime", variable_flags, &r_wmark_lifetime, 5.0f, 300.0f);
uconsole::cmd_integer s_rlimit("r_wmark_rlimit", variable_flags, &r_wmark_rlimit, 10, 1000);
uconsole::cmd_integer s_limit("r_wmark_limit", variable_flags, &r_wmark_limit, 32, 1024);
uconsole::cmd_integer s_dynamic_limit("r_wmark_dynamic_limit", variable_flags, &r_wmark_dynamic_limit, 32, 1024);
uconsole::cmd_float s_geom_shift("r_wmark_geom_shift", variable_flags, &r_wmark_geom_shift, -0.1f, 0.1f);
uconsole::cmd_float s_zshift("r_wmark_zshift", variable_flags, &r_wmark_zshift, 0.0f, 0.01f);

// The vertex declarations of the two kinds.
constexpr u32 declaration_level = 3;
constexpr u32 declaration_xft8 = 15;

// The name is built on the first call and lives as long as the program, so render_static can hand
// its address to set_shader.
const str_shared& technique_static()
{
    static const str_shared name("wstatic");
    return name;
}

const str_shared& technique_dynamic()
{
    static const str_shared name("wdynamic");
    return name;
}

// ---- vector arithmetic on the xyz of _vector ----

_vector sub(const _vector& a, const _vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0}; }
// Results carry w = 0 even when the inputs are points, so whoever needs a position with w = 1 has
// to put it back, as point_of and the dynamic vertices do.
_vector add(const _vector& a, const _vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, 0}; }
_vector scale(const _vector& a, float s) { return {a.x * s, a.y * s, a.z * s, 0}; }
float dot(const _vector& a, const _vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
_vector cross(const _vector& a, const _vector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0};
}
// A zero vector comes back unchanged instead of being divided by zero, and so does one whose
// length is NaN, because the comparison fails.
_vector normalize(const _vector& a)
{
    const float length = std::sqrt(dot(a, a));
    return length > 0 ? scale(a, 1.0f / length) : a;
}
_vector point_of(const _vec3<float>& p) { return {p.x, p.y, p.z, 1}; }
_vec3<float> vec3_of(const _vector& p) { return {p.x, p.y, p.z}; }

float component(const _vector& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
void set_component(_vector& v, int axis, float value) { (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = value; }

// A transform whose inverse is usable: finite, with a 3 × 3 part that is
// not flat.
bool usable_frame(const _matrix& m)
{
    // The determinant is the volume spanned by the three axes, so two parallel axes give 0 and a
    // uniform scale of 0.00005 gives about 1e-13, both refused. Adding up the translation tests
    // its three parts at once: one NaN or infinity spoils the sum.
    const float det = dot(m.i, cross(m.j, m.k));
    return std::isfinite(det) && std::fabs(det) > 1e-12f && std::isfinite(m.c.x + m.c.y + m.c.z);
}

// The extra vector's x as the integer the vertex carries; 0 when it has no
// integer value.
u32 extra_word(float x)
{
    // Written as a negated range test so that NaN fails it too; converting a float outside the
    // integer range is undefined in C++. A value of -3.7 passes, truncates to -3 and is carried as
    // 0xFFFFFFFD.
    if (!(x > -2147483648.0f && x < 2147483648.0f))
        return 0;
    return u32(s32(x));
}

// Texture coordinates as 16-bit units of 1/32767, truncated and clamped to
// 0 .. 32767 (NaN gives 0), four at a time.
__m128i texcoord_units(__m128 values)
{
    // 0.25 becomes 8191.75 and then 8191. The clamp means a coordinate past 1 sticks to the edge
    // instead of wrapping, and a result never needs more than 15 bits, so two of them can be
    // packed into one word.
    const __m128 scaled = _mm_mul_ps(values, _mm_set1_ps(32767.0f));
    // min keeps a NaN (its second operand), max then turns it into 0.
    return _mm_cvttps_epi32(_mm_max_ps(_mm_min_ps(_mm_set1_ps(32767.0f), scaled), _mm_setzero_ps()));
}

// v's x, y and z with the w of `w`.
__m128 with_w(__m128 v, __m128 w)
{
    // unpackhi interleaves the upper lanes as v.z, w.z, v.w, w.w, and the shuffle keeps the first
    // two. The last lane thus comes from the third lane of `w`, which is enough for write, whose
    // colour word fills all four lanes.
    return _mm_shuffle_ps(v, _mm_unpackhi_ps(v, w), _MM_SHUFFLE(1, 0, 1, 0));
}

// The 4 × 4 of a 4 × 3 stored as its transpose.
_matrix matrix_of(const matrix_43T& t) { return from_43T(t); }

} // namespace

// Changes both arguments: a keeps its direction, b loses its part along a. For a = (2, 0, 0) and b
// = (3, 4, 0) the results are (1, 0, 0) and (0, 1, 0). If b is parallel to a, nothing is left of
// it to normalize.
_vector& orthonormalize(_vector& a, _vector& b)
{
    a = normalize(a);
    b = normalize(sub(b, scale(a, dot(a, b))));
    return b;
}

// ---- construction ------------------------------------------------------------------

wmark_server::wmark_server()
{
    (void)m_static.reserve(256);
    const game_material::library& materials = game_material::instance();
    const str_shared name = materials.marks_texture();
    char textures[300];
    // One texture name fills both slots: a name "x" gives "t_base=x/t_bump=x_bump".
    std::snprintf(textures, sizeof textures, "t_base=%s/t_bump=%s_bump", name.c_str(), name.c_str());
    create_shader(m_shader, "effects\\wallmark", textures, nullptr, new_variation, "unknown");
    m_frame_width = materials.marks_frame_width();
    m_frame_height = materials.marks_frame_height();
    // With an empty name m_texture stays null, and refresh_cell_size then leaves the cell size at
    // its initial value.
    if (name.size() != 0)
        m_texture = gres_texture()->create_texture(name.c_str());
    refresh_cell_size();
}

wmark_server::~wmark_server() = default;

// m_texture doubles as the flag that the size is still wanted. While it is set, each pass that
// gets as far as drawing marks or decals asks again; once the size is known the reference is
// dropped and later calls return at once. Frames of 64 by 64 in a texture of 512 by 256 give a
// cell of 0.125 by 0.25.
void wmark_server::refresh_cell_size()
{
    if (!m_texture)
        return;
    u32 width = 0, height = 0, resident = 0;
    m_texture->get_bounds(width, height, resident);
    // Until the texture's size is known (0, or the 1 x 1 of a texture
    // without its description yet, smaller than one cell) one cell covers
    // it; the pass asks again.
    if (float(width) < m_frame_width || float(height) < m_frame_height || width == 0 || height == 0)
        return;
    m_cell_width = m_frame_width / float(width);
    m_cell_height = m_frame_height / float(height);
    m_texture = nullptr;
}

// ---- adding ----------------------------------------------------------------------------

void wmark_server::add_bulletmark(u16 frame, const _vector& point, const _vector& normal, float size, bool aligned,
                                  const gtl::weak_ptr<uobject>& target, u16 bone, float angle, const _vector& extra)
{
    // A mark without a size has no square (an aligned one no grid).
    if (!(size > 0) || !std::isfinite(size))
        return;
    // Lifts the mark off the surface along the normal, so that it does not lie in the same plane
    // as what it marks. A negative r_wmark_geom_shift sinks it instead.
    const _vector p = add(point, scale(normal, r_wmark_geom_shift));
    const irender_owner* object = render_owner_of(target);
    // A target without a render owner counts as static, so the mark is placed in the world. Only
    // the branch for static, unaligned marks uses the angle, and aligned marks drop the extra
    // vector as well.
    const bool is_static = !object || object->is_static_object();
    if (is_static && aligned)
        add_aligned_mark(frame, p, normal, size, object ? object->owner_xform() : identity());
    else if (is_static)
        add_static_mark(frame, p, normal, size, angle, extra);
    else
        add_dynamic_mark(frame, p, normal, size, target, bone, extra);
}

// The caller must hold m_lock, as this walks the whole static list. Distances are compared
// squared, which saves a root per mark. Two marks of radius 0.05 whose centres are 0.08 apart
// overlap (0.01 > 0.0064) and the new one is refused; marks that just touch are accepted.
bool wmark_server::_bmark_canbe_added(const _vec3<float>& centre, float radius) const
{
    for (const bmark& mark : m_static) {
        const float dx = centre.x - mark.centre.x, dy = centre.y - mark.centre.y, dz = centre.z - mark.centre.z;
        const float reach = mark.radius + radius;
        if (reach * reach > dx * dx + dy * dy + dz * dz)
            return false;
    }
    return true;
}

void wmark_server::add_static_mark(u16 frame, const _vector& point, const _vector& normal, float size, float angle,
                                   const _vector& extra)
{
    const u32 limit = u32(r_wmark_limit);
    // An early way out without the lock. The count may be out of date by the time the lock is
    // held, so the test on the list itself below is the one that decides.
    if (m_static_size.load(std::memory_order_relaxed) > limit)
        return;
    threading::scoped_lock<threading::mutex> hold(m_lock);
    if (m_static.size() > limit)
        return;
    // The random factor varies the size: for size 0.1, a draw of 0 gives a radius of 0.035 and a
    // draw of 0.5 gives 0.04625. It is drawn before the overlap test, which needs the radius, so a
    // refused mark also uses up a random number.
    const float radius = (0.7f + 0.45f * urandom::game.unit()) * size * 0.5f;
    const _vec3<float> centre = vec3_of(point);
    if (!_bmark_canbe_added(centre, radius))
        return;
    bmark* mark = m_static.emplace_back();
    if (!mark)
        return;
    const _vector n = normalize(normal);
    // A world axis well away from the normal, then two axes in the plane.
    _vector axis = {0, 0, 1, 0};
    // Walls, where y is not the largest part of the normal, take the y axis. Floors and ceilings
    // take x or z, whichever the normal leans towards less. The chosen axis is thus at least 45
    // degrees from the normal, and the cross product below cannot come near zero for a unit
    // normal.
    if (std::fabs(n.x) > std::fabs(n.y) || std::fabs(n.z) > std::fabs(n.y))
        axis = {0, 1, 0, 0};
    else if (std::fabs(n.z) > std::fabs(n.x))
        axis = {1, 0, 0, 0};
    const _vector t1 = normalize(cross(axis, n));
    const _vector t2 = normalize(cross(n, t1));
    // A draw of 0 turns the mark by -3 angle, 0.5 by nothing and 1 by +3 angle. An angle of 0
    // therefore leaves every such mark upright along t2.
    const float theta = -3.0f * angle + urandom::game.unit() * 6.0f * angle;
    *mark = {centre,
             radius,
             n,
             add(scale(t1, -std::sin(theta)), scale(t2, std::cos(theta))),
             extra,
             frame,
             r_wmark_lifetime};
    // Stored while the lock is still held, so that the mirrored count follows the changes of the
    // list in order.
    m_static_size.store(m_static.size(), std::memory_order_relaxed);
}

// Places the mark in a cell of a grid with spacing `size`, laid out in the target's own axes so
// that it turns and moves with the target's transform. The point goes into that frame, is snapped
// there, and the finished centre and tangent come back to the world.
void wmark_server::add_aligned_mark(u16 frame, const _vector& point, const _vector& normal, float size,
                                    const _matrix& frame_of_target)
{
    const u32 limit = u32(r_wmark_limit);
    if (m_static_size.load(std::memory_order_relaxed) > limit)
        return;
    if (!(size > 0))
        return;
    // A transform that cannot be inverted falls back to identity, which makes the grid the
    // world's.
    const _matrix m = usable_frame(frame_of_target) ? frame_of_target : identity();
    const _matrix inverse_m = inverse(m);
    _vector q = transform_point(point, inverse_m);
    const _vector ln = transform_direction(normal, inverse_m);
    // Snaps the axes across the normal to the lower cell edge and leaves the one along it, so the
    // mark stays on its surface. With size 0.5, 1.3 becomes 1.0 and -0.2 becomes -0.5; floor,
    // unlike truncation, keeps cells equally wide on both sides of zero.
    for (int k = 0; k < 3; ++k)
        if (!(std::fabs(std::fabs(component(ln, k)) - 1.0f) < 0.00001f))
            set_component(q, k, std::floor(component(q, k) / size) * size);
    // Comes after the snapping, which would otherwise round the lift away on the axes it touches.
    q = add(q, scale(ln, r_wmark_geom_shift));
    // Only quarter turns, since other angles would turn the square out of its grid cell.
    const float phi = float(urandom::primary.draw() & 3) * std::numbers::pi_v<float> * 0.5f;
    const float h = size * 0.5f;
    const float s = std::sin(phi), c = std::cos(phi);
    _vector centre, along;
    // The snapped point is a cell corner, so half a size along both in-plane axes gives the
    // centre. A second hit in the same cell gets the same centre and is refused as an overlap,
    // while a neighbouring cell's mark, one size away, only touches.
    if (std::fabs(std::fabs(ln.x) - 1.0f) < 0.001f) {
        centre = add(q, {0, h, h, 0});
        along = {0, s, c, 0};
    } else if (std::fabs(std::fabs(ln.y) - 1.0f) < 0.001f) {
        centre = add(q, {h, 0, h, 0});
        along = {s, 0, c, 0};
    } else {
        // Taken by normals along z and also by those that lie near no axis.
        centre = add(q, {h, h, 0, 0});
        along = {s, c, 0, 0};
    }
    const _vec3<float> world = vec3_of(transform_point(centre, m));
    threading::scoped_lock<threading::mutex> hold(m_lock);
    if (m_static.size() > limit || !_bmark_canbe_added(world, h))
        return;
    bmark* mark = m_static.emplace_back();
    if (!mark)
        return;
    *mark = {world, h, normalize(normal), transform_direction(along, m), {0, 0, 0, 0}, frame, r_wmark_lifetime};
    m_static_size.store(m_static.size(), std::memory_order_relaxed);
}

// Attaches the mark to a bone. Point and normal are stored as passed, in the bone's space, and
// dynamic_transform supplies the matrix to the world in each pass, which is what makes the mark
// follow the animation. Unlike static marks, these are not tested for overlap.
void wmark_server::add_dynamic_mark(u16 frame, const _vector& point, const _vector& normal, float size,
                                    gtl::weak_ptr<uobject> target, u16 bone, const _vector& extra)
{
    irender_owner* object = render_owner_of(target);
    if (!object)
        return;
    // The game thread may swap the model (and move its control to the new
    // one) meanwhile: both are read under the object's update lock.
    gtl::intrusive_ptr<model> held;
    {
        // This lock ends with the block, before m_lock is taken, so the two are not held together
        // here. `held` keeps the model alive past the block.
        gtl::intrusive_base::owner_lock update_lock(*object);
        held = object->owner_model();
        uskeleton::skeleton* control = held ? held->control() : nullptr;
        cskeleton* bones = control ? control->is_cskeleton() : nullptr;
        // A bone the skeleton does not have would be read past its arrays
        // by every pass.
        if (!bones || bone >= bones->bone_count())
            return;
    }
    threading::scoped_lock<threading::mutex> hold(m_lock);
    if (m_dynamic.size() > u32(r_wmark_dynamic_limit))
        return;
    bmark_dynamic* mark = m_dynamic.emplace_back();
    if (!mark)
        return;
    // Points into the surface, opposite to the normal; the score and the decal matrix rely on this
    // sign.
    const _vector m = {-normal.x, -normal.y, -normal.z, 1};
    _vector up = {0, 1, 0, 0};
    // Above 0.99 the mark faces within about 8 degrees of straight up or down, where the cross
    // product with y would be too short to give a steady direction.
    if (std::fabs(dot(up, m)) > 0.99f)
        up = {0, 0, 1, 0};
    mark->life = r_wmark_lifetime;
    mark->target = std::move(target);
    // Remembers which model the bone index belongs to. dynamic_transform compares it with the
    // target's current model and gives the mark up after a swap.
    mark->made_on = held;
    mark->bone = bone;
    mark->frame = frame;
    mark->point = vec3_of(point);
    // Twice the radius a static mark gets from the same size and draw: size 0.1 with a draw of 0.5
    // gives 0.0925. Culling uses it as the bounding radius, and fill_dynamic_vertices halves it to
    // 0.04625 for the decal.
    mark->reach = 2.0f * size * (0.7f + 0.45f * urandom::game.unit()) * 0.5f;
    mark->direction = m;
    // This double cross product is `up` with its part along m removed, so the mark stands upright
    // on its surface. For a normal of (0, 0, 1) it gives (0, 1, 0).
    mark->tangent = normalize(cross(m, normalize(cross(up, m))));
    mark->extra = extra;
    m_dynamic_size.store(m_dynamic.size(), std::memory_order_relaxed);
}

// Empties only the static list and gives its memory back. Dynamic marks go in cull_dynamic, once
// their target or its model is gone.
void wmark_server::unload_static()
{
    threading::scoped_lock<threading::mutex> hold(m_lock);
    m_static.release();
    m_static_size.store(0, std::memory_order_relaxed);
}

// ---- ageing and culling ----------------------------------------------------------

namespace {

// What one pass takes off a mark's life, in sight and out of it; the same
// for every mark of a list, so worked out once.
struct life_steps {
    float seen;
    float hidden;
};

life_steps steps_for(float dt, u32 marks)
{
    // Marks fade faster as the list fills, and both lists are measured against r_wmark_limit. By
    // default a lone mark lasts about 90 seconds out of sight and 900 in sight; with 512 marks the
    // factor is 3, which cuts this to 30 and 300.
    const float crowding = 1.0f + 2.0f * float(marks) / float(r_wmark_limit);
    return {dt * r_wmark_fade_visible * crowding, dt * r_wmark_fade_hidden * crowding};
}

// May take life below zero, which is what the culls test for; a mark at exactly 0 stays for one
// more pass.
void age(float& life, bool in_sight, const life_steps& steps) { life -= in_sight ? steps.seen : steps.hidden; }

// Four static marks side by side, lane k from marks[k]: the cull's
// arithmetic for all four at once, each lane worked as for one mark.
struct four_marks {
    __m128 x, y, z, r;

    // The aligned loads need each record on a 16-byte boundary. The transpose turns four records
    // of x, y, z, radius into one register for each of these.
    explicit four_marks(const wmark_server::bmark* const marks[4])
    {
        // The centre and the radius are the record's first 16 bytes.
        x = _mm_load_ps(&marks[0]->centre.x);
        y = _mm_load_ps(&marks[1]->centre.x);
        z = _mm_load_ps(&marks[2]->centre.x);
        r = _mm_load_ps(&marks[3]->centre.x);
        _MM_TRANSPOSE4_PS(x, y, z, r);
    }

    // Bit k set when sphere k is inside or across every plane: the
    // frustum's sphere test.
    u32 in_sight(const frustum& sight) const
    {
        __m128 outside = _mm_setzero_ps();
        for (u32 p = 0; p < sight.count; ++p) {
            const _plane& plane = sight.planes[p].plane;
            const __m128 xy = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(plane.n.x), x), _mm_mul_ps(_mm_set1_ps(plane.n.y), y));
            const __m128 xyz = _mm_add_ps(xy, _mm_mul_ps(_mm_set1_ps(plane.n.z), z));
            const __m128 distance = _mm_add_ps(xyz, _mm_set1_ps(plane.d));
            // Plane normals point out of the frustum, so a sphere is outside once its centre lies
            // further than its radius in front of any plane. Results are gathered over the planes
            // and inverted at the end: only sphere 2 outside gives mask 4, returned as 11.
            outside = _mm_or_ps(outside, _mm_cmplt_ps(r, distance));
        }
        return ~u32(_mm_movemask_ps(outside)) & 15;
    }

    // How large each mark shows, facing the eye, times the share of its
    // life left.
    __m128 scores(const wmark_server::bmark* const marks[4], const _vector& eye) const
    {
        __m128 nx = _mm_load_ps(&marks[0]->normal.x), ny = _mm_load_ps(&marks[1]->normal.x);
        __m128 nz = _mm_load_ps(&marks[2]->normal.x), nw = _mm_load_ps(&marks[3]->normal.x);
        _MM_TRANSPOSE4_PS(nx, ny, nz, nw);
        const __m128 life = _mm_setr_ps(marks[0]->life, marks[1]->life, marks[2]->life, marks[3]->life);
        const __m128 dx = _mm_sub_ps(x, _mm_set1_ps(eye.x));
        const __m128 dy = _mm_sub_ps(y, _mm_set1_ps(eye.y));
        const __m128 dz = _mm_sub_ps(z, _mm_set1_ps(eye.z));
        const __m128 distance_sq = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
        const __m128 facing = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, nx), _mm_mul_ps(dy, ny)), _mm_mul_ps(dz, nz));
        // The sign is flipped because `facing` is negative when the normal points towards the eye.
        // Marks seen from the front thus score above zero and those seen from behind below. Radius
        // 0.05 at distance 5, seen head-on with half its life left, scores 0.0025 / 25 * 0.5 =
        // 0.00005.
        const __m128 size = _mm_xor_ps(_mm_div_ps(_mm_mul_ps(r, r), distance_sq), _mm_set1_ps(-0.0f));
        const __m128 left = _mm_div_ps(life, _mm_set1_ps(r_wmark_lifetime));
        return _mm_mul_ps(_mm_mul_ps(size, _mm_div_ps(facing, _mm_sqrt_ps(distance_sq))), left);
    }
};

} // namespace

// Needs m_lock held. Fills `listed` with the indices of the marks to draw, in rising order, and
// returns how many. Marks beyond the capacity still age but are not drawn, so position in the list
// decides, not size. Removal happens only behind the indices already listed, so these stay valid
// until the list changes again.
u32 wmark_server::cull_static(const wmark_view& view, const frustum& sight, u16* listed, u32 capacity)
{
    const life_steps steps = steps_for(view.dt, m_static.size());
    bmark* marks = m_static.data();
    u32 size = m_static.size();
    u32 count = 0;
    // Four marks at a time. A spent mark ends its four early: the last mark
    // moves into its place and the cull goes on from there.
    for (u32 i = 0; i < size;) {
        const u32 n = std::min(4u, size - i);
        const bmark* four[4];
        // With fewer than four marks left the last one fills the spare lanes: for two marks the
        // lanes are i, i + 1, i + 1, i + 1. The loops below stop at n or earlier, so the copies
        // are neither aged nor listed.
        for (u32 k = 0; k < 4; ++k)
            four[k] = marks + i + std::min(k, n - 1);
        const four_marks lanes(four);
        const u32 seen = lanes.in_sight(sight);
        u32 kept = 0;
        // Stops at the first spent mark and leaves those after it untouched. They are loaded again
        // in the next round, so a mark ages once in a pass. If the second of four is spent, kept
        // is 1, the last mark moves to i + 1 and the next round starts there.
        while (kept < n) {
            bmark& mark = marks[i + kept];
            age(mark.life, seen >> kept & 1, steps);
            if (mark.life < 0)
                break;
            ++kept;
        }
        // The roots and divisions of the scores are skipped when no surviving mark is in sight or
        // the list is full.
        if ((seen & ((1u << kept) - 1)) != 0 && count < capacity) {
            alignas(16) float score[4];
            _mm_store_ps(score, lanes.scores(four, view.eye));
            for (u32 k = 0; k < kept; ++k)
                if ((seen >> k & 1) && count < capacity && score[k] >= view.threshold)
                    listed[count++] = u16(i + k);
        }
        i += kept;
        if (kept < n) {
            m_static.erase_fast(i);
            // Taken again because the list has just changed; the local size has to follow it too.
            marks = m_static.data();
            --size;
        }
    }
    m_static_size.store(m_static.size(), std::memory_order_relaxed);
    return count;
}

// Finds the matrix from the mark's bone to the world. cull_dynamic deletes the mark on a false
// result, so a bone that is hidden for a single pass loses its marks for good.
bool wmark_server::dynamic_transform(const bmark_dynamic& mark, _matrix& out, _sphere& target_bounds) const
{
    irender_owner* target = render_owner_of(mark.target);
    model* current = target ? target->owner_model().get() : nullptr;
    // After a model swap the stored bone index could name a different bone, so the mark is given
    // up.
    if (!current || mark.made_on.get() != current)
        return false;
    // The target where the last commit drew it, as its bones' render copy:
    // the game's update moves the object's own transform while the frame
    // draws.
    const renderable* part = target->owner_renderable();
    const renderable::renderstate* state = part ? part->render_state() : nullptr;
    // The largest float in the first element stands for a state without a transform to draw with.
    if (!state || state->current[0].m[0][0] == std::numeric_limits<float>::max())
        return false;
    const _matrix placed = matrix_of(state->current[0]);
    uskeleton::skeleton* control = current->control();
    cskeleton* instance = control ? control->is_cskeleton() : nullptr;
    if (!instance || mark.bone >= instance->bone_count() || !instance->visible().test(mark.bone))
        return false;
    const uskeleton::skeleton_value* data = instance->model ? instance->model->skeleton.get() : nullptr;
    if (!data || mark.bone >= data->bones.size())
        return false;
    // Bone space to the bone's current place in model space, then world.
    const _matrix bind = inverse(matrix_of(data->bones[mark.bone].m2b));
    // The product applies from left to right: the inverse of m2b first, then the bone's render
    // matrix, then the object's placement in the world.
    out = mul(mul(bind, matrix_of(instance->bones()[mark.bone].render)), placed);
    const _vec3<float>& c = current->bounding_sphere.c;
    target_bounds = {transform_point(c, placed), current->bounding_sphere.r};
    return true;
}

// The dynamic counterpart of cull_static, one mark at a time, also with m_lock held. Each entry in
// `draws` carries the world matrix, so filling the vertices does not have to work it out again.
u32 wmark_server::cull_dynamic(const wmark_view& view, const frustum& sight, wmark_draw* draws, u32 capacity)
{
    const life_steps steps = steps_for(view.dt, m_dynamic.size());
    u32 count = 0;
    for (u32 i = 0; i < m_dynamic.size();) {
        bmark_dynamic& mark = m_dynamic[i];
        _matrix w;
        _sphere target_bounds;
        bool in_sight = false;
        bool drawn = false;
        if (!dynamic_transform(mark, w, target_bounds)) {
            // A negative life sends the mark through the common removal below.
            mark.life = -1;
        } else {
            // The target's bounds are tested first, so a mark counts as hidden when its target is
            // out of view, whatever its own sphere says.
            in_sight = sight.overlap_sphere(target_bounds);
            const _vector c = transform_point(point_of(mark.point), w);
            in_sight = in_sight && sight.overlap_sphere({vec3_of(c), mark.reach});
            if (in_sight && count < capacity) {
                const _vector to_eye = sub(view.eye, c);
                // The stored direction points into the surface, so its dot product with the view
                // direction is positive for a mark seen from the front. The other factors are
                // squared size over squared distance and the share of life left, as for static
                // marks.
                const float score = dot(transform_direction(mark.direction, w), view.forward) * mark.reach *
                                    mark.reach / dot(to_eye, to_eye) * (mark.life / r_wmark_lifetime);
                if (score >= view.threshold) {
                    draws[count++] = {w, i};
                    drawn = true;
                }
            }
        }
        age(mark.life, in_sight, steps);
        if (mark.life < 0) {
            // A mark can be listed and run out of life in the same pass. Its entry is the last one
            // added, so lowering the count takes it back; otherwise it would point at the mark
            // that moves into slot i.
            if (drawn)
                --count;
            m_dynamic.erase_fast(i);
            // Goes on without advancing i, because the former last mark now sits there and has not
            // been aged yet.
            continue;
        }
        ++i;
    }
    m_dynamic_size.store(m_dynamic.size(), std::memory_order_relaxed);
    return count;
}

// ---- vertices ------------------------------------------------------------------------

namespace {

// What the vertices of four static marks need besides their records, for
// all four at once (lane k from marks[k]) so that their square roots and
// divisions overlap: the unit bitangent normalize(cross(tangent, normal)),
// the normal and the life left packed as the colour, and each corner's
// texture coordinate word.
struct four_quads {
    // One unit bitangent per mark once the constructor is done, with a zero fourth lane.
    __m128 across[4];
    alignas(16) u32 colour[4];
    // [corner][mark]: u in the low half, v in the high.
    alignas(16) u32 corner_uv[4][4];

    four_quads(const wmark_server::bmark* const marks[4], float cell_width, float cell_height)
    {
        __m128 tx = _mm_load_ps(&marks[0]->tangent.x), ty = _mm_load_ps(&marks[1]->tangent.x);
        __m128 tz = _mm_load_ps(&marks[2]->tangent.x), tw = _mm_load_ps(&marks[3]->tangent.x);
        _MM_TRANSPOSE4_PS(tx, ty, tz, tw);
        __m128 nx = _mm_load_ps(&marks[0]->normal.x), ny = _mm_load_ps(&marks[1]->normal.x);
        __m128 nz = _mm_load_ps(&marks[2]->normal.x), nw = _mm_load_ps(&marks[3]->normal.x);
        _MM_TRANSPOSE4_PS(nx, ny, nz, nw);
        bitangents(tx, ty, tz, nx, ny, nz);
        // 0.5 n + 0.5 as red, green and blue; alpha the share of life left.
        const __m128 half = _mm_set1_ps(0.5f);
        // Maps a normal's -1..1 to 0..1 before packing. A normal of (0, 1, 0) with 45 of 90
        // seconds left gives full green and about half in red, blue and alpha.
        const auto channel = [&](__m128 n) { return colour_bytes(_mm_add_ps(_mm_mul_ps(n, half), half)); };
        const __m128 life = _mm_setr_ps(marks[0]->life, marks[1]->life, marks[2]->life, marks[3]->life);
        const __m128i alpha = colour_bytes(_mm_div_ps(life, _mm_set1_ps(r_wmark_lifetime)));
        const __m128i argb = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(alpha, 24), _mm_slli_epi32(channel(nx), 16)),
                                          _mm_or_si128(_mm_slli_epi32(channel(ny), 8), channel(nz)));
        _mm_store_si128(reinterpret_cast<__m128i*>(colour), argb);
        // The atlas cell: column in the frame's low byte, row in its high.
        const __m128i frames = _mm_setr_epi32(marks[0]->frame, marks[1]->frame, marks[2]->frame, marks[3]->frame);
        // Frame 0x0203 is column 3 of row 2. With a cell of 0.125 by 0.25 it covers u from 0.375
        // to 0.5 and v from 0.5 to 0.75.
        const __m128 column = _mm_cvtepi32_ps(_mm_and_si128(frames, _mm_set1_epi32(0xFF)));
        const __m128 row = _mm_cvtepi32_ps(_mm_srli_epi32(frames, 8));
        const __m128 width = _mm_set1_ps(cell_width), height = _mm_set1_ps(cell_height);
        const __m128 s = _mm_mul_ps(column, width), t = _mm_mul_ps(row, height);
        const __m128i u0 = texcoord_units(s), u1 = texcoord_units(_mm_add_ps(s, width));
        const __m128i v0 = _mm_slli_epi32(texcoord_units(t), 16);
        const __m128i v1 = _mm_slli_epi32(texcoord_units(_mm_add_ps(t, height)), 16);
        // The order has to match the corners in write: the tangent runs towards v0 and the
        // bitangent towards u1.
        const __m128i corners[4] = {_mm_or_si128(u0, v1), _mm_or_si128(u0, v0), _mm_or_si128(u1, v1),
                                    _mm_or_si128(u1, v0)};
        for (u32 c = 0; c < 4; ++c)
            _mm_store_si128(reinterpret_cast<__m128i*>(corner_uv[c]), corners[c]);
    }

    void bitangents(__m128 tx, __m128 ty, __m128 tz, __m128 nx, __m128 ny, __m128 nz)
    {
        const __m128 cx = _mm_sub_ps(_mm_mul_ps(ty, nz), _mm_mul_ps(tz, ny));
        const __m128 cy = _mm_sub_ps(_mm_mul_ps(tz, nx), _mm_mul_ps(tx, nz));
        const __m128 cz = _mm_sub_ps(_mm_mul_ps(tx, ny), _mm_mul_ps(ty, nx));
        const __m128 length =
            _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(cx, cx), _mm_mul_ps(cy, cy)), _mm_mul_ps(cz, cz)));
        // Gives infinity for a zero length; the mask below throws that lane away.
        const __m128 inverse = _mm_div_ps(_mm_set1_ps(1.0f), length);
        // A zero (or NaN) length leaves the cross product as it is.
        const __m128 scaled = _mm_cmpgt_ps(length, _mm_setzero_ps());
        const auto unit = [&](__m128 c) {
            return _mm_or_ps(_mm_and_ps(scaled, _mm_mul_ps(c, inverse)), _mm_andnot_ps(scaled, c));
        };
        across[0] = unit(cx);
        across[1] = unit(cy);
        across[2] = unit(cz);
        across[3] = _mm_setzero_ps();
        // Turns separate x, y and z registers into one vector per mark, so that write can take
        // across[k] directly.
        _MM_TRANSPOSE4_PS(across[0], across[1], across[2], across[3]);
    }

    // The four vertices of marks[k], which is `mark`.
    void write(vformat::v_level* out, const wmark_server::bmark& mark, u32 k) const
    {
        // The radius is half the side of the square. The fourth lanes of the sums below hold
        // leftovers of the records, which with_w replaces by the colour.
        const __m128 r = _mm_set1_ps(mark.radius);
        const __m128 t = _mm_mul_ps(_mm_load_ps(&mark.tangent.x), r);
        const __m128 b = _mm_mul_ps(across[k], r);
        // The centre's x, y and z (the radius follows them).
        const __m128 centre = _mm_load_ps(&mark.centre.x);
        const __m128 back = _mm_sub_ps(centre, t), ahead = _mm_add_ps(centre, t);
        const __m128 packed = _mm_castsi128_ps(_mm_set1_epi32(s32(colour[k])));
        // Only the x of the extra vector reaches a static mark's vertices; dynamic marks carry the
        // whole vector.
        const s32 extra = s32(extra_word(mark.extra.x));
        // Each vertex as two 16-byte halves: the position with the packed
        // colour, then the extra word, the zero word and the texture
        // coordinate.
        const auto put = [&](u32 corner, __m128 position) {
            float* vertex = &out[corner].x;
            _mm_storeu_ps(vertex, with_w(position, packed));
            const __m128i rest = _mm_setr_epi32(extra, 0, s32(corner_uv[corner][k]), 0);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(vertex + 4), rest);
        };
        put(0, _mm_sub_ps(back, b));
        put(1, _mm_sub_ps(ahead, b));
        put(2, _mm_add_ps(back, b));
        put(3, _mm_add_ps(ahead, b));
    }
};

} // namespace

// Fills the four lanes with the same mark and writes lane 0, so a single mark takes the same
// arithmetic as a batch. Moves `out` on by four vertices.
void wmark_server::fill_four_vertices(vformat::v_level*& out, bmark& mark)
{
    const bmark* const four[4] = {&mark, &mark, &mark, &mark};
    four_quads(four, m_cell_width, m_cell_height).write(out, mark, 0);
    out += 4;
}

// Writes exactly 4 * count vertices, whatever has happened to the list, because the stream space
// and the draw call are already sized for them. The caller holds m_lock.
void wmark_server::fill_static_vertices(vformat::v_level* out, const u16* listed, u32 count)
{
    const u32 size = m_static.size();
    const bmark* marks = m_static.data();
    u32 i = 0;
    // Eight marks at a time: the second four's square roots and divisions
    // run while the first four's vertices are written.
    for (; i + 8 <= count; i += 8) {
        // One index past the end of the list hands this batch and the rest to the loop below,
        // which checks each mark by itself.
        if (*std::max_element(listed + i, listed + i + 8) >= size)
            break;
        const bmark* eight[8];
        for (u32 k = 0; k < 8; ++k)
            eight[k] = marks + listed[i + k];
        const four_quads first(eight, m_cell_width, m_cell_height), second(eight + 4, m_cell_width, m_cell_height);
        for (u32 k = 0; k < 4; ++k, out += 4)
            first.write(out, *eight[k], k);
        for (u32 k = 0; k < 4; ++k, out += 4)
            second.write(out, *eight[4 + k], k);
    }
    for (; i < count; ++i) {
        // The list may have been emptied since (a quick load): an empty
        // quad keeps the count.
        if (listed[i] < size) {
            fill_four_vertices(out, m_static[listed[i]]);
        } else {
            // Four equal corners make triangles without area, so nothing shows for this mark.
            std::fill_n(out, 4, vformat::v_level{});
            out += 4;
        }
    }
}

// Writes a quad that faces the camera and covers the mark, with the matrix from view space into
// the mark's own frame on each vertex. Data of one mark is repeated on its four vertices, which
// lets marks on different bones share a single draw call.
void wmark_server::fill_dynamic_vertices(wmark_dynamic_vertex* out, const wmark_draw& draw,
                                         const wmark_view& view) const
{
    const bmark_dynamic& mark = m_dynamic[draw.index];
    const _matrix& w = draw.world;
    const _vector bitangent = normalize(cross(mark.tangent, mark.direction));
    const _matrix frame = {transform_direction(bitangent, w), transform_direction(mark.tangent, w),
                           transform_direction(mark.direction, w), transform_point(point_of(mark.point), w)};
    const float radius = mark.reach * 0.5f;
    // Moves the quad from the mark's centre towards the viewer by almost its radius, so that it
    // stands in front of the surface instead of cutting through it.
    const _vector q = sub(frame.c, scale(view.forward, 0.99f * radius));
    // The corners of the decal square lie sqrt(2) radii from its centre, so this half side covers
    // the square however it is rolled. A radius of 0.05 gives about 0.071.
    const _vector r = scale(view.right, radius * std::numbers::sqrt2_v<float>);
    const _vector u = scale(view.up, radius * std::numbers::sqrt2_v<float>);
    const _vector corners[4] = {sub(sub(q, r), u), add(sub(q, r), u), sub(add(q, r), u), add(add(q, r), u)};
    // View space into the mark's frame, scaled so that the decal spans -1..1.
    _matrix decal = mul(inverse(view.view), inverse(frame));
    for (_vector* row : {&decal.i, &decal.j, &decal.k, &decal.c}) {
        // Only x, y and z are scaled and w is left alone. A point one radius from the centre along
        // the tangent then lands at y = 1.
        row->x /= radius;
        row->y /= radius;
        row->z /= radius;
    }
    // Stored by columns, so each transformed coordinate is one dot product with a view-space
    // position.
    const _vector columns[4] = {{decal.i.x, decal.j.x, decal.k.x, decal.c.x},
                                {decal.i.y, decal.j.y, decal.k.y, decal.c.y},
                                {decal.i.z, decal.j.z, decal.k.z, decal.c.z},
                                {decal.i.w, decal.j.w, decal.k.w, decal.c.w}};
    const _vector direction =
        scale(transform_direction(normalize(frame.k), view.view), -mark.life / r_wmark_lifetime);
    // Size of the atlas cell first, then its corner, from the same column and row bytes of the
    // frame that static marks use.
    const _vector cell = {m_cell_width, m_cell_height, float(mark.frame & 0xFF) * m_cell_width,
                          float(mark.frame >> 8) * m_cell_height};
    for (u32 i = 0; i < 4; ++i) {
        wmark_dynamic_vertex& vertex = out[i];
        vertex.position = {corners[i].x, corners[i].y, corners[i].z, 1};
        std::copy_n(columns, 4, vertex.decal);
        vertex.direction = direction;
        vertex.cell = cell;
        vertex.extra = mark.extra;
        vertex.unused = {0, 0, 0, 0};
    }
}

// ---- the pass ----------------------------------------------------------------------

namespace {

wmark_view marks_view_of(const gather_context& context)
{
    const engine_camera& camera = rimpl.frame_camera();
    // The rows of the inverted view matrix are the camera's right, up and forward axes and its
    // position in the world.
    const _matrix axes = inverse(camera.view_matrix);
    wmark_view view;
    view.eye = camera.position;
    view.right = axes.i;
    view.up = axes.j;
    view.forward = normalize(axes.k);
    view.view = camera.view_matrix;
    view.dt = engine.timing().delta();
    // A quarter of a squared ratio is half the size: with r_lod_discard at 8 pixels, marks are
    // kept down to about 4.
    view.threshold = 0.25f * context.rt_ssa_discard;
    return view;
}

void screen_viewport(float max_depth)
{
    backend_mt.set_viewport(0, 0, s32(engine.render_width), s32(engine.render_height), 0.0f, max_depth);
}

void level_overlays()
{
    if (!g_level)
        return;
    const engine_camera& camera = rimpl.frame_camera();
    g_level->on_render_wms(camera);
    // Squeezes the HUD's overlays into the nearest hundredth of the depth range. The full range
    // has to be set again afterwards, or the marks drawn next would land there too.
    screen_viewport(0.01f);
    g_level->on_render_hud_wms(camera);
    screen_viewport(1.0f);
}

} // namespace

// Runs the wall mark part of the frame: the level's overlays, then the sorted decals, the dynamic
// marks and the static ones. The overlays are drawn even without marks or decals. Marks age only
// inside the two culls, so a frame without this pass takes nothing off their life.
void wmark_server::render(gather_context& context)
{
    if (rtx_server_pc* targets = rimpl.targets())
        targets->gbuffer_wm_begin();
    level_overlays();
    // Read without the lock, so a mark added at this moment may be missed until the next pass.
    const bool marks = m_static_size.load(std::memory_order_relaxed) != 0 || m_dynamic_size.load(std::memory_order_relaxed) != 0;
    if (!marks && context.items_decal.empty())
        return;
    refresh_cell_size();
    const wmark_view view = marks_view_of(context);
    // The marks and decals are pulled a little towards the eye.
    const _matrix projection = rimpl.frame_camera().projection;
    _matrix biased = projection;
    // The shift is made before the division by w. With a perspective projection its effect on the
    // final depth therefore shrinks with distance: 0.0000625 at a view depth of 1, a tenth of that
    // at 10.
    biased.c.z -= r_wmark_zshift;
    backend_mt.set_p(biased);
    rimpl.rsg_render_sorted(context.items_decal);
    if (marks) {
        render_dynamic(context.view_frustum(), view);
        if (rtx_server_pc* targets = rimpl.targets())
            targets->gbuffer_wm_dynamic();
        // Static vertices are already in world space, so a matrix left by earlier drawing must not
        // move them.
        backend_mt.set_w(identity());
        render_static(context.view_frustum(), view);
    }
    // Puts the camera's own projection back, so that the bias does not reach later passes.
    backend_mt.set_p(projection);
}

void wmark_server::render_dynamic(const frustum& sight, const wmark_view& view)
{
    rshader* shader = static_cast<rshader*>(m_shader.get());
    const u32 capacity = u32(r_wmark_dynamic_limit);
    // Held until the function returns, because the draw entries hold indices into m_dynamic that
    // must still fit when the vertices are filled.
    threading::scoped_lock<threading::mutex> hold(m_lock);
    if (m_dynamic.empty())
        return;
    // The scratch list grows to the limit and is then reused. If it cannot grow, the marks are
    // neither drawn nor aged in this pass.
    if (m_draws.size() < capacity && !m_draws.resize(capacity))
        return;
    backend_mt.set_shader(shader, &technique_dynamic());
    const u32 count = cull_dynamic(view, sight, m_draws.data(), capacity);
    if (count == 0)
        return;
    u32 first = 0;
    auto* vertices = static_cast<wmark_dynamic_vertex*>(backend_mt.vs_lock(4 * count, sizeof(wmark_dynamic_vertex), first));
    // Without stream space the marks are skipped for this frame, though they have already aged.
    if (!vertices)
        return;
    for (u32 i = 0; i < count; ++i)
        fill_dynamic_vertices(vertices + 4 * i, m_draws[i], view);
    backend_mt.vs_unlock(4 * count, sizeof(wmark_dynamic_vertex));
    backend_mt.st_geometry(declaration_xft8, backend_mt.vs_buffer(), backend_mt.r_quad_ib());
    // Each mark is 4 vertices and 2 triangles, so 3 marks make 12 and 6. The shared quad indices
    // count from `first`.
    backend_mt.dp_indexed(primitive_triangle_list, first, 4 * count, 0, 2 * count);
}

// Takes m_lock twice, for the cull and for the fill, and leaves it free while stream space is
// reserved. The list may change in between, which is why fill_static_vertices checks the indices
// again.
void wmark_server::render_static(const frustum& sight, const wmark_view& view)
{
    // With the defaults, up to 256 of about 512 stored marks are drawn; the cull still ages the
    // rest.
    const u32 capacity = u32(r_wmark_rlimit);
    if (m_listed.size() < capacity && !m_listed.resize(capacity))
        return;
    backend_mt.set_shader(static_cast<rshader*>(m_shader.get()), &technique_static());
    u32 count = 0;
    {
        threading::scoped_lock<threading::mutex> hold(m_lock);
        count = cull_static(view, sight, m_listed.data(), capacity);
    }
    if (count == 0)
        return;
    u32 first = 0;
    auto* vertices = static_cast<vformat::v_level*>(backend_mt.vs_lock(4 * count, sizeof(vformat::v_level), first));
    if (!vertices)
        return;
    {
        threading::scoped_lock<threading::mutex> hold(m_lock);
        fill_static_vertices(vertices, m_listed.data(), count);
    }
    backend_mt.vs_unlock(4 * count, sizeof(vformat::v_level));
    backend_mt.st_geometry(declaration_level, backend_mt.vs_buffer(), backend_mt.r_quad_ib());
    backend_mt.dp_indexed(primitive_triangle_list, first, 4 * count, 0, 2 * count);
}

// ---- the renderer's slot -----------------------------------------------------------

wmark_slot::wmark_slot() = default;
wmark_slot::~wmark_slot() = default;

// Hands the previous server back to the caller, so that it is destroyed after the lock has been
// released.
std::unique_ptr<wmark_server> wmark_slot::exchange(std::unique_ptr<wmark_server> made)
{
    threading::scoped_lock<threading::mutex> hold(m_lock);
    std::swap(m_server, made);
    return made;
}

// The new server, with its shader and texture, is built before the lock is taken. Any earlier
// server is replaced, and its marks go with it.
void wmark_slot::make() { exchange(std::make_unique<wmark_server>()); }

void wmark_slot::drop() { exchange(nullptr); }

// The lock is held for the whole call, so that drop cannot destroy the server while a mark is
// being added. Without a server the mark is ignored.
void wmark_slot::add_bulletmark(u16 frame, const _vector& point, const _vector& normal, float size, bool aligned,
                                const gtl::weak_ptr<uobject>& target, u16 bone, float angle, const _vector& extra)
{
    threading::scoped_lock<threading::mutex> hold(m_lock);
    if (m_server)
        m_server->add_bulletmark(frame, point, normal, size, aligned, target, bone, angle, extra);
}

void wmark_slot::unload_static()
{
    threading::scoped_lock<threading::mutex> hold(m_lock);
    if (m_server)
        m_server->unload_static();
}

// Holds the slot's lock for the whole pass, the level's overlay callbacks included. Marks added
// through the slot meanwhile wait until it ends.
void wmark_slot::render(gather_context& context)
{
    threading::scoped_lock<threading::mutex> hold(m_lock);
    if (m_server)
        m_server->render(context);
}

} // namespace urender
