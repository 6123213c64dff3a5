// The pathfinding kit on small meshes Recast builds from floor triangles: a
// 10 m square room and two rooms joined by an off-mesh connection. Shapes
// keep their radius from the walls, obstacles block or cost, filters,
// budgets and connection costs steer the search, heights follow floors
// and ramps, and a mesh block that is short, of another version or holds
// a broken tile loads as no mesh.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "ai/nav/nav_build.h"
#include "ai/nav/nav_kit.h"
#include "ai/nav_map_writer.h"

namespace nav_kit_cases {

using namespace nav;

// Loads small meshes through the pathfinding kit and checks its positions, collisions, paths,
// heights and error reports. The fixture starts the kit with an allocator that counts live blocks
// and a handler that keeps each reported line, then writes a mesh into memory and reads it back
// through a stream with the data for two shapes. Tests reach obstacles through a chain: an agent
// goes into a set, the set into a context, and the context into the query. What the helpers create
// is listed in the fixture and destroyed before the kit shuts down, after which the block count
// must be 0. Coordinates are in millimetres, with z up.
struct counting_allocator final : pe_allocator {
    // One function allocates, resizes and frees. Size 0 is handled first, because what realloc
    // does with it is left to the implementation; a null pointer adds a live block, and a resize
    // leaves the count as it was.
    void* redistr(void* pointer, size_t size, size_t) override
    {
        if (size == 0) {
            if (pointer)
                --live;
            std::free(pointer);
            return nullptr;
        }
        if (!pointer)
            ++live;
        return std::realloc(pointer, size);
    }
    // The count is signed, so a block freed twice would show as a negative number instead of a
    // huge one.
    long live = 0;
};

struct recording_errors final : pe_error_handler {
    int handle(const char* type, const char* description, const char* const*) override
    {
        // Each report becomes one entry, so tests can count errors by the length of the list.
        lines.push_back(std::string(type) + ": " + description);
        return 0;
    }
    std::vector<std::string> lines;
};

class nav_kit : public ::testing::Test {
protected:
    // The kit gets pointers to two fixture members, which therefore have to outlive it; TearDown
    // shuts it down while both still exist.
    void SetUp() override { kit = getIPathEngine(&errors, &allocator); }
    // The order follows what uses what: paths first, agents before the sets that hold them, sets
    // before contexts, and the meshes last, since agents, sets and contexts were made from them.
    void TearDown() override
    {
        for (iPath* p : paths)
            p->destroy();
        for (iAgent* a : agents)
            a->destroy();
        for (iObstacleSet* s : sets)
            s->destroy();
        for (iCollisionContext* c : contexts)
            c->destroy();
        for (iShape* s : shapes)
            s->destroy();
        for (iMesh* m : meshes)
            m->destroy();
        shutDownPathEngine();
        // The count is read after the shutdown, when the kit's own blocks must be gone too. The
        // fixture's vectors use the standard allocator and do not enter into it.
        EXPECT_EQ(allocator.live, 0) << "the kit left blocks of its allocator";
    }

    iMesh* load(const build_input& input)
    {
        std::vector<u8> bytes = nav_map::mesh_block(input);
        // Four preprocess blocks follow the mesh block, one for each of the four loads below:
        // collision and pathfinding for the small shape, then for the large one.
        nav::write_preprocess_block(bytes);
        nav::write_preprocess_block(bytes);
        nav::write_preprocess_block(bytes);
        nav::write_preprocess_block(bytes);
        stream in{bytes.data(), bytes.size(), 0};
        iMesh* mesh = kit->loadMeshFromStream(in);
        if (!mesh)
            return nullptr;
        // The mesh is listed before the preprocess loads, so TearDown destroys it even if one of
        // those checks fails.
        meshes.push_back(mesh);
        small = octagon(100);
        large = octagon(400);
        EXPECT_TRUE(mesh->loadCollisionPreprocessFor(small, in));
        EXPECT_TRUE(mesh->loadPathfindPreprocessFor(small, in));
        EXPECT_TRUE(mesh->loadCollisionPreprocessFor(large, in));
        EXPECT_TRUE(mesh->loadPathfindPreprocessFor(large, in));
        // Nothing may be left over: together the mesh and the four loads must read exactly the
        // bytes that were written.
        EXPECT_EQ(in.left(), 0u);
        return mesh;
    }

    iShape* octagon(s32 r)
    {
        // The diagonal corners lie at r times the cosine of 45 degrees, cut to whole millimetres:
        // 70 for the 100 mm shape and 282 for the 400 mm one.
        const s32 d = s32(float(r) * 0.70710677f);
        // These are eight x, y pairs running clockwise seen with y up, the same winding as the
        // corners of the fixed obstacles below.
        const s32 coords[] = {r, 0, d, -d, 0, -r, -d, -d, -r, 0, -d, d, 0, r, d, d};
        iShape* s = kit->newShape(8, coords);
        shapes.push_back(s);
        return s;
    }

    // A point with no mesh near it comes back with cell -1, so tests check the cell before they
    // rely on the position.
    cPosition at(iMesh* mesh, s32 x, s32 y) { return mesh->positionNear3DPoint(x, y, 0, 200, 1000); }

    // A null path is passed on without being listed, so a test can assert on the result directly
    // and TearDown never meets a null.
    iPath* keep(iPath* p)
    {
        if (p)
            paths.push_back(p);
        return p;
    }

    // A long thin fixed obstacle across the room along z = 0 from x = -5 m
    // to x = 3 m, in a set of its own inside a new context.
    iCollisionContext* barrier(iMesh* mesh)
    {
        // The room ends at x = 5000, which leaves a gap of 2 m between the barrier's east end and
        // the wall.
        const s32 corners[] = {-5000, -100, -5000, 100, 3000, 100, 3000, -100};
        return obstacle_context(mesh, corners);
    }

    // A fixed obstacle of the four corners about the origin, in a set of its
    // own inside a new context.
    iCollisionContext* obstacle_context(iMesh* mesh, const s32 (&corners)[8])
    {
        // The corners are relative to the position given here; as that is the origin, they read as
        // mesh coordinates too.
        iAgent* obstacle = mesh->placeLargeStaticObstacle(corners, at(mesh, 0, 0));
        agents.push_back(obstacle);
        iObstacleSet* set = mesh->newObstacleSet();
        sets.push_back(set);
        set->addAgent(obstacle, 0);
        iCollisionContext* context = mesh->newContext();
        contexts.push_back(context);
        // A query sees the obstacle when it is given this context; with a null context the same
        // query meets the walls alone.
        context->addObstacleSet(set);
        return context;
    }

    counting_allocator allocator;
    recording_errors errors;
    iPathEngine* kit = nullptr;
    iShape* small = nullptr;
    iShape* large = nullptr;
    std::vector<iMesh*> meshes;
    std::vector<iShape*> shapes;
    std::vector<iAgent*> agents;
    std::vector<iObstacleSet*> sets;
    std::vector<iCollisionContext*> contexts;
    std::vector<iPath*> paths;
};

TEST_F(nav_kit, square_room_positions_and_shapes_keep_their_radius_from_the_walls)
{
    iMesh* mesh = load(nav_map::square_room());
    ASSERT_NE(mesh, nullptr);
    const cPosition centre = at(mesh, 0, 0);
    ASSERT_GE(centre.cell, 0);
    EXPECT_TRUE(mesh->positionIsValid(centre));
    EXPECT_NEAR(mesh->heightAtPositionF(centre), 0.0f, 60.0f);
    float nx, ny, nz;
    mesh->getNormalF(centre, nx, ny, nz);
    EXPECT_NEAR(nz, 1.0f, 0.01f);
    EXPECT_EQ(at(mesh, 9000, 0).cell, -1) << "4 m past the wall is off the mesh";

    // This point is 250 mm from the wall at 5000: enough for the 100 mm shape, too near for the
    // 400 mm one, which has to move about 150 mm inward.
    const cPosition near_wall = at(mesh, 4750, 0);
    ASSERT_GE(near_wall.cell, 0);
    EXPECT_FALSE(mesh->testPointCollision(small, nullptr, centre));
    EXPECT_FALSE(mesh->testPointCollision(small, nullptr, near_wall));
    EXPECT_TRUE(mesh->testPointCollision(large, nullptr, near_wall));
    const cPosition moved = mesh->findClosestUnobstructedPosition(large, nullptr, near_wall, 2000);
    ASSERT_GE(moved.cell, 0);
    EXPECT_FALSE(mesh->testPointCollision(large, nullptr, moved));
    EXPECT_LE(std::hypot(double(moved.x - near_wall.x), double(moved.y - near_wall.y)), 1000.0);

    EXPECT_FALSE(mesh->testLineCollision(small, nullptr, at(mesh, -3000, 0), at(mesh, 3000, 0)));
    // The line runs along the north wall at the same 250 mm, so the large shape touches the wall
    // although both ends lie on the mesh.
    EXPECT_TRUE(mesh->testLineCollision(large, nullptr, at(mesh, -3000, 4750), at(mesh, 3000, 4750)));
    EXPECT_EQ(mesh->getConnectedRegionFor(large, centre), mesh->getConnectedRegionFor(large, at(mesh, 3000, 3000)));
    EXPECT_GE(mesh->getConnectedRegionFor(large, centre), 0);
    EXPECT_EQ(mesh->getNumberOfOffMeshConnections(), 0u);
}

TEST_F(nav_kit, obstacles_block_cost_or_let_through_as_filters_and_budgets_say)
{
    iMesh* mesh = load(nav_map::square_room());
    ASSERT_NE(mesh, nullptr);
    iCollisionContext* context = barrier(mesh);
    const cPosition from = at(mesh, 0, -3000), to = at(mesh, 0, 3000);

    iPath* straight = keep(mesh->findShortestPathEx(small, nullptr, from, to));
    ASSERT_NE(straight, nullptr);
    // Two positions are just the start and the goal, so the path has no bend.
    EXPECT_EQ(straight->size(), 2u);

    iPath* around = keep(mesh->findShortestPathEx(small, context, from, to));
    ASSERT_NE(around, nullptr);
    bool passes_east = false;
    // The barrier ends at x = 3000, so a way round it needs a corner beyond that.
    for (u32 i = 0; i < around->size(); ++i)
        passes_east |= around->getPositionArray()[i].x > 3000;
    EXPECT_TRUE(passes_east) << "the path goes round the barrier's open end";
    EXPECT_EQ(around->getPositionArray()[around->size() - 1].x, to.x);

    EXPECT_TRUE(mesh->testLineCollision(small, context, from, to));
    collision_line line;
    iAgent* hit = nullptr;
    EXPECT_TRUE(mesh->firstCollisionEx(small, context, from, to.x, to.y, line, hit));
    EXPECT_EQ(hit, agents[0]);

    // Static members of a local struct serve as plain function pointers, which is the form in
    // which the kit takes its filters.
    struct filters {
        static int none(iAgent*, void*) { return 0; }
        static bool stop(u32) { return false; }
    };
    iPath* filtered = keep(mesh->findShortestPathEx(small, context, from, to, {}, {}, &filters::none));
    ASSERT_NE(filtered, nullptr);
    EXPECT_EQ(filtered->size(), 2u) << "a filter that lets every agent through";
    // A callback that answers false ends the search, and the result is null instead of a partial
    // path.
    EXPECT_EQ(mesh->findShortestPathEx(small, context, from, to, &filters::stop), nullptr);

    // This comes last because it lets paths through the barrier. Crossing 0.2 m at 0.5 per metre
    // adds about 0.1 m to the straight 6 m, while the way round by x = 3000 is about 8.5 m.
    agents[0]->setTraverseCost(0.5f);
    iPath* costly = keep(mesh->findShortestPathEx(small, context, from, to));
    ASSERT_NE(costly, nullptr);
    EXPECT_EQ(costly->size(), 2u) << "half a metre per metre is cheaper than the way round";
}

TEST_F(nav_kit, a_path_goes_round_a_long_box_across_its_way_clear_of_its_long_sides)
{
    // A crate 1 m by 3 m across the diagonal from the start to the goal:
    // the way round passes its long side, where corners pushed out only
    // along their direction from the box's centre stand too near to it.
    iMesh* mesh = load(nav_map::square_room());
    ASSERT_NE(mesh, nullptr);
    iCollisionContext* context = obstacle_context(mesh, {-1750, -1500, -1750, 1500, -750, 1500, -750, -1500});
    const cPosition from = at(mesh, -3500, -2000), to = at(mesh, 1000, 2000);
    // The straight line enters the crate at y of about -444 and leaves at about 444, through the
    // middle of its long sides, so an empty result below could not come from a missed obstacle.
    ASSERT_TRUE(mesh->testLineCollision(large, context, from, to)) << "the crate stands across the straight way";

    iPath* around = keep(mesh->findShortestPathEx(large, context, from, to));
    ASSERT_NE(around, nullptr);
    const cPosition* p = around->getPositionArray();
    EXPECT_EQ(p[around->size() - 1].x, to.x);
    EXPECT_EQ(p[around->size() - 1].y, to.y);
    // Each leg is tested with the same large shape the path was found for; a corner too near the
    // crate would make one of its legs collide.
    for (u32 i = 0; i + 1 < around->size(); ++i)
        EXPECT_FALSE(mesh->testLineCollision(large, context, p[i], p[i + 1])) << "step " << i << " clears the crate";
}

TEST_F(nav_kit, two_rooms_join_through_their_connection_only)
{
    iMesh* mesh = load(nav_map::two_rooms());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getNumberOfOffMeshConnections(), 1u);
    const cPosition west = at(mesh, -3000, 1000), east = at(mesh, 5000, -1000);
    ASSERT_GE(west.cell, 0);
    ASSERT_GE(east.cell, 0);
    // Regions do not count the off-mesh connection: the rooms are separate regions although a path
    // can join them.
    EXPECT_NE(mesh->getConnectedRegionFor(small, west), mesh->getConnectedRegionFor(small, east));

    iPath* path = keep(mesh->findShortestPathEx(small, nullptr, west, east));
    ASSERT_NE(path, nullptr);
    bool takes_link = false;
    // Entry i belongs to the leg from position i to i + 1, so the last position has none to look
    // at; 0 is the index of the mesh's one connection.
    for (u32 i = 0; i + 1 < path->size(); ++i)
        takes_link |= path->getConnectionIndexArray()[i] == 0;
    EXPECT_TRUE(takes_link);

    struct costs {
        // A negative cost closes a connection, and with the single link closed there is no path
        // between the rooms.
        static s32 closed(u32) { return -1; }
    };
    EXPECT_EQ(mesh->findShortestPathEx(small, nullptr, west, east, {}, &costs::closed), nullptr);

    iPath* away = keep(mesh->findPathAwayEx(small, nullptr, west, west, 2500));
    ASSERT_NE(away, nullptr);
    const cPosition end = away->getPositionArray()[away->size() - 1];
    // The path is asked to get 2500 mm away from its own start; the check allows it to end 100 mm
    // short.
    EXPECT_GE(std::hypot(double(end.x - west.x), double(end.y - west.y)), 2400.0);
}

TEST_F(nav_kit, obstacle_sets_move_and_changes_are_refused_while_the_mesh_is_closed)
{
    iMesh* mesh = load(nav_map::square_room());
    ASSERT_NE(mesh, nullptr);
    iAgent* agent = mesh->placeAgent(small, at(mesh, 0, 0));
    agents.push_back(agent);
    iObstacleSet* set = mesh->newObstacleSet();
    sets.push_back(set);
    set->addAgent(agent, 0);
    // The second add of the same agent must change nothing, or the one removal at the end would
    // not empty the set.
    set->addAgent(agent, 0);
    EXPECT_EQ(set->getNumberOfAgents(), 1u);
    EXPECT_TRUE(set->includes(agent));
    EXPECT_TRUE(set->moveTo(1000, 0));
    EXPECT_EQ(agent->getPosition().x, 1000);
    EXPECT_FALSE(set->moveTo(9000, 0)) << "off the mesh: nothing moves";
    EXPECT_EQ(agent->getPosition().x, 1000);

    mesh->changes_allowed(false);
    // Earlier lines are dropped so that the counts below refer to the closed mesh alone.
    errors.lines.clear();
    agent->updateCollisionPreprocess();
    EXPECT_EQ(errors.lines.size(), 1u);
    // The unsafe variant goes ahead without a report on the closed mesh, so the count stays at the
    // 1 left by the refused call.
    agent->updateCollisionPreprocess_Unsafe();
    EXPECT_EQ(errors.lines.size(), 1u);
    set->removeAgent(agent);
    EXPECT_EQ(set->getNumberOfAgents(), 0u);
}

// Level cells take their height from a table made with the mesh, sloping
// ones from their detail triangles: the floors keep their heights and the
// ramp between them rises with x.
TEST_F(nav_kit, heights_follow_the_floors_and_the_ramp_between_them)
{
    iMesh* mesh = load(nav_map::ramp_room());
    ASSERT_NE(mesh, nullptr);
    // Recast lays the whole mesh a little above the triangles it was built
    // from; the far corner of the lower floor gives that offset.
    const float offset = mesh->heightAtPositionF(mesh->positionNear3DPoint(-5500, -2500, 0, 200, 1000));
    int found = 0;
    for (s32 x = -5500; x <= 9500; x += 250)
        for (s32 y = -2500; y <= 2500; y += 625) {
            // Recast rounds the bends where the ramp meets the floors.
            if (std::abs(x) < 1000 || std::abs(x - 6000) < 1000)
                continue;
            // The ramp climbs 1 in 4 from x = 0 to 6000, so x = 2000 lies at 500 and the upper
            // floor at 1500. The value also serves as the z from which the position is looked up.
            const s32 ground = x <= 0 ? 0 : x >= 6000 ? 1500 : x / 4;
            const cPosition p = mesh->positionNear3DPoint(x, y, ground, 200, 1000);
            ASSERT_GE(p.cell, 0) << x << ", " << y;
            EXPECT_NEAR(mesh->heightAtPositionF(p) - offset, float(ground), 60.0f) << x << ", " << y;
            ++found;
        }
    // The x range has 61 steps, of which 7 are skipped at each bend, leaving 47; y has 9.
    EXPECT_EQ(found, 47 * 9);
}

TEST_F(nav_kit, damaged_mesh_blocks_load_as_no_mesh_with_one_line)
{
    const std::vector<u8> good = nav_map::mesh_block(nav_map::square_room());
    // The patches below write as far as byte 33, so the block has to be longer than that.
    ASSERT_GT(good.size(), 100u);
    struct damage {
        const char* name;
        void (*apply)(std::vector<u8>&);
    };
    // The offsets depend on the block's layout: a length ending at byte 3, the version at byte 4
    // and the first tile from byte 8. If the writer's layout changes, they must change with it.
    // The count patch puts 0x70FF, or 28927, in the two low bytes.
    const damage cases[] = {
        {"cut short", [](std::vector<u8>& b) { b.resize(b.size() / 2); }},
        {"another version", [](std::vector<u8>& b) { b[4] = 7; }},
        {"length past the data", [](std::vector<u8>& b) { b[3] = 0x7F; }},
        {"tile polygon count past its table", [](std::vector<u8>& b) { b[8 + 24] = 0xFF, b[8 + 25] = 0x70; }},
        {"tile magic", [](std::vector<u8>& b) { b[8] ^= 1; }},
    };
    for (const damage& c : cases) {
        // Each case damages a fresh copy, so one fault cannot hide behind another.
        std::vector<u8> bytes = good;
        c.apply(bytes);
        errors.lines.clear();
        stream in{bytes.data(), bytes.size(), 0};
        EXPECT_EQ(kit->loadMeshFromStream(in), nullptr) << c.name;
        EXPECT_EQ(errors.lines.size(), 1u) << c.name;
        // Even with a false length or count, the reader must not move its position past the end of
        // the data.
        EXPECT_LE(in.at, in.size) << c.name;
    }
}

} // namespace nav_kit_cases
