/*
 * Binds a navigation brain to its body and ground holder, forgetting the ground position on each
 * reset and on destroy.
 */
#include "ai/uai_brain_unit.h"

namespace uai {

void brain_unit::construct(uobject* owner, ground::holder* holder)
{
    reset(owner, holder);
}

void brain_unit::destroy()
{
    m_position = ground::pos::invalid();
}

void brain_unit::reset(uobject* owner, const ground::holder* holder)
{
    m_owner = owner;
    m_holder = holder;
    m_position = ground::pos::invalid();
}

} // namespace uai
