// Render model files come from the content packages and the level files:
// the input is a whole model file read through the mesh server's
// create_model with a caller's reader, then its presets. The shared buffers
// are main-memory copies made off the context thread. A model that loads
// lies inside the buffers; its presets hold what their chunk said.
#include <cstdint>
#include <cstring>

#include "core/fs/reader.h"
#include "core/memory/u_memory.h"
#include "fuzz_check.h"
#include "mesh_server_fuzz.h"
#include "uRender/models/mesh_server.h"
#include "uRender/models/model_base.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    urender::mesh_server& meshes = fuzz_mesh_server();
    // A heap block of exactly the input's size, so a read past it is seen.
    void* copy = memory().main_realloc(nullptr, u32(size ? size : 1), 16, "fuzz");
    std::memcpy(copy, data, size);
    const urender::reader_ptr file(new vfs::autofree_reader(copy, s32(size)));
    urender::load_params params;
    params.name = str_shared("fuzz");
    params.flags = size ? (data[0] & 0xF) : 0;
    if (const urender::model_ptr made = meshes.create_model(params.name, file, params)) {
        const auto* loaded = static_cast<const urender::model_base*>(made.get());
        if (const urender::mesh_ptr& mesh = loaded->mesh(); mesh && mesh->name.size())
            check(mesh->first_vertex + mesh->vertex_count <= meshes.used_vertices() &&
                  mesh->first_index + mesh->index_count() <= meshes.used_indices());
    }
    params.flags = 4;
    if (const urender::presets_ptr presets = meshes.create_mpresets(file, params))
        check(presets->presets.size() + presets->modificators.size() <= 0xFFFF);
    meshes.serial_update();
    meshes.meshes_gc();
    check(meshes.used_vertices() == 0);
    return 0;
}
