/*
 * Turns contact with zones into "Enter" and "Leave" signals and keeps track of where each trigger
 * is registered. One kind stands in the listener lists of particular zones, the other registers
 * with the level; either way the calls arrive at on_enter and on_leave, which signal only when
 * filter agrees. Zones hold plain pointers to the trigger, so a living zone's list and m_listed
 * must change together. Settings are read into locals and replace the current values only if the
 * read succeeded.
 */
#include "vs_blocks/triggers/vs_zone_triggers.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/uobject.h"
#include "objects/kinds/uobject_zone.h"
#include "vEdiroz/level/igame_level.h"
#include "objects/vs/entity_link_field.h"

namespace vs {

namespace {

void log_damaged_zone_trigger(const block& item, const char* what)
{
    rlog("!G script [%s]: damaged zone trigger %s, defaults kept", item.dbg_script(), what);
}

uobject_zone* living_zone(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    return found && found->is_alive() ? found->dcast_uobject_zone() : nullptr;
}

} // namespace

// ---- trigger_zone_base ----

trigger_zone_base::~trigger_zone_base()
{
    // Works from m_listed rather than from the zone link and `target`, so zones that those no
    // longer name are left too.
    m_listed.withdraw_all([this](uobject& object) {
        if (uobject_zone* zone = object.dcast_uobject_zone())
            zone->remove_listener(this);
    });
}

void trigger_zone_base::enumerate_output_pins(output_enumerator each)
{
    each(event, "Enter");
    each(leave, "Leave");
}

void trigger_zone_base::on_enter(const object_ref& object)
{
    if (filter(object))
        signal();
}

void trigger_zone_base::on_leave(const object_ref& object)
{
    if (filter(object))
        leave.signal();
}

str_shared trigger_zone_base::view_info() const
{
    str_shared text;
    text.sprintf("%d", int(reaction_count));
    return text;
}

bool trigger_zone_base::filter(const object_ref&)
{
    if (!is_on() || reaction_count == 0)
        return false;
    // Enters and leaves draw on the same count: with 1, a reported enter brings it to 0 and the
    // following leave is refused. A count of -1 is not changed.
    if (reaction_count > 0)
        --reaction_count;
    return true;
}

void trigger_zone_base::do_link(const object_ref& zone)
{
    uobject_zone* found = living_zone(zone);
    if (!found || !found->add_listener(this))
        return;
    // A zone that cannot be noted must be left again, otherwise the destructor would not know to
    // withdraw from it.
    if (!m_listed.note(zone)) {
        found->remove_listener(this);
        return;
    }
    // Comes after the trigger is listed and noted, because objects already inside are reported
    // from here.
    if (linking)
        found->on_filter_register(this);
}

void trigger_zone_base::do_unlink(const object_ref& zone)
{
    // A dead zone is skipped, and its entry stays in m_listed until the destructor.
    if (uobject_zone* found = living_zone(zone)) {
        found->remove_listener(this);
        m_listed.forget(zone);
    }
}

void trigger_zone_base::load_dynamic(u_archive& in, u16 version)
{
    trigger_abstract::load_dynamic(in, version);
    const s32 read = in.r_s32(0, "reaction_count");
    if (in.failed()) {
        log_damaged_zone_trigger(*this, "settings");
        return;
    }
    reaction_count = read;
}

void trigger_zone_base::save_dynamic(u_archive& out) const
{
    trigger_abstract::save_dynamic(out);
    out.w_s32(0, "reaction_count", "s32", reaction_count);
}

void trigger_zone_base::load_active(u_archive& in, u16 version)
{
    trigger_abstract::load_active(in, version);
    const s32 read = in.r_s32(0, "count");
    if (in.failed()) {
        log_damaged_zone_trigger(*this, "state");
        return;
    }
    // Replaces the level's value with the count at saving: a trigger set to 3 that has reported
    // twice is restored with 1.
    reaction_count = read;
}

void trigger_zone_base::save_active(u_archive& out) const
{
    trigger_abstract::save_active(out);
    out.w_s32(0, "count", "s32", reaction_count);
}

// ---- trigger_zone ----

void trigger_zone::enumerate_output_pins(output_enumerator each)
{
    trigger_zone_base::enumerate_output_pins(each);
    each(target, "target");
}

void trigger_zone::link()
{
    if (!is_on())
        return;
    const auto link_zone = fastdelegate::MakeDelegate<&trigger_zone::link_one>(this);
    if (zone_link.try_link())
        target_ref::handle_one_entity(zone_link.object_nolink(), link_zone);
    target.handle_target(link_zone, 0);
}

// Does not test is_on, so a trigger already switched off still leaves its zones.
void trigger_zone::unlink()
{
    const auto unlink_zone = fastdelegate::MakeDelegate<&trigger_zone::unlink_one>(this);
    if (zone_link.try_link())
        target_ref::handle_one_entity(zone_link.object_nolink(), unlink_zone);
    // Uses the zones resolved last, since resolving again could name others and leave the old ones
    // holding this trigger.
    target.handle_target(unlink_zone, 1);
}

void trigger_zone::on_check()
{
    if (!g_level)
        return;
    const object_ref tested = target_object();
    // The zone link stands in when "target" names nothing, or a zone that is gone or dead. An
    // object outside the chosen zone is reported as leaving even without an earlier enter.
    object_ref zone = target_ref::get_target(target, 0, 0, 0);
    if (!zone.get() || !zone.get()->is_alive())
        zone = zone_link.object();
    if (g_level->check_obj_in_zone(zone, tested))
        on_enter(tested);
    else
        on_leave(tested);
}

void trigger_zone::load_dynamic(u_archive& in, u16 version)
{
    trigger_zone_base::load_dynamic(in, version);
    const u_link read = read_entity_link(in, "zone_link");
    if (in.failed()) {
        log_damaged_zone_trigger(*this, "zone link");
        return;
    }
    zone_link = read;
}

void trigger_zone::save_dynamic(u_archive& out) const
{
    trigger_zone_base::save_dynamic(out);
    write_entity_link(out, "zone_link", zone_link);
}

// ---- trigger_special_zone ----

trigger_special_zone::~trigger_special_zone()
{
    // The base destructor deals only with zone lists, so the level's pointer has to be withdrawn
    // here.
    if (g_level)
        g_level->unregister_trigger(this);
}

void trigger_special_zone::link()
{
    if (is_on() && g_level)
        g_level->register_trigger(this);
}

void trigger_special_zone::unlink()
{
    if (g_level)
        g_level->unregister_trigger(this);
}

void trigger_special_zone::load_dynamic(u_archive& in, u16 version)
{
    trigger_zone_base::load_dynamic(in, version);
    const u8 read = in.r_u8(0, "zone_type");
    if (in.failed()) {
        log_damaged_zone_trigger(*this, "zone type");
        return;
    }
    type = read;
}

void trigger_special_zone::save_dynamic(u_archive& out) const
{
    trigger_zone_base::save_dynamic(out);
    out.w_u8(0, "zone_type", "u8", type);
}

} // namespace vs
