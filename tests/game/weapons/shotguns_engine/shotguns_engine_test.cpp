// The demo level's shotguns in the real engine, held by the level's player
// with a box of their shells: the double-barrelled shotgun fires at its
// hammers' motion tags and loads at its reload motions' tags, the drum
// shotgun reloads shell by shell at its shell motions' tags (the run of
// tools/demo_combat, tools/lib/demo/demo_shotguns.h); the duplet's smoke
// rises from its opened barrels at the lower cartridge bones and is drawn
// in the view model's render state while it has room.
//
// A particle library stand-in answers every name, so that the renderer
// makes the smoke's particle models. Game time runs slowed, so that each
// motion lasts several frames on a loaded machine; everything waits on
// frames.

#include <gtest/gtest.h>

#include <utility>

#include "core/math/matrix4.h"
#include "demo/demo_shotguns.h"
#include "game/hud/chudmanager.h"
#include "game/weapons/special/weapon_duplet.h"
#include "game/weapons/special/weapon_uboynicheg.h"
#include "game_data/shotgun_writer.h"
#include "objects/spawning/clsid.h"
#include "particles/particle_effect.h"
#include "particles/particle_manager.h"
#include "particles/system_def.h"
#include "support/demo_engine.h"
#include "support/demo_player.h"
#include "support/engine_frames.h"
#include "support/packed_demo_content.h"
#include "vEdiroz/game/igame.h"

namespace shotguns_engine_test {

constexpr int frame_limit = 1500;

bool write_content(const std::string& root) { return support::write_packed_demo_content(root); }

// Every name is a particle system: the renderer makes particle models.
class every_system final : public upapi::particle_manager {
public:
    upapi::system_def* find_system(const str_shared&) override { return &system; }
    upapi::system_def system;
};

class shotguns_engine : public support::demo_engine<&write_content> {
protected:
    static void TearDownTestSuite()
    {
        vfx::drop_demo_cartridges();
        support::demo_engine<&write_content>::TearDownTestSuite();
    }
    void SetUp() override
    {
        cplayer* player = nullptr;
        inventory* items = nullptr;
        ASSERT_TRUE(support::demo_player_with_inventory(player, items)) << "the demo level or its player";
        previous = std::exchange(g_particles, &systems);
    }
    void TearDown() override
    {
        g_particles = previous;
        support::demo_engine<&write_content>::TearDown();
    }

    every_system systems;
    upapi::particle_manager* previous = nullptr;
};

TEST_F(shotguns_engine, the_duplet_fires_left_right_and_both_and_reloads_and_the_drum_reloads_shell_by_shell)
{
    const support::slowed_time slow(0.25f);
    // The run counts the drum's loads frame by frame: frames of a fixed
    // step, so that one long frame of a loaded machine cannot carry two of
    // its shell motions' tags at once.
    const support::fixed_frame_time steps(20);
    const vfx::demo_shotgun_result run = vfx::demo_shotguns(&support::frame, frame_limit);
    ASSERT_EQ(run.missing, "");
    EXPECT_EQ(run.after_left, 1u) << "the fire key fired one barrel at the hammer's tag";
    EXPECT_TRUE(run.left_barrel_fired) << "a full gun fires its left barrel first";
    EXPECT_EQ(run.after_right, 0u);
    EXPECT_TRUE(run.right_barrel_fired);
    EXPECT_EQ(run.after_reload, 2u) << "the empty trigger's reload loaded both at \"event_reload_shell_dbl\"";
    EXPECT_EQ(run.reload_states & 0x13u, 0x13u)
        << "the breech opened (9), both loaded at once (76) and it closed (79); seen " << run.reload_states;
    EXPECT_EQ(run.reload_states & 0x0Cu, 0u) << "no single-side load with both cases fired";
    EXPECT_EQ(run.after_double, 0u) << "the aim key fired both barrels at \"event_attack_boy_dbl\"";

    EXPECT_EQ(run.drum_single_steps, 3u) << "three chambers loaded one at a time at \"event_reload_shell\"";
    EXPECT_EQ(run.drum_loads, 3u);
    EXPECT_EQ(run.drum_loaded, vfx::demo_uboynicheg_magazine);
    EXPECT_EQ(run.drum_after_shot, vfx::demo_uboynicheg_magazine - 1) << "one chamber fired";
    EXPECT_EQ(run.drum_shells, 0x1F) << "the mask follows the count";
}

// Opened with both barrels fired, the breech lets smoke rise from each:
// both effects made from "particles_smoke", placed at the lower cartridge
// bones and appended to the frame's render state by the HUD's serial step;
// a full state takes nothing, one with a place left at most one effect.
TEST_F(shotguns_engine, smoke_rises_from_the_opened_fired_barrels_at_their_lower_cartridge_bones)
{
    auto* gun = static_cast<weapon_duplet*>(vfx::demo_level_firearm("demo_duplet", CLSID_WEAPON_DUPLET));
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(vfx::carry_demo_cartridges(gun, 4), nullptr);
    const support::slowed_time slow(0.25f);
    ASSERT_TRUE(vfx::hold_demo_firearm(gun, &support::frame, frame_limit)) << "state " << int(gun->current_state());
    auto* view = static_cast<weapon_duplet_hud_item*>(gun->hud_item());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->smokes[0] && view->smokes[1]) << "both effects made at the view model's load";

    // Shown on screen: registered with the HUD, whose serial step draws
    // it each frame (the held firearm shows it itself while its holder
    // sees through the hud; asked here all the same).
    gun->hud_mode(true);
    chudmanager* hud = g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
    ASSERT_NE(hud, nullptr);
    ASSERT_TRUE(support::frames_until([&] { return hud->hud_items_drawable(); }, frame_limit));
    // The breech must still stand open two frames after it opened: frames
    // of a fixed step, so that one long frame of a loaded machine cannot
    // carry the reload on past it.
    const support::fixed_frame_time steps(20);
    gun->ammo_loaded(0);
    gun->shell_fired[0] = gun->shell_fired[1] = true;
    (void)gun->action(29, 1, 0);
    ASSERT_TRUE(support::frames_until([&] { return gun->current_state() == 9; }, frame_limit));
    const u32 drawn = view->smokes_rendered;
    ASSERT_TRUE(support::frames_until([&] { return view->smokes_rendered >= drawn + 2 || gun->current_state() != 9; },
                                      frame_limit));
    ASSERT_EQ(gun->current_state(), 9) << "the breech still open";
    for (u32 side = 0; side < 2; ++side)
        EXPECT_TRUE(view->smokes[side]->p_control()->playing()) << side;
    EXPECT_GE(view->smokes_rendered, drawn + 2) << "both drawn in the frames' render states";
    u32 smoke_entries = 0;
    for (u32 i = 0; i < view->render_state.model_count; ++i)
        smoke_entries += view->render_state.models[i] == view->smokes[0].get() ||
                         view->render_state.models[i] == view->smokes[1].get();
    EXPECT_EQ(smoke_entries, 2u) << "the last frame's render state holds both";

    // The bones "b_patron_left_d" and "b_patron_right_d" stand 1.5 m and
    // 1.6 m along the view model's z from its root (writer's layout).
    const _matrix& at = view->transform;
    for (u32 side = 0; side < 2; ++side) {
        const _vector& smoke = view->smoke_xforms[side].c;
        const float along = (smoke.x - at.c.x) * at.k.x + (smoke.y - at.c.y) * at.k.y + (smoke.z - at.c.z) * at.k.z;
        EXPECT_NEAR(along, 1.5f + 0.1f * float(side), 1e-3f) << side;
    }

    hud_renderstate full;
    while (full.add_extra(nullptr, m43f_identity)) {
    }
    ASSERT_EQ(full.model_count, hud_renderstate::max_extra);
    const u32 before = view->smokes_rendered;
    view->hud_render(full);
    EXPECT_EQ(view->smokes_rendered, before) << "a full render state takes no smoke";
    EXPECT_EQ(full.model_count, hud_renderstate::max_extra);
    EXPECT_EQ(full.transform_count, hud_renderstate::max_extra);

    hud_renderstate one_left;
    for (u32 i = 0; i + 1 < hud_renderstate::max_extra; ++i)
        (void)one_left.add_extra(nullptr, m43f_identity);
    // The view model itself comes first when it has a model to draw.
    view->hud_render(one_left);
    EXPECT_EQ(one_left.model_count, hud_renderstate::max_extra);
    EXPECT_EQ(one_left.transform_count, hud_renderstate::max_extra);
    EXPECT_LE(view->smokes_rendered, before + 1) << "at most the one place left";

}

// Held in view, the firearm's view model is shown by the weapon itself; given
// back and shown again (the kind's model and its motion player stay), its
// reload still hears the tags of the motions the HUD plays: both barrels load
// at "event_reload_shell_dbl" and the reload ends. The reload starts while
// the motion the view model took up when shown again still plays: each
// reload motion starts at once all the same, so the load comes while the
// double load's motion plays, before the breech closes.
TEST_F(shotguns_engine, a_view_model_shown_again_after_its_give_back_still_loads_at_its_reload_tags)
{
    auto* gun = static_cast<weapon_duplet*>(vfx::demo_level_firearm("demo_duplet", CLSID_WEAPON_DUPLET));
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(vfx::carry_demo_cartridges(gun, 4), nullptr);
    const support::slowed_time slow(0.25f);
    ASSERT_TRUE(vfx::hold_demo_firearm(gun, &support::frame, frame_limit)) << "state " << int(gun->current_state());
    const auto shown = [&] { return gun->hud_item() && gun->hud_item()->active; };
    ASSERT_TRUE(support::frames_until(shown, frame_limit)) << "the held firearm shows its view model";
    // Frames of a fixed step: the reload's first motion is asked for within
    // the first frames of the view model's own.
    const support::fixed_frame_time steps(20);
    EXPECT_TRUE(gun->hud_mode());

    // The serial step's giving-back, run at once (the weapon shows it again
    // in its next update).
    gun->on_serial_destroy_hud_item();
    ASSERT_EQ(gun->hud_item(), nullptr) << "given back";
    ASSERT_TRUE(support::frames_until(shown, frame_limit)) << "shown again";

    gun->ammo_loaded(0);
    gun->shell_fired[0] = gun->shell_fired[1] = true;
    (void)gun->action(29, 1, 0);
    ASSERT_TRUE(support::frames_until([&] { return gun->current_state() == 9; }, frame_limit));
    u8 state_at_load = 0;
    EXPECT_TRUE(support::frames_until(
        [&] {
            state_at_load = gun->current_state();
            return gun->ammo_loaded() == 2;
        },
        frame_limit))
        << "the tag never loaded; state " << int(gun->current_state());
    EXPECT_EQ(state_at_load, duplet_data::load_double) << "loaded at the double load's tag, before the breech closed";
    EXPECT_TRUE(support::frames_until([&] { return gun->current_state() == 0; }, frame_limit))
        << "the reload never ended; state " << int(gun->current_state());
}

} // namespace shotguns_engine_test
