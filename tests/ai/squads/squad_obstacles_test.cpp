// A squad's obstacles and collision contexts on a real graph: the blocking
// test (radius + 0.5 m about the obstacle where the graph placed it),
// closing twice and reopening, the contexts made at the first close and
// released through the graph they came from, records past 256, and the
// closed ids closed again at load.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/brain/base_group_brain_unit.h"
#include "ai/ground/ground_graph.h"
#include "ai/ground/shape_pool.h"
#include "ai/nav/nav_kit.h"
#include "ai/nav_map_writer.h"
#include "ai/squads/brain_unit_group.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "objects/base/uobject.h"
#include "support/log_capture.h"
#include "vEdiroz/game/igame.h"

namespace squad_obstacle_cases {

// Both the graph's shape slots and the game double's inner shape type answer this one radius, so
// the reach used below holds on both sides: half the door, 0.5 m, plus the 0.5 m margin plus 0.3 m
// makes 1.3 m from the door's middle.
constexpr float member_radius = 0.3f;
// These are obstacle ids, not record positions. With the shapes from SetUp, id 3 belongs to record
// 0 alone and id 4 to records 1 and 2.
constexpr u8 door = 3, other_door = 4;

float slot_radius(u32)
{
    return member_radius;
}

// The game's type tables as far as the blocking test reads them: every
// shape type is inner type 0 of radius 0.3 m.
class game_double final : public igame {
public:
    void menu_mode(bool) override {}
    void on_next_level(const char*) override {}
    void save_player(const str_shared&) override {}
    void save_only_player(const str_shared&) override {}
    u32 shape_type_inner_type(u32) const override { return 0; }
    // Positions other than 0 read 0, so a blocking test that came with a wrong inner type would
    // lose the 0.3 m and let the member 1.2 m north of the door's middle through, as 1.2 is past
    // 1.0.
    float inner_shape_type_radius(u32 position) const override { return position == 0 ? member_radius : 0.0f; }
};

// A body standing at (x, z) on the graph (or off it, or without a shape).
class standing_body : public uobject {
public:
    standing_body(float x, float z)
    {
        xform.c.x = x;
        xform.c.z = z;
    }
    bool ground_data_light(ground::pos&, int& region) const override
    {
        region = 0;
        return on_ground;
    }
    int pathfind_shape_type() const override { return shaped ? 0 : -1; }
    bool on_ground = true;
    bool shaped = true;
};

// A member's brain: its graph and the obstacle news it was told.
class told_unit final : public squad_unit {
public:
    const ground::holder* squad_ground_holder() const override { return graph; }
    void squad_obstacle_add(u8 id) override { news.push_back(int(id)); }
    // A removal is kept as the negated id, so one list shows both the kind and the order of the
    // news: closing 4 and then opening 3 reads 4, -3. This needs ids above 0, as 0 has no negative
    // of its own.
    void squad_obstacle_remove(u8 id) override { news.push_back(-int(id)); }
    void squad_cover_group_add(u8) override {}
    void squad_cover_group_remove(u8) override {}
    const ground::holder* graph = nullptr;
    std::vector<int> news;
};

// Positions in the array that queue_sizes() returns. They have to match the graph's own order of
// queues; the three named here are those the tests count.
enum queue_index : u32 { destroys = 0, memberships = 4, set_additions = 5 };

class squad_obstacles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The game pointer is global, so the previous one is kept here and put back at the end of
        // TearDown for the tests that follow.
        kept_game = g_game;
        g_game = &game;
        kit = nav::getIPathEngine(&errors, &allocator);
        // The door at (2, 0), 1 m square; the other door's two halves
        // west of it.
        shapes = {nav_map::box_obstacle("door", 2.0f, 0.0f, 0.5f, 0.5f, door),
                  nav_map::box_obstacle("gate_a", -2.0f, 2.0f, 0.25f, 0.25f, other_door),
                  nav_map::box_obstacle("gate_b", -2.0f, -2.0f, 0.25f, 0.25f, other_door)};
    }
    void TearDown() override
    {
        // The order matters: squads give their contexts back through the graph that made them, so
        // this runs while the graphs still live. The graphs and the shape pool go next, and then
        // the kit, whose allocator and error sink are fields of this fixture and must outlive it.
        for (auto& s : squads)
            s->destroy_ccs();
        squads.clear();
        graphs.clear();
        pool.clear();
        nav::shutDownPathEngine();
        g_game = kept_game;
    }

    ground::holder& load()
    {
        mesh = nav_map::mesh_file(nav_map::square_room(), 1);
        std::vector<uai::obstacle> names(5, nav_map::obstacle_name("unnamed"));
        obstacles = nav_map::obstacles_file(shapes, names);
        ground::graph_inputs in;
        in.mesh = {mesh.data(), mesh.size(), "nav_map.bin"};
        in.obstacles = {obstacles.data(), obstacles.size(), "nav_map.obstacles.pc"};
        in.kit = kit;
        in.pool = &pool;
        in.shape_radius = slot_radius;
        graphs.push_back(std::make_unique<ground::holder>(in));
        return *graphs.back();
    }
    // A squad whose members stand at the given places on `graph`.
    brain_unit_group& squad(const ground::holder* graph, const std::vector<std::pair<float, float>>& places)
    {
        // All squads made here share this name, which the log line expected in the test of the 256
        // records quotes.
        squads.emplace_back(base_group_brain_unit::make(str_shared("obstacle_squad")));
        brain_unit_group& made = *squads.back();
        for (auto [x, z] : places) {
            bodies.emplace_back(new standing_body(x, z));
            // Body and unit are added in pairs, so both vectors share one index and back() of
            // either belongs to the last place given. The squad is handed plain pointers; the
            // vectors are what keeps both objects alive.
            units.push_back(std::make_unique<told_unit>());
            units.back()->graph = graph;
            EXPECT_TRUE(made.members().add(bodies.back().get(), units.back().get()));
        }
        return made;
    }
    static u32 queued(const ground::holder& g, queue_index q) { return g.queue_sizes()[q]; }

    game_double game;
    igame* kept_game = nullptr;
    nav_map::heap_allocator allocator;
    nav_map::quiet_errors errors;
    nav::iPathEngine* kit = nullptr;
    uai::shape_pool pool;
    std::vector<uai::named_shape> shapes;
    std::vector<u8> mesh, obstacles;
    std::vector<std::unique_ptr<ground::holder>> graphs;
    std::vector<gtl::intrusive_ptr<brain_unit_group>> squads;
    std::vector<gtl::intrusive_ptr<standing_body>> bodies;
    std::vector<std::unique_ptr<told_unit>> units;
};

TEST_F(squad_obstacles, closing_with_check_fails_while_a_member_stands_within_its_radius_and_half_a_metre)
{
    ground::holder& graph = load();
    // The door spans x 1.5..2.5, z -0.5..0.5; grown by 0.5 m and the radius
    // 0.3 m a member blocks up to 1.3 m from its middle on either axis.
    struct place {
        const char* what;
        float x, z;
        bool blocks;
    } places[] = {
        {"in the doorway", 2.0f, 0.0f, true},
        {"north, within the radius of the grown edge", 2.0f, 1.2f, true},
        {"north, beyond it", 2.0f, 1.4f, false},
        {"east, within", 3.2f, 0.0f, true},
        {"west, beyond", 0.6f, 0.0f, false},
        {"at the corners' own origin (the record's kit position not added)", 0.0f, 0.0f, false},
    };
    // Measured from the door's middle at (2, 0) against the 1.3 m reach: z 1.2 and x 3.2 are 1.2 m
    // off and block, z 1.4 and x 0.6 are 1.4 m off and do not.
    for (const place& p : places) {
        SCOPED_TRACE(p.what);
        // The first member stands far off, so a refusal shows that members after the first are
        // checked too.
        brain_unit_group& s = squad(&graph, {{-4.0f, -4.0f}, {p.x, p.z}});
        EXPECT_EQ(s.add_obstacle(door, 1), p.blocks ? 0 : 1);
        EXPECT_EQ(s.closed_obstacles.test(door), !p.blocks);
        EXPECT_EQ(units.back()->news, p.blocks ? std::vector<int>{} : std::vector<int>{door});
        EXPECT_EQ(s.add_obstacle(door, 0), 1) << "without the check it closes";
        s.destroy_ccs();
    }

    // A member off the graph or without a shape never blocks.
    brain_unit_group& off = squad(&graph, {{2.0f, 0.0f}, {2.0f, 0.2f}});
    // Both members stand within reach of the door, so the close succeeds only because one is off
    // the graph and the other has no shape.
    bodies[bodies.size() - 2]->on_ground = false;
    bodies.back()->shaped = false;
    EXPECT_EQ(off.add_obstacle(door, 1), 1);
}

TEST_F(squad_obstacles, closing_twice_registers_each_agent_once_and_reopening_always_answers)
{
    ground::holder& graph = load();
    brain_unit_group& s = squad(&graph, {{-4.0f, 4.0f}, {4.0f, 4.0f}});
    const u32 before = queued(graph, memberships);
    ASSERT_EQ(s.add_obstacle(other_door, 1), 1);
    EXPECT_EQ(queued(graph, memberships), before + 2) << "both halves";
    // obstacle_agents is indexed by the graph's record, closed_obstacles by the obstacle id:
    // closing id 4 marks records 1 and 2.
    EXPECT_TRUE(s.obstacle_agents.test(1) && s.obstacle_agents.test(2) && !s.obstacle_agents.test(0));
    ASSERT_EQ(s.add_obstacle(other_door, 1), 1);
    EXPECT_EQ(queued(graph, memberships), before + 2) << "closed already: no agent again";

    EXPECT_EQ(s.remove_obstacle(door), 1) << "never closed";
    EXPECT_EQ(queued(graph, memberships), before + 2);
    EXPECT_EQ(s.remove_obstacle(other_door), 1);
    EXPECT_EQ(queued(graph, memberships), before + 4);
    EXPECT_EQ(s.obstacle_agents.count(), 0u);
    EXPECT_FALSE(s.closed_obstacles.test(other_door));
    // News is sent on each call that answers 1, even where no agent changes: the second close and
    // the opening of a door never closed are both told.
    const std::vector<int> told = {other_door, other_door, -door, -other_door};
    EXPECT_EQ(units[0]->news, told);
    EXPECT_EQ(units[1]->news, told);

    // Without a first member on a graph nothing is closed or opened.
    units[0]->graph = nullptr;
    // The second member still has a graph, so the refusal rests on the first member alone, and
    // turning the check off does not help.
    EXPECT_EQ(s.add_obstacle(door, 0), 0);
    EXPECT_EQ(s.remove_obstacle(door), 0);
    EXPECT_EQ(units[1]->news, told);
}

TEST_F(squad_obstacles, a_graph_without_obstacle_records_or_mesh_closes_nothing)
{
    shapes.clear();
    ground::holder& bare = load();
    brain_unit_group& s = squad(&bare, {{0.0f, 0.0f}});
    EXPECT_EQ(s.add_obstacle(door, 0), 0);
    EXPECT_FALSE(s.has_ccs());
    EXPECT_EQ(s.obstacle_update(nullptr, door, 1, 0), 0);
}

TEST_F(squad_obstacles, contexts_come_with_the_first_close_and_leave_through_their_own_graph)
{
    ground::holder& graph = load();
    brain_unit_group& s = squad(&graph, {{-4.0f, -4.0f}});
    EXPECT_EQ(s.static_cc(&graph), nullptr);
    EXPECT_EQ(s.move_cc(&graph), graph.move_cc);
    EXPECT_EQ(s.pathfind_cc(&graph), graph.pathfind_cc);
    EXPECT_EQ(s.pathfind_scripted_cc(&graph), nullptr) << "the graph's scripted obstacles are empty";
    EXPECT_EQ(s.pathfind_direction_cc(&graph), nullptr);

    const u32 additions = queued(graph, set_additions);
    ASSERT_EQ(s.add_obstacle(door, 1), 1);
    ASSERT_TRUE(s.has_ccs());
    EXPECT_EQ(queued(graph, set_additions), additions + 11) << "the squad's set five times, the graph's six";
    for (nav::iCollisionContext* cc : {s.static_cc(&graph), s.move_cc(&graph), s.pathfind_cc(&graph),
                                       s.pathfind_scripted_cc(&graph), s.pathfind_direction_cc(&graph)}) {
        EXPECT_NE(cc, nullptr);
        EXPECT_NE(cc, graph.move_cc);
        EXPECT_NE(cc, graph.pathfind_cc);
    }

    s.check_ground_holder(&graph);
    EXPECT_TRUE(s.has_ccs()) << "the same mesh keeps them";

    // Reset onto another graph: released through the first one.
    ground::holder& second = load();
    // Counted after the second load, so that work queued by loading is not taken for the squad's.
    const u32 first_destroys = queued(graph, destroys), second_destroys = queued(second, destroys);
    s.check_ground_holder(&second);
    EXPECT_FALSE(s.has_ccs());
    EXPECT_EQ(queued(graph, destroys), first_destroys + 6) << "five contexts and the set";
    EXPECT_EQ(queued(second, destroys), second_destroys);

    // Without a holder they still go, through their graph.
    ASSERT_EQ(s.add_obstacle(door, 1), 1);
    // The close just above built the contexts on the first graph again, because the member's unit
    // still names that one.
    const u32 now_queued = queued(graph, destroys);
    s.check_ground_holder(nullptr);
    EXPECT_FALSE(s.has_ccs());
    EXPECT_EQ(queued(graph, destroys), now_queued + 6);
    EXPECT_EQ(s.move_cc(&graph), graph.move_cc);
}

TEST_F(squad_obstacles, records_past_256_cannot_be_closed)
{
    shapes.clear();
    // Posts stand in rows of 18, half a metre apart; the last, number 257, is column 5 of row 14
    // at (-2, 2.5). All bear the one id, so a single close asks for 258 records.
    for (u32 i = 0; i < 258; ++i)
        shapes.push_back(nav_map::box_obstacle("post", -4.5f + 0.5f * float(i % 18), -4.5f + 0.5f * float(i / 18),
                                               0.05f, 0.05f, door));
    ground::holder& graph = load();
    ASSERT_EQ(graph.static_obstacles.size(), 258u);
    brain_unit_group& s = squad(&graph, {{0.0f, 0.0f}});
    support::log_capture log;
    const u32 before = queued(graph, memberships);
    // A post stands on the member's own spot, (0, 0), so the close has to go without the check. It
    // answers 1 although records 256 and 257 get no agent.
    ASSERT_EQ(s.add_obstacle(door, 0), 1);
    EXPECT_EQ(queued(graph, memberships), before + 256);
    EXPECT_EQ(s.obstacle_agents.count(), 256u);
    EXPECT_TRUE(log.has("!G squad obstacle_squad: the graph has 258 obstacle records; those past 256"));
}

u_archive_ptr archive_of(vfx::bytes& data)
{
    // The reader gets a pointer into data, which the callers keep alive for as long as they read.
    return create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
}

TEST_F(squad_obstacles, loading_closes_the_saved_ids_again_on_the_first_members_graph)
{
    ground::holder& graph = load();
    brain_unit_group& saved = squad(&graph, {{-4.0f, -4.0f}});
    ASSERT_EQ(saved.add_obstacle(other_door, 0), 1);
    vfx::bytes data = vfx::archive_bytes(0, [&](u_archive& out) { saved.save_active(out); });

    brain_unit_group& loaded = squad(&graph, {{2.0f, 0.0f}});
    u_archive_ptr in = archive_of(data);
    loaded.load_active(*in, 0);
    // The new squad had no contexts; loading makes them and its agents from the saved id and tells
    // the member, as a fresh close does.
    EXPECT_TRUE(loaded.has_ccs());
    EXPECT_TRUE(loaded.closed_obstacles.test(other_door));
    EXPECT_TRUE(loaded.obstacle_agents.test(1) && loaded.obstacle_agents.test(2));
    EXPECT_EQ(units.back()->news, std::vector<int>{other_door});

    // Without a member on a graph the ids are kept and nothing is made.
    brain_unit_group& alone = squad(nullptr, {{0.0f, 0.0f}});
    u_archive_ptr again = archive_of(data);
    alone.load_active(*again, 0);
    EXPECT_TRUE(alone.closed_obstacles.test(other_door));
    EXPECT_FALSE(alone.has_ccs());
}

} // namespace squad_obstacle_cases
