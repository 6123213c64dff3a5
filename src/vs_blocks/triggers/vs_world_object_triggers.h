#pragma once
// Triggers that hear the world objects of the level (game/world):
//
//   trigger_lamp_die  "triggers/lamp_die": a lamp broken by the killer that
//                     "Killer" names (else the level's player); "type_mask"
//                     bit 0 lamps that no NPC carries, bit 1 lamps carried
//                     by an NPC (the lamp's topmost parent)
//   trigger_web_burn  "triggers/web_burn": a web of "target" starts ("begin")
//                     and stops ("end") burning, whoever set it alight
//   trigger_zone_kill "triggers/zone kill": a death dealt by the killer
//                     that "target" names (else the level's player), told
//                     by where killer and victim stood against the zone
//                     object "target zone" names: "kill out-in", "kill
//                     in-in", "kill in-out" or "kill out-out" (the base's
//                     event), killer first; no reaction count
//
// The lamp and kill-zone triggers are death listeners of the game while
// on (their base trigger_df_base); a death whose killer or zone is gone by
// then reports nothing (both are held by weak reference). The web trigger
// enters the burn listeners of the webs of "target" while on; it leaves
// every list in its unlink and again in its destructor, so no list is left
// holding a freed block, and a web that goes first is simply forgotten
// (listed_in.h).
//
// Level data: the lamp trigger "type_mask" (u8) after the trigger's
// "active"; the web trigger only trigger_ee's fields. Damaged data keeps
// the defaults with one "!G" line.
//
// Game thread (the thread that runs the graph, the deaths and the fires).

#include "core/types.h"
#include "game/world/web.h"
#include "vs_blocks/refs/target_ref.h"
#include "vs_blocks/triggers/listed_in.h"
#include "vs_blocks/triggers/vs_entity_event_triggers.h"
#include "vs_blocks/triggers/vs_entity_triggers.h"

namespace vs::entity_events {

class trigger_lamp_die final : public trigger_df_base {
public:
    static constexpr u8 free_lamps = 1;
    static constexpr u8 carried_lamps = 2;

    target_ref killer;
    u8 type_mask = free_lamps | carried_lamps;

    // "Event", "Killer".
    void enumerate_output_pins(output_enumerator each) override;
    // A lamp that the killer broke, of a kind the mask names: "Event".
    void trigger(uobject* dead, const hit_info& hit, int a, int b) override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    // The first object "Killer" names while it lives, else the level's
    // player.
    uobject* wanted_killer() const;
};

class trigger_zone_kill final : public trigger_df_base {
public:
    target_ref zone;
    pin_output kill_out_in;
    pin_output kill_in_in;
    pin_output kill_in_out;

    // "target", "target zone", "kill out-in", "kill in-in", "kill in-out",
    // "kill out-out".
    void enumerate_output_pins(output_enumerator each) override;
    // A death dealt by the killer: one of the four outputs.
    void trigger(uobject* dead, const hit_info& hit, int a, int b) override;

private:
    // The first object "target" names while it lives, else the level's
    // player.
    uobject* wanted_killer() const;
};

class trigger_web_burn final : public trigger_ee, public itrigger_web_burn {
public:
    trigger_web_burn() { allow_end = true; }
    trigger_web_burn(const trigger_web_burn& other) = default;
    ~trigger_web_burn() override;

    // "begin", "end", "target".
    void enumerate_output_pins(output_enumerator each) override;
    // "begin" (`ended` 0) or "end"; the block is a listener only while on.
    void trigger(const gtl::weak_ptr<uobject>& web, int ended) override;

    void do_link(const object_ref& object) override;
    void do_unlink(const object_ref& object) override;

private:
    listed_in m_listed;
};

} // namespace vs::entity_events
