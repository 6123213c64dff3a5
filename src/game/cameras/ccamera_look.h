#pragma once
// The look cameras of a body: third-person views.
//
// ccamera_look orbits behind the position it is given, at the zoom
// distance, turned by its own yaw and pitch offsets on top of the view
// angles; where the scene blocks the way back, a ray from the position
// pulls it in (smoothly: each update keeps a quarter of the old distance).
// Input actions turn the orbit ("left", "right", "up", "down"), zoom it
// ("cam_zoom_in", "cam_zoom_out") and centre it ("respawn").
//
// ccamera_look_free stays where the previous camera was when it became
// active and only turns: from that camera's direction by the orbit
// offsets.
//
// Threads: the thread that updates the owning body.

#include "game/cameras/ccamera_base.h"

// The share of its old distance a look camera keeps each update (0.25).
extern float c_cam_slide_inert;

class ccamera_look : public ccamera_base {
public:
    // The camera base's class data, then "lim_zoom" (vec2f: least and
    // greatest distance) and "zoom_speed" (fp32: distance per second).
    struct static_params : ccamera_base::static_params {
        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;

        _vec2<float> lim_zoom = {0, 0};
        float zoom_speed = 0;
    };

    // The input actions the camera answers (the engine's action numbers).
    enum action_kind : int {
        action_left = 5,
        action_right = 6,
        action_up = 7,
        action_down = 8,
        action_zoom_in = 22,
        action_zoom_out = 23,
        action_respawn = 59,
    };

    using ccamera_base::ccamera_base;

    // The base's; the zoom two thirds of the way toward the least distance,
    // nothing smoothed yet, the orbit centred.
    void on_load_static_data() override;
    // The base's state, then "_prev_dist" and "_dist" (the offsets are not
    // saved).
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;
    void on_deactivate() override {}
    // Turns or zooms by the action (a zoom by `a`, or by the zoom speed over
    // the frame when `a` is 0); the offsets and the zoom stay in range.
    void action(int kind, float a, float b) override;
    void do_update(_vec3<float>& angles, const _vec3<float>& position, const _vec3<float>& rotation_offset) override;

    // `params` holds a record of this kind for every look camera.
    const static_params& look_params() const { return static_cast<const static_params&>(*params); }

    // The smoothed distance from the position to the camera.
    float _prev_dist = 0;
    // The wanted distance (the zoom).
    float _dist = 0;
    // Orbit yaw in [-pi, pi] and pitch in [-pi/2, pi/2] added to the view.
    float yaw_offset = 0;
    float pitch_offset = 0;
};

class ccamera_look_free : public ccamera_look {
public:
    using ccamera_look::ccamera_look;

    // The base's handover (it takes the previous camera's position), then
    // the yaw and pitch of the previous camera's direction.
    void on_activate(ccamera_base& previous, int take_attachment) override;
    // Ignores its arguments: the frame turns from the activation angles by
    // the orbit offsets, at the position of the activation.
    void do_update(_vec3<float>& angles, const _vec3<float>& position, const _vec3<float>& rotation_offset) override;

    float activation_yaw = 0;
    float activation_pitch = 0;
};
