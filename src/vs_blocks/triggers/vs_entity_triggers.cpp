/*
 * Connects script graphs to world objects: a trigger enters an object's listener list, and
 * callbacks from that object signal the trigger's output pins. link() passes the watched objects
 * one at a time to do_link, and unlink() passes them to do_unlink. The attach and animation
 * triggers also record each entry in m_listed, from which their destructors withdraw whatever is
 * left. trigger_ee leaves the lists to derived kinds and puts a filter in front of begin and end.
 * Loaders read into locals and commit them only after in.failed() has been checked.
 */
#include "vs_blocks/triggers/vs_entity_triggers.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/uobject.h"
#include "objects/effects/uobject_effect.h"
#include "vEdiroz/engine/cengine.h"
#include "objects/vs/entity_link_field.h"

namespace vs {

namespace {

void log_damaged_event_trigger(const block& item, const char* what)
{
    rlog("!G script [%s]: damaged %s, defaults kept", item.dbg_script(), what);
}

// Null when nothing is named or the object is gone. Callers only compare the pointer for identity,
// so it is not dereferenced.
uobject* first_initiator(const pin_output& out)
{
    return target_ref::get_target(out, 0, 0, 0).get();
}

} // namespace

// The null and is_alive tests come before the cast, so the link and unlink steps skip a dead
// object just as they skip one that is no effect.
uobject_effect* living_effect(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    return found && found->is_alive() ? found->dcast_uobject_effect() : nullptr;
}

// ---- trigger_abstract_oe ----

void trigger_abstract_oe::enumerate_output_pins(output_enumerator each)
{
    if (!allow_end) {
        each(event, "Event");
        return;
    }
    each(event, "Begin");
    each(end_out, "End");
}

void trigger_abstract_oe::begin(const object_ref&)
{
    if (is_on())
        signal();
}

void trigger_abstract_oe::end(const object_ref&)
{
    if (is_on())
        end_out.signal();
}

void trigger_abstract_oe::load_active(u_archive& in, u16 version)
{
    trigger_abstract::load_active(in, version);
    // Read for fixed_end kinds too, because save_active writes it for every kind. With fixed_end
    // set and allow_end false, a saved true is dropped and the block keeps its single event pin.
    const bool saved = in.r_bool(0, "allow_end");
    if (in.failed()) {
        log_damaged_event_trigger(*this, "event trigger state");
        return;
    }
    if (!fixed_end)
        allow_end = saved;
}

void trigger_abstract_oe::save_active(u_archive& out) const
{
    trigger_abstract::save_active(out);
    out.w_bool(0, "allow_end", "bool", allow_end);
}

// ---- trigger_ee ----

void trigger_ee::enumerate_output_pins(output_enumerator each)
{
    // Pin positions depend on allow_end: without an end they are Event 0, target 1, Initiator 2;
    // with one, Begin 0, End 1, target 2, Initiator 3.
    trigger_abstract_oe::enumerate_output_pins(each);
    each(target, "target");
    each(initiator, "Initiator");
}

void trigger_ee::begin(const object_ref& object)
{
    if (filter(object))
        signal();
}

void trigger_ee::end(const object_ref& object)
{
    if (filter(object))
        end_out.signal();
}

bool trigger_ee::filter(const object_ref& object)
{
    return passes_event_filter(*this, initiator, object);
}

bool passes_event_filter(const trigger_abstract_oe& trigger, const pin_output& initiator,
                         const gtl::weak_ptr<uobject>& object)
{
    if (!trigger.is_on())
        return false;
    uobject* who = object.get();
    if (trigger.player) {
        // Suppose a player kind in a network game names A first: A passes and B does not. If the
        // count is above zero but no first object can be had, nobody passes, whereas the
        // non-player rule below then lets anybody through.
        if (engine.network_mode != 0 && target_ref::get_targets_count(initiator, 0) > 0) {
            const uobject* first = first_initiator(initiator);
            return first && who == first;
        }
        return who && who->is_alive() && who->dcast_cplayer();
    }
    const uobject* first = first_initiator(initiator);
    return !first || who == first;
}

void trigger_ee::link()
{
    if (is_on())
        target.handle_target(fastdelegate::MakeDelegate<&trigger_ee::link_one>(this), 0);
}

void trigger_ee::unlink()
{
    // No is_on test here, unlike in link(): a trigger that is already off must still get out of
    // the lists.
    target.handle_target(fastdelegate::MakeDelegate<&trigger_ee::unlink_one>(this), 1);
}

void trigger_ee::load_dynamic(u_archive& in, u16 version)
{
    trigger_abstract::load_dynamic(in, version);
    const bool read = in.r_bool(0, "player");
    if (in.failed()) {
        log_damaged_event_trigger(*this, "entity-event trigger settings");
        return;
    }
    player = read;
}

void trigger_ee::save_dynamic(u_archive& out) const
{
    trigger_abstract::save_dynamic(out);
    out.w_bool(0, "player", "bool", player);
}

// ---- trigger_attach ----

trigger_attach::~trigger_attach()
{
    // Asks for the effect part directly instead of through living_effect, so an object that is no
    // longer alive is not skipped here as it is in do_unlink.
    m_listed.withdraw_all([this](uobject& object) {
        if (uobject_effect* effect = object.dcast_uobject_effect())
            effect->remove_listener(static_cast<iattach_listener*>(this));
    });
}

void trigger_attach::enumerate_output_pins(output_enumerator each)
{
    each(target, "target");
    each(event, "Attach");
    each(detach, "Detach");
}

void trigger_attach::link()
{
    if (is_on())
        target.handle_target(fastdelegate::MakeDelegate<&trigger_attach::do_link>(this), 0);
}

void trigger_attach::unlink()
{
    target.handle_target(fastdelegate::MakeDelegate<&trigger_attach::do_unlink>(this), 1);
}

void trigger_attach::do_link(const object_ref& object)
{
    uobject_effect* effect = living_effect(object);
    // The effect's list and m_listed must agree. If the entry cannot be noted, it is taken back at
    // once; otherwise the destructor would not know of it and the effect would keep a pointer to a
    // destroyed trigger.
    if (effect && effect->add_listener(static_cast<iattach_listener*>(this)) && !m_listed.note(object))
        effect->remove_listener(static_cast<iattach_listener*>(this));
}

void trigger_attach::do_unlink(const object_ref& object)
{
    if (uobject_effect* effect = living_effect(object)) {
        effect->remove_listener(static_cast<iattach_listener*>(this));
        m_listed.forget(object);
    }
}

void trigger_attach::on_attach(const object_ref&)
{
    if (is_on())
        signal();
}

void trigger_attach::on_detach(const object_ref&)
{
    if (is_on())
        detach.signal();
}

// ---- trigger_ae ----

trigger_ae::trigger_ae()
{
    flags |= unlink_at_once;
}

trigger_ae::~trigger_ae()
{
    m_listed.withdraw_all([this](uobject& object) {
        if (uobject_effect* effect = object.dcast_uobject_effect())
            effect->remove_listener(static_cast<ianim_event_receiver*>(this));
    });
}

void trigger_ae::link()
{
    if (!is_on())
        return;
    trigger_base::link();
    if (entity.try_link())
        do_link(entity.object_nolink());
}

void trigger_ae::unlink()
{
    trigger_base::unlink();
    do_unlink(entity.object_nolink());
}

void trigger_ae::do_link(const object_ref& object)
{
    uobject_effect* effect = living_effect(object);
    if (effect && effect->add_listener(static_cast<ianim_event_receiver*>(this)) && !m_listed.note(object))
        effect->remove_listener(static_cast<ianim_event_receiver*>(this));
}

void trigger_ae::do_unlink(const object_ref& object)
{
    if (uobject_effect* effect = living_effect(object)) {
        effect->remove_listener(static_cast<ianim_event_receiver*>(this));
        m_listed.forget(object);
    }
}

void trigger_ae::on_event(const str_shared& name, float, float)
{
    // The state is not tested here: link() enters lists only while on, and the constructor's
    // unlink_at_once flag covers deactivation.
    if (name == event_name)
        signal();
}

void trigger_ae::load_dynamic(u_archive& in, u16 version)
{
    trigger_abstract::load_dynamic(in, version);
    u_link read = read_entity_link(in, "entity");
    str_shared name = in.r_str(0, "event");
    if (in.failed()) {
        log_damaged_event_trigger(*this, "animation-event trigger settings");
        return;
    }
    // Committed together, so a failure while reading the name also discards the link already read.
    entity = read;
    event_name = name;
}

void trigger_ae::save_dynamic(u_archive& out) const
{
    trigger_abstract::save_dynamic(out);
    write_entity_link(out, "entity", entity);
    out.w_str(0, "event", "stringz", event_name);
}

} // namespace vs
