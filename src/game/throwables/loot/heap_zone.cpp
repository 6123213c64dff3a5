/*
 * Keeps the collision form and the saved flag in step: both loads let the base class read its part
 * first, then switch through activate_heap.
 */
#include "game/throwables/loot/heap_zone.h"

#include "core/archive/u_archive.h"
#include "physics/forms/cform.h"

void heap_zone::activate_heap(int flag)
{
    // Without a form m_active stays unchanged as well, so a saved true is dropped.
    if (!cform)
        return;
    cform->activate(flag != 0);
    m_active = flag != 0;
}

void heap_zone::load_dynamic(u_archive& in, u16 version)
{
    uobject_zone::load_dynamic(in, version);
    activate_heap(0);
}

void heap_zone::load_active(u_archive& in, u16 version)
{
    uobject_zone::load_active(in, version);
    activate_heap(in.r_bool(0, "_active") ? 1 : 0);
}

void heap_zone::save_active(u_archive& out)
{
    uobject_zone::save_active(out);
    out.w_bool(0, "_active", "bool", m_active);
}
