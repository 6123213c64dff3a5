/*
 * Expands one target depth first into the living objects behind it. The recursion shares one path,
 * which holds just the proxies still being expanded, and that is how a cycle is told from a
 * repeat.
 */
#include "vs_blocks/target_ref.h"

#include "core/containers/u_hvector.h"
#include "core/log/log.h"
#include "vEdiroz/objects/uobject_proxy.h"

namespace vs {

namespace {

using proxy_path = u_hvector<const uobject*, 8>;

bool expanding(const proxy_path& path, const uobject* proxy)
{
    for (const uobject* each : path)
        if (each == proxy)
            return true;
    return false;
}

void handle_expanded(const gtl::weak_ptr<uobject>& target, target_ref::handler handle, proxy_path& path)
{
    uobject* object = target.get();
    if (!object)
        return;
    uobject_proxy* proxy = object->dcast_uobject_proxy();
    if (!proxy) {
        handle(target);
        return;
    }
    // A proxy reached twice side by side is not refused: if A holds B and C, and both hold D, D's
    // members are handled twice.
    if (expanding(path, proxy)) {
        rlog("!G [%s]: a script target proxy holds itself, refused", proxy->name().c_str());
        return;
    }
    if (!grown(path.push_back(proxy), "script target proxies"))
        return;
    // Handling a member may change the list (a script adds or removes
    // members): it is read afresh at every step.
    for (u32 i = 0; i < proxy->members.size(); ++i)
        if (proxy->members[i].try_link())
            handle_expanded(gtl::weak_ptr<uobject>(proxy->members[i].object_nolink()), handle, path);
    // Without this a finished proxy would look like a loop to its siblings.
    path.pop_back();
}

} // namespace

void target_ref::handle_one_entity(const gtl::weak_ptr<uobject>& target, handler handle)
{
    proxy_path path;
    handle_expanded(target, handle, path);
}

} // namespace vs
