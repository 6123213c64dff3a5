// The aqua males: the small one's medium by the covers it passes (the four
// water covers and the two climb ends, through the cover manager's type
// table) and by its climb path; head crits against body hits, with a head
// entity that is gone; the damage held back through a climb crit; the hide
// timer kept across a save (the call target restored) and dropped with its
// body; the death motion by hit angle; the big one's count of usual attacks
// before a special one and its script choices; the small one's script
// translation; the animation mode of medium and tiredness.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/cover/ucover.h"
#include "ai/cover_writer.h"
#include "core/archive/archive_fixtures.h"
#include "core/math/urandom.h"
#include "game/monsters/aqua/aqua_male.h"
#include "game/monsters/aqua/aqua_male_brain_unit.h"
#include "game/monsters/aqua/aqua_male_small.h"
#include "game/monsters/aqua/aqua_male_small_brain_unit.h"
#include "game/name_tables.h"
#include "objects/entities/entities_server.h"
#include "objects/spawning/uobject_t.h"
#include "physics/world/hit_info.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/timer_queue.h"
#include "vEdiroz/level/igame_level.h"

namespace aqua_male_cases {

using small_body = uobject_t<aqua_male_small, 0, 25>;
using big_body = uobject_t<aqua_male_big, 0, 25>;
using ams = aqua_male_small;
using small_brain = aqua_male_small_brain_unit;
using base_brain = aqua_male_base_brain_unit;
using archive_test::bytes;
using archive_test::reading;
using archive_test::write_archive;

// Records what the body tells its script triggers.
struct listener_log final : aqua_male_listener {
    // One string for each callback in the order it came, so comparing the whole vector with an
    // expected list catches a missing, repeated or misplaced call as well as a wrong one.
    std::vector<std::string> calls;
    void on_climb_swim_anim_fail() override { calls.push_back("climb_fail"); }
    void on_climb_fall_in_water() override { calls.push_back("fall"); }
    void on_water_crit_anim_fail() override { calls.push_back("crit_fail"); }
    void on_water_swim_anim_fail() override { calls.push_back("swim_fail"); }
    void on_goto_hide_fail() override { calls.push_back("hide_fail"); }
};

// Sets up one constructed small male with its brain, and a second body that serves as the other
// side of a hit. Both read the same record, so a test that changes a field of it changes it for
// both at once.
class small_male : public ::testing::Test {
protected:
    // The globals and the record are in place before _construct runs, and the brain is asked for
    // only afterwards. A failed ASSERT here skips the test's body, but gtest still runs TearDown.
    void SetUp() override
    {
        g_entities = &registry;
        g_level = &level;
        clock.advance(1000);
        record.hide_delta_cooldown = 4000;
        // Chosen against a starting health of 100 so that one hit of 30 falls short of it and a
        // further hit of 40 brings the powers to 70, past it.
        record.closed_mode_health = 60;
        body->params = &record;
        body->health = 100;
        body->initial_health = 100;
        body->_construct();
        brain = body->aqua_male_brain();
        ASSERT_NE(brain, nullptr) << "the small aqua male thinks with its own brain";
        // The body gets the address of a fixture member, not an object of its own, which is why
        // TearDown empties the list.
        ASSERT_TRUE(body->listeners.push_back(&heard));
        // The foe is never constructed: it only has to be a body that a hit can name as its
        // initiator.
        foe->params = &record;
        foe->health = 100;
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order of declaration, so heard goes before body.
        // Emptying the list first leaves the body with no pointer to a log that is gone.
        body->listeners.clear();
        // The queue belongs to the global engine and outlives the fixture. An entry left in it
        // would still be there for the next test and spoil the counts of entries.
        engine.timing().queue().clear();
        g_level = nullptr;
        g_entities = nullptr;
    }
    // The default bone 0xFFFF differs from the head bone 3 that the head tests set, so a hit
    // without a bone argument does not land on that head. A null initiator is allowed and stands
    // for a hit by nobody.
    hit_info hit_by(uobject* by, float power, u16 bone = 0xFFFF) const
    {
        hit_info h;
        h.initiator = by;
        h.power = power;
        h.bone = bone;
        h.type = hit_info::type_bullet;
        return h;
    }
    u32 now() const { return engine.timing().engine_time(); }

    level_test::manual_clock clock;
    entities_server registry;
    support::frame_level level;
    support::log_capture log;
    // The bodies keep a pointer to this record, so it is declared before them and destroyed after
    // them. Tests also change it after construction, as with crit_headshot and the mouth crit
    // cooldown.
    ams::static_params record;
    gtl::intrusive_ptr<small_body> body{new small_body};
    gtl::intrusive_ptr<small_body> foe{new small_body};
    listener_log heard;
    small_brain* brain = nullptr;
};

// ---- the medium ---------------------------------------------------------------------------

class small_male_covers : public small_male {
protected:
    // Cover i has the table position i; the table's entry i holds the kind.
    static constexpr u8 kinds[] = {ams::cover_water_escape, ams::cover_water_return, ams::cover_surface_escape,
                                   ams::cover_surface_return, ams::cover_end_climb_a, ams::cover_end_climb_b, 7};
    // There are 7 kinds, so the table's entries run from 0 to 6 and position 7 is the first one
    // past its end.
    static constexpr u32 beyond = std::size(kinds);

    void SetUp() override
    {
        small_male::SetUp();
        // The cover manager is global, so covers that another test may have loaded are dropped
        // before this level's are read.
        ucover_manager->unload_dynamic();
        cover_files::level_spec covers;
        // The bound is inclusive on purpose: 8 covers are made for 7 table entries, and the last
        // one, with type position 7, has no entry to look up.
        for (u32 i = 0; i <= beyond; ++i) {
            cover_files::cover_spec c;
            c.position[2] = float(i) * 2.0f;
            c.cover_type = u8(i);
            covers.covers.push_back(c);
        }
        const std::vector<u8> file = cover_files::level_file(covers);
        ASSERT_TRUE(ucover_manager->load_level_file(file.data(), u32(file.size())));
        // The table is filled by hand after the level is loaded, and its size stays at 7 so that
        // the eighth cover's position remains out of range.
        ASSERT_TRUE(ucover_manager->cover_types.resize(beyond));
        for (u32 i = 0; i < beyond; ++i)
            ucover_manager->cover_types[i].type = kinds[i];
    }
    void TearDown() override
    {
        // Covers and type table are both emptied because the manager outlives the fixture. The
        // base TearDown comes last, so the level and registry pointers are still set while the
        // covers unload.
        ucover_manager->unload_dynamic();
        ucover_manager->cover_types.clear();
        small_male::TearDown();
    }
    // The pointer leads into the manager's own array, so it holds only until the covers are
    // unloaded or loaded again.
    ucover::cover* cover_at(u32 i) const { return &ucover_manager->covers[i]; }
};

TEST_F(small_male_covers, the_four_water_covers_and_the_two_climb_ends_move_it_between_water_land_and_climbing)
{
    // Each row gives the state before the pass and the state after it. In the rows that change
    // something, climb and medium change together: starting a climb makes the medium climbing,
    // ending one makes it water or surface.
    const struct {
        const char* what;
        u32 cover;
        u8 climb_before, medium_before;
        u8 climb_after, medium_after;
        bool changes;
    } cases[] = {
        {"ct_water_escape starts the climb out of the water", 0, ams::climb_none, base_brain::am_water,
         ams::climb_out_of_water, base_brain::am_climbing, true},
        {"ct_water_return puts it in water", 1, ams::climb_into_water, base_brain::am_climbing, ams::climb_none,
         base_brain::am_water, true},
        {"ct_surface_escape starts the climb into the water", 2, ams::climb_none, base_brain::am_surface,
         ams::climb_into_water, base_brain::am_climbing, true},
        {"ct_surface_return puts it on the surface", 3, ams::climb_out_of_water, base_brain::am_climbing,
         ams::climb_none, base_brain::am_surface, true},
        {"kind 3 ends a climb out of the water on land", 4, ams::climb_out_of_water, base_brain::am_climbing,
         ams::climb_none, base_brain::am_surface, true},
        {"kind 4 ends a climb into the water in water", 5, ams::climb_into_water, base_brain::am_climbing,
         ams::climb_none, base_brain::am_water, true},
        {"another kind changes nothing", 6, ams::climb_out_of_water, base_brain::am_climbing,
         ams::climb_out_of_water, base_brain::am_climbing, false},
        {"a position beyond the type table does nothing", beyond, ams::climb_none, base_brain::am_water,
         ams::climb_none, base_brain::am_water, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The mode is written straight to the field. Going through climb() would also move the
        // medium and clear the deltas, and the row could no longer tell what the cover did.
        body->climb_mode = c.climb_before;
        brain->am_state(c.medium_before);
        // A start value other than 0 lets the check tell the two outcomes apart: 0 afterwards
        // means a climb change ran, 3 means the deltas were left alone.
        body->head_health_delta = body->body_health_delta = 3;
        body->on_pass_cover(cover_at(c.cover), nullptr);
        EXPECT_EQ(body->climb_mode, c.climb_after);
        EXPECT_EQ(brain->am_state_value, c.medium_after);
        EXPECT_EQ(body->body_health_delta, c.changes ? 0.0f : 3.0f) << "a climb change clears the deltas";
    }
    EXPECT_TRUE(log.lines().empty()) << "the aqua males log no debug lines";
}

TEST_F(small_male, the_climb_paths_end_ends_the_climb_unless_a_climb_crit_plays)
{
    // Here the climb goes through the body's own method, which also puts the brain's medium to
    // climbing. The test relies on that link and asserts it before going on.
    body->climb(ams::climb_into_water);
    ASSERT_EQ(brain->am_state_value, base_brain::am_climbing);
    // The same call is made twice with only this flag changed, so the flag alone decides whether
    // the path's end counts.
    body->climb_crit = true;
    body->on_path_completed();
    EXPECT_EQ(body->climb_mode, ams::climb_into_water) << "a climb crit holds the climb";
    body->climb_crit = false;
    body->on_path_completed();
    EXPECT_EQ(body->climb_mode, ams::climb_none);
    EXPECT_EQ(brain->am_state_value, base_brain::am_water) << "the climb into the water ends in it";
    // The other direction ends on the surface, so the medium after a climb follows from the climb
    // mode that was running and not from the medium before it.
    body->climb(ams::climb_out_of_water);
    body->on_path_completed();
    EXPECT_EQ(brain->am_state_value, base_brain::am_surface);
}

// Tiredness matters only on the surface, where it turns 0 into 2. Climbing gives 3 and water gives
// 1 even with the flag set.
TEST(aqua_male_mode, the_animation_mode_follows_the_medium_and_the_tired_flag)
{
    EXPECT_EQ(base_brain::mode_of(base_brain::am_climbing, true), 3.0f);
    EXPECT_EQ(base_brain::mode_of(base_brain::am_water, true), 1.0f);
    EXPECT_EQ(base_brain::mode_of(base_brain::am_surface, false), 0.0f);
    EXPECT_EQ(base_brain::mode_of(base_brain::am_surface, true), 2.0f) << "tired on the surface";
    EXPECT_EQ(base_brain::mode_of(9, false), -1.0f) << "a medium of 9 is none";
}

// ---- hits ---------------------------------------------------------------------------------

TEST_F(small_male, a_head_crit_kills_a_smaller_headshot_never_damages_the_body_and_a_gone_head_is_no_head)
{
    gtl::intrusive_ptr<small_body> head{new small_body};
    head->health = 50;
    body->head_link = head.get();
    body->bone_head = 3;
    // Takes the head's present 50 as the starting point for head damage. It has to run after the
    // link is set, because a health taken without a head is 0 and is not taken again.
    body->correct_head_health();
    record.aqua.crit_headshot = 20;

    // The test lowers the head's own health by hand before it sends the hit. The body then finds
    // the loss by comparison: 50 - 45 = 5, under the crit limit of 20, although the hit's power is
    // 30.
    head->health = 45;
    hit_info h = hit_by(foe.get(), 30, 3);
    body->hit(h);
    EXPECT_FLOAT_EQ(body->health, 100) << "a headshot short of a crit applies nothing to the body";
    EXPECT_FLOAT_EQ(body->head_health_delta, 5);

    // The loss since the last hit is 45 - 25 = 20, exactly the limit, so the limit itself counts
    // as a crit. The hit's power is only 1, so a dead body can come only from the crit and not
    // from ordinary damage.
    head->health = 25;
    h = hit_by(foe.get(), 1, 3);
    body->hit(h);
    EXPECT_LE(body->health, 0.01f) << "head damage of exactly crit_headshot is a crit (999)";

    gtl::intrusive_ptr<small_body> other{new small_body};
    other->params = &record;
    other->health = 100;
    other->initial_health = 100;
    other->_construct();
    other->bone_head = 3;
    {
        // This is the only strong reference, so the head is destroyed at the end of the block
        // while its health of 50 stays recorded. Were a gone head read as health 0, the loss would
        // be 50 and pass the limit of 20.
        gtl::intrusive_ptr<small_body> gone{new small_body};
        gone->health = 50;
        other->head_link = gone.get();
        other->correct_head_health();
    }
    ASSERT_FALSE(other->has_head_entity());
    h = hit_by(foe.get(), 5, 3);
    other->hit(h);
    EXPECT_LT(other->health, 100.0f) << "with its head gone a hit on the head bone is the body's";
    // The health check above would also pass after a crit. This one shows that the missing head
    // was not taken for a head with no health left.
    EXPECT_FLOAT_EQ(other->head_health_delta, 0) << "and no head damage is counted";
}

TEST_F(small_male, a_climb_crit_holds_every_hit_back_and_pays_the_sum_once_without_counting_it)
{
    // Mode and flag are set as fields to start in the middle of a crit, without the brain's own
    // answer to a hit taking part.
    body->climb_mode = ams::climb_into_water;
    body->climb_crit = true;
    // Two hits of different power show that the amounts are added, 4 + 6 = 10, and that neither
    // the first nor the last one is merely remembered.
    for (float power : {4.0f, 6.0f}) {
        hit_info h = hit_by(foe.get(), power);
        body->hit(h);
    }
    EXPECT_FLOAT_EQ(body->health, 100) << "no damage reaches the body during the crit";
    EXPECT_FLOAT_EQ(body->climb_hit_was, 10);
    // Starts the delta from a known 0, so that anything other than 0 after the signal must come
    // from the hit that pays out the sum.
    body->body_health_delta = 0;
    // One signal does several things: it pays out the held 10 and resets the sum, ends the climb
    // and, as the body outlives the payment, asks for hiding.
    body->on_signal(::signals()->climb_crit_finished);
    EXPECT_LT(body->health, 100.0f) << "the sum arrives as one hit";
    EXPECT_FLOAT_EQ(body->climb_hit_was, 0);
    EXPECT_FLOAT_EQ(body->body_health_delta, 0) << "the paid-out hit counts toward no delta";
    EXPECT_TRUE(body->hide_request) << "ended alive";
    EXPECT_EQ(body->climb_mode, ams::climb_none);
}

TEST_F(small_male, its_brain_answers_a_hit_by_medium_and_ignores_friends_nobody_and_weak_hits)
{
    // The medium and the climb direction decide the kind of crit, while the last three rows each
    // spoil one condition of the first: the hitter is a friend, there is no hitter, or the power
    // of 0.04 lies under the limit of 0.05.
    const struct {
        const char* what;
        u8 medium, climb_before;
        bool friendly, nobody;
        float power;
        bool heavy, climb_crit;
        u8 climb_after;
    } cases[] = {
        {"in water a foe's hit is a water crit", base_brain::am_water, ams::climb_none, false, false, 5, true, false,
         ams::climb_none},
        {"climbing out of the water it is a climb crit that turns the climb back", base_brain::am_climbing,
         ams::climb_out_of_water, false, false, 5, true, true, ams::climb_into_water},
        {"climbing into the water without a crit it takes none", base_brain::am_climbing, ams::climb_into_water,
         false, false, 5, false, false, ams::climb_into_water},
        {"a friend's hit", base_brain::am_water, ams::climb_none, true, false, 5, false, false, ams::climb_none},
        {"a hit by nobody", base_brain::am_water, ams::climb_none, false, true, 5, false, false, ams::climb_none},
        {"a hit under 0.05", base_brain::am_water, ams::climb_none, false, false, 0.04f, false, false,
         ams::climb_none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One brain serves all rows, so the precondition, the time of the last heavy damage and
        // the body's flags are put back. Otherwise a crit from an earlier row could show up in a
        // later one.
        brain->preconds = {};
        brain->heavy_damage_time = 0;
        brain->am_state(c.medium);
        body->climb_mode = c.climb_before;
        body->climb_crit = body->crit_taken = false;
        body->body_health_delta = 1;
        // Equal types alone do not make friends: 3 and 3 do, but 0 and 0 leave the two as foes.
        body->friend_type = foe->friend_type = c.friendly ? 3 : 0;
        // The brain is called directly and not through the body's hit, so the row tests its answer
        // alone.
        brain->on_hit(hit_by(c.nobody ? nullptr : foe.get(), c.power));
        EXPECT_EQ(brain->preconds.test(ai::precond_heavy_damage), c.heavy);
        EXPECT_EQ(body->crit_taken, c.heavy) << "the body's hit flag";
        EXPECT_EQ(body->climb_crit, c.climb_crit);
        EXPECT_EQ(body->climb_mode, c.climb_after);
        if (c.heavy) {
            EXPECT_EQ(body->body_health_delta, 0.0f) << "a crit clears the deltas";
        }
    }
}

TEST_F(small_male, losing_the_closed_mode_health_since_the_level_load_tires_it)
{
    // The surface is the medium where the tired flag shows in the animation mode. The two hits
    // then add up, 30 first and 70 with the second, against the limit of 60.
    brain->am_state(base_brain::am_surface);
    hit_info h = hit_by(foe.get(), 30);
    body->hit(h);
    EXPECT_FALSE(brain->tired_closed);
    h = hit_by(foe.get(), 40);
    body->hit(h);
    EXPECT_TRUE(brain->tired_closed);
    EXPECT_TRUE(brain->tired());
}

TEST_F(small_male, the_listeners_hear_the_failed_animations_in_list_order)
{
    listener_log second;
    ASSERT_TRUE(body->listeners.push_back(&second));
    const auto* s = ::signals();
    // These four events reach the body as signals, while a failed way to the hiding place comes
    // through a method of its own. Both routes end in the same listener calls.
    for (const str_shared* signal : {&s->climb_crit_failed, &s->climb_fall_in_water, &s->water_crit_failed,
                                     &s->water_swim_failed})
        body->on_signal(*signal);
    body->on_goto_hide_failed();
    const std::vector<std::string> expected = {"climb_fail", "fall", "crit_fail", "swim_fail", "hide_fail"};
    EXPECT_EQ(heard.calls, expected);
    EXPECT_EQ(second.calls, expected);
}

TEST(aqua_male_death, the_hit_angle_picks_forward_side_or_backward)
{
    // The sign of the angle does not matter, and both limits belong to the outer motions: up to 45
    // is forward, from 135 on is backward, and what lies between, such as 46 or -134, is side.
    const struct {
        float degrees;
        const char* motion;
    } cases[] = {{0, "death_fwd"},    {45, "death_fwd"},   {-45, "death_fwd"},   {46, "death_side"},
                 {-134, "death_side"}, {135, "death_bwd"}, {-135, "death_bwd"}, {180, "death_bwd"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_EQ(ams::death_by_yaw(c.degrees), str_shared(c.motion));
    }
}

// ---- hiding -------------------------------------------------------------------------------

TEST_F(small_male, the_hide_timer_survives_a_save_with_its_target_and_goes_with_its_body)
{
    // The body needs an id in the registry so that a saved timer can name its target and loading
    // can find the same object again.
    ASSERT_TRUE(registry.e_register(body.get(), 300));
    entities_server_install(true);
    body->on_signal(::signals()->water_crit_finished);
    timer_queue& timers = engine.timing().queue();
    u_vector<u32> due;
    timers.gettime(body->hide_timer_cb(), due);
    ASSERT_EQ(due.size(), 1u) << "a water crit with no enemy in reach starts hiding";
    EXPECT_EQ(due[0], now() + record.hide_delta_cooldown);
    const u32 first_due = due[0];

    // Of the delay of 4000, 3000 is left when the save is made. A timer started afresh on loading
    // would be due 1000 later than first_due, and the check below would see it.
    clock.advance(1000);
    // Guards the test itself: if the clock had not moved, a kept timer and a restarted one would
    // have the same due time.
    ASSERT_GT(now(), first_due - record.hide_delta_cooldown) << "the save is made mid-hide";
    const bytes saved = write_archive(0, [&](u_archive& out) { timers.save_active(out, now()); });
    // With the queue emptied, the entry found below can only have come from the archive.
    timers.clear();
    reading in(saved);
    timers.load_active(*in, now());
    // The list still holds the first answer, so it is emptied before the second question to keep
    // the old time out of the count.
    due.clear();
    timers.gettime(body->hide_timer_cb(), due);
    ASSERT_EQ(due.size(), 1u) << "the loaded entry aims at the same body";
    EXPECT_EQ(due[0], first_due) << "with the time it had left";
    // One past the due time makes the entry run. The queue is empty afterwards, so the hide timer
    // fires once and does not set itself again.
    timers.execute(first_due + 1);
    EXPECT_EQ(timers.size(), 0u);
    entities_server_install(false);

    body->on_signal(::signals()->water_crit_finished);
    body->unload_dynamic();
    EXPECT_EQ(timers.size(), 0u) << "unloading drops the pending entry";
    {
        // Here the body is destroyed without an unload call. The entry must be gone by the end of
        // the block, or the queue would later call into a body that no longer exists.
        gtl::intrusive_ptr<small_body> brief{new small_body};
        brief->params = &record;
        brief->_construct();
        brief->on_signal(::signals()->water_crit_finished);
        ASSERT_EQ(timers.size(), 1u);
    }
    EXPECT_EQ(timers.size(), 0u) << "a body that goes takes its entry with it";
}

TEST_F(small_male, a_loaded_hide_timer_aimed_at_another_kind_does_nothing)
{
    gtl::intrusive_ptr<big_body> big{new big_body};
    ASSERT_TRUE(registry.e_register(big.get(), 301));
    entities_server_install(true);
    // The cast to uobject matters: the callback holds its target as a plain object, so the type
    // system no longer stops a big male from being paired with the small one's function. The kind
    // has to be checked when the timer runs.
    timer_queue& timers = engine.timing().queue();
    // The small male's call target aimed at a big one, as a damaged save
    // would name it.
    timers.add(serializable_callback(static_cast<uobject*>(big.get()), serializable_callback::mark_object,
                                     body->hide_timer_cb().function()),
               now() + 10);
    const bytes saved = write_archive(0, [&](u_archive& out) { timers.save_active(out, now()); });
    timers.clear();
    reading in(saved);
    timers.load_active(*in, now());
    entities_server_install(false);
    ASSERT_EQ(timers.size(), 1u) << "the entry loads onto the object the save names";
    // The entry was due at 10 from now, so 100 is well past it. The count of 1 just before shows
    // that it was there to run, and that it was dropped at this call and not on loading.
    timers.execute(now() + 100);
    EXPECT_EQ(timers.size(), 0u) << "run and dropped without calling a big aqua male as a small one";
}

TEST_F(small_male, the_bodys_save_state_round_trips_both_flag_bytes_and_its_timers)
{
    // Each part that saves flags of its own gets at least one here, so a byte that is skipped or
    // read into the wrong part shows up in the copy.
    body->climb_mode = ams::climb_into_water;
    body->hide_request = true;
    body->ragdoll_out_aimap = false;
    body->mouth_crit_pending = true;
    record.normal_mouth_crit_cooldown = 5000;
    body->normal_mouth_crit_allowed = now() + 300;
    const bytes saved = write_archive(0, [&](u_archive& out) { body->save_active(out); });
    gtl::intrusive_ptr<small_body> copy{new small_body};
    // The copy needs the record before loading, because the cooldown of a pending mouth crit is
    // taken from it then: now + 5000. The allowed time, now + 300, comes from the save.
    copy->params = &record;
    copy->health = 100;
    copy->_construct();
    reading in(saved);
    copy->load_active(*in, 30);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(copy->climb_mode, ams::climb_into_water);
    EXPECT_TRUE(copy->hide_request) << "the water part's flags";
    EXPECT_FALSE(copy->ragdoll_out_aimap) << "the body's own flags";
    EXPECT_TRUE(copy->mouth_crit_pending);
    EXPECT_EQ(copy->normal_mouth_crit_allowed, now() + 300);
    EXPECT_EQ(copy->normal_mouth_crit_timer, now() + 5000) << "a pending mouth crit's cooldown runs from the load";
}

// ---- the big one --------------------------------------------------------------------------

class big_male : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The upper bound is exclusive: 2 and 5 allow counts of 2, 3 and 4.
        record.spec_attack_interval_min = 2;
        record.spec_attack_interval_max = 5;
        ASSERT_TRUE(record.spec_attacks.push_back(str_shared("spec_bite")));
        body->params = &record;
        body->health = 100;
        body->_construct();
        brain = body->big_brain();
        ASSERT_NE(brain, nullptr) << "the big aqua male thinks with its own brain";
    }
    aqua_male_big::static_params record;
    gtl::intrusive_ptr<big_body> body{new big_body};
    aqua_male_big_brain_unit* brain = nullptr;
};

TEST_F(big_male, special_attacks_come_after_two_three_or_four_usual_ones_and_then_only_they)
{
    // The draws come from the game's global generator. Its seed is put back after the rounds, so
    // this test does not shift the numbers that later code draws.
    const u32 seed = urandom::game.seed;
    std::vector<int> seen;
    for (int round = 0; round < 40; ++round) {
        // A maximum of 0 means that no count has been drawn yet, and the next counted attack draws
        // one. That is why the round counts an attack before it asks special_due for the first
        // time.
        brain->usual_attack_cur = brain->usual_attack_max = 0;
        int usual = 0;
        brain->count_melee_attack();
        ++usual;
        while (!brain->special_due()) {
            brain->count_melee_attack();
            ++usual;
        }
        seen.push_back(usual);
        EXPECT_GE(usual, 2);
        EXPECT_LE(usual, 4);
        EXPECT_FALSE(brain->melee_excluded(str_shared("spec_bite"))) << "the special attack is offered now";
        EXPECT_TRUE(brain->melee_excluded(str_shared("melee_attack_face_0"))) << "and only it";
        // This call stands for the special attack itself. It sets the maximum back to 0 and the
        // current count to 1, so the following usual attack draws a new limit.
        brain->count_melee_attack();
        EXPECT_EQ(brain->usual_attack_max, 0) << "the special attack starts the count again";
        EXPECT_EQ(brain->usual_attack_cur, 1);
    }
    urandom::game.seed = seed;
    // Seeing both 2 and 4 proves that the draw reaches both ends. With three equally likely
    // values, 40 rounds miss a given one about once in ten million runs.
    EXPECT_NE(std::count(seen.begin(), seen.end(), 2), 0);
    EXPECT_NE(std::count(seen.begin(), seen.end(), 4), 0);

    brain->usual_attack_cur = 1;
    // With 1 of 3 attacks counted, the special one is not due yet. The exclusions then depend on
    // the last attack, held in action_attack.
    brain->usual_attack_max = 3;
    brain->action_attack = str_shared("melee_attack_side_0");
    EXPECT_TRUE(brain->melee_excluded(str_shared("spec_bite"))) << "before the count no special attack";
    EXPECT_TRUE(brain->melee_excluded(str_shared("melee_attack_side_0"))) << "no usual attack twice in a row";
    brain->action_attack = str_shared("melee_attack_face_0");
    EXPECT_FALSE(brain->melee_excluded(str_shared("melee_attack_face_0"))) << "except the face attack";
}

TEST_F(big_male, a_broken_interval_waits_its_lower_bound)
{
    // With an exclusive upper bound, 3 to 3 holds no value at all, so the lower bound is used as
    // it is.
    record.spec_attack_interval_min = 3;
    record.spec_attack_interval_max = 3;
    brain->count_melee_attack();
    EXPECT_EQ(brain->usual_attack_max, 3);
    // Here the lower bound is itself 0, which as a maximum would mean that nothing was drawn. The
    // count is raised to 1. The maximum is cleared first, because a limit already drawn would be
    // kept.
    record.spec_attack_interval_min = record.spec_attack_interval_max = 0;
    brain->usual_attack_max = 0;
    brain->count_melee_attack();
    EXPECT_EQ(brain->usual_attack_max, 1) << "at least one usual attack";
}

TEST_F(big_male, far_from_its_enemy_it_gathers_melee_conditions_instead_of_holding_aloof)
{
    using task = aqua_male_big_scripted_task;
    // The distance limit belongs to the far side: 5.0 gathers melee conditions, 4.9 attacks. A
    // blocked melee overrides being near, and a failed script leads to the same result as a
    // blocked one.
    const struct {
        const char* what;
        ai::scripts t;
        float dist;
        bool obstructed, not_on_map;
        ai::scripts result;
    } cases[] = {
        {"hold aloof 5 m off", ai::scr_hold_aloof, 5.0f, false, false, ai::scr_monster_get_melee_conds},
        {"hold aloof near", ai::scr_hold_aloof_not_on_map, 4.9f, false, false, ai::scr_melee_attack},
        {"near with the melee blocked", ai::scr_hold_aloof, 2.0f, true, false, ai::scr_aqua_male_big_destroyall},
        {"a failed script", ai::scr_fail, 2.0f, false, false, ai::scr_aqua_male_big_destroyall},
        {"gathering melee conditions", ai::scr_monster_get_melee_conds, 9.0f, false, false,
         ai::scr_aqua_male_big_destroyall},
        {"wandering with the enemy off the map", ai::scr_monster_wander_medium, 9.0f, false, true,
         ai::scr_aqua_boss_wander_medium},
        {"wandering near", ai::scr_monster_wander_standoff, 1.0f, false, false, ai::scr_melee_attack},
        {"another script", ai::scr_idle_stand, 1.0f, false, false, ai::scr_idle_stand},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        brain->melee_obstructed = c.obstructed;
        brain->preconds = {};
        if (c.not_on_map)
            brain->preconds.set(ai::precond_enemy_not_on_map);
        EXPECT_EQ(task::translate(*brain, c.t, true, c.dist), c.result);
    }
    // The failed script that became another one in the table stays as it is here, so the live
    // enemy flag is what lets the translation step in at all.
    EXPECT_EQ(task::translate(*brain, ai::scr_fail, false, 1.0f), ai::scr_fail) << "without a live enemy, as chosen";
}

// ---- the small one's scripts --------------------------------------------------------------

TEST_F(small_male, the_monster_scripts_become_the_small_aqua_males_own)
{
    using task = aqua_male_small_scripted_task;
    // Only gathering melee conditions depends on the distance from the remembered place: far away
    // it becomes wandering, otherwise a turn to the enemy. The last row shows that a script
    // without a counterpart passes through.
    const struct {
        ai::scripts t;
        bool far_from_memory;
        ai::scripts result;
        bool hides;
    } cases[] = {
        {ai::scr_monster_wander_medium, false, ai::scr_aqua_monster_wander_medium, false},
        {ai::scr_monster_chase_enemy, false, ai::scr_aqua_monster_chase_enemy, false},
        {ai::scr_monster_get_melee_conds, true, ai::scr_aqua_monster_wander_medium, false},
        {ai::scr_monster_get_melee_conds, false, ai::scr_aqua_male_small_turn2enemy, false},
        {ai::scr_hold_aloof, false, ai::scr_monster_hold_aloof, false},
        {ai::scr_hold_aloof_not_on_map, false, ai::scr_aqua_monster_hide, true},
        {ai::scr_idle_stand, false, ai::scr_idle_stand, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.t));
        // Translating also writes to the brain: holding aloof off the map sets the hide
        // precondition. Without this reset the row after it would still find the bit set.
        brain->preconds = {};
        EXPECT_EQ(task::translate(*brain, c.t, c.far_from_memory), c.result);
        EXPECT_EQ(brain->preconds.test(ai::precond_aqua_monster_hide), c.hides);
    }
}

TEST_F(small_male, the_overpower_motions_alternate_for_all_small_aqua_males)
{
    // The turn is one static value shared by the brains of this kind, so it keeps whatever earlier
    // tests left in it. Setting it to 0 makes the short motion come first.
    small_brain::overpower_turn = 0;
    gtl::intrusive_ptr<small_body> other{new small_body};
    other->_construct();
    EXPECT_EQ(brain->overpower_action(1), str_shared("overpower_short")) << "the level's first overpower";
    EXPECT_EQ(other->aqua_male_brain()->overpower_action(1), str_shared("overpower_long")) << "the next, by any";
    EXPECT_EQ(brain->overpower_action(4), str_shared("big_flinch_exlplison"));
    EXPECT_EQ(brain->overpower_action(2), str_shared::empty);
}

TEST_F(small_male, its_brains_save_state_round_trips_and_damaged_values_load_soundly)
{
    brain->hissing_cooldown = now() + 500;
    brain->spec_sprint_state = small_brain::sprint_point;
    brain->spec_sprint_cur_speed = 4.5f;
    brain->spec_sprint_target = {1, 2, 3, 4};
    const bytes saved = write_archive(0, [&](u_archive& out) { brain->save_active(out); });
    // The brain is loaded back into itself, so these fields are wiped first. If loading skipped
    // one of them, its wiped value would show.
    brain->hissing_cooldown = 0;
    brain->spec_sprint_state = 0;
    brain->spec_sprint_target = {};
    reading in(saved);
    brain->load_active(*in, 1);
    EXPECT_EQ(brain->hissing_cooldown, now() + 500);
    EXPECT_EQ(brain->spec_sprint_state, small_brain::sprint_point);
    EXPECT_FLOAT_EQ(brain->spec_sprint_cur_speed, 4.5f);
    EXPECT_FLOAT_EQ(brain->spec_sprint_target.w, 4.0f);

    brain->spec_sprint_state = 9;
    // The bad values stay in the brain while it loads, so the sound ones checked below must come
    // from the loading code. A NaN kept as speed would fail the check, as it equals nothing.
    brain->spec_sprint_cur_speed = NAN;
    const bytes damaged = write_archive(0, [&](u_archive& out) { brain->save_active(out); });
    reading again(damaged);
    brain->load_active(*again, 1);
    EXPECT_EQ(brain->spec_sprint_state, small_brain::sprint_none) << "a sprint state of 9 is none";
    EXPECT_EQ(brain->spec_sprint_cur_speed, 0.0f);
}

} // namespace aqua_male_cases
