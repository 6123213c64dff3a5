#pragma once
// Checks of one object, the first behind their "target" output, made when
// "check" reaches them (deferred to the game's frame list).
//
//   "checker/entity/velocity"  check_velocity: sorts the object's speed
//       into "below range", "in range" (both bounds inclusive) or "over
//       range"; nothing without a living object. Level data "min", "max"
//       (fp32, m/s); bounds stored the wrong way round are swapped, NaN
//       counts as 0. Outputs: "below range", "in range", "over range",
//       "target".
//   "checker/entity/state"  check_entity_state: "active" when the object is
//       a lamp whose light is on, else "inactive". Outputs: "active",
//       "inactive", "target".
//
// Game thread (the thread that runs the graph).

#include "objects/vs/vs_base_action.h"
#include "vs_blocks/actions/vs_check_action.h"

namespace vs {

class check_velocity : public base_action {
public:
    pin_output below;
    pin_output inside;
    pin_output over;
    pin_output target;
    float min = 0.0f;
    float max = 0.0f;

    void enumerate_input_pins(input_enumerator each) override { each(activate, "check"); }
    void enumerate_output_pins(output_enumerator each) override;
    void on_activate() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class check_entity_state : public checker_base {
public:
    pin_output target;

    void enumerate_output_pins(output_enumerator each) override;
    bool check() const override;
    const char* yes_caption() const override { return "active"; }
    const char* no_caption() const override { return "inactive"; }
};

} // namespace vs
