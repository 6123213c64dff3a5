#pragma once
// The entity registry of a session, reached through g_entities while a
// session exists (null otherwise): the world objects of the level, their
// output to the renderer and their garbage.
//
// Only what the engine shell calls is declared here yet; the object model
// fills in the rest. The operations have defaults for a registry without a
// level subsystem behind it.
//
// Threads: update_output and e_garbage_collect run in the serial half,
// map_setup on the secondary thread; the outstanding-jobs count changes on
// any thread.

#include <atomic>

#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

struct hit_info;
struct hit_trigger;
class uobject;

class entities_core {
public:
    virtual ~entities_core() = default;

    // The objects' output of the frame, when no level runs its own.
    virtual void update_output() {}
    // Deletes the objects that died this frame.
    virtual void e_garbage_collect() {}
    // The registry runs the session as its server.
    virtual bool is_server() const { return false; }
    // Builds the level named `map`, from the save `save_name` when it is
    // not null; on the calling (secondary) thread. The default reports that
    // no level can be built.
    virtual void map_setup(const char* map, const char* save_name);

    // Queue a hit, a trigger report, a detach-and-destroy or a destruction
    // for the game thread; callable from any thread.
    virtual void register_hit(const gtl::weak_ptr<uobject>& target, const hit_info& h) { (void)target, (void)h; }
    virtual void register_trigger(const gtl::weak_ptr<uobject>& target, const hit_trigger& t)
    {
        (void)target, (void)t;
    }
    virtual void register_detach_destroy(const gtl::weak_ptr<uobject>& object, int soft) { (void)object, (void)soft; }
    virtual void e_destroy(const gtl::weak_ptr<uobject>& object, int soft) { (void)object, (void)soft; }

    // Parallel update jobs queued by the scheduler and not yet finished.
    std::atomic<u32> update_jobs{0};
};

extern entities_core* g_entities;
