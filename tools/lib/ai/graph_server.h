#pragma once
// For the tests and the benchmarks: the navigation service as far as a body's shapes and agents go, over one
// test graph: its first shape for every type, its sets, agents and queues.
//
//   nav_map::graph_server server;
//   server.graph = &load(nav_map::square_room());
//   g_uai_server = &server;

#include "ai/ground/ground_graph.h"
#include "ai/nav/nav_kit.h"
#include "objects/base/ai_engine.h"

namespace nav_map {

struct graph_server final : uai::engine_singleton {
    ground::graph* graph = nullptr;
    void option(const uai::option_ids&, const float&) override {}
    iShape* get_shape(u32) override { return graph->shapes()[0].shape; }
    iObstacleSet* create_os() override { return graph->create_os(); }
    void register_agent_create(iAgent* agent) override { graph->register_agent_update(agent); }
    void register_agent_add(iAgent* agent, iObstacleSet* set) override { graph->register_agent_add(agent, set); }
    void register_agent_destroy(iAgent* agent) override { graph->register_destroy(agent, nullptr, nullptr); }
    void register_os_destroy(iObstacleSet* set) override { graph->register_destroy(nullptr, set, nullptr); }
    iAgent* place_agent(iMesh* mesh, iShape* shape, const ground::pos& at, uobject* owner) override
    {
        iAgent* agent = mesh->placeAgent(shape, {at.x, at.y, at.cell});
        agent->user_data = owner;
        return agent;
    }
    iShape* agent_shape(const iAgent* agent) override { return agent->getShape(); }
    iAgent* set_agent(const iObstacleSet* set, u32 index) override { return set->getAgent(index); }
};

} // namespace nav_map
