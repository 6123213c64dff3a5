// The HUD manager in the real engine on the packed demo content: its
// configuration read at start-up, its frame step queued by the game's
// frames, the console's menu mode, and its record in the game's saves, with
// the demo level's placed player as the level's player. What the HUD draws
// over the finished frame is checked by tools/frame_capture (hud_frame.png)
// in scripts/run.sh.

#include <gtest/gtest.h>

#include "formats/content_writers.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "game/hud/chudmanager.h"
#include "objects/base/human.h"
#include "support/demo_engine.h"
#include "support/packed_demo_content.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/benchmark.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

class hud_engine : public support::demo_engine<&support::write_packed_demo_content> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(support::frames_until(support::level_running, 20000));
        hud = g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
        ASSERT_NE(hud, nullptr) << "the game's HUD is its manager";
        ASSERT_NE(g_level->player(), nullptr) << "the demo level places its player";
        ASSERT_NE(g_level->player()->dcast_human(), nullptr) << "the player is a human";
    }
    void TearDown() override
    {
        hud->full_reset();
        hud->ui_mode(0);
        demo_engine::TearDown();
    }

    chudmanager* hud = nullptr;
};

TEST_F(hud_engine, the_configuration_is_read_at_start_up_and_menu_mode_moves_the_counter_once)
{
    EXPECT_EQ(hud->light_indicator().icon_position.x, 936.0f) << "the demo configuration was read";
    EXPECT_EQ(hud->light_indicator().background.texture, str_shared("demo\\ragdoll"));
    console()->execute("menu_mode 1");
    support::frames(2);
    EXPECT_EQ(hud->current_ui_mode(), 1u);
    EXPECT_EQ(hud->hud_disabled(), 1);
    EXPECT_TRUE(hud->cursor().active());
    console()->execute("menu_mode 0");
    support::frames(2);
    EXPECT_EQ(hud->current_ui_mode(), 0u);
    EXPECT_EQ(hud->hud_disabled(), 0);
    console()->execute("menu_mode 0");
    support::frames(2);
    EXPECT_EQ(hud->hud_disabled(), 0) << "a second menu_mode 0 does not hide the HUD for good";
}

TEST_F(hud_engine, in_benchmark_mode_the_games_frames_disable_the_hud_once)
{
    const u32 saved_benchmark = g_benchmark;
    g_benchmark = 1;
    support::frames(3);
    const s32 disabled = hud->hud_disabled();
    const s32 draw_disabled = hud->hud_draw_disabled();
    support::frames(3);
    EXPECT_EQ(hud->hud_draw_disabled(), draw_disabled) << "once";
    g_benchmark = saved_benchmark;
    EXPECT_EQ(disabled, 1) << "the frame step queued at the end of the game frame ran";
    EXPECT_EQ(draw_disabled, 1);
}

TEST_F(hud_engine, the_games_save_carries_the_huds_counters_modes_and_flags)
{
    hud->ui_mode(2);
    hud->add_floating(1);
    hud->gas_mask_on(true);
    hud->allow_inventory(0, 1);
    const vfx::bytes saved = vfx::archive_bytes(0, [](u_archive& out) { g_game->save_active(out); });
    hud->full_reset();
    hud->add_floating(-1);
    hud->ui_mode(0);

    const gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(saved.data(), s32(saved.size())));
    u_archive_ptr in = create_u_archive_stream(reader);
    ASSERT_TRUE(in);
    g_game->load_active(*in, 1);
    EXPECT_EQ(hud->current_ui_mode(), 2u);
    EXPECT_EQ(hud->hud_disabled(), 1);
    EXPECT_EQ(hud->floating(), 1);
    EXPECT_TRUE(hud->gas_mask());
    EXPECT_FALSE(hud->inventory_allowed());
    EXPECT_TRUE(hud->civil_mode());
    hud->add_floating(-1);
    hud->gas_mask_on(false);
}

} // namespace
