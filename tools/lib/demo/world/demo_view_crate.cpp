/*
 * Signals the level graph to move a crate to the view camera, runs frames until the graph's echo
 * shows up in the log, then measures how far the crate's position and axes lie from the camera
 * pose saved beforehand. The printing function turns those measurements into a verdict.
 */
#include "demo/world/demo_view_crate.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/log/log.h"
#include "demo/demo_frames.h"
#include "level/demo/demo_props.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {
namespace {

// At file scope because the log callback is handed only the line, with no place for a caller's own
// counter.
std::atomic<int> s_viewed{0};

void count_view_echoes(const char* line)
{
    if (std::strstr(line, demo_viewed_line))
        ++s_viewed;
}

float view_apart(const _vector& a, const _vector& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

} // namespace

demo_view_crate move_demo_crate_to_view(void (*frame)(), int frame_limit)
{
    demo_view_crate view;
    uobject* crate = g_entities->e_find(demo_prop_viewed_id).get();
    if (!crate || !g_level) {
        view.missing = "crate 'demo_prop_viewed'";
        return view;
    }
    s_viewed = 0;
    // Listening starts before the signal, so an echo logged during that call is counted too.
    log_add_callback(count_view_echoes);
    const engine_camera& camera = engine.camera();
    // Copies, since the camera reference follows the running engine and may have moved by the time
    // the crate is measured.
    const _vector position = camera.position, right = camera.right, up = camera.up, direction = camera.direction;
    g_level->signal(str_shared(demo_view_signal), nullptr, 0);
    // The result is not needed here: running out of frames leaves the count at 0, which fails the
    // check when printed.
    demo_frames_until([] { return s_viewed.load() > 0; }, frame_limit);
    // One more frame gives a repeated echo the chance to be counted.
    frame();
    log_rem_callback(count_view_echoes);
    view.echoes = s_viewed.load();
    view.off = view_apart(crate->xform.c, position);
    view.turned = std::max({view_apart(crate->xform.i, right), view_apart(crate->xform.j, up),
                            view_apart(crate->xform.k, direction)});
    return view;
}

bool print_demo_view_crate(const demo_view_crate& view)
{
    if (!view.missing.empty()) {
        std::printf("demo_combat: the level has no %s\n", view.missing.c_str());
        return false;
    }
    // Exactly one echo is required: 0.004 m off with one echo passes, the same pose with two does
    // not.
    const bool placed = view.echoes == 1 && view.off < 0.01f && view.turned < 0.01f;
    if (placed)
        std::printf("demo_combat: the level graph put 'demo_prop_viewed' at the view camera's pose ('%s')\n",
                    demo_viewed_line);
    else
        std::printf("demo_combat: 'demo_prop_viewed': '%s' x%d, %.3f m from the camera, axes %.3f off\n",
                    demo_viewed_line, view.echoes, double(view.off), double(view.turned));
    return placed;
}

} // namespace vfx
