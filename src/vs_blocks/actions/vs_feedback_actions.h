#pragma once
// Player-feedback actions: the pad's vibration and camera effects.
//
//   "actions/play vibration"  action_play_vibration: "activate" (at once)
//       hands the stored levels of the pad's two motors to the input
//       manager as they are; "deactivate" (deferred) hands it (0, 0) and
//       keeps them. "FF0 +", "FF0 -", "FF1 +", "FF1 -" step one level by
//       its step, clamp both to 0..1, keep and apply them. No outputs.
//       Level data: "force_feedback_0", "force_feedback_1", "step_ff0",
//       "step_ff1" (fp32, read unclamped).
//   "actions/play camera-effect"  action_play_cameraeffect: each target
//       plays the named camera track as an effect (and "start" fires for
//       it); "deactivate" takes it back; "+" and "-" raise and lower it.
//       All four act at once. The targets end the effect through the
//       block's "action:on_end". Level data: the record's
//       (iaction_play_cameraeffect.h); the track is precached when read.
//       Outputs: "target", "start", "finish", "Max Value Point".
//
// Damaged level data keeps the defaults, with one "!G" line. Game thread
// (the thread that runs the graph).

#include "objects/vs/iaction_play_cameraeffect.h"
#include "objects/vs/vs_action.h"

namespace vs {

class action_play_vibration : public action {
public:
    pin_input ff0_up{this, on<&action_play_vibration::do_increase_ff0>{}};
    pin_input ff0_down{this, on<&action_play_vibration::do_decrease_ff0>{}};
    pin_input ff1_up{this, on<&action_play_vibration::do_increase_ff1>{}};
    pin_input ff1_down{this, on<&action_play_vibration::do_decrease_ff1>{}};
    float force_feedback_0 = 0.0f;
    float force_feedback_1 = 0.0f;
    float step_ff0 = 0.1f;
    float step_ff1 = 0.1f;

    action_play_vibration() : action(true) {}

    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator) override {}
    void do_activate() override { on_activate(); }
    void on_activate() override;
    void on_deactivate() override;

    // Clamps both levels to 0..1, keeps and applies them.
    void set_feedback(float ff0, float ff1);

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    void do_increase_ff0() { set_feedback(force_feedback_0 + step_ff0, force_feedback_1); }
    void do_decrease_ff0() { set_feedback(force_feedback_0 - step_ff0, force_feedback_1); }
    void do_increase_ff1() { set_feedback(force_feedback_0, force_feedback_1 + step_ff1); }
    void do_decrease_ff1() { set_feedback(force_feedback_0, force_feedback_1 - step_ff1); }
};

class action_play_cameraeffect : public iaction_play_cameraeffect {
public:
    pin_input increase{this, on<&action_play_cameraeffect::do_increase>{}};
    pin_input decrease{this, on<&action_play_cameraeffect::do_decrease>{}};
    pin_output start;
    pin_output max_value_pin;

    action_play_cameraeffect() { has_deactivate = true; }

    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;
    void do_activate() override { on_activate(); }
    void do_deactivate() override { on_deactivate(); }
    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;

    // The first object behind "Max Value Point" while it lives, else the
    // object of the stored link.
    gtl::weak_ptr<uobject> max_value_point() const override;

    // With a level running, the camera manager forgets the block's end
    // callbacks.
    void unlink() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    void do_increase();
    void do_decrease();
    void increase_target(const gtl::weak_ptr<uobject>& object);
    void decrease_target(const gtl::weak_ptr<uobject>& object);
};

} // namespace vs
