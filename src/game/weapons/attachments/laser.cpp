/*
 * Builds the lights, ray model and flare from a parameter block, keeps them at the model's locator
 * and draws the beam between the lights and whatever the pick hits. A frame places the lights
 * first, because the beam takes its origin and direction from the dot light's record, not from the
 * object. The beam then goes through trace, construct_matrix and update_ray, either at once or as
 * a pool job working on copied inputs. Parts that could not be made stay null, and the methods
 * that use them test for that.
 */
#include "game/weapons/attachments/laser.h"

#include <algorithm>
#include <cmath>

#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/math/matrix4.h"
#include "core/math/urandom.h"
#include "game/level/level_overlays.h"
#include "objects/base/uobject.h"
#include "physics/world/ray_front.h"
#include "uRender/front/server.h"
#include "uRender/models/model_fields.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// The beam's pick: the level's geometry, and objects' forms on request.
constexpr u32 beam_static_options = uspatial::ray_defs::option_static_forms;
constexpr u32 beam_object_options = uspatial::ray_defs::option_dynamic_forms;

_vector beam_row(const _vec3<float>& v, float w)
{
    return {v.x, v.y, v.z, w};
}

// Null without a renderer or when it makes no light; switch_light and place_light accept that.
// Brightness has no field of its own here: it is multiplied into the four colour channels, so a
// channel of 0.5 at brightness 2 is stored as 1.0.
laser::light_ptr world_light(float range, float near_plane, float angle, const _vec4<float>& color, float brightness)
{
    laser::light_ptr made = g_render ? g_render->create_light() : laser::light_ptr();
    if (!made)
        return made;
    urender::light_data& data = made->data;
    // Off: no notice is owed until it is switched on.
    data.flags = (data.flags & ~(urender::light_flags::type_mask | urender::light_flags::enabled)) |
                 urender::light_spot_normal;
    data.range = range;
    data.near_plane = near_plane;
    data.cone = angle;
    data.color = {color.x * brightness, color.y * brightness, color.z * brightness, color.w * brightness};
    return made;
}

// Does nothing when the light is already in the wanted state, so it can be called every frame
// without sending a notice each time.
void switch_light(urender::light_proxy* light, bool on)
{
    if (!light || ((light->data.flags & urender::light_flags::enabled) != 0) == on)
        return;
    // The notice goes out before the record changes, as in place_light; keep that order when
    // adding fields.
    light->notify_change(true);
    if (on)
        light->data.flags |= urender::light_flags::enabled;
    else
        light->data.flags &= ~urender::light_flags::enabled;
}

// The axes are brought to unit length because a locator matrix may carry scale. A zero axis stays
// zero, which construct_matrix recognises and replaces from the locator.
void place_light(urender::light_proxy* light, const _matrix& at)
{
    if (!light)
        return;
    light->notify_change(false, urender::light_changes::place | urender::light_changes::shape);
    light->data.position = {at.c.x, at.c.y, at.c.z};
    light->data.direction = laser_unit({at.k.x, at.k.y, at.k.z});
    light->data.axis = laser_unit({at.i.x, at.i.y, at.i.z});
}

} // namespace

_matrix laser_locator_world(urender::model* model, const _matrix& world)
{
    uskeleton::skeleton* control = model ? model->control() : nullptr;
    const uskeleton::skeleton_value* skeleton = control && control->model ? control->model->skeleton.get() : nullptr;
    if (!skeleton)
        return world;
    // 0xFFFF means not found, for the attachment point and then for the root bone; with neither,
    // the object's own transform is the answer.
    u16 point = skeleton->attp_id(str_shared("loc_laser"));
    if (point == 0xFFFF)
        point = control->root_bone();
    if (point == 0xFFFF)
        return world;
    // The point's transform is relative to the model, so it goes on the left and the object's
    // world transform is applied after it.
    return matrix4::mul(matrix4::from_43T(control->attp_transform(point, 0)), world);
}

// ---- the ray -----------------------------------------------------------------------------------

_vector backlight_data::trace(const gtl::weak_ptr<uobject>& skip, const urender::light& light, bool with_objects,
                              bool disperse, float dispersion, float max_distance, float range_cut, float inertia)
{
    // The scatter is added to each axis of the direction before it is made unit length again, so
    // it acts as an angle: with direction (0, 0, 1) and dispersion 0.01, x shifts by at most about
    // 1 cm per metre of beam.
    _vec3<float> direction = light.data.direction;
    if (disperse && dispersion != 0) {
        direction.x += urandom::game.range(-dispersion, dispersion);
        direction.y += urandom::game.range(-dispersion, dispersion);
        direction.z += urandom::game.range(-dispersion, dispersion);
    }
    direction = laser_unit(direction);
    uspatial::ray_defs ray;
    ray.origin = light.data.position;
    ray.dir = direction;
    // A negative distance becomes zero. That skips the pick below and also keeps the upper bound
    // of the clamp from falling under its lower one.
    ray.range = std::max(max_distance, 0.0f);
    ray.options = beam_static_options | (with_objects ? beam_object_options : 0);
    uspatial::rq_result hit;
    const bool hits = ray.range > 0 && uspatial::ray_pick(ray, nullptr, hit, skip);
    // A hit at 10 m with a cut of 0.2 gives 9.8; a hit at 0.1 m gives 0 instead of a beam pointing
    // backwards. Without a hit the cut comes off the full range.
    const float wanted = std::clamp((hits ? hit.distance : ray.range) - range_cut, 0.0f, ray.range);
    const float keep = std::clamp(inertia, 0.0f, 1.0f);
    // Smoothing goes by calls, not by time. With inertia 0.75, a length of 10 and a wanted length
    // of 2, this call gives 7.5 + 0.5 = 8 and the next 6.5. At inertia 1 the first length stays
    // for good.
    length = length < 0 ? wanted : length * keep + wanted * (1 - keep);
    const _vec3<float>& from = ray.origin;
    return {from.x + direction.x * length, from.y + direction.y * length, from.z + direction.z * length, 1};
}

void backlight_data::construct_matrix(const urender::light& light, const _matrix& locator, _matrix& out) const
{
    // This is the light's own direction without the scatter from trace, so the scatter reaches the
    // drawn beam through its length and does not tilt it.
    _vec3<float> k = laser_unit(light.data.direction);
    if (k.x == 0 && k.y == 0 && k.z == 0)
        k = laser_unit({locator.k.x, locator.k.y, locator.k.z});
    // The order of both cross products sets the handedness: direction (0, 0, 1) and side axis (1,
    // 0, 0) give j = (0, 1, 0), then i = (1, 0, 0) again. A side axis that is zero or parallel to
    // the direction gives a zero product, and the locator's j steps in.
    _vec3<float> j = laser_unit(laser_cross(k, light.data.axis));
    if (j.x == 0 && j.y == 0 && j.z == 0)
        j = laser_unit({locator.j.x, locator.j.y, locator.j.z});
    const _vec3<float> i = laser_cross(j, k);
    out = {beam_row(i, 0), beam_row(j, 0), beam_row(k, 0), beam_row(light.data.position, 1)};
}

void backlight_data::update_ray(const gtl::weak_ptr<uobject>& object, const _vector& point,
                                const _matrix& transform) const
{
    if (!ray || !g_level || !g_level->overlays)
        return;
    const float dx = point.x - transform.c.x, dy = point.y - transform.c.y, dz = point.z - transform.c.z;
    // The end point is used for its distance from the origin alone; the overlay gets its direction
    // from the transform. The entry expires after overlay_life, so a lit beam has to be drawn
    // again before then.
    const float reach = std::sqrt(dx * dx + dy * dy + dz * dz);
    g_level->overlays->add_cheat_render(object, ray, transform.c, transform, reach,
                                        overlay_life, overlay_key, false);
}

// ---- the world laser ---------------------------------------------------------------------------

void laser::static_params::load(u_archive& in)
{
    thrd_light_range = in.r_fp32(0, "thrd_light_range");
    thrd_light_range_nearp = in.r_fp32(0, "thrd_light_range_nearp");
    thrd_light_angle = in.r_fp32(0, "thrd_light_angle");
    thrd_light_brightness = in.r_fp32(0, "thrd_light_brightness");
    thrd_light_color = in.r_color_vec4f(0, "thrd_light_color");
    thrd_backlight_range = in.r_fp32(0, "thrd_backlight_range");
    thrd_backlight_range_nearp = in.r_fp32(0, "thrd_backlight_range_nearp");
    thrd_backlight_angle = in.r_fp32(0, "thrd_backlight_angle");
    thrd_backlight_brightness = in.r_fp32(0, "thrd_backlight_brightness");
    thrd_backlight_color = in.r_color_vec4f(0, "thrd_backlight_color");
    // Read as a typed reference, while save writes the same key as a plain string with the
    // "ref_model" type; the key and type must match on both sides.
    thrd_backlight_ray = archive_fields::r_reference(in, 0, "thrd_backlight_ray", "ref_model");
    thrd_backlight_range_cut = in.r_fp32(0, "thrd_backlight_range_cut");
    thrd_backlight_inertion = in.r_fp32(0, "thrd_backlight_inertion");
    thrd_backlight_dispersion = in.r_fp32(0, "thrd_backlight_dispersion");
    thrd_backlight_dist_max = in.r_fp32(0, "thrd_backlight_dist_max");
    thrd_laser_flares_name = in.r_str(0, "thrd_laser_flares_name");
}

// Writes the fields in the order and under the keys that load reads, so a new parameter has to be
// added to both at the same place.
void laser::static_params::save(u_archive& out) const
{
    out.w_fp32(0, "thrd_light_range", "fp32", thrd_light_range);
    out.w_fp32(0, "thrd_light_range_nearp", "fp32", thrd_light_range_nearp);
    out.w_fp32(0, "thrd_light_angle", "fp32", thrd_light_angle);
    out.w_fp32(0, "thrd_light_brightness", "fp32", thrd_light_brightness);
    out.w_color_vec4f(0, "thrd_light_color", "color, vec4f", thrd_light_color);
    out.w_fp32(0, "thrd_backlight_range", "fp32", thrd_backlight_range);
    out.w_fp32(0, "thrd_backlight_range_nearp", "fp32", thrd_backlight_range_nearp);
    out.w_fp32(0, "thrd_backlight_angle", "fp32", thrd_backlight_angle);
    out.w_fp32(0, "thrd_backlight_brightness", "fp32", thrd_backlight_brightness);
    out.w_color_vec4f(0, "thrd_backlight_color", "color, vec4f", thrd_backlight_color);
    out.w_str(0, "thrd_backlight_ray", "ref_model", thrd_backlight_ray);
    out.w_fp32(0, "thrd_backlight_range_cut", "fp32", thrd_backlight_range_cut);
    out.w_fp32(0, "thrd_backlight_inertion", "fp32", thrd_backlight_inertion);
    out.w_fp32(0, "thrd_backlight_dispersion", "fp32", thrd_backlight_dispersion);
    out.w_fp32(0, "thrd_backlight_dist_max", "fp32", thrd_backlight_dist_max);
    out.w_str(0, "thrd_laser_flares_name", "stringz", thrd_laser_flares_name);
}

laser::~laser()
{
    light.reset();
    backlight.reset();
    beam.ray.reset();
    flare.reset();
}

void laser::load_dynamic(const static_params& params)
{
    // The block is kept by pointer and read again at each beam drawing, so it must outlive the
    // laser's use of it.
    world_params = &params;
    light = world_light(params.thrd_light_range, params.thrd_light_range_nearp, params.thrd_light_angle,
                        params.thrd_light_color, params.thrd_light_brightness);
    backlight = world_light(params.thrd_backlight_range, params.thrd_backlight_range_nearp,
                            params.thrd_backlight_angle, params.thrd_backlight_color,
                            params.thrd_backlight_brightness);
    // An unnamed ray model or a missing renderer gives a null ray, and draw_laser_beam then draws
    // nothing. init also forgets the old length, so the next trace is not smoothed from an earlier
    // load.
    beam.init(params.thrd_backlight_ray.size() && g_render
                  ? g_render->model_create(params.thrd_backlight_ray, gtl::intrusive_ptr<vfs::ireader>(), 1)
                  : backlight_data::model_ptr());
    flare = params.thrd_laser_flares_name.size() && g_game && g_game->flares
                ? g_game->flares->create(params.thrd_laser_flares_name)
                : flares::instance_ptr();
    if (flare)
        flare->enabled = false;
}

// A queued beam job reads the light and the ray through this object, so withdraw_backlight_jobs
// belongs before this call. world_params stays set, but draw_laser_beam stops at the null light.
void laser::unload_dynamic()
{
    update_laser_state(false);
    light.reset();
    backlight.reset();
    beam.ray.reset();
    flare.reset();
}

// Judged by the dot's light alone; update_laser_state switches both lights together, so the glow
// is not asked.
bool laser::lights_on() const
{
    return light && (light->data.flags & urender::light_flags::enabled) != 0;
}

void laser::update_laser_state(bool on)
{
    switch_light(light.get(), on);
    switch_light(backlight.get(), on);
    if (flare)
        flare->enabled = on;
}

void laser::update_laser_light(uobject& object)
{
    const _matrix at = laser_locator_world(object.model.get(), object.xform);
    place_light(light.get(), at);
    place_light(backlight.get(), at);
    if (flare) {
        // The fourth component is 1 for a position and 0 for a direction, so a translation would
        // move the first and not the second.
        flare->position = {at.c.x, at.c.y, at.c.z, 1};
        const _vec3<float> k = laser_unit({at.k.x, at.k.y, at.k.z});
        flare->direction = {k.x, k.y, k.z, 0};
    }
}

// Draws at once on the calling thread and advances the same beam length as the pool job, so it
// must not run while a job is pending. The locator is worked out just for drawing, as removal does
// not read it.
void laser::update_laser_backlight(uobject& object, bool on, bool)
{
    const _matrix locator = on ? laser_locator_world(object.model.get(), object.xform) : object.xform;
    draw_laser_beam(gtl::weak_ptr<uobject>(&object), gtl::weak_ptr<uobject>(object.root()), on, locator);
}

void laser::queue_backlight(uobject& object, bool on)
{
    // The exchange is the gate for the m_beam_* fields: they are written after it is won, since a
    // pending job may still be reading them. A request that loses is dropped, even a switch-off,
    // and has to be made again.
    if (m_beam_queued.exchange(true, std::memory_order_acq_rel))
        return;
    m_beam_on = on;
    m_beam_owner = gtl::weak_ptr<uobject>(&object);
    m_beam_skip = gtl::weak_ptr<uobject>(object.root());
    m_beam_locator = on ? laser_locator_world(object.model.get(), object.xform) : object.xform;
    // Counted before the job enters the pool, because a worker may finish it before add returns.
    m_beam_jobs.queued();
    engine.pool().add(fastdelegate::MakeDelegate<&laser::backlight_job>(this));
}

// The laser may go once the count is told: that comes last.
void laser::backlight_job()
{
    draw_laser_beam(m_beam_owner, m_beam_skip, m_beam_on, m_beam_locator);
    // The release pairs with the acquire in queue_backlight, so the owner's thread overwrites the
    // fields after this job has finished reading them.
    m_beam_queued.store(false, std::memory_order_release);
    m_beam_jobs.finished();
}

void laser::withdraw_backlight_jobs()
{
    threading::taskpool& pool = engine.pool();
    // A blanked job never reaches backlight_job, so its flag is cleared here; otherwise
    // queue_backlight would refuse every later request. A job already running clears its own flag
    // and is waited for below.
    if (m_beam_jobs.withdraw(pool, fastdelegate::MakeDelegate<&laser::backlight_job>(this)))
        m_beam_queued.store(false, std::memory_order_release);
    m_beam_jobs.wait(pool);
}

void laser::wait_backlight_jobs() { m_beam_jobs.wait(engine.pool()); }

void laser::draw_laser_beam(const gtl::weak_ptr<uobject>& owner, const gtl::weak_ptr<uobject>& skip, bool on,
                            const _matrix& locator)
{
    // Switching off needs neither light nor parameters. It leaves the beam's length as it is, so
    // the next drawing is smoothed from the last length.
    if (!on) {
        if (beam.ray && g_level && g_level->overlays)
            g_level->overlays->remove_cheat_render(owner, backlight_data::overlay_key);
        return;
    }
    if (!light || !world_params || !beam.ray)
        return;
    // Each call moves the smoothed length on by one step, so a second drawing in the same frame
    // would make the beam settle faster.
    const _vector end = beam.trace(skip, *light, true, true, world_params->thrd_backlight_dispersion,
                                   world_params->thrd_backlight_dist_max, world_params->thrd_backlight_range_cut,
                                   world_params->thrd_backlight_inertion);
    _matrix transform;
    beam.construct_matrix(*light, locator, transform);
    beam.update_ray(owner, end, transform);
}
