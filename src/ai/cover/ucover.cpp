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

} // namespace ucover

gtl::weak_ptr<ucover::cover> ucover_link_base::link(u16 id, const guid* identity)
{
    (void)identity;
    return ucover_manager->find(id);
}
