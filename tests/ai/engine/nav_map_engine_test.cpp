// The demo level's navigation map through the real engine: the level's
// static load makes the graph from the level folder's three files, with a
// mesh, a pooled shape per inner shape type of the demo's type tables, the
// crate in static_os and the door's connection.

#include <gtest/gtest.h>

#include "ai/ground/ground_graph.h"
#include "ai/nav/nav_kit.h"
#include "ai/nav_map_writer.h"
#include "ai/nav_service.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/packed_demo_content.h"

namespace {

class nav_map_engine : public support::demo_engine<&support::write_packed_demo_content> {};

TEST_F(nav_map_engine, the_demo_level_loads_its_navigation_map)
{
    ASSERT_TRUE(support::start_demo_level(2));
    uai::navigation_service& service = uai::navigation_service::instance();
    ground::holder* graph = service.get_ground_holder();
    ASSERT_NE(graph, nullptr);
    ASSERT_NE(graph->mesh, nullptr) << service.open_ground_holder().c_str();
    ASSERT_EQ(graph->shapes().size(), nav_map::demo_shape_slots);
    EXPECT_NE(graph->shapes()[0].shape, graph->shapes()[1].shape) << "the demo's two radii";
    for (const ground::graph::internal_shape& s : graph->shapes())
        EXPECT_EQ(service.shapes().count_of(s.shape), 1u);
    ASSERT_NE(graph->static_os, nullptr);
    EXPECT_EQ(graph->static_os->getNumberOfAgents(), 1u);
    EXPECT_EQ(graph->connections().size(), 1u);
    EXPECT_EQ(service.get_shape(0), graph->shapes()[0].shape);
    EXPECT_TRUE(service.kit_running());
}

} // namespace
