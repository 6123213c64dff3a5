/*
 * Converts two small HUD widgets between their stored and live forms, and draws one of them. The
 * label's position goes from design pixels to -1..1 on load and back on save, and its colour from
 * four integers to one packed word. The indicator keeps four items and one icon position; its draw
 * moves the icon items onto that position and picks the icon by the flag that update stores.
 */
#include "game/hud/hud_nested.h"

#include "core/archive/u_archive.h"

namespace {

constexpr float design_width = 1024;
constexpr float design_height = 768;

// A design-space coordinate held as -1..1, and back (truncated, as stored).
float to_unit(u32 pixels, float span)
{
    // Pixel 0 gives -1 and the full span gives 1: 256 of 1024 is 0.25, less 0.5, doubled, so -0.5.
    return (float(pixels) / span - 0.5f) * 2.0f;
}

u32 to_pixels(float unit, float span)
{
    const float pixels = (unit * 0.5f + 0.5f) * span;
    // A float outside u32's range must not be cast, so negative, NaN and too large results become
    // 0. -0.5 over 1024 gives 256 again.
    return pixels > 0 && pixels < 4294967040.0f ? u32(pixels) : 0;
}

// An item's section: the ui_item record when it is there.
void load_item(u_archive& archive, const char* name, ui_item& item)
{
    if (u_archive_ptr section = archive.do_r_section(0, name))
        item.load(*section);
}

void save_item(u_archive& archive, const char* name, const ui_item& item)
{
    if (u_archive_ptr section = archive.do_w_section(0, name, "section"))
        item.save(*section);
}

// The icon's window position becomes `centre` less half its size.
void centre_on(ui_item& item, const _vec2<float>& centre)
{
    // With centre 100 and width 40 the left edge is 80. The item's own rect is overwritten, its
    // size kept.
    item.rect.x = centre.x - item.rect.width * 0.5f;
    item.rect.y = centre.y - item.rect.height * 0.5f;
}

} // namespace

u32 pack_vec4i_color(const _vec4<s32>& rgba)
{
    // Only low bytes count, so 256 packs as 0. Red 255, green 128, blue 0, alpha 255 give
    // 0xFFFF8000.
    return (u32(rgba.w) & 0xFF) << 24 | (u32(rgba.x) & 0xFF) << 16 | (u32(rgba.y) & 0xFF) << 8 | (u32(rgba.z) & 0xFF);
}

_vec4<s32> unpack_vec4i_color(u32 color)
{
    return {s32((color >> 16) & 0xFF), s32((color >> 8) & 0xFF), s32(color & 0xFF), s32(color >> 24)};
}

void pause_label::load(u_archive& archive)
{
    position.x = to_unit(archive.r_u32(0, "x"), design_width);
    position.y = to_unit(archive.r_u32(0, "y"), design_height);
    size = archive.r_fp32(0, "size");
    color = pack_vec4i_color(archive.r_vec4i(0, "color"));
    h_align = archive.r_u8(0, "h_align");
    archive.r_debug_info_impl(0, "text_key", "choose");
    text_key = archive.r_str(0, "text_key");
    // Not a stored field: each load starts it from 0.
    state = 0;
}

void pause_label::save(u_archive& archive) const
{
    archive.w_u32(0, "x", "u32", to_pixels(position.x, design_width));
    archive.w_u32(0, "y", "u32", to_pixels(position.y, design_height));
    archive.w_fp32(0, "size", "fp32", size);
    archive.w_vec4i(0, "color", "vec4i", unpack_vec4i_color(color));
    archive.w_u8(0, "h_align", "u8", h_align);
    archive.w_debug_info_impl(0, "text_key", "choose");
    archive.w_str(0, "text_key", "stringz", text_key);
}

void nv_light_indicator::load(u_archive& archive)
{
    icon_position = archive.r_vec2f(0, "icon_position");
    load_item(archive, "background", background);
    load_item(archive, "icon_background", icon_background);
    load_item(archive, "icon_lighted", icon_lighted);
    load_item(archive, "icon_not_lighted", icon_not_lighted);
}

void nv_light_indicator::save(u_archive& archive) const
{
    archive.w_vec2f(0, "icon_position", "vec2f", icon_position);
    save_item(archive, "background", background);
    save_item(archive, "icon_background", icon_background);
    save_item(archive, "icon_lighted", icon_lighted);
    save_item(archive, "icon_not_lighted", icon_not_lighted);
}

void nv_light_indicator::draw()
{
    background.draw(1.0f, nullptr, -1.0f);
    centre_on(icon_background, icon_position);
    icon_background.draw(1.0f, nullptr, -1.0f);
    // The flag is read once per draw, so the icon centred is also the one drawn.
    ui_item& icon = lighted() ? icon_lighted : icon_not_lighted;
    centre_on(icon, icon_position);
    icon.draw(1.0f, nullptr, -1.0f);
}
