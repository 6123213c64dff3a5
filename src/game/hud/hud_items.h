#pragma once
// Helpers of the HUD's item widgets: the weapon widget's files and the
// pick-up counters, which follow the widget's layout. Texts as the HUD font
// shows them, ui_item sections, pixel placements, interface sounds.

#include <cstdio>

#include "core/archive/u_archive.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "sound/sound_manager.h"
#include "uRender/fonts/subtitle_manager.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/ui_item.h"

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

} // namespace hud_items
