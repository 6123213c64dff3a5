// The mounted gun's blocks: the mode block seats the level's player at its
// guns, hears their signals on its outputs, reloads them and lets them go;
// the lock block aims its guns at the objects it runs for and releases
// them; the one-shot block fires once and says so only when a shot went
// out; the blocks' options go through their level data.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../trigger_world.h"
#include "ai/ai_brain_unit.h"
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

class gunner_body : public human {
public:
    gunner_body() { health = 100; }
};

class test_player : public cplayer {
public:
    test_player() { health = 100; }
};

class kulemet_blocks : public trigger_test::trigger_world {
protected:
    void SetUp() override
    {
        trigger_world::SetUp();
        g_level = &level;
        gun->params = &record;
        gun->on_load_static_data();
        gun->name(str_shared("gun"));
        EXPECT_TRUE(registry->e_register(gun.get(), 700));
        gun->ammo = gun->ammo_to_reload = 5;
        level.player_object = player.get();
    }
    void TearDown() override
    {
        level.player_object = nullptr;
        g_level = nullptr;
        trigger_world::TearDown();
    }

    kulemet::static_params record;
    support::frame_level level;
    gtl::intrusive_ptr<gun_object> gun = new gun_object;
    gtl::intrusive_ptr<uobject_t<test_player, 0, 25>> player = new uobject_t<test_player, 0, 25>;
};

TEST_F(kulemet_blocks, the_mode_seats_the_player_passes_the_signals_on_and_lets_go)
{
    auto& mode = add(graph(), new vs::kulemet_mode);
    const strings pins = {"in activate",     "in deactivate",   "in do_next",     "in + npc",        "in - npc",
                          "in reload",       "in + detach",     "in - detach",    "out target",      "out finish",
                          "out show_hands",  "out hide_hands",  "out crouch_in",  "out crouch_out",  "out pump_npc",
                          "out fire_start",  "out fire_end",    "out on_shot",    "out no_ammo",     "out overheat",
                          "out empty_click", "out cooled_down", "out cannot_fire"};
    EXPECT_EQ(trigger_test::pin_names(mode), pins);
    aim(mode.target, 700);
    auto& started = listen(mode.fire_start_out);
    auto& clicked = listen(mode.empty_click_out);
    auto& finished = listen(mode.finish);
    mode.activate();
    queue().process();
    EXPECT_EQ(finished.count, 1);
    EXPECT_EQ(gun->vs_control, &mode);
    EXPECT_TRUE(gun->in_use());
    EXPECT_TRUE(gun->player_gunner);
    EXPECT_EQ(gun->player_user().get(), player.get());
    gun->fire_start();
    EXPECT_EQ(started.count, 1);
    gun->fire_end();
    mode.reload_in();
    EXPECT_EQ(gun->ammo, 10u) << "a reload adds \"ammo_num\"";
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
    EXPECT_EQ(gun->vs_control, nullptr);
    EXPECT_FALSE(gun->in_use());
    EXPECT_FALSE(gun->player_gunner);
}

TEST_F(kulemet_blocks, a_mode_block_that_goes_unseats_its_guns)
{
    auto* mode = new vs::kulemet_mode;
    add(graph(), mode);
    aim(mode->target, 700);
    mode->activate();
    queue().process();
    ASSERT_EQ(gun->vs_control, mode);
    mode->unlink();
    EXPECT_EQ(gun->vs_control, nullptr);
}

TEST_F(kulemet_blocks, the_lock_aims_its_guns_at_what_it_runs_for_and_releases_them)
{
    gtl::intrusive_ptr<live_target> aimed = new uobject_t<live_target, 0, 25>;
    EXPECT_TRUE(registry->e_register(aimed.get(), 701));
    gtl::intrusive_ptr<gunner_body> body = new uobject_t<gunner_body, 0, 25>;
    body->brain(std::make_unique<ai_brain_unit>());
    body->parent = gtl::weak_ptr<uobject>(static_cast<uobject*>(gun.get()));
    ASSERT_TRUE(gun->npc_plus(body.get()));
    auto& lock = add(graph(), new vs::kulemet_lock_target);
    aim(lock.target, 701);
    aim(lock.kulemet_out, 700);
    lock.activate();
    queue().process();
    EXPECT_EQ(gun->target.get(), aimed.get());
    EXPECT_EQ(gun->npc_state, kulemet::npc_firing);
    EXPECT_TRUE(gun->is_working());
    lock.deactivate();
    queue().process();
    EXPECT_EQ(gun->target.get(), nullptr);
    EXPECT_EQ(gun->npc_state, kulemet::npc_control);
    EXPECT_FALSE(gun->is_working());

    lock.open_fire = false;
    lock.activate();
    queue().process();
    EXPECT_EQ(gun->target.get(), aimed.get());
    EXPECT_FALSE(gun->is_working()) << "tracking without fire";
    gun->npc_minus();
}

TEST_F(kulemet_blocks, one_shot_signals_only_when_a_shot_went_out)
{
    auto& shot = add(graph(), new vs::kulemet_one_shot);
    aim(shot.target, 700);
    auto& heard = listen(shot.finish);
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
