// Static triangle models: meshes gathered by the collectors, built into
// trees on their own thread, answer rays and boxes exactly as a brute-force
// loop over the same triangles; the trees' shapes; builds that fail.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <chrono>
#include <vector>

#include "spatial/collectors.h"
#include "spatial/opcode_trees.h"
#include "spatial/trimodel.h"
#include "support/log_capture.h"

namespace {

using uspatial::collider;

struct v3 {
    float x, y, z;
};

v3 sub(v3 a, v3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float dot(v3 a, v3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
v3 cross(v3 a, v3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A model and the arrays it was built from.
struct mesh {
    std::vector<float> verts;
    std::vector<uspatial::triangle> tris;

    // verts is flat, three floats a vertex, so vertex index i starts at verts[i * 3]. t and k are
    // not range checked: t must be below tris.size() and k below 3.
    v3 corner(u32 t, u32 k) const
    {
        const float* p = &verts[tris[t].v[k] * 3];
        return {p[0], p[1], p[2]};
    }
};

// Passes vertex and triangle counts, not float counts, and no callback. Nothing here waits for the
// trees, so a test that reads tree() calls wait_built() first. The caller ends the model with
// trimodel_destroy.
MODEL* build(const mesh& m)
{
    MODEL* model = trimodel_create();
    model->build(m.verts.data(), int(m.verts.size() / 3), m.tris.data(), int(m.tris.size()), nullptr, nullptr);
    return model;
}

// A grid of n x n unit quads in the plane y = height, two triangles each,
// welded by collector_normal; triangle data is the quad's row and column.
mesh quad_grid(int n, float height)
{
    collector_normal* c = collector_create();
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const float x = float(i), z = float(j);
            const float a[3] = {x, height, z}, b[3] = {x, height, z + 1}, d[3] = {x + 1, height, z + 1},
                        e[3] = {x + 1, height, z};
            // Wound so that the normal points up (+y).
            c->add_face_packed(a, b, d, u16(i), u16(j), 0.00001f);
            c->add_face_packed(a, d, e, u16(i), u16(j), 0.00001f);
        }
    }
    mesh m;
    // get_vs() counts vertices while getv() points at floats, hence the factor 3. Both arrays are
    // copied out before collector_destroy, because the pointers belong to the collector.
    m.verts.assign(c->getv(), c->getv() + c->get_vs() * 3);
    m.tris.assign(c->gett(), c->gett() + c->get_ts());
    collector_destroy(c);
    return m;
}

// The "!" lines captured so far (read when no other thread logs).
int error_lines()
{
    int n = 0;
    for (const std::string& line : support::log_capture::lines())
        n += !line.empty() && line[0] == '!' ? 1 : 0;
    return n;
}

// ---- the brute-force answers -------------------------------------------------

struct plain_hit {
    u32 triangle;
    float distance;
};

// Solves o + d * distance = a + u * e1 + v * e2 by Cramer's rule. det equals minus the dot product
// of d and the triangle's normal, so it is positive for a ray that meets the front. distance is
// measured in lengths of d, so length is a true length only for a unit d, as in ray_cases.
bool ray_hits(const mesh& m, u32 t, v3 o, v3 d, float length, bool one_sided, float& distance)
{
    const v3 a = m.corner(t, 0), e1 = sub(m.corner(t, 1), a), e2 = sub(m.corner(t, 2), a);
    const v3 p = cross(d, e2), s = sub(o, a), q = cross(s, e1);
    const float det = dot(e1, p), eps = 1.1920929e-7f;
    // One-sided drops back faces (negative det) together with edge-on rays; two-sided drops just
    // the edge-on ones near 0. For a unit quad seen from above det is 1, from below -1.
    if (one_sided ? det < eps : (det > -eps && det < eps))
        return false;
    // Dividing by the signed det keeps u and v right for back faces too. Ray {1.3, 5, 1.6}
    // straight down on triangle (1,0,1)-(1,0,2)-(2,0,2): det 1, u 0.3, v 0.3, distance 5, a hit.
    // On the quad's other half v comes out as -0.3, a miss.
    const float u = dot(s, p) / det, v = dot(d, q) / det;
    // The borders count as inside, so a ray down a shared edge hits the triangles on both sides of
    // it.
    if (u < 0 || u > 1 || v < 0 || u + v > 1)
        return false;
    distance = dot(e2, q) / det;
    // Open at 0 and closed at length: a ray that starts on the plane misses it, and one that ends
    // exactly on it hits.
    return distance > 0 && distance <= length;
}

std::vector<plain_hit> brute_ray(const mesh& m, v3 o, v3 d, float length, bool one_sided)
{
    std::vector<plain_hit> hits;
    for (u32 t = 0; t < m.tris.size(); ++t) {
        float distance = 0;
        if (ray_hits(m, t, o, d, length, one_sided, distance))
            hits.push_back({t, distance});
    }
    return hits;
}

std::vector<u32> triangles_of(const collider& c)
{
    std::vector<u32> out;
    for (const collider::hit& h : c.hits)
        out.push_back(h.triangle);
    // A tree walk meets triangles in another order than the loop over the mesh, so both lists are
    // sorted before they are compared. Duplicates stay in, so a triangle reported twice makes the
    // comparison fail.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<u32> triangles_of(const std::vector<plain_hit>& hits)
{
    std::vector<u32> out;
    for (const plain_hit& h : hits)
        out.push_back(h.triangle);
    std::sort(out.begin(), out.end());
    return out;
}

// ---- rays ----------------------------------------------------------------------

struct ray_case {
    const char* what;
    v3 o, d;
    float length;
};

// Over a 4 x 4 grid at height 0 (and a second grid at height 2 for nearest
// and back-face cases).
const ray_case ray_cases[] = {
    {"straight down through a quad", {1.3f, 5, 1.6f}, {0, -1, 0}, 10},
    {"hits exactly at the length", {1.3f, 5, 1.6f}, {0, -1, 0}, 5},
    {"stops short of the upper plane", {1.3f, 5, 1.6f}, {0, -1, 0}, 2.5f},
    {"from below: back faces", {2.4f, -3, 0.7f}, {0, 1, 0}, 10},
    {"starts on the plane: distance 0 is no hit", {1.3f, 0, 1.6f}, {0, -1, 0}, 10},
    {"edge-on, in the plane", {-1, 0, 0.5f}, {1, 0, 0}, 10},
    {"down a shared edge", {2, 5, 2.5f}, {0, -1, 0}, 10},
    {"down a shared corner", {2, 5, 2}, {0, -1, 0}, 10},
    {"slanted through both grids", {-0.5f, 4, 0.2f}, {0.6f, -0.8f, 0}, 20},
    {"misses beside the grid", {9, 5, 9}, {0, -1, 0}, 10},
    {"zone lookup: down without end", {3.5f, 10, 3.5f}, {0, -1, 0}, 3.4028235e38f},
};

// The model is built once and shared by the tests of this fixture, so a test must leave s_mesh and
// s_model unchanged.
class trimodel_rays : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_mesh = quad_grid(4, 0);
        const mesh upper = quad_grid(4, 2);
        // Taken before the upper vertices are appended. A 4 x 4 grid welds to 25 vertices, so
        // upper index 0 becomes 25; counted after the insert it would become 50 and point past the
        // end.
        const u32 base = u32(s_mesh.verts.size() / 3);
        s_mesh.verts.insert(s_mesh.verts.end(), upper.verts.begin(), upper.verts.end());
        for (uspatial::triangle t : upper.tris) {
            for (u32& v : t.v)
                v += base;
            s_mesh.tris.push_back(t);
        }
        s_model = build(s_mesh);
    }
    static void TearDownTestSuite() { trimodel_destroy(s_model); }

    // Must stay the same arrays, in the same order, as s_model was built from: the tests use the
    // triangle numbers in the hits as indices into s_mesh.tris.
    static inline mesh s_mesh;
    static inline MODEL* s_model = nullptr;
};

TEST_F(trimodel_rays, every_flag_combination_answers_as_the_brute_force_loop)
{
    for (const ray_case& r : ray_cases) {
        for (u32 flags = 0; flags < 8; ++flags) {
            SCOPED_TRACE(std::string(r.what) + " flags " + std::to_string(flags));
            collider c;
            c.ray_flags = flags;
            ray_query(&c, s_model, {r.o.x, r.o.y, r.o.z}, {r.d.x, r.d.y, r.d.z}, r.length);
            const std::vector<plain_hit> all = brute_ray(s_mesh, r.o, r.d, r.length, flags & collider::ray_one_sided);
            // When both the nearest and the first flag are set, first wins: that case goes to the
            // branch below, which checks the count and not the distance.
            if ((flags & collider::ray_nearest) && !(flags & collider::ray_first)) {
                if (all.empty()) {
                    EXPECT_TRUE(c.hits.empty());
                    continue;
                }
                ASSERT_EQ(c.hits.size(), 1u);
                float nearest = all[0].distance;
                for (const plain_hit& h : all)
                    nearest = std::min(nearest, h.distance);
                // Compares the distance and not the triangle, because two triangles that share an
                // edge can tie. The equality is exact, so reordering the arithmetic in ray_hits
                // can break it by a last bit.
                EXPECT_EQ(c.hits[0].distance, nearest);
            } else if (flags & collider::ray_first) {
                EXPECT_EQ(c.hits.size(), all.empty() ? 0u : 1u) << "the first found, not always the nearest";
            } else {
                EXPECT_EQ(triangles_of(c), triangles_of(all));
            }
            // In the first-hit case the count above would accept a wrong triangle; this loop is
            // what proves that the reported one is really hit, and that its distance, data and
            // first corner belong to it.
            for (const collider::hit& h : c.hits) {
                float distance = 0;
                ASSERT_TRUE(ray_hits(s_mesh, h.triangle, r.o, r.d, r.length, flags & 1, distance));
                EXPECT_EQ(h.distance, distance);
                EXPECT_EQ(h.data, s_mesh.tris[h.triangle].data);
                EXPECT_EQ(h.corners[0].x, s_mesh.corner(h.triangle, 0).x);
            }
        }
    }
}

// Pins the brute-force side by itself. If ray_hits found nothing, the comparison above could pass
// with empty lists on both sides. Rows are addressed by position, so a change of order in
// ray_cases must be repeated here.
TEST_F(trimodel_rays, the_table_covers_what_it_names)
{
    auto count = [](const ray_case& r, bool one_sided) { return brute_ray(s_mesh, r.o, r.d, r.length, one_sided).size(); };
    EXPECT_EQ(count(ray_cases[0], false), 2u) << "both grids";
    EXPECT_EQ(count(ray_cases[1], false), 2u) << "the lower grid at exactly the length";
    EXPECT_EQ(count(ray_cases[2], false), 0u);
    EXPECT_EQ(count(ray_cases[3], false), 2u) << "both grids from below";
    EXPECT_EQ(count(ray_cases[3], true), 0u) << "one-sided: back faces are not hit";
    EXPECT_EQ(count(ray_cases[4], false), 0u);
    EXPECT_EQ(count(ray_cases[5], false), 0u);
    // The ray runs down x = 2, the side between quad rows 1 and 2. Inclusive borders give one
    // triangle on each side of it in both grids; the test asks for no more than the pair.
    EXPECT_GE(count(ray_cases[6], false), 2u);
    EXPECT_EQ(count(ray_cases[9], false), 0u);
}

TEST_F(trimodel_rays, the_zone_lookup_reads_the_number_above_bit_14)
{
    collider c;
    c.ray_flags = collider::ray_nearest;
    // x 3.5 and z 1.5 lie on the diagonal of their quad, so both of its triangles are hit at the
    // same distance. They carry the same data, so either may be the answer.
    ray_query(&c, s_model, {3.5f, 10, 1.5f}, {0, -1, 0}, 3.4028235e38f);
    ASSERT_EQ(c.hits.size(), 1u);
    // The data word is row | column << 14, here 3 + 16384 = 16387. Shifting by 14 gives 1 and
    // masking with 0x3FFF gives 3.
    EXPECT_EQ(c.hits[0].data >> 14, 1u) << "column 1";
    EXPECT_EQ(c.hits[0].data & 0x3FFF, 3u) << "row 3";
    EXPECT_FLOAT_EQ(c.hits[0].distance, 8.0f) << "the upper grid first";
    EXPECT_FLOAT_EQ(c.hits[0].bary_u + c.hits[0].bary_v <= 1.0f, true);
}

// ---- boxes -----------------------------------------------------------------------

// The triangle-box tests written out: separating axes of the box, the
// plane, and (exact) the nine edge axes.
bool box_hits(const mesh& m, u32 t, v3 c, v3 h, bool exact)
{
    // Moving the box's centre to the origin turns each axis test into a comparison of the corners'
    // projections with plus and minus one radius.
    const v3 p[3] = {sub(m.corner(t, 0), c), sub(m.corner(t, 1), c), sub(m.corner(t, 2), c)};
    // Both comparisons are strict, so a triangle that just touches the box is not apart from it
    // and counts as a hit.
    auto apart = [](float a, float b, float d, float r) {
        return std::min({a, b, d}) > r || std::max({a, b, d}) < -r;
    };
    if (apart(p[0].x, p[1].x, p[2].x, h.x) || apart(p[0].y, p[1].y, p[2].y, h.y) ||
        apart(p[0].z, p[1].z, p[2].z, h.z))
        return false;
    // n is not normalised. Its length scales the plane's distance and the radius r alike, so the
    // comparison holds without a square root.
    const v3 n = cross(sub(p[1], p[0]), sub(p[2], p[1]));
    const float r = h.x * std::fabs(n.x) + h.y * std::fabs(n.y) + h.z * std::fabs(n.z);
    if (std::fabs(dot(n, p[0])) > r)
        return false;
    // The loose test stops here and may report a triangle that passes close by the box without
    // meeting it.
    if (!exact)
        return true;
    const v3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (u32 e = 0; e < 3; ++e) {
        const v3 edge = sub(p[(e + 1) % 3], p[e]);
        for (const v3& x : axes) {
            // When the edge is parallel to the box axis, a is zero; the projections and ra are
            // then 0 as well, the strict comparisons fail, and the axis separates nothing.
            const v3 a = cross(x, edge);
            const float ra = h.x * std::fabs(a.x) + h.y * std::fabs(a.y) + h.z * std::fabs(a.z);
            if (apart(dot(a, p[0]), dot(a, p[1]), dot(a, p[2]), ra))
                return false;
        }
    }
    return true;
}

TEST_F(trimodel_rays, boxes_answer_as_the_brute_force_loop)
{
    std::mt19937 random(3);
    // Centres reach one unit beyond the grids in x and z, and y runs from -2 to 4 around the
    // planes 0 and 2, so the boxes include ones that miss. The fixed seed gives the same boxes on
    // each run with a given standard library.
    std::uniform_real_distribution<float> place(-1, 5), size(0.01f, 1.5f);
    for (int q = 0; q < 300; ++q) {
        // Braces evaluate left to right, so the order of the random draws is fixed. Function
        // arguments would not promise that.
        const v3 c = {place(random), place(random) - 1, place(random)};
        const v3 h = {size(random), size(random), size(random)};
        for (u32 flags : {0u, 8u}) {
            collider col;
            col.box_flags = flags;
            box_query(&col, s_model, {c.x, c.y, c.z}, {h.x, h.y, h.z});
            std::vector<u32> expected;
            for (u32 t = 0; t < s_mesh.tris.size(); ++t)
                if (box_hits(s_mesh, t, c, h, flags == 8))
                    expected.push_back(t);
            EXPECT_EQ(triangles_of(col), expected) << "box " << q << " flags " << flags;
        }
    }
}

TEST_F(trimodel_rays, box_edge_cases)
{
    collider c;
    box_query(&c, s_model, {1.5f, 0.5f, 1.5f}, {0.5f, 0.5f, 0.5f});
    EXPECT_FALSE(c.hits.empty()) << "a box whose face touches the grid's plane";
    c.box_flags = collider::box_first;
    // c still holds the hits of the query before, so a count of 1 also requires box_query to drop
    // old hits.
    box_query(&c, s_model, {2, 0, 2}, {3, 3, 3});
    EXPECT_EQ(c.hits.size(), 1u) << "first hit only";
    // Beside the triangle (0,0,0)-(0,0,1)-(1,0,1) across its long edge, on
    // its plane: the box axes and the plane do not separate them, an edge
    // axis does.
    mesh one;
    // The second triangle lies far off and is there because a model of one triangle answers
    // nothing, as the failed builds below show.
    one.verts = {0, 0, 0, 0, 0, 1, 1, 0, 1, 10, 0, 10, 10, 0, 11, 11, 0, 11};
    one.tris = {{{0, 1, 2}, 7}, {{3, 4, 5}, 8}};
    MODEL* model = build(one);
    collider loose, exact;
    exact.box_flags = collider::box_exact;
    box_query(&loose, model, {0.8f, 0, 0.2f}, {0.2f, 0.2f, 0.2f});
    // The axis y x (long edge) decides. Relative to the box the corners project on it to 0.6, 1.6
    // and 0.6, while the box's radius is 0.2 + 0.2 = 0.4. The smallest, 0.6, is beyond 0.4, so
    // they are apart.
    box_query(&exact, model, {0.8f, 0, 0.2f}, {0.2f, 0.2f, 0.2f});
    EXPECT_EQ(triangles_of(loose), std::vector<u32>{0});
    EXPECT_TRUE(exact.hits.empty());
    trimodel_destroy(model);
}

// ---- trees -------------------------------------------------------------------------

TEST(trimodel_trees, two_triangles_make_one_node_whose_links_are_primitives)
{
    mesh m;
    m.verts = {0, 0, 0, 1, 0, 0, 0, 0, 1, 5, 0, 5, 6, 0, 5, 5, 0, 6};
    m.tris = {{{0, 1, 2}, 0}, {{3, 4, 5}, 0}};
    MODEL* model = build(m);
    model->wait_built();
    const opcode::aabbno_leaf_tree* tree = model->tree()->tree;
    // A tree without leaf nodes holds one node fewer than its triangles: two triangles, one node,
    // with both links naming primitives directly.
    ASSERT_EQ(tree->count, 1u);
    EXPECT_TRUE(opcode::is_leaf(tree->nodes[0].pos));
    EXPECT_TRUE(opcode::is_leaf(tree->nodes[0].neg));
    // 288 bytes in all, of which 32 are two triangles of 16 bytes and 72 are six vertices of three
    // floats.
    EXPECT_EQ(model->memory_usage(), 144u + 16 * 2 + 12 * 6 + 40);
    trimodel_destroy(model);
    EXPECT_EQ(model, nullptr);
}

// The caller owns the tree and releases it in two steps, destroy with the same builder and then
// delete. That is why the builder is passed in and has to outlive the tree.
opcode::aabbtree* build_tree_of(const mesh& m, u32 rules, opcode::aabbtree_of_triangles_builder& builder)
{
    builder.rules = rules;
    builder.primitives = u32(m.tris.size());
    auto* tree = new opcode::aabbtree;
    EXPECT_TRUE(tree->build(&builder));
    return tree;
}

// Drops the data word of each triangle, leaving three indices in a row. The builders read this
// array through a cast to indexed_triangle, so the vector must outlive them.
std::vector<u32> index_array(const mesh& m)
{
    std::vector<u32> out;
    for (const uspatial::triangle& t : m.tris)
        out.insert(out.end(), t.v, t.v + 3);
    return out;
}

TEST(trimodel_trees, every_rule_builds_a_complete_tree_and_the_collision_trees_follow_it)
{
    const mesh m = quad_grid(6, 0);
    const std::vector<u32> indices = index_array(m);
    const auto* tris = reinterpret_cast<const meshmerizer::indexed_triangle*>(indices.data());
    // These rule sets all have bit 0, which forces a split where the rule finds none. Without it a
    // leaf may keep several triangles, and the tree is not complete.
    for (u32 rules : {0x3u, 0x5u, 0x9u, 0x11u, 0x21u, 0x45u}) {
        SCOPED_TRACE(rules);
        opcode::aabbtree_of_triangles_builder builder(tris, m.verts.data());
        opcode::aabbtree* tree = build_tree_of(m, rules, builder);
        EXPECT_TRUE(tree->is_complete());
        // 72 triangles make 2 * 72 - 1 = 143 nodes, so 143 * 56 + 72 * 4 = 8296 bytes.
        EXPECT_EQ(tree->get_used_bytes(), tree->total_nodes * 56 + u32(m.tris.size()) * 4);
        // The bound is the worst case, a chain that splits off one triangle at each level.
        EXPECT_LE(tree->compute_depth(), u32(m.tris.size()));

        opcode::aabbcollision_tree collision;
        ASSERT_TRUE(collision.build(tree));
        EXPECT_EQ(collision.count, 2 * m.tris.size() - 1);
        opcode::aabbquantized_tree quantized;
        ASSERT_TRUE(quantized.build(tree));
        for (u32 i = 0; i < collision.count; ++i) {
            const opcode::aabbcollision_node& n = collision.nodes[i];
            meshmerizer::AABB exact;
            for (u32 a = 0; a < 3; ++a) {
                exact.min[a] = n.center[a] - n.extents[a];
                exact.max[a] = n.center[a] + n.extents[a];
            }
            // The quantized box may be larger than the exact one but not smaller, or a query would
            // skip triangles under it. Both trees are read with the same i, so they must lay out
            // their nodes in the same order.
            EXPECT_TRUE(exact.is_inside(quantized.box_of(quantized.nodes[i]))) << i;
            EXPECT_EQ(opcode::is_leaf(n.link), opcode::is_leaf(quantized.nodes[i].link));
        }
        EXPECT_EQ(quantized.get_used_bytes(), 24 * collision.count);
        tree->destroy(builder);
        delete tree;
    }
}

TEST(trimodel_trees, one_sided_partitions_split_in_the_middle_or_stay_leaves)
{
    // Every centroid on one point: no axis can split them.
    mesh m;
    m.verts = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    m.tris = {{{0, 1, 2}, 0}, {{0, 1, 2}, 0}, {{0, 1, 2}, 0}, {{0, 1, 2}, 0}};
    const std::vector<u32> indices = index_array(m);
    const auto* tris = reinterpret_cast<const meshmerizer::indexed_triangle*>(indices.data());
    opcode::aabbtree_of_triangles_builder forced(tris, m.verts.data());
    opcode::aabbtree* tree = build_tree_of(m, 0x5, forced);
    EXPECT_TRUE(tree->is_complete());
    // Four triangles split into 2 + 2, then each pair into 1 + 1: three splits, none of which an
    // axis could provide.
    EXPECT_EQ(forced.forced_splits, 3u);
    tree->destroy(forced);
    delete tree;

    opcode::aabbtree_of_triangles_builder unforced(tris, m.verts.data());
    tree = build_tree_of(m, 0x4, unforced);
    EXPECT_FALSE(tree->is_complete()) << "the root stays a leaf of four";
    opcode::aabbno_leaf_tree refused;
    // The tree without leaves stores one primitive per link and cannot express a leaf of four, so
    // it refuses an incomplete source.
    EXPECT_FALSE(refused.build(tree));
    tree->destroy(unforced);
    delete tree;

    opcode::opcode_model model;
    opcode::OPCODECREATE create;
    create.triangles = 4;
    create.vertices = 3;
    create.indices = indices.data();
    create.points = m.verts.data();
    create.rules = 0x4;
    EXPECT_FALSE(model.build(create)) << "rules without bit 0 fail at once";
    create.rules = 0x45;
    create.keep_build_tree = true;
    // Runs on the same model object whose build just failed, so a failure must leave it fit for
    // another build.
    EXPECT_TRUE(model.build(create));
    ASSERT_NE(model.build_tree, nullptr);
    EXPECT_EQ(model.build_tree->total_nodes, 7u) << "kept, with the pool that holds its nodes";
}

TEST(trimodel_trees, a_tree_over_boxes)
{
    std::vector<meshmerizer::AABB> boxes;
    for (int i = 0; i < 9; ++i)
        boxes.push_back({{float(i), 0, 0}, {float(i) + 0.5f, 1, 1}});
    opcode::aabbtree_of_aabbs_builder builder(boxes.data());
    builder.rules = 0x3;
    builder.primitives = u32(boxes.size());
    opcode::aabbtree tree;
    ASSERT_TRUE(tree.build(&builder));
    EXPECT_TRUE(tree.is_complete());
    EXPECT_EQ(tree.box.min[0], 0.0f);
    EXPECT_EQ(tree.box.max[0], 8.5f);
    tree.destroy(builder);
}

// ---- failed builds -------------------------------------------------------------------

void point_past_the_vertices(_vec3<float>*, int nverts, uspatial::triangle* tris, int, void*)
{
    // Valid indices end at nverts - 1, so this is the smallest bad one. The input arrays were
    // good, so the error shows up only if indices are checked after the callback.
    tris[1].v[2] = u32(nverts);
}

TEST(trimodel_builds, models_that_cannot_be_built_answer_nothing)
{
    const mesh grid = quad_grid(2, 0);
    struct row {
        const char* what;
        mesh input;
        uspatial::trimodel::build_callback callback;
        int lines;
    };
    mesh past = grid;
    past.tris[3].v[0] = 1000;
    mesh single = grid;
    // Too few triangles is a quiet failure with no error line, while a bad index logs one.
    single.tris.resize(1);
    const row rows[] = {
        {"an index past the vertices", past, nullptr, 1},
        {"an index the callback moves past the vertices", grid, &point_past_the_vertices, 1},
        {"one triangle", single, nullptr, 0},
        {"no triangles", mesh{grid.verts, {}}, nullptr, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        support::log_capture log;
        MODEL* model = trimodel_create();
        model->build(r.input.verts.data(), int(r.input.verts.size() / 3), r.input.tris.data(),
                     int(r.input.tris.size()), r.callback, nullptr);
        collider c;
        ray_query(&c, model, {0.5f, 1, 0.5f}, {0, -1, 0}, 10);
        EXPECT_TRUE(c.hits.empty());
        // The box covers the whole 2 x 2 grid, and the ray above points at its first quad, so an
        // empty answer cannot come from a plain miss.
        box_query(&c, model, {1, 0, 1}, {5, 5, 5});
        EXPECT_TRUE(c.hits.empty());
        EXPECT_EQ(model->get_tris(), nullptr);
        EXPECT_EQ(error_lines(), r.lines);
        trimodel_destroy(model);
    }
}

struct build_watch {
    MODEL* model;
    // Starts at 1 so that the 0 expected later proves the callback ran and stored it.
    u32 usage_while_building = 1;
    std::atomic<bool> go{false};
};

// Runs on the build thread: waits until the test lets it go.
void watched_build(_vec3<float>*, int, uspatial::triangle*, int, void* arg)
{
    auto* watch = static_cast<build_watch*>(arg);
    // Called from inside the build, so memory_usage must answer without waiting for the build to
    // finish, or the two would wait for each other.
    watch->usage_while_building = watch->model->memory_usage();
    while (!watch->go.load())
        std::this_thread::yield();
}

TEST(trimodel_builds, memory_usage_is_0_while_building_and_destruction_waits_for_the_build)
{
    const mesh grid = quad_grid(40, 0);
    build_watch watch;
    watch.model = trimodel_create();
    // Started before build because the callback spins until go is set; if build waits for the
    // callback, no later line of this test could release it. The pause keeps the build open for a
    // while.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        watch.go = true;
    });
    watch.model->build(grid.verts.data(), int(grid.verts.size() / 3), grid.tris.data(), int(grid.tris.size()),
                       &watched_build, &watch);
    release.join();
    EXPECT_EQ(watch.usage_while_building, 0u);
    // The tree is still being made on the build thread, or just done.
    trimodel_destroy(watch.model);
    EXPECT_EQ(watch.model, nullptr);
}

// ---- collectors -------------------------------------------------------------------------

TEST(collectors, data_words_keep_14_bits_of_a)
{
    collector_normal* c = collector_create();
    const float a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, d[3] = {0, 0, 1};
    c->add_face(a, b, d, 0x4001, 3);
    ASSERT_EQ(c->get_ts(), 1u);
    // 0x4001 keeps its low 14 bits, giving 1, and 3 << 14 is 49152, so the word is 49153. Bit 14
    // of the first value would otherwise run into the second.
    EXPECT_EQ(c->gett()[0].data, 0x0001u | (3u << 14));
    EXPECT_EQ(c->get_vs(), 3u);
    c->add_face(a, b, d, 0, 0);
    EXPECT_EQ(c->get_vs(), 6u) << "add_face never welds";
    c->add_face_packed(a, b, d, 0, 0, 0);
    EXPECT_EQ(c->get_vs(), 9u) << "eps 0 never welds";
    c->add_face_packed(a, b, d, 0, 0, 0.001f);
    EXPECT_EQ(c->get_vs(), 9u);
    EXPECT_EQ(c->gett()[3].v[0], 0u) << "the first vertex within eps";
    collector_destroy(c);
    EXPECT_EQ(c, nullptr);
}

TEST(collectors, duplicates_and_adjacency)
{
    collector_normal* c = collector_create();
    const float p[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    c->add_face_packed(p[0], p[1], p[2], 1, 0, 0.001f);
    c->add_face_packed(p[0], p[2], p[3], 1, 0, 0.001f);
    c->add_face_packed(p[2], p[1], p[0], 1, 0, 0.001f);  // the first again, reversed
    c->add_face_packed(p[2], p[1], p[0], 2, 0, 0.001f);  // ... with other data
    // The reversed copy with equal data goes, so winding does not make a face different; the copy
    // with data 2 stays and moves from index 3 to 2.
    c->remove_duplicate_t();
    ASSERT_EQ(c->get_ts(), 3u);

    u32 out[12];
    std::fill(std::begin(out), std::end(out), 0xABCDu);
    // Entry 3 * t + e is the neighbour of triangle t across the edge from corner e to the next
    // one. The count is in entries, 9 for three triangles; the 0xABCD filler behind them reveals a
    // write too far.
    c->calculate_adjacency(out, 9);
    // Triangle 0 (0,1,2) shares every edge with the kept triangle of other
    // data (index 2), the highest number; edge 2-0 with triangle 1 too.
    EXPECT_EQ(out[0], 2u);
    EXPECT_EQ(out[1], 2u);
    EXPECT_EQ(out[2], 2u);
    EXPECT_EQ(out[3], 2u) << "triangle 1's edge 0-2";
    EXPECT_EQ(out[4], 0xFFFFFFFFu) << "a border edge";
    EXPECT_EQ(out[9], 0xABCDu);
    std::fill(std::begin(out), std::end(out), 0xABCDu);
    // A count of 4 ends inside triangle 1: its first edge is written, and the border edge that
    // held 0xFFFFFFFF before keeps the filler.
    c->calculate_adjacency(out, 4);
    EXPECT_EQ(out[3], 2u);
    EXPECT_EQ(out[4], 0xABCDu) << "nothing at or beyond the count";
    collector_destroy(c);
}

TEST(collectors, a_full_normal_collector_refuses_the_face)
{
    collector_normal* c = collector_create();
    // 21845 faces of three unwelded corners make exactly 65535 vertices.
    for (u32 i = 0; i < 21845; ++i) {
        const float a[3] = {float(i), 0, 0}, b[3] = {float(i), 1, 0}, d[3] = {float(i), 0, 1};
        c->add_face(a, b, d, 0, 0);
    }
    ASSERT_EQ(c->get_vs(), 65535u);
    support::log_capture log;
    const float a[3] = {-1, 0, 0}, b[3] = {0, 0, 0}, d[3] = {1, 0, 0};
    // Corners (0,0,0) and (1,0,0) are already stored, so a single new vertex is enough to have the
    // whole face refused, with one error line.
    c->add_face_packed(a, b, d, 0, 0, 0.001f);
    EXPECT_EQ(c->get_ts(), 21845u);
    EXPECT_EQ(error_lines(), 1);
    const float w[3] = {0, 0, 0}, x[3] = {0, 1, 0}, y[3] = {0, 0, 1};
    c->add_face_packed(w, x, y, 0, 0, 0.001f);
    EXPECT_EQ(c->get_ts(), 21846u) << "a face of known corners still fits";
    c->clear();
    EXPECT_EQ(c->get_vs(), 0u);
    collector_destroy(c);
}

TEST(collectors, the_packed_collector_welds_within_its_grid)
{
    const _aabb3 box = {{0, 0, 0, 0}, {32, 16, 32, 0}};
    collector_packed* c = collector_p_create(box, 1000, 100);
    const float base[3] = {5, 5, 5};
    const u32 first = c->pack(base);
    // The two points bracket the weld tolerance: an offset of 0.0005 on each axis still joins,
    // 0.002 on one axis does not.
    const float close[3] = {5.0005f, 5.0005f, 5.0005f}, apart[3] = {5.002f, 5, 5};
    EXPECT_EQ(c->pack(close), first);
    EXPECT_NE(c->pack(apart), first);
    // Just below a cell boundary, then just above it.
    const float below[3] = {7.9996f, 3, 3}, above[3] = {8.0002f, 3, 3};
    const u32 below_index = c->pack(below);
    EXPECT_EQ(c->pack(above), below_index) << "found through the cell above";
    // Outside the box: cell 0 or the last, and found again there.
    const float outside[][3] = {{-50, -50, -50}, {500, 500, 500}, {-1e30f, 1, 1}};
    for (const auto& p : outside) {
        const u32 index = c->pack(p);
        EXPECT_EQ(c->pack(p), index);
    }
    // Not finite: cell 0; such a corner equals nothing, so it never welds.
    const float odd[][3] = {{NAN, 1, 1}, {INFINITY, 1, 1}};
    for (const auto& p : odd)
        EXPECT_NE(c->pack(p), c->pack(p));
    collector_p_destroy(c);
    EXPECT_EQ(c, nullptr);

    const _aabb3 flat = {{0, 0, 0, 0}, {10, 0, 10, 0}};
    // Both counts are 0, yet the collector has to take vertices and faces. The box has no height,
    // so cells cannot tell on from off in y, and the points themselves must be compared.
    c = collector_p_create(flat, 0, 0);
    const float on[3] = {1, 0, 1}, off[3] = {1, 3, 1};
    const u32 i = c->pack(on), j = c->pack(off);
    EXPECT_EQ(c->pack(on), i) << "an axis of size 0: cell 0";
    EXPECT_EQ(c->pack(off), j);
    c->add_face(on, off, base, 1, 2);
    // In this collector add_face_packed takes vertex indices, not points. 0, 1 and 2 are valid
    // because on, off and base have been stored by now.
    c->add_face_packed(0, 1, 2, 1, 2);
    EXPECT_EQ(c->get_ts(), 2u);
    collector_p_destroy(c);
}

TEST(collectors, a_packed_mesh_builds_a_model)
{
    const _aabb3 box = {{0, -1, 0, 0}, {8, 1, 8, 0}};
    collector_packed* c = collector_p_create(box, 200, 200);
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
            const float x = float(i), z = float(j);
            const float a[3] = {x, 0, z}, b[3] = {x, 0, z + 1}, d[3] = {x + 1, 0, z + 1}, e[3] = {x + 1, 0, z};
            c->add_face(a, b, d, u16(i), u16(j));
            c->add_face(a, d, e, u16(i), u16(j));
        }
    }
    // 9 x 9 grid points: corners shared between neighbouring quads are welded, or 128 triangles
    // would bring 384 vertices.
    EXPECT_EQ(c->get_vs(), 81u);
    MODEL* model = trimodel_create();
    model->build(c->getv(), int(c->get_vs()), c->gett(), int(c->get_ts()), nullptr, nullptr);
    // The query below runs after this, so it works only if the model no longer reads the
    // collector's arrays.
    collector_p_destroy(c);
    collider hits;
    hits.ray_flags = collider::ray_nearest;
    ray_query(&hits, model, {6.5f, 3, 2.5f}, {0, -1, 0}, 3.4028235e38f);
    ASSERT_EQ(hits.hits.size(), 1u);
    // Row 6 and column 2 give the data word 6 + 2 * 16384 = 32774, and 32774 >> 14 is 2.
    EXPECT_EQ(hits.hits[0].data >> 14, 2u);
    trimodel_destroy(model);
}

} // namespace
