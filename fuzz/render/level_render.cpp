// A level's render files come from the content packages: the input holds,
// each behind a u32 length, the "level" file (chunks 2 and 3: the material
// map and the static models), the prefetch list "level.pf" (with or without
// its layout line, so both geometry paths run), "level.geom_pc" and
// "level.decals". The level loads and unloads; what stays in the shared
// buffers afterwards is nothing.
#include <cstdint>
#include <cstring>

#include "core/fs/reader.h"
#include "core/memory/u_memory.h"
#include "fuzz_check.h"
#include "mesh_server_fuzz.h"
#include "uRender/models/mesh_server.h"
#include "fuzz_target.h"


FUZZ_TARGET(level_render)(const uint8_t* data, size_t size)
{
    urender::mesh_server& meshes = fuzz_mesh_server();
    const urender::reader_ptr level = next_part(data, size);
    const urender::reader_ptr prefetch = next_part(data, size);
    const urender::reader_ptr geometry = next_part(data, size);
    const urender::reader_ptr decals = next_part(data, size);
    if (!level)
        return 0;
    meshes.set_level(str_shared("fuzz"), str_shared("fuzz\\"));
    meshes.geometry_override(geometry);
    meshes.load_mtlmap(level);
    meshes.load(level, prefetch);
    if (const urender::mesh_ptr& mesh = meshes.level_mesh())
        check(mesh->first_vertex + mesh->vertex_count <= meshes.used_vertices());
    if (decals)
        meshes.load_decals(decals);
    meshes.unload();
    meshes.geometry_override(nullptr);
    check(meshes.used_vertices() == 0);
    return 0;
}
