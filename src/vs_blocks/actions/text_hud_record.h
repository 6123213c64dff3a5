#pragma once
// vs::iaction_text_hud: the record of one piece of screen text, a second
// base of the blocks that carry screen text. The blocks only hold, load and
// save it; a display that shows the text calls on_start and on_finish.
//
// Level data, in this order, each cut to the width it is kept in (the low
// bits of a value outside it stay):
//   "position", "size", "icon_position"  vec2f, kept as two s16 truncated
//   "text"  string ("choose"), a localized key
//   "color"  vec4f ("color, vec4f"), kept packed 0xAARRGGBB
//   "font_size"  u8;  "appearance_time"  u32, 10 bits;  "ttl"  u32, 15 bits
//   "falloff_time"  u32, 10 bits;  "type"  u8, 2 bits
//   "group_id_str"  stringz;  "icon_type"  u32, 6 bits
//   "h_alignment", "v_alignment", "team_visibility", "h_alignment_i",
//   "v_alignment_i"  u8, 2 bits each
//   "nick_color"  vec4f, packed;  "nick_font_size"  u8
//   "nick_position"  u8, 1 bit;  "nick_space_count"  u8, 4 bits
//   "icon_size"  vec2f, x kept as u16 and y as 15 bits, truncated
//   "flags"  bool8, bits 0 to 6 (bit 7 is dropped)
// Colours are packed as vs::pack_color does (vs_delay_hud.h).
// A float that is NaN or beyond any integer width keeps 0 or the low bits
// of the saturated 64-bit value, never an undefined conversion.
//
// Game thread (the thread that runs the graph).

#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "vEdiroz/services/locale.h"

class u_archive;

namespace vs {

class block;

// The low 16 bits of a float truncated toward zero (through a saturated
// 64-bit integer; NaN gives 0).
u16 low_bits16(float value);

class iaction_text_hud {
public:
    virtual ~iaction_text_hud() = default;
    // A display began to show the text, and took it away.
    virtual void on_start() {}
    virtual void on_finish() {}
    virtual iaction_text_hud* dcast_iaction_text_hud() { return this; }
    // The block that carries the record, or null.
    virtual block* dcast_action_text_hud() { return nullptr; }

    // Reads the fields (all or none: a damaged record keeps what it held
    // and answers false); writes them back in the same order.
    bool load_text_hud(u_archive& in);
    void save_text_hud(u_archive& out) const;

    _vec2<s16> position{512, 384};
    _vec2<s16> size{512, 128};
    _vec2<s16> icon_position{512, 384};
    locale text;
    u32 color = 0xFFFFFFFF;
    u8 font_size = 26;
    u16 appearance_time = 1000;
    u16 ttl = 4000;
    u16 falloff_time = 0;
    u8 type = 0;
    str_shared group_id;
    u8 icon_type = 63;
    u8 h_alignment = 2;
    u8 v_alignment = 2;
    u8 team_visibility = 0;
    u8 h_alignment_i = 2;
    u8 v_alignment_i = 2;
    u32 nick_color = 0xFFFFFFFF;
    u8 nick_font_size = 26;
    u8 nick_position = 0;
    u8 nick_space_count = 1;
    u16 icon_size_x = 64;
    u16 icon_size_y = 64;
    // Flags 0 to 6 in bits 0 to 6.
    u8 flags = 0x20;
    // A player's name, filled by the per-player text blocks; not saved.
    str_shared nick;
};

} // namespace vs
