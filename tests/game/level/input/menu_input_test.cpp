// The menu-mode input: key mapping into actions for the level's triggers,
// the wait-skip during a map load, pad steps with their repeat delay, the
// cursor pick with its interest, capture and release, and the pad delay
// read from "joystick_delay".

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/u_core.h"
#include "game/cgame/menu_input.h"
#include "game/level/input_actions.h"
#include "objects/base/base_npc.h"
#include "game/cameras/ccamera_base.h"
#include "support/null_hud.h"
#include "input_doubles.h"
#include "physics/world/physics_world.h"
#include "physics/world/ray_query.h"
#include "spatial/spatial_db.h"
#include "support/log_capture.h"
#include "formats/table_writers.h"
#include "objects/kinds/centity.h"
#include "objects/kinds/physics_doubles.h"
#include "vEdiroz/engine/loader_local.h"
#include "vEdiroz/services/xbox_state.h"

namespace {

using input_test::strings;

// A HUD with a fixed cursor that notes its interface modes.
class cursor_hud final : public support::null_hud {
public:
    // The camera test relies on this fixed position: capturing the input stores it as the previous
    // mouse position.
    _vec2<float> get_cursor_pos_i() const override { return {100, 200}; }
    // The factor scales how far the cursor turns the head, so half the screen height becomes a
    // turn of 1.
    float camera_move_coef() const override { return 2; }
    void ui_mode(u32 on) override { modes.push_back(int(on)); }
    std::vector<int> modes;
};

class menu_mode : public input_test::level_fixture {
protected:
    void SetUp() override
    {
        // The trigger answers false by default, so a press runs on to its fallbacks, such as the
        // main menu request, unless a test changes the answer.
        level_fixture::SetUp();
        ASSERT_TRUE(level.input_triggers.push_back(&trigger));
        // A state is made only when none exists. Otherwise m_state stays empty, and its reset in
        // TearDown leaves the existing instance alone.
        if (!xbox_state::instance)
            m_state = std::make_unique<xbox_state>();
    }
    void TearDown() override
    {
        // Gamepad mode is switched off while the platform state still exists, because gamepad()
        // goes through xbox_state::instance; the reset has to come after it.
        gamepad(false);
        m_state.reset();
        // Loading state, download wait and cancel flag are put back here and not in the test, so
        // they are restored even if an assertion ends the test early.
        engine.set_state(cengine::state_running);
        core.download_wait = 0;
        g_map_loader.download.cancel = false;
        level_fixture::TearDown();
    }
    // The platform state follows the input manager's gamepad mode (without
    // a level, so that nothing else reacts).
    void gamepad(bool on)
    {
        // The mode has to be set before the update, which takes its value from the input manager.
        input.pad_mode = on;
        g_level = nullptr;
        xbox_state::instance->update_gamepad_mode();
        g_level = &level;
    }
    // Navigation triggers hear the steps and picks (and every press).
    void listen_to_navigation() { ASSERT_TRUE(level.navigation_triggers.push_back(&navigation)); }
    // The stick, then the steps the navigation trigger saw.
    strings stick(float x, float y)
    {
        // The second stick gets the opposite values, so the sign of a logged step tells which of
        // the two sticks was used.
        menu.r_on_pad(x, y, -x, -y, 0, 0);
        strings steps;
        for (const std::string& line : log())
            if (line.rfind("navi pad", 0) == 0)
                steps.push_back(line);
        return steps;
    }

    input_test::input_trigger trigger{"t", false};
    input_test::navigation_trigger navigation{false};
    menu_input& menu = level.menu;

private:
    std::unique_ptr<xbox_state> m_state;
};

TEST_F(menu_mode, keys_become_actions_for_the_triggers)
{
    const struct {
        bool pad;
        int action;
        int key;
        strings offered;
        strings commands;
    } cases[] = {
        {false, 0, int(uinput::key_return), {"t 51 1 player 0"}, {}},
        {false, 0, int(uinput::key_pad_start), {"t 45 1 player 0"}, {"mainmenu "}},
        {false, 0, int(uinput::key_pad_b), {"t 30 1 player 0"}, {}},
        {false, 0, int(uinput::key_pad_a), {"t 29 1 player 0"}, {}},
        {false, input_action::wpn_fire, int(uinput::key_mouse0), {"t 29 1 player 0"}, {}},
        {true, input_action::wpn_fire, int(uinput::key_mouse0), {}, {}},
        {true, 0, int(uinput::key_pad_a), {"t 29 1 player 0"}, {}},
        {false, input_action::retranslate, 30, {}, {"retranslate "}},
        {false, 0, int(uinput::key_pad_dpad_up), {"t 0 1 player 0", "t 95 1 player 0"}, {}},
        {true, 0, int(uinput::key_pad_dpad_left), {"t 0 1 player 0", "t 93 1 player 0"}, {}},
        {false, input_action::use, int(uinput::key_escape), {"t 35 1 player 0"}, {}},
    };
    for (const auto& c : cases) {
        // The mode is set for each row, since it changes the result: the left mouse button with
        // wpn_fire is offered as action 29 outside gamepad mode and is not offered at all in it.
        gamepad(c.pad);
        menu.r_on_key_press(c.action, c.key, 0, 0);
        // A d-pad key is offered twice when nobody handles it, first with its own action 0 and
        // then with the direction's action, 95 for up. Retranslate goes to the console without
        // being offered.
        EXPECT_EQ(log(), c.offered) << "key " << c.key << (c.pad ? " in gamepad mode" : "");
        EXPECT_EQ(commands(), c.commands) << "key " << c.key;
    }
}

TEST_F(menu_mode, a_handled_offer_ends_the_press_and_releases_fall_back_to_the_dpad_action)
{
    // With a handling trigger the d-pad press stops after the first offer, so action 0 is logged
    // and no direction action follows.
    trigger.answer = true;
    menu.r_on_key_press(0, int(uinput::key_pad_dpad_down), 0, 0);
    menu.r_on_key_press(0, int(uinput::key_pad_start), 0, 0);
    EXPECT_EQ(log(), (strings{"t 0 1 player 0", "t 45 1 player 0"}));
    EXPECT_TRUE(commands().empty()) << "a handled start asks no main menu";

    menu.r_on_key_release(7, int(uinput::key_pad_dpad_right), 0, 0);
    trigger.answer = false;
    menu.r_on_key_release(7, int(uinput::key_pad_dpad_right), 0, 0);
    menu.r_on_key_release(7, 30, 0, 0);
    // The handled release gives one line and the unhandled one two, 7 and then 94. Key 30 has no
    // direction action, so its release ends after the first offer.
    EXPECT_EQ(log(), (strings{"t 7 2 player 0", "t 7 2 player 0", "t 94 2 player 0", "t 7 2 player 0"}));

    // While this flag is set, a press, a release and a pad move are all dropped before any trigger
    // hears them.
    level.loading_profile_data(true);
    menu.r_on_key_press(0, int(uinput::key_return), 0, 0);
    menu.r_on_key_release(0, int(uinput::key_return), 0, 0);
    menu.r_on_pad(1, 0, 0, 0, 0, 0);
    EXPECT_TRUE(log().empty()) << "the profile's data is loading";
    level.loading_profile_data(false);
}

TEST_F(menu_mode, escape_and_b_give_up_a_map_load_waiting_for_content)
{
    engine.set_state(cengine::state_loading);
    // Giving up needs this wait on top of the loading state. Further down the wait is cleared
    // while the state stays at loading, and the same key is offered as action 30 again.
    core.download_wait = 1;
    for (int key : {int(uinput::key_escape), int(uinput::key_pad_b)}) {
        // The flag is cleared in each round; otherwise the second key would pass on the result of
        // the first.
        g_map_loader.download.cancel = false;
        menu.r_on_key_press(0, key, 0, 0);
        EXPECT_TRUE(g_map_loader.download.cancel) << key;
        EXPECT_TRUE(log().empty()) << key;
    }
    g_map_loader.download.cancel = false;
    menu.r_on_key_press(0, int(uinput::key_return), 0, 0);
    EXPECT_EQ(log(), (strings{"t 51 1 player 0"}));

    core.download_wait = 0;
    menu.r_on_key_press(0, int(uinput::key_pad_b), 0, 0);
    EXPECT_FALSE(g_map_loader.download.cancel) << "no wait: B aims";
    EXPECT_EQ(log(), (strings{"t 30 1 player 0"}));
}

TEST_F(menu_mode, capture_holds_the_input_until_release_or_quit)
{
    // A stick position left from before the capture must not count as already held, so capturing
    // has to reset it to 0.
    menu.previous_stick = {0.5f, 0.5f};
    menu.capture_state();
    EXPECT_TRUE(input.captured(&menu));
    EXPECT_EQ(menu.previous_stick.x, 0.0f);
    // The second capture does not add a level of nesting: one release is enough to free the input
    // and bring the counter to 0.
    menu.capture_state();
    menu.release_state();
    EXPECT_FALSE(input.captured(&menu)) << "captured once";
    EXPECT_EQ(menu.captured, 0);

    cursor_hud hud;
    game.hud = &hud;
    menu.capture_state();
    // The quit action is still offered to the trigger, as 38, before the capture is dropped and
    // the HUD is told to leave its mode.
    menu.r_on_key_press(input_action::quit, 16, 0, 0);
    // The HUD is a local, so the game lets go of it as soon as the call that needs it is over.
    game.hud = nullptr;
    EXPECT_EQ(log(), (strings{"t 38 1 player 0"}));
    EXPECT_FALSE(input.captured(&menu));
    EXPECT_EQ(hud.modes, (std::vector<int>{0})) << "quit leaves the interface mode";
    menu.capture_state();
    EXPECT_TRUE(input.captured(&menu)) << "after quit the next menu mode captures again";
    menu.release_state();
}

TEST_F(menu_mode, the_stick_steps_on_crossings_after_the_delay)
{
    listen_to_navigation();
    // The waits below are chosen around this delay of 200, so a different default would make the
    // trace meaningless; hence the fatal check.
    ASSERT_EQ(menu.pad_delay, 200u);
    EXPECT_TRUE(stick(0, 0).empty());
    EXPECT_EQ(stick(0.5f, 0), (strings{"navi pad 0.5 0"})) << "from rest: at once";
    EXPECT_TRUE(stick(0.6f, 0).empty()) << "held";
    EXPECT_TRUE(stick(0.05f, 0).empty()) << "crossed inwards before the delay";
    clock.advance(150);
    // Together 201 have passed since the step from rest, just over the delay of 200, so the next
    // crossing counts.
    clock.advance(51);
    EXPECT_EQ(stick(0.5f, 0), (strings{"navi pad 0.5 0"})) << "crossed outwards after it";
    clock.advance(100);
    EXPECT_TRUE(stick(0.05f, 0).empty());
    // The last step is now 250 back, but the inward move only 150. The step that follows shows
    // that a move without a step does not restart the delay.
    clock.advance(150);
    EXPECT_EQ(stick(-0.3f, 0), (strings{"navi pad -0.3 0"}));
    // Values this small count as rest, so the diagonal comes straight after it without any advance
    // of the clock.
    EXPECT_TRUE(stick(0.0005f, -0.0005f).empty()) << "rest";
    EXPECT_EQ(stick(0.5f, 0.5f), (strings{"navi pad 0.5 0"})) << "diagonal: horizontal only, at once";
    EXPECT_TRUE(stick(0, 0).empty());
    EXPECT_EQ(stick(0, -0.4f), (strings{"navi pad 0 -0.4"}));

    input.swap_left_right_thumbs(1);
    EXPECT_TRUE(stick(0, 0).empty());
    // The sticks are swapped, so the step carries the negated value that stick() passes for the
    // other one.
    EXPECT_EQ(stick(0.5f, 0), (strings{"navi pad -0.5 0"})) << "the right stick";
    input.swap_left_right_thumbs(0);
}

// ---- the cursor pick ---------------------------------------------------------------

class picked_entity final : public centity {
public:
    bool on_mouse_interest_end() override
    {
        // The calls are counted, because the test needs to see how often interest ended and not
        // just that it did.
        ++ends;
        return true;
    }
    int ends = 0;
};

// A form that reports one hit at distance 1 while `hit` is set, and records
// each ray it is asked about.
class picking_form final : public physics_test::empty_form<icform> {
public:
    // The parameter hides the member of the same name, so the member has to be reached through
    // this.
    explicit picking_form(uobject& owner) { this->owner = gtl::weak_ptr<uobject>(&owner); }
    bool _ray_query(const uspatial::ray_defs& ray, const icform::ray_receiver& receiver) override
    {
        // The ray is noted before the hit is decided, so a miss counts as a query too.
        queries.push_back(input_test::text("%g %x %u", double(ray.range), ray.options, ray.query_flags));
        if (!hit)
            return false;
        uspatial::rq_result result;
        result.form = this;
        result.distance = 1;
        result.element = 0;
        receiver(result);
        return true;
    }
    bool hit = true;
    strings queries;
};

// Files the object in the database with a sphere that every ray meets;
// answers the database it had.
uspatial::dbase* file_everywhere(uSpatialDB& space, uobject& object)
{
    uspatial::entity& entry = object;
    // The database found here is handed back, because the caller has to restore it once its local
    // one is done with.
    uspatial::dbase* had = entry.db;
    entry.center = {0, 0, 0};
    // The sphere is larger than the ray's range of 1000, so the cursor's direction does not
    // matter.
    entry.radius = 5000;
    entry.type_flags.store(0x80);
    entry.db = &space;
    // Registration comes last, when the sphere, the type flags and the database pointer are
    // already in place.
    entry.uspatial::entity::spatial_register();
    return had;
}

TEST_F(menu_mode, a_moved_mouse_picks_once_and_the_old_interest_hears_its_end)
{
    picked_entity entity;
    uSpatialDB space;
    gtl::intrusive_ptr<picking_form> form = new picking_form(entity);
    gtl::intrusive_ptr<picking_form> player_form = new picking_form(player);
    entity.cform = form.get();
    player.cform = player_form.get();
    uspatial::dbase* const entity_db = file_everywhere(space, entity);
    uspatial::dbase* const player_db = file_everywhere(space, player);
    engine.render_width = 1024;
    engine.render_height = 768;
    uSpatialDB* previous = g_spatial_space;
    g_spatial_space = &space;
    listen_to_navigation();

    menu.mouse_update();
    EXPECT_TRUE(form->queries.empty()) << "no move, no pick";
    menu.r_on_mouse_move(3, 4, 0, 0);
    // The move itself casts no ray; the next update does, and it uses the move up. The second
    // update therefore adds no query.
    menu.mouse_update();
    menu.mouse_update();
    EXPECT_EQ(form->queries, (strings{"1000 60000 4"}));
    EXPECT_TRUE(player_form->queries.empty()) << "the controlled object is skipped";
    EXPECT_EQ(menu.interest.get(), &entity);
    EXPECT_EQ(entity.ends, 0);
    // Picking the same entity again still ends the previous interest first, so its counter rises
    // although the interest does not change.
    menu.r_on_mouse_move(1, 0, 0, 0);
    menu.mouse_update();
    EXPECT_EQ(entity.ends, 1) << "the same entity picked again";
    // With no hit the old interest is ended once more, the stored one becomes null, and navigation
    // hears of a pick without an object.
    form->hit = false;
    menu.r_on_mouse_move(1, 0, 0, 0);
    menu.mouse_update();
    EXPECT_EQ(entity.ends, 2);
    EXPECT_EQ(menu.interest.get(), nullptr);
    EXPECT_EQ(log(), (strings{"navi interest player other 0", "navi interest player other 0",
                              "navi interest player - 0"}));

    gamepad(true);
    menu.r_on_mouse_move(1, 0, 0, 0);
    menu.mouse_update();
    // Three queries belong to the three moves made earlier; the move in gamepad mode adds none.
    EXPECT_EQ(form->queries.size(), 3u) << "in gamepad mode the mouse does not move the cursor";
    g_spatial_space = previous;
    // Both objects leave the local database while their pointers still name it, and only then get
    // their old databases back. The player outlives this test body, so it must not keep anything
    // made here.
    entity.uspatial::entity::spatial_unregister(0);
    player.uspatial::entity::spatial_unregister(0);
    space.commit();
    static_cast<uspatial::entity&>(entity).db = entity_db;
    static_cast<uspatial::entity&>(player).db = player_db;
    entity.cform = nullptr;
    player.cform = nullptr;
    engine.render_width = 0;
    engine.render_height = 0;
}

class turning_camera final : public ccamera_base {
public:
    turning_camera() : ccamera_base({}) {}
    // Both overrides add delta times factor with no limit, so the expected angles can be worked
    // out by hand.
    void update_pitch(float& angle, float& delta, float, float factor) override { angle += delta * factor; }
    void update_yaw(float& angle, float& delta, float, float factor) override { angle += delta * factor; }
};

class npc_body final : public base_npc {};

TEST_F(menu_mode, the_cursor_turns_a_controlled_bodys_head_through_its_camera)
{
    npc_body body;
    turning_camera camera;
    cursor_hud hud;
    game.hud = &hud;
    level.control_entity(&body);
    body.head = {0.1f, 0.2f, 0.3f};
    // Capturing stores the HUD's cursor position, which gives the first turn its starting point.
    menu.r_on_capture();
    ASSERT_EQ(menu.previous_mouse.x, 100.0f);

    menu.camera_update({0, 0});
    EXPECT_EQ(menu.previous_mouse.x, 100.0f) << "a body without cameras does not turn";
    body.active_camera = &camera;
    // A quarter of the width left and half the height up.
    menu.camera_update({100 - 256, 200 - 384});
    EXPECT_FLOAT_EQ(body.head.x, -0.9f);
    EXPECT_FLOAT_EQ(body.head.y, -0.3f);
    EXPECT_FLOAT_EQ(body.head.z, 0.3f);
    // The position just handled becomes the new starting point, 100 - 256 = -156, so the next turn
    // measures from there.
    EXPECT_EQ(menu.previous_mouse.x, -156.0f);
    game.hud = nullptr;
    menu.camera_update({0, 0});
    EXPECT_FLOAT_EQ(body.head.y, -0.3f) << "no HUD, no turn";
    // The body and its camera are locals, so control returns to the player before they are
    // destroyed.
    level.control_entity(&player);
}

TEST(menu_pad_delay, the_delay_is_read_or_kept_with_a_line)
{
    const struct {
        vfx::bytes data;
        u32 delay;
        bool logged;
    } cases[] = {
        {vfx::joystick_delay_table(350), 350, false},
        {vfx::joystick_delay_table(90, 0x01), 90, false},
        {[] {
             vfx::bytes cut = vfx::joystick_delay_table(350);
             // Two bytes are missing at the end, so the value cannot be read whole. The fallback
             // is kept and a line is logged.
             cut.resize(cut.size() - 2);
             return cut;
         }(),
         menu_input::default_pad_delay, true},
    };
    for (const auto& c : cases) {
        // A fresh capture for each row keeps the line logged for one table from counting for
        // another.
        support::log_capture log;
        gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(c.data.data(), s32(c.data.size())));
        u_archive_ptr in = create_u_archive_stream(reader);
        ASSERT_TRUE(in);
        EXPECT_EQ(menu_input::read_pad_delay(*in, menu_input::default_pad_delay), c.delay);
        EXPECT_EQ(log.has("!G menu input"), c.logged) << c.delay;
    }
}

} // namespace
