/*
 * Joins a placed world object to its explosive part. Loading, saving and updating run the uobject
 * version first and then the part's, which works on this object's own m_blast once
 * on_load_static_data has linked the two. Script hits and explode actions pass their initiator to
 * explode(), and water contact is only noted in the part's state.
 */
#include "game/throwables/explosion.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/vs/iaction_explode.h"
#include "objects/vs/iaction_hit.h"
#include "physics/world/hit_info.h"

namespace {

const bool s_explosion_registered = owned_explosive<explosion>::register_call_targets();

} // namespace

void explosion::static_params::load(u_archive& in, u16 version)
{
    uobject::static_params::load(in, version);
    explosive.load(in, version);
}

void explosion::static_params::save(u_archive& out) const
{
    uobject::static_params::save(out);
    explosive.save(out);
}

explosion::explosion() : m_explosive(this) {}

explosion::~explosion()
{
    m_explosive.remove_event_callbacks();
}

void explosion::on_load_static_data()
{
    uobject::on_load_static_data();
    // The part keeps pointers, so the blast that load_dynamic reads into m_blast later needs no
    // second link.
    m_explosive.params = &own_params().explosive;
    m_explosive.data = &m_blast;
}

void explosion::load_dynamic(u_archive& in, u16 version)
{
    uobject::load_dynamic(in, version);
    // The part, the blast, then the label: save_dynamic writes this same order, and the two must
    // change together.
    m_explosive.load_dynamic(in);
    m_blast.load(in);
    m_label = in.r_str(0, "label");
    set_object_flag(object_flag::visible, model != nullptr);
}

void explosion::save_dynamic(u_archive& out)
{
    uobject::save_dynamic(out);
    m_explosive.save_dynamic(out);
    m_blast.save(out);
    out.w_str(0, "label", "stringz", m_label);
}

void explosion::unload_dynamic()
{
    uobject::unload_dynamic();
    m_explosive.unload_dynamic();
}

void explosion::load_active(u_archive& in, u16 version)
{
    uobject::load_active(in, version);
    m_explosive.load_active(in, version);
}

void explosion::save_active(u_archive& out)
{
    uobject::save_active(out);
    m_explosive.save_active(out);
}

u32 explosion::update_type() const
{
    return uobject::update_type() | m_explosive.update_type();
}

void explosion::update_state(u32 time)
{
    uobject::update_state(time);
    m_explosive.update(time);
}

void explosion::vs_hit(const vs::iaction_hit* action)
{
    // A repeated hit is logged and dropped here; without an action the blast has an empty
    // initiator.
    if (m_explosive.exploded) {
        rlog("!more than 1 vs_hit call for explode [%s]", name().c_str());
        return;
    }
    m_explosive.explode(action ? action->get_initiator() : object_ref());
}

void explosion::vs_explode(const vs::iaction_explode* action, const serializable_vs_callback&)
{
    m_explosive.explode(action ? action->get_initiator() : object_ref());
}

bool explosion::enter_to_water(const hit_info& h)
{
    m_explosive.in_water_state = 1;
    m_explosive.water_zone = h.initiator;
    return true;
}

bool explosion::exit_from_water(const hit_info&)
{
    // Only state 1 falls back to 0; a state of 2 outlasts leaving the water.
    if (m_explosive.in_water_state != 2)
        m_explosive.in_water_state = 0;
    return true;
}
