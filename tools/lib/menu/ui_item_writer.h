#pragma once
// The interface item's record, the one writer of it that the HUD's
// configuration, the game's type tables, the menus' files and the fuzz
// seeds share:
//
//   write_ui_item_record
//                      the texture list and the shader name (typed
//                      strings: "texture, str_shared" and "shader,
//                      str_shared" before "stringz" with field names), the
//                      technique, the texture rectangle (x, y, width,
//                      height in texels), the window rectangle (x, y,
//                      width, height in design units), the colour, the fit
//                      mode ("scale"), the two alignments, the force-ready
//                      flag, the icon scale, the rotation speed (radians a
//                      second), the texture flip bits and the rotation
//                      (degrees)
//   write_ui_item_ca_record
//                      the same, then "color_anim" (typed "ref_coloranim")
//
// Damaged variants are plain values: negative or huge rectangles, a NaN
// rotation, fit modes and alignments past their bits, empty names.

#include <string>

#include "core/math/vector.h"
#include "core/types.h"

class u_archive;

namespace vfx {

struct ui_item_record {
    std::string texture;
    // The interface shader every item the game draws names.
    std::string shader = "ui";
    std::string technique{};
    _vec4<s32> texture_rect{0, 0, 0, 0};
    _vec4<s32> window_rect{0, 0, 0, 0};
    u32 color = 0xFFFFFFFFu;
    u32 scale = 0;
    u8 h_alignment = 0;
    u8 v_alignment = 0;
    bool force_ready = false;
    _vec2<float> icon_scale{1, 1};
    float rotate_speed = 0;
    u8 flip_tc = 0;
    float rotate = 0;
};

void write_ui_item_record(u_archive& out, const ui_item_record& record);
void write_ui_item_ca_record(u_archive& out, const ui_item_record& record, const std::string& color_anim);

} // namespace vfx
