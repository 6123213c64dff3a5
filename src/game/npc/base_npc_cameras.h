#pragma once
// base_npc_cameras: the camera set of a body. Six cameras, one per use:
// the first eye, the ladder (a plain camera base), the look camera, the
// free look, the station (driver mode) and the locked first eye. One is
// active at a time (the body's active_camera); switching hands the view
// over (the old camera's frame, maybe its attachment) and blends the set's
// own frame from the old view to the new one over the time asked.
//
// The set's frame (position, direction, normal) is what the body's view
// reads each frame after cam_update. It follows the active camera by the
// blend's `amount` (0 to 1, growing by `speed` per second; above 1000 per
// second a switch is there at once) and turns by `rotation_coef` per
// second: each update moves it that share of the way, so a blend slows as
// it arrives.
//
// The eye stands over the body's feet at its camera height: the height of
// the body's current physics box times the class's
// "camera_height_factor", unless a station has fixed it; the console
// variables "cam_anim_xz_factor" and "cam_anim_y_factor" take shares of
// the animated head bone into it. A change of box (crouching, standing up)
// moves it there by a share of the way each update, not at once.
//
// The attached view: scripts attach the active camera to a point of
// another object and let it go again; the end of each blend is reported
// once through its callback (on_attach_end when the view arrives,
// on_detach_end when it is back). The attachment is a weak reference: a
// target that dies or is removed counts as no attachment from then on, and
// a view still on its way to it reports its arrival at once.
//
// Threads: the thread that updates the owning body (the main thread); the
// console variables are written by the console on the same thread.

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

    // The console variables of the set; once at start-up.
    static void register_settings();

    // Makes the six cameras with their records (kept by the caller, the
    // class's) and loads their class data; the first eye becomes active.
    // Nothing when the cameras are made already.
    void cam_init(const base_npc_camera_data& data);
    // Makes `which` the active camera: the old one deactivates, the new one
    // takes over (with `flag` its attachment too), the old one's attachment
    // is let go, and the set's frame blends over at `speed` per second
    // (above 1000 at once; callers pass the largest float for a switch at
    // once). A kind past the six is logged and ignored.
    void cam_set(u32 which, float speed, int flag);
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
    // The eye in the body's model space: the camera height (smoothed) over
    // the feet, with the console variables' shares of the head bone. Moves
    // the smoothed height a share of the way to it: once a call.
    _vec3<float> eye_point();
    // The frame's step: the blend grows by dt (seconds; 0 leaves it), the
    // cameras are updated from the body's head angles at the eye (a dead
    // body's "first_eye" camera from its head bone), the head takes the
    // angles that come out, the set's frame follows the active camera and
    // the head animation turns toward the view. False without cameras.
    bool cam_update(float dt);
    // The station camera's limits at once (driver mode): the station camera
    // becomes active at once.
    void cam_set_driver(const _vec2<float>& yaw, const _vec2<float>& pitch, float factor);
    void cam_switch_side_factor_off();
    void cam_set_pivot(const _vec3<float>& hpivot, const _vec3<float>& vpivot, float hpivot_dist, float vpivot_dist);

    // ---- the attached view ----
    // Attaches the active camera (and the locked one, when another is
    // active) to the target's point `attp` at `offset`, or, without one, at
    // the offset that keeps the view where the body is; the frame blends
    // there at `accrue` (per second; above 1000 at once) and `on_end` is
    // called once when it is there. False for an empty or dead target or
    // no point (0xFFFF), and when the active camera is not the locked one;
    // true when it is (the caller restarts its camera lock).
    bool cam_set_attach(const gtl::weak_ptr<uobject>& target, u16 attp, const _matrix* offset, float accrue,
                        bool use_rotation, float use_rotation_speed, const serializable_callback& on_end,
                        bool exclusive, const vs::block* block, float rotation_coef);
    // Lets the view go at `falloff` (per second; above 1000 at once); with
    // `keep_rot` the body keeps the view's heading. `on_end` is called once
    // when the view is back. Without an attachment only a "![G]" line, and
    // `on_end` at once. A view let go before it arrived reports neither end.
    void cam_unset_attach(float falloff, bool keep_rot, const serializable_callback& on_end, const vs::block* block);
    // The attached view turns with its point (or not) at that speed, on the
    // active camera and the locked one; answers the speed.
    float cam_change_attach(bool use_rotation, float use_rotation_speed);
    // Takes both end callbacks out of the timer queue and forgets them:
    // neither is called from then on.
    void remove_on_end_callback();
    bool attach_exclusive() const { return m_attach_exclusive; }
    const vs::block* attach_block() const { return m_attach_block; }
    bool attached() const { return m_attached; }

    // The set's save record, then each camera's own in kind order. A
    // record of a camera the set has not made is skipped with a "!" line.
    void load_active(u_archive& in, u16 version);
    void save_active(u_archive& out) const;

    // Null before cam_init.
    ccamera_base* camera(u32 which) const { return which < kind_count ? m_cameras[which].get() : nullptr; }
    u32 active_kind() const { return m_active; }

    // The set's frame.
    _vec3<float> position = {0, 0, 0};
    _vec3<float> direction = {0, 0, 1};
    _vec3<float> normal = {0, 1, 0};
    // How fast the first eye's direction changes, per second.
    float cur_cam_velocity = 0;
    // Progress of the current blend, 0 to 1, and its growth per second.
    float amount = 1;
    float speed = 0;
    // How fast the frame turns after the active camera (per second; from
    // 0.99999988 up: at once).
    float rotation_coef = 1;

private:
    static std::unique_ptr<ccamera_base> make_camera(u32 kind, const gtl::weak_ptr<uobject>& owner);
    void update_cameras(const _vec3<float>& eye, _vec3<float>& angles, _vec3<float>& offset);
    void follow_active(const ccamera_base& active, float turn);
    void check_blend_end(ccamera_base& active);
    void turn_head_animation(const _vec3<float>& angles, const _vec3<float>& offset);

    base_npc& m_body;
    std::unique_ptr<ccamera_base> m_cameras[kind_count];
    // The station camera among them, for driver mode.
    ccamera_station* m_station = nullptr;
    u32 m_active = first_eye;
    // The eye's smoothed height over the feet.
    float m_prev_cam_height = 0;
    // The fixed eye height; 0 while it follows the box.
    float m_camera_height_fixed = 0;
    // The first eye's direction at the last update.
    _vec3<float> m_prev_cam_dir = {0, 0, 1};

    // ---- the attached view ----
    bool m_attached = false;
    bool m_attach_exclusive = false;
    const vs::block* m_attach_block = nullptr;
    serializable_callback m_on_attach_end;
    serializable_callback m_on_detach_end;
};
