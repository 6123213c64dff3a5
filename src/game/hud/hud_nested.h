#pragma once
// The HUD manager's two nested widgets, configured in its file:
//
// pause_label ("ui.ui_pause_label"): "x", "y" (u32 design pixels, held as
// -1..1), "size" (fp32), "color" (vec4i red, green, blue, alpha, packed as
// 0xAARRGGBB), "h_align" (u8), "text_key" (choose, stringz). Configured and
// saved with the HUD; nothing draws it.
//
// nv_light_indicator ("ui.ui_nv_light_indicator"): "icon_position" (vec2f,
// design space), then the ui_item sections "background", "icon_background",
// "icon_lighted", "icon_not_lighted". Drawn over the night vision: the
// background as configured, the icon background and the lighted or unlit
// icon centred on the icon position.
//
// Threads: load and save on the loading thread; update on the game thread;
// draw on the main thread.

#include <atomic>

#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "vEdiroz/game/ui_item.h"

class u_archive;

struct pause_label {
    _vec2<float> position{0, 0};
    float size = 0;
    u32 color = 0;
    u8 h_align = 0;
    str_shared text_key;
    u8 state = 0;

    void load(u_archive& archive);
    void save(u_archive& archive) const;
};

// The player's update (on a scheduler worker) sets the lighted flag while
// the HUD's draw on the main thread reads it: the flag is atomic, and a
// copy (the configuration's loading copy) takes its value.
class nv_light_indicator {
public:
    // Lighted in the luminance modes 2 and 3.
    void update(u8 mode) { m_lighted.value.store(mode == 2 || mode == 3, std::memory_order_relaxed); }
    bool lighted() const { return m_lighted.value.load(std::memory_order_relaxed); }
    void load(u_archive& archive);
    void save(u_archive& archive) const;
    void draw();

    _vec2<float> icon_position{0, 0};
    ui_item background;
    ui_item icon_background;
    ui_item icon_lighted;
    ui_item icon_not_lighted;

private:
    struct flag {
        std::atomic<bool> value{false};
        flag() = default;
        flag(const flag& other) : value(other.value.load(std::memory_order_relaxed)) {}
        flag& operator=(const flag& other)
        {
            value.store(other.value.load(std::memory_order_relaxed), std::memory_order_relaxed);
            return *this;
        }
    };
    flag m_lighted;
};

// The colour of a "vec4i" field: the low bytes of red, green, blue, alpha.
u32 pack_vec4i_color(const _vec4<s32>& rgba);
_vec4<s32> unpack_vec4i_color(u32 color);
