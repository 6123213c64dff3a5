#pragma once
// The skeleton manager: where skeleton definitions, model descriptions and
// motions are made, cached and prefetched. Reached through g_skeleton, never
// null: until the skeleton library installs its manager, one of the
// defaults below (prefetching nothing) stands in.

#include "animation/skeleton_value.h"
#include "core/strings/str_shared.h"

class skeleton_manager {
public:
    virtual ~skeleton_manager() = default;

    // Asks for the motion to be prefetched for the skeleton; the result is
    // not awaited. Any thread.
    virtual void mpf_request(const str_shared& skeleton, const str_shared& motion) { (void)skeleton, (void)motion; }
    // Prefetching of the requested motions on (true) or off, and the wait
    // for the requests in flight; after a benchmark or test load.
    virtual void mpf_prefetch(bool on) { (void)on; }
    virtual void mpf_prefetch_sync() {}

    // A level's set-up, in this order (entities_server::map_setup): a new
    // prefetch list and no animation-graph models; after the objects are
    // loaded, the motions they asked for, the unused ones dropped, the
    // prefetch started and awaited, then on_map. The tear-down ends with
    // on_disconnect.
    virtual void mpf_begin() {}
    virtual void mpf_clear_as_models() {}
    // Drops the prefetch list (a saved game's objects were loaded).
    virtual void mpf_clear() {}
    virtual void mpf_request_int() {}
    virtual void clean_unused() {}
    virtual void mpf_prefetch_begin(bool wait) { (void)wait; }
    virtual void on_map() {}
    virtual void on_disconnect() {}

    // Makes (or finds) the facial-animation definition of the actor for the
    // skeleton and keeps it registered; the caller holds nothing of it.
    virtual void create_fx_def(const str_shared& actor, uskeleton::skeleton_value& skeleton)
    {
        (void)actor, (void)skeleton;
    }

    // Loads the motion of `id` into the skeleton's motion set now and answers
    // it; null when it cannot be loaded. On the thread that needs it.
    virtual uskeleton::motion* motion_load(uskeleton::skeleton_value& skeleton, uskeleton::motion_id id)
    {
        (void)skeleton, (void)id;
        return nullptr;
    }
};

extern skeleton_manager* g_skeleton;

// The motion of `id` in the skeleton's motion set, loaded through g_skeleton
// when it is not resident; null for an id the set lacks or a motion that
// cannot be loaded.
uskeleton::motion* resident_motion(uskeleton::skeleton_value& skeleton, uskeleton::motion_id id);

// The skeleton library's registration; the engine calls it once while it is
// created.
void uskeleton_libinit();
