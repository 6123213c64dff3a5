// The HUD manager's widgets in the real engine on the packed demo content
// (the fixture and probes of game/hud/hud_engine_fixture.h), read back
// from the presented frame after the game-UI pass: a scripted dispersion
// puts the crosshair's arms where its gap says; the money display shows
// its sum until hidden; a price tag of the level's graph lists its item's
// price among the world texts; a hint block lights its rectangle, fades
// out on "deactivate" and goes with the hints switched off; a show-menu
// block finishes at each close of its page; the weapon selection shows
// both carried firearms and switches to the picked one; a weapon change
// shows its pop-up, two pick-ups within 100 ms one counter; a mouse
// gesture picks a quick-throw slot; a medkit pick-up raises its row as a
// notice.

#include <gtest/gtest.h>

#include "game/hud/hud_engine_fixture.h"

namespace {

using namespace hud_engine_cases;

// Every check of this suite reads what the HUD draws, and the game-UI pass
// draws it at the window's size whatever the scene's; so the scene behind
// it is drawn at half the window's pixels ("r_supersample 0.5"), the most
// of a frame's cost on a software rasteriser. The changes the checks count
// over the scene (the money display's plate, the pop-ups) stay several
// times their thresholds at that size.
bool write_content_at_half_supersampling(const std::string& root)
{
    return write_content_and_shaders(root) && support::write_user_config(root, "r_supersample 0.5\n");
}

class hud_engine : public hud_engine_over<&write_content_at_half_supersampling> {};

// ---- the crosshair and the money display --------------------------------------------------

// Whether the pixel is the demo crosshair's white (the demo scene has none
// that bright at the screen's middle row).
bool white(const u8* pixel)
{
    return pixel[0] > 230 && pixel[1] > 230 && pixel[2] > 230;
}

TEST_F(hud_engine, a_scripted_dispersion_of_half_the_field_of_view_puts_the_arms_346_5_units_out)
{
    hit_feedback_scope scope(*hud);
    human& player = *g_level->player()->dcast_human();
    const float fov = engine.camera().fov;
    ASSERT_GT(fov, 1.0f);
    player.scripted_crosshair = true;
    player.scripted_dispersion = fov / 2 * 3.1415927f / 180.0f;
    // The shown dispersion catches up and the crosshair fades in over drawn
    // frames.
    ASSERT_TRUE(support::frames_until(
        [&] {
            return std::abs(hud->dispersion() - player.scripted_dispersion) < 0.0005f && hud->crosshair_alpha() >= 1.0f;
        },
        2000));
    ASSERT_TRUE(hit_feedback_scope::capture());
    player.scripted_crosshair = false;
    const float w = float(s_pixels.width), h = float(s_pixels.height);
    const float e = cui_crosshair::gap(hud->dispersion(), engine.camera().fov);
    EXPECT_NEAR(e, 346.5f, 0.5f);
    const float g = cui_crosshair::horizontal_correction(w, h, engine.window().aspect_ratio());
    const float row = 384 * h / 768;
    // The right arm starts e / g design units right of the centre, 24
    // pixels long; the left one ends as far left.
    const float right = (512 + e / g) * w / 1024, left = (512 - e / g) * w / 1024;
    EXPECT_TRUE(white(s_pixels.at(right + 12, row))) << "the right arm";
    EXPECT_TRUE(white(s_pixels.at(left - 12, row))) << "the left arm";
    EXPECT_FALSE(white(s_pixels.at(right - 12, row))) << "the gap before it";
    EXPECT_FALSE(white(s_pixels.at(w / 2, row))) << "the centre piece is not drawn";
    EXPECT_TRUE(white(s_pixels.at(w / 2, (384 - e - 12) * h / 768))) << "the top arm";
}

TEST_F(hud_engine, the_money_display_shows_150_until_hidden)
{
    hit_feedback_scope scope(*hud);
    ASSERT_TRUE(hit_feedback_scope::capture());
    const float w = float(s_pixels.width), h = float(s_pixels.height);
    const float px = vfx::demo_money_position[0] * w / 1024, py = vfx::demo_money_position[1] * h / 768;
    const std::vector<u8> before = s_pixels.rgba;
    hud->show_gold(true, 150, false);
    EXPECT_EQ(hud->ammo_money().value_text(), "150");
    ASSERT_TRUE(support::frames_until([&] { return hud->ammo_money().get_state() == ui_fader::shown; }, 400));
    support::frames(5);
    ASSERT_TRUE(hit_feedback_scope::capture());
    EXPECT_EQ(hud->ammo_money().get_state(), ui_fader::shown) << "kept at full opacity";
    // The plate's frame border and the icon's silver cartridge change the
    // frame where the display stands.
    u32 changed = 0;
    for (float dy = -40; dy <= 40; dy += 4)
        for (float dx = -50; dx <= 50; dx += 4) {
            const size_t at = size_t(s_pixels.at(px + dx, py + dy) - s_pixels.rgba.data());
            changed += std::abs(int(before[at]) - int(s_pixels.rgba[at])) > 30;
        }
    EXPECT_GT(changed, 20u);
    hud->show_gold(false, 0, false);
    EXPECT_TRUE(support::frames_until([&] { return hud->ammo_money().get_state() == ui_fader::idle; }, 400));
}

// ---- world texts -----------------------------------------------------------------------------

// An item that the game prices at 350.
class priced_item final : public uobject, public inventory_item {
public:
    bool can_take() const override { return true; }
    u32 units() const override { return 1; }
    s32 get_price() const override { return 350; }
    inventory_item* dcast_inventory_item() override { return this; }
};

// The listed world texts as the draw would show them: decoded from the
// demo string table's stored form.
std::vector<std::wstring> listed_world_texts()
{
    std::vector<std::wstring> shown;
    for (subtitle_manager::world_text* text : subtitle_manager::world_texts()) {
        wchar_t wide[64];
        localization::g_stable->decode(static_cast<vs::iaction_3d_text*>(text)->key.value(), wide, 64);
        shown.emplace_back(wide);
    }
    return shown;
}

TEST_F(hud_engine, a_price_tag_in_the_levels_graph_lists_the_price_of_its_item)
{
    uobject* probe = g_entities->e_find(price_probe_id).get();
    vs::core* graph = probe ? probe->vs_vs() : nullptr;
    ASSERT_NE(graph, nullptr) << "the level loads the probe's graph";
    auto* tag = static_cast<vs::action_wpn_price*>(graph->blocks()[u32(price_tag_block)]);
    ASSERT_NE(localization::g_stable, nullptr) << "the demo's string table is read";
    const std::vector<std::wstring> before = listed_world_texts();

    tag->activate();
    support::frames(2);
    EXPECT_EQ(listed_world_texts(), before) << "no text while the item is not in the level";

    gtl::intrusive_ptr<priced_item> item(new priced_item);
    ASSERT_TRUE(g_entities->e_register(uobject::object_ref(item.get()), priced_item_id));
    // A reference whose object was missing when the level linked it looks
    // no more: aimed again, as a graph aims one at an object that joins.
    static_cast<vs::entity_ref*>(graph->blocks()[u32(priced_item_block)])->e_set_target(priced_item_id);
    tag->activate();
    support::frames(2);
    std::vector<std::wstring> expected = before;
    expected.emplace_back(L"350");
    EXPECT_EQ(listed_world_texts(), expected);

    tag->deactivate();
    support::frames(2);
    EXPECT_EQ(listed_world_texts(), before) << "deactivation takes the text out";
    g_entities->e_unregister(uobject::object_ref(item.get()), 0);
}

// ---- hints -----------------------------------------------------------------------------------

// The fraction of the hint probe's rectangle that is much brighter in the
// frame last read than in `plain`: the hint's letters.
float probe_hint_letters(const std::vector<u8>& plain)
{
    if (plain.size() != s_pixels.rgba.size() || plain.empty())
        return 0;
    const float sx = float(s_pixels.width) / 1024, sy = float(s_pixels.height) / 768;
    const float* r = hint_probe_rect;
    u32 bright = 0, count = 0;
    for (float y = r[1] * sy; y < (r[1] + r[3]) * sy; ++y)
        for (float x = r[0] * sx; x < (r[0] + r[2]) * sx; ++x, ++count) {
            const u8* now = s_pixels.at(x, y);
            const size_t at = size_t(now - s_pixels.rgba.data());
            const int lift = now[0] + now[1] + now[2] - plain[at] - plain[at + 1] - plain[at + 2];
            bright += lift > 150 ? 1 : 0;
        }
    return count ? float(bright) / float(count) : 0;
}

bool probe_hint_shown()
{
    const subtitle_manager::hint_view hint = subtitle_manager::current_hint();
    return hint.shown && hint.key == str_shared(vfx::demo_hint_key) && hint.rect.x == hint_probe_rect[0] &&
           hint.rect.y == hint_probe_rect[1];
}

// The demo hint's text, laid out by the level's hint block in its
// rectangle, lights the presented frame there; the block's "deactivate"
// fades it out over frames, and the hints switched off by their block take
// it away at once.
TEST_F(hud_engine, a_hint_block_shows_its_text_in_its_rectangle_fades_on_deactivate_and_goes_with_the_hints)
{
    look_from_the_row(*g_level->player()->dcast_cplayer());
    presented_frames_scope presented;
    auto& hint = probe_block<vs::action_hint>(hint_probe_id, hint_probe_hint);
    auto& hints = probe_block<vs::action_hints_available>(hint_probe_id, hint_probe_switch);
    // Whatever happens below, hints are allowed again at the end.
    const std::unique_ptr<void, void (*)(void*)> hints_back(&hints, [](void*) {
        subtitle_manager::hints_available(true);
    });
    // The level's graph shows the demo's own hint at the start: after it,
    // nothing but the probe replaces it.
    ASSERT_TRUE(support::frames_until([] { return subtitle_manager::current_hint().shown; }, 400))
        << "the level's graph shows its hint";
    hints.activate();
    ASSERT_TRUE(support::capture_presented());
    const std::vector<u8> plain = s_pixels.rgba;

    hint.activate();
    ASSERT_TRUE(support::frames_until([] { return probe_hint_shown() && subtitle_manager::current_hint().alpha >= 1; },
                                      400))
        << "the block shows the demo hint in its rectangle: "
        << subtitle_manager::current_hint().key.c_str() << " at " << subtitle_manager::current_hint().rect.x << ", alpha "
        << subtitle_manager::current_hint().alpha;
    ASSERT_TRUE(support::capture_presented());
    const float lit = probe_hint_letters(plain);
    EXPECT_GT(lit, 0.005f) << "the hint's letters light its rectangle";

    hint.deactivate();
    float faded_between = 0;
    ASSERT_TRUE(support::frames_until(
        [&] {
            const subtitle_manager::hint_view now = subtitle_manager::current_hint();
            if (now.shown && now.alpha > 0 && now.alpha < 1)
                faded_between = now.alpha;
            return !now.shown;
        },
        400))
        << "deactivation fades the hint out";
    EXPECT_GT(faded_between, 0.0f) << "over frames, not at once";
    ASSERT_TRUE(support::capture_presented());
    EXPECT_LT(probe_hint_letters(plain), lit / 4) << "gone from the frame";

    hint.activate();
    ASSERT_TRUE(support::frames_until(probe_hint_shown, 400));
    hints.deactivate();
    EXPECT_TRUE(support::frames_until([] { return !subtitle_manager::hints_available(); }, 200));
    EXPECT_FALSE(subtitle_manager::current_hint().shown) << "hints switched off take the hint away";
    ASSERT_TRUE(support::capture_presented());
    EXPECT_LT(probe_hint_letters(plain), lit / 4);
    hint.activate();
    support::frames(2);
    EXPECT_FALSE(subtitle_manager::current_hint().shown) << "and show none while they are off";
}

// ---- menus -----------------------------------------------------------------------------------

// A menu manager holding one page, which the test closes as the menu
// would.
class probe_menus final : public umainmenu::menu_manager {
public:
    probe_menus() { page.name = str_shared("probe_page"); }
    umainmenu::ui_menu* active_menu() override { return active; }
    umainmenu::ui_menu* find(const str_shared& menu) override { return menu == page.name ? &page : nullptr; }
    void hide_active_menu() override
    {
        umainmenu::ui_menu* closed = std::exchange(active, nullptr);
        if (closed)
            closed->deactivated();
    }

    umainmenu::ui_menu page;
    umainmenu::ui_menu* active = nullptr;

protected:
    void open_page(umainmenu::ui_menu& shown, const gtl::weak_ptr<uobject>&) override { active = &shown; }
};

TEST_F(hud_engine, a_show_menu_block_of_the_levels_graph_finishes_at_every_close_of_its_page)
{
    probe_menus menus;
    umainmenu::install(&menus);
    // Whatever happens below, the defaults are back at the end.
    const std::unique_ptr<probe_menus, void (*)(probe_menus*)> installed(&menus, [](probe_menus*) {
        umainmenu::install(nullptr);
    });
    auto& show = probe_block<vs::action_show_menu>(menu_probe_id, menu_probe_show);
    const int before = support::logged(menu_probe_closed);
    for (int round = 1; round <= 2; ++round) {
        show.activate();
        ASSERT_TRUE(support::frames_until([&] { return menus.active == &menus.page; }, 200)) << "round " << round;
        EXPECT_EQ(menus.page.hide_listener(), &show) << "the block listens to its page";
        support::frames(2);
        EXPECT_EQ(support::logged(menu_probe_closed), before + round - 1) << "no finish while the page is open";
        menus.hide_active_menu();
        EXPECT_TRUE(support::frames_until([&] { return support::logged(menu_probe_closed) == before + round; }, 200))
            << "the close of round " << round << " finishes the block";
    }
    support::frames(2);
    EXPECT_EQ(support::logged(menu_probe_closed), before + 2) << "once a close";
}

// ---- the weapon selection -------------------------------------------------------------------

// Near the end of this program: the level's player keeps the two firearms
// it takes (the cases after it use them) beside the rifle it holds from
// the start.
TEST_F(hud_engine, the_weapon_selection_shows_every_carried_firearm_and_its_close_switches_to_the_picked_one)
{
    cplayer& player = *g_level->player()->dcast_cplayer();
    inventory* items = carry_the_demo_firearms(player);
    ASSERT_NE(items, nullptr);
    support::frames(5);
    ASSERT_NE(items->get_item(eslot::secondary, 0), nullptr) << "the first firearm in slot 1";
    ASSERT_NE(items->get_item(eslot::primary_1, 0), nullptr) << "the second in slot 2";
    if (!items->active_item(1, 0, 0))
        items->action_slot(eslot::secondary, 0, 0);
    support::frames(2);
    const inventory_item* held = items->active_item(1, 0, 0);
    ASSERT_NE(held, nullptr);

    hud->activate_popup_weapons();
    hud->show_popup_weapons();
    ASSERT_TRUE(support::frames_until([&] { return hud->weapon().show_fraction() >= 1.0f; }, 400));
    cui_weapon::wpn_ribbon& ribbon = hud->weapon().weapons();
    u32 carried = 0, other = ribbon.count;
    for (u32 i = 0; i < ribbon.count; ++i) {
        const cui_weapon::wpn_slot& slot = ribbon.slots[i];
        if (!slot.object.get())
            continue;
        ++carried;
        EXPECT_NE(slot.object.get()->get_ui_entity_model(), nullptr) << "its model is drawn in the slot";
        if (slot.slot_id != held->item_slot())
            other = i;
    }
    EXPECT_EQ(carried, 3u) << "the player's own rifle and the two taken";
    ASSERT_LT(other, ribbon.count);
    const cui_weapon::wpn_slot* picked = ribbon.get_active_wpn_slot();
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->slot_id, held->item_slot()) << "the weapon in the hands is picked";
    EXPECT_GT(picked->scale, ribbon.slots[other].scale) << "the picked slot larger";
    {
        // The models' silhouettes fill the slots' centres in the slots'
        // grey, the picked one brighter, read back after the game-UI pass.
        const presented_frames_scope presented;
        ASSERT_TRUE(support::capture_presented());
        const auto centre = [](const cui_weapon::wpn_slot& slot) {
            return s_pixels.at(slot.position.x, slot.position.y);
        };
        const u8* lit = centre(*picked);
        const u8* dim = centre(ribbon.slots[other]);
        for (const u8* pixel : {lit, dim}) {
            EXPECT_GT(int(pixel[0]), 100) << "a silhouette at the slot's centre";
            EXPECT_LT(std::abs(int(pixel[0]) - int(pixel[2])), 12) << "in the slot's grey";
        }
        EXPECT_GT(int(lit[0]), int(dim[0]) + 20) << "the picked weapon brighter";
    }

    ribbon.select_slot(other);
    const u32 wanted = ribbon.slots[other].slot_id;
    hud->deactivate_popup_weapons();
    // The switch puts the firearm in the hands away first: its frames, not
    // a fixed few, decide when the picked one is active.
    (void)support::frames_until([&] {
        const inventory_item* active = items->active_item(1, 0, 0);
        return active && active->item_slot() == wanted;
    }, 120);
    const inventory_item* now = items->active_item(1, 0, 0);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->item_slot(), wanted) << "closing switched to the picked weapon";
    EXPECT_FALSE(hud->weapon().active());
}


// ---- around the weapon widget: pop-ups, counters, the quick-throw cross, notices ----------

// The pixels of a design rectangle that differ by more than 30 in red,
// green or blue between two captures.
u32 changed_in(const std::vector<u8>& before, float x, float y, float w, float h)
{
    const float sx = float(s_pixels.width) / 1024, sy = float(s_pixels.height) / 768;
    u32 changed = 0;
    for (float dy = 0; dy < h; dy += 2)
        for (float dx = 0; dx < w; dx += 2) {
            const size_t at = size_t(s_pixels.at((x + dx) * sx, (y + dy) * sy) - s_pixels.rgba.data());
            for (u32 c = 0; c < 3; ++c)
                if (std::abs(int(before[at + c]) - int(s_pixels.rgba[at + c])) > 30) {
                    ++changed;
                    break;
                }
        }
    return changed;
}

TEST_F(hud_engine, a_weapon_change_shows_the_weapon_pop_up_and_pick_ups_within_100_ms_one_counter)
{
    cplayer& player = *g_level->player()->dcast_cplayer();
    inventory* items = player.player_inventory();
    ASSERT_NE(items, nullptr);
    const inventory_item* held = items->active_item(1, 0, 0);
    ASSERT_NE(held, nullptr) << "the firearms of the case before";
    cui_weapon& widget = hud->weapon();
    const presented_frames_scope presented;
    // The pop-up of the case before's switch fades out at once.
    widget.hide_active_item(1);
    ASSERT_TRUE(support::frames_until([&] { return *widget.active_item_time(1) == cui_weapon::never; }, 400));
    ASSERT_TRUE(support::capture_presented());
    const std::vector<u8> before = s_pixels.rgba;

    // The other firearm into the hands: the player's weapon change.
    items->action_slot(held->item_slot() == eslot::secondary ? eslot::primary_1 : eslot::secondary, 0, 0);
    ASSERT_TRUE(support::frames_until([&] {
        u32 start = *widget.active_item_time(1);
        return start != cui_weapon::never && widget.active_alpha(start, widget.active_life_time) >= 1;
    }, 400));
    ASSERT_TRUE(support::capture_presented());
    const float size_x = vfx::demo_active_wpn_slot_size[0], size_y = vfx::demo_active_wpn_slot_size[1];
    const float left = 1024 - vfx::demo_active_right_border - size_x, top = vfx::demo_active_wpn_v_pos;
    EXPECT_GT(changed_in(before, left, top, size_x, size_y), 40u) << "the pop-up's frame and weapon at its place";
    ASSERT_TRUE(support::frames_until([&] { return *widget.active_item_time(1) == cui_weapon::never; }, 4000))
        << "it fades out after its life";

    // Two pick-ups of one kind within 100 ms: one counter with their sum.
    uobject* box = g_entities->e_find(str_shared("demo_ammo")).get();
    const inventory_item* ammo = box ? box->dcast_inventory_item() : items->get_item(eslot::grenade, 0);
    ASSERT_NE(ammo, nullptr);
    const gtl::weak_ptr<uobject> taker(g_level->player());
    hud->on_ammo_taken(taker, ammo, 10, true);
    hud->on_ammo_taken(taker, ammo, 15, true);
    const u32 shown_from = engine.timing().engine_time() + cui_shells::merge_ms;
    cui_shells::item_slot slots[cui_shells::max_slots];
    ASSERT_EQ(hud->shells().slots(slots), 1u);
    EXPECT_EQ(slots[0].count, 25u);
    ASSERT_TRUE(support::frames_until([&] { return s32(engine.timing().engine_time() - shown_from) > 0; }, 400));
    ASSERT_TRUE(support::capture_presented());
    ASSERT_EQ(hud->shells().slots(slots), 1u) << "still one after 100 ms";
    const float slot_w = vfx::demo_shell_slot_size[0], slot_h = vfx::demo_shell_slot_size[1];
    const float slot_top = top - widget.active_border - slot_h;
    EXPECT_GT(changed_in(before, 1024 - vfx::demo_active_right_border - slot_w, slot_top, slot_w, slot_h), 20u)
        << "the counter above the weapon pop-up";
    hud->shells().hide_all();
}

TEST_F(hud_engine, a_mouse_gesture_in_the_opened_widget_picks_the_right_quick_throw_slot)
{
    cplayer& player = *g_level->player()->dcast_cplayer();
    inventory* items = player.player_inventory();
    ASSERT_NE(items, nullptr);
    ASSERT_NE(items->get_item(vfx::demo_quick_throw_right_slot, 0), nullptr) << "the demo player's remote charges";
    cui_weapon& widget = hud->weapon();
    // The level's start picks the cross's slots; the cases before read the
    // configuration again, which drops them.
    hud->on_map();
    EXPECT_EQ(widget.fastdrop().real_count, 2u) << "the sticky charges' slot belongs to another level";
    hud->activate_popup_weapons();
    hud->show_popup_weapons();
    ASSERT_TRUE(support::frames_until([&] { return widget.show_fraction() >= 1.0f; }, 400));
    // A frame without movement has passed since the activation.
    (void)player.rcv_mouse_move(widget.mouse_sens.x + 1, 0, 0, 0);
    support::frames(2);
    EXPECT_EQ(items->fast_slot(), vfx::demo_quick_throw_right_slot) << "the inventory's quick-throw slot follows";
    const s32 current = widget.fastdrop().current();
    ASSERT_GE(current, 0);
    EXPECT_EQ(widget.fastdrop().real[current].direction, 3) << "the right direction";
    hud->deactivate_popup_weapons();
    support::frames(2);
}

TEST_F(hud_engine, a_medkit_pick_up_brings_the_medkit_row_up_as_a_notice)
{
    cui_weapon& widget = hud->weapon();
    ASSERT_TRUE(support::frames_until([&] { return hud->hud_items_drawable(); }, 400));
    const presented_frames_scope presented;
    ASSERT_TRUE(support::capture_presented());
    const std::vector<u8> before = s_pixels.rgba;
    hud->on_medkit_taken(gtl::weak_ptr<uobject>(g_level->player()), 1);
    EXPECT_NE(widget.info().notice_start(0), 0u) << "the medkit notice runs";
    EXPECT_EQ(widget.info().notice_start(1), 0u);
    // Closed, the row shows at full opacity from its start.
    ASSERT_TRUE(support::capture_presented());
    const vfx::hud_info_table table = vfx::demo_weapon_widget().info_table;
    EXPECT_GT(changed_in(before, 0, table.frame_pos.y - table.frame_size.y / 2, 1024, table.frame_size.y), 10u)
        << "its row under the ribbon's centre";
    widget.hide_action(cui_weapon::show_medkit);
}

} // namespace
