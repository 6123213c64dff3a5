#pragma once
// Helpers of the HUD's item widgets: the weapon widget's files and the
// pick-up counters, which follow the widget's layout. Texts as the HUD font
// shows them, ui_item sections, pixel placements, interface sounds.

#include <algorithm>
#include <cstdio>

#include "core/archive/u_archive.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "sound/sound_manager.h"
#include "uRender/fonts/subtitle_manager.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/ui_item.h"
#include "vEdiroz/window/window.h"

namespace hud_items {

// The widget's clock: the engine's real time in milliseconds.
inline u32 real_now()
{
    return engine.timing().real_ms();
}

// A plain text (at most 31 characters) as the HUD font shows it: through
// the string table's character map (the font's glyphs are not in ASCII
// order).
inline str_shared display_text(const char* plain)
{
    wchar_t wide[32];
    u32 i = 0;
    for (; i + 1 < 32 && plain[i]; ++i)
        wide[i] = wchar_t(static_cast<unsigned char>(plain[i]));
    wide[i] = 0;
    return subtitle_manager::translate_name(wide);
}

// A count as the HUD font shows it.
inline str_shared count_text(s64 count)
{
    char digits[24];
    std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(count));
    return display_text(digits);
}

// Plays an interface sound: not positioned, not bound to an owner.
inline void play_interface(usound::sound& sound)
{
    if (!g_sound)
        return;
    usound::play_params params;
    params.flags = 0x26;
    g_sound->play(sound, params);
}

inline void load_item(u_archive& archive, const char* name, ui_item& item)
{
    if (u_archive_ptr section = archive.do_r_section(0, name))
        item.load(*section);
}

inline void save_item(u_archive& archive, const char* name, const ui_item& item)
{
    if (u_archive_ptr section = archive.do_w_section(0, name, "section"))
        item.save(*section);
}

// A colour animation's name as the configuration keeps it (a reference
// stored as its name; empty means none).
inline str_shared read_anim_name(u_archive& archive, const char* key)
{
    archive.r_debug_info_impl(0, key, "ref_coloranim");
    return archive.r_str(0, key);
}

inline void write_anim_name(u_archive& archive, const char* key, const str_shared& name)
{
    archive.w_debug_info_impl(0, key, "ref_coloranim");
    archive.w_str(0, key, "stringz", name);
}

// The placement bits of a ui_item's flags: alignments and fit mode.
inline constexpr u16 placement_bits = 0x7F << ui_item::flag_h_alignment_shift;
// Centred both ways on a pixel point, the size in pixels.
inline constexpr u16 centred_pixels = 2 << ui_item::flag_h_alignment_shift | 2 << ui_item::flag_v_alignment_shift |
                                      3 << ui_item::flag_fit_shift;
// A pixel rectangle from its top left corner.
inline constexpr u16 corner_pixels = 3 << ui_item::flag_fit_shift;

// Draws a copy of `item` over a pixel rectangle placed by `placement`.
inline void draw_over(const ui_item& item, const ui_rect& rect, u16 placement, float opacity,
                      const u32* colour = nullptr, const float* fill = nullptr)
{
    ui_item drawn = item;
    drawn.rect = rect;
    drawn.flags = u16((drawn.flags & ~placement_bits) | placement);
    drawn.draw(opacity, nullptr, -1.0f, colour, nullptr, fill);
}

// Draws `item` (unless `draw` is false) centred on a pixel point, its
// design size times its icon scale, `scale` and min(W / 1024, H / 768),
// the width also times the display's aspect factor; returns the rectangle
// it covers.
inline ui_corners draw_centred(const _vec2<float>& pos, float scale, const ui_item& item, float alpha, bool draw,
                               const u32* colour = nullptr)
{
    const float u = std::min(ui_item::screen_width() / 1024.0f, ui_item::screen_height() / 768.0f);
    const float aspect = engine.window().aspect_ratio();
    const float w = item.rect.width * item.icon_scale.x * u * scale * (aspect != 0 ? aspect : 1);
    const float h = item.rect.height * item.icon_scale.y * u * scale;
    const ui_corners rect{pos.x - w / 2, pos.y - h / 2, pos.x + w / 2, pos.y + h / 2};
    if (draw)
        draw_over(item, {rect.x0, rect.y0, w, h}, corner_pixels, alpha, colour);
    return rect;
}

} // namespace hud_items
