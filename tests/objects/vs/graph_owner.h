#pragma once
// A world object whose list of script graphs (enum_vs) a test sets, for the
// references that name a graph by its place in that list.
//
//   auto owner = vs_test::spawn_graph_owner(*registry, 300, "owner");
//   owner->graphs = {&first_graph, &second_graph};

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "objects/entities/registry_fixture.h"
#include "objects/vs/named_vs.h"
#include "objects/vs/vs_core.h"

namespace vs_test {

class listing_object : public registry_test::recorder {
public:
    void enum_vs(vs_callback_list& list) const override
    {
        for (vs::core* graph : graphs)
            EXPECT_TRUE(list.push_back(named_vs{str_shared("_vs"), str_shared(), graph}));
    }

    std::vector<vs::core*> graphs;
};
using graph_owner = uobject_t<listing_object, 0, 25>;
using graph_owner_ptr = gtl::intrusive_ptr<graph_owner>;

inline graph_owner_ptr spawn_graph_owner(entities_core& registry, u16 id, const char* name)
{
    graph_owner_ptr made(new graph_owner);
    made->name(str_shared(name));
    EXPECT_TRUE(registry.e_register(made.get(), id));
    return made;
}

// A graph of a new owner that lists it; the graph unloads and goes first.
struct owned_graph {
    owned_graph(entities_core& registry, u16 id, const char* name)
        : owner(spawn_graph_owner(registry, id, name)), graph(std::make_unique<vs::core>(owner.get()))
    {
        owner->graphs = {graph.get()};
    }
    ~owned_graph()
    {
        graph->unload();
        graph.reset();
    }
    owned_graph(const owned_graph&) = delete;
    owned_graph& operator=(const owned_graph&) = delete;

    graph_owner_ptr owner;
    std::unique_ptr<vs::core> graph;
};

} // namespace vs_test
