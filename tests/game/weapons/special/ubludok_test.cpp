// The overheating rifle through its registration, without a level: its
// record in file order (the sound table grown to 22, saved back byte for
// byte), the heat factor by table (bounds that leave no room included),
// heating, cooling and the steam sound, the refusals while jammed and the
// jam's end, the level data, and the view model's steam emitters.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/weapons/special/weapon_ubludok.h"
#include "game/weapons/weapons_kinds.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_managers.h"
#include "special_records.h"
#include "support/particle_effects.h"

namespace ubludok_test {

using manager = object_manager_hud<weapon_ubludok_kind, weapon_ubludok_hud_item_kind, 0>;
using record = manager::object_hud::static_params;
using namespace ubludok_data;
using special_records::reader_of;

// The heat bounds and speeds are not set here. They stay at the writer's defaults of 20, 100, 40
// and 10, and the arithmetic in the tests below depends on them.
vfx::firearm_fields ubludok_fields()
{
    vfx::firearm_fields fields;
    fields.mag_size = 30;
    fields.ubludok.anim_oblom = "oblom";
    fields.ubludok.snd_oblom_ai_type = 5;
    fields.ubludok.snd_steam_max_volume = 0.8f;
    fields.ubludok.steam_particles = "steam";
    fields.ubludok.oblom_camera_track = "oblom_track";
    fields.ubludok.reload_quick_camera_track = "quick_track";
    return fields;
}

// The default argument is built anew on each call, so no test can change the fields of another.
vfx::bytes written(u8 options, const vfx::firearm_fields& fields = ubludok_fields())
{
    return special_records::record_of("WEAPON_UBLUDOK", fields, options);
}

// Writes in the order load reads: the version, which load takes as an argument, then the weapon
// part, then the view model's part.
vfx::bytes saved(const record& r, u8 options)
{
    return vfx::archive_bytes(options, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", 30);
        static_cast<const weapon_ubludok::static_params&>(r).save(out);
        r.hud.save(out, r.hud_model);
    });
}

TEST(ubludok, its_record_reads_in_file_order_grows_the_sound_table_and_saves_back)
{
    for (u8 options : {u8(0), u8(1)}) {
        SCOPED_TRACE(testing::Message() << "layout " << int(options));
        record r;
        u_archive_ptr in = reader_of(written(options));
        r.load(*in, in->r_u16(0, "version"));
        ASSERT_FALSE(in->failed());
        // Nothing left unread, together with the unfailed archive, shows that load and the writer
        // agree on the length of the record.
        EXPECT_EQ(in->unread(), 0) << "every field read, \"anim_quick_reload\" in both places";
        EXPECT_FLOAT_EQ(r.min_heating, 20);
        EXPECT_FLOAT_EQ(r.max_heating, 100);
        EXPECT_FLOAT_EQ(r.heating_speed, 40);
        EXPECT_FLOAT_EQ(r.cooling_speed, 10);
        EXPECT_EQ(r.snd_oblom_ai_type, 5u);
        EXPECT_FLOAT_EQ(r.snd_steam_max_volume, 0.8f);
        EXPECT_EQ(r.steam_particles, str_shared("steam"));
        EXPECT_EQ(r.sounds.size(), sound_count);
        EXPECT_EQ(r.hud.oblom_camera_track, str_shared("oblom_track"));
        EXPECT_EQ(r.hud.reload_quick_camera_track, str_shared("quick_track"));
        EXPECT_EQ(saved(r, options), written(options)) << "saved back byte for byte";
    }
}

TEST(ubludok, a_record_cut_inside_the_heat_keys_fails_its_archive)
{
    const vfx::bytes whole = written(0);
    for (size_t cut : {size_t(40), size_t(120), size_t(300)}) {
        // The bytes are dropped from the end, so the version in front stays readable and the
        // failure must come from load running out of data.
        const vfx::bytes part(whole.begin(), whole.end() - std::ptrdiff_t(cut));
        record r;
        u_archive_ptr in = reader_of(part);
        r.load(*in, in->r_u16(0, "version"));
        EXPECT_TRUE(in->failed()) << cut;
    }
}

TEST(ubludok, the_heat_factor_never_divides_by_bounds_that_leave_no_room)
{
    // Between the bounds the factor is (t - min) / (max - min), so 80 gives 60 / 80 = 0.75. The
    // upper bound decides first: at equal bounds of 50 a temperature of 50 gives 1, and 30 with
    // min 40 and max 20 gives 1 as well. What is left below gives 0 without dividing, and so does
    // a NaN.
    const struct {
        const char* what;
        float t, min, max, h;
    } rows[] = {
        {"below min", 10, 20, 100, 0},
        {"at min", 20, 20, 100, 0},
        {"three quarters", 80, 20, 100, 0.75f},
        {"at max", 100, 20, 100, 1},
        {"above max", 150, 20, 100, 1},
        {"equal bounds, at them", 50, 50, 50, 1},
        {"equal bounds, below", 49, 50, 50, 0},
        {"a cut record (all zero)", 0, 0, 0, 1},
        {"max below min, above max", 30, 40, 20, 1},
        {"max below min, below max", 10, 40, 20, 0},
        {"no number", NAN, 20, 100, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const float h = heat_factor(row.t, row.min, row.max);
        EXPECT_TRUE(std::isfinite(h));
        EXPECT_FLOAT_EQ(h, row.h);
    }
}

// The rifle starts at rest with a full magazine, and the global sound manager is replaced by a
// double for the length of each test.
class ubludok_rifle : public ::testing::Test {
protected:
    void SetUp() override
    {
        r = managers.cache().load_static_data({CLSID_WEAPON_UBLUDOK, 1}, reader_of(written(0)));
        ASSERT_NE(r, nullptr);
        gun = static_cast<weapon_ubludok*>(static_cast<uobject*>(managers.object_instance(1)));
        ASSERT_NE(gun, nullptr);
        (void)gun->sounds.resize(sound_count);
        // Each entry gets a definition of its own, so a recorded play can be traced back to its
        // entry number by the pointer alone.
        for (u32 entry = 0; entry < sound_count; ++entry) {
            definitions[entry] = new usound::handle_def;
            r->sounds[entry].definition = definitions[entry].get();
        }
        // The global is shared by the whole test program, so the old manager is kept for TearDown
        // to put back.
        kept_sound = g_sound;
        g_sound = &sounds;
        gun->ammo_loaded(30);
        gun->do_hack_state(0);
        gun->input_state(0, false);
        gun->update_target_state();
    }
    void TearDown() override
    {
        // The double is a member of the fixture, so the global must stop pointing at it before the
        // fixture is gone.
        g_sound = kept_sound;
        // The feedbacks came from the double; they are dropped first, so the rifle is destroyed
        // with none left in its slots.
        for (usound::sound& slot : gun->sounds)
            slot.feedback.reset();
        factory_destroy(gun);
    }
    // Turns the recorded plays into entry numbers in the order they were played. The list is
    // emptied at the end, so each call reports only what was played since the one before.
    std::vector<u32> played()
    {
        std::vector<u32> entries;
        for (const usound::handle_def* definition : sounds.plays)
            for (u32 entry = 0; entry < sound_count; ++entry)
                if (definitions[entry].get() == definition)
                    entries.push_back(entry);
        sounds.plays.clear();
        return entries;
    }
    usound::sound& steam() { return gun->sounds[steam_sound]; }

    manager managers{CLSID_WEAPON_UBLUDOK};
    record* r = nullptr;
    weapon_ubludok* gun = nullptr;
    // Holds a reference to each definition, so the addresses that played compares stay valid
    // whatever the record does with its own.
    gtl::intrusive_ptr<usound::handle_def> definitions[sound_count];
    special_records::sound_double sounds;
    usound::manager* kept_sound = nullptr;
};

// A state in which is_firing is true; the test asserts that before it relies on the heating.
constexpr u8 fire_state = 5;

TEST_F(ubludok_rifle, two_seconds_of_fire_from_cold_reach_eighty_and_three_quarters_of_the_steam)
{
    gun->do_hack_state(fire_state);
    ASSERT_TRUE(gun->is_firing());
    // The argument is in milliseconds: 2 s x 40 = 80 degrees. The factor is then (80 - 20) / 80 =
    // 0.75 and the steam's volume 0.75 x 0.8 = 0.6.
    gun->temperature_processing(2000);
    EXPECT_FLOAT_EQ(gun->temperature, 80);
    EXPECT_FLOAT_EQ(gun->temperature_old, 80);
    EXPECT_FLOAT_EQ(gun->heat(), 0.75f);
    EXPECT_EQ(played(), std::vector<u32>{steam_sound});
    ASSERT_TRUE(steam().feedback);
    EXPECT_FLOAT_EQ(steam().feedback->volume(), 0.75f * 0.8f);
    // Another 80 would make 160, so the temperature is cut at 100 and the factor becomes 1. The
    // sound already playing only has its volume raised to 0.8.
    gun->temperature_processing(2000);
    EXPECT_FLOAT_EQ(gun->temperature, 100) << "held at max_heating";
    EXPECT_TRUE(played().empty()) << "the held steam is not restarted";
    EXPECT_FLOAT_EQ(steam().feedback->volume(), 0.8f);
    EXPECT_FALSE(gun->jammed()) << "only the level player's rifle jams";
}

TEST_F(ubludok_rifle, it_cools_to_zero_and_the_steam_stops_at_a_hundredth)
{
    gun->temperature = gun->temperature_old = 80;
    // One second at 10 a second leaves 70. That is a factor of 0.625 and a volume of 0.5, well
    // above the limit, so the steam must be playing.
    gun->temperature_processing(1000);
    EXPECT_FLOAT_EQ(gun->temperature, 70) << "cooling while not firing";
    ASSERT_TRUE(steam().feedback);
    // 0.8 x (20.5 - 20) / 80 = 0.005: stopped.
    gun->temperature = 30.5f;
    gun->temperature_processing(1000);
    EXPECT_FLOAT_EQ(gun->temperature, 20.5f);
    // Either a dropped feedback or a finished one counts as stopped.
    EXPECT_TRUE(!steam().feedback || steam().feedback->finished()) << "0.01 or less: stopped";
    // A minute would take off 600 degrees, far more than the 20.5 left, so the result shows the
    // clamp at 0.
    gun->temperature_processing(60000);
    EXPECT_EQ(gun->temperature, 0) << "the lower bound is 0, not min_heating";
}

TEST_F(ubludok_rifle, jammed_it_refuses_fire_reload_and_crosshair_and_cracks_on_the_trigger)
{
    // Set so that the crosshair is wanted before the jam; the refusals below can then only come
    // from the jam flag.
    gun->need_crosshair_flag = true;
    ASSERT_TRUE(gun->sp_can_fire());
    ASSERT_TRUE(gun->need_crosshair());
    gun->bp_flags_c |= jam_flag;
    EXPECT_FALSE(gun->sp_can_fire());
    EXPECT_FALSE(gun->need_crosshair());
    // Three of thirty rounds leave room in the magazine, so a full one cannot be the reason the
    // reload does nothing.
    gun->ammo_loaded(3);
    gun->reload();
    EXPECT_EQ(gun->current_state(), 0) << "the reload does nothing";
    (void)played();
    // Earlier plays were thrown away just above, so the crack has to come from this call.
    gun->on_cannot_fire();
    EXPECT_EQ(played(), std::vector<u32>{crack_sound});
}

TEST_F(ubludok_rifle, the_jam_plays_its_sound_and_its_end_leaves_the_rifle_idle_and_cold)
{
    // The second flag shares the word with the jam; it is there to show that the jam's end clears
    // its own bit and no other.
    gun->bp_flags_c |= jam_flag | weapon_5_45::golden_loot_flag;
    gun->temperature = gun->temperature_old = 100;
    // The state is entered directly, and its sound must be played once on entry.
    gun->do_state_switch(jam_state, 1);
    ASSERT_EQ(gun->current_state(), jam_state);
    EXPECT_EQ(played(), std::vector<u32>{oblom_sound});
    // The end is recognised by the name of the record's jam motion. It drops both temperatures
    // from 100 to 0 at once instead of letting the rifle cool.
    gun->on_animation_end(r->anim_oblom.name, -1);
    EXPECT_EQ(gun->current_state(), 0);
    EXPECT_FALSE(gun->jammed());
    EXPECT_EQ(gun->bp_flags_c, weapon_5_45::golden_loot_flag) << "the other flags kept";
    EXPECT_EQ(gun->temperature, 0);
    EXPECT_EQ(gun->temperature_old, 0);
}

TEST_F(ubludok_rifle, level_data_carry_both_temperatures_the_radiator_and_the_jam)
{
    // The two temperatures differ, so fields read in the wrong order would show.
    gun->temperature = 50;
    gun->temperature_old = 45;
    gun->attachments |= radiator_flag;
    gun->bp_flags_c |= jam_flag;
    const vfx::bytes level = vfx::archive_bytes(0x10, [&](u_archive& out) { gun->save_dynamic(out); });
    // A second rifle from the same record, so what it holds after loading came from the level
    // data. The fixture does not know it, and it is destroyed at the end of the test.
    auto* other = static_cast<weapon_ubludok*>(static_cast<uobject*>(managers.object_instance(1)));
    ASSERT_NE(other, nullptr);
    u_archive_ptr in = reader_of(level);
    other->load_dynamic(*in, 30);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(in->unread(), 0);
    EXPECT_FLOAT_EQ(other->temperature, 50);
    EXPECT_FLOAT_EQ(other->temperature_old, 45);
    EXPECT_NE(other->attach_flags() & radiator_flag, 0u);
    EXPECT_TRUE(other->jammed());
    EXPECT_EQ(other->sounds.size(), sound_count) << "the playing-sound table grown too";

    // A word without the jam clears it; a temperature that is no number
    // reads as 0.
    gun->bp_flags_c = 0;
    gun->temperature = NAN;
    // The other rifle has the radiator and the jam from the first load, so this second load must
    // clear bits and not only add them.
    gun->attachments &= ~radiator_flag;
    const vfx::bytes cold = vfx::archive_bytes(0x10, [&](u_archive& out) { gun->save_dynamic(out); });
    u_archive_ptr again = reader_of(cold);
    other->load_dynamic(*again, 30);
    EXPECT_FALSE(other->jammed());
    EXPECT_EQ(other->temperature, 0);
    EXPECT_EQ(other->attach_flags() & radiator_flag, 0u);
    // The first rifle's temperature_old was still 45 when it was saved again; after the unload it
    // must read 0.
    other->unload_dynamic();
    EXPECT_EQ(other->temperature_old, 0);
    factory_destroy(other);
}

TEST_F(ubludok_rifle, it_answers_the_ubludok_trigger_bit_only)
{
    // The first argument is a mask with one bit for each trigger kind, so each check passes a
    // single bit.
    EXPECT_TRUE(gun->is_triggered(1 << rifle_data::t_ubludok, 0));
    EXPECT_FALSE(gun->is_triggered(1 << rifle_data::t_ak74, 0));
    EXPECT_FALSE(gun->is_triggered(1 << rifle_data::t_ubludok_silencer, 0)) << "no default silencer";
}

// ---- the view model's steam ----

class steam_view : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Room for all the logs is reserved up front, so adding one for each emitter does not move
        // the earlier ones.
        server.logs.reserve(16);
        previous = g_render;
        // The emitters are made through the global render server, so the double must be in place
        // before on_steam_init.
        g_render = &server;
        view.on_steam_init(str_shared("steam"));
        ASSERT_EQ(server.made.size(), steam_emitters);
    }
    void TearDown() override { g_render = previous; }
    // A new engine frame for the emitters' move.
    void next_frame() { view.last_frame = engine.frame() + 1; }
    bool running(u32 slot) const { return view.steams[slot]->p_control()->playing(); }

    support::particle_server server;
    urender::server* previous = nullptr;
    // Declared after the server and so destroyed before it: the emitters go while the server that
    // made them still exists.
    weapon_ubludok_hud_item view{nullptr};
};

TEST_F(steam_view, the_level_follows_the_heat_in_tenths_starting_and_stopping_in_order)
{
    next_frame();
    // Ten times the heat, rounded down, is the level: 0.35 gives 3, 0.15 gives 1 and 0.05 gives 0.
    view.on_overheat(0.35f);
    EXPECT_EQ(view.level, 3u);
    EXPECT_EQ(view.started, 3u);
    for (u32 i = 0; i < steam_emitters; ++i)
        EXPECT_EQ(running(i), i < 3) << i;
    view.on_overheat(0.15f);
    EXPECT_EQ(view.level, 1u);
    EXPECT_TRUE(running(0));
    EXPECT_FALSE(running(1));
    EXPECT_FALSE(running(2));
    EXPECT_EQ(server.logs[1].keep, 1) << "stopped softly";
    next_frame();
    // The drop to level 1 stops emitters 1 and 2 softly, and a stopped effect may still run out.
    // That is why the started count is brought down here, in the update, and not by the drop
    // itself.
    view.update_steams();
    EXPECT_EQ(view.started, 1u) << "shrinks to the highest still running";
    view.on_overheat(1.0f);
    EXPECT_EQ(view.level, steam_emitters) << "ten at full heat";
    view.on_overheat(0.05f);
    EXPECT_EQ(view.level, 0u);
}

TEST_F(steam_view, a_rise_from_two_to_five_starts_two_three_and_four_once_each)
{
    view.on_overheat(0.25f);
    for (u32 i = 0; i < 2; ++i)
        EXPECT_EQ(server.logs[i].plays, 1);
    // Level 5 covers emitters 0 to 4. The first two already run and must keep a play count of 1,
    // while number 5 stays untouched.
    view.on_overheat(0.55f);
    for (u32 i = 0; i < 5; ++i)
        EXPECT_EQ(server.logs[i].plays, 1) << i;
    EXPECT_EQ(server.logs[5].plays, 0);
    view.on_overheat(0.55f);
    EXPECT_EQ(server.logs[4].plays, 1) << "the same level starts nothing";
}

TEST_F(steam_view, the_valve_moves_once_per_engine_frame)
{
    view.on_overheat(0.2f);
    next_frame();
    // Read after on_overheat, so a move made by that call is not counted. Both updates below fall
    // in the same engine frame, and only the first may move the valve.
    const u32 before = view.valve_updates;
    view.update_steams();
    view.update_steams();
    EXPECT_EQ(view.valve_updates, before + 1);
}

TEST_F(steam_view, the_emitters_join_the_render_state_while_it_has_room)
{
    view.on_overheat(0.5f);
    hud_renderstate state;
    // Fills all but two of the extra places, while a heat of 0.5 has five emitters running. The
    // count must stop at max_extra, not go past it.
    for (u32 i = 0; i < hud_renderstate::max_extra - 2; ++i)
        ASSERT_TRUE(state.add_extra(view.steams[0].get(), m43f_identity));
    view.cweapon_5_45_hud_item::active = false;
    view.hud_render(state);
    EXPECT_EQ(state.model_count, hud_renderstate::max_extra) << "two of five emitters drawn, the rest not";
}

TEST_F(steam_view, deinit_stops_every_emitter_at_once_and_resets_the_counters)
{
    view.on_overheat(0.3f);
    // Unlike a falling heat, which keeps what was already emitted (keep 1), this removes the
    // effects at once (keep 0) and needs no later update to bring the counters to 0.
    view.deinit();
    EXPECT_EQ(view.started, 0u);
    EXPECT_EQ(view.level, 0u);
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_FALSE(running(i));
        EXPECT_EQ(server.logs[i].keep, 0) << "removed at once";
    }
}

} // namespace ubludok_test
