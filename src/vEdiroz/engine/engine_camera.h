#pragma once
// engine_camera: the view the frame is drawn from, embedded in the engine
// object (cengine::camera()). The camera manager writes the view frame, the
// matrices and the post-process block each frame; the renderer copies it
// into its frame camera in its update and reads only the copy while it
// draws. The gas mask writes the gas-mask target.
//
// The post-process block (spp) is a weighted sum: every playing camera
// track adds its contribution with its weight, and normalize() turns the
// sums into weighted means. A group's flag bit says some track
// contributed; a group without its bit keeps its identity value.
//
// Threads: the game half writes the view (position, axes, matrices,
// frustum, far distance, field of view, post-process block): the player's
// cameras and the camera manager at the frame's end (cgame::frame_end_work,
// a task-pool job of the game half), the level and its scripts on the
// secondary thread; the gas mask writes its target there too. The
// renderer's update (main thread, serial half) moves the gas-mask amounts
// and copies the whole camera for its frame. Code of the game half reads
// the camera as it stands. What runs beside the game half reads a copy:
// the renderer's passes its frame camera (crender::frame_camera), and jobs
// and other threads camera_view, the view the engine publishes once a frame
// at the start of the serial half, where no job runs (cengine::frame_view):
// sector detection, the lights' level of detail and occlusion, the particle
// job, and the sound's and the AI's views to come.

#include "core/math/frustum.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/types.h"

// What threads other than the game half read of the view while a frame
// runs: the camera as the last game half left it (engine_camera::published).
struct camera_view {
    _vector position = {0, 0, 0, 1};
    _vector direction = {0, 0, 1, 0};
    frustum view;
    float far_distance = 100.0f;
    // Width / height; -1 until a frame set it.
    float aspect = -1.0f;
};

struct engine_camera {
    // The least gas-mask amount that counts as present.
    static constexpr float min_value_gasmask = 1e-7f;

    // Post-process parameters. Each group is a set of sums, the sum of the
    // weights they were added with, and its bit in `flags`.
    struct spp {
        enum group : u32 {
            group_dof = 0x01,
            group_noise = 0x02,
            group_color_mul = 0x04,
            group_color_add = 0x08,
            group_color_dot = 0x10,
            group_fov = 0x20,
            group_hud_fov = 0x40,
            group_dof_sky = 0x80,
        };

        float dof_near = 0;
        float dof_focus = 0;
        float dof_far = 0;
        float dof_sky_scale = 0;
        // Multiplies the field of view; set, never summed or divided.
        float fov_factor = 1;
        float hud_fov = 0;
        float hud_fov_weight = 0;
        float dof_near_weight = 0;
        float dof_focus_weight = 0;
        float dof_far_weight = 0;
        float dof_sky_scale_weight = 0;
        float noise = 0;
        float noise_weight = 0;
        float color_add[3] = {0, 0, 0};
        float color_add_weight = 0;
        // R, G, B and the dot's own weight.
        float color_dot[4] = {1.0f / 3, 1.0f / 3, 1.0f / 3, 0};
        float color_dot_weight = 0;
        float color_mul[3] = {1, 1, 1};
        float color_mul_weight = 0;
        u32 flags = 0;

        // The sums become weighted means; groups that nobody contributed to,
        // or whose weight is too small to divide by, take their defaults
        // (depth of field -3000, 10, 3000, sky scale 0.1, HUD FOV 1).
        void normalize();
    };

    engine_camera();

    _vector position = {0, 0, 0, 1};
    // The view direction, then the view's up and right axes.
    _vector direction = {0, 0, 1, 0};
    _vector up = {0, 1, 0, 0};
    _vector right = {1, 0, 0, 0};
    _matrix view_matrix;
    _matrix projection;
    _matrix view_projection;
    // The view's frustum: no plane until a view is committed.
    frustum view;
    float far_distance = 100.0f;
    // The player's slowly following stealth light level and its direction.
    _vec3<float> stealth_light = {0, 0, 0};
    _vec3<float> stealth_direction = {0, 0, 0};
    spp pp;
    // The vertical field of view, in degrees.
    float fov;
    // Width / height of the view; -1 until a frame sets it.
    float aspect = -1.0f;
    float motion_blur = 0;
    float bloom_scale = 1;
    // The amount the gas-mask effect moves to.
    float gasmask_target = 0;
    float force_feedback1 = 0;
    float force_feedback2 = 0;
    // The drawn gas-mask amount follows gasmask_current, which moves to
    // the target (approach_step).
    float gasmask_smoothed = 0;
    float gasmask_current = 0;
    // The gas mask's colour and the direction its marks are lit from.
    _vector gasmask_color = {1, 1, 1, 1};
    _vector gasmask_direction = {0, 0, 1, 0};

    // Moves gasmask_current toward the target by at most step / 3 (never
    // below min_value_gasmask while falling short of the target), then the
    // smoothed amount toward it by a tenth of the difference.
    void approach_step(float step);
    // Builds the view frame, the view, projection and view-projection
    // matrices and the six-plane frustum from an eye position, a direction
    // (unit length) and an up vector. An up vector parallel to the
    // direction keeps the previous up.
    void commit_view(const _vector& eye, const _vector& dir, const _vector& new_up);
    // The camera of a precache frame (from the engine's precache step and
    // step count): steps 1 and 2 look up, the others turn the view round
    // the vertical, so the warm-up frames see every side of the eye. The
    // view matrix, view projection and frustum follow the turned frame;
    // the projection and the eye position are kept.
    void build_precache_frame();
    // The part of the camera that other threads read.
    camera_view published() const { return {position, direction, view, far_distance, aspect}; }

private:
    // The view matrix from the frame.
    void commit_view_matrix();
    // The view matrix, view projection and frustum from the frame.
    void commit_matrices();
};

// The identity post-process block, which the camera manager mixes into.
extern const engine_camera::spp g_ident_spp;

// "r_near_plane": the near plane of every view (m), 0.01 to 10; the
// camera's projection and the renderer's passes read it, the renderer's
// console variables set it. Written on the main thread between frames.
extern float r_near_plane;
