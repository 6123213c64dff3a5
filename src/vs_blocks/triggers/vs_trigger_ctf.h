#pragma once
// trigger_ctf ("triggers/ctf"): the zone trigger of a multiplayer capture
// point. Entries and exits of its zones go to the network core as capture
// events (sent only by the host, only while "allow" is set) and come back
// on every machine in the core's serial step as eval_state, which counts the players of the red (1)
// and green (2) teams inside and runs the capture state machine:
//
//   0 neutral  1 held by red  2 held by green
//   3 capturing (the capture point's progress runs forward)
//   4 reverting (backward)  5 paused
//
// Each step signals some of the eighteen event outputs (`event_names`,
// in output order), drives the capture point that "Target HQ" names
// (headquarter: "Pause", "Fwd Anim", "Bwd Anim", "Acc Anim", "Decc Anim"
// with the player's class) and publishes the state as bits 0 to 17 of team
// 0's property "prop_id" (net_core::team_prop_bit). The capture point
// reports the ends of its progress back (on_captured: the point is taken
// or restored; on_lost: the other team now captures a neutral point).
//
// Team counts are signed 8-bit and saturate at 127; a team beyond 2 (the
// 2-bit team value 3) counts as no team. Level data after the zone
// trigger's: "prop_id" (u32); loading it zeroes the counts. Save data after
// the zone trigger's ("_active", "flags0", "count"): "_allow" (bool),
// "_state", "_flag", "_flago", "_npfirst", "_npsecnd" (u8 each); counts
// above 127 are cut to 127. The destructor withdraws the block's place in
// the capture point's listener list; its queued capture events name it by
// its reference and find nothing once it went.
//
// Game thread; eval_state in the network core's serial step, one at a time
// with the game frame.

#include "core/types.h"
#include "game/world/headquarter.h"
#include "network/net_capture.h"
#include "vs_blocks/refs/target_ref.h"
#include "vs_blocks/triggers/vs_zone_triggers.h"

namespace vs {

class trigger_ctf : public trigger_zone, public inet_ctf, public headquarter::listener {
public:
    enum state_t : u8 { neutral = 0, held_red = 1, held_green = 2, capturing = 3, reverting = 4, paused = 5 };
    enum event_t : u8 {
        red_captured, green_captured, red_lost, green_lost, red_capturing, green_capturing,
        pause, fwd_anim, bwd_anim, acc_anim, decc_anim, red_loose, green_loose, neutral_event,
        red_restoring, green_restoring, red_restored, green_restored, event_count
    };
    static const char* const event_names[event_count];
    // The network teams.
    static constexpr u8 red = 1, green = 2;
    static constexpr u32 net_bits = 18;
    static constexpr s8 count_limit = 127;

    pin_output events[event_count];
    target_ref target_hq;
    pin_input set_neutral{this, on<&trigger_ctf::on_activate_neutral>{}};
    pin_input set_green{this, on<&trigger_ctf::on_activate_green>{}};
    pin_input set_red{this, on<&trigger_ctf::on_activate_red>{}};

    u32 prop_id = 0xFFFFFFFF;
    u8 capture_state = neutral;
    // By team: 0 (stays 0), red, green.
    s8 counts[3] = {};
    u8 flag = 0;
    u8 flag_owner = 0;
    bool allow = false;

    trigger_ctf() = default;
    trigger_ctf(const trigger_ctf& other);
    ~trigger_ctf() override;

    // "activate", "deactivate", "Set Neutral", "Set Green", "Set Red".
    void enumerate_input_pins(input_enumerator each) override;
    // The eighteen events, "Target Zone", "Target HQ".
    void enumerate_output_pins(output_enumerator each) override;

    void on_activate() override;
    void on_deactivate() override;
    void on_activate_neutral() { start_as(neutral); }
    void on_activate_red() { start_as(held_red); }
    void on_activate_green() { start_as(held_green); }

    void on_enter(const object_ref& object) override;
    void on_leave(const object_ref& object) override;
    void eval_state(const object_ref& object, bool leave) override;

    void on_captured() override { on_fwd_anim_end(); }
    void on_lost() override { on_bwd_anim_end(); }
    void on_fwd_anim_end();
    void on_bwd_anim_end();

    // The zones, then the listener place in the "Target HQ" capture point.
    void link() override;
    void unlink() override;

    void set_start_props();
    void out_signal(event_t which, const object_ref& object);
    void clear_net_bits();

    inet_ctf* dcast_inet_ctf() override { return this; }

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;

    // The count of team 1 or 2; 0 for any other.
    s8 count_of(u8 team) const { return team == 1 || team == 2 ? counts[team] : 0; }

private:
    void start_as(state_t state);
    headquarter* capture_point() const;
    void set_net_bit(u32 bit);
    // The player's team, counted in or out; 0 when it counts for no team.
    u8 count_move(const object_ref& object, bool leave);
    void eval_held_outnumbered(const object_ref& object);
    void eval_paused(const object_ref& object, u8 team, bool leave);
    void eval_capturing(const object_ref& object, u8 team, bool leave);
    void on_hq_gone();

    gtl::weak_ptr<uobject> m_listened;
};

} // namespace vs
