#pragma once
// Where crender::add_decal attaches a decal model in a sector's geometry:
// in the node of the sector's model tree with the smallest box that holds
// the part of the decal inside the sector. The box arithmetic, and the
// search over a tree whose node type gives its box and, for hierarchy
// models, its children (the sector geometry's model kinds bring them).
//
// Pure functions, any thread.

#include <cfloat>

#include "core/math/vector.h"

namespace urender {

// Closed on all three axes: boxes that touch overlap.
inline bool boxes_overlap(const _aabb3& a, const _aabb3& b)
{
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
           a.min.z <= b.max.z && b.min.z <= a.max.z;
}

// The overlap of two overlapping boxes shrunk by 0.001 on every side, so
// that a node whose box only touches the decal's does not hold it.
inline _aabb3 shrunk_overlap(const _aabb3& a, const _aabb3& b)
{
    constexpr float margin = 0.001f;
    auto larger = [](float p, float q) { return p > q ? p : q; };
    auto smaller = [](float p, float q) { return p < q ? p : q; };
    return {{larger(a.min.x, b.min.x) + margin, larger(a.min.y, b.min.y) + margin, larger(a.min.z, b.min.z) + margin,
             0},
            {smaller(a.max.x, b.max.x) - margin, smaller(a.max.y, b.max.y) - margin,
             smaller(a.max.z, b.max.z) - margin, 0}};
}

inline bool box_contains(const _aabb3& outer, const _aabb3& inner)
{
    return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && outer.min.z <= inner.min.z &&
           inner.max.x <= outer.max.x && inner.max.y <= outer.max.y && inner.max.z <= outer.max.z;
}

inline float box_volume(const _aabb3& box)
{
    return (box.max.x - box.min.x) * (box.max.y - box.min.y) * (box.max.z - box.min.z);
}

// The node of the smallest volume among `root` and, recursively, the
// hierarchy children of hierarchy nodes whose box contains `box`; a later
// node replaces the best only with a strictly smaller volume. Null when
// none contains it. `Tree` gives box(node), hierarchy(node) and
// for_each_child(node, function).
template <class Node, class Tree>
Node* smallest_node_containing(Node* root, const _aabb3& box, const Tree& tree)
{
    Node* best = nullptr;
    float best_volume = FLT_MAX;
    auto visit = [&](auto& self, Node* node) -> void {
        const _aabb3& node_box = tree.box(node);
        if (box_contains(node_box, box) && box_volume(node_box) < best_volume) {
            best = node;
            best_volume = box_volume(node_box);
        }
        tree.for_each_child(node, [&](Node* child) {
            if (tree.hierarchy(child))
                self(self, child);
        });
    };
    if (root && tree.hierarchy(root))
        visit(visit, root);
    return best;
}

} // namespace urender
