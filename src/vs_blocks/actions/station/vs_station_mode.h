#pragma once
// The blocks that drive a station (game/world/station.h). The station
// blocks' room (vs_blocks/actions/station/) holds one file per family:
// this one (the station mode every mode block builds on, and the stand),
// the handcar's blocks (vs_drezina_actions.h), the mounted gun's
// (vs_kulemet_actions.h) and the NPC riding state (vs_npc_state_action.h).
//
//   station_mode        the script's station mode: when linked it registers
//                       as the control of the one station behind "target"
//                       (and unregisters when unlinked or destroyed).
//                       "activate" mounts the player attached to the
//                       station and fires "finish" (also when the target
//                       is no station), "deactivate" lets it go, "do_next" moves the
//                       active station on (130 to 81, 3 to free), "+ npc"
//                       and "- npc" seat and unseat its NPC. Outputs after
//                       "target" and "finish": "show_hands", "hide_hands",
//                       "crouch_in", "crouch_out", "pump_npc" (the NPC
//                       candidate). Data: "limit_yaw", "limit_pitch"
//                       (vec2f), "limit_factor" (fp32), "deactivate_on_use"
//                       (bool), "npc" (entity link).
//   station_stand_mode  "trolley/station stand mode": a plain action (not
//                       a station mode: the stand is mounted by a mode of
//                       its own) that turns the first stand behind
//                       "target": "input left" / "input right" turn it at
//                       the speed coefficient times "_rotation_speed" with
//                       the ramp "_accel_time" (ms), "input left idle" /
//                       "input right idle" let a side go, "input inc" /
//                       "input dec" multiply / divide the coefficient by
//                       "_inc_coef" / "_dec_coef" within [0.01, 10];
//                       "activate" changes nothing. Data: "_rotation_speed"
//                       (fp32), "_accel_time" (u32), "_spd_coef",
//                       "_inc_coef", "_dec_coef" (fp32), "_mouse_input"
//                       (bool, kept and saved only).
//
// Damaged data keeps the defaults with one "!G" line. The station holds a
// plain pointer to its block: the block clears it before it goes (unlinked
// or destroyed); the block holds its station weakly, so a station that went
// first is left alone. Game thread (the thread that runs the graph).

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "game/world/station.h"
#include "objects/vs/vs_action.h"

class station_stand;

namespace vs {

// The station control is a virtual base: the handcar's driver modes are
// both a station mode and a handcar driver (game/world/drezina_control.h).
class station_mode : public action, public virtual station_control {
public:
    pin_input do_next_in{this, on<&station_mode::do_next>{}};
    pin_input npc_plus_in{this, on<&station_mode::npc_plus>{}};
    pin_input npc_minus_in{this, on<&station_mode::npc_minus>{}};
    pin_output show_hands_out, hide_hands_out, crouch_in_out, crouch_out_out, pump_npc_out;

    station_mode() : action(true) {}
    station_mode(const station_mode& other);
    ~station_mode() override;

    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;
    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;
    void link() override;
    void unlink() override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    void station_signal(signal_t signal) override;
    bool mounts_in_steps() const override { return true; }
    limits camera_limits() const override { return {limit_yaw, limit_pitch, limit_factor}; }
    bool deactivate_on_use() const override { return deactivate_on_use_flag; }
    uobject* mode_npc() const override;
    // The station's saved reference finds its control again through these.
    block* control_block() override { return this; }
    station* control_station() const override { return registered(); }
    void control_taken(station& by) override;
    ::station_control* dcast_station_control() override { return this; }

    // The station this block is registered with; null for none (or gone).
    station* registered() const;

    _vec2<float> limit_yaw{-1.2f, 1.2f};
    _vec2<float> limit_pitch{-0.9f, 0.9f};
    float limit_factor = 2;
    bool deactivate_on_use_flag = false;
    u16 npc_id = 0xFFFF;

protected:
    void log_damaged() const;

private:
    void do_next();
    void npc_plus();
    void npc_minus();

    gtl::weak_ptr<uobject> m_station;
};

class station_stand_mode final : public action {
public:
    pin_input left_idle_in{this, on<&station_stand_mode::left_idle>{}};
    pin_input left_in{this, on<&station_stand_mode::left>{}};
    pin_input right_idle_in{this, on<&station_stand_mode::right_idle>{}};
    pin_input right_in{this, on<&station_stand_mode::right>{}};
    pin_input inc_in{this, on<&station_stand_mode::inc>{}};
    pin_input dec_in{this, on<&station_stand_mode::dec>{}};

    station_stand_mode() = default;
    station_stand_mode(const station_stand_mode& other);

    void enumerate_input_pins(input_enumerator each) override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    float rotation_speed = 100;
    u32 accel_time = 2000;
    float spd_coef = 1;
    float inc_coef = 1;
    float dec_coef = 1;
    bool mouse_input = false;

private:
    void left_idle();
    void left();
    void right_idle();
    void right();
    void inc();
    void dec();
    // The first object behind "target" when it is a stand; null otherwise.
    station_stand* first_stand() const;
};

} // namespace vs
