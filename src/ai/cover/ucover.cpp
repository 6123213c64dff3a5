#include "ai/cover/ucover.h"

#include <cmath>

#include "animation/skeleton/variant.h"

namespace {
ucover::manager g_manager;

// Cover values of the animation's variants save as the cover's id.
class manager_cover_refs final : public uskeleton::icover_refs {
public:
    u16 id_of(const uskeleton::variant::cover_ref& item) override
    {
        const ucover::cover* living = item.get();
        return living ? living->cover_id : ucover::cover::no_id;
    }
    uskeleton::variant::cover_ref find(u16 id) override { return ucover_manager->find(id); }
    bool xform(const uskeleton::variant::cover_ref& item, _matrix& out) override
    {
        const ucover::cover* living = item.get();
        if (!living)
            return false;
        out = living->create_xform();
        return true;
    }
};

manager_cover_refs s_cover_refs;
const bool s_cover_refs_installed = (uskeleton::g_cover_refs = &s_cover_refs, true);
} // namespace

ucover::manager* ucover_manager = &g_manager;

namespace ucover {

gtl::weak_ptr<cover> manager::find(u16 id)
{
    if (id == cover::no_id || id >= covers.size())
        return {};
    return gtl::weak_ptr<cover>(&covers[id]);
}

bool manager::find_corresponding_hcc(const gtl::weak_ptr<cover>& item, gtl::weak_ptr<cover>& out)
{
    cover* found = item.get();
    out = found && found->combat ? item : gtl::weak_ptr<cover>();
    return out.get() != nullptr;
}

bool manager::find_nearest_hcc(const _vec3<float>& position, float distance, float radius, gtl::weak_ptr<cover>& out,
                               gtl::weak_ptr<cover>& hcc)
{
    cover* nearest = nullptr;
    float best = distance * distance;
    for (cover& each : covers) {
        if (!each.combat)
            continue;
        const _vec3<float> at = each.position();
        const float dx = at.x - position.x, dz = at.z - position.z;
        const float across = dx * dx + dz * dz;
        if (std::fabs(at.y - position.y) > radius || across > best)
            continue;
        best = across;
        nearest = &each;
    }
    out = gtl::weak_ptr<cover>(nearest);
    hcc = out;
    return nearest != nullptr;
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
