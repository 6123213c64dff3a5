#pragma once
// The level graph's move-to-camera: the signal demo_view_signal
// (tools/lib/level/demo/demo_props.h) has the graph put the crate
// "demo_prop_viewed" at the view camera's pose; frames run until it echoes
// demo_viewed_line, and the crate's pose is measured against the camera's
// pose at the signal (the graph runs the move within that call).
//
// Tools code: the game thread of a running engine whose level has loaded.

#include <string>

namespace vfx {

struct demo_view_crate {
    std::string missing;
    int echoes = 0;
    // The crate's distance from the camera's position and the largest
    // difference of its three axes from the camera's.
    float off = -1, turned = -1;
};

demo_view_crate move_demo_crate_to_view(void (*frame)(), int frame_limit);
// "demo_combat: the level graph put 'demo_prop_viewed' at the view
// camera's pose ('demo: crate at the view')" (and true), or a line saying
// what it did not.
bool print_demo_view_crate(const demo_view_crate& view);

} // namespace vfx
