// The monster brain: the orbit and melee preconditions at the orbit's
// distances, the aggressor's fighting time drawn on each aggressor request
// and ended by a flinch, a jump back or a fall-off, the group parts
// without a pack brain, the orbit radius and hold-aloof band, the save
// state of an overfought aggressor, with its damaged forms, and the
// additional shell about a leap.

#include <gtest/gtest.h>

#include <memory>

#include "ai/brain/base_group_brain_unit.h"
#include "ai/scripts/ai_script_manager.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/math/constants.h"
#include "core/math/urandom.h"
#include "formats/content_writers.h"
#include "ai/npc_data_writer.h"
#include "game/monsters/monster_brain_unit.h"
#include "game_data/monster_writer.h"
#include "game/monsters/plain_monsters.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "pack_doubles.h"
#include "vEdiroz/level/igame_level.h"

namespace monster_brain_cases {

using dark_body = uobject_t<dark, 0, 25>;
using object_ref = gtl::weak_ptr<uobject>;

// The archive reads through a vfs reader built from the buffer's pointer and size. Callers here
// keep the bytes in a named local declared before the archive, so the buffer outlives its reader.
// Keep that order when adding a test.
u_archive_ptr reader_of(const vfx::bytes& bytes)
{
    return create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
}

using monster_doubles::pack_member;
using yes_pack = monster_doubles::test_pack;

// Each test gets a living body with a monster brain, a living foe and a class record with small
// round numbers. The tests then set the brain's fields by hand and call one step of it, so no
// frame of the level has to run.
class monster_brain : public ::testing::Test {
protected:
    // The globals are set before the body is constructed. The record is hooked up afterwards, and
    // only then is the brain fetched from the body.
    void SetUp() override
    {
        g_entities = &registry;
        g_level = &level;
        body->health = 100;
        body->_construct();
        foe->health = 100;
        record.group_behavior = true;
        // With a radius of 5 and an epsilon of 1, the distances of the orbit test fall on either
        // side of the band from 4 to 6: 5.5 is in orbit and 3.9 is too near.
        record.orbit_radius = 5;
        record.orbit_epsilon = 1;
        // These ranges are in seconds while the brain's deadline is in the clock's milliseconds,
        // so 5 to 10 here becomes 5000 to 10000 in the test of the aggressor's time.
        record.evil_time_min = 5, record.evil_time_max = 10;
        record.evil_time_back_min = 2, record.evil_time_back_max = 4;
        body->params = &record;
        base_brain_unit* unit = body->base_brains();
        brain = unit ? unit->is_monster_brains() : nullptr;
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the brain
        // without a null check of their own.
        ASSERT_NE(brain, nullptr) << "the dark thinks with the monster brain";
        // The brain has a radius of its own beside the record's. Tests that swap the brain or load
        // a save have to reckon with it being replaced.
        brain->group_orbit_radius_value = 5;
        // Engine time is unsigned, and one test sets a deadline of now() - 1. Moving the clock on
        // first keeps that subtraction from starting at 0, where it would wrap to a huge deadline.
        clock.advance(100);
    }
    // TearDown runs before the fixture's members are destroyed, so both globals are already null
    // when the bodies, the level and the registry go.
    void TearDown() override
    {
        g_level = nullptr;
        g_entities = nullptr;
    }
    u32 now() const { return engine.timing().engine_time(); }
    // Writes the role and the deadline directly instead of asking through on_role, so no random
    // time is drawn and exactly 5000 ms are left. Calling it again restarts an aggression that an
    // earlier case ended.
    void aggressive_against_foe()
    {
        brain->enemy = object_ref(foe.get());
        brain->role_value = monster_brain_unit::role_aggressive;
        brain->overfight = now() + 5000;
    }
    const ai_script* script(ai::scripts id) const { return ai_script_manager::instance().scr_by_id(id); }

    // Members are destroyed in reverse order, so the record and the level must stay declared above
    // the bodies: the body holds a bare pointer to the record.
    level_test::manual_clock clock;
    entities_core registry;
    support::frame_level level;
    monster::static_params record;
    gtl::intrusive_ptr<dark_body> body{new dark_body};
    gtl::intrusive_ptr<dark_body> foe{new dark_body};
    monster_brain_unit* brain = nullptr;
};

// ---- the preconditions ------------------------------------------------------------------------

TEST_F(monster_brain, the_orbit_bits_follow_the_distance_and_near_stays_until_the_next_script)
{
    // The rows share one brain and their order matters. The near bit is set by the 3.9 row and
    // must still be set at 5.5 and 9.1, while the orbit and far bits are worked out anew for each
    // distance. Between 6 and 9 none of the three need be set, as 8.9 shows.
    const struct {
        float dist;
        bool orbit, far, near;
    } cases[] = {{5.5f, true, false, false}, {8.9f, false, false, false}, {9.1f, false, true, false},
                 {3.9f, false, false, true}, {5.5f, true, false, true}, {9.1f, false, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dist);
        brain->update_orbit_preconds(c.dist, false);
        EXPECT_EQ(brain->preconds.test(ai::precond_monster_in_group_in_orbit), c.orbit);
        EXPECT_EQ(brain->preconds.test(ai::precond_monster_in_group_far_from_enemy), c.far);
        EXPECT_EQ(brain->preconds.test(ai::precond_monster_in_group_near_enemy), c.near);
    }
    // Choosing a script is what clears the latched near bit, which the last row left set.
    brain->task().select_scr(ai::scr_monster_wake_angry);
    EXPECT_FALSE(brain->preconds.test(ai::precond_monster_in_group_near_enemy)) << "rebuilt for the new script";
}

TEST_F(monster_brain, a_passive_monster_keeps_its_melee_only_within_reach_of_the_player)
{
    // The same passive role keeps the bit at 1.0 and loses it at 2.0, and loses it even at 1.0
    // when the enemy is not the player. Idle loses it at 1.0 against the player, while default and
    // aggressive keep it at 2.0.
    const struct {
        u32 role;
        float dist;
        bool player, kept;
    } cases[] = {{monster_brain_unit::role_passive, 1.0f, true, true},
                 {monster_brain_unit::role_passive, 2.0f, true, false},
                 {monster_brain_unit::role_passive, 1.0f, false, false},
                 {monster_brain_unit::role_idle, 1.0f, true, false},
                 {monster_brain_unit::role_default, 2.0f, true, true},
                 {monster_brain_unit::role_aggressive, 2.0f, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.role << " at " << c.dist);
        brain->role_value = c.role;
        // The deadline lies ahead, so the aggressive row is judged as an aggressor with time left.
        brain->overfight = now() + 1000;
        // Set again for each row, because the call under test may clear it and an earlier row's
        // result would otherwise leak into the next.
        brain->preconds.set(ai::precond_can_melee_attack);
        brain->update_orbit_preconds(c.dist, c.player);
        EXPECT_EQ(brain->preconds.test(ai::precond_can_melee_attack), c.kept);
    }
}

TEST_F(monster_brain, an_idle_or_passive_member_bites_only_a_foe_within_the_group_melee_distance)
{
    // With the body at the origin, a foe's x is also its distance, so the position, the direction
    // and the distance passed below agree.
    body->xform.c = {0, 0, 0, 1};
    brain->group_melee_dist = 1.5f;
    // The group distance of 1.5 binds only the passive and idle roles: passive passes at 1.4 and
    // fails at 1.6, where default still passes. The aggressor is not free of limits either, as it
    // passes at 1.9 and fails at 2.1.
    const struct {
        u32 role;
        float foe_x;
        ai::precond result;
    } cases[] = {{monster_brain_unit::role_passive, 1.4f, ai::precond_can_melee_attack},
                 {monster_brain_unit::role_passive, 1.6f, ai::precond_invalid},
                 {monster_brain_unit::role_idle, 1.6f, ai::precond_invalid},
                 {monster_brain_unit::role_default, 1.6f, ai::precond_can_melee_attack},
                 {monster_brain_unit::role_aggressive, 1.9f, ai::precond_can_melee_attack},
                 {monster_brain_unit::role_aggressive, 2.1f, ai::precond_invalid}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.role << " at " << c.foe_x);
        brain->role_value = c.role;
        sighted_object seen;
        seen.position = {c.foe_x, 0, 0};
        EXPECT_EQ(brain->update_melee_attack_preconds(0, {1, 0, 0}, 1.0f, c.foe_x, seen, {}), c.result);
    }
}

TEST_F(monster_brain, a_monster_turns_at_150_degrees_a_second_whatever_its_speed)
{
    // 150 degrees is 150 * pi / 180 = 2.617994 radians. The speeds include 0, so a standing
    // monster turns as fast as a running one.
    for (float speed : {0.0f, 3.0f, 10.0f})
        EXPECT_FLOAT_EQ(brain->max_body_ang_vel(speed), 2.617994f);
    EXPECT_FLOAT_EQ(brain->max_yaw_speed(), 2.617994f);
}

// ---- the aggressor's time ------------------------------------------------------------------------

TEST_F(monster_brain, each_aggressor_request_draws_a_new_time_from_the_front_or_the_back_range)
{
    for (bool back : {false, true}) {
        SCOPED_TRACE(back);
        brain->has_been_aggressor = back;
        // The second request comes from a brain that is already the aggressor. It must draw again
        // all the same, so a repeated request renews the time.
        for (int request = 0; request < 2; ++request) {
            // The seed is noted before the request so that the number of draws can be counted by
            // stepping a copy: one step for the front range, two for the back one. An extra or
            // missing draw would shift every later number taken from the game's generator.
            const u32 seed = urandom::game.seed;
            const u32 old_role = brain->role_value;
            EXPECT_EQ(brain->on_role(old_role, monster_brain_unit::role_aggressive),
                      u32(monster_brain_unit::role_aggressive));
            brain->role_value = monster_brain_unit::role_aggressive;
            u32 expected_seed = urandom::simple::step(seed);
            if (back)
                expected_seed = urandom::simple::step(expected_seed);
            EXPECT_EQ(urandom::game.seed, expected_seed) << "the front range is drawn even for the back one";
            // The clock stands still during the request, so this difference is exactly the drawn
            // time in milliseconds.
            const u32 left = brain->overfight - now();
            if (back) {
                EXPECT_GE(left, 2000u);
                EXPECT_LE(left, 4000u);
            } else {
                EXPECT_GE(left, 5000u);
                EXPECT_LE(left, 10000u);
            }
            EXPECT_FALSE(brain->overfought());
        }
        brain->role_value = 0;
    }
}

TEST_F(monster_brain, a_flinch_or_a_jump_back_ends_the_aggression_at_once)
{
    // The aggression is set up afresh for each script, since the one before has just ended it.
    for (ai::scripts id : {ai::scr_small_flinch, ai::scr_big_flinch, ai::scr_melee_jump_back}) {
        SCOPED_TRACE(int(id));
        aggressive_against_foe();
        brain->on_new_scr(script(id));
        EXPECT_TRUE(brain->overfought());
    }
    aggressive_against_foe();
    brain->on_new_scr(script(ai::scr_monster_chase_enemy));
    EXPECT_FALSE(brain->overfought()) << "another script keeps the time";
}

// Calls the test directly with two poses. Facing stays the same in every row, so only the shift
// and the near bit decide.
TEST_F(monster_brain, the_fall_off_test_of_a_melee_attack_judges_the_move)
{
    _matrix before = m4f_identity;
    before.c = {0, 0, 0, 1};
    // A step of 1.4 back is part of a normal attack, but 2 back counts as a fall-off even with the
    // near bit set. That bit excuses only the sideways move: 2 to the side falls off without it
    // and not with it.
    const struct {
        float x, z;
        bool near, fell;
    } cases[] = {{0, -1.4f, false, false}, {0, -2, true, true}, {2, 0, true, false}, {2, 0, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z << (c.near ? " near" : ""));
        _matrix moved = before;
        moved.c = {c.x, 0, c.z, 1};
        if (c.near)
            brain->preconds.set(ai::precond_monster_in_group_near_enemy);
        else
            brain->preconds.reset(ai::precond_monster_in_group_near_enemy);
        EXPECT_EQ(brain->check_falloff(before, moved), c.fell);
    }
}

// Checks the whole path: the start of a melee script stores the body's pose, and the next role
// choice compares it with where the body is by then.
TEST_F(monster_brain, a_fall_off_found_at_the_next_choice_ends_the_aggression)
{
    // The dark's own brain has no pack kind: a member brain of one instead.
    body->brain(std::make_unique<pack_member>());
    // The fixture's pointer still names the brain that was just replaced, so it is fetched again
    // from the body. The new brain also needs its own radius, set below.
    brain = body->base_brains()->is_monster_brains();
    ASSERT_NE(brain, nullptr);
    gtl::intrusive_ptr<yes_pack> pack(new yes_pack);
    brain->group = pack;
    brain->group_orbit_radius_value = 5;
    body->xform = m4f_identity;
    aggressive_against_foe();
    brain->on_new_scr(script(ai::scr_melee_attack));
    // The stored pose is a precondition of the test in sync_role; without it the move would have
    // nothing to be measured against.
    ASSERT_TRUE(brain->scr_xform_valid);
    // The same 2 m straight back that the direct test counts as a fall-off.
    body->xform.c = {0, 0, -2, 1};
    brain->sync_role();
    EXPECT_EQ(pack->syncs, 1u) << "the pack decides after the test";
    // The pose is used up by one choice, so a single fall-off is not judged twice.
    EXPECT_FALSE(brain->scr_xform_valid);
    EXPECT_TRUE(brain->overfought()) << "2 m straight back while facing the same way";
    // The pack is a local and goes before the fixture's body does, so the brain lets go of it
    // first.
    brain->group = nullptr;
}

TEST_F(monster_brain, without_group_behaviour_or_a_pack_the_role_goes_back_to_default)
{
    // The first pass has group behaviour switched off; the second has it on, but the dark's own
    // brain has no pack to ask. Both must end in the default role.
    for (bool behaviour : {false, true}) {
        SCOPED_TRACE(behaviour);
        record.group_behavior = behaviour;
        brain->role_value = monster_brain_unit::role_aggressive;
        brain->sync_role();
        EXPECT_EQ(brain->role_value, u32(monster_brain_unit::role_default));
        EXPECT_TRUE(brain->preconds.test(ai::precond_group_role_changed));
        // Cleared so that the second pass has to raise the bit itself.
        brain->preconds.reset(ai::precond_group_role_changed);
    }
}

// ---- failed paths ------------------------------------------------------------------------------------

// Counts the failed path searches it hears of.
struct failed_paths final : pathfind_enemy_listener {
    void signal_failed() override { ++count; }
    u32 count = 0;
};

TEST_F(monster_brain, a_failed_path_to_the_enemy_reaches_the_listeners)
{
    failed_paths heard;
    ASSERT_TRUE(body->pathfind_enemy_listeners.push_back(&heard));
    // Only enemy and target goals are told, and only when the goal's object is the brain's enemy.
    // The last two rows cover empty references: no object and no enemy count as a match, while no
    // object with a living enemy does not.
    const struct {
        ai::goaltype type;
        bool goal_object_is_enemy, goal_object, enemy;
        u32 told;
    } cases[] = {{ai::goal_enemy, true, true, true, 1},    {ai::goal_target, true, true, true, 1},
                 {ai::goal_point, true, true, true, 0},    {ai::goal_enemy, false, true, true, 0},
                 {ai::goal_enemy, false, false, false, 1}, {ai::goal_enemy, false, false, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.goal_object_is_enemy << c.goal_object << c.enemy);
        heard.count = 0;
        brain->enemy = c.enemy ? object_ref(foe.get()) : object_ref();
        ai_path_manager& path = brain->animation.path_manager;
        path.goaltype_value = c.type;
        // Emptied first, so that a row without a goal object does not inherit the one from the row
        // before.
        path.target0 = ai_script_part::value();
        if (c.goal_object)
            path.target0.assign(object_ref(c.goal_object_is_enemy ? foe.get() : body.get()));
        brain->on_pathfind_failed();
        EXPECT_EQ(heard.count, c.told);
    }
    // The body outlives this test's local listener, so the list is emptied before the listener
    // goes out of scope. The path's target is dropped as well.
    brain->animation.path_manager.target0 = ai_script_part::value();
    body->pathfind_enemy_listeners.clear();
}

// ---- the group parts and the orbit -----------------------------------------------------------------

TEST_F(monster_brain, group_parts_fail_without_an_enemy_or_a_pack_brain)
{
    // The enemy is checked before the group: this brain has no pack in any row, yet the rows
    // without an enemy report "no enemy".
    const struct {
        ai::parts code;
        bool enemy;
        const char* reason;
    } cases[] = {{ai::part_monster_group_approach, false, "no enemy"},
                 {ai::part_monster_group_approach, true, "no group"},
                 {ai::part_monster_group_revolve, false, "no enemy"},
                 {ai::part_monster_group_revolve, true, "no group"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        brain->enemy = c.enemy ? object_ref(foe.get()) : object_ref();
        ai_script_part part;
        part.code = c.code;
        monster_scripted_task& task = brain->task();
        // The return value is 1 even for a part that fails. The failure shows only in the task's
        // state and its reason.
        EXPECT_EQ(brain->part_start(task, part), 1);
        EXPECT_EQ(task.state(), scripted_task::part_failed);
        EXPECT_STREQ(task.fail_reason(), c.reason);
    }
}

TEST_F(monster_brain, the_orbit_radius_and_the_hold_aloof_band)
{
    // With the record's epsilon of 1 the band would be 0.5 to 2.5; the lower end is raised to 1.
    brain->group_orbit_radius_value = 1.5f;
    EXPECT_EQ(brain->calc_aloof_dist_min(), 1.0f) << "never below 1 m";
    EXPECT_EQ(brain->calc_aloof_dist_max(), 2.5f);
    // While the stored radius is 0, the setter takes the record's 5 and ignores the 4 it is given.
    // The second call finds 5 stored, so the same 4 now sticks.
    brain->group_orbit_radius_value = 0.0f;
    brain->group_orbit_radius(4.0f);
    EXPECT_EQ(brain->group_orbit_radius(), 5.0f) << "a radius of 0 takes the class's";
    brain->group_orbit_radius(4.0f);
    EXPECT_EQ(brain->group_orbit_radius(), 4.0f);
}

// ---- level data and saves ----------------------------------------------------------------------------

TEST_F(monster_brain, the_five_gait_values_read_in_order_and_write_back_the_same_bytes)
{
    // Five different values, each 1 above the last, so that two fields read in the wrong order
    // would show in the loop below.
    const vfx::monster_brain_level_fields gait = {0.5f, 1.5f, 2.5f, 3.5f, 4.5f};
    const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) {
        npc_data::write_brain_level_data(out, {});
        vfx::write_monster_brain_level_data(out, gait);
    });
    // Leftovers from before the load. Loading level data has to reset the deadline, the stored
    // pose and the radius, which goes from the fixture's 5 to -1.
    brain->overfight = 7;
    brain->scr_xform_valid = true;
    u_archive_ptr in = reader_of(bytes);
    brain->load_dynamic(*in, 1);
    EXPECT_FALSE(in->failed());
    const float read[] = {brain->stand_lin_vel, brain->stand_legs_ang_vel, brain->slow_lin_vel,
                          brain->slow_legs_ang_vel, brain->fast_legs_ang_vel};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(read[i], 0.5f + float(i)) << i;
    EXPECT_EQ(brain->overfight, 0u);
    EXPECT_FALSE(brain->scr_xform_valid);
    EXPECT_EQ(brain->group_orbit_radius(), -1.0f);
    // The base brain's part and the gait values are both written back, so the comparison covers
    // the whole record and not only the five floats.
    EXPECT_EQ(vfx::archive_bytes(0, [&](u_archive& out) { brain->save_dynamic(out); }), bytes);
}


TEST_F(monster_brain, an_overfought_aggressor_loads_overfought)
{
    aggressive_against_foe();
    // The deadline passed 1 ms ago while the role is still aggressive, which is the overfought
    // state to be saved.
    brain->overfight = now() - 1;
    brain->group_model_value = 2;
    brain->stand_lin_vel = 1.25f;
    const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) { brain->save_active(out); });
    // The fields are wiped so that the checks below can pass only on what the load puts back.
    brain->overfight = 0;
    brain->group_model_value = 0;
    brain->stand_lin_vel = 0;
    u_archive_ptr in = reader_of(bytes);
    brain->load_active(*in, 1);
    EXPECT_FALSE(in->failed());
    // A time that had run out comes back as 0 rather than as a moment in the past, and 0 still
    // reads as overfought for an aggressor.
    EXPECT_EQ(brain->overfight, 0u);
    EXPECT_TRUE(brain->overfought());
    EXPECT_EQ(brain->group_model_value, 2);
    EXPECT_EQ(brain->stand_lin_vel, 1.25f);
}

TEST_F(monster_brain, a_saved_time_left_runs_on_and_a_bad_model_reads_as_the_classs)
{
    record.group_model_type = 1;
    // Model 3 is the highest one accepted here. Both 4 and 200 fall back to the record's 1, each
    // with one line in the log, and the load itself still succeeds.
    const struct {
        u32 left;
        u8 model;
        bool pose;
        u8 loaded_model;
        u32 lines;
    } cases[] = {{3000, 3, true, 3, 0}, {3000, 4, false, 1, 1}, {1, 200, false, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.model));
        aggressive_against_foe();
        brain->overfight = now() + c.left;
        brain->group_model_value = c.model;
        brain->scr_xform_valid = c.pose;
        brain->scr_xform = m4f_identity;
        brain->scr_xform.c = {1, 2, 3, 1};
        const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) { brain->save_active(out); });
        // Time passes between save and load. A deadline saved as an absolute moment would leave
        // 2900 of the 3000 ms, and the row with 1 ms left would already be over.
        clock.advance(100);
        brain->overfight = 0;
        brain->scr_xform = {};
        // Created after the save, so only lines written by the load are counted.
        support::log_capture log;
        u_archive_ptr in = reader_of(bytes);
        brain->load_active(*in, 1);
        EXPECT_FALSE(in->failed());
        EXPECT_EQ(brain->overfight - now(), c.left) << "the time left runs from the load";
        EXPECT_EQ(brain->group_model_value, c.loaded_model);
        EXPECT_EQ(log.count("group model"), c.lines);
        EXPECT_EQ(brain->scr_xform_valid, c.pose);
        // The z of 3 comes back only when the pose was valid at the save; otherwise the field
        // keeps the 0 it was wiped to.
        EXPECT_EQ(brain->scr_xform.c.z, c.pose ? 3.0f : 0.0f);
    }
}

// ---- leaps ------------------------------------------------------------------------------------

// A monster brain that counts its attack sounds.
class sounding_brain final : public monster_brain_unit {
public:
    void play_attack_sound() override { ++sounds; }
    u32 sounds = 0;
};

// Builds its own body rather than using the fixture, because the counting brain has to be handed
// over before _construct runs.
TEST(monster_leaps, a_leap_switches_the_additional_shell_off_and_an_attack_leap_on_with_its_sound)
{
    entities_core registry;
    support::frame_level level;
    g_entities = &registry;
    g_level = &level;
    monster::static_params record;
    gtl::intrusive_ptr<dark_body> body{new dark_body};
    body->health = 100;
    body->params = &record;
    auto made = std::make_unique<sounding_brain>();
    // Ownership moves to the body on the next line, so this bare pointer is kept for the checks
    // and is good only while the body keeps that brain.
    sounding_brain* brain = made.get();
    body->brain(std::move(made));
    body->_construct();
    ASSERT_EQ(body->base_brains(), brain) << "the dark keeps the brain it was given";

    // Mode 0 switches the shell off and mode 1 switches it on with one sound, whatever its state
    // before. Mode 2 ends with the shell off and no sound, even though it was on, so only mode 1
    // counts as an attack leap.
    const struct {
        const char* name;
        bool on_before;
        int mode;
        u32 sounds;
        bool on_after;
    } cases[] = {
        {"a plain leap with the shell on", true, 0, 0, false},
        {"an attack leap with the shell off", false, 1, 1, true},
        {"an attack leap with the shell on", true, 1, 1, true},
        {"a leap of another mode", true, 2, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        brain->sounds = 0;
        // Each row forces the shell's starting state, since the previous leap left it in a state
        // of its own.
        body->add_shell().add_shell_active(c.on_before, body);
        int mode = c.mode;
        const ucover::link link;
        EXPECT_EQ(brain->on_move_jump_step(link, 0, mode, 1), 1);
        EXPECT_EQ(brain->sounds, c.sounds);
        EXPECT_EQ(body->add_shell().add_shell_on(), c.on_after);
    }

    // After the level's load the shell starts off.
    body->add_shell().add_shell_active(1, body);
    brain->on_after_load_dynamic();
    EXPECT_FALSE(body->add_shell().add_shell_on());
    // As in the fixture, the globals are cleared while the locals still live; the body, the level
    // and the registry are destroyed after this.
    g_level = nullptr;
    g_entities = nullptr;
}

} // namespace monster_brain_cases
