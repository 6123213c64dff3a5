// The gamepad device menu without the renderer: its section read back as
// written, the actions built from the pop-up preset, key and stick
// translation with the release log, the action states, notifications with
// their envelope and blinks, the fades and the drawn icons; and the stick
// pushes of the screens' analog mix-in and their cursor picture.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/storage.h"
#include "game/game_actions.h"
#include "game/hud/chudmanager.h"
#include "game/hud/gpad_menu/cui_popup_gpad_menu.h"
#include "game/items/gasmask.h"
#include "game/items/inventory.h"
#include "game/items/device.h"
#include "game/items/battery/nightvision.h"
#include "formats/table_writers.h"
#include "game_data/hud_config_writer.h"
#include "menu/ui_mouse_cursor.h"
#include "objects/base/cplayer.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/quad_render.h"
#include "support/test_clock.h"
#include "uRender/front/server.h"
#include "vEdiroz/console/config.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/control_presets.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/window/window.h"

namespace gpad_menu_test {

using menu = cui_popup_gpad_menu;
using popup = menu::popup_menu;

// ---- doubles ---------------------------------------------------------------------

class device final : public inventory_item {
public:
    // The count is a public field that a case may change after the item is in the pack; units()
    // reads it afresh, so a later query sees the new number.
    explicit device(u32 slot, u32 count = 1) : count(count), m_slot(slot) {}
    bool can_take() const override { return true; }
    u32 units() const override { return count; }
    u32 item_slot() const override { return m_slot; }
    bool activated_item() const override { return on; }
    u32 count;
    bool on = false;

private:
    u32 m_slot;
};

// Items by slot; the device queries as the player's inventory answers
// them (a device may be used while carried).
class pack final : public inventory {
public:
    // Real game objects in worn take precedence over the plain doubles in items. With two doubles
    // in one slot the first listed is returned, and an empty slot gives null.
    inventory_item* get_item(u32 slot, int) const override
    {
        if (const auto found = worn.find(slot); found != worn.end())
            return found->second;
        for (device* item : items)
            if (item->item_slot() == slot)
                return item;
        return nullptr;
    }
    // The count comes from the one item get_item finds, not from a sum over the slot. An item with
    // a count of 0 is therefore still carried while its units read 0.
    u32 units_count(u32 slot, int, int) const override
    {
        const inventory_item* item = get_item(slot, 0);
        return item ? item->units() : 0;
    }
    u32 filters_time() const override { return units_count(eslot::filter, 0, 0); }
    // Mask, goggles, lighter and charger are usable as soon as they are carried, whereas the
    // medkit and the filter also need a count above 0. That is why a case can carry a medkit of
    // count 0 and still find its action unavailable.
    bool can_use_gasmask(int, int) const override { return get_item(eslot::gasmask, 0) != nullptr; }
    bool can_use_nightvision(int) const override { return get_item(eslot::nightvision, 0) != nullptr; }
    bool can_use_medkit(int) const override { return units_count(eslot::medkit, 0, 0) > 0; }
    bool can_use_filter(int) const override { return units_count(eslot::filter, 0, 0) > 0; }
    bool can_use_lighter() const override { return get_item(eslot::lighter, 0) != nullptr; }
    bool can_use_charger(int) const override { return get_item(eslot::charger, 0) != nullptr; }
    inventory_item* active_item(int, int, int) const override { return hands; }
    std::vector<device*> items;
    // The player's own devices, by slot.
    std::map<u32, inventory_item*> worn;
    // Null means empty hands, which is how the cases here run.
    inventory_item* hands = nullptr;
};

// A player whose inventory is the pack inside it, so a case fills player->items and the menu's
// queries answer from it. The const_cast is valid because the fixture creates the player as a
// non-const object. The pack holds raw pointers to items living on a case's stack, so they must
// not be queried after the case ends.
class packing_player final : public cplayer {
public:
    ::inventory* player_inventory() const override { return const_cast<pack*>(&items); }
    pack items;
};

// A level that knows a player but controls no entity. the_player is a raw pointer; the fixture's
// own intrusive pointer keeps the player alive behind it.
class player_level final : public igame_level {
public:
    uobject* controlled_entity() const override { return nullptr; }
    uobject* player() const override { return the_player; }
    dialog_mode& dialog() override { return m_dialog; }
    uobject* the_player = nullptr;

private:
    support::quiet_dialog m_dialog;
};

// The last two numbers of the window are its width and height, so {0, 0, 100, 100} makes a picture
// 100 units on a side.
vfx::hud_ui_item picture(const char* texture, _vec4<s32> window = {0, 0, 32, 32})
{
    vfx::hud_ui_item i;
    i.texture = texture;
    i.wnd_rect = window;
    i.force_ready = true;
    return i;
}

// The three textures differ in their prefix, so a case can tell from a drawn texture's name which
// state was chosen: medkit gives "ui\on_medkit", "ui\off_medkit" and "ui\dis_medkit".
vfx::hud_gpad_action_icon icon_for(const char* action, bool hide = false)
{
    vfx::hud_gpad_action_icon icon;
    icon.icon = picture((std::string("ui\\on_") + action).c_str());
    icon.off_icon = picture((std::string("ui\\off_") + action).c_str());
    icon.disable_icon = picture((std::string("ui\\dis_") + action).c_str());
    icon.action = action;
    icon.hide_if_wpn_active = hide;
    return icon;
}

// The section the cases start from. Their expected numbers are worked out from these values:
// positions from the centres, the 100-unit segments and the indent of 10, alphas from the 200 ms
// fades, and notice times from 2000 and 250 ms. Changing a value here means reworking those
// expectations.
vfx::hud_gpad_menu menu_fields()
{
    vfx::hud_gpad_menu m;
    // The order matters, since a name's place in this list becomes its index in pictures.
    const char* names[] = {"ui\\segment", "ui\\glow", "ui\\dpad", "ui\\dpad_back", "ui\\buttons",
                           "ui\\buttons_back", "ui\\dpad_ps", "ui\\dpad_ps_back", "ui\\buttons_ps",
                           "ui\\buttons_ps_back"};
    for (u32 i = 0; i < 10; ++i)
        m.pictures[i] = picture(names[i], {0, 0, 100, 100});
    m.base_lctrl_pos = {256, 384};
    m.base_rctrl_pos = {768, 384};
    m.labels_indent = 10;
    m.fade_in_time = 200;
    m.fade_out_time = 200;
    m.color_on = 0xFF00FF00;
    m.color_off = 0xFFFFFFFF;
    m.color_disable = 0xFF404040;
    m.disable_blink_time = 500;
    // The medkit alone is marked to hide with the weapon HUD, which the closed-menu case relies
    // on. The last entry has an empty name so that the lookup of a missing action can be checked
    // at index 7.
    m.action_icons = {icon_for("medkit", true), icon_for("gasmask"), icon_for("filter"), icon_for("time"),
                      icon_for("lighter"), icon_for("charger"), icon_for("nightvision"), icon_for("")};
    m.action_show_time = 2000;
    m.action_show_fade = 250;
    m.warning_blink_time = 1000;
    return m;
}

// Writes a section into memory and loads the target from it, so the menu goes through its real
// reading code. The ASSERT macros return from this helper alone: a failure is recorded, but the
// calling case carries on.
template <class Write>
void load_from(menu& target, Write&& write)
{
    const vfx::bytes bytes = vfx::archive_bytes(0, write);
    u_archive_ptr in = create_u_archive_stream(support::owning_reader(bytes.data(), bytes.size()));
    ASSERT_NE(in, nullptr);
    target.load(*in);
    ASSERT_FALSE(in->failed());
}

// ---- the fixture -------------------------------------------------------------------

class gpad_menu : public ::testing::Test {
protected:
    // The window is 1024 x 768, the size of the design space, so design units equal pixels in the
    // position checks. The action names go into the input before a preset is opened, because
    // actions are looked up by name. The preset command is registered before use_presets executes
    // it.
    void SetUp() override
    {
        engine.window().destroy();
        engine.window().initialize(1024, 768, true, &native, &native);
        saved_render = g_render;
        g_render = &render;
        saved_input = g_input;
        input.set_action_names(game_actions);
        g_input = &input;
        level.the_player = player.get();
        level.frames = 5;
        g_level = &level;
        presets_before = g_control_presets;
        g_control_presets = &presets;
        uconsole::cmd_register_presets();
        // The menu uses zero for "no fade" and "not pressed", so a moment stamped as zero could
        // not be told from none. The clock is moved on before the first case step.
        clock.advance(1);
        load(menu_fields());
    }
    // The globals point at members of this fixture, which are destroyed after TearDown, so they
    // must be redirected here. The level has no saved value and goes back to null.
    void TearDown() override
    {
        g_control_presets = presets_before;
        g_level = nullptr;
        g_input = saved_input;
        g_render = saved_render;
    }
    // A case may call this again to swap the section in the same menu; SetUp has already loaded
    // the default one.
    void load(const vfx::hud_gpad_menu& fields)
    {
        load_from(m, [&](u_archive& out) { vfx::write_gpad_menu(out, fields); });
    }
    // The preset the console's "gamepad_preset" names (one gamepad preset
    // per pop-up preset, so that the command accepts the index).
    void use_presets(const std::vector<std::vector<popup_bind_storage::popup_bind>>& lists, u32 chosen)
    {
        // Starting from an empty storage makes a second call replace the earlier presets rather
        // than add to them.
        presets = control_presets_storage();
        vfx::control_presets_record record;
        for (const auto& list : lists) {
            record.gamepad.push_back({{"x_a", "jump"}});
            std::vector<vfx::popup_bind_record> binds;
            for (const auto& b : list)
                binds.push_back({b.key_in.c_str(), b.action_in.c_str(), b.key_out.c_str(), b.action_out.c_str(),
                                 b.align, b.base});
            record.popup.push_back(binds);
        }
        const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_control_presets(out, record); });
        u_archive_ptr in = create_u_archive_stream(support::owning_reader(bytes.data(), bytes.size()));
        presets.load(*in);
        // The lists must be loaded before this runs, because the command checks the index against
        // them.
        console()->execute("gamepad_preset %u", chosen);
    }
    // Leaves the menu open but not yet rendering. Presses are translated in this state but not
    // logged, so a case about releases or drawing has to call set_render_enabled(true) as well.
    void open_with(const std::vector<popup_bind_storage::popup_bind>& binds)
    {
        use_presets({binds}, 0);
        m.activate(nullptr, false, nullptr);
    }
    // Moves the clock in steps of at most 200 ms: 500 becomes 200, 200 and 100. The loop stops
    // while ms is still above zero, so the unsigned subtraction cannot wrap.
    void pass(u32 ms)
    {
        for (; ms > 200; ms -= 200)
            clock.advance(200);
        clock.advance(ms);
    }
    static int id(const char* action) { return g_input->action_to_id(action); }
    static int key(const char* name) { return g_input->key_to_id(name); }
    // Quads with an alpha of 4 or less count as not drawn, so a fully faded picture gives an empty
    // list. The result is a copy and stays usable after render.quads is cleared.
    std::vector<support::quad_render::quad> drawn(const std::string& texture) const
    {
        std::vector<support::quad_render::quad> out;
        for (const auto& q : render.quads)
            if (q.texture == texture && q.alpha() > 4)
                out.push_back(q);
        return out;
    }

    // Its address stands in for the native window handles. Being static, it outlives the fixture,
    // and the window is still initialized with it after a case ends.
    static inline int native = 0;
    level_test::manual_clock clock;
    support::quad_render render;
    urender::server* saved_render = nullptr;
    cinput_manager_core input;
    cinput_manager_core* saved_input = nullptr;
    control_presets_storage presets;
    control_presets_storage* presets_before = nullptr;
    gtl::intrusive_ptr<packing_player> player{new packing_player};
    player_level level;
    // Declared last and so destroyed first, while the player, level, presets and input it worked
    // with still exist.
    menu m;
};

// The 3 is the align (the bottom of the control) and the 1 is the base: 1 puts the icon on the
// right control with the buttons, 0 on the left one with the d-pad.
const popup_bind_storage::popup_bind medkit_on_a{"x_a", "", "x_a", "medkit", 3, 1};
const popup_bind_storage::popup_bind filter_on_b{"x_b", "", "x_b", "filter", 1, 1};
// The incoming key is a stick direction, which becomes a pad code, while the outgoing key is an
// ordinary d-pad key that the translation hands on.
const popup_bind_storage::popup_bind time_on_up{"pad_up", "", "x_dpad_up", "time", 2, 0};
const popup_bind_storage::popup_bind charger_on_right{"pad_right", "", "x_dpad_right", "charger", 1, 0};

// ---- configuration -----------------------------------------------------------------

TEST_F(gpad_menu, its_section_reads_back_as_written_and_comes_back_closed)
{
    vfx::hud_gpad_menu fields = menu_fields();
    fields.devices_draw_delay = 500;
    fields.gas_table.font_name = "";
    fields.desc_caption = "$desc";
    load(fields);
    const vfx::bytes written = vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_gpad_menu(out, fields); });
    // Comparing the bytes of a save with those of the writer covers the whole section at once,
    // including fields no other case looks at.
    const vfx::bytes again = vfx::archive_bytes(0, [&](u_archive& out) { m.save(out); });
    EXPECT_EQ(again, written);
    EXPECT_FALSE(m.active());
    EXPECT_FALSE(m.has_keys());
    EXPECT_EQ(m.fade_start(), 0u);
    EXPECT_EQ(m.current_alpha(), 0.0f);
    ASSERT_EQ(m.action_icons().size(), 8u);
    // Icons are loaded with names alone; this call resolves them to action numbers, 44 for the
    // medkit.
    m.init_action_icons();
    EXPECT_EQ(m.action_icons()[0].action_id, 44);
    EXPECT_EQ(m.action_icons()[7].action_id, -1) << "an empty name";
}

TEST_F(gpad_menu, three_hundred_icons_load_and_an_info_table_shows_minutes_and_seconds)
{
    vfx::hud_gpad_menu fields = menu_fields();
    // 300 is more than one byte can count: an 8-bit count would come back as 300 - 256 = 44 icons.
    fields.action_icons.assign(300, icon_for("medkit"));
    load(fields);
    EXPECT_EQ(m.action_icons().size(), 300u);
    menu::info_table table;
    // 125 seconds are 2 x 60 + 5, hence "02:05". With false the same table holds a plain number
    // instead.
    table.set_value(125, true);
    EXPECT_STREQ(table.value.value().c_str(), "02:05");
    table.set_value(3, false);
    EXPECT_EQ(table.value.kind, locale::number_kind);
    EXPECT_EQ(table.value.flags, 3u);
}

// ---- the actions -------------------------------------------------------------------

TEST_F(gpad_menu, a_preset_status_that_is_no_number_or_names_no_preset_gives_no_actions)
{
    // The index keeps the low byte of the number, so "300" becomes 300 - 256 = 44. The whole text
    // must be a number: "1x" is refused although it starts with a digit.
    const struct {
        const char* status;
        s32 index;
    } cases[] = {{"0", 0}, {"3", 3}, {"300", 44}, {"", -1}, {"abc", -1}, {"1x", -1}, {nullptr, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(popup::preset_index(c.status), c.index) << (c.status ? c.status : "null");
    use_presets({{medkit_on_a}, {filter_on_b}}, 1);
    // Preset 1 is chosen while two exist, and then the storage is emptied. The setting still says
    // 1, so opening has to check it against the current list.
    presets = control_presets_storage();
    m.activate(nullptr, false, nullptr);
    u_vector<popup::action> actions;
    m.popup().copy_actions(actions);
    EXPECT_TRUE(actions.empty()) << "preset 1 is past the list now";
}

TEST_F(gpad_menu, opening_builds_the_actions_with_key_and_pad_codes_and_the_lighter_for_time_while_it_burns)
{
    device lighter(eslot::lighter);
    player->items.items = {&lighter};
    open_with({medkit_on_a, time_on_up, {"kUNKNOWN", "", "", "gasmask", 0, 0}});
    u_vector<popup::action> actions;
    m.popup().copy_actions(actions);
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0].key_in_id, u32(key("x_a")));
    EXPECT_EQ(actions[0].action_out_id, 44u);
    // Stick directions get codes with the top bit set, numbered from 0x80000101 in the order up,
    // down, left, right. Any other name gives 0, the same as an unknown key.
    EXPECT_EQ(actions[1].key_in_id, 0x80000101u);
    EXPECT_EQ(actions[1].action_out_id, 33u) << "the lighter is out";
    EXPECT_EQ(actions[2].key_in_id, 0u);
    const struct {
        const char* name;
        u32 code;
    } pads[] = {{"pad_up", 0x80000101u}, {"pad_down", 0x80000102u}, {"pad_left", 0x80000103u},
                {"pad_right", 0x80000104u}, {"pad_x", 0}, {"", 0}};
    for (const auto& p : pads)
        EXPECT_EQ(popup::get_pad_key(str_shared(p.name)), p.code) << p.name;

    // The choice between time and lighter is made when the actions are built, at opening. The menu
    // is therefore closed and reopened after the lighter is lit.
    m.deactivate(1);
    lighter.on = true;
    m.activate(nullptr, false, nullptr);
    m.popup().copy_actions(actions);
    EXPECT_EQ(actions[1].action_out_id, 66u) << "time becomes lighter while it burns";
    // As an int this code is negative, just like the -1 for "not found", so a caller must compare
    // with -1 and not test the sign.
    EXPECT_EQ(m.get_key_id(66), int(0x80000101u));
    EXPECT_EQ(m.get_key_id(43), -1) << "no bind produces it";
    m.deactivate(1);
    EXPECT_EQ(m.get_key_id(66), -1) << "closed";
}

TEST_F(gpad_menu, the_action_states_follow_the_players_devices)
{
    device medkits(eslot::medkit, 0), filter(eslot::filter, 125), charger(eslot::charger);
    pack& items = player->items;
    u32 value = 0;
    // Starts as true so that the first check proves the flag is cleared even for an unavailable
    // action.
    bool as_time = true;
    EXPECT_EQ(popup::check_action(44, value, &as_time), 0) << "no medkit";
    EXPECT_EQ(value, 0u);
    EXPECT_FALSE(as_time);
    items.items = {&medkits, &filter, &charger};
    medkits.count = 2;
    // The states are 0 for unavailable, 1 for on and 2 for available but not on. Value carries the
    // number to show: 2 medkits here, and 125 seconds of filter below, where as_time asks for
    // minutes and seconds.
    EXPECT_EQ(popup::check_action(44, value, &as_time), 2);
    EXPECT_EQ(value, 2u);
    EXPECT_EQ(popup::check_action(53, value, &as_time), 2);
    EXPECT_EQ(value, 125u);
    EXPECT_TRUE(as_time);
    EXPECT_EQ(popup::check_action(76, value, nullptr), 1);
    EXPECT_EQ(popup::check_action(66, value, nullptr), 0) << "no item in the hands, no lighter";
    EXPECT_EQ(popup::check_action(47, value, nullptr), 0) << "fewer than two weapons";
    EXPECT_EQ(popup::check_action(33, value, nullptr), 0) << "no weapon, no charger in use";
    EXPECT_EQ(popup::check_action(99, value, nullptr), 0);
    // This is -1 stored in an unsigned count. Without the special case the menu would show
    // 4294967295.
    filter.count = 0xFFFFFFFFu;
    (void)popup::check_action(53, value, nullptr);
    EXPECT_EQ(value, 0u) << "an item reporting -1 counts none";
}

TEST_F(gpad_menu, the_gas_mask_and_night_vision_are_on_while_worn_and_off_while_only_carried)
{
    using mask_object = uobject_t<gasmask, 0, 25>;
    using goggles_object = uobject_t<nightvision, 0, 25>;
    // Real objects are used here instead of the device double, because the state being tested is
    // their own activated field.
    gtl::intrusive_ptr<mask_object> mask(new mask_object);
    gtl::intrusive_ptr<goggles_object> goggles(new goggles_object);
    u32 value = 0;
    EXPECT_EQ(popup::check_action(42, value, nullptr), 0) << "no mask";
    EXPECT_EQ(popup::check_action(43, value, nullptr), 0) << "no goggles";
    player->items.worn = {{eslot::gasmask, mask.get()}, {eslot::nightvision, goggles.get()}};
    EXPECT_EQ(popup::check_action(42, value, nullptr), 2) << "carried";
    EXPECT_EQ(popup::check_action(43, value, nullptr), 2);
    mask->activated = goggles->activated = 1;
    EXPECT_EQ(popup::check_action(42, value, nullptr), 1) << "worn";
    EXPECT_EQ(popup::check_action(43, value, nullptr), 1);
    // The player outlives these local objects, so its raw pointers to them are dropped before they
    // are released.
    player->items.worn.clear();
}

// ---- translation -------------------------------------------------------------------

TEST_F(gpad_menu, a_release_after_closing_is_translated_once_and_only_logged_presses_are)
{
    open_with({medkit_on_a, filter_on_b});
    // Action starts at 7, a value no bind here produces, so an untouched action can be told from a
    // translated one. It and the key are set again before later calls because translate writes to
    // them. The last argument is 0 for a press and 2 for a release.
    int action = 7, k = key("x_a"), pressed = 0;
    EXPECT_TRUE(m.translate(action, k, pressed, 0)) << "translated before rendering";
    EXPECT_EQ(action, 44);
    EXPECT_FALSE(m.has_keys()) << "but not logged";
    action = 7, k = key("x_a");
    EXPECT_FALSE(m.translate(action, k, pressed, 2));
    EXPECT_EQ(action, 7);

    // From here on presses are logged. The log is what lets a release find its action after the
    // menu has closed, and a matched entry is used up by that release.
    m.set_render_enabled(true);
    action = 7, k = key("x_a");
    EXPECT_TRUE(m.translate(action, k, pressed, 0));
    int other = 9, unbound = key("x_y");
    EXPECT_FALSE(m.translate(other, unbound, pressed, 0)) << "no bind";
    EXPECT_EQ(m.translation_log().size(), 2u) << "logged with or without a bind";
    m.deactivate(0);
    EXPECT_FALSE(m.active());
    action = 7, k = key("x_a");
    EXPECT_TRUE(m.translate(action, k, pressed, 2));
    EXPECT_EQ(action, 44);
    EXPECT_EQ(k, key("x_a"));
    action = 7, k = key("x_a");
    EXPECT_FALSE(m.translate(action, k, pressed, 2)) << "a second release";
    EXPECT_EQ(action, 7);
    action = 7, k = key("x_a");
    EXPECT_FALSE(m.translate(action, k, pressed, 0)) << "a press while closed";
    EXPECT_FALSE(m.translate(action, k, pressed, 1)) << "another mode";
}

TEST_F(gpad_menu, an_unavailable_action_pressed_starts_its_blink_and_an_available_one_clears_it)
{
    device medkits(eslot::medkit, 0);
    player->items.items = {&medkits};
    // The default section names no animation for the unavailable colour, so this case supplies
    // one.
    vfx::hud_gpad_menu fields = menu_fields();
    fields.disable_color_anim = "blink";
    load(fields);
    open_with({medkit_on_a});
    int action = 0, k = key("x_a"), pressed = 0;
    // The press is translated even though there is no medkit; being unavailable changes the press
    // time, not the result.
    ASSERT_TRUE(m.translate(action, k, pressed, 0));
    u_vector<popup::action> actions;
    m.popup().copy_actions(actions);
    EXPECT_NE(actions[0].press_time, 0u);
    EXPECT_TRUE(m.blinking(actions[0], engine.timing().real_ms()));
    EXPECT_GT(m.popup().get_fade_out_time(engine.timing().real_ms()), 0u);
    medkits.count = 1;
    action = 0, k = key("x_a");
    ASSERT_TRUE(m.translate(action, k, pressed, 0));
    // copy_actions fills a separate vector, so the state has to be copied again after each
    // translate.
    m.popup().copy_actions(actions);
    EXPECT_EQ(actions[0].press_time, 0u);
}

TEST_F(gpad_menu, the_stick_translates_past_0_6_on_every_call_and_the_first_listed_bind_wins)
{
    // The charger is listed first on purpose: at (0.7, 0.7) right and up are both past the
    // threshold, and the earlier bind gives 76. Exactly 0.6 does not count. The last row repeats
    // the first to show that no latch holds the direction back.
    open_with({charger_on_right, time_on_up});
    const struct {
        float x, y;
        bool translated;
        int action;
    } cases[] = {{0.7f, 0.7f, true, 76}, {0.6f, 0.6f, false, 0}, {0.0f, 0.9f, true, 33},
                 {-0.9f, 0.0f, false, 0}, {0.7f, 0.7f, true, 76}};
    for (const auto& c : cases) {
        const float axes[6] = {c.x, c.y, 0, 0, 0, 0};
        int action = 0, k = 0, handled = 0;
        EXPECT_EQ(m.translate_pad(axes, action, k, handled), c.translated) << c.x << ", " << c.y;
        EXPECT_EQ(action, c.action);
        EXPECT_EQ(handled, c.translated ? 1 : 0);
    }
    m.deactivate(1);
    const float axes[6] = {0.9f, 0, 0, 0, 0, 0};
    int action = 0, k = 0, handled = 0;
    EXPECT_FALSE(m.translate_pad(axes, action, k, handled)) << "closed";
}

// ---- notifications -----------------------------------------------------------------

TEST_F(gpad_menu, notifications_map_their_kinds_restart_and_end_with_their_time)
{
    open_with({medkit_on_a});
    m.show_action(1, false, false, false);
    EXPECT_TRUE(m.notifications().empty()) << "ignored while open";
    m.deactivate(1);
    // The kinds are separate bits, and 8 has no action of its own. The list keeps the order in
    // which the notices were shown.
    const struct {
        u8 kind;
        u32 action;
    } kinds[] = {{1, 44}, {2, 42}, {4, 53}, {16, 76}, {32, 43}};
    for (const auto& k : kinds)
        m.show_action(k.kind, false, false, false);
    m.show_action(8, false, false, false);
    const u_vector<menu::notification> shown = m.notifications();
    ASSERT_EQ(shown.size(), 5u) << "kind 8 adds nothing";
    for (u32 i = 0; i < 5; ++i)
        EXPECT_EQ(shown[i].action_id, kinds[i].action);
    pass(1500);
    // The restart moves this notice's start to 1500 ms. After 600 ms more the others are 2100 ms
    // old and past their 2000, while this one is 600 ms old and stays.
    m.show_action(1, true, false, true);
    EXPECT_EQ(m.notifications().size(), 5u) << "the same kind restarts";
    EXPECT_TRUE(m.notifications()[0].warning);
    pass(600);
    m.update();
    ASSERT_EQ(m.notifications().size(), 1u) << "the others' 2000 ms are over";
    EXPECT_EQ(m.notifications()[0].kind, 1);
    m.hide_action(23);
    EXPECT_TRUE(m.notifications().empty());
    m.show_action(2, false, false, false);
    m.deactivate(1);
    EXPECT_TRUE(m.notifications().empty()) << "an immediate reset ends them";
}

TEST_F(gpad_menu, a_notice_fades_in_and_out_and_a_zero_fade_is_skipped)
{
    // The fade-in takes 250 ms, so 125 gives 0.5. The fade-out starts two fades before the end, at
    // 2000 - 2 x 250 = 1500, and reaches zero at 1750: at 1625 it is (1750 - 1625) / 250 = 0.5.
    // The last 250 ms stay invisible.
    const struct {
        u32 at;
        float opacity;
    } cases[] = {{0, 0}, {125, 0.5f}, {250, 1}, {1500, 1}, {1625, 0.5f}, {1750, 0}, {1900, 0}};
    for (const auto& c : cases)
        EXPECT_NEAR(m.notice_opacity(c.at), c.opacity, 1e-4f) << c.at;
    vfx::hud_gpad_menu fields = menu_fields();
    // With a zero fade the notice is whole from the first moment until its time is over, and no
    // division by the fade length may take place.
    fields.action_show_fade = 0;
    fields.warning_blink_time = 0;
    load(fields);
    EXPECT_EQ(m.notice_opacity(0), 1.0f);
    EXPECT_EQ(m.notice_opacity(2001), 0.0f);
    EXPECT_EQ(m.warning_colour(0, true), 0xFFFFFFFFu) << "no blink without its time";
}

// ---- fades and drawing -------------------------------------------------------------

TEST_F(gpad_menu, the_fade_in_is_measured_from_the_opening_and_closing_fades_out)
{
    open_with({medkit_on_a});
    pass(100);
    m.draw(1, 0);
    EXPECT_EQ(m.current_alpha(), 0.0f) << "not rendering yet";
    // The fade-in takes 200 ms from the opening, so at 300 ms it is already complete when
    // rendering is enabled and the first drawn frame is opaque.
    pass(200);
    m.set_render_enabled(true);
    m.draw(1, 0);
    EXPECT_EQ(m.current_alpha(), 1.0f) << "300 ms after the opening";
    m.deactivate(0);
    pass(100);
    // The alpha is brought up to date by draw, so it is read after one. 100 ms into the 200 ms
    // fade-out gives 0.5, and at 250 ms the fade is over and its start goes back to 0.
    m.draw(1, 0);
    EXPECT_NEAR(m.current_alpha(), 0.5f, 0.01f);
    pass(150);
    m.draw(1, 0);
    EXPECT_EQ(m.current_alpha(), 0.0f);
    EXPECT_EQ(m.fade_start(), 0u);

    vfx::hud_gpad_menu fields = menu_fields();
    fields.fade_in_time = 0;
    fields.fade_out_time = 0;
    load(fields);
    open_with({medkit_on_a});
    m.set_render_enabled(true);
    m.draw(1, 0);
    EXPECT_EQ(m.current_alpha(), 1.0f) << "a zero fade-in shows it whole";
    m.deactivate(0);
    m.draw(1, 0);
    EXPECT_EQ(m.current_alpha(), 0.0f) << "a zero fade-out ends it at once";
}

TEST_F(gpad_menu, the_controls_show_their_icons_in_the_state_colours_placed_by_align)
{
    device medkits(eslot::medkit, 0), charger(eslot::charger);
    player->items.items = {&medkits, &charger};
    open_with({medkit_on_a, charger_on_right});
    m.set_render_enabled(true);
    // Longer than the 200 ms fade-in, so the icons are drawn at full alpha.
    pass(300);
    render.quads.clear();
    m.draw(1, 0);
    const auto dis = drawn("ui\\dis_medkit"), on = drawn("ui\\on_charger");
    ASSERT_EQ(dis.size(), 1u);
    ASSERT_EQ(on.size(), 1u);
    EXPECT_EQ(dis[0].colour & 0xFFFFFF, 0x404040u) << "unavailable";
    EXPECT_EQ(on[0].colour & 0xFFFFFF, 0x00FF00u) << "on";
    // The segments are 100 units around (256, 384) and (768, 384) on a
    // 1024 x 768 screen; align 3 subtracts the indent from the bottom edge.
    EXPECT_NEAR(dis[0].x + dis[0].w / 2, 768, 0.5f);
    // The segment's bottom edge is 384 + 50 = 434, and the indent moves the icon's centre up to
    // 424.
    EXPECT_NEAR(dis[0].y + dis[0].h / 2, 434 - 10, 0.5f);
    // The right edge of the left control is 256 + 50 = 306, and here the indent is added, giving
    // 316.
    EXPECT_NEAR(on[0].x + on[0].w / 2, 306 + 10, 0.5f) << "align 1 right of the left control";
    EXPECT_EQ(drawn("ui\\dpad").size(), 1u);
    EXPECT_EQ(drawn("ui\\buttons_back").size(), 1u);
    EXPECT_TRUE(drawn("ui\\dpad_ps").empty());
}

TEST_F(gpad_menu, a_closed_menu_draws_its_notices_but_hides_those_of_the_weapon_hud)
{
    // The menu is never opened in this case: choosing the preset is enough for the notices to find
    // their places.
    use_presets({{medkit_on_a, {"x_b", "", "x_b", "gasmask", 1, 1}}}, 0);
    m.show_action(1, false, false, true);
    m.show_action(2, false, true, false);
    // 500 ms lies between the end of the fade-in at 250 and the start of the fade-out at 1500, so
    // a visible notice is at full opacity.
    pass(500);
    render.quads.clear();
    // The second argument says that the weapon HUD is shown. It hides the medkit's notice, whose
    // icon is marked for that, and leaves the mask's.
    m.draw(1, 1);
    EXPECT_TRUE(drawn("ui\\off_medkit").empty() && drawn("ui\\dis_medkit").empty()) << "hidden with the weapon HUD";
    const auto mask = drawn("ui\\dis_gasmask");
    ASSERT_EQ(mask.size(), 1u);
    EXPECT_EQ(mask[0].colour & 0xFFFFFF, menu::notice_red & 0xFFFFFF);
    render.quads.clear();
    m.draw(0, 0);
    EXPECT_TRUE(render.quads.empty()) << "not with the plain HUD off";
    EXPECT_EQ(m.notifications().size(), 2u) << "hidden ones keep their timing";
}

// ---- the screens' stick and cursor -------------------------------------------------

class pushes final : public ui_gamepad_analog_event {
public:
    void r_on_key_press(int, int key, int, int) override { keys.push_back(key); }
    std::vector<int> keys;
};

TEST(gamepad_analog_event, a_push_presses_once_until_the_stick_falls_below_half)
{
    // The steps share one object, so their order matters. At 0.5 the push is still held, and the
    // following 0.9 presses nothing; 0.4 releases it. The two axes have separate latches, so a
    // diagonal push gives two keys, the horizontal one first.
    pushes p;
    const struct {
        float x, y;
        std::vector<int> keys;
    } steps[] = {{0.9f, 0, {260}}, {0.9f, 0, {}}, {0.5f, 0, {}}, {0.9f, 0, {}}, {0.4f, 0, {}},
                 {-0.9f, 0, {259}}, {0, 0, {}}, {0.9f, -0.9f, {260, 258}}, {0, 0, {}}, {0, 0.7f, {257}}};
    for (const auto& s : steps) {
        p.keys.clear();
        p.r_on_pad(s.x, s.y, 0, 0, 0, 0);
        EXPECT_EQ(p.keys, s.keys) << s.x << ", " << s.y;
    }
    // The last step left the upward push held, so without the reset the same 0.7 would press
    // nothing.
    p.reset();
    p.keys.clear();
    p.r_on_pad(0, 0.7f, 0, 0, 0, 0);
    EXPECT_EQ(p.keys.size(), 1u) << "reset clears the latches";
}

TEST_F(gpad_menu, a_screens_cursor_draws_at_the_managers_design_position)
{
    ui_mouse_cursor cursor;
    cursor.picture.texture = "ui\\cursor";
    cursor.picture.rect = {0, 0, 16, 16};
    cursor.picture.flags = u16(cursor.picture.flags | ui_item::flag_force_ready);
    cursor.draw(1);
    EXPECT_TRUE(drawn("ui\\cursor").empty()) << "no game, no manager";
    support::plain_game game;
    chudmanager hud;
    hud.activate_cursor();
    game.hud = &hud;
    igame* game_before = g_game;
    g_game = &game;
    cursor.draw(1);
    // Put back before the checks: a failing ASSERT returns at once and would leave the global
    // pointing at a local object that is gone.
    g_game = game_before;
    const auto at = drawn("ui\\cursor");
    ASSERT_EQ(at.size(), 1u);
    // The home is the middle of the 1024 x 768 design space, and the picture's top left corner is
    // placed there, not its centre.
    EXPECT_NEAR(at[0].x, 512, 0.5f) << "the cursor's home";
    EXPECT_NEAR(at[0].y, 384, 0.5f);
}

} // namespace gpad_menu_test
