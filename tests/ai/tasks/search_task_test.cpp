// The search task: the role table and the near test by role (within the
// role's distance, three times it for the wide test, never for the leader
// roles and the empty ones, and a role past the table as no role), the
// follower's speed beside the leader, the speed blend, the threat's
// detection time by how far the threat moved, the timeout by mental state
// and time since the last search, the script by role, and the level and
// saved data with their damaged forms.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ai/memory/memory_records.h"
#include "ai/tasks/search_task.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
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
    bool approaching_cover() const override { return false; }
    u32 search_role() const override { return role; }
    base_brain_unit* search_leader() const override { return lead; }
    bool group_threat_pos(_vec3<float>& out) const override
    {
        out = threat;
        return has_threat;
    }
    void on_alert_search_begin() override { ++begins; }
    void on_alert_search_end() override { ++ends; }

    bool allowed = true;
    u32 role = 0;
    base_brain_unit* lead = nullptr;
    _vec3<float> threat = {0, 0, 0};
    bool has_threat = false;
    int begins = 0, ends = 0;
};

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
    EXPECT_EQ(task().select_script(), ai::scr_search_wait) << "a follower's choice without a leader";
}

TEST_F(search_task_test, a_follower_on_its_leader_gets_the_plain_walk_speed)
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
    follower->params = nullptr;
}

TEST_F(search_task_test, the_search_speed_blends_toward_its_target)
{
    struct row {
        float from, target;
        u32 dt;
        float expected;
    };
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
    const passed_row passes[] = {
        {"searched lately, lost 6 s ago", 6000, 1000, true},
        {"searched lately, lost 4 s ago", 4000, 1000, false},
        {"no search for long: the go-search wait", 6000, 10000, false},
        {"no search for long, lost 31 s ago", 31000, 40000, true},
    };
    brain.mental_state = 30;
    brain.threat.object = gtl::weak_ptr<uobject>(leading.get());
    pass(50000);
    for (const passed_row& p : passes) {
        task().time_threat_detected = now() - p.since_detected;
        task().time_last_deactivate = now() - p.since_last_search;
        EXPECT_EQ(task().time_go_search_passed(), p.passed) << p.what;
    }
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

    squad.has_threat = true;
    squad.threat = {0, 0, 10};
    ai_script_part face;
    face.code = ai::part_face_group_threat;
    EXPECT_EQ(task().part_start(face), 0) << "a squad threat: the turn runs";
    pass(2000);
    EXPECT_EQ(task().part_run(face), 1) << "the turn gives up after 2 s";
}

} // namespace search_task_cases
