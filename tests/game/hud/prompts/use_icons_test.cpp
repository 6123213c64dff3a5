// The use prompt without the renderer's device: its section read back, which
// icons a request shows (the ranger filter, the unchanged request, the gas
// mask's pairs), what a draw puts on screen (shadowed icons, colours, the
// timed expiry, the hint and the weapon model) and the model's placement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "game/hud/prompts/cui_use_icons.h"
#include "game_data/hud_config_writer.h"
#include "core/math/constants.h"
#include "objects/base/uobject.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/plain_game.h"
#include "support/test_clock.h"
#include "support/quad_render.h"
#include "uRender/front/server.h"
#include "uRender/models/model.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/window/window.h"

namespace use_icons_test {

// Records the quads, models and 2D matrices the prompt draws.
// The quads, the models drawn and the 2D matrices made current.
class prompt_render final : public support::quad_render {
public:
    // Keeps the colour and the screen rectangle of each call and drops the rest, in call order: a
    // shadow comes before its model.
    void ui_model(const _aabb3&, const _matrix&, float, bool, const gtl::intrusive_ptr<urender::model>&,
                  const urender::shader_ptr&, const _vector& colour, const _vec4<float>& rect, float) override
    {
        models.push_back({colour, rect});
    }
    // With the identity as the base, the first element of a scaled matrix is the scale itself, so
    // a depth of 0.5 is recorded as 0.5.
    void get_2d_matrix(_matrix& matrix) override { matrix = m4f_identity; }
    // A null matrix is recorded as -1, which no depth used in these tests can produce.
    void switch_to_2d(const _matrix* matrix) override { switches.push_back(matrix ? matrix->i.x : -1.0f); }

    struct drawn_model {
        _vector colour;
        _vec4<float> rect;
    };
    std::vector<drawn_model> models;
    // The first element of each matrix made current; -1 for none.
    std::vector<float> switches;
};

// A model with a name and no skeleton, enough for the prompt to have something to hand to
// ui_model.
class rifle_model final : public urender::model {
public:
    const str_shared& name() const override { return m_name; }
    uskeleton::skeleton* control() override { return nullptr; }

private:
    str_shared m_name{"rifle"};
};

// The object owns its model and lends out a raw pointer, so the pointer is good just as long as
// the object lives. Tests drop the last strong reference to see how the prompt copes.
class rifle final : public uobject {
public:
    urender::model* get_ui_entity_model() const override { return model.get(); }
    gtl::intrusive_ptr<rifle_model> model{new rifle_model};
};

class ranger_game final : public support::plain_game {
public:
    bool is_ranger_mode_active() const override { return ranger; }
    bool ranger = false;
};

// The green is neither the white nor the red the prompt paints with, so a draw that kept the
// icon's own colour would be noticed.
vfx::hud_use_icon icon(const char* action, const char* texture, s32 x, s32 y, s32 w = 32, s32 h = 32)
{
    vfx::hud_use_icon i;
    i.action_name = action;
    i.icon.texture = texture;
    i.icon.wnd_rect = {x, y, w, h};
    i.icon.scale = 3;
    i.icon.color = 0xFF00FF00;
    return i;
}

// The shared layout. Each icon has its own x, so a position tells which icon it was taken from,
// and the gas mask actions come with the weapon actions they are paired with.
vfx::hud_use_icons prompt_section()
{
    vfx::hud_use_icons p;
    p.alpha = 1;
    p.use_hint_text = "use_hint";
    p.wpn_size = {128, 64};
    p.wpn_offset = 8;
    p.hint_offset = 200;
    // With ranger mode on, a request for another action, such as "open", is ignored.
    p.ranger_icons = {"take"};
    p.icons = {icon("take", "take", 100, 300),         icon("open", "open", 200, 280, 40, 40),
               icon("door_closed", "door", 300, 300),  icon("weapon_take", "wtake", 400, 300),
               icon("gasmask_take", "mask", 500, 300), icon("weapon_replace", "wrepl", 600, 300),
               icon("gasmask_replace", "mask2", 700, 300)};
    return p;
}

// Replaces the renderer, the game and the window size for each test, and gives all three back
// afterwards.
class use_icons : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Read before the window is initialised below, or TearDown would restore the test's own
        // size.
        width = engine.window().width();
        height = engine.window().height();
        engine.window().initialize(1024, 768, true, &native, &native);
        saved_render = g_render;
        g_render = &render;
        saved_game = g_game;
        g_game = &game;
        // Comes after the globals are swapped, so the widget loads with the doubles in place.
        load(prompt_section());
    }
    void TearDown() override
    {
        g_game = saved_game;
        g_render = saved_render;
        // A window that had no size before the test gets 1024 x 768 instead of zero.
        engine.window().initialize(width ? width : 1024, height ? height : 768, true, &native, &native);
    }
    // Writes the section to bytes and loads it into the same prompt, so a test can call it again
    // to replace what SetUp loaded. Returns false when the archive reports a failure, which the
    // tests of bad counts expect.
    bool load(const vfx::hud_use_icons& section)
    {
        const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_use_icons(out, section); });
        u_archive_ptr in = create_u_archive_stream(support::owning_reader(bytes.data(), bytes.size()));
        prompt.load(*in);
        return !in->failed();
    }
    // Draws one frame at depth 1 and names the icons on screen. Quads 0 and 2 are shadows, 1 and 3
    // the icons, so two icons give "take open". With full false the extras, such as the mask of a
    // gas mask pair, are left out. The recorded models are not cleared here, so they add up over
    // several calls.
    std::string drawn(bool full = true)
    {
        render.quads.clear();
        prompt.draw(1.0f, full);
        std::string names;
        // Each icon is drawn twice: its shadow, then itself.
        for (size_t i = 1; i < render.quads.size(); i += 2)
            names += (names.empty() ? "" : " ") + render.quads[i].texture;
        return names;
    }
    str_shared name(const char* text) { return str_shared(text); }

    static inline int native = 0;
    u32 width = 0, height = 0;
    level_test::manual_clock clock;
    prompt_render render;
    ranger_game game;
    urender::server* saved_render = nullptr;
    igame* saved_game = nullptr;
    cui_use_icons prompt;
};

TEST_F(use_icons, the_section_reads_back_as_written_with_the_hint_aligned_left_and_centred)
{
    EXPECT_EQ(prompt.icons.size(), 7u);
    EXPECT_EQ(prompt.icons[1].action_name, name("open"));
    EXPECT_EQ(prompt.icons[1].icon.rect.width, 40.0f);
    EXPECT_EQ(prompt.ranger_icons.size(), 1u);
    EXPECT_EQ(prompt.use_hint_text, name("use_hint"));
    EXPECT_EQ(prompt.wpn_size.y, 64.0f);
    // The section holds no alignment, so these two values are set by the widget and not read from
    // the data.
    EXPECT_EQ(prompt.use_hint.h_alignment, 0);
    EXPECT_EQ(prompt.use_hint.v_alignment, 2);

    // The second trip goes through the widget's own save, so it checks save against load and not
    // just the test writer.
    const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) { prompt.save(out); });
    cui_use_icons again;
    u_archive_ptr in = create_u_archive_stream(support::owning_reader(bytes.data(), bytes.size()));
    again.load(*in);
    EXPECT_FALSE(in->failed());
    ASSERT_EQ(again.icons.size(), 7u);
    EXPECT_EQ(again.icons[5].action_name, name("weapon_replace"));
    EXPECT_EQ(again.hint_offset, 200.0f);
}

TEST_F(use_icons, counts_past_the_data_are_refused_keeping_the_fields_read)
{
    vfx::hud_use_icons section = prompt_section();
    // The count written is far larger than the seven icons that follow it; the reader must refuse
    // it before making room for that many.
    section.claimed_icons = 100000;
    // Differs from the 200 that SetUp loaded, so finding 150 afterwards proves that the field was
    // read from this section, although the icons failed.
    section.hint_offset = 150;
    support::log_capture log;
    EXPECT_FALSE(load(section));
    EXPECT_TRUE(log.has("! archive: an array claims 100000 records"));
    EXPECT_EQ(prompt.icons.size(), 0u);
    EXPECT_EQ(prompt.ranger_icons.size(), 1u);
    EXPECT_EQ(prompt.hint_offset, 150.0f);

    // Starts again from a good section, so that the ranger count is the one wrong value.
    section = prompt_section();
    section.claimed_ranger_icons = 70000;
    EXPECT_FALSE(load(section));
    EXPECT_TRUE(log.has("claims 70000 records"));
    EXPECT_EQ(prompt.ranger_icons.size(), 0u);
    EXPECT_EQ(prompt.wpn_size.y, 64.0f);
}

// An action without an icon adds nothing to the list. A gas mask action alone adds its weapon icon
// after the mask and moves the first drawn index to 1, so the short draw shows the weapon icon;
// with a second action beside it the list is drawn from 0.
TEST_F(use_icons, requests_choose_icons_by_action_name)
{
    struct row {
        const char* what;
        const char *action1, *action2;
        const char* icons;  // drawn with full 0
        u8 first;
    };
    const row rows[] = {
        {"one action", "take", "", "take", 0},
        {"two actions", "take", "open", "take open", 0},
        {"an unknown second action", "take", "fly", "take", 0},
        {"no action known", "fly", "swim", "", 0},
        {"the gas mask taken brings the weapon-take icon first", "gasmask_take", "", "wtake", 1},
        {"the gas mask swapped brings the weapon-replace icon", "gasmask_replace", "", "wrepl", 1},
        {"a second action beside the gas mask: no pairing", "gasmask_take", "take", "mask take", 0},
        {"the second empty, the first names only the second", "", "open", "open", 0},
    };
    for (const row& r : rows) {
        // Takes down the previous row's prompt, so no row can pass on icons left from the one
        // before.
        prompt.deactivate(1);
        prompt.activate(name(r.action1), name(r.action2), 0);
        EXPECT_EQ(drawn(false), r.icons) << r.what;
        EXPECT_EQ(prompt.first_drawn(), r.first) << r.what;
    }
}

TEST_F(use_icons, a_gas_mask_prompt_draws_the_weapon_icon_then_the_mask_a_quarter_width_right_and_no_model)
{
    gtl::intrusive_ptr<rifle> weapon(new rifle);
    // Set before the gas mask request, since the point is that the request clears it.
    prompt.activate_replace_wpn(gtl::weak_ptr<uobject>(weapon.get()));
    prompt.activate(name("gasmask_take"), name(""), 0);
    EXPECT_FALSE(prompt.has_weapon()) << "the gas mask forgets the weapon to replace";
    EXPECT_EQ(drawn(true), "wtake mask");
    const prompt_render::quad& mask = render.quads.back();
    // Placed from the weapon icon and not from the mask's own x of 500: left 400, plus width 32,
    // plus a quarter of the mask's width, 8, gives 440.
    EXPECT_EQ(mask.x, 400 + 32 + 0.25f * 32);
    EXPECT_EQ(mask.y, 300);
    EXPECT_TRUE(render.models.empty());
    EXPECT_EQ(drawn(false), "wtake");
}

TEST_F(use_icons, the_ranger_filter_and_an_unchanged_request_leave_the_prompt_as_it_was)
{
    game.ranger = true;
    prompt.activate(name("take"), name(""), 1);
    EXPECT_EQ(drawn(false), "take");
    // Ranger mode is still on and "open" is not in its list, so the whole request is dropped and
    // the earlier one stays.
    prompt.activate(name("open"), name(""), 0);
    EXPECT_EQ(prompt.first_action(), name("take")) << "an action not listed keeps the prompt on screen";
    game.ranger = false;

    // 600 ms pass before the repeat and 600 ms after it. Counted from the first request that is
    // 1200 ms, past the one second limit; had the repeat restarted the timer, just 600 ms would
    // have gone and the icon would still be drawn.
    for (int frame = 0; frame < 3; ++frame)
        clock.advance(200);
    prompt.activate(name("take"), name(""), 1);
    for (int frame = 0; frame < 3; ++frame)
        clock.advance(200);
    EXPECT_EQ(drawn(false), "") << "the same request again keeps the first expiry";
}

TEST_F(use_icons, icons_are_shadowed_and_coloured_by_timing_and_the_weapon)
{
    prompt.activate(name("take"), name(""), 0);
    drawn();
    ASSERT_GE(render.quads.size(), 2u);
    // Half of 255 is 127.5, cut to 127, which is 0x7F in the top byte.
    EXPECT_EQ(render.quads[0].colour, 0x7F000000u) << "the shadow: black at half the opacity, truncated";
    // The icon stands at x 100 and its shadow one pixel to the right.
    EXPECT_EQ(render.quads[0].x, 101.0f);
    EXPECT_EQ(render.quads[1].colour, cui_use_icons::white) << "not the icon's own colour";

    prompt.deactivate(1);
    prompt.activate(name("take"), name(""), 1);
    drawn();
    EXPECT_EQ(render.quads[1].colour, cui_use_icons::red) << "timed, alone, no weapon";

    gtl::intrusive_ptr<rifle> weapon(new rifle);
    // The prompt stays up; adding a weapon to it is enough to turn the timed icon from red to
    // white at the next draw.
    prompt.activate_replace_wpn(gtl::weak_ptr<uobject>(weapon.get()));
    drawn();
    EXPECT_EQ(render.quads[1].colour, cui_use_icons::white) << "timed with a weapon to replace";

    prompt.deactivate(1);
    prompt.activate(name("take"), name("open"), 1);
    drawn(false);
    // Two icons with a shadow each. Fatal, because quad 3 is read below.
    ASSERT_EQ(render.quads.size(), 4u);
    EXPECT_EQ(render.quads[1].colour, cui_use_icons::white);
    EXPECT_EQ(render.quads[3].colour, cui_use_icons::red) << "the second of two timed icons";
}

TEST_F(use_icons, a_timed_prompt_is_gone_at_the_first_draw_past_one_second)
{
    prompt.activate(name("take"), name(""), 1);
    // Five steps of 200 ms reach exactly 1000 ms, where the prompt still shows: the limit itself
    // is not past the limit.
    clock.advance(200), clock.advance(200), clock.advance(200), clock.advance(200), clock.advance(200);
    EXPECT_EQ(drawn(), "take") << "at 1000 ms";
    clock.advance(1);
    // This draw has to come before the check on showing, as it is the one that finds the time run
    // out.
    EXPECT_EQ(drawn(), "");
    EXPECT_FALSE(prompt.showing());
}

TEST_F(use_icons, the_hint_lies_right_of_the_first_icon_under_the_depth_scaled_matrix)
{
    prompt.activate(name("take"), name("open"), 0);
    // Drops what was recorded so far, leaving the switches of the one draw that follows.
    render.switches.clear();
    prompt.draw(0.5f, 1);
    // The hint makes one matrix current for its text and then goes back to none, so a draw with a
    // hint counts two switches and one without counts zero. The rows below rely on this.
    ASSERT_EQ(render.switches.size(), 2u);
    EXPECT_EQ(render.switches[0], 0.5f) << "the 2D matrix times the depth";
    EXPECT_EQ(render.switches[1], -1.0f);

    struct row {
        const char* what;
        const char *action1, *action2;
        int timed;
        const char* quick_hints;
        size_t switches;
    };
    const row rows[] = {
        {"quick hints off", "take", "", 0, "0", 0},
        {"a timed prompt", "take", "", 1, "1", 0},
        {"a closed door", "door_closed", "", 0, "1", 0},
        {"a plain prompt", "take", "", 0, "1", 2},
    };
    for (const row& r : rows) {
        // The console variable is global and takes effect at the next draw, so each row sets it
        // before drawing.
        console()->execute("g_quick_hints %s", r.quick_hints);
        prompt.deactivate(1);
        prompt.activate(name(r.action1), name(r.action2), r.timed);
        render.switches.clear();
        prompt.draw(1.0f, 1);
        EXPECT_EQ(render.switches.size(), r.switches) << r.what;
    }
    // The variable outlives this test, so it is left on whatever the last row was.
    console()->execute("g_quick_hints 1");
}

TEST_F(use_icons, the_weapon_to_swap_is_drawn_right_of_the_first_icon_with_its_shadow)
{
    gtl::intrusive_ptr<rifle> weapon(new rifle);
    // A second icon is shown to prove that the weapon is placed by the first one alone.
    prompt.activate(name("take"), name("open"), 0);
    prompt.activate_replace_wpn(gtl::weak_ptr<uobject>(weapon.get()));
    drawn(true);
    ASSERT_EQ(render.models.size(), 2u);
    // From the first icon's bounds alone: right 132, top 300.
    const _vec2<float> shadow = ui_item::client_to_normal(132 + 8 + 1, 300 + 32 + 1);
    // The model goes to pixel (140, 332), and its shadow one pixel further right and down at (141,
    // 333).
    const _vec2<float> model = ui_item::client_to_normal(132 + 8, 300 + 32);
    EXPECT_FLOAT_EQ(render.models[0].rect.x, shadow.x);
    EXPECT_FLOAT_EQ(render.models[0].rect.y, shadow.y);
    EXPECT_FLOAT_EQ(render.models[1].rect.x, model.x);
    // Nine tenths of the configured width as a share of the screen: 115.2 / 1024 = 0.1125.
    EXPECT_FLOAT_EQ(render.models[1].rect.z, 128 * 0.9f / 1024);
    // The height takes a further factor: 57.6 / 768 = 0.075, times 0.7 = 0.0525.
    EXPECT_FLOAT_EQ(render.models[1].rect.w, 64 * 0.9f / 768 * 0.7f);
    EXPECT_EQ(render.models[0].colour.x, 0.0f) << "the shadow is black";
    // Half opacity is 128 of 255 here, where the icon's shadow has 127.
    EXPECT_NEAR(render.models[0].colour.w, 128.0f / 255, 1e-6f);
    EXPECT_EQ(render.models[1].colour.x, 1.0f) << "bright";

    // Drops the last strong reference. The prompt was given a weak one, so it does not keep the
    // weapon alive.
    weapon = nullptr;
    // The list still holds the two models of the first draw, so an unchanged count of 2 means that
    // this draw added none.
    drawn(true);
    EXPECT_EQ(render.models.size(), 2u) << "a weapon gone draws no model";

    render.models.clear();
    gtl::intrusive_ptr<rifle_model> held(new rifle_model);
    draw_weapon_model(held.get(), nullptr, 0, 0, 10, 10, 0.0009f, 1, 1, -1);
    EXPECT_TRUE(render.models.empty()) << "below 0.001 alpha";
    // With both flags 0 the shadow is left out and the model is drawn at 170 of 255, about two
    // thirds of full brightness.
    draw_weapon_model(held.get(), nullptr, 0, 0, 10, 10, 1.0f, 0, 0, -1);
    ASSERT_EQ(render.models.size(), 1u) << "no shadow";
    EXPECT_NEAR(render.models[0].colour.x, 170.0f / 255, 1e-6f) << "dim";
}

TEST_F(use_icons, with_no_icon_drawn_the_bounds_stay_at_the_screen_bottom_left)
{
    // The gas mask alone without its weapon icon: the list holds the mask,
    // drawing starts past it, and the mask goes a quarter width right of
    // (0, 768).
    vfx::hud_use_icons section = prompt_section();
    // Leaves out "weapon_take", so the request finds the mask but not the icon it is paired with.
    section.icons = {icon("gasmask_take", "mask", 500, 300)};
    ASSERT_TRUE(load(section));
    prompt.activate(name("gasmask_take"), name(""), 0);
    // The index is 1 although the list has one entry, so the loop over the icons has nothing to
    // draw.
    EXPECT_EQ(prompt.first_drawn(), 1);
    EXPECT_EQ(drawn(true), "mask");
    // No icon has set the bounds, so the mask's own place at (500, 300) plays no part: x is 0 + 8
    // and y the screen's height.
    EXPECT_EQ(render.quads.back().x, 0.25f * 32);
    EXPECT_EQ(render.quads.back().y, 768.0f);

    gtl::intrusive_ptr<rifle> weapon(new rifle);
    prompt.activate_replace_wpn(gtl::weak_ptr<uobject>(weapon.get()));
    // Called with 0, it ends the prompt but leaves the weapon to replace.
    prompt.deactivate(0);
    EXPECT_TRUE(prompt.has_weapon()) << "kept for the next prompt";
    // An empty name must not match, just like an unknown one.
    EXPECT_FALSE(prompt.find_active_icon(name("")));
    EXPECT_FALSE(prompt.find_active_icon(name("fly")));
    EXPECT_FALSE(prompt.showing());
}

} // namespace use_icons_test
