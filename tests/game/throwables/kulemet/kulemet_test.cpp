// The mounted gun: its record in versions 26 and 27, its level data (the
// belt's limits) and saved state, the fire cycle with its signals, heat,
// overheat and cooling, the pellets of a shot, the player's aim and the
// NPC turn, the NPC gunner's bursts, lead and death, the script lock and
// the cannot-fire watch.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "ai/ai_brain_unit.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/math/urandom.h"
#include "core/strings/u_identifier.h"
#include "formats/content_writers.h"
#include "game/npc/human/net_human.h"
#include "game/throwables/bullets/bullet_server.h"
#include "game/throwables/kulemet.h"
#include "game_data/throwable_writer.h"
#include "level/entity_list_writer.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/station_signals.h"
#include "support/plain_game.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/level/igame_level.h"

namespace kulemet_cases {

using strings = std::vector<std::string>;
using gun_object = uobject_t<kulemet, 0, 25>;

// Takes a raw pointer and a length, so the bytes must outlive the reading; every caller here holds
// them in a named vector or parameter until the archive is done.
u_archive_ptr archive_of(const vfx::bytes& data)
{
    return create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
}

// Reads the version first because load() needs it to choose the layout. The checks are non-fatal:
// if the archive does not open, the caller gets a default record and its own comparisons fail
// next.
kulemet::static_params record_of(const vfx::bytes& data)
{
    kulemet::static_params record;
    u_archive_ptr in = archive_of(data);
    EXPECT_TRUE(in);
    if (in) {
        const u16 version = in->r_u16(0, "version");
        record.load(*in, version);
        EXPECT_FALSE(in->failed());
    }
    return record;
}

using signal_log = support::station_signal_log;

class test_player : public cplayer {
public:
    test_player() { health = 100; }
};

// A target whose speed is a plain field. Setting velocity does not move it, so a test can give the
// gun something to lead while the position stays put.
class moving_target : public centity {
public:
    moving_target() { health = 100; }
    _vec3<float> lin_vel() const override { return velocity; }
    // Eyes and position are one point, so a target at the gun's height asks for no pitch.
    _vector eye_position() const override { return xform.c; }
    _vec3<float> velocity = {0, 0, 0};
};

class gunner_body : public net_human {
public:
    // Starts alive; the test of a dead gunner sets the health to 0.
    gunner_body() { health = 100; }
};

class kulemet_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The timer queue belongs to the engine, not to the fixture, so entries from an earlier
        // test would otherwise run inside this one.
        engine.timing().queue().clear();
        clock.advance(10);
        // The globals point at members of this fixture, so TearDown must null them before those
        // members are destroyed.
        g_level = &level;
        g_game = &game;
        level.bullets = &server;
        record.cartridge.buck_shot = 1;
        record.heat_inertion = 4;
        record.heat_level_cooled = 0.3f;
        // The value works as the seconds between two shots: at 0.1 a shot falls due every second
        // 50 ms frame, and the test that sets 0.5 would otherwise wait ten frames.
        record.shooting.weapon.rpm = 0.1f;
        record.shooting.weapon.dispersion_max = 1;
        // The gun keeps a pointer to the fixture's record, so a test can change the pellets or the
        // firing interval after SetUp and the next shot follows it.
        gun->params = &record;
        gun->on_load_static_data();
        gun->vs_control = &signals;
        gun->ammo = gun->ammo_to_reload = 100;
        // Four shots bring the heat from 0 to exactly 1 (4 * 0.25). With no fade between them the
        // count does not depend on the frame times.
        gun->heat_boost = 0.25f;
        gun->heat_fade = 0;
        gun->yaw_max = 60;
        // Degrees. The step expected of rotate_to is min(1, dt * 90) * 90, so a 0.05 s frame is
        // already enough for the full 90.
        gun->inertion_kulemet = 90;
        gun->inertion_current = 90;
        // The maximum is excluded, so bursts here are 3, 4 or 5 shots long.
        gun->npc_burst_min = 3;
        gun->npc_burst_max = 6;
        // Seconds: a pause lasts at most 20 frames of 50 ms, which the 40-frame waits below cover.
        gun->npc_pause_min = 0.5f;
        gun->npc_pause_max = 1;
    }
    void TearDown() override
    {
        gun->vs_control = nullptr;
        engine.timing().queue().clear();
        // The server is declared after the level and so is destroyed before it; the level must not
        // keep the pointer.
        level.bullets = nullptr;
        level.player_object = nullptr;
        g_level = nullptr;
        g_game = nullptr;
    }
    // One update of `ms`, and what the timer queue has due.
    void step(u32 ms = 50)
    {
        // Time moves first, so a timer that falls due within this frame runs before the gun's own
        // update.
        clock.advance(ms);
        engine.timing().queue().execute(engine.timing().engine_time());
        gun->update_state(ms);
    }
    // The player mans the gun through its mode block.
    void man_gun()
    {
        // The level has to know the player before the gun switches mode, since the call itself is
        // given no player.
        level.player_object = player.get();
        gun->vs_station_mode(&signals, true);
        // Drops whatever the mode change signalled, so that tests compare only what follows.
        signals.take();
    }
    // Puts a living NPC with a brain of its own on the gun. Tests reach the enemy, the action and
    // the idle task through that brain, so it is made before npc_plus.
    gtl::intrusive_ptr<gunner_body> seat_gunner()
    {
        gtl::intrusive_ptr<gunner_body> body = new uobject_t<gunner_body, 0, 25>;
        body->brain(std::make_unique<ai_brain_unit>());
        // A station's crew hangs on the station.
        body->parent = gtl::weak_ptr<uobject>(static_cast<uobject*>(gun.get()));
        EXPECT_TRUE(gun->npc_plus(body.get()));
        return body;
    }

    // Members are destroyed from the last to the first: the player and the gun go before the
    // signal log, the record, the server and the level that they point to.
    level_test::manual_clock clock;
    support::frame_level level;
    support::plain_game game;
    bullet_server server;
    kulemet::static_params record;
    signal_log signals;
    gtl::intrusive_ptr<gun_object> gun = new gun_object;
    gtl::intrusive_ptr<uobject_t<test_player, 0, 25>> player = new uobject_t<test_player, 0, 25>;
};

// ---- the record -------------------------------------------------------------------------------

TEST(kulemet_record, the_ammunition_class_is_a_name_up_to_version_26_and_the_identifier_after)
{
    // Both archive forms, with and without tags, must give the same record.
    for (const bool tagged : {false, true}) {
        vfx::kulemet_record old_form = {.version = 26};
        old_form.cartridge.buck_shot = 4;
        const kulemet::static_params named = record_of(vfx::kulemet_static_data(old_form, tagged));
        // The file holds only the name; the loader must arrive at the same identifier that
        // u_identifier makes of it.
        EXPECT_EQ(named.ammo_class, u_identifier(str_shared("ammo_762x54")).value());
        EXPECT_EQ(named.cartridge.ammo_class, named.ammo_class) << "the cartridge takes the record's class";
        EXPECT_EQ(named.cartridge.buck_shot, 4);
        EXPECT_FLOAT_EQ(named.heat_level_cooled, 0.3f);
        EXPECT_STREQ(named.type_kulemet.c_str(), "kulemet");
        EXPECT_STREQ(named.type_idle.c_str(), "idle");
        EXPECT_FLOAT_EQ(named.aim_accrue, 0.25f);

        // From version 27 the stream holds the identifier itself, so no name is looked at.
        const kulemet::static_params current = record_of(vfx::kulemet_static_data({.version = 27}, tagged));
        EXPECT_EQ(current.ammo_class, 0x4B554C45u);
        EXPECT_FLOAT_EQ(current.aim_falloff, 0.2f);
    }
    vfx::kulemet_record nameless = {.version = 26};
    // Has to be cleared by hand, because the writer's default record carries the name
    // "ammo_762x54".
    nameless.ammo_class_name.clear();
    EXPECT_EQ(record_of(vfx::kulemet_static_data(nameless, false)).ammo_class, 0xFFFFFFFFu) << "an empty name";
}

TEST(kulemet_record, saves_the_class_as_its_identifier_and_loads_back)
{
    vfx::kulemet_record old_form = {.version = 26};
    old_form.cartridge.buck_shot = 3;
    const kulemet::static_params first = record_of(vfx::kulemet_static_data(old_form, false));
    const vfx::bytes again = vfx::archive_bytes(0, [&](u_archive& out) {
        // save() writes no version, and record_of expects one in front. It must be 27: the class
        // goes out as an identifier, which a version 26 load would try to read as a name.
        out.w_u16(0, "version", "u16", 27);
        first.save(out);
    });
    const kulemet::static_params second = record_of(again);
    EXPECT_EQ(second.ammo_class, first.ammo_class);
    EXPECT_EQ(second.cartridge.buck_shot, 3);
    EXPECT_FLOAT_EQ(second.heat_inertion, first.heat_inertion);
    EXPECT_STREQ(second.type_idle.c_str(), "idle");
}

// ---- level data and saved state ---------------------------------------------------------------

class kulemet_data : public kulemet_fixture {
protected:
    // Writes a level entity and loads it into the fixture's gun. An ASSERT in here leaves only
    // this helper, so the calling test still runs its own checks.
    void load_level(const vfx::kulemet_level_record& level_part)
    {
        const vfx::bytes data = vfx::archive_bytes(vfx::entity_list_options, [&](u_archive& out) {
            const vfx::entity_spawn_fields entity;
            // The parts go from the base class to the gun, the order in which load_dynamic reads
            // them; a part left out or moved would shift all the fields after it.
            vfx::write_entity_head(out, entity);
            vfx::write_object_spawn(out, {.name = "gun"});
            vfx::write_effect_spawn(out, {});
            vfx::write_entity_spawn(out, entity);
            vfx::write_kulemet_level_part(out, level_part);
        });
        u_archive_ptr in = archive_of(data);
        ASSERT_TRUE(in);
        gun->load_dynamic(*in, vfx::entity_list_version);
        EXPECT_FALSE(in->failed());
    }
};

TEST_F(kulemet_data, the_level_data_sets_the_gun_up_cold_and_idle)
{
    vfx::kulemet_level_record part;
    // These values differ from the ones SetUp gave the gun, so a field the loader skipped would
    // show.
    part.ammo_num = 40;
    part.heat_boost = 0.3f;
    part.npc_fire_burst_min = 2;
    part.cannot_fire_time = 1500;
    load_level(part);
    EXPECT_EQ(gun->ammo, 40u);
    EXPECT_EQ(gun->ammo_to_reload, 40u) << "\"ammo_num\" is both";
    EXPECT_FLOAT_EQ(gun->heat_boost, 0.3f);
    EXPECT_EQ(gun->npc_burst_min, 2u);
    EXPECT_EQ(gun->cannot_fire_time, 1500u);
    EXPECT_FLOAT_EQ(gun->yaw_max, 60);
    EXPECT_STREQ(gun->locator_forward.c_str(), "forward");
    EXPECT_TRUE(gun->first_update);
    EXPECT_TRUE(gun->not_firing);
    EXPECT_FLOAT_EQ(gun->inertion_current, 90) << "starts at \"inertion_kulemet\"";
    EXPECT_EQ(gun->channel_yaw, station::no_channel) << "no model: no sequences to turn by";
    EXPECT_EQ(gun->channel_pitch, station::no_channel);
    // The list gets its full size even though no bone is found; each place then holds no_id, and
    // code that walks the list must expect that.
    EXPECT_EQ(gun->patron_bones.size(), 10u);
    EXPECT_EQ(gun->patron_bones[0], kulemet::no_id) << "no model: no bones";
    EXPECT_EQ(gun->firepoint, kulemet::no_id);
}

TEST_F(kulemet_data, an_empty_gun_reloads_nothing)
{
    load_level({.ammo_num = 0});
    // Reloading fills the belt from ammo_to_reload, which is 0 here, so the gun stays empty and
    // the trigger only clicks.
    gun->reload();
    EXPECT_EQ(gun->ammo, 0u);
    gun->fire_start();
    EXPECT_EQ(signals.take(), strings{"empty_click"});
}

TEST_F(kulemet_data, the_belt_is_cut_at_its_limit_and_an_overlong_prefix_is_refused)
{
    struct belt_case {
        u32 visible;
        std::string prefix;
        u32 bones;
        const char* line;
    };
    // A huge count is cut to max_visible_ammo. A 300-character prefix leaves no bones at all. With
    // a count of 0 the prefix is never needed, so the third case must stay silent.
    const belt_case cases[] = {
        {4000000000u, "patron_", kulemet::max_visible_ammo, "!G gun: \"ammo_visible\" 4000000000 is more than"},
        {10, std::string(300, 'p'), 0, "!G gun: \"bone_patron_prefix\" is too long"},
        {0, std::string(300, 'p'), 0, nullptr},
    };
    for (const belt_case& each : cases) {
        // A fresh capture for each case, so that a line logged by one is not counted in the next.
        support::log_capture log;
        load_level({.ammo_visible = each.visible, .bone_patron_prefix = each.prefix});
        EXPECT_EQ(gun->patron_bones.size(), each.bones) << each.visible;
        if (each.line)
            EXPECT_EQ(log.count(each.line), 1) << each.line;
        else
            EXPECT_FALSE(log.has("!G gun"));
    }
}

TEST_F(kulemet_data, the_saved_state_keeps_heat_angles_ammo_and_the_npc_state)
{
    moving_target* aimed = new uobject_t<moving_target, 0, 25>;
    gtl::intrusive_ptr<moving_target> keep = aimed;
    // Neighbouring fields get different values (0.75 and 0.5, 12 and -4, 17 and 30), so two fields
    // read in the wrong order cannot pass.
    gun->heat = 0.75f;
    gun->heat_smooth = 0.5f;
    gun->overheated = true;
    gun->yaw = 12;
    gun->pitch = -4;
    gun->ammo = 17;
    gun->ammo_to_reload = 30;
    gun->npc_state = kulemet::npc_control | kulemet::npc_pausing;
    gun->burst_left = 2;
    gun->pause_left = 0.4f;
    gun->target_center_offset = {0, 1.5f, 0};
    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { gun->save_active(out); });

    gtl::intrusive_ptr<gun_object> again = new gun_object;
    // The new gun did not go through SetUp, so it needs its record before the state is loaded.
    again->params = &record;
    u_archive_ptr in = archive_of(saved);
    ASSERT_TRUE(in);
    again->load_active(*in, 30);
    EXPECT_FALSE(in->failed()) << "both copies of \"_ammo_to_reload\" read";
    EXPECT_FLOAT_EQ(again->heat, 0.75f);
    EXPECT_FLOAT_EQ(again->heat_smooth, 0.5f);
    EXPECT_TRUE(again->overheated);
    // Never set above: a loaded gun starts out not firing, whatever it was doing when saved.
    EXPECT_TRUE(again->not_firing);
    EXPECT_FLOAT_EQ(again->yaw, 12);
    EXPECT_FLOAT_EQ(again->pitch, -4);
    EXPECT_EQ(again->ammo, 17u);
    EXPECT_EQ(again->ammo_to_reload, 30u);
    EXPECT_EQ(again->npc_state, kulemet::npc_control | kulemet::npc_pausing);
    EXPECT_EQ(again->burst_left, 2u);
    EXPECT_FLOAT_EQ(again->pause_left, 0.4f);
    EXPECT_FLOAT_EQ(again->target_center_offset.y, 1.5f);
    EXPECT_EQ(again->target.get(), nullptr) << "an unknown \"_target\" id finds nothing";
}

// The state holds the reload count twice. A loader that read it once would take the second 9 for
// the next field and shift the rest, so 7, 9, 1 and 3 are all different.
TEST_F(kulemet_data, a_state_that_reads_the_reload_once_is_out_of_step)
{
    const vfx::bytes written = vfx::archive_bytes(0, [&](u_archive& out) {
        // The qualified call writes the entity's part alone; the gun's part then comes from the
        // test's own writer, which checks the loader against something other than the gun's save.
        gun->centity::save_active(out);
        vfx::write_kulemet_state_part(out, {.ammo_num = 7, .ammo_to_reload = 9, .state_npc = 1, .npc_fire_burst = 3});
    });
    u_archive_ptr in = archive_of(written);
    ASSERT_TRUE(in);
    gun->load_active(*in, 30);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(gun->ammo, 7u);
    EXPECT_EQ(gun->ammo_to_reload, 9u);
    EXPECT_EQ(gun->npc_state, 1u);
    EXPECT_EQ(gun->burst_left, 3u);
}

// ---- the fire cycle ---------------------------------------------------------------------------

TEST_F(kulemet_fixture, the_fourth_shot_overheats_and_a_fifth_start_clicks_until_cooled)
{
    // A player gunner matters here: his shots are taken off the belt, 100 - 4 = 96, while an NPC's
    // are not.
    man_gun();
    EXPECT_TRUE(gun->player_gunner);
    gun->fire_start();
    EXPECT_EQ(signals.take(), strings{"fire_start"});
    strings heard;
    // The bound of 20 frames, one second, makes a gun that never overheats fail the test instead
    // of hanging it.
    for (int frame = 0; frame < 20 && !gun->overheated; ++frame) {
        step();
        // Drained every frame and appended, so the list keeps the order across frames: the fourth
        // shot is signalled first, then the end of fire, then the overheat.
        for (const std::string& each : signals.take())
            heard.push_back(each);
    }
    EXPECT_TRUE(gun->overheated);
    EXPECT_FLOAT_EQ(gun->heat, 1);
    EXPECT_EQ(gun->ammo, 96u) << "the player's shots use ammunition";
    const strings expected = {"on_shot", "on_shot", "on_shot", "on_shot", "fire_end", "overheat"};
    EXPECT_EQ(heard, expected);
    gun->fire_start();
    EXPECT_EQ(signals.take(), strings{"empty_click"});
    // Cooling is switched on only now, after the click has shown that an overheated gun refuses to
    // start.
    gun->heat_fade = 1;
    for (int frame = 0; frame < 100 && gun->overheated; ++frame)
        step(100);
    EXPECT_FALSE(gun->overheated);
    // The log was not drained during the cooling, so this also shows that nothing else was
    // signalled on the way.
    EXPECT_EQ(signals.take(), strings{"cooled_down"});
    gun->fire_start();
    EXPECT_EQ(signals.take(), strings{"fire_start"});
}

TEST_F(kulemet_fixture, the_last_cartridge_ends_the_cycle_with_no_ammo)
{
    man_gun();
    gun->ammo = 1;
    // Without heat only the empty belt can end the cycle.
    gun->heat_boost = 0;
    gun->fire_start();
    step();
    const strings expected = {"fire_start", "on_shot", "fire_end", "no_ammo"};
    EXPECT_EQ(signals.take(), expected);
    EXPECT_FALSE(gun->is_working());
    // A second update must not repeat "no_ammo"; the end of the cycle is signalled once.
    step();
    EXPECT_TRUE(signals.take().empty());
}

TEST_F(kulemet_fixture, a_shot_fires_the_cartridges_pellets_and_none_without_any)
{
    for (const s32 pellets : {1, 7, 0}) {
        record.cartridge.buck_shot = pellets;
        // Bullets pile up in the server from shot to shot, so each pass counts the difference.
        const u32 before = server.pending_count();
        const float heat = gun->heat;
        // The return value counts shots, not pellets: it is 1 even with 0 pellets, and 0 only once
        // the belt is empty. The heat goes 0.25, 0.5, 0.75.
        EXPECT_EQ(gun->vs_one_shot(0, 0), 1);
        EXPECT_EQ(server.pending_count() - before, u32(pellets));
        EXPECT_FLOAT_EQ(gun->heat, std::min(1.0f, heat + 0.25f)) << "heat rises all the same";
    }
    gun->ammo = 0;
    EXPECT_EQ(gun->vs_one_shot(0, 0), 0);
    EXPECT_TRUE(signals.take().empty()) << "a script's shots signal nothing";
}

TEST_F(kulemet_fixture, a_second_start_within_the_interval_fires_on_the_next_update)
{
    man_gun();
    gun->heat_boost = 0;
    // Ten frames between shots. After the first shot the countdown is at most 0.5 s; a new start
    // takes off 1 s, which leaves it below zero and the shot due at once.
    record.shooting.weapon.rpm = 0.5f;
    gun->fire_start();
    step();
    EXPECT_EQ(server.pending_count(), 1u);
    gun->fire_end();
    gun->fire_start();
    step();
    EXPECT_EQ(server.pending_count(), 2u) << "the start pulled the countdown a second down";
}

TEST_F(kulemet_fixture, the_network_fire_state_presses_for_1_to_4_only)
{
    man_gun();
    // The result tells whether the trigger is now held. A state outside 1 to 4 also releases it:
    // the 5 stops a gun that was firing, just as 0 does.
    EXPECT_TRUE(gun->net_fire(1));
    EXPECT_TRUE(gun->is_working());
    EXPECT_FALSE(gun->net_fire(5));
    EXPECT_FALSE(gun->is_working());
    EXPECT_TRUE(gun->net_fire(4));
    EXPECT_FALSE(gun->net_fire(0));
    EXPECT_FALSE(gun->is_working());
}

TEST(kulemet_steam, no_steam_below_the_cooled_level_and_none_for_a_level_at_or_above_one)
{
    // The share of the way from the cooled level to full heat: (0.65 - 0.3) / (1 - 0.3) = 0.5. A
    // cooled level of 1 would make the divisor 0, and 2 would make it negative, so both give no
    // steam.
    EXPECT_FLOAT_EQ(kulemet::steam_level(0.65f, 0.3f), 0.5f);
    EXPECT_EQ(kulemet::steam_level(0.3f, 0.3f), 0);
    EXPECT_EQ(kulemet::steam_level(1, 1), 0);
    EXPECT_EQ(kulemet::steam_level(1, 2), 0);
}

// ---- aim --------------------------------------------------------------------------------------

TEST_F(kulemet_fixture, the_players_yaw_stops_at_the_limit_and_peers_nonfinite_angles_are_ignored)
{
    man_gun();
    // Takes pitch and yaw in radians, while the gun stores degrees with the sign turned. 2 rad is
    // 114.6 degrees, about 103 after the divisor, so the limit of 60 holds it. The many calls let
    // the turn settle.
    for (int frame = 0; frame < 200; ++frame)
        gun->update_angles(0.1f, 2.0f);
    EXPECT_FLOAT_EQ(gun->yaw, -60) << "the rest yaw minus the aim, held at \"yaw_max\"";
    EXPECT_NEAR(gun->pitch, -0.1f * 180 / 3.14159265f, 1e-3f);
    // Lifts the limit out of the way so the divisor can be seen: 0.5 rad is 28.65 degrees, and
    // 28.65 / 1.11 = 25.81.
    gun->yaw_max = 1000;
    for (int frame = 0; frame < 400; ++frame)
        gun->update_angles(0, 0.5f);
    EXPECT_NEAR(gun->yaw, -0.5f * 180 / 3.14159265f / 1.11f, 1e-2f) << "the divisor 1.11";
    const float yaw = gun->yaw;
    // One bad angle in each place. The comparison is exact because a single NaN let into the yaw
    // would stay there through every later sum.
    gun->update_angles(std::nanf(""), 1);
    gun->update_angles(0, INFINITY);
    EXPECT_EQ(gun->yaw, yaw);
}

TEST_F(kulemet_fixture, rotate_to_turns_at_most_its_step_and_knows_no_yaw_limit)
{
    // A limit of 10 would stop the turn early if rotate_to obeyed it; the goal is 3 rad, about
    // 171.9 degrees.
    gun->yaw_max = 10;
    gun->smooth_dt = 0.05f;
    gun->rotate_to(0, -3.0f);
    // 0.05 * 90 = 4.5 is capped at 1, so the first call turns 90 degrees and the second has 81.9
    // left. The further calls show that it does not overshoot.
    const float step = std::min(1.0f, 0.05f * 90) * 90;
    EXPECT_NEAR(gun->yaw, step, 1e-3f);
    for (int frame = 0; frame < 50; ++frame)
        gun->rotate_to(0, -3.0f);
    EXPECT_NEAR(gun->yaw, 3.0f * 180 / 3.14159265f, 1e-3f) << "stops on the angle, past the limit";
}

TEST(kulemet_aim, a_target_straight_above_or_below_aims_up_or_down)
{
    // Start away from zero, so that a result of 0 proves the function wrote it.
    float pitch = 1, yaw = 1;
    kulemet::direction_angles({0, 5, 0}, pitch, yaw);
    EXPECT_FLOAT_EQ(pitch, -3.14159265f / 2);
    EXPECT_EQ(yaw, 0);
    kulemet::direction_angles({0, -5, 0}, pitch, yaw);
    EXPECT_FLOAT_EQ(pitch, 3.14159265f / 2);
    // A target on the gun's own spot has no direction; both angles must come out as 0 and not as
    // NaN.
    kulemet::direction_angles({0, 0, 0}, pitch, yaw);
    EXPECT_EQ(pitch, 0);
    kulemet::direction_angles({1, 0, 1}, pitch, yaw);
    EXPECT_FLOAT_EQ(yaw, 3.14159265f / 4);
}

// ---- the NPC gunner ---------------------------------------------------------------------------

TEST(kulemet_bursts, the_range_excludes_its_maximum_and_an_upside_down_one_runs_above_its_minimum)
{
    struct burst_case {
        u32 min, max;
        std::vector<u32> lengths;
    };
    // {6, 3} keeps its width of 3 but counts up from 6, so an unsigned difference must not wrap.
    // {4, 4} has no width and still gives 4. An empty list marks the case where the draw comes
    // back unchanged.
    const burst_case cases[] = {
        {3, 6, {3, 4, 5}},
        {6, 3, {6, 7, 8}},
        {4, 4, {4}},
        {0, 0xFFFFFFFFu, {}},
    };
    for (const burst_case& each : cases) {
        std::vector<bool> seen(16, false);
        for (u32 draw = 0; draw < 32768; ++draw) {
            const u32 length = kulemet::burst_length(each.min, each.max, draw);
            if (each.lengths.empty()) {
                EXPECT_EQ(length, draw) << "a range wider than the draws";
                continue;
            }
            // Fatal, because the length is the index into seen on the next line.
            ASSERT_LT(length, 16u);
            seen[length] = true;
        }
        for (u32 length : each.lengths)
            EXPECT_TRUE(seen[length]) << each.min << ".." << each.max << " gives " << length;
        // The loop above shows that each expected length occurs; an equal count of kinds shows
        // that no other does.
        u32 kinds = 0;
        for (bool was : seen)
            kinds += was ? 1 : 0;
        EXPECT_EQ(kinds, each.lengths.size());
    }
}

TEST_F(kulemet_fixture, an_npc_gunner_fires_bursts_without_ammo_then_pauses_and_swings_back)
{
    gtl::intrusive_ptr<gunner_body> body = seat_gunner();
    EXPECT_EQ(gun->npc_state, kulemet::npc_control);
    // While the NPC is on the gun its brain runs the idle task, which is switched off again when
    // he leaves.
    EXPECT_TRUE(body->brain()->do_nothing_task()->enabled);
    EXPECT_STREQ(body->brain()->current_action.name.c_str(), "") << "the record's empty type";
    gtl::intrusive_ptr<moving_target> enemy = new uobject_t<moving_target, 0, 25>;
    // Straight along the rest direction, so the gun needs no turn and can open fire in the first
    // update.
    enemy->xform.c = {0, 0, 20, 1};
    body->brain()->enemy = enemy.get();
    // Overheating would cut a burst short and spoil the count.
    gun->heat_boost = 0;
    step();
    EXPECT_EQ(gun->npc_state, kulemet::npc_control | kulemet::npc_firing);
    // The first shot of the burst went out in the same update.
    const u32 burst = gun->burst_left + server.pending_count();
    EXPECT_GE(burst, 3u);
    EXPECT_LE(burst, 5u);
    for (int frame = 0; frame < 40 && gun->npc_state != (kulemet::npc_control | kulemet::npc_pausing); ++frame)
        step();
    EXPECT_EQ(gun->npc_state, kulemet::npc_control | kulemet::npc_pausing);
    EXPECT_EQ(server.pending_count(), burst) << "one bullet a shot of the burst";
    EXPECT_EQ(gun->ammo, 100u) << "an NPC uses no ammunition";
    EXPECT_GE(gun->pause_left, 0.0f);
    for (int frame = 0; frame < 40 && (gun->npc_state & kulemet::npc_pausing) != 0; ++frame)
        step();
    EXPECT_EQ(gun->npc_state, kulemet::npc_control | kulemet::npc_firing) << "the pause ran out";

    // The brain lets go of the enemy before the test drops its own reference.
    body->brain()->enemy = nullptr;
    enemy = nullptr;
    // Pushed off its rest angle by hand, so that the swing back to 0 can be seen.
    gun->yaw = 30;
    for (int frame = 0; frame < 60; ++frame)
        step();
    EXPECT_EQ(gun->npc_state, kulemet::npc_control);
    EXPECT_FALSE(gun->is_working());
    EXPECT_NEAR(gun->yaw, 0, 1e-3f) << "back at rest";
}

TEST_F(kulemet_fixture, a_moving_target_is_led_by_the_feedforward_time)
{
    gtl::intrusive_ptr<gunner_body> body = seat_gunner();
    gtl::intrusive_ptr<moving_target> enemy = new uobject_t<moving_target, 0, 25>;
    enemy->xform.c = {0, 0, 10, 1};
    enemy->velocity = {10, 0, 0};
    body->brain()->enemy = enemy.get();
    // The brain's record of where the enemy is has to agree with the enemy's own position.
    body->brain()->enemy_pos = {0, 0, 10};
    gun->heat_boost = 0;
    for (const float lead : {0.0f, 1.0f}) {
        gun->target_feedforward_time = lead;
        gun->yaw = 0;
        for (int frame = 0; frame < 80; ++frame)
            step();
        // With a lead of 1 s the aim point is (10, 0, 10), so the yaw is -45 degrees; with 0 it is
        // the enemy itself, straight ahead. Each pass starts again from yaw 0.
        EXPECT_NEAR(gun->yaw, -std::atan2(10 * lead, 10.0f) * 180 / 3.14159265f, 0.05f) << lead;
    }
}

TEST_F(kulemet_fixture, a_dead_gunner_stops_the_gun_and_leaves_it)
{
    gtl::intrusive_ptr<gunner_body> body = seat_gunner();
    gtl::intrusive_ptr<moving_target> enemy = new uobject_t<moving_target, 0, 25>;
    enemy->xform.c = {0, 0, 20, 1};
    body->brain()->enemy = enemy.get();
    step();
    // The rest means something only if the gun was firing when its gunner died.
    ASSERT_TRUE(gun->is_working());
    body->health = 0;
    step();
    EXPECT_FALSE(gun->is_working());
    EXPECT_EQ(gun->npc_state, 0u);
    EXPECT_EQ(gun->npc_user(), nullptr);
    EXPECT_FALSE(body->brain()->do_nothing_task()->enabled);
}

TEST_F(kulemet_fixture, a_lock_keeps_its_target_and_does_nothing_on_a_gun_nobody_controls)
{
    gtl::intrusive_ptr<moving_target> aimed = new uobject_t<moving_target, 0, 25>;
    aimed->xform.c = {0, 0, 15, 1};
    // The gun has no gunner yet, so the call must leave the target empty instead of storing it for
    // later.
    gun->vs_lock_on_target(true, aimed.get());
    EXPECT_EQ(gun->target.get(), nullptr) << "NPC state 0";
    gtl::intrusive_ptr<gunner_body> body = seat_gunner();
    gun->heat_boost = 0;
    gun->vs_lock_on_target(true, aimed.get());
    // Firing alone, without the control bit: a lock takes the choice of target away from the NPC,
    // and vs_no_target gives it back.
    EXPECT_EQ(gun->npc_state, kulemet::npc_firing);
    EXPECT_TRUE(gun->is_working());
    // The brain has no enemy, so an ordinary lookup in these updates would clear the target.
    for (int frame = 0; frame < 10; ++frame)
        step();
    EXPECT_EQ(gun->target.get(), aimed.get()) << "no enemy lookup while locked";
    gun->vs_no_target();
    EXPECT_EQ(gun->npc_state, kulemet::npc_control);
    EXPECT_FALSE(gun->is_working());
    gun->vs_lock_on_target(false, aimed.get());
    EXPECT_FALSE(gun->is_working()) << "tracking without fire";
}

TEST_F(kulemet_fixture, the_player_in_front_of_a_manned_gun_hears_cannot_fire_after_the_time)
{
    gtl::intrusive_ptr<gunner_body> body = seat_gunner();
    gtl::intrusive_ptr<moving_target> enemy = new uobject_t<moving_target, 0, 25>;
    enemy->xform.c = {0, 0, 20, 1};
    body->brain()->enemy = enemy.get();
    gun->cannot_fire_distance = 3;
    gun->cannot_fire_time = 500;
    level.player_object = player.get();
    // 1 unit from the gun, inside the distance of 3; the later move to 10 units takes the player
    // out of it.
    player->xform.c = {0, 0, -1, 1};
    step();
    step();
    EXPECT_EQ(gun->cannot_fire_state, 1) << "the watch starts once the gun aims at its enemy";
    int frames = 0;
    strings heard;
    // heard holds the signals of the latest frame only, so the loop ends on the very frame that
    // signals. 500 / 50 gives 10 frames, and the signal comes on the one after.
    while (frames < 20 && std::count(heard.begin(), heard.end(), "cannot_fire") == 0) {
        step();
        ++frames;
        heard = signals.take();
    }
    EXPECT_EQ(frames, 11) << "500 ms of 50 ms frames, then the frame that signals";
    EXPECT_EQ(gun->cannot_fire_state, 0);
    step();
    EXPECT_EQ(gun->cannot_fire_state, 1) << "the watch restarted after the signal";
    player->xform.c = {0, 0, -10, 1};
    step();
    EXPECT_EQ(gun->cannot_fire_state, 0) << "leaving cancels the watch";
}

// The enemy's and the player's updates run on pool workers beside the
// gun's on the game thread, moving them under their update locks: the gun
// reads where they are, how fast the enemy goes and whether it lives under
// those locks (the thread sanitizer sees any other read).
TEST_F(kulemet_fixture, aims_while_the_enemy_and_the_player_move_on_another_thread)
{
    gtl::intrusive_ptr<gunner_body> body = seat_gunner();
    gtl::intrusive_ptr<moving_target> enemy = new uobject_t<moving_target, 0, 25>;
    enemy->xform.c = {0, 0, 20, 1};
    body->brain()->enemy = enemy.get();
    body->brain()->enemy_pos = {0, 0, 20};
    gun->target_feedforward_time = 0.1f;
    gun->heat_boost = 0;
    gun->cannot_fire_distance = 3;
    level.player_object = player.get();
    player->xform.c = {0, 0, -10, 1};
    std::atomic<bool> started{false}, done{false};
    std::thread others([&] {
        for (int i = 0; !done; ++i) {
            started = true;
            const float x = float(i % 20) * 0.1f;
            {
                // The block releases the enemy's lock before the player's is taken, so this thread
                // never holds both and cannot deadlock with one that takes them in another order.
                const gtl::intrusive_base::owner_lock hold(*enemy);
                enemy->xform.c = {x, 0, 20, 1};
                enemy->velocity = {1, 0, 0};
            }
            const gtl::intrusive_base::owner_lock hold(*player);
            player->xform.c = {x, 0, -10, 1};
        }
    });
    // Waits until the other thread is running, so that the gun's 100 updates overlap with its
    // writes.
    while (!started)
        std::this_thread::yield();
    for (int frame = 0; frame < 100; ++frame)
        step();
    // Must come before join, or the loop would never end. Nothing between the start of the thread
    // and the join may return early, since destroying a joinable std::thread ends the program.
    done = true;
    others.join();
    EXPECT_EQ(gun->target.get(), enemy.get());
    // Only the control bit is tested, because whether the gun is firing or pausing after 100
    // frames depends on the lengths drawn.
    EXPECT_NE(gun->npc_state & kulemet::npc_control, 0u) << "its bursts and pauses go on";
    // The enemy reaches x = 1.9 and the lead adds 0.1 * 1, so the aim is at most 2 aside at 20,
    // about 5.7 degrees.
    EXPECT_LT(std::fabs(gun->yaw), 10.0f) << "toward the enemy, less than 2 m aside at 20 m";
    EXPECT_EQ(gun->cannot_fire_state, 0) << "the player stays far behind the gun";
}

TEST_F(kulemet_fixture, leaving_the_gun_gives_the_player_back_and_clears_the_gunner)
{
    man_gun();
    gun->aim_start();
    EXPECT_TRUE(gun->aim_active);
    gun->fire_start();
    // Called while the player is both aiming and firing, so that one call has to undo each of them
    // as well as free the gun.
    gun->deactivate();
    EXPECT_FALSE(gun->aim_active);
    EXPECT_FALSE(gun->is_working());
    EXPECT_FALSE(gun->player_gunner);
    EXPECT_EQ(gun->player_user().get(), nullptr);
    EXPECT_EQ(gun->npc_state, 0u);
    EXPECT_FALSE(gun->in_use());
}

} // namespace kulemet_cases
