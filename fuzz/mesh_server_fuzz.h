#pragma once
// The renderer's mesh server for the render fuzz targets: its shared buffers
// made once, 1 MiB each, as main-memory copies off the context thread.

#include "uRender/models/mesh_server.h"

inline urender::mesh_server& fuzz_mesh_server()
{
    static urender::mesh_server& made = []() -> urender::mesh_server& {
        urender::meshes()._construct(1u << 20, 1u << 20);
        return urender::meshes();
    }();
    return made;
}
