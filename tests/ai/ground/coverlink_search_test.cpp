// The graph searches over cover links and connections: the cheapest chain
// of links (the 1,000,000 cost never taken, the reference point deciding
// between equal chains, a held cover 1,000 dearer, a full vertex store)
// and the region search (obstacle bits, cover groups, ids past its table).

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/cover/ucover.h"
#include "ai/cover_writer.h"
#include "ai/ground/ground_graph.h"
#include "ai/ground/shape_pool.h"
#include "ai/nav/nav_kit.h"
#include "ai/nav_map_writer.h"
#include "objects/base/uobject.h"
#include "objects/spawning/uobject_t.h"
#include "support/log_capture.h"
#include "support/test_clock.h"

namespace coverlink_search_cases {

using cover_files::level_spec;
using body = uobject_t<uobject, 1, 25>;

// The slot index plays no part: whatever slot the graph asks about has a radius of 0.3 m.
float slot_radius(u32)
{
    return 0.3f;
}

// Starts the navigation kit anew for each test and clears the cover manager on both sides of it,
// since the manager is reached through a global and its covers would otherwise carry over into the
// next test. A test must call load_graph before path, which uses the graph without a null check.
class coverlink_search : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.advance(1000);
        ucover_manager->unload_dynamic();
        // The kit is handed the addresses of errors and allocator, so both are members that stay
        // alive until TearDown has shut it down.
        kit = nav::getIPathEngine(&errors, &allocator);
    }
    void TearDown() override
    {
        // Goes from user to used: the graph was built on the pool and the kit, so it is dropped
        // first and the kit is shut down after both.
        graph.reset();
        pool.clear();
        nav::shutDownPathEngine();
        ucover_manager->unload_dynamic();
    }
    // The two rooms joined by `connections`.
    ground::graph& load_graph(const std::vector<uai::connection>& connections)
    {
        mesh = nav_map::mesh_file(nav_map::two_rooms(), 1);
        links = nav_map::connections_file(connections);
        ground::graph_inputs in;
        // The inputs carry bare pointers and sizes, so the bytes are kept in the mesh and links
        // members rather than in locals that would die on return.
        in.mesh = {mesh.data(), mesh.size(), "nav_map.bin"};
        in.connections = {links.data(), links.size(), "nav_map.connections.pc"};
        in.kit = kit;
        in.pool = &pool;
        in.shape_radius = slot_radius;
        graph = std::make_unique<ground::graph>(in);
        return *graph;
    }
    static bool load_covers(const level_spec& level)
    {
        const std::vector<u8> file = cover_files::level_file(level);
        return ucover_manager->load_level_file(file.data(), u32(file.size()));
    }
    static gtl::weak_ptr<ucover::cover> at(u16 id) { return ucover_manager->find(id); }
    // The chain's covers from the first link's start to the goal.
    static std::vector<u16> covers_of(const u_vector<const ucover::link*>& path)
    {
        std::vector<u16> ids;
        // The search stores the last link first, so this walks from the back. For links 1 to 3 and
        // 0 to 1, stored in that order, it yields 0, 1, 3. An empty path yields no ids, and the
        // test before the decrement keeps the unsigned index from wrapping.
        for (u32 i = path.size(); i-- > 0;) {
            // Just the first link adds its start; each later link starts where the one before it
            // ended, so n links give n + 1 ids.
            if (ids.empty())
                ids.push_back(path[i]->from.object_nolink().get()->cover_id);
            ids.push_back(path[i]->to.object_nolink().get()->cover_id);
        }
        return ids;
    }
    bool path(u16 from, u16 to, const uobject* npc = nullptr, _vector reference = {0, 0, 0, 1},
              ground::graph::link_cost cost = {})
    {
        // Emptied here so that links of an earlier search cannot be read as the result of this
        // one.
        found.clear();
        return graph->find_coverlink_path(reference, at(from), at(to), &found, npc, nullptr, nullptr, {}, 0, 0xFF,
                                          cost);
    }

    level_test::manual_clock clock;
    support::log_capture log;
    nav_map::heap_allocator allocator;
    nav_map::quiet_errors errors;
    nav::iPathEngine* kit = nullptr;
    uai::shape_pool pool;
    std::vector<u8> mesh, links;
    std::unique_ptr<ground::graph> graph;
    // Bare pointers to links of the loaded covers, so it is to be read before those covers are
    // unloaded.
    u_vector<const ucover::link*> found;
};

// Two chains from cover 0 to cover 3: through 1 (near x = 0) and through 2
// (far away), both of cost 20.
level_spec two_chains()
{
    level_spec level = cover_files::chain_level(4, false, 6);
    level.covers[1].position[0] = 1;
    level.covers[2].position[0] = 40;
    // Replaces the links chain_level made. Each way adds up to 10 + 10 = 20, so cost alone cannot
    // decide and just the positions of covers 1 and 2 tell the chains apart.
    level.links = {{0, 1, "", 10, 1}, {1, 3, "", 10, 1}, {0, 2, "", 10, 1}, {2, 3, "", 10, 1}};
    return level;
}

TEST_F(coverlink_search, the_cheapest_chain_is_found_and_a_cover_to_itself_needs_no_link)
{
    load_graph({});
    ASSERT_TRUE(load_covers(cover_files::chain_level(5, false, 10)));
    ASSERT_TRUE(path(0, 4));
    EXPECT_EQ(covers_of(found), (std::vector<u16>{0, 1, 2, 3, 4}));
    EXPECT_EQ(found[0]->to.object_nolink().get()->cover_id, 4) << "the last link first";
    // Success with no links: the return value, not the size of the result, says whether a way was
    // found.
    ASSERT_TRUE(path(2, 2));
    EXPECT_EQ(found.size(), 0u);
    EXPECT_FALSE(path(4, 0)) << "links go one way";
}

TEST_F(coverlink_search, a_link_of_cost_1000000_is_never_taken_and_one_of_999999_is)
{
    load_graph({});
    level_spec level = cover_files::chain_level(3, false, 3);
    // The second link is the sole way on to cover 2, so refusing it leaves no path at all rather
    // than a dearer one.
    level.links[1].cost = 1000000;
    ASSERT_TRUE(load_covers(level));
    EXPECT_FALSE(path(0, 2));
    // The same cover ids are loaded again with the changed cost, so the first set has to go first.
    ucover_manager->unload_dynamic();
    level.links[1].cost = 999999;
    ASSERT_TRUE(load_covers(level));
    EXPECT_TRUE(path(0, 2));
}

TEST_F(coverlink_search, equal_chains_go_by_the_reference_point_and_a_held_cover_costs_1000_more)
{
    load_graph({});
    ASSERT_TRUE(load_covers(two_chains()));
    ASSERT_TRUE(path(0, 3, nullptr, {0, 0, 0, 1}));
    EXPECT_EQ(covers_of(found), (std::vector<u16>{0, 1, 3})) << "cover 1 lies nearer the reference";
    // Same covers and costs, but now the reference sits at x = 40, level with cover 2 and 39 away
    // from cover 1 along x, so the choice flips.
    ASSERT_TRUE(path(0, 3, nullptr, {40, 0, 0, 1}));
    EXPECT_EQ(covers_of(found), (std::vector<u16>{0, 2, 3}));

    gtl::intrusive_ptr<body> npc(new body), other(new body);
    // Counts the bare link cost and nothing else, so the sums below can be worked out by hand. The
    // unary plus turns the lambda into a plain function pointer.
    const auto sum = ground::graph::link_cost(+[](const ucover::cover*, const ucover::cover*, const ucover::cover*,
                                                  u32 cost) { return float(cost); });
    ASSERT_TRUE(path(0, 3, npc.get(), {0, 0, 0, 1}, sum));
    EXPECT_EQ(covers_of(found), (std::vector<u16>{0, 1, 3}));
    // The lock is held by another object than the searching npc. Through cover 1 the chain now
    // costs 20 + 1000 = 1020 against 20 through cover 2.
    ASSERT_TRUE(at(1).get()->try_lock(gtl::weak_ptr<uobject>(other.get())));
    ASSERT_TRUE(path(0, 3, npc.get(), {0, 0, 0, 1}, sum));
    EXPECT_EQ(covers_of(found), (std::vector<u16>{0, 2, 3})) << "round the held cover";
    // With both middle covers held each chain costs 1020, and a path must still come back.
    ASSERT_TRUE(at(2).get()->try_lock(gtl::weak_ptr<uobject>(other.get())));
    EXPECT_TRUE(path(0, 3, npc.get(), {0, 0, 0, 1}, sum)) << "dearer, not closed";
    ASSERT_TRUE(at(2).get()->unlock(gtl::weak_ptr<uobject>(other.get()), 0));
    ASSERT_TRUE(at(1).get()->unlock(gtl::weak_ptr<uobject>(other.get()), 0));
}

TEST_F(coverlink_search, a_search_past_its_512_vertices_drops_the_rest_and_is_counted)
{
    load_graph({});
    // A star: cover 0 links to 600 covers, the goal last.
    level_spec level = cover_files::chain_level(602, false, 0);
    level.links.clear();
    // Covers 1 to 601 each hang directly on cover 0. With the start that makes 602 covers for 512
    // vertices, so at least 90 find no room, and the goal's link is listed last.
    for (u16 i = 1; i <= 601; ++i)
        level.links.push_back({0, i, "", 10, 1});
    ASSERT_TRUE(load_covers(level));
    // False here does not mean unreachable: a direct link from 0 to 601 exists, but the search ran
    // out of vertices. The counter below is what tells the two cases apart.
    EXPECT_FALSE(path(0, 601)) << "the goal's vertex never found room";
    EXPECT_EQ(graph->full_searches(), 1u);
    // The count is per frame: ending the frame sets it back to zero.
    graph->on_frame_end();
    EXPECT_EQ(graph->full_searches(), 0u);
    EXPECT_TRUE(log.has("~ ground: 1 searches"));
}

TEST_F(coverlink_search, regions_connect_over_open_connections_only)
{
    // 5 -> 6 through obstacle 3; 6 -> 7 along the cover path link 0
    // (covers 0 -> 1, group 1); region 600 lies past the search's table.
    ground::graph& g = load_graph({{5, 0, 0, 6, 3, -1}, {6, 0, 0, 7, -1, 0}, {7, 0, 0, 600, -1, -1}});
    level_spec level = cover_files::chain_level(2, false, 1);
    level.covers[0].group0 = 1;
    level.covers[1].group0 = 1;
    ASSERT_TRUE(load_covers(level));
    // A set bit means a closed obstacle, so this empty set leaves every obstacle open. That
    // differs from passing null, which shuts connections that run through an obstacle.
    ground::graph::obstacle_bits closed;
    ground::graph::group_bits allowed, forbidden;
    EXPECT_TRUE(g.accessible(5, 5, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, {}));
    EXPECT_FALSE(g.accessible(5, 6, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, {})) << "no obstacle bits";
    // Needs both hops: 5 to 6 with obstacle 3 open, then 6 to 7 over the cover link.
    EXPECT_TRUE(g.accessible(5, 7, nullptr, &closed, nullptr, nullptr, nullptr, 0, 0, {}));
    EXPECT_FALSE(g.accessible(7, 5, nullptr, &closed, nullptr, nullptr, nullptr, 0, 0, {})) << "one way";
    EXPECT_FALSE(g.accessible(5, 7, nullptr, &closed, nullptr, nullptr, nullptr, 0, 1, {})) << "another inner shape";
    EXPECT_FALSE(g.accessible(5, 7, nullptr, &closed, nullptr, nullptr, nullptr, 1, 0, {}))
        << "the cover path is for shape type 0";
    closed.set(3);
    EXPECT_FALSE(g.accessible(5, 6, nullptr, &closed, nullptr, nullptr, nullptr, 0, 0, {})) << "obstacle 3 closed";
    // Opened again, so that the refusals that follow can come from the cover groups alone.
    closed.reset(3);
    forbidden.set(1);
    EXPECT_FALSE(g.accessible(6, 7, nullptr, &closed, &allowed, &forbidden, nullptr, 0, 0, {}))
        << "the path's covers are of a forbidden group";
    forbidden.reset(1);
    allowed.set(2);
    EXPECT_FALSE(g.accessible(6, 7, nullptr, &closed, &allowed, &forbidden, nullptr, 0, 0, {})) << "group 1 not allowed";
    // Group 2 stays allowed as well; it is enough that the covers' own group 1 is among the
    // allowed ones.
    allowed.set(1);
    EXPECT_TRUE(g.accessible(6, 7, nullptr, &closed, &allowed, &forbidden, nullptr, 0, 0, {}));
    // Returning 0 refuses the pair of covers. The group sets are null in this call, so the filter
    // alone closes the way from 6 to 7.
    const auto refuse = ground::graph::cover_pair_filter(+[](const ucover::cover*, const ucover::cover*) { return 0; });
    EXPECT_FALSE(g.accessible(6, 7, nullptr, &closed, nullptr, nullptr, nullptr, 0, 0, refuse));

    // The connection from 7 to 600 has neither obstacle nor cover link, so it is the id that is
    // refused. This and the two negative ids make three refusals, yet one log line.
    EXPECT_FALSE(g.accessible(5, 600, nullptr, &closed, nullptr, nullptr, nullptr, 0, 0, {}));
    EXPECT_FALSE(g.accessible(-7, 5, nullptr, &closed, nullptr, nullptr, nullptr, 0, 0, {}));
    EXPECT_FALSE(g.accessible(5, -1, nullptr, &closed, nullptr, nullptr, nullptr, 0, 0, {}));
    EXPECT_EQ(log.count("!G ground: region"), 1) << "one line a graph";
}

} // namespace coverlink_search_cases
