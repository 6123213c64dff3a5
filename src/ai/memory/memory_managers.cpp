#include "ai/memory/memory_managers.h"

base_memory_manager::base_memory_manager() : m_parts((1u << part_count) - 1) {}

void base_memory_manager::drop(part which)
{
    m_parts &= u8(~(1u << which));
}
