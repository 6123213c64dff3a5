// The mounted gun's blocks: the mode block registers with its gun when
// linked, mounts the player hanging on it in steps, hears the gun's
// signals on its outputs, reloads it and lets the player go (also when it
// is unlinked while manned);
// the lock block aims its guns at the objects it runs for and releases
// them; the one-shot block fires once and says so only when a shot went
// out; the blocks' options go through their level data.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../trigger_world.h"
#include "ai/ai_brain_unit.h"
#include "game/npc/human/net_human.h"
#include "game/throwables/kulemet.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "vs_blocks/actions/station/vs_kulemet_actions.h"

namespace kulemet_block_cases {

using strings = std::vector<std::string>;
using gun_object = uobject_t<kulemet, 0, 25>;

class live_target : public centity {
public:
    live_target() { health = 100; }
};

class gunner_body : public net_human {
public:
    gunner_body() { health = 100; }
};

class test_player : public cplayer {
public:
    test_player() { health = 100; }
};

// Fixture with one gun, registered under id 700, and one player known to the level. The tests
// start at 5 rounds and reach the gun through its id, as the blocks do in a level.
class kulemet_blocks : public trigger_test::trigger_world {
protected:
    void SetUp() override
    {
        trigger_world::SetUp();
        g_level = &level;
        // The parameters are in place before on_load_static_data is called, which is the step that
        // takes the gun's static data.
        gun->params = &record;
        gun->on_load_static_data();
        gun->name(str_shared("gun"));
        EXPECT_TRUE(registry->e_register(gun.get(), 700));
        // Loaded rounds and reload amount are equal, so one reload takes the count from 5 to 10.
        gun->ammo = gun->ammo_to_reload = 5;
        level.player_object = player.get();
    }
    void TearDown() override
    {
        // Level and player are members of the fixture, so the global pointers to them are cleared
        // before the world is torn down.
        level.player_object = nullptr;
        g_level = nullptr;
        trigger_world::TearDown();
    }

    // Declared ahead of the gun: members are destroyed in reverse order, so the record outlasts
    // the gun member whose params points at it.
    kulemet::static_params record;
    support::frame_level level;
    // The mode over the gun, linked (registered), and the player hanging
    // on the gun as an attach block leaves it.
    vs::kulemet_mode& mode_over_gun()
    {
        auto& mode = add(graph(), new vs::kulemet_mode);
        aim(mode.target, 700);
        // Linking is what registers the block with the gun as vs_control, so the target pin has to
        // be aimed first.
        mode.link();
        EXPECT_TRUE(gun->children.push_back(gtl::weak_ptr<uobject>(static_cast<uobject*>(player.get()))));
        // The attachment has two sides, the gun's list of children and the player's parent, and
        // both are set here because no attach block runs in these tests.
        player->parent = gtl::weak_ptr<uobject>(static_cast<uobject*>(gun.get()));
        return mode;
    }
    // Activated, the view turned, "show_hands" taken on to "do_next".
    void mount(vs::kulemet_mode& mode)
    {
        // The order is the mounting sequence: the processed activation puts the gun in
        // state_mounting, an update with the camera lock released moves it to state_getting_on,
        // and do_next seats the player. Leaving a step out would strand the gun in an earlier
        // state.
        mode.activate();
        queue().process();
        player->stop_locking_camera(false);
        gun->update_state(10);
        mode.do_next_in();
    }

    gtl::intrusive_ptr<gun_object> gun = new gun_object;
    gtl::intrusive_ptr<uobject_t<test_player, 0, 25>> player = new uobject_t<test_player, 0, 25>;
};

TEST_F(kulemet_blocks, the_mode_mounts_the_player_in_steps_passes_the_signals_on_and_lets_go)
{
    auto& mode = mode_over_gun();
    const strings pins = {"in activate",     "in deactivate",   "in do_next",     "in + npc",        "in - npc",
                          "in reload",       "in + detach",     "in - detach",    "out target",      "out finish",
                          "out show_hands",  "out hide_hands",  "out crouch_in",  "out crouch_out",  "out pump_npc",
                          "out fire_start",  "out fire_end",    "out on_shot",    "out no_ammo",     "out overheat",
                          "out empty_click", "out cooled_down", "out cannot_fire"};
    EXPECT_EQ(trigger_test::pin_names(mode), pins);
    EXPECT_EQ(gun->vs_control, &mode) << "registered when linked";
    auto& shown = listen(mode.show_hands_out);
    auto& hidden = listen(mode.hide_hands_out);
    auto& started = listen(mode.fire_start_out);
    auto& clicked = listen(mode.empty_click_out);
    auto& finished = listen(mode.finish);
    mode.activate();
    queue().process();
    // Finish comes with the activation itself, before the player is seated. It stays at 1 to the
    // end of the test, as deactivation does not fire it.
    EXPECT_EQ(finished.count, 1);
    EXPECT_EQ(gun->state, station::state_mounting);
    EXPECT_TRUE(gun->in_use());
    EXPECT_TRUE(gun->player_gunner);
    EXPECT_EQ(gun->player_user().get(), player.get());
    player->stop_locking_camera(false);
    // With the camera no longer locked, this update advances the gun from mounting to getting on
    // and fires show_hands once.
    gun->update_state(10);
    EXPECT_EQ(gun->state, station::state_getting_on);
    EXPECT_EQ(shown.count, 1);
    mode.do_next_in();
    EXPECT_EQ(gun->state, station::state_seated);
    gun->fire_start();
    EXPECT_EQ(started.count, 1);
    gun->fire_end();
    mode.reload_in();
    // 5 rounds plus the reload amount of 5. The fire_start and fire_end above ran without an
    // update between them and used up no round.
    EXPECT_EQ(gun->ammo, 10u) << "a reload adds \"ammo_num\"";
    // Emptied by hand, so that the next fire_start takes the empty-click path and not
    // fire_start_out.
    gun->ammo = 0;
    gun->fire_start();
    EXPECT_EQ(clicked.count, 1);
    mode.detach_on_in();
    EXPECT_TRUE(mode.deactivate_on_use()) << "\"+ detach\": the use key leaves the gun";
    mode.detach_off_in();
    EXPECT_FALSE(mode.deactivate_on_use());
    mode.deactivate();
    queue().process();
    EXPECT_EQ(finished.count, 1) << "no finish on deactivation";
    EXPECT_EQ(hidden.count, 1);
    // Leaving takes two steps as well: deactivation hides the hands and drops the gunner, but the
    // gun stays in this state, still in use, until do_next frees it.
    EXPECT_EQ(gun->state, station::state_refuses_modes);
    EXPECT_FALSE(gun->player_gunner);
    mode.do_next_in();
    EXPECT_EQ(gun->state, station::state_free);
    EXPECT_FALSE(gun->in_use());
    EXPECT_EQ(gun->vs_control, &mode) << "still registered for the next mounting";
}

TEST_F(kulemet_blocks, a_mode_block_unlinked_while_manned_lets_the_player_go_and_leaves_its_gun)
{
    auto& mode = mode_over_gun();
    mount(mode);
    ASSERT_EQ(gun->state, station::state_seated);
    ASSERT_TRUE(gun->player_gunner);
    // Unlike a deactivation, unlinking goes straight to state_free without waiting for do_next,
    // and it clears vs_control, so the gun keeps no pointer to a block that has left.
    mode.unlink();
    EXPECT_EQ(gun->vs_control, nullptr);
    EXPECT_FALSE(gun->in_use());
    EXPECT_FALSE(gun->player_gunner);
    EXPECT_EQ(gun->state, station::state_free);
}

TEST_F(kulemet_blocks, the_lock_aims_its_guns_at_what_it_runs_for_and_releases_them)
{
    gtl::intrusive_ptr<live_target> aimed = new uobject_t<live_target, 0, 25>;
    EXPECT_TRUE(registry->e_register(aimed.get(), 701));
    gtl::intrusive_ptr<gunner_body> body = new uobject_t<gunner_body, 0, 25>;
    body->brain(std::make_unique<ai_brain_unit>());
    // The gunner hangs on the gun before npc_plus is asked to take him; the rest of the test
    // depends on that call succeeding.
    body->parent = gtl::weak_ptr<uobject>(static_cast<uobject*>(gun.get()));
    ASSERT_TRUE(gun->npc_plus(body.get()));
    auto& lock = add(graph(), new vs::kulemet_lock_target);
    aim(lock.target, 701);
    // The block has two pins for two roles: target names what to aim at (701), kulemet_out names
    // the guns that do the aiming (700).
    aim(lock.kulemet_out, 700);
    lock.activate();
    queue().process();
    EXPECT_EQ(gun->target.get(), aimed.get());
    EXPECT_EQ(gun->npc_state, kulemet::npc_firing);
    EXPECT_TRUE(gun->is_working());
    lock.deactivate();
    queue().process();
    EXPECT_EQ(gun->target.get(), nullptr);
    // Releasing drops the target and stops the fire, but the gunner remains on the gun, which is
    // why the state is npc_control and the lock can be activated again below.
    EXPECT_EQ(gun->npc_state, kulemet::npc_control);
    EXPECT_FALSE(gun->is_working());

    // Changed between two activations of the same block. The target is taken as before, so
    // open_fire decides about shooting and not about aiming.
    lock.open_fire = false;
    lock.activate();
    queue().process();
    EXPECT_EQ(gun->target.get(), aimed.get());
    EXPECT_FALSE(gun->is_working()) << "tracking without fire";
    // Takes the gunner off the gun before the local body goes out of scope.
    gun->npc_minus();
}

TEST_F(kulemet_blocks, one_shot_signals_only_when_a_shot_went_out)
{
    auto& shot = add(graph(), new vs::kulemet_one_shot);
    aim(shot.target, 700);
    auto& heard = listen(shot.finish);
    // One round for two activations: the first shot takes the ammo from 1 to 0 and fires finish,
    // the second finds the gun empty and stays silent, so the count ends at 1.
    gun->ammo = 1;
    for (int run = 0; run < 2; ++run) {
        shot.activate();
        queue().process();
    }
    EXPECT_EQ(heard.count, 1);
    EXPECT_EQ(gun->ammo, 0u);
}

TEST_F(kulemet_blocks, the_options_go_through_the_level_data)
{
    vs::kulemet_lock_target lock;
    lock.open_fire = false;
    vs::kulemet_lock_target lock_again;
    vs::kulemet_mode mode;
    mode.deactivate_on_use_flag = true;
    mode.limit_factor = 3;
    vs::kulemet_mode mode_again;
    // Both blocks are written one after the other into a single archive and must be read in the
    // same order. A block that reads more or less than it wrote would shift the data of the next
    // one.
    const trigger_test::bytes data = vfx::archive_bytes(0, [&](u_archive& out) {
        lock.save_dynamic(out);
        mode.save_dynamic(out);
    });
    archive_test::reading in(data);
    lock_again.load_dynamic(*in, 20);
    mode_again.load_dynamic(*in, 20);
    EXPECT_FALSE(in->failed());
    EXPECT_FALSE(lock_again.open_fire);
    EXPECT_TRUE(mode_again.deactivate_on_use_flag) << "the station mode's record";
    EXPECT_FLOAT_EQ(mode_again.limit_factor, 3);
}

} // namespace kulemet_block_cases
