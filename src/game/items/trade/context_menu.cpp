/*
 * Loads a list of keyed entries, draws the visible ones as a column and turns keys and mouse into
 * a selection and into clicks for a handler. load clears the handler and the selection, so
 * activate has to follow it. Drawing also feeds input: draw stores the width scale and each drawn
 * entry's position, and hit tests the pointer against them. Hiding an entry doesn't move the
 * selection; on_after_handle does that.
 */
#include "game/items/trade/context_menu.h"

#include <algorithm>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/hud/hud_items.h"
#include "game/items/trade/trade_base.h"
#include "game/items/trade/trade_local.h"
#include "uRender/front/server.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"

namespace {

using hud_items::load_item;
using hud_items::save_item;
using namespace trade_local;

// The record's keys of the four colours, in its order.
constexpr const char* color_keys[4] = {"back_act_color", "back_inact_color", "text_act_color", "text_inact_color"};

} // namespace

// ---- the record --------------------------------------------------------------------------------

void context_menu::load(u_archive& archive)
{
    font_name = archive.r_str(0, "font_name");
    bool logged = false;
    u32* colors[4] = {&back_act_color, &back_inact_color, &text_act_color, &text_inact_color};
    for (u32 i = 0; i < 4; ++i)
        *colors[i] = read_trade_color(archive, color_keys[i], "context_menu", logged);
    font_size = archive.r_fp32(0, "font_size");
    item_size = archive.r_vec2f(0, "item_size");
    menu_direction = archive.r_bool(0, "menu_direction") ? 1 : 0;
    load_item(archive, "background", background);
    load_item(archive, "act_background", act_background);
    big_glow_scale = archive.r_vec2f(0, "big_glow_scale");
    small_glow_scale = archive.r_vec2f(0, "small_glow_scale");
    load_item(archive, "glow", glow);
    load_item(archive, "item_picture_new", item_picture_new);
    load_items(archive);
    font = g_render && font_name.size() ? g_render->create_font(font_name) : nullptr;
    handler = nullptr;
    selected = none;
}

// An entry goes to the slot its "index" names, not to its place in the list. Three records with
// indexes 2, 0 and 7 fill slots 2 and 0, drop the third and leave slot 1 blank; when two share an
// index, the later one wins.
void context_menu::load_items(u_archive& archive)
{
    items.clear();
    auto records = archive.r_array(0, "items", "rec_%04d");
    if (!records)
        return;
    const u32 count = records->count();
    const u32 kept = count < max_items ? count : max_items;
    if (count > max_items)
        rlog("! context menu: %u entries in \"items\": the first %u are kept", count, max_items);
    // The count is checked before the resize, so a count that fails the check allocates nothing.
    // Either failure leaves the menu empty.
    if (!records->count_fits(1) || !grown(items.resize(kept), "context menu entries")) {
        items.clear();
        return;
    }
    for (u32 i = 0; i < kept; ++i) {
        // Blank entries are numbered too, so a slot that no record fills is still saved under its
        // own index.
        items[i] = menu_item();
        items[i].index = u8(i);
    }
    u32 position = 0;
    for (auto* record = records->next(); *record; record = records->next(), ++position) {
        const u8 index = (*record)->r_u8(0, "index");
        const str_shared text = (*record)->r_str(0, "text");
        const str_shared key = (*record)->r_str(0, "key");
        if (position >= kept || index >= kept)
            continue;
        menu_item& entry = items[index];
        entry.index = index;
        // The record's text is a localisation key; draw_entry asks for the wording each time it
        // draws.
        entry.text = {.key = text, .flags = 0, .kind = locale::key_kind};
        entry.key = key;
        entry.picture = picture_none;
    }
}

// Visibility, pictures and the selection are run-time state and aren't written, and entries that
// load dropped are gone from the saved list.
void context_menu::save(u_archive& archive) const
{
    archive.w_str(0, "font_name", "stringz", font_name);
    const u32 colors[4] = {back_act_color, back_inact_color, text_act_color, text_inact_color};
    for (u32 i = 0; i < 4; ++i)
        write_trade_color(archive, color_keys[i], colors[i]);
    archive.w_fp32(0, "font_size", "fp32", font_size);
    archive.w_vec2f(0, "item_size", "vec2f", item_size);
    archive.w_bool(0, "menu_direction", "bool", menu_direction != 0);
    save_item(archive, "background", background);
    save_item(archive, "act_background", act_background);
    archive.w_vec2f(0, "big_glow_scale", "vec2f", big_glow_scale);
    archive.w_vec2f(0, "small_glow_scale", "vec2f", small_glow_scale);
    save_item(archive, "glow", glow);
    save_item(archive, "item_picture_new", item_picture_new);
    auto records = archive.w_array(0, "items", "rec_%04d", items.size());
    for (const menu_item& entry : items) {
        u_archive& out = **records->next();
        out.w_u8(0, "index", "u8", entry.index);
        out.w_str(0, "text", "stringz", entry.text.key);
        out.w_str(0, "key", "stringz", entry.key);
    }
}

// ---- the entries -------------------------------------------------------------------------------

void context_menu::activate(context_menu_handler* owner)
{
    handler = owner;
    on_after_handle();
}

// Keeps a selection that is still visible, else takes the first visible entry; none remains when
// all are hidden or the list is empty. It needs calling after a change of visibility.
void context_menu::on_after_handle()
{
    if (selected < items.size() && items[selected].visible)
        return;
    selected = none;
    for (u32 i = 0; i < items.size(); ++i)
        if (items[i].visible) {
            selected = u8(i);
            return;
        }
}

void context_menu::set_visible_item(const str_shared& key, bool visible)
{
    for (menu_item& entry : items)
        if (entry.key == key) {
            entry.visible = visible ? 1 : 0;
            return;
        }
}

void context_menu::set_picture_id_item(const str_shared& key, item_picture_id picture)
{
    for (menu_item& entry : items)
        if (entry.key == key) {
            entry.picture = picture;
            return;
        }
}

void context_menu::force_action(const str_shared& key)
{
    if (!handler)
        return;
    // Unlike the two setters above, this doesn't stop at the first match: every visible entry with
    // the key is clicked, whichever one is selected.
    for (u32 i = 0; i < items.size(); ++i)
        if (items[i].visible && items[i].key == key)
            handler->on_click(u8(i), items[i].key);
}

// Walks past hidden entries: forward from 0 with entry 1 hidden lands on 2. The walk doesn't wrap
// around, and the handler is told only when it finds an entry.
void context_menu::change_item(bool backwards)
{
    if (items.empty())
        return;
    if (selected == none)
        selected = 0;
    const int step = backwards ? -1 : 1;
    for (int i = int(selected) + step; i > 0 && i < int(items.size()); i += step)
        if (items[u32(i)].visible) {
            selected = u8(i);
            if (handler)
                handler->on_change_item();
            return;
        }
}

// The box comes from the last draw, so the result means something only once the entry has been
// drawn. Points exactly on an edge are outside.
bool context_menu::hit(const menu_item& entry, float x, float y) const
{
    const float sy = handler ? handler->screen_scales().y : 1.0f;
    const float right = entry.x + draw_scale * item_size.x * sy, bottom = entry.y + item_size.y * sy;
    return x > entry.x && x < right && y > entry.y && y < bottom;
}

// ---- input -------------------------------------------------------------------------------------

bool context_menu::click_selected()
{
    if (!handler || selected >= items.size())
        return false;
    handler->on_click(selected, items[selected].key);
    return true;
}

bool context_menu::key_by_action(int action)
{
    switch (action) {
    case action_forward:
        change_item(false);
        return true;
    case action_back:
        change_item(true);
        return true;
    case action_use:
    case action_menu_ok:
        return click_selected();
    default:
        return false;
    }
}

// The fixed keys are looked at first and the bound action only after them, so the arrow keys move
// the selection whatever the bindings are.
bool context_menu::r_on_key_press(int action, int key, int)
{
    if (selected == none) {
        // The first key only wakes the selection up; it is not taken.
        if (!items.empty())
            change_item(false);
        return false;
    }
    switch (key) {
    case key_return:
    case key_pad_a:
        return handler ? click_selected() : key_by_action(action);
    case key_up:
    case key_pad_up:
        change_item(false);
        return true;
    case key_down:
    case key_pad_down:
        change_item(true);
        return true;
    case key_mouse0: {
        if (handler && selected < items.size() && g_game && g_game->hud) {
            // The cursor is scaled to match the pixel positions that draw_entry stored, which hit
            // compares it with.
            const _vec2<float> cursor = g_game->hud->get_cursor_pos_i(), k = handler->screen_scales();
            if (hit(items[selected], cursor.x * k.x, cursor.y * k.y))
                return click_selected();
        }
        return key_by_action(action);
    }
    default:
        return key_by_action(action);
    }
}

bool context_menu::r_on_mouse_move(float x, float y, int, int)
{
    if (!handler)
        return false;
    // The first match wins where entries overlap: with a height of 30, boxes at 100 and 128 both
    // hold a y of 129, and the upper one is taken. on_change_item isn't called here, unlike in
    // change_item.
    for (u32 i = 0; i < items.size(); ++i)
        if (items[i].visible && hit(items[i], x, y)) {
            selected = u8(i);
            return true;
        }
    return false;
}

// ---- drawing -----------------------------------------------------------------------------------

void context_menu::draw(const _vec2<float>& pos, float alpha, float scale)
{
    if (alpha < 0.001f)
        return;
    float x = pos.x, y = pos.y;
    const float ih = ui_item::client_to_screen_y(item_size.y);
    // When the menu grows upwards, pos is the bottom edge of the first entry: at 500 with a height
    // of 30, the entries start at 470, 438 and 406.
    if (!menu_direction)
        y -= ih;
    draw_scale = scale;
    const float iw = ui_item::client_to_screen_x(scale * item_size.x);
    if (font) {
        font->set_sizep(font_size, false);
        font->set_h_alignment(urender::h_left);
        font->set_v_alignment(urender::v_top);
    }
    for (u32 i = 0; i < items.size(); ++i) {
        menu_item& entry = items[i];
        if (!entry.visible)
            continue;
        draw_entry(entry, i == selected, x, y, iw, ih, alpha);
        // Downwards the entries overlap by two pixels, upwards two apart.
        y += menu_direction ? ih - 2 : -(ih + 2);
    }
    // The labels that draw_entry put out are rendered here in one pass, after the last entry's
    // images.
    if (font)
        font->render(urender::font::rm_normal, 0);
}

void context_menu::draw_entry(menu_item& entry, bool chosen, float x, float y, float iw, float ih, float alpha)
{
    // Items are drawn from copies, so placing and colouring them leaves the loaded look unchanged.
    // The big glow comes before the entry's background, the small one after it.
    ui_item halo = glow;
    if (chosen) {
        place_pixels(halo, x + iw / 2, y + ih / 2, iw, ih, true);
        halo.icon_scale = big_glow_scale;
        halo.draw(1.0f);
    }
    ui_item back = chosen ? act_background : background;
    place_pixels(back, x, y, iw, ih, false);
    back.color = chosen ? back_act_color : back_inact_color;
    back.draw(alpha);

    const u32 text_color = chosen ? text_act_color : text_inact_color;
    // The colour's own alpha byte is replaced, not multiplied: 0x80FFCC00 at an alpha of 1 becomes
    // 0xFFFFCC00.
    const u32 c = (text_color & 0x00FFFFFFu) | u32(byte_of(255.0f * alpha)) << 24;
    if (entry.picture == picture_new) {
        ui_item mark = item_picture_new;
        const float side = ih - 10;
        // This leaves 5 pixels free above, below and to the right: in a 200 x 30 entry the side is
        // 20, the centre lies at x + 185 and the right edge at x + 195.
        place_pixels(mark, x + iw - side / 2 - 5, y + ih / 2, side, side, true);
        mark.color = c;
        // The colour c already carries the alpha, so it isn't applied a second time.
        mark.draw(1.0f);
    }
    entry.x = x;
    entry.y = y;
    if (font) {
        font->set_color(c);
        // The label is passed through "%s" so that a percent sign in a translation isn't read as a
        // format.
        font->out(x + 3, y + 3, "%s", entry.text.value().c_str());
    }
    if (chosen) {
        halo.icon_scale = small_glow_scale;
        halo.draw(1.0f);
    }
}
