// The control-preset commands over a small set of presets made here.

#include "config_fixture.h"
#include "core/archive/u_archive.h"
#include "menu/menu_manager.h"
#include "support/default_services.h"
#include "vEdiroz/game/control_presets.h"
#include "formats/table_writers.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/input/input.h"

namespace {

using config_test::contains;
using config_test::lines;

// The entry with a null name ends the table.
const u_token test_actions[] = {{"fire", 1}, {"jump", 2}, {"use", 3}, {nullptr, 0}};

// Gamepad preset i binds "use" to the i-th of kQ, kE, kR; two empty pop-up
// presets.
control_presets_storage three_presets()
{
    vfx::control_presets_record presets;
    presets.gamepad = {{{"kQ", "use"}}, {{"kE", "use"}}, {{"kR", "use"}}};
    presets.popup = {{}, {}};
    presets.keyboard_defaults = {{"kF", "fire"}, {"kSPACE", "jump"}};
    // The presets are written to archive bytes and loaded back, so the tests use the real loading
    // path. The reader gets a pointer into data, which stays alive until load has returned.
    const vfx::bytes data =
        vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_control_presets(out, presets); });
    control_presets_storage storage;
    storage.load(*create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size())))));
    return storage;
}

// Always reports its own member as the active menu, so a test picks the menu by setting that
// member's name.
class one_menu final : public umainmenu::menu_manager {
public:
    umainmenu::ui_menu* active_menu() override { return &menu; }
    umainmenu::ui_menu menu;
};

class presets : public config_test::user_folder_fixture {
protected:
    void SetUp() override
    {
        cmd_register();
        user_folder_fixture::SetUp();
        manager.set_action_names(test_actions);
        g_input = &manager;
        g_control_presets = &storage;
    }
    void TearDown() override
    {
        // The stored choices outlive the test. They are reset while the input manager is still
        // attached, because without one these commands change nothing.
        run({"gamepad_preset 0", "gamepad_preset_mp 0", "popup_preset 0", "_gamepad_preset_sens 0"});
        g_control_presets = nullptr;
        g_input = nullptr;
        g_mainmenu = support::default_mainmenu;
        user_folder_fixture::TearDown();
    }

    // Gives -1 when no key is bound to the action.
    int bound_key(const char* action) const
    {
        return manager.find_action_bind(manager.action_to_id(action), false);
    }

    cinput_manager_core manager;
    control_presets_storage storage = three_presets();
};

TEST_F(presets, gamepad_preset_is_limited_to_the_last_preset)
{
    struct row {
        const char* line;
        const char* key;
        const char* stored;
    };
    // Only the first character counts: "12" selects preset 1. Anything beyond the last index is
    // limited to 2, and "-" ends up there as well.
    const row table[] = {
        {"gamepad_preset 9", "kR", "2"},
        {"gamepad_preset 12", "kE", "1"},
        {"gamepad_preset 0", "kQ", "0"},
        {"gamepad_preset -", "kR", "2"},
    };
    for (const row& each : table) {
        // Clears what the previous row bound, so a key found below was bound by this row's line.
        manager.unbind_all();
        run({each.line});
        EXPECT_EQ(bound_key("use"), manager.key_to_id(each.key)) << each.line;
        EXPECT_EQ(console()->get_token("gamepad_preset"), std::string(each.stored)) << each.line;
    }
}

// The network game's choice binds from the same list and is kept apart.
TEST_F(presets, the_network_games_gamepad_preset_keeps_its_own_choice)
{
    run({"gamepad_preset 1"});
    // Removes the binding made by preset 1, so the key found afterwards can only come from the
    // second command.
    manager.unbind_all();
    const lines logged = run({"gamepad_preset_mp 2"});
    EXPECT_FALSE(contains(logged, "~ Unknown command: gamepad_preset_mp"));
    EXPECT_EQ(bound_key("use"), manager.key_to_id("kR"));
    EXPECT_EQ(console()->get_token("gamepad_preset_mp"), std::string("2"));
    EXPECT_EQ(console()->get_token("gamepad_preset"), std::string("1"));
}

TEST_F(presets, without_an_argument_the_stored_preset_is_applied_again)
{
    run({"gamepad_preset 1"});
    manager.unbind_all();
    // The choice is still 1 although its bindings were just removed; an empty argument binds them
    // again without changing it.
    console()->command_find("gamepad_preset")->execute("");
    EXPECT_EQ(bound_key("use"), manager.key_to_id("kE"));
}

TEST_F(presets, without_input_manager_nothing_changes)
{
    g_input = nullptr;
    run({"gamepad_preset 2", "popup_preset 1"});
    EXPECT_EQ(console()->get_token("gamepad_preset"), std::string("0"));
    EXPECT_EQ(console()->get_token("popup_preset"), std::string("0"));
}

TEST_F(presets, popup_preset_is_only_stored)
{
    // Two presets exist, so 7 is limited to index 1. No key is bound, which the -1 below confirms.
    run({"popup_preset 7"});
    EXPECT_EQ(console()->get_token("popup_preset"), std::string("1"));
    EXPECT_EQ(bound_key("use"), -1);
    u_vector<uconsole::enum_value> values;
    EXPECT_EQ(console()->command_find("popup_preset")->enum_values(values), 2u);
    EXPECT_STREQ(values[1].value.c_str(), "1");
    // Values count from 0 and captions from 1, so value 1 is shown as "$2".
    EXPECT_STREQ(values[1].caption.c_str(), "$2");
}

TEST_F(presets, keyboard_defaults_move_each_action_to_its_key)
{
    // "fire" starts on another key, to show that the defaults replace an existing binding and do
    // not only fill empty ones.
    manager.bind_action(manager.key_to_id("kW"), manager.action_to_id("fire"));
    run({"keyboard_defaults"});
    EXPECT_EQ(bound_key("fire"), manager.key_to_id("kF"));
    EXPECT_EQ(bound_key("jump"), manager.key_to_id("kSPACE"));
}

TEST_F(presets, sensitivity_preset_outside_its_menu_only_stores)
{
    // 5 is limited to 1, the last of two presets. The echo is the only line, so no values were
    // exchanged.
    const lines logged = run({"_gamepad_preset_sens 5"});
    EXPECT_EQ(logged, lines({"^_gamepad_preset_sens 5"}));
    EXPECT_EQ(console()->get_token("_gamepad_preset_sens"), std::string("1"));
}

TEST_F(presets, sensitivity_preset_in_its_menu_swaps_the_values)
{
    // Only aim_assist has a partner in both presets. auto_aim_border has none, so it must be left
    // out and not set to 0.
    uconsole::c_fp aim("aim_assist", 11, 0, 10, 0.5f);
    uconsole::c_fp border("auto_aim_border", 11, 0, 10, 0.22f);
    uconsole::c_fp stored_aim("preset0_aim_assist", 11, 0, 10, 1.0f);
    uconsole::c_fp other_aim("preset1_aim_assist", 11, 0, 10, 0.25f);
    one_menu menus;
    // The exchange happens only while the active menu has exactly this name.
    menus.menu.name = str_shared("gamepad_sensetivity_menu_pc");
    g_mainmenu = &menus;

    // Going from preset 0 to 1 first saves the current 0.5 as preset0_aim_assist and then loads
    // 0.25 from preset1_aim_assist. Saving must come first, or the old value would be lost.
    const lines logged = run({"_gamepad_preset_sens 1"});
    EXPECT_TRUE(contains(logged, "^preset0_aim_assist 0.500000"));
    EXPECT_TRUE(contains(logged, "^aim_assist 0.250000"));
    EXPECT_TRUE(contains(logged, "^auto_aim_time 500"));
    EXPECT_TRUE(contains(logged, "^joy_zone_slow 0.17"));
    EXPECT_FALSE(contains(logged, "^auto_aim_border 0.000000")) << "absent variables are skipped";
    EXPECT_FLOAT_EQ(aim.get_value(), 0.25f);
    EXPECT_FLOAT_EQ(stored_aim.get_value(), 0.5f);
    // Must happen here and not only in TearDown, which runs a sensitivity line before it resets
    // the menus; by then this local object is gone.
    g_mainmenu = support::default_mainmenu;
}

} // namespace
