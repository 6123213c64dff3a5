#pragma once
// Triggers that answer questions about characters in space.
//
// trigger_take_cover ("triggers/game/take_cover") listens to the cover
// manager while it is on. When a non-player character reaches or passes a
// cover named by one of the cover references linked to "Cover", the block
// remembers that character and queues its firing on the game's deferred
// list ("trigger_take_cover:on_signal"), so "Occupied " fires at the list's
// next processing point and a save in between keeps it. Meanwhile, and
// after, the block is an entity reference whose one target is the latest
// such character, for the blocks whose target output is linked to "NPC
// ref". Two events before one processing point fire twice, both seeing the
// second character.
//
// trigger_orientation ("triggers/entity/orientation") has no state: "check"
// finds in which of eight sectors around the "target" object the "who"
// object stands, measured from the target's facing (the camera's for the
// level's player), and fires that sector's output at once.
//
// trigger_move ("triggers/entity/move") remembers where the "target"
// object stood at "set"; "check" then fires "move" when the object is
// farther than "range" metres from there, else "stand". Until the first
// "set" after a load it answers nothing (the place is not saved).
//
// Threads: the thread that runs the graph.

#include "ai/cover/ucover.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "objects/vs/vs_entity.h"
#include "vs_blocks/refs/target_ref.h"
#include "vs_blocks/triggers/vs_trigger.h"

class uobject;

namespace vs {

class trigger_take_cover : public entity_t<trigger_abstract>, public icover_listener {
public:
    trigger_take_cover() = default;
    trigger_take_cover(const trigger_take_cover& other) = default;
    // Leaves the cover manager's list and withdraws its pending firings, so
    // that neither calls a freed block.
    ~trigger_take_cover() override;

    void enumerate_input_pins(input_enumerator each) override;
    // "Cover", then the event as "Occupied ".
    void enumerate_output_pins(output_enumerator each) override;

    // While on and a level exists: listens to the cover manager (once,
    // however often it is linked).
    void link() override;
    void unlink() override;

    // Called by the cover manager, whatever the state.
    void on_pass_cover(const gtl::weak_ptr<ucover::cover>& cover, const gtl::weak_ptr<uobject>& object) override;
    // The deferred firing of "Occupied ".
    void on_signal() { event.signal(); }
    void on_connection() {}

    object_ref get_target_entity(pin_input* pin) const override;

    // After the trigger's and the entity's state: "_cur", the current
    // character's entity link (0xFFFF: none), resolved as read. Damage
    // keeps no character ("!G").
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;

    serializable_callback signal_callback();

    pin_input npc_ref{this, on<&trigger_take_cover::on_connection>{}};
    target_ref cover_out;
    object_ref current_npc;

private:
    bool names_cover(const ucover::cover* cover) const;
};

class trigger_orientation : public block {
public:
    // A quarter turn.
    static constexpr float default_width = 1.5707964f;

    enum sector : u8 { fwd, bwd, lft, rgt, fwd_lft, fwd_rgt, bwd_lft, bwd_rgt, sector_count, no_sector = 0xFF };

    trigger_orientation() = default;
    trigger_orientation(const trigger_orientation& other) = default;

    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;

    void on_check();

    // The sector of a relative angle u in [-pi, pi) (facing minus bearing),
    // the nine ranges tested in order with both ends included; no_sector
    // when none holds.
    sector sector_of(float u) const;

    // Level data after the editor position: "fwd_ang", "bwd_ang",
    // "lft_ang", "rgt_ang" (f32 radians), each quantised as read. A damaged
    // record keeps the widths held ("!G").
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    target_ref who;
    target_ref target;
    pin_input check{this, on<&trigger_orientation::on_check>{}};
    pin_output outputs[sector_count];
    float fwd_ang = default_width;
    float bwd_ang = default_width;
    float lft_ang = default_width;
    float rgt_ang = default_width;
};

class trigger_move : public block {
public:
    // The range before any "set".
    static constexpr float not_set = -1.0f;

    trigger_move() = default;
    trigger_move(const trigger_move& other) = default;

    // "set", "check".
    void enumerate_input_pins(input_enumerator each) override;
    // "target", "stand", "move".
    void enumerate_output_pins(output_enumerator each) override;

    void on_set();
    void on_check();

    // Level data after the editor position: "range" (fp32, metres). A
    // damaged record keeps the range held ("!G").
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    target_ref target;
    pin_input set{this, on<&trigger_move::on_set>{}};
    pin_input check{this, on<&trigger_move::on_check>{}};
    pin_output stand;
    pin_output move;
    float range = 1.0f;
    // Not saved: where the target stood at "set", and the range then in
    // force (not_set before any).
    _vector place = {0, 0, 0, 0};
    float active_range = not_set;
};

// A width from level data on the grid of 1/65536 of a turn: the radians
// times 65536 over two pi, truncated toward zero, reduced modulo 65536 as a
// two's-complement integer would be, and scaled back. NaN and infinities
// give 0, as does any finite value whose truncation is a multiple of 65536.
// A value within 1/256 of a step short of a grid point counts as on it, so
// a quantised width reads back unchanged.
float quantise_angle(float radians);

} // namespace vs
