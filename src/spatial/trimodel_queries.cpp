// Ray and box queries of the static triangle models: walkers over the
// no-leaf tree, compiled once per combination of the collider's flags so
// that the inner loops carry no flag tests.

#include <cmath>

#include "spatial/opcode_trees.h"
#include "spatial/slab_local.h"
#include "spatial/triangle_box.h"
#include "spatial/trimodel.h"

using opcode::aabbno_leaf_node;
using uspatial::collider;

namespace {

// A determinant nearer zero than this is taken as a ray parallel to the triangle, or a triangle
// without area, and gives no hit.
constexpr float det_epsilon = 1.1920929e-7f;

using uspatial::v3;

// Call this only after is_leaf has refused the link: the same word holds either a node address or
// a triangle number.
const aabbno_leaf_node* node_at(u64 link)
{
    return reinterpret_cast<const aabbno_leaf_node*>(uintptr_t(link));
}

// What the walkers share: the model's arrays and the hit list.
class walker_base {
public:
    walker_base(collider& out, MODEL& model) : m_out(out), m_verts(model.get_verts()), m_tris(model.get_tris()) {}

protected:
    v3 corner(const uspatial::triangle& t, u32 k) const
    {
        // Vertices are packed as three floats, so vertex 5 starts at float 15.
        const float* p = m_verts + size_t(t.v[k]) * 3;
        return {p[0], p[1], p[2]};
    }
    collider::hit record(u32 index) const
    {
        const uspatial::triangle& t = m_tris[index];
        // Zeroed first, so box hits, which have no distance or weights, carry zeros there.
        collider::hit h = {};
        for (u32 k = 0; k < 3; ++k) {
            const v3 p = corner(t, k);
            h.corners[k] = {p.x, p.y, p.z};
        }
        h.triangle = index;
        h.data = t.data;
        return h;
    }
    // A full list (65,535 hits) takes no more.
    void append(const collider::hit& h) { (void)m_out.hits.push_back(h); }

    collider& m_out;
    const float* m_verts;
    const uspatial::triangle* m_tris;
};

// The walk both queries share: a node the query misses is left; its pos
// link is walked first; with Any, a recorded hit ends the walk; then its
// neg link, iteratively.
template <class Walker, bool Any>
class tree_walk : public walker_base {
public:
    using walker_base::walker_base;

    // Recurses into pos links and loops along neg links, so the stack grows only with the number
    // of pos links on a path. Triangles are tested in tree order, not by distance.
    void _stab(const aabbno_leaf_node* n)
    {
        for (;;) {
            if (!self().meets(*n))
                return;
            // The neg side is fetched while the pos side is walked.
            prefetch(n->neg);
            visit(n->pos);
            // Each outer level makes this same test when its pos side returns, so one hit unwinds
            // the whole walk. It relies on the list being empty at the start.
            if (Any && !m_out.hits.empty())
                return;
            if (opcode::is_leaf(n->neg)) {
                self()._prim(opcode::leaf_primitive(n->neg));
                return;
            }
            n = node_at(n->neg);
        }
    }

private:
    // The derived class is known at compile time, so meets and _prim are called without virtual
    // dispatch.
    Walker& self() { return static_cast<Walker&>(*this); }
    void prefetch(u64 link) const
    {
        if (opcode::is_leaf(link))
            __builtin_prefetch(m_tris + opcode::leaf_primitive(link));
        else
            __builtin_prefetch(node_at(link));
    }
    void visit(u64 link)
    {
        if (opcode::is_leaf(link))
            self()._prim(opcode::leaf_primitive(link));
        else
            _stab(node_at(link));
    }
};

// Cull drops back faces, Any ends the walk at the first recorded hit, Nearest keeps one hit and
// shortens the ray to it.
template <bool Cull, bool Any, bool Nearest>
class ray_traverser : public tree_walk<ray_traverser<Cull, Any, Nearest>, Any> {
public:
    using walker_base::append;
    using walker_base::corner;
    using walker_base::m_out;
    using walker_base::m_tris;
    using walker_base::record;

    // The reciprocals are taken once for all node tests; a zero direction component becomes an
    // infinity.
    ray_traverser(collider& out, MODEL& model, const _vec3<float>& o, const _vec3<float>& d, float length)
        : tree_walk<ray_traverser, Any>(out, model), m_o{o.x, o.y, o.z}, m_d{d.x, d.y, d.z}, m_q{1.0f / d.x, 1.0f / d.y, 1.0f / d.z},
          m_length(length)
    {
    }

    bool meets(const aabbno_leaf_node& n) const
    {
        const float lo[3] = {n.center[0] - n.extents[0], n.center[1] - n.extents[1], n.center[2] - n.extents[2]};
        const float hi[3] = {n.center[0] + n.extents[0], n.center[1] + n.extents[1], n.center[2] + n.extents[2]};
        const float o[3] = {m_o.x, m_o.y, m_o.z};
        const float q[3] = {m_q.x, m_q.y, m_q.z};
        return uspatial_local::ray_meets_box(lo, hi, o, q, m_length);
    }

    // The Möller–Trumbore test: solves for the distance and the weights u and v without a stored
    // plane. For corners (0,0,0), (1,0,0), (0,1,0) and a ray from (0.25,0.25,1) along (0,0,-1),
    // det is 1, u and v are 0.25 and the distance is 1.
    void _prim(u32 index)
    {
        const uspatial::triangle& t = m_tris[index];
        const v3 a = corner(t, 0);
        const v3 e1 = corner(t, 1) - a, e2 = corner(t, 2) - a;
        const v3 p = cross(m_d, e2);
        const float det = dot(e1, p);
        const v3 s = m_o - a;
        const v3 qv = cross(s, e1);
        float u, v, distance;
        if constexpr (Cull) {
            // Only a positive determinant passes, so u and v can be compared while still scaled by
            // det; the division is put off until the point is known to lie inside.
            if (det < det_epsilon)
                return;
            u = dot(s, p);
            if (u < 0 || u > det)
                return;
            v = dot(m_d, qv);
            if (v < 0 || u + v > det)
                return;
            const float inverse = 1.0f / det;
            distance = dot(e2, qv) * inverse;
            u *= inverse;
            v *= inverse;
        } else {
            // Both signs pass here. Dividing first keeps the range tests right for a negative
            // determinant, which would otherwise turn the comparisons round.
            if (det > -det_epsilon && det < det_epsilon)
                return;
            const float inverse = 1.0f / det;
            u = dot(s, p) * inverse;
            if (u < 0 || u > 1)
                return;
            v = dot(m_d, qv) * inverse;
            if (v < 0 || u + v > 1)
                return;
            distance = dot(e2, qv) * inverse;
        }
        // Written as a negation so that a NaN distance is refused as well. A hit at the origin
        // itself is refused, one exactly at the length is kept.
        if (!(distance > 0 && distance <= m_length))
            return;
        collider::hit h = record(index);
        h.distance = distance;
        h.bary_u = u;
        h.bary_v = v;
        if constexpr (Nearest) {
            if (!m_out.hits.empty()) {
                // On equal distances the hit found first stays.
                if (m_out.hits[0].distance <= distance)
                    return;
                m_out.hits[0] = h;
            } else {
                append(h);
            }
            // Later node and triangle tests use the shorter ray: after a hit at 12 on a ray of
            // length 100, they are given 12.
            m_length = distance;
        } else {
            append(h);
        }
    }

    v3 m_o, m_d, m_q;
    float m_length;
};

template <bool Exact, bool Any>
class box_collider : public tree_walk<box_collider<Exact, Any>, Any> {
public:
    using walker_base::append;
    using walker_base::corner;
    using walker_base::m_out;
    using walker_base::m_tris;
    using walker_base::record;

    box_collider(collider& out, MODEL& model, const _vec3<float>& centre, const _vec3<float>& half)
        : tree_walk<box_collider, Any>(out, model), m_c{centre.x, centre.y, centre.z}, m_h{half.x, half.y, half.z},
          m_lo{centre.x - half.x, centre.y - half.y, centre.z - half.z},
          m_hi{centre.x + half.x, centre.y + half.y, centre.z + half.z}
    {
    }

    // Every node of the walk asks this: the box's sides are taken once.
    bool meets(const aabbno_leaf_node& n) const
    {
        bool out = false;
        // The comparisons are strict, so touching counts as meeting: a node starting at 2 meets a
        // box ending at 2. The bitwise operators evaluate both sides without a branch.
        for (u32 a = 0; a < 3; ++a)
            out |= (n.center[a] - n.extents[a] > m_hi[a]) | (n.center[a] + n.extents[a] < m_lo[a]);
        return !out;
    }

    void _prim(u32 index)
    {
        const uspatial::triangle& t = m_tris[index];
        // With the box centre moved to the origin, the triangle tests need only the half sizes.
        const v3 a = corner(t, 0) - m_c, b = corner(t, 1) - m_c, c = corner(t, 2) - m_c;
        if (!uspatial::triangle_box::bounds_meet(a, b, c, m_h) || !uspatial::triangle_box::plane_meets(a, b, c, m_h))
            return;
        // Without Exact this last test is skipped, so the list may hold triangles that pass the
        // first two tests and yet miss the box.
        if (Exact && !uspatial::triangle_box::edges_overlap(a, b, c, m_h))
            return;
        append(record(index));
    }

    v3 m_c, m_h;
    float m_lo[3], m_hi[3];
};

// The walk from the tree's first node, or nothing for a model without one.
const aabbno_leaf_node* first_node(MODEL& model)
{
    // Covers a model never built, a failed build and a tree with no nodes; in each case no walker
    // is made and the list stays empty.
    const opcode::opcode_model* tree = model.tree();
    return tree && tree->tree && tree->tree->count ? tree->tree->nodes : nullptr;
}

template <bool Cull, bool Any, bool Nearest>
void run_ray(collider& out, MODEL& model, const _vec3<float>& o, const _vec3<float>& d, float length)
{
    if (const aabbno_leaf_node* root = first_node(model))
        ray_traverser<Cull, Any, Nearest>(out, model, o, d, length)._stab(root);
}

template <bool Exact, bool Any>
void run_box(collider& out, MODEL& model, const _vec3<float>& centre, const _vec3<float>& half)
{
    if (const aabbno_leaf_node* root = first_node(model))
        box_collider<Exact, Any>(out, model, centre, half)._stab(root);
}

using ray_walk = void (*)(collider&, MODEL&, const _vec3<float>&, const _vec3<float>&, float);
using box_walk = void (*)(collider&, MODEL&, const _vec3<float>&, const _vec3<float>&);

// Indexed by ray_flags & 7: one-sided, first, nearest.
constexpr ray_walk ray_walks[8] = {
    run_ray<false, false, false>, run_ray<true, false, false>, run_ray<false, true, false>,
    run_ray<true, true, false>,   run_ray<false, false, true>, run_ray<true, false, true>,
    run_ray<false, true, true>,   run_ray<true, true, true>,
};

// Indexed by exact | first << 1.
constexpr box_walk box_walks[4] = {run_box<false, false>, run_box<true, false>, run_box<false, true>,
                                   run_box<true, true>};

// The list keeps its storage from query to query, so a reused collider
// allocates nothing once it has held its largest answer.
void prepare(collider& out, MODEL& model)
{
    // Must come before a walker is constructed, since the walker copies the array pointers that
    // the build sets. Clearing the list then gives the first and nearest modes the empty start
    // they need.
    model.wait_built();
    out.hits.clear();
}

} // namespace

void ray_query(collider* out, MODEL* model, const _vec3<float>& origin, const _vec3<float>& dir, float length)
{
    prepare(*out, *model);
    // The mask keeps the index inside the table whatever other bits are set. Flags 5, one-sided
    // and nearest, pick run_ray<true, false, true>.
    ray_walks[out->ray_flags & 7](*out, *model, origin, dir, length);
}

void box_query(collider* out, MODEL* model, const _vec3<float>& centre, const _vec3<float>& half)
{
    prepare(*out, *model);
    // The flag bits 8 and 2 are packed into a table index from 0 to 3: box_flags of 10 gives 1 | 2
    // = 3, the exact walk that stops at its first hit.
    const u32 exact = (out->box_flags & collider::box_exact) ? 1 : 0;
    const u32 first = (out->box_flags & collider::box_first) ? 2 : 0;
    box_walks[exact | first](*out, *model, centre, half);
}
