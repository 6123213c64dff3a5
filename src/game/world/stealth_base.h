#pragma once
// How lit an object is, for the stealth model: enemies see a lit player
// from farther away and the player's wrist timer shows the level.
//
// calculate_luminosity measures the light arriving at a sphere near an
// object: the level's dynamic lights found by one box query of the world's
// spatial database (each by its type's falloff; shadowed types by one ray,
// unshadowed lights in other sectors by the sound portals' route), the sun
// by one ray and the hemisphere's ambient term. All rays of one call share
// one ray cache. stealth_base is a meter an object keeps: the measurement
// smoothed from frame to frame.
//
// Threads: luminosity_env::current and stealth_base::trace_query read the
// environment and the object on the game thread; calculate_luminosity
// runs on any thread (the player's stealth job runs it on a task-pool
// worker during the game half, while the render-side lights it reads are
// not committed) and writes only the caller's colour, direction and
// generator and its own thread's light list. One meter is never updated by
// two jobs at once.

#include "core/math/urandom.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class uobject;

// What the measurement takes of the environment: the sun (the lightning's
// flash in its place while one lights the level), the hemisphere's colour
// and the preset's two luminosity factors.
struct luminosity_env {
    // The unit direction sunlight travels; zero for no sun.
    _vec3<float> sun_travel = {0, 0, 0};
    _vec3<float> sun_colour = {0, 0, 0};
    _vec3<float> hemi_colour = {0, 0, 0};
    float lum_scale = 1;
    float lum_ambient_lights = 1;

    // The game's environment now; no sun and no hemisphere without a
    // game. Game thread.
    static luminosity_env current();
};

// Where and how to measure.
struct luminosity_query {
    // The object's reference point, from which the portal route to a light
    // of another sector starts, and its sector (0xFFFF: none).
    _vec3<float> position = {0, 0, 0};
    u16 sector = 0xFFFF;
    // The sphere measured.
    _vec3<float> centre = {0, 0, 0};
    float radius = 0;
    // Ambient occlusion at the object, 0..1.
    float ao = 1;
    // Smoothing rate per second (0: none) and the frame time it steps by.
    float rate = 0;
    float dt = 0;
    // The object rays pass through.
    gtl::weak_ptr<uobject> self;
};

// The light at `query`; `colour` and `direction` hold the last smoothed
// values on entry and the new ones on return. Returns the mean of the new
// colour's three channels.
float calculate_luminosity(const luminosity_env& env, const luminosity_query& query, urandom::simple& random,
                           _vec3<float>& colour, _vec3<float>& direction);

struct stealth_base {
    // A point whose x is this or more gives no point (callers pass the
    // vector of largest floats).
    static constexpr float no_point = 1.7014117e38f;

    _vec3<float> colour = {0, 0, 0};
    // The mean way the light travels, length at most 1.
    _vec3<float> direction = {0, 0, 0};
    float sound_level_target = 0;
    float sound_level = 0;
    // The sample point's jitter; seed 1 in a fresh meter.
    urandom::simple random;
    float luminosity = 0;

    // The query for `object`, measured at `point` instead of its position
    // when one is given, with `rate` and the engine's frame time; false,
    // `out` untouched, for a null object or one without a visual. Game
    // thread.
    static bool trace_query(const uobject* object, const _vec3<float>& point, float rate, luminosity_query& out);
    // The object measured (trace_query, then calculate_luminosity); 1 and
    // nothing written when it cannot be.
    static float lmodel_trace(const uobject* object, const _vec3<float>& point, const luminosity_env& env,
                              urandom::simple& random, _vec3<float>& colour, _vec3<float>& direction, float rate);

    // One step of the meter from a query trace_query made with rate 3: the
    // colour and direction smoothed, the sound level moved toward its
    // target, the luminosity taken from the colour.
    void update(const luminosity_env& env, const luminosity_query& query);
};
