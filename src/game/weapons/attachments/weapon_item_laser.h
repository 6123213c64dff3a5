#pragma once
// The laser sight: the attachment weapon_item_laser and its first-person
// view model weapon_item_laser_hud_item.
//
// The view model has two render lights (a near one projecting the dot
// texture, a far one with its own range and size) placed every hud frame at
// the view model's "loc_laser" locator (its root bone without one), aimed
// by the record's angles and moved by a per-firearm offset, both of which
// change while the player aims, and a beam traced from the near light.
//
// The attachment carries the world laser (laser.h), shown only while a
// human other than the level's controlled object holds the firearm and is
// not at rest, or while scripts force it.
//
// The record (static_params) follows the hud item's own part; its
// per-firearm offsets are "light_pos" records keyed by the firearm's
// static-data id.
//
// Threads: the game thread (the HUD frame and the attachment's update);
// lights are written on it through their change protocol
// (uRender/lights/light.h). The attachment's beam may be traced on a
// task-pool worker, one job at a time (laser::queue_backlight), which
// unloading and the destructor withdraw or wait for.
// Records are loaded on the class registry's loading thread and read-only
// afterwards.

#include <atomic>

#include "core/containers/u_vector.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/taskpool.h"
#include "core/types.h"
#include "game/weapons/attachments/laser.h"
#include "game/weapons/attachments/weapon_item.h"
#include "objects/base/chud_item.h"
#include "uRender/lights/light_proxy.h"

class u_archive;

namespace laser_sight {

// One "light_pos" record: where the lights sit on one firearm, in the
// locator's axes, plain and while aiming.
struct light_position {
    u32 weapon_key = 0xFFFFFFFF;
    _vec3<float> offset = {0, 0, 0};
    _vec3<float> aim_offset = {0, 0, 0};
};

// The parameters of one light (near or far) that init gives it.
struct light_setup {
    bool spot = false;
    bool no_shadow = false;
    float radius = 0;
    float brightness = 0;
    float angle = 0;
    u8 scurve = 0;
    _vec4<float> color = {0, 0, 0, 0};
    _vec2<float> size = {0, 0};
    str_shared texture;
};

// The light kind: a spot light (4 without shadows, 5 shadowed) or a
// directional light (12, 13). "laser_light_shadow" set means no shadows.
u32 light_kind(bool spot, bool no_shadow);
// The range a light of `kind` with near plane `near_plane` gets for the
// radius: the radius itself unless it is at or below the kind's lower bound
// (1.1 near planes for shadowed kinds, else 0.01) or above 600, when it
// becomes the larger of the bound and the radius limited to 100.
float light_range(float radius, u32 kind, float near_plane);
// Direction and side axis, in the locator's axes, of the angle triple
// (a, b, c).
void light_axes(const _vec3<float>& angles, _vec3<float>& direction, _vec3<float>& side);

} // namespace laser_sight

class weapon_item_laser_hud_item : public chud_item {
public:
    // The record's fields in file order after the hud item's own part.
    struct static_params {
        u_vector<laser_sight::light_position> light_pos;
        bool spot = false;
        bool spot_far = false;
        float laser_light_radius = 0;
        float laser_light_brightness = 0;
        float laser_light_angle = 0;
        u8 laser_light_scurve = 0;
        _vec4<float> laser_light_color = {0, 0, 0, 0};
        bool laser_light_shadow = false;
        _vec3<float> laser_light_angles = {0, 0, 0};
        _vec3<float> laser_light_aim_angles = {0, 0, 0};
        _vec2<float> laser_light_size = {0, 0};
        str_shared laser_light_proj_map;
        float laser_light_far_radius = 0;
        float laser_light_far_brightness = 0;
        float laser_light_far_angle = 0;
        _vec2<float> laser_light_far_size = {0, 0};
        // The beam: its model's name and the trace settings.
        str_shared laser_backlight_ray;
        float laser_backlight_range_cut = 0;
        float laser_backlight_inertion = 0;
        float laser_backlight_dispersion = 0;
        float laser_backlight_dist_max = 0;

        // A "light_pos" count that the data left cannot hold is refused
        // with a "!" line: no record is read and the fields after it are.
        void load(u_archive& in, const gtl::intrusive_ptr<urender::model>& hud_model, u16 version);
        void save(u_archive& out) const;

        // The offsets of the firearm's first "light_pos" record; the zero
        // vector without one.
        _vec3<float> laser_light_offset(u32 weapon_key) const;
        _vec3<float> laser_light_aim_offset(u32 weapon_key) const;
        laser_sight::light_setup near_light() const;
        laser_sight::light_setup far_light() const;
    };

    // Near plane of both lights; bit 0x8000000 of their flag word is set
    // as the laser's mark.
    static constexpr float light_near_plane = 0.1f;
    static constexpr u32 laser_light_mark = 0x8000000;

    using chud_item::chud_item;
    ~weapon_item_laser_hud_item() override;

    // Creates both lights (switched on); nothing without a renderer or a
    // record.
    void init() override;
    // Switches the lights that are on off and lets them go.
    void deinit() override;
    void update_hud_state() override
    {
        update_light();
        update_backlight();
    }
    // Places both lights at the locator; nothing while either is missing.
    void update_light();
    // Traces the beam from the near light and draws it as the overlay of
    // the level's controlled object; nothing without a ray model, a near
    // light or a controlled object.
    void update_backlight();
    // The firearm the sight now sits on, then the lights and the beam
    // placed for it.
    void activate_light(u32 key);
    bool aiming() const override { return m_aiming; }
    void aiming(bool on) { m_aiming = on; }
    // The active data: "_aiming".
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;

    const static_params* params = nullptr;
    gtl::intrusive_ptr<urender::light_proxy> light_near;
    gtl::intrusive_ptr<urender::light_proxy> light_far;
    backlight_data backlight;
    // The static-data id of the firearm carrying the sight.
    u32 weapon_key = 0xFFFFFFFF;

private:
    gtl::intrusive_ptr<urender::light_proxy> make_light(const laser_sight::light_setup& setup) const;
    void release_light(gtl::intrusive_ptr<urender::light_proxy>& light);

    bool m_aiming = false;
};

class weapon_item_laser : public weapon_item, public laser {
public:
    // The attachment's parameters, then the world laser's.
    struct static_params : weapon_item_static_params {
        laser::static_params world;

        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    // The update flag of objects that update on task-pool workers.
    static constexpr u32 parallel_update = 0x2000;

    // Withdraws a beam job still queued and waits for a running one, then
    // removes the beam's overlay.
    ~weapon_item_laser() override;

    const static_params& laser_record() const { return *static_cast<const static_params*>(params); }

    // Forced on or off by scripts, else on while a human other than the
    // level's controlled object holds the firearm, is not at rest and no
    // first-person sight is shown.
    bool laser_active();
    // The world laser follows laser_active(); its beam is drawn now when
    // the hierarchy updates on a worker, else queued on the task pool. The
    // last beam job is waited for first: it reads the lights moved here.
    void update_state(u32 dt) override;
    // The world laser's beam for this attachment.
    void update_backlight() { update_laser_backlight(*this, laser_active(), false); }
    void on_hud_item_init() override;
    // Makes the view model first when there is none and the firearm's
    // holder sees the first-person view, then sets its aim flag.
    void aiming(bool on) override;
    // Forcing, as the laser-control script action sets it.
    void force(bool on)
    {
        laser_forced = 1;
        laser_forced_on = on ? 1 : 0;
    }
    void release_force() { laser_forced = 0; }

    using laser::load_dynamic;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    void unload_dynamic() override;
    weapon_item_laser* dcast_weapon_item_laser() override { return this; }

    u8 laser_was_on = 0;
    u8 laser_forced = 0;
    u8 laser_forced_on = 0;

private:
    weapon_item_laser_hud_item* laser_view();
};
