// The mounted gun in the real engine, on the demo level with a gun of the
// demo kind (two pellets a cartridge, heat a quarter a shot, no cooling):
// the level's player takes it through a mode block, its yaw stops at
// "yaw_max", the first shot goes out on the update after fire starts with
// both pellets, and the fourth shot overheats with "on_shot", "fire_end",
// "overheat"; a fifth start clicks until it has "cooled_down". A saved game keeps the gun's heat,
// angles, ammunition and burst; the last cartridge gives "on_shot",
// "fire_end", "no_ammo". An NPC gunner (a body of the test's, seated by
// the station) fires bursts of 3, 4 or 5 without ammunition at its brain's
// enemy, swings back to rest without one, and its death unseats it; a
// script's lock keeps its target whatever the brain's enemy is; the player
// lingering in front of the manned gun is warned with "cannot_fire". The
// demo level's own gun, on its writer-made model, hides its belt's
// cartridges from "patron_0" on as it fires and sets its attached gauge's
// "temperature" to its heat.
//
// Everything is measured in frames, never in wall time.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai_brain_unit.h"
#include "animation/player/animated.h"
#include "animation/skeleton/skeleton.h"
#include "core/u_core.h"
#include "demo/throwables/demo_kulemet.h"
#include "formats/package_writer.h"
#include "game/npc/human/net_human.h"
#include "game/throwables/kulemet.h"
#include "level/level_writer.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "objects/spawning/uobject_t.h"
#include "objects/entities/entities_core.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/packed_demo_content.h"
#include "support/station_signals.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace kulemet_engine_test {

using strings = std::vector<std::string>;

constexpr const char* gun_name = "e2e_kulemet";

bool write_gun_content(const std::string& root)
{
    const std::string tree = root + "tree";
    vfx::package_writer writer(root);
    const float at[3] = {6, 0.5f, 10};
    return support::write_demo_tree(tree) &&
           vfx::write_demo_level(tree, {vfx::demo_kulemet_entity(830, gun_name, at)}) && writer.write_folder(tree) &&
           support::write_check_config(root);
}

kulemet* the_gun()
{
    uobject* found = g_entities ? g_entities->e_find(str_shared(gun_name)).get() : nullptr;
    return found ? found->dcast_kulemet() : nullptr;
}

using signal_log = support::station_signal_log;

// The step of engine time a frame moves where a case waits on game time
// (the gun's turning, its shots of 100 ms, heat, bursts and pauses): a few
// frames of 33 ms instead of many short ones, never two shots in one, and
// no long frame of a loaded machine carries a case past one of its checks.
constexpr u32 step_ms = 33;

class gunner_body : public net_human {
public:
    gunner_body() { health = 100; }
};

class enemy_body : public centity {
public:
    enemy_body() { health = 100; }
};

class kulemet_engine : public support::demo_engine<&write_gun_content> {
protected:
    void SetUp() override
    {
        if (!support::level_running()) {
            ASSERT_TRUE(support::start_demo_level_for_saves()) << "the demo level did not start";
        }
    }
};

TEST_F(kulemet_engine, the_player_mans_the_gun_and_the_fourth_shot_overheats)
{
    const support::fixed_frame_time steps(step_ms);
    kulemet* gun = the_gun();
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->record().cartridge.buck_shot, s32(vfx::demo_kulemet_pellets));
    EXPECT_EQ(gun->ammo, 50u);
    cplayer* player = g_level->player() ? g_level->player()->dcast_cplayer() : nullptr;
    ASSERT_NE(player, nullptr);
    signal_log log;
    gun->vs_station_mode(&log, true);
    ASSERT_EQ(gun->player_user().get(), player);
    EXPECT_TRUE(gun->player_gunner);

    player->head.y = 2.5f;
    ASSERT_TRUE(support::frames_until([&] { return gun->yaw <= -44.99f; }, 400)) << gun->yaw;
    EXPECT_GE(gun->yaw, -45.0f) << "held at \"yaw_max\"";
    player->head.y = 0;

    gun->fire_start();
    EXPECT_EQ(log.seen, strings{"fire_start"});
    const float dispersion = gun->dispersion;
    ASSERT_TRUE(support::frames_until([&] { return gun->heat > 0; }, 5)) << "the first shot on the next update";
    EXPECT_FLOAT_EQ(gun->heat, 0.25f);
    EXPECT_GT(gun->dispersion, dispersion) << "the pellets went out";
    ASSERT_TRUE(support::frames_until([&] { return gun->overheated; }, 600));
    EXPECT_EQ(gun->ammo, 46u);
    const strings expected = {"fire_start", "on_shot", "on_shot", "on_shot", "on_shot", "fire_end", "overheat"};
    EXPECT_EQ(log.seen, expected);
    gun->fire_start();
    EXPECT_EQ(log.seen.back(), "empty_click");
    gun->heat_fade = 1;
    ASSERT_TRUE(support::frames_until([&] { return !gun->overheated; }, 600));
    EXPECT_EQ(log.seen.back(), "cooled_down");
    gun->heat_fade = 0;
    gun->deactivate();
    EXPECT_EQ(gun->player_user().get(), nullptr);
    EXPECT_EQ(gun->vs_control, nullptr);
}

TEST_F(kulemet_engine, a_saved_game_keeps_the_guns_heat_angles_and_ammunition)
{
    kulemet* gun = the_gun();
    ASSERT_NE(gun, nullptr);
    gun->deactivate();
    gun->heat = gun->heat_smooth = 0.5f;
    gun->overheated = false;
    gun->yaw = 20;
    gun->pitch = -5;
    gun->ammo = 33;
    gun->burst_left = 4;
    ASSERT_TRUE(support::save_ready());
    {
        // The checkpoint stands 5 s of engine time before its file is
        // written: in steps. The load after it runs on the wall clock (the
        // next case's start waits out the loading screen it ends in).
        const support::fixed_frame_time steps(step_ms);
        console()->execute("gamesave kulemet");
        ASSERT_TRUE(support::frames_until([] { return g_game->serial_state != igame::serial_save_requested; }, 200));
        const std::string file = std::string(core.edition().c_str()) + "_kulemet";
        ASSERT_TRUE(support::save_file_written(file)) << "no save file";
    }
    gun->heat = 0;
    gun->yaw = 0;
    gun->ammo = 1;
    console()->execute("gameload kulemet");
    ASSERT_TRUE(support::frames_until(
        [] { return g_game->serial_state == igame::serial_idle && g_level && g_level->loaded_from_save; }, 20000))
        << "the load did not finish";
    kulemet* loaded = the_gun();
    ASSERT_NE(loaded, nullptr);
    EXPECT_NEAR(loaded->heat, 0.5f, 1e-4f);
    EXPECT_NEAR(loaded->yaw, 20, 1e-4f);
    EXPECT_NEAR(loaded->pitch, -5, 1e-4f);
    EXPECT_EQ(loaded->ammo, 33u);
    EXPECT_EQ(loaded->burst_left, 4u);
    EXPECT_FALSE(loaded->is_working());
}

TEST_F(kulemet_engine, the_last_cartridge_ends_the_cycle_with_no_ammo)
{
    kulemet* gun = the_gun();
    ASSERT_NE(gun, nullptr);
    signal_log log;
    gun->vs_station_mode(&log, true);
    gun->heat = 0;
    gun->overheated = false;
    gun->heat_boost = 0;
    gun->ammo = 1;
    gun->fire_start();
    ASSERT_TRUE(support::frames_until([&] { return gun->ammo == 0 && !gun->is_working(); }, 20));
    const strings expected = {"fire_start", "on_shot", "fire_end", "no_ammo"};
    EXPECT_EQ(log.seen, expected);
    gun->fire_start();
    EXPECT_EQ(log.seen.back(), "empty_click");
    gun->deactivate();
}

TEST_F(kulemet_engine, an_npc_gunner_fires_bursts_without_ammunition_and_its_death_unseats_it)
{
    const support::fixed_frame_time steps(step_ms);
    kulemet* gun = the_gun();
    ASSERT_NE(gun, nullptr);
    gun->deactivate();
    gun->heat = 0;
    gun->overheated = false;
    gun->heat_boost = 0;
    gun->ammo = 10;
    gtl::intrusive_ptr<gunner_body> body = new uobject_t<gunner_body, 0, 25>;
    body->brain(std::make_unique<ai_brain_unit>());
    body->parent = gtl::weak_ptr<uobject>(static_cast<uobject*>(gun));
    ASSERT_TRUE(gun->npc_plus(body.get()));
    gtl::intrusive_ptr<enemy_body> enemy = new uobject_t<enemy_body, 0, 25>;
    enemy->xform = gun->xform;
    enemy->xform.c.z += 20;
    enemy->xform.c.x += 10;
    body->brain()->enemy = static_cast<uobject*>(enemy.get());
    body->brain()->enemy_pos = {enemy->xform.c.x, enemy->xform.c.y, enemy->xform.c.z};
    const u32 firing = kulemet::npc_control | kulemet::npc_firing;
    const u32 pausing = kulemet::npc_control | kulemet::npc_pausing;
    ASSERT_TRUE(support::frames_until([&] { return gun->npc_state == firing; }, 20));
    ASSERT_TRUE(support::frames_until([&] { return gun->npc_state == pausing; }, 600));
    EXPECT_LT(gun->yaw, -20.0f) << "turned toward the enemy off to the side";
    EXPECT_EQ(gun->ammo, 10u) << "an NPC uses no ammunition";
    ASSERT_TRUE(support::frames_until([&] { return gun->npc_state == firing; }, 600)) << "the pause ends";
    EXPECT_GE(gun->burst_left, 2u) << "a burst of 3 to 5, its first shot out";
    EXPECT_LE(gun->burst_left, 4u);

    body->brain()->enemy = nullptr;
    ASSERT_TRUE(support::frames_until([&] { return gun->npc_state == kulemet::npc_control; }, 20));
    ASSERT_TRUE(support::frames_until([&] { return std::fabs(gun->yaw) < 1e-3f && std::fabs(gun->pitch) < 1e-3f; },
                                      200))
        << "back at rest";
    EXPECT_FALSE(gun->is_working());

    body->health = 0;
    ASSERT_TRUE(support::frames_until([&] { return gun->npc_state == 0; }, 20));
    EXPECT_EQ(gun->npc_user(), nullptr);
    EXPECT_FALSE(body->brain()->do_nothing_task()->enabled);
}

TEST_F(kulemet_engine, a_script_lock_keeps_its_target_over_the_brains_enemy)
{
    const support::fixed_frame_time steps(step_ms);
    kulemet* gun = the_gun();
    ASSERT_NE(gun, nullptr);
    gun->heat = 0;
    gun->overheated = false;
    gun->heat_boost = 0;
    gtl::intrusive_ptr<gunner_body> body = new uobject_t<gunner_body, 0, 25>;
    body->brain(std::make_unique<ai_brain_unit>());
    body->parent = gtl::weak_ptr<uobject>(static_cast<uobject*>(gun));
    ASSERT_TRUE(gun->npc_plus(body.get()));
    gtl::intrusive_ptr<enemy_body> locked = new uobject_t<enemy_body, 0, 25>;
    gtl::intrusive_ptr<enemy_body> other = new uobject_t<enemy_body, 0, 25>;
    locked->xform = other->xform = gun->xform;
    locked->xform.c.z += 15;
    other->xform.c.x += 15;
    body->brain()->enemy = static_cast<uobject*>(other.get());
    gun->vs_lock_on_target(true, static_cast<uobject*>(locked.get()));
    EXPECT_EQ(gun->npc_state, kulemet::npc_firing);
    ASSERT_TRUE(support::frames_until([&] { return (gun->npc_state & kulemet::npc_pausing) != 0; }, 600));
    ASSERT_TRUE(support::frames_until([&] { return gun->npc_state == kulemet::npc_firing; }, 600));
    EXPECT_EQ(gun->target.get(), static_cast<uobject*>(locked.get())) << "no enemy lookup while locked";
    gun->vs_no_target();
    EXPECT_EQ(gun->npc_state, kulemet::npc_control);
    gun->npc_minus();
    EXPECT_EQ(gun->npc_state, 0u);
}

TEST_F(kulemet_engine, the_player_in_front_of_a_manned_gun_hears_cannot_fire)
{
    const support::fixed_frame_time steps(step_ms);
    kulemet* gun = the_gun();
    ASSERT_NE(gun, nullptr);
    uobject* player = g_level->player();
    ASSERT_NE(player, nullptr);
    const _matrix place = gun->xform;
    gun->xform.c = player->xform.c;
    gun->xform.c.z += 1.5f;
    gun->heat_boost = 0;
    signal_log log;
    gun->vs_control = &log;
    gtl::intrusive_ptr<gunner_body> body = new uobject_t<gunner_body, 0, 25>;
    body->brain(std::make_unique<ai_brain_unit>());
    body->parent = gtl::weak_ptr<uobject>(static_cast<uobject*>(gun));
    ASSERT_TRUE(gun->npc_plus(body.get()));
    gtl::intrusive_ptr<enemy_body> enemy = new uobject_t<enemy_body, 0, 25>;
    enemy->xform = gun->xform;
    enemy->xform.c.z += 20;
    body->brain()->enemy = static_cast<uobject*>(enemy.get());
    const u32 start = engine.timing().engine_time();
    ASSERT_TRUE(support::frames_until(
        [&] { return std::find(log.seen.begin(), log.seen.end(), "cannot_fire") != log.seen.end(); }, 2000));
    EXPECT_GE(engine.timing().engine_time() - start, gun->cannot_fire_time) << "not before \"cannot_fire_time\"";
    gun->npc_minus();
    gun->vs_control = nullptr;
    gun->xform = place;
}

TEST_F(kulemet_engine, the_demo_guns_belt_empties_from_patron_0_and_its_gauge_shows_the_heat)
{
    uobject* found = g_entities->e_find(str_shared(vfx::demo_kulemet_name)).get();
    kulemet* gun = found ? found->dcast_kulemet() : nullptr;
    ASSERT_NE(gun, nullptr);
    ASSERT_EQ(gun->patron_bones.size(), vfx::demo_kulemet_belt);
    for (u16 bone : gun->patron_bones)
        ASSERT_NE(bone, kulemet::no_id) << "every belt bone of the model is found";
    EXPECT_NE(gun->hpivot, kulemet::no_id);
    EXPECT_NE(gun->vpivot, kulemet::no_id);
    EXPECT_NE(gun->firepoint, kulemet::no_id);
    uobject* gauge = g_entities->e_find(str_shared((std::string(vfx::demo_kulemet_name) + "_gauge").c_str())).get();
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->parent.get(), static_cast<uobject*>(gun)) << "the gauge hangs on its gun";
    ASSERT_NE(gauge->dcast_animated_channeled(), nullptr);

    signal_log log;
    gun->vs_station_mode(&log, true);
    gun->heat = gun->heat_smooth = 0;
    gun->overheated = false;
    gun->heat_boost = 0.1f;
    gun->ammo = vfx::demo_kulemet_belt;
    uskeleton::skeleton* bones = gun->skeleton();
    ASSERT_NE(bones, nullptr);
    for (u16 bone : gun->patron_bones)
        bones->bone_visible(bone, 1, 0);
    gun->fire_start();
    ASSERT_TRUE(support::frames_until([&] { return gun->ammo <= vfx::demo_kulemet_belt - 2; }, 200));
    gun->fire_end();
    const u32 fired = vfx::demo_kulemet_belt - gun->ammo;
    for (u32 i = 0; i < vfx::demo_kulemet_belt; ++i)
        EXPECT_EQ(bones->attp_visible(gun->patron_bones[i]), i >= fired) << "patron_" << i << " after " << fired;
    ASSERT_TRUE(support::frames_until([&] { return gun->heat_smooth > 0.05f; }, 200));
    support::frames(2);
    const uskeleton::param_values* values = gauge->dcast_animated_channeled()->param_values_ptr();
    ASSERT_NE(values, nullptr);
    const uskeleton::skeleton* shown = gauge->skeleton();
    ASSERT_TRUE(shown && shown->model && shown->model->skeleton);
    const auto& names = shown->model->skeleton->params;
    const auto temperature = std::find_if(names.begin(), names.end(),
                                          [](const auto& param) { return param.name == str_shared("temperature"); });
    ASSERT_NE(temperature, names.end()) << "the gauge's parameter \"temperature\"";
    const size_t index = size_t(temperature - names.begin());
    ASSERT_LT(index, values->size());
    EXPECT_NEAR((*values)[index].fp32(), gun->heat_smooth, 0.05f);
    gun->deactivate();
}

} // namespace kulemet_engine_test
