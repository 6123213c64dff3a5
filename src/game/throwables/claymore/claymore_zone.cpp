/*
 * Keeps the collision form and the active byte in step: both change together and only where a form
 * exists, so a zone without one keeps its byte through loading and switching.
 */
#include "game/throwables/claymore/claymore_zone.h"

#include "core/archive/u_archive.h"

void claymore_zone::load_dynamic(u_archive& in, u16 version)
{
    uobject_restrictor::load_dynamic(in, version);
    if (!cform)
        return;
    cform->activate(false);
    active = 0;
}

void claymore_zone::activate_claymore(bool on)
{
    if (!cform)
        return;
    cform->activate(on);
    active = on ? 1 : 0;
}

void claymore_zone::load_active(u_archive& in, u16 version)
{
    uobject_restrictor::load_active(in, version);
    const bool on = in.r_bool(0, "_active");
    activate_claymore(on);
}

void claymore_zone::save_active(u_archive& out)
{
    uobject_restrictor::save_active(out);
    out.w_bool(0, "_active", "bool", active != 0);
}
