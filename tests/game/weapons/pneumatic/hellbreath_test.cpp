// The charge gun through its registration, without a level: its record
// (the charge keys after the pneumatic ones, the melee cartridge by name
// and by key, saved back), the shot strength over the restored share, the
// charge a shot takes and the recovery toward the charge level, the gate
// on the charge level, the fatality state from idle only, and the level
// data's two flags with the charge level taken from the pressure.

#include <gtest/gtest.h>

#include "core/archive/u_archive.h"
#include "core/strings/u_identifier.h"
#include "formats/content_writers.h"
#include "game/weapons/weapons_kinds.h"
#include "game_data/weapon_data_writer.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_managers.h"
#include "pneumatic_records.h"
#include "support/level_doubles.h"
#include "support/particle_effects.h"

namespace hellbreath_test {

using manager = object_manager_hud<weapon_hellbreath_kind, weapon_hellbreath_hud_item_kind, 0>;
using record = manager::object_hud::static_params;
using namespace hellbreath_data;

using pneumatic_records::reader_of;

// The melee cartridge is given both a key, 0xB7, and a name, so a test can tell from the loaded
// value which of the two was read.
vfx::firearm_fields fields()
{
    vfx::firearm_fields f;
    f.ammo_class = 0xA130;
    f.mag_size = 20;
    f.cartridge = {.k_power = 3};
    f.hellbreath.melee_ammo_class = 0xB7;
    f.hellbreath.melee_ammo_class_name = "ammo_shock";
    f.hellbreath.camera_track_fatality = "fatality_kick";
    return f;
}

// The version is a parameter because the record is read in an older layout too, where the melee
// cartridge is found by name.
vfx::bytes written(u16 version, u8 options)
{
    return pneumatic_records::record_of("WEAPON_HELLBREATH", version, options, fields());
}

TEST(hellbreath, its_record_reads_the_charge_keys_and_the_melee_cartridge_in_both_versions)
{
    for (u16 version : {u16(26), u16(30)})
        for (u8 options : {u8(0), u8(1)}) {
            SCOPED_TRACE(testing::Message() << version << " " << int(options));
            // A fresh record for each pass, so a value loaded in one version cannot hide a key
            // missed in the next.
            record r;
            u_archive_ptr in = reader_of(written(version, options));
            r.load(*in, in->r_u16(0, "version"));
            ASSERT_FALSE(in->failed());
            EXPECT_EQ(in->unread(), 0);
            EXPECT_EQ(r.event_fatality, str_shared("fatality"));
            EXPECT_FLOAT_EQ(r.fatality_distance, 2);
            // Above version 26 the key is stored and comes back as it is. At 26 the expected value
            // is the identifier made from the name.
            EXPECT_EQ(r.melee_cartridge.ammo_class, version > 26 ? 0xB7u : u_identifier("ammo_shock").value());
            EXPECT_FLOAT_EQ(r.melee_cartridge.k_power, 3) << "its own section";
            EXPECT_FLOAT_EQ(r.min_pover_coeff, 0.25f);
            EXPECT_EQ(r.hud.camera_track_fatality, str_shared("fatality_kick"));
            // Only the version 30 record is saved back and compared; the version 26 one is checked
            // through its loaded values alone.
            if (version > 26) {
                const vfx::bytes again = vfx::archive_bytes(options, [&](u_archive& out) {
                    out.w_u16(0, "version", "u16", version);
                    static_cast<const weapon_hellbreath::static_params&>(r).save(out);
                    r.hud.save(out, r.hud_model);
                });
                EXPECT_EQ(again, written(version, options)) << "saved back byte for byte";
            }
        }
}

// Each test starts in state 0 with 10 cartridges and with both the pressure and the charge level
// at 3, the full tank. The gun belongs to the fixture and is destroyed before the manager.
class charge_gun : public ::testing::Test {
protected:
    void SetUp() override
    {
        r = managers.cache().load_static_data({CLSID_WEAPON_HELLBREATH, 1}, reader_of(written(30, 0)));
        ASSERT_NE(r, nullptr);
        gun = static_cast<weapon_hellbreath*>(static_cast<uobject*>(managers.object_instance(1)));
        ASSERT_NE(gun, nullptr);
        ASSERT_EQ(static_cast<uobject*>(gun)->dcast_weapon_hellbreath(), gun) << "the bullet server's slot answers";
        (void)gun->sounds.resize(pneumo_data::sound_count);
        gun->ammo_loaded(10);
        gun->do_hack_state(0);
        // This fills the charge level along with the pressure; the tests below count both from 3.
        gun->limit_pressure(3);
    }
    void TearDown() override { factory_destroy(gun); }

    manager managers{CLSID_WEAPON_HELLBREATH};
    record* r = nullptr;
    weapon_hellbreath* gun = nullptr;
};

TEST_F(charge_gun, the_shot_strength_follows_the_restored_share)
{
    weapon_params plain;
    // The qualified call goes past the override to the base class, which gives the power before
    // the charge gun scales it.
    gun->weapon_magazined::on_get_shot_params(plain);
    // A charge level below the full 3 makes the restored share count. The factor is m + (1 - m) x
    // R, here 0.25 + 0.75 x 0.5 = 0.625.
    gun->charge = 2;
    gun->pressure = 1.5f;
    gun->restored = 0.5f;
    weapon_params shot;
    gun->on_get_shot_params(shot);
    EXPECT_NEAR(shot.power, plain.power * 0.625f, 1e-5f) << "m 0.25, R 0.5";
    gun->limit_pressure(3);
    // By the formula a share of 0.1 would give only 0.325 of the power, so getting the full power
    // shows that the share is passed over at full charge.
    gun->restored = 0.1f;
    gun->on_get_shot_params(shot);
    EXPECT_NEAR(shot.power, plain.power, 1e-5f) << "at full charge R counts as 1";
}

TEST_F(charge_gun, a_shot_lowers_the_charge_and_the_pressure_recovers_toward_it)
{
    // Equal to the present pressure, so the first shot counts as fully restored, with a share of
    // 1.
    gun->last_shot_pressure = 3;
    gun->on_shot(1, 1);
    // k = 0.25 x (0.75 x 1 + 0.25) at full charge; P drops 1.5 k.
    EXPECT_NEAR(gun->charge, 2.75f, 1e-5f);
    EXPECT_NEAR(gun->pressure, 3 - 0.375f, 1e-5f);
    // After the shot the charge level is 2.75 and the pressure 2.625, so the two can now be told
    // apart.
    EXPECT_TRUE(gun->sp_can_fire()) << "the charge level counts, not the pressure";
    // No update has run since the first shot, so the pressure has had no time to recover and the
    // share falls below 1. A smaller share means a smaller k, and so a smaller drop in the charge
    // level.
    gun->on_shot(1, 1);
    EXPECT_LT(gun->restored, 1.0f) << "the second shot measures what came back";
    const float first_drop = 0.25f, second_drop = 2.75f - gun->charge;
    EXPECT_LT(second_drop, first_drop) << "and takes less";
    gun->do_hack_state(0);
    gun->target_state(0);
    r->pressure_normal = 3; // not over-pumped: no leak pulls it back
    // Ten steps of 500 ms are five seconds, enough for the pressure to reach the charge level and
    // show that it stops there.
    for (int i = 0; i < 10; ++i)
        gun->update_state(500);
    EXPECT_FLOAT_EQ(gun->pressure, gun->charge) << "recovered up to the charge level, not past it";
}

TEST_F(charge_gun, the_fatality_starts_only_from_idle)
{
    gun->do_hack_state(9);
    // The request is made while state 9 is running, and update_fsm has to leave that state alone.
    gun->target_state(fatality_state);
    gun->update_fsm();
    EXPECT_EQ(gun->current_state(), 9) << "reloading: it waits";
    gun->do_hack_state(0);
    gun->target_state(fatality_state);
    gun->update_fsm();
    EXPECT_EQ(gun->current_state(), fatality_state);
    // The target is back at 0 while the fatality still runs, so the request counts once. The end
    // of its animation then brings the state back to 0 as well.
    EXPECT_EQ(gun->target_state(), 0);
    gun->on_animation_end(str_shared("fatality"), -1);
    EXPECT_EQ(gun->current_state(), 0);
    EXPECT_TRUE(gun->is_triggered(1 << 4, 0)) << "the tihar's bit";
}

TEST_F(charge_gun, only_the_fatality_bullets_hit_spends_the_fatality_pressure)
{
    ASSERT_NE(gun->create_hud_item(0), nullptr);
    // The hit names no object, so the fatality flag alone decides whether pressure is spent.
    gun->on_my_bullet_hit(uobject::object_ref(), {0, 0, 0, 1});
    EXPECT_FLOAT_EQ(gun->pressure, 3) << "an ordinary bullet's hit";
    gun->fatality_bullet = true;
    gun->on_my_bullet_hit(uobject::object_ref(), {0, 0, 0, 1});
    // The drop is 0.5, from 3 to 2.5. The same hit clears the flag, which is why the next one
    // costs nothing.
    EXPECT_FLOAT_EQ(gun->pressure, 2.5f) << "\"fatality_pressure_drop\"";
    EXPECT_FALSE(gun->fatality_bullet) << "consumed";
    gun->on_my_bullet_hit(uobject::object_ref(), {0, 0, 0, 1});
    EXPECT_FLOAT_EQ(gun->pressure, 2.5f) << "once";
    gun->fatality_bullet = true;
    // A fatality bullet that hits nothing never reports back. Without this clearing, its flag
    // would make a later ordinary hit pay the fatality's pressure.
    gun->state_fire(0);
    EXPECT_FALSE(gun->fatality_bullet) << "a missed one is cleared by the next fire step";
    gun->destroy_hud_item();
}

TEST_F(charge_gun, level_data_sets_its_two_flags_and_the_charge_level_from_the_pressure)
{
    // Only the pressure is lowered; the charge level is still 3 when the gun is saved. A charge
    // level of 2.5 after the load can therefore come only from the pressure.
    gun->pressure = 2.5f;
    gun->attachments = battery_flag;
    const vfx::bytes level = vfx::archive_bytes(0x10, [&](u_archive& out) { gun->save_dynamic(out); });
    // The opposite flag and the zeroed fields are there to be overwritten, so nothing the gun held
    // before the load can satisfy the checks.
    gun->attachments = capacitor_flag;
    gun->charge = 0;
    gun->restored = 0;
    u_archive_ptr in = reader_of(level);
    gun->load_dynamic(*in, 30);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(gun->attach_flags() & (battery_flag | capacitor_flag), battery_flag);
    EXPECT_FLOAT_EQ(gun->charge, 2.5f);
    EXPECT_FLOAT_EQ(gun->last_shot_pressure, 2.5f);
    EXPECT_EQ(gun->restored, 1.0f);
}

// Works without the fixture, because its renderer has to be in place before the record loads: that
// is when the particle model is made.
TEST(hellbreath, the_fatality_particles_start_at_the_fire_matrix_draw_with_the_view_model_and_stop_with_it)
{
    support::particle_server render;
    // Room for eight logs is made beforehand, so adding a few more does not move the one referred
    // to below.
    render.logs.reserve(8);
    urender::server* previous = g_render;
    g_render = &render;
    vfx::firearm_fields f = fields();
    f.hellbreath.fatality_particles = "loop_fatality";
    // Declared after the renderer and so destroyed before it, since locals go in reverse order.
    manager managers{CLSID_WEAPON_HELLBREATH};
    record* r = managers.cache().load_static_data({CLSID_WEAPON_HELLBREATH, 1},
                                                  reader_of(pneumatic_records::record_of("WEAPON_HELLBREATH", 30, 0, f)));
    ASSERT_NE(r, nullptr);
    auto* view = static_cast<weapon_hellbreath_hud_item*>(manager::object_hud::check_hud_item(*r));
    ASSERT_NE(view, nullptr);
    gtl::intrusive_ptr<chud_item> kept(view);
    ASSERT_NE(view->fatality_model, nullptr) << "made as the view model's record loaded";
    EXPECT_TRUE(view->need_laser());
    const support::effect_log& log = render.logs.back();
    // Each drawing gets a new render state, so its model count starts from 0 and shows that one
    // call alone.
    hud_renderstate idle;
    view->hud_render(idle);
    EXPECT_EQ(idle.model_count, 0u) << "nothing drawn while the particles rest";

    view->on_fatality_hit();
    EXPECT_EQ(log.plays, 1);
    EXPECT_GE(log.moves, 1) << "placed at the fire matrix";
    view->on_fatality_hit();
    EXPECT_EQ(log.rewinds, 1) << "a second hit restarts them";
    hud_renderstate state;
    view->hud_render(state);
    EXPECT_EQ(state.model_count, 1u);
    view->stop_fatality_particles();
    EXPECT_EQ(log.stops, 1);
    // The test lets go of the view model while its own renderer is still installed, and only then
    // puts the previous one back for the tests that follow.
    kept.reset();
    g_render = previous;
}

} // namespace hellbreath_test
