#include "game/monsters/ameba.h"

#include "physics/world/hit_info.h"

namespace {

const bool s_ameba_registered = owned_explosive<ameba>::register_call_targets();

} // namespace

ameba::ameba() : m_explosive(this) {}

// Its timers hold it by a plain pointer: they go with it.
ameba::~ameba() { m_explosive.remove_event_callbacks(); }

void ameba::vs_explode(const vs::iaction_explode*, const serializable_vs_callback&)
{
    m_explosive.explode(object_ref(this));
}

bool ameba::die(const hit_info& h)
{
    const bool died = monster::die(h);
    if (!died)
        return false;
    const u_vector16<iameba_listener*> told = listeners;
    for (iameba_listener* listener : told)
        listener->on_ameba_death(*this, h.initiator);
    return true;
}

void ameba::suicide()
{
    const u_vector16<iameba_listener*> told = listeners;
    for (iameba_listener* listener : told)
        listener->on_ameba_suicide(*this);
}
