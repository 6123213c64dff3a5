#pragma once
// vs::trigger_resurrect: the base of the triggers that wait on a body's
// resurrection (the AI blocks' room; the player's revive trigger,
// triggers/player/vs_life_triggers.h, is its first kind). While on it links
// each object its "target" output names, through the kind's link_npc, and
// leaves them through unlink_npc; a target that is neither alive nor dying
// is linked only when the kind's too_late says it is not. Its "resurrect"
// input gives every target body a health of 1 and revives it. Outputs: "Event"
// (or "Begin" and "End", trigger_abstract_oe), "target", "Initiator".
//
// The kinds enter outside lists: the base notes every object it linked
// (listed_in.h) so that its destructor can take the kind out of the ones
// still alive.
//
// Level data: trigger_abstract's. Save data: trigger_abstract_oe's.
//
// Threads: the thread that runs the graph (the game thread).

#include "vs_blocks/refs/target_ref.h"
#include "vs_blocks/triggers/listed_in.h"
#include "vs_blocks/triggers/vs_entity_triggers.h"

class base_npc;

namespace vs {

class trigger_resurrect : public trigger_abstract_oe {
public:
    pin_input resurrect_input{this, on<&trigger_resurrect::on_resurrect>{}};
    target_ref target;
    target_ref initiator;

    trigger_resurrect() = default;
    // A clone has linked nothing.
    trigger_resurrect(const trigger_resurrect& other) = default;

    // "activate", "deactivate", "resurrect".
    void enumerate_input_pins(input_enumerator each) override;
    // The event outputs, "target", "Initiator".
    void enumerate_output_pins(output_enumerator each) override;
    // While on: link_npc for each target body (too_late asked first for one
    // neither alive nor dying).
    void link() override;
    // unlink_npc for every body linked.
    void unlink() override;
    // Health 1 and resurrect() for every target body.
    void on_resurrect();

    // ---- the kinds ----
    virtual void link_npc(base_npc& npc) = 0;
    virtual void unlink_npc(base_npc& npc) = 0;
    virtual bool too_late(base_npc& npc) = 0;

protected:
    // Kinds call it from their destructors, while their own part lives.
    void withdraw_all();

private:
    listed_in m_linked;
};

} // namespace vs
