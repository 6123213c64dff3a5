#pragma once
// Bounding-volume trees of axis-aligned boxes over triangles (or boxes),
// for the static triangle models (trimodel.h). Shared only by this folder.
//
// A build tree (aabbtree) is grown top down by a primitive builder: each
// node's primitives are partitioned on an axis chosen by the builder's rules
// until every leaf holds one primitive. A compact collision tree is then
// made from it and the build tree is dropped:
//
//   aabbno_leaf_tree    n - 1 nodes of 40 bytes for n primitives: leaves are
//                       folded into their parents; pre-order, a node's pos
//                       subtree before its neg child. The one the models
//                       keep and the queries walk.
//   aabbcollision_tree  2n - 1 nodes of 32 bytes; an inner node links its pos
//                       child, whose neg sibling follows it directly.
//   aabbquantized_tree  the collision tree with 16-bit centres and extents.
//
// Child links are 64-bit words: an even value is a node's address, an odd
// value a leaf, (primitive index << 1) | 1.
//
// Threads: a tree is built on one thread and then only read. A builder's
// node pool has its own lock.

#include "core/memory/segregated_storage.h"
#include "core/types.h"

namespace meshmerizer {

struct AABB {
    float min[3];
    float max[3];

    // Grows the box to contain `other`.
    void add(const AABB& other);
    // Whether this box lies within `other` (inclusive).
    bool is_inside(const AABB& other) const;
    float center(u32 axis) const { return (min[axis] + max[axis]) * 0.5f; }
    float extent(u32 axis) const { return (max[axis] - min[axis]) * 0.5f; }
};

struct indexed_triangle {
    u32 v[3];

    bool is_degenerate() const { return v[0] == v[1] || v[1] == v[2] || v[0] == v[2]; }
};

} // namespace meshmerizer

namespace opcode {

// Build rules (bits of OPCODECREATE::rules and the builder's rules).
namespace rule {
inline constexpr u32 forced_split = 0x01;     // split one-sided partitions in the middle
inline constexpr u32 largest_axis = 0x02;     // partition on the box's largest axis
inline constexpr u32 largest_variance = 0x04; // on the axis of largest centroid variance
inline constexpr u32 split_any_axis = 0x08;   // the first axis, largest first, that splits
inline constexpr u32 balanced = 0x10;         // the axis that splits nearest the middle
inline constexpr u32 middle = 0x20;           // the middle of the current order
inline constexpr u32 geometric_mean = 0x40;   // kept for the models; splits stay at the box centre
} // namespace rule

inline bool is_leaf(u64 link)
{
    return (link & 1) != 0;
}
inline u32 leaf_primitive(u64 link)
{
    return u32(link >> 1);
}
inline u64 leaf_link(u32 primitive)
{
    return (u64(primitive) << 1) | 1;
}

class aabbtree_builder;

struct aabbtree_node {
    meshmerizer::AABB box = {};
    aabbtree_node* pos = nullptr;
    aabbtree_node* neg = nullptr;
    u32* primitives = nullptr;
    u32 count = 0;

    bool is_leaf() const { return !pos; }
    // Partitions the primitives on `axis` at the builder's split value:
    // those beyond it move to the front. Returns the size of the front.
    u32 split(u32 axis, aabbtree_builder& builder);
    // Returns the descendants to the builder's pool.
    void destroy(aabbtree_builder& builder);
    // One node: its box, then the split into two children (or none).
    bool subdivide(aabbtree_builder& builder);
    void _build_hierarchy(aabbtree_builder& builder);

private:
    u32 best_variance_axis(aabbtree_builder& builder) const;
    u32 balanced_axis(aabbtree_builder& builder);
    bool make_children(aabbtree_builder& builder, u32 first_side);
};

class aabbtree_builder {
public:
    aabbtree_builder() = default;
    virtual ~aabbtree_builder() = default;
    aabbtree_builder(const aabbtree_builder&) = delete;
    aabbtree_builder& operator=(const aabbtree_builder&) = delete;

    // The box of the listed primitives; false for none.
    virtual bool compute_global_box(const u32* indices, u32 n, meshmerizer::AABB& box) const = 0;
    // The primitive's coordinate on `axis` that partitions compare.
    virtual float get_splitting_value(u32 primitive, u32 axis) const = 0;
    // Where a node is partitioned: the centre of its box on `axis`.
    virtual float get_splitting_value_ex(const u32* indices, u32 n, const meshmerizer::AABB& box, u32 axis) const
    {
        (void)indices, (void)n;
        return (box.min[axis] + box.max[axis]) * 0.5f;
    }

    u32 limit = 0;
    u32 rules = 0x7FFFFFFF;
    u32 primitives = 0;
    u32 nodes = 0;
    u32 forced_splits = 0;
    segregated_storage<aabbtree_node, 16384, threading::spin_lock> pool;
};

class aabbtree_of_triangles_builder final : public aabbtree_builder {
public:
    aabbtree_of_triangles_builder(const meshmerizer::indexed_triangle* triangles, const float* vertices)
        : m_triangles(triangles), m_vertices(vertices)
    {
    }
    bool compute_global_box(const u32* indices, u32 n, meshmerizer::AABB& box) const override;
    float get_splitting_value(u32 primitive, u32 axis) const override;

private:
    const meshmerizer::indexed_triangle* m_triangles;
    const float* m_vertices;
};

class aabbtree_of_aabbs_builder final : public aabbtree_builder {
public:
    explicit aabbtree_of_aabbs_builder(const meshmerizer::AABB* boxes) : m_boxes(boxes) {}
    bool compute_global_box(const u32* indices, u32 n, meshmerizer::AABB& box) const override;
    float get_splitting_value(u32 primitive, u32 axis) const override;

private:
    const meshmerizer::AABB* m_boxes;
};

// The build tree: the root node, the primitive index array it partitions,
// and the node total.
class aabbtree : public aabbtree_node {
public:
    aabbtree() = default;
    ~aabbtree();
    aabbtree(const aabbtree&) = delete;
    aabbtree& operator=(const aabbtree&) = delete;

    bool build(aabbtree_builder* builder);
    // The deepest node's depth; the root counts 1.
    u32 compute_depth() const;
    // Whether every leaf holds one primitive (2n - 1 nodes).
    bool is_complete() const { return total_nodes == 2 * count - 1; }
    u32 get_used_bytes() const { return total_nodes * 56 + (indices ? count * 4 : 0); }

    u32* indices = nullptr;
    u32 total_nodes = 0;
};

class collision_tree {
public:
    virtual ~collision_tree() = default;
    virtual u32 get_used_bytes() const = 0;
    virtual bool build(aabbtree* tree) = 0;
};

struct aabbno_leaf_node {
    float center[3];
    float extents[3];
    u64 pos;
    u64 neg;
};
static_assert(sizeof(aabbno_leaf_node) == 40);

class aabbno_leaf_tree final : public collision_tree {
public:
    ~aabbno_leaf_tree() override;
    u32 get_used_bytes() const override { return count * u32(sizeof(aabbno_leaf_node)); }
    bool build(aabbtree* tree) override;

    aabbno_leaf_node* nodes = nullptr;
    u32 count = 0;
};

struct aabbcollision_node {
    float center[3];
    float extents[3];
    // Inner node: the address of the pos child (neg follows it); leaf: the
    // primitive word.
    u64 link;
};
static_assert(sizeof(aabbcollision_node) == 32);

class aabbcollision_tree final : public collision_tree {
public:
    ~aabbcollision_tree() override;
    u32 get_used_bytes() const override { return count * u32(sizeof(aabbcollision_node)); }
    bool build(aabbtree* tree) override;

    aabbcollision_node* nodes = nullptr;
    u32 count = 0;
};

// A collision-tree node in 24 bytes: centre and extents in units of the
// tree's per-axis steps (centre_step and extent_step, the inverse
// coefficients), then the link: an inner node's link is the address of the
// quantized node with its pos child's index, leaves keep their word. The
// quantized box always contains the exact one except where an extent of
// 65535 steps cannot reach (a tree whose centres lie far from the origin
// compared with its largest extent).
struct aabbquantized_node {
    s16 center[3];
    u16 extents[3];
    u32 padding;
    u64 link;
};
static_assert(sizeof(aabbquantized_node) == 24);

class aabbquantized_tree final : public collision_tree {
public:
    ~aabbquantized_tree() override;
    u32 get_used_bytes() const override { return count * u32(sizeof(aabbquantized_node)); }
    bool build(aabbtree* tree) override;
    // The node's box, dequantised.
    meshmerizer::AABB box_of(const aabbquantized_node& n) const;

    aabbquantized_node* nodes = nullptr;
    u32 count = 0;
    float centre_step[3] = {};
    float extent_step[3] = {};
};

struct OPCODECREATE {
    u32 triangles = 0;
    u32 vertices = 0;
    const u32* indices = nullptr;
    const float* points = nullptr;
    u32 rules = rule::forced_split | rule::largest_axis;
    bool no_leaf = true;
    bool quantized = true;
    bool keep_build_tree = false;
};

class opcode_model {
public:
    opcode_model() = default;
    ~opcode_model();
    opcode_model(const opcode_model&) = delete;
    opcode_model& operator=(const opcode_model&) = delete;

    // Fails (false, nothing kept) without triangles or arrays, without
    // rule::forced_split, with an index past the vertices (one "!" line), or
    // when the heap refuses.
    bool build(const OPCODECREATE& create);

    // Kept only with keep_build_tree, with the builder whose pool holds
    // its nodes.
    aabbtree* build_tree = nullptr;
    aabbtree_builder* kept_builder = nullptr;
    aabbno_leaf_tree* tree = nullptr;
    bool no_leaf = false;
    bool quantized = false;
};

} // namespace opcode
