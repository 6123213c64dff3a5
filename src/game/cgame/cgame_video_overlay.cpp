// What the game draws over a full-screen video: the credits roll, the
// subtitles and, while the engine's waiters have armed it, the blinking
// hint that the video can be skipped. Render thread (the video thread).

#include <cmath>

#include "game/cgame/cgame.h"
#include "menu/menu_manager.h"
#include "uRender/front/font.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/waiter.h"

void cgame::on_draw_video_subtitles_begin(int on)
{
    ::credits& roll = umainmenu::menu_manager::instance()->credits;
    if (on)
        roll.activate();
    else
        roll.deactivate();
}

void cgame::on_draw_video_subtitles()
{
    umainmenu::menu_manager::instance()->credits.draw(true);
    g_render->switch_to_2d(nullptr);
    subtitle_manager::render_subtitles();
    urender::font* regular = subtitle_manager::font(subtitle_manager::font_regular);
    if (regular)
        regular->render(urender::font::rendermode(0), 0);

    const u32 now = engine.timing().uptime_now();
    if (now >= g_skip_video_time)
        return;
    const float s = float(now) / 1000;
    const float f = loader_fade_seconds();
    const float p = std::sin((s - f) * -4) * 0.5f + 0.5f;
    const bool shown = engine.state() == cengine::state_running || mapldr.press_any_key;
    const u32 alpha = shown ? u32(p * 255) : 0;
    const loading_label_def& defs = loaderdata.skip_video_defs;
    const u32 color = alpha << 24 | (defs.color & 0x00FFFFFFu);
    const float size = defs.size / subtitle_manager::design_height;
    subtitle_manager::set_hint_fonts(size, 2, color);
    // The hint shares its place with the press-any-key prompt.
    const loading_label_def& place = loaderdata.press_any_key_label;
    locale hint{str_shared("video_skip_hint")};
    hint.kind = 1;
    subtitle_manager::text_units units;
    subtitle_manager::get_hint_units(hint.value(), subtitle_manager::font(subtitle_manager::font_regular2), place.rect,
                                     subtitle_manager::hint_line_spacing(), place.h_align, urender::v_bottom, units);
    for (const subtitle_manager::text_unit& unit : units)
        if (unit.text.size() != 0 && unit.font)
            unit.font->outi(unit.x, unit.y, "%s", unit.text.c_str());
    subtitle_manager::render_hint_fonts();
}
