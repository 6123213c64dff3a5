// trade_wpn_bar's drawing: the row growing leftwards from `base_pos`, the
// scroll arrows with their glow, the dialog, the description's name, the
// details hint, the slots' colours, prices, captions and frames.

#include <algorithm>
#include <cmath>

#include "game/items/trade/trade_base.h"
#include "game/items/trade/trade_local.h"
#include "game/items/trade/trade_wpn_bar.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"

namespace {

using namespace trade_local;

// A blend of two 0xAARRGGBB colours, byte by byte: t of `a`, 1 - t of `b`.
u32 blend(float t, u32 a, u32 b)
{
    // Each 8-bit channel is mixed on its own, alpha included, and t = 1 gives `a` while t = 0
    // gives `b`. With t = 0.25 and channel bytes 0xFF and 0x00, v is 0.25 * 255 + 0.5 = 64.25
    // before byte_of.
    u32 out = 0;
    for (u32 shift = 0; shift < 32; shift += 8) {
        const float x = float((a >> shift) & 0xFF) / 255.0f, y = float((b >> shift) & 0xFF) / 255.0f;
        const float v = (t * x + (1 - t) * y) * 255.0f + 0.5f;
        out |= u32(byte_of(v)) << shift;
    }
    return out;
}

} // namespace

void trade_wpn_bar::calculate_wpn_colors(float t, u32& wpn, u32& att, float& alpha) const
{
    // t is the weight of the selected look, 1 for fully selected. The background alpha is a plain
    // float and needs no channel blend.
    wpn = blend(t, selected_wpn_color, unselected_wpn_color);
    att = blend(t, selected_att_color, unselected_att_color);
    alpha = t * selected_back_alpha + (1 - t) * unselected_back_alpha;
}

void trade_wpn_bar::draw(u32 frame)
{
    if (!active)
        return;
    const float sw = base_slot_size.x * ui_item::screen_width() / 1024;
    const float sh = base_slot_size.y * ui_item::screen_height() / 768;
    // p stays in the design space, so the step from slot to slot is converted back from pixels.
    const float stride = ui_item::screen_to_client_x(slots_space + sw);
    _vec2<float> p = base_pos;
    // The row runs from right to left, so the right arrow comes first and moves p to where the
    // rightmost slot goes.
    draw_scroll_arrow(arrow_right, p);
    extra_slot_pos.x = p.x;
    const u32 count = slots.size();
    // `last` is one past the final slot shown. With 8 slots and first_visible 2 it is 7, and slots
    // 6 down to 2 are drawn, which leaves slot 2 leftmost. An empty row fails the first test and
    // draws nothing.
    const u32 last = std::min(first_visible + window, count);
    for (u32 i = last; i-- > first_visible;) {
        trade_wpn_slot& slot = slots[i];
        // Size is in pixels but position is in design units. Both are refreshed each frame before
        // the slot draws itself, and slots outside the window are not touched here.
        slot.size = {sw, sh};
        slot.pos = p;
        slot.draw();
        p.x -= stride;
    }
    draw_scroll_arrow(arrow_left, p);
    // State 1 means the dialog is requested but update() has not yet filled it in, so it is drawn
    // only once the state is back to 0.
    if (dialog && dialog_state == 0)
        dialog->draw();
    if (!screen)
        return;
    // The name panel's frame reaches to `frame` pixels (the screen passes
    // its width).
    screen->description().draw(1.0f, true, float(frame),
                               screen->charity_mode() ? description_label_c : description_label, description_name);
    if (add_info)
        screen->draw_label(show_add_info ? trade_base::label_info_hide : trade_base::label_info_show);
}

bool trade_wpn_bar::arrow_glows(const slot_scroll& arrow) const
{
    // -1 means no glow is set. The signed difference keeps the test right when the 32-bit clock
    // wraps: for an end of 1000 it is 0 at 1000, still glowing, and 1 at 1001, over.
    return arrow.blink_until != -1 && s32(engine.timing().real_ms() - u32(arrow.blink_until)) <= 0;
}

void trade_wpn_bar::draw_scroll_arrow(scroll_arrow a, _vec2<float>& p)
{
    const float kx = 0.8f * ui_item::screen_width() / 1024, ky = 0.8f * ui_item::screen_height() / 768;
    slot_scroll& arrow = arrows[a];
    const float glow_w = scroll_glow.rect.width, glow_h = scroll_glow.rect.height;
    if (arrow.state != arrow_hidden) {
        const float x = ui_item::client_to_screen_x(p.x), y = ui_item::client_to_screen_y(p.y);
        // The pictures are copied before being placed, because both arrows share the same three
        // items and the layout's sizes are read again next frame.
        ui_item glow = scroll_glow;
        // The glow is enlarged about its own middle, x + glow_w / 2. On a 1024 wide screen the
        // factor is 1.2, so a glow 100 wide starts at x - 10 and spans 120.
        glow.rect.x = x + (1 - 1.5f * kx) * glow_w / 2;
        glow.rect.y = y - glow_h / 2 * 1.3f * ky;
        glow.icon_scale = {1.5f * kx, 1.3f * ky};
        set_flags(glow, placement_mask, fit_pixels);
        // The glow brightens by being drawn over itself.
        const bool glowing = arrow_glows(arrow);
        // One pass for a shown arrow, two when pointed at, three when pressed. A running glow adds
        // the third pass to a shown or pointed arrow, but no fourth to a pressed one.
        glow.draw(1.0f);
        if (arrow.state == arrow_pointed || arrow.state == arrow_pressed)
            glow.draw(1.0f);
        if (arrow.state == arrow_pressed || glowing)
            glow.draw(1.0f);

        // One picture serves both ends, and the right arrow is its mirror image.
        const u16 mirrored = a == arrow_right ? 1 : 0;
        ui_item back = scroll_back;
        back.rect.x = x;
        back.rect.y = y - back.rect.height * ky / 2;
        back.icon_scale = {kx, ky};
        set_flags(back, u16(placement_mask | ui_item::flag_flip_mask), u16(fit_pixels | mirrored));
        back.draw(1.0f);

        ui_item shown = scroll_arrow_item;
        shown.rect.x = x;
        shown.rect.y = y - shown.rect.height * ky / 2;
        shown.icon_scale = {kx, ky};
        set_flags(shown, u16(placement_mask | ui_item::flag_flip_mask), u16(fit_pixels | mirrored));
        shown.draw(1.0f);
        // The hit rectangle is taken from what was just drawn, in pixels, so mouse tests always
        // follow the latest drawn frame.
        arrow.x = shown.rect.x;
        arrow.y = shown.rect.y;
        arrow.w = scroll_arrow_item.rect.width * kx;
        arrow.h = scroll_arrow_item.rect.height * ky;

        // When the glow runs out, a pressed arrow falls back to pointed or shown, depending on the
        // cursor. This needs the rectangle stored just above, and clearing blink_until makes it
        // happen once per glow.
        if (arrow.blink_until != -1 && !glowing) {
            arrow.state = arrow.is_mouse_on(screen) ? arrow_pointed : arrow_shown;
            arrow.blink_until = -1;
        }
    }
    // The space is taken even for a hidden arrow, so the slots do not shift when an arrow appears
    // or goes.
    p.x -= ui_item::screen_to_client_x(1.5f * kx * glow_w);
}

// ---- texts and frames --------------------------------------------------------------------------

void trade_wpn_bar::draw_cost_slot(const _vec2<float>& at, const _vec2<float>&, const locale& text, float scale)
{
    if (!cost_font)
        return;
    // Prices and captions share this font, so each call sets colour, size and both alignments anew
    // instead of relying on what the other left. The text goes through "%s" so that a percent sign
    // in it is not read as a format.
    cost_font->set_color(slot_cost_color);
    cost_font->set_sizep(slot_cost_size * scale, false);
    cost_font->set_h_alignment(urender::h_left);
    cost_font->set_v_alignment(urender::v_center);
    cost_font->out(at.x + slot_cost_pos.x * scale, at.y + slot_cost_pos.y * scale, "%s", text.value().c_str());
    cost_font->render(urender::font::rm_normal, 0);
}

void trade_wpn_bar::draw_caption_slot(const _vec2<float>& at, const _vec2<float>&, const locale& text, float scale,
                                      urender::h_alignment h, urender::v_alignment v)
{
    if (!cost_font)
        return;
    const float span = max_slot_scale - min_slot_scale;
    // Equal limits count as fully grown, which also avoids a division by zero. With limits 1 and
    // 1.5, a scale of 1.25 gives t = 0.5, halfway between the inactive and the active colour.
    const float t = span != 0 ? (scale - min_slot_scale) / span : 1.0f;
    const u32 color =
        slot_cost_color == slot_cost_color_inact ? slot_cost_color : blend(t, slot_cost_color, slot_cost_color_inact);
    cost_font->set_color(color);
    cost_font->set_sizep(slot_cost_size * scale, false);
    cost_font->set_h_alignment(h);
    cost_font->set_v_alignment(v);
    cost_font->out(at.x + slot_caption_pos.x * scale, at.y + slot_caption_pos.y * scale, "%s",
                   text.value().c_str());
    cost_font->render(urender::font::rm_normal, 0);
}

float trade_wpn_bar::get_caption_slot_w(const locale& text, float scale)
{
    // Measured at the size draw_caption_slot uses, so the width fits the drawn text at the same
    // scale.
    return cost_font ? cost_font->size_of(text.value().c_str(), slot_cost_size * scale) : 0.0f;
}

void trade_wpn_bar::draw_wpn_slot(const _vec2<float>& at, const _vec2<float>& slot_size, float alpha,
                                  const _vec2<float>&, const _vec2<float>&)
{
    ui_item frame = wpn_slot_frame;
    place_pixels(frame, at.x, at.y, slot_size.x, slot_size.y, false);
    // slot_size is already the final size in pixels, so the layout's own icon scale must not be
    // applied on top.
    frame.icon_scale = {1, 1};
    frame.draw(alpha);
}
