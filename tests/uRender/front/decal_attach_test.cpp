// Where a decal is attached in a sector's model tree: the overlap box
// shrunk inside both boxes, and the hierarchy node of the smallest box that
// holds it (ties keep the first found; other kinds are not searched).

#include <gtest/gtest.h>

#include <vector>

#include "uRender/front/decal_attach.h"

namespace {

struct node {
    _aabb3 box;
    bool hierarchy = true;
    std::vector<node*> children;
};

struct tree_of_nodes {
    const _aabb3& box(const node* n) const { return n->box; }
    bool hierarchy(const node* n) const { return n->hierarchy; }
    template <class F>
    void for_each_child(const node* n, F visit) const
    {
        for (node* child : n->children)
            visit(child);
    }
};

_aabb3 cube(float lo, float hi) { return {{lo, lo, lo, 0}, {hi, hi, hi, 0}}; }

TEST(decal_attach, touching_boxes_overlap_and_the_overlap_is_shrunk_inside_both)
{
    EXPECT_TRUE(urender::boxes_overlap(cube(0, 1), cube(1, 2)));
    EXPECT_FALSE(urender::boxes_overlap(cube(0, 1), cube(1.01f, 2)));
    const _aabb3 overlap = urender::shrunk_overlap(cube(0, 4), {{2, -1, 1, 0}, {6, 3, 2, 0}});
    EXPECT_FLOAT_EQ(overlap.min.x, 2.001f);
    EXPECT_FLOAT_EQ(overlap.min.y, 0.001f);
    EXPECT_FLOAT_EQ(overlap.min.z, 1.001f);
    EXPECT_FLOAT_EQ(overlap.max.x, 3.999f);
    EXPECT_FLOAT_EQ(overlap.max.y, 2.999f);
    EXPECT_FLOAT_EQ(overlap.max.z, 1.999f);
}

TEST(decal_attach, the_smallest_hierarchy_node_holding_the_box_is_chosen)
{
    node small{cube(0, 2), true, {}};
    node tiny_mesh{cube(0, 1.5f), false, {}};
    node same_size{cube(0, 2), true, {}};
    node elsewhere{cube(5, 6), true, {}};
    node middle{cube(0, 3), true, {&small, &tiny_mesh, &same_size}};
    node root{cube(-10, 10), true, {&middle, &elsewhere}};
    const tree_of_nodes tree;
    struct {
        _aabb3 decal;
        const node* chosen;
    } const cases[] = {
        {cube(0.5f, 1), &small},         // a mesh is never chosen; the first of equal volumes is kept
        {cube(2.5f, 2.9f), &middle},     // outside the small ones
        {cube(5.2f, 5.8f), &elsewhere},
        {cube(-9, 9), &root},
        {cube(-11, 0), nullptr},         // reaches out of the root
    };
    for (const auto& c : cases)
        EXPECT_EQ(urender::smallest_node_containing(&root, c.decal, tree), c.chosen);
    node mesh_root{cube(-10, 10), false, {}};
    EXPECT_EQ(urender::smallest_node_containing(&mesh_root, cube(0, 1), tree), nullptr) << "not a hierarchy";
}

} // namespace
