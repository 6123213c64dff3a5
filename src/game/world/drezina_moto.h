#pragma once
// drezina_moto ("DREZINA_MOTO"): the motor handcar. Its driver engages
// forward ("forward", action 1) or reverse ("back", action 2) with the
// movement keys or the gamepad stick, and the motor accelerates the handcar
// while the gear is engaged. Gear changes pass through neutral, each change
// a transition state (51 to 54) that ends with its animation and fires its
// output of the motor driver mode: 81 neutral, 16 forward, 18 backward;
// 52 "ntr_fwd", 53 "fwd_ntr", 54 "ntr_bwd", 51 "bwd_ntr". A brake request
// first returns a running handcar to neutral, where the brake engages.
//
// Everything of drezina applies. Static data: drezina's. Saved state:
// drezina's, then "_accel_fwd" and "_accel_bwd" (bool).
//
// Game thread only.

#include "game/world/drezina.h"

class drezina_moto : public drezina {
public:
    static constexpr int action_forward = 1;
    static constexpr int action_back = 2;
    static constexpr u32 state_forward = 16;
    static constexpr u32 state_backward = 18;
    static constexpr u32 state_bwd_to_ntr = 51;
    static constexpr u32 state_ntr_to_fwd = 52;
    static constexpr u32 state_fwd_to_ntr = 53;
    static constexpr u32 state_ntr_to_bwd = 54;

    bool action(int action, u32 flags, int key) override;
    bool action_joy(float move_x, float move_y, float look_x, float look_y) override;
    void update_state(u32 dt) override;
    void next_state(station_control* block) override;
    void reset() override;
    void load_dynamic(u_archive& in, u16 version) override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;

    // The motor driver mode: the driver mode when it is of the motor kind.
    drezina_driver* moto_mode() const;

    bool forward_held = false;
    bool backward_held = false;
    float stick = 0;

protected:
    void refuse_saved_state() override;

private:
    void gear_rule(float t);
    // Switches to the transition and fires its output.
    void shift(u32 to, drezina_driver::output out);
};
