// trade_wpn_slot: one square of a trade bar: what it shows, its growing
// and shrinking, its refusal blink, drawing and input.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/archive/u_archive.h"
#include "core/math/coloranim.h"
#include "game/cgame/cgame.h"
#include "game/items/trade/trade_base.h"
#include "game/items/trade/trade_local.h"
#include "game/items/trade/trade_wpn_bar.h"
#include "menu/ui_entity_model.h"
#include "objects/base/uobject.h"
#include "objects/vs/itrigger_trade.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/game/inventory_item.h"

namespace {

using namespace trade_local;

// This clock stamps state_time in activate and deactivate and is read again in update. The blink
// runs on real_ms instead, so stamps of the two kinds must not be mixed.
u32 game_now()
{
    return engine.timing().engine_time();
}

// The trigger of the owner's screen offers objects.
bool offers_objects(const trade_base* screen)
{
    vs::itrigger_trade* trigger = screen ? screen->trigger() : nullptr;
    return trigger && trigger->get_objects_count() != 0;
}

// Takes one byte of the colour to the range 0 to 1, scales it and rounds by the added half: a
// channel of 200 with factor 0.5 reaches byte_of as 100.5.
u8 scaled_channel(u32 color, u32 shift, float factor)
{
    const float v = float((color >> shift) & 0xFF) / 255.0f * factor * 255.0f + 0.5f;
    return byte_of(v);
}

} // namespace

// ---- contents ----------------------------------------------------------------------------------

void trade_wpn_slot::set_entity(const gtl::weak_ptr<uobject>& e, bool no_model)
{
    entity = e;
    uobject* object = e.get();
    // A live object that is no inventory item ends in the same empty slot as a dead one, though
    // entity still refers to it.
    inventory_item* shown = object ? object->dcast_inventory_item() : nullptr;
    if (shown) {
        if (const ui_item* item_icon = shown->get_icon())
            icon = *item_icon;
        const cgame* game = g_game ? g_game->dcast_cgame() : nullptr;
        caption = key_text(game ? game->get_weapon_desc(shown->ui_type()) : str_shared());
        empty = 0;
        cost_text = locale::number(0);
        // With no_model the model fields and the draw_model bit keep what they had. draw_icon
        // falls back to the flat icon when that bit is clear or model_entity is gone.
        if (!no_model) {
            model_entity = e;
            model_scale = shown->get_ui_base_scale();
            model_offset = shown->get_ui_base_offset();
            draw_flags |= draw_model;
        }
        return;
    }
    // Gone (or no item): the empty icon; a dead model entity draws it too.
    icon = owner ? owner->empty_icon : ui_item();
    caption = {};
    // A zero cost also keeps draw from showing a price, and the empty mark below stops it before
    // the count and the corner marks.
    cost = 0;
    enabled = 1;
    empty = 1;
    cost_text = locale::number(0);
}

// Fills the slot without an entity. The model fields are untouched, so with draw_model set and a
// live model entity draw_icon still prefers the model to this icon.
void trade_wpn_slot::manual(const ui_item& shown_icon, const locale& shown_caption, u32 price)
{
    icon = shown_icon;
    caption = shown_caption;
    cost = price;
    empty = 0;
    enabled = 1;
    cost_text = locale::number(s32(price));
}

// Puts the slot at rest in its small state. A running transition is cut off without a call to the
// menu, and a waiting seen mark stays waiting.
void trade_wpn_slot::draw_params(float min, float max, u32)
{
    min_scale = scale = min;
    max_scale = max;
    state = state_small;
    progress = 0;
}

void trade_wpn_slot::load(u_archive& archive)
{
    magazine_pos = archive.r_vec2f(0, "magazine_pos");
    lmagazine_pos = archive.r_vec2f(0, "lmagazine_pos");
    loaded_ammo_pos = archive.r_vec2f(0, "loaded_ammo_pos");
    total_ammo_pos = archive.r_vec2f(0, "total_ammo_pos");
    // The whole byte is replaced, including the draw_model bit that set_entity sets, so an
    // entity's model needs set_entity after loading.
    draw_flags = archive.r_u8(0, "draw_flags");
    bool logged = false;
    ammo_font_color = read_trade_color(archive, "ammo_font_color", "base_slot_data", logged);
}

void trade_wpn_slot::save(u_archive& archive) const
{
    archive.w_vec2f(0, "magazine_pos", "vec2f", magazine_pos);
    archive.w_vec2f(0, "lmagazine_pos", "vec2f", lmagazine_pos);
    archive.w_vec2f(0, "loaded_ammo_pos", "vec2f", loaded_ammo_pos);
    archive.w_vec2f(0, "total_ammo_pos", "vec2f", total_ammo_pos);
    archive.w_u8(0, "draw_flags", "u8", draw_flags);
    write_trade_color(archive, "ammo_font_color", ammo_font_color);
}

// ---- animation ---------------------------------------------------------------------------------

float trade_wpn_slot::progress_of(float at, float min, float max)
{
    // Equal limits would divide by zero: such a slot is grown at once.
    if (!(max != min))
        return 1.0f;
    // Limits 1 and 1.5 with a scale of 1.25 give 0.5. The result is not clamped; update overwrites
    // it with 0 or 1 once the scale passes a limit.
    return (at - min) / (max - min);
}

// Unlike progress_of, limits closer than 0.1 already count as equal: between 1 and 1.05 the weight
// is 1 even while the slot is small.
float trade_wpn_slot::colour_weight(float at, float min, float max)
{
    return std::abs(max - min) < 0.1f ? 1.0f : (at - min) / (max - min);
}

void trade_wpn_slot::activate()
{
    // Repeated calls must not restart the clock, or the step in update would never build up. A
    // shrinking slot turns round from its present scale.
    if (state != state_grown && state != state_growing) {
        state = state_growing;
        state_time = game_now();
    }
    // Refreshed on every call, even when the state stays the same, because the trigger's offer can
    // change. Only an empty slot with nothing to exchange hides the selection.
    trade_base* screen = owner ? owner->screen : nullptr;
    if (screen)
        screen->select_hidden = empty && !(screen->exchange_allowed() && offers_objects(screen)) ? 1 : 0;
}

// Mirror of activate: a slot caught while growing shrinks from where it is. The screen's
// select_hidden is left alone.
void trade_wpn_slot::deactivate()
{
    if (state != state_small && state != state_shrinking) {
        state = state_shrinking;
        state_time = game_now();
    }
}

// Advances the transition by one frame. With frames 10 ms apart the scale moves by 10, 20, then 30
// times scale_speed, so calling it twice in a frame adds an extra step.
void trade_wpn_slot::update()
{
    // The step grows with the time since the transition began: the
    // animation accelerates (and its length follows the frame rate).
    const float e = float(game_now() - state_time);
    // Equal limits end either transition on its first update, and the flag also keeps the
    // shrinking branch from dividing by zero.
    const bool equal = !(max_scale != min_scale);
    switch (state) {
    case state_growing:
        scale += scale_speed * e;
        progress = progress_of(scale, min_scale, max_scale);
        if (scale > max_scale || equal) {
            state = state_grown;
            scale = max_scale;
            progress = 1;
            // The menu opens only after state, scale and progress have their final values, and
            // once per growth, since the state has already left state_growing.
            if (menu)
                menu->activate(owner);
            apply_pending_seen_mark();
        }
        break;
    case state_shrinking:
        scale -= scale_speed * e;
        // The same measure as progress_of, counted from the top: limits 1 and 1.5 at scale 1.25
        // give 1 - 0.25 / 0.5 = 0.5.
        progress = equal ? 0.0f : 1.0f - (max_scale - scale) / (max_scale - min_scale);
        if (scale < min_scale || equal) {
            state = state_small;
            scale = min_scale;
            progress = 0;
            // The menu is told only when the slot is small again; draw and point_on_slot have
            // ignored it since the state left state_grown.
            if (menu)
                menu->deactivate();
            apply_pending_seen_mark();
        }
        break;
    case state_grown:
        scale = max_scale;
        progress = 1;
        break;
    default:
        scale = min_scale;
        progress = 0;
        break;
    }
}

// Moves the waiting mark into the one that is drawn. Resetting it to no_seen_mark makes a second
// call do nothing, so several callers may finish the same animation.
void trade_wpn_slot::apply_pending_seen_mark()
{
    if (pending_seen_mark == no_seen_mark)
        return;
    seen_mark = pending_seen_mark;
    pending_seen_mark = no_seen_mark;
}

void trade_wpn_slot::on_animation_finished()
{
    apply_pending_seen_mark();
}

void trade_wpn_slot::start_blinking()
{
    // -1 means not blinking. A repeated refusal keeps the first start time, so the blink runs on
    // instead of starting over.
    if (blink_start == -1)
        blink_start = s32(engine.timing().real_ms());
}

u32 trade_wpn_slot::blink_shade(float a) const
{
    // Without an animation the configured colour stands.
    if (!blink_anim || blink_anim->keys.empty())
        return blink_color;
    // The position runs over the key intervals: with 5 keys, a = 0.5 asks for position 2. The
    // empty check above also keeps size() - 1 from wrapping.
    const coloranim& anim = *blink_anim;
    const _vec4<float> f = coloranim_calculate(float(anim.keys.size() - 1) * a, anim.length, anim.keys.begin(),
                                               anim.keys.end(), anim.smooth_type);
    // The animation scales the configured colour channel by channel: w goes to the top byte, x, y
    // and z to the bytes below it. A factor of 1 leaves a channel as configured.
    return u32(scaled_channel(blink_color, 24, f.w)) << 24 | u32(scaled_channel(blink_color, 16, f.x)) << 16 |
           u32(scaled_channel(blink_color, 8, f.y)) << 8 | scaled_channel(blink_color, 0, f.z);
}

// ---- drawing -----------------------------------------------------------------------------------

locale trade_wpn_slot::count_text(s32 shown, u8 flags)
{
    if (!(flags & draw_count_as_time))
        return locale::number(shown);
    // Minutes are not folded into hours: 125 gives 02:05 and 3700 gives 61:40.
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", shown / 60, shown % 60);
    return locale::literal(str_shared(text));
}

void trade_wpn_slot::screen_rect(float& left, float& top, float& w, float& h) const
{
    // pos is the centre of the slot, so it grows evenly to all sides: a centre at 400 with a width
    // of 100 and scale 1.5 gives left 325 and w 150.
    w = size.x * scale;
    h = size.y * scale;
    left = ui_item::client_to_screen_x(pos.x) - w / 2;
    top = ui_item::client_to_screen_y(pos.y) - h / 2;
}

void trade_wpn_slot::draw()
{
    if (!owner)
        return;
    float left, top, w, h;
    screen_rect(left, top, w, h);
    const float t = colour_weight(scale, min_scale, max_scale);
    u32 wpn, att;
    float alpha;
    owner->calculate_wpn_colors(t, wpn, att, alpha);
    const bool blinking = blink_start != -1;
    // The blink replaces both the weapon and the attachment colour, while the frame drawn below
    // keeps the owner's alpha.
    if (blinking) {
        const float a = trade_base::blink_progress(blink_start, blink_time, engine.timing().real_ms());
        wpn = att = blink_shade(a);
    }
    owner->draw_wpn_slot({left, top}, {w, h}, alpha, pos, owner->base_slot_size);
    if (menu && state == state_grown)
        menu->draw({left, top}, progress, scale);
    if (cost && show_cost)
        owner->draw_cost_slot({left, top}, size, cost_text, scale);
    draw_icon(left, top, w, h, wpn, att);
    // An empty slot ends with its frame and icon; its count and marks may still hold old values.
    if (empty)
        return;
    draw_count_text(w, wpn, blinking);
    draw_marks(left, top, w, h, t, wpn, blinking);
}

void trade_wpn_slot::draw_icon(float left, float top, float w, float h, u32 wpn, u32 att)
{
    uobject* shown = model_entity.get();
    urender::model* model = (draw_flags & draw_model) && shown ? shown->get_ui_entity_model() : nullptr;
    trade_base* screen = owner->screen;
    // The model needs the screen for its shader; without one the flat icon is drawn. The rectangle
    // is a fraction of the screen, 0.9 of the slot's width and 0.63 of its height.
    if (model && screen) {
        const _vec2<float> at = ui_item::client_to_normal(pos.x, pos.y);
        const _vec4<float> rect{at.x, at.y, w * 0.9f / ui_item::screen_width(),
                                h * 0.9f / ui_item::screen_height() * 0.7f};
        ui_entity_model::render(*model, rect, model_scale, wpn, att, true, screen->ui_model_shader(), -1.0f);
        return;
    }
    // The icon's width and height are divisors below.
    if (!(icon.rect.width > 0) || !(icon.rect.height > 0))
        return;
    ui_item shown_icon = icon;
    shown_icon.color = wpn;
    const float k = ui_item::aspect_factor();
    // The tighter side decides, with 30 percent left free: a 100 by 100 icon in a 200 by 100 slot
    // gets 0.7. The aspect factor then corrects the width alone.
    const float s = std::min(w / icon.rect.width, h / icon.rect.height) * 0.7f;
    shown_icon.icon_scale = {k * s, s};
    const float iw = icon.rect.width * k * s, ih = icon.rect.height * s;
    const _vec2<float> offset = owner->slot_icon_offset;
    float x = left + (w - iw) / 2 + offset.x, y = top + (h - ih) / 2 + offset.y;
    u16 anchors = 0;
    if (owner->special_alignment) {
        const float o = offset.x;
        // The sign of the offset picks the edge: 10 places the icon 10 from the left edge, -10
        // places it 10 from the right edge, and near zero it is centred. The vertical offset is
        // not used here.
        x = o > 0.001f ? left + o : o < -0.001f ? left + w - iw + o : left + (w - iw) / 2;
        y = top + (h - ih) / 2;
        // x is already worked out, so the icon's own horizontal anchors are dropped and only the
        // others are passed on.
        anchors = u16(icon.flags & anchor_mask & ~h_anchor_mask);
    }
    shown_icon.rect.x = x;
    shown_icon.rect.y = y;
    set_flags(shown_icon, placement_mask, u16(fit_pixels | anchors));
    shown_icon.draw(1.0f);
}

void trade_wpn_slot::draw_count_text(float, u32 wpn, bool blinking)
{
    trade_base* screen = owner->screen;
    // A count of -1 means there is none to show; 0 is drawn.
    if (!screen || count == -1 || !(draw_flags & draw_count))
        return;
    const _vec2<float> at{pos.x + total_ammo_pos.x * scale, pos.y + total_ammo_pos.y * scale};
    screen->draw_text(at, 24 * scale, blinking ? wpn : ammo_font_color, urender::h_right, urender::v_center,
                      count_text(count, draw_flags));
}

void trade_wpn_slot::draw_marks(float left, float top, float w, float h, float t, u32 wpn, bool blinking)
{
    trade_base* screen = owner->screen;
    if (!screen)
        return;
    if (mark)
        screen->draw_corner(mark, t, {left, top}, {w, h}, scale, wpn, blinking);
    // pos is the centre, so adding half the width starts this mark at the slot's right edge.
    if (seen_mark)
        screen->draw_corner(seen_mark, t, {ui_item::client_to_screen_x(pos.x) + w / 2, top}, {w, h}, scale, wpn,
                            blinking);
}

void trade_wpn_slot::draw_empty_frame(float alpha)
{
    if (!owner)
        return;
    float left, top, w, h;
    screen_rect(left, top, w, h);
    owner->draw_wpn_slot({left, top}, {w, h}, alpha, pos, owner->base_slot_size);
}

// ---- input -------------------------------------------------------------------------------------

bool trade_wpn_slot::point_on_slot(float x, float y)
{
    // The grown menu is asked first, so its area counts as part of the slot, and asking also
    // passes it the mouse move.
    if (state == state_grown && menu && menu->r_on_mouse_move(x, y, 0, 0))
        return true;
    const _vec2<float> k = owner && owner->screen ? owner->screen->scale() : _vec2<float>{1, 1};
    const float cx = pos.x * k.x, cy = pos.y * k.y, hw = size.x * scale / 2, hh = size.y * scale / 2;
    // The borders are excluded, so two slots that touch never both claim the point between them.
    return x > cx - hw && x < cx + hw && y > cy - hh && y < cy + hh;
}

bool trade_wpn_slot::mouse_on_slot()
{
    if (!owner || !g_game || !g_game->hud)
        return false;
    const _vec2<float> cursor = g_game->hud->get_cursor_pos_i(), k = owner->screen_scales();
    // point_on_slot compares with positions already multiplied by the screen scale, so the cursor
    // is scaled first. r_on_mouse_move passes its point on unchanged and expects it in those
    // units.
    return point_on_slot(cursor.x * k.x, cursor.y * k.y);
}

bool trade_wpn_slot::r_on_mouse_move(float x, float y, int, int)
{
    return point_on_slot(x, y);
}

bool trade_wpn_slot::r_on_key_press(int action, int key, int extra)
{
    if (!menu)
        return false;
    if (menu->r_on_key_press(action, key, extra))
        return true;
    if (key != trade_wpn_bar::key_mouse0)
        return false;
    // A click the menu did not take picks the slot's own entry.
    trade_base* screen = owner ? owner->screen : nullptr;
    const char* wanted = nullptr;
    // With an exchange possible, an empty slot buys, and a filled one replaces in charity mode or
    // trades otherwise. Without one, a filled slot opens customisation and an empty slot leaves
    // the click to others.
    if (screen && screen->exchange_allowed() && offers_objects(screen))
        wanted = empty ? "buy" : screen->charity_mode() ? "replace" : "trade";
    else if (empty)
        return false;
    else
        wanted = "custom";
    menu->force_action(str_shared(wanted));
    return true;
}
