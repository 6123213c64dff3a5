// The rifle with the alternative fire mode through its registration,
// without a level: its record saved back, the volley's count and the
// recovery it asks for, the keys a volley consumes, the holder's limits,
// and the volley's shot motion drawn from a set with no motion.

#include <gtest/gtest.h>

#include <vector>

#include "game/items/inventory.h"
#include "game/weapons/special/weapon_abzac.h"
#include "game/weapons/weapons_kinds.h"
#include "objects/base/cplayer.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_managers.h"
#include "special_records.h"

namespace abzac_test {

using manager = object_manager_hud<weapon_abzac_kind, weapon_abzac_hud_item_kind, 0>;
using record = manager::object_hud::static_params;
using special_records::reader_of;
using namespace abzac_data;

// Both the bytes a test loads and the bytes it expects back from a save come from here, so a round
// trip must use the same options on both sides. Fields not named here keep the writer's defaults.
vfx::bytes written(u8 options)
{
    vfx::firearm_fields fields;
    fields.mag_size = 10;
    // The rate is written as 600 a minute and reads back as 60 / 600 = 0.1 seconds between shots,
    // the number the tests compare with.
    fields.abzac = {.allow_alt_crouch = true, .ugly_fire_count = 3, .ugly_rpm = 600, .ugly_shot_particles = "ugly"};
    fields.abzac.ugly_out_track = "ugly_out";
    return special_records::record_of("WEAPON_ABZAC", fields, options);
}

TEST(abzac, its_record_reads_in_file_order_and_saves_back)
{
    for (u8 options : {u8(0), u8(1)}) {
        record r;
        u_archive_ptr in = reader_of(written(options));
        // The version leads the record and load takes it as an argument, so it has to be read from
        // the stream first.
        r.load(*in, in->r_u16(0, "version"));
        ASSERT_FALSE(in->failed());
        EXPECT_EQ(in->unread(), 0);
        EXPECT_EQ(r.ugly_fire_count, 3);
        EXPECT_FLOAT_EQ(r.ugly_rpm, 0.1f) << "held as seconds per shot";
        EXPECT_EQ(r.ugly_particles.shot_particles, str_shared("ugly"));
        EXPECT_EQ(r.sounds.size(), sound_count);
        EXPECT_EQ(r.hud.ugly_out_track, str_shared("ugly_out"));
        const vfx::bytes back = vfx::archive_bytes(options, [&](u_archive& out) {
            // The version is written by hand because load never consumed it. It must be 30, as in
            // record_of, and the weapon part must come before the view model's part, or the bytes
            // would differ.
            out.w_u16(0, "version", "u16", 30);
            static_cast<const weapon_abzac::static_params&>(r).save(out);
            r.hud.save(out, r.hud_model);
        });
        EXPECT_EQ(back, written(options));
    }
}

// A motion number is the shot count wrapped by the size of the set: 7 over three motions gives 1.
// An empty set must answer 0 without taking the remainder.
TEST(abzac, a_volley_shot_motion_from_a_set_without_motions_divides_by_nothing)
{
    EXPECT_EQ(volley_motion(7, 0), 0u);
    EXPECT_EQ(volley_motion(7, 3), 1u);
}

class held_abzac : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The record has to be in the cache under id 1 before object_instance(1) is asked for a
        // rifle made from it.
        r = managers.cache().load_static_data({CLSID_WEAPON_ABZAC, 1}, reader_of(written(0)));
        ASSERT_NE(r, nullptr);
        gun = static_cast<weapon_abzac*>(static_cast<uobject*>(managers.object_instance(1)));
        ASSERT_NE(gun, nullptr);
        gun->ammo_loaded(10);
        gun->do_hack_state(0);
        gun->input_state(0, false);
        gun->update_target_state();
    }
    void TearDown() override { factory_destroy(gun); }

    // Declared first and destroyed after TearDown, so the manager outlives the rifle it made.
    manager managers{CLSID_WEAPON_ABZAC};
    record* r = nullptr;
    weapon_abzac* gun = nullptr;
};

TEST_F(held_abzac, the_third_volley_shot_asks_for_the_recovery_and_an_empty_magazine_in_the_volley_too)
{
    // The record's volley is three shots. Two raise ugly_shots to 2 and leave the target alone;
    // the third asks for the recovery and sets the count back to 0.
    gun->do_hack_state(volley_state);
    gun->on_shot(1, 1);
    gun->on_shot(1, 1);
    EXPECT_EQ(gun->ugly_shots, 2);
    EXPECT_NE(gun->target_state(), recovery_state) << "two shots ask nothing";
    gun->on_shot(1, 1);
    EXPECT_EQ(gun->target_state(), recovery_state);
    EXPECT_EQ(gun->ugly_shots, 0);
    // on_shot only sets the target; the state machine's update makes it the current state.
    gun->update_fsm();
    EXPECT_EQ(gun->current_state(), recovery_state);

    gun->do_hack_state(volley_state);
    // The target still holds the recovery from the first half. Without this reset the last check
    // would pass even if the empty magazine asked for nothing.
    gun->target_state(volley_state);
    // The count was reset to 0, so the single shot below is far from the third, and only the empty
    // magazine can ask for the recovery.
    gun->ammo_loaded(0);
    gun->on_shot(1, 1);
    EXPECT_EQ(gun->target_state(), recovery_state) << "the shot that empties the magazine";
}

TEST_F(held_abzac, during_a_volley_fire_and_aim_presses_are_consumed_and_the_holder_is_held)
{
    gun->do_hack_state(volley_state);
    gun->input_state(volley_state, false);
    // 29 is the fire key, 30 the aim key and 1 a press. True means the press was consumed,
    // although it changes no input state.
    EXPECT_TRUE(gun->action(29, 1, 0));
    EXPECT_TRUE(gun->action(30, 1, 0));
    EXPECT_EQ(gun->input_state(), volley_state) << "nothing changed";
    // Only the crouch permission is set in the test's record; the jump one stays at the writer's
    // default.
    EXPECT_FALSE(gun->allow_jump()) << "\"allow_alt_jump\" false";
    EXPECT_TRUE(gun->allow_crouch()) << "\"allow_alt_crouch\" true";
    EXPECT_FALSE(gun->can_changed());
    EXPECT_TRUE(gun->is_item_busy());
    gun->do_hack_state(recovery_state);
    EXPECT_TRUE(gun->allow_jump()) << "allowed again in the recovery";
    EXPECT_TRUE(gun->can_changed());
}

TEST_F(held_abzac, without_autofire_the_fire_key_asks_single_shots_and_the_aim_key_a_volley)
{
    gun->action_fire_start(false);
    EXPECT_EQ(gun->input_state(), 6);
    gun->action_fire_end(false, false);
    EXPECT_EQ(gun->input_state(), 0);
    gun->action_aim_start(false);
    EXPECT_EQ(gun->input_state(), volley_state);
    // The input already asks for the volley, but the current state is still 0. The rate follows
    // the current state, so it changes only after the next line.
    EXPECT_FLOAT_EQ(gun->rpm(), gun->weapon_data().rpm) << "the base rate outside a volley";
    gun->do_hack_state(volley_state);
    EXPECT_FLOAT_EQ(gun->rpm(), 0.1f);
    EXPECT_EQ(gun->get_shot_sound(), ugly_sound);
    EXPECT_EQ(gun->particles_data().shot_particles, str_shared("ugly"));
}

// A sprinting player whose inventory records the steps told to it.
class step_log final : public inventory {
public:
    // The slot of the item's report (the step's second parameter).
    void on_fsm_step(int, u32 slot, int, int, int, int, int, int, int, int, int, int) override { steps.push_back(slot); }
    // One entry for each call, in call order, so comparing the whole vector also catches a step
    // told twice.
    std::vector<u32> steps;
};
class running_player final : public cplayer {
public:
    ::inventory* player_inventory() const override { return const_cast<step_log*>(&items); }
    // Held by value, so it lives exactly as long as the player; player_inventory is const, hence
    // the const_cast there.
    step_log items;
};

TEST_F(held_abzac, an_aim_press_that_ends_a_sprint_does_nothing_else)
{
    gtl::intrusive_ptr<running_player> holder{new running_player};
    gun->parent = uobject::object_ref(holder.get());
    holder->state_real = holder->state_target = player_state::sprint | player_state::forward;
    EXPECT_TRUE(gun->action(30, 1, 0));
    EXPECT_EQ(gun->input_state(), 0) << "no volley asked";
    EXPECT_EQ(holder->state_target & player_state::sprint, 0u) << "the sprint ended";
    // The first press took the sprint out of state_target only. Copying it to state_real makes the
    // next press come from a walking player.
    holder->state_real = holder->state_target;  // the next frame walks
    EXPECT_TRUE(gun->action(30, 1, 0)) << "walking now: the press asks the volley";
    EXPECT_EQ(gun->input_state(), volley_state);
    // The rifle is destroyed later, in TearDown, so its link to the holder is cleared before the
    // holder goes out of scope.
    gun->parent = uobject::object_ref();
}

TEST_F(held_abzac, the_end_of_the_recovery_motion_rests_the_rifle_and_tells_the_holder_step_255)
{
    gtl::intrusive_ptr<running_player> holder{new running_player};
    gun->parent = uobject::object_ref(holder.get());
    gun->do_hack_state(recovery_state);
    // The motion's name must be the one the record gives for the recovery; its end leads straight
    // to state 0, with no update of the state machine in between.
    gun->on_animation_end(str_shared("return_to_normal"), 0);
    EXPECT_EQ(gun->current_state(), 0);
    EXPECT_EQ(holder->items.steps, (std::vector<u32>{recovered_step}));
    gun->parent = uobject::object_ref();
}

} // namespace abzac_test
