// The weapon widget, the crosshair and the money display without the
// renderer: their sections read back as written, the crosshair's arms, the
// money display's placement, the weapon ribbon's order, steps and fades,
// the ammunition ribbon's selection, presence and notices, and the ways
// out of the widget that must give the gamepad key its binding back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/storage.h"
#include "game/hud/cui_crosshair.h"
#include "game/hud/cui_shells.h"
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

// An item double whose slot, ammunition type and money flag are fixed at construction. Tests
// change only count, which units() reports and which starts at 0, so a weapon made from it has no
// rounds until a test says otherwise.
class carried_item final : public inventory_item {
public:
    carried_item(u32 slot, u32 type = not_ammo, bool money = false) : m_slot(slot), m_type(type), m_money(money) {}
    bool can_take() const override { return true; }
    u32 units() const override { return count; }
    u32 item_slot() const override { return m_slot; }
    // The slot goes above the low byte of the type, so slot 22 with type 1 gives 22 * 256 + 1 =
    // 5633. The mask keeps a large type such as not_ammo out of the slot's bits, but two types
    // that differ by 256 would give the same value.
    u32 ui_type() const override { return m_slot << 8 | (m_type & 0xFF); }
    u32 ammo_type() const override { return m_type; }
    bool is_money() const override { return m_money; }
    // The address of a member, so the pointer is good only as long as the item lives.
    const ui_item* get_icon() const override { return &icon; }
    ui_item icon;
    u32 count = 0;

private:
    u32 m_slot, m_type;
    bool m_money;
};

// Items by slot and ammunition by static-data key; the slot switches asked.
class pack final : public inventory {
public:
    // The first item of the slot wins, and an empty slot gives null. The list is dereferenced
    // without a check, so a test must not put a null pointer into slots.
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
    // Rounds are looked up apart from the items. A kind can therefore have its item and no rounds,
    // as key 11 has in the weapon fixture, or keep its count while its item is missing.
    u32 ammo_count(int key, int, const inventory_item*) const override
    {
        for (const auto& [k, count] : counts)
            if (k == u32(key))
                return count;
        return 0;
    }
    u32 money() const override { return cash; }
    u32 units_count(u32 slot, int, int) const override
    {
        // Unlike get_item, which stops at the first match, this adds up the units of each item in
        // the slot. A slot nobody carries gives 0.
        u32 sum = 0;
        for (carried_item* item : slots)
            if (item->item_slot() == slot)
                sum += item->units();
        return sum;
    }
    u32 fast_slot() const override { return quick; }
    void fast_slot(u32 slot) override { quick = slot; }
    // The starting value is no slot of the test cross, so a test that still reads 22 knows that no
    // quick-throw pick has taken effect.
    u32 quick = 22;
    inventory_item* active_item(int, int, int) const override { return hands; }
    bool action_slot(u32 slot, int, int) override
    {
        // The request is recorded and reported as done, but hands stays as it was. A test reads
        // the switches from switched, and a later activation still finds the same weapon held.
        switched.push_back(slot);
        return true;
    }

    // Plain pointers that own nothing. The items are fixture members, and their addresses must
    // stay good while the pack is in use.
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
    // player_inventory() is const yet must return a changeable inventory, hence its const_cast. It
    // is sound because the fixture creates the player as a non-const object.
    pack items;
};

// A level whose class 0 allows the ammunition types listed.
class class_level final : public igame_level {
public:
    const str_shared& name() const override { return level_name; }
    str_shared level_name;
    uobject* controlled_entity() const override { return nullptr; }
    uobject* player() const override { return the_player; }
    dialog_mode& dialog() override { return m_dialog; }
    // Class 0 is the one class with a record, and any other index gives null. Tests set the limits
    // by filling cls.ammo, whose size also decides which ammunition types exist.
    const mp_class_type_rec* mp_class_type(u32 index) const override { return index == 0 ? &cls : nullptr; }

    uobject* the_player = nullptr;
    mp_class_type_rec cls;

private:
    support::quiet_dialog m_dialog;
};

// Writes a section with the given writer and feeds the bytes to the target's load. It returns void
// because the ASSERT macros leave with a plain return, so a failure here ends this helper and not
// the test that called it.
template <class T, class Write>
void load_from(T& target, Write&& write)
{
    const vfx::bytes bytes = vfx::archive_bytes(0, write);
    u_archive_ptr in = create_u_archive_stream(support::owning_reader(bytes.data(), bytes.size()));
    ASSERT_NE(in, nullptr);
    target.load(*in);
    // A reader that runs past its data fails here even if the target looks right. A test that
    // wants damaged counts has to open its archive itself instead of calling load_from.
    ASSERT_FALSE(in->failed());
}

template <class T>
vfx::bytes saved(const T& source)
{
    // The same helper and first argument as in load_from, so the result can be compared byte for
    // byte with what a writer makes.
    return vfx::archive_bytes(0, [&](u_archive& out) { source.save(out); });
}

// The default window is 20 wide and 4 high, the shape of a horizontal crosshair arm. The crosshair
// test takes that 20 off again when it works out where the left arm starts.
vfx::hud_ui_item item(u32 colour = 0xFFFFFFFF, _vec4<s32> window = {0, 0, 20, 4})
{
    vfx::hud_ui_item i;
    i.texture = "ui\\ui_inventory_2";
    i.wnd_rect = window;
    i.color = colour;
    i.force_ready = true;
    return i;
}

// Puts a test window, renderer, level and clock in place of the globals and undoes this
// afterwards. Derived fixtures must call this SetUp first and this TearDown last, since their own
// objects are used on top of these globals.
class hud_widgets : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The size must be read before resize, which destroys the window and makes a new one.
        width = engine.window().width();
        height = engine.window().height();
        // At 1024 x 768 the configured positions come out unscaled, so tests can compare them
        // directly with the drawn quads. Tests of scaling call resize again.
        resize(1024, 768);
        saved_render = g_render;
        g_render = &render;
        // The level holds a plain pointer, and the fixture's intrusive pointer keeps the player
        // alive behind it.
        level.the_player = player.get();
        level.frames = 5;
        g_level = &level;
        clock.advance(1);
    }
    void TearDown() override
    {
        g_level = nullptr;
        g_render = saved_render;
        // A window that had no size before the test gets 1024 x 768, because resize would
        // otherwise create one of size 0.
        resize(width ? width : 1024, height ? height : 768);
    }
    void resize(u32 w, u32 h)
    {
        engine.window().destroy();
        engine.window().initialize(w, h, true, &native, &native);
    }
    // Moves the clock by ms in steps of at most 200, so 350 becomes 200 and then 150. The loop
    // runs only above 200, so the subtraction cannot wrap, and 200 itself is a single step.
    void pass(u32 ms)
    {
        for (; ms > 200; ms -= 200)
            clock.advance(200);
        clock.advance(ms);
    }

    // Its address is passed for both pointers of the window's initialize, so they are not null and
    // stay the same from one resize to the next.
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
    // The second figure is 0.9 + 0.9 * 384 = 346.5, where 384 is half the height of the 768 line
    // test window. Another window height in SetUp would need another number here.
    for (const gap_case& c : {gap_case{"no dispersion leaves 0.9 units", 0, 60, 0.9f},
                              gap_case{"half the field of view gives 346.5", half_fov, 60, 346.5f}}) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(cui_crosshair::gap(c.dispersion, c.fov), c.gap, 0.01f);
    }
    EXPECT_TRUE(std::isfinite(cui_crosshair::gap(0.1f, 0))) << "a field of view of 0 counts as 0.01";
    // The figures are the screen's shape over the 4:3 base: 1920 / 1080 = 1.778, divided by 1.333,
    // gives 4/3, and 1024 x 768 gives 1. With height and aspect counted as 1, 1024 / 1.333 gives
    // 768.
    EXPECT_NEAR(cui_crosshair::horizontal_correction(1920, 1080, 1), 4.0f / 3.0f, 1e-4f);
    EXPECT_NEAR(cui_crosshair::horizontal_correction(1024, 768, 1), 1.0f, 1e-6f);
    EXPECT_NEAR(cui_crosshair::horizontal_correction(1024, 0, 0), 768.0f, 1e-3f) << "height 0 and aspect 0 count as 1";
}

TEST_F(hud_widgets, the_crosshair_loads_its_pieces_in_normal_fit_and_places_its_arms)
{
    vfx::hud_crosshair written;
    for (vfx::hud_ui_item& piece : written.pieces)
        piece = item();
    // Pieces 3 and 4 are the upright arms, 4 wide and 20 high. Piece 0 is not drawn, so they show
    // up as quads 2 and 3, and the top arm's y is lowered by this height of 20.
    written.pieces[3].wnd_rect = written.pieces[4].wnd_rect = {0, 0, 4, 20};
    // Written with another fit than the one expected after loading, so the check shows that the
    // load overrides the file and does not merely pass the value on.
    written.pieces[0].scale = 0;
    written.colours[1] = 0xFFFF0000;
    cui_crosshair crosshair;
    load_from(crosshair, [&](u_archive& out) { vfx::write_crosshair(out, written); });
    for (const ui_item& piece : crosshair.pieces)
        EXPECT_EQ((piece.flags >> ui_item::flag_fit_shift) & 7, 2) << "fit mode 2 is forced";
    // The load forces the fit mode, so saving does not return the bytes that were read. The
    // expected section is written with scale 2 in each piece to match.
    for (vfx::hud_ui_item& piece : written.pieces)
        piece.scale = 2;
    const vfx::bytes back = saved(crosshair);
    const vfx::bytes expected = vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_crosshair(out, written); });
    // The sizes must agree before the loop, which indexes the expected bytes by the length of the
    // saved ones. Comparing one by one also names the first offset that differs.
    ASSERT_EQ(back.size(), expected.size());
    for (size_t i = 0; i < back.size(); ++i)
        ASSERT_EQ(back[i], expected[i]) << "at " << i;
    crosshair.set_style(1);
    for (const ui_item& piece : crosshair.pieces)
        EXPECT_EQ(piece.color, 0xFFFF0000);
    crosshair.set_style(0);
    EXPECT_EQ(crosshair.pieces[0].color, 0xFFFFFFFF);

    // The same 60 degree view and 30 degree dispersion as in the gap test, so the arms stand 346.5
    // from the middle. The left one starts at 512 - 346.5 - 20 = 145.5 and the bottom one at 384 +
    // 346.5 = 730.5.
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
    // Fade in, hold and fade out add up to 400 ms. The later waits are chosen against these
    // numbers: 150 is past the fade in, and ten frames of 100 ms are well past the whole 400.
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
    // The hold of 200 and the fade of 100 end 300 ms after the hide, so 350 is past both.
    pass(350);
    render.quads.clear();
    money.draw();
    EXPECT_TRUE(render.quads.empty()) << "faded out after its hold";

    resize(1920, 1080);
    // The display was hidden above, so it must be activated again before it draws at the new size.
    money.activate(150, 0, true, false);
    pass(150);
    render.quads.clear();
    money.draw();
    ASSERT_EQ(render.quads.size(), 2u);
    // Each axis scales on its own, by 1920 / 1024 = 1.875 across and 1080 / 768 = 1.40625 down.
    // The configured centre of 512, 700 therefore lands on 960, 984.375, and 0.9 of that height is
    // the icon's 885.9375.
    const float plate_w = written.size.x * 1920 / 1024, plate_h = written.size.y * 1080 / 768;
    EXPECT_NEAR(render.quads[0].x + render.quads[0].w / 2, 960, 0.01f);
    EXPECT_NEAR(render.quads[0].y + plate_h / 2, 984.375f, 0.01f);
    EXPECT_NEAR(render.quads[0].w, plate_w, 0.01f);
    EXPECT_NEAR(render.quads[1].y + render.quads[1].h / 2, 885.9375f, 0.01f) << "the icon at 0.9 of the height";
}

// ---- the weapon widget ---------------------------------------------------------------

vfx::hud_weapon_widget widget_fields()
{
    // Starts from the demo's configuration and fixes the fields the tests calculate with. Fields
    // not set here, such as the ribbon's show speed, keep the demo's values, so a change to the
    // demo can change what a test should expect.
    vfx::hud_weapon_widget w = vfx::demo_weapon_widget();
    for (vfx::hud_ui_item* i : {&w.primary_frame, &w.small_glow, &w.small_glow2, &w.empty_icon, &w.magazine,
                                &w.background_top, &w.background_bottom, &w.ammo_ribbon.frame})
        i->force_ready = true;
    w.reload_key_xpad = "x_x";
    // Each record gives the slot id and then its place in the ribbon. Places 2, 0 and 1 for the
    // ids 1, 2 and 16 sort to the order 2 16 1 that the tests below count on.
    w.top_ribbon.slots = {{1, 2, {}}, {2, 0, {}}, {16, 1, {}}};
    // The waits in the tests are built on these two times: 50 ms is half a fade, and 200 ms is
    // past the delay between stick steps.
    w.top_ribbon.change_time = 100;
    w.top_ribbon.change_ctrl_delay = 150;
    // The last number of each record is the static-data key under which the fixture's pack lists
    // the item and its rounds.
    w.ammo_ribbon.slots = {{0, 0, 10}, {1, 1, 11}, {2, 2, 12}};
    w.ammo_ribbon.select_speed = 100;
    return w;
}

class weapon_widget : public hud_widgets {
protected:
    void SetUp() override
    {
        // The base must run first: loading and activating the widget below rely on its window,
        // renderer, level and clock.
        hud_widgets::SetUp();
        saved_input = g_input;
        g_input = &input;
        load(widget_fields());
        (void)level.cls.ammo.resize(6);
        // The table has six entries, so types 0 to 5 have a record and type 40, used further down,
        // lies past its end. The three types the boxes carry get a limit of 100.
        for (u32 type : {0u, 1u, 5u})
            level.cls.ammo[type].max_amount = 100;
        pack& p = player->items;
        p.slots = {&pistol, &rifle, &shotgun};
        p.ammo = {{10, &box_a}, {11, &box_b}, {12, &gold}};
        p.counts = {{10, 30}, {11, 0}, {12, 5}};
        p.cash = 5;
        // The rifle in the hands decides which slot is picked on activation: id 2, which sorts to
        // index 0.
        p.hands = &rifle;
    }
    void TearDown() override
    {
        g_input = saved_input;
        hud_widgets::TearDown();
    }
    void load(const vfx::hud_weapon_widget& fields)
    {
        // May be called again within a test to load other fields into the same widget. Tests then
        // activate it anew before they use its ribbons.
        load_from(widget, [&](u_archive& out) { vfx::write_weapon_widget(out, fields); });
    }
    u32 bound(int key) const
    {
        u32 count = 0;
        const u32* table = input.get_bindings(count);
        // A missing table or a key outside it gives 0xFFFFFFFF, which matches neither action the
        // tests bind. A failed lookup thus fails the comparison instead of reading past the table;
        // a negative key turns into a huge number and is caught too.
        return table && u32(key) < count ? table[key] : 0xFFFFFFFF;
    }
    // The doubles are no magazine weapons: without rounds every slot would
    // carry the empty mark.
    void armed()
    {
        // This changes the slots as they stand now. Rebuilding them brings the marks back, as
        // change_weapon on the closed widget does, so the call belongs after activate and has to
        // be repeated after a new load.
        for (cui_weapon::wpn_slot& slot : widget.weapons().slots)
            slot.empty = 0;
    }
    std::string order()
    {
        std::string ids;
        // Lists the slot ids in ribbon order, each followed by a space, which is why the expected
        // string ends with one.
        for (u32 i = 0; i < widget.weapons().count; ++i)
            ids += std::to_string(widget.weapons().slots[i].slot_id) + " ";
        return ids;
    }

    cinput_manager_core input;
    cinput_manager_core* saved_input = nullptr;
    // The widget receives this flag's address, so a test opens or closes the map pop-up by
    // assigning to it while the widget is in use.
    bool map_popup = false;
    cui_weapon widget{nullptr, &map_popup};
    // These slot numbers match the ids in the top ribbon's records, which is how a ribbon slot
    // finds its weapon in the pack.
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
    // One value of each kind, since a check that catches a NaN can still let an infinity through.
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
    // With three slots the middle one has index 1, so the ribbon's centre is that slot's x.
    EXPECT_EQ(r.center.x, r.slots[1].position.x);
    EXPECT_EQ(r.get_active_slot(), 2) << "the slot in the hands is picked";

    // A widget of its own, because the fixture's has already been loaded once and the rule is
    // about the first load.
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
    // select_slot_dir returns a slot id, while selected is an index. The 1 returned by the first
    // step is the pistol's id at index 2, not index 1.
    cui_weapon::wpn_ribbon& r = widget.weapons();
    // Order 2 16 1, the rifle (2) picked at index 0.
    EXPECT_EQ(r.select_slot_dir(1, 1), 1) << "towards index 0 wraps to the last";
    EXPECT_EQ(r.select_slot_dir(1, 1), cui_weapon::no_slot) << "too soon after the last step";
    // Longer than the 150 ms between steps, so the next call is judged by the empty slot and not
    // turned away as too early.
    pass(200);
    r.slots[1].empty = 1;
    EXPECT_EQ(r.select_slot_dir(1, 1), 2) << "the empty shotgun slot is skipped";
    r.slots[2].empty = 1;
    pass(200);
    // Both other slots are now empty, so the search comes back to where it began and returns the
    // rifle's own id.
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
    // 50 of 100 ms have gone by. The further 60 ms below bring it to 110, past the end of the
    // fade.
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
    // No time passes between picking and updating, so elapsed time over change time would be 0 /
    // 0, which is not a number. The check holds the code to a finite result.
    EXPECT_TRUE(std::isfinite(widget.weapons().slots[2].t));
    EXPECT_TRUE(widget.weapons().slots[2].shows(cui_weapon::wpn_slot::selected)) << "a zero change time ends at once";
}

TEST_F(weapon_widget, closing_switches_to_the_picked_slot_and_every_way_out_restores_the_reload_key)
{
    const int key = input.key_to_id("x_x");
    ASSERT_GT(key, 0);
    // Action 7 is put on the key first, so that a binding given back can be told from the reload
    // action and from an unbound key.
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
    // The two other exits start from a fresh activation each, which must take the key again before
    // the exit can be seen to return it.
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
    // The size counts switches over the whole test, so it also shows that the forced exit and the
    // exit without a player asked for none.
    EXPECT_EQ(player->items.switched.size(), 1u) << "with the map pop-up closing switches nothing";
}

TEST_F(weapon_widget, the_show_fraction_follows_the_real_clock_and_survives_a_nan_speed)
{
    widget.activate(player.get(), 1);
    widget.set_render_enabled(true, false);
    widget.draw(1);
    pass(125);
    widget.draw(1);
    // 0.125 s at 4 per second is 0.5.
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
    // Room for max_slots entries, since the call fills in one entry per kind present and returns
    // how many there are.
    u32 present[cui_weapon::ammo_ribbon::max_slots];
    EXPECT_EQ(a.present_slots(player.get(), present), 3u);
    EXPECT_EQ(a.slots[2].count, 5u) << "the money kind counts the money";
    EXPECT_EQ(a.slots[0].count_text, "30");
    a.update(player.get());
    EXPECT_EQ(a.slots[1].fraction, 0.25f) << "a kind with no rounds";

    // The type is private and set only by the constructor, so the box is destroyed and built again
    // in the same place. The pack's pointer to it stays good, and the fixture later destroys the
    // new object as usual.
    box_b.~carried_item();
    new (&box_b) carried_item(22, 40);
    a.update_slots(&widget, player.get());
    EXPECT_EQ(a.present_slots(player.get(), present), 2u) << "a type past the class's table is absent";

    a.show_action(player.get(), cui_weapon::show_money);
    EXPECT_EQ(a.notice_bits(), u32(cui_weapon::show_money));
    // Called with the static-data key, 12 or 10, and not with the slot's index. The checks then
    // read the slots by index.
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
    // Counts exact copies of the line, so a change of even one character in the message makes this
    // 0.
    const auto count = [&] {
        return std::count(log.lines().begin(), log.lines().end(), std::string("!No ammo item. Save level, bleat !!!"));
    };
    EXPECT_EQ(count(), 1);
    player->items.ammo.push_back({11, &box_b});
    a.update_ammo(player.get());
    // Takes away just the box added above, so the kind goes from present to missing a second time.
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
    // Puts the slot by hand into a selection that has just begun, as if its kind had been loaded a
    // moment ago.
    a.slots[0].selected = 1;
    a.slots[0].fading_in = 1;
    a.slots[0].select_start = engine.timing().real_ms();
    // Nothing is loaded: the first update fades the kind out, the second
    // ends that fade at once.
    a.update(player.get());
    EXPECT_EQ(a.slots[0].selected, 0);
    a.update(player.get());
    EXPECT_EQ(a.slots[0].fraction, 0.0f);
    // A start time of 0 means that no fade is running.
    EXPECT_EQ(a.slots[0].select_start, 0u);
}

} // namespace weapon_widget_test

// ---- the quick-throw selector, info table, pop-ups, input and counters -----------

namespace weapon_widget_test {

// These key codes less 257 give the direction numbers the cross uses: up is 0, left is 259 - 257 =
// 2 and right is 3.
constexpr int dpad_up = 257, dpad_left = 259, dpad_right = 260;

// The names passed as levels restrict the slot to those levels. With an empty list the slot is not
// tied to any level.
vfx::hud_fastdrop_slot quick_slot(u8 id, u8 direction, std::vector<std::string> levels = {})
{
    vfx::hud_fastdrop_slot s;
    s.slot_id = id;
    s.slot_position = direction;
    s.dlcs = std::move(levels);
    return s;
}

// The widget with the demo's cross (grenades left, remote charges right,
// sticky charges right on another level only) on level "demo".
class quick_throw : public weapon_widget {
protected:
    void SetUp() override
    {
        weapon_widget::SetUp();
        // The name must be set before on_map at the end, which chooses the slots by it. The sticky
        // charges would otherwise not be left out for the reason the tests check.
        level.level_name = str_shared("demo");
        grenade.count = 2;
        charge.count = 1;
        medkit.count = 2;
        // Seconds of filter: 62 * 60 + 5 = 3725, enough to show minutes above 59.
        filter.count = 3725;
        player->items.slots.insert(player->items.slots.end(), {&grenade, &charge, &sticky, &medkit, &filter});
        widget.on_map();
    }
    cui_weapon::fastdrop_switcher& cross() { return widget.fastdrop(); }
    u8 at(u8 direction)
    {
        // Goes from the direction to an index in real, and from there to the configured slot that
        // holds the id. A direction without a slot gives 255, which no slot in these tests uses as
        // its id.
        const u32 index = cross().get_slot_from_pos(direction);
        return index == cui_weapon::fastdrop_switcher::none ? 255 : cross().configured(cross().real[index]).slot_id;
    }
    u32 now() const { return engine.timing().real_ms(); }

    carried_item grenade{3}, charge{18}, sticky{9}, medkit{7}, filter{8};
};

TEST_F(quick_throw, its_sections_read_back_and_the_level_picks_one_slot_per_direction)
{
    // on_map has run by now, so this also shows that choosing slots for a level leaves the
    // configured ones, which are what is saved, unchanged.
    EXPECT_EQ(saved(widget), vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_weapon_widget(out, widget_fields()); }));
    EXPECT_EQ(cross().count, 3u);
    EXPECT_EQ(cross().real_count, 2u) << "the sticky charges are named by another level";
    EXPECT_EQ(at(2), 3);
    EXPECT_EQ(at(3), 18);

    struct level_case {
        const char* what;
        std::vector<std::string> first, second;
        const char* level;
        u8 winner;
    };
    // Both slots sit on direction 0, so one must give way. A slot naming the current level beats
    // one without names, and a slot naming only other levels drops out: in the last case the first
    // is tied to l02, so on l01 the winner is 18.
    for (const level_case& c : {level_case{"neither named: the first", {}, {}, "l01", 3},
                                level_case{"the second names the level", {}, {"l01"}, "l01", 18},
                                level_case{"the second names another level", {}, {"l02"}, "l01", 3},
                                level_case{"the first names the level", {"l01"}, {}, "l01", 3},
                                level_case{"the first names another level", {"l02"}, {}, "l01", 18}}) {
        SCOPED_TRACE(c.what);
        vfx::hud_fastdrop_switcher written;
        written.slots = {quick_slot(3, 0, c.first), quick_slot(18, 0, c.second)};
        cui_weapon::fastdrop_switcher selector;
        load_from(selector, [&](u_archive& out) { vfx::write_fastdrop_switcher(out, written); });
        selector.on_map(str_shared(c.level));
        ASSERT_EQ(selector.real_count, 1u);
        EXPECT_EQ(selector.configured(selector.real[0]).slot_id, c.winner);
    }
}

TEST_F(quick_throw, counts_past_the_data_or_the_limits_are_refused_keeping_the_slots_read)
{
    vfx::hud_fastdrop_switcher written;
    written.slots = {quick_slot(3, 0, {"l01", "l02"}), quick_slot(18, 1)};
    // The claimed numbers go into the section in place of the true ones, so the reader is told of
    // a million entries where two follow.
    written.slots[0].claimed_dlcs = 1000000;
    written.claimed_slots = 1000000;
    support::log_capture log;
    cui_weapon::fastdrop_switcher selector;
    const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_fastdrop_switcher(out, written); });
    // Opened by hand because load_from insists that the archive has not failed, which this one
    // may.
    u_archive_ptr in = create_u_archive_stream(support::owning_reader(bytes.data(), bytes.size()));
    selector.load(*in);
    // An upper bound only. The check of the first slot below is therefore guarded, as the reader
    // may stop before it has kept one.
    EXPECT_LE(selector.count, 2u);
    if (selector.count > 0) {
        EXPECT_EQ(selector.slots[0].slot_id, 3);
    }
    EXPECT_TRUE(std::any_of(log.lines().begin(), log.lines().end(),
                            [](const std::string& line) { return !line.empty() && line[0] == '!'; }));

    vfx::hud_fastdrop_switcher many;
    // Here the counts are true and merely above the limits, so load_from can be used. The same
    // selector is loaded a second time and must not keep slots from the first load.
    for (u8 i = 0; i < 20; ++i)
        many.slots.push_back(quick_slot(i, 0));
    many.slots[0].dlcs.assign(20, "l01");
    load_from(selector, [&](u_archive& out) { vfx::write_fastdrop_switcher(out, many); });
    EXPECT_EQ(selector.count, cui_weapon::fastdrop_switcher::max_slots) << "nine or more on one direction are kept up to the limit";
    EXPECT_EQ(selector.slots[0].dlcs.size(), cui_weapon::fastdrop_switcher::max_level_names);
}

TEST_F(quick_throw, a_pick_sets_the_quick_throw_slot_and_the_switch_lock_swallows_the_next)
{
    widget.activate(player.get(), 1);
    cui_weapon::fastdrop_switcher& f = cross();
    EXPECT_FALSE(f.action(300, player.get(), 0, 0)) << "not a d-pad key";
    // The last argument marks a probe, which asks whether the key would be taken. The argument
    // before it tells a held key from a fresh press.
    EXPECT_TRUE(f.action(dpad_right, player.get(), 0, 1)) << "a probe is taken";
    EXPECT_EQ(player->items.quick, 22u) << "without effect";
    EXPECT_FALSE(f.action(dpad_up, player.get(), 0, 0)) << "no slot is up";
    ASSERT_TRUE(f.action(dpad_right, player.get(), 0, 0));
    EXPECT_EQ(player->items.quick, 18u);
    // The lock holds the time of the pick and reads 0 when it is open.
    EXPECT_EQ(f.switch_lock(), now());
    EXPECT_TRUE(f.action(dpad_left, player.get(), 0, 0)) << "taken while locked";
    EXPECT_EQ(player->items.quick, 18u) << "but ignored";
    pass(f.switch_mouse_time + 1);
    f.update();
    EXPECT_EQ(f.switch_lock(), 0u);
    // The time is noted and the clock then moved by 10 ms, so that a second stamp by the same pick
    // would show as a different number.
    const u32 switched = f.real[f.get_slot_from_pos(3)].switch_time;
    pass(10);
    EXPECT_TRUE(f.action(dpad_right, player.get(), 0, 0));
    EXPECT_EQ(f.real[f.get_slot_from_pos(3)].switch_time, switched) << "the selected slot is picked again: nothing";
    EXPECT_TRUE(f.action(dpad_left, player.get(), 0, 0));
    EXPECT_EQ(player->items.quick, 3u);
    EXPECT_EQ(f.real[f.get_slot_from_pos(3)].selected, 0);

    // An empty slot: taken, its empty pick timed; held, at most every 100 ms.
    charge.count = 0;
    // The slots keep what they last read from the pack, so a changed count takes effect only after
    // this call.
    f.update_slots(&widget, player.get());
    EXPECT_TRUE(f.action(dpad_right, player.get(), 1, 0));
    EXPECT_EQ(player->items.quick, 3u);
    EXPECT_EQ(f.real[f.get_slot_from_pos(3)].empty_time, now());
}

TEST_F(quick_throw, a_placement_moves_a_slot_and_a_free_direction_appends_without_removing)
{
    cui_weapon::fastdrop_switcher& f = cross();
    // Both values are passed by reference and serve as the request. Carrying it out sets them to
    // 255, and a request that cannot be met leaves them alone.
    u8 direction = 0, slot = 9;
    // Slot 9 was left out for this level, yet it is still configured, and that is enough for a
    // placement to bring it in.
    f.apply_placement(direction, slot);
    EXPECT_EQ(f.real_count, 3u) << "nothing removed";
    EXPECT_EQ(at(0), 9);
    EXPECT_EQ(direction, 255);
    EXPECT_EQ(slot, 255);
    direction = 3, slot = 3;
    f.apply_placement(direction, slot);
    EXPECT_EQ(f.real_count, 3u) << "the right slot gave way";
    EXPECT_EQ(at(3), 3);
    direction = 1, slot = 77;
    f.apply_placement(direction, slot);
    EXPECT_EQ(direction, 1) << "no configured slot: the request stays";
    EXPECT_EQ(slot, 77);
    EXPECT_EQ(f.real_count, 3u);
}

TEST_F(quick_throw, stepping_skips_empty_slots_and_the_managers_steps_go_the_other_way)
{
    grenade.count = 0;
    widget.update_slots(player.get(), 0);
    widget.prev_fastdrop(player.get());
    EXPECT_EQ(player->items.quick, 18u) << "the grenades' slot has none";
    // Without this wait, the lock set by the first step could be what keeps the slot at 18, and
    // the test would not show that the search came round.
    pass(cross().switch_mouse_time + 1);
    widget.prev_fastdrop(player.get());
    EXPECT_EQ(player->items.quick, 18u) << "back at the start: no change";
    grenade.count = 2;
    widget.update_slots(player.get(), 0);
    widget.next_fastdrop(player.get());
    EXPECT_EQ(player->items.quick, 3u);
    EXPECT_EQ(cross().current(), s32(cross().get_slot_from_pos(2)));
}

TEST_F(quick_throw, mouse_gestures_accumulate_one_step_a_call_and_a_zero_threshold_makes_none)
{
    const _vec2<float> sens{30, 20};
    float acc[2] = {0, 0};
    EXPECT_EQ(cui_weapon::mouse_gesture(acc, 10, 0, sens), 0);
    EXPECT_EQ(cui_weapon::mouse_gesture(acc, 10, 0, sens), 0);
    // Reaching the threshold is enough: 10 + 10 + 10 = 30 makes the step and leaves 0 behind.
    EXPECT_EQ(cui_weapon::mouse_gesture(acc, 10, 0, sens), dpad_right) << "three thirds make one step";
    EXPECT_NEAR(acc[0], 0, 1e-4f);
    acc[0] = acc[1] = 0;
    // Both axes are past their thresholds of 30 and 20. The step takes 30 off the horizontal sum,
    // and -35 + 30 leaves -5 towards the next one.
    EXPECT_EQ(cui_weapon::mouse_gesture(acc, -35, 25, sens), dpad_left) << "diagonal: the horizontal gesture";
    EXPECT_EQ(acc[1], 0.0f) << "which clears the vertical";
    EXPECT_NEAR(acc[0], -5, 1e-4f);
    acc[0] = acc[1] = 0;
    EXPECT_EQ(cui_weapon::mouse_gesture(acc, 0, -21, sens), dpad_up);
    // A sum of 0 already reaches a threshold of 0 or below, so without a guard a still mouse would
    // make steps. A NaN threshold compares false with everything.
    for (const _vec2<float> bad : {_vec2<float>{0, 0}, _vec2<float>{-5, -5},
                                   _vec2<float>{std::numeric_limits<float>::quiet_NaN(), 0}}) {
        acc[0] = acc[1] = 0;
        EXPECT_EQ(cui_weapon::mouse_gesture(acc, 0, 0, bad), 0) << "no movement, no gesture";
        EXPECT_EQ(cui_weapon::mouse_gesture(acc, 1, 1, bad), 0);
    }

    widget.activate(player.get(), 1);
    widget.process_mouse(player.get(), 500, 0);
    EXPECT_EQ(player->items.quick, 22u) << "movement in the frame of the activation is dropped";
}

TEST_F(quick_throw, the_info_table_counts_supplies_and_its_notices_end_each_other)
{
    cui_weapon::info_table& t = widget.info();
    // -1 stands for not yet counted, which differs from having none. The first update replaces it.
    EXPECT_EQ(t.medkits(), -1);
    EXPECT_EQ(t.filter_seconds(), -1);
    t.update(player.get());
    EXPECT_EQ(t.medkits(), 2);
    EXPECT_EQ(t.filter_text(), "62:05") << "minutes are not limited to two digits";
    widget.show_action(player.get(), cui_weapon::show_filter, false);
    // Notice rows are numbered 0 for medkits, 1 for the mask, 2 for the filter and 3 for the
    // fourth row. A start time of 0 means the row shows nothing.
    EXPECT_NE(t.notice_start(2), 0u);
    widget.show_action(player.get(), cui_weapon::show_gasmask, true);
    EXPECT_NE(t.notice_start(1), 0u);
    EXPECT_EQ(t.notice_start(2), 0u) << "the mask ends the filter notice";
    widget.show_action(player.get(), cui_weapon::show_filter | cui_weapon::show_medkit | cui_weapon::show_fourth_row,
                       false);
    EXPECT_EQ(t.notice_start(1), 0u) << "and the other way round";
    for (u32 row : {0u, 2u, 3u})
        EXPECT_NE(t.notice_start(row), 0u) << row;
    // One millisecond short of the whole life, so the next step of 1 ms checks the exact end.
    pass(t.action_show_time + 2 * t.action_show_fade - 1);
    t.draw_actions();
    EXPECT_NE(t.notice_start(0), 0u);
    pass(1);
    t.draw_actions();
    for (u32 row = 0; row < 4; ++row)
        EXPECT_EQ(t.notice_start(row), 0u) << "over after show + 2 fades: " << row;
    widget.show_action(player.get(), cui_weapon::show_medkit, false);
    widget.hide_action(cui_weapon::show_medkit);
    EXPECT_EQ(t.notice_start(0), 0u);

    vfx::hud_weapon_widget instant = widget_fields();
    instant.info_table.action_show_fade = 0;
    load(instant);
    widget.show_action(player.get(), cui_weapon::show_medkit, false);
    render.quads.clear();
    widget.info().draw_actions();
    EXPECT_FALSE(render.quads.empty()) << "a zero fade shows the row at once";
    // With a fade of 0 the life shrinks to the show time alone.
    pass(instant.info_table.action_show_time);
    widget.info().draw_actions();
    EXPECT_EQ(widget.info().notice_start(0), 0u);
}

TEST_F(quick_throw, pop_ups_fade_in_hold_fade_out_and_retrigger_from_the_opacity_reached)
{
    vfx::hud_weapon_widget fields = widget_fields();
    fields.active_fadein = 200, fields.active_life_time = 1000, fields.active_fadeout = 500;
    load(fields);
    u32 start = now();
    // The waits add up: 100 and 200 ms lie in the fade in, 1200 is the end of the hold, and 1450
    // is halfway through the 500 ms fade out. start is captured by reference because active_alpha
    // writes to it when the pop-up ends.
    const auto alpha_after = [&](u32 ms) {
        pass(ms);
        return widget.active_alpha(start, 1000);
    };
    EXPECT_NEAR(alpha_after(100), 0.5f, 1e-3f);
    EXPECT_NEAR(alpha_after(100), 1.0f, 1e-3f);
    EXPECT_NEAR(alpha_after(1000), 1.0f, 1e-3f);
    EXPECT_NEAR(alpha_after(250), 0.5f, 1e-3f);
    // The start time is moved so that the fade in continues at one half, as if it had begun 100 ms
    // ago. The 100 ms that follow therefore reach full opacity.
    widget.update_active_time(start, 1000);
    EXPECT_NEAR(widget.active_alpha(start, 1000), 0.5f, 1e-2f) << "back in from the opacity reached";
    pass(100);
    widget.update_active_time(start, 1000);
    EXPECT_EQ(start, now() - 200) << "fully visible: the hold restarts";
    // The start already lies 200 ms back, so this makes 1900, past the 200 + 1000 + 500 = 1700 of
    // the whole life.
    pass(1700);
    EXPECT_LT(widget.active_alpha(start, 1000), 0.0f);
    EXPECT_EQ(start, cui_weapon::never) << "ended";

    widget.show_active_item(player.get(), cui_weapon::active_weapon);
    EXPECT_EQ(*widget.active_item_time(cui_weapon::active_weapon), now());
    // Hiding moves the start time to where the fade out begins, so 250 of its 500 ms later the
    // opacity is one half.
    widget.hide_active_item(cui_weapon::active_weapon);
    pass(250);
    u32& weapon = *widget.active_item_time(cui_weapon::active_weapon);
    EXPECT_NEAR(widget.active_alpha(weapon, 1000), 0.5f, 1e-2f) << "hidden: fading out at once";
    widget.show_active_item(player.get(), cui_weapon::active_fastdrop);
    EXPECT_EQ(*widget.active_item_time(cui_weapon::active_fastdrop), cui_weapon::never)
        << "no quick-throw slot: the pop-up ends";
    player->items.quick = 3;
    widget.show_active_item(player.get(), cui_weapon::active_fastdrop);
    EXPECT_EQ(widget.active_fastdrop_count(), 2u);
    widget.hide_active_item(cui_weapon::active_fastdrop);
    EXPECT_EQ(*widget.active_item_time(cui_weapon::active_fastdrop), now()) << "not hidden";
    // There are three kinds of pop-up, so index 3 is past the last, and callers get null for it.
    EXPECT_EQ(widget.active_item_time(3), nullptr);

    engine.network_mode = 1;
    widget.show_active_item(player.get(), cui_weapon::active_ammo);
    // Put back at once, as the engine is global and the rest of this test, and later ones, run
    // outside a network game.
    engine.network_mode = 0;
    EXPECT_EQ(*widget.active_item_time(cui_weapon::active_ammo), cui_weapon::never) << "none in a network game";

    fields.active_fadein = fields.active_fadeout = 0;
    load(fields);
    start = now();
    EXPECT_EQ(widget.active_alpha(start, 1000), 1.0f) << "a zero fade-in is skipped";
    pass(1001);
    EXPECT_LT(widget.active_alpha(start, 1000), 0.0f) << "a zero fade-out ends at once";
}

TEST_F(quick_throw, weapon_keys_and_stick_steps_follow_the_seven_steps)
{
    widget.activate(player.get(), 1);
    widget.set_render_enabled(true, false);
    armed();
    cui_weapon::wpn_ribbon& r = widget.weapons();
    ASSERT_EQ(r.selected, 0) << "the rifle in the hands";
    // The pick made on activation may still be fading, and weapon keys are swallowed during a
    // fade. Each wait of this kind must be followed by update, which is what ends the fade.
    pass(r.change_time + 1);
    r.update();
    // Action 26 picks index 1, 25 picks index 2 and 64 picks index 0. These are places in the
    // ribbon and not slot ids. True means the key was consumed, even where nothing changes.
    EXPECT_TRUE(widget.action(26, 0, player.get(), 0)) << "slot 1";
    EXPECT_EQ(r.selected, 1);
    ASSERT_TRUE(r.change_active());
    EXPECT_TRUE(widget.action(25, 0, player.get(), 0)) << "swallowed while fading";
    EXPECT_EQ(r.selected, 1);
    EXPECT_FALSE(widget.action(70, 0, player.get(), 0)) << "but popup_weapons passes";
    pass(r.change_time + 1);
    r.update();
    EXPECT_TRUE(widget.action(25, 0, player.get(), 0));
    EXPECT_EQ(r.selected, 2);
    pass(r.change_time + 1);
    r.update();
    r.slots[0].empty = 1;
    EXPECT_TRUE(widget.action(64, 0, player.get(), 0)) << "an empty slot's key is consumed";
    EXPECT_EQ(r.selected, 2) << "and does nothing";
    for (int step : {71, 72, 3})
        EXPECT_FALSE(widget.action(step, 0, player.get(), 0)) << "with keyboard and mouse " << step << " passes";
    EXPECT_TRUE(widget.action(0, dpad_left, player.get(), 0)) << "the d-pad goes to the cross";
    EXPECT_EQ(player->items.quick, 3u);

    unsigned usable = 0;
    // Makes the rifle's slot usable again, so three slots count below.
    r.slots[0].empty = 0;
    widget.change_weapon(player.get(), 1, &usable);
    EXPECT_EQ(usable, 3u);
    EXPECT_TRUE(player->items.switched.empty()) << "opened: the switch waits for the close";
    widget.deactivate(player.get(), 1);
    widget.change_weapon(player.get(), 1, &usable);
    EXPECT_EQ(usable, 0u) << "rebuilt closed: the doubles carry no rounds";
    EXPECT_TRUE(player->items.switched.empty()) << "nothing to switch to";
}

TEST_F(quick_throw, the_closed_draw_shows_the_pop_ups_and_applies_the_pending_placement)
{
    // The pending placement is direction 0 with slot 9. The widget takes it from the player and
    // writes 255 to both fields once it is done.
    player->fast_drop_place = 0;
    player->vs_new_fast_drop_slot = 9;
    player->items.quick = 3;
    widget.update(player.get());
    widget.show_active_item(player.get(), cui_weapon::active_fastdrop);
    pass(widget.active_fadein + 1);
    render.quads.clear();
    EXPECT_TRUE(widget.draw(1));
    EXPECT_EQ(player->fast_drop_place, 255);
    EXPECT_EQ(player->vs_new_fast_drop_slot, 255);
    EXPECT_EQ(at(0), 9);
    // The quick-throw pop-up's frame left of the ammunition pop-up's place.
    const float w = 0.4f * widget.active_wpn_slot_size.x;
    // From the right edge inwards come the screen border, the ammunition pop-up, a gap and then
    // this frame's own width, which is 0.4 of a weapon slot.
    const float left = 1024 - widget.active_right_screen_border - widget.active_wpn_slot_size.x -
                       widget.active_border - w;
    // One weapon slot and one gap below the weapon pop-up.
    const float top = widget.active_wpn_v_pos + widget.active_wpn_slot_size.y + widget.active_border;
    EXPECT_TRUE(std::any_of(render.quads.begin(), render.quads.end(), [&](const auto& q) {
        return std::abs(q.x - left) < 0.5f && std::abs(q.y - top) < 0.5f && std::abs(q.w - w) < 0.5f;
    })) << "the frame over the pop-up's rectangle";
}

// ---- the pick-up counters ------------------------------------------------------------

class shell_counters : public quick_throw {
protected:
    void SetUp() override
    {
        quick_throw::SetUp();
        // Set before the load, because written is also what the saved bytes and the sizes in the
        // tests are compared with.
        written.frame.force_ready = true;
        load_from(shells, [&](u_archive& out) { vfx::write_shells(out, written); });
    }
    u32 held()
    {
        // slots() copies into the caller's array and returns how many are held, so the array must
        // have room for max_slots.
        cui_shells::item_slot copy[cui_shells::max_slots];
        return shells.slots(copy);
    }
    cui_shells::item_slot newest()
    {
        cui_shells::item_slot copy[cui_shells::max_slots];
        (void)shells.slots(copy);
        // The newest slot comes first. The value means something only while at least one slot is
        // held, so tests check held() before.
        return copy[0];
    }

    vfx::hud_shells written = vfx::demo_shells();
    cui_shells shells{&widget};
    // Six kinds with six different types, so no two of them merge, and one more than the five
    // slots that can be held.
    carried_item kinds[6] = {carried_item{22, 0}, carried_item{22, 1}, carried_item{22, 2},
                             carried_item{22, 3}, carried_item{22, 4}, carried_item{22, 6}};
};

TEST_F(shell_counters, pick_ups_merge_in_their_first_100_ms_and_five_slots_push_out_the_oldest)
{
    EXPECT_EQ(saved(shells), vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_shells(out, written); }));
    EXPECT_EQ(shells.plus, str_shared("+"));
    shells.show(&kinds[0], 0);
    EXPECT_EQ(held(), 0u) << "a count of 0 adds nothing";
    shells.show(&kinds[0], 10);
    pass(99);
    shells.show(&kinds[0], 15);
    EXPECT_EQ(held(), 1u);
    EXPECT_EQ(newest().count, 25u) << "merged within 100 ms";
    // 100 ms after the slot appeared but only 1 ms after the last merge, so merging does not
    // lengthen the time in which a slot takes more.
    pass(1);
    shells.show(&kinds[0], 5);
    EXPECT_EQ(held(), 2u) << "100 ms apart: a slot of its own";
    // Two slots are held already and five more come in at the same moment. Seven into five pushes
    // out the two oldest, both of the first kind.
    for (u32 i = 1; i < 6; ++i)
        shells.show(&kinds[i], i);
    EXPECT_EQ(held(), 5u);
    EXPECT_EQ(newest().item_type, kinds[5].ui_type()) << "the sixth kind lowest";

    pass(written.slot_life_time + written.slot_fadeout + 200);
    shells.update();
    EXPECT_EQ(held(), 1u) << "expired slots go, the newest stays";
    shells.hide_all();
    EXPECT_EQ(held(), 0u);
}

TEST_F(shell_counters, slots_stack_upwards_from_the_weapon_pop_up_and_hide_while_the_widget_is_active)
{
    shells.show(&kinds[0], 10);
    render.quads.clear();
    shells.draw();
    EXPECT_TRUE(render.quads.empty()) << "hidden for its first 100 ms";
    pass(100);
    shells.show(&kinds[1], 4);
    // The first counter is now 200 ms old and the second 100, so both are past their hidden time.
    pass(100);
    shells.draw();
    ASSERT_EQ(render.quads.size(), 2u) << "one frame each (the doubles' icons have no size)";
    const float x0 = 1024 - widget.active_right_screen_border - written.slot_size.x;
    // The distance from one counter to the next, a slot's height and one gap. The newest stands
    // one step above the weapon pop-up and the older one two steps.
    const float step = widget.active_border + written.slot_size.y;
    EXPECT_NEAR(render.quads[0].x, x0, 0.01f);
    EXPECT_NEAR(render.quads[0].y, widget.active_wpn_v_pos - step, 0.01f) << "the newest lowest";
    EXPECT_NEAR(render.quads[1].y, widget.active_wpn_v_pos - 2 * step, 0.01f);
    EXPECT_NEAR(render.quads[0].w, written.slot_size.x, 0.01f);

    widget.activate(player.get(), 1);
    render.quads.clear();
    shells.draw();
    EXPECT_TRUE(render.quads.empty()) << "nothing while the widget takes input";
}

} // namespace weapon_widget_test
