// The flares manager's descriptions and its queue of new instances.

#include "uRender/front/flares.h"

namespace flares {

manager::~manager() { manager::unload(); }

void manager::unload()
{
    {
        threading::scoped_lock<threading::spin_lock> hold(m_new_lock);
        m_new.clear();
    }
    m_live.clear();
    for (def* description : m_defs)
        delete description;
    m_defs.clear();
}

bool manager::add_def(def* description)
{
    if (m_defs.push_back(description))
        return true;
    delete description;
    return false;
}

const def* manager::find_def(const str_shared& name) const
{
    for (const def* description : m_defs)
        if (description->name == name)
            return description;
    return nullptr;
}

instance_ptr manager::create(const str_shared& name)
{
    const def* description = find_def(name);
    if (!description)
        return nullptr;
    instance_ptr made(new instance);
    made->desc = description;
    threading::scoped_lock<threading::spin_lock> hold(m_new_lock);
    if (!m_new.push_back(made))
        return nullptr;
    return made;
}

} // namespace flares
