#include "ai/cover/ucover.h"

namespace {
ucover::manager g_manager;
}

ucover::manager* ucover_manager = &g_manager;

namespace ucover {

gtl::weak_ptr<cover> manager::find(u16 id)
{
    if (id == cover::no_id || id >= covers.size())
        return {};
    return gtl::weak_ptr<cover>(&covers[id]);
}

bool manager::add_listener(icover_listener* listener)
{
    return m_listeners.push_back(listener);
}

void manager::remove_listener(const icover_listener* listener)
{
    m_listeners.erase_fast_every(listener);
}

void manager::on_trigger(const gtl::weak_ptr<cover>& item, const gtl::weak_ptr<uobject>& npc)
{
    for (u32 i = 0; i < m_listeners.size(); ++i)
        m_listeners[i]->on_trigger(item, npc);
}

} // namespace ucover

gtl::weak_ptr<ucover::cover> ucover_link_base::link(u16 id, const guid* identity)
{
    (void)identity;
    return ucover_manager->find(id);
}
