/*
 * Filters lamp deaths, kills around a zone and burning webs down to output signals. The two death
 * triggers first compare the hit's initiator with the killer they want, then classify the death by
 * who carried the lamp or by who stood in the zone. The web trigger has no such test: it signals
 * whatever the webs it is linked to report, and keeps m_listed in step with their listener lists.
 */
#include "vs_blocks/triggers/vs_world_object_triggers.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/world/lamp.h"
#include "objects/base/uobject.h"
#include "objects/kinds/uobject_zone.h"
#include "physics/world/hit_info.h"
#include "vEdiroz/level/igame_level.h"
#include "vs_blocks/triggers/entity_lists.h"

namespace vs::entity_events {

namespace {

// The lamp's topmost ancestor along the parent links; the lamp itself when
// it hangs on nothing. The walk is bounded, so a parent cycle in damaged
// data ends it.
uobject* topmost_ancestor(uobject& object)
{
    constexpr u32 deepest = 256;
    uobject* at = &object;
    for (u32 depth = 0; depth < deepest; ++depth) {
        uobject* up = at->parent.get();
        if (!up)
            break;
        at = up;
    }
    return at;
}

// The first object the output names while it lives, else the level's
// player.
uobject* first_or_player(const target_ref& named)
{
    if (uobject* found = target_ref::get_target(named, 0, 0, 0).get())
        return found;
    return g_level ? g_level->player() : nullptr;
}

} // namespace

// ---- trigger_lamp_die ----

void trigger_lamp_die::enumerate_output_pins(output_enumerator each)
{
    each(event, "Event");
    each(killer, "Killer");
}

uobject* trigger_lamp_die::wanted_killer() const
{
    return first_or_player(killer);
}

void trigger_lamp_die::trigger(uobject* dead, const hit_info& hit, int, int)
{
    uobject* by = wanted_killer();
    // The null test on `by` must stay: without a wanted killer, a hit that has no initiator would
    // otherwise compare equal and count as a match.
    if (!by || by != hit.initiator.get() || !dead || !dead->dcast_lamp())
        return;
    // A lamp without a parent is its own topmost ancestor and so counts as free. With type_mask 2,
    // a free lamp gives 2 & 1 = 0 and stays silent, while a carried one gives 2 & 2 and signals; a
    // mask of 0 silences both.
    const bool carried = topmost_ancestor(*dead)->dcast_base_npc() != nullptr;
    if (type_mask & (carried ? carried_lamps : free_lamps))
        event.signal();
}

void trigger_lamp_die::load_dynamic(u_archive& in, u16 version)
{
    trigger_abstract::load_dynamic(in, version);
    const u8 read = in.r_u8(0, "type_mask");
    if (in.failed()) {
        rlog("!G script [%s]: damaged lamp-death trigger settings, defaults kept", dbg_script());
        return;
    }
    // Any value is accepted, but only bits 0 and 1 are ever tested.
    type_mask = read;
}

void trigger_lamp_die::save_dynamic(u_archive& out) const
{
    trigger_abstract::save_dynamic(out);
    out.w_u8(0, "type_mask", "u8", type_mask);
}

// ---- trigger_zone_kill ----

void trigger_zone_kill::enumerate_output_pins(output_enumerator each)
{
    each(target, "target");
    each(zone, "target zone");
    each(kill_out_in, "kill out-in");
    each(kill_in_in, "kill in-in");
    each(kill_in_out, "kill in-out");
    each(event, "kill out-out");
}

uobject* trigger_zone_kill::wanted_killer() const
{
    return first_or_player(target);
}

void trigger_zone_kill::trigger(uobject* dead, const hit_info& hit, int, int)
{
    uobject* by = wanted_killer();
    if (!by || by != hit.initiator.get() || !dead)
        return;
    const gtl::weak_ptr<uobject> found = target_ref::get_target(zone, 0, 0, 0);
    uobject_zone* area = found.get() ? found.get()->dcast_uobject_zone() : nullptr;
    // Without a living zone object neither position can be judged, so none of the four outputs
    // fires.
    if (!area)
        return;
    const bool killer_in = area->is_in_zone(hit.initiator) != 0;
    const bool victim_in = area->is_in_zone(gtl::weak_ptr<uobject>(dead)) != 0;
    // Exactly one output fires for a matching kill. The names put the killer first: a killer
    // outside and a victim inside give kill_out_in, and both outside give the inherited event.
    if (victim_in)
        (killer_in ? kill_in_in : kill_out_in).signal();
    else
        (killer_in ? kill_in_out : event).signal();
}

// ---- trigger_web_burn ----

trigger_web_burn::~trigger_web_burn()
{
    m_listed.withdraw_all([this](uobject& object) {
        if (web* found = object.dcast_web())
            leave_list<itrigger_web_burn>(found->burn_listeners, this);
    });
}

void trigger_web_burn::enumerate_output_pins(output_enumerator each)
{
    each(event, "begin");
    each(end_out, "end");
    each(target, "target");
}

// Neither the web nor a number of burning webs is looked at, so two webs catching fire one after
// the other signal "begin" twice.
void trigger_web_burn::trigger(const gtl::weak_ptr<uobject>&, int ended)
{
    if (ended)
        end_out.signal();
    else
        event.signal();
}

void trigger_web_burn::do_link(const object_ref& object)
{
    uobject* found = object.get();
    // Targets that are not webs are passed over silently.
    if (web* target_web = found ? found->dcast_web() : nullptr)
        join_list<itrigger_web_burn>(target_web->burn_listeners, this, m_listed, object);
}

void trigger_web_burn::do_unlink(const object_ref& object)
{
    uobject* found = object.get();
    if (web* target_web = found ? found->dcast_web() : nullptr) {
        leave_list<itrigger_web_burn>(target_web->burn_listeners, this);
        // Dropped along with the list entry, so the destructor does not come back to a web already
        // left.
        m_listed.forget(object);
    }
}

} // namespace vs::entity_events
