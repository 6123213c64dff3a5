#pragma once
// Shared by the trade room's files only: how the screens place a ui_item
// of their own in screen pixels (its fit mode and alignment bits), their
// named sub-records and bands, string-table keys as texts, and the level's
// player the bars trade with.

#include <algorithm>

#include "core/archive/u_archive.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"
#include "core/strings/str_shared.h"
#include "game/items/inventory.h"
#include "game/player/player_static_params.h"
#include "objects/base/cplayer.h"
#include "objects/base/uobject.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/game/ui_item.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/services/locale.h"

namespace trade_local {

// The placement bits of a ui_item's flag word the screens write.
constexpr u16 placement_mask = 0x1fc;
constexpr u16 centred_pixels = 0xe8;
constexpr u16 top_centred_pixels = 0xc8;
constexpr u16 fit_mask = 0x1c0;
constexpr u16 fit_pixels = 0xc0;
constexpr u16 corner_mask = 0x3c;
// Both alignment fields (the anchors) alone.
constexpr u16 anchor_mask = 0x3c;
constexpr u16 h_anchor_mask = 0x0c;

inline void set_flags(ui_item& item, u16 mask, u16 pattern)
{
    item.flags = u16((item.flags & ~mask) | (pattern & mask));
}

// The item's rectangle in pixels: (x, y) its top-left corner, or its
// centre with `centred`.
inline void place_pixels(ui_item& item, float x, float y, float w, float h, bool centred)
{
    item.rect = {x, y, w, h};
    set_flags(item, placement_mask, centred ? centred_pixels : fit_pixels);
}

// A named sub-record of a screen's layout (a bar, a band): a missing one
// leaves the part as it was.
template <class Part>
void load_section(u_archive& archive, const char* name, Part& part)
{
    if (u_archive_ptr section = archive.do_r_section(0, name))
        part.load(*section);
}

template <class Part>
void save_section(u_archive& archive, const char* name, const Part& part)
{
    if (u_archive_ptr section = archive.do_w_section(0, name, "section"))
        part.save(*section);
}

// The item drawn at a rectangle in pixels, its own rectangle and flags kept.
inline void draw_at(ui_item& item, float x, float y, float w, float h)
{
    const ui_rect configured = item.rect;
    const u16 flags = item.flags;
    place_pixels(item, x, y, w, h, false);
    // A band at the bottom hangs from its bottom edge.
    set_flags(item, 0x30, flags & 0x30);
    item.draw(1.0f);
    item.rect = configured;
    item.flags = flags;
}

// The two bands of a screen: across the top, 512 pixels high, and across
// the bottom hanging from it at its own height scaled to the screen (its
// alignment bits set so for good).
inline void draw_bands(ui_item& top, ui_item& bottom)
{
    const float w = ui_item::screen_width(), h = ui_item::screen_height();
    const float s = std::min(w / 1024, h / 768);
    draw_at(top, 0, 0, w, 512);
    set_flags(bottom, 0x30, 0x10);
    draw_at(bottom, 0, h, w, s * bottom.rect.height);
}

// A colour channel from 0..255 (a NaN, from a damaged record, gives 0).
inline u8 byte_of(float v)
{
    return v >= 255.0f ? 255 : v > 0 ? u8(v) : 0;
}

inline locale key_text(const str_shared& key)
{
    return {.key = key, .flags = 0, .kind = locale::key_kind};
}

// The level's player, or null.
inline cplayer* player()
{
    uobject* object = g_level ? g_level->player() : nullptr;
    return object ? object->dcast_cplayer() : nullptr;
}

inline inventory* player_inventory()
{
    cplayer* who = player();
    return who ? who->player_inventory() : nullptr;
}

// A value truncated toward zero into u32 (negative and NaN give 0).
inline u32 truncated(float v)
{
    return v >= 4294967295.0f ? 0xFFFFFFFFu : v > 0 ? u32(v) : 0;
}

using balance_set = cplayer::static_params::balance_set_rec;

// A factor of the player's balance set for the current difficulty (1
// without a player or without balance sets).
inline float balance_factor(u16 balance_set::*field)
{
    const cplayer* who = player();
    const cplayer::static_params* record = who ? who->player_params() : nullptr;
    const u16 steps = record && !record->balance_sets.empty() ? record->balance_set(who->difficulty_id()).*field
                                                              : balance_set::one;
    return balance_set::factor(steps);
}

inline gtl::weak_ptr<uobject> reference_of(inventory_item* item)
{
    return gtl::weak_ptr<uobject>(item ? item->item_object() : nullptr);
}

} // namespace trade_local
