/*
 * Owns one omni light, fills its record from the parameters and keeps it at an offset from a
 * moving bone. init creates the light and needs current_params set first; update_light then moves
 * it, and switch_light swaps between two colour and range pairs, with m_active telling which is in
 * use. The parameters are held by pointer, so they have to outlive their use here.
 */
#include "game/items/timer/timer_light.h"

#include "core/archive/u_archive.h"
#include "uRender/front/server.h"
#include "uRender/lights/light_proxy.h"

namespace {

_vector read_light_colour(u_archive& in, const char* key)
{
    const _vec4<float> c = in.r_color_vec4f(0, key);
    return {c.x, c.y, c.z, c.w};
}

void write_light_colour(u_archive& out, const char* key, const _vector& c)
{
    out.w_color_vec4f(0, key, "color, vec4f", _vec4<float>{c.x, c.y, c.z, c.w});
}

bool timer_light_on(const urender::light_proxy& light)
{
    return (light.data.flags & urender::light_flags::enabled) != 0;
}

} // namespace

void player_timer_lightmeter::static_params::load(u_archive& in)
{
    light_offset = in.r_vec3f(0, "light_offset");
    light_scurve = in.r_u8(0, "light_scurve");
    light_color = read_light_colour(in, "light_color");
    light_radius = in.r_fp32(0, "light_radius");
    light_color_active = read_light_colour(in, "light_color_active");
    light_radius_active = in.r_fp32(0, "light_radius_active");
}

void player_timer_lightmeter::static_params::save(u_archive& out) const
{
    out.w_vec3f(0, "light_offset", "vec3f", light_offset);
    out.w_u8(0, "light_scurve", "u8", light_scurve);
    write_light_colour(out, "light_color", light_color);
    out.w_fp32(0, "light_radius", "fp32", light_radius);
    write_light_colour(out, "light_color_active", light_color_active);
    out.w_fp32(0, "light_radius_active", "fp32", light_radius_active);
}

player_timer_lightmeter::player_timer_lightmeter() = default;

player_timer_lightmeter::~player_timer_lightmeter()
{
    deinit();
}

void player_timer_lightmeter::look(const _vector& colour, float radius)
{
    urender::light_data& d = m_light->data;
    d.color = colour;
    // The range depends on the light's type as well as on the radius, so init sets the type flags
    // before it calls this.
    d.range = urender::light_range_of(d.type(), d.near_plane, radius);
}

void player_timer_lightmeter::init()
{
    // An existing light is kept as it is: a second init without a deinit changes nothing.
    if (m_light || !m_params)
        return;
    m_light = g_render->create_light();
    if (!m_light)
        return;
    urender::light_data& d = m_light->data;
    // The type and curve bits are cleared first, since new values or-ed over old ones would mix
    // with them; the other flags stay.
    d.flags = (d.flags & ~(urender::light_flags::type_mask | urender::light_flags::scurve_mask)) |
              urender::light_omni_normal | (u32(m_params->light_scurve) << urender::light_flags::scurve_shift) |
              urender::light_flags::enabled;
    d.quad_sizes = {0, 0};
    m_active = false;
    look(m_params->light_color, m_params->light_radius);
    m_light->notify_change(true);
    update_light({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
}

void player_timer_lightmeter::deinit()
{
    if (!m_light)
        return;
    if (timer_light_on(*m_light)) {
        // The light goes dark before the reference is dropped, because a copy taken through
        // light() may keep it alive.
        m_light->data.flags &= ~urender::light_flags::enabled;
        m_light->notify_change(true);
    }
    m_light = nullptr;
}

void player_timer_lightmeter::update_light(const _matrix& root)
{
    if (!m_light || !m_params)
        return;
    // Read before the enabled bit is set below; after that the light would look as if it had been
    // on already.
    const bool toggles = !timer_light_on(*m_light);
    m_light->notify_change(toggles, urender::light_changes::place);
    urender::light_data& d = m_light->data;
    d.flags |= urender::light_flags::enabled;
    const _vec3<float>& o = m_params->light_offset;
    // The rotation rows weighted by the offset, plus the translation c: with no rotation, an
    // offset of 0, 0.5, 0 and c at 1, 2, 3 give 1, 2.5, 3.
    d.position = {root.i.x * o.x + root.j.x * o.y + root.k.x * o.z + root.c.x,
                  root.i.y * o.x + root.j.y * o.y + root.k.y * o.z + root.c.y,
                  root.i.z * o.x + root.j.z * o.y + root.k.z * o.z + root.c.z};
    d.direction = {0, 0, 1};
    d.axis = {1, 0, 0};
}

void player_timer_lightmeter::switch_light(bool on)
{
    // A request made while the light is off is dropped and m_active keeps its value, so the caller
    // has to ask again once it is on.
    if (on == m_active || !m_light || !m_params || !timer_light_on(*m_light))
        return;
    m_light->notify_change(false, urender::light_changes::place | urender::light_changes::other);
    if (on)
        look(m_params->light_color_active, m_params->light_radius_active);
    else
        look(m_params->light_color, m_params->light_radius);
    m_active = on;
}
