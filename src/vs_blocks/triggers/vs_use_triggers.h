#pragma once
// Triggers that make entities usable by the player and report the use:
//
//   trigger_use     "triggers/use": joins each target entity's use-trigger
//                   list; the entity answers the player's use queries
//                   (distance, offset, action) from its first active one and
//                   tells them all of "Can Use", "Cant Use", "Begin", "End"
//   trigger_on_use  "triggers/on use": only hears use begin and end
//
// A use trigger is active for a player when it is on and its user team is 0
// or the player's network team. Its filter lets through its own targets
// (with no class list), else the entity-event filter and the class list.
//
// Level data after trigger_ee's "player": "usage_distance" (fp32),
// "use_action" (stringz), "use_offset" (vec2f), "blink_distance" (fp32),
// "flags8" (bool8: bit 0 blink suppressed, bit 1 end needs begin),
// "user_team" (u8), "in_reloading" (bool) (the bomb variant stores
// neither), then "mp_classes": a u8 array
// from graph version 20 on, a u32 array (low bytes kept) before. A class
// list longer than 65,535 is refused with a "!" line and left empty; other
// damage keeps the defaults with one "!G" line. Save data after
// trigger_abstract_oe's: "flags" (bool8: begun, can-use shown, blink
// suppressed).
//
// The entity keeps plain pointers: each trigger notes the entities it
// entered (listed_in.h) and its destructor withdraws from those still
// alive. Game thread.

#include "core/containers/u_vector.h"
#include "objects/vs/entity_triggers.h"
#include "vs_blocks/triggers/listed_in.h"
#include "vs_blocks/triggers/vs_entity_triggers.h"

class centity;

namespace vs {

class trigger_use : public trigger_ee, public itrigger_use {
public:
    static constexpr u32 max_classes = 0xFFFF;

    pin_output can_use_out;
    pin_output cant_use_out;
    pin_input blink_on{this, on<&trigger_use::on_blink_on>{}};
    pin_input blink_off{this, on<&trigger_use::on_blink_off>{}};

    float blink_distance = 10.0f;
    bool blink_suppressed = true;
    bool end_needs_begin = true;
    u8 user_team = 0;
    u_vector32<u8> mp_classes;
    bool begun = false;
    bool can_use_shown = false;

    trigger_use();
    trigger_use(const trigger_use& other) = default;
    ~trigger_use() override;

    // "activate", "deactivate", "Blink On", "Blink Off".
    void enumerate_input_pins(input_enumerator each) override;
    // "Begin", "End", "target", "Initiator", "Can Use", "Cant Use".
    void enumerate_output_pins(output_enumerator each) override;

    bool active(const human* who) const override;
    void begin(const object_ref& user) override;
    void end(const object_ref& user) override;
    void can_use(const object_ref& user) override;
    void cant_use(const object_ref& user) override;
    bool filter(const object_ref& user) override;

    void link() override;
    void do_link(const object_ref& object) override;
    void do_unlink(const object_ref& object) override;
    void unload_dynamic() override;
    // End, cant-use and clear-use for every target, then the base's.
    void on_deactivate() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;

protected:
    // The part of the level data between "flags8" and "mp_classes": here
    // "user_team" then "in_reloading"; a variant may store another. Read
    // into `read`, kept only when the whole record reads.
    struct extra_part {
        u8 user_team = 0;
        bool in_reloading = false;
    };
    virtual void load_dynamic_ex(u_archive& in, extra_part& read);
    virtual void save_dynamic_ex(u_archive& out) const;
    // The entity's blink bits and distance from this trigger's.
    void show_blink(centity& entity) const;

private:
    void on_blink_on();
    void on_blink_off();
    void blink_one(const object_ref& object, bool suppressed);
    void blink_on_one(const object_ref& object) { blink_one(object, false); }
    void blink_off_one(const object_ref& object) { blink_one(object, true); }
    void end_one(const object_ref& object) { end(object); }
    void cant_use_one(const object_ref& object) { cant_use(object); }
    void clear_use(const object_ref& object);
    void unlink_one(const object_ref& object) { do_unlink(object); }
    bool class_allowed(const uobject& user) const;

    listed_in m_listed;
};

class trigger_on_use final : public trigger_ee, public itrigger_on_use {
public:
    trigger_on_use();
    trigger_on_use(const trigger_on_use& other) = default;
    ~trigger_on_use() override;

    bool active() const override { return is_on(); }
    void begin(const object_ref& user) override { trigger_ee::begin(user); }
    void end(const object_ref& user) override { trigger_ee::end(user); }

    void do_link(const object_ref& object) override;
    void do_unlink(const object_ref& object) override;

private:
    listed_in m_listed;
};

} // namespace vs
