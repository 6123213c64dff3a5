// The aqua female: the role machine (allowed state, medium, hunter draw,
// old role) with its preconditions and listener calls; the medium by the
// cover types it passes and by its climbs; the crit accounting of its hits
// (held back during crits, never for its own hits, the head's share, the
// re-applied hit) and the brain's crits (small hits, friends, no
// initiator); the save state of body and brain with its damaged values; the
// script choice and translation by preconditions and role; and a spit
// that outlives its thrower.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ai/cover/ucover.h"
#include "ai/cover_writer.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "game_data/monster_writer.h"
#include "game/monsters/aqua/aqua_female.h"
#include "game/monsters/aqua/aqua_female_brain_unit.h"
#include "game/monsters/aqua/aqua_female_scripted_task.h"
#include "game/name_tables.h"
#include "game/throwables/grenades/dynamite.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/uobject_t.h"
#include "physics/world/hit_info.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "vEdiroz/level/igame_level.h"

namespace aqua_female_cases {

using aqua_body = uobject_t<aqua_female, 0, 25>;
using af = aqua_female;
using brain_t = aqua_female_brain_unit;

// The reader gets only a pointer and a size, so the callers here keep their bytes in a named local
// until the last read from the archive. A temporary passed in would die at the end of that
// statement.
u_archive_ptr reader_of(const vfx::bytes& bytes)
{
    return create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
}

// Records what the body tells its script triggers.
struct listener_log final : aqua_female_listener {
    // Kept in order of arrival, so a test can check the number of calls as well as the last one. A
    // state change is stored with its number as text, which lets the role test compare it with the
    // role it expects.
    std::vector<std::string> calls;
    void on_climb_fall_in_water() override { calls.push_back("fall"); }
    void on_water_crit_anim_fail() override { calls.push_back("crit_fail"); }
    void on_water_swim_anim_fail() override { calls.push_back("swim_fail"); }
    void on_goto_hide_fail() override { calls.push_back("hide_fail"); }
    void on_state_changed(u8 state) override { calls.push_back("state " + std::to_string(state)); }
};

// Holds one aqua female with her brain, a foe of the same class, and the level and registry
// doubles they run in. The order of the members matters: they are destroyed from the last to the
// first, so the record outlives both bodies that may point to it, while the listener goes before
// the body that calls it.
class aqua : public ::testing::Test {
protected:
    // The two bodies already exist here, because the member initialisers ran in the fixture's
    // constructor; this step gives them the globals, the record and the construction they need
    // before a test uses them.
    void SetUp() override
    {
        g_entities = &registry;
        g_level = &level;
        clock.advance(1000);
        // Later tests lean on these numbers: the spit window is 4 to 20 for a hunter and 3 to 12
        // for a struggler, the wait in hiding falls between 500 and 1499, and 1 is the slow
        // movement type expected in water.
        record.water_sputum_dist_min = 4;
        record.water_sputum_dist_max = 20;
        record.surface_sputum_dist_min = 3;
        record.surface_sputum_dist_max = 12;
        record.wait_in_hide_min = 500;
        record.wait_in_hide_max = 1500;
        record.aqua.slow_speed_mov_type = 1;
        // The body keeps the address of the record and no copy, so a test may change a field of
        // the record after this and the body and brain work with the new value, as the wait in
        // hiding does when its maximum is set to 0.
        body->params = &record;
        body->health = 100;
        body->_construct();
        // A plain pointer that does not keep the brain alive; it may be used only while the body
        // exists.
        brain = body->aqua_female_brain();
        ASSERT_NE(brain, nullptr) << "the aqua female thinks with her own brain";
        ASSERT_TRUE(body->listeners.push_back(&heard));
        foe->health = 100;
    }
    void TearDown() override
    {
        // The body holds the address of the listener, which is destroyed before the body. Emptying
        // the list here keeps the body from being left with a pointer to a dead object.
        body->listeners.clear();
        g_level = nullptr;
        g_entities = nullptr;
    }
    // The initiator may be null, which stands for a hit by nobody. The default bone 0xFFFF differs
    // from bone 3, the one the head tests name as the head, so a hit without a bone counts as a
    // body hit.
    hit_info hit_by(uobject* by, float power, u16 bone = 0xFFFF) const
    {
        hit_info h;
        h.initiator = by;
        h.power = power;
        h.bone = bone;
        h.type = hit_info::type_bullet;
        return h;
    }

    level_test::manual_clock clock;
    entities_core registry;
    support::frame_level level;
    support::log_capture log;
    af::static_params record;
    gtl::intrusive_ptr<aqua_body> body{new aqua_body};
    gtl::intrusive_ptr<aqua_body> foe{new aqua_body};
    listener_log heard;
    brain_t* brain = nullptr;
};

TEST_F(aqua, the_role_follows_the_allowed_state_the_medium_and_the_hunter_draw)
{
    // With an allowed state of 0 the medium decides: out of the water the result is struggle even
    // at a hunter chance of 1, in the water the chance is drawn. A non-zero allowed state wins
    // over both, so the level's hunter stays one on land at a chance of 0. Chances of exactly 0
    // and 1 make the draw certain.
    const struct {
        const char* what;
        u8 allowed, medium, old_role;
        float hunter_prob;
        u8 role;
        bool sputum, hide, was_hunter;
    } cases[] = {
        {"nothing allowed, out of water: always struggle", 0, brain_t::am_surface, brain_t::role_unset, 1.0f,
         brain_t::role_struggle, true, false, false},
        {"nothing allowed, climbing: struggle", 0, brain_t::am_climbing, brain_t::role_unset, 1.0f,
         brain_t::role_struggle, true, false, false},
        {"in water, a sure hunter draw", 0, brain_t::am_water, brain_t::role_unset, 1.0f, brain_t::role_hunter,
         true, false, true},
        {"in water, no hunter chance", 0, brain_t::am_water, brain_t::role_unset, 0.0f, brain_t::role_struggle, true,
         false, false},
        {"a struggler turning hunter hides first", 0, brain_t::am_water, brain_t::role_struggle, 1.0f,
         brain_t::role_hunter, false, true, true},
        {"the level's hunter on land", brain_t::role_hunter, brain_t::am_surface, brain_t::role_unset, 0.0f,
         brain_t::role_hunter, true, false, true},
        {"the level's struggler in water", brain_t::role_struggle, brain_t::am_water, brain_t::role_unset, 1.0f,
         brain_t::role_struggle, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One brain serves all rows, so what a row leaves behind must go first: the third row ends
        // with was_hunter true, and the fourth expects it false.
        brain->preconds = {};
        brain->was_hunter = false;
        brain->my_state_value = c.old_role;
        brain->allowed_state_value = c.allowed;
        brain->hunter_state_prob = c.hunter_prob;
        brain->am_state(c.medium);
        // Emptied after the medium is set and right before the choice, so that the count below
        // covers the calls of select_my_state() alone.
        heard.calls.clear();
        brain->select_my_state();
        EXPECT_EQ(brain->my_state_value, c.role);
        EXPECT_EQ(brain->preconds.test(ai::precond_aqua_female_sputum), c.sputum);
        EXPECT_EQ(brain->preconds.test(ai::precond_aqua_monster_hide), c.hide);
        EXPECT_EQ(brain->was_hunter, c.was_hunter);
        ASSERT_EQ(heard.calls.size(), 1u);
        EXPECT_EQ(heard.calls[0], "state " + std::to_string(c.role));
        // The chance is still 0 or 1, so this second choice comes to the same role as the first.
        // The listener must hear of a change of role only, and the count therefore stays at 1.
        brain->select_my_state();
        EXPECT_EQ(heard.calls.size(), 1u) << "the same role again changes nothing";
    }
    brain->my_state_value = brain_t::role_unset;
    brain->allowed_state_value = 0;
    brain->am_state(brain_t::am_surface);
    // The last row left a hunter chance of 1, but on the surface no hunter is drawn, so the unset
    // role can only become struggle here.
    brain->update_preconds(100);
    EXPECT_EQ(brain->my_state_value, brain_t::role_struggle) << "the first update chooses an unset role";
}

TEST_F(aqua, the_covers_passed_and_the_climbs_move_the_body_between_water_land_and_climbing)
{
    // The highest cover type named in this test is 19, so 20 entries are just enough to hold it;
    // type 23 in the row beyond the table falls outside.
    constexpr u32 table = 20;
    // A climb has a start and an end. Type 15 takes her from water to climbing and type 4 from
    // climbing to the surface; type 17 and then type 3 lead the other way. Types 16, 18 and 19 set
    // the medium at once and leave no climb running, even if one was under way, as the row for 19
    // shows.
    const struct {
        const char* what;
        u32 type;
        u8 climb_before, medium_before;
        bool applies;
        u8 climb_after, medium_after;
    } cases[] = {
        {"15 starts the climb out", af::cover_climb_out, af::climb_none, brain_t::am_water, true,
         af::climb_out_of_water, brain_t::am_climbing},
        {"17 starts the climb in", af::cover_climb_in, af::climb_none, brain_t::am_surface, true,
         af::climb_into_water, brain_t::am_climbing},
        {"3 ends a climb in: back in water", af::cover_end_climb_a, af::climb_into_water, brain_t::am_climbing, true,
         af::climb_none, brain_t::am_water},
        {"4 ends a climb out: on the surface", af::cover_end_climb_b, af::climb_out_of_water, brain_t::am_climbing,
         true, af::climb_none, brain_t::am_surface},
        {"16: in water", af::cover_into_water, af::climb_none, brain_t::am_climbing, true, af::climb_none,
         brain_t::am_water},
        {"18: on the surface", af::cover_onto_surface_a, af::climb_none, brain_t::am_water, true, af::climb_none,
         brain_t::am_surface},
        {"19: on the surface", af::cover_onto_surface_b, af::climb_out_of_water, brain_t::am_climbing, true,
         af::climb_none, brain_t::am_surface},
        {"another type changes nothing", 7, af::climb_out_of_water, brain_t::am_climbing, false,
         af::climb_out_of_water, brain_t::am_climbing},
        {"an index beyond the table does nothing", table + 3, af::climb_none, brain_t::am_water, false,
         af::climb_none, brain_t::am_water},
        {"a climb type beyond a short table does nothing", af::cover_climb_out, af::climb_none, brain_t::am_water,
         false, af::climb_none, brain_t::am_water},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        body->climb_mode = c.climb_before;
        brain->am_state(c.medium_before);
        // A value of 3 works as a marker: it turns to 0 when the cover type was applied and is
        // still 3 when it was refused.
        body->head_health_delta = body->body_health_delta = 3;
        // The text of a row steers the test: one that contains "short" runs with a table of 10
        // entries, so that type 15 lies outside it. Do not use this word in the text of a row that
        // needs all 20.
        const u32 types = std::string(c.what).find("short") != std::string::npos ? 10u : table;
        EXPECT_EQ(body->apply_cover_type(c.type, types), c.applies);
        EXPECT_EQ(body->climb_mode, c.climb_after);
        EXPECT_EQ(brain->am_state_value, c.medium_after);
        EXPECT_EQ(body->head_health_delta, c.applies ? 0.0f : 3.0f) << "a climb change clears the deltas";
    }
    // The path may end without a cover that closes the climb. The completed path must then do it,
    // or she would stay in climbing mode; a climb into the water ends in the water.
    body->climb_mode = af::climb_into_water;
    body->climb_crit = true;
    body->on_path_completed();
    EXPECT_EQ(body->climb_mode, af::climb_none) << "the path's end ends the climb";
    EXPECT_FALSE(body->climb_crit) << "and cancels the crit of a climb into the water";
    EXPECT_EQ(brain->am_state_value, brain_t::am_water);
}

TEST_F(aqua, hits_during_a_crit_are_held_back_but_never_her_own_and_a_reapplied_hit_adds_no_delta)
{
    gtl::intrusive_ptr<aqua_body> self = body;
    body->playing_sputum_crit = true;
    hit_info h = hit_by(foe.get(), 10);
    // The hit is not lost: its power goes into sputum_hit_was, from 0 to 10, and health stays at
    // 100 until the crit is over.
    body->hit(h);
    EXPECT_FLOAT_EQ(body->sputum_hit_was, 10) << "a foe's hit during a spit crit waits for its end";
    EXPECT_FLOAT_EQ(body->health, 100) << "and does not reach the body yet";
    h = hit_by(self.get(), 5);
    // The amount must stay at 10 and not grow to 15, since the initiator is the body itself.
    body->hit(h);
    EXPECT_FLOAT_EQ(body->sputum_hit_was, 10) << "her own hit never adds";

    body->playing_sputum_crit = false;
    // Only one of the two crit flags is set at a time here, which shows that each has its own
    // store: the 4 goes to climb_hit_was and the 10 held for the spit crit is left alone.
    body->climb_crit = true;
    h = hit_by(foe.get(), 4);
    body->hit(h);
    EXPECT_FLOAT_EQ(body->climb_hit_was, 4) << "during a climb crit it goes to the climb's amount";
    EXPECT_FLOAT_EQ(body->sputum_hit_was, 10);

    body->climb_crit = false;
    body->body_health_delta = 0;
    // The delta is compared with the health really lost and not with the power of 6, so the test
    // still holds if the damage a body takes is not equal to the power of the hit.
    const float before = body->health;
    h = hit_by(foe.get(), 6);
    body->hit(h);
    EXPECT_LT(body->health, before);
    EXPECT_FLOAT_EQ(body->body_health_delta, before - body->health) << "a plain hit counts in the body delta";
    const float after = body->health, delta = body->body_health_delta;
    h = hit_by(foe.get(), 6);
    // This flag marks a hit as re-applied. It still costs health, but it must not count in the
    // delta, or damage held back and paid later could push the delta toward the thresholds that
    // end the wait in hiding.
    h.flags |= hit_info::no_hitmark;
    body->hit(h);
    EXPECT_LT(body->health, after);
    EXPECT_FLOAT_EQ(body->body_health_delta, delta) << "a re-applied hit adds nothing to the delta";
}

TEST_F(aqua, a_crits_end_pays_the_held_damage_once)
{
    body->playing_sputum_crit = true;
    hit_info h = hit_by(foe.get(), 10);
    body->hit(h);
    ASSERT_FLOAT_EQ(body->health, 100);
    // The end of the crit moves the held 10 from sputum_hit_was to the health and sets the store
    // back to 0. That zero is what makes the direct call of on_sputum_crit_end() further down
    // harmless.
    body->on_signal(::signals()->water_sputum_crit_finished);
    EXPECT_LT(body->health, 100.0f) << "paid out at the crit's end";
    EXPECT_FALSE(body->playing_sputum_crit);
    EXPECT_EQ(body->sputum_state, af::sputum_none);
    EXPECT_TRUE(body->hide_request) << "alive: she hides";
    EXPECT_EQ(body->sputum_hit_was, 0.0f);
    const float once = body->health;
    body->on_sputum_crit_end();
    EXPECT_FLOAT_EQ(body->health, once) << "a second end pays nothing twice";

    body->climb_crit = true;
    // The crit flag is on while no climb is running. The held 8 must be paid in this state too, or
    // it would stay in the store after the crit has ended.
    body->climb_mode = af::climb_none;
    h = hit_by(foe.get(), 8);
    body->hit(h);
    heard.calls.clear();
    body->on_signal(::signals()->climb_crit_finished);
    EXPECT_LT(body->health, once) << "a climb crit ended outside a climb pays out too";
    EXPECT_FALSE(body->climb_crit);
    ASSERT_FALSE(heard.calls.empty());
    EXPECT_EQ(heard.calls.back(), "fall");
}

TEST_F(aqua, the_head_takes_a_headshot_a_crit_sets_999_and_a_small_one_applies_nothing_to_the_body)
{
    gtl::intrusive_ptr<aqua_body> head{new aqua_body};
    head->health = 50;
    // The head is an entity of its own with its own health. The link is a plain pointer, so the
    // local handle must keep the head alive until the link is set to null below.
    body->head_link = head.get();
    body->bone_head = 3;
    // Takes the head's present 50 as the starting point. Later head hits are measured as the drop
    // from the stored value, so without this step the first difference would start from an unread
    // value.
    body->correct_head_health();
    ASSERT_FLOAT_EQ(body->head_health, 50);
    record.aqua.crit_headshot = 20;

    // The test lowers the head's health by hand before the hit, because the body works out the
    // loss itself: 50 stored less 45 present gives a delta of 5, and 45 becomes the new stored
    // value. A loss of 5 is under the crit limit of 20.
    head->health = 45;
    hit_info h = hit_by(foe.get(), 5, 3);
    body->hit(h);
    EXPECT_FLOAT_EQ(body->health, 100) << "a small headshot applies nothing to the body";
    EXPECT_FLOAT_EQ(body->head_health_delta, 5);
    EXPECT_FLOAT_EQ(body->head_health, 45) << "the head's present health is stored";

    // From the stored 45 down to 20 is a loss of 25, which adds to the earlier 5 and makes 30.
    // Power and loss are both 25 here, over the limit of 20, so the body takes the crit.
    head->health = 20;
    h = hit_by(foe.get(), 25, 3);
    body->hit(h);
    EXPECT_LE(body->health, 0.01f) << "a head crit applies 999 (the body's low-health border keeps 0.01)";
    EXPECT_FLOAT_EQ(body->head_health_delta, 30);

    body->head_link = nullptr;
    EXPECT_EQ(body->head_entity_health(), 0.0f) << "without a head entity the head counts from 0";
    // A second body is needed, since the first has almost no health left to lose. Bone 3 is still
    // named as the head, and only the linked entity is absent.
    gtl::intrusive_ptr<aqua_body> headless{new aqua_body};
    headless->params = &record;
    headless->health = 100;
    headless->_construct();
    headless->bone_head = 3;
    h = hit_by(foe.get(), 5, 3);
    headless->hit(h);
    EXPECT_LT(headless->health, 100.0f) << "without a head entity a hit on the head bone hurts the body";
}

TEST_F(aqua, small_hits_friends_and_hits_by_nobody_start_no_crit)
{
    brain->am_state(brain_t::am_water);
    // The first three rows differ from the last one in a single point each: the power, the
    // friendship or the initiator. So each shows that this point alone is enough to prevent the
    // crit.
    const struct {
        const char* what;
        bool friendly, nobody;
        float power;
        bool crit;
    } cases[] = {
        {"a hit under 0.05", false, false, 0.04f, false},
        {"a friend's hit", true, false, 50, false},
        {"a hit by nobody", false, true, 50, false},
        {"a foe's hit in water", false, false, 50, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        brain->preconds = {};
        brain->crit_time = 0;
        body->crit_taken = false;
        // Both bodies get the same value in every row. An equal 3 makes them friends, while an
        // equal 0 does not, as the foe's row still ends in a crit.
        body->friend_type = foe->friend_type = c.friendly ? 3 : 0;
        // Calls the brain directly and goes round the body's hit(), so a power of 50 costs no
        // health and the rows stay independent of each other.
        brain->on_hit(hit_by(c.nobody ? nullptr : foe.get(), c.power));
        EXPECT_EQ(brain->preconds.test(ai::precond_heavy_damage), c.crit);
        EXPECT_EQ(body->crit_taken, c.crit);
    }
    brain->preconds = {};
    body->crit_taken = false;
    body->climb_mode = af::climb_into_water;
    // The precondition is set before the call, so the check proves that crit_on_hit() clears it
    // during a climb into the water and does not merely fail to set it.
    brain->preconds.set(ai::precond_heavy_damage);
    brain->crit_on_hit(hit_by(foe.get(), 50));
    EXPECT_FALSE(brain->preconds.test(ai::precond_heavy_damage)) << "climbing into the water she takes no crit";
}

TEST_F(aqua, the_brains_save_state_round_trips_and_damaged_values_load_soundly)
{
    // Set through the function and not through the field, because this also marks her as having
    // been a hunter, which is checked after the load.
    brain->my_state(brain_t::role_hunter);
    brain->last_sputum_hold_aloof = {1, 2, 3, 1};
    brain->coast = true;
    brain->wisle_timer = engine.timing().engine_time() + 700;
    const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) { brain->save_active(out); });
    // The live values are overwritten before the load, so that a match afterwards must have come
    // from the archive.
    brain->my_state_value = brain_t::role_unset;
    brain->coast = false;
    brain->wisle_timer = 0;
    brain->last_sputum_hold_aloof = {};
    u_archive_ptr in = reader_of(bytes);
    ASSERT_TRUE(in);
    brain->load_active(*in, 1);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(brain->my_state_value, brain_t::role_hunter);
    EXPECT_TRUE(brain->was_hunter);
    EXPECT_TRUE(brain->coast);
    EXPECT_EQ(brain->wisle_timer, engine.timing().engine_time() + 700);
    EXPECT_FLOAT_EQ(brain->last_sputum_hold_aloof.y, 2);

    // A damaged save: a role of 200, a point that is not a number and a
    // timer already due.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The base part is written with a qualified call, which skips the brain's own override; her
    // own fields then follow by hand. Their names, types and order must be kept in step with what
    // load_active() reads, or the archive fails before the damaged values are tested.
    const vfx::bytes damaged = vfx::archive_bytes(0, [&](u_archive& out) {
        brain->monster_brain_unit::save_active(out);
        out.w_u8(0, "_my_state", "u8", 200);
        out.w_bool(0, "_was_hunter", "bool", false);
        // Only x is not a number, yet the whole point must be dropped: the check below expects z
        // to be unset too, although a valid 1 was written for it.
        out.w_vec3f(0, "_last_sputum_hold_aloof", "vec3f", {nan, 0, 1});
        // Taken as a signed 32-bit number this is -1, a time that has already passed.
        out.w_u32(0, "_wisle_timer", "u32", 0xFFFFFFFFu);
        out.w_bool(0, "_coast", "bool", false);
        out.w_bool(0, "_cant_exit_to_surf", "bool", false);
        out.w_bool(0, "_wisle_done", "bool", false);
        out.w_u32(0, "_coast_timer", "u32", 0xFFFFFFFFu);
        out.w_u32(0, "_hold_aloof_timer", "u32", 0);
    });
    // Both start from 0, so any other value after the load would mean that a time already past was
    // stored as if it were still to come.
    brain->wisle_timer = brain->coast_timer = 0;
    in = reader_of(damaged);
    brain->load_active(*in, 1);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(brain->my_state_value, brain_t::role_struggle) << "a role of 200 loads as the surface's";
    EXPECT_TRUE(log.has("saved role 200 is not one"));
    EXPECT_TRUE(std::isnan(brain->last_sputum_hold_aloof.x) && std::isnan(brain->last_sputum_hold_aloof.z))
        << "a point that is not finite loads as not set";
    EXPECT_EQ(brain->wisle_timer, 0u) << "a timer already due loads as unset";
    EXPECT_EQ(brain->coast_timer, 0u);
}

TEST_F(aqua, the_bodys_save_state_round_trips)
{
    body->sputum_state = af::sputum_coast;
    body->sputum_hit_was = 7;
    body->wait_in_hide = true;
    body->climb_mode = af::climb_into_water;
    body->hide_request = true;
    body->died_in_climb_crit = true;
    const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) { body->save_active(out); });
    // A new body still has its starting values, no spit and no climb, so the values found after
    // the load come from the archive. It is constructed before the load, as a body in play would
    // be.
    gtl::intrusive_ptr<aqua_body> copy{new aqua_body};
    copy->params = &record;
    copy->health = 100;
    copy->_construct();
    u_archive_ptr in = reader_of(bytes);
    copy->load_active(*in, 30);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(copy->sputum_state, af::sputum_coast);
    EXPECT_FLOAT_EQ(copy->sputum_hit_was, 7);
    EXPECT_TRUE(copy->wait_in_hide);
    EXPECT_EQ(copy->climb_mode, af::climb_into_water);
    EXPECT_TRUE(copy->hide_request && copy->died_in_climb_crit);
    // Died in a climb crit and a running climb crit are separate flags: loading the first must not
    // switch on the second.
    EXPECT_FALSE(copy->climb_crit);
}

TEST_F(aqua, the_script_follows_the_preconditions_and_the_role)
{
    using ts = aqua_female_scripted_task;
    // The order of the tests matters when several bits are set: hiding comes before the spit. With
    // the spit bit a hunter gets the spit from a distance; a struggler gets it only when too near,
    // spits in place when in range on the surface, and chases while climbing. With no bit the
    // answer is scr_none, which leaves the choice to the general monster.
    const struct {
        const char* what;
        u8 role, medium;
        std::vector<ai::precond> bits;
        ai::scripts chosen;
    } choices[] = {
        {"a hunter to spit", brain_t::role_hunter, brain_t::am_water, {ai::precond_aqua_female_sputum},
         ai::scr_aqua_female_sputum_hold_aloof},
        {"a struggler on the surface in range", brain_t::role_struggle, brain_t::am_surface,
         {ai::precond_aqua_female_sputum}, ai::scr_aqua_female_sputum},
        {"a struggler too near", brain_t::role_struggle, brain_t::am_surface,
         {ai::precond_aqua_female_sputum, ai::precond_enemy_too_close}, ai::scr_aqua_female_sputum_hold_aloof},
        {"a struggler climbing", brain_t::role_struggle, brain_t::am_climbing, {ai::precond_aqua_female_sputum},
         ai::scr_aqua_monster_chase_enemy},
        {"hiding beats the spit", brain_t::role_hunter, brain_t::am_water,
         {ai::precond_aqua_female_sputum, ai::precond_aqua_monster_hide}, ai::scr_aqua_monster_hide},
        {"the coast", brain_t::role_struggle, brain_t::am_climbing, {ai::precond_aqua_female_coast},
         ai::scr_aqua_female_coast},
        {"nothing: the monster's choice", brain_t::role_hunter, brain_t::am_water, {}, ai::scr_none},
    };
    for (const auto& c : choices) {
        SCOPED_TRACE(c.what);
        brain->my_state_value = c.role;
        brain->am_state(c.medium);
        brain->preconds = {};
        for (ai::precond bit : c.bits)
            brain->preconds.set(bit);
        EXPECT_EQ(ts::select_aqua_script(*brain), c.chosen);
    }

    // The second step turns a general script into one of her own. A spit needs the fitting pair of
    // role and medium: hunter in water, or struggler on the surface. A hunter on the surface has
    // neither and stands idle. Being too far or too near turns the spit into one from a distance,
    // and scripts she has no version of pass unchanged.
    const struct {
        const char* what;
        u8 role, medium;
        std::vector<ai::precond> bits;
        ai::scripts from, to;
    } translations[] = {
        {"the wander", brain_t::role_hunter, brain_t::am_water, {}, ai::scr_monster_wander_medium,
         ai::scr_aqua_monster_wander_medium},
        {"a hunter's chase is its water spit", brain_t::role_hunter, brain_t::am_water, {},
         ai::scr_monster_chase_enemy, ai::scr_aqua_female_water_sputum},
        {"a struggler's melee is its surface spit", brain_t::role_struggle, brain_t::am_surface, {},
         ai::scr_monster_get_melee_conds, ai::scr_aqua_female_surface_sputum},
        {"too far: spit from a distance", brain_t::role_hunter, brain_t::am_water, {ai::precond_enemy_too_far},
         ai::scr_monster_chase_enemy, ai::scr_aqua_female_sputum_hold_aloof},
        {"a climber chases", brain_t::role_struggle, brain_t::am_climbing, {}, ai::scr_monster_chase_enemy,
         ai::scr_aqua_monster_chase_enemy},
        {"a struggler too near holds aloof by spitting", brain_t::role_struggle, brain_t::am_climbing,
         {ai::precond_enemy_too_close}, ai::scr_hold_aloof, ai::scr_aqua_female_sputum_hold_aloof},
        {"the hold aloof is the monster's", brain_t::role_hunter, brain_t::am_water, {}, ai::scr_hold_aloof,
         ai::scr_monster_hold_aloof},
        {"a struggler in range holds aloof by its surface spit", brain_t::role_struggle, brain_t::am_surface, {},
         ai::scr_monster_hold_aloof, ai::scr_aqua_female_surface_sputum},
        {"the spit of a hunter in water", brain_t::role_hunter, brain_t::am_water, {}, ai::scr_aqua_female_sputum,
         ai::scr_aqua_female_water_sputum},
        {"the spit of nobody in place", brain_t::role_hunter, brain_t::am_surface, {}, ai::scr_aqua_female_sputum,
         ai::scr_idle_stand},
        {"others unchanged", brain_t::role_hunter, brain_t::am_water, {}, ai::scr_big_flinch, ai::scr_big_flinch},
    };
    for (const auto& t : translations) {
        SCOPED_TRACE(t.what);
        brain->my_state_value = t.role;
        brain->am_state(t.medium);
        brain->preconds = {};
        for (ai::precond bit : t.bits)
            brain->preconds.set(bit);
        EXPECT_EQ(ts::translate(*brain, t.from), t.to);
    }
}

TEST_F(aqua, the_slow_type_in_water_and_the_wait_in_hiding)
{
    brain->am_state(brain_t::am_water);
    brain->movement_type = 3;
    EXPECT_EQ(brain->effective_movement_type(), 1) << "in water, never a hunter, no crit: the slow type";
    brain->was_hunter = true;
    EXPECT_EQ(brain->effective_movement_type(), 3);
    brain->was_hunter = false;
    brain->max_movement_type = 2;
    // The conditions for the slow type 1 hold again, yet the answer is 2: with a bound set, the
    // requested 3 is cut to that bound and the slow type does not apply.
    EXPECT_EQ(brain->effective_movement_type(), 2) << "bounds keep the request within them";
    // The time is drawn at random, so it is asked for 20 times. The maximum is exclusive: 1499 is
    // the longest wait allowed.
    for (int i = 0; i < 20; ++i) {
        const u32 ms = brain->wait_in_hide_time();
        EXPECT_GE(ms, 500u);
        EXPECT_LT(ms, 1500u);
    }
    // The maximum is now below the minimum of 500, which leaves no range to draw from; the minimum
    // is then used as it is.
    record.wait_in_hide_max = 0;
    EXPECT_EQ(brain->wait_in_hide_time(), 500u) << "with no maximum: exactly the minimum";

    // An unset role has a window without width, 6 to 6, and does not borrow the window of either
    // real role.
    const struct {
        u8 role;
        float min, max;
    } windows[] = {{brain_t::role_hunter, 4, 20}, {brain_t::role_struggle, 3, 12}, {brain_t::role_unset, 6, 6}};
    for (const auto& w : windows) {
        brain->my_state_value = w.role;
        EXPECT_EQ(brain->sputum_window(), std::make_pair(w.min, w.max)) << "the spit window of role " << int(w.role);
    }
}

TEST_F(aqua, a_spit_that_outlives_its_thrower_reports_no_initiator)
{
    gtl::intrusive_ptr<uobject_t<dynamite, 1, 25>> spit{new uobject_t<dynamite, 1, 25>};
    gtl::intrusive_ptr<aqua_body> thrower{new aqua_body};
    thrower->health = 100;
    // The missile must not own its thrower. If this held a counted reference, the body would
    // survive the loss of the local handle below, and the test would find it still there.
    spit->initiator = thrower.get();
    EXPECT_EQ(spit->hit_initiator().get(), thrower.get()) << "a living thrower is the hit's initiator";
    // Kept as a bare address for comparison only; it must never be followed once the body is gone.
    const uobject* gone = thrower.get();
    thrower = nullptr;
    // The qualified call asks the base class, which must answer null. The next check goes through
    // the charge's own override and rules out just one answer, the old address.
    EXPECT_EQ(spit->missile_weapon::hit_initiator().get(), nullptr) << "the removed body is no initiator";
    EXPECT_NE(spit->hit_initiator().get(), gone) << "the charge never names the gone body";
}

} // namespace aqua_female_cases

namespace aqua_female_cases {

TEST(aqua_record, the_record_reads_the_writers_keys_and_saves_them_back)
{
    vfx::aqua_female_fields fields;
    fields.normal_crit_bones = {"spine", "pelvis"};
    // Each pair is an angle and a distance, in this order; the second entry is read back below as
    // -60 and 5.
    fields.surface_sputum_pos = {{30, 2}, {-60, 5}};
    fields.wait_in_hide_max = 4500;
    const vfx::bytes bytes = vfx::aqua_female_static_record({.caption = "AQUA_FEMALE"}, {}, fields);
    u_archive_ptr in = reader_of(bytes);
    ASSERT_TRUE(in);
    af::static_params record;
    // The caller reads the version and hands it to load(), which does not read it itself. For the
    // same reason the save below writes the version first and the record after it.
    const u16 version = in->r_u16(0, "version");
    record.load(*in, version);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(record.aqua.normal_crit_bones.size(), 2u);
    EXPECT_EQ(record.aqua.splash_in_particle, str_shared("splash_in"));
    EXPECT_EQ(record.hunter_delta_anim, str_shared("hunter_delta"));
    ASSERT_EQ(record.surface_sputum_pos.size(), 2u);
    EXPECT_FLOAT_EQ(record.surface_sputum_pos[1].angle, -60);
    EXPECT_FLOAT_EQ(record.surface_sputum_pos[1].distance, 5);
    EXPECT_EQ(record.wait_in_hide_max, 4500u);

    const vfx::bytes again = vfx::archive_bytes(0, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", version);
        record.save(out);
    });
    u_archive_ptr back = reader_of(again);
    af::static_params copy;
    // The argument is evaluated before load() starts, so the version has left the stream when the
    // record begins to read its own fields.
    copy.load(*back, back->r_u16(0, "version"));
    EXPECT_FALSE(back->failed());
    EXPECT_EQ(copy.surface_sputum_pos.size(), 2u);
    EXPECT_EQ(copy.aqua.normal_crit_bones.size(), 2u);
    EXPECT_FLOAT_EQ(copy.wisle_prob, record.wisle_prob);
}

} // namespace aqua_female_cases

namespace aqua_female_cases {

TEST(aqua_coast, the_coast_action_follows_distance_bearing_draw_timer_and_the_way_off)
{
    using c = brain_t;
    // The random draw u is passed in, so every branch can be hit on purpose. In range after the
    // timer a rising draw walks through the actions: 0.2 spits, 0.4 goes to the ground, 0.7 falls
    // into the water and 0.8 whistles. With no way off, 0.4 becomes a spit.
    const struct {
        const char* what;
        float d, cosine, u;
        bool early, whistled, cant_exit;
        c::coast_choice chosen;
    } cases[] = {
        {"near and facing: the attack", 2.0f, 0.8f, 0.9f, false, false, false, c::coast_attack},
        {"near, off to the side, a high draw: into the water", 2.0f, 0.5f, 0.6f, false, false, false,
         c::coast_fall_in_water},
        {"near, off to the side, a low draw: onto the ground", 2.0f, 0.5f, 0.4f, false, false, false,
         c::coast_goto_ground},
        {"near, off, no way onto the surface: into the water", 2.0f, 0.5f, 0.4f, false, false, true,
         c::coast_fall_in_water},
        {"in range before the timer: spit", 8.0f, 0.9f, 0.5f, true, false, false, c::coast_sputum},
        {"in range before the timer, a high draw: whistle", 8.0f, 0.9f, 0.7f, true, false, false, c::coast_wisle},
        {"in range after the timer, a low draw: spit", 8.0f, 0.9f, 0.2f, false, false, false, c::coast_sputum},
        {"in range after the timer: onto the ground", 8.0f, 0.9f, 0.4f, false, false, false, c::coast_goto_ground},
        {"in range after the timer, no way off: spit", 8.0f, 0.9f, 0.4f, false, false, true, c::coast_sputum},
        {"in range after the timer: into the water", 8.0f, 0.9f, 0.7f, false, false, false, c::coast_fall_in_water},
        {"in range after the timer, the highest draws: whistle", 8.0f, 0.9f, 0.8f, false, false, false,
         c::coast_wisle},
        {"far, before any whistle: never into the water", 20.0f, 0.9f, 0.1f, false, false, false,
         c::coast_goto_ground},
        {"far after a whistle, a low draw: into the water", 20.0f, 0.9f, 0.1f, false, true, false,
         c::coast_fall_in_water},
        {"far, no way off: whistle", 20.0f, 0.9f, 0.4f, false, false, true, c::coast_wisle},
        {"in range but facing away counts as far", 8.0f, 0.5f, 0.4f, false, false, false, c::coast_goto_ground},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(c::choose_coast(k.d, k.cosine, k.u, k.early, k.whistled, k.cant_exit), k.chosen);
    }
    EXPECT_EQ(c::coast_action_name(c::coast_attack), str_shared("coast_attack"));
    EXPECT_EQ(c::coast_action_name(c::coast_wisle), str_shared("coast_wisle"));
    // The height of 5 is dropped, which leaves (0, 1) against (1, 1) in the x-z plane: 1 / sqrt(2)
    // = 0.7071, an angle of 45 degrees.
    EXPECT_NEAR(c::yaw_cosine({0, 0, 1, 0}, {1, 5, 1, 0}), 0.70710677f, 1e-5f) << "only the yaw counts";
    // A zero vector is treated like one that points along +z, so the cosine with +z is 1. The
    // result is a usable number and not a division by zero.
    EXPECT_NEAR(c::yaw_cosine({0, 0, 0, 0}, {0, 0, 1, 0}), 1.0f, 1e-5f) << "a zero vector's yaw is 0";
}

} // namespace aqua_female_cases

namespace aqua_female_cases {

// Adds a small level to the base fixture: a climb-out cover in the water, a bank cover and one of
// an ordinary type, with links from the first to the other two. The cover manager is global, so it
// is emptied both before and after each test.
class aqua_covers : public aqua {
protected:
    void SetUp() override
    {
        // Must come first: it makes the brain that gets its enemy at the end of this function.
        aqua::SetUp();
        ucover_manager->unload_dynamic();
        // This local hides the fixture's member of the same name for the rest of the function; the
        // covers and links go into the file description and not into the level double.
        cover_files::level_spec level;
        // The covers stand in a row along z at 0, 2 and 4 and get the indices 0, 1 and 2 in this
        // order. The tests and the links below use these indices.
        for (const auto& [z, type] : {std::pair{0.0f, u8(af::cover_climb_out)}, {2.0f, u8(af::cover_onto_surface_b)},
                                      {4.0f, u8(7)}}) {
            cover_files::cover_spec c;
            c.position[2] = z;
            c.cover_type = type;
            level.covers.push_back(c);
        }
        for (u16 to : {1, 2}) {
            cover_files::link_spec l;
            l.from = 0;
            l.to = to;
            level.links.push_back(l);
        }
        const std::vector<u8> file = cover_files::level_file(level);
        ASSERT_TRUE(ucover_manager->load_level_file(file.data(), u32(file.size())));
        // Types 0 to 19 are now valid, so the covers of types 15, 19 and 7 can be looked up, while
        // type 30 in the path test lies outside the table.
        ASSERT_TRUE(ucover_manager->cover_types.resize(20));
        record.coast_attack_forward_add_anim = str_shared("forward");
        record.coast_attack_right_add_anim = str_shared("right");
        record.coast_attack_left_add_anim = str_shared("left");
        brain->enemy = foe.get();
    }
    void TearDown() override
    {
        ucover_manager->unload_dynamic();
        ucover_manager->cover_types.clear();
        aqua::TearDown();
    }
    // Works only for this level: the link to cover 1 was added first and the link to cover 2
    // second, so the target less one is the index of the link.
    const ucover::link& link_to(u16 to) const { return ucover_manager->links[to - 1]; }
};

TEST_F(aqua_covers, a_jump_out_of_the_water_near_the_enemy_before_the_bank_is_a_coast_attack)
{
    // Distance and bearing are taken from the cover she lands on. From the bank at z = 2 an enemy
    // at z = 3.5 is 1.5 m away and one at z = 5 is 3 m away, past the limit of 2.5. At (2, 2.5)
    // the offset is (2, 0.5), about 2.06 m but 76 degrees off. At (-1, 3) it is (-1, 1): with the
    // normal along +z the cross product's y is 1, so right.
    const struct {
        const char* what;
        float x, z;
        u16 to;
        bool hiding;
        const char* add;
    } cases[] = {
        {"straight ahead of the bank: forward", 0, 3.5f, 1, false, "forward"},
        // The side is the sign of the vertical part of (enemy direction x
        // cover normal): positive to the right.
        {"ahead, toward -x: the cross product's y is positive", -1.0f, 3.0f, 1, false, "right"},
        {"ahead, toward +x: negative", 1.0f, 3.0f, 1, false, "left"},
        {"within reach but more than 45 degrees off: an ordinary jump", 2.0f, 2.5f, 1, false, nullptr},
        {"beyond 2.5 m: an ordinary jump", 0, 5.0f, 1, false, nullptr},
        {"while hiding: an ordinary jump", 0, 3.5f, 1, true, nullptr},
        {"onto a cover of another type: an ordinary jump", 0, 5.5f, 2, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        brain->enemy_pos = {c.x, 0, c.z};
        brain->preconds = {};
        if (c.hiding)
            brain->preconds.set(ai::precond_aqua_monster_hide);
        str_shared add;
        EXPECT_EQ(brain->coast_jump(link_to(c.to), add), c.add != nullptr);
        // The name of the added animation matters only for an attack, so it is not checked when
        // the jump is an ordinary one.
        if (c.add) {
            EXPECT_EQ(add, str_shared(c.add));
        }
    }
}

TEST_F(aqua_covers, a_hunters_paths_take_no_link_out_of_the_water)
{
    const ucover::cover* out = &ucover_manager->covers[0];
    const ucover::cover* bank = &ucover_manager->covers[1];
    brain->my_state_value = brain_t::role_struggle;
    // An empty function means that no filter is needed. The caller must test for this before
    // calling it.
    EXPECT_TRUE(brain->pathfind_link_validator().empty()) << "a struggler's paths are not filtered";
    brain->my_state_value = brain_t::role_hunter;
    ASSERT_FALSE(brain->pathfind_link_validator().empty());
    // An answer of 0 refuses the link and 1 allows it. What counts is the cover the link starts
    // from, so the same pair of covers is refused one way and allowed the other.
    EXPECT_EQ(brain->pathfind_link_validator()(out, bank), 0) << "a link from a climb-out cover";
    EXPECT_EQ(brain->pathfind_link_validator()(bank, out), 1);
    // The type is an index into the table of 20, so 30 has to be refused before any lookup. This
    // changes the shared manager's cover, which the teardown unloads.
    ucover_manager->covers[1].cover_type_id = 30;
    EXPECT_EQ(brain->pathfind_link_validator()(bank, out), 0) << "a type beyond the table";
    // The role is still hunter here, so the scripted flag wins over the role.
    body->npc_flags |= base_npc_flag::scripted;
    EXPECT_TRUE(brain->pathfind_link_validator().empty()) << "a scripted body's paths are not filtered";
}

TEST_F(aqua, the_wait_in_hiding_holds_until_its_time_or_a_hit_past_the_thresholds)
{
    record.hide_interrupt_body_health = 20;
    record.hide_interrupt_head_health = 5;
    brain->am_state(brain_t::am_water);
    body->wait_in_hide = true;
    body->body_health_delta = 3;
    EXPECT_LT(brain->wait_in_hide_time(), 1500u);
    EXPECT_FALSE(brain->hide_interrupted());
    // A loss equal to the threshold of 5 is already enough for the head. The body's delta of 3
    // stays under its own 20, so the head alone ends the wait.
    body->head_health_delta = 5;
    EXPECT_TRUE(brain->hide_interrupted()) << "the head's threshold reached";
    body->head_health_delta = 0;
    body->body_health_delta = 25;
    EXPECT_TRUE(brain->hide_interrupted()) << "the body's threshold passed";
}

} // namespace aqua_female_cases

namespace aqua_female_cases {

TEST_F(aqua, a_new_aqua_female_starts_with_no_spit_no_climb_no_role_and_no_points)
{
    gtl::intrusive_ptr<aqua_body> fresh{new aqua_body};
    // No record has been set on this body, so construction must manage without one.
    fresh->_construct();
    EXPECT_EQ(fresh->sputum_state, af::sputum_none);
    EXPECT_EQ(fresh->climb_mode, af::climb_none);
    EXPECT_EQ(fresh->last_hit.fraction, 65535);
    // Not-a-number marks a position that was never set. Such a value is not equal even to itself,
    // so it has to be tested with isnan() and never with a comparison.
    EXPECT_TRUE(std::isnan(fresh->last_hit.point.x)) << "the last hit's position starts invalid";
    // A marker and not a real health: it lasts until the head's health is first read, so that the
    // first head hit is not measured against a made-up number.
    EXPECT_FLOAT_EQ(fresh->head_health, af::head_health_unread);
    const brain_t* mind = fresh->aqua_female_brain();
    ASSERT_NE(mind, nullptr);
    EXPECT_EQ(mind->my_state_value, brain_t::role_unset);
    EXPECT_TRUE(std::isnan(mind->last_sputum_hold_aloof.x));
    EXPECT_EQ(mind->wisle_timer, 0u);
    EXPECT_EQ(mind->task().debug_info(), std::string("aqua_female_scripted")) << "her own scripted task";
}

} // namespace aqua_female_cases
