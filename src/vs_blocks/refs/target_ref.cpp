#include "vs_blocks/refs/target_ref.h"

#include <algorithm>

#include "core/containers/u_hvector.h"
#include "core/log/log.h"
#include "objects/base/u_link.h"
#include "objects/base/uobject.h"
#include "objects/kinds/uobject_proxy.h"
#include "objects/vs/vs_action.h"
#include "objects/vs/vs_entity.h"
#include "vs_blocks/refs/cover_refs.h"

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
    path.pop_back();
}

// The entity at the end of a route: the first input of the routed output,
// and on through further routing blocks (asked with `mode`); null when the
// route ends at a routing block with no links, at a block that is no
// entity, or loops.
const entity* route_end(pin_output* routed, pin_input*& pin, int mode)
{
    for (u32 steps = 0; routed && routed->size() > 0; ++steps) {
        pin = (*routed)[0];
        block* item = pin->object();
        if (steps == target_ref::route_limit) {
            rlog("!G script [%s]: script targets routed in a loop", item->dbg_script());
            return nullptr;
        }
        routed = nullptr;
        if (!item->get_output(routed, mode))
            return item->dcast_entity();
    }
    return nullptr;
}

} // namespace

int target_ref::get_targets_count(const pin_output& out, int cached)
{
    u32 count = 0;
    for (u32 i = 0; i < out.size(); ++i) {
        pin_input* pin = out[i];
        block* item = pin->object();
        pin_output* routed = nullptr;
        if (item->get_output(routed, 1))
            ++count;
        else if (const entity* supplier = item->dcast_entity())
            count += supplier->target_entity_count(pin, cached);
    }
    return int(count);
}

// A routing block stands for one target, as it is counted: the first
// target of the entity its route leads to.
gtl::weak_ptr<uobject> target_ref::get_target(const pin_output& out, u32 index, int cached, int mode)
{
    u32 total = 0;
    for (u32 i = 0; i < out.size(); ++i) {
        pin_input* pin = out[i];
        block* item = pin->object();
        pin_output* routed = nullptr;
        if (item->get_output(routed, mode)) {
            if (index == total) {
                const entity* reached = route_end(routed, pin, mode);
                if (reached && reached->target_entity_count(pin, cached) > 0)
                    return reached->target_entity(pin, 0, cached);
                return {};
            }
            ++total;
            continue;
        }
        const entity* supplier = item->dcast_entity();
        if (!supplier)
            continue;
        const u32 count = supplier->target_entity_count(pin, cached);
        if (index - total < count)
            return supplier->target_entity(pin, index - total, cached);
        total += count;
    }
    return {};
}

// The targets in index order, as get_target would yield them one by one,
// but in one pass over the links: fetching each index afresh would count
// every earlier link again (each entity resolving its objects anew), a
// walk quadratic in the links. The total is counted first, as the count
// query does, and bounds the walk.
void target_ref::walk(const pin_output& out, handler handle, int cached)
{
    u32 remaining = u32(get_targets_count(out, cached));
    for (u32 i = 0; i < out.size() && remaining > 0; ++i) {
        pin_input* pin = out[i];
        block* item = pin->object();
        pin_output* routed = nullptr;
        if (item->get_output(routed, 0)) {
            --remaining;
            const entity* reached = route_end(routed, pin, 0);
            if (reached && reached->target_entity_count(pin, cached) > 0)
                handle_one_entity(reached->target_entity(pin, 0, cached), handle);
            continue;
        }
        const entity* supplier = item->dcast_entity();
        if (!supplier)
            continue;
        const u32 count = std::min(supplier->target_entity_count(pin, cached), remaining);
        remaining -= count;
        for (u32 j = 0; j < count; ++j)
            handle_one_entity(supplier->target_entity(pin, j, cached), handle);
    }
}

void target_ref::handle_one_entity(const gtl::weak_ptr<uobject>& target, handler handle)
{
    proxy_path path;
    handle_expanded(target, handle, path);
}

int target_ref::get_covers_count(const pin_output& out)
{
    int count = 0;
    for (u32 i = 0; i < out.size(); ++i)
        if (out[i]->object()->dcast_cover())
            ++count;
    return count;
}

gtl::weak_ptr<ucover::cover> target_ref::get_target_cover(const pin_output& out, u32 index)
{
    u32 position = 0;
    for (u32 i = 0; i < out.size(); ++i)
        if (const cover* reference = out[i]->object()->dcast_cover())
            if (position++ == index)
                return reference->target_cover();
    return {};
}

cover_evaluator* target_ref::get_target_evaluator(const pin_output& out, u32 index)
{
    return index < out.size() ? out[index]->object()->dcast_cover_evaluator() : nullptr;
}

namespace {

void walk_fresh(const pin_output& out, target_handler each)
{
    target_ref::walk(out, each, 0);
}

// Before main: the object model's actions find their targets from the start.
const bool s_walk_installed = (install_target_walk(&walk_fresh), true);

} // namespace

u16 entity_id_of(const gtl::weak_ptr<uobject>& object)
{
    const uobject* found = object.get();
    return found ? uobject_link_base::id_of(*found) : uobject_link_base::no_id;
}

gtl::weak_ptr<uobject> entity_of_id(u16 id)
{
    return id == uobject_link_base::no_id ? gtl::weak_ptr<uobject>() : uobject_link_base::link(id, nullptr);
}

} // namespace vs
