#pragma once
// ai_animation: a body's animation graph parameters by name, as the brains
// and the player's leans drive them. A parameter is one of the values the
// body's graph reads (one per parameter of its skeleton definition); a
// body whose skeleton declares no parameter of the name has none, and the
// calls change nothing.
//
//   ai_animation body(definition, values);
//   body.lean_approach(-1, 4 * dt);   // leaning to the left
//
// Threads: the thread that updates the body (its graph reads the values
// there too).

#include "animation/player/animated_control.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/strings/str_shared.h"

class ai_animation {
public:
    static constexpr u32 no_param = 0xFFFFFFFF;
    // The lean blend: -1 leaning left, 0 upright, 1 leaning right.
    static const str_shared& lean_param();

    ai_animation(const uskeleton::skeleton_value* definition, scripted_control::params& values)
        : m_definition(definition), m_values(values)
    {
    }

    // The position of the named parameter; no_param when the body has none.
    u32 param_index(const str_shared& name) const;
    float param(u32 index, float fallback) const;
    // Moves the parameter toward `value` by at most `step` (at least 0);
    // false when there is no such parameter.
    bool param_approach(u32 index, float value, float step);
    // The lean blend toward `value` (clamped to -1..1) by at most `step`.
    bool lean_approach(float value, float step);

private:
    const uskeleton::skeleton_value* m_definition;
    scripted_control::params& m_values;
};
