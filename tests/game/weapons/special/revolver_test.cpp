// The revolver through its registration, without a level: its record in
// file order (saved back byte for byte), the fire states a pull asks for by
// how the weapon is held, dry pulls turning the drum round (a drum of more
// than six chambers too), the shells byte, the presses it never takes and
// the night-vision ban.

#include <gtest/gtest.h>

#include "game/weapons/rifles/rifles.h"
#include "game/weapons/special/weapon_revolver.h"
#include "game/weapons/weapons_kinds.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_managers.h"
#include "special_records.h"

namespace revolver_test {

using manager = object_manager_hud<weapon_revolver_kind, weapon_revolver_hud_item_kind, 0>;
using record = manager::object_hud::static_params;
using special_records::reader_of;
using namespace revolver_data;

// The magazine size is also the number of chambers in the drum, so the caller chooses the drum
// through it.
vfx::firearm_fields revolver_fields(u32 size)
{
    vfx::firearm_fields fields;
    fields.mag_size = size;
    fields.max_bullets_in_burrel = 0;
    fields.revolver.bone_patron_prefix = "patron_";
    fields.revolver.bone_gilza_prefix = "gilza_";
    fields.revolver.npc_fire_delay = 0.25f;
    fields.revolver.anim_oboyma_idle_prefix = "drum_";
    return fields;
}

// Six rounds unless a test asks for another drum; the options must match those of the archive it
// is compared with.
vfx::bytes written(u8 options, u32 size = 6)
{
    return special_records::record_of("WEAPON_REVOLVER", revolver_fields(size), options);
}

TEST(revolver, its_record_reads_in_file_order_and_saves_back)
{
    for (u8 options : {u8(0), u8(1)}) {
        record r;
        u_archive_ptr in = reader_of(written(options));
        // The version is taken off the stream before load, which expects to start right behind it.
        r.load(*in, in->r_u16(0, "version"));
        ASSERT_FALSE(in->failed());
        EXPECT_EQ(in->unread(), 0);
        EXPECT_EQ(r.event_fire, str_shared("event_fire"));
        EXPECT_FLOAT_EQ(r.npc_fire_delay, 0.25f);
        EXPECT_EQ(r.bone_gilza_prefix, str_shared("gilza_"));
        // 0xFFFF marks a bone that was not found. The prefixes are set, but with no skeleton to
        // search, each entry must hold that mark and not a usable index.
        for (u32 i = 0; i < chambers; ++i)
            EXPECT_EQ(r.patrons[i], 0xFFFF) << "no skeleton: no bone";
        const vfx::bytes back = vfx::archive_bytes(options, [&](u_archive& out) {
            // The version is put back by hand, then the weapon part and the view model's part
            // follow in the order load reads them.
            out.w_u16(0, "version", "u16", 30);
            static_cast<const weapon_revolver::static_params&>(r).save(out);
            r.hud.save(out, r.hud_model);
        });
        EXPECT_EQ(back, written(options));
    }
}

// The parameter is the drum's size, and SetUp builds the record with it, so each test of the
// fixture runs once for each drum.
class held_revolver : public ::testing::TestWithParam<u32> {
protected:
    void SetUp() override
    {
        r = managers.cache().load_static_data({CLSID_WEAPON_REVOLVER, 1}, reader_of(written(0, GetParam())));
        ASSERT_NE(r, nullptr);
        gun = static_cast<weapon_revolver*>(static_cast<uobject*>(managers.object_instance(1)));
        ASSERT_NE(gun, nullptr);
        // Nothing is loaded, which makes each pull a dry one: the drum must turn without a round
        // being fired.
        gun->ammo_loaded(0);
        gun->do_hack_state(0);
        gun->input_state(0, false);
        gun->update_target_state();
    }
    void TearDown() override { factory_destroy(gun); }
    // A dry pull from the hip, the fire motion's tag and the release,
    // through the state machine (the registration gives the revolver its
    // view model: the tag fires).
    void pull()
    {
        // The press only sets the input state. update_target_state turns it into a target and
        // update_fsm enters it, so the tag must come after both. A failed ASSERT here leaves pull
        // alone, not the test that called it.
        gun->action_fire_start(false);
        ASSERT_EQ(gun->input_state(), hip_fire);
        gun->update_target_state();
        gun->update_fsm();
        ASSERT_EQ(gun->current_state(), hip_fire);
        gun->on_event({0, r->event_fire, 0}, 0, 0);
        gun->action_fire_end(false, false);
        gun->update_target_state();
        gun->update_fsm();
        ASSERT_EQ(gun->current_state(), 0);
        // The shot timer runs down at rest.
        gun->update_state(1000);
    }

    manager managers{CLSID_WEAPON_REVOLVER};
    record* r = nullptr;
    weapon_revolver* gun = nullptr;
};

TEST_P(held_revolver, as_many_dry_pulls_as_chambers_bring_the_drum_back_to_zero)
{
    const u32 size = GetParam();
    // With nine chambers, pull 6 must read 6 and only pull 9 reads 0, so wrapping at a fixed six
    // would fail.
    for (u32 i = 1; i <= size; ++i) {
        pull();
        EXPECT_EQ(gun->drum_position, i % size) << "pull " << i;
    }
    EXPECT_EQ(gun->drum_position, 0);
    // These two calls have no expectation on them: they only have to run through, the second with
    // a number equal to the drum's size.
    gun->update_on_show_anim(3);
    gun->update_on_idle_anim(size);
}

INSTANTIATE_TEST_SUITE_P(drums, held_revolver, ::testing::Values(6u, 9u));

TEST(revolver_shells, the_shells_byte_holds_the_low_loaded_bits_and_never_more_than_eight)
{
    manager managers{CLSID_WEAPON_REVOLVER};
    ASSERT_NE(managers.cache().load_static_data({CLSID_WEAPON_REVOLVER, 1}, reader_of(written(0))), nullptr);
    auto* gun = static_cast<weapon_revolver*>(static_cast<uobject*>(managers.object_instance(1)));
    ASSERT_NE(gun, nullptr);
    const struct {
        u32 loaded;
        u8 shells;
    } rows[] = {{0, 0}, {1, 1}, {3, 0x07}, {6, 0x3F}, {8, 0xFF}, {40, 0xFF}};
    // One bit is set for each loaded round from the lowest up, (1 << n) - 1: 3 gives 0x07 and 6
    // gives 0x3F. From 8 on the byte is full, so 40 must be capped before it is used as a shift.
    for (const auto& row : rows) {
        gun->sync_shells(row.loaded);
        EXPECT_EQ(gun->shells, row.shells) << row.loaded;
    }
    // 0 and 5 lie inside the six-round drum, 6 and 200 beyond it; the call must cope with both
    // kinds.
    for (u32 chamber : {0u, 5u, 6u, 200u})
        gun->bullet_visibility(chamber, true, true);
    // This test has no fixture, so it destroys the revolver itself, while the local manager still
    // exists.
    factory_destroy(gun);
}

TEST(revolver_input, a_pull_asks_for_the_fire_state_of_how_it_is_held_and_never_takes_a_flagged_press)
{
    manager managers{CLSID_WEAPON_REVOLVER};
    ASSERT_NE(managers.cache().load_static_data({CLSID_WEAPON_REVOLVER, 1}, reader_of(written(0))), nullptr);
    auto* gun = static_cast<weapon_revolver*>(static_cast<uobject*>(managers.object_instance(1)));
    ASSERT_NE(gun, nullptr);
    // State 2 already counts as aimed though its input is 0, and the release then leaves input 3.
    // From state 39 the release gives 0, not the 39 it began with.
    const struct {
        u8 state, input, wanted, after_release;
    } rows[] = {
        {0, 0, hip_fire, 0}, {3, 3, aimed_fire, 3}, {2, 0, aimed_fire, 3}, {39, 39, lh_out_fire, 0}};
    for (const auto& row : rows) {
        gun->do_hack_state(row.state);
        gun->input_state(row.input, false);
        // The state machine is not updated in this loop, so the row's state stays and only the
        // requested input is compared.
        gun->action_fire_start(false);
        EXPECT_EQ(gun->input_state(), row.wanted) << int(row.state);
        gun->action_fire_end(false, false);
        EXPECT_EQ(gun->input_state(), row.after_release) << int(row.state);
    }
    gun->do_hack_state(0);
    // 1 | 4 is a press with bit 2 set. The revolver is at rest, so the refusal comes from the flag
    // and not from a busy state.
    EXPECT_FALSE(gun->action(29, 1 | 4, 0)) << "bit 2: never consumed";
    // Both fire states belong to the ban, which is lifted again in state 0.
    for (u8 state : {u8(2), u8(4), u8(12), u8(13), u8(hip_fire), u8(aimed_fire)}) {
        gun->do_hack_state(state);
        EXPECT_TRUE(gun->forbid_nightvision()) << int(state);
    }
    gun->do_hack_state(0);
    EXPECT_FALSE(gun->forbid_nightvision());
    EXPECT_TRUE(gun->is_triggered(1 << rifle_data::t_revolver, 0));
    EXPECT_EQ(gun->weapon_anim_type(), 1u);
    factory_destroy(gun);
}

} // namespace revolver_test
