// The question widget without the renderer's device: its section read back,
// the answer captions through activation and deactivation, the default
// captions, the opacity's rise and fall, and what the profiles draw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "formats/content_writers.h"
#include "game/hud/prompts/cui_dialog.h"
#include "game/name_tables.h"
#include "game_data/hud_config_writer.h"
#include "support/level_doubles.h"
#include "support/test_clock.h"
#include "support/quad_render.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/window/window.h"

namespace dialog_test {

using quad_render = support::quad_render;

// Stands in for the global input manager through g_input; the mode query answers from a plain
// field, so a test can switch to the pad between two draws.
class pad_input final : public cinput_manager_core {
public:
    bool gamepad_mode() const override { return pad_mode; }
    bool pad_mode = false;
};

// The four hint numbers all differ, so a reader that swaps two of them cannot pass the check on w,
// which expects the fourth.
vfx::hud_dialog_profile profile(const char* name, const char* texture)
{
    vfx::hud_dialog_profile p;
    p.name = name;
    vfx::hud_ui_item icon;
    icon.texture = texture;
    icon.wnd_rect = {0, 0, 32, 32};
    icon.scale = 3;
    p.icons = {icon};
    p.exchange_hint = {1, 2, 3, 4};
    return p;
}

// Each test starts with a widget filled from a section written to bytes and loaded again, so every
// case here also relies on the section's reader.
class dialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine.window().initialize(1024, 768, true, &native, &native);
        saved_render = g_render;
        g_render = &render;
        vfx::hud_dialog section;
        // Opacity units per second: a 100 ms frame changes the opacity by 2 * 0.1 = 0.2.
        section.alpha_rise_factor = 2;
        section.background_profile = profile("background", "back");
        section.pc_profile = profile("pc", "pc");
        section.xbox_profile = profile("xbox", "xbox");
        // Two profiles share a name with a different one between them, so a draw that stops at the
        // first match, or draws every profile, shows up in the texture list.
        section.profiles = {profile("default_icons", "icons_a"), profile("other", "icons_b"),
                            profile("default_icons", "icons_c")};
        const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_dialog(out, section); });
        u_archive_ptr in = create_u_archive_stream(support::owning_reader(bytes.data(), bytes.size()));
        widget.load(*in);
        // A fatal failure here keeps the test body from running, but TearDown still runs and puts
        // g_render back.
        ASSERT_FALSE(in->failed());
    }
    void TearDown() override { g_render = saved_render; }
    // Draws one frame and gives the textures in draw order, separated by spaces. Each call is a
    // real frame for the widget: it fills in default captions and moves the opacity, so the number
    // of calls matters to the tests.
    std::string drawn()
    {
        render.quads.clear();
        widget.draw(true, false);
        std::string names;
        for (const quad_render::quad& q : render.quads)
            names += (names.empty() ? "" : " ") + q.texture;
        return names;
    }

    // A dummy whose address serves as both window handles. It is static so that the address
    // outlives each fixture object.
    static inline int native = 0;
    level_test::manual_clock clock;
    quad_render render;
    urender::server* saved_render = nullptr;
    // Declared last, so it is destroyed first, while the clock and the renderer double still
    // exist.
    cui_dialog widget;
};

TEST_F(dialog, the_section_reads_back_as_written)
{
    // Fatal, because the next line indexes the list.
    ASSERT_EQ(widget.profiles.size(), 3u);
    EXPECT_EQ(widget.profiles[1].name, str_shared("other"));
    EXPECT_EQ(widget.pc_profile.icons.size(), 1u);
    EXPECT_EQ(widget.background_profile.exchange_hint.w, 4.0f);
    EXPECT_EQ(widget.alpha_rise_factor, 2.0f);
    for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
        // Here the widget's own save makes the bytes, where SetUp used the test writer; the pair
        // save and load must agree with and without the debug option.
        const vfx::bytes bytes = vfx::archive_bytes(options, [&](u_archive& out) { widget.save(out); });
        cui_dialog again;
        u_archive_ptr in = create_u_archive_stream(support::owning_reader(bytes.data(), bytes.size()));
        again.load(*in);
        EXPECT_FALSE(in->failed());
        ASSERT_EQ(again.profiles.size(), 3u);
        EXPECT_EQ(again.profiles[2].icons[0].texture, str_shared("icons_c"));
    }
}

// The given captions land on the xbox panel at activation, while the pc panel stays empty until a
// draw puts the exchange texts there.
TEST_F(dialog, answer_captions_follow_activation_and_default_to_the_exchange_texts)
{
    widget.activate(str_shared("default_icons"), locale{str_shared("yes_key")}, locale{str_shared("no_key")}, true);
    EXPECT_TRUE(widget.active());
    EXPECT_TRUE(widget.wants_shells());
    EXPECT_EQ(widget.xbox_profile.confirm_label.caption_text(), str_shared("yes_key"));
    EXPECT_EQ(widget.xbox_profile.cancel_label.caption_text(), str_shared("no_key"));
    // The defaults are checked after this draw. The xbox panel already has captions and must come
    // through it unchanged.
    widget.draw(true, false);
    EXPECT_EQ(widget.pc_profile.confirm_label.caption_text(), strings()->exchange_accept)
        << "both pc captions were empty";
    EXPECT_EQ(widget.xbox_profile.confirm_label.caption_text(), str_shared("yes_key")) << "given ones stay";

    widget.deactivate();
    EXPECT_FALSE(widget.wants_shells());
    for (const cui_dialog::dialog_profile* panel : {&widget.pc_profile, &widget.xbox_profile}) {
        EXPECT_EQ(panel->confirm_label.caption_text().size(), 0u);
        EXPECT_EQ(panel->cancel_label.caption_text().size(), 0u);
    }
    // No profile bears this name. An activation without a choice must not bring back captions that
    // the deactivation emptied.
    widget.activate_no_choice(str_shared("no_icons"), false);
    EXPECT_TRUE(widget.no_choice());
    EXPECT_EQ(widget.xbox_profile.confirm_label.caption_text().size(), 0u) << "left as the deactivation left them";
}

TEST_F(dialog, the_opacity_rises_and_falls_at_the_configured_rate_and_the_panel_follows_the_input)
{
    widget.activate(str_shared("default_icons"), locale{}, locale{}, false);
    // With the rate of 2, the next draw brings the opacity to 0.2, and the background's alpha to
    // 0.2 * 255 = 51.
    clock.advance(100);
    EXPECT_EQ(drawn(), "back pc icons_a icons_c") << "the background, the pc panel, the profiles of the name";
    EXPECT_NEAR(widget.opacity(), 0.2f, 1e-4f);
    EXPECT_EQ(render.quads[0].alpha(), 51u);
    EXPECT_EQ(render.quads[2].alpha(), 255u) << "profiles draw fully opaque";

    pad_input pad;
    pad.pad_mode = true;
    cinput_manager_core* saved_input = g_input;
    // The checks up to the restore are non-fatal, so a failure cannot leave g_input pointing at
    // the local pad.
    g_input = &pad;
    EXPECT_EQ(drawn(), "back xbox icons_a icons_c");
    g_input = saved_input;

    widget.deactivate();
    EXPECT_TRUE(widget.visible()) << "fading out";
    EXPECT_EQ(drawn(), "back icons_a icons_c") << "no answers while inactive";
    // The clock is not advanced between these draws: the fade moves on with each draw, and a few
    // are enough to bring it to zero.
    for (int frame = 0; frame < 3; ++frame)
        drawn();
    EXPECT_FALSE(widget.visible());
    EXPECT_EQ(drawn(), "");
}

TEST_F(dialog, unload_drops_the_profiles_and_deactivates)
{
    // Activated first, so that the inactive state checked below is the work of unload.
    widget.activate(str_shared("default_icons"), locale{}, locale{}, false);
    widget.in_dialog_mode = true;
    widget.unload();
    EXPECT_TRUE(widget.profiles.empty());
    EXPECT_FALSE(widget.active());
}

} // namespace dialog_test
