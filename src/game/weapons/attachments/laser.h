#pragma once
// The world (third-person) laser: two render lights (the dot and the glow
// of the beam), a visible ray (backlight_data) and a lens flare, placed at
// the locator "loc_laser" of the model that carries them. The laser sight
// attachment (weapon_item_laser.h) is one; its level data makes the lights
// and the flare, and its update switches and places them.
//
// backlight_data is the visible ray: a pick from a light along its
// direction, shortened at the hit and smoothed over time, drawn as a model
// overlay of the level (game/level/level_overlays.h) under key 0xFFFFFFFF.
//
// Both live beside the laser sight, their only user, because the level's
// overlays sit above the world objects' folder.
//
// Threads: lights and the flare are switched and placed on the thread that
// updates the owner; the beam (trace and overlay) may run on a task-pool
// worker, one job at a time per laser (queue_backlight: m_beam_queued, and
// m_beam_jobs counts it so that unloading and destruction withdraw or wait
// for it), reading the lights' records that the owner wrote before queueing
// it and the m_beam_* fields the owner's thread wrote before the job went
// into the pool.

#include <atomic>
#include <cmath>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/taskpool.h"
#include "core/types.h"
#include "uRender/front/flares.h"
#include "uRender/lights/light_proxy.h"
#include "uRender/models/model.h"

class u_archive;
class uobject;

class backlight_data {
public:
    using model_ptr = gtl::intrusive_ptr<urender::model>;
    // The beam's overlay key.
    static constexpr u32 overlay_key = 0xFFFFFFFF;
    // How long one drawing of the beam lasts unless refreshed, ms.
    static constexpr u32 overlay_life = 100;

    void init(const model_ptr& model)
    {
        ray = model;
        length = -1.0f;
    }
    // Picks from the light's position along its direction (turned at random
    // by up to `dispersion` in each axis when `disperse`), skipping `skip`
    // and what hangs below it; the length is the hit's distance less
    // `range_cut` (at most `max_distance`), moved from the last length by
    // 1 - `inertia` (the first trace takes it whole). `with_objects` asks
    // objects' forms besides the level's. The end point of the beam.
    _vector trace(const gtl::weak_ptr<uobject>& skip, const urender::light& light, bool with_objects, bool disperse,
                  float dispersion, float max_distance, float range_cut, float inertia);
    // The ray's transform: at the light, its z axis the light's direction,
    // its x axis the light's side axis made square to it; `locator` gives
    // the axes when the light has no direction.
    void construct_matrix(const urender::light& light, const _matrix& locator, _matrix& out) const;
    // Draws the ray model from the transform's origin to `point` as the
    // object's overlay; nothing without a model or a level.
    void update_ray(const gtl::weak_ptr<uobject>& object, const _vector& point, const _matrix& transform) const;
    void remove() {}

    model_ptr ray;
    // Metres; -1 before the first trace.
    float length = -1.0f;
};

class laser {
public:
    using light_ptr = gtl::intrusive_ptr<urender::light_proxy>;

    struct static_params {
        float thrd_light_range = 0;
        float thrd_light_range_nearp = 0;
        float thrd_light_angle = 0;
        float thrd_light_brightness = 0;
        _vec4<float> thrd_light_color = {0, 0, 0, 0};
        float thrd_backlight_range = 0;
        float thrd_backlight_range_nearp = 0;
        float thrd_backlight_angle = 0;
        float thrd_backlight_brightness = 0;
        _vec4<float> thrd_backlight_color = {0, 0, 0, 0};
        str_shared thrd_backlight_ray;
        float thrd_backlight_range_cut = 0;
        float thrd_backlight_inertion = 0;
        float thrd_backlight_dispersion = 0;
        float thrd_backlight_dist_max = 0;
        str_shared thrd_laser_flares_name;

        void load(u_archive& in);
        void save(u_archive& out) const;
    };

    virtual ~laser();

    // Makes both lights (off), the ray model and the flare (hidden) from
    // the parameters; lights need a renderer, the flare a flares manager.
    virtual void load_dynamic(const static_params& params);
    // Writes nothing.
    virtual void save_dynamic(u_archive& out) { (void)out; }
    // Switches the lights off and lets them, the ray and the flare go.
    virtual void unload_dynamic();

    // Switches both lights on or off; off also hides the flare.
    void update_laser_state(bool on);
    // Places the lights and the flare at "loc_laser" of the object's model
    // (its root bone without one).
    void update_laser_light(uobject& object);
    // Off with a ray model: removes the object's beam overlay. On: traces
    // from the dot's light and draws the beam (nothing without a ray
    // model). `flag` is not used.
    void update_laser_backlight(uobject& object, bool on, bool flag);
    // The same with what a task-pool job is handed instead of the object,
    // whose state it must not read: the beam's owner, the hierarchy that
    // the trace skips, and the locator's world transform.
    void draw_laser_beam(const gtl::weak_ptr<uobject>& owner, const gtl::weak_ptr<uobject>& skip, bool on,
                         const _matrix& locator);

    bool lights_on() const;

    // The beam of `object` as a task-pool job: what the job draws with is
    // taken now on this thread; nothing while the last job is still
    // pending (the beam's length is the job's alone).
    void queue_backlight(uobject& object, bool on);
    // Blanks a beam job still waiting in the pool and waits for a running
    // one; wait_backlight_jobs only waits.
    void withdraw_backlight_jobs();
    void wait_backlight_jobs();

    light_ptr light;
    light_ptr backlight;
    backlight_data beam;
    flares::instance_ptr flare;
    const static_params* world_params = nullptr;

private:
    void backlight_job();

    threading::job_count m_beam_jobs;
    std::atomic<bool> m_beam_queued{false};
    bool m_beam_on = false;
    gtl::weak_ptr<uobject> m_beam_owner;
    gtl::weak_ptr<uobject> m_beam_skip;
    _matrix m_beam_locator = {};
};

// The unit vector (the zero vector for a zero length) and the cross
// product, for the lights' axes. Inline: every light placement of every
// frame calls them three times.
inline _vec3<float> laser_unit(const _vec3<float>& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 0))
        return {0, 0, 0};
    return {v.x / length, v.y / length, v.z / length};
}

inline _vec3<float> laser_cross(const _vec3<float>& a, const _vec3<float>& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The world transform of "loc_laser" on the model (its root bone without
// one) carried by `world`; `world` itself without a skeleton.
_matrix laser_locator_world(urender::model* model, const _matrix& world);
