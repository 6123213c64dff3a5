#include "vEdiroz/vs/vs_core.h"

#include "core/log/log.h"

namespace vs {

core::loader core::ref_loader = nullptr;

core::core(uobject* owner, int owner_index) : m_owner(owner), m_owner_index(owner_index) {}

core::~core()
{
    for (block* item : m_blocks)
        delete item;
}

bool core::load(u_archive&, const int&, bool, bool)
{
    return true;
}

void core::save(u_archive&, int) {}

bool core::load_ref(const char* name)
{
    return ref_loader && ref_loader(*this, name);
}

void core::unload()
{
    m_linked = false;
}

void core::link(u32)
{
    m_linked = true;
}

bool core::add_block(block* item)
{
    if (m_blocks.push_back(item))
        return true;
    rlog("! script graph %s: too many blocks", m_name.c_str());
    delete item;
    return false;
}

} // namespace vs
