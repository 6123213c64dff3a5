/*
 * Decides whether a remembered object is an explosive whose fuse is still burning, and in the same
 * call reports it to the squad's explosive watch.
 */
#include "ai/memory/memory_managers.h"

#include "ai/memory/memory_brain.h"
#include "ai/memory/perception_view.h"
#include "objects/base/uobject.h"

bool base_object_memory_manager::useful(const gtl::weak_ptr<uobject>& key,
                                        const memory_space::memory_info& info) const
{
    (void)info;
    uobject* explosive = key.get();
    const sighted_object* seen = explosive && job_view ? job_view->find(explosive) : nullptr;
    // A fuse ending exactly now counts as over: with memory_now() at 5000, 5001 passes and 5000
    // does not.
    if (!seen || seen->fuse_end == sighted_object::no_fuse || seen->fuse_end <= memory_now())
        return false;
    if (squad_explosives* watch = brain ? brain->explosive_watch() : nullptr)
        watch->register_explosive(explosive, seen->fuse_end, explosive_delay, explosive_radius, explosive_weight);
    return true;
}
