// The rotary-barrel gun through its registration, without a level: its
// record (the spin keys after the pneumatic ones, "rpm_fire" clamped, the
// barrel motion table by lower bound, saved back), the spin up and down
// under the pressure fraction, shots at its "event_fire" tags and from the
// update without a view model, the tank running dry, the holder's rules,
// the camera shake's factor and the level data's three flags.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "animation/motion/time_tag.h"
#include "core/archive/u_archive.h"
#include "formats/content_writers.h"
#include "game/weapons/weapons_kinds.h"
#include "game_data/weapon_data_writer.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_managers.h"
#include "pneumatic_records.h"
#include "support/level_doubles.h"

namespace gatling_test {

using manager = object_manager_hud<weapon_gatling_kind, weapon_gatling_hud_item_kind, 0>;
using record = manager::object_hud::static_params;
using namespace gatling_data;

using pneumatic_records::reader_of;

// The barrels stand in rising order of speed, 100, 400, 900, which a search by lower bound depends
// on. Their motion names are empty, so the tests tell the entries apart by index. Keys not set
// here, such as "rpm_fire", keep whatever the writer's fields start with, and the tests expect
// those values.
vfx::firearm_fields gatling_fields()
{
    vfx::firearm_fields fields;
    fields.ammo_class = 0xA120;
    fields.mag_size = 100;
    fields.gatling.barrels = {{"", 100}, {"", 400}, {"", 900}};
    fields.gatling.track_barrel_spin = "barrel_shake";
    fields.gatling.track_barrel_spin_count = 3;
    return fields;
}

// Gives the bytes of a whole record, used both as the input of a load and as the expected result
// of saving it back.
vfx::bytes written(u16 version, u8 options, const vfx::firearm_fields& fields = gatling_fields())
{
    return pneumatic_records::record_of("WEAPON_GATLING", version, options, fields);
}

// Repeats the layout the reader expects: the version, then the weapon's part, then the view
// model's. The order has to match, because the result is compared byte for byte. The cast selects
// the weapon's own part of the record, and the version is fixed at 30, so the result compares only
// with records written at 30.
vfx::bytes saved(const record& r, u8 options)
{
    return vfx::archive_bytes(options, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", 30);
        static_cast<const weapon_gatling::static_params&>(r).save(out);
        r.hud.save(out, r.hud_model);
    });
}

TEST(gatling, its_record_reads_after_the_pneumatic_keys_clamps_rpm_fire_and_saves_back)
{
    // The same option byte goes to the writer and to the saver, so each comparison is like with
    // like.
    for (u8 options : {u8(0), u8(1)}) {
        record r;
        u_archive_ptr in = reader_of(written(30, options));
        // The version comes first in the archive and has to be taken off before the body is
        // loaded; load gets it as an argument and does not find it in the stream.
        r.load(*in, in->r_u16(0, "version"));
        ASSERT_FALSE(in->failed());
        // Nothing left over shows that the load consumed exactly the keys that were written,
        // neither stopping early nor skipping a tail.
        EXPECT_EQ(in->unread(), 0);
        EXPECT_EQ(r.event_fire, str_shared("fire_tag"));
        EXPECT_FLOAT_EQ(r.rpm_fire, 800);
        EXPECT_FLOAT_EQ(r.pressure_max, 3) << "the pneumatic part before";
        ASSERT_EQ(r.anim_turn_barrel_arr.size(), 3u);
        EXPECT_EQ(r.hud.track_barrel_spin, str_shared("barrel_shake"));
        EXPECT_EQ(r.hud.track_barrel_spin_count, 3u);
        EXPECT_EQ(saved(r, options), written(30, options));
    }
    // The range kept is 0 to 1000. NaN needs its own row because every ordered comparison with it
    // is false, so a clamp built from plain comparisons can let it through; it has to end as 0.
    for (const auto& [asked, kept] : {std::pair{1500.0f, 1000.0f}, std::pair{-5.0f, 0.0f}, std::pair{NAN, 0.0f}}) {
        vfx::firearm_fields fields = gatling_fields();
        fields.gatling.rpm_fire = asked;
        record r;
        u_archive_ptr in = reader_of(written(30, 0, fields));
        r.load(*in, in->r_u16(0, "version"));
        EXPECT_EQ(r.rpm_fire, kept) << asked;
    }
}

TEST(gatling, the_barrel_motion_is_the_first_record_not_below_the_speed)
{
    record r;
    u_archive_ptr in = reader_of(written(30, 0));
    r.load(*in, in->r_u16(0, "version"));
    // Each row is a speed and the index expected for it, with -1 for no entry. A speed equal to an
    // entry's picks that entry, 100 giving 0, while 100.5 already moves on to 1. Past the last
    // entry, as with 901, the result is null.
    struct row {
        float speed;
        int index;
    } rows[] = {{0, 0}, {100, 0}, {100.5f, 1}, {400, 1}, {899, 2}, {900, 2}, {901, -1}};
    for (const row& each : rows) {
        const auto* found = r.barrel_motion(each.speed);
        // The index is the distance from the start of the array, so the pointer returned has to
        // point into the record's own array and not at a copy.
        EXPECT_EQ(found ? int(found - r.anim_turn_barrel_arr.begin()) : -1, each.index) << each.speed;
    }
}

// Each test gets a gun in state 0 with 50 cartridges of 100 and a pressure of 1.5 out of 3, which
// puts the pressure fraction at half. No view model is made here; tests that need one create it,
// and several depend on its absence.
class gatling_gun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The record goes into the cache under id 1 before object_instance(1) asks for a gun with
        // that same id.
        r = managers.cache().load_static_data({CLSID_WEAPON_GATLING, 1}, reader_of(written(30, 0)));
        ASSERT_NE(r, nullptr);
        // A static downcast checks nothing at run time, so it is right only because the manager
        // was built for the gatling's class id.
        gun = static_cast<weapon_gatling*>(static_cast<uobject*>(managers.object_instance(1)));
        ASSERT_NE(gun, nullptr);
        (void)gun->sounds.resize(pneumo_data::sound_count);
        gun->ammo_loaded(50);
        gun->pressure = 1.5f;
        gun->do_hack_state(0);
        gun->input_state(0, false);
        gun->update_target_state();
    }
    // The gun goes while the manager is still alive: gtest calls TearDown before the fixture's
    // members are destroyed.
    void TearDown() override { factory_destroy(gun); }
    bool act(u32 kind, u32 flags) { return gun->action(kind, flags, 0); }

    manager managers{CLSID_WEAPON_GATLING};
    // Borrowed from the cache and not freed by the fixture. It is the record the gun and view
    // model work from, so a test can change a key through it.
    record* r = nullptr;
    weapon_gatling* gun = nullptr;
};

// The first pair are flags and the second pair are action kinds, so a call reads act(kind, flag),
// as in act(spin, press).
constexpr u32 press = 1, release = 2, fire = 29, spin = 30;

TEST_F(gatling_gun, spins_up_under_the_pressure_fraction_and_down_when_released)
{
    // 1.5 of 3 is half the tank, and half of 1000 is 500.
    EXPECT_FLOAT_EQ(gun->pressure_fraction(), 500);
    EXPECT_NEAR(gun->rpm_fire_calc(500), 499.999f, 1e-3f) << "the smaller of 500 - 0.001 and 800";
    EXPECT_TRUE(act(spin, press));
    // The action only changes the target state; the current state follows when update_fsm runs.
    // That is why every press or release below is followed by that call before the current state
    // is checked.
    EXPECT_EQ(gun->target_state(), turning_state);
    gun->update_fsm();
    ASSERT_EQ(gun->current_state(), turning_state) << "without a view model no spin-up state";
    gun->update_state(400);
    EXPECT_FLOAT_EQ(gun->barrel_speed, 400) << "1 a millisecond";
    // Another 400 ms at 1 a millisecond would give 800, so this step runs into the cap. The cap
    // itself has sunk a little below 500, since turning uses pressure, so the check asks for the
    // fraction afresh.
    gun->update_state(400);
    EXPECT_FLOAT_EQ(gun->barrel_speed, gun->pressure_fraction()) << "never above the pressure fraction";
    EXPECT_LT(gun->pressure, 1.5f) << "turning uses pressure_rotation_drop a second";
    EXPECT_FALSE(gun->allow_sprint());
    EXPECT_FALSE(gun->can_changed());
    EXPECT_TRUE(gun->can_pump()) << "pumping may begin while the barrels turn";
    EXPECT_EQ(gun->ammo_loaded(), 50u) << "the spin trigger alone never fires";

    EXPECT_TRUE(act(spin, release));
    gun->update_fsm();
    EXPECT_EQ(gun->current_state(), 0);
    // The speed stood at the pressure fraction, and 100 ms at 2 a millisecond takes 200 off it.
    // The check also needs the pressure to hold still while the gun is idle.
    gun->update_state(100);
    EXPECT_NEAR(gun->barrel_speed, gun->pressure_fraction() - 200, 1e-3f) << "2 a millisecond down";
    // A full second would take off 2000, far more than is left, so the speed has to stop at
    // exactly 0 and not go negative.
    gun->update_state(1000);
    EXPECT_EQ(gun->barrel_speed, 0.0f);
    EXPECT_TRUE(gun->allow_sprint() && gun->can_changed() && gun->allow_crouch() && gun->allow_jump());
    // Joined by "or" under EXPECT_FALSE, all four answers have to be no. The tiny speed shows that
    // the rule tests for above 0, with no tolerance.
    gun->barrel_speed = 0.0001f;
    EXPECT_FALSE(gun->allow_sprint() || gun->can_changed() || gun->allow_crouch() || gun->allow_jump())
        << "a speed above 0 still forbids them";
}

TEST_F(gatling_gun, with_a_view_model_it_accelerates_first_and_turns_once_spun_up)
{
    // The view model is what makes the difference: with it the same trigger leads to the
    // accelerating state first, where the gun without one goes straight to turning.
    ASSERT_NE(gun->create_hud_item(0), nullptr);
    EXPECT_TRUE(act(fire, press));
    gun->update_fsm();
    ASSERT_EQ(gun->current_state(), accelerating_state);
    gun->update_state(100);
    EXPECT_FLOAT_EQ(gun->barrel_speed, 100);
    EXPECT_EQ(gun->current_state(), accelerating_state) << "the update that leaves rest only starts turning";
    gun->update_state(300);
    EXPECT_EQ(gun->current_state(), accelerating_state) << "400 is short of 499.998";
    // The speed goes 100, then 400, and this step would make it 600. The cap near 500 holds it,
    // which is enough to pass the threshold and start turning.
    gun->update_state(200);
    EXPECT_EQ(gun->current_state(), turning_state);
    const chud_item_container& view = *gun;
    // The -1 handed in cannot be mistaken for a barrel speed, so a match means the parameter was
    // really answered.
    EXPECT_FLOAT_EQ(view.hud_anim_param(str_shared("gatling_rpm"), -1.0f), gun->barrel_speed);
    EXPECT_TRUE(gun->need_crosshair());
    // The test takes the view model away itself, before TearDown destroys the gun.
    gun->destroy_hud_item();
}

TEST_F(gatling_gun, fires_on_its_tags_while_the_fire_trigger_is_held)
{
    EXPECT_TRUE(act(fire, press));
    gun->update_fsm();
    ASSERT_EQ(gun->current_state(), turning_state);
    ASSERT_TRUE(gun->is_firing());
    uskeleton::time_tag other;
    other.name = str_shared("something_else");
    // With no view model there is no animation to send tags, so the test calls on_event by hand.
    gun->on_event(other, 0, 0);
    EXPECT_EQ(gun->current_state(), turning_state) << "only its own tag fires";
    uskeleton::time_tag tag;
    tag.name = r->event_fire;
    gun->on_event(tag, 0, 0);
    EXPECT_EQ(gun->current_state(), 5) << "the tag starts a shot";
    gun->stop_shooting();
    EXPECT_EQ(gun->current_state(), turning_state) << "back to turning while the trigger is held";
    // Releasing the trigger ends is_firing at once, but the state stays until the next update_fsm.
    EXPECT_TRUE(act(fire, release));
    EXPECT_FALSE(gun->is_firing());
    gun->update_fsm();
    EXPECT_EQ(gun->current_state(), 0);
}

TEST_F(gatling_gun, without_a_view_model_the_update_fires_and_spends_cartridges)
{
    // Another holds the record's one view model, as for an NPC's gun.
    auto* holder = static_cast<uobject*>(managers.object_instance(1));
    // With the view model taken by the other gun, this one has no animation tags to fire on, and
    // its shots have to come from update_state.
    ASSERT_NE(holder->dcast_chud_item_container()->create_hud_item(0), nullptr);
    ASSERT_FALSE(gun->has_view_model());
    EXPECT_TRUE(act(fire, press));
    gun->update_fsm();
    u32 frames = 0;
    // Five of the 50 cartridges have to go. The limit of 200 steps of 50 ms, ten seconds of game
    // time, keeps a gun that never fires from hanging the test; the counter rises only while more
    // than 45 are left.
    while (gun->ammo_loaded() > 45 && frames++ < 200) {
        gun->update_fsm();
        gun->update_state(50);
    }
    EXPECT_LE(gun->ammo_loaded(), 45u) << "shots from update_state";
    EXPECT_LT(frames, 200u);
    // The view model is given up before its holder is destroyed.
    holder->dcast_chud_item_container()->destroy_hud_item();
    factory_destroy(holder);
}

TEST_F(gatling_gun, an_empty_tank_returns_it_to_idle)
{
    gun->pressure = 0.01f;
    gun->do_hack_state(turning_state);
    // The target stays on turning, so the return to idle can only come from the tank running dry
    // and not from a released trigger. One second of turning uses more than the 0.01 left, and the
    // pressure stops at exactly 0.
    gun->target_state(turning_state);
    gun->update_state(1000);
    EXPECT_EQ(gun->pressure, 0.0f);
    EXPECT_EQ(gun->current_state(), 0) << "on_pressure_finish";
}

TEST_F(gatling_gun, the_holders_factors_follow_the_barrel_speed)
{
    // At full speed the whole of each factor is taken off: 1 - 0.4 is 0.6 for walking and 1 - 0.5
    // is 0.5 for the view. At rest nothing is taken off.
    gun->barrel_speed = max_rpm;
    EXPECT_NEAR(gun->speed_coef(), 0.6f, 1e-6f) << "speed_turn 0.4";
    EXPECT_NEAR(gun->sens_coef(), 0.5f, 1e-6f) << "spin_sens 0.5";
    gun->barrel_speed = 0;
    EXPECT_FLOAT_EQ(gun->speed_coef(), 1);
    // The barrels are at rest here, so the state alone decides: pumping is allowed while turning,
    // but not while accelerating or during a shot, state 5.
    for (const auto& [state, pumps] : {std::pair{turning_state, true}, std::pair{accelerating_state, false},
                                       std::pair{u8(5), false}}) {
        gun->do_hack_state(state);
        EXPECT_EQ(gun->can_pump(), pumps) << int(state);
    }
    EXPECT_TRUE(gun->is_triggered(trigger_bit, 0));
    EXPECT_FALSE(gun->is_triggered(1 << 4, 0));
    EXPECT_EQ(gun->weapon_anim_type(), 2u);
}

TEST_F(gatling_gun, the_shake_factor_moves_to_its_max_over_the_adjust_time)
{
    auto* view = static_cast<weapon_gatling_hud_item*>(manager::object_hud::check_hud_item(*r));
    ASSERT_NE(view, nullptr);
    // Holds a reference for the length of the test, so the view model is not dropped between the
    // calls below.
    gtl::intrusive_ptr<chud_item> kept(view);
    // Showing it starts the factor at 0.2, the point from which the steps below are worked out.
    view->on_show(0, 0.2f);
    // The way from 0.2 to 1.0 is 0.8 in 500 ms, so 250 ms adds 0.4 and gives 0.6.
    view->update_spin_track(0.5f, true, 250, 0.2f, 1.0f);
    EXPECT_NEAR(view->track_modifier, 0.6f, 1e-6f) << "half the way in half of 500 ms";
    view->update_spin_track(0.5f, true, 250, 0.2f, 1.0f);
    EXPECT_NEAR(view->track_modifier, 1.0f, 1e-6f);
    view->update_spin_track(0.5f, true, 250, 0.2f, 1.0f);
    EXPECT_NEAR(view->track_modifier, 1.0f, 1e-6f) << "held at the max";
    view->update_spin_track(0.5f, false, 500, 0.2f, 1.0f);
    EXPECT_NEAR(view->track_modifier, 0.2f, 1e-6f) << "back at the same rate";
    // With a speed of 0 the factor takes the modifier passed in, 0.3, at once; 10 ms at the usual
    // rate would not cover the distance.
    view->update_spin_track(0, false, 10, 0.3f, 1.0f);
    EXPECT_NEAR(view->track_modifier, 0.3f, 1e-6f) << "at rest: the modifier";
    // Dividing by this time would give infinity or NaN, so zero has to count as no delay: a single
    // step of 16 ms reaches the max.
    r->hud.track_barrel_spin_adjust_time = 0;
    view->update_spin_track(0.5f, true, 16, 0.2f, 1.0f);
    EXPECT_TRUE(std::isfinite(view->track_modifier)) << "an adjust time of 0 divides nothing";
    EXPECT_NEAR(view->track_modifier, 1.0f, 1e-6f) << "it moves at once";
}

// The view model's saved state ends with its shake: the factor and the
// running track's name come back as saved.
TEST_F(gatling_gun, the_view_model_saves_its_shake_factor_and_track)
{
    auto* view = static_cast<weapon_gatling_hud_item*>(manager::object_hud::check_hud_item(*r));
    ASSERT_NE(view, nullptr);
    gtl::intrusive_ptr<chud_item> kept(view);
    view->track_modifier = 0.7f;
    view->track = str_shared("spin_2");
    const vfx::bytes active = vfx::archive_bytes(0x10, [&](u_archive& out) { view->save_active(out); });
    // Showing it again clears the track and resets the factor, so the values checked after the
    // load must come from the archive and cannot be left over.
    view->on_show(0, 0.1f);
    ASSERT_EQ(view->track.size(), 0u);
    u_archive_ptr in = reader_of(active);
    view->load_active(*in, 30);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(in->unread(), 0) << "the shake is the last of it";
    EXPECT_FLOAT_EQ(view->track_modifier, 0.7f);
    EXPECT_EQ(view->track, str_shared("spin_2"));
}

TEST_F(gatling_gun, level_data_carries_its_three_flags)
{
    // Two flags are set and the third is left clear, so the load has to carry both kinds of
    // answer.
    gun->attachments = engine_flag | stabilizer_flag;
    const vfx::bytes level = vfx::archive_bytes(0x10, [&](u_archive& out) { gun->save_dynamic(out); });
    auto* other = static_cast<weapon_gatling*>(static_cast<uobject*>(managers.object_instance(1)));
    ASSERT_NE(other, nullptr);
    // The second gun starts out wrong on purpose: its barrels turn and it has just the flag that
    // was not saved. The load has to clear that flag as well as set the other two, and bring the
    // speed to 0.
    other->barrel_speed = 300;
    other->attachments = engine_2_flag;
    u_archive_ptr in = reader_of(level);
    other->load_dynamic(*in, 30);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(in->unread(), 0);
    // The mask keeps other attachment bits out of the comparison.
    EXPECT_EQ(other->attach_flags() & (engine_flag | engine_2_flag | stabilizer_flag), engine_flag | stabilizer_flag);
    EXPECT_EQ(other->barrel_speed, 0.0f) << "the barrels at rest";
    factory_destroy(other);
}

} // namespace gatling_test
