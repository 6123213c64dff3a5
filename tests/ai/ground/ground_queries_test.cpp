// The graph's queries on a flat floor and on a floor parted by a wall: the
// millimetre conversion both ways, the tolerant resolve of a point (the
// line from the previous position, the height tolerance, the multiplier's
// range), direction checks and their shape use flags, the stop just before
// a wall, and every query on a graph without a mesh.

#include "ai/ground/ground_fixture.h"

#include "animation/skeleton/ground_pos.h"
#include "core/archive/u_archive.h"

namespace ground_tests {
namespace {

using queries = graph_fixture;

// A square of 10 m by 10 m around the origin, lying at the given height.
nav::build_input raised_square(float height)
{
    nav::build_input input;
    nav_map::add_floor(input, -5.0f, -5.0f, 5.0f, 5.0f, height);
    return input;
}

TEST_F(queries, a_position_gives_its_world_point_and_the_ground_normal)
{
    ground::graph& g = load(raised_square(0.25f));
    ground::pos p = at(1.5f, -2.5f, 0.25f);
    ASSERT_TRUE(g.valid(p));
    // Metres become millimetres and the world's z becomes the position's y: 1.5 gives 1500 and
    // -2.5 gives -2500.
    EXPECT_EQ(p.x, 1500);
    EXPECT_EQ(p.y, -2500);
    const _vector point = g.position(p);
    EXPECT_FLOAT_EQ(point.x, 1.5f);
    // A position holds no height, only x, y and a cell, so this value is looked up on the mesh and
    // gets a wider tolerance than the two converted fields.
    EXPECT_NEAR(point.y, 0.25f, 0.06f);
    EXPECT_FLOAT_EQ(point.z, -2.5f);
    EXPECT_EQ(point.w, 0.0f);
    const _vector up = g.normal(p);
    EXPECT_NEAR(up.y, 1.0f, 0.01f) << "the kit's z is world up";
}

TEST_F(queries, the_resolve_follows_the_ground_within_the_height_tolerance)
{
    ground::graph& g = load(nav_map::square_room());
    const ground::pos start = at(0.0f, 0.0f);
    ASSERT_TRUE(start.valid());
    struct step {
        float height;
        bool found;
    };
    // The point above the ground the line from the start reaches: within
    // 0.5 m the line's end is taken; far beyond it the near-point search's
    // vertical range (0.5 m) finds nothing either.
    for (const step& s : {step{0.4f, true}, step{0.9f, false}}) {
        // The call reads p as the start of its line and writes the result back into it, so each
        // step begins from a fresh copy.
        ground::pos p = start;
        EXPECT_EQ(g.position(p, {2.0f, s.height, 1.0f, 1}, 0.5f, nullptr, shape(), 1, {}, -1.0f), s.found)
            << s.height;
        if (s.found) {
            // The world point (2, height, 1) lands on x 2000 and y 1000; the height plays no part
            // in the stored position.
            EXPECT_EQ(p.x, 2000);
            EXPECT_EQ(p.y, 1000);
            EXPECT_TRUE(g.valid(p));
        }
    }
    // The same 0.9 m that failed above. Only the last argument differs: -1 leaves the second
    // tolerance out, 1 allows the extra height.
    ground::pos far = start;
    EXPECT_TRUE(g.position(far, {2.0f, 0.9f, 1.0f, 1}, 0.5f, nullptr, shape(), 1, {}, 1.0f))
        << "a second tolerance of 1 m takes the line's end";
}

TEST_F(queries, the_multiplier_widens_the_search_for_a_point_off_the_mesh)
{
    ground::graph& g = load(nav_map::square_room());
    struct step {
        u32 multiplier;
        bool found;
    };
    // The point and the height tolerance are the same in both steps, so the wider search alone
    // decides whether the floor is reached.
    for (const step& s : {step{1, false}, step{20, true}}) {
        ground::pos p;
        EXPECT_EQ(g.position(p, {8.0f, 0.0f, 0.0f, 1}, 0.5f, nullptr, shape(), s.multiplier, {}, -1.0f), s.found)
            << "3 m off the floor, multiplier " << s.multiplier;
    }
    ground::pos nowhere;
    // 3.0e6 m would be 3,000,000,000 mm, more than the 2,147,483,647 that an s32 field can hold.
    EXPECT_FALSE(g.position(nowhere, {3.0e6f, 0.0f, 0.0f, 1}, 0.5f, nullptr, shape(), 1, {}, -1.0f))
        << "beyond 2,147 km: no millimetre position";
    EXPECT_FALSE(nowhere.valid());
    EXPECT_FALSE(g.position(nowhere, {0.0f, 0.0f, 0.0f, 1}, 0.5f, nullptr, nullptr, 1, {}, -1.0f)) << "no shape";
}

TEST_F(queries, direction_checks_stop_at_the_wall_and_mark_the_shape)
{
    ground::graph& g = load(nav_map::floor_with_wall());
    // The wall stands between west and east; north is on the west side too, so the line to it is
    // free.
    const ground::pos west = at(-2.0f, 0.0f), east = at(2.0f, 0.0f), north = at(-2.0f, -3.0f);
    ASSERT_TRUE(west.valid() && east.valid() && north.valid());
    EXPECT_FALSE(g.check_direction(west, east, g.move_cc, shape(), {}));
    EXPECT_TRUE(g.check_direction(west, north, g.move_cc, shape(), {}));
    // Both flags start at 0. Direction checks set the collision one alone; path_used has to be
    // read here, before the path search further down sets it.
    EXPECT_EQ(g.shapes()[0].collision_used, 1u);
    EXPECT_EQ(g.shapes()[0].path_used, 0u);

    ground::pos to;
    // This overload takes a world point and fills in the position it reaches, cell included.
    EXPECT_TRUE(g.check_direction(west, to, {-2.0f, 0.0f, 2.0f, 1}, g.move_cc, shape(), {}));
    EXPECT_EQ(to.x, -2000);
    EXPECT_EQ(to.y, 2000);
    EXPECT_TRUE(to.valid()) << "the line's end cell";

    ground::pos out;
    // A non-null marker that is never dereferenced: finding nullptr afterwards proves that the
    // call wrote to it.
    uobject* hit = reinterpret_cast<uobject*>(16);
    EXPECT_FALSE(g.try_check_direction(west, {2.0f, 0.0f, 0.0f, 1}, out, g.move_cc, shape(), &hit, 1, {}));
    EXPECT_EQ(hit, nullptr) << "a wall of the mesh";
    EXPECT_TRUE(g.valid(out));
    // The stop has to fall between the start at -2000 and -200, so some way was covered and the
    // wall was not reached.
    EXPECT_LT(out.x, -200) << "on the start's side of the wall";
    EXPECT_GT(out.x, west.x);
    // The stop lies on the line itself; sliding along the wall would change y.
    EXPECT_EQ(out.y, 0);

    EXPECT_TRUE(g.try_check_direction(west, {-2.0f, 0.0f, -3.0f, 1}, out, g.move_cc, shape(), &hit, 1, {}));
    EXPECT_EQ(out.x, -2000);
    EXPECT_EQ(out.y, -3000);

    nav::iPath* path = g.find_shortest_path(shape(), g.pathfind_cc, west, east, {}, {}, {});
    ASSERT_NE(path, nullptr);
    // A straight path has two points, its start and its end, so a third means at least one corner.
    EXPECT_GT(path->size(), 2u) << "round the wall's end";
    path->destroy();
    EXPECT_EQ(g.shapes()[0].path_used, 1u);
}

TEST_F(queries, a_static_obstacle_point_takes_the_region_of_the_nearest_free_point)
{
    ground::graph& g = load(nav_map::square_room());
    const ground::pos p = at(1.0f, 1.0f);
    // A start value that is neither a failure's -1 nor left to chance; the later check for -1
    // shows that a failed call overwrites the region too.
    int region = 7;
    EXPECT_TRUE(g.connected_region(region, p, g.pathfind_cc, shape(), nullptr, 1));
    EXPECT_GE(region, 0);
    EXPECT_FALSE(g.connected_region(region, ground::pos::invalid(), g.pathfind_cc, shape(), nullptr, 1));
    EXPECT_EQ(region, -1);
    EXPECT_TRUE(g.position_unobstructed(p, g.move_cc, shape(), {}));
    EXPECT_EQ(g.unobstructed_position(p, g.move_cc, shape(), {}).valid(), true);
    EXPECT_EQ(g.has_coverpathes(), 0u);
}

TEST_F(queries, a_graph_without_mesh_answers_no_navigation)
{
    // An input without geometry yields a graph whose mesh is null, and the queries below must
    // answer from that state.
    ground::graph& g = load(nav::build_input{});
    ASSERT_EQ(g.mesh, nullptr);
    const ground::pos p{1500, -2500, 3};
    EXPECT_FALSE(g.valid(p));
    int region = 5;
    EXPECT_FALSE(g.connected_region(region, p, nullptr, nullptr, nullptr, 1));
    EXPECT_EQ(region, -1);
    ground::pos in_out = p;
    // Made directly from the kit, as this graph offers no shape slot. It never enters the pool, so
    // the test destroys it itself.
    nav::iShape* octagon = uai::create_shape(kit, 0.3f);
    EXPECT_FALSE(g.position(in_out, {1.5f, 0.0f, -2.5f, 1}, 0.5f, nullptr, octagon, 1, {}, -1.0f));
    octagon->destroy();
    const _vector zero = g.position(p), up = g.normal(p);
    EXPECT_EQ(zero.x + zero.y + zero.z, 0.0f);
    // Without ground to ask, the normal falls back to straight up while the position falls back to
    // the origin.
    EXPECT_EQ(up.y, 1.0f);
    EXPECT_EQ(g.has_coverpathes(), 0u);
    EXPECT_EQ(g.create_os(), nullptr);
    EXPECT_EQ(g.create_cc(1, 1), nullptr);
    EXPECT_EQ(g.avoid_shape(0.5f, 6), nullptr);
    // Nothing to compare: the call just has to return without a mesh.
    g.apply_changes(0);
}

} // namespace
} // namespace ground_tests
