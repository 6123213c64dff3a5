/*
 * Holds the single copies of the frame's view and camera values, and a pointer to environment
 * state that its installer owns.
 */
#include "uRender/front/scene_inputs.h"

namespace urender {

namespace {

frame_view s_view;
camera_state s_camera;
const environment_state* s_environment = nullptr;

} // namespace

frame_view& scene_view() { return s_view; }
camera_state& scene_camera() { return s_camera; }
const environment_state* scene_environment() { return s_environment; }
void set_scene_environment(const environment_state* state) { s_environment = state; }

threading::mutex& scene_environment_lock()
{
    // Built on the first call, which C++ makes safe when two threads arrive together.
    static threading::mutex lock("scene_inputs::environment");
    return lock;
}

} // namespace urender
