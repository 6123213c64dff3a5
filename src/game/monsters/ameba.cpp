#include "game/monsters/ameba.h"

#include "physics/world/hit_info.h"

bool ameba::die(const hit_info& h)
{
    const bool died = centity::die(h);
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
