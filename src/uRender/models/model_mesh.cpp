#include "uRender/models/model_mesh.h"

#include "core/memory/segregated_storage.h"

namespace urender {

namespace {

// Records live as long as the process (blocks are never given back).
segregated_storage<model_mesh, 512>& mesh_pool()
{
    static auto* storage = new segregated_storage<model_mesh, 512>();
    return *storage;
}

} // namespace

model_mesh* model_mesh::allocate()
{
    void* slot = mesh_pool().allocate();
    return slot ? new (slot) model_mesh() : nullptr;
}

void model_mesh::deallocate(model_mesh*& mesh)
{
    if (!mesh)
        return;
    mesh->~model_mesh();
    mesh_pool().deallocate(mesh);
    mesh = nullptr;
}

} // namespace urender
