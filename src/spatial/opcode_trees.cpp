/*
 * Grows a binary tree of axis-aligned boxes top down over triangles or boxes, then flattens it
 * into one array of compact nodes. The build tree permutes a single index array in place, and each
 * node's primitives are a contiguous slice of it. The builder supplies boxes, split values,
 * counters and the pool that owns the nodes below the root, so it must outlive them. The
 * flattening steps need leaves of exactly one primitive and refuse an incomplete tree. The model
 * checks the indices, runs both stages, then drops the build tree or keeps it together with its
 * builder.
 */
#include "spatial/opcode_trees.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/log/log.h"
#include "core/memory/u_memory.h"

namespace {

constexpr const char* tree_tag = "opcode";

// The byte count is computed in size_t so that a large n does not wrap at 32 bits. Null comes back
// when the heap refuses, and the callers test for it before they set their counts.
template <class T>
T* allocate_zeroed(u32 n)
{
    void* block = memory().main_realloc(nullptr, size_t(n) * sizeof(T), 16, tree_tag, true);
    if (block)
        std::memset(block, 0, size_t(n) * sizeof(T));
    return static_cast<T*>(block);
}

void tree_release(void* block)
{
    if (block)
        memory().main_realloc(block, 0, 16, tree_tag);
}

void grow(meshmerizer::AABB& box, const float* p)
{
    for (u32 a = 0; a < 3; ++a) {
        box.min[a] = std::min(box.min[a], p[a]);
        box.max[a] = std::max(box.max[a], p[a]);
    }
}

// Inverted on purpose: the first point passed to grow replaces both sides. Growing it by x = 5
// gives min 5 and max 5, whereas starting from zeros would pull the origin into every box.
constexpr meshmerizer::AABB empty_box = {{3.4028235e38f, 3.4028235e38f, 3.4028235e38f},
                                         {-3.4028235e38f, -3.4028235e38f, -3.4028235e38f}};

// The axis with the largest score; y wins over x only when strictly larger,
// z only when strictly beyond the better of the two.
u32 best_axis(const float score[3])
{
    const u32 xy = score[1] > score[0] ? 1 : 0;
    return score[2] > score[xy] ? 2 : xy;
}

} // namespace

namespace meshmerizer {

void AABB::add(const AABB& other)
{
    for (u32 a = 0; a < 3; ++a) {
        min[a] = std::min(min[a], other.min[a]);
        max[a] = std::max(max[a], other.max[a]);
    }
}

bool AABB::is_inside(const AABB& other) const
{
    for (u32 a = 0; a < 3; ++a)
        if (min[a] < other.min[a] || max[a] > other.max[a])
            return false;
    return true;
}

} // namespace meshmerizer

namespace opcode {

// ---- builders ----------------------------------------------------------------

bool aabbtree_of_triangles_builder::compute_global_box(const u32* indices, u32 n, meshmerizer::AABB& box) const
{
    // With nothing listed the caller's box is left untouched.
    if (!indices || n == 0)
        return false;
    box = empty_box;
    for (u32 i = 0; i < n; ++i)
        for (u32 corner : m_triangles[indices[i]].v)
            grow(box, m_vertices + size_t(corner) * 3);
    return true;
}

// Uses the centroid, while the node is cut at its box's centre, so the two can disagree. Corners
// at x = 0, 0 and 9 give about 3, which is below the box centre of 4.5.
float aabbtree_of_triangles_builder::get_splitting_value(u32 primitive, u32 axis) const
{
    const u32* v = m_triangles[primitive].v;
    return (m_vertices[size_t(v[0]) * 3 + axis] + m_vertices[size_t(v[1]) * 3 + axis] +
            m_vertices[size_t(v[2]) * 3 + axis]) *
           0.33333334f;
}

bool aabbtree_of_aabbs_builder::compute_global_box(const u32* indices, u32 n, meshmerizer::AABB& box) const
{
    if (!indices || n == 0)
        return false;
    // Seeding with the first box avoids the need for an empty one; the n == 0 test above makes
    // indices[0] valid.
    box = m_boxes[indices[0]];
    for (u32 i = 1; i < n; ++i)
        box.add(m_boxes[indices[i]]);
    return true;
}

float aabbtree_of_aabbs_builder::get_splitting_value(u32 primitive, u32 axis) const
{
    return m_boxes[primitive].center(axis);
}

// ---- the build tree ----------------------------------------------------------

u32 aabbtree_node::split(u32 axis, aabbtree_builder& builder)
{
    const float at = builder.get_splitting_value_ex(primitives, count, box, axis);
    u32 front = 0;
    // Before each step [0, front) holds primitives beyond the cut and [front, i) the rest. Values
    // 1, 5, 3, 7 cut at 4 become 5, 7, 3, 1 with a front of 2. A value equal to the cut stays
    // behind, so primitives with identical centroids all land on one side.
    for (u32 i = 0; i < count; ++i)
        if (builder.get_splitting_value(primitives[i], axis) > at)
            std::swap(primitives[i], primitives[front++]);
    return front;
}

u32 aabbtree_node::best_variance_axis(aabbtree_builder& builder) const
{
    float variance[3];
    for (u32 a = 0; a < 3; ++a) {
        float mean = 0;
        for (u32 i = 0; i < count; ++i)
            mean += builder.get_splitting_value(primitives[i], a);
        mean /= float(count);
        float sum = 0;
        for (u32 i = 0; i < count; ++i) {
            const float d = builder.get_splitting_value(primitives[i], a) - mean;
            sum += d * d;
        }
        // The divisor cannot be zero, because subdivide returns before this for a single
        // primitive.
        variance[a] = sum / float(count - 1);
    }
    return best_axis(variance);
}

// Runs a real partition on each axis just to count its front, so the primitives are left in the z
// order. The caller must split again on the returned axis; the set is the same, so that gives the
// same count.
u32 aabbtree_node::balanced_axis(aabbtree_builder& builder)
{
    // Negated, so that the best axis is the largest score.
    float score[3];
    for (u32 a = 0; a < 3; ++a) {
        // With 10 primitives, a front of 5 scores 0, a front of 3 scores about -0.04 and a
        // one-sided split scores -0.25.
        const float r = float(split(a, builder)) / float(count) - 0.5f;
        score[a] = -(r * r);
    }
    return best_axis(score);
}

// Children come in pairs or not at all, which is what lets is_leaf test pos alone. If the pool
// gives out, the node stays a leaf with several primitives, the total falls short of 2n - 1, and
// the flattened trees refuse the result.
bool aabbtree_node::make_children(aabbtree_builder& builder, u32 first_side)
{
    pos = builder.pool.create();
    neg = builder.pool.create();
    if (!pos || !neg) {
        builder.pool.destroy(std::exchange(pos, nullptr));
        builder.pool.destroy(std::exchange(neg, nullptr));
        return false;
    }
    builder.nodes += 2;
    pos->primitives = primitives;
    pos->count = first_side;
    neg->primitives = primitives + first_side;
    neg->count = count - first_side;
    return true;
}

// The rules are tested in a fixed order and the first bit set decides, so setting several does not
// combine them. It reads this node's box, which must already be computed.
bool aabbtree_node::subdivide(aabbtree_builder& builder)
{
    if (count == 1 || count <= builder.limit)
        return true;
    const u32 rules = builder.rules;
    u32 first = 0;
    if (rules & rule::largest_axis) {
        const float extents[3] = {box.extent(0), box.extent(1), box.extent(2)};
        first = split(best_axis(extents), builder);
    } else if (rules & rule::largest_variance) {
        first = split(best_variance_axis(builder), builder);
    } else if (rules & rule::balanced) {
        first = split(balanced_axis(builder), builder);
    } else if (rules & rule::split_any_axis) {
        u32 order[3] = {0, 1, 2};
        // The stable sort keeps x, y, z order among equal extents, so the result is repeatable.
        std::stable_sort(order, order + 3, [&](u32 a, u32 b) { return box.extent(a) > box.extent(b); });
        for (u32 axis : order) {
            first = split(axis, builder);
            if (first != 0 && first != count)
                break;
        }
    } else if (rules & rule::middle) {
        first = count / 2;
    } else {
        return false;
    }
    // A one-sided split would give an empty child and no progress. Without forced_split the node
    // remains a leaf.
    if (first == 0 || first == count) {
        if (!(rules & rule::forced_split))
            return true;
        ++builder.forced_splits;
        // Here count is at least 2, so both halves are non-empty: 5 primitives become 2 and 3.
        first = count / 2;
    }
    return make_children(builder, first);
}

void aabbtree_node::_build_hierarchy(aabbtree_builder& builder)
{
    // Recurses into pos and loops along neg, so stack depth grows only with the pos links on a
    // path. A leaf's neg is null, which ends the loop.
    for (aabbtree_node* n = this; n; n = n->neg) {
        builder.compute_global_box(n->primitives, n->count, n->box);
        n->subdivide(builder);
        if (n->pos)
            n->pos->_build_hierarchy(builder);
    }
}

// Children go back to the pool after their own descendants. The node itself is not released, since
// the root is part of the aabbtree object and never came from the pool.
void aabbtree_node::destroy(aabbtree_builder& builder)
{
    for (aabbtree_node** child : {&pos, &neg}) {
        if (*child) {
            (*child)->destroy(builder);
            builder.pool.destroy(std::exchange(*child, nullptr));
        }
    }
    primitives = nullptr;
    count = 0;
}

aabbtree::~aabbtree()
{
    // Frees the index array alone. Nodes below the root belong to the builder's pool and go back
    // through destroy, which needs that builder.
    tree_release(indices);
}

bool aabbtree::build(aabbtree_builder* builder)
{
    if (!builder || builder->primitives == 0)
        return false;
    // The root counts as one node although it is not taken from the pool; make_children adds two
    // for each split.
    builder->nodes = 1;
    builder->forced_splits = 0;
    tree_release(indices);
    indices = allocate_zeroed<u32>(builder->primitives);
    if (!indices)
        return false;
    for (u32 i = 0; i < builder->primitives; ++i)
        indices[i] = i;
    primitives = indices;
    count = builder->primitives;
    _build_hierarchy(*builder);
    total_nodes = builder->nodes;
    return true;
}

namespace {

u32 depth_of(const aabbtree_node& n)
{
    if (n.is_leaf())
        return 1;
    return 1 + std::max(depth_of(*n.pos), depth_of(*n.neg));
}

template <class Node>
void write_box(Node& out, const meshmerizer::AABB& box)
{
    for (u32 a = 0; a < 3; ++a) {
        out.center[a] = box.center(a);
        out.extents[a] = box.extent(a);
    }
}

} // namespace

u32 aabbtree::compute_depth() const
{
    return depth_of(*this);
}

// ---- the no-leaf tree --------------------------------------------------------

namespace {

// Expects an inner node, because it reads both children at once. A slot is claimed from next
// before descending, which gives the pre-order layout. Links are absolute addresses, so the array
// cannot be moved or copied without rewriting them.
void fill_no_leaf(aabbno_leaf_node* nodes, aabbno_leaf_node* out, const aabbtree_node* in, u32& next)
{
    for (;;) {
        write_box(*out, in->box);
        if (in->pos->is_leaf()) {
            out->pos = leaf_link(in->pos->primitives[0]);
        } else {
            aabbno_leaf_node* child = &nodes[next++];
            out->pos = reinterpret_cast<uintptr_t>(child);
            fill_no_leaf(nodes, child, in->pos, next);
        }
        if (in->neg->is_leaf()) {
            out->neg = leaf_link(in->neg->primitives[0]);
            return;
        }
        aabbno_leaf_node* child = &nodes[next++];
        out->neg = reinterpret_cast<uintptr_t>(child);
        out = child;
        in = in->neg;
    }
}

} // namespace

aabbno_leaf_tree::~aabbno_leaf_tree()
{
    tree_release(nodes);
}

bool aabbno_leaf_tree::build(aabbtree* tree)
{
    // A single primitive makes the root a leaf, with no inner node to fold it into. Completeness
    // matters because the fill reads only primitives[0] of each leaf.
    if (!tree || tree->count < 2 || !tree->is_complete())
        return false;
    tree_release(std::exchange(nodes, nullptr));
    count = 0;
    nodes = allocate_zeroed<aabbno_leaf_node>(tree->count - 1);
    if (!nodes)
        return false;
    count = tree->count - 1;
    // Slot 0 is the root, so children start at 1.
    u32 next = 1;
    fill_no_leaf(nodes, nodes, tree, next);
    return true;
}

// ---- the collision tree ------------------------------------------------------

namespace {

void fill_collision(aabbcollision_node* nodes, aabbcollision_node* out, const aabbtree_node* in, u32& next)
{
    for (;;) {
        write_box(*out, in->box);
        if (in->is_leaf()) {
            out->link = leaf_link(in->primitives[0]);
            return;
        }
        aabbcollision_node* children = &nodes[next];
        // Both siblings are reserved before descending, otherwise the pos subtree would take the
        // slot right after its root and neg would no longer be at children + 1. For three
        // primitives whose pos child is inner, the root is 0, its children 1 and 2, and the pos
        // child's children 3 and 4.
        next += 2;
        out->link = reinterpret_cast<uintptr_t>(children);
        fill_collision(nodes, children, in->pos, next);
        out = children + 1;
        in = in->neg;
    }
}

} // namespace

aabbcollision_tree::~aabbcollision_tree()
{
    tree_release(nodes);
}

bool aabbcollision_tree::build(aabbtree* tree)
{
    if (!tree || tree->count == 0 || !tree->is_complete())
        return false;
    tree_release(std::exchange(nodes, nullptr));
    count = 0;
    nodes = allocate_zeroed<aabbcollision_node>(2 * tree->count - 1);
    if (!nodes)
        return false;
    count = 2 * tree->count - 1;
    u32 next = 1;
    fill_collision(nodes, nodes, tree, next);
    return true;
}

// ---- the quantized tree ------------------------------------------------------

namespace {

// The coefficient that maps the largest value to 32767, and its inverse
// (both 0 when every value is 0).
void coefficients(float largest, float& coefficient, float& step)
{
    coefficient = largest > 0 ? 32767.0f / largest : 0.0f;
    step = coefficient > 0 ? 1.0f / coefficient : 0.0f;
}

// The smallest extent in steps whose dequantised box holds the exact one
// around the dequantised centre; 65535 at most.
u16 covering_extent(float exact_centre, float exact_extent, float quantized_centre, float coefficient, float step)
{
    if (step == 0)
        return 0;
    // The centre's rounding error is added to the extent, since a shifted box must reach further
    // to cover the same space.
    const float need = std::fabs(exact_centre - quantized_centre) + exact_extent;
    float start = std::floor(exact_extent * coefficient);
    // Clamped while still a float, because converting an out-of-range float to an integer is
    // undefined.
    u32 q = start > 65535.0f ? 65535u : u32(start);
    // With a step of 0.5, an extent of 3.2 and a centre error of 0.25, need is 3.45. The search
    // starts at 6 steps (3.0) and stops at 7 (3.5).
    while (q < 65535 && float(q) * step < need)
        ++q;
    return u16(q);
}

} // namespace

aabbquantized_tree::~aabbquantized_tree()
{
    tree_release(nodes);
}

bool aabbquantized_tree::build(aabbtree* tree)
{
    // A temporary exact tree fixes the node order and is freed on return. Node i here matches its
    // node i, so no second walk is needed.
    aabbcollision_tree exact;
    if (!exact.build(tree))
        return false;
    tree_release(std::exchange(nodes, nullptr));
    count = 0;
    nodes = allocate_zeroed<aabbquantized_node>(exact.count);
    if (!nodes)
        return false;
    count = exact.count;
    float centre_coefficient[3], extent_coefficient[3];
    // Each axis is scaled by its own largest values over all nodes, so the steps must be known
    // before any node is written.
    for (u32 a = 0; a < 3; ++a) {
        float largest_centre = 0, largest_extent = 0;
        for (u32 i = 0; i < count; ++i) {
            largest_centre = std::max(largest_centre, std::fabs(exact.nodes[i].center[a]));
            largest_extent = std::max(largest_extent, exact.nodes[i].extents[a]);
        }
        coefficients(largest_centre, centre_coefficient[a], centre_step[a]);
        coefficients(largest_extent, extent_coefficient[a], extent_step[a]);
    }
    for (u32 i = 0; i < count; ++i) {
        const aabbcollision_node& in = exact.nodes[i];
        aabbquantized_node& out = nodes[i];
        for (u32 a = 0; a < 3; ++a) {
            // The cast truncates towards zero, so the centre can be off by up to about one step;
            // covering_extent makes up for it.
            out.center[a] = s16(in.center[a] * centre_coefficient[a]);
            out.extents[a] = covering_extent(in.center[a], in.extents[a], float(out.center[a]) * centre_step[a],
                                             extent_coefficient[a], extent_step[a]);
        }
        if (is_leaf(in.link)) {
            out.link = in.link;
        } else {
            const auto* child = reinterpret_cast<const aabbcollision_node*>(uintptr_t(in.link));
            // The child's address is turned into an index in the temporary array, then into the
            // address at that index here. Copying the link unchanged would leave it pointing into
            // freed memory.
            out.link = reinterpret_cast<uintptr_t>(&nodes[child - exact.nodes]);
        }
    }
    return true;
}

// Valid only for nodes of this tree, whose steps give the stored integers their scale.
meshmerizer::AABB aabbquantized_tree::box_of(const aabbquantized_node& n) const
{
    meshmerizer::AABB box;
    for (u32 a = 0; a < 3; ++a) {
        const float c = float(n.center[a]) * centre_step[a];
        const float e = float(n.extents[a]) * extent_step[a];
        box.min[a] = c - e;
        box.max[a] = c + e;
    }
    return box;
}

// ---- the model -----------------------------------------------------------------

opcode_model::~opcode_model()
{
    // The nodes must return to the pool before the builder that holds it is deleted. build_tree
    // and kept_builder are set together, so testing one is enough.
    if (build_tree)
        build_tree->destroy(*kept_builder);
    delete build_tree;
    delete kept_builder;
    delete tree;
}

namespace {

// Whether every triangle indexes a vertex that is there.
bool indices_in_range(const OPCODECREATE& create)
{
    const size_t n = size_t(create.triangles) * 3;
    for (size_t i = 0; i < n; ++i) {
        if (create.indices[i] >= create.vertices) {
            rlog("! trimesh: triangle %u indexes vertex %u of %u", u32(i / 3), create.indices[i], create.vertices);
            return false;
        }
    }
    return true;
}

} // namespace

bool opcode_model::build(const OPCODECREATE& create)
{
    // forced_split is required because triangles with equal centroids could otherwise share a
    // leaf, and the no-leaf tree would then be refused.
    if (create.triangles == 0 || !create.indices || !create.points || !(create.rules & rule::forced_split))
        return false;
    // Must come before the build, which reads vertices through these indices without checking
    // them.
    if (!indices_in_range(create))
        return false;
    // The builder borrows the caller's arrays rather than copying them. If it is kept, they must
    // stay alive for as long as its box or split functions are called.
    auto* builder = new aabbtree_of_triangles_builder(
        reinterpret_cast<const meshmerizer::indexed_triangle*>(create.indices), create.points);
    builder->rules = create.rules;
    builder->primitives = create.triangles;
    auto* built = new aabbtree;
    if (!built->build(builder)) {
        delete built;
        delete builder;
        return false;
    }
    no_leaf = create.no_leaf;
    quantized = create.quantized;
    tree = new aabbno_leaf_tree;
    const bool ok = tree->build(built);
    if (!ok)
        delete std::exchange(tree, nullptr);
    if (ok && create.keep_build_tree) {
        // The kept tree's nodes live in the builder's pool, so the builder
        // stays with them.
        build_tree = built;
        kept_builder = builder;
        return true;
    }
    // The flattened tree holds its own boxes and primitive numbers, so nothing in it refers to the
    // build tree released here.
    built->destroy(*builder);
    delete built;
    delete builder;
    return ok;
}

} // namespace opcode
