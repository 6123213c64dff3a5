/*
 * Loads, saves and packs the avoid and bounce actions. Loading reads an action's own numbers and
 * then its domain through the shared base, which marks the action as not whole when the domain
 * cannot be read. Building writes a fixed record at the cursor with the domain's record behind it,
 * the first holding the second's distance from the list's start.
 */
#include "particles/collision_actions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/archive/u_archive.h"

namespace upapi {

namespace {

} // namespace

void epa_surface::load_domain_part(u_archive& in)
{
    // Without a readable domain the position of "dbg_draw" is unknown, so the flag keeps its value
    // and nothing more is read.
    if (!ep_domain::load_section(in, "domain", domain, ep_domain::edit_vector)) {
        whole = false;
        return;
    }
    dbg_draw = in.r_bool(0, "dbg_draw");
}

void epa_surface::save_domain_part(u_archive& out) const
{
    if (domain)
        ep_domain::save_domain(out, "domain", nullptr, domain, domain_type_ab_quadra, any_min, any_max);
    out.w_bool(0, "dbg_draw", "bool", dbg_draw);
}

// 0 can stand for "no domain", since the action's own record comes before any domain and no real
// distance is 0.
u16 epa_surface::build_domain(void* start, void*& cursor) const { return domain ? domain->get_domain(start, cursor) : 0; }

void epa_avoid::load(u_archive& in)
{
    ep_action::load(in);
    magnitude = in.r_fp32(0, "magnitude");
    epsilon = in.r_fp32(0, "epsilon");
    look_ahead = in.r_fp32(0, "look_ahead");
    load_domain_part(in);
}

void epa_avoid::save(u_archive& out) const
{
    out.w_fp32(0, "magnitude", "fp32", magnitude);
    out.w_fp32(0, "epsilon", "fp32", epsilon);
    out.w_fp32(0, "look_ahead", "fp32", look_ahead);
    save_domain_part(out);
}

void epa_avoid::e_init_domains()
{
    delete domain;
    domain = new epd_sphere(ep_domain::edit_vector);
}

// The cursor passes the action's record before the domain is appended, and the record is copied
// last, once the distance is known. An avoid record at byte 100 fills 100 to 119, so its domain
// starts at 120.
void epa_avoid::build(void* start, void*& cursor) const
{
    PAAvoid record = {header_of(type), 0, look_ahead, magnitude, epsilon};
    u8* at = static_cast<u8*>(cursor);
    cursor = at + sizeof(record);
    record.domain = build_domain(start, cursor);
    std::memcpy(at, &record, sizeof(record));
}

void epa_bounce::load(u_archive& in)
{
    ep_action::load(in);
    friction = in.r_fp32(0, "friction");
    friction_var = in.r_fp32(0, "friction_var");
    resilience = in.r_fp32(0, "resilience");
    resilience_var = in.r_fp32(0, "resilience_var");
    cutoff = in.r_fp32(0, "cutoff");
    load_domain_part(in);
}

void epa_bounce::save(u_archive& out) const
{
    out.w_fp32(0, "friction", "fp32", friction);
    out.w_fp32(0, "friction_var", "fp32", friction_var);
    out.w_fp32(0, "resilience", "fp32", resilience);
    out.w_fp32(0, "resilience_var", "fp32", resilience_var);
    out.w_fp32(0, "cutoff", "fp32", cutoff);
    save_domain_part(out);
}

void epa_bounce::e_init_domains()
{
    delete domain;
    domain = new epd_plane(ep_domain::edit_vector);
}

void epa_bounce::build(void* start, void*& cursor) const
{
    // The variation is cut to what resilience leaves below 1: 0.9 with a variation of 0.3 stores
    // 0.1. A resilience above 1 stores 0. The cutoff is kept as its root, 4 becoming 2.
    PABounce record = {header_of(type), 0, friction, resilience, friction_var,
                       std::max(0.0f, std::min(resilience_var, 1 - resilience)), std::sqrt(cutoff)};
    u8* at = static_cast<u8*>(cursor);
    cursor = at + sizeof(record);
    record.domain = build_domain(start, cursor);
    std::memcpy(at, &record, sizeof(record));
}

} // namespace upapi
