#include "ai/memory/memory_managers.h"

#include "objects/base/uobject.h"

void enemy_memory_manager::force_free_state()
{
    selected = nullptr;
    had_enemy = 0;
}

void base_memory_manager::construct(uobject* owner)
{
    m_owner = owner;
    m_parts = all_parts;
}

void base_memory_manager::destroy()
{
    m_parts = 0;
    m_visual.clear();
    m_enemy.force_free_state();
    m_threat.force_free_state();
}

void base_memory_manager::drop(part which)
{
    m_parts &= u8(~(1u << which));
}
