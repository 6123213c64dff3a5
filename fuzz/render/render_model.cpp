// Render model files come from the content packages and the level files:
// the input is a whole model file read through the mesh server's
// create_model with a caller's reader, then its presets. The shared buffers
// are main-memory copies made off the context thread. A model that loads
// lies inside the buffers; its presets hold what their chunk said.
//
// Skeleton models (kinds 2, 3, 13) get their control from a test skeleton
// manager that makes it from the demo ragdoll's model, so the input drives
// the render side (mesh chunks 15 and 16, skins, hierarchies) and not the
// skeleton description, which has targets of its own.
#include <cstdint>
#include <cstring>

#include "animation/manager/skeleton_manager.h"
#include "core/fs/reader.h"
#include "core/memory/u_memory.h"
#include "fuzz_check.h"
#include "mesh_server_fuzz.h"
#include "models/model_writer.h"
#include "uRender/models/mesh_server.h"
#include "uRender/models/model_base.h"
#include "fuzz_target.h"

namespace {

class ragdoll_controls final : public skeleton_manager {
public:
    explicit ragdoll_controls(skeleton_manager* real) : m_real(real), m_model(vfx::model_bytes(vfx::demo_ragdoll_skeletal_model())) {}

    uskeleton::skeleton* create_control(const str_shared&, const gtl::intrusive_ptr<vfs::ireader>&,
                                        const uskeleton::control_params*) override
    {
        void* copy = memory().main_realloc(nullptr, u32(m_model.size()), 16, "fuzz");
        std::memcpy(copy, m_model.data(), m_model.size());
        const gtl::intrusive_ptr<vfs::ireader> file(new vfs::autofree_reader(copy, s32(m_model.size())));
        return m_real->create_control(str_shared("fuzz_ragdoll"), file, nullptr);
    }
    void destroy_control(uskeleton::skeleton*& skeleton) override { m_real->destroy_control(skeleton); }

private:
    skeleton_manager* m_real;
    vfx::bytes m_model;
};

void install_controls()
{
    static ragdoll_controls controls(g_skeleton);
    g_skeleton = &controls;
}

} // namespace

FUZZ_TARGET(render_model)(const uint8_t* data, size_t size)
{
    urender::mesh_server& meshes = fuzz_mesh_server();
    static const bool installed = (install_controls(), true);
    (void)installed;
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
    meshes.destroy_all_dying();
    meshes.meshes_gc();
    check(meshes.used_vertices() == 0);
    return 0;
}
