// The crossbow through its registration, without a level: its record (the
// drum's keys after the pneumatic ones, saved back),
// the drum position, drum motions outside the eight, the shot that marks an
// arrow instead of firing a bullet, its saved mark, the reload of a weapon
// without a view model, and its trigger bit.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/archive/u_archive.h"
#include "formats/content_writers.h"
#include "game/weapons/weapons_kinds.h"
#include "game_data/weapon_data_writer.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_managers.h"
#include "pneumatic_records.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"

namespace helsing_test {

using manager = object_manager_hud<weapon_helsing_kind, weapon_helsing_hud_item_kind, 0>;
using record = manager::object_hud::static_params;
using namespace helsing_data;

using pneumatic_records::reader_of;

// Gives the bytes a case loads and, called again with the same options, the bytes a saved record
// must equal. The result therefore has to depend on the options alone; the caller still has to
// read the leading version before handing the rest to load.
vfx::bytes written(u8 options)
{
    vfx::firearm_fields f;
    f.mag_size = 8;
    f.max_bullets_in_burrel = 0; // the drum alone: no chamber
    f.helsing = {.anim_reload_out = "reload_out", .anim_clip_prefix = "clip_", .anim_oboyma_idle_prefix = "drum_"};
    return pneumatic_records::record_of("WEAPON_HELSING", 30, options, f);
}

TEST(helsing, its_record_reads_the_drum_keys_after_the_pneumatic_ones_and_saves_back)
{
    for (u8 options : {u8(0), u8(1)}) {
        record r;
        u_archive_ptr in = reader_of(written(options));
        r.load(*in, in->r_u16(0, "version"));
        ASSERT_FALSE(in->failed());
        EXPECT_EQ(in->unread(), 0);
        EXPECT_EQ(r.event_fire_arrow, str_shared("fire_arrow"));
        EXPECT_EQ(r.anim_clip_prefix, str_shared("clip_"));
        for (u32 i = 0; i < drum_motions; ++i)
            EXPECT_EQ(r.clip_motions[i], 0xFFFF) << "no view model: no motion";
        const vfx::bytes again = vfx::archive_bytes(options, [&](u_archive& out) {
            out.w_u16(0, "version", "u16", 30);
            static_cast<const weapon_helsing::static_params&>(r).save(out);
            // The byte comparison fixes this order as well: the version by hand, the crossbow's
            // part, then the view model's part. Swapping the two saves would give the same fields
            // in other places and fail against written(options).
            r.hud.save(out, r.hud_model);
        });
        EXPECT_EQ(again, written(options));
    }
}

// Each case gets a manager of its own and one crossbow of the record with id 1. r points into the
// manager's cache, so a motion or size written through it is what the gun reads next. The gun is
// destroyed in TearDown while managers, a member of the fixture, still lives.
class crossbow : public ::testing::Test {
protected:
    void SetUp() override
    {
        r = managers.cache().load_static_data({CLSID_WEAPON_HELSING, 1}, reader_of(written(0)));
        ASSERT_NE(r, nullptr);
        gun = static_cast<weapon_helsing*>(static_cast<uobject*>(managers.object_instance(1)));
        ASSERT_NE(gun, nullptr);
        (void)gun->sounds.resize(pneumo_data::sound_count);
        gun->do_hack_state(0);
    }
    void TearDown() override { factory_destroy(gun); }

    manager managers{CLSID_WEAPON_HELSING};
    record* r = nullptr;
    weapon_helsing* gun = nullptr;
};

TEST_F(crossbow, the_drum_position_counts_the_places_fired)
{
    // With eight places the position is the number already fired: 3 loaded gives 8 - 3 = 5, and 1
    // gives 7. An empty drum gives 0 like a full one, where the plain subtraction would give 8,
    // one past the last motion.
    for (const auto& [loaded, position] : {std::pair{3u, 5u}, std::pair{8u, 0u}, std::pair{1u, 7u}, std::pair{0u, 0u}}) {
        gun->ammo_loaded(loaded);
        EXPECT_EQ(gun->drum_position(), position) << loaded;
    }
    gun->ammo_loaded(0);
    EXPECT_EQ(gun->current_arrow(true), 0u);
    EXPECT_EQ(gun->current_arrow(false), 8u);
}

TEST_F(crossbow, drum_motions_outside_the_eight_play_nothing)
{
    // The two ends of the range get values of their own, so a lookup that works is told apart from
    // the 0xFFFF that 8, 9 and 0xFFFFFFFF must give instead of reading past the arrays.
    r->clip_motions[7] = 42;
    r->oboyma_idle_motions[0] = 43;
    EXPECT_EQ(gun->clip_motion(7), 42);
    EXPECT_EQ(gun->oboyma_idle_motion(0), 43);
    for (u32 index : {8u, 9u, 0xFFFFFFFFu}) {
        EXPECT_EQ(gun->clip_motion(index), 0xFFFF) << index;
        EXPECT_EQ(gun->oboyma_idle_motion(index), 0xFFFF) << index;
    }
}

TEST_F(crossbow, a_shot_spends_a_place_and_marks_an_arrow_that_survives_a_save)
{
    gun->ammo_loaded(3);
    ASSERT_NE(gun->create_hud_item(0), nullptr) << "with a view model the arrow waits for its tag";
    gun->fire_trace({0, 0, 0, 1}, {0, 0, 1, 0}, {1, 0, 0, 0}, 0);
    EXPECT_EQ(gun->ammo_loaded(), 2u);
    EXPECT_TRUE(gun->fired_arrow);
    const vfx::bytes active = vfx::archive_bytes(0x10, [&](u_archive& out) { gun->save_active(out); });
    // Cleared by hand, so the true found after loading can only come from the saved bytes.
    gun->fired_arrow = false;
    u_archive_ptr in = reader_of(active);
    gun->load_active(*in, 30);
    EXPECT_FALSE(in->failed());
    EXPECT_TRUE(gun->fired_arrow) << "\"_fired_arrow\"";
    gun->fire_arrow({0, 0, 0, 1});
    EXPECT_FALSE(gun->fired_arrow) << "cleared, though no arrow is carried";
    gun->destroy_hud_item();
}

TEST_F(crossbow, without_a_view_model_a_reload_fills_the_drum)
{
    auto* holder = static_cast<uobject*>(managers.object_instance(1));
    // A second crossbow of the same record takes the record's one view model first. The gun under
    // test then cannot make one, and its reload has to go the way without motions.
    ASSERT_NE(holder->dcast_chud_item_container()->create_hud_item(0), nullptr);
    gun->ammo_loaded(2);
    // One arrow is asked for and the drum still goes from 2 to 8: this way fills it whole and
    // looks at no carried arrows.
    EXPECT_EQ(gun->reload_magazine(1, 1, 0), 8u);
    EXPECT_EQ(gun->drum_loaded(), 8u);
    EXPECT_FALSE(gun->ammo_available()) << "no arrows carried";
    gun->unload_magazine(1, 0);
    EXPECT_EQ(gun->drum_loaded(), 8u) << "no box of its key: nothing unloaded";
    holder->dcast_chud_item_container()->destroy_hud_item();
    factory_destroy(holder);
}

TEST_F(crossbow, the_reload_plays_the_motion_of_the_drum_position)
{
    // The names are given per index, so the name left playing tells which entry was picked: 3
    // loaded is position 5 and so reload_5.
    auto& reload = const_cast<chud_item_container::motions_t&>(r->anim_reload);
    reload.count = chud_item_container::motions_t::max_motions;
    for (u32 i = 0; i < reload.count; ++i)
        reload.names[i] = str_shared(("reload_" + std::to_string(i)).c_str());
    for (const auto& [loaded, motion] : {std::pair{3u, "reload_5"}, std::pair{0u, "reload_0"}}) {
        gun->ammo_loaded(loaded);
        gun->play_anim_reload();
        EXPECT_EQ(gun->hud_anim_name(), str_shared(motion)) << loaded;
    }
    // A drum of twelve places with one arrow left: position 11, past the
    // eight motions, plays nothing.
    r->mag_size = 12;
    gun->ammo_loaded(1);
    gun->play_anim_reload();
    EXPECT_EQ(gun->hud_anim_name(), str_shared("reload_0")) << "the last motion stays";
    r->mag_size = 8;
}

TEST_F(crossbow, it_answers_its_own_trigger_bit_only)
{
    EXPECT_TRUE(gun->is_triggered(1 << 5, 0));
    EXPECT_FALSE(gun->is_triggered(1 << 4, 0));
}

TEST_F(crossbow, the_drums_arrows_count_with_the_arrows_slot_only)
{
    gun->ammo_loaded(5);
    for (const auto& [slot, count] : {std::pair<u32, u32>{17, 5}, {3, 0}, {255, 0}})
        EXPECT_EQ(gun->add_items_loaded(slot), count) << "slot " << slot;
}

TEST_F(crossbow, without_a_player_to_carry_them_there_is_no_limit_and_unloading_keeps_the_drum)
{
    ASSERT_EQ(g_level, nullptr);
    EXPECT_EQ(gun->arrow_player(), nullptr);
    EXPECT_EQ(gun->max_arrows(), 0xFFFFFFFFu) << "no inventory: no limit";
    gun->ammo_loaded(5);
    gun->unload_magazine(0, 0);
    EXPECT_EQ(gun->ammo_loaded(), 5u) << "nowhere to put the arrows: they stay in the drum";
}

} // namespace helsing_test
