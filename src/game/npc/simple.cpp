/*
 * Builds, loads and saves the simple body and its three-task brain. The base construction runs
 * first, and a brain is added only if none is linked by then, so a derived body can supply its own
 * beforehand. Tasks are registered, loaded and saved in one order.
 */
#include "game/npc/simple.h"

#include <memory>

#include "game/npc/simple_brain_unit.h"
#include "objects/motion/npc_physics.h"

iconstructable* simple::_construct()
{
    iconstructable* made = base_npc::_construct();
    if (!brain_link())
        brain(std::make_unique<simple_brain_unit>());
    return made;
}

void simple::load_dynamic(u_archive& in, u16 version)
{
    base_npc::load_dynamic(in, version);
    if (is_alive())
        physics_body()->activate_capsule(1);
}

// ---- the brain ----------------------------------------------------------------------

simple_brain_unit::~simple_brain_unit()
{
    m_patrol.path = nullptr;
}

void simple_brain_unit::add_tasks()
{
    tasks.add_task(&m_scripted);
    tasks.add_task(&m_patrol);
    tasks.add_task(&m_do_nothing);
}

void simple_brain_unit::load_active(u_archive& in, u16 version)
{
    base_brain_unit::load_active(in, version);
    uobject* body = owner();
    if (!body || !body->dcast_base_npc())
        return;
    // Must keep save_active's order and its same body test, or the records are read from the wrong
    // place in the archive.
    m_scripted.load_active(in, body, version);
    m_patrol.load_active(in, body, version);
    m_do_nothing.load_active(in, body, version);
}

void simple_brain_unit::save_active(u_archive& out)
{
    base_brain_unit::save_active(out);
    uobject* body = owner();
    if (!body || !body->dcast_base_npc())
        return;
    m_scripted.save_active(out, body);
    m_patrol.save_active(out, body);
    m_do_nothing.save_active(out, body);
}
