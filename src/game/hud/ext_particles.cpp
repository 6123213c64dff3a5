#include "game/hud/ext_particles.h"

void ext_particles::play(const str_shared& name, u32 group, bool, float, const _vec3<float>*, uobject*)
{
    if (name.size() == 0)
        return;
    grown(m_effects.push_back(effect{name, group, false}), "screen particles");
}

void ext_particles::stop(u32 group, bool fade)
{
    for (u32 i = m_effects.size(); i-- > 0;) {
        if (group != all_groups && m_effects[i].group != group)
            continue;
        if (fade)
            m_effects[i].ending = true;
        else
            m_effects.erase(i);
    }
}

void ext_particles::stop(const str_shared& name, bool fade)
{
    for (u32 i = m_effects.size(); i-- > 0;) {
        if (m_effects[i].name != name)
            continue;
        if (fade)
            m_effects[i].ending = true;
        else
            m_effects.erase(i);
    }
}

void ext_particles::update(const engine_camera&) {}

void ext_particles::on_serial()
{
    for (u32 i = m_effects.size(); i-- > 0;)
        if (m_effects[i].ending)
            m_effects.erase(i);
}

bool ext_particles::render_single()
{
    return !m_effects.empty();
}

void ext_particles::clear()
{
    m_effects.clear();
}
