// The AI brain's layer: its scripted task first and the do-nothing task
// last, the objects it could not reach, the animation state bounds and
// the state the mental state gives it, its look parts (the silent
// announcement, face-none, face-look-target) and its look interests in
// its saves, the parts that only set a value or fail, the distance goals
// and the saved position (the enemy's place and where the threat came
// from).

#include <gtest/gtest.h>

#include <vector>

#include "ai/ai_brain_unit.h"
#include "ai/look/ai_interest.h"
#include "ai/look/ai_look_manager.h"
#include "ai/memory/object_manager.h"
#include "ai/memory/perception_view.h"
#include "ai/memory/perception_world.h"
#include "ai/brain/part_doubles.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/threading/taskpool.h"
#include "formats/content_writers.h"
#include "objects/base/base_npc.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"

namespace ai_brain_unit_cases {

using body_type = uobject_t<base_npc, 0, 25>;

// Each test starts from a fresh clock, level and pair of bodies, with a brain built on `body`.
// `other` is whatever that brain deals with: an enemy, the level's player, a look target, or the
// body of a second brain that loads a save. Most tests call part_start or part_run directly, with
// a recording task in place of a real one, and then read the brain's fields. Time moves through
// the manual clock, so a timeout is crossed by an exact number of milliseconds.
class ai_brains : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.advance(100);
        // The level is in place before construct and withdrawn only after destroy in TearDown, so
        // the brain's whole life lies inside the level's.
        g_level = &level;
        body->health = 100;
        other->health = 100;
        brain.construct(body.get(), nullptr);
    }
    void TearDown() override
    {
        brain.destroy();
        g_level = nullptr;
    }
    // Moves time on in steps of at most 100 ms: wait(2900) makes 28 steps in the loop and a last
    // one of 100, and wait(100) goes straight to the last step.
    void wait(u32 ms)
    {
        for (; ms > 100; ms -= 100)
            clock.advance(100);
        clock.advance(ms);
    }
    // A brain on the other body loads `saved` whole.
    void load_into(ai_brain_unit& loaded, const std::vector<u8>& saved)
    {
        // The caller owns the loaded brain and must call destroy on it before it goes out of
        // scope; TearDown only looks after the fixture's own brain.
        loaded.construct(other.get(), nullptr);
        const u_archive_ptr in = create_u_archive_stream(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(saved.data(), s32(saved.size()))));
        loaded.load_active(*in, 30);
        // EXPECT, not ASSERT: a failed read is reported and the caller still reaches its destroy.
        EXPECT_FALSE(in->failed());
    }
    // The sighting holds the object's centre at the time of the call, so a test that moves the
    // object must ask for a new one.
    sighted_object seen(const uobject& what) const
    {
        sighted_object s;
        s.object = gtl::weak_ptr<uobject>(const_cast<uobject*>(&what));
        const _vector c = what.center();
        s.center = {c.x, c.y, c.z};
        return s;
    }

    // Members are destroyed in reverse order, so the brain goes first, while both bodies, the
    // level and the clock still exist.
    level_test::manual_clock clock;
    support::frame_level level;
    gtl::intrusive_ptr<body_type> body{new body_type};
    gtl::intrusive_ptr<body_type> other{new body_type};
    ai_brain_unit brain;
};

TEST_F(ai_brains, the_scripted_task_comes_first_and_runs_the_scripts)
{
    // Without this check, a null scripted task and a null first entry would compare equal below
    // and pass.
    ASSERT_NE(brain.scripted_task(), nullptr);
    // The count, with the do-nothing task at index 5, proves that nothing stands behind it.
    EXPECT_EQ(brain.tasks.size(), 6u);
    EXPECT_EQ(brain.tasks.task(0), static_cast<base_task*>(brain.scripted_task()));
    EXPECT_EQ(brain.tasks.task(1), static_cast<base_task*>(brain.flinch_task()));
    EXPECT_EQ(brain.tasks.task(2), static_cast<base_task*>(&brain.melee_task()));
    EXPECT_EQ(brain.tasks.task(3), static_cast<base_task*>(brain.lead_task()));
    EXPECT_EQ(brain.tasks.task(4), static_cast<base_task*>(brain.follow_task()));
    EXPECT_EQ(brain.tasks.task(5), static_cast<base_task*>(brain.do_nothing_task()));
}

TEST_F(ai_brains, an_object_is_unreachable_for_three_seconds_near_where_it_was_marked)
{
    EXPECT_FALSE(brain.is_unreachable(seen(*other)));
    brain.mark_as_unreachable(gtl::weak_ptr<uobject>(other.get()));
    EXPECT_TRUE(brain.is_unreachable(seen(*other)));
    // 8 m is just past the 7.5 m limit. The mark is not dropped by the move: back at the old
    // place, the object counts as unreachable again.
    other->xform.c = {8, 0, 0, 1};
    EXPECT_FALSE(brain.is_unreachable(seen(*other))) << "moved more than 7.5 m";
    other->xform.c = {0, 0, 0, 1};
    // 2900 ms is still inside the three seconds; the 200 ms added further down make 3100 and end
    // the mark.
    wait(2900);
    EXPECT_TRUE(brain.is_unreachable(seen(*other)));
    wait(200);
    EXPECT_FALSE(brain.is_unreachable(seen(*other))) << "three seconds passed";
    brain.mark_as_unreachable(gtl::weak_ptr<uobject>(other.get()));
    EXPECT_EQ(brain.unreachable_count(), 1u) << "renewed, not added";
    // Drops the fixture's reference, so the brain's weak pointer no longer finds an object.
    // Marking `body` next adds one record, and a count of 1 instead of 2 shows that the dead one
    // was removed.
    other.reset();
    brain.mark_as_unreachable(gtl::weak_ptr<uobject>(body.get()));
    EXPECT_EQ(brain.unreachable_count(), 1u) << "a dead object's record went";
}

TEST_F(ai_brains, the_animation_state_keeps_within_its_bounds)
{
    struct row {
        u8 min, max, wanted, got;
    };
    // 255 stands for no bound: a minimum of 255 lets 2 through even beside a maximum of 0. Where
    // the bounds cross, as with 1 and 0, the minimum wins, so both 0 and 2 become 1. Bounds of 0
    // and 1 cut 2 down to 1.
    const row rows[] = {{255, 255, 2, 2}, {1, 0, 0, 1}, {1, 0, 2, 1}, {255, 0, 2, 2}, {0, 1, 2, 1}};
    for (const row& r : rows) {
        brain.min_max_anim_state(r.min, r.max);
        EXPECT_EQ(brain.clamp_anim_state(r.wanted), r.got) << int(r.min) << " " << int(r.max) << " " << int(r.wanted);
    }
    brain.anim_state = 2;
    brain.min_max_anim_state(0, 1);
    EXPECT_EQ(brain.anim_state, 1) << "applied at once";
}

// The gait's column follows the mental state; a scripted body keeps what
// its script gave, a state between the named ones changes nothing, and
// the bounds still hold. A combat task's start is danger at once.
TEST_F(ai_brains, the_animation_state_follows_the_mental_state_unless_the_body_is_scripted)
{
    // States 0, 10 and 20 give column 0, 30 and 40 give 1, and 50 gives 2. `before` differs from
    // `after` wherever a change is expected, so an update that did nothing would be noticed; 45
    // and the scripted row expect the old value to stay. In the last row the maximum of 1 cuts
    // danger's 2 to 1.
    const struct {
        u8 mental;
        bool scripted;
        u8 bound_max;
        u8 before, after;
    } rows[] = {
        {0, false, 255, 2, 0},  {10, false, 255, 2, 0}, {20, false, 255, 1, 0}, {30, false, 255, 0, 1},
        {40, false, 255, 2, 1}, {50, false, 255, 0, 2}, {45, false, 255, 1, 1}, {50, true, 255, 0, 0},
        {50, false, 1, 0, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "mental " << int(r.mental) << (r.scripted ? ", scripted" : ""));
        // The bounds go in before anim_state, because setting them clamps the held state at once
        // and could change the row's `before`.
        brain.min_max_anim_state(0, r.bound_max);
        brain.mental_state = r.mental;
        brain.anim_state = r.before;
        body->npc_flags = r.scripted ? base_npc_flag::scripted : 0;
        brain.update_anim_state();
        EXPECT_EQ(brain.anim_state, r.after);
    }
    body->npc_flags = 0;
    // The last row leaves a maximum of 1, which would still cap the state that force_danger sets.
    brain.min_max_anim_state(255, 255);
    brain.mental_state = 0;
    brain.anim_state = 0;
    // update_anim_state is not called after this, so force_danger itself has to bring both the
    // mental state and the animation state up to danger.
    brain.force_danger("a combat task begins");
    EXPECT_EQ(brain.anim_state, ai::anim_danger);
    EXPECT_EQ(brain.mental_state, ai::mental_danger);
}

TEST_F(ai_brains, the_look_parts_set_the_aim_mode_and_turn_to_the_look_target_past_the_ignored_angle)
{
    using part_doubles::part_of;
    using variant = uskeleton::variant_t<6u>;
    part_doubles::recording_task task;
    EXPECT_EQ(brain.part_start(task, part_of(ai::part_announce_attack)), 1) << "silent, done";
    // The part's value picks the mode: 0 gives mode 1, while the 5 passed next gives mode 0.
    EXPECT_EQ(brain.part_start(task, part_of(ai::part_face_none, variant::uint32(0))), 1);
    EXPECT_EQ(brain.look.mode, 1u);
    EXPECT_STREQ(brain.look.tag, "ai::part_face_none");
    (void)brain.part_start(task, part_of(ai::part_face_none, variant::uint32(5)));
    EXPECT_EQ(brain.look.mode, 0u);

    // Aim mode 3 with a look target 30 degrees to the side: left to the
    // head while the ignore-angle timer runs.
    EXPECT_EQ(brain.part_start(task, part_of(ai::part_face_look_target)), 1) << "no look target: done";
    // 0.52 radians is about 30 degrees, which puts the target 5 m away at roughly x 2.5, z 4.3.
    other->xform.c = {std::sin(0.52f) * 5, 0, std::cos(0.52f) * 5, 1};
    vs::set_interest_request asked;
    asked.aim_mode = 3;
    asked.object = gtl::weak_ptr<uobject>(other.get());
    asked.ignore_angle_timeout = 2000;
    brain.look.vs_set_interest(asked, {}, {});
    brain.preconds.set(ai::precond_in_pvs);
    clock.advance(20);
    brain.look.update(20);
    // The rest of the test means nothing without a look target, so it stops here if the update did
    // not choose one.
    ASSERT_EQ(brain.look.look_target().get(), other.get());
    const int before = task.completed;
    EXPECT_EQ(brain.part_start(task, part_of(ai::part_face_look_target)), 1);
    EXPECT_EQ(task.completed, before + 1);
    const u32 timer = brain.look.ignore_angle_timer;
    // 2100 ms outlasts the 2000 ms timeout of the request, so the next start finds the timer run
    // out and has to set it again.
    wait(2100);
    brain.look.update(20);
    (void)brain.part_start(task, part_of(ai::part_face_look_target));
    EXPECT_GE(brain.look.ignore_angle_timer, timer + 2000) << "moved on by the timeout once it had passed";
}

// The look manager rides in the brain's saves: a loaded interest is as old
// as it was at the save, however long the game ran before the load.
TEST_F(ai_brains, the_brains_save_gives_back_its_look_interests_at_their_saved_ages)
{
    vs::set_interest_request asked;
    asked.object = gtl::weak_ptr<uobject>(other.get());
    asked.duration_ms = 5000;
    brain.look.vs_set_interest(asked, {}, {});
    ai_interest made;
    ASSERT_TRUE(brain.look.list(ai_look_manager::synthetic).get(0, made));
    wait(300);
    // The age is taken with no clock step before the save, so it is exactly the age the archive
    // should hold.
    const u32 age = memory_now() - made.start_time;
    const std::vector<u8> saved = vfx::archive_bytes(0, [&](u_archive& out) { brain.save_active(out); });
    // This second must not count: a start time restored as an absolute value would make the
    // interest 1000 ms older than it was when saved.
    wait(1000);
    ai_brain_unit loaded;
    load_into(loaded, saved);
    ai_interest back;
    ASSERT_TRUE(loaded.look.list(ai_look_manager::synthetic).get(0, back));
    EXPECT_EQ(memory_now() - back.start_time, age);
    // The length has to survive too, so that the loaded interest has as much time left as it had
    // at the save.
    EXPECT_EQ(back.end_time - back.start_time, made.end_time - made.start_time);
    EXPECT_EQ(loaded.look.mode, brain.look.mode);
    loaded.destroy();
}

TEST_F(ai_brains, the_value_parts_set_their_value_and_the_shoot_position_parts_fail)
{
    using part_doubles::part_of;
    using variant = uskeleton::variant_t<6u>;
    struct row {
        ai::parts code;
        u32 value;
        const char* failure;
    };
    const char* no_shoot = "part_get_path_to_enemy(_los, _lkp_los) failed: cannot find shoot position";
    const row rows[] = {{ai::part_face_reasonable, 0, ""},          {ai::part_set_tolerance_distance, 1500, ""},
                        {ai::part_set_route_search_time, 5000, ""}, {ai::part_aim_state, 1, ""},
                        {ai::part_aim_state, 0, ""},                {ai::part_get_path_to_enemy_lkp_los, 0, no_shoot},
                        {ai::part_get_path_to_enemy_los, 0, no_shoot}};
    for (const row& r : rows) {
        SCOPED_TRACE(int(r.code));
        part_doubles::recording_task task;
        // A return of 1 only says that the part is over, whether it succeeded or failed; the
        // task's reason and completion count tell the two apart.
        EXPECT_EQ(brain.part_start(task, part_of(r.code, variant::uint32(r.value))), 1) << "done at its start";
        EXPECT_EQ(task.reason, r.failure);
        EXPECT_EQ(task.completed, r.failure[0] ? 0 : 1);
    }
    // The tolerance is given in thousandths and stored in whole units, 1500 becoming 1.5, while
    // the search time is stored as given.
    EXPECT_FLOAT_EQ(brain.animation.path_manager.goal_tolerance, 1.5f);
    EXPECT_EQ(brain.animation.time_path_rebuild_max, 5000u);
}

TEST_F(ai_brains, the_distance_goals_unpack_metres_and_fail_with_their_reasons)
{
    using part_doubles::part_of;
    using variant = uskeleton::variant_t<6u>;
    // Two distances share one number, the first in the thousands and the second in the remainder:
    // 5012 is 5 and 12. In the rows below, 7000 therefore unpacks to 7 and 0, and fallback rejects
    // the zero maximum before any search.
    const ai_brain_unit::packed_distances d = ai_brain_unit::distances_of(part_of(ai::part_hold_aloof, variant::uint32(5012)));
    EXPECT_EQ(d.first, 5.0f);
    EXPECT_EQ(d.second, 12.0f);
    struct row {
        ai::parts code;
        u32 value;
        bool with_enemy;
        const char* failure;
    };
    // No navigation map here: every goal that gets as far as its search
    // fails it.
    const row rows[] = {{ai::part_hold_aloof, 3008, false, "cannot set hold aloof goal"},
                        {ai::part_fallback, 7000, true, "max dist is 0"},
                        {ai::part_fallback, 3008, false, "cannot set hold aloof goal"},
                        {ai::part_wander, 2045, true, "cannot set wander goal"},
                        // The test level has no player to step away from.
                        {ai::part_move_away_path, 2003, false, "cannot set move away goal"}};
    for (const row& r : rows) {
        SCOPED_TRACE(int(r.code));
        brain.enemy = r.with_enemy ? gtl::weak_ptr<uobject>(other.get()) : gtl::weak_ptr<uobject>();
        part_doubles::recording_task task;
        EXPECT_EQ(brain.part_start(task, part_of(r.code, variant::uint32(r.value))), 1);
        EXPECT_EQ(task.reason, r.failure);
    }
    part_doubles::recording_task task;
    // Running the part does not repeat the search failure of its start: it returns 0, which keeps
    // the task on this part.
    EXPECT_EQ(brain.part_run(task, part_of(ai::part_wander, variant::uint32(2045))), 0) << "runs on";
    brain.enemy = {};
}

TEST_F(ai_brains, the_saved_position_holds_the_enemy_place_and_comes_back_from_a_save)
{
    using part_doubles::part_of;
    part_doubles::recording_task task;
    EXPECT_EQ(brain.part_start(task, part_of(ai::part_store_enemy_position_in_saveposition)), 1);
    EXPECT_EQ(task.reason, "no enemy!");

    brain.enemy = gtl::weak_ptr<uobject>(other.get());
    brain.enemy_pos = {4, 0, -2};
    // The task is shared by the whole test, so the earlier "no enemy!" must be cleared before an
    // absence of failure can be checked.
    task.reason.clear();
    EXPECT_EQ(brain.part_start(task, part_of(ai::part_store_enemy_position_in_saveposition)), 1);
    EXPECT_EQ(task.reason, "");
    EXPECT_EQ(brain.save_position.x, 4.0f);
    EXPECT_EQ(brain.save_position.z, -2.0f);

    // No navigation map: the walk finds no path, which the part does not
    // report; it completes at its first run.
    const int before = task.completed;
    EXPECT_EQ(brain.part_start(task, part_of(ai::part_get_path_to_saveposition)), 0);
    EXPECT_EQ(task.reason, "");
    EXPECT_EQ(brain.part_run(task, part_of(ai::part_get_path_to_saveposition)), 1);
    EXPECT_EQ(task.completed, before + 1);

    const std::vector<u8> saved = vfx::archive_bytes(0, [&](u_archive& out) { brain.save_active(out); });
    ai_brain_unit loaded;
    // The loaded brain is newly built and the test gives it no enemy place, so the position has to
    // come out of the archive.
    load_into(loaded, saved);
    EXPECT_EQ(loaded.save_position.x, 4.0f);
    EXPECT_EQ(loaded.save_position.z, -2.0f);
    loaded.destroy();
    brain.enemy = {};
}

// Where the threat came from: nothing remembered fails; with no threat the
// memory's record of the level's player gives the place, as seen; a
// threat the memory holds gives its own.
TEST_F(ai_brains, the_threat_origin_is_the_remembered_player_and_nothing_remembered_fails)
{
    using part_doubles::part_of;
    part_doubles::recording_task task;
    EXPECT_EQ(brain.part_start(task, part_of(ai::part_store_threat_reactorigin_in_saveposition)), 1);
    EXPECT_EQ(task.reason, "no threat!");

    other->xform.c = {0, 0, 5, 1};
    // The player must be known to the level before the memory update below, which is what makes
    // the brain see and remember it.
    level.player_object = other.get();
    engine.next_frame();
    clock.advance(20);
    brain.mem_update_step = 20;
    brain.commit_update_mem();
    perception_world::instance().flush();
    // The memory update runs as a pool job. The test thread helps with the pool's work until the
    // job is done, since the memory is read straight after.
    while (brain.memory_job_in_flight())
        engine.pool().help();
    ASSERT_TRUE(brain.memory.memory_object(other.get()).remembered()) << "the player ahead is seen";
    task.reason.clear();
    EXPECT_EQ(brain.part_start(task, part_of(ai::part_store_threat_reactorigin_in_saveposition)), 1);
    EXPECT_EQ(task.reason, "");
    EXPECT_NEAR(brain.save_position.z, 5.0f, 0.5f);
    EXPECT_NEAR(brain.save_position.x, 0.0f, 0.5f);

    // A threat the memory holds comes before the player.
    brain.threat.object = gtl::weak_ptr<uobject>(other.get());
    // The felt place is deliberately not where the body stands: a z near 5 instead of 3 shows that
    // the memory's record is used before feel_pos.
    brain.threat.feel_pos = {2, 0, 3};
    brain.has_threat = 1;
    // With no player in the level, the place can only be found through the threat.
    level.player_object = nullptr;
    EXPECT_EQ(brain.part_start(task, part_of(ai::part_store_threat_reactorigin_in_saveposition)), 1);
    EXPECT_EQ(task.reason, "");
    EXPECT_NEAR(brain.save_position.z, 5.0f, 0.5f) << "where the memory saw it";
    brain.has_threat = 0;
    brain.threat = {};
    brain.enemy = {};
}

} // namespace ai_brain_unit_cases
