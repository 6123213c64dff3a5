// The graph path action: edges rebuilt from the vertices' bits (the lower
// vertex decides, at most 32 edges, vertices from 32 on join none), route
// ends from the first two vertex signals, the exact search with its
// fallback to the shortest route, "failed", clones, and level and save
// data with their damage.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/math/urandom.h"
#include "script_blocks_fixture.h"
#include "support/log_capture.h"
#include "vs_blocks/logic/vs_graph_path.h"

namespace graph_path_test {

using flow_test::fired_log;
using strings = std::vector<std::string>;
using pairs = std::vector<std::pair<u32, u32>>;

// A block of `count` vertices connected by `connected` (lower, higher),
// set on the lower vertex as a designer would.
std::unique_ptr<vs::action_graph_path> make_path(u32 count, const pairs& connected)
{
    // The block is sized twice because the edge list is rebuilt from the vertices' bits inside
    // vertices_size: the first call creates the vertices that carry the bits, the second turns the
    // bits into edges. For the pairs (0, 1) and (1, 2), vertex 0 gets 0b010 and vertex 1 gets
    // 0b100 in between.
    auto path = std::make_unique<vs::action_graph_path>();
    EXPECT_TRUE(path->vertices_size(count));
    for (const auto& [lower, higher] : connected)
        path->vertices[lower].edges |= 1u << higher;
    EXPECT_TRUE(path->vertices_size(count));
    return path;
}

strings edge_names(const vs::action_graph_path& path)
{
    strings names;
    for (const vs::action_graph_path_edge& edge : path.edges)
        names.push_back(edge.name.c_str());
    return names;
}

// Notes every edge output and "failed" of the block.
struct watched {
    // Covers just the edges the block has at this moment, so the vertices must have their final
    // size and names before a watcher is built.
    explicit watched(vs::action_graph_path& path) : taps(fired)
    {
        taps.watch(path.failed, "failed");
        for (vs::action_graph_path_edge& edge : path.edges)
            taps.watch(edge.out, edge.name.c_str());
    }
    // Must stay declared before taps: the constructor hands it to taps, and members are built in
    // declaration order and destroyed in reverse.
    fired_log fired;
    flow_test::taps taps;
};

// Order matters: after a reset the first index becomes the route's start and the second its end,
// and later ones change neither. An index must be below the vertex count.
void signal_vertices(vs::action_graph_path& path, std::initializer_list<u32> order)
{
    for (u32 index : order)
        path.vertices[index].pin();
}

// Whether the fired edges (a route fires in edge order) form one walk from
// `from` to `to` that uses each of them once and passes no vertex twice.
bool is_route(const strings& fired, u32 from, u32 to)
{
    pairs edges;
    for (const std::string& edge : fired) {
        u32 a = 0, b = 0;
        // Relies on the default vertex names. A renamed vertex, or the entry "failed", does not
        // parse and counts as no route.
        if (std::sscanf(edge.c_str(), "Vertex %u - Vertex %u", &a, &b) != 2)
            return false;
        edges.push_back({a, b});
    }
    std::vector<u32> visited = {from};
    while (!edges.empty()) {
        const u32 at = visited.back();
        // An edge is named with its lower vertex first whichever way the route runs, so both ends
        // are compared. From 0 to 2 over 0-3 and 2-3, the walk takes 0-3 to vertex 3, then matches
        // 2-3 by its second end and arrives at 2.
        const auto next = std::find_if(edges.begin(), edges.end(),
                                       [&](const std::pair<u32, u32>& e) { return e.first == at || e.second == at; });
        // Edges are left over but none touches the current vertex, so they don't form one walk.
        // For example, 0-1 and 0-2 from 0 go to 1 and stop here.
        if (next == edges.end())
            return false;
        const u32 there = next->first == at ? next->second : next->first;
        if (std::find(visited.begin(), visited.end(), there) != visited.end())
            return false;
        visited.push_back(there);
        edges.erase(next);
    }
    // With no edges fired the walk is still at its start, so an empty list passes only when both
    // ends are the same vertex.
    return visited.back() == to;
}

const pairs chain = {{0, 1}, {1, 2}};
// Opposite corners 0 and 2 are joined by two routes of equal length, one through 1 and one through
// 3, which leaves a choice to the generator.
const pairs square = {{0, 1}, {1, 2}, {2, 3}, {0, 3}};

TEST(graph_path, requests_fire_a_route_of_the_length_or_the_shortest_or_failed)
{
    struct request_case {
        const char* name;
        u32 vertices;
        pairs connected;
        u32 from, to;
        u8 length;
        strings fired;
        bool logged;  // "Path: 0"
    };
    // Where no route has the requested length, the shortest one is expected. In the last row the
    // routes from 0 to 4 have three edges (0-1-2-4) and two (0-3-4), none has five, and the
    // two-edge route wins although the other starts with the first edge listed. The rows of eight
    // and nine edges mark both sides of the fallback's limit.
    const request_case cases[] = {
        {"chain, exact length 2", 3, chain, 0, 2, 2, {"Vertex 0 - Vertex 1", "Vertex 1 - Vertex 2"}, true},
        {"chain, length 1: the shortest instead", 3, chain, 0, 2, 1, {"Vertex 0 - Vertex 1", "Vertex 1 - Vertex 2"},
         true},
        {"chain, length 0: nothing", 3, chain, 0, 2, 0, {}, false},
        {"backwards along the chain", 3, chain, 2, 1, 1, {"Vertex 1 - Vertex 2"}, true},
        {"no route between the ends", 4, chain, 0, 3, 1, {"failed"}, true},
        {"the same vertex twice", 3, chain, 1, 1, 1, {"failed"}, true},
        {"a route of eight edges is still found", 9,
         {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}}, 0, 8, 1,
         {"Vertex 0 - Vertex 1", "Vertex 1 - Vertex 2", "Vertex 2 - Vertex 3", "Vertex 3 - Vertex 4",
          "Vertex 4 - Vertex 5", "Vertex 5 - Vertex 6", "Vertex 6 - Vertex 7", "Vertex 7 - Vertex 8"},
         true},
        {"nine edges are beyond the fallback", 10,
         {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}}, 0, 9, 1, {"failed"}, true},
        {"the shortest of two fallbacks, not the first", 5, {{0, 1}, {1, 2}, {2, 4}, {0, 3}, {3, 4}}, 0, 4, 5,
         {"Vertex 0 - Vertex 3", "Vertex 3 - Vertex 4"}, true},
    };
    for (const request_case& each : cases) {
        SCOPED_TRACE(each.name);
        // A new block for each case, because the ends of an earlier request would otherwise stay
        // in force until a reset.
        auto path = make_path(each.vertices, each.connected);
        path->path_lengths[0] = each.length;
        watched seen(*path);
        support::log_capture log;
        signal_vertices(*path, {each.from, each.to});
        path->do_activate_path_0();
        // The whole list is compared, so a route that also fired "failed", or an extra edge, would
        // not pass.
        EXPECT_EQ(seen.fired, each.fired);
        EXPECT_EQ(log.has("Path: 0"), each.logged);
        for (const std::string& edge : each.fired) {
            if (edge != "failed") {
                EXPECT_TRUE(log.has(std::string("Signal: ").append(edge).c_str())) << edge;
            }
        }
    }
}

TEST(graph_path, the_square_picks_one_of_its_two_routes_by_the_blocks_own_generator)
{
    auto path = make_path(4, square);
    // A fixed seed makes the draws repeatable. With two routes to choose from, the draws noted
    // below leave remainders 0, 0 and 1 when divided by two, which agrees with the routes listed
    // there.
    path->seed = 41;
    path->path_lengths[2] = 2;
    watched seen(*path);
    signal_vertices(*path, {0, 2});
    // Taken after the block is built, so that only the three requests lie between this reading and
    // the comparison at the end.
    const u32 game_before = urandom::game.seed;
    // Draws 172, 22420, 5: routes 0, 0, 1 of (0-1, 1-2) and (0-3, 2-3).
    for (int i = 0; i < 3; ++i)
        path->do_activate_path_2();
    EXPECT_EQ(seen.fired, (strings{"Vertex 0 - Vertex 1", "Vertex 1 - Vertex 2", "Vertex 0 - Vertex 1",
                                   "Vertex 1 - Vertex 2", "Vertex 0 - Vertex 3", "Vertex 2 - Vertex 3"}));
    EXPECT_EQ(urandom::game.seed, game_before);
}

TEST(graph_path, many_routes_of_the_length_fire_one_whole_route)
{
    // Seven vertices all connected: 60 routes of four edges from 0 to 1,
    // of which the search keeps 32.
    pairs all;
    // Gives 6 + 5 + 4 + 3 + 2 + 1 = 21 edges, below the limit of 32, so none is dropped. The 60
    // routes come from the three vertices in between: 5 * 4 * 3 ordered choices.
    for (u32 j = 0; j < 7; ++j)
        for (u32 k = j + 1; k < 7; ++k)
            all.push_back({j, k});
    auto path = make_path(7, all);
    path->path_lengths[1] = 4;
    watched seen(*path);
    signal_vertices(*path, {0, 1});
    path->do_activate_path_1();
    // Which route is drawn depends on a seed that this test doesn't set, so only the length and
    // the shape of the result are checked.
    EXPECT_EQ(seen.fired.size(), 4u);
    EXPECT_TRUE(is_route(seen.fired, 0, 1)) << ::testing::PrintToString(seen.fired);
}

TEST(graph_path, ends_come_from_the_first_two_signals_until_reset)
{
    auto path = make_path(4, square);
    // The third signal, 2, arrives when both ends are taken and is ignored.
    signal_vertices(*path, {3, 1, 2});
    EXPECT_EQ(path->from, 3);
    EXPECT_EQ(path->to, 1);
    path->reset();
    EXPECT_EQ(path->from, vs::action_graph_path::no_vertex);
    EXPECT_EQ(path->to, vs::action_graph_path::no_vertex);
    signal_vertices(*path, {2, 0});
    EXPECT_EQ(path->from, 2);
    EXPECT_EQ(path->to, 0);

    // A request with one end only does nothing at all.
    path->path_lengths[0] = 1;
    path->reset();
    signal_vertices(*path, {2});
    // Attached after the reset and the single signal, so anything noted would come from the
    // request itself.
    watched seen(*path);
    support::log_capture log;
    path->do_activate_path_0();
    EXPECT_TRUE(seen.fired.empty());
    EXPECT_FALSE(log.has("Path:"));
}

TEST(graph_path, edges_follow_the_lower_vertex_and_stop_at_32)
{
    // A bit set only on the higher vertex of a pair is cleared.
    auto path = make_path(3, {{0, 1}});
    // Vertex 0 has no bit for vertex 2, and the lower vertex decides, so the rebuild drops this
    // bit instead of adding an edge 0-2.
    path->vertices[2].edges |= 1u << 0;
    path->vertices[1].edges |= 1u << 1;  // a self-loop
    ASSERT_TRUE(path->vertices_size(3));
    EXPECT_EQ(edge_names(*path), (strings{"Vertex 0 - Vertex 1"}));
    EXPECT_EQ(path->vertices[0].edges, 0b010u);
    // The rebuild also mirrors an edge onto its higher vertex: bit 0 was never set here by hand.
    // The self-loop's bit 1 is gone.
    EXPECT_EQ(path->vertices[1].edges, 0b001u);
    EXPECT_EQ(path->vertices[2].edges, 0u);

    // 33 pairs: the first 32 in (lower, higher) order.
    pairs many;
    // Nine vertices have 36 pairs and the loops stop at 33. Vertices 0 to 4 give 8 + 7 + 6 + 5 + 4
    // = 30, then come 5-6, 5-7 and 5-8. The last edge kept, at index 31, is therefore 5-7, and 5-8
    // is left out.
    for (u32 j = 0; j < 9 && many.size() < 33; ++j)
        for (u32 k = j + 1; k < 9 && many.size() < 33; ++k)
            many.push_back({j, k});
    auto full = make_path(9, many);
    ASSERT_EQ(full->edges.size(), 32u);
    EXPECT_EQ(full->edges[31].from, many[31].first);
    EXPECT_EQ(full->edges[31].to, many[31].second);
}

TEST(graph_path, vertices_from_32_on_keep_their_pins_and_join_no_edge)
{
    std::vector<vfx::graph_vertex> vertices(40);
    for (u32 i = 0; i < 40; ++i)
        vertices[i].name = std::string("v").append(std::to_string(i));
    // The edge bits are 32 wide, so 31 is the highest vertex that a bit can name; this covers the
    // last one that can still be joined.
    vertices[0].edges = 1u << 1 | 1u << 31;
    vertices[31].edges = 1u;
    vertices[35].edges = 0xFFFFFFFFu;
    support::log_capture log;
    vs::action_graph_path path;
    flow_test::load_record(path, vfx::graph_path_block({1}, vertices));
    // Four path requests and the reset make the five fixed inputs; each of the 40 vertices adds
    // its own, including those that can't be joined. The outputs are "failed" and one for each of
    // the two edges.
    EXPECT_EQ(flow_test::input_names(path).size(), 5u + 40u);
    EXPECT_EQ(flow_test::output_names(path).size(), 1u + 2u);
    EXPECT_EQ(edge_names(path), (strings{"v0 - v1", "v0 - v31"}));
    EXPECT_EQ(path.vertices[35].edges, 0u);
    EXPECT_TRUE(log.has_error("!G"));

    watched seen(path);
    // Vertex 35 still accepts a signal and becomes the route's end, but no edge reaches it, so the
    // request has to fail.
    signal_vertices(path, {0, 35});
    path.do_activate_path_0();
    EXPECT_EQ(seen.fired, strings{"failed"});
}

TEST(graph_path, pins_are_listed_in_order_with_their_names)
{
    auto path = make_path(3, chain);
    EXPECT_EQ(flow_test::input_names(*path), (strings{"activate path #0", "activate path #1", "activate path #2",
                                                      "activate path #3", "reset", "Vertex 0", "Vertex 1",
                                                      "Vertex 2"}));
    EXPECT_EQ(flow_test::output_names(*path), (strings{"failed", "Vertex 0 - Vertex 1", "Vertex 1 - Vertex 2"}));
    EXPECT_EQ(path->vertices[2].pin.object()->dcast_block(), path.get());
}

TEST(graph_path, a_clone_keeps_the_design_and_ends_and_draws_its_own_seed)
{
    auto path = make_path(3, chain);
    path->vertices[1].name = "middle";
    // Called again with the same count so that the edge names pick up the new vertex name.
    ASSERT_TRUE(path->vertices_size(3));
    path->path_lengths[3] = 2;
    signal_vertices(*path, {0, 2});
    fired_log fired;
    flow_test::taps taps(fired);
    taps.watch(path->edges[0].out, "source edge");
    taps.watch(path->failed, "source failed");

    // The clone takes its seed from the game's generator, so setting that one to a known state
    // makes the expected seed fixed.
    urandom::game.seed = 1;
    vs::action_graph_path clone(*path);
    EXPECT_EQ(clone.seed, 41u);
    EXPECT_EQ(edge_names(clone), (strings{"Vertex 0 - middle", "middle - Vertex 2"}));
    EXPECT_EQ(clone.path_lengths[3], 2);
    EXPECT_EQ(clone.from, 0);
    EXPECT_EQ(clone.to, 2);
    // Connections stay with the source: its taps are not carried over, and the clone's outputs
    // start with none.
    EXPECT_EQ(clone.edges[0].out.size(), 0u);
    EXPECT_EQ(clone.failed.size(), 0u);
    EXPECT_EQ(clone.vertices[1].pin.object()->dcast_block(), &clone);

    watched seen(clone);
    clone.do_activate_path_3();
    EXPECT_EQ(seen.fired, (strings{"Vertex 0 - middle", "middle - Vertex 2"}));
    EXPECT_TRUE(fired.empty());
}

TEST(graph_path, level_data_resize_by_the_stored_count_and_damage_keeps_the_block)
{
    const std::vector<vfx::graph_vertex> two = {{"a", 1u << 1}, {"b", 0}};
    struct data_case {
        const char* name;
        vfx::script_block record;
        strings vertices;
        strings edges;
        bool logged;
    };
    // A count above the records fills up with default vertices. A count of 1 drops "b", and the
    // edge goes too because bit 1 of "a" then names no vertex. The two damaged records leave the
    // single vertex "x" as it was.
    const data_case cases[] = {
        {"as written", vfx::graph_path_block({1, 2, 3, 4}, two), {"a", "b"}, {"a - b"}, false},
        {"a count above the records", vfx::graph_path_block({1, 2, 3, 4}, two, 4), {"a", "b", "Vertex 2", "Vertex 3"},
         {"a - b"}, false},
        {"a count below the records", vfx::graph_path_block({1, 2, 3, 4}, two, 1), {"a"}, {}, false},
        {"a count beyond a byte", vfx::graph_path_block({1, 2, 3, 4}, two, 256), {"x"}, {}, true},
        {"cut short",
         {"actions/graph_path", [](u_archive& out) { out.w_u8(0, "path_length_0", "u8", 1); }},
         {"x"},
         {},
         true},
    };
    for (const data_case& each : cases) {
        SCOPED_TRACE(each.name);
        auto path = make_path(1, {});
        path->vertices[0].name = "x";
        support::log_capture log;
        flow_test::load_record(*path, each.record);
        strings names;
        for (const vs::action_graph_path_vrtx& vertex : path->vertices)
            names.push_back(vertex.name.c_str());
        EXPECT_EQ(names, each.vertices);
        EXPECT_EQ(edge_names(*path), each.edges);
        EXPECT_EQ(log.has_error("!G"), each.logged);
        // Checks the last of the four lengths: 4 when the record is accepted, still 0 when it is
        // refused.
        EXPECT_EQ(path->path_lengths[3], each.logged ? 0 : 4);
    }
}

TEST(graph_path, level_data_write_back_as_read_and_save_data_keep_the_ends)
{
    // The bits are given on both ends of each edge, as the rebuild leaves them. A record with a
    // bit on one end only would come back with different bytes.
    const vfx::script_block record = vfx::graph_path_block({0, 2, 0, 7}, {{"a", 0b110}, {"b", 0b001}, {"c", 0b001}});
    vs::action_graph_path path;
    flow_test::load_record(path, record);
    EXPECT_EQ(flow_test::saved_settings(path), flow_test::record_bytes(record));

    signal_vertices(path, {2, 0});
    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { path.save_active(out); });
    vs::action_graph_path restored;
    {
        archive_test::reading in(saved);
        restored.load_active(*in, 20);
    }
    EXPECT_EQ(restored.from, 2);
    EXPECT_EQ(restored.to, 0);

    support::log_capture log;
    // Holds the first end but not the second. The 5 must not be taken over on its own, so the ends
    // are replaced together or not at all, and the earlier 2 remains.
    archive_test::reading cut(vfx::archive_bytes(0, [](u_archive& out) { out.w_u8(0, "_from", "u8", 5); }));
    restored.load_active(*cut, 20);
    EXPECT_EQ(restored.from, 2);
    EXPECT_TRUE(log.has_error("!G"));
}

} // namespace graph_path_test
