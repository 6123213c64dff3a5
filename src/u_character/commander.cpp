#include "u_character/commander.h"

#include "physics/nx_world.h"

namespace commander {

void force_action::execute()
{
    if (cnxph_world* world = physics_world())
        world->apply_force(m_control ? m_control->is_mov_control_nx() : nullptr, m_shell, bone, force, flag_a, flag_b);
}

commander::~commander()
{
    clear();
}

void commander::clear()
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (call& each : m_calls) {
        delete each.when;
        delete each.what;
    }
    m_calls.clear();
}

bool commander::add_call(condition* when, action* what)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_calls.push_back(call{when, what, 0}))
        return true;
    delete when;
    delete what;
    return false;
}

u32 commander::remove_calls(const comparer& which)
{
    std::lock_guard<std::mutex> hold(m_lock);
    u32 removed = 0;
    for (u32 i = 0; i < m_calls.size();) {
        if (!which.same(*m_calls[i].what)) {
            ++i;
            continue;
        }
        delete m_calls[i].when;
        delete m_calls[i].what;
        m_calls.erase(i);
        ++removed;
    }
    return removed;
}

void commander::execute()
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (u32 i = 0; i < m_calls.size();) {
        call& each = m_calls[i];
        if (!each.when->holds(each.steps)) {
            ++i;
            continue;
        }
        each.what->execute();
        if (each.when->spent(each.steps++)) {
            delete each.when;
            delete each.what;
            m_calls.erase(i);
            continue;
        }
        ++i;
    }
}

u32 commander::size()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_calls.size();
}

} // namespace commander
