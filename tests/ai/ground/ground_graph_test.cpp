// The navigation graph from its three files: a two-room mesh with three
// shape slots, a crate and a connection; shapes shared through the pool by
// a second graph; each file's counts checked against its data (a file that
// fails loses its own content, with one line naming it), obstacle ids past
// the names reading as none, and the writers' byte-swapped copies.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstring>
#include <memory>
#include <vector>

#include "ai/ground/ground_graph.h"
#include "ai/ground/shape_pool.h"
#include "ai/nav/nav_kit.h"
#include "ai/nav_map_writer.h"
#include "support/log_capture.h"

namespace ground_graph_cases {

// Slots 0 and 2 ask for the same 0.3 radius and slot 1 for 0.5, so three slots need just two
// pooled shapes; the counts of 2 and 1 tested below follow from this. A slot past the table falls
// back to 0.3.
float slot_radius(u32 slot)
{
    static const float radii[] = {0.3f, 0.5f, 0.3f};
    return slot < 3 ? radii[slot] : 0.3f;
}

// Overwrites four bytes in place, in the host's byte order. The caller must keep at + 4 within the
// buffer; memcpy lets the offset be unaligned.
void put_u32(std::vector<u8>& bytes, size_t at, u32 value)
{
    std::memcpy(&bytes[at], &value, sizeof value);
}

// Keeps the three files as plain byte buffers, so a test can edit, empty or shorten them before
// load() turns them into a graph. The members are public because the damage table's lambdas reach
// them through a ground_graph&, which protected access would not allow from a derived test class.
class ground_graph : public ::testing::Test {
public:
    void SetUp() override
    {
        kit = nav::getIPathEngine(&errors, &allocator);
        mesh = nav_map::mesh_file(nav_map::two_rooms(), 3, 3);
        // The crate's last argument is its id, an index into the names given beside it: 0 is the
        // only one that a list of one name can answer.
        obstacles = nav_map::obstacles_file({nav_map::box_obstacle("crate", -2.0f, 0.0f, 0.5f, 0.5f, 0)},
                                            {nav_map::obstacle_name("crate")});
        connections = nav_map::connections_file({{0, 0, 0, 1, -1, -1}});
    }
    void TearDown() override
    {
        // The pooled shapes are kit objects, so the pool lets go of them while the kit still runs.
        // The graphs are locals of the tests and are gone by now.
        pool.clear();
        nav::shutDownPathEngine();
    }

    // Passes pointers into the fixture's buffers; an emptied buffer goes in with size 0 and stands
    // for an absent file. Repeated calls share one kit and one pool, which is how two graphs come
    // to share shapes.
    std::unique_ptr<ground::graph> load()
    {
        ground::graph_inputs in;
        in.mesh = {mesh.data(), mesh.size(), "nav_map.bin"};
        in.obstacles = {obstacles.data(), obstacles.size(), "nav_map.obstacles.pc"};
        in.connections = {connections.data(), connections.size(), "nav_map.connections.pc"};
        in.kit = kit;
        in.pool = &pool;
        in.shape_radius = slot_radius;
        return std::make_unique<ground::graph>(in);
    }

    nav_map::heap_allocator allocator;
    nav_map::quiet_errors errors;
    nav::iPathEngine* kit = nullptr;
    uai::shape_pool pool;
    std::vector<u8> mesh, obstacles, connections;
    support::log_capture log;
};

TEST_F(ground_graph, the_three_files_load_and_a_second_graph_shares_the_shapes)
{
    ASSERT_FALSE(mesh.empty());
    std::unique_ptr<ground::graph> g = load();
    ASSERT_NE(g->mesh, nullptr);
    ASSERT_EQ(g->shapes().size(), 3u);
    EXPECT_EQ(g->shapes()[0].shape, g->shapes()[2].shape) << "one pooled octagon per radius";
    // The count is per slot, not per graph: slots 0 and 2 of this one graph both hold the 0.3
    // octagon.
    EXPECT_EQ(pool.count_of(g->shapes()[0].shape), 2u);
    EXPECT_EQ(pool.count_of(g->shapes()[1].shape), 1u);
    ASSERT_NE(g->static_os, nullptr);
    EXPECT_EQ(g->static_os->getNumberOfAgents(), 1u);
    EXPECT_EQ(g->connections().size(), 1u);
    EXPECT_EQ(g->obstacle_id("crate"), 0);
    // 255 means no such obstacle; 0 could not, being the crate's own id.
    EXPECT_EQ(g->obstacle_id("barrel"), 255);
    EXPECT_TRUE(g->obstacle_valid(0));
    EXPECT_FALSE(g->obstacle_valid(1));
    for (nav::iObstacleSet* set : {g->thing_path_os, g->thing_move_os, g->avoid_os, g->npc_os})
        EXPECT_NE(set, nullptr);
    EXPECT_FALSE(g->mesh->changes_allowed());

    std::unique_ptr<ground::graph> second = load();
    // The second graph's slot 1 takes the same 0.5 shape, so its count goes from 1 to 2 instead of
    // a new shape being made.
    EXPECT_EQ(pool.count_of(g->shapes()[1].shape), 2u);
    second.reset();
    g.reset();
    EXPECT_EQ(pool.size(), 0u) << "the last graph's shapes are destroyed with it";
    EXPECT_TRUE(log.copy().empty());
}

TEST_F(ground_graph, the_demo_hall_holds_its_shapes_crate_and_door)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "ground_graph_demo_hall";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(nav_map::write_demo_nav_map(folder));
    // A file that cannot be opened reads as an empty vector, which then shows up as a missing mesh
    // or missing content in the checks below.
    auto read = [&](const char* name) {
        std::ifstream in(folder / name, std::ios::binary);
        return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
    };
    mesh = read("nav_map.bin");
    obstacles = read("nav_map.obstacles.pc");
    connections = read("nav_map.connections.pc");
    // The bytes are in memory by now, so the folder goes before a failed ASSERT further down can
    // end the test and leave it behind.
    std::filesystem::remove_all(folder);
    std::unique_ptr<ground::graph> g = load();
    ASSERT_NE(g->mesh, nullptr);
    EXPECT_EQ(g->shapes().size(), nav_map::demo_shape_slots);
    ASSERT_NE(g->static_os, nullptr);
    EXPECT_EQ(g->static_os->getNumberOfAgents(), 1u);
    EXPECT_EQ(g->connections().size(), 1u);
    EXPECT_EQ(g->mesh->getNumberOfOffMeshConnections(), 1u);
    // The kit counts in whole millimetres, so 26000 is 26 m along x, in the other room. A negative
    // cell means that no point of the mesh was found.
    const nav::cPosition hall = g->mesh->positionNear3DPoint(0, 0, 0, 200, 1000);
    const nav::cPosition side = g->mesh->positionNear3DPoint(26000, 0, 0, 200, 1000);
    ASSERT_GE(hall.cell, 0);
    ASSERT_GE(side.cell, 0);
    nav::iPath* path = g->mesh->findShortestPathEx(g->shapes()[0].shape, nullptr, hall, side);
    ASSERT_NE(path, nullptr) << "the door's connection joins the rooms";
    // The path belongs to the caller and has to be given back to the kit by hand.
    path->destroy();
}

TEST_F(ground_graph, a_mesh_file_alone_or_with_another_tag)
{
    obstacles.clear();
    connections.clear();
    std::unique_ptr<ground::graph> alone = load();
    EXPECT_NE(alone->mesh, nullptr);
    EXPECT_EQ(alone->static_os, nullptr);
    EXPECT_TRUE(alone->connections().empty());
    alone.reset();

    connections = nav_map::connections_file({{0, 0, 0, 1, -1, -1}});
    // The file's first word is its tag. One more than the right value makes the loader pass over
    // the file quietly, unlike a file with the right tag and damaged content, which is logged.
    put_u32(mesh, 0, nav_map::mesh_file_tag() + 1);
    std::unique_ptr<ground::graph> untagged = load();
    EXPECT_EQ(untagged->mesh, nullptr);
    EXPECT_TRUE(untagged->connections().empty()) << "connections load only with a mesh";
    EXPECT_TRUE(log.copy().empty()) << "another tag is not an error";
}

TEST_F(ground_graph, obstacles_of_version_four_or_ids_past_the_names)
{
    // The first word is the version. The graph records the 4 it read but takes neither obstacles
    // nor names from the file, so even "crate" has no id.
    put_u32(obstacles, 0, 4);
    std::unique_ptr<ground::graph> old = load();
    EXPECT_EQ(old->obstacles_file_version, 4u);
    EXPECT_TRUE(old->static_obstacles.empty());
    EXPECT_TRUE(old->names().empty());
    EXPECT_EQ(old->obstacle_id("crate"), 255);
    old.reset();

    // Id 7 with a single name: the obstacle itself is kept and only its id is replaced by 255.
    obstacles = nav_map::obstacles_file({nav_map::box_obstacle("crate", -2.0f, 0.0f, 0.5f, 0.5f, 7)},
                                        {nav_map::obstacle_name("crate")});
    std::unique_ptr<ground::graph> g = load();
    ASSERT_EQ(g->static_obstacles.size(), 1u);
    EXPECT_EQ(g->static_obstacles[0].obstacle_ids[0], 255);
}

TEST_F(ground_graph, counts_past_the_data_lose_that_file_only_with_one_line)
{
    struct damage {
        const char* name;
        const char* file;
        void (*apply)(ground_graph&);
        bool mesh_stays;
    };
    // In the obstacles file a version and a count take 8 bytes and the one obstacle 56, so the
    // name count stands at byte 64. The lambdas capture nothing, which lets them convert to plain
    // function pointers.
    const damage cases[] = {
        {"obstacle count", "nav_map.obstacles.pc", [](ground_graph& t) { put_u32(t.obstacles, 4, 1000); }, true},
        {"name count", "nav_map.obstacles.pc",
         [](ground_graph& t) { put_u32(t.obstacles, 8 + 56, 70000); }, true},
        {"connection count", "nav_map.connections.pc", [](ground_graph& t) { put_u32(t.connections, 4, 70000); },
         true},
        {"truncated kit block", "nav_map.bin", [](ground_graph& t) { t.mesh.resize(t.mesh.size() / 2); }, false},
        {"shape slot count", "nav_map.bin",
         [](ground_graph& t) {
             u32 length = 0;
             // The slot count lies behind the kit block, so its place moves with the block's
             // length, read from byte 8: a block of 100 bytes would put it at 116.
             std::memcpy(&length, &t.mesh[8], 4);
             put_u32(t.mesh, 16 + length, 70000);
         },
         false},
    };
    for (const damage& c : cases) {
        // Builds the three buffers afresh, so that a row's damage does not carry over into the
        // next.
        SetUp();
        c.apply(*this);
        log.clear();
        std::unique_ptr<ground::graph> g = load();
        // One line in total, and the next check finds the file's name once, so that line is the
        // one naming it.
        EXPECT_EQ(log.count("! navigation: "), 1) << c.name;
        EXPECT_EQ(log.count(c.file), 1) << c.name;
        EXPECT_EQ(g->mesh != nullptr, c.mesh_stays) << c.name;
        if (c.mesh_stays) {
            EXPECT_EQ(g->shapes().size(), 3u) << c.name;
        }
        g.reset();
        // A graph that failed part way must also have given back the shapes it took.
        EXPECT_EQ(pool.size(), 0u) << c.name;
    }
}

TEST_F(ground_graph, writers_swap_the_records_of_their_second_and_third_copies)
{
    struct sink final : ground::byte_sink {
        void write(const void* data, size_t size) override
        {
            out.insert(out.end(), static_cast<const u8*>(data), static_cast<const u8*>(data) + size);
        }
        std::vector<u8> out;
    } sinks[3];
    ground::byte_sink* writers[3] = {&sinks[0], &sinks[1], &sinks[2]};
    // 0x01020304 has four different bytes, so a missed or partial swap shows; 0 and -1 read the
    // same in both orders.
    const uai::connection records[2] = {{1, 2, 3, 4, 5, 6}, {0x01020304, 0, 0, 0, -1, 0}};
    ground::construct_connections(records, 2, writers);
    // A header of version and count, 8 bytes, then two records of six 4-byte fields.
    for (const sink& s : sinks)
        ASSERT_EQ(s.out.size(), 8u + 48u);
    EXPECT_EQ(sinks[1].out, sinks[2].out);
    EXPECT_EQ(std::memcmp(sinks[0].out.data(), sinks[1].out.data(), 8), 0) << "version and count unswapped";
    // Compares field by field with the bytes mirrored: bytes 8, 9, 10, 11 of the first copy
    // against 11, 10, 9, 8 of the second.
    for (size_t i = 8; i < 56; i += 4)
        for (size_t b = 0; b < 4; ++b)
            EXPECT_EQ(sinks[0].out[i + b], sinks[1].out[i + 3 - b]);

    // The sinks append, so the first is emptied before it is measured again.
    sinks[0].out.clear();
    std::vector<uai::connection> many(70000);
    ground::construct_connections(many.data(), u32(many.size()), writers);
    EXPECT_EQ(sinks[0].out.size(), 8u) << "past 65,535 records a count of 0";
}

} // namespace ground_graph_cases
