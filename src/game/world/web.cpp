#include "game/world/web.h"

void web::burn()
{
    if (m_burning)
        return;
    m_burning = true;
    tell_listeners(0);
}

void web::stop_burn()
{
    if (!m_burning)
        return;
    m_burning = false;
    tell_listeners(1);
}

// On a copy: a listener may leave the list from its call.
void web::tell_listeners(int ended)
{
    const u_vector16<itrigger_web_burn*> told = burn_listeners;
    const gtl::weak_ptr<uobject> self(this);
    for (itrigger_web_burn* listener : told)
        listener->trigger(self, ended);
}
