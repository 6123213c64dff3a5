// The double-barrelled and the drum shotgun through their registrations,
// held by a player who carries a writer-made box of shells, without a
// level's world: the trigger keys, the barrels and their fired cases, the
// shots' cartridge counts and flags, the reload steps driven by their time
// tags and motion ends, the level and saved data, the drum's chamber mask,
// its turns and its reload machine, and saved drum indices past the tables.

#include <gtest/gtest.h>

#include <vector>

#include "animation/motion/time_tag.h"
#include "core/archive/u_archive.h"
#include "formats/content_writers.h"
#include "game/items/inventory.h"
#include "game/throwables/bullets/bullet_server.h"
#include "game/weapons/firearms.h"
#include "game/weapons/weapon_ammo.h"
#include "game/weapons/weapons_kinds.h"
#include "game_data/weapon_data_writer.h"
#include "objects/base/cplayer.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_managers.h"
#include "support/level_doubles.h"
#include "vEdiroz/level/igame_level.h"

namespace shotguns_test {

using duplet_manager = object_manager_hud<weapon_duplet_kind, weapon_duplet_hud_item_kind, 0>;
using drum_manager = object_manager_hud<weapon_uboynicheg_kind, weapon_uboynicheg_hud_item_kind, 0>;
using ammo_manager = object_manager<weapon_ammo, 1, 25>;
using namespace duplet_data;

// The firearm record's ammo class, the ammo static data and the box instance all use this one key,
// which is how the gun's search through the player's inventory ends at the fixture's box.
constexpr u32 shell_key = 0x5E11;

// Serves both directions of the tests: static records go through it into the managers, and saved
// bytes go through it back into a gun.
u_archive_ptr reader_of(const vfx::bytes& data)
{
    return create_u_archive_stream(support::owning_reader(data.data(), data.size()));
}

// The player's boxes by key.
class shell_bag final : public inventory {
public:
    // The second argument is ignored and the first box with the key wins; null means that the
    // player carries no such cartridge. The bag holds plain pointers, so the fixture's `box`
    // reference is what keeps the weapon_ammo alive.
    inventory_item* get_item_sdata_key(int key, int) const override
    {
        for (weapon_ammo* box : boxes)
            if (box->params->info.static_id == u32(key))
                return box;
        return nullptr;
    }
    std::vector<weapon_ammo*> boxes;
};

// The base asks for the inventory through a const method that returns a mutable pointer, hence the
// const_cast. The bag is a member, so it lives exactly as long as the player.
class shooter final : public cplayer {
public:
    ::inventory* player_inventory() const override { return const_cast<shell_bag*>(&bag); }
    shell_bag bag;
};

// The default of 8 pellets per cartridge is what the drum test counts in the bullet queue;
// changing it here changes the expected number there.
vfx::bytes shotgun_record(const char* class_name, u32 mag_size, s32 buck_shot = 8)
{
    vfx::weapon_record_fields weapon;
    weapon.version = 30;
    weapon.hud_fire_bone = weapon.hud_shell_bone = "";
    vfx::firearm_fields firearm;
    firearm.mag_size = mag_size;
    firearm.max_bullets_in_burrel = 0;
    firearm.ammo_class = shell_key;
    firearm.cartridge.buck_shot = buck_shot;
    return vfx::firearm_static_record(class_name, weapon, firearm);
}

// A weapon of the registration held by the level's player, with a box of
// `shells` carried.
template <class Manager, class Gun, u32 ClassId>
class held : public ::testing::Test {
protected:
    // Each test calls this first, instead of a SetUp, because the magazine size and the carried
    // shells differ by test. The level, the player and the box are in place before the gun is made
    // and attached.
    void hold(const char* class_name, u32 mag_size, s32 shells)
    {
        g_level = &level;
        level.the_player = player.get();
        player->health = 1;
        ammo.load_static_data({CLSID_AMMO, shell_key}, reader_of(vfx::ammo_static_record({})));
        box = gtl::intrusive_ptr<weapon_ammo>(static_cast<weapon_ammo*>(ammo.object_instance(shell_key)));
        box->box_curr(shells);
        player->bag.boxes.push_back(box.get());
        // The static data is stored under id 1 and the instance is then asked for by that same id,
        // so the load has to come first.
        guns.cache().load_static_data({ClassId, 1}, reader_of(shotgun_record(class_name, mag_size)));
        object = static_cast<uobject*>(guns.object_instance(1));
        // The cast down to Gun holds only because the Manager given to the fixture makes that
        // class. `object` keeps the base pointer, which the teardown needs for factory_destroy.
        gun = static_cast<Gun*>(object->dcast_weapon_magazined());
        gun->parent = uobject::object_ref(player.get());
        // Puts the gun into state 0 with no input and then lets it settle its target from that, so
        // that a test's first press does not depend on how the instance was created.
        gun->do_hack_state(0);
        gun->input_state(0, false);
        gun->update_target_state();
    }
    void TearDown() override
    {
        // A test that stopped before its gun was made has nothing to undo. Otherwise the view
        // model goes first, then the link to the player, then the gun; g_level is cleared last, so
        // the level can still be reached while the gun is destroyed.
        if (object) {
            object->dcast_chud_item_container()->destroy_hud_item();
            gun->parent.reset();
            factory_destroy(object);
        }
        g_level = nullptr;
    }
    // This and motion_end() stand in for the motion player. A shot or a loaded shell comes with a
    // tag, the next reload step with a motion's end, so a test can look at the gun between the
    // two.
    void tag(const str_shared& name) { gun->on_event({0, name, 0}, 0, 0); }
    void motion_end() { gun->on_animation_end(str_shared::empty, 0); }

    support::player_level level;
    gtl::intrusive_ptr<shooter> player{new shooter};
    ammo_manager ammo{CLSID_AMMO};
    gtl::intrusive_ptr<weapon_ammo> box;
    Manager guns{ClassId};
    uobject* object = nullptr;
    Gun* gun = nullptr;
};


// ---- the double-barrelled shotgun --------------------------------------------------------------

class duplet : public held<duplet_manager, weapon_duplet, CLSID_WEAPON_DUPLET> {
protected:
    const weapon_duplet::static_params& r() const { return gun->duplet_record(); }
    // A press of the fire (29) or the aim (30) key, then one step.
    void press(u32 key)
    {
        // The press must be reported as taken. Tests that call action() without the step that
        // follows here look at target_state() instead of current_state().
        EXPECT_TRUE(gun->action(key, 1, 0));
        gun->update_fsm();
    }
    // The fire motion's tag of the state entered, then the rest.
    void fire_tag()
    {
        // The state entered decides which tag is sent: after the aim key on a full gun it is the
        // double one, and a state that is neither double nor left gets the right barrel's.
        const u8 s = gun->current_state();
        tag(is_double_state(s) ? r().event_attack_boy_dbl
            : is_left_state(s) ? r().event_attack_boy_left
                               : r().event_attack_boy_right);
        // Skips what is left of the fire motion. Without the return to state 0 the next press
        // would arrive while the gun still stands in its fire state.
        gun->do_hack_state(0);
        gun->target_state(0);
    }
};

TEST_F(duplet, two_shells_fire_left_then_right_then_the_empty_trigger_asks_for_the_reload_that_loads_both)
{
    // Setting the loaded count directly takes nothing from the box, so the four carried shells are
    // still there at the reload, and the double load brings them from 4 to 2.
    hold("WEAPON_DUPLET", 2, 4);
    gun->ammo_loaded(2);
    press(29);
    ASSERT_EQ(gun->current_state(), fire_left) << "a full gun fires its left barrel first";
    EXPECT_EQ(gun->target_state(), 0);
    fire_tag();
    EXPECT_EQ(gun->ammo_loaded(), 1u);
    EXPECT_TRUE(gun->shell_fired[0]);
    EXPECT_FALSE(gun->shell_fired[1]);
    press(29);
    ASSERT_EQ(gun->current_state(), fire_right);
    fire_tag();
    EXPECT_EQ(gun->ammo_loaded(), 0u);
    EXPECT_TRUE(gun->shell_fired[1]);

    // Empty: the click and a reload request, then the breech opens.
    press(29);
    EXPECT_EQ(gun->fire_state, fire_state_clicked);
    EXPECT_EQ(gun->current_state(), 9) << "the reload starts with the box carried";
    motion_end();
    ASSERT_EQ(gun->current_state(), load_double) << "both cases fired, two or more shells: one double load";
    // Looked at between the motion's end and the load tag: the old cases leave when the breech has
    // opened, the new shells come only with the tag, and in between both sides are empty.
    EXPECT_EQ(gun->shell_loaded[0] + gun->shell_loaded[1], 0) << "the fired cases thrown out";
    tag(r().event_reload_shell_dbl);
    EXPECT_EQ(gun->ammo_loaded(), 2u);
    EXPECT_EQ(box->units(), 2u) << "one shell into each side";
    motion_end();
    ASSERT_EQ(gun->current_state(), close_breech);
    motion_end();
    EXPECT_EQ(gun->current_state(), 0);
    EXPECT_EQ(gun->shell_loaded[0] + gun->shell_loaded[1], 2);
    EXPECT_FALSE(gun->shell_fired[0] || gun->shell_fired[1]);
}

TEST_F(duplet, the_aim_key_fires_both_only_above_half_a_magazine_and_the_shot_takes_both_with_flag_4)
{
    hold("WEAPON_DUPLET", 2, 0);
    gun->ammo_loaded(2);
    press(30);
    ASSERT_EQ(gun->current_state(), fire_double);
    EXPECT_EQ(gun->ammo_to_fire(), 2u);
    weapon_params shot;
    gun->on_get_shot_params(shot);
    // The mask 0x1C keeps bits 4, 8 and 16, the ones that tell the cartridge count, so other bits
    // in `extra` cannot disturb the comparison. Two cartridges give 4.
    EXPECT_EQ(shot.extra & 0x1C, 4);
    EXPECT_EQ(gun->get_shot_sound(), doubletap_sound);
    EXPECT_EQ(gun->get_echo_sound_id(), dbl_echo_sound);
    fire_tag();
    EXPECT_EQ(gun->ammo_loaded(), 0u);

    // One shell sits in the right barrel: either key fires only it.
    for (u32 key : {29u, 30u}) {
        // Half of a magazine of two is 1, and one loaded shell is not above it, so the aim key
        // falls back to a single shot. The fired marks are cleared because the previous shot's
        // would carry over into this pass.
        gun->ammo_loaded(1);
        gun->shell_fired[0] = gun->shell_fired[1] = false;
        press(key);
        EXPECT_EQ(gun->current_state(), fire_right) << key;
        EXPECT_EQ(gun->shell_loaded[1], 1);
        EXPECT_EQ(gun->shell_loaded[0], 0);
        fire_tag();
    }
    EXPECT_EQ(gun->get_echo_sound_id(), 3u) << "a single shot's echo";
}

TEST_F(duplet, a_magazine_of_four_fires_each_side_as_a_pair_and_flags_the_cartridge_count)
{
    // With four chambers a side owns two of them, and the left one has indices 0 and 2. One press
    // empties a side, so the count goes 4, 2, 0.
    hold("WEAPON_DUPLET", 4, 0);
    gun->ammo_loaded(4);
    press(29);
    ASSERT_EQ(gun->current_state(), fire_left);
    EXPECT_EQ(gun->ammo_to_fire(), 2u) << "the left pair";
    fire_tag();
    EXPECT_EQ(gun->ammo_loaded(), 2u);
    EXPECT_TRUE(gun->shell_fired[0] && gun->shell_fired[2]);
    press(29);
    ASSERT_EQ(gun->current_state(), fire_right);
    EXPECT_EQ(gun->ammo_to_fire(), 2u);
    fire_tag();
    EXPECT_EQ(gun->ammo_loaded(), 0u);
    // The flag follows the cartridges that the shot takes: all 4 give 16, a double shot with 3
    // left gives 8, a right pair gives 4, and a lone shell sets none of the three bits.
    const struct {
        u32 loaded;
        u8 state;
        u16 flag;
    } rows[] = {{4, fire_double, 16}, {3, fire_double, 8}, {2, fire_right, 4}, {1, fire_right, 0}};
    for (const auto& row : rows) {
        gun->ammo_loaded(row.loaded);
        // The fire state is written directly, without a press or a motion, and the parameters are
        // fresh for each row, so no flag is left from the row before.
        gun->fire_state = row.state;
        weapon_params shot;
        gun->on_get_shot_params(shot);
        EXPECT_EQ(shot.extra & 0x1C, row.flag) << row.loaded;
    }
}

TEST_F(duplet, the_reload_choice_by_fired_sides_and_shells_carried)
{
    hold("WEAPON_DUPLET", 2, 0);
    // Both sides fired with two shells carried load together; with only one shell the right side
    // is served first. A single fired side is loaded alone even when more shells are carried, and
    // with none the breech just closes.
    const struct {
        bool fired_left, fired_right;
        s32 carried;
        u8 step;
    } rows[] = {{true, true, 2, load_double}, {true, true, 1, load_right}, {true, false, 3, load_left},
                {false, true, 3, load_right},  {true, true, 0, close_breech}};
    for (const auto& row : rows) {
        box->box_curr(row.carried);
        // The order matters: both sides are filled from a count of two, then marked as fired, and
        // only then is the count lowered to match. For {true, false, 3} this leaves one live shell
        // on the left's opposite side and a count of 1.
        gun->ammo_loaded(2);
        gun->sync_barrels(true);
        gun->shell_fired[0] = row.fired_left;
        gun->shell_fired[1] = row.fired_right;
        gun->ammo_loaded(2 - u32(row.fired_left) - u32(row.fired_right));
        // State 9 is the opening of the breech; the end of its motion is the moment when the next
        // step is chosen.
        gun->do_hack_state(9);
        motion_end();
        EXPECT_EQ(gun->current_state(), row.step) << row.fired_left << row.fired_right << row.carried;
    }
    // One shell for two fired sides: the right barrel, then the breech closes.
    box->box_curr(1);
    gun->ammo_loaded(0);
    gun->shell_fired[0] = gun->shell_fired[1] = true;
    gun->do_hack_state(9);
    motion_end();
    ASSERT_EQ(gun->current_state(), load_right);
    tag(r().event_reload_shell_right);
    motion_end();
    ASSERT_EQ(gun->current_state(), close_breech);
    motion_end();
    EXPECT_EQ(gun->ammo_loaded(), 1u);
    EXPECT_EQ(gun->shell_loaded[1], 1);
    EXPECT_EQ(gun->shell_loaded[0], 0) << "the left barrel stays empty";
}

TEST_F(duplet, presses_it_does_not_take_and_the_level_data_grip_bits)
{
    hold("WEAPON_DUPLET", 2, 0);
    gun->ammo_loaded(2);
    EXPECT_FALSE(gun->action(29, 1 | 4, 0)) << "a modifier press is not consumed";
    EXPECT_EQ(gun->target_state(), 0);
    EXPECT_TRUE(gun->action(29, 2, 0)) << "a release is taken and does nothing";
    // The sprint is recognised from this animation parameter, so it is set back to 0 below to keep
    // the remaining checks out of the sprint.
    gun->hud_anim_param(str_shared("move_speed"), 4.3f);
    EXPECT_TRUE(gun->action(29, 1, 0));
    EXPECT_EQ(gun->target_state(), 0) << "sprinting: the press only leaves the sprint";
    gun->hud_anim_param(str_shared("move_speed"), 0.0f);
    EXPECT_TRUE(gun->is_triggered(8, 0));
    EXPECT_FALSE(gun->is_triggered(4, 0));
    EXPECT_FALSE(gun->need_aim_toggle());
    EXPECT_EQ(gun->state_name(load_left), str_shared("e_reload_left"));

    // Covers the four combinations of the two grip bits; the other attachment bits are left as
    // they were.
    for (u64 bits : {u64(0), grip_base_flag, grip_flag, grip_base_flag | grip_flag}) {
        gun->attachments = (gun->attachments & ~(grip_base_flag | grip_flag)) | bits;
        const vfx::bytes level = vfx::archive_bytes(0x10, [&](u_archive& out) { gun->save_dynamic(out); });
        // Flips both bits after saving, so a load that restored nothing would fail. With only
        // grip_flag saved, the gun holds only grip_base_flag here and must come back with
        // grip_flag alone.
        gun->attachments ^= grip_base_flag | grip_flag;
        // Fills the barrels from the two loaded shells, so that finding them empty afterwards is
        // the work of the load.
        gun->sync_barrels();
        u_archive_ptr in = reader_of(level);
        gun->load_dynamic(*in, 30);
        ASSERT_FALSE(in->failed());
        // Nothing may be left over: the reader has to consume exactly what save_dynamic wrote.
        EXPECT_EQ(in->unread(), 0) << "\"ad_grip_base\" and \"ad_grip\" last";
        EXPECT_EQ(gun->attach_flags() & (grip_base_flag | grip_flag), bits);
        EXPECT_EQ(gun->fire_state, fire_state_unset);
        EXPECT_EQ(gun->shell_loaded[0] + gun->shell_loaded[1], 0) << "clear until the next sync";
    }
}

TEST_F(duplet, without_a_view_model_presses_fire_no_faster_than_the_pause_and_mark_a_side)
{
    hold("WEAPON_DUPLET", 2, 0);
    // An NPC's: held by no player of the level.
    gun->parent.reset();
    ASSERT_FALSE(gun->has_view_model());
    gun->ammo_loaded(2);
    // Both arguments are equal and large, so the second press, made right after the first, falls
    // well inside the pause. Clearing next_shot_time lets the first one through.
    gun->queue_interval(100000, 100000);
    gun->next_shot_time = 0;
    gun->doubletap(0);
    EXPECT_EQ(gun->ammo_loaded(), 1u) << "the press fires at once";
    EXPECT_TRUE(gun->shell_fired[0] || gun->shell_fired[1]) << "a side marked fired";
    EXPECT_GE(gun->next_shot_time, 100000u);
    gun->doubletap(0);
    EXPECT_EQ(gun->ammo_loaded(), 1u) << "not before the pause is over";
    // One below the largest u32, far ahead of the clock, so the press with the other argument must
    // be held back as well.
    gun->next_shot_time = 0xFFFFFFFFu - 1;
    gun->doubletap(1);
    EXPECT_EQ(gun->ammo_loaded(), 1u);
}

// ---- the drum shotgun --------------------------------------------------------------------------

class drum : public held<drum_manager, weapon_uboynicheg, CLSID_WEAPON_UBOYNICHEG> {
protected:
    const weapon_uboynicheg::static_params& r() const { return gun->uboynicheg_record(); }
};

TEST_F(drum, the_loaded_count_sets_the_chamber_mask_and_each_shot_turns_the_drum)
{
    hold("WEAPON_UBOYNICHEG", 6, 0);
    // A count of n sets the lowest n bits: 4 gives 0x0F and 6 gives 0x3F.
    const struct {
        u32 loaded;
        u8 shells;
    } rows[] = {{0, 0}, {1, 0x01}, {4, 0x0F}, {6, 0x3F}};
    for (const auto& row : rows) {
        gun->ammo_loaded(row.loaded);
        EXPECT_EQ(gun->shells, row.shells) << row.loaded;
    }
    gun->baraban_idle_idx = 5;
    gun->update_on_rotate_baraban();
    EXPECT_EQ(gun->baraban_idle_idx, 0) << "a drum of six at position 5 goes to 0";
    gun->update_on_shoot_anim(6);
    EXPECT_EQ(gun->baraban_idle_idx, 1);
    EXPECT_TRUE(gun->is_triggered(4, 0));

    // A shot: the 8 pellets of the chamber under the hammer into the
    // level's bullet queue, the count down.
    bullet_server bullets;
    level.bullets = &bullets;
    // Three loaded make the mask 0x07. The shot takes one cartridge, whose 8 pellets are queued as
    // separate bullets, and the mask follows the count of 2 down to 0x03.
    gun->ammo_loaded(3);
    gun->fire_trace({0, 0, 0, 1}, {0, 0, 1, 0}, {1, 0, 0, 0}, 0);
    EXPECT_EQ(bullets.pending_count(), 8u);
    EXPECT_EQ(gun->ammo_loaded(), 2u);
    EXPECT_EQ(gun->shells, 0x03);
    // An empty chamber under the hammer: a dry-fire turn and no shot.
    gun->shells = 0x06;
    gun->fire_trace({0, 0, 0, 1}, {0, 0, 1, 0}, {1, 0, 0, 0}, 0);
    EXPECT_EQ(gun->current_state(), uboynicheg_data::dry_turn);
    EXPECT_EQ(gun->ammo_loaded(), 2u);
    EXPECT_EQ(bullets.pending_count(), 8u) << "the dry turn fires nothing";
    // The server is a local of this test while the level outlives it into the teardown, so the
    // pointer has to be dropped before the server is gone.
    level.bullets = nullptr;
}

TEST_F(drum, a_reload_runs_its_steps_and_loads_shell_by_shell_at_its_tag)
{
    hold("WEAPON_UBOYNICHEG", 6, 10);
    gun->ammo_loaded(0);
    gun->reload();
    EXPECT_EQ(gun->reload_state, uboynicheg_data::step_fast) << "an empty drum starts with the fast reload";
    EXPECT_EQ(gun->shell_to_reload, 1);
    EXPECT_EQ(gun->current_state(), 9);
    tag(r().event_reload_shell);
    EXPECT_EQ(gun->ammo_loaded(), 1u);
    EXPECT_EQ(box->units(), 9u);
    // Each motion end picks the next step; each single load's tag loads one.
    std::vector<u8> steps;
    // The bound of 20 ends the loop if the machine never leaves state 9. The tag is sent only in
    // the three steps that load a single shell, while the other steps just end their motion. Five
    // more loads bring the count from 1 to 6 and the box from 9 to 4.
    for (int i = 0; i < 20 && gun->current_state() == 9; ++i) {
        motion_end();
        steps.push_back(gun->reload_state);
        if (gun->reload_state == uboynicheg_data::step_shell_right ||
            gun->reload_state == uboynicheg_data::step_shell_third || gun->reload_state == uboynicheg_data::step_shell)
            tag(r().event_reload_shell);
    }
    EXPECT_EQ(gun->ammo_loaded(), 6u) << "every chamber loaded";
    EXPECT_EQ(box->units(), 4u);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), uboynicheg_data::step_fast_turn) << "the fast reload's dry-fire turn";
    EXPECT_EQ(gun->current_state(), 0) << "idle at the end";

    // Full: the tag loads nothing more.
    tag(r().event_reload_shell);
    EXPECT_EQ(gun->ammo_loaded(), 6u);
    EXPECT_EQ(box->units(), 4u);
    // All of bits 1 to 5 set: refused whatever bit 0 holds.
    gun->shells = 0x3E;
    gun->ammo_loaded(5);
    // Setting the count to 5 rewrote the mask to 0x1F, in which bit 5 is clear, so the wanted mask
    // has to be put back after it.
    gun->shells = 0x3E;
    // Asks for the reload state beforehand, so that the refusal shows as a change back to 0 and
    // not as a value that was there already.
    gun->target_state(9);
    gun->reload();
    EXPECT_EQ(gun->target_state(), 0);
}

TEST_F(drum, a_fire_press_during_a_reload_with_a_shell_in_ends_it)
{
    hold("WEAPON_UBOYNICHEG", 6, 10);
    gun->ammo_loaded(1);
    // The drum's settle takes no state of the caller's: placed directly.
    gun->operable_item::do_state_switch(9, 1);
    gun->action_fire_start(false);
    EXPECT_EQ(gun->input_state(), 45);
    gun->ammo_loaded(0);
    // Clears the 45 left by the first press; otherwise the check below would read the old input.
    gun->input_state(0, false);
    gun->action_fire_start(false);
    EXPECT_NE(gun->input_state(), 45) << "none loaded: the base's fire start";
}

TEST_F(drum, saved_drum_indices_past_the_tables_read_and_turn_without_reading_past_them)
{
    hold("WEAPON_UBOYNICHEG", 9, 0);
    gun->ammo_loaded(9);
    EXPECT_EQ(gun->shells, 0xFF) << "never more than eight bits";
    // The loop has no expectation of its own: each index is sent through the turning, showing,
    // loading and drawing paths, and getting through them is the result.
    for (u8 index : {u8(5), u8(6), u8(8), u8(200)}) {
        gun->baraban_idle_idx = index;
        gun->shell_to_reload = index;
        gun->update_on_shoot_anim(9);
        gun->update_on_show_anim(9);
        gun->on_reload_shell(index);
        gun->play_anim_reload();
        gun->update_oboyma_visibility(gun->shells);
    }
    // The four values differ, so fields stored or read in the wrong order show up. 0x2A has gaps
    // between its bits, so it cannot have been rebuilt from a loaded count.
    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) {
        gun->shells = 0x2A;
        gun->reload_state = 19;
        gun->shell_to_reload = 3;
        gun->baraban_idle_idx = 7;
        gun->save_active(out);
    });
    // Zeroed so that the values checked below can only come from the archive.
    gun->shells = gun->reload_state = gun->shell_to_reload = gun->baraban_idle_idx = 0;
    u_archive_ptr in = reader_of(saved);
    gun->load_active(*in, 30);
    ASSERT_FALSE(in->failed());
    EXPECT_EQ(gun->shells, 0x2A);
    EXPECT_EQ(gun->reload_state, 19);
    EXPECT_EQ(gun->shell_to_reload, 3);
    EXPECT_EQ(gun->baraban_idle_idx, 7);
}

TEST(drum_view, camera_tracks_by_name_parts)
{
    // The names share no common prefix, so a match rests on a part inside the name. The left
    // reload gives 32, the hits and the empty shot give 1.
    const struct {
        const char* name;
        bool plays;
        u32 flags;
    } rows[] = {{"uboy_reload_left_in", true, 32}, {"uboy_strong_hit", true, 1}, {"uboy_shtyk_1", true, 1},
                {"a_strong_1", true, 1},           {"a_butt_2", true, 1},         {"x_shoot_empty_0", true, 1},
                {"idle", false, 0}};
    for (const auto& row : rows) {
        // 99 is no row's value, so a track that plays has to write its flags. For a name that does
        // not play they are not checked.
        u32 flags = 99;
        EXPECT_EQ(weapon_uboynicheg_hud_item::check_camera_track(str_shared(row.name), flags), row.plays) << row.name;
        if (row.plays) {
            EXPECT_EQ(flags, row.flags) << row.name;
        }
    }
}

} // namespace shotguns_test
