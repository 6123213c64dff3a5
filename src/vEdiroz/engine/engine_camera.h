#pragma once
// engine_camera: the view the frame is drawn from, embedded in the engine
// object (cengine::camera()).
//
// Threads: written by the game half and read by the scheduler and the
// particle job.

#include "core/math/frustum.h"
#include "core/math/vector.h"

struct engine_camera {
    _vector position = {0, 0, 0, 1};
    // The view direction and the view's up axis.
    _vector direction = {0, 0, 1, 0};
    _vector up = {0, 1, 0, 0};
    frustum view;
    // The current field of view, in degrees.
    float fov = 50.625f;
};
