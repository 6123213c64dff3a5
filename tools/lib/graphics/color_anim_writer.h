#pragma once
// Writer of the colour-animation library "content\scripts\color_anim_lib.bin"
// (a configuration chunk): a tagged archive whose array "color_anims" holds
// one record per animation: "name" (stringz; with field tags two tags,
// ("name", "name") then ("name", "stringz")), "length" (u32),
// "smooth_type" (u16) and the array "keys" of records "key_%.4d" with
// "time" (s32) and "value" ("color, vec4f").
//
// Keys are written in the order given, so unsorted keys and times outside
// 0..length (which the reader clamps) can be asked for.

#include <string>
#include <vector>

#include "formats/content_writers.h"

namespace vfx {

struct color_anim_key_record {
    s32 time = 0;
    float value[4] = {0, 0, 0, 0};
};

struct color_anim_record {
    std::string name;
    u32 length = 1000;
    u16 smooth_type = 0;
    std::vector<color_anim_key_record> keys;
};

bytes color_anim_library(const std::vector<color_anim_record>& animations, u8 options);

// The demo's animations: "demo_pulse" (a slow white pulse), "demo_fire" (a
// flicker from orange to red), "demo_glow" and "demo_fade" (white whose
// alpha falls to 0, the particles' smoke and dust thinning).
std::vector<color_anim_record> demo_color_anims();

} // namespace vfx
