// Loads the demo level headless in the real engine, in this process, and
// says what its navigation graph holds: the shapes of its slots, the fixed
// obstacles of static_os and the connections between its regions. The exit
// status is 0 when the graph has a mesh, a shape for every slot, the crate
// and the door's connection.
//
// Run from a working folder of its own, with a fresh user data folder, as
// scripts/run.sh does:  demo_ai <folder of the demo packages>
// Only "!" lines of the log are shown; DEMO_AI_LOG=1 in the environment
// shows every line.

#include <cstdio>

#include "ai/ground/ground_graph.h"
#include "ai/nav/nav_kit.h"
#include "ai/nav_service.h"
#include "demo/demo_frames.h"
#include "game/startup/startup.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace {

bool level_running()
{
    return g_level && engine.state() == cengine::state_running && g_level->frames > 2;
}

int run()
{
    vediroz_initialize();
    if (!vfx::demo_frames_until(level_running, 20000)) {
        std::printf("demo_ai: the demo level did not start\n");
        return 1;
    }
    const ground::holder* graph = uai::navigation_service::instance().get_ground_holder();
    bool whole = false;
    if (!graph || !graph->mesh) {
        std::printf("demo_ai: the demo level has no navigation mesh\n");
    } else {
        u32 shapes = 0;
        for (const ground::graph::internal_shape& s : graph->shapes())
            shapes += s.shape ? 1 : 0;
        const u32 obstacles = graph->static_os ? graph->static_os->getNumberOfAgents() : 0;
        const u32 connections = u32(graph->connections().size());
        std::printf("demo_ai: the navigation graph holds the hall: %u shapes, %u obstacle%s, %u connection%s\n", shapes,
                    obstacles, obstacles == 1 ? "" : "s", connections, connections == 1 ? "" : "s");
        whole = shapes == graph->shapes().size() && shapes > 0 && obstacles == 1 && connections == 1;
    }
    console()->execute("quit");
    vfx::demo_frames_until([] { return false; }, 3);
    return whole ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    vfx::demo_main(argc, argv, "demo_ai <folder of the demo packages>", "DEMO_AI_LOG", run);
}
