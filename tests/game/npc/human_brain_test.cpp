// The human brain: its level data with their repairs, its saved state with
// the damaged forms, the wounded lie's timed death, the combat check, the
// combat actions by combat type, the fire queues and the reload, the aim
// of an NPC's shot.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "ai/cover/ucover.h"
#include "ai/npc_data_writer.h"
#include "core/archive/u_archive.h"
#include "core/fs/compression.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "game/items/inventory.h"
#include "game/npc/human/human_brain_unit.h"
#include "game/npc/human/net_human.h"
#include "game/throwables/grenades/dynamite.h"
#include "game_data/human_brain_writer.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "objects/base/npc_commands.h"
#include "objects/spawning/uobject_t.h"
#include "physics/world/hit_info.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vEdiroz/level/igame_level.h"

namespace human_brain_cases {

// A human that counts the hits delivered to it; a hit of 1000 or more kills.
class counting_human : public net_human {
public:
    // Replaces the human's own hit handling instead of extending it, so a hit changes nothing but
    // this record, and health only falls, straight to 0, at a power of 1000 or more.
    void ph_hit(const hit_info& h) override
    {
        ++hits;
        last = h;
        if (h.power >= 1000)
            health = 0;
    }
    u32 hits = 0;
    hit_info last;
};
using human_body = uobject_t<counting_human, 0, 25>;

// The brain's level data: the base's (no squad), then the human's.
void write_level_data(u_archive& out, const vfx::human_brain_settings& s)
{
    // The base's block has to come before the human's, because load_dynamic reads one stream from
    // front to back and a swapped order would shift the fields that follow.
    npc_data::write_brain_level_data(out, {});
    vfx::write_human_brain_settings(out, s);
}

// Wraps the bytes in an in-memory reader and opens an archive on it. The callers keep the bytes in
// a named local for as long as they read from the archive.
u_archive_ptr reader_of(const vfx::bytes& bytes)
{
    return create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
}

// A squad that takes every combat action.
class yes_group final : public human_combat_group {
public:
    // The squad never refuses, so when an action is turned down in a test, the brain's own rules
    // did it. The three counters show which notices the brain passed on.
    bool select_combat_action(u32) override { return true; }
    void start_combat_action(u32) override { ++started; }
    void finish_combat_action(u32) override { ++finished; }
    void cancel_combat_action(u32) override { ++cancelled; }
    u32 started = 0, finished = 0, cancelled = 0;
};

class human_brain : public ::testing::Test {
protected:
    // Only the body is constructed here. The foe serves as a target and as the level's player, and
    // the third human stays unconstructed until reloaded() needs it.
    void SetUp() override
    {
        g_level = &level;
        // The timed death of a wounded human names the level's player as its initiator, so the
        // level has to know one.
        level.player_object = foe.get();
        body->health = 100;
        foe->health = 100;
        body->_construct();
        brain = body->base_brains()->is_human_brains();
        ASSERT_NE(brain, nullptr) << "a human thinks with the human brain";
        // Many cases set a timer to now() - 1 to mean just passed. At time 0 that would wrap
        // around to the largest u32 and lie far in the future.
        clock.advance(1000);
    }
    void TearDown() override { g_level = nullptr; }
    u32 now() const { return engine.timing().engine_time(); }
    // The clock takes at most 200 ms a step.
    void pass(u32 ms)
    {
        // Splits a long wait into steps the clock accepts. For 1999 the loop takes nine steps of
        // 200 and the last call adds the remaining 199, so the total is exact.
        for (; ms > 200; ms -= 200)
            clock.advance(200);
        clock.advance(ms);
    }
    void load_settings(const vfx::human_brain_settings& s)
    {
        // The settings travel through a real archive instead of being assigned to the brain, so
        // the repairs that load_dynamic makes are part of what the cases test.
        const vfx::bytes bytes =
            vfx::archive_bytes(0, [&](u_archive& out) { write_level_data(out, s); });
        u_archive_ptr in = reader_of(bytes);
        brain->load_dynamic(*in, 0);
    }
    // Sets the enemy, the place the brain remembers and the foe's real transform together. The
    // enemy is a weak reference, so the fixture's own pointer is what keeps the foe alive.
    void enemy_at(float distance)
    {
        brain->enemy = gtl::weak_ptr<uobject>(foe.get());
        brain->enemy_pos = {0, 0, distance};
        foe->xform.c = {0, 0, distance, 1};
    }
    // The combat check's settings of the cases: danger, covers from 3 m,
    // open combat within 25 m, every cover weighty enough.
    void in_danger(u8 common_flags)
    {
        // Modes raised by an earlier row would still be set, so the preconditions start empty and
        // a row sees only what its own check raises.
        brain->preconds = {};
        brain->common_flags = common_flags;
        brain->mental_state = human_brain_unit::mental_danger;
        brain->cover_min_dist = 3;
        brain->common_max_dist = 25;
        brain->min_cover_weight = -1;
        brain->cover_weight = 0;
    }
    // The brain saved and loaded into a fresh human's brain.
    human_brain_unit& reloaded()
    {
        // The state is written by save_active and read back by load_active in a different human,
        // so a field that one of them leaves out shows up as a difference from the first brain.
        const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) { brain->save_active(out); });
        // The returned reference belongs to this human's brain. The next call constructs the same
        // human again, so a result should not be kept across two calls.
        other->health = 100;
        other->_construct();
        human_brain_unit* copy = other->base_brains()->is_human_brains();
        u_archive_ptr in = reader_of(bytes);
        copy->load_active(*in, 0);
        // A load that ran past the end of the data would mark the archive as failed, even where
        // the fields a case compares happen to be right.
        EXPECT_FALSE(in->failed());
        return *copy;
    }

    // Declared first, so the clock is built before the bodies and outlives them.
    level_test::manual_clock clock;
    support::frame_level level;
    gtl::intrusive_ptr<human_body> body{new human_body};
    gtl::intrusive_ptr<human_body> other{new human_body};
    gtl::intrusive_ptr<human_body> foe{new human_body};
    human_brain_unit* brain = nullptr;
};

// ---- the task order -------------------------------------------------------------------------------

// The move-away task lets go as soon as the push stops, so it stands behind
// the orders: a follower or leader steps aside by its own task, whose
// move-away script walks the whole step.
TEST_F(human_brain, the_move_away_task_comes_after_the_lead_and_follow_tasks_just_before_doing_nothing)
{
    // Gives a task's position in the brain's list, or -1 if it is not there. A lower position
    // stands earlier in the order.
    auto index_of = [&](const base_task* wanted) {
        for (u32 i = 0; i < brain->tasks.size(); ++i)
            if (brain->tasks.task(i) == wanted)
                return int(i);
        return -1;
    };
    const int lead = index_of(brain->lead_task()), follow = index_of(brain->follow_task());
    const int away = index_of(brain->move_away_task()), idle = index_of(brain->do_nothing_task());
    // Only these two need a check for -1. The move-away task must come after them and the idle
    // task right after that, so both of their positions are then valid too.
    ASSERT_GE(lead, 0);
    ASSERT_GE(follow, 0);
    EXPECT_GT(away, lead);
    EXPECT_GT(away, follow);
    EXPECT_EQ(away + 1, idle);
    EXPECT_EQ(idle + 1, int(brain->tasks.size()));
}

// ---- level data ---------------------------------------------------------------------------------

TEST_F(human_brain, the_settings_repair_their_bounds_as_they_load)
{
    // A minimum of 0 is raised to the smallest value allowed, and a maximum that does not lie
    // above the minimum becomes the minimum plus one step. So 5000 and 100 load as 5000 and 5001,
    // and a band of 20 to 2 loads as 20 to 20.001. Sound values pass unchanged.
    const struct {
        const char* what;
        u32 min, max;
        float fire_min, fire_max;
        u32 want_min, want_max;
        float want_fire_min, want_fire_max;
    } cases[] = {
        {"zero timeouts and band", 0, 0, 0, 0, 1, 2, 0.001f, 0.002f},
        {"reversed", 5000, 100, 20, 2, 5000, 5001, 20, 20.001f},
        {"sound", 2000, 5000, 2, 20, 2000, 5000, 2, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vfx::human_brain_settings s;
        // The same numbers go into the timeouts for a seen enemy, so one row checks that both
        // pairs are repaired alike.
        s.timeout_min = s.timeout_min_see = c.min;
        s.timeout_max = s.timeout_max_see = c.max;
        s.fire_enemy_min = c.fire_min, s.fire_enemy_max = c.fire_max;
        load_settings(s);
        EXPECT_EQ(brain->timeout_min, c.want_min);
        EXPECT_EQ(brain->timeout_max, c.want_max);
        EXPECT_EQ(brain->timeout_min_see, c.want_min);
        EXPECT_EQ(brain->timeout_max_see, c.want_max);
        EXPECT_FLOAT_EQ(brain->fire_enemy_min, c.want_fire_min);
        EXPECT_FLOAT_EQ(brain->fire_enemy_max, c.want_fire_max);
    }
}

// Values other than the defaults are written, read into the brain and written again. A field read
// at the wrong place shows in the single checks, and one that is lost or moved on the way out
// shows in the byte comparison.
TEST_F(human_brain, the_settings_read_in_order_and_write_back_the_same_bytes)
{
    vfx::human_brain_settings s;
    // 0x0B has bits 0, 1 and 3 set and bit 2 clear, so of the four switches checked below three
    // come out on and one off, and a mix-up with the clear bit is noticed.
    s.flags = 0x0B;
    s.suppress_fire_timeout = 2.5f;
    s.common_flags = 0x0D;
    s.combat_type = 2;
    s.point_valid = true;
    s.point_pos[0] = 4;
    s.common.radius_far = 12;
    s.search_enabled = true;
    const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) { write_level_data(out, s); });
    u_archive_ptr in = reader_of(bytes);
    brain->load_dynamic(*in, 0);
    EXPECT_FALSE(in->failed());
    EXPECT_TRUE(brain->is_sniper());
    EXPECT_EQ(brain->suppress_fire_enabled, 1);
    EXPECT_EQ(brain->static_fire_flag, 0);
    EXPECT_EQ(brain->static_anims_flag, 1);
    EXPECT_EQ(brain->suppress_fire_timeout, 2500u) << "seconds kept as ms";
    EXPECT_EQ(brain->common_flags, 0x0D);
    EXPECT_EQ(brain->combat_type, 2);
    EXPECT_EQ(brain->static_point_pos.x, 4);
    EXPECT_EQ(brain->static_point_node, -1);
    EXPECT_FLOAT_EQ(brain->m_common_combat.radius_far, 12);
    EXPECT_EQ(brain->search_enabled, 1);
    // Compares the whole stream, including the base's block at its start, so save_dynamic has to
    // write that part too. Seconds that were loaded as milliseconds must also turn back into the
    // same bytes.
    EXPECT_EQ(vfx::archive_bytes(0, [&](u_archive& out) { brain->save_dynamic(out); }), bytes);
}

// ---- saves ---------------------------------------------------------------------------------------------

TEST_F(human_brain, the_saved_state_restores_timers_states_and_mends_what_is_not_one)
{
    // Lock state 2 is kept, while 1 becomes 0, because the search it stood for does not continue
    // in the loaded brain. A state of 9 falls back to 0 silently; a wounded state of 200 also
    // becomes 0 but leaves a warning in the log.
    const struct {
        const char* what;
        u8 wounded;
        u32 lock_state;
        u8 want_wounded;
        u32 want_lock_state;
        bool warned;
    } cases[] = {
        {"lying, a search settled", 5, 2, 5, 2, false},
        {"a search in its hand-over restarts", 0, 1, 0, 0, false},
        {"no wounded state 200", 200, 0, 0, 0, true},
        {"no search state 9: idle", 0, 9, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        support::log_capture log;
        brain->wounded_value = c.wounded;
        brain->find_set_lock_state = c.lock_state;
        // The clock stands still between saving and loading, so the remaining 4000 ms give the
        // same absolute time again. Had the clock moved on, the loaded deadline would have moved
        // with it.
        brain->cover_timeout = now() + 4000;
        // This deadline is already over when the state is saved, and nothing of it remains. It
        // loads as 0, the value that stands for a timer that is not set.
        brain->check_timeout = now() - 1;
        brain->cover_find_failed = 0;
        brain->step_based_motor = 2;
        const human_brain_unit& copy = reloaded();
        EXPECT_EQ(copy.wounded_value, c.want_wounded);
        EXPECT_EQ(copy.find_set_lock_state.load(), c.want_lock_state);
        EXPECT_EQ(copy.cover_timeout, now() + 4000) << "the time left runs on";
        EXPECT_EQ(copy.check_timeout, 0u) << "a passed timer loads as not set";
        EXPECT_EQ(copy.cover_find_failed.load(), 0u);
        EXPECT_EQ(copy.step_based_motor, 2);
        EXPECT_EQ(log.has("! human brain: saved wounded state"), c.warned);
    }
}

// The brain counts starts and stops, and the animation uses its second motor while the count is
// above 0. Only the stop that brings the count to 0 switches back to the first motor.
TEST_F(human_brain, the_step_based_signals_nest_and_a_saved_count_out_of_bounds_loads_as_0)
{
    ai_animation& driver = brain->animation;
    ASSERT_EQ(driver.motor, driver.pri_motor);
    const str_shared start("step_based_start"), stop("step_based_stop");
    const struct {
        const str_shared* signal;
        s32 count;
        // The count runs 1, 2, 1, 0, 0. After the first stop one start is still open, so the
        // second motor stays; the extra stop at the end must not take the count below 0.
        bool stepping;
    } steps[] = {{&start, 1, true}, {&start, 2, true}, {&stop, 1, true}, {&stop, 0, false}, {&stop, 0, false}};
    for (const auto& step : steps) {
        brain->on_signal(*step.signal);
        EXPECT_EQ(brain->step_based_motor, step.count);
        EXPECT_EQ(driver.motor == driver.sec_motor, step.stepping) << step.count;
    }
    // One value lies below the bounds and one above them. Loaded as they are, they would put the
    // count out of step with the signals that follow, so both become 0 and both are logged.
    for (const s32 saved : {-3, 1000}) {
        support::log_capture log;
        brain->step_based_motor = saved;
        EXPECT_EQ(reloaded().step_based_motor, 0) << saved;
        EXPECT_TRUE(log.has("! human brain: saved step motor nesting")) << saved;
    }
}

// The graph signals the body, never the brain: the body hands them on, or
// the step-based switch would never happen in a running game.
TEST_F(human_brain, the_bodys_graph_signals_reach_its_brain_and_switch_its_motor)
{
    // The signals go to the body here and not to the brain as in the case before, so this fails if
    // the body stops passing them on.
    ai_animation& driver = brain->animation;
    body->on_signal(str_shared("step_based_start"));
    EXPECT_EQ(brain->step_based_motor, 1);
    EXPECT_EQ(driver.motor, driver.sec_motor);
    body->on_signal(str_shared("step_based_stop"));
    EXPECT_EQ(brain->step_based_motor, 0);
    EXPECT_EQ(driver.motor, driver.pri_motor);
}

// A saved deadline must come back as the same time. The clock does not move in between, so the
// time left, added to the present time again, gives the first value.
TEST_F(human_brain, the_combat_checks_next_run_comes_back_from_a_save)
{
    // The deadline is set into the past, so that the check is due when update_preconds runs and
    // picks its next time itself.
    brain->check_timeout = now() - 1;
    brain->update_preconds(0);
    ASSERT_TRUE(brain->check_timeout == 0 || brain->check_timeout > now())
        << "a check without a delay runs again at the next step, at " << brain->check_timeout << ", now " << now();
    EXPECT_EQ(reloaded().check_timeout, brain->check_timeout);
}

// Three damaged saves are read in turn: a count larger than the data, a cover index past the
// covers and a pair whose entity does not exist. None may leave anything in the brain, and the log
// shows that they were noticed.
TEST_F(human_brain, a_count_of_cover_invalids_past_the_data_and_a_forced_cover_past_the_covers_read_nothing)
{
    support::log_capture log;
    const vfx::bytes too_many = vfx::archive_bytes(0, [](u_archive& out) {
        // The count promises over four billion pairs while the data holds a single one. The load
        // must give up the list as a whole, so not even that one pair is kept.
        out.w_u32(0, "_cover_invalids", "u32", 0xFFFFFFFF);
        out.w_u16(0, "e_id", "u16", 1);
        out.w_u16(0, "b_id", "u16", 2);
    });
    u_archive_ptr in = reader_of(too_many);
    brain->load_cover_invalids(*in);
    EXPECT_TRUE(brain->cover_invalid_triggers.empty());
    EXPECT_EQ(log.count("! human brain:"), 1);

    const vfx::bytes past =
        vfx::archive_bytes(0, [](u_archive& out) { out.w_u16(0, "_force_cover", "u16", 0xFFFE); });
    in = reader_of(past);
    brain->load_force_cover(*in);
    EXPECT_EQ(brain->force_cover.get(), nullptr);
    // The log gathers lines over the whole case, so this second message brings the count from 1 to
    // 2.
    EXPECT_EQ(log.count("! human brain:"), 2);

    // The count and the data agree this time, so the pair is read in full. It fails only later,
    // when entity 4000 is looked up and not found.
    const vfx::bytes gone = vfx::archive_bytes(0, [](u_archive& out) {
        out.w_u32(0, "_cover_invalids", "u32", 1);
        out.w_u16(0, "e_id", "u16", 4000);
        out.w_u16(0, "b_id", "u16", 2);
    });
    in = reader_of(gone);
    brain->load_cover_invalids(*in);
    EXPECT_TRUE(brain->cover_invalid_triggers.empty());
    EXPECT_EQ(log.count("! human brain: saved cover-invalid trigger 2 of entity 4000 names no block"), 1)
        << "a pair whose entity is gone names no block";
}

// ---- the wounded state machine ---------------------------------------------------------------------------

TEST_F(human_brain, a_human_lying_wounded_with_its_enemy_near_dies_once_after_the_time)
{
    // The enemy at 2 is inside the distance of 3, so the first update starts the deadline. The hit
    // itself comes from a later update.
    brain->statics.wounded_lie_min_enemy_dist = 3;
    brain->statics.wounded_lie_near_enemy_time = 2000;
    brain->wounded_value = human_brain_unit::wounded_lying;
    enemy_at(2);
    brain->update_wounded();
    EXPECT_EQ(brain->wounded_enemy_near_deadline, now() + 2000);
    // This stops 1 ms before the deadline, where nothing may happen yet. The single millisecond
    // after it reaches the deadline exactly, and that is enough for the hit.
    pass(1999);
    brain->update_wounded();
    EXPECT_EQ(body->hits, 0u);
    clock.advance(1);
    brain->update_wounded();
    ASSERT_EQ(body->hits, 1u);
    EXPECT_EQ(body->last.type, 3u);
    EXPECT_EQ(body->last.bone, 0xFFFF);
    EXPECT_EQ(body->last.fraction, 65535);
    // The hit stores its direction in packed form, so the expected vector is packed the same way
    // before the two are compared.
    EXPECT_EQ(body->last.direction, compression::compress::normal({0, 1, 0})) << "straight up";
    EXPECT_EQ(body->last.initiator.get(), foe.get()) << "the level's player killed it";
    clock.advance(100);
    brain->update_wounded();
    EXPECT_EQ(body->hits, 1u) << "a dead body takes no second death";
}

// The critical time has passed and the enemy stands at 1, yet nothing happens: in the acting state
// neither of them leads to a hit, and the deadline for a near enemy is not even started.
TEST_F(human_brain, a_human_standing_wounded_has_no_death_timer)
{
    brain->wounded_value = human_brain_unit::wounded_acting;
    brain->wounded_critical_activation = now() - 1;
    enemy_at(1);
    brain->update_wounded();
    EXPECT_EQ(body->hits, 0u);
    EXPECT_EQ(brain->wounded_enemy_near_deadline, 0u);
}

// ---- the combat check ----------------------------------------------------------------------------------

// While a cover task walks the human, it faces its enemy when the enemy
// is in the fire band and its cover is 2 m or more away; the walk's facing
// then strafes toward the enemy.
TEST_F(human_brain, the_facing_rule_faces_an_enemy_in_the_fire_band_until_near_the_cover)
{
    // The brain refers to its cover weakly, so this pointer is what keeps the cover alive through
    // the rows. The cover is built by hand and does not belong to the cover manager.
    const gtl::intrusive_ptr<ucover::cover> held{new ucover::cover};
    const struct {
        const char* what;
        float enemy;  // < 0: no enemy
        bool danger;
        float cover;  // metres ahead of the body, < 0: none
        const char* verdict;
        // The band set below runs from 5 to 20, so an enemy at 10 is inside it and one at 30 is
        // not. A cover 5 ahead leaves the facing on, while one at 1.5 is under the limit of 2 and
        // turns it off.
        u8 facing;
    } cases[] = {
        {"no enemy", -1, false, -1, "NO: free state", 0},
        {"danger nearby", 10, true, -1, "NO: free state", 0},
        {"beyond the fire band", 30, false, -1, "NO: free state", 0},
        {"in the band, no cover", 10, false, -1, "YES: enemy", 1},
        {"in the band, the cover far", 10, false, 5, "YES: enemy", 1},
        {"in the band, the cover near", 10, false, 1.5f, "NO: dist2cover < 2", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        brain->preconds = {};
        brain->mental_state = 0;
        brain->fire_enemy_min = 5;
        brain->fire_enemy_max = 20;
        // The switch starts on in all rows, so a 0 at the end shows that the call itself cleared
        // it.
        brain->face_enemy_while_moving = 1;
        brain->enemy = {};
        if (c.enemy >= 0)
            enemy_at(c.enemy);
        if (c.danger)
            brain->preconds.set(ai::precond_danger_nearby);
        brain->held_cover = {};
        if (c.cover >= 0) {
            // The distance is put on the z axis, ahead of the body, as enemy_at does with the
            // enemy.
            held->position = {0, 0, c.cover, 1};
            brain->held_cover = gtl::weak_ptr<ucover::cover>(held.get());
        }
        const char* verdict = "";
        (void)brain->update_facing_params(verdict);
        EXPECT_STREQ(verdict, c.verdict);
        EXPECT_EQ(brain->face_enemy_while_moving, c.facing);
    }
    // The cover dies with this case, so the brain lets go of it first.
    brain->held_cover = {};
}

// The rows walk through the rules one by one: the enemy, the covers' switch, the distance limits,
// static fire and the wound. The verdict names the rule that decided, so a row fails if the right
// mode came from the wrong rule.
TEST_F(human_brain, the_combat_check_raises_one_mode)
{
    const struct {
        const char* what;
        u8 common_flags;
        u8 static_fire;
        u8 wounded;
        // in_danger sets the limits to 3 and 25. An enemy at 1 is too close for a cover and gives
        // common combat; one at 40 is too far for open combat and gives cover combat.
        float enemy;  // < 0: no enemy
        ai::precond raised;
        const char* verdict;
        int change;
    } cases[] = {
        {"no enemy", 0x00, 0, 0, -1, ai::precond_invalid, "nothing: no enemy", 0},
        {"no enemy, bit 2: on to the rules", 0x04, 0, 0, -1, ai::precond_combat_common, "common: cover disabled",
         0},
        {"an enemy, covers off", 0x00, 0, 0, 10, ai::precond_combat_common, "common: cover disabled", 0},
        {"too close for a cover", 0x01, 0, 0, 1, ai::precond_combat_common, "common: too close", 0},
        {"too far", 0x01, 0, 0, 40, ai::precond_combat_cover, "cover: too far", 0},
        {"static fire", 0x00, 1, 0, 10, ai::precond_combat_static, "common: cover disabled", 0},
        {"wounded entering cover, enemy close", 0x02, 0, 2, 1, ai::precond_combat_cover, "cover: wounded", 0},
        {"wounded lying", 0x02, 0, 5, 10, ai::precond_combat_static_obligatory, "static: wounded", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        in_danger(c.common_flags);
        brain->static_fire_flag = c.static_fire;
        brain->wounded_value = c.wounded;
        brain->enemy = {};
        if (c.enemy >= 0)
            enemy_at(c.enemy);
        const char* verdict = "nothing";
        u32 delay = 0;
        EXPECT_EQ(brain->check_combat_rules(verdict, delay, false, false), c.change);
        EXPECT_STREQ(verdict, c.verdict);
        // precond_invalid marks the row that expects no mode. It is no real precondition, so it
        // must not be passed to test().
        if (c.raised != ai::precond_invalid) {
            EXPECT_TRUE(brain->preconds.test(c.raised));
        }
        // The count may be 0 as well as 1, because a row without an enemy or with a static mode
        // need not raise either of the two.
        u32 modes = 0;
        for (ai::precond mode : {ai::precond_combat_cover, ai::precond_combat_common})
            modes += brain->preconds.test(mode) ? 1 : 0;
        EXPECT_LE(modes, 1u) << "cover or common, never both";
    }
}

// The common combat task's cover mode hands the NPC to the cover task
// unless its pure-cover deadline still runs; its cover-mode deadline
// (`_in_cover_timer`) is no part of the check.
TEST_F(human_brain, the_combat_check_reads_the_open_combat_cover_mode_and_pure_cover_deadline)
{
    const struct {
        const char* what;
        bool cover_mode;
        // These are offsets from the present. They are turned into absolute times below, except
        // for 0, which stays 0 because that is how the task marks a timer that is not running.
        u32 pure_cover_in, in_cover_in; // ms ahead, 0 unset
        u8 common_flags;
        bool was_cover;
        ai::precond raised;
        const char* verdict;
    } cases[] = {
        {"cover mode", true, 0, 0, 0x00, false, ai::precond_combat_cover_restricted, "cover: common cover_mode"},
        {"cover mode, its own deadline ahead", true, 0, 5000, 0x00, false, ai::precond_combat_cover_restricted,
         "cover: common cover_mode"},
        {"cover mode, pure cover ahead", true, 5000, 0, 0x00, true, ai::precond_combat_cover, ""},
        {"pure cover ahead, no cover mode", false, 5000, 0, 0x00, false, ai::precond_combat_common, ""},
        {"no cover mode, covers off", false, 0, 0, 0x00, false, ai::precond_combat_common, "common: cover disabled"},
    };
    for (const auto& c : cases) {
        // Covers are off in the settings of these rows, so a cover mode that is raised comes from
        // the open combat task's state and not from the settings.
        SCOPED_TRACE(c.what);
        in_danger(c.common_flags);
        enemy_at(10);
        class common_combat_task& open = brain->m_common_combat;
        open.cover_mode(c.cover_mode);
        open._pure_cover_combat_timer = c.pure_cover_in ? now() + c.pure_cover_in : 0;
        open._in_cover_timer = c.in_cover_in ? now() + c.in_cover_in : 0;
        const char* verdict = "nothing";
        u32 delay = 0;
        (void)brain->check_combat_rules(verdict, delay, false, c.was_cover);
        EXPECT_STREQ(verdict, c.verdict);
        EXPECT_TRUE(brain->preconds.test(c.raised));
        // Checked in both directions: the restricted mode must be there in the rows that name it
        // and must be absent from the others.
        EXPECT_EQ(brain->preconds.test(ai::precond_combat_cover_restricted),
                  c.raised == ai::precond_combat_cover_restricted);
        // The restricted form is an addition to cover combat and not a replacement, so the plain
        // cover precondition has to be set beside it.
        if (c.raised == ai::precond_combat_cover_restricted) {
            EXPECT_TRUE(brain->preconds.test(ai::precond_combat_cover));
        }
    }
}

// The combat-cover search's end: cover mode stays only for a new cover the
// task judges worth it.
TEST_F(human_brain, the_cover_search_ends_cover_mode_unless_it_found_a_new_cover_worth_it)
{
    // The two covers are compared by identity and need no position or place in the cover manager.
    // One plays the cover already held, the other a new one.
    gtl::intrusive_ptr<ucover::cover> held{new ucover::cover}, other{new ucover::cover};
    const struct {
        const char* what;
        const ucover::cover* found;
        // The limit is set to 0.5 below. A weight of exactly 0.5 is still too light and 0.6 is
        // enough, so the weight has to lie above the limit.
        float weight;
        bool kept;
    } cases[] = {
        {"no cover", nullptr, 0, false},
        {"the held one again", held.get(), 1, false},
        {"a new one, too light", other.get(), 0.5f, false},
        {"a new one worth it", other.get(), 0.6f, true},
    };
    class common_combat_task& open = brain->m_common_combat;
    open.valid_cover_weight = 0.5f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Mode and timer are set again for each row, because a row that cancels cover mode also
        // sets the timer to 0.
        open.cover_mode(true);
        open.update_timer(now() + 3000);
        brain->settle_cover_mode(c.found, held.get(), c.weight);
        EXPECT_EQ(open.cover_mode(), c.kept);
        EXPECT_EQ(open.update_timer(), c.kept ? now() + 3000 : 0u) << "a cancel asks for a decision at once";
        EXPECT_EQ(open.ignore_cover_on_update(), !c.kept);
        // A cancelling row leaves this mark set, and it would spoil the check of a following row
        // that keeps cover mode.
        open.ignore_cover_on_update(false);
    }
    // With cover mode off, the same call with no cover found must leave the mark alone, though the
    // first row above showed that it sets it in cover mode.
    open.cover_mode(false);
    brain->settle_cover_mode(nullptr, held.get(), 0);
    EXPECT_FALSE(open.ignore_cover_on_update()) << "outside cover mode nothing changes";
}

// The frame moves the open-combat lean; the brain finds the task's three
// parameters when it finds its own (none on this body).
TEST_F(human_brain, the_frame_and_the_skeleton_reach_the_open_combat_task)
{
    class common_combat_task& open = brain->m_common_combat;
    EXPECT_EQ(brain->common_combat_task(), &open);
    // The 7 stands in for an index found on an earlier skeleton. The search after the load must
    // overwrite it with 0xFFFF, since this body has no such parameter.
    open.lean_param = 7;
    brain->on_after_load_dynamic();
    EXPECT_EQ(open.lean_param, 0xFFFF) << "a body without the parameter";
    open.lean = 1;
    // The frame step reaches the open combat task through the brain. It may move the value on the
    // skeleton toward the target, but it must not change the target.
    brain->on_frame(16);
    EXPECT_EQ(open.lean, 1) << "the target stays; only the body's parameter moves";
}

// ---- grenades -------------------------------------------------------------------------------------------

// Each condition of the grenade permission keeps the grenade back alone; a
// charge held in the throwable slot with the player's warning time passed
// allows it, for both combat tasks through the brain's host.
TEST_F(human_brain, a_grenade_needs_the_setting_an_enemy_no_reload_the_players_timing_and_a_charge)
{
    using player_body = uobject_t<cplayer, 0, 25>;
    gtl::intrusive_ptr<player_body> player{new player_body};
    gtl::intrusive_ptr<uobject_t<dynamite, 1, 25>> charge{new uobject_t<dynamite, 1, 25>};
    // The warning times belong to a cplayer, and the fixture's level has a plain human as its
    // player, so this case brings a level of its own.
    support::player_level warned;
    warned.the_player = player.get();
    player->health = 100;
    charge->slot = eslot::grenade;
    charge->count = 1;
    // Puts all conditions back to allowed before a row spoils one of them. So a refusal comes from
    // that row alone, and the rows do not depend on their order.
    const auto allow_all = [&] {
        g_level = &warned;
        brain->common_flags = 8;
        enemy_at(10);
        brain->reloading = 0;
        player->enemy_grenade_time = player->friend_grenade_time = 0;
        // The charge and the body are linked in both directions, the charge by its parent and the
        // body by its list of children. The list is cleared first, or the charge would be entered
        // again with each row.
        charge->parent = uobject::object_ref(body.get());
        body->children.clear();
        (void)body->children.push_back(uobject::object_ref(charge.get()));
    };
    const struct {
        const char* what;
        // The rows change the objects through references, so they act on this case's own body,
        // player and charge at the moment they are called.
        std::function<void()> spoil;
    } rows[] = {
        {"grenades not in the settings", [&] { brain->common_flags = 7; }},
        {"no enemy", [&] { brain->enemy = {}; }},
        {"a reload under way", [&] { brain->reloading = 1; }},
        {"no level player", [&] { g_level = nullptr; }},
        {"the player's warning time runs",
         [&] { player->enemy_grenade_time = player->friend_grenade_time = now() + 1; }},
        {"no charge carried", [&] { body->children.clear(); }},
        {"the charge spent", [&] { charge->count = 0; }},
    };
    allow_all();
    EXPECT_TRUE(brain->can_throw_grenade()) << "every condition holds";
    // The two combat tasks ask through the host under different names. Both questions must give
    // the brain's own answer.
    EXPECT_TRUE(brain->m_combat_host.grenade_allowed());
    EXPECT_TRUE(static_cast<const cover_host&>(brain->m_combat_host).can_throw_grenade());
    for (const auto& r : rows) {
        allow_all();
        r.spoil();
        EXPECT_FALSE(brain->can_throw_grenade()) << r.what;
        EXPECT_FALSE(brain->m_combat_host.grenade_allowed()) << r.what;
    }
    // The level of this case dies when the case returns, before TearDown runs, so the fixture's
    // level is put back first. The body also gives up the charge, which is local to this case.
    g_level = &level;
    body->children.clear();
}

// ---- combat actions ------------------------------------------------------------------------------------

TEST_F(human_brain, combat_types_allow_their_actions_and_a_failed_one_waits_the_plain_cooldown)
{
    yes_group squad;
    brain->combat_group = &squad;
    brain->mental_state = human_brain_unit::mental_danger;
    // Two clearly different cooldowns, 500 for entry 0 and 8000 for entry 3, make it visible below
    // which one a deadline was taken from.
    brain->statics.cooldowns[0] = 500;
    brain->statics.cooldowns[3] = 8000;
    enemy_at(10);
    const struct {
        u8 type;
        // Type 0 allows nothing, type 1 allows actions 1 and 3, and type 2 allows 1 to 5. Action 0
        // is refused throughout, in keeping with its use as the value for no current action.
        bool allowed[6];  // actions 0 .. 5
    } cases[] = {
        {0, {false, false, false, false, false, false}},
        {1, {false, true, false, true, false, false}},
        {2, {false, true, true, true, true, true}},
    };
    for (const auto& c : cases) {
        for (u32 action = 0; action < 6; ++action) {
            SCOPED_TRACE(testing::Message() << "combat type " << int(c.type) << ", action " << action);
            brain->combat_type = c.type;
            // All deadlines are cleared before an action is tried, so a refusal comes from the
            // combat type and not from a cooldown left by the action before.
            for (u32& deadline : brain->combat_action_cooldowns)
                deadline = 0;
            EXPECT_EQ(brain->combat_action(action), c.allowed[action] ? 1 : 0);
        }
    }
    // Action 3 starts, then fails: it waits type 0's cooldown.
    for (u32& deadline : brain->combat_action_cooldowns)
        deadline = 0;
    ASSERT_EQ(brain->combat_action(3), 1);
    brain->combat_action_cooldowns[0] = 0;
    // The start signal makes the granted action the current one and charges its full cooldown of
    // 8000. The failure then shortens the wait to 500, clears the current action and tells the
    // squad of a cancel.
    brain->on_signal(str_shared("combat_action_started"));
    EXPECT_EQ(brain->combat_action_current, 3u);
    EXPECT_EQ(brain->combat_action_cooldowns[3], now() + 8000);
    brain->on_signal(str_shared("combat_action_failed"));
    EXPECT_EQ(brain->combat_action_current, 0u);
    EXPECT_EQ(brain->combat_action_cooldowns[3], now() + 500);
    EXPECT_EQ(squad.started, 1u);
    EXPECT_EQ(squad.cancelled, 1u);
}

// ---- fire and reload ----------------------------------------------------------------------------------

TEST_F(human_brain, the_fire_queue_is_the_callers_or_chosen_by_range_and_wound)
{
    vfx::human_brain_settings s;
    load_settings(s);
    const struct {
        const char* what;
        u8 wounded;
        float enemy;
        // A minimum of 0 from the caller leaves the choice to the brain. Any other value wins over
        // both the range and the wound, as the last two rows show with 9 and 11.
        u32 given_min;
        u32 want_min, want_max;
    } cases[] = {
        {"far", 0, 20, 0, s.min_queue_size, s.max_queue_size},
        {"close", 0, 3, 0, s.close_min_queue_size, s.close_max_queue_size},
        {"lying", 5, 3, 0, 3, 5},
        {"the caller's", 0, 3, 9, 9, 11},
        {"the caller's, also lying", 5, 3, 9, 9, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        brain->wounded_value = c.wounded;
        enemy_at(c.enemy);
        brain->weapon_state(1, c.given_min, c.given_min ? 11 : 0, 0, 0, false);
        // Entry 0 of the weapon's values is the trigger, and the next two are the smallest and the
        // largest burst.
        EXPECT_EQ(brain->weapon.values[0], 1u);
        EXPECT_EQ(brain->weapon.values[1], c.want_min);
        EXPECT_EQ(brain->weapon.values[2], c.want_max);
    }
}

TEST_F(human_brain, an_empty_magazine_starts_one_reload_which_the_time_finishes)
{
    // The precondition alone stands for the empty magazine; no real weapon is needed. The first
    // call answers it with a reload, and the second finds that reload running and does not start
    // another.
    brain->preconds.set(ai::precond_no_ammo);
    EXPECT_EQ(brain->fire_if_can(1), 0) << "no shot while reloading";
    EXPECT_EQ(brain->fire_if_can(1), 0);
    EXPECT_EQ(brain->reloads_started, 1u);
    EXPECT_EQ(brain->voice.last_sound, str_shared("sc_reload"));
    EXPECT_EQ(brain->weapon.values[0], 0u) << "firing stops";
    EXPECT_EQ(brain->reload_finish, now() + 3300);
    // The reload is ended by a direct call instead of letting 3300 ms pass.
    brain->finish_reload();
    EXPECT_FALSE(brain->reloading_now());
    // The precondition is cleared by hand, because a further call would otherwise find the
    // magazine empty and reload again instead of firing.
    brain->preconds.reset(ai::precond_no_ammo);
    enemy_at(10);
    brain->preconds.set(ai::precond_can_range_attack);
    brain->preconds.set(ai::precond_weapon_aimed);
    EXPECT_EQ(brain->fire_if_can(1), 1);
    EXPECT_EQ(brain->weapon.values[0], 1u);
}

// Whatever the caller asks, the brain fires only at a live enemy its
// weapon reaches and is aimed at, and not while it reloads; a cover's
// attack asks with 0 and fires when it can.
TEST_F(human_brain, the_brain_fires_at_a_live_enemy_in_reach_and_aimed_at_unless_it_reloads)
{
    const struct {
        const char* what;
        // One row holds all the conditions and is asked twice, with 1 and with 0, and fires both
        // times. The rows after it break one condition each.
        bool enemy, dead, reach, aimed, reloading;
        int asked;
        int fires;
    } cases[] = {
        {"everything, asked", true, false, true, true, false, 1, 1},
        {"everything, not asked", true, false, true, true, false, 0, 1},
        {"no enemy", false, false, true, true, false, 1, 0},
        {"a dead enemy", true, true, true, true, false, 1, 0},
        {"out of reach", true, false, false, true, false, 1, 0},
        {"not aimed", true, false, true, false, false, 0, 0},
        {"reloading", true, false, true, true, true, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        brain->enemy = {};
        foe->health = c.dead ? 0 : 100;
        if (c.enemy)
            enemy_at(10);
        brain->preconds = {};
        if (c.reach)
            brain->preconds.set(ai::precond_can_range_attack);
        if (c.aimed)
            brain->preconds.set(ai::precond_weapon_aimed);
        brain->reloading = c.reloading ? 1 : 0;
        EXPECT_EQ(brain->fire_if_can(c.asked), c.fires);
        // The answer and the trigger must agree. A refusal also has to release the trigger, since
        // a row that fired before has left it at 1.
        EXPECT_EQ(brain->weapon.values[0], u32(c.fires));
    }
    foe->health = 100;
    brain->reloading = 0;
}

// An NPC's shot leaves its eye toward the enemy while the brain holds the
// weapon aimed at a live one; otherwise the weapon's own fire positions
// stay.
TEST_F(human_brain, the_shot_leaves_the_eye_toward_the_enemy_only_while_aimed)
{
    struct row {
        // The last column is true only where the first three are, so each of them is shown to be
        // needed by a row in which it alone is false.
        bool aimed, enemy, alive, moved;
    };
    const row rows[] = {
        {false, true, true, false}, {true, false, true, false}, {true, true, false, false}, {true, true, true, true}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.aimed << r.enemy << r.alive);
        // Puts the foe itself at 10 on the z axis, apart from the place remembered below. The
        // expected direction leads to the remembered place, so aiming at the foe's transform would
        // fail.
        enemy_at(10);
        // The remembered place: the brain's view holds no enemy to feel.
        brain->enemy_pos = {3, 0, 4};
        foe->health = r.alive ? 100 : 0;
        if (!r.enemy)
            brain->enemy.reset();
        brain->preconds = {};
        if (r.aimed)
            brain->preconds.set(ai::precond_weapon_aimed);
        // These values are easy to recognise and unlike any aim the body would compute, so finding
        // them unchanged shows that auto_aim left the weapon's own positions alone.
        _vector point = {1, 2, 3, 1}, direction = {1, 0, 0, 0}, side = {0, 0, 1, 0};
        body->auto_aim(point, direction, side);
        if (!r.moved) {
            EXPECT_EQ(point.x, 1);
            EXPECT_EQ(direction.x, 1);
            EXPECT_EQ(side.z, 1);
            continue;
        }
        const _vector eye = body->eye_position();
        EXPECT_EQ(point.y, eye.y);
        // The direction is the way from the eye to the remembered place, brought to length 1 by
        // dividing by its length. A small tolerance covers the rounding.
        const float dx = 3 - eye.x, dy = 0 - eye.y, dz = 4 - eye.z;
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        EXPECT_NEAR(direction.x, dx / length, 1e-5f);
        EXPECT_NEAR(direction.y, dy / length, 1e-5f);
        EXPECT_NEAR(direction.z, dz / length, 1e-5f);
        // The side vector is taken from the first axis of the body's transform, so it turns with
        // the body and not with the aim.
        EXPECT_EQ(side.x, body->xform.i.x);
        EXPECT_EQ(side.z, body->xform.i.z);
    }
    foe->health = 100;
}

// ---- wounds and death ---------------------------------------------------------------------------------

TEST_F(human_brain, a_wounded_human_plays_its_wound_s_form_of_each_action)
{
    // States 2 and 3 give the sitting forms and 4 and 5 the lying ones, while state 1 keeps
    // standing forms. An attack becomes that posture's attack. A run has no sitting or lying form,
    // so it turns into the posture's idle, and in state 1 into a turn.
    const struct {
        u8 wounded;
        const char* incoming;
        const char* played;
    } cases[] = {
        {5, "static_attack", "wounded_lie_attack"},  {3, "static_attack", "wounded_sit_attack"},
        {1, "static_attack", "wounded_static_attack"}, {4, "static_idle", "wounded_lie_attack"},
        {1, "static_idle", "wounded_static_idle"},    {2, "static_reload", "wounded_sit_reload"},
        {5, "wounded_idle", "wounded_lie_idle"},       {6, "wounded_idle", "wounded_idle"},
        {5, "run", "wounded_lie_idle"},                {3, "run", "wounded_sit_idle"},
        {1, "run", "wounded_turn"},                    {1, "move", "move"},
        {5, "move", "wounded_lie_idle"},               {4, "do_not_disturb", "do_not_disturb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.wounded) << " " << c.incoming);
        brain->wounded_value = c.wounded;
        // Starts at 0, so the 26 afterwards shows that the call wrote the activity itself.
        u32 activity = 0;
        EXPECT_STREQ(brain->wounded_action(str_shared(c.incoming), activity).c_str(), c.played);
        EXPECT_EQ(activity, 26u);
    }
    // A shot 100 ms ago counts as recent. The attack keeps its name but is reported with the other
    // activity, 27.
    body->last_shot_time = now() - 100;
    u32 activity = 0;
    brain->wounded_value = human_brain_unit::wounded_lying;
    (void)brain->wounded_action(str_shared("static_attack"), activity);
    EXPECT_EQ(activity, 27u) << "an attack just after a shot";
}

// A timer that has run out decides first, then the wound. The two timers have animations of their
// own, and without one the result depends on the state alone: for example, 5 gives the lying death
// and 4 the ragdoll.
TEST_F(human_brain, the_death_animation_follows_the_wound_and_its_timer)
{
    const struct {
        u8 wounded;
        int timer;  // 0 none, 1 critical passed, 2 enemy near passed
        const char* death;
    } cases[] = {
        {0, 1, nullptr},
        {1, 1, nullptr},
        {5, 1, "die_wounded_lie_timeout"},
        {3, 1, "die_wounded_timeout"},
        {5, 2, "die_wounded_lie_near_enemy"},
        {3, 2, "die_wounded_near_enemy"},
        {2, 0, "die_ragdoll"},
        {4, 0, "die_ragdoll"},
        {5, 0, "die_wounded_lie"},
        {6, 0, "die_wounded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.wounded) << " timer " << c.timer);
        brain->wounded_value = c.wounded;
        // At most one of the two deadlines is in the past and the other is 0, which means not
        // running, so a row never leaves open which timer chose the animation.
        brain->wounded_critical_activation = c.timer == 1 ? now() - 1 : 0;
        brain->wounded_enemy_near_deadline = c.timer == 2 ? now() - 1 : 0;
        const char* death = brain->die_spec_request();
        if (c.death) {
            EXPECT_STREQ(death, c.death);
        } else {
            EXPECT_EQ(death, nullptr);
        }
    }
    // The loop's last row left state 6 with no timer, which gave die_wounded. Only this deadline
    // is new, so the ragdoll shows that a running combat action comes before the wound.
    brain->combat_action_deadline = now() + 100;
    EXPECT_STREQ(brain->die_spec_request(), "die_ragdoll") << "in a combat action's timed phase";
}

// ---- the cover's signals ---------------------------------------------------------------------------

TEST_F(human_brain, the_bodys_in_cover_triggers_hear_the_entry_and_the_exit_completed)
{
    // Writes one letter for each notice it gets, so a single string shows both how many came and
    // in which order.
    struct in_cover_trigger final : vs::itrigger_in_cover {
        void begin() override { said += 'b'; }
        void end() override { said += 'e'; }
        std::string said;
    } first, second;
    ASSERT_TRUE(body->in_cover_triggers.add(&first));
    ASSERT_TRUE(body->in_cover_triggers.add(&second));
    // The signals for the beginning of an entry and of an exit are sent first and must not reach
    // the triggers.
    brain->on_signal(str_shared("entering_cover"));
    brain->on_signal(str_shared("exiting_cover"));
    EXPECT_EQ(first.said, "") << "only a completed entry or exit is told";
    brain->on_signal(str_shared("entering_cover_completed"));
    // The brain's own bit changes with the same completed signals the triggers hear, so it and
    // their last notice agree.
    EXPECT_TRUE(brain->state_bits & cover_task::mem_in_cover);
    brain->on_signal(str_shared("exiting_cover_completed"));
    EXPECT_FALSE(brain->state_bits & cover_task::mem_in_cover);
    EXPECT_EQ(first.said, "be");
    EXPECT_EQ(second.said, "be");
    // One trigger leaves while the other stays. The next entry must reach the remaining one, so
    // leaving may not break the body's list.
    second.leave();
    brain->on_signal(str_shared("entering_cover_completed"));
    EXPECT_EQ(first.said, "beb");
    EXPECT_EQ(second.said, "be") << "an unlinked trigger hears nothing";
}

} // namespace human_brain_cases

namespace human_brain_cases {

// An open-fire block's values as a body reads them.
struct fire_values final : vs::iaction_fire {
    // The block names no target of its own.
    gtl::weak_ptr<uobject> target_object() const override { return {}; }
    u32 min_queue_size() const override { return sizes[0]; }
    u32 max_queue_size() const override { return sizes[1]; }
    u32 min_queue_interval() const override { return pauses[0]; }
    u32 max_queue_interval() const override { return pauses[1]; }
    bool ignore_ammo() const override { return no_ammo; }
    u32 sizes[2] = {0, 0};
    u32 pauses[2] = {0, 0};
    bool no_ammo = false;
};

// The body reads the block's burst and pause values and hands them to the brain, which may replace
// them before they reach the weapon. The answer tells whether the fire was taken up, apart from
// the values.
TEST_F(human_brain, a_scripts_open_fire_hands_its_bursts_to_the_brain_after_the_brains_rules)
{
    vfx::human_brain_settings s;
    load_settings(s);
    const struct {
        const char* what;
        u8 wounded;
        float health;
        // A first size of 0 replaces all four numbers, not only the sizes: the pauses 100 and 200
        // in the first row are dropped together with the 9.
        u32 sizes[2], pauses[2];
        int weapon_only;
        // In the order of the weapon's values after the trigger: smallest and largest burst, then
        // shortest and longest pause.
        u32 want[4];
        int answer;
    } cases[] = {
        {"a first 0 takes the body's own four", 0, 100, {0, 9}, {100, 200}, 1,
         {s.min_queue_size, s.max_queue_size, s.min_queue_interval, s.max_queue_interval}, 1},
        {"wounded: the lying four", 5, 100, {0, 9}, {100, 200}, 1, {3, 5, 500, 1000}, 1},
        {"the block's own", 0, 100, {5, 5}, {400, 800}, 1, {5, 5, 400, 800}, 1},
        // Without weapon only the brain's scripted task takes the fire
        // script.
        {"the scripted task runs the fire script", 0, 100, {3, 4}, {400, 800}, 0, {3, 4, 400, 800}, 1},
        {"a dead body still hands the values", 0, 0, {3, 4}, {400, 800}, 0, {3, 4, 400, 800}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        brain->wounded_value = c.wounded;
        body->health = c.health;
        enemy_at(20);
        fire_values block;
        block.sizes[0] = c.sizes[0], block.sizes[1] = c.sizes[1];
        block.pauses[0] = c.pauses[0], block.pauses[1] = c.pauses[1];
        // For a dead body the answer is 0, yet the checks below still expect the block's values,
        // so they are handed over before or apart from the refusal.
        EXPECT_EQ(body->vs_fire(&block, 1, c.weapon_only), c.answer);
        EXPECT_EQ(brain->weapon.values[0], 1u) << "the trigger's wish";
        for (u32 i = 0; i < 4; ++i)
            EXPECT_EQ(brain->weapon.values[i + 1], c.want[i]) << "value " << i;
    }
    // The call must accept a null block and answer 0 instead of reading from it.
    EXPECT_EQ(body->vs_fire(nullptr, 1, 1), 0) << "no block, nothing";
}

// The body keeps the callback in vs_finish_reload until the brain ends the reload. The case checks
// the ways it must not be called: no weapon, a second finish, an unlinked block and a dead body.
TEST_F(human_brain, a_scripted_reload_needs_a_magazine_weapon_and_calls_back_once_while_alive)
{
    struct heard {
        void done() { ++count; }
        int count = 0;
    } ears;
    const serializable_vs_callback back = serializable_callback::bind<&heard::done>(&ears, 0);
    body->vs_reload(false, back);
    EXPECT_TRUE(body->vs_finish_reload.empty()) << "no weapon in the hands: nothing kept";
    EXPECT_FALSE(brain->reloading_now());

    // Stored directly, because vs_reload keeps nothing while the body has no weapon in its hands.
    body->vs_finish_reload = back;
    brain->finish_reload();
    // The first finish uses up the stored callback, so the second has nothing left to call and the
    // count stays at 1.
    brain->finish_reload();
    EXPECT_EQ(ears.count, 1) << "once";

    body->vs_finish_reload = back;
    // The unlink is given the same callback that was stored, which is how the body recognises the
    // one to drop.
    body->vs_unlink(back);
    brain->finish_reload();
    EXPECT_EQ(ears.count, 1) << "a block that unlinked is not called";

    body->vs_finish_reload = back;
    body->health = 0;
    brain->finish_reload();
    EXPECT_EQ(ears.count, 1) << "not for the dead";
}

TEST_F(human_brain, the_gun_modes_and_scripted_fire_are_the_bodys)
{
    body->freegun_mode(true);
    EXPECT_TRUE(body->freegun);
    EXPECT_EQ(body->freegun_until, now() + 3000) << "a change notes the time";
    // Time moves on by 500, so a second note would give a later value than the first. Comparing
    // the two then shows that setting the same mode again writes nothing.
    pass(500);
    const u32 noted = body->freegun_until;
    body->freegun_mode(true);
    EXPECT_EQ(body->freegun_until, noted) << "no change, no new time";
    body->animated_gunmode(true);
    EXPECT_TRUE(body->animated_gun);
    body->animated_gunmode(false);
    EXPECT_FALSE(body->animated_gun);
}

} // namespace human_brain_cases
