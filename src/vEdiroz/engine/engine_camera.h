#pragma once
// engine_camera: the view the frame is drawn from, embedded in the engine
// object (cengine::camera()). The camera code writes it each frame; the
// renderer copies it into its frame camera in its update and reads only
// the copy while it draws.
//
// Threads: written by the game half and read by the scheduler, the
// particle job and the renderer's update (main thread).

#include "core/math/frustum.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"

struct engine_camera {
    engine_camera();

    _vector position = {0, 0, 0, 1};
    // The view direction, then the view's up and right axes.
    _vector direction = {0, 0, 1, 0};
    _vector up = {0, 1, 0, 0};
    _vector right = {1, 0, 0, 0};
    _matrix view_matrix;
    _matrix projection;
    _matrix view_projection;
    // The view's frustum: at most frustum::max_planes planes with their
    // count.
    frustum view;
    float far_distance = 100.0f;
    // The vertical field of view, in degrees.
    float fov;
    // Width / height of the view.
    float aspect = 16.0f / 9.0f;

    // ---- post-process parameters ----
    // The near, focus and far distances of the depth of field.
    float dof[3] = {0, 0, 0};
    // The gas mask's visible amount (0 off to 1 on), its colour and the
    // direction its marks are lit from; gasmask_target is where the
    // amount heads.
    float gasmask = 0;
    float gasmask_target = 0;
    _vector gasmask_color = {1, 1, 1, 1};
    _vector gasmask_direction = {0, 0, 1, 0};
    // The bloom kernel's scale (camera tracks animate it; "r_bloom_kernel_scale"
    // sets it).
    float bloom_kernel_scale = 0;

    // Moves the ramp toward the gas-mask target by at most step / 3 (never
    // below 1e-7 while falling), then the amount toward the ramp by a tenth
    // of the difference.
    void approach_step(float step);
    // The camera of a precache frame: a view that sees everything near, so
    // the warm-up frames touch every model and texture of the level.
    void build_precache_frame();

private:
    float m_gasmask_ramp = 0;
};
