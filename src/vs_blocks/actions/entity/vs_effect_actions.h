#pragma once
// Blocks that drive special world objects or change an object's shape:
//
//   "actions/stretchy_man"   action_stretchy_man: aims a stretchy man at
//                            the first object behind "object" ("finish");
//                            nothing when "object" names none;
//                            "deactivate" returns it to rest ("finish")
//   "actions/break_ice"      action_break_ice: cracks breakable ice toward
//                            the centre of the first object behind
//                            "orient", else at a variant of its own choice
//   "actions/engine/scale"   action_scale: multiplies the target's axes by
//                            "scale" once per activation ("finish"); axes
//                            within 0.005 of 1 change nothing
//
// "scale" comes from level data: a NaN component counts as 1 and every
// component is kept within [min_scale, max_scale].
//
// Game thread (the thread that runs the graph); each target is changed
// with its owner lock held.

#include "core/math/vector.h"
#include "objects/vs/vs_action.h"

namespace vs {

class action_stretchy_man final : public action {
public:
    pin_output object;

    action_stretchy_man() : action(true) {}

    void enumerate_output_pins(output_enumerator each) override;
    void execute(const gtl::weak_ptr<uobject>& target) override;
    void execute_detach(const gtl::weak_ptr<uobject>& target) override;
};

class action_break_ice final : public action {
public:
    pin_output orient;

    void enumerate_output_pins(output_enumerator each) override;
    void execute(const gtl::weak_ptr<uobject>& target) override;
};

class action_scale final : public action {
public:
    // Closer than this to 1 on every axis, the scale is taken for none.
    static constexpr float unit_tolerance = 0.005f;
    // The range a stored component is kept in: a zero or negative axis
    // would flatten or mirror the object and its box.
    static constexpr float min_scale = 0.01f, max_scale = 100.0f;
    _vec3<float> scale{1, 1, 1};

    void execute(const gtl::weak_ptr<uobject>& target) override;

    // A stored component as kept: NaN as 1, clamped to the range.
    static float bounded(float stored);

    // "scale" vec3f.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

} // namespace vs
