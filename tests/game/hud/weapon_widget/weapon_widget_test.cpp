// The weapon widget, the crosshair and the money display without the
// renderer: their sections read back as written, the crosshair's arms, the
// money display's placement, the weapon ribbon's order, steps and fades,
// the ammunition ribbon's selection, presence and notices, and the ways
// out of the widget that must give the gamepad key its binding back.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/storage.h"
#include "game/hud/cui_crosshair.h"
#include "game/hud/hud_fade.h"
#include "game/hud/weapon_widget/cui_weapon.h"
#include "game/items/inventory.h"
#include "game/records/level_table_recs.h"
#include "game_data/hud_config_writer.h"
#include "objects/base/cplayer.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/test_clock.h"
#include "support/quad_render.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/window/window.h"

namespace weapon_widget_test {

// ---- doubles ---------------------------------------------------------------------

// Every texture 64 x 64; the quads drawn, by their top left corner and size.
using quad_render = support::quad_render;

class carried_item final : public inventory_item {
public:
    carried_item(u32 slot, u32 type = not_ammo, bool money = false) : m_slot(slot), m_type(type), m_money(money) {}
    bool can_take() const override { return true; }
    u32 units() const override { return 0; }
    u32 item_slot() const override { return m_slot; }
    u32 ammo_type() const override { return m_type; }
    bool is_money() const override { return m_money; }
    const ui_item* get_icon() const override { return &icon; }
    ui_item icon;

private:
    u32 m_slot, m_type;
    bool m_money;
};

// Items by slot and ammunition by static-data key; the slot switches asked.
class pack final : public inventory {
public:
    inventory_item* get_item(u32 slot, int) const override
    {
        for (carried_item* item : slots)
            if (item->item_slot() == slot)
                return item;
        return nullptr;
    }
    inventory_item* get_item_sdata_key(int key, int) const override
    {
        for (const auto& [k, item] : ammo)
            if (k == u32(key))
                return item;
        return nullptr;
    }
    u32 ammo_count(int key, int, const inventory_item*) const override
    {
        for (const auto& [k, count] : counts)
            if (k == u32(key))
                return count;
        return 0;
    }
    u32 money() const override { return cash; }
    inventory_item* active_item(int, int, int) const override { return hands; }
    void action_slot(u32 slot, int, int) override { switched.push_back(slot); }

    std::vector<carried_item*> slots;
    std::vector<std::pair<u32, carried_item*>> ammo;
    std::vector<std::pair<u32, u32>> counts;
    u32 cash = 0;
    carried_item* hands = nullptr;
    std::vector<u32> switched;
};

class packing_player final : public cplayer {
public:
    ::inventory* player_inventory() const override { return const_cast<pack*>(&items); }
    pack items;
};

// A level whose class 0 allows the ammunition types listed.
class class_level final : public igame_level {
public:
    const str_shared& name() const override { return str_shared::empty; }
    uobject* controlled_entity() const override { return nullptr; }
    uobject* player() const override { return the_player; }
    dialog_mode& dialog() override { return m_dialog; }
    const mp_class_type_rec* mp_class_type(u32 index) const override { return index == 0 ? &cls : nullptr; }

    uobject* the_player = nullptr;
    mp_class_type_rec cls;

private:
    support::quiet_dialog m_dialog;
};

template <class T, class Write>
void load_from(T& target, Write&& write)
{
    const vfx::bytes bytes = vfx::archive_bytes(0, write);
    u_archive_ptr in = create_u_archive_stream(support::owning_reader(bytes.data(), bytes.size()));
    ASSERT_NE(in, nullptr);
    target.load(*in);
    ASSERT_FALSE(in->failed());
}

template <class T>
vfx::bytes saved(const T& source)
{
    return vfx::archive_bytes(0, [&](u_archive& out) { source.save(out); });
}

vfx::hud_ui_item item(u32 colour = 0xFFFFFFFF, _vec4<s32> window = {0, 0, 20, 4})
{
    vfx::hud_ui_item i;
    i.texture = "ui\\ui_inventory_2";
    i.wnd_rect = window;
    i.color = colour;
    i.force_ready = true;
    return i;
}

class hud_widgets : public ::testing::Test {
protected:
    void SetUp() override
    {
        width = engine.window().width();
        height = engine.window().height();
        resize(1024, 768);
        saved_render = g_render;
        g_render = &render;
        level.the_player = player.get();
        level.frames = 5;
        g_level = &level;
        clock.advance(1);
    }
    void TearDown() override
    {
        g_level = nullptr;
        g_render = saved_render;
        resize(width ? width : 1024, height ? height : 768);
    }
    void resize(u32 w, u32 h)
    {
        engine.window().destroy();
        engine.window().initialize(w, h, true, &native, &native);
    }
    void pass(u32 ms)
    {
        for (; ms > 200; ms -= 200)
            clock.advance(200);
        clock.advance(ms);
    }

    static inline int native = 0;
    u32 width = 0, height = 0;
    level_test::manual_clock clock;
    quad_render render;
    urender::server* saved_render = nullptr;
    gtl::intrusive_ptr<packing_player> player{new packing_player};
    class_level level;
};

// ---- the crosshair -------------------------------------------------------------------

TEST_F(hud_widgets, the_crosshair_gap_follows_the_dispersion_and_stays_finite)
{
    const float half_fov = 30.0f * 3.1415927f / 180.0f;
    struct gap_case {
        const char* what;
        float dispersion, fov, gap;
    };
    for (const gap_case& c : {gap_case{"no dispersion leaves 0.9 units", 0, 60, 0.9f},
                              gap_case{"half the field of view gives 346.5", half_fov, 60, 346.5f}}) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(cui_crosshair::gap(c.dispersion, c.fov), c.gap, 0.01f);
    }
    EXPECT_TRUE(std::isfinite(cui_crosshair::gap(0.1f, 0))) << "a field of view of 0 counts as 0.01";
    EXPECT_NEAR(cui_crosshair::horizontal_correction(1920, 1080, 1), 4.0f / 3.0f, 1e-4f);
    EXPECT_NEAR(cui_crosshair::horizontal_correction(1024, 768, 1), 1.0f, 1e-6f);
    EXPECT_NEAR(cui_crosshair::horizontal_correction(1024, 0, 0), 768.0f, 1e-3f) << "height 0 and aspect 0 count as 1";
}

TEST_F(hud_widgets, the_crosshair_loads_its_pieces_in_normal_fit_and_places_its_arms)
{
    vfx::hud_crosshair written;
    for (vfx::hud_ui_item& piece : written.pieces)
        piece = item();
    written.pieces[3].wnd_rect = written.pieces[4].wnd_rect = {0, 0, 4, 20};
    written.pieces[0].scale = 0;
    written.colours[1] = 0xFFFF0000;
    cui_crosshair crosshair;
    load_from(crosshair, [&](u_archive& out) { vfx::write_crosshair(out, written); });
    for (const ui_item& piece : crosshair.pieces)
        EXPECT_EQ((piece.flags >> ui_item::flag_fit_shift) & 7, 2) << "fit mode 2 is forced";
    for (vfx::hud_ui_item& piece : written.pieces)
        piece.scale = 2;
    const vfx::bytes back = saved(crosshair);
    const vfx::bytes expected = vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_crosshair(out, written); });
    ASSERT_EQ(back.size(), expected.size());
    for (size_t i = 0; i < back.size(); ++i)
        ASSERT_EQ(back[i], expected[i]) << "at " << i;
    crosshair.set_style(1);
    for (const ui_item& piece : crosshair.pieces)
        EXPECT_EQ(piece.color, 0xFFFF0000);
    crosshair.set_style(0);
    EXPECT_EQ(crosshair.pieces[0].color, 0xFFFFFFFF);

    engine.camera().fov = 60;
    crosshair.draw(30.0f * 3.1415927f / 180.0f, 1.0f, 10.0f);
    ASSERT_EQ(render.quads.size(), 4u) << "the centre piece is not drawn";
    const float e = 346.5f;
    EXPECT_NEAR(render.quads[0].x, 512 - e - 20, 0.05f) << "left";
    EXPECT_NEAR(render.quads[1].x, 512 + e, 0.05f) << "right";
    EXPECT_NEAR(render.quads[2].y, 384 - e - 20, 0.05f) << "top";
    EXPECT_NEAR(render.quads[3].y, 384 + e, 0.05f) << "bottom";
}

// ---- the money display -------------------------------------------------------------

TEST_F(hud_widgets, the_money_display_holds_its_amount_until_hidden_and_centres_on_the_screen)
{
    cui_ammo_money money;
    vfx::hud_money_icon written;
    written.icon.icon = item(0xFFFFFFFF, {0, 0, 24, 48});
    written.background = item();
    written.position = {512, 700};
    written.icon.appearance = 100;
    written.icon.show_delay = 200;
    written.icon.falloff = 100;
    load_from(money, [&](u_archive& out) { vfx::write_money_icon(out, written); });
    EXPECT_FALSE(money.always());
    money.activate(150, 0, true, false);
    EXPECT_EQ(money.value_text(), "150");
    pass(150);
    money.draw();
    ASSERT_EQ(render.quads.size(), 2u) << "plate and icon";
    for (int frame = 0; frame < 10; ++frame) {
        pass(100);
        render.quads.clear();
        money.draw();
    }
    EXPECT_EQ(render.quads.size(), 2u) << "kept at full opacity while shown";
    EXPECT_EQ(render.quads[0].colour >> 24, 255u);
    money.deactivate();
    pass(350);
    render.quads.clear();
    money.draw();
    EXPECT_TRUE(render.quads.empty()) << "faded out after its hold";

    resize(1920, 1080);
    money.activate(150, 0, true, false);
    pass(150);
    render.quads.clear();
    money.draw();
    ASSERT_EQ(render.quads.size(), 2u);
    const float plate_w = written.size.x * 1920 / 1024, plate_h = written.size.y * 1080 / 768;
    EXPECT_NEAR(render.quads[0].x + render.quads[0].w / 2, 960, 0.01f);
    EXPECT_NEAR(render.quads[0].y + plate_h / 2, 984.375f, 0.01f);
    EXPECT_NEAR(render.quads[0].w, plate_w, 0.01f);
    EXPECT_NEAR(render.quads[1].y + render.quads[1].h / 2, 885.9375f, 0.01f) << "the icon at 0.9 of the height";
}

// ---- the weapon widget ---------------------------------------------------------------

vfx::hud_weapon_widget widget_fields()
{
    vfx::hud_weapon_widget w = vfx::demo_weapon_widget();
    for (vfx::hud_ui_item* i : {&w.primary_frame, &w.small_glow, &w.small_glow2, &w.empty_icon, &w.magazine,
                                &w.background_top, &w.background_bottom, &w.ammo_ribbon.frame})
        i->force_ready = true;
    w.reload_key_xpad = "x_x";
    w.top_ribbon.slots = {{1, 2, {}}, {2, 0, {}}, {16, 1, {}}};
    w.top_ribbon.change_time = 100;
    w.top_ribbon.change_ctrl_delay = 150;
    w.ammo_ribbon.slots = {{0, 0, 10}, {1, 1, 11}, {2, 2, 12}};
    w.ammo_ribbon.select_speed = 100;
    return w;
}

class weapon_widget : public hud_widgets {
protected:
    void SetUp() override
    {
        hud_widgets::SetUp();
        saved_input = g_input;
        g_input = &input;
        load(widget_fields());
        (void)level.cls.ammo.resize(6);
        for (u32 type : {0u, 1u, 5u})
            level.cls.ammo[type].max_amount = 100;
        pack& p = player->items;
        p.slots = {&pistol, &rifle, &shotgun};
        p.ammo = {{10, &box_a}, {11, &box_b}, {12, &gold}};
        p.counts = {{10, 30}, {11, 0}, {12, 5}};
        p.cash = 5;
        p.hands = &rifle;
    }
    void TearDown() override
    {
        g_input = saved_input;
        hud_widgets::TearDown();
    }
    void load(const vfx::hud_weapon_widget& fields)
    {
        load_from(widget, [&](u_archive& out) { vfx::write_weapon_widget(out, fields); });
    }
    u32 bound(int key) const
    {
        u32 count = 0;
        const u32* table = input.get_bindings(count);
        return table && u32(key) < count ? table[key] : 0xFFFFFFFF;
    }
    // The doubles are no magazine weapons: without rounds every slot would
    // carry the empty mark.
    void armed()
    {
        for (cui_weapon::wpn_slot& slot : widget.weapons().slots)
            slot.empty = 0;
    }
    std::string order()
    {
        std::string ids;
        for (u32 i = 0; i < widget.weapons().count; ++i)
            ids += std::to_string(widget.weapons().slots[i].slot_id) + " ";
        return ids;
    }

    cinput_manager_core input;
    cinput_manager_core* saved_input = nullptr;
    bool map_popup = false;
    cui_weapon widget{nullptr, &map_popup};
    carried_item pistol{1}, rifle{2}, shotgun{16};
    carried_item box_a{22, 0}, box_b{22, 1}, gold{22, 5, true};
};

TEST_F(weapon_widget, its_section_reads_back_as_written)
{
    const vfx::bytes written = vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_weapon_widget(out, widget_fields()); });
    EXPECT_EQ(saved(widget), written);
    EXPECT_EQ(widget.weapons().count, 3u);
    EXPECT_EQ(widget.ammunition().count, 3u);
}

TEST_F(weapon_widget, a_slot_size_that_is_not_finite_leaves_the_ammunition_frame_without_one)
{
    vfx::hud_weapon_widget broken = widget_fields();
    broken.ammo_ribbon.slot_size = {std::nanf(""), std::numeric_limits<float>::infinity()};
    load(broken);
    EXPECT_EQ(widget.ammunition().frame.rect.width, 0.0f);
    EXPECT_EQ(widget.ammunition().frame.rect.height, 0.0f);
    EXPECT_FALSE(saved(widget).empty()) << "and saves (the window rectangle is written as integers)";
}

TEST_F(weapon_widget, slots_sort_by_their_index_from_the_right_and_four_records_leave_none)
{
    widget.activate(player.get(), 1);
    armed();
    EXPECT_EQ(order(), "2 16 1 ") << "slot_idx 0 first, at the base position";
    widget.weapons().get_center_slot_pos();
    const cui_weapon::wpn_ribbon& r = widget.weapons();
    EXPECT_GT(r.slots[0].position.x, r.slots[1].position.x) << "laid out from the right";
    EXPECT_EQ(r.center.x, r.slots[1].position.x);
    EXPECT_EQ(r.get_active_slot(), 2) << "the slot in the hands is picked";

    cui_weapon fresh{nullptr, &map_popup};
    vfx::hud_weapon_widget four = widget_fields();
    four.top_ribbon.slots.push_back({2, 3, {}});
    load_from(fresh, [&](u_archive& out) { vfx::write_weapon_widget(out, four); });
    EXPECT_EQ(fresh.weapons().count, 0u) << "four records at the first load leave the ribbon without slots";
}

TEST_F(weapon_widget, stepping_wraps_skips_empty_slots_and_keeps_the_stick_delay)
{
    widget.activate(player.get(), 1);
    armed();
    cui_weapon::wpn_ribbon& r = widget.weapons();
    // Order 2 16 1, the rifle (2) picked at index 0.
    EXPECT_EQ(r.select_slot_dir(1, 1), 1) << "towards index 0 wraps to the last";
    EXPECT_EQ(r.select_slot_dir(1, 1), cui_weapon::no_slot) << "too soon after the last step";
    pass(200);
    r.slots[1].empty = 1;
    EXPECT_EQ(r.select_slot_dir(1, 1), 2) << "the empty shotgun slot is skipped";
    r.slots[2].empty = 1;
    pass(200);
    EXPECT_EQ(r.select_slot_dir(0, 1), 2) << "only the picked slot qualifies: nothing changes";
    EXPECT_EQ(r.selected, 0);
}

TEST_F(weapon_widget, slot_fades_run_over_the_change_time_and_a_zero_time_ends_them_at_once)
{
    widget.activate(player.get(), 1);
    armed();
    cui_weapon::wpn_ribbon& r = widget.weapons();
    r.select_slot(1);
    cui_weapon::wpn_slot& picked = r.slots[1];
    EXPECT_TRUE(picked.shows(cui_weapon::wpn_slot::fading_in));
    pass(50);
    r.update();
    EXPECT_NEAR(picked.t, 0.5f, 0.02f);
    const u32 start = picked.fade_start;
    r.select_slot(1);
    EXPECT_EQ(picked.fade_start, start) << "selecting twice does not restart the fade";
    pass(60);
    r.update();
    EXPECT_TRUE(picked.shows(cui_weapon::wpn_slot::selected));
    EXPECT_TRUE(r.slots[0].shows(cui_weapon::wpn_slot::unselected) || r.slots[0].shows(cui_weapon::wpn_slot::fading_out));

    vfx::hud_weapon_widget instant = widget_fields();
    instant.top_ribbon.change_time = 0;
    load(instant);
    widget.activate(player.get(), 1);
    armed();
    widget.weapons().select_slot(2);
    widget.weapons().update();
    EXPECT_TRUE(std::isfinite(widget.weapons().slots[2].t));
    EXPECT_TRUE(widget.weapons().slots[2].shows(cui_weapon::wpn_slot::selected)) << "a zero change time ends at once";
}

TEST_F(weapon_widget, closing_switches_to_the_picked_slot_and_every_way_out_restores_the_reload_key)
{
    const int key = input.key_to_id("x_x");
    ASSERT_GT(key, 0);
    input.bind_action(key, 7);
    widget.activate(player.get(), 1);
    widget.set_render_enabled(true, false);
    EXPECT_EQ(bound(key), u32(cui_weapon::wpn_reload_action));
    armed();
    widget.weapons().select_slot(2);
    widget.deactivate(player.get(), 0);
    EXPECT_EQ(player->items.switched, std::vector<u32>{1}) << "the picked pistol goes to the hands";
    EXPECT_EQ(bound(key), 7u);
    EXPECT_FALSE(widget.active());

    struct way_out {
        const char* what;
        bool with_player;
        int force;
    };
    for (const way_out& w : {way_out{"a forced deactivate", true, 1}, way_out{"a level reset without a player", false, 0}}) {
        SCOPED_TRACE(w.what);
        widget.activate(player.get(), 1);
        EXPECT_EQ(bound(key), u32(cui_weapon::wpn_reload_action));
        widget.deactivate(w.with_player ? player.get() : nullptr, w.force);
        EXPECT_EQ(bound(key), 7u);
        EXPECT_FALSE(widget.active());
    }

    map_popup = true;
    widget.activate(player.get(), 1);
    widget.set_render_enabled(true, false);
    widget.close();
    EXPECT_EQ(player->items.switched.size(), 1u) << "with the map pop-up closing switches nothing";
}

TEST_F(weapon_widget, the_show_fraction_follows_the_real_clock_and_survives_a_nan_speed)
{
    widget.activate(player.get(), 1);
    widget.set_render_enabled(true, false);
    widget.draw(1);
    pass(125);
    widget.draw(1);
    EXPECT_NEAR(widget.show_fraction(), 0.5f, 0.01f) << "speed 4 per second";
    EXPECT_FALSE(render.quads.empty()) << "bands and slot frames";

    vfx::hud_weapon_widget broken = widget_fields();
    broken.ribbon_show_speed = std::nanf("");
    load(broken);
    widget.activate(player.get(), 1);
    widget.set_render_enabled(true, false);
    pass(50);
    widget.draw(1);
    EXPECT_EQ(widget.show_fraction(), 0.0f);
}

TEST_F(weapon_widget, ammunition_presence_selection_and_money)
{
    widget.activate(player.get(), 1);
    cui_weapon::ammo_ribbon& a = widget.ammunition();
    u32 present[cui_weapon::ammo_ribbon::max_slots];
    EXPECT_EQ(a.present_slots(player.get(), present), 3u);
    EXPECT_EQ(a.slots[2].count, 5u) << "the money kind counts the money";
    EXPECT_EQ(a.slots[0].count_text, "30");
    a.update(player.get());
    EXPECT_EQ(a.slots[1].fraction, 0.25f) << "a kind with no rounds";

    box_b.~carried_item();
    new (&box_b) carried_item(22, 40);
    a.update_slots(&widget, player.get());
    EXPECT_EQ(a.present_slots(player.get(), present), 2u) << "a type past the class's table is absent";

    a.show_action(player.get(), cui_weapon::show_money);
    EXPECT_EQ(a.notice_bits(), u32(cui_weapon::show_money));
    a.show_full(12);
    EXPECT_EQ(a.slots[2].full_time, cui_weapon::never) << "a full flash of the money kind is ignored";
    a.show_full(10);
    EXPECT_NE(a.slots[0].full_time, cui_weapon::never);
}

TEST_F(weapon_widget, a_missing_kind_is_logged_once_until_its_item_appears)
{
    support::log_capture log;
    player->items.ammo = {{10, &box_a}, {12, &gold}};
    cui_weapon::ammo_ribbon& a = widget.ammunition();
    for (int frame = 0; frame < 5; ++frame)
        a.update_ammo(player.get());
    const auto count = [&] {
        return std::count(log.lines().begin(), log.lines().end(), std::string("!No ammo item. Save level, bleat !!!"));
    };
    EXPECT_EQ(count(), 1);
    player->items.ammo.push_back({11, &box_b});
    a.update_ammo(player.get());
    player->items.ammo.pop_back();
    a.update_ammo(player.get());
    EXPECT_EQ(count(), 2) << "logged again once it went missing again";
}

TEST_F(weapon_widget, a_zero_select_speed_completes_the_selection_at_once)
{
    vfx::hud_weapon_widget instant = widget_fields();
    instant.ammo_ribbon.select_speed = 0;
    load(instant);
    widget.activate(player.get(), 1);
    cui_weapon::ammo_ribbon& a = widget.ammunition();
    a.slots[0].selected = 1;
    a.slots[0].fading_in = 1;
    a.slots[0].select_start = engine.timing().real_ms();
    // Nothing is loaded: the first update fades the kind out, the second
    // ends that fade at once.
    a.update(player.get());
    EXPECT_EQ(a.slots[0].selected, 0);
    a.update(player.get());
    EXPECT_EQ(a.slots[0].fraction, 0.0f);
    EXPECT_EQ(a.slots[0].select_start, 0u);
}

} // namespace weapon_widget_test
