#pragma once
// mesh_server: the renderer's render models and their meshes, a member of
// crender with its two mutexes. It makes the models (create_model), keeps
// each frame's visibility work list, destroys dying models in its serial
// update on the main thread, and runs visibility jobs on the task pool.
// The models come with the mesh work; until then it makes none.
//
// Threads: create_model and die on any thread (under "mesh_server"); the
// rest on the main thread.

#include "core/fs/reader.h"
#include "core/memory/intrusive_ptr.h"
#include "core/threading/mutex.h"
#include "uRender/models/model.h"

namespace urender {

struct load_params;

class mesh_server {
public:
    void _construct() {}
    void _destruct() {}
    // Destroys the models that died since the last call.
    void serial_update() {}
    // The frame's visibility lists: the work list's handles are released,
    // it swaps with the collection list, and the new collection list
    // reserves the work list's count.
    void swap_visibility_lists() {}
    bool visibility_jobs_running() const { return false; }
    // Queued on the task pool after a frame that started visibility jobs.
    void update_visy_task_wait() {}
    // Queues a model whose last handle went for destruction.
    void die(model* dying) { (void)dying; }
    // An empty model of the kind (12: a particle system); null for a kind
    // that makes nothing.
    gtl::intrusive_ptr<model> create_model(u32 kind)
    {
        (void)kind;
        return nullptr;
    }
    gtl::intrusive_ptr<model> create_model(const char* name, const gtl::intrusive_ptr<vfs::ireader>& reader,
                                           load_params& params)
    {
        (void)name, (void)reader, (void)params;
        return nullptr;
    }

    threading::mutex lock{"mesh_server"};
    threading::mutex group_update_vlock{"mesh_server::group_update_vlock"};
};

} // namespace urender
