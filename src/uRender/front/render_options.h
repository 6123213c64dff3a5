#pragma once
// The user's render options: resolution, quality level, anisotropic
// filtering, motion blur, tessellation, vertical sync and supersampling.
// Console variables ("r_res_hor", "r_quality_level", ... saved to the user
// configuration) write the live record g_render_options; the renderer
// copies it at start-up and at each reset (crender::init_configuration) and
// its frame reads the copy. enumerate_options hands the options menu the
// token lists of the selectable ones.
//
// Threads: console commands and the renderer's copy on the main thread.

#include <cstddef>

#include "core/containers/u_vector.h"
#include "core/strings/u_string.h"
#include "core/types.h"

namespace uconsole {
class cmd_integer;
}

struct _render_options {
    u32 reserved0 = 0;
    u32 res_hor = 1280;
    u32 res_vert = 720;
    // The renderer's shader level in its copy.
    u32 shader_level = 0;
    u32 quality_level = 3;
    u32 af_level = 0;
    u32 blur_level = 1;
    u32 dx11_tess = 0;
    u32 reserved32 = 0;
    u32 vsync = 0;
    float supersample = 1.0f;
    u32 reserved44 = 0;
};
static_assert(sizeof(_render_options) == 48, "twelve 32-bit fields");
static_assert(offsetof(_render_options, res_hor) == 4 && offsetof(_render_options, quality_level) == 16 &&
                  offsetof(_render_options, vsync) == 36 && offsetof(_render_options, supersample) == 40,
              "the record's offsets");

extern _render_options g_render_options;

namespace urender {

// One selectable option of the options menu: its (token name, value text)
// pairs and its console variable.
struct enum_roption {
    struct token {
        const char* name = nullptr;
        char value[8] = {};
    };
    u_vector<token> tokens;
    uconsole::cmd_integer* cmd = nullptr;
};

} // namespace urender
