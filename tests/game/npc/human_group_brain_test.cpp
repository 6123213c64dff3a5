// The human squad brain: made by the human brain for a new squad and
// handed to its members as their combat-action group; the squad cooldowns
// (refused until the default cooldown passed, lifted by a cancel,
// saturating, one winner among threads); open combat's spacing; the nearest member to the threat
// (nobody beyond about 31.6 m); the sector code and the blocked spot; the
// followers' roles; the stale search dismissed; the end cover's walk; a
// leader's first cover on a navigation map; the
// saved threat position, a damaged one loading as none.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "ai/cover/ucover.h"
#include "ai/graph_server.h"
#include "ai/ground/ground_fixture.h"
#include "ai/cover_writer.h"
#include "ai/nav_map_writer.h"
#include "ai/tasks/human_tasks.h"
#include "core/archive/archive_fixtures.h"
#include "core/archive/u_archive.h"
#include "formats/content_writers.h"
#include "game/npc/human/human_brain_unit.h"
#include "game/npc/human/human_group_brain_unit.h"
#include "game/npc/human/net_human.h"
#include "objects/base/human.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/level/igame_level.h"

namespace human_group_cases {

using human_body = uobject_t<net_human, 0, 25>;
using group = human_group_brain_unit;

// Four living humans under one group name form one squad, standing on the x axis at 0, 1, 2 and 3
// m. The brains and the squad are plain pointers into what the bodies keep alive, so a test may
// move, wound or retime a member directly and then ask the squad.
class human_group : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_level = &level;
        // Starts the clock well above zero, so that times such as now() - 501 don't wrap below it
        // and a time of 0 lies long in the past.
        pass(10000);
        for (u32 i = 0; i < 4; ++i) {
            bodies.emplace_back(new human_body);
            human_body& body = *bodies.back();
            body.health = 100;
            body.brain(std::make_unique<human_brain_unit>());
            body._construct();
            body.xform.c = {float(i), 0, 0, 1};
            human_brain_unit* brain = body.base_brains()->is_human_brains();
            // The shared name is what brings the four brains into the same squad; add_to_group
            // goes by it, so it has to be set first.
            brain->group_name_value = str_shared("test_human_squad");
            brain->add_to_group();
            // Slot 0 is the default cooldown, used by dodging and by types 1 and 2 in the tests
            // below; slot 6 serves type 7. The tests change brains[0]'s figures alone, and the
            // squad's timeouts follow them.
            brain->statics.group_cooldowns[0] = 4000;
            brain->statics.group_cooldowns[6] = 9000;
            brains.push_back(brain);
        }
        squad = brains[0]->group_ptr()->is_human_group_brain();
        ASSERT_NE(squad, nullptr);
    }
    void TearDown() override
    {
        // The members leave while their bodies still live, since the fixture's fields are
        // destroyed after TearDown. One test has already taken member 3 out by then, so a second
        // removal has to do no harm.
        for (human_brain_unit* brain : brains)
            brain->remove_from_group();
        // The cover manager is global: covers loaded by one test would otherwise still be found by
        // the next.
        ucover_manager->unload_dynamic();
        g_level = nullptr;
    }
    u32 now() const { return engine.timing().engine_time(); }
    // The timing takes at most 200 ms a frame.
    void pass(u32 ms)
    {
        // The step is subtracted after the body has run, so both min calls see the same remainder:
        // pass(3999) makes nineteen steps of 200 ms and one of 199. A single large advance would
        // be cut to 200 ms.
        for (; ms > 0; ms -= std::min(ms, 200u))
            clock.advance(std::min(ms, 200u));
    }
    // Members stand in the order SetUp added them, so index i means the same human here, in bodies
    // and in brains. The reference points into the squad's own list; don't hold it while the
    // membership changes.
    squad_member& member(u32 i) { return squad->members().members[i]; }
    // A member ready to search: alert, on a cell, with its search enabled.
    void ready(u32 i)
    {
        brains[i]->mental_state = human_brain_unit::mental_alert;
        brains[i]->search_enabled = 1;
        brains[i]->last_node.cell = 0;
        // A threat lost long enough ago (no waits) lets it go searching.
        brains[i]->threat.object = gtl::weak_ptr<uobject>(foe.get());
        brains[i]->human_search_task()->time_threat_detected = 0;
    }
    void threat_at(u32 i, const _vec3<float>& at)
    {
        // Unlike ready, this sets has_threat, which makes the member count as feeling the threat
        // and lets its feel_pos serve as reference when the squad has no position of its own.
        brains[i]->has_threat = 1;
        brains[i]->threat.object = gtl::weak_ptr<uobject>(foe.get());
        brains[i]->threat.feel_pos = at;
    }

    // Fields are destroyed in reverse order, so the clock and the level, declared first, outlive
    // the bodies that depend on them.
    level_test::manual_clock clock;
    support::frame_level level;
    std::vector<gtl::intrusive_ptr<human_body>> bodies;
    // Something for threats and enemies to point at; it isn't constructed and joins no squad. The
    // brains hold it weakly, so this reference is what keeps it alive.
    gtl::intrusive_ptr<human_body> foe{new human_body};
    std::vector<human_brain_unit*> brains;
    group* squad = nullptr;
};

TEST_F(human_group, the_human_brain_makes_a_human_squad_and_takes_it_as_its_combat_group)
{
    // The cast turns the squad into the base that combat_group points to; the two addresses need
    // not be equal as raw numbers.
    for (human_brain_unit* brain : brains)
        EXPECT_EQ(brain->combat_group, static_cast<human_combat_group*>(squad));
    EXPECT_EQ(squad->members().size(), 4u);
    brains[3]->remove_from_group();
    EXPECT_EQ(brains[3]->combat_group, nullptr);
}

TEST_F(human_group, a_combat_action_is_refused_until_the_default_group_cooldown_passed_and_a_cancel_lifts_it)
{
    // With T as the present time, this success sets dodging's timeout to T + 4000. The next call
    // is refused at T, and again at T + 3999, while T + 4000 itself is accepted: the end of the
    // cooldown is inclusive.
    EXPECT_TRUE(squad->select_combat_action(human_brain_unit::ca_dodging));
    EXPECT_FALSE(squad->select_combat_action(human_brain_unit::ca_dodging));
    EXPECT_TRUE(squad->select_combat_action(human_brain_unit::ca_ambush)) << "another type has its own timeout";
    pass(3999);
    EXPECT_FALSE(squad->select_combat_action(human_brain_unit::ca_dodging));
    clock.advance(1);
    EXPECT_TRUE(squad->select_combat_action(human_brain_unit::ca_dodging));
    // The success just before has set a new timeout 4000 ms ahead, so without the cancel the next
    // selection would be refused.
    squad->cancel_combat_action(human_brain_unit::ca_dodging);
    EXPECT_TRUE(squad->select_combat_action(human_brain_unit::ca_dodging));

    // Starting doesn't ask whether the cooldown has passed; it sets the timeout at once. That lets
    // the test read the value itself instead of probing it by waiting.
    squad->start_combat_action(human_brain_unit::ca_weapon_change_2);
    EXPECT_EQ(squad->ca_group_timeout(7), now() + 9000) << "type 7 takes type 6's cooldown";
    EXPECT_FALSE(squad->select_combat_action(8)) << "no such type";
}

TEST_F(human_group, cooldown_sums_saturate_and_one_thread_wins_each_timeout)
{
    // This is 16 below 2 to the 32nd. With the clock at 10000 a plain sum would wrap to 9984, a
    // time already past, and the cooldown would be over the moment it began.
    brains[0]->statics.group_cooldowns[0] = 0xFFFFFFF0u;
    EXPECT_TRUE(squad->select_combat_action(1));
    EXPECT_EQ(squad->ca_group_timeout(1), 0xFFFFFFFFu) << "held at all ones, not wrapped to an early time";
    EXPECT_FALSE(squad->select_combat_action(1));

    // Back to a normal cooldown, and type 2 below hasn't been selected yet, so its timeout is open
    // when the threads start.
    brains[0]->statics.group_cooldowns[0] = 4000;
    std::atomic<int> won{0};
    std::vector<std::thread> members;
    // The clock stands still meanwhile, so a second success could come only from two threads both
    // reading the old timeout before either wrote the new one. Checking and setting must therefore
    // be one atomic step.
    for (int i = 0; i < 4; ++i)
        members.emplace_back([&] { won += squad->select_combat_action(2) ? 1 : 0; });
    // Joined before the count is read, and because destroying a thread that is still joinable ends
    // the program.
    for (std::thread& t : members)
        t.join();
    EXPECT_EQ(won.load(), 1);
}

TEST_F(human_group, the_member_nearest_the_threat_counts_only_within_about_thirty_one_metres)
{
    // The threat lies at the origin and the members on the x axis, so x is also the distance. The
    // last two cases pin the range between 31.5 and 31.7 m; the second kills the nearest member,
    // at 2 m, and the one at 5 m takes its place.
    struct nearest_case {
        const char* name;
        float x[4];
        int wounded_or_dead;  // -1 none
        int nearest;          // -1 nobody
    };
    const nearest_case cases[] = {
        {"the nearest of four", {5, 2, 9, 30}, -1, 1},
        {"a dead one is passed over", {5, 2, 9, 30}, 1, 0},
        {"31.5 m is within range", {31.5f, 40, 50, 60}, -1, 0},
        {"31.7 m is not", {31.7f, 40, 50, 60}, -1, -1},
    };
    // A valid squad position is the reference by itself, so no member has to feel a threat here.
    squad->threat_valid = true;
    squad->threat_pos = {0, 0, 0};
    for (const nearest_case& c : cases) {
        SCOPED_TRACE(c.name);
        for (u32 i = 0; i < 4; ++i) {
            bodies[i]->xform.c = {c.x[i], 0, 0, 1};
            // Health is written anew for the whole squad in each round, or the member killed in
            // the second case would stay dead in the later ones.
            bodies[i]->health = int(i) == c.wounded_or_dead ? 0.0f : 100.0f;
        }
        human* found = squad->threat_nearest();
        EXPECT_EQ(found, c.nearest < 0 ? nullptr : static_cast<human*>(bodies[u32(c.nearest)].get()));
        if (c.nearest >= 0) {
            EXPECT_TRUE(squad->threat_nearest(*bodies[u32(c.nearest)]));
            // Asks about some other member, who must be told no: member 3, or member 2 if 3 is
            // itself the nearest.
            EXPECT_FALSE(squad->threat_nearest(*bodies[u32(c.nearest) == 3 ? 2 : 3]));
        }
    }
}

TEST_F(human_group, without_a_squad_threat_the_first_member_that_feels_one_gives_the_reference)
{
    // The places are 0, 10, 20 and 30 m. With the threat felt at 12 m below, member 1 is 2 m from
    // it, member 2 is 8 m and member 3 is 18 m.
    for (u32 i = 0; i < 4; ++i)
        bodies[i]->xform.c = {float(i) * 10, 0, 0, 1};
    EXPECT_EQ(squad->threat_nearest(), nullptr);
    EXPECT_FALSE(squad->threat_nearest(*bodies[0])) << "no reference at all";
    // Only member 2 feels it. The search over the squad takes its reference from the first member
    // that feels a threat and starts comparing there, so its answer depends on member order and
    // can differ from the question about a single member.
    threat_at(2, {12, 0, 0});
    EXPECT_EQ(squad->threat_nearest(), static_cast<human*>(bodies[2].get()))
        << "members met before the one that feels the threat are skipped, member 1 at 2 m too";
    EXPECT_FALSE(squad->threat_nearest(*bodies[2])) << "asked about itself, member 1 is strictly nearer";
    EXPECT_FALSE(squad->threat_nearest(*bodies[1])) << "it feels no threat and the squad has none";
    squad->threat_valid = true;
    // The squad's position is now member 1's own place, at distance 0, and it takes over from the
    // threat that member 2 feels.
    squad->threat_pos = {10, 0, 0};
    EXPECT_TRUE(squad->threat_nearest(*bodies[1]));
}

TEST_F(human_group, the_sector_code_is_the_direction_times_the_distance_band)
{
    struct sector_case {
        _vec3<float> to;
        s32 code;
    };
    const float pi = 3.14159265f;
    // The angle step is cut to a whole number before the band multiplies it. Ahead gives 3.1416 /
    // 0.1963, cut to 16; right gives 24; behind gives 32, times 3 is 96. The angle of behind has
    // to come out as +pi, since -pi would give step 0.
    const auto code = [pi](float angle, float band) { return s32(float(s32((angle + pi) / 0.1963f)) * band); };
    // The bands used are 0 at 4 m, 0.5 at 7.5 m, 1 at 10 m and 3 at 40 m: the band grows smoothly
    // beyond 5 m and is then capped. Straight up makes 16 * 0.5 = 8.
    const sector_case cases[] = {
        {{0, 0, 0}, 0},                          // no distance: band 0
        {{0, 0, 4}, 0},                          // within 5 m: band 0
        {{0, 0, 10}, code(0, 1)},                // ahead, 10 m: band 1
        {{10, 0, 0}, code(pi / 2, 1)},           // to the right
        {{0, 0, -40}, code(pi, 3)},              // behind, far: band 3 at most
        {{0, 7.5f, 0}, s32(float(s32(pi / 0.1963f)) * 0.5f)},  // straight up: the angle of no direction
    };
    for (const sector_case& c : cases)
        EXPECT_EQ(group::calculate_sector({0, 0, 0}, c.to), c.code) << c.to.x << " " << c.to.y << " " << c.to.z;
}

TEST_F(human_group, a_spot_is_blocked_by_a_slow_member_near_it_other_than_the_asker)
{
    // This is member 1's place. The last two arguments are the radius and the speed below which a
    // member blocks, and both limits are strict: at x 1.5 members 1 and 2 are exactly 0.5 m away
    // and don't block, and a standing member isn't slower than 0.
    const _vec3<float> spot = {1, 0, 0};
    EXPECT_TRUE(squad->is_sector_blocked(spot, bodies[0].get(), 0.5f, 0.1f)) << "member 1 stands on it";
    EXPECT_FALSE(squad->is_sector_blocked(spot, bodies[1].get(), 0.5f, 0.1f)) << "the asker itself";
    EXPECT_FALSE(squad->is_sector_blocked({1.5f, 0, 0}, bodies[0].get(), 0.5f, 0.1f)) << "nobody nearer than 0.5 m";
    EXPECT_FALSE(squad->is_sector_blocked(spot, bodies[0].get(), 0.5f, 0.0f)) << "not slower than zero";
}

TEST_F(human_group, followers_take_roles_six_and_seven_or_four_with_the_leader_two)
{
    struct follower_case {
        const char* name;
        u32 before[4];  // the roles, leader first
        u32 ready;      // members 1.. this many after the followers are candidates
        u32 after[4];
    };
    // A lone newcomer beside a leader becomes role 4 and turns the leader from 1 to 2. Two
    // newcomers take 6 and 7, and one joining an existing follower takes 6; in both cases the
    // leader stays 1. Two followers are the limit, so a third candidate is left at 0.
    const follower_case cases[] = {
        {"one follower and one candidate", {1, 4, 0, 0}, 1, {1, 4, 6, 0}},
        {"none and two candidates", {1, 0, 0, 0}, 2, {1, 6, 7, 0}},
        {"none and one candidate", {1, 0, 0, 0}, 1, {2, 4, 0, 0}},
        {"two followers already", {1, 4, 4, 0}, 1, {1, 4, 4, 0}},
        {"one follower and no candidate", {1, 4, 0, 0}, 0, {1, 4, 0, 0}},
    };
    for (const follower_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first member after the leader without a role; 4 means there is none. With roles {1,
        // 4, 0, 0} it is 2, so one candidate means member 2 is made ready and the follower is left
        // alone.
        u32 first_free = 4;
        for (u32 i = 0; i < 4; ++i) {
            member(i).search_role = c.before[i];
            // What ready set in an earlier case stays on the brain. The free mental state is
            // enough to take a member out of the candidates again.
            brains[i]->mental_state = ai::mental_free;
            if (i > 0 && c.before[i] == 0 && first_free == 4)
                first_free = i;
        }
        brains[0]->mental_state = human_brain_unit::mental_danger;
        for (u32 i = first_free; i < first_free + c.ready && i < 4; ++i)
            ready(i);
        // True even where nobody was added, as in the last two cases: it doesn't tell that a
        // follower was found.
        EXPECT_TRUE(squad->search_add_followers());
        for (u32 i = 0; i < 4; ++i)
            EXPECT_EQ(member(i).search_role, c.after[i]) << "member " << i;
    }
    member(0).search_role = group::role_leader;
    brains[0]->mental_state = human_brain_unit::mental_scary;
    EXPECT_FALSE(squad->search_add_followers()) << "a scared leader takes no followers";
}

TEST_F(human_group, a_stale_search_waits_500_ms_and_is_dismissed_at_501_for_three_seconds)
{
    ready(1);
    search_task& task = *brains[1]->human_search_task();
    struct wait_case {
        u32 elapsed;
        bool waits;
        u32 role_after;
    };
    for (const wait_case& c : {wait_case{500, true, 4}, wait_case{501, false, 0}}) {
        SCOPED_TRACE(c.elapsed);
        member(1).search_role = group::role_single_follower;
        // Relies on the clock being past 501 ms, or the unsigned subtraction would wrap.
        member(1).search_time = now() - c.elapsed;
        // Cleared for each round, so that a block left by a dismissal can't affect the next one.
        task.in_black_list = 0;
        EXPECT_EQ(squad->should_wait(), c.waits);
        EXPECT_EQ(member(1).search_role, c.role_after);
    }
    // These checks look at what the 501 ms round left behind. Dismissal does more than drop the
    // role: it stamps the member's time and bars its task for 3000 ms, which good4search then
    // respects.
    EXPECT_EQ(member(1).search_time, now());
    EXPECT_EQ(task.in_black_list, now() + 3000);
    EXPECT_FALSE(squad->good4search(brains[1]));
    // Lands exactly on the end of the bar, where the member is accepted again.
    pass(3000);
    EXPECT_TRUE(squad->good4search(brains[1]));

    member(1).search_role = group::role_single_follower;
    member(1).search_time = 0;
    EXPECT_FALSE(squad->should_wait()) << "an idle member without a time is dismissed at once";
    EXPECT_EQ(member(1).search_role, 0u);
}

TEST_F(human_group, the_roles_are_counted_and_named)
{
    // Role 3 counts as a search leader and 12 as the approach leader, while 6 and 10 are both
    // followers. Neither leader may slip into the follower count.
    const u32 roles[4] = {12, 3, 6, 10};
    for (u32 i = 0; i < 4; ++i)
        member(i).search_role = roles[i];
    EXPECT_EQ(squad->search_get_leader(), static_cast<human*>(bodies[1].get()));
    EXPECT_EQ(squad->approach_get_leader(), static_cast<human*>(bodies[0].get()));
    EXPECT_EQ(squad->search_get_followers(), 2u);
    u_vector<gtl::weak_ptr<uobject>> followers;
    // The filling overload has to agree with the count above and keeps the members' order.
    squad->search_get_followers(followers);
    ASSERT_EQ(followers.size(), 2u);
    EXPECT_EQ(followers[0].get(), bodies[2].get());
    EXPECT_EQ(followers[1].get(), bodies[3].get());
}

// Open combat's spacing: a member fighting in the open learns whether a
// squad mate also fighting in the open stands within 3.5 m on the right of
// its line to the enemy; a member not in open combat, or without an enemy,
// is left as it was.
TEST_F(human_group, a_member_in_open_combat_is_blocked_by_a_mate_in_open_combat_on_its_right)
{
    // Puts a member into or out of open combat by choosing its current task directly, without
    // waiting for its brain to decide. The assertion inside leaves just this lambda when it fails;
    // the test itself goes on.
    const auto in_open_combat = [&](u32 i, bool on) {
        base_task_manager& tasks = brains[i]->tasks;
        if (!on)
            tasks.on_load_dynamic();  // no current task, without hooks
        for (u32 t = 0; on && t < tasks.size(); ++t)
            if (tasks.task(t) == brains[i]->common_combat_task())
                tasks.cur_task_idx(t);
        ASSERT_EQ(brains[i]->common_combat_task()->is_active(), on);
    };
    struct spacing_case {
        const char* name;
        _vec3<float> mate;   // member 1's place; member 0 stands at the origin, its enemy 10 m down +z
        bool mate_fights;    // member 1 is in open combat
        bool has_enemy;      // member 0 has an enemy
        bool was_blocked;    // member 0's bit before the step
        bool blocked;
    };
    // Facing +z, the right-hand side (u.z, 0, -u.x) is +x.
    const spacing_case cases[] = {
        {"a mate 2 m on the right", {2, 0, 1}, true, true, false, true},
        {"a mate 2 m on the left", {-2, 0, 1}, true, true, true, false},
        {"a mate on the right but 3.5 m away", {3.5f, 0, 0}, true, true, true, false},
        {"a mate on the right just within 3.5 m", {3.49f, 0, 0}, true, true, false, true},
        {"a mate on the line to the enemy", {0, 0, 2}, true, true, true, false},
        {"a mate on the right not in open combat", {2, 0, 1}, false, true, false, false},
        {"no enemy: the bit is left as it was", {-2, 0, 1}, true, false, true, true},
    };
    foe->health = 100;
    for (const spacing_case& c : cases) {
        SCOPED_TRACE(c.name);
        bodies[0]->xform.c = {0, 0, 0, 1};
        bodies[1]->xform.c = {c.mate.x, c.mate.y, c.mate.z, 1};
        // Members 2 and 3 are parked far to the left, out of the 3.5 m, so that member 1 alone can
        // block.
        bodies[2]->xform.c = {-20, 0, 0, 1};
        bodies[3]->xform.c = {-30, 0, 0, 1};
        in_open_combat(0, true);
        in_open_combat(1, c.mate_fights);
        brains[0]->enemy = c.has_enemy ? gtl::weak_ptr<uobject>(foe.get()) : gtl::weak_ptr<uobject>();
        // Gives the line along +z from the origin. The mate at {2, 0, 1} is then about 2.24 m away
        // with a sideways part of +2, so it blocks; one on the line has a sideways part of 0 and
        // doesn't.
        brains[0]->enemy_pos = {0, 0, 10};
        brains[1]->enemy = gtl::weak_ptr<uobject>(foe.get());
        brains[1]->enemy_pos = {c.mate.x, 0, 10};
        // The bit mostly starts opposite to the expected result, so the step has to change it. In
        // the last case it starts set and must survive, as without an enemy nothing is decided.
        if (c.was_blocked)
            brains[0]->preconds.set(ai::precond_cc_blocked);
        else
            brains[0]->preconds.reset(ai::precond_cc_blocked);
        squad->update_common_combat();
        EXPECT_EQ(brains[0]->preconds.test(ai::precond_cc_blocked), c.blocked);
    }
    in_open_combat(0, false);
    in_open_combat(1, false);
}

// The end cover: the nearest free cover of the combat kind, walking the
// sorted table outward and stopping at one within 3 m.
TEST_F(human_group, the_end_cover_is_the_nearest_free_combat_cover)
{
    const std::vector<u8> types = cover_files::type_file(cover_files::demo_types());
    archive_test::reading in(types);
    ucover_manager->load(*in);
    cover_files::level_spec covers;
    const float xs[] = {0, 10, 20, 30, 40};
    const u8 kinds[] = {1, 1, 0, 1, 1};  // type 1 is of the combat kind, type 0 is not
    for (u32 i = 0; i < 5; ++i) {
        cover_files::cover_spec c;
        c.position[0] = xs[i];
        c.cover_type = kinds[i];
        covers.covers.push_back(c);
    }
    const std::vector<u8> file = cover_files::level_file(covers);
    ASSERT_TRUE(ucover_manager->load_level_file(file.data(), u32(file.size())));
    struct end_case {
        float x;
        float nearest_x;  // -1: none
    };
    u32 index = 0;
    // From 21 the nearest cover is at 20, but of the wrong kind, so 30 (9 m) beats 10 (11 m). From
    // 12 the one at 10 is within 3 m and ends the walk. From -50 the first entry is still taken:
    // there is no upper limit at 50 m.
    for (const end_case& c : {end_case{21, 30}, end_case{12, 10}, end_case{-50, 0}}) {
        const ucover::cover* found = squad->get_end_cover({c.x, 0, 0}, index, nullptr);
        ASSERT_NE(found, nullptr) << c.x;
        EXPECT_FLOAT_EQ(found->position.x, c.nearest_x) << c.x;
    }
    ucover::cover* ten = squad->get_end_cover({10, 0, 0}, index, nullptr);
    // A lock time in the future makes the cover count as taken. From 11 the cover at 10 is then
    // passed, 20 is of the wrong kind, and 0 (11 m) beats 30 (19 m).
    ten->next_lock = now() + 1;
    EXPECT_FLOAT_EQ(squad->get_end_cover({11, 0, 0}, index, nullptr)->position.x, 0) << "a blocked cover is passed";
    ten->next_lock = 0;
    // The types live in the global manager too, and this fixture's TearDown unloads the covers
    // without clearing them.
    ucover_manager->cover_types.clear();
}

// A leader on a navigation map (a 10 m room about the origin, so that it
// can reach the covers of its region): a first cover is looked for only on
// the way to an end cover more than 10 m off or on another floor.
class human_leader_on_the_map : public ground_tests::graph_fixture {
protected:
    void SetUp() override
    {
        graph_fixture::SetUp();
        g_level = &level;
        server.graph = &load(nav_map::square_room());
        g_uai_server = &server;
        clock.advance(10000);
        body->health = 100;
        body->brain(std::make_unique<human_brain_unit>());
        body->_construct();
        body->xform.c = {0, 0, 0, 1};
        brain = body->base_brains()->is_human_brains();
        ASSERT_NE(brain, nullptr);
        // The order matters: the graph is loaded and the brain reset onto it before the changes
        // are applied, and the region is asked for only after accessible has placed the body. A
        // region of -1 would leave load_covers with nothing to tie its covers to.
        brain->reset(body.get(), graph.get());
        graph->apply_changes(0);
        brain->group_name_value = str_shared("test_leader_squad");
        brain->add_to_group();
        squad = brain->group_ptr()->is_human_group_brain();
        ASSERT_NE(squad, nullptr);
        ASSERT_TRUE(body->accessible(brain->ground_position()));  // places the body and its agent
        ASSERT_NE(brain->region(), -1);
        const std::vector<u8> types = cover_files::type_file(cover_files::demo_types());
        archive_test::reading in(types);
        ucover_manager->load(*in);
    }
    void TearDown() override
    {
        // The brain belongs to the body, so it leaves the squad before the body is released. The
        // graph then applies its changes while it still exists, ahead of the base fixture's own
        // teardown.
        brain->remove_from_group();
        ucover_manager->unload_dynamic();
        ucover_manager->cover_types.clear();
        body.reset();
        graph->apply_changes(0);
        g_uai_server = nullptr;
        g_level = nullptr;
        graph_fixture::TearDown();
    }
    // Combat covers of cover group 1 in the leader's region.
    void load_covers(const std::vector<_vec3<float>>& places)
    {
        cover_files::level_spec covers;
        for (const _vec3<float>& at : places) {
            cover_files::cover_spec c;
            c.position[0] = at.x, c.position[1] = at.y, c.position[2] = at.z;
            c.cover_type = 1;
            c.group0 = 1;
            c.conn_reg = brain->region();
            covers.covers.push_back(c);
        }
        // These bytes are gone when the function returns, while the covers stay in use, so loading
        // must not keep pointers into them.
        const std::vector<u8> file = cover_files::level_file(covers);
        ASSERT_TRUE(ucover_manager->load_level_file(file.data(), u32(file.size())));
    }

    level_test::manual_clock clock;
    support::frame_level level;
    nav_map::graph_server server;
    gtl::intrusive_ptr<human_body> body{new human_body};
    gtl::intrusive_ptr<human_body> foe{new human_body};
    human_brain_unit* brain = nullptr;
    group* squad = nullptr;
};

TEST_F(human_leader_on_the_map, a_first_cover_is_found_only_for_an_end_cover_far_off_or_on_another_floor)
{
    struct leader_case {
        const char* name;
        _vec3<float> end;  // the end cover, where the threat is felt
        bool first;        // a first cover is chosen
    };
    // The first two ends lie 8 and 12 m away in a straight line (16 + 48 is 64, 16 + 128 is 144),
    // on either side of the 10 m limit. The third is near, so its height alone calls for a first
    // cover.
    const leader_case cases[] = {
        {"8 m off on the same floor", {4, 0, 6.93f}, false},
        {"12 m off", {4, 0, 11.31f}, true},
        {"0.5 m off and 1.5 m higher", {0.5f, 1.5f, 0}, true},
    };
    for (const leader_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first cover 2 m from the leader, sorted before the end cover
        // and after the leader's own place; one past the table's end (the
        // last entry is never a first cover).
        load_covers({c.end, {0, 0, 2}, {40, 10, 40}});
        // The round before made this member the leader; without a fresh role there would be nobody
        // to choose.
        squad->members().members[0].search_role = group::role_none;
        brain->mental_state = human_brain_unit::mental_alert;
        brain->search_enabled = 1;
        brain->last_node.cell = 0;
        brain->has_threat = 1;
        brain->threat.object = gtl::weak_ptr<uobject>(foe.get());
        // The threat is felt right at the wanted end cover, which makes that cover the nearest one
        // to it.
        brain->threat.feel_pos = c.end;
        search_task& task = *brain->human_search_task();
        task.stop_search();
        ASSERT_TRUE(squad->search_add_leader());
        ASSERT_NE(task.end_cover.get(), nullptr);
        EXPECT_FLOAT_EQ(task.end_cover.get()->position.x, c.end.x);
        const ucover::cover* first = task.beg_cover.get();
        EXPECT_EQ(first != nullptr, c.first);
        // A failed expectation doesn't stop the test, so the pointer is checked before it is used.
        if (first) {
            EXPECT_FLOAT_EQ(first->position.z, 2.0f);
        }
        // The task lets go of its covers before they are unloaded beneath it.
        task.stop_search();
        ucover_manager->unload_dynamic();
    }
}

TEST_F(human_group, the_threat_position_is_saved_and_a_damaged_one_loads_as_none)
{
    squad->threat_valid = true;
    squad->threat_pos = {1, 2, 3};
    const std::vector<u8> saved = vfx::archive_bytes(0, [&](u_archive& out) { squad->save_active(out); });
    // Cleared so that the true below can only come from loading.
    squad->threat_valid = false;
    {
        archive_test::reading in(saved);
        squad->load_active(*in, 0);
    }
    EXPECT_TRUE(squad->threat_valid);
    EXPECT_FLOAT_EQ(squad->threat_pos.z, 3);

    // The flag is still true from the load before, so a position is saved, and the refusal has to
    // come from the loader noticing the NaN. One bad component is enough to drop the whole
    // position.
    squad->threat_pos = {NAN, 0, 0};
    const std::vector<u8> damaged = vfx::archive_bytes(0, [&](u_archive& out) { squad->save_active(out); });
    support::log_capture log;
    archive_test::reading in(damaged);
    squad->load_active(*in, 0);
    EXPECT_FALSE(squad->threat_valid);
    EXPECT_TRUE(log.has("damaged threat position"));
}

} // namespace human_group_cases
