#include "core/archive/serializable_callback.h"
#include "core/containers/u_hvector.h"
#include "core/log/log.h"
#include "objects/entities/entities_core.h"
#include "objects/kinds/uobject_proxy.h"
#include "objects/kinds/uobject_zone.h"
#include "vEdiroz/game/igame.h"

namespace {

using holder_path = u_hvector<const uobject*, 8>;
using object_list = u_hvector<gtl::weak_ptr<uobject>, 16>;

void destroy_expanded(const gtl::weak_ptr<uobject>& object, holder_path& path);

// The objects a zone or proxy stands for, taken before any is destroyed.
void targets_of(uobject& holder, object_list& out)
{
    if (uobject_zone* zone = holder.dcast_uobject_zone()) {
        for (const uobject_zone::touching_entry& entry : zone->touching)
            (void)grown(out.push_back(entry.object), "script destruction targets");
    } else if (uobject_proxy* proxy = holder.dcast_uobject_proxy()) {
        for (u_link& member : proxy->members)
            if (member.try_link())
                (void)grown(out.push_back(member.object_nolink()), "script destruction targets");
    }
}

bool on_path(const holder_path& path, const uobject* holder)
{
    for (const uobject* each : path)
        if (each == holder)
            return true;
    return false;
}

void destroy_expanded(const gtl::weak_ptr<uobject>& object, holder_path& path)
{
    uobject* target = object.get();
    if (!target)
        return;
    if (!target->dcast_uobject_zone() && !target->dcast_uobject_proxy()) {
        target->vs_destroy(nullptr, serializable_vs_callback());
        return;
    }
    if (on_path(path, target)) {
        rlog("!G [%s]: destroying a zone or proxy that contains itself, refused", target->name().c_str());
        return;
    }
    object_list targets;
    targets_of(*target, targets);
    if (!grown(path.push_back(target), "script destruction path"))
        return;
    for (const gtl::weak_ptr<uobject>& each : targets)
        destroy_expanded(each, path);
    path.pop_back();
}

} // namespace

void igame::vs_destroy_entity(const gtl::weak_ptr<uobject>& object)
{
    holder_path path;
    destroy_expanded(object, path);
}

void igame::vs_destroy_process()
{
    for (;;) {
        u_vector<gtl::weak_ptr<uobject>> taken;
        {
            threading::scoped_lock<threading::spin_lock> hold(destroy_lock);
            taken = std::move(destroy_list);
        }
        if (taken.empty())
            return;
        // Destroying writes what the registry's worker jobs read (a blast's
        // stages read the bodies and their physics): those jobs end first.
        // This thread's frame queues them, and each holds its share until
        // the jobs it queues in turn are done, so none starts meanwhile.
        if (g_entities)
            g_entities->wait_for_ser();
        for (const gtl::weak_ptr<uobject>& object : taken)
            vs_destroy_entity(object);
    }
}
