// The queries of the spatial database: rays, boxes and frustums walk the
// loose octree from the root under the reader lock, cull whole subtrees by
// each node's loose cube (centre m, half-extent 2h) and hand the surviving
// entities to the caller. Ray and box walkers start below the root's chain
// of empty single children (the database's walk start) and pass by a child
// whose bounds (child_bounds) they miss, without fetching it: neither
// changes what they visit or its order. Collecting walkers batch 128
// entities in their own stack record; nothing is allocated.

#include <emmintrin.h>

#include <cmath>
#include <concepts>

#include "core/math/frustum.h"
#include "spatial/slab_local.h"
#include "spatial/spatial_db.h"

using uspatial::child_bounds;
using uspatial::entity;
using uspatial::node;

namespace {

constexpr u32 batch_size = 128;

struct no_state {};

// A walker with no state to narrow may test all eight octants of a node at
// once, by their loose cubes and the node's children's bounds:
// entered_octants() answers bit i for octant i.
template <class Walker>
concept tests_octants = requires(const Walker& w, const _vec3<float>& m, float q, const child_bounds& b) {
    { w.entered_octants(m, q, b) } -> std::same_as<u32>;
};

// The centres of the eight octants of a node centred at m, per axis and in
// octant order, in two groups of four (octants 0-3, 4-7). The x and y
// components are the same in both groups.
struct octant_centres {
    __m128 x, y, z_low, z_high;

    octant_centres(const _vec3<float>& m, float q)
    {
        const __m128 qv = _mm_set1_ps(q);
        x = _mm_add_ps(_mm_set1_ps(m.x), _mm_mul_ps(_mm_setr_ps(-1, 1, -1, 1), qv));
        y = _mm_add_ps(_mm_set1_ps(m.y), _mm_mul_ps(_mm_setr_ps(-1, -1, 1, 1), qv));
        z_low = _mm_sub_ps(_mm_set1_ps(m.z), qv);
        z_high = _mm_add_ps(_mm_set1_ps(m.z), qv);
    }

    // Axis a of octants 0-3 (group 0) or 4-7 (group 1).
    __m128 axis(int a, int group) const { return a == 0 ? x : a == 1 ? y : group ? z_high : z_low; }
};

// The sides on one axis of the bounds of a node's eight children, as
// positions, in octant order in two groups of four. `low_side` is the low
// side of each child's loose cube on that axis (per group) and `step` 1/32
// of the children's half-size; each position is exact (child_bounds).
struct octant_sides {
    __m128 lo[2], hi[2];

    octant_sides(const child_bounds::sides& s, const __m128 low_side[2], __m128 step)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i codes = _mm_load_si128(reinterpret_cast<const __m128i*>(&s));
        const __m128i lo_codes = _mm_unpacklo_epi8(codes, zero), hi_codes = _mm_unpackhi_epi8(codes, zero);
        lo[0] = position(_mm_unpacklo_epi16(lo_codes, zero), low_side[0], step);
        lo[1] = position(_mm_unpackhi_epi16(lo_codes, zero), low_side[1], step);
        hi[0] = position(_mm_unpacklo_epi16(hi_codes, zero), low_side[0], step);
        hi[1] = position(_mm_unpackhi_epi16(hi_codes, zero), low_side[1], step);
    }

    static __m128 position(__m128i codes, __m128 low_side, __m128 step)
    {
        return _mm_add_ps(low_side, _mm_mul_ps(_mm_cvtepi32_ps(codes), step));
    }
};
static_assert(sizeof(child_bounds::sides) == 16 && alignof(child_bounds) % 16 == 0, "one aligned load per axis");

// The sides of all eight children's bounds of a node centred at m, whose
// children have half-size q.
struct octant_bounds {
    octant_sides axis[3];

    octant_bounds(const octant_centres& c, float q, const child_bounds& b)
        : axis{sides(c, 0, q, b), sides(c, 1, q, b), sides(c, 2, q, b)}
    {
    }

private:
    static octant_sides sides(const octant_centres& c, int a, float q, const child_bounds& b)
    {
        const __m128 reach = _mm_set1_ps(2 * q);
        const __m128 low_side[2] = {_mm_sub_ps(c.axis(a, 0), reach), _mm_sub_ps(c.axis(a, 1), reach)};
        return octant_sides(b.axis[a], low_side, _mm_set1_ps(q / 32));
    }
};

// Bit i for each child the node has.
u32 child_mask(const node& n)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_cmpeq_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(n.children)), zero);
    const __m128i high = _mm_cmpeq_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(n.children + 4)), zero);
    return ~u32(_mm_movemask_ps(_mm_castsi128_ps(low)) | _mm_movemask_ps(_mm_castsi128_ps(high)) << 4) & 0xFF;
}

// The entries the walkers' own look-ahead (two ahead) does not fetch.
void prefetch_first_entities(const node& n)
{
    entity* const* list = n.list();
    for (u32 i = 0; i < n.count && i < 2; ++i)
        __builtin_prefetch(list[i]);
}

// Walks the entered subtree of node `n` of `range` (centre m, half-size h)
// depth first, children in octant order; `bounds` is the range's children's
// bounds. The walker culls by enter() or entered_octants(),
// takes a node's entities by visit() (false stops the whole walk) and may
// narrow a state on the way down. The node's first entities and the
// children to walk are fetched into the cache before the entities are
// visited, so that they arrive meanwhile; so is the node after each child,
// most often the child's own first child (a chain of new nodes is made in
// one run). Returns false when stopped.
template <class Walker, class State>
bool walk_entered(const node* range, const child_bounds* bounds, u32 n, const _vec3<float>& m, float h,
                  Walker& walker, State state)
{
    const node& at = range[n];
    prefetch_first_entities(at);
    const float q = h * 0.5f;
    u32 inside[8];
    _vec3<float> centres[8];
    State states[8];
    u32 count = 0;
    u32 entered = child_mask(at);
    if constexpr (tests_octants<Walker>)
        if (entered)
            entered &= walker.entered_octants(m, q, bounds[n]);
    for (; entered; entered &= entered - 1) {
        const u32 i = u32(__builtin_ctz(entered));
        const float* sign = uspatial::c_spatial_offset[i];
        centres[count] = {m.x + sign[0] * q, m.y + sign[1] * q, m.z + sign[2] * q};
        states[count] = state;
        if constexpr (!tests_octants<Walker>)
            if (!walker.enter(centres[count], q, states[count]))
                continue;
        const u32 child = at.children[i];
        __builtin_prefetch(range + child);
        __builtin_prefetch(range + child + 1);
        if constexpr (tests_octants<Walker>)
            __builtin_prefetch(bounds + child);
        inside[count++] = child;
    }
    if (!walker.visit(at))
        return false;
    for (u32 k = 0; k < count; ++k)
        if (!walk_entered(range, bounds, inside[k], centres[k], q, walker, states[k]))
            return false;
    return true;
}

// Walks the tree from node `start` (the root, or the database's walk start
// below it); an empty range holds nothing.
template <class Walker, class State>
void descend(const node* range, const child_bounds* bounds, u32 start, const _vec3<float>& m, float h,
             Walker& walker, State state)
{
    if (range && walker.enter(m, h, state))
        walk_entered(range, bounds, start, m, h, walker, state);
}

void prefetch_ahead(entity* const* list, u32 count, u32 i)
{
    if (i + 2 < count)
        __builtin_prefetch(list[i + 2]);
}

bool has_every_bit(const entity& e, u32 mask)
{
    return (e.type_flags.load(std::memory_order_relaxed) & mask) == mask;
}

// ---- rays ------------------------------------------------------------------

struct ray {
    _vec3<float> o, d, q;
    float length;

    ray(const _vec3<float>& origin, const _vec3<float>& dir, float len)
        : o(origin), d(dir), q{1.0f / dir.x, 1.0f / dir.y, 1.0f / dir.z}, length(len)
    {
        const float org[3] = {o.x, o.y, o.z}, inv[3] = {q.x, q.y, q.z};
        for (int a = 0; a < 3; ++a) {
            lanes[a].origin = _mm_set1_ps(org[a]);
            lanes[a].inverse = _mm_set1_ps(inv[a]);
            lanes[a].inverse_sign = _mm_and_ps(lanes[a].inverse, _mm_set1_ps(-0.0f));
            // The cubes' bounds are finite (the root's are), so a finite
            // origin and inverse never make 0 times infinity.
            lanes[a].plain = std::isfinite(org[a]) && std::isfinite(inv[a]);
        }
    }

    // The slab test against the loose cube of a node.
    bool meets_cube(const _vec3<float>& m, float h) const
    {
        const float reach = 2 * h;
        const float lo[3] = {m.x - reach, m.y - reach, m.z - reach};
        const float hi[3] = {m.x + reach, m.y + reach, m.z + reach};
        const float org[3] = {o.x, o.y, o.z};
        const float inv[3] = {q.x, q.y, q.z};
        return uspatial_local::ray_meets_box(lo, hi, org, inv, length);
    }

    // meets_cube for the eight octants of a node centred at m (each of
    // half-size `half`), four lanes at a time; the same operations in the same
    // order, so each lane answers what meets_cube answers. Octants whose
    // children's bounds the ray misses are left out.
    [[gnu::always_inline]] u32 meets_octants(const _vec3<float>& m, float half, const child_bounds& b) const
    {
        const octant_centres c(m, half);
        return meets_cubes(c, half) & meets_bounds(octant_bounds(c, half, b));
    }

private:
    [[gnu::always_inline]] u32 meets_cubes(const octant_centres& c, float half) const
    {
        const __m128 reach = _mm_set1_ps(2 * half);
        __m128 near_xy = _mm_set1_ps(-intersection::flt_plus_inf);
        __m128 far_xy = _mm_set1_ps(intersection::flt_plus_inf);
        narrow(c.x, reach, lanes[0], near_xy, far_xy);
        narrow(c.y, reach, lanes[1], near_xy, far_xy);
        __m128 near_low = near_xy, far_low = far_xy, near_high = near_xy, far_high = far_xy;
        narrow(c.z_low, reach, lanes[2], near_low, far_low);
        narrow(c.z_high, reach, lanes[2], near_high, far_high);
        return u32(passes(near_low, far_low)) | u32(passes(near_high, far_high)) << 4;
    }

    // The slab test against the children's bounds. A larger box gives each
    // axis a nearer entry and a farther exit, so a bound that holds a cube
    // the ray meets is met too.
    [[gnu::always_inline]] u32 meets_bounds(const octant_bounds& b) const
    {
        u32 met = 0;
        for (int group = 0; group < 2; ++group) {
            __m128 t_near = _mm_set1_ps(-intersection::flt_plus_inf);
            __m128 t_far = _mm_set1_ps(intersection::flt_plus_inf);
            for (int a = 0; a < 3; ++a)
                narrow_sides(b.axis[a].lo[group], b.axis[a].hi[group], lanes[a], t_near, t_far);
            met |= u32(passes(t_near, t_far)) << (4 * group);
        }
        return met;
    }

    // One axis of the ray, broadcast.
    struct axis_lanes {
        __m128 origin, inverse;
        // The inverse's sign bit in every lane.
        __m128 inverse_sign;
        // No lane of this axis can give not-a-number.
        bool plain;
    };

    // One axis of the slab test for four boxes [c - reach, c + reach].
    [[gnu::always_inline]] static void narrow(__m128 c, __m128 reach, const axis_lanes& axis, __m128& t_near,
                                              __m128& t_far)
    {
        if (axis.plain) {
            // Without not-a-number the near side is the low one for a
            // positive inverse and the high one for a negative: the reach
            // takes the inverse's sign, so `c - reach` is the same number
            // the high side's `c + reach` is (and the other way round).
            const __m128 signed_reach = _mm_xor_ps(reach, axis.inverse_sign);
            const __m128 t_in = _mm_mul_ps(_mm_sub_ps(_mm_sub_ps(c, signed_reach), axis.origin), axis.inverse);
            const __m128 t_out = _mm_mul_ps(_mm_sub_ps(_mm_add_ps(c, signed_reach), axis.origin), axis.inverse);
            t_far = _mm_min_ps(t_out, t_far);
            t_near = _mm_max_ps(t_in, t_near);
            return;
        }
        const __m128 t1 = _mm_mul_ps(_mm_sub_ps(_mm_sub_ps(c, reach), axis.origin), axis.inverse);
        const __m128 t2 = _mm_mul_ps(_mm_sub_ps(_mm_add_ps(c, reach), axis.origin), axis.inverse);
        narrow_unbounded(t1, t2, t_near, t_far);
    }
    // One axis of the slab test for four boxes [lo, hi]. Without
    // not-a-number the nearer of the two sides' times is the entry.
    [[gnu::always_inline]] static void narrow_sides(__m128 lo, __m128 hi, const axis_lanes& axis, __m128& t_near,
                                                    __m128& t_far)
    {
        const __m128 t1 = _mm_mul_ps(_mm_sub_ps(lo, axis.origin), axis.inverse);
        const __m128 t2 = _mm_mul_ps(_mm_sub_ps(hi, axis.origin), axis.inverse);
        if (axis.plain) {
            t_far = _mm_min_ps(_mm_max_ps(t1, t2), t_far);
            t_near = _mm_max_ps(_mm_min_ps(t1, t2), t_near);
            return;
        }
        narrow_unbounded(t1, t2, t_near, t_far);
    }
    // The sides' times t1 and t2 of an axis that may give not-a-number: such
    // a lane counts as unbounded on that side.
    [[gnu::always_inline]] static void narrow_unbounded(__m128 t1, __m128 t2, __m128& t_near, __m128& t_far)
    {
        const __m128 inf = _mm_set1_ps(intersection::flt_plus_inf);
        const __m128 minus_inf = _mm_set1_ps(-intersection::flt_plus_inf);
        const __m128 nan1 = _mm_cmpunord_ps(t1, t1), nan2 = _mm_cmpunord_ps(t2, t2);
        const __m128 far1 = _mm_or_ps(_mm_and_ps(nan1, inf), _mm_andnot_ps(nan1, t1));
        const __m128 far2 = _mm_or_ps(_mm_and_ps(nan2, inf), _mm_andnot_ps(nan2, t2));
        const __m128 near1 = _mm_or_ps(_mm_and_ps(nan1, minus_inf), _mm_andnot_ps(nan1, t1));
        const __m128 near2 = _mm_or_ps(_mm_and_ps(nan2, minus_inf), _mm_andnot_ps(nan2, t2));
        t_far = _mm_min_ps(_mm_max_ps(far1, far2), t_far);
        t_near = _mm_max_ps(_mm_min_ps(near1, near2), t_near);
    }
    int passes(__m128 t_near, __m128 t_far) const
    {
        const __m128 ok = _mm_and_ps(_mm_and_ps(_mm_cmple_ps(t_near, t_far), _mm_cmpge_ps(t_far, _mm_setzero_ps())),
                                     _mm_cmple_ps(t_near, _mm_set1_ps(length)));
        return _mm_movemask_ps(ok);
    }

    axis_lanes lanes[3];

public:
    // Whether the segment may meet the entity's sphere.
    bool meets(const entity& e) const
    {
        const entity::sphere sphere = e.placed();
        const _vec3<float> m = {o.x - sphere.center.x, o.y - sphere.center.y, o.z - sphere.center.z};
        const float s = m.x * m.x + m.y * m.y + m.z * m.z - sphere.radius * sphere.radius;
        if (s < 0)
            return true;
        const float b = m.x * d.x + m.y * d.y + m.z * d.z;
        if (!(b < 0) || b * b < s)
            return false;
        const float l2 = length * length;
        const float ahead = l2 + s - 2 * b * length;
        if ((l2 + s + 2 * b * length) * ahead <= 0)
            return true;
        return ahead > 0 && -b < length;
    }
};

class ray_tester {
public:
    ray_tester(const ray& r, u32 mask, const uspatial::dbase::entity_receiver& receiver)
        : m_ray(r), m_mask(mask), m_receiver(receiver)
    {
    }

    bool enter(const _vec3<float>& m, float h, no_state) const { return m_ray.meets_cube(m, h); }
    u32 entered_octants(const _vec3<float>& m, float q, const child_bounds& b) const
    {
        return m_ray.meets_octants(m, q, b);
    }
    bool visit(const node& n)
    {
        entity* const* list = n.list();
        for (u32 i = 0; i < n.count; ++i) {
            prefetch_ahead(list, n.count, i);
            entity* e = list[i];
            if (has_every_bit(*e, m_mask) && m_ray.meets(*e) && m_receiver(e)) {
                found = true;
                return false;
            }
        }
        return true;
    }

    bool found = false;

private:
    const ray& m_ray;
    u32 m_mask;
    const uspatial::dbase::entity_receiver& m_receiver;
};

class ray_collector {
public:
    ray_collector(const ray& r, u32 mask, const uspatial::dbase::entity_receiver& receiver)
        : m_ray(r), m_mask(mask), m_receiver(receiver)
    {
    }

    bool enter(const _vec3<float>& m, float h, no_state) const { return m_ray.meets_cube(m, h); }
    u32 entered_octants(const _vec3<float>& m, float q, const child_bounds& b) const
    {
        return m_ray.meets_octants(m, q, b);
    }
    // Each entity is fetched into the cache as it is batched: the batch's
    // tests come later and find it there.
    bool visit(const node& n)
    {
        entity* const* list = n.list();
        for (u32 i = 0; i < n.count; ++i) {
            entity* e = list[i];
            if (m_count == batch_size)
                flush();
            __builtin_prefetch(e);
            m_batch[m_count++] = e;
        }
        return true;
    }
    // Tests the batched entities and reports those that pass, in order.
    void flush()
    {
        for (u32 i = 0; i < m_count; ++i) {
            entity* e = m_batch[i];
            if (has_every_bit(*e, m_mask) && m_ray.meets(*e))
                m_receiver(e);
        }
        m_count = 0;
    }

private:
    entity* m_batch[batch_size];
    u16 m_count = 0;
    const ray& m_ray;
    u32 m_mask;
    const uspatial::dbase::entity_receiver& m_receiver;
};

// ---- boxes -------------------------------------------------------------------

class box_walker {
public:
    box_walker(const _vec3<float>& centre, const _vec3<float>& half, u32 mask,
               const uspatial::dbase::entity_receiver& receiver)
        : m_lo{centre.x - half.x, centre.y - half.y, centre.z - half.z},
          m_hi{centre.x + half.x, centre.y + half.y, centre.z + half.z}, m_mask(mask), m_receiver(receiver)
    {
    }

    bool enter(const _vec3<float>& m, float h, no_state) const { return overlaps(m, 2 * h); }
    // enter() for the eight octants of a node centred at m, four at a time,
    // leaving out those whose children's bounds miss the query box.
    u32 entered_octants(const _vec3<float>& m, float q, const child_bounds& b) const
    {
        const octant_centres c(m, q);
        const octant_bounds bounds(c, q, b);
        const __m128 r = _mm_set1_ps(2 * q);
        const float lo[3] = {m_lo.x, m_lo.y, m_lo.z}, hi[3] = {m_hi.x, m_hi.y, m_hi.z};
        u32 met = 0;
        for (int group = 0; group < 2; ++group) {
            __m128 in = _mm_castsi128_ps(_mm_set1_epi32(-1));
            for (int a = 0; a < 3; ++a) {
                const __m128 centre = c.axis(a, group);
                in = _mm_and_ps(in, spans(_mm_sub_ps(centre, r), _mm_add_ps(centre, r), lo[a], hi[a]));
                in = _mm_and_ps(in, spans(bounds.axis[a].lo[group], bounds.axis[a].hi[group], lo[a], hi[a]));
            }
            met |= u32(_mm_movemask_ps(in)) << (4 * group);
        }
        return met;
    }
    bool visit(const node& n)
    {
        entity* const* list = n.list();
        for (u32 i = 0; i < n.count; ++i) {
            prefetch_ahead(list, n.count, i);
            entity* e = list[i];
            if (!has_every_bit(*e, m_mask))
                continue;
            const entity::sphere sphere = e->placed();
            if (overlaps(sphere.center, sphere.radius))
                m_receiver(e);
        }
        return true;
    }

private:
    // Per lane: whether [low, high] meets [lo, hi] on one axis.
    static __m128 spans(__m128 low, __m128 high, float lo, float hi)
    {
        return _mm_and_ps(_mm_cmple_ps(low, _mm_set1_ps(hi)), _mm_cmpge_ps(high, _mm_set1_ps(lo)));
    }

    // Whether the cube of half-extent r around c meets the query box.
    bool overlaps(const _vec3<float>& c, float r) const
    {
        return c.x - r <= m_hi.x && c.x + r >= m_lo.x && c.y - r <= m_hi.y && c.y + r >= m_lo.y &&
               c.z - r <= m_hi.z && c.z + r >= m_lo.z;
    }

    _vec3<float> m_lo, m_hi;
    u32 m_mask;
    const uspatial::dbase::entity_receiver& m_receiver;
};

// ---- frustums ----------------------------------------------------------------

class frustum_walker {
public:
    frustum_walker(const frustum& view, u32 flags, u32 mask, const _vec3<float>* point, float min_ratio,
                   float max_distance, const uspatial::dbase::batch_receiver& receiver)
        : m_view(view), m_filtered((flags & 8) != 0), m_mask(mask), m_point(point), m_min_ratio(min_ratio),
          m_max_distance(max_distance), m_receiver(receiver)
    {
    }

    // Narrows the plane mask for the subtree: planes that hold the whole
    // loose cube are not tested again below it.
    bool enter(const _vec3<float>& m, float h, u32& planes) const
    {
        const float r = 2 * h;
        const _aabb3 cube = {{m.x - r, m.y - r, m.z - r, 0}, {m.x + r, m.y + r, m.z + r, 0}};
        return m_view.test_overlap_aabb(cube, planes) != overlap_outside;
    }
    bool visit(const node& n)
    {
        entity* const* list = n.list();
        for (u32 i = 0; i < n.count; ++i) {
            prefetch_ahead(list, n.count, i);
            if (m_count == batch_size)
                hand_on();
            m_batch[m_count++] = list[i];
        }
        return true;
    }
    // After the walk: the last, partial batch.
    void hand_on_last()
    {
        if (m_count)
            hand_on();
    }
    void hand_on()
    {
        if (m_filtered)
            hand_on_filtered();
        else
            hand_on_raw();
        m_count = 0;
    }

    u32 total = 0;

private:
    void hand_on_raw()
    {
        total += m_count;
        m_receiver(m_batch, m_count);
        m_receiver(m_batch, 0);
    }
    void hand_on_filtered()
    {
        u32 kept = 0;
        for (u32 i = 0; i < m_count; ++i)
            if (keeps(*m_batch[i]))
                m_batch[kept++] = m_batch[i];
        total += kept;
        m_receiver(m_batch, kept);
    }
    bool keeps(const entity& e) const
    {
        if ((e.type_flags.load(std::memory_order_relaxed) & m_mask) == 0)
            return false;
        const entity::sphere sphere = e.placed();
        if (!m_view.overlap_sphere(_sphere{sphere.center, sphere.radius}))
            return false;
        if (!m_point)
            return true;
        const float dx = m_point->x - sphere.center.x, dy = m_point->y - sphere.center.y,
                    dz = m_point->z - sphere.center.z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        return sphere.radius / (d2 + 0.00001f) >= m_min_ratio && std::sqrt(d2) - sphere.radius <= m_max_distance;
    }

    entity* m_batch[batch_size];
    u16 m_count = 0;
    const frustum& m_view;
    bool m_filtered;
    u32 m_mask;
    const _vec3<float>* m_point;
    float m_min_ratio, m_max_distance;
    const uspatial::dbase::batch_receiver& m_receiver;
};

} // namespace

bool uSpatialDB::q_ray(const entity_receiver& receiver, u32 flags, u32 mask, const _vec3<float>& origin,
                       const _vec3<float>& dir, float length)
{
    const bool test_mode = (flags & 2) != 0;
    if (test_mode && (flags & 4))
        return false;
    const ray r(origin, dir, length);
    if (test_mode) {
        ray_tester walker(r, mask, receiver);
        access_rlock();
        descend(nodes_range, bounds_range, walk_start.n, walk_start.centre, walk_start.half, walker, no_state{});
        access_runlock();
        return walker.found;
    }
    ray_collector walker(r, mask, receiver);
    access_rlock();
    descend(nodes_range, bounds_range, walk_start.n, walk_start.centre, walk_start.half, walker, no_state{});
    access_runlock();
    walker.flush();
    return false;
}

int uSpatialDB::q_box(const entity_receiver& receiver, u32 flags, u32 mask, const _vec3<float>& centre,
                      const _vec3<float>& half)
{
    if (flags & 2)
        return 0;
    box_walker walker(centre, half, mask, receiver);
    access_rlock();
    descend(nodes_range, bounds_range, walk_start.n, walk_start.centre, walk_start.half, walker, no_state{});
    access_runlock();
    return 0;
}

u32 uSpatialDB::q_frustum(const batch_receiver& receiver, u32 flags, u32 mask, const frustum* view,
                          const _vec3<float>* point, float min_ratio, float max_distance)
{
    frustum_walker walker(*view, flags, mask, point, min_ratio, max_distance, receiver);
    const u32 planes = (1u << view->count) - 1;
    access_rlock();
    descend(nodes_range, bounds_range, root_node, root_center, root_half, walker, planes);
    access_runlock();
    walker.hand_on_last();
    return walker.total;
}
