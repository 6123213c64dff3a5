// The weapon widget's drawing: the opened screen (bands, ribbons) and the
// closed mode's notices; the elements and texts the ribbons share.
// Main thread.

#include <algorithm>

#include "game/hud/hud_fade.h"
#include "game/hud/weapon_widget/cui_weapon.h"
#include "game/hud/hud_items.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "uRender/front/font.h"

using namespace hud_items;

// The opened screen and the closed notices exclude each other. The opened branch returns 0 because
// the result reports only the closed mode's pop-ups.
int cui_weapon::draw(int hud_allowed)
{
    threading::scoped_lock<threading::spin_lock> hold(m_frame_lock);
    // draw_text leaves its own size and colour in this shared font, so each frame starts again
    // from the configured ones.
    if (m_font) {
        m_font->set_sizei(font_size, false);
        m_font->set_color(font_color);
    }
    // The info table stands under the ribbon's centre slot.
    m_info.frame_pos.x = m_weapons.get_center_slot_pos().x;
    if (m_shown) {
        draw_opened(hud_allowed);
        return 0;
    }
    if (!hud_allowed)
        return 0;
    // The three results are taken before they are combined: a short-circuiting || over the calls
    // would skip the later pop-ups once one is visible.
    const bool weapon = draw_active_weapon();
    const bool ammo = draw_active_ammo();
    const bool fastdrop = draw_active_fastdrop();
    m_info.draw_actions();
    if (m_player)
        draw_closed();
    return weapon || ammo || fastdrop;
}

void cui_weapon::draw_closed()
{
    human* player = m_player;
    if (!player)
        return;
    m_ammo.draw_actions(player);
    // The placement is applied before the cross is drawn, so this frame already shows the new
    // layout. A human without a cplayer part has none to apply.
    if (cplayer* part = player->dcast_cplayer())
        m_fastdrop.apply_placement(part->fast_drop_place, part->vs_new_fast_drop_slot);
    m_fastdrop.draw(1.0f, 1);
}

void cui_weapon::draw_opened(int hud_allowed)
{
    advance_fraction();
    const float f = m_fraction;
    bool ribbon_drawn = false;
    // Without the HUD the weapon ribbon still shows in civil mode, but without the bands and only
    // while the map pop-up is down.
    if (hud_allowed) {
        draw_bands(f);
        m_weapons.draw(f, 1);
        ribbon_drawn = true;
    } else if (m_civil && !map_popup_shown()) {
        m_weapons.draw(f, 0);
        ribbon_drawn = true;
    }
    m_ammo.draw(f, 0, m_player, ribbon_drawn);
    m_fastdrop.draw(f, 0);
    m_info.draw(f, info_table::row_medkit | info_table::row_gasmask | info_table::row_filter | info_table::row_frame,
                hud_allowed || m_civil, false);
    if (m_font)
        m_font->render(urender::font::rm_normal, 0);
}

void cui_weapon::draw_bands(float f)
{
    const float w = ui_item::screen_width(), h = ui_item::screen_height();
    draw_over(background_top, {0, 0, w, 512}, corner_pixels, f);
    // At 1920x1080 the scale is min(1.875, 1.40625) = 1.40625, so a bottom band configured 100
    // high is 140.625 pixels tall and starts at y 939.375.
    const float scale = std::min(w / 1024.0f, h / 768.0f);
    const float band = background_bottom.rect.height * scale;
    draw_over(background_bottom, {0, h - band, w, band}, corner_pixels, f);
}

void cui_weapon::draw_element(u32 kind, const _vec2<float>& pos, const _vec2<float>& size, float alpha,
                              const u32* colour, float blend)
{
    // Indexed by kind, so the order must stay that of the element enum.
    const ui_item* items[] = {&primary_frame, &secondary_frame, &small_glow, &small_glow2, &empty_icon};
    if (kind > el_empty_icon)
        return;
    const ui_item& item = *items[kind];
    _vec2<float> extent = size;
    if (kind == el_small_glow || kind == el_small_glow2)
        extent = {size.x * active_glow_scale.x, size.y * active_glow_scale.y};
    // The empty icon ignores size.x: its height is 0.7 of size.y and its width follows the
    // texture's proportions. A 64x32 texture with size.y 100 gives 140x70; a texture rectangle
    // without height gives a square.
    if (kind == el_empty_icon) {
        const float tw = float(item.texture_rect.z - item.texture_rect.x);
        const float th = float(item.texture_rect.w - item.texture_rect.y);
        extent.y = 0.7f * size.y;
        extent.x = th > 0 ? extent.y * tw / th : extent.y;
    }
    u32 shown = item.color;
    if (colour)
        shown = calculate_interpolate(blend, item.color, *colour);
    draw_over(item, {pos.x, pos.y, extent.x, extent.y}, centred_pixels, alpha, &shown);
}

void cui_weapon::draw_text(const _vec2<float>& pos, const char* text, float size, u32 colour, urender::h_alignment h,
                           urender::v_alignment v)
{
    // Text with an opacity below 3 of 255 is skipped as invisible.
    if (!m_font || (colour >> 24) < 3)
        return;
    m_font->set_sizei(size, false);
    m_font->set_color(colour);
    m_font->set_h_alignment(h);
    m_font->set_v_alignment(v);
    m_font->out(pos.x, pos.y, "%s", text);
}
