#pragma once
// The sound-mix actions: blocks that steer the level's sound mix when their
// "activate" is signalled, at once, with no targets, no "finish" and no
// saved state.
//
// vs::action_portal_throughput ("actions/engine/portal throughput") sends
// a sound portal (a door or opening between sound sectors, named as the
// level's sound block names it) towards a throughput over a time. Level
// data after the editor position: "portal_name" (string), "throughput"
// fp32 (0 closed, 1 open), "transition_time" fp32 seconds, "geom_culling"
// bool.
//
// vs::action_logical_volume ("actions/engine/volume") blends one sound
// bus's volume. Level data: "volume" fp32, "time" u32 milliseconds, "bus"
// u8.
//
// Both keep their settings as read; the sound manager holds the values
// within their ranges (not a number counts as the low end).
//
// fill_portals_cb lists the level's named portals for the editor's
// "portal_name" choice; the running game never calls it.
//
// Game thread (the thread that runs the graph).

#include "core/strings/choose.h"
#include "objects/vs/vs_base_action.h"

namespace vs {

class action_portal_throughput : public simple_action {
public:
    str_shared portal_name;
    float throughput = 1.0f;
    float transition_time = 1.0f;
    bool geom_culling = true;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
    void do_activate() override;
};

class action_logical_volume : public block {
public:
    pin_input activate{this, on<&action_logical_volume::on_activate>{}};
    float volume = 1.0f;
    u32 time = 10;
    u8 bus = 0;

    void enumerate_input_pins(input_enumerator each) override { each(activate, "activate"); }
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
    void on_activate();
};

// Appends an item per named portal of the level, in the renderer's order
// (value and caption the name); one "#!" line when some portal has none.
void fill_portals_cb(choose::pattern* pattern, u_vector<choose::item>& items);

} // namespace vs
