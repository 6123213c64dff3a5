#pragma once
// How lit an object is: the level's light at a point as a colour, the
// direction it comes from, a sound level and a luminosity (0 to 1). The
// environment's ambient and hemisphere light reach every point; the sun
// reaches the points of outdoor sound zones.
//
// Threads: `light_at` reads the game frame's environment and the sound
// zones on the game thread; `update` is plain arithmetic on its copy and
// runs on a task-pool worker (the player's stealth job).

#include "core/math/vector.h"
#include "core/types.h"

struct stealth_base {
    // The light that reaches a point, taken on the game thread.
    struct input {
        _vec3<float> ambient = {0, 0, 0};
        _vec3<float> sun_colour = {0, 0, 0};
        // Where the sun's light travels (zero indoors).
        _vec3<float> sun_travel = {0, 0, 0};
    };
    // The environment's light at `point` (no light without a game).
    static input light_at(const _vec3<float>& point);

    _vec3<float> colour = {0, 0, 0};
    // Toward the light (zero when it comes from everywhere).
    _vec3<float> direction = {0, 0, 0};
    float sound_level = 0;
    float luminosity = 0;

    // The sample of `light`: the brightest channel of the colour, 0 to 1.
    void update(const input& light);
};
