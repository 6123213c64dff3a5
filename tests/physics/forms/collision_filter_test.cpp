// Collision groups and masks: the shader's answers by value, the setters'
// bits, and the world's answers about objects.

#include <gtest/gtest.h>

#include "objects/base/uobject.h"
#include "physics/forms/collision_filter.h"
#include "physics/world/physics_world.h"
#include "support/log_capture.h"

namespace {

using px::filter_attribute::kinematic;
using px::filter_attribute::rigid_dynamic;
using px::filter_attribute::rigid_static;
using px::filter_attribute::trigger;

// Puts the group in bits 0 to 4 and the mask from bit 5 on: word(3, 2) is 3 + 64 = 67. A group
// above 31 would run into the mask bits. The conditional needs its parentheses because it binds
// more loosely than |.
px::filter_data word(u32 group, u32 mask, u32 inclusion = 0, bool swept = false)
{
    return {group | mask << 5 | (swept ? uphysics::filter_swept_bit : 0), inclusion, 0xFFFFFFFF, 0};
}

struct filter_case {
    const char* name;
    u32 attributes0;
    px::filter_data data0;
    u32 attributes1;
    px::filter_data data1;
    // The expected answer, then the pair flags the call must leave behind. Suppressed pairs expect
    // 0 there.
    u16 filter;
    u16 pair_flags;
};

constexpr u16 keep = px::filter_flag::keep;
constexpr u16 suppress = px::filter_flag::suppress;

// Most rows differ from an ordinary contact in one respect. The swept row's 0xE05, for instance,
// is the usual 0x605 plus 0x800. Rows with equal groups and masks but different inclusion words
// show that inclusion alone can decide a pair.
const filter_case filter_cases[] = {
    {"group 1 pair shares inclusion 0", rigid_dynamic, word(1, 0), rigid_dynamic, word(1, 0), keep, 0x605},
    {"group 1 pair with different inclusions", rigid_dynamic, word(1, 0, 7), rigid_dynamic, word(1, 0, 8), suppress, 0},
    {"group 1 pair with equal inclusions", rigid_dynamic, word(1, 0, 7), rigid_dynamic, word(1, 0, 7), keep, 0x605},
    {"group 0 never meets group 0", rigid_static, word(0, 0, 3), rigid_dynamic, word(0, 0, 3), suppress, 0},
    {"an anchor meets nothing, trigger or not", rigid_dynamic | trigger, word(4, 0), rigid_dynamic, word(1, 0),
     suppress, 0},
    {"kinematic masks 1 and 2 report only", rigid_dynamic | kinematic, word(1, 1), rigid_dynamic | kinematic,
     word(3, 2), keep, 0x204},
    {"kinematic masks 0 and 1 are suppressed", rigid_dynamic | kinematic, word(1, 0), rigid_dynamic | kinematic,
     word(3, 1), suppress, 0},
    {"a swept shape asks for swept contacts", rigid_dynamic, word(1, 0, 0, true), rigid_static, word(0, 0), keep,
     0xE05},
    {"a trigger only reports", rigid_static | trigger, word(5, 0), rigid_dynamic, word(1, 0), keep, 0x014},
    {"a particle system is solved without reports", 0x2, word(15, 6), rigid_static, word(0, 0), keep, 0x401},
    {"masks 1 and 1 never meet", rigid_dynamic, word(1, 1), rigid_dynamic, word(1, 1), suppress, 0},
    {"a group past the table is suppressed", rigid_dynamic, word(20, 0), rigid_dynamic, word(1, 0), suppress, 0},
    {"a mask past the table is suppressed", rigid_dynamic, word(1, 9), rigid_dynamic, word(1, 0), suppress, 0},
};

TEST(collision_filter, the_shader_answers_each_pair_by_value)
{
    for (const filter_case& c : filter_cases) {
        // Starts with every bit set, so a suppressed pair passes only if the shader really writes
        // 0.
        u16 flags = 0xFFFF;
        u16 answer = collisions_filter3xx(c.attributes0, c.data0, c.attributes1, c.data1, flags,
                                          uphysics::get_collision_flags(), 324);
        EXPECT_EQ(answer, c.filter) << c.name;
        EXPECT_EQ(flags, c.pair_flags) << c.name;
        // The tables are symmetric, and so is every answer.
        u16 swapped_flags = 0;
        EXPECT_EQ(collisions_filter3xx(c.attributes1, c.data1, c.attributes0, c.data0, swapped_flags,
                                       uphysics::get_collision_flags(), 324),
                  c.filter)
            << c.name;
        EXPECT_EQ(swapped_flags, c.pair_flags) << c.name;
    }
}

// Puts a box and a triangle mesh on one static body, so that a setter run over the body's shapes
// can be seen to treat the two kinds differently.
class shape_setters : public ::testing::Test {
protected:
    shape_setters()
    {
        mtl = sdk.create_material(0.5f, 0.5f, 0);
        body = sdk.create_rigid_static({});
        box = body->create_shape(px::box_geometry{{1, 1, 1}}, mtl);
        vertices[0] = {0, 0, 0}, vertices[1] = {1, 0, 0}, vertices[2] = {0, 0, 1};
        mesh_data = sdk.create_triangle_mesh(vertices, 3, indices, 1);
        mesh = body->create_shape(px::triangle_mesh_geometry{{}, 0, mesh_data}, mtl);
        // Every part has a value of its own: high bits set, mask 3, group 2 and 9 in word1. A
        // setter that touches more than its own bits therefore shows up.
        box->set_simulation_filter_data({0xFFFFF800u | 3 << 5 | 2, 9, 0, 0});
    }
    // The body goes first because its mesh shape uses mesh_data.
    ~shape_setters() override
    {
        body->release();
        mesh_data->release();
    }

    px::physics sdk;
    px::material* mtl;
    px::rigid_static* body;
    px::shape* box;
    px::shape* mesh;
    px::vec3 vertices[3];
    // Initialised here, so the indices are ready when the constructor body builds the mesh from
    // them.
    u32 indices[3] = {0, 1, 2};
    px::triangle_mesh* mesh_data;
};

TEST_F(shape_setters, a_group_on_a_body_keeps_its_mesh_in_group_0_and_every_other_bit)
{
    // Only the low five bits of the box change, from 2 to 7, while the mask stays 3. The call also
    // sets word2 to all ones and copies the result to the query data.
    foreach_s<set_shape_cl_group>(*body, 7);
    px::filter_data d = box->simulation_filter_data();
    EXPECT_EQ(d.word0, 0xFFFFF800u | 3 << 5 | 7);
    EXPECT_EQ(d.word1, 9u);
    EXPECT_EQ(d.word2, 0xFFFFFFFFu);
    EXPECT_EQ(box->query_filter_data(), d);
    // A mesh is kept in group 0 whatever group is asked for, but its word2 is still filled.
    EXPECT_EQ(uphysics::filter_group(mesh->simulation_filter_data()), 0u);
    EXPECT_EQ(mesh->query_filter_data().word2, 0xFFFFFFFFu);
}

TEST_F(shape_setters, a_mask_replaces_bits_5_to_9_only)
{
    // Mask 3 (96 in the word) becomes 6 (192), and group 2 below it is kept, in the query data
    // too.
    foreach_s<set_shape_cl_mask>(*body, 6);
    EXPECT_EQ(box->simulation_filter_data().word0, 0xFFFFF800u | 6 << 5 | 2);
    EXPECT_EQ(box->query_filter_data().word0, 0xFFFFF800u | 6 << 5 | 2);
}

TEST_F(shape_setters, a_group_past_the_table_is_stored_with_one_line_and_meets_nothing)
{
    support::log_capture log;
    // The value is logged but still stored. Refusal comes later, when the shader finds the group
    // past its table and suppresses the pair.
    foreach_s<set_shape_cl_group>(*body, 18);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.has_error("!G"));
    px::filter_data d = box->simulation_filter_data();
    u16 flags = 0;
    EXPECT_EQ(collisions_filter3xx(rigid_dynamic, d, rigid_dynamic, word(1, 0), flags,
                                   uphysics::get_collision_flags(), 324),
              suppress);
}

TEST(collision_filter, objects_answer_through_their_own_group)
{
    cphysics_world world;
    // Nothing there counts as static geometry: column 0.
    EXPECT_TRUE(world.objects_is_collidable(1, {}));
    EXPECT_FALSE(world.objects_is_collidable(0, {}));
    // A plain object counts as group 4, which meets nothing.
    gtl::intrusive_ptr<uobject> plain = new uobject;
    // Tries the whole table, so the answer for a plain object does not depend on which group asks.
    for (u32 group = 0; group < uphysics::group_count; ++group)
        EXPECT_FALSE(world.objects_is_collidable(group, gtl::weak_ptr<uobject>(plain.get())));
    // Groups past the table answer false even with no object given, where group 1 answers true.
    EXPECT_FALSE(world.objects_is_collidable(18, {}));
    EXPECT_FALSE(world.objects_is_collidable(0xFFFF, {}));
    EXPECT_EQ(world.ragdoll_clg(plain.get()), uphysics::clg_ragdoll);
    // A null object gets the same ragdoll group as a plain one, so callers need not check first.
    EXPECT_EQ(world.ragdoll_clg(nullptr), uphysics::clg_ragdoll);
}

} // namespace
