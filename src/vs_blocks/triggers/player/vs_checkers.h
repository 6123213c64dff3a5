#pragma once
// Checkers: "check" asks one question about the running game (deferred to
// the game's frame list, as an action's activation) and the answer fires
// one output; no finish, no stored fields beyond the editor position.
//
//   "checker/gamepad"    check_gamepad: "connected" / "not connected" by
//                        the profile state's gamepad mode
//   "checker/xbox_live"  check_xbox_live: always "disabled" (of "enabled",
//                        "disabled")
//   "checker/np/trophy"  check_np_trophy: always "existing" (of "fresh",
//                        "existing")
//   "checker/build_key"  check_build_key: "Oska (default)", "Tuvo" or
//                        "Oska_Tuvo" by the content edition the core chose
//                        (the first for none yet, or any other key)
//   "checker/platform"   check_platform: always "pc" (of "pc", "xbox",
//                        "ps3", "appstore": the others are for graphs
//                        shared with other platforms)
//
// Threads: the thread that runs the graph.

#include "vs_blocks/actions/vs_check_action.h"

namespace vs {

class check_gamepad final : public checker_base {
public:
    bool check() const override;
    const char* yes_caption() const override { return "connected"; }
    const char* no_caption() const override { return "not connected"; }
};

class check_xbox_live final : public checker_base {
public:
    bool check() const override { return false; }
    const char* yes_caption() const override { return "enabled"; }
    const char* no_caption() const override { return "disabled"; }
};

class check_np_trophy final : public checker_base {
public:
    bool check() const override { return false; }
    const char* yes_caption() const override { return "fresh"; }
    const char* no_caption() const override { return "existing"; }
};

class check_build_key final : public base_action {
public:
    enum answer : u8 { oska_default, tuvo, oska_tuvo };

    pin_output outputs[3];

    void enumerate_input_pins(input_enumerator each) override { each(activate, "check"); }
    void enumerate_output_pins(output_enumerator each) override;
    void on_activate() override;
    // The answer for an edition key; null (no edition yet) is the default.
    static answer answer_of(const char* key);
};

class check_platform final : public base_action {
public:
    pin_output pc;
    pin_output xbox;
    pin_output ps3;
    pin_output appstore;

    void enumerate_input_pins(input_enumerator each) override { each(activate, "check"); }
    void enumerate_output_pins(output_enumerator each) override;
    void on_activate() override;
};

} // namespace vs
