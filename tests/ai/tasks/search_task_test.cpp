// The search task: the role table and the near test by role (within the
// role's distance, three times it for the wide test, never for the leader
// roles and the empty ones, and a role past the table as no role), the
// follower's speed beside the leader, the speed blend, the threat's
// detection time by how far the threat moved, the timeout by mental state
// and time since the last search, the script by role, the level and
// saved data with their damaged forms, the approach's cover phase against
// the search, the turn before the search path, and the facing while
// walking by role.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>

#include "ai/memory/memory_records.h"
#include "ai/movement/ai_path_manager.h"
#include "ai/movement/movement_types.h"
#include "ai/tasks/human_tasks.h"
#include "ai/tasks/search_task.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "objects/base/object_doubles.h"
#include "game/npc/human/human_brain_unit.h"
#include "game/npc/human/net_human.h"
#include "objects/base/human.h"
#include "objects/spawning/uobject_t.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace search_task_cases {

using human_body = uobject_t<net_human, 0, 25>;

u_archive_ptr reading(const vfx::bytes& bytes)
{
    return create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
}

// The squad as the task sees it: a role and a leader set by each case.
class squad_double final : public search_host {
public:
    bool can_goto_search() const override { return allowed; }
    u32 search_role() const override { return role; }
    base_brain_unit* search_leader() const override { return lead; }
    bool group_threat_pos(_vec3<float>& out) const override
    {
        out = threat;
        return has_threat;
    }
    void on_alert_search_begin() override { ++begins; }
    void on_alert_search_end() override { ++ends; }
    float follower_delta_angle() const override { return delta_angle; }
    u32 follower_timeout() const override { return 1000; }

    bool allowed = true;
    u32 role = 0;
    base_brain_unit* lead = nullptr;
    _vec3<float> threat = {0, 0, 0};
    bool has_threat = false;
    int begins = 0, ends = 0;
    float delta_angle = 0.5f;
};

// The task under test is the one in follower's brain, whatever the name: where squad.role is 1,
// that same body plays the leader. leading supplies the other brain and serves as the object
// behind a threat.
class search_task_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (human_body* body : {follower.get(), leading.get()}) {
            body->health = 100;
            body->_construct();
        }
        task().set_host(&squad);
        pass(1000);
    }
    // The clock takes at most 200 ms a step.
    void pass(u32 ms)
    {
        // Whole steps until at most 200 is left, then the rest: 1000 is four steps in the loop and
        // one after it. A single larger advance would move the clock by too little.
        for (; ms > 200; ms -= 200)
            clock.advance(200);
        clock.advance(ms);
    }
    search_task& task() { return *follower->base_brains()->is_human_brains()->human_search_task(); }
    base_brain_unit& lead_brain() { return *leading->base_brains(); }
    u32 now() const { return engine.timing().engine_time(); }
    void place(float follower_x, float follower_z)
    {
        leading->xform.c = {0, 0, 0, 1};
        follower->xform.c = {follower_x, 0, follower_z, 1};
    }
    // A route held goal first: the last point given is the next to reach.
    static void route(base_brain_unit& brain, std::initializer_list<_vector> points)
    {
        auto& path = brain.animation.path_manager.waypoints;
        path.clear();
        for (const _vector& at : points) {
            ASSERT_TRUE(path.push_back({}));
            path.back().pos = at;
        }
    }
    base_brain_unit& own_brain() { return *follower->base_brains(); }
    // A leader at the origin facing +z whose next waypoint lies on +x; the
    // part that walks its search path.
    ai_script_part leader_a_quarter_turn_off_its_path()
    {
        // The goal at (0, 0, 20) is straight ahead and the next point at (10, 0, 0) is to the
        // side. The yaw to turn is 90 degrees if the next waypoint is taken and 0 if the goal is,
        // so a mix-up of the two ends of the route shows.
        squad.role = 1;
        follower->xform.c = {0, 0, 0, 1};
        follower->xform.k = {0, 0, 1, 0};
        route(own_brain(), {{0, 0, 20, 1}, {10, 0, 0, 1}});
        ai_script_part walk;
        walk.code = ai::part_follow_search_path;
        return walk;
    }

    level_test::manual_clock clock;
    gtl::intrusive_ptr<human_body> follower{new human_body};
    gtl::intrusive_ptr<human_body> leading{new human_body};
    squad_double squad;
};

TEST(search_roles, the_table_holds_fifteen_roles_and_nothing_past_it)
{
    const search_task::role_info* table = search_task::search_squad_role_info();
    EXPECT_EQ(table, search_task::search_squad_role_info()) << "built once";
    EXPECT_EQ(table[4].offset_angle, 110);
    EXPECT_EQ(table[10].distance, 4);
    EXPECT_EQ(table[3].facing_angle, 45);
    // The distance is not a number for these roles. Ordering comparisons with NaN are false, so a
    // check for being within the distance fails by itself. isnan is needed here because NaN does
    // not equal itself.
    for (u32 role = 11; role < search_task::role_count; ++role)
        EXPECT_TRUE(std::isnan(table[role].distance)) << role;
    EXPECT_EQ(search_task::role_record(15), nullptr);
    EXPECT_EQ(search_task::role_record(200), nullptr);
}

TEST_F(search_task_test, a_follower_is_near_its_leader_by_its_role)
{
    struct row {
        u32 role;
        float distance;
        bool near, wide;
    };
    // The rows straddle each limit: role 10 has 4 m, so 3.9 is near and 4.1 is not, and its wide
    // test ends at 12 m, between 11.9 and 12.1. Role 4 has 2 m and 6 m. Roles 1, 12 and 200 fail
    // even at half a metre or less.
    const row rows[] = {
        {10, 3.9f, true, true},   {10, 4.1f, false, true},  {10, 11.9f, false, true}, {10, 12.1f, false, false},
        {4, 1.9f, true, true},    {4, 2.1f, false, true},   {4, 5.9f, false, true},   {4, 6.1f, false, false},
        {1, 0.0f, false, false},  {12, 0.5f, false, false}, {200, 0.5f, false, false},
    };
    squad.lead = &lead_brain();
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "role " << r.role << " at " << r.distance << " m");
        squad.role = r.role;
        place(0, r.distance);
        EXPECT_EQ(task().follower_near_leader(nullptr, false), r.near);
        EXPECT_EQ(task().follower_near_leader(nullptr, true), r.wide);
    }
    squad.lead = nullptr;
    place(0, 1);
    squad.role = 10;
    EXPECT_FALSE(task().follower_near_leader(nullptr, true)) << "no leader: never near";
}

TEST_F(search_task_test, a_role_past_the_table_counts_as_no_role)
{
    squad.role = 200;
    EXPECT_EQ(task().target_speed(200), 1.0f);
    const _vector ahead = {0, 0, 1, 0};
    const _vector offset = task().squad_get_role_offset(ahead, 0, 200);
    EXPECT_LE(std::sqrt(offset.x * offset.x + offset.z * offset.z), 0.5001f) << "distance 0, give or take the draw";
    // select_script goes by the number itself: 0 gives scr_idle_stand, while 200 falls in with the
    // followers and, with no leader set, waits.
    EXPECT_EQ(task().select_script(), ai::scr_search_wait) << "a follower's choice without a leader";
}

TEST_F(search_task_test, a_follower_walks_at_half_speed_only_ahead_of_where_its_leader_heads)
{
    human::static_params record;
    record.speeds[1] = {2, 2, 2};
    follower->params = &record;
    squad.lead = &lead_brain();
    squad.role = 4;
    place(0, 0);
    task().cur_scr_id(ai::scr_search_move_to_leader);
    const float walk = follower->base_brains()->anim_state_speed(2, 0);
    ASSERT_GT(walk, 0.0f) << "the human's walk has a speed";
    EXPECT_EQ(task().target_speed(4), walk) << "a zero direction is never ahead of the leader";
    place(0, 3);
    leading->xform.k = {0, 0, 1, 0};
    EXPECT_EQ(task().target_speed(4), walk * 0.5f) << "straight ahead of the leader: half the walk";
    // With a route the leader heads for its next waypoint: the last one
    // held, not the one before the goal.
    leading->xform.k = {1, 0, 0, 0};
    // The leader now looks along +x, square to the follower at (0, 0, 3), so only the route can
    // give half speed. Its last point (0, 0, 5) lies toward the follower. In the second route the
    // last point is (0, 0, -10) and it is the goal that lies toward the follower, which must not
    // count.
    route(lead_brain(), {{0, 0, -10, 1}, {-5, 0, 0, 1}, {0, 0, 5, 1}});
    EXPECT_EQ(task().target_speed(4), walk * 0.5f) << "the next waypoint lies toward the follower";
    route(lead_brain(), {{0, 0, 5, 1}, {-5, 0, 0, 1}, {0, 0, -10, 1}});
    EXPECT_EQ(task().target_speed(4), walk) << "the leader heads away from the follower";
    lead_brain().animation.path_manager.waypoints.clear();
    follower->params = nullptr;
}

TEST_F(search_task_test, the_search_speed_blends_toward_its_target)
{
    struct row {
        float from, target;
        u32 dt;
        float expected;
    };
    // The share of the gap closed is twice the elapsed seconds: 100 ms give 0.2, so 1.0 goes to
    // 1.2, and 500 ms close it all. In the third row the share would be 0.02 and leave the speed
    // at about 1.00001; a gap that small is closed whole instead, so that the blend comes to an
    // end.
    const row rows[] = {
        {1.0f, 2.0f, 500, 2.0f},    // 2t reaches 1: at once
        {1.0f, 2.0f, 100, 1.2f},    // a fifth of the way
        {1.0f, 1.0005f, 10, 1.0005f}, // within 0.001: at once
        {1.0f, 2.0f, 0, 1.0f},      // no time: nothing
    };
    for (const row& r : rows) {
        task().cur_search_speed = r.from;
        task().blend_speed(r.target, r.dt);
        EXPECT_FLOAT_EQ(task().cur_search_speed, r.expected) << r.from << " to " << r.target << " in " << r.dt;
    }
}

TEST_F(search_task_test, a_threat_that_moved_more_than_nine_metres_restarts_the_count)
{
    struct row {
        const char* what;
        bool same_object;
        float moved;
        bool restarts;
    };
    const row rows[] = {
        {"8.9 m: the same search", true, 8.9f, false},
        {"9.1 m: a new detection", true, 9.1f, true},
        {"another object keeps the time", false, 20.0f, false},
    };
    for (const row& r : rows) {
        memory_space::object_data before, after;
        before.object = gtl::weak_ptr<uobject>(leading.get());
        after.object = gtl::weak_ptr<uobject>(r.same_object ? leading.get() : follower.get());
        // Both records give their place as feel_pos, so the distance between them is exactly
        // r.moved. Below, 7 marks an untouched time and 5000 a fresh one. Distance counts only for
        // the same object: the last row is 20 m away and still keeps 7.
        before.motion_kind = after.motion_kind = memory_space::object_data::at_feel;
        before.feel_pos = {0, 0, 0};
        after.feel_pos = {0, 0, r.moved};
        task().time_threat_detected = 7;
        task().on_threat_changed(&before, &after, 5000);
        EXPECT_EQ(task().time_threat_detected, r.restarts ? 5000u : 7u) << r.what;
    }
    task().on_threat_changed(nullptr, nullptr, 6000);
    EXPECT_EQ(task().time_threat_detected, 6000u) << "no old threat: detected now";
}

TEST_F(search_task_test, the_timeout_follows_the_mental_state_and_the_last_search)
{
    base_brain_unit& brain = *follower->base_brains();
    task().timeout_go_search = 30000;
    task().timeout_nervous_alert = 5000;
    task().timeout_nervous_alert_uber = 2000;
    struct row {
        u8 mental;
        u32 timeout;
    };
    const row rows[] = {{0, 5000}, {30, 5000}, {40, 2000}, {50, 2000}};
    for (const row& r : rows) {
        brain.mental_state = r.mental;
        EXPECT_EQ(task().get_timeout(), r.timeout) << int(r.mental);
    }
    struct passed_row {
        const char* what;
        u32 since_detected, since_last_search;
        bool passed;
    };
    // At mental state 30 the nervous wait is 5000. After a search 1 s ago that wait applies, so
    // 6000 since the detection is enough and 4000 is not. In the rows whose last search is 10 s or
    // more back, the 30000 of timeout_go_search applies: 6000 is too short, 31000 is enough.
    const passed_row passes[] = {
        {"searched lately, lost 6 s ago", 6000, 1000, true},
        {"searched lately, lost 4 s ago", 4000, 1000, false},
        {"no search for long: the go-search wait", 6000, 10000, false},
        {"no search for long, lost 31 s ago", 31000, 40000, true},
    };
    brain.mental_state = 30;
    brain.threat.object = gtl::weak_ptr<uobject>(leading.get());
    // The rows reach back as far as 40000 from now(). The times are u32, so with less on the clock
    // the subtraction would wrap round to a huge value.
    pass(50000);
    for (const passed_row& p : passes) {
        task().time_threat_detected = now() - p.since_detected;
        task().time_last_deactivate = now() - p.since_last_search;
        EXPECT_EQ(task().time_go_search_passed(), p.passed) << p.what;
    }
    // The times of the last row, which passed, are still set, so only the missing threat can make
    // the answer false.
    brain.threat.object = {};
    EXPECT_FALSE(task().time_go_search_passed()) << "no threat, no search";
}

TEST_F(search_task_test, the_script_follows_the_role)
{
    squad.role = 0;
    EXPECT_EQ(task().select_script(), ai::scr_idle_stand);
    squad.role = 1;
    EXPECT_EQ(task().select_script(), ai::scr_search_play_path);
    task().num_runs = 1;
    EXPECT_EQ(task().select_script(), ai::scr_search_walkaround) << "after the first wait";
    squad.role = 6;
    EXPECT_EQ(task().select_script(), ai::scr_search_wait) << "no leader";
}

TEST_F(search_task_test, the_speed_is_cut_only_while_active_with_a_role)
{
    task().cur_search_speed = 0.7f;
    squad.role = 4;
    float speed = 2.0f;
    task().on_clamp_move_speed(speed, 0, 10);
    EXPECT_EQ(speed, 2.0f) << "not active";
    EXPECT_FALSE(task().should_override_speed());
    EXPECT_FALSE(task().squad_ready_to_go());
    EXPECT_STREQ(task().debug_info(), "alert: search");
}

TEST_F(search_task_test, the_saved_state_reads_back_and_its_damaged_forms_keep_defaults)
{
    // The fields get different values, so two of them read in the wrong order would show.
    // in_black_list is a time ahead of now, and the clock stands still between save and load, so
    // it comes back equal whether it is stored whole or as the time left.
    task().in_black_list = now() + 4000;
    task().timeout_go_search = 11;
    task().timeout_nervous_alert = 12;
    task().timeout_nervous_alert_uber = 13;
    task().time_threat_detected = 14;
    task().num_runs = 2;
    task().path_calculated = true;
    task().time_last_deactivate = 15;
    task().cur_search_speed = 0.5f;
    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { task().save_active(out, follower.get()); });
    search_task back;
    u_archive_ptr in = reading(saved);
    back.load_active(*in, follower.get(), 0);
    EXPECT_EQ(back.in_black_list, now() + 4000);
    EXPECT_EQ(back.timeout_go_search, 11u);
    EXPECT_EQ(back.timeout_nervous_alert_uber, 13u);
    EXPECT_EQ(back.time_threat_detected, 14u);
    EXPECT_EQ(back.num_runs, 2u);
    EXPECT_TRUE(back.path_calculated);
    EXPECT_EQ(back.time_last_deactivate, 15u);
    EXPECT_EQ(back.cur_search_speed, 0.5f);

    // NaN is in the list because it slips through a plain test for zero or less, its ordering
    // comparisons being false. back still holds 0.5 from the load above when the loop begins, so
    // the 1.0 is set by the load itself.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), -1.0f, 0.0f}) {
        task().cur_search_speed = bad;
        const vfx::bytes odd = vfx::archive_bytes(0, [&](u_archive& out) { task().save_active(out, follower.get()); });
        in = reading(odd);
        back.load_active(*in, follower.get(), 0);
        EXPECT_EQ(back.cur_search_speed, 1.0f) << bad;
    }
}

TEST_F(search_task_test, the_level_data_give_the_three_timeouts)
{
    const vfx::bytes data = vfx::archive_bytes(0, [](u_archive& out) {
        out.w_u32(0, "timeout_go_search", "u32", 30000);
        out.w_u32(0, "timeout_nervous_alert", "u32", 5000);
        out.w_u32(0, "timeout_nervous_alert_uber", "u32", 3000);
    });
    task().num_runs = 3;
    task().cur_search_speed = 0.3f;
    u_archive_ptr in = reading(data);
    task().load_dynamic(*in);
    EXPECT_EQ(task().timeout_go_search, 30000u);
    EXPECT_EQ(task().timeout_nervous_alert, 5000u);
    EXPECT_EQ(task().timeout_nervous_alert_uber, 3000u);
    EXPECT_EQ(task().num_runs, 0u) << "the state starts over";
    EXPECT_EQ(task().cur_search_speed, 1.0f);
}

TEST_F(search_task_test, the_search_parts_fail_with_their_texts_and_a_wait_of_2_never_ends)
{
    struct row {
        ai::parts code;
        u32 role;
        const char* reason;
    };
    // Roles 1 and 2 lead, 4 and 6 follow. A follower is turned away from the two leader parts for
    // its role; a leader gets past that check and fails for want of covers. The threat row fails
    // because has_threat is still false.
    const row rows[] = {
        {ai::part_get_search_path, 6, "not leader any more"},
        {ai::part_get_search_path, 1, "search_task : cannot find cover(s)"},
        {ai::part_get_walkaround_path, 4, "not leader any more"},
        {ai::part_get_walkaround_path, 2, "no end cover"},
        {ai::part_follow_get_path_to_leader, 4, "leader already stopped"},
        {ai::part_face_group_threat, 1, "cannot get threat_pos, because I'm not human"},
    };
    for (const row& r : rows) {
        squad.role = r.role;
        ai_script_part part;
        part.code = r.code;
        part._data_0 = uskeleton::variant_t<6>::uint32(0);
        // 1 says only that the part does not go on running. A failed start returns it too, so it
        // is the reason that tells failure from success, and it has to be there before the texts
        // are compared.
        EXPECT_EQ(task().part_start(part), 1) << r.reason;
        ASSERT_NE(task().fail_reason(), nullptr) << r.reason;
        EXPECT_STREQ(task().fail_reason(), r.reason);
    }
    EXPECT_EQ(squad.begins, 0) << "without an end cover no search begins";

    ai_script_part wait;
    wait.code = ai::part_search_wait;
    wait._data_0 = uskeleton::variant_t<6>::uint32(2);
    EXPECT_EQ(task().part_start(wait), 0);
    pass(5000);
    EXPECT_EQ(task().part_run(wait), 0) << "argument 2 never completes by itself";
    EXPECT_EQ(task().part_run(wait), 0);

    // The same part failed in the table for want of a group threat. With one it starts and stays
    // running, and it is then the elapsed time that ends it.
    squad.has_threat = true;
    squad.threat = {0, 0, 10};
    ai_script_part face;
    face.code = ai::part_face_group_threat;
    EXPECT_EQ(task().part_start(face), 0) << "a squad threat: the turn runs";
    pass(2000);
    EXPECT_EQ(task().part_run(face), 1) << "the turn gives up after 2 s";
}

TEST_F(search_task_test, a_cover_approach_holds_the_search_back_and_the_search_parts_move_it_past)
{
    approach_task& approach = *own_brain().approach_task();
    squad.lead = &lead_brain();
    squad.role = 4;
    pass(20000);
    struct row {
        const char* what;
        u32 started_ago;
        int active;
    };
    // approach.timer holds the time the approach began, with 0 for none. The cover phase lasts 10
    // s: at 9900 the search is still held back, at exactly 10000 it may start. A started_ago of 0
    // is turned into timer 0, not into an approach that began just now.
    const row rows[] = {
        {"no approach timer", 0, 1},
        {"approaching a cover for 5 s", 5000, 0},
        {"9.9 s into the approach", 9900, 0},
        {"10 s on: the cover search", 10000, 1},
    };
    for (const row& r : rows) {
        approach.timer = r.started_ago ? now() - r.started_ago : 0;
        EXPECT_EQ(task().can_be_active(0, 0), r.active) << r.what;
    }

    ai_script_part wait;
    wait.code = ai::part_wait_for_movement;
    ai_script_part walk;
    walk.code = ai::part_follow_search_path;
    // The wait tells the approach on each run, the walk on its start.
    auto act = [&](const ai_script_part& part) {
        (void)(part.code == ai::part_wait_for_movement ? task().part_run(part) : task().part_start(part));
    };
    for (const ai_script_part* part : {&wait, &walk}) {
        // Two seconds in, the approach would hold the search back for eight more. Both parts set
        // its start to now() - 10000, the first moment at which the cover phase is over, so that
        // phase cannot hold back a search that is already on its way.
        approach.timer = now() - 2000;
        act(*part);
        EXPECT_EQ(approach.timer, now() - 10000) << "part " << int(part->code) << " moves the timer 10 s back";
        EXPECT_FALSE(approach.cover_approach(now()));
        // Moving a 0 would make an approach that was never begun look like an old one, so 0 must
        // pass unchanged.
        approach.timer = 0;
        act(*part);
        EXPECT_EQ(approach.timer, 0u) << "a timer that does not run stays so";
    }
}

TEST_F(search_task_test, the_turn_to_the_search_path_ends_facing_it_or_when_it_gains_no_more)
{
    base_brain_unit& brain = own_brain();
    const ai_script_part walk = leader_a_quarter_turn_off_its_path();
    EXPECT_EQ(task().part_start(walk), 1) << "a body without a turn action sets out at once";
    EXPECT_FALSE(brain.turning_to_search_path);

    struct row {
        const char* what;
        _vector facing;
        float last;
        int done;
    };
    const float quarter = 1.5707964f;
    // last is the yaw left at the look before, and the part ends when that has not changed: from
    // quarter - 0.2 to quarter it goes on, from quarter to quarter it ends. Minus two pi lies
    // outside the range of a yaw left, so a first look is not taken for a standstill. In the last
    // row 0.05 to the side is about 3 degrees, near enough to count as facing.
    const row rows[] = {
        {"a quarter turn left, first look", {0, 0, 1, 0}, -2 * 3.1415927f, 0},
        {"a quarter turn left, still turning", {0, 0, 1, 0}, quarter - 0.2f, 0},
        {"a quarter turn left, no further since", {0, 0, 1, 0}, quarter, 1},
        {"facing the waypoint", {1, 0, 0.05f, 0}, -2 * 3.1415927f, 1},
    };
    for (const row& r : rows) {
        follower->xform.k = r.facing;
        // This body has no turn action, so the state of a running turn is set by hand: the
        // search's own flag, and bit 0 of state_bits, which turning() goes by. When the part is
        // done it has to clear both, or the body would still count as turning.
        brain.turning_to_search_path = true;
        brain.state_bits |= 1u;
        task().last_turn_difference = r.last;
        EXPECT_EQ(task().part_run(walk), r.done) << r.what;
        EXPECT_EQ(brain.turning_to_search_path, !r.done) << r.what;
        EXPECT_EQ(brain.turning(), !r.done) << r.what;
        if (!r.done) {
            EXPECT_NEAR(task().last_turn_difference, quarter, 1e-4f) << r.what << ": the yaw left is kept";
        }
    }
    brain.animation.path_manager.waypoints.clear();
}

TEST_F(search_task_test, the_walking_facing_follows_the_role)
{
    base_brain_unit& brain = own_brain();
    squad.lead = &lead_brain();
    squad.delta_angle = 0;
    follower->xform.c = {0, 0, 0, 1};
    ai_local_movement_goal goal;

    squad.role = 0;
    brain.facing_mode = 5;
    EXPECT_EQ(task().on_move_facing(goal, 0.1f), 0);
    EXPECT_EQ(brain.facing_mode, 0) << "reset first";
    EXPECT_STREQ(brain.facing_label, "search_task::on_move_facing 1");

    // The leader: a path ending at a look point faces a threat felt 1 to 6 m away.
    squad.role = 1;
    brain.threat.object = gtl::weak_ptr<uobject>(leading.get());
    brain.threat.motion_kind = memory_space::object_data::at_feel;
    struct leader_row {
        const char* what;
        bool look_point;
        float threat_x;
        u8 mode;
    };
    // Mode 2 needs both a look point and a threat between 1 and 6 m off. Each later row breaks one
    // condition: 0.5 m is too near, 7 m is too far, and without the look point 3 m does not help.
    const leader_row leaders[] = {
        {"a threat 3 m off a look point", true, 3, 2},
        {"a threat 0.5 m off", true, 0.5f, 1},
        {"a threat 7 m off", true, 7, 1},
        {"no look point", false, 3, 1},
    };
    for (const leader_row& r : leaders) {
        route(brain, {{0, 0, 10, 1}, {0, 0, 5, 1}});
        // The route is held goal first, so element 0 is the path's end. The mark has to be there
        // and not on the next point to reach.
        if (r.look_point)
            brain.animation.path_manager.waypoints[0].flags |= ai_path_manager::waypoint::wp_search_lead;
        brain.threat.feel_pos = {r.threat_x, 0, 0};
        goal.direction = goal.facing = {0, 0, 1, 0};
        const int answer = task().on_move_facing(goal, 0.1f);
        EXPECT_EQ(brain.facing_mode, r.mode) << r.what;
        EXPECT_EQ(brain.facing_priority, 3) << r.what;
        if (r.mode == 2) {
            EXPECT_EQ(answer, 1) << r.what;
            EXPECT_NEAR(goal.facing.x, 1, 1e-5f) << r.what << ": facing the threat";
        }
    }
    // Otherwise the leader faces where it looks while it walks.
    ASSERT_NE(brain.animation.motor, nullptr);
    brain.look.view_target = {-5, 0, 0, 1};
    goal.direction = goal.facing = {0, 0, 1, 0};
    EXPECT_EQ(task().on_move_facing(goal, 0.1f), 1);
    EXPECT_NEAR(goal.facing.x, -1, 1e-4f) << "toward the view target";
    brain.animation.path_manager.waypoints.clear();
    brain.threat.object = {};

    // A follower in scr_search_follow looks its role's way off the walk
    // (give or take 15 degrees); elsewhere it keeps the default.
    struct follower_row {
        u32 role;
        ai::scripts script;
        int answer;
        float lowest_dot, highest_dot;
    };
    // The walk goes along +z, so facing.z is the cosine of the angle off it. Role 8 faces 180 give
    // or take 15, and cos 165 is -0.966. Role 4 faces 70, which gives cos 85 = 0.087 to cos 55 =
    // 0.574. The bounds leave a little room. In the last row only the answer matters, as its range
    // takes in any direction.
    const follower_row followers[] = {
        {8, ai::scr_search_follow, 1, -1.0f, -0.96f},      // facing 180: backward
        {4, ai::scr_search_follow, 1, 0.08f, 0.58f},       // facing 70 off the walk
        {4, ai::scr_search_move_to_leader, 0, -1.0f, 1.0f}, // its own way
    };
    for (const follower_row& r : followers) {
        squad.role = r.role;
        task().cur_scr_id(r.script);
        // The role's angle has a random part, so one call would prove little about the range. goal
        // is set back each time because the call writes its result into goal.facing.
        for (int draw = 0; draw < 20; ++draw) {
            goal.direction = goal.facing = {0, 0, 1, 0};
            EXPECT_EQ(task().on_move_facing(goal, 0.1f), r.answer) << r.role;
            const float dot = goal.facing.z;
            EXPECT_GE(dot, r.lowest_dot) << "role " << r.role;
            EXPECT_LE(dot, r.highest_dot) << "role " << r.role;
        }
    }
}

TEST_F(search_task_test, a_followers_wandering_angle_holds_for_its_timeout)
{
    squad.delta_angle = 0.5f;
    const _vector ahead = {0, 0, 1, 0};
    const u32 start = now();
    const _vector first = task().add_follower_delta_angle(ahead, start);
    // The squad's 0.5 is the limit of the draw; the task keeps the drawn angle and the time it
    // runs out. The times are passed in as arguments, so start + 999 falls inside the 1000 ms and
    // start + 1000 is already due for a new draw.
    const float angle = task().follower_delta_angle;
    EXPECT_LE(std::fabs(angle), 0.5f);
    EXPECT_EQ(task().follower_delta_timer, start + 1000);
    const _vector held = task().add_follower_delta_angle(ahead, start + 999);
    EXPECT_EQ(held.x, first.x) << "the same draw until the timeout";
    EXPECT_NEAR(first.x, std::sin(angle), 1e-5f);
    (void)task().add_follower_delta_angle(ahead, start + 1000);
    EXPECT_EQ(task().follower_delta_timer, start + 2000) << "drawn anew";
}

// A body turns in place only with a "turn_yaw" parameter and a "turn"
// action; a small angle needs no turn.
TEST_F(search_task_test, a_turn_in_place_needs_the_bodys_turn_and_is_skipped_when_small)
{
    base_brain_unit& brain = own_brain();
    // The return value tells whether the body is able to turn, and turning() whether a turn is
    // under way. So a small angle gives true with no turn running, while a body that lacks the
    // parameter or the action gives false.
    EXPECT_FALSE(brain.start_turning(1.0f)) << "no skeleton";
    auto bones = std::make_unique<object_test::test_skeleton>(std::initializer_list<const char*>{"root"});
    EXPECT_TRUE(bones->model->skeleton->params.push_back({str_shared("turn_yaw")}));
    bones->scripted = true;
    object_test::test_skeleton& held = *bones;
    follower->model = new object_test::test_model("turner", std::move(bones));
    follower->on_create_model();
    EXPECT_FALSE(brain.start_turning(1.0f)) << "no turn action";
    held.script.playable = {"turn"};
    brain.state_bits = 0;
    EXPECT_TRUE(brain.start_turning(0.2f));
    EXPECT_FALSE(brain.turning()) << "within the body's yaw step: no turn";
    EXPECT_TRUE(brain.start_turning(-1.0f));
    EXPECT_TRUE(brain.turning());
    const u32 yaw = brain.animation.param_index(str_shared("turn_yaw"));
    EXPECT_NEAR(brain.animation.param(yaw, 0), -57.29578f, 1e-3f) << "degrees";
    EXPECT_EQ(brain.current_action.name, str_shared("turn"));

    // The search path's walk then waits for the turn.
    brain.state_bits = 0;
    const ai_script_part walk = leader_a_quarter_turn_off_its_path();
    // In the earlier case this part returned 1, for a body without a turn action. Now a turn
    // starts, the part stays running, and last_turn_difference gets the value that marks a first
    // look.
    EXPECT_EQ(task().part_start(walk), 0);
    EXPECT_TRUE(brain.turning_to_search_path);
    EXPECT_EQ(task().last_turn_difference, -2 * 3.1415927f);
    brain.animation.path_manager.waypoints.clear();
    follower->on_delete_model();
}

// The threat memory (on its job) hears after each heavy update whether
// the search lets it fall back to the free state.
TEST_F(search_task_test, the_threat_memory_goes_free_only_outside_a_search_part)
{
    base_brain_unit& brain = own_brain();
    EXPECT_TRUE(brain.free_state_allowed()) << "the search is not active";
    u32 index = 0;
    while (index < brain.tasks.size() && brain.tasks.task(index) != &task())
        ++index;
    ASSERT_LT(index, brain.tasks.size());
    brain.tasks.cur_task_idx(index);
    task().cur_scr_id(ai::scr_search_play_path);
    EXPECT_FALSE(brain.free_state_allowed()) << "in the middle of the leader's script";
    // This is the copy on the memory's side. It still says yes after the brain has changed its
    // answer, because the answer is carried over only with a heavy update.
    EXPECT_TRUE(brain.memory_brain_side.free_state_allowed()) << "the job's answer waits for the next heavy update";
    // The search stays the current task here; taking its script away is enough to allow the free
    // state.
    task().cur_scr(nullptr);
    EXPECT_TRUE(brain.free_state_allowed()) << "no part runs";
}

} // namespace search_task_cases
