#pragma once
// ccamera_station: the camera of a seat (a mounted gun, a vehicle), used
// by the camera set's driver mode. Its pitch range narrows as the yaw
// nears its limits (while the side factor is on), and its view may circle
// a horizontal pivot at the owner's distance and ride a vertical one.
//
// Threads: the thread that updates the owning body.

#include "game/cameras/ccamera_base.h"

class ccamera_station : public ccamera_base {
public:
    // The camera base's class data, then "limit_pitch_factor" and
    // "limit_pitch_min_ratio" (fp32).
    struct static_params : ccamera_base::static_params {
        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;

        float limit_pitch_factor = 0;
        float limit_pitch_min_ratio = 0;
    };

    using ccamera_base::ccamera_base;

    void on_load_static_data() override;
    // The base's state, then "_last_yaw", "_side_factor", "_hpivot",
    // "_vpivot", "_hpivot_dist", "_vpivot_dist".
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;
    // The base's handover; the side factor comes on.
    void on_activate(ccamera_base& previous, int take_attachment) override;
    // The pivots go out of use.
    void on_deactivate() override;
    // The blended pitch range narrowed by the yaw of the last update_yaw
    // (and the step slowed with it), soft limits always on.
    void update_pitch(float& angle, float& pending, float reference, float fraction) override;
    // The blended yaw range, soft limits always on; keeps the relative yaw
    // in 16-bit steps for update_pitch.
    void update_yaw(float& angle, float& pending, float reference, float fraction) override;
    // The base's frame, then the pivots.
    void do_update(_vec3<float>& angles, const _vec3<float>& position, const _vec3<float>& rotation_offset) override;

    void switch_side_factor_off() { _side_factor = false; }
    void set_pivot(const _vec3<float>& hpivot, const _vec3<float>& vpivot, float hpivot_dist, float vpivot_dist);
    // Places the camera by the pivots in use (none: it stays).
    void process_pivots();

    // `params` holds a record of this kind for every station camera.
    const static_params& station_params() const { return static_cast<const static_params&>(*params); }

    // The yaw relative to the reference at the last update_yaw, [-pi, pi).
    float _last_yaw = 0;
    bool _side_factor = false;
    _vec3<float> _hpivot = {0, 0, 0};
    _vec3<float> _vpivot = {0, 0, 0};
    // A pivot is in use while its distance is not 0.
    float _hpivot_dist = 0;
    float _vpivot_dist = 0;
};

// An angle in [-pi, pi) on the 16-bit turn: the steps truncated toward 0,
// taken modulo 65536 (a tiny negative angle stays a tiny negative angle).
float yaw_in_steps(float angle);
