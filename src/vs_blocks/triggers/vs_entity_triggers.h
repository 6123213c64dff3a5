#pragma once
// Triggers that react to something happening to a world object:
//
//   trigger_abstract_oe  base of events with a beginning and an end: "Event",
//                        or "Begin" and "End" when the kind allows an end
//   trigger_ee           base of entity events: attaches to the objects its
//                        "target" output names and lets through only the
//                        objects its player and "Initiator" settings accept
//   trigger_attach       "triggers/attach-detach": "Attach" and "Detach" of a
//                        watched effect object
//   trigger_ae           "triggers/anim event": "Event" when a watched effect
//                        object's animation passes the named event
//
// The last two enter the effect object's listener lists (effect_listeners.h)
// while they are on and leave them when they unlink; the animation-event
// trigger leaves at once when deactivated. Each destructor withdraws
// whatever the trigger still stands in (listed_in.h).
//
// Level data after the trigger base's: trigger_ee "player" (bool);
// trigger_ae "entity" (entity link, u16 id, 0xFFFF none) and "event"
// (stringz, the animation event's name). Save data after the trigger base's: trigger_abstract_oe
// "allow_end" (bool). Damaged data keeps the block's defaults with one "!G"
// line.
//
// Game thread (the thread that runs the graph).

#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "objects/base/u_link.h"
#include "objects/vs/effect_listeners.h"
#include "vs_blocks/refs/target_ref.h"
#include "vs_blocks/triggers/listed_in.h"
#include "vs_blocks/triggers/vs_trigger.h"

class uobject_effect;

namespace vs {

class trigger_abstract_oe : public trigger_abstract {
public:
    using object_ref = gtl::weak_ptr<uobject>;

    pin_output end_out;
    // No behaviour here; derived kinds give it a meaning (a hit type).
    s32 kind = 5;
    // The player filter of trigger_ee.
    bool player = true;
    // Set by kinds whose event has an end.
    bool allow_end = false;
    // Set by kinds whose outputs never change: a saved "allow_end" is then
    // read and left, so that the pins the graph's links count stay.
    bool fixed_end = false;

    // "Begin" and "End", or "Event" alone.
    void enumerate_output_pins(output_enumerator each) override;
    // Fire "Begin"/"Event" or "End" while on; the object is not looked at.
    virtual void begin(const object_ref& object);
    virtual void end(const object_ref& object);

    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;
};

class trigger_ee : public trigger_abstract_oe {
public:
    target_ref target;
    target_ref initiator;

    // The event outputs, then "target", then "Initiator".
    void enumerate_output_pins(output_enumerator each) override;
    // As the base's, for objects the filter lets through.
    void begin(const object_ref& object) override;
    void end(const object_ref& object) override;
    // Off: nobody. Player kinds: the player, or in a network game the
    // first "Initiator" object when one is named. Others: the first
    // "Initiator" object, or anybody when it is not named or gone.
    virtual bool filter(const object_ref& object);
    // Left to the concrete kinds, which enter their object's list.
    virtual void do_link(const object_ref& object) { (void)object; }
    virtual void do_unlink(const object_ref& object) { (void)object; }

    // While on: do_link for every object "target" names now.
    void link() override;
    // do_unlink for every object "target" named when last resolved.
    void unlink() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    void link_one(const object_ref& object) { do_link(object); }
    void unlink_one(const object_ref& object) { do_unlink(object); }
};

// trigger_ee's filter over a kind's own "player" flag and "Initiator"
// output, for kinds that share those without deriving from it.
bool passes_event_filter(const trigger_abstract_oe& trigger, const pin_output& initiator,
                         const gtl::weak_ptr<uobject>& object);

class trigger_attach : public trigger_abstract, public iattach_listener {
public:
    using object_ref = gtl::weak_ptr<uobject>;

    target_ref target;
    pin_output detach;

    trigger_attach() = default;
    trigger_attach(const trigger_attach& other) = default;
    ~trigger_attach() override;

    // "target", "Attach" (the event output), "Detach".
    void enumerate_output_pins(output_enumerator each) override;
    void link() override;
    void unlink() override;

    // Fire "Attach" or "Detach" while on.
    void on_attach(const object_ref& effect) override;
    void on_detach(const object_ref& effect) override;

private:
    void do_link(const object_ref& object);
    void do_unlink(const object_ref& object);

    listed_in m_listed;
};

class trigger_ae : public trigger_base, public ianim_event_receiver {
public:
    using object_ref = gtl::weak_ptr<uobject>;

    // One more object watched besides the targets.
    mutable u_link entity;
    // The animation event that fires the trigger; null: none.
    str_shared event_name;

    trigger_ae();
    trigger_ae(const trigger_ae& other) = default;
    ~trigger_ae() override;

    // The targets, then `entity`, while on.
    void link() override;
    // The targets as last resolved, then `entity` when it still points to
    // a living object.
    void unlink() override;
    void do_link(const object_ref& object) override;
    void do_unlink(const object_ref& object) override;
    void e_clear_targets() override { entity.clear(); }

    // "Event" once per entry in the effect's list, for the named event only.
    void on_event(const str_shared& name, float time, float late) override;

    void load_dynamic(u_archive& in, u16 version) override;
    // "entity": the id the link resolves to now, else the stored id.
    void save_dynamic(u_archive& out) const override;

private:
    listed_in m_listed;
};

// The effect part of a living object; null for anything else.
uobject_effect* living_effect(const gtl::weak_ptr<uobject>& object);

} // namespace vs
