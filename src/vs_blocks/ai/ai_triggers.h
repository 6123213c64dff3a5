#pragma once
// The AI room of the block library: the triggers that hear what an NPC's
// brain decides. While on, each enters a listener list of every NPC body
// its "target" output names (objects/vs/entity_triggers.h); unlinking takes
// out every copy. Each notes the bodies it entered (listed_in.h), so that a
// trigger destroyed while linked leaves them rather than stay behind as a
// dangling listener.
//
//   trigger_npc_state         "triggers/npc mental state": "Event" when a
//       body's mental state changes to one in "min_mental_state" ..
//       "max_mental_state" (and, when "Initiator" names objects, the change's
//       cause is the first of them); "check" asks every living target body
//       for its state now, on or off. The signal is queued on the game's
//       frame callbacks ("trigger_npc_state:do_trigger"), one per change:
//       the brain reports from its update, which may run on a worker
//   trigger_npc_enemy         "triggers/npc enemy": "Begin" and "End" of the
//       body's enemy (trigger_ee's filter), "Can reach" and "Unreachable"
//       when the enemy comes back onto or leaves its AI map; "Check AI map"
//       answers the state now
//   trigger_npc_threat        "triggers/npc threat": "Begin", "End" and
//       "uber" of the body's threat, unfiltered
//   trigger_npc_illuminated   "triggers/illuminated": "yes" when the body is
//       lit by the controlled object nearer than "dist", "no" when not, on
//       changes of that answer only
//   trigger_npc_illumination  "triggers/illumination": "lit" when the
//       luminosity reaches "illumination", "shaded" below, on changes only
//   trigger_npc_pass_cover    "triggers/pass cover": "Event" when the body
//       passes a cover linked to "cover" (once per link), or, with none
//       linked, one of type "cover_type"; with "once", not the same cover
//       twice in a row. The signal is queued on the game's frame callbacks
//       ("trigger_npc_pass_cover:signal"): the pass is told from the body's
//       movement, which may run on a worker
//
// Level data after the trigger base's: the mental-state trigger's "player"
// (bool, true, unused), "min_mental_state", "max_mental_state" (u8, 255:
// never); the enemy trigger's "player" (bool, true); the illuminated
// trigger's "dist" (fp32, 8 m); the illumination trigger's "illumination"
// (fp32, 5); the pass-cover trigger's "once" (bool, false) and
// "cover_type" (u8, 0). Save data after the trigger base's: "allow_end" (bool; false
// for the mental-state trigger, true for enemy and threat); the two light
// triggers' "_prev" (bool, false), the answer last signalled. Damaged data
// keeps the defaults with one "!G" line.
//
// Threads: link, unlink and the inputs on the game thread. The enemy,
// threat and light listeners are told from the brain's update and signal
// at once; the mental-state listener only queues (the callback list takes
// its own lock), and so does the pass-cover listener, whose remembered
// cover takes a lock of its own (two bodies may pass covers at once).

#include "core/archive/serializable_callback.h"
#include "core/threading/mutex.h"
#include "core/types.h"
#include "objects/vs/entity_triggers.h"
#include "vs_blocks/triggers/listed_in.h"
#include "vs_blocks/triggers/vs_entity_triggers.h"

class base_npc;

namespace vs {

// The bodies a list trigger stands in, and its way into one kind of list.
template <class Listener>
class npc_list_entry {
public:
    using list_of = npc_listener_list<Listener> base_npc::*;

    explicit npc_list_entry(list_of list) : m_list(list) {}
    npc_list_entry(const npc_list_entry& other) : m_list(other.m_list) {}

    // One more copy in the body's list (nothing for another object).
    void join(Listener* self, const gtl::weak_ptr<uobject>& object);
    // Every copy out of the body's list.
    void leave(const Listener* self, const gtl::weak_ptr<uobject>& object);
    // Every body still alive that it entered.
    void leave_all(const Listener* self);

private:
    list_of m_list;
    listed_in m_listed;
};

class trigger_npc_state final : public trigger_ee, public itrigger_npc_state {
public:
    pin_input check_input{this, on<&trigger_npc_state::on_check>{}};
    u8 min_mental_state = 255;
    u8 max_mental_state = 255;

    trigger_npc_state();
    trigger_npc_state(const trigger_npc_state& other);
    // Leaves its bodies and withdraws its queued signals.
    ~trigger_npc_state() override;

    void enumerate_input_pins(input_enumerator each) override;
    void trigger(ai::emental_state state, bool force, const gtl::weak_ptr<uobject>& enemy) override;
    // The queued signal: "Event".
    void do_trigger() { signal(); }
    void on_check();
    void do_link(const object_ref& object) override { m_entry.join(this, object); }
    void do_unlink(const object_ref& object) override { m_entry.leave(this, object); }

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    serializable_callback trigger_callback();
    bool initiator_matches(const gtl::weak_ptr<uobject>& enemy);

    npc_list_entry<itrigger_npc_state> m_entry;
};

class trigger_npc_enemy final : public trigger_ee, public itrigger_npc_enemy {
public:
    pin_input check_aimap_input{this, on<&trigger_npc_enemy::check_aimap>{}};
    pin_output can_reach;
    pin_output unreachable;

    trigger_npc_enemy();
    trigger_npc_enemy(const trigger_npc_enemy& other);
    ~trigger_npc_enemy() override;

    void enumerate_input_pins(input_enumerator each) override;
    // trigger_ee's, then "Can reach", "Unreachable".
    void enumerate_output_pins(output_enumerator each) override;
    void begin(const gtl::weak_ptr<uobject>& enemy) override { trigger_ee::begin(enemy); }
    void end(const gtl::weak_ptr<uobject>& enemy) override { trigger_ee::end(enemy); }
    void aimap_enter() override { fire_while_on(can_reach); }
    void aimap_leave() override { fire_while_on(unreachable); }
    // While on: the first target's brain, off its map or cut off
    // ("Unreachable") or not ("Can reach").
    void check_aimap();
    void do_link(const object_ref& object) override { m_entry.join(this, object); }
    void do_unlink(const object_ref& object) override { m_entry.leave(this, object); }

private:
    npc_list_entry<itrigger_npc_enemy> m_entry;
};

class trigger_npc_threat final : public trigger_abstract_oe, public itrigger_npc_threat {
public:
    target_ref target;
    pin_output uber_out;

    trigger_npc_threat();
    trigger_npc_threat(const trigger_npc_threat& other);
    ~trigger_npc_threat() override;

    // The event outputs, "target", "uber".
    void enumerate_output_pins(output_enumerator each) override;
    void begin(const gtl::weak_ptr<uobject>& threat) override { trigger_abstract_oe::begin(threat); }
    void end(const gtl::weak_ptr<uobject>& threat) override { trigger_abstract_oe::end(threat); }
    void uber(const gtl::weak_ptr<uobject>& threat) override;
    // While on: every target body; unlink: every body of the targets as
    // last resolved.
    void link() override;
    void unlink() override;

private:
    void link_one(const object_ref& object) { m_entry.join(this, object); }
    void unlink_one(const object_ref& object) { m_entry.leave(this, object); }

    npc_list_entry<itrigger_npc_threat> m_entry;
};

// A trigger that answers yes or no, and only when the answer changes.
class trigger_yes_no : public trigger_base {
public:
    pin_output yes;
    pin_output no;

    // "target", then the two answers under the kind's captions.
    void enumerate_output_pins(output_enumerator each) override;
    virtual const char* yes_caption() const { return "yes"; }
    virtual const char* no_caption() const { return "no"; }

    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;

protected:
    // Signals the answer when it differs from the last one.
    void answer(bool value);
    void forget_answer() { m_prev = false; }

private:
    bool m_prev = false;
};

class trigger_npc_illuminated final : public trigger_yes_no, public itrigger_npc_illuminated {
public:
    float dist = 8.0f;

    trigger_npc_illuminated();
    trigger_npc_illuminated(const trigger_npc_illuminated& other);
    ~trigger_npc_illuminated() override;

    void on_event(int was_lit, int is_lit, float squared_distance) override;
    void do_link(const gtl::weak_ptr<uobject>& object) override { m_entry.join(this, object); }
    void do_unlink(const gtl::weak_ptr<uobject>& object) override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    npc_list_entry<itrigger_npc_illuminated> m_entry;
};

class trigger_npc_illumination final : public trigger_yes_no, public itrigger_npc_illumination {
public:
    float illumination = 5.0f;

    trigger_npc_illumination();
    trigger_npc_illumination(const trigger_npc_illumination& other);
    ~trigger_npc_illumination() override;

    const char* yes_caption() const override { return "lit"; }
    const char* no_caption() const override { return "shaded"; }
    void on_event(float luminosity) override { answer(luminosity >= illumination); }
    void do_link(const gtl::weak_ptr<uobject>& object) override { m_entry.join(this, object); }
    void do_unlink(const gtl::weak_ptr<uobject>& object) override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    npc_list_entry<itrigger_npc_illumination> m_entry;
};

class trigger_npc_pass_cover final : public trigger_base, public itrigger_npc_pass_cover {
public:
    // The covers to report (cover reference blocks).
    target_ref cover;
    bool once = false;
    u8 cover_type = 0;

    trigger_npc_pass_cover();
    // A clone remembers the same last cover.
    trigger_npc_pass_cover(const trigger_npc_pass_cover& other);
    // Leaves its bodies and withdraws its queued signals.
    ~trigger_npc_pass_cover() override;

    // "Event", "target", "cover".
    void enumerate_output_pins(output_enumerator each) override;
    void on_event(const gtl::weak_ptr<ucover::cover>& passed, base_brain_unit& brain) override;
    void do_link(const gtl::weak_ptr<uobject>& object) override { m_entry.join(this, object); }
    void do_unlink(const gtl::weak_ptr<uobject>& object) override { m_entry.leave(this, object); }
    // The queued signals withdrawn, then the base's unlink.
    void unlink() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    serializable_callback signal_callback();
    // How many signals the pass is worth; remembers the cover with "once".
    u32 reports_for(const ucover::cover* passed);
    u32 linked_matches(const ucover::cover* passed) const;

    threading::spin_lock m_last_lock;
    gtl::weak_ptr<ucover::cover> m_last;
    npc_list_entry<itrigger_npc_pass_cover> m_entry;
};

} // namespace vs
