#pragma once
// The renderer's settings that the render backend reads: the quality level
// (0 to 3; it picks the shader cache file), the shader platform and the
// tessellation value (written by the shader cache), the high-anisotropy
// switch (non-zero: sampler anisotropy is not clamped to 4).
//
// Threads: written at start-up and by the settings menu between frames.

#include "core/types.h"

namespace urender {

struct render_settings {
    u32 quality_level = 0;
    u32 shader_platform = 7;
    u32 high_anisotropy = 0;
    u32 tessellation = 0;
};

} // namespace urender

extern urender::render_settings g_render_settings;
