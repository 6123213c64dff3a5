#pragma once
// Zone triggers: "Enter" and "Leave" when objects start or stop touching a
// zone object (uobject_zone).
//
//   trigger_zone_base     the reaction count and the zone listening both
//                         kinds share
//   trigger_zone          "triggers/generic": enters the trigger lists of the
//                         zone its "zone_link" names and of the zones its
//                         "target" output names
//   trigger_special_zone  registers with the level, which calls it for every
//                         zone of its zone type (0: never registered); the
//                         player and any-player special kinds derive from it
//
// A reaction count limits how many enters and leaves are still reported:
// negative without limit, 0 none; each reported event uses one, and the
// current count is saved with the game ("count"). A zone trigger that links
// as the completion of an activation hears at once of every object already
// inside its zones; one linked by the graph's own link pass does not.
// Deactivating reports no leaves.
//
// Zones and the level keep plain pointers: unlink leaves them, and each
// destructor withdraws whatever the trigger still stands in.
//
// Level data after the trigger base's: "reaction_count" (s32), then
// trigger_zone "zone_link" (entity link) or trigger_special_zone
// "zone_type" (u8). Damaged data keeps the block's defaults with one "!G"
// line.
//
// Game thread (the thread that runs the graph and the zones' physics pass).

#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "objects/base/u_link.h"
#include "objects/vs/itrigger_zone.h"
#include "vs_blocks/refs/target_ref.h"
#include "vs_blocks/triggers/listed_in.h"
#include "vs_blocks/triggers/vs_trigger.h"

namespace vs {

class trigger_zone_base : public trigger_abstract, public itrigger_zone {
public:
    using object_ref = gtl::weak_ptr<uobject>;

    pin_output leave;
    s32 reaction_count = -1;

    trigger_zone_base() = default;
    trigger_zone_base(const trigger_zone_base& other) = default;
    ~trigger_zone_base() override;

    // "Enter" (the event output), "Leave".
    void enumerate_output_pins(output_enumerator each) override;

    u8 zone_type() const override { return 0; }
    // Fire "Enter" or "Leave" for objects the filter lets through.
    void on_enter(const object_ref& object) override;
    void on_leave(const object_ref& object) override;
    // The reaction count as decimal text, for the editor.
    virtual str_shared view_info() const;
    // Off or out of reactions: false. Otherwise true, using up a reaction
    // when the count is limited. Derived kinds test the object first.
    virtual bool filter(const object_ref& object);

    // Enters the zone's trigger list (nothing for anything but a zone);
    // when completing an activation, hears of every object inside.
    void do_link(const object_ref& zone);
    // Leaves every entry of the zone's list; nobody is reported leaving.
    void do_unlink(const object_ref& zone);

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;

protected:
    void link_one(const object_ref& zone) { do_link(zone); }
    void unlink_one(const object_ref& zone) { do_unlink(zone); }

private:
    listed_in m_listed;
};

class trigger_zone : public trigger_zone_base {
public:
    target_ref target;
    mutable u_link zone_link;
    // Enumerated by the derived kinds only.
    pin_input check{this, on<&trigger_zone::on_check>{}};

    trigger_zone() = default;
    trigger_zone(const trigger_zone& other) = default;

    // "Enter", "Leave", "target".
    void enumerate_output_pins(output_enumerator each) override;
    // The object "check" tests; none here.
    virtual object_ref target_object() const { return {}; }

    // While on: the zone of "zone_link" (a proxy's members), then every
    // zone "target" names now.
    void link() override;
    // The zone of "zone_link", then the zones "target" named when last
    // resolved.
    void unlink() override;
    // Reports the tested object entering when it is inside the first
    // "target" zone (or the "zone_link" zone), else leaving; both use a
    // reaction.
    void on_check();
    void e_clear_targets() override { zone_link.clear(); }

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class trigger_special_zone : public trigger_zone_base {
public:
    u8 type = 0;

    trigger_special_zone() = default;
    trigger_special_zone(const trigger_special_zone& other) = default;
    ~trigger_special_zone() override;

    u8 zone_type() const override { return type; }
    // While on, with a level: listed once with the level (type 0: never).
    void link() override;
    void unlink() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

} // namespace vs
