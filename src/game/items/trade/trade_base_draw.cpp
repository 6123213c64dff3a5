// trade_base's drawing: the hint label row, the money plate, the corner
// markers, icons, texts, the description panel and the world prices.

#include <algorithm>
#include <cmath>

#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/log/log.h"
#include "core/math/matrix4.h"
#include "game/hud/hud_fade.h"
#include "game/items/trade/trade_base.h"
#include "game/items/trade/trade_local.h"
#include "game/items/trade/trade_wpn_bar.h"
#include "objects/base/uobject.h"
#include "uRender/fonts/subtitle_manager.h"
#include "uRender/front/font.h"
#include "uRender/models/model.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

using namespace trade_local;

// Design units to the 1024 x 768 plane of an attachment point: one screen
// spans one local unit each way, both axes reversed, the centre at
// (0.5, 0.5).
_matrix text_plane()
{
    // Row vectors, with the offset in the last row: the design point (512, 384) lands on the
    // attachment point itself and (0, 0) at (0.5, 0.5) in its local space.
    return {{-1.0f / trade_base::design_width, 0, 0, 0},
            {0, -1.0f / trade_base::design_height, 0, 0},
            {0, 0, 1, 0},
            {0.5f, 0.5f, 0, 1}};
}

} // namespace

// ---- the frame and the label row ---------------------------------------------------------------

void trade_base::draw_forward()
{
    // The scale is taken afresh each frame; the money plate and the derived screen's mouse
    // handling read it through m_scale.
    m_scale = {ui_item::get_scalex(0), ui_item::get_scaley(0)};
    if (active())
        m_frame_labels.clear();
}

// Counts 0 and 1 still give the gap 1, which sorts nothing. With 9 labels h stays 1, so the gaps
// are 4, 1; with 30 labels h grows to 4 and they are 13, 4, 1. With 3 labels the 4 is dropped as
// too wide. The gap 1 comes last, so `room` must hold the whole list or the final pass is lost.
u32 trade_base::label_gaps(u32 count, u32* out, u32 room)
{
    // The largest gap is 3h + 1 for the smallest h of 1, 4, 13, ... with
    // 3h at least count / 3; fewer than 3 labels sort with the gap 1 alone.
    u32 h = 1;
    while (3 * h < count / 3)
        h = 3 * h + 1;
    u32 gap = count < 3 ? 1 : 3 * h + 1;
    u32 n = 0;
    for (; gap >= 1 && n < room; gap /= 3)
        if (gap < count || count < 2)
            out[n++] = gap;
    return n;
}

void trade_base::sort_labels(umainmenu::ui_local_label** labels, u32 count)
{
    u32 gaps[16];
    const u32 n = label_gaps(count, gaps, 16);
    for (u32 g = 0; g < n; ++g) {
        const u32 gap = gaps[g];
        // An insertion sort over labels `gap` apart. `j >= gap` is tested before the index is
        // formed, as j - gap is unsigned and would wrap.
        for (u32 i = gap; i < count; ++i) {
            umainmenu::ui_local_label* moving = labels[i];
            const float x = moving->position().x;
            u32 j = i;
            for (; j >= gap && labels[j - gap]->position().x > x; j -= gap)
                labels[j] = labels[j - gap];
            labels[j] = moving;
        }
    }
}

void trade_base::draw_queued_label(umainmenu::ui_local_label& label)
{
    label.draw(1.0f);
}

// Lays the queued labels out from left to right: the configured x only decides the order, and the
// leftmost label gives the start and the shared y. The queue is not emptied here; draw_forward
// does that at the start of the next frame.
void trade_base::commit_labels()
{
    const u32 count = m_frame_labels.size();
    if (!count)
        return;
    sort_labels(m_frame_labels.begin(), count);
    _vec2<float> at = m_frame_labels[0]->position();
    for (umainmenu::ui_local_label* label : m_frame_labels) {
        const _vec2<float> configured = label->position();
        label->position(at);
        draw_queued_label(*label);
        umainmenu::screen_rect rect;
        label->get_screen_rect(rect);
        // The measured width is in screen pixels and `at` in design units, hence the conversion. A
        // label at 100 that is 80 units wide with an indent of 20 puts the next one at 200.
        at.x += ui_item::screen_to_client_x(rect.right - rect.left) + m_labels_indent;
        // The configured place is put back, since the next frame sorts by it; left at its row
        // place, a label would carry this frame's layout into the next order.
        label->position(configured);
    }
}

// ---- the money plate ---------------------------------------------------------------------------

void trade_base::draw_screen(trade_wpn_bar* bar, u32 screen_width, ui_item& top, ui_item& bottom)
{
    // This must come before the bar draws, because it empties the label queue that draw_label
    // fills and commit_labels lays out below.
    draw_forward();
    trade_local::draw_bands(top, bottom);
    // draw_finally sets left_edge later in this function, so the value here is one frame old, and
    // 0 before the first plate. The clamp keeps a negative edge out of the conversion to unsigned.
    // Charity mode draws no plate, so the bar gets the full width.
    const u32 right = charity_mode() ? screen_width : u32(std::max(money_plate().left_edge, 0.0f));
    if (bar)
        bar->draw(right);
    draw_label(label_exit);
    commit_labels();
    draw_finally();
    ui_mouse_cursor::draw(1.0f);
}

void trade_base::draw_finally()
{
    if (m_charity_mode)
        return;
    const u32 money = m_money_seen.load(std::memory_order_relaxed);
    // The caption is rebuilt only when the amount changes, or when it holds no number yet; the
    // second test covers a first amount of 0, which equals the initial `money`.
    if (money != m_player_ammo.money || m_player_ammo.ammo_value.caption().kind != locale::number_kind) {
        m_player_ammo.value(money);
        rlog("trade: the money plate shows %u", money);
    }
    // money_blink_start goes in by reference, so this call also ends the blink once its time is
    // up. A negative t means no blink, and the colour 0 passed then is not used.
    const float t = blink_progress(money_blink_start, m_disable_blink_time, engine.timing().real_ms());
    const bool blinking = t >= 0;
    m_player_ammo.draw(1.0f, m_scale, blinking ? blink_color(t) : 0, blinking);
}

// position.x is the plate's centre and position.y its top edge. The items are drawn from copies,
// so the loaded layout stays as it was; the label is the member itself and has to be restored.
void trade_base::player_money::draw(float alpha, const _vec2<float>& scale, u32 color, bool blinking)
{
    const float x = ui_item::client_to_screen_x(position.x), y = ui_item::client_to_screen_y(position.y);
    const float w = ui_item::client_to_screen_x(size.x), h = ui_item::client_to_screen_y(size.y);

    ui_item halo = glow;
    halo.rect = {x, y + h * 0.5f, w, h};
    halo.icon_scale = {1.8f, 1.8f};
    set_flags(halo, placement_mask, centred_pixels);
    halo.draw(alpha);

    ui_item plate = background;
    plate.rect = {x, y, w, h};
    set_flags(plate, placement_mask, top_centred_pixels);
    plate.draw(alpha);
    // The plate is centred on x: at x = 900 and w = 200 the edge is 800. draw_screen reads it in
    // the next frame as the bar's right limit.
    left_edge = x - w * 0.5f;

    const ui_corners drawn = plate.draw_rect();
    const float c = (drawn.y0 + drawn.y1) * 0.5f;
    ui_item icon = ammo_icon;
    icon.rect.x = x;
    // The shift is a tenth of the screen y and not of the plate's height: a plate centred at 50
    // puts the icon at 55.
    icon.rect.y = c + c * 0.1f;
    set_flags(icon, placement_mask, centred_pixels);
    // The smaller axis scales both, so the icon keeps its proportions on wide and narrow screens.
    const float k = 0.7f * std::min(scale.x, scale.y);
    icon.icon_scale = {k, k};
    if (blinking)
        icon.color = color;
    icon.draw(alpha);

    const u32 kept_color = ammo_value.font_color();
    if (blinking)
        ammo_value.font_color(color);
    ammo_value.h_alignment(2);
    ammo_value.v_alignment(1);
    // In design units the text sits half the icon's configured height plus 8 under the icon's y: y
    // = 60 and a height of 40 give 88. The icon_scale set above does not enter into it.
    ammo_value.position(position.x,
                        ui_item::screen_to_client_y(icon.rect.y) + ui_item::screen_to_client_y(icon.rect.height) * 0.5f +
                            8.0f);
    ammo_value.draw(alpha);
    // Without this the blink colour would stay on the label after the blink ends.
    ammo_value.font_color(kept_color);
}

// ---- icons, corners and texts ------------------------------------------------------------------

void trade_base::draw_icon(u8 kind, const _vec2<float>& pos, const _vec2<float>& scale, float alpha)
{
    if (kind > 1)
        return;
    // Kind 0 takes m_magazine and kind 1 m_lmagazine. `scale` multiplies the configured scale of
    // the copy.
    ui_item icon = kind == 0 ? m_magazine : m_lmagazine;
    icon.rect.x = pos.x;
    icon.rect.y = pos.y;
    icon.icon_scale = {icon.icon_scale.x * scale.x, icon.icon_scale.y * scale.y};
    icon.draw(alpha);
}

ui_item* trade_base::corner_item(u8 kind)
{
    // The dlc bit is masked out first, so 5 (enabled with dlc) gives the enabled item. The dlc bit
    // alone, or two kinds at once, give null; m_corners[2] is never returned, and draw_corner
    // takes it directly.
    switch (kind & ~corner_dlc_bit) {
    case corner_enabled_kind:
        return &m_corners[0];
    case corner_disabled_kind:
        return &m_corners[1];
    case corner_new_kind:
        return &m_corners[3];
    case corner_new_selected_kind:
        return &m_corners[4];
    default:
        return nullptr;
    }
}

void trade_base::draw_corner(u8 kind, float t, const _vec2<float>& pos, const _vec2<float>& size, float scale,
                             u32 color, bool use_color)
{
    if (!kind)
        return;
    const float k = 0.7f * scale * ui_item::get_align_screen_scale();
    if (const ui_item* marker = corner_item(kind)) {
        // The item's place in m_corners is also its row in m_corner_colors, so both arrays must
        // keep the same order; the two "new" markers sit at 3 and 4.
        const u32 index = u32(marker - m_corners);
        const bool selected = (kind & ~corner_dlc_bit) == corner_new_selected_kind;
        const bool is_new = index >= 3;
        ui_item placed = *marker;
        placed.rect.x = selected ? pos.x - 5 : pos.x;
        placed.rect.y = selected ? pos.y + 5 : pos.y;
        placed.icon_scale = {k, k};
        set_flags(placed, corner_mask, is_new ? 4 << 2 : 0);
        const u32 active = use_color ? color : m_corner_colors[index][0];
        const u32 inactive = use_color ? color : m_corner_colors[index][1];
        // With `use_color` both ends are the same colour, so t has no effect on the marker. The
        // dlc mark below ignores `use_color` and blends its own pair.
        const u32 shade = calculate_interpolate(t, inactive, active);
        placed.draw(1.0f, nullptr, -1.0f, &shade);
    }
    if (!(kind & corner_dlc_bit))
        return;
    ui_item dlc = m_corners[2];
    const float height = dlc.rect.height > 0 ? dlc.rect.height : 1.0f;
    dlc.rect.x = pos.x + size.x - 0.2f * dlc.rect.width;
    dlc.rect.y = pos.y + 0.2f * dlc.rect.height;
    // pos.y cancels out: the mark is sized to the scaled height of the disabled marker, whatever
    // kind is drawn, less the 0.2 offset. With that marker 40 high, the dlc item 20 and k = 0.7, m
    // = (28 - 4) / 20 * 0.7 = 0.84. dlc.rect.y must be set before this, and `height` keeps the
    // divisor above zero.
    const float m = ((m_corners[1].rect.height * k + pos.y - dlc.rect.y) / height) * k;
    dlc.icon_scale = {m, m};
    set_flags(dlc, corner_mask, 4 << 2);
    const u32 shade = calculate_interpolate(t, m_corner_colors[2][1], m_corner_colors[2][0]);
    dlc.draw(1.0f, nullptr, -1.0f, &shade);
}

void trade_base::draw_text(const _vec2<float>& pos, float size, u32 color, urender::h_alignment h,
                           urender::v_alignment v, const locale& text)
{
    if (!m_font)
        return;
    // draw_prices uses this same font with its own colour, size and alignment, so each call sets
    // them all again.
    m_font->set_color(color);
    m_font->set_h_alignment(h);
    m_font->set_v_alignment(v);
    m_font->set_sizep(size, false);
    m_font->out(ui_item::client_to_screen_x(pos.x), ui_item::client_to_screen_y(pos.y), "%s", text.value().c_str());
    m_font->render(urender::font::rm_normal, 0);
}

// ---- the description panel ---------------------------------------------------------------------

void trade_base::wpn_desc::draw(float alpha, bool name_only, float right, umainmenu::ui_label& name,
                                umainmenu::ui_label& next)
{
    if (!name.caption().value().size())
        return;
    _vec2<float> extent = name.size();
    float w = ui_item::screen_to_client_x(extent.x), h = ui_item::screen_to_client_y(extent.y);
    _vec2<float> p = name.position();

    ui_item halo = glow;
    halo.rect.x = ui_item::screen_to_client_x(p.x + w * 0.5f);
    halo.rect.y = ui_item::screen_to_client_y(p.y + h);
    halo.rect.width = w;
    halo.rect.height = h;
    halo.icon_scale = {4, 8};
    set_flags(halo, placement_mask, centred_pixels);
    halo.draw(alpha);

    ui_item frame = background;
    frame.color |= 0xFF000000u;
    frame.rect = {back_frame_area_name.x, ui_item::client_to_screen_y(back_frame_area_name.y), right,
                  ui_item::client_to_screen_y(back_frame_area_name.w)};
    set_flags(frame, fit_mask, fit_pixels);
    frame.draw(1.0f);

    name.draw(1.0f);
    // Measured again after the draw, so `next` follows the name as drawn: a name at 40 that is 200
    // wide puts it at 264. Its own y is kept.
    extent = name.size();
    w = ui_item::screen_to_client_x(extent.x);
    p = name.position();
    next.position(p.x + w + 24, next.position().y);
    next.draw(1.0f);

    if (name_only || !description.value().size())
        return;
    ui_item lower = background;
    // The lower frame starts where the name's frame ends: y = 20 and a height of 50 give 70, and
    // the text begins at 78. The y of text_area and of back_frame_area is not used.
    const float top = back_frame_area_name.y + back_frame_area_name.w;
    lower.rect = {back_frame_area.x, ui_item::client_to_screen_y(top),
                  right - ui_item::client_to_screen_x(back_frame_area.x), ui_item::client_to_screen_y(back_frame_area.w)};
    set_flags(lower, fit_mask, fit_pixels);
    lower.draw(1.0f);

    // Only a panel that reaches the window's full width gives up a tenth for the text: 1920
    // becomes 1728. A limit set by the money plate is kept whole.
    const float r = right == float(ui_item::window_width()) ? right * 0.9f : right;
    const _vec4<float> area{text_area.x, top + 8, r / ui_item::get_scalex(0) - text_area.x - 16,
                            text_area.w / ui_item::get_scaley(0)};
    draw(description, font_size, font_color, area, 0, 0);
}

void trade_base::wpn_desc::draw(const locale& text, float size, u32 color, const _vec4<float>& rect, u8 h_align,
                                u8 v_align)
{
    urender::font* font = subtitle_manager::font(subtitle_manager::font_regular);
    if (!font)
        return;
    font->set_color(color);
    // The size is set before the text is split, since get_subt_units is given this font to wrap
    // with.
    font->set_sizep(size, false);
    font->set_h_alignment(urender::h_alignment(h_align));
    font->set_v_alignment(urender::v_alignment(v_align));
    subtitle_manager::text_units units;
    subtitle_manager::get_subt_units(text.value(), font, subtitle_manager::get_irect(rect), 0, units);
    for (const subtitle_manager::text_unit& unit : units)
        if (unit.text.size())
            font->outi(unit.x, unit.y, "%s", unit.text.c_str());
    font->render(urender::font::rm_normal, 0);
}

// ---- the world prices --------------------------------------------------------------------------

void trade_base::draw_wms(const engine_camera& camera)
{
    // The engine's screen description is left alone (the game thread may
    // read it): the prices are laid out in the design space of their plane.
    if (!active())
        return;
    draw_prices(camera);
    draw_wms_int(camera);
}

void trade_base::refresh_price_places()
{
    threading::scoped_lock<threading::spin_lock> locked(m_prices_lock);
    for (wms_price& entry : m_prices) {
        uobject* object = entry.object.get();
        // A gone object clears the model, and draw_prices then skips the entry; its last transform
        // stays but is not used.
        entry.model = object ? object->model : nullptr;
        if (object)
            entry.object_xform = object->xform;
    }
}

void trade_base::draw_prices(const engine_camera& camera)
{
    if (!m_font || !g_render)
        return;
    urender::font& font = *m_font;
    font.set_sizep(m_price_text_size, false);
    font.set_h_alignment(urender::h_center);
    font.set_v_alignment(urender::v_center);
    font.set_color(m_price_text_color);
    // The copy keeps the spin lock short, and its model pointers hold the models for as long as
    // the loop draws, even if the game thread replaces the list meanwhile.
    u_vector<wms_price> prices;
    {
        threading::scoped_lock<threading::spin_lock> locked(m_prices_lock);
        prices = m_prices;
    }
    const bool aligned = font.pixel_alignment();
    font.pixel_alignment(false);
    font.use_aspect(false);
    bool drawn = false;
    for (wms_price& entry : prices) {
        if (!entry.visible || !entry.object.get() || !entry.model)
            continue;
        uskeleton::skeleton* skeleton = entry.model->control();
        const uskeleton::skeleton_value* definition =
            skeleton && skeleton->model ? skeleton->model->skeleton.get() : nullptr;
        const u16 id = definition ? definition->attp_id(m_text_locator) : u16(0xFFFF);
        // Without a skeleton definition the id is 0xFFFF and the price sits at the object's
        // origin. Any other id implies a non-null skeleton, so the call needs no test of its own.
        const _matrix local = id != 0xFFFF ? matrix4::from_43T(skeleton->attp_transform(id, 0)) : matrix4::identity();
        entry.xform = matrix4::mul(local, entry.object_xform);
        // Applied from left to right: design plane, attachment point, object, world, then the
        // camera's projection. entry.xform is written to the copy alone.
        const _matrix placed = matrix4::mul(matrix4::mul(text_plane(), entry.xform), camera.view_projection);
        font.add(0, 0, entry.text.value().c_str(), m_price_text_color, m_price_text_size);
        // Each price has its own matrix, so its text is rendered before the next one is added; one
        // batch would put all the prices on a single plane.
        g_render->switch_to_2d(&placed);
        font.render(urender::font::rm_normal_z, 0);
        drawn = true;
    }
    if (drawn)
        g_render->switch_to_2d(nullptr);
    // The alignment returns to what it was before, the aspect always to true; draw_text shares
    // this font and would otherwise inherit the scene settings.
    font.pixel_alignment(aligned);
    font.use_aspect(true);
}
