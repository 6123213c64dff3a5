#pragma once
// ai_animation: a brain's locomotion layer. Here, as far as it is built:
// the body's animation graph parameters by name, as the brains and the
// player's leans drive them (a parameter is one of the values the body's
// graph reads, one per parameter of its skeleton definition; a body whose
// skeleton declares no parameter of the name has none, and the calls
// change nothing), its life with the brain (construct binds the body's
// graph values, destroy lets them go), the frame step and the updated-yaw
// flag ("_updated_yaw") that the brain clears before each forced heavy
// update. Goals, paths and motors come with the AI's movement work.
//
//   ai_animation body(definition, values);
//   body.lean_approach(-1, 4 * dt);   // leaning to the left
//
// Threads: the thread that updates the body (its graph reads the values
// there too).

#include "animation/player/animated_control.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/strings/str_shared.h"

class base_npc;
namespace ground {
class holder;
}

class ai_animation {
public:
    static constexpr u32 no_param = 0xFFFFFFFF;
    // The lean blend: -1 leaning left, 0 upright, 1 leaning right.
    static const str_shared& lean_param();

    // A brain's layer: no body until construct.
    ai_animation() = default;
    ai_animation(const uskeleton::skeleton_value* definition, scripted_control::params& values)
        : m_definition(definition), m_values(&values)
    {
    }

    // The body's graph values (null body: none); destroy lets them go.
    void construct(base_npc* body, ground::holder* holder);
    void destroy();
    // The frame step of `delta` ms: the motors' step once there are motors.
    void update(u32 delta);
    base_npc* body() const { return m_body; }

    // The position of the named parameter; no_param when the body has none.
    u32 param_index(const str_shared& name) const;
    float param(u32 index, float fallback) const;
    // Moves the parameter toward `value` by at most `step` (at least 0);
    // false when there is no such parameter.
    bool param_approach(u32 index, float value, float step);
    // The lean blend toward `value` (clamped to -1..1) by at most `step`.
    bool lean_approach(float value, float step);

    // The body's yaw was turned by the locomotion since the last forced
    // heavy update (saved as "_updated_yaw").
    bool updated_yaw = false;

private:
    u32 value_count() const { return m_values ? m_values->size() : 0; }

    const uskeleton::skeleton_value* m_definition = nullptr;
    scripted_control::params* m_values = nullptr;
    base_npc* m_body = nullptr;
};
