/*
 * Runs the light check and then the watch check in one pass, each driven by the caller's frame
 * callback and bounded by its frame limit. Every phase writes what it read into one result, even
 * when its wait ran out, and the print function alone judges it. Only a missing player or lamp
 * ends the run early, with the name of what was missing.
 */
#include "demo/devices/demo_timer.h"

#include "demo/devices/demo_devices.h"

#include <cstdio>

#include "game/items/player_items.h"
#include "game/world/stealth_base.h"
#include "objects/base/cplayer.h"
#include "uRender/front/server.h"
#include "uRender/lights/light_proxy.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {

namespace {

constexpr float pool_height = 2.0f;
// The countdown the watch shows: 60 whole seconds for 0.9 s, then 59 for a
// second. A face that showed the gas mask's filter before (its seconds
// below the countdown's) winds up to the countdown over about a second
// first, as it does for a fresh filter, and then shows 59.
constexpr u32 countdown_ms = 60900;

gtl::intrusive_ptr<urender::light_proxy> lamp_over(const cplayer& hero)
{
    luminosity_query where;
    (void)hero.stealth_query({stealth_base::no_point, 0, 0}, where);
    gtl::intrusive_ptr<urender::light_proxy> lamp = g_render->create_light();
    if (!lamp)
        return nullptr;
    urender::light_data& d = lamp->data;
    // Only the type bits are replaced; the other flags the new light came with stay.
    d.flags = (d.flags & ~urender::light_flags::type_mask) | urender::light_omni_shadowed |
              urender::light_flags::enabled;
    // With a measured radius of 1 the lamp hangs 0.3 + 2 = 2.3 above the sphere's centre, well
    // within its range of 8.
    d.position = {where.centre.x, where.centre.y + 0.3f * where.radius + pool_height, where.centre.z};
    d.range = 8;
    d.color = {0.8f, 0.8f, 0.8f, 1};
    lamp->notify_change(true);
    return lamp;
}

void switch_off(urender::light_proxy& lamp)
{
    lamp.data.flags &= ~urender::light_flags::enabled;
    lamp.notify_change(true);
}

// Counts from 1, so that 0 is free to mean the level never came within the limit. The meter is
// read after each frame, so a level already there at the start still gives 1.
int frames_until_level(cplayer& hero, u8 level, void (*frame)(), int frame_limit)
{
    for (int i = 1; i <= frame_limit; ++i) {
        frame();
        if (hero.light_meter == level)
            return i;
    }
    return 0;
}

std::string watch_digits(const cplayer& hero)
{
    const auto c = hero.items().digits().captions();
    return std::string(c[0].c_str()) + c[1].c_str() + ":" + c[2].c_str() + c[3].c_str();
}

} // namespace

demo_light_result demo_light_and_timer(void (*frame)(), int frame_limit)
{
    demo_light_result result;
    cplayer* hero = demo_level_player();
    if (!hero) {
        result.missing = "player";
        return result;
    }
    gtl::intrusive_ptr<urender::light_proxy> lamp = lamp_over(*hero);
    if (!lamp) {
        result.missing = "lamp";
        return result;
    }
    result.lit_frames = frames_until_level(*hero, 2, frame, frame_limit);
    result.lit_level = hero->light_meter;
    result.lit_value = hero->light_level;
    switch_off(*lamp);
    // A meter that never left 0 gives 1 here, which the print function's lower bound of 2 turns
    // down.
    result.dark_frames = frames_until_level(*hero, 0, frame, frame_limit);
    result.dark_level = hero->light_meter;
    result.dark_value = hero->light_level;
    lamp = nullptr;

    hero->vs_delay_time(countdown_ms);
    hero->vs_delay_time_activate(1);
    // The digits are read before each frame. When the limit runs out, whatever the watch shows
    // goes into the result, and the comparison in the print function fails on it.
    for (int i = 0; i < frame_limit && watch_digits(*hero) != "00:59"; ++i)
        frame();
    result.timer = watch_digits(*hero);
    // Stopped whether or not 00:59 came, so that the countdown does not run on after the check.
    hero->vs_delay_time_activate(0);
    return result;
}

bool print_demo_light(const demo_light_result& result)
{
    if (!result.missing.empty()) {
        std::printf("demo_devices: no %s for the light level\n", result.missing.c_str());
        return false;
    }
    // The smoothing takes the meter down over frames, never at once.
    if (!result.lit_frames || result.lit_level != 2 || !result.dark_frames || result.dark_frames < 2 ||
        result.dark_level != 0 || result.timer != "00:59") {
        std::printf("demo_devices: the light level read %u (%.3f) after %d frames in the lamp's pool, %u (%.3f) after "
                    "%d in the dark; the timer showed %s\n",
                    unsigned(result.lit_level), double(result.lit_value), result.lit_frames,
                    unsigned(result.dark_level), double(result.dark_value), result.dark_frames,
                    result.timer.c_str());
        return false;
    }
    std::printf("demo_devices: light level 2 in the lamp's pool, 0 in the dark; the timer showed %s\n",
                result.timer.c_str());
    return true;
}

} // namespace vfx
