#pragma once
// The AI engine as the object model and the engine shell see it: its debug
// options and the navigation presence of world objects. Declared here, in
// the lowest layer that calls it (uobject places its agents and obstacle
// sets through it); the AI above implements it and installs g_uai_server.
//
// The slots follow the navigation service's order (src/ai/nav_service.h
// implements them); g_uai_server is null until the service exists and again
// after the program's exit: callers check it.
//
// Threads: the console's lines run on the main thread, between frame halves.

#include "core/types.h"

// The pathfinding kit's (src/ai/nav/nav_kit.h).
namespace nav {
class iAgent;
class iCollisionContext;
class iMesh;
class iObstacleSet;
class iPathEngine;
class iShape;
} // namespace nav
using nav::iAgent;
using nav::iCollisionContext;
using nav::iMesh;
using nav::iObstacleSet;
using nav::iShape;
class uobject;

namespace vfs {
class iwriter;
}

namespace ground {
class holder;
struct pos;
} // namespace ground

namespace uai {

struct connection;
struct named_shape;
struct obstacle;

enum option_ids : u32 {
    option_vision_debug = 0,
    option_vision_debug_ex = 1,
};

class engine_singleton {
public:
    virtual ~engine_singleton() = default;
    // 1. Stores the value under the id, replacing the id's earlier value.
    virtual void option(const option_ids& id, const float& value) = 0;
    // 2. A new graph of the level's navigation files, made the current
    // holder (a current one is cleared first); 3. the current holder.
    virtual ground::holder* create_ground_holder() { return nullptr; }
    virtual ground::holder* get_ground_holder() { return nullptr; }
    // 4. The shape of the current graph's slot; null for 0xFFFFFFFF, past
    // the slots or without a graph.
    virtual iShape* get_shape(u32 index)
    {
        (void)index;
        return nullptr;
    }
    // 5 to 10. Changes queued on the current graph (nothing without one).
    virtual void register_agent_create(iAgent* agent) { (void)agent; }
    virtual void register_agent_add(iAgent* agent, iObstacleSet* set) { (void)agent, (void)set; }
    virtual void register_agent_remove(iAgent* agent, iObstacleSet* set) { (void)agent, (void)set; }
    virtual void register_os_add(iObstacleSet* set, iCollisionContext* context) { (void)set, (void)context; }
    virtual void register_agent_destroy(iAgent* agent) { (void)agent; }
    virtual void register_os_destroy(iObstacleSet* set) { (void)set; }
    // 11. The object leaves the world; the graph drops what it queued for it.
    virtual void on_object_unload(uobject* object) { (void)object; }
    // 12, 13. The level goes: the current holder becomes the pending one,
    // then the pending one is destroyed.
    virtual void mark_clear() {}
    virtual void commit_clear() {}
    // 14, 15. The pathfinding kit, started on first use; stopped with the
    // shapes left in the pool.
    virtual nav::iPathEngine* path_engine() { return nullptr; }
    virtual void clear_path_engine() {}
    // 16. A new obstacle set of the current graph; null without one.
    virtual iObstacleSet* create_os() { return nullptr; }
    // 17, 18. The level tools' writers of the obstacle and connection files.
    virtual void construct_obstacles(const named_shape* shapes, u32 n, const obstacle* names, u32 m,
                                     vfs::iwriter* first, vfs::iwriter* second, vfs::iwriter* third)
    {
        (void)shapes, (void)n, (void)names, (void)m, (void)first, (void)second, (void)third;
    }
    virtual void construct_connections(const connection* records, u32 n, vfs::iwriter* first,
                                       vfs::iwriter* second, vfs::iwriter* third)
    {
        (void)records, (void)n, (void)first, (void)second, (void)third;
    }
    // 19, 20. A pooled octagon of the radius (metres); one reference less.
    virtual iShape* use_shape(float radius)
    {
        (void)radius;
        return nullptr;
    }
    virtual void free_shape(iShape* shape) { (void)shape; }

    // The kit's own calls the object model makes, which it cannot reach
    // itself (the kit lies above it): the mesh's placeAgent of `shape` at
    // `pos` with `owner` as the agent's user data, the agent's getShape and
    // the set's getAgent (null past its agents).
    virtual iAgent* place_agent(iMesh* mesh, iShape* shape, const ground::pos& pos, uobject* owner)
    {
        (void)mesh, (void)shape, (void)pos, (void)owner;
        return nullptr;
    }
    virtual iShape* agent_shape(const iAgent* agent)
    {
        (void)agent;
        return nullptr;
    }
    virtual iAgent* set_agent(const iObstacleSet* set, u32 index)
    {
        (void)set, (void)index;
        return nullptr;
    }
};

} // namespace uai

extern uai::engine_singleton* g_uai_server;
