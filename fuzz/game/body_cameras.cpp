// Arbitrary bytes as the saved state of a body's cameras: the shot
// effector's, then a first-eye camera's, a look camera's, a free-look
// camera's and a station camera's, one after the other; then a whole
// camera set's record and a script's attach request (a live, removed or
// no target, any point, any blend speeds: 0, 1000, infinity, not a
// number). The loads stay inside the bytes, the effector turns any
// direction (NaNs included), the cameras update their angles and frames
// from whatever they read without trapping (the first eye with the
// effector linked, the look camera's actions, the station's pivots), the
// set rides to the attachment and back, and what they read saves again.

#include <cstddef>
#include <cstdint>

#include "archive_input.h"
#include "fuzz_check.h"
#include "game/cameras/ccamera_first_eye.h"
#include "game/cameras/ccamera_look.h"
#include "game/cameras/ccamera_station.h"
#include "game/npc/base_npc_cameras.h"
#include "game/player/shot_effector.h"
#include "objects/base/base_npc.h"
#include "objects/spawning/uobject_t.h"
#include "fuzz_target.h"

namespace {

template <class Params>
Params limited_class()
{
    Params p;
    p.lim_yaw = {-1, 1};
    p.lim_pitch = {-0.5f, 0.5f};
    p.lim_roll = {-0.1f, 0.1f};
    p.yaw_limited = p.pitch_limited = p.roll_limited = true;
    p.limit_factor = 2;
    return p;
}

void turn_camera(ccamera_base& camera)
{
    float pitch = 0.4f, yaw = -2, roll = 0, pending = 0.3f;
    camera.update_pitch(pitch, pending, 0, 0.25f);
    camera.update_yaw(yaw, pending, 1, 0.25f);
    camera.update_roll(roll, pending, 0, 0.25f);
    for (int kind : {5, 7, 22, 23, 59})
        camera.action(kind, 0.5f, 0);
    _vec3<float> angles = {pitch, yaw, roll};
    camera.update(angles, {1, 2, 3}, {0.1f, 0.2f, 0.3f});
}

const ccamera_base::static_params& base_class()
{
    static const ccamera_base::static_params params = limited_class<ccamera_base::static_params>();
    return params;
}

const ccamera_look::static_params& look_class()
{
    static const ccamera_look::static_params params = [] {
        ccamera_look::static_params p = limited_class<ccamera_look::static_params>();
        p.lim_zoom = {1, 4};
        p.zoom_speed = 2;
        return p;
    }();
    return params;
}

const ccamera_station::static_params& station_class()
{
    static const ccamera_station::static_params params = [] {
        ccamera_station::static_params p = limited_class<ccamera_station::static_params>();
        p.limit_pitch_factor = 1.5f;
        p.limit_pitch_min_ratio = 0.2f;
        return p;
    }();
    return params;
}

class fuzz_body final : public base_npc {};
using plain = uobject_t<uobject, 1, 25>;

// The set's record, then an attach and a detach as a script asks them,
// each followed by a few frames.
void ride_the_set(u_archive& in)
{
    gtl::intrusive_ptr<fuzz_body> body(new fuzz_body);
    body->init_view();
    base_npc_cameras& set = *body->cameras();
    set.load_active(in, 1);
    const u8 target_kind = in.r_u8(0, "target");
    const u16 attp = in.r_u16(0, "attp");
    const float accrue = in.r_fp32(0, "accrue"), falloff = in.r_fp32(0, "falloff");
    const bool keep_rot = in.r_bool(0, "keep_rot");
    gtl::intrusive_ptr<plain> holder(new plain);
    const gtl::weak_ptr<uobject> target =
        target_kind == 0 ? gtl::weak_ptr<uobject>() : gtl::weak_ptr<uobject>(holder.get());
    if (target_kind == 2)
        holder.reset();
    (void)set.cam_set_attach(target, attp, nullptr, accrue, true, accrue, {}, false, nullptr, 0.5f);
    for (const float dt : {0.0f, 0.016f, 0.5f, 0.0f})
        check(set.cam_update(dt));
    set.cam_unset_attach(falloff, keep_rot, {}, nullptr);
    for (const float dt : {0.0f, 0.016f, 0.5f})
        check(set.cam_update(dt));
    check_saves([&](u_archive& out) { set.save_active(out); });
}

} // namespace

FUZZ_TARGET(body_cameras)(const uint8_t* data, size_t size)
{
    archive_input input(data, size);
    if (!input.archive)
        return 0;
    ccamera_shot_effector effector;
    effector.load_active(*input.archive, 1);
    const _vec3<float> directions[] = {{0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {0, 0, 0}, {1, 2, 3}};
    for (_vec3<float> d : directions)
        check(effector.process(0, d, 0));
    float pitch = 0, yaw = 0;
    effector.apply_delta_angles(&pitch, &yaw);
    effector.apply_last_angles(&pitch, &yaw);

    const gtl::weak_ptr<uobject> nobody;
    ccamera_first_eye eye{nobody};
    ccamera_look look{nobody};
    ccamera_look_free free_look{nobody};
    ccamera_station station{nobody};
    eye.params = &base_class();
    look.params = free_look.params = &look_class();
    station.params = &station_class();
    ccamera_base* const cameras[] = {&eye, &look, &free_look, &station};
    for (ccamera_base* camera : cameras) {
        camera->on_load_static_data();
        camera->load_active(*input.archive, 1);
    }
    eye.effector = &effector;
    free_look.on_activate(look, 1);
    station.on_activate(eye, 0);
    station.set_pivot(station._hpivot, station._vpivot, 1, 1);
    for (ccamera_base* camera : cameras)
        turn_camera(*camera);
    check_saves([&](u_archive& out) {
        effector.save_active(out);
        for (const ccamera_base* camera : cameras)
            camera->save_active(out);
    });
    ride_the_set(*input.archive);
    return 0;
}
