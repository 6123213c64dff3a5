#pragma once
// The AI engine as the object model and the engine shell see it: its debug
// options and the navigation presence of world objects. Declared here, in
// the lowest layer that calls it (uobject places its agents and obstacle
// sets through it); the AI above implements it and installs g_uai_server.
//
// Only what the console's AI switches and the world objects ask of it is
// declared here yet; the AI subsystem fills in the rest. g_uai_server is
// null until the AI engine exists: callers check it.
//
// Threads: the console's lines run on the main thread, between frame halves.

#include "core/types.h"

// The pathfinding kit's (src/ai/nav/nav_kit.h).
namespace nav {
class iAgent;
class iMesh;
class iObstacleSet;
class iShape;
} // namespace nav
using nav::iAgent;
using nav::iMesh;
using nav::iObstacleSet;
using nav::iShape;
class uobject;

namespace ground {
struct pos;
}

namespace uai {

enum option_ids : u32 {
    option_vision_debug = 0,
    option_vision_debug_ex = 1,
};

class engine_singleton {
public:
    virtual ~engine_singleton() = default;
    virtual void option(const option_ids& id, const float& value) = 0;

    // The navigation presence of world objects: obstacle sets, shapes and
    // agents of the navigation mesh. Main or game thread.
    // A new, empty obstacle set.
    virtual iObstacleSet* create_os() { return nullptr; }
    // The shape of an inner shape type; 0xFFFFFFFF gives the default shape.
    virtual iShape* get_shape(u32 inner_type)
    {
        (void)inner_type;
        return nullptr;
    }
    // A new agent of `shape` placed on the mesh at `pos`, owned by `owner`.
    virtual iAgent* place_agent(iMesh* mesh, iShape* shape, const ground::pos& pos, uobject* owner)
    {
        (void)mesh, (void)shape, (void)pos, (void)owner;
        return nullptr;
    }
    virtual void register_agent_create(iAgent* agent) { (void)agent; }
    // The object leaves the world; the server drops what it knows of it.
    virtual void on_entity_unload(uobject* object) { (void)object; }
    // The agent's shape.
    virtual iShape* agent_shape(const iAgent* agent)
    {
        (void)agent;
        return nullptr;
    }
    // Destroys an obstacle set's members, then the set; an agent.
    virtual void destroy_os(iObstacleSet* set) { (void)set; }
    virtual void destroy_agent(iAgent* agent) { (void)agent; }
};

} // namespace uai

extern uai::engine_singleton* g_uai_server;
