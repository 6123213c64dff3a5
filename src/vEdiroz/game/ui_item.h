#pragma once
// An item of the game's interface: a textured rectangle in the HUD's
// 1024 x 768 design space (the storage icon and its background are two of
// them).
//
// Only its record and its flags are here yet; the menus fill in the
// drawing. Main thread (drawing); load and save on their caller's thread.

#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class u_archive;

struct ui_rect {
    float x = 0, y = 0, width = 0, height = 0;
};

class ui_item {
public:
    // Bits of `flags`.
    static constexpr u16 flag_flip_mask = 0x0003;
    static constexpr u16 flag_h_alignment_shift = 2;
    static constexpr u16 flag_v_alignment_shift = 4;
    static constexpr u16 flag_fit_shift = 6;
    static constexpr u16 flag_force_ready = 0x2000;
    // Animates by the engine's real-time clock instead of the game time.
    static constexpr u16 flag_real_time = 0x4000;

    virtual ~ui_item() = default;

    // The width reduction of the interface's texts, on by default; the
    // renderer switches it off while it draws into the middle third of a
    // triple-wide screen.
    static bool ef3_reduce_width() { return s_reduce_width; }
    static void ef3_reduce_width(bool on) { s_reduce_width = on; }

    // Draws the item into `rect` (its own rectangle, or one derived from it).
    virtual void render(const ui_rect& rect) const { (void)rect; }

    // The item's record: "texture", "shader", "technics", "tex_rect",
    // "wnd_rect", "color", "scale", "h_alignment", "v_alignment",
    // "force_ready", "icon_scale", "rotate_speed", "flip_tc", "rotate".
    // The flag word takes the fit mode, alignments, flip and force-ready
    // bits from it and keeps its other bits.
    void load(u_archive& archive);
    void save(u_archive& archive) const;

    str_shared texture;
    str_shared shader;
    str_shared technique;
    // Texels, corners: left, top, right, bottom.
    _vec4<s32> texture_rect{0, 0, 0, 0};
    ui_rect rect;
    u32 color = 0xFFFFFFFF;
    _vec2<float> icon_scale{1.0f, 1.0f};
    float rotate_speed = 0;
    // Degrees, as stored.
    float rotate = 0;
    // Fit mode 1 (min-fit) by default.
    u16 flags = 1 << flag_fit_shift;

private:
    static inline bool s_reduce_width = true;
};
