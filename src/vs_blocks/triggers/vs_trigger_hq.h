#pragma once
// trigger_hq ("triggers/hq"): the zone trigger of a multiplayer
// headquarters, which one team captures by standing in its zone while no
// player of the other team is there. Every machine counts the red (1) and
// green (2) players in its zones at once and runs the capture state
// machine (0 idle, 1 capturing, 2 paused), signalling the fifteen event
// outputs (`event_names`, in output order); the capture's timing is built
// from other blocks, which report its end through "Captured". That input
// goes through the network core (net_core::send_hq, host only) and comes
// back as ev_captured, which turns the headquarters over.
//
// The holder byte: bit 7 held, bits 0 to 6 the attacking team (the one
// that captures or may capture it next); a completed capture leaves 0x82
// (red holds, green attacks) or 0x81. "Filter Dec" counts the filter
// counter down from "_filters" and signals "Filter Empty" on reaching 0.
//
// Team counts are unsigned 8-bit and saturate at 255; a team beyond 2
// counts as no team. Level data after the zone trigger's: "_filters"
// (u8); loading it resets the capture state. Save data after the zone
// trigger's ("_active", "flags0", "count"): "_state", "_npfirst",
// "_npsecond", "_hqt", "_nfilters" (u8 each). The destructor withdraws the
// block's queued capture event.
//
// Game thread; ev_captured in the network core's serial step, one at a
// time with the game frame.

#include "core/types.h"
#include "network/net_capture.h"
#include "vs_blocks/triggers/vs_zone_triggers.h"

namespace vs {

class trigger_hq : public trigger_zone, public inet_hq {
public:
    enum state_t : u8 { idle = 0, capturing = 1, paused = 2 };
    enum event_t : u8 {
        show_progress, hide_progress, red_captured, green_captured, red_lost, green_lost, red_capturing,
        green_capturing, red_leave, green_leave, boost_plus, boost_minus, paused_event, resumed, filter_empty,
        event_count
    };
    static const char* const event_names[event_count];
    // The network teams.
    static constexpr u8 red = 1, green = 2;
    static constexpr u8 held_bit = 0x80;
    static constexpr u8 team_bits = 0x7F;

    pin_output events[event_count];
    pin_input captured{this, on<&trigger_hq::on_captured>{}};
    pin_input filter_dec{this, on<&trigger_hq::on_filter_dec>{}};

    u8 capture_state = idle;
    // By team: 0 (stays 0), red, green.
    u8 counts[3] = {};
    u8 holder = 0;
    bool local_inside = false;
    u8 filters = 0;
    u8 filter_counter = 0;

    trigger_hq() = default;
    trigger_hq(const trigger_hq& other) = default;
    ~trigger_hq() override;

    // "activate", "deactivate", "Captured", "Filter Dec".
    void enumerate_input_pins(input_enumerator each) override;
    // The fifteen events, "target_zone".
    void enumerate_output_pins(output_enumerator each) override;

    // Off, reset, "Hide Progress".
    void on_deactivate() override;
    void on_enter(const object_ref& object) override;
    void on_leave(const object_ref& object) override;
    // "Captured": the host sends the headquarters event.
    void on_captured();
    void ev_captured() override;
    void on_filter_dec();
    void reset_state();
    void eval_state(const object_ref& object, bool leave);

    inet_hq* dcast_inet_hq() override { return this; }

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;

    u8 attacking_team() const { return holder & team_bits; }
    bool held() const { return (holder & held_bit) != 0; }

private:
    void signal_event(event_t which) const { events[which].signal(); }
    void eval_idle(u8 team, bool local, u8 local_team);
    void eval_capturing(u8 team, bool leave, bool local);
    void eval_paused(u8 team, u8 local_team);
};

} // namespace vs
