// The harpy: the cover-graph search that picks its next perch (its early
// end, the unusable and the dearest usable link, held covers, covers of no
// known type, saturating costs), the cover crit's window and its refusals,
// and the dead harpy's fall to the ground over frames.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "ai/cover/ucover.h"
#include "ai/cover_writer.h"
#include "game/monsters/harpy/cover_graph_search.h"
#include "game/monsters/harpy/harpy.h"
#include "game/monsters/harpy/harpy_brain_unit.h"
#include "game/name_tables.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/uobject_t.h"
#include "physics/world/hit_info.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/plain_game.h"
#include "support/test_clock.h"
#include "vEdiroz/level/igame_level.h"

namespace harpy_cases {

using harpy_body = uobject_t<harpy, 0, 25>;

// Positions in the cover type table, not type values: load fills entries 0 and 1, and 9 lies past
// its two entries.
constexpr u8 perch = 0, plain = 1, unknown_type = 9;

// A cover graph: covers at positions with their type index, and links.
struct graph_spec {
    // A cover on the ground plane; no height is given, and load leaves the file's own default for
    // it.
    struct node {
        float x, z;
        u8 type;
    };
    std::vector<node> nodes;
    // The ends are indices into nodes, and the order of the edges is the order in which tests pick
    // links from the table.
    struct edge {
        u16 from, to;
        u32 cost;
    };
    std::vector<edge> edges;
};

// Works on the one cover table shared by the whole program, so each test empties it on the way in
// and out. Tests build a graph with load, then run the search from cover 0 and compare cover
// indices.
class cover_search : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.advance(1000);
        table().unload_dynamic();
    }
    void TearDown() override
    {
        table().unload_dynamic();
        // The types are dropped as well as the covers, so no later test finds the two entries set
        // up here.
        table().cover_types.clear();
    }
    static ucover::manager& table() { return *ucover_manager; }
    // The clock moves at most 200 ms a frame.
    void pass(u32 ms)
    {
        // 500 ms becomes steps of 200, 200 and 100; exactly 200 skips the loop and is one step.
        for (; ms > 200; ms -= 200)
            clock.advance(200);
        clock.advance(ms);
    }

    // The graph loaded, type 0 a perch and type 1 a plain cover.
    static bool load(const graph_spec& graph)
    {
        cover_files::level_spec level;
        for (const graph_spec::node& n : graph.nodes) {
            cover_files::cover_spec c;
            c.position[0] = n.x;
            c.position[2] = n.z;
            c.cover_type = n.type;
            level.covers.push_back(c);
        }
        for (const graph_spec::edge& e : graph.edges) {
            cover_files::link_spec l;
            l.from = e.from;
            l.to = e.to;
            l.cost = e.cost;
            level.links.push_back(l);
        }
        // The graph goes through the file format and the table's own loader, so the covers and
        // links are set up as a level's are and not by hand.
        const std::vector<u8> file = cover_files::level_file(level);
        // Both the loading and the room for two types must succeed; callers assert on the result,
        // since the search reads covers[0] straight away.
        if (!table().load_level_file(file.data(), u32(file.size())) || !table().cover_types.resize(2))
            return false;
        // Entry 0 gets the type value the search looks for, which makes covers of index 0 perches.
        table().cover_types[perch].type = harpy_search::perch_type;
        table().cover_types[plain].type = 1;
        return true;
    }
    // The perch found from cover 0 with the reference point at the origin;
    // -1 for none.
    int search_from_start(const uobject* self = nullptr) const
    {
        harpy_search::cover_graph_query q;
        q.start = &table().covers[0];
        // Nearness is measured from this point. The graphs put cover 0 at the origin too, so
        // distances in the cases can be read from either.
        q.reference = {0, 0, 0, 1};
        // The asking harpy; null stands for nobody.
        q.self = self;
        q.now = engine.timing().engine_time();
        const ucover::cover* found = harpy_search::find_perch(table(), q);
        // The search returns a pointer into the table's own array, so subtracting the array's
        // start gives the index the cases expect.
        return found ? int(found - table().covers.data()) : -1;
    }

    level_test::manual_clock clock;
    support::log_capture log;
};

TEST_F(cover_search, the_search_ends_on_the_perch_its_rules_pick)
{
    // In the first case perches 2 and 3 both lie 3 m off and beat the one at 5 m; with equal costs
    // per link, 3 is reached last and wins the tie. In the second, perch 4 at 8 m is four links on
    // and ends the search, though perch 5, one link further, is only 1 m away.
    const struct {
        const char* what;
        graph_spec graph;
        // The index of the expected cover, or -1 where the search must come back empty.
        int expected;
    } cases[] = {
        {"every perch within three links: the nearest, the last popped of equally near ones",
         {{{0, 0, plain}, {5, 0, perch}, {0, 3, perch}, {0, -3, perch}}, {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}}},
         3},
        {"the first perch four links on within 10 m ends the search before a nearer one",
         {{{0, 0, plain}, {0, 1, plain}, {0, 2, plain}, {0, 3, plain}, {8, 0, perch}, {1, 0, perch}},
          {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}}},
         4},
        {"a link of cost 1,000,000 is never taken",
         {{{0, 0, plain}, {2, 0, perch}}, {{0, 1, 1000000}}},
         -1},
        {"a link of cost 999,999 is taken at one step",
         {{{0, 0, plain}, {2, 0, perch}}, {{0, 1, 999999}}},
         1},
        {"a cover of a type past the table is never a perch",
         {{{0, 0, plain}, {1, 0, unknown_type}, {20, 0, perch}}, {{0, 1, 1}, {0, 2, 1}}},
         2},
        {"the start itself is never the result",
         {{{0, 0, perch}, {30, 0, plain}}, {{0, 1, 1}}},
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case loads its own graph, so the one before must be gone first.
        table().unload_dynamic();
        ASSERT_TRUE(load(c.graph));
        EXPECT_EQ(search_from_start(), c.expected);
    }
}

TEST_F(cover_search, a_held_cover_is_reachable_but_only_as_a_detour)
{
    // Perch 1 is one link away, perch 5 four links away by covers 2, 3 and 4. Perch 5 lies 9 m
    // off, inside the 10 m that lets a perch four links on end the search.
    const graph_spec graph{{{0, 0, plain}, {2, 0, perch}, {0, 1, plain}, {0, 2, plain}, {0, 3, plain}, {9, 0, perch}},
                           {{0, 1, 1}, {0, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}}};
    ASSERT_TRUE(load(graph));
    gtl::intrusive_ptr<harpy_body> other{new harpy_body};
    // With perch 1 held, reaching it costs 1 + 1000, against 4 for the way round. Perch 5 is
    // therefore reached first and ends the search before the held perch counts.
    ASSERT_TRUE(table().covers[1].try_lock(gtl::weak_ptr<uobject>(other.get())));
    EXPECT_EQ(search_from_start(), 5) << "the held perch costs 1000 more than the four links round";
    // Raising every link into cover 2 to the cost that is never taken cuts the way round at its
    // first step, which leaves only the held perch.
    for (ucover::link& l : table().links)
        if (l.to.object_nolink().get() == &table().covers[2])
            l.cost = 1000000;
    EXPECT_EQ(search_from_start(), 1) << "with no way round, the held perch is taken";
    EXPECT_EQ(search_from_start(other.get()), 1) << "and by its holder";
    (void)table().covers[1].unlock(gtl::weak_ptr<uobject>(other.get()), 0);
    // The holder has let go, so what closes the cover now is its next lock time alone.
    table().covers[1].next_lock = engine.timing().engine_time() + 1000;
    EXPECT_TRUE(harpy_search::occupied(table().covers[1], nullptr, engine.timing().engine_time()))
        << "closed until its next lock";
    // At the very time of its next lock the cover is open again.
    EXPECT_FALSE(harpy_search::occupied(table().covers[1], nullptr, engine.timing().engine_time() + 1000));
}

TEST(cover_search_costs, sums_saturate_and_buckets_cover_the_costs)
{
    // In plain u32 arithmetic this sum would wrap to 984 and make the dearest way look like a
    // cheap one.
    EXPECT_EQ(harpy_search::add_saturated(0xFFFFFFF0u, 1000), 0xFFFFFFFFu) << "a long detour stays dear";
    EXPECT_EQ(harpy_search::add_saturated(5, 1000), 1005u);
    // Costs below 1000 are spread at about 4.1 buckets a unit, so different costs keep their
    // order. From 1000 up all share the last bucket, 4095, where the bucket no longer tells them
    // apart; the largest u32 still has to stay within range.
    const struct {
        u32 cost, bucket;
    } buckets[] = {{0, 0}, {1, 4}, {3, 12}, {999, 4091}, {1000, 4095}, {1001, 4095}, {0xFFFFFFFFu, 4095}};
    for (const auto& b : buckets)
        EXPECT_EQ(harpy_search::bucket_of(b.cost), b.bucket) << b.cost;
}

TEST(cover_search_groups, a_cover_fails_outside_the_allowed_groups_or_in_a_forbidden_one)
{
    // The third set stays empty and is used as an allowed set without entries.
    harpy_search::group_bits allowed, forbidden, none;
    allowed.set(3);
    forbidden.set(4);
    ucover::cover item;
    // One allowed group is enough, in either slot, but a forbidden one overrules it: groups 3 and
    // 4 together fail. With the empty allowed set a cover in no group passes, while one in group 4
    // still fails.
    const struct {
        u8 group0, group1;
        // A reference to one of the sets above, which live as long as the table of cases.
        const harpy_search::group_bits& allow;
        bool passes;
    } cases[] = {
        {3, ucover::cover::no_group, allowed, true},   {ucover::cover::no_group, 3, allowed, true},
        {5, ucover::cover::no_group, allowed, false},  {3, 4, allowed, false},
        {ucover::cover::no_group, ucover::cover::no_group, none, true},
        {4, ucover::cover::no_group, none, false},
    };
    for (const auto& c : cases) {
        item.group0 = c.group0;
        item.group1 = c.group1;
        EXPECT_EQ(harpy_search::passes_groups(item, c.allow, forbidden), c.passes) << int(c.group0) << " "
                                                                                     << int(c.group1);
    }
}

// ---- the body and its brain ---------------------------------------------------------------

class harpy_brain : public cover_search {
protected:
    // The base goes first, so the table is empty and the clock has moved before the harpy is
    // built.
    void SetUp() override
    {
        cover_search::SetUp();
        g_entities = &registry;
        g_level = &level;
        // A heavy hit opens the crit for 1000 ms, and 5000 ms must pass before another can do so;
        // the times passed in the tests are chosen around these two.
        record.cover_crit_time = 1000;
        record.cover_crit_cooldown = 5000;
        body->params = &record;
        body->health = 100;
        body->_construct();
        brain = body->brains();
        ASSERT_NE(brain, nullptr) << "the harpy thinks with its own brain";
    }
    void TearDown() override
    {
        g_level = nullptr;
        g_entities = nullptr;
        // Last, in the reverse of the order in SetUp.
        cover_search::TearDown();
    }
    u32 now() const { return engine.timing().engine_time(); }
    // Sets the heavy bit by hand before the hit is told, so tests of the window do not depend on
    // the damage rules, which have their own test.
    void heavy_hit()
    {
        brain->preconds.set(ai::precond_heavy_damage);
        brain->on_hit(hit_info{});
    }

    entities_core registry;
    support::frame_level level;
    harpy::static_params record;
    gtl::intrusive_ptr<harpy_body> body{new harpy_body};
    harpy_brain_unit* brain = nullptr;
};

TEST_F(harpy_brain, a_heavy_hit_opens_one_cover_crit_and_refuses_others_within_the_cooldown)
{
    ASSERT_TRUE(load({{{0, 0, perch}, {3, 0, perch}}, {{0, 1, 1}}}));
    // The crit is accepted only onto a cover with no radius.
    table().covers[1].radius = 0;
    // A reference into the table, good until the next graph is loaded.
    ucover::link& link = table().links[0];
    // The link must have an additional motion, or the crit is refused whatever the window says.
    link.move_action_add = str_shared("jump_crit");
    heavy_hit();
    // Halfway through the window of 1000 ms.
    pass(500);
    // The flag starts at 1, so that its change to 0 can be seen.
    int mode = harpy_brain_unit::jump_plain, flag = 1;
    EXPECT_TRUE(brain->try_cover_crit(link, 0, mode, flag));
    EXPECT_EQ(mode, harpy_brain_unit::jump_crit);
    EXPECT_EQ(flag, 0) << "no attack on a crit";
    // Put back to a plain jump, as a mode left at jump_crit would be refused for that reason
    // alone. The window still has 500 ms to run, so the refusal shows that the crit was used up.
    mode = harpy_brain_unit::jump_plain;
    EXPECT_FALSE(brain->try_cover_crit(link, 0, mode, flag)) << "one crit per window";
    pass(1000);
    // 1500 ms after the first heavy hit, well short of the 5000 ms cooldown.
    heavy_hit();
    EXPECT_FALSE(brain->try_cover_crit(link, 0, mode, flag)) << "a heavy hit within the cooldown re-arms nothing";
    // Now 6500 ms after the first heavy hit, so the next one counts.
    pass(5000);
    heavy_hit();
    EXPECT_TRUE(brain->try_cover_crit(link, 0, mode, flag)) << "after the cooldown a heavy hit re-arms it";
}

// Two damage-handling presets: the first (heavy by the class's falloff)
// and one that plays its crits as deltas or not.
class preset_game : public support::plain_game {
public:
    // Answers for positions 0 and 1, and false for anything past them, which is how the brain
    // learns that a preset does not exist.
    bool damage_limits_at(u32 position, damage_limits& out) const override
    {
        if (position >= 2)
            return false;
        // Damage limit, cooldown in ms, and whether the crit is played as a delta. The second
        // preset's last value follows as_delta, so a test can switch it between hits.
        out = position == 0 ? damage_limits{60, 3000, false} : damage_limits{20, 6000, as_delta};
        return true;
    }
    bool as_delta = false;
};

TEST_F(harpy_brain, the_body_s_preset_decides_a_heavy_hit_which_sets_heavy_damage_and_opens_the_crit_window)
{
    preset_game game;
    // The game is a local object; its pointer is withdrawn at the end of the test, before the
    // object goes.
    publish_game(&game);
    // The limit the first preset is judged by: 2 is heavy there, although its own limit is 60.
    record.brain.crit_damage_falloff = 1;
    brain->params = &record.brain;
    // Hits further down are given with the last heavy hit stamped 0, so the clock must be beyond
    // the second preset's 6000 ms cooldown for them to count.
    pass(10000);
    // Damage must exceed the limit in both presets: 1 against a falloff of 1 and 20 against 20 are
    // not heavy. The cooldowns end differently: the first preset needs more than its 3000 ms, so
    // 3001 passes and 3000 fails, while the second already accepts exactly 6000 and refuses 5999.
    const struct {
        const char* what;
        u32 preset;
        float damage;
        u32 since_last;
        bool as_delta, heavy;
    } cases[] = {
        {"first preset: above the falloff after its cooldown", 0, 2, 3001, false, true},
        {"first preset: at the falloff", 0, 1, 3001, false, false},
        {"first preset: not after its cooldown", 0, 2, 3000, false, false},
        {"above the crit damage", 1, 21, 6000, false, true},
        {"at the crit damage", 1, 20, 6000, false, false},
        {"within the cooldown", 1, 21, 5999, false, false},
        {"a crit played as a delta", 1, 21, 6000, true, true},
        {"a preset the table lacks", 2, 1000, 100000, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        body->damage_handle_preset = c.preset;
        game.as_delta = c.as_delta;
        // The stamp is set back from the present by the case's interval; being u32, the difference
        // stays right even where the stamp itself wraps below zero.
        brain->heavy_damage_time = now() - c.since_last;
        // Starts at a value the call never gives, so the check below proves that the output is
        // written as 0 also when the hit is not heavy.
        int as_delta = 7;
        EXPECT_EQ(brain->is_heavy_damage(c.damage, as_delta), c.heavy);
        EXPECT_EQ(as_delta, c.heavy && c.as_delta ? 1 : 0);
    }

    ASSERT_TRUE(load({{{0, 0, perch}, {3, 0, perch}}, {{0, 1, 1}}}));
    table().covers[1].radius = 0;
    ucover::link& link = table().links[0];
    link.move_action_add = str_shared("jump_crit");
    // Gives one hit through on_hit alone and returns whether it set the heavy bit. Unlike
    // heavy_hit, the brain has to judge the damage itself.
    const auto hit_for = [&](float power, bool as_delta) {
        game.as_delta = as_delta;
        brain->hits.reset();
        // Stamp and bit are cleared before each hit, so no hit is refused by the cooldown of the
        // one before or credited with its bit.
        brain->heavy_damage_time = 0;
        brain->preconds.reset(ai::precond_heavy_damage);
        hit_info h;
        h.power = power;
        brain->on_hit(h);
        return brain->preconds.test(ai::precond_heavy_damage);
    };
    body->damage_handle_preset = 1;
    EXPECT_FALSE(hit_for(10, false)) << "a light hit";
    int mode = harpy_brain_unit::jump_plain, flag = 1;
    // The link, the cover and the mode would all do here; only the heavy hit is lacking.
    EXPECT_FALSE(brain->try_cover_crit(link, 0, mode, flag)) << "no heavy hit, no window";
    EXPECT_FALSE(hit_for(30, true)) << "a crit played as a delta sets nothing";
    // So a delta crit still starts the cooldown for the real ones.
    EXPECT_EQ(brain->heavy_damage_time, now()) << "but it counts as the last heavy hit";
    // The same power of 30 as before, over the limit of 20. It counts only because hit_for took
    // the stamp back to 0; otherwise it would fall within the cooldown just begun.
    EXPECT_TRUE(hit_for(30, false));
    EXPECT_TRUE(brain->try_cover_crit(link, 0, mode, flag)) << "the heavy hit opened the window";
    publish_game(nullptr);
}

// A harpy that keeps the flinches it is asked to play.
struct flinching_harpy : harpy {
    // Keeps the name as a string of its own in place of playing anything.
    void flinch_request(const str_shared& name) override { flinches.emplace_back(name.c_str()); }
    std::vector<std::string> flinches;
};

TEST_F(harpy_brain, its_hit_deltas_play_only_after_a_link_that_lets_them)
{
    ai_brain_unit_static_params::delta_preset any;
    // The preset number that the calls of play_dhp_deltas below ask for.
    any.dh_preset = 0;
    any.motion = str_shared("delta_hit");
    any.body_part1 = 1;
    // Added before the bird is constructed on this record.
    ASSERT_TRUE(record.brain.delta_presets.push_back(any));
    gtl::intrusive_ptr<flinching_harpy> bird{new flinching_harpy};
    bird->params = &record;
    bird->health = 100;
    bird->_construct();
    ASSERT_NE(bird->brains(), nullptr);
    bird->play_dhp_deltas(0);
    EXPECT_TRUE(bird->flinches.empty()) << "none before a link let them";
    // The first link has no type bits set by the test; the second differs from it only in bit 7.
    ucover::link plain_link, stilled_link;
    stilled_link.lnk_type = 0x80;
    // Passing a link decides for the time after it, until the next link is passed; the cover
    // itself may be null here.
    bird->on_pass_cover(nullptr, &plain_link);
    bird->play_dhp_deltas(0);
    ASSERT_EQ(bird->flinches.size(), 1u);
    EXPECT_EQ(bird->flinches[0], "delta_hit");
    bird->on_pass_cover(nullptr, &stilled_link);
    bird->play_dhp_deltas(0);
    // Still the one flinch from before: the request made after the second link added nothing.
    EXPECT_EQ(bird->flinches.size(), 1u) << "a link with bit 7 stills them";
}

TEST_F(harpy_brain, stopping_drops_the_links_still_queued)
{
    ASSERT_TRUE(load({{{0, 0, perch}, {3, 0, perch}}, {{0, 1, 1}}}));
    // The queue holds pointers to links in the table, as a planned leap would leave them.
    ASSERT_TRUE(brain->animation.jump_script.push_back(&table().links[0]));
    ai_script_part part;
    part.code = ai::part_stop_moving;
    ASSERT_NE(brain->default_task(), nullptr);
    (void)brain->part_start(*brain->default_task(), part);
    // Starting the stop part must empty the queue itself, since a link left there would still be
    // waiting for the animation.
    EXPECT_EQ(brain->animation.jump_script.size(), 0u) << "no leap on from where it stopped";
}

TEST_F(harpy_brain, the_cover_crit_applies_only_to_a_plain_first_step_onto_a_point_cover_with_a_crit_motion)
{
    ASSERT_TRUE(load({{{0, 0, perch}, {3, 0, perch}, {6, 0, perch}}, {{0, 1, 1}, {0, 2, 1}}}));
    // Link 0 ends on a cover without a radius and link 1 on one with it, so choosing the link
    // chooses whether that rule is met.
    table().covers[1].radius = 0;
    table().covers[2].radius = 1;
    // Writes the motion anew at each use, so the row that blanks it on link 0 cannot spoil a later
    // use of the same link.
    const auto crit_link = [&](u32 index, const char* add) -> ucover::link& {
        ucover::link& l = table().links[index];
        l.move_action_add = str_shared(add);
        return l;
    };
    // Every row breaks one condition and meets the others, so a refusal points at the rule named
    // in the row.
    const struct {
        const char* what;
        u32 link;
        const char* add;
        int mode, step;
    } refusals[] = {
        {"an attack leap", 0, "jump_crit", harpy_brain_unit::jump_attack, 0},
        {"a crit jump", 0, "jump_crit", harpy_brain_unit::jump_crit, 0},
        {"a later step", 0, "jump_crit", harpy_brain_unit::jump_plain, 1},
        {"an end cover with a radius", 1, "jump_crit", harpy_brain_unit::jump_plain, 0},
        {"a link without an additional motion", 0, "", harpy_brain_unit::jump_plain, 0},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.what);
        // The clock stands still throughout the loop, so no row is refused because the window ran
        // out.
        heavy_hit();
        int mode = r.mode, flag = 1;
        EXPECT_FALSE(brain->try_cover_crit(crit_link(r.link, r.add), r.step, mode, flag));
        // A refusal must leave both outputs as they came in, because the caller goes on with the
        // jump it had planned.
        EXPECT_EQ(mode, r.mode);
        EXPECT_EQ(flag, 1);
    }
    heavy_hit();
    // One ms past the window of 1000. Link, step and mode are all acceptable, so the time alone
    // decides.
    pass(1001);
    int mode = harpy_brain_unit::jump_plain, flag = 1;
    EXPECT_FALSE(brain->try_cover_crit(crit_link(0, "jump_crit"), 0, mode, flag)) << "the window closed";
}

TEST_F(harpy_brain, the_nearby_scan_takes_the_nearest_cover_and_of_two_nearly_as_near_the_one_facing_its_way)
{
    EXPECT_EQ(brain->move_type_param, harpy_brain_unit::no_param) << "a skeleton without \"move_type\"";
    // The harpy at the origin faces +z; two covers about a metre away (the
    // second 0.01 m² nearer: a near tie), each facing +x or +z; a third
    // 1.5 m away.
    const auto scan = [&](float first_facing_x, float second_facing_x) {
        // Lays out three covers anew, drops the current one and returns the index of the cover
        // chosen, or -1.
        table().unload_dynamic();
        cover_files::level_spec level;
        // The squared distances are 1, about 0.99 and 2.25. The first two are close enough for
        // facing to decide; the third is too far for its good facing to matter.
        for (const auto& [x, z, fx] : {std::tuple{1.0f, 0.0f, first_facing_x}, std::tuple{0.0f, 0.995f, second_facing_x},
                                       std::tuple{-1.5f, 0.0f, 0.0f}}) {
            cover_files::cover_spec c;
            c.position[0] = x;
            c.position[2] = z;
            c.facing[0] = fx;
            // Each cover faces along one axis only: x when fx is given, otherwise +z, the way the
            // harpy looks.
            c.facing[2] = fx != 0 ? 0.0f : 1.0f;
            level.covers.push_back(c);
        }
        const std::vector<u8> file = cover_files::level_file(level);
        EXPECT_TRUE(table().load_level_file(file.data(), u32(file.size())));
        // One known type, so an index such as 7 lies past the table.
        EXPECT_TRUE(table().cover_types.resize(1));
        // A current cover that still holds is kept without a new search, so it is dropped first.
        brain->cur_cover.reset();
        return brain->set_cur_cover(harpy_brain_unit::exclude_none) && brain->cur_cover.get()
                   ? int(brain->cur_cover.get() - table().covers.data())
                   : -1;
    };
    // Position and forward axis are what the scan compares the covers with.
    body->xform.c = {0, 0, 0, 1};
    body->xform.k = {0, 0, 1, 0};
    EXPECT_EQ(scan(1.0f, 0.0f), 1) << "a near tie: the one facing the harpy's way";
    // Here the second cover is nearer by 0.01 but faces away to the side, so being nearest does
    // not win.
    EXPECT_EQ(scan(0.0f, 1.0f), 0) << "a near tie: the first faces its way better and keeps it";
    // With the two near covers out of the running, the only candidate left is the third at 1.5 m.
    table().covers[0].cover_type_id = 7;
    table().covers[1].cover_type_id = 7;
    brain->cur_cover.reset();
    ASSERT_TRUE(brain->set_cur_cover(harpy_brain_unit::exclude_none));
    EXPECT_EQ(brain->cur_cover.get(), &table().covers[2]) << "covers of no known type are passed over";
    // The current cover is not reset this time, so this is the case of a cover being kept.
    EXPECT_TRUE(brain->set_cur_cover(harpy_brain_unit::exclude_none)) << "the cover it is at holds";
    body->xform.c = {10, 0, 10, 1};
    // Without this the harpy would be asked about the cover it has, and not about finding one from
    // more than 13 m away.
    brain->cur_cover.reset();
    EXPECT_FALSE(brain->set_cur_cover(harpy_brain_unit::exclude_none)) << "no cover within 2 m";
}

TEST(harpy_fall, a_dead_harpy_over_the_ground_rises_to_its_height_and_never_above_then_sinks_onto_it)
{
    harpy body;
    body.start_fall(1.2f, true, true);
    // The rate is in metres per ms and positive means down; it is multiplied by the frame's ms to
    // give a step.
    EXPECT_FLOAT_EQ(body.adjust_ground_dist, -0.003f) << "1.2 m up at \"die_started\": an upward rate";
    EXPECT_TRUE(body.falling);
    bool landed = false;
    // The step is 16 × -0.003 = -0.048, which would lift the body to 1.248; the result is held at
    // 1.2.
    EXPECT_FLOAT_EQ(harpy::fall_height(1.2f, 1.2f, 16 * body.adjust_ground_dist, 1.2f, landed), 1.2f)
        << "never lifted above the height before the frame's move";
    EXPECT_FALSE(landed);

    body.start_fall(1.2f, true, false);
    EXPECT_FLOAT_EQ(body.adjust_ground_dist, 1.2f / 500);
    ASSERT_TRUE(body.falling);
    float y = 1.2f;
    u32 frames = 0;
    // Each frame of 100 ms takes off 0.24: 0.96, 0.72, 0.48, 0.24, 0. The sixth reports the
    // landing. The limit of 100 only keeps a fall that never lands from hanging the test.
    for (; body.falling && frames < 100; ++frames) {
        // The ground lies at 0, so the body's height is also its height above the ground, and y
        // can be passed for both.
        y = harpy::fall_height(y, y, 100 * body.adjust_ground_dist, y, landed);
        if (landed)
            body.falling = false;
    }
    EXPECT_EQ(frames, 6u) << "down within 500 ms; the frame after it, no step left above the ground, lands";
    EXPECT_NEAR(y, 0.0f, 1e-5f) << "onto the ground";
    // A height above ground of -0.2 puts the ground at 0.5 + 0.2 = 0.7; the downward step of 0.1
    // is not applied.
    EXPECT_FLOAT_EQ(harpy::fall_height(0.5f, 0.5f, 0.1f, -0.2f, landed), 0.7f) << "below the ground: up onto it";

    body.start_fall(harpy::no_ground_height, false, false);
    EXPECT_FLOAT_EQ(body.adjust_ground_dist, 0.3f) << "no ground: 150 m over 500 ms";
    EXPECT_TRUE(body.falling);
    EXPECT_TRUE(body.no_ground);
    // The same body starts again over ground, so the mark left by the fall without ground must be
    // taken back.
    body.start_fall(0.5f, true, true);
    EXPECT_FALSE(body.no_ground);
    body.start_fall(2.0f, true, true);
    EXPECT_FALSE(body.falling) << "high enough at \"die_started\": it holds";
}

TEST(harpy_death, every_death_asks_for_die_and_holds_no_death_motion_the_graph_refuses)
{
    gtl::intrusive_ptr<harpy_body> body{new harpy_body};
    const hit_info h;
    str_shared name;
    // Named by its class to reach the general rule past the harpy's own, which is called two lines
    // further on.
    body->monster::play_die_spec_request(name, h);
    EXPECT_EQ(name.size(), 0u) << "the body's rule asks a graph it does not have";
    body->play_die_spec_request(name, h);
    // The harpy's rule gives the name without asking a graph, so a death is requested even on a
    // body without one.
    EXPECT_EQ(name, actions()->die);
    EXPECT_EQ(body->play_die(h), 0) << "no graph takes it";
    // The bit may be set only when a motion really plays; set without one, it would keep waiting
    // for an end that never comes.
    EXPECT_EQ(body->dying_mask & harpy::death_anim_bit, 0u) << "so nothing holds the ragdoll back";
    EXPECT_FALSE(body->ragdoll_out_aimap()) << "a flier may die off the AI map";
}

TEST(harpy_ice, breakable_ice_cracks_under_a_live_harpy_only_by_its_flag_or_its_stamp)
{
    harpy body;
    body.health = 1;
    EXPECT_FALSE(body.cracks_ice(1000));
    body.always_crack_ice = true;
    EXPECT_TRUE(body.cracks_ice(1000));
    body.always_crack_ice = false;
    // The stamp gives 500 ms, the end included: 1500 still cracks, 1501 does not.
    body.ice_crack = 1000;
    EXPECT_TRUE(body.cracks_ice(1500));
    EXPECT_FALSE(body.cracks_ice(1501));
    body.health = 0;
    // Sixteen below the top of u32: adding 500 in 32 bits would give 484, far less than the time
    // asked about below.
    body.ice_crack = 0xFFFFFFF0u;
    EXPECT_TRUE(body.cracks_ice(0xFFFFFFFEu)) << "the window's end does not wrap";
    body.on_ice_cracked(5000);
    // The stamp is set 400 ms back, which leaves 100 of its 500 ms: after a crack at 5000 it holds
    // until 5100.
    EXPECT_EQ(body.ice_crack, 4600u);
}

} // namespace harpy_cases
