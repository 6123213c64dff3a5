#pragma once
// net_human: every human NPC of a level, the human with what it exchanges
// in a network game (net_npc<human>): its shot counter, which the brain
// packs into each snapshot so that a client replays the shots the host's
// body fired, and the counter's place in the save.
//
// The class registry makes it under "NPC", "NPC_FX" and "HUMAN", three
// managers with a parameter cache each (object_managers.h): the object and
// its brain exist before the class parameters are set, then
// on_load_static_data runs, then the level data loads.
//
// Threads: the thread that updates the body (the counter is written by the
// weapon's fire trace on that thread and read by the brain there).

#include "game/npc/net_npc.h"
#include "objects/base/human.h"

class net_human : public net_npc<human> {
public:
    // The level's placement; the counter starts at 0.
    void load_dynamic(u_archive& in, u16 version) override;
    // A save's state, then "_wpn_shots".
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;

    u8 net_shots() const override { return shots; }
    void net_shots(u8 value) override { shots = u8(value & shot_mask); }
    // How many shots the received counter `value` is ahead, modulo 8.
    u8 net_shots_delta(u8 value) const override { return u8((value - shots) & shot_mask); }
    // An NPC's reloads travel in its brain's state, not as a counter.
    u8 net_reloads() const override { return 0; }
    void net_reloads(u8 value) override { (void)value; }

private:
    static constexpr u8 shot_mask = 0x7;
    u8 shots = 0;
};
