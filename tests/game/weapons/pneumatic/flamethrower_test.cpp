// The flamethrower through its registration, without a level: its record
// (eight keys after the rotary gun's, the flame table by lower bound, the
// view model's burner and lights, saved back byte for byte), the hits per
// fire spot and their guards, the drive that needs fuel, shots asked for
// on every update while it turns, the burn hit type, the gauge through
// the reload tags at 150 times speed, and the pilot flame and flame light
// on the view model.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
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
#include "support/particle_effects.h"
#include "uRender/lights/light_proxy.h"

namespace flamethrower_test {

using manager = object_manager_hud<weapon_flamethrower_kind, weapon_flamethrower_hud_item_kind, 0>;
using record = manager::object_hud::static_params;
using namespace flamethrower_data;
using pneumatic_records::reader_of;

// Shared input for the cases below. The two burn_particles rows rise by speed, 200 then 600, and
// rpm_fire and the flame light's radius are both 900, so later cases can show the first does not
// cap the drive and the second is cut down. Changing a number here changes their expected values.
vfx::firearm_fields flame_fields()
{
    vfx::firearm_fields fields;
    fields.ammo_class = 0xA130;
    fields.mag_size = 100;
    fields.flame_sdata_key = 0x2D0;
    fields.gatling.rpm_fire = 900;
    fields.flamethrower.burner_particles = "loop_burner";
    fields.flamethrower.burn_particles = {{"loop_flame_slow", 200}, {"loop_flame_fast", 600}};
    fields.flamethrower.burner_light = {.radius = 3, .brightness = 2, .color = {1, 0.5f, 0.25f, 1}};
    fields.flamethrower.flame_light = {.radius = 900, .brightness = 1, .color = {1, 1, 1, 1}};
    return fields;
}

// The version, 30, must stay the one saved() writes, or the byte comparison of the round trip
// fails.
vfx::bytes written(u8 options, const vfx::firearm_fields& fields = flame_fields())
{
    return pneumatic_records::record_of("WEAPON_FLAMETHROWER", 30, options, fields);
}

// Rebuilds the whole record in the order it is read: the version first, since load() takes it as
// an argument and does not read it itself, then the weapon's part, picked by the cast to the base,
// then the view model's part.
vfx::bytes saved(const record& r, u8 options)
{
    return vfx::archive_bytes(options, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", 30);
        static_cast<const weapon_flamethrower::static_params&>(r).save(out);
        r.hud.save(out, r.hud_model);
    });
}

TEST(flamethrower, its_record_reads_after_the_rotary_guns_keys_and_saves_back)
{
    // Each option value gets its own fresh record and is compared with bytes written under the
    // same value, so a mismatch points to one form of the archive.
    for (u8 options : {u8(0), u8(1)}) {
        record r;
        u_archive_ptr in = reader_of(written(options));
        r.load(*in, in->r_u16(0, "version"));
        ASSERT_FALSE(in->failed());
        // Zero unread bytes shows that load() consumed every key. A key it left out at the end
        // would not have to set failed().
        EXPECT_EQ(in->unread(), 0);
        EXPECT_EQ(r.flame_sdata_key, 0x2D0u);
        // flame_fields() sets none of these three tag names, so they come from the record writer's
        // own defaults.
        EXPECT_EQ(r.event_down, str_shared("gauge_down"));
        EXPECT_EQ(r.event_full_up, str_shared("gauge_full_up"));
        EXPECT_EQ(r.event_blend_down, str_shared("gauge_blend_down"));
        EXPECT_EQ(r.burner_particles, str_shared("loop_burner"));
        EXPECT_EQ(r.sounds.size(), sound_count) << "the burner sound is entry 29";
        ASSERT_EQ(r.burn_particles_arr.size(), 2u);
        EXPECT_FLOAT_EQ(r.rpm_fire, 900) << "the rotary gun's part before";
        EXPECT_EQ(r.hud.bone_burner, 0xFFFF) << "no view model: no locator";
        EXPECT_FLOAT_EQ(r.hud.burner.radius, 3);
        // The record keeps the radius as written. It is brought down to 100 only in the view
        // model's light, which a later case checks, so saving still gives 900 back.
        EXPECT_FLOAT_EQ(r.hud.flame.radius, 900);
        EXPECT_FLOAT_EQ(r.hud.burner.color.y, 0.5f);
        EXPECT_EQ(saved(r, options), written(options));
    }
}

TEST(flamethrower, the_flame_is_the_first_record_not_below_the_drive_speed)
{
    record r;
    u_archive_ptr in = reader_of(written(0));
    r.load(*in, in->r_u16(0, "version"));
    // Each row's speed is an inclusive upper bound: 200 still finds the slow flame, 200.5 passes
    // on to the 600 row, and 601 lies above the last row and finds nothing.
    struct row {
        float speed;
        const char* flame;
    } rows[] = {{0, "loop_flame_slow"}, {200, "loop_flame_slow"}, {200.5f, "loop_flame_fast"},
                {600, "loop_flame_fast"}, {601, nullptr}};
    for (const row& each : rows) {
        const auto* found = r.burn_particles(each.speed);
        // EXPECT_EQ on two char pointers compares addresses, not text. This works because
        // str_shared keeps one shared buffer for equal strings. Two nulls also match, which is the
        // 601 row.
        EXPECT_EQ(found ? found->particles.c_str() : nullptr, each.flame ? str_shared(each.flame).c_str() : nullptr)
            << each.speed;
    }
}

// The count is whole seconds of life / interval x buck: 5500 ms counts as 5 s, so 5 / 0.1 x 1 =
// 50, and with a buck of 3, 5000 ms gives 150. At 999 ms the seconds are 0 and so is the count.
// Zero, negative or NaN intervals give 0, and so do results too large for a u32, such as 50 x
// INT_MAX.
TEST(flamethrower, hits_per_fire_spot_follow_the_lifetime_in_whole_seconds_and_never_divide_by_zero)
{
    // Every ordered comparison with NaN is false, so a guard that only asks whether the interval
    // is <= 0 would let it through. Its row keeps that case covered.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct row {
        s32 life;
        float interval;
        s32 buck;
        u32 n;
    } rows[] = {
        {5000, 0.1f, 1, 50},       {5500, 0.1f, 1, 50},      {5000, 0.1f, 3, 150}, {999, 0.1f, 1, 0},
        {5000, 0.1f, 0, 0},        {5000, 0, 1, 0},          {5000, -0.1f, 1, 0},  {5000, nan, 1, 0},
        {INT_MAX, 1e-30f, 1, 0},   {5000, 0.1f, INT_MAX, 0}, {-1, 0.1f, 1, 0},     {-5000, 0.1f, 1, 0},
        {5000, 3.4e38f, 1, 0},
    };
    for (const row& each : rows)
        EXPECT_EQ(hits_per_spot(each.life, each.interval, each.buck), each.n)
            << each.life << " ms, " << each.interval << " s, " << each.buck;
}

// The renderer's particle models and lights the view model asks for.
class flame_render final : public urender::server {
public:
    gtl::intrusive_ptr<urender::model> model_create_particles(const str_shared& name) override
    {
        return particles.model_create_particles(name);
    }
    gtl::intrusive_ptr<urender::light_proxy> create_light() override
    {
        // The list holds its own reference, so a light outlives the view model that asked for it
        // and stays valid until the renderer double goes.
        lights.push_back(new urender::light_proxy);
        return lights.back();
    }
    support::particle_server particles;
    std::vector<gtl::intrusive_ptr<urender::light_proxy>> lights;
};

// Builds one flamethrower from the record, with no level and no player. The cases then drive it by
// calling its actions, updates and event handlers directly, so nothing here waits on frames.
class flamethrower_gun : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = g_render;
        // The double goes in before the record is loaded or anything is created, so the particle
        // models and lights requested later come from it.
        g_render = &render;
        render.particles.logs.reserve(32);
        // The record is cached under id 1, and object_instance(1) below builds the gun from that
        // id, so the load has to come first.
        r = managers.cache().load_static_data({CLSID_WEAPON_FLAMETHROWER, 1}, reader_of(written(0)));
        ASSERT_NE(r, nullptr);
        gun = static_cast<weapon_flamethrower*>(static_cast<uobject*>(managers.object_instance(1)));
        ASSERT_NE(gun, nullptr);
        (void)gun->sounds.resize(sound_count);
        // Half of the 100-shot magazine, which puts the gauge in mid-range with room to move both
        // ways.
        gun->ammo_loaded(50);
        gun->pressure = 1.5f;
        // State and input are cleared before the target state is worked out, so each case starts
        // at rest with no key held.
        gun->do_hack_state(0);
        gun->input_state(0, false);
        gun->update_target_state();
    }
    void TearDown() override
    {
        // The gun is destroyed while the double is still the global renderer. Only then is the
        // earlier one put back, because the double dies with the fixture.
        factory_destroy(gun);
        g_render = previous;
    }
    bool act(u32 kind, u32 flags) { return gun->action(kind, flags, 0); }
    // Hands the gun a motion tag by name, as if an animation had just reached it, so no skeleton
    // or playing motion is needed.
    void tag(const str_shared& name)
    {
        uskeleton::time_tag t;
        t.name = name;
        gun->on_event(t, 0, 0);
    }

    // Declared before managers, so it is destroyed after them, and the cached records go while the
    // renderer double still exists.
    flame_render render;
    urender::server* previous = nullptr;
    manager managers{CLSID_WEAPON_FLAMETHROWER};
    // Owned by the cache inside managers and never freed here, unlike gun, which TearDown
    // destroys.
    record* r = nullptr;
    weapon_flamethrower* gun = nullptr;
};

constexpr u32 press = 1, release = 2, fire = 29;

TEST_F(flamethrower_gun, its_own_answers)
{
    EXPECT_NEAR(gun->rpm_fire_calc(500), 499.999f, 1e-3f) << "rpm_fire 900 does not cap it";
    // 950 lies above the record's rpm_fire of 900 and still comes back whole, to within a
    // thousandth.
    EXPECT_NEAR(gun->rpm_fire_calc(950), 949.999f, 1e-3f);
    EXPECT_TRUE(gun->is_triggered(trigger_bit, 0));
    EXPECT_FALSE(gun->is_triggered(gatling_data::trigger_bit, 0)) << "not the rotary gun's bit";
    EXPECT_TRUE(gun->can_burn() && gun->blank_fire());
    EXPECT_FALSE(gun->flame_parts_restricted() || gun->need_aim_toggle());
    gun->barrel_speed = gatling_data::max_rpm;
    EXPECT_FLOAT_EQ(gun->speed_coef(), 1) << "the drive does not slow the holder";
    gun->barrel_speed = 100;
    EXPECT_EQ(gun->flame_particles_hud(), str_shared("loop_flame_slow"));
    // 700 is past the last row of the table, 600, so the lookup finds nothing and the gun falls
    // back to the weapon's general flame.
    gun->barrel_speed = 700;
    EXPECT_EQ(gun->flame_particles_hud(), gun->particles_data().flame_particles_hud) << "above the table: the base's";
    weapon_params shot;
    gun->on_get_shot_params(shot);
    EXPECT_EQ(shot.hit_type, burn_hit) << "a burn, not the fire wound";
    EXPECT_EQ(gun->hell_number(), 0xFFFFFFFFu) << "no holder with the fire-spot item";
}

TEST_F(flamethrower_gun, without_a_view_model_it_fires_on_every_update_while_the_drive_turns)
{
    EXPECT_TRUE(act(fire, press));
    // With no view model a single update takes the pressed trigger all the way to turning. The
    // next one starts the shot.
    gun->update_fsm();
    ASSERT_EQ(gun->current_state(), gatling_data::turning_state);
    gun->update_fsm();
    EXPECT_EQ(gun->current_state(), 5) << "update_fsm starts the shot, no tag needed";
    tag(r->event_fire);
    EXPECT_EQ(gun->current_state(), 5) << "its tags fire nothing";
    gun->stop_shooting();
    EXPECT_EQ(gun->current_state(), 0) << "stop_shooting goes to rest";
    // stop_shooting() changed the state but the key still counts as held. The release is what ends
    // is_firing().
    EXPECT_TRUE(act(fire, release));
    EXPECT_FALSE(gun->is_firing());
}

TEST_F(flamethrower_gun, hits_are_counted_until_the_queue_ends)
{
    // The null object pointer shows that a hit is counted even when it struck no object.
    for (int i = 0; i < 3; ++i)
        gun->on_my_bullet_hit(gtl::weak_ptr<uobject>(), {0, 0, 0, 1});
    EXPECT_EQ(gun->hit_counter, 3u);
    gun->track_queue(0);
    EXPECT_EQ(gun->hit_counter, 3u) << "a queue being tracked keeps the count";
    gun->track_queue(0xFFFF);
    EXPECT_EQ(gun->hit_counter, 0u) << "reset_queue when the tracking ends";
}

// gauge_progress is in seconds of fuel used: 0 is a full tank and 10 an empty one. The three tags
// run it to empty, back to full, then to the level actually loaded.
TEST_F(flamethrower_gun, the_gauge_runs_through_the_reload_tags_at_150_times_speed)
{
    // 100 shots of 0.1 s: a full tank of 10 s.
    const float interval = gun->rpm();
    const float full = 100 * interval;
    EXPECT_FLOAT_EQ(gun->mag_anim_time(), full);
    // (100 - 50) x 0.1 s = 5 s used.
    EXPECT_FLOAT_EQ(gun->calc_progress(), 50 * interval) << "50 of 100 loaded";
    gun->update_on_show_anim(50);
    EXPECT_FLOAT_EQ(gun->gauge_progress, 50 * interval) << "shown: the real level";

    tag(r->event_down);
    ASSERT_EQ(gun->current_state(), gauge_down_state);
    EXPECT_TRUE(gun->is_reloading());
    // From 5 to 10 at 150 times speed takes 5 x 1000 / 150 = 33.3 ms, rounded up to 34. Half of
    // that, 17 ms, reaches 7.55, and a further 34 ms would reach 12.65 but stops at 10.
    const u32 to_empty_ms = u32(std::ceil((full - gun->gauge_progress) * 1000 / gauge_speed));
    gun->update_state(to_empty_ms / 2);
    EXPECT_LT(gun->gauge_progress, full);
    gun->update_state(to_empty_ms);
    EXPECT_FLOAT_EQ(gun->gauge_progress, full) << "never past empty";

    tag(r->event_full_up);
    ASSERT_EQ(gun->current_state(), gauge_full_up_state);
    // 10 x 1000 / 150 is 66.7, which the cast cuts to 66 ms, just short of full. The extra
    // millisecond carries the gauge past 0 and so tests the stop there.
    gun->update_state(u32(full * 1000 / gauge_speed) + 1);
    EXPECT_FLOAT_EQ(gun->gauge_progress, 0) << "back to full, never below";

    gun->ammo_loaded(80);
    tag(r->event_blend_down);
    ASSERT_EQ(gun->current_state(), gauge_blend_down_state);
    EXPECT_TRUE(gun->is_reloading());
    // One second at this speed is worth 150 s of gauge, far more than the 2 s between full and the
    // level for 80 shots, so the result shows it stops at its goal.
    gun->update_state(1000);
    EXPECT_NEAR(gun->gauge_progress, 20 * interval, 1e-5f) << "settles at the real level";
    gun->on_animation_end(str_shared("reload"), 0);
    EXPECT_EQ(gun->current_state(), 0) << "the end of state 76's motion finishes the reload";
    EXPECT_FALSE(gun->is_reloading());
}

TEST_F(flamethrower_gun, the_gauge_holds_while_firing_with_more_than_min_ammo_show_loaded)
{
    const u32 shown_below = gun->weapon_data().min_ammo_show;
    // The count is later set to exactly this threshold, and it must leave fuel for can_fire() to
    // hold.
    ASSERT_GT(shown_below, 1u);
    gun->gauge_progress = 1;
    EXPECT_TRUE(act(fire, press));
    gun->update_fsm();
    ASSERT_TRUE(gun->is_firing() && gun->can_fire());
    gun->update_state(100);
    EXPECT_FLOAT_EQ(gun->gauge_progress, 1) << "50 loaded is above min_ammo_show";
    gun->ammo_loaded(shown_below);
    // Puts the gun back in the turning state, so that only the ammo differs between the two
    // updates.
    gun->do_hack_state(gatling_data::turning_state);
    ASSERT_TRUE(gun->is_firing() && gun->can_fire());
    gun->update_state(100);
    // 100 ms adds 0.1 to 1: the 150 times speed belongs to the reload states and not to firing.
    // The threshold itself counts as low.
    EXPECT_FLOAT_EQ(gun->gauge_progress, 1.1f) << "at min_ammo_show it moves in real time";
}

TEST_F(flamethrower_gun, without_fuel_the_drive_does_not_spin_up)
{
    // A fuelled gun without a view model goes straight to turning in one update, so the check on
    // accelerating_state would prove little without this.
    ASSERT_NE(gun->create_hud_item(0), nullptr);
    gun->ammo_loaded(0);
    EXPECT_TRUE(act(fire, press));
    gun->update_fsm();
    EXPECT_NE(gun->current_state(), gatling_data::accelerating_state) << "the empty click instead";
    gun->destroy_hud_item();
}

TEST_F(flamethrower_gun, the_pilot_flame_lights_with_the_drive_and_the_flame_light_with_each_shot)
{
    // Shown: on_hud_item_init runs.
    auto* view = static_cast<weapon_flamethrower_hud_item*>(gun->create_hud_item(1));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->burner_light && view->flame_light) << "both lights made as the record loaded";
    EXPECT_EQ(view->burner_light->data.type(), u32(urender::light_omni_normal));
    EXPECT_FLOAT_EQ(view->burner_light->data.range, 3);
    EXPECT_FLOAT_EQ(view->flame_light->data.range, 100) << "a range above 600 is kept within 100";
    // The record's red of 1 times its brightness of 2.
    EXPECT_FLOAT_EQ(view->burner_light->data.color.x, 2) << "colour x brightness";
    EXPECT_EQ(view->burner_light->data.flags & urender::light_flags::gather_flag, 0u);
    ASSERT_NE(view->burner_model, nullptr) << "on_hud_item_init made the burner";
    EXPECT_FALSE(weapon_flamethrower_hud_item::light_on(view->burner_light));

    // The drive's start, shot and finish handlers are called directly, so each light can be
    // checked without running the state machine.
    gun->on_start_turning();
    EXPECT_TRUE(weapon_flamethrower_hud_item::light_on(view->burner_light));
    EXPECT_FALSE(weapon_flamethrower_hud_item::light_on(view->flame_light));
    EXPECT_TRUE(view->burner_model->p_control()->playing());
    gun->on_shot(1, 0);
    EXPECT_TRUE(weapon_flamethrower_hud_item::light_on(view->flame_light)) << "each shot lights the flame";
    EXPECT_TRUE(act(fire, release));
    EXPECT_FALSE(weapon_flamethrower_hud_item::light_on(view->flame_light)) << "the release stops burning";
    EXPECT_TRUE(weapon_flamethrower_hud_item::light_on(view->burner_light)) << "the pilot flame burns on";

    hud_renderstate state;
    view->hud_render(state);
    // Only the difference between the two draws matters, so other models the view may add do not
    // affect the check.
    const u32 with_burner = state.model_count;
    EXPECT_GE(with_burner, 1u) << "the burner is drawn while it plays";
    gun->on_finish_turning();
    EXPECT_FALSE(weapon_flamethrower_hud_item::light_on(view->burner_light));
    EXPECT_FALSE(view->burner_model->p_control()->playing());
    hud_renderstate after;
    view->hud_render(after);
    EXPECT_EQ(after.model_count, with_burner - 1);
    gun->destroy_hud_item();
}

TEST_F(flamethrower_gun, a_new_flame_leaves_the_old_one_to_burn_out_and_keeps_only_one)
{
    auto* view = static_cast<weapon_flamethrower_hud_item*>(gun->create_hud_item(0));
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->on_start_flame_particles(str_shared("loop_flame_slow")));
    ASSERT_NE(view->flame_model, nullptr);
    EXPECT_FALSE(view->on_start_flame_particles(str_shared("loop_flame_slow"))) << "the same flame plays on";
    // This extra reference keeps the old model alive, so the comparisons that follow are with a
    // live object.
    const gtl::intrusive_ptr<urender::model> slow = view->flame_model;
    // Changing flames takes two calls. This one moves the playing model to fading_model, leaves
    // flame_model empty and returns true to ask for another call. The next call, with the same
    // name, creates the new flame and returns false.
    EXPECT_TRUE(view->on_start_flame_particles(str_shared("loop_flame_fast"))) << "asks for the new one";
    EXPECT_EQ(view->fading_model, slow);
    EXPECT_EQ(view->flame_model, nullptr);
    EXPECT_FALSE(view->on_start_flame_particles(str_shared("loop_flame_fast")));
    EXPECT_EQ(view->flame_model->name(), str_shared("loop_flame_fast"));
    // The test effect stops at once; a real one burns out over frames.
    view->on_update_flame_particles(16);
    EXPECT_EQ(view->fading_model, nullptr) << "a finished fading flame is dropped";
    EXPECT_FALSE(view->on_start_flame_particles(str_shared("")));
    gun->destroy_hud_item();
}

} // namespace flamethrower_test
