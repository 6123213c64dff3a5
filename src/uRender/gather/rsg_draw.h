#pragma once
// The HUD mode of the material-sorted drawing (crender's rsg_ operations,
// rsg_draw.cpp): items the HUD adds (0xAAAA) are drawn with the HUD
// projection and direct parts (0xCDCD) with the camera's, both in the near
// depth range 0 to 0.04; mode 0 is the camera projection over the whole
// depth range. Every drawer ends in mode 0.
//
// Threads: the recording (main) thread.

#include "core/types.h"
#include "uRender/gather/render_items.h"

struct frustum;

namespace urender {

class _HUD_mode_switcher {
public:
    static constexpr u16 hud_model = 0xAAAA;
    static constexpr u16 hud_direct = 0xCDCD;
    // The window depths both HUD modes draw in (from 0); the depth
    // unpacking (zbuffer_maps.frag) widens them back to the whole range.
    static constexpr float near_depth_range = 0.04f;

    // Stores the mode and records its projection and viewport; any other
    // value is only stored.
    void setup_mode(u16 new_mode);

    u16 mode = 0;
};

extern _HUD_mode_switcher hudmode;

// The depth pre-pass's items, in list order: level geometry (no owner) not
// found hidden last frame, before the far plane, whose shader has a
// "zpass" technique without textures, as that technique.
void collect_zpass_items(const r_item_list& items, const frustum& far_plane, r_item_list& out);

} // namespace urender
