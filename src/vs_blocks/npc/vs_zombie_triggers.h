#pragma once
// The zombie triggers: resurrect triggers (vs_trigger_resurrect.h) that a
// body's death tells of its killer while they hold it (base_npc's
// zombie_triggers, objects/vs/entity_triggers.h). While one holds a dead
// body, the body plays no death motion and stays in its dying, so that
// the script may still move it and bring it back ("resurrect").
//
//   trigger_zombie        "triggers/zombie": told of the body's death
//   trigger_ameba_zombie  "triggers/ameba zombie": also of an ameba's
//                         suicide (with the victim) when "suicide_signal"
//                         is set
//
// The first output ("Event", or "Begin" and "End") fires for a killer the
// entity-event filter lets through ("player", true: only the living
// player; trigger_ee's filter, vs_entity_triggers.h). A target neither
// alive nor dying is not linked (too_late answers true).
//
// Level data after trigger_abstract's: "player" (bool, true), then the
// ameba kind's "suicide_signal" (bool, false); damaged data keep the
// defaults with one "!G" line. Save data: trigger_abstract_oe's
// ("allow_end", false).
//
// Threads: linked by the graph (the game thread); told by the body's
// death or suicide, on the thread that kills it.

#include "objects/vs/entity_triggers.h"
#include "vs_blocks/npc/vs_trigger_resurrect.h"

namespace vs {

class trigger_zombie : public trigger_resurrect, public itrigger_zombie {
public:
    trigger_zombie() = default;
    trigger_zombie(const trigger_zombie& other) : trigger_resurrect(other), itrigger_zombie() {}
    ~trigger_zombie() override { withdraw_all(); }

    // Joins (leaves) the body's zombie triggers, once.
    void link_npc(base_npc& npc) override;
    void unlink_npc(base_npc& npc) override;
    bool too_late(base_npc& npc) override { return (void)npc, true; }
    // The first output, for a killer the filter lets through.
    void begin(const gtl::weak_ptr<uobject>& initiator) override;
    bool signal_on_suicide() const override { return false; }

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class trigger_ameba_zombie final : public trigger_zombie {
public:
    bool suicide_signal = false;

    trigger_ameba_zombie() = default;
    trigger_ameba_zombie(const trigger_ameba_zombie& other) = default;

    bool signal_on_suicide() const override { return suicide_signal; }

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

} // namespace vs
