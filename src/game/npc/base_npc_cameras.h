#pragma once
// base_npc_cameras: the camera set of a body. Six cameras, one per use:
// the first eye, the ladder (a plain camera base), the look camera, the
// free look, the station (driver mode) and the locked first eye. One is
// active at a time (the body's active_camera); switching hands the view
// over (the old camera's frame, maybe its attachment) and blends the set's
// own frame from the old view to the new one over the time asked.
//
// The set's frame (position, direction, normal) is what the body's view
// reads each frame after cam_update.
//
// The eye stands over the body's feet at its camera height: the height of
// the body's current physics box times the class's
// "camera_height_factor", unless a station has fixed it. A change of box
// (crouching, standing up) moves it there by a share of the way each
// update, not at once.
//
// Threads: the thread that updates the owning body.

#include <memory>

#include "core/archive/serializable_callback.h"
#include "core/math/vector.h"
#include "game/cameras/ccamera_base.h"
#include "game/cameras/ccamera_look.h"
#include "game/cameras/ccamera_station.h"

class base_npc;
class u_archive;
namespace vs {
class block;
}

// The class data of the six cameras, each in a section of its own:
// "actor_firsteye_cam", "actor_ladder_cam", "actor_look_cam",
// "actor_free_cam", "actor_station_cam", "actor_locked_cam". A missing
// section is logged and keeps its record's defaults.
struct base_npc_camera_data {
    void load(u_archive& in, u16 version);
    void save(u_archive& out) const;

    ccamera_base::static_params first_eye_cam;
    ccamera_base::static_params ladder_cam;
    ccamera_look::static_params look_cam;
    ccamera_look::static_params free_cam;
    ccamera_station::static_params station_cam;
    ccamera_base::static_params locked_cam;
};

class base_npc_cameras {
public:
    enum kind : u32 {
        first_eye = 0,
        ladder = 1,
        look = 2,
        free_look = 3,
        station = 4,
        locked = 5,
        kind_count = 6,
    };

    explicit base_npc_cameras(base_npc& body);
    ~base_npc_cameras();
    base_npc_cameras(const base_npc_cameras&) = delete;
    base_npc_cameras& operator=(const base_npc_cameras&) = delete;

    // Makes the six cameras with their records (kept by the caller, the
    // class's) and loads their class data; the first eye becomes active.
    void cam_init(const base_npc_camera_data& data);
    // Makes `which` the active camera: the old one deactivates, the new one
    // takes over its frame (with take_attachment its attachment too), the
    // old one's attachment is let go, and the set's frame blends over
    // `blend_seconds`. A kind past the six is logged and ignored.
    void cam_set(u32 which, int take_attachment, float blend_seconds);
    // The eye's height over the body's feet: the fixed height while one is
    // set, else the current physics box's height times the class's height
    // factor (the body's physics object is made first when it has none).
    float camera_height();
    // Fixes the eye's height at the box's eye height of now (a height
    // already fixed stays), or lets it follow the box again: a station
    // keeps the view where it is while its user crouches in its seat.
    void camera_height_fix(bool fix);
    // The same height read as it stands: a body without its physics object
    // gives its bounding box's.
    static float eye_height(const base_npc& body);
    // The eye in the world: the body's transform of the point the camera
    // height (smoothed) stands over its feet. Moves the smoothed height a
    // share of the way to the camera height: once an update.
    _vec3<float> eye_point();
    // The active camera's update, then the set's frame.
    void cam_update(_vec3<float>& angles, const _vec3<float>& position, const _vec3<float>& rotation_offset);
    // The station camera's limits (driver mode).
    void cam_set_driver(const _vec2<float>& yaw, const _vec2<float>& soft_yaw, const _vec2<float>& pitch,
                        const _vec2<float>& soft_pitch, float factor, float seconds);
    void cam_switch_side_factor_off();
    void cam_set_pivot(const _vec3<float>& hpivot, const _vec3<float>& vpivot, float hpivot_dist, float vpivot_dist);

    // ---- the attached view ----
    // Attaches the active camera (and the locked one, when another is
    // active) to the target's point `attp` at `offset`, or, without one, at
    // the offset that keeps the view where the body is; the frame blends
    // there at `accrue` (per second; above 1000 at once) and `on_end` comes
    // through the timer queue when it is there. False for a dead target or
    // no point, and when the active camera is not the locked one; true
    // when it is (the caller restarts its camera lock).
    bool cam_set_attach(const gtl::weak_ptr<uobject>& target, u16 attp, const _matrix* offset, float accrue,
                        bool use_rotation, float use_rotation_speed, const serializable_callback& on_end,
                        bool exclusive, const vs::block* block, float rotation_coef);
    // Lets the view go at `falloff` (per second; above 1000 at once); with
    // `keep_rot` the body keeps the view's heading. Without an attachment
    // only a "![G]" line, and `on_end` at once.
    void cam_unset_attach(float falloff, bool keep_rot, const serializable_callback& on_end, const vs::block* block);
    // The attached view turns with its point (or not) at that speed, on the
    // active camera and the locked one; answers the speed.
    float cam_change_attach(bool use_rotation, float use_rotation_speed);
    // Takes both end callbacks out of the timer queue (they are kept).
    void remove_on_end_callback();
    bool attach_exclusive() const { return m_attach_exclusive; }
    const vs::block* attach_block() const { return m_attach_block; }

    // Null before cam_init.
    ccamera_base* camera(u32 which) const { return which < kind_count ? m_cameras[which].get() : nullptr; }
    u32 active_kind() const { return m_active; }

    // The set's frame.
    _vec3<float> position = {0, 0, 0};
    _vec3<float> direction = {0, 0, 1};
    _vec3<float> normal = {0, 1, 0};

private:
    base_npc& m_body;
    std::unique_ptr<ccamera_base> m_cameras[kind_count];
    // The station camera among them, for driver mode.
    ccamera_station* m_station = nullptr;
    u32 m_active = first_eye;
    // The eye's smoothed height over the feet.
    float m_prev_cam_height = 0;
    // The fixed eye height; 0 while it follows the box.
    float m_camera_height_fixed = 0;
    // The switch's blend, from the set's frame at the switch.
    ublender m_blend;
    _vec3<float> m_from_position = {0, 0, 0};
    _vec3<float> m_from_direction = {0, 0, 1};
    _vec3<float> m_from_normal = {0, 1, 0};

    // ---- the attached view ----
    // The set's frame blends from where it is over 1 / `rate` seconds.
    void blend_from_here(float rate);
    // Posts `callback` for the end of the current blend (nothing when empty).
    void call_at_blend_end(const serializable_callback& callback);
    bool m_attach_exclusive = false;
    const vs::block* m_attach_block = nullptr;
    serializable_callback m_on_attach_end;
    serializable_callback m_on_detach_end;
    float m_rotation_coef = 1;
};
