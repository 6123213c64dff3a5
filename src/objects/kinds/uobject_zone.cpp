/*
 * Turns contact reports into one enter and one leave per object. on_trigger sorts the reports, the
 * touching list counts contacts per object, and when a count starts or ends the event goes to the
 * forwarder, then the listeners, then the level if the zone has a type. The list is updated before
 * anyone is told, so code called from an event already sees the new contents. Those calls may come
 * back into the zone, which is why the loops around them work on copies or indexes.
 */
#include "objects/kinds/uobject_zone.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/kinds/uobject_static.h"
#include "objects/vs/itrigger_zone.h"
#include "physics/world/hit_trigger.h"
#include "vEdiroz/level/igame_level.h"

void uobject_zone::unload_dynamic()
{
    uobject_restrictor::unload_dynamic();
    if (g_level)
        g_level->unregister_zone(this);
}

void uobject_zone::load_dynamic(u_archive& in, u16 version)
{
    uobject_restrictor::load_dynamic(in, version);
    m_zone_type = in.r_u8(0, "zone_type");
    if (g_level)
        g_level->register_zone(this);
}

void uobject_zone::save_dynamic(u_archive& out)
{
    uobject_restrictor::save_dynamic(out);
    out.w_u8(0, "zone_type", "u8", m_zone_type);
}

// A touch_ended that arrives later for a forgotten object is still told as a leave, because
// on_touch_ended does not require an entry.
void uobject_zone::clear_touching_ents()
{
    touching.clear(true);
}

uobject_zone::touching_entry* uobject_zone::find_touching(const object_ref& object)
{
    for (touching_entry& entry : touching)
        if (entry.object == object)
            return &entry;
    return nullptr;
}

int uobject_zone::is_in_zone(const object_ref& object) const
{
    for (const touching_entry& entry : touching)
        if (entry.object == object)
            return entry.count;
    return 0;
}

// With two contacts, the first call stores the object with count 1 and returns 1, the second
// raises it to 2 and returns 0. If the list cannot grow the result is still 1, so the enter is
// told although the object is not recorded.
int uobject_zone::on_trigger_in(const object_ref& object)
{
    if (touching_entry* entry = find_touching(object)) {
        ++entry->count;
        return 0;
    }
    if (!touching.push_back(touching_entry{object, 1}))
        rlog("! zone [%s]: no room for another object inside", name().c_str());
    return 1;
}

int uobject_zone::on_trigger_out(const object_ref& object)
{
    touching_entry* entry = find_touching(object);
    if (!entry)
        return 1;
    // From a count of 2, the first call leaves 1 and returns 0; the second reaches 0, removes the
    // entry and returns 1.
    if (--entry->count > 0)
        return 0;
    touching.erase_fast(u32(entry - touching.data()));
    return 1;
}

void uobject_zone::on_filter_register(vs::itrigger_zone* listener)
{
    // The size is read again on each step and the reference is copied, because on_enter may change
    // the list and move its entries.
    for (u32 i = 0; i < touching.size(); ++i) {
        const object_ref object = touching[i].object;
        listener->on_enter(object);
    }
}

bool uobject_zone::add_listener(vs::itrigger_zone* listener)
{
    return grown(listeners.push_back(listener), "zone listeners");
}

void uobject_zone::remove_listener(const vs::itrigger_zone* listener)
{
    for (u32 i = 0; i < listeners.size();) {
        // The index stays put after a removal, since the last listener now sits in this place and
        // must be checked too.
        if (listeners[i] == listener)
            listeners.erase_fast(i);
        else
            ++i;
    }
}

// Listeners may link or unlink listeners from inside their calls: the
// event goes to those present when it began.
template <class Call>
void uobject_zone::notify_listeners(Call call)
{
    // A listener removed by another during the event is still called from this copy, so it must
    // stay alive until the event ends. If the copy cannot grow, those already in it are still
    // told.
    u_hvector<vs::itrigger_zone*, 8> current;
    for (vs::itrigger_zone* listener : listeners)
        if (!grown(current.push_back(listener), "zone listeners"))
            break;
    for (vs::itrigger_zone* listener : current)
        call(*listener);
}

void uobject_zone::on_trigger(const hit_trigger& report)
{
    const object_ref other = report.other;
    // A report can outlive its object; when the reference no longer resolves, nothing is counted
    // or told.
    uobject* other_object = other.get();
    if (!other_object)
        return;
    if (report.kind == hit_trigger::touch_began)
        on_touch_began(other);
    else if (report.kind == hit_trigger::touch_ended)
        on_touch_ended(*other_object, other);
}

// Within a forwarding pass: an object that forwards back to this zone (a
// zone inside this one that holds it in turn) is refused instead of adding
// records here while they are run.
void uobject_zone::redo_or_undo(const object_ref& other, void (vs::proxy::*step)(const object_ref&))
{
    // The pass lasts to the end of the function and so covers the step, during which a nested call
    // for this zone is refused.
    vs::proxy::pass pass(forwarder, name().c_str());
    if (!pass.refused())
        (forwarder.*step)(other);
}

void uobject_zone::on_touch_began(const object_ref& other)
{
    // The static check comes first, so a prop is never counted. Further contacts of an object
    // already inside end here as well.
    if (other.get()->dcast_uobject_static() || on_trigger_in(other) == 0)
        return;
    redo_or_undo(other, &vs::proxy::process_redo);
    notify_listeners([&](vs::itrigger_zone& listener) { listener.on_enter(other); });
    if (m_zone_type != 0 && g_level)
        g_level->process_triggers_enter(other, m_zone_type);
}

// An object that was never inside still leaves: its undo, the listeners and
// the level hear it.
void uobject_zone::on_touch_ended(uobject& other_object, const object_ref& other)
{
    if (uobject_static* prop = other_object.dcast_uobject_static()) {
        rlog("#! static prop's [%s] leaving restrictor [%s] (check collision group!)", prop->name().c_str(),
             name().c_str());
        return;
    }
    // Returns while other contacts remain. After the last one the entry is gone before the undo
    // runs, so forward_targets no longer offers the leaving object.
    if (find_touching(other) && on_trigger_out(other) == 0)
        return;
    redo_or_undo(other, &vs::proxy::process_undo);
    notify_listeners([&](vs::itrigger_zone& listener) { listener.on_leave(other); });
    if (m_zone_type != 0 && g_level)
        g_level->process_triggers_leave(other, m_zone_type);
}

void uobject_zone::zone_type(u8 type)
{
    const u8 old_type = m_zone_type;
    if (g_level) {
        for (u32 i = 0; i < touching.size(); ++i) {
            if (touching[i].count == 0)
                continue;
            // Copied because the level's calls may change the list while this loop runs.
            const object_ref object = touching[i].object;
            g_level->process_triggers_leave(object, old_type);
            g_level->process_triggers_enter(object, type);
        }
    }
    // Set after the loop, so code called from the level's events still reads the old type.
    m_zone_type = type;
    if (!g_level)
        return;
    if (old_type != 0 && type == 0)
        g_level->unregister_zone(this);
    else if (old_type == 0 && type != 0)
        g_level->register_zone(this);
}

void uobject_zone::forward_targets(forwarding::target_list& out)
{
    // An entry may remain after its object is gone, as on_trigger drops reports that no longer
    // resolve; such entries are left out.
    for (const touching_entry& entry : touching)
        if (entry.object.get())
            (void)out.push_back(entry.object);
}
