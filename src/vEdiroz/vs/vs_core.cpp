#include "vEdiroz/vs/vs_core.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"

namespace vs {

core::loader core::ref_loader = nullptr;

core::core(uobject* owner, int owner_index) : m_owner(owner), m_owner_index(owner_index) {}

core::~core()
{
    for (block* item : m_blocks)
        delete item;
}

// The blocks' own data comes with the script core; until then a graph
// saves how many blocks it has, so that its record is never empty.
bool core::load(u_archive& in, const int&, bool, bool)
{
    in.r_u16(0, "blocks");
    return true;
}

void core::save(u_archive& out, int)
{
    out.w_u16(0, "blocks", "u16", u16(m_blocks.size()));
}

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
