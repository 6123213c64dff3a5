#pragma once
// The services the lights tests replace: a render-interface double as
// g_render (the lights ask it for their shaders) and a fresh spatial
// database as g_spatial_space, both put back when the test ends.

#include "spatial/spatial_db.h"
#include "uRender/front/server.h"

template <class Render>
struct installed_services {
    installed_services()
    {
        g_render = &render;
        g_spatial_space = &space;
    }
    ~installed_services()
    {
        g_render = saved_render;
        g_spatial_space = saved_space;
    }
    installed_services(const installed_services&) = delete;
    installed_services& operator=(const installed_services&) = delete;

    urender::server* const saved_render = g_render;
    uSpatialDB* const saved_space = g_spatial_space;
    Render render;
    uSpatialDB space;
};
