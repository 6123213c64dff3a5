#pragma once
// mesh_server: the renderer's owner of render models and their geometry, a
// member of crender (reached through meshes()).
//
// - It makes render models by kind and from model files (in
//   "content\meshes\", or for a '$' name in "<level folder>meshes\"),
//   and keeps a cache of loaded models by interned name: flag 1 shares
//   through it (the cached model itself while only the cache holds it, else
//   an instance), 2 always hands out an instance, 4 reads again and
//   replaces the entry. A model read from a caller's reader is never cached.
// - It keeps a cache of the model presets read from model files (chunk 32).
// - It owns one vertex buffer of 91,980,800 bytes (2,874,400 vertices of 32
//   bytes) and one index buffer of 21,390,336 bytes (10,695,168 16-bit
//   indices) shared by every static, skinned and level mesh. Ranges are bump
//   allocated at the end of the used part (mesh_alloc_begin offers all the
//   room; a mesh that does not fit is refused with a "!" line); a named mesh
//   whose last reference went stays as a hole until meshes_gc, which moves
//   each run of live meshes down once and moves the level's static pieces
//   with the level mesh.
// - It defers the destruction of dead models to the main thread
//   (die, serial_update), and runs the frame's deferred visibility updates
//   as task-pool jobs in slices of 333 µs, in the serial half of the frame
//   (crender::update), while no animation poses the bones they read.
// - With the level loaders of mesh_server_level.cpp it brings in a level's
//   material map, geometry ("$level$"), static models and decals.
//
// Threads: models may be made on the loading and the main thread at once:
// one recursive loading lock ("mesh_server::load") is held around named
// creation, presets, allocation, collection and the level loads, so the
// caches, the bump allocation and the process-wide shader specialisation
// are never used by two threads together. "mesh_server" guards the dying
// list (die may come from any thread); the serial update destroys models
// only when it can take the loading lock (else they wait a frame), so a
// frame never waits for a level load. "mesh_server::group_update_vlock"
// guards the visibility collection list.
//
// The shared buffers' copies are written only under the loading lock and,
// inside it, the buffer's own copy lock (ogl_buffer.h; the vertex buffer's
// before the index buffer's): the fills, the collection's moves and the
// level geometry name the bytes they wrote, and the render thread's replay
// uploads those bytes only while it holds the copy lock, so it never reads
// what a loader is writing. No copy stays locked across a whole level
// load: each mesh's range goes up as it is filled.

#include <atomic>

#include "core/containers/u_vector.h"
#include "core/fs/reader.h"
#include "core/memory/intrusive_ptr.h"
#include "core/threading/mutex.h"
#include "uRender/backend/buffers/ogl_buffer.h"
#include "uRender/front/shader.h"
#include "uRender/models/load_params.h"
#include "uRender/models/model.h"
#include "uRender/models/model_mesh.h"
#include "uRender/rmem_alloc.h"

namespace urender {

class model_base;
using model_ptr = gtl::intrusive_ptr<model>;
using base_ptr = gtl::intrusive_ptr<model_base>;
using reader_ptr = gtl::intrusive_ptr<vfs::ireader>;

class mesh_server {
public:
    static constexpr u32 vertex_size = 32;
    static constexpr u32 vertex_buffer_bytes = 91980800;
    static constexpr u32 index_buffer_bytes = 21390336;

    mesh_server();
    ~mesh_server();
    mesh_server(const mesh_server&) = delete;
    mesh_server& operator=(const mesh_server&) = delete;

    // Makes the shared buffers (smaller ones in tests). Without a device
    // that makes buffers they are plain memory copies, uploaded once a
    // context exists.
    void _construct(u32 vertex_bytes = vertex_buffer_bytes, u32 index_bytes = index_buffer_bytes);
    // Drops the model cache and the level's models and mesh, destroys the
    // dying models, collects the meshes and releases the buffers.
    void _destruct();

    // ---- models ----
    // An empty model of the kind (0 static mesh); null for a kind this
    // renderer does not make.
    base_ptr create_model(u32 kind);
    // The model of `name` (see the essay); null when it cannot be read.
    model_ptr create_model(const str_shared& name, const reader_ptr& reader, load_params& params);
    // A particle effect model (kind 11) compiled from the particle manager's
    // definition of `name` (without one when the manager has none: it stays
    // idle); null only when the pool cannot grow.
    model_ptr create_model_pe(const str_shared& name);
    // The presets of a whole model file; null without chunk 32 or when the
    // chunk is damaged.
    presets_ptr create_mpresets(const reader_ptr& reader, load_params& params);
    bool find_mpresets(const str_shared& name, presets_ptr& out);
    u32 cached_model_count() const { return m_models.size(); }

    // ---- meshes ----
    // The most recent live mesh of that name; null for an empty name.
    mesh_ptr mesh_search(const str_shared& name);
    // A new range after the last mesh, offered all the room left; an empty
    // name becomes "$anonymous$" (a range is always collected as a hole).
    // Holds the loading lock until the range is ended or cancelled; null
    // (nothing held) when no record can be had.
    mesh_ptr mesh_alloc_begin(const str_shared& name);
    void mesh_alloc_end(const mesh_ptr& mesh);
    // Gives up a begun range: its record goes back at once.
    void mesh_alloc_cancel(mesh_ptr& mesh);
    // False ("!" line) when the mesh's counts pass the end of the buffers.
    bool mesh_fits(const model_mesh& mesh) const;
    // Copy the mesh's vertices (32 x count bytes) and indices (2 x index
    // count bytes) into its range; the caller checked that it fits.
    void mesh_fill_vb(const model_mesh& mesh, const void* data);
    void mesh_fill_ib(const model_mesh& mesh, const void* data);
    // The mesh's death step: a named mesh becomes a hole, an unnamed one
    // goes back to the pool.
    void mesh_free(model_mesh* mesh);
    void meshes_gc();
    u32 mesh_count() const { return m_meshes.size(); }
    // The used vertex and index room.
    u32 used_vertices() const;
    u32 used_indices() const;
    // The buffers' main-memory copies (read-only).
    const u8* vertex_bytes() const { return m_vb ? m_vb->copy() : nullptr; }
    const u8* index_bytes() const { return m_ib ? m_ib->copy() : nullptr; }
    ogl_buffer* vertex_buffer() const { return m_vb.get(); }
    ogl_buffer* index_buffer() const { return m_ib.get(); }

    // ---- dying models ----
    void die(model* dying);
    // Destroys the models that died since the last call (main thread);
    // parts they release die in the next call.
    void serial_update();
    // serial_update until no model is left dying (shut-down, tools).
    void destroy_all_dying();

    // ---- deferred visibility updates ----
    // Takes a reference to the model and queues its update_visy(nullptr)
    // for the frame's jobs (any thread).
    void queue_visibility(model* queued);
    // The work list's handles are released, it swaps with the collection
    // list (main thread, crender::update).
    void swap_visibility_lists();
    // Queues one job per processor over the work list (main thread).
    void start_visibility_jobs();
    bool visibility_jobs_running() const { return m_visy_running.load(std::memory_order_acquire) != 0; }
    // The work list's jobs, started and helped to their end (main thread).
    // The boxes are worked out from bones that the next animation update
    // rewrites, so they must be done before it starts.
    void run_visibility_jobs();
    void update_visy_task();

    // ---- the level (mesh_server_level.cpp) ----
    // The level being loaded: its name (a null handle when the level object
    // has none set; the interned empty name forbids inheriting models) and
    // its folder.
    void set_level(const str_shared& name, const str_shared& folder);
    // Starts the material-map job over chunk 2 of the level file.
    void load_mtlmap(const reader_ptr& level);
    void load(const reader_ptr& level, const reader_ptr& prefetch);
    void load_decals(const reader_ptr& decals);
    void unload();
    // The level material map: entry `index`'s engine material and shader;
    // false for an index past the map.
    bool level_material(u16 index, u16& engine_material, shader_ptr& shader) const;
    u32 level_material_count() const { return m_level_materials.size(); }
    const mesh_ptr& level_mesh() const { return m_level_mesh; }
    // Tests and fuzzing hand "level.geom_pc" in directly (null: read the
    // level folder's file).
    void geometry_override(const reader_ptr& file) { m_geometry_override = file; }
    u32 static_model_count() const { return m_static_models.size(); }
    model_base* static_model(u32 index) const { return m_static_models[index].get(); }

    threading::mutex lock{"mesh_server"};
    threading::mutex group_update_vlock{"mesh_server::group_update_vlock"};

private:
    struct cached_model {
        str_shared key;
        base_ptr model;
    };
    struct cached_presets {
        str_shared key;
        presets_ptr presets;
    };
    struct level_material_entry {
        u16 engine_material;
        shader_ptr shader;
    };
    using model_cache = u_vector32<cached_model>;

    // The first entry whose key is not below `key` (caches are sorted by the
    // interned strings' identity).
    template <class Cache>
    static u32 lower_bound(const Cache& cache, const str_shared& key)
    {
        u32 low = 0, high = cache.size();
        while (low < high) {
            const u32 middle = (low + high) / 2;
            if (cache[middle].key < key)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }
    str_shared cache_key(const str_shared& name) const;
    model_ptr from_cache(const str_shared& key, load_params& params);
    reader_ptr open_model_file(const str_shared& name, const load_params& params) const;
    base_ptr load_from(const str_shared& name, const reader_ptr& reader, load_params& params);
    void cache_model(const str_shared& key, const base_ptr& made);
    bool read_presets(vfs::reader_base& chunk, u32 version, model_presets& out);
    void move_level_pieces(u32 old_first_vertex, u32 old_first_index);
    void release_buffers();
    void update_visy_slice();

    // Level loading (mesh_server_level.cpp).
    void mtl_load_and_map();
    void read_prefetch(vfs::reader_base& prefetch, bool inherit, model_cache& inherited,
                       u_vector32<str_shared, rmem_alloc>& preload);
    void load_geom_slow();
    void load_geom_fast();
    bool load_geom_fast_consumer(void*& data, unsigned long size);
    void stream_override();
    bool layout_fits() const;
    void wait_for_mtlmap();
    void load_static_models(vfs::ireader& level);
    void release_level_shaders();

    threading::mutex m_loading{"mesh_server::load"};
    model_cache m_models;
    u_vector32<cached_presets> m_presets;
    u_vector32<base_ptr, rmem_alloc> m_static_models;
    mesh_ptr m_level_mesh;
    buffer_ref m_vb;
    buffer_ref m_ib;
    u32 m_vertex_room = 0;
    u32 m_index_room = 0;
    u_vector32<model_mesh*, rmem_alloc> m_meshes;
    std::atomic<u32> m_pending_free{0};
    u_vector32<model_ptr> m_visy_collect;
    u_vector32<model_ptr> m_visy_work;
    std::atomic<s32> m_visy_running{0};
    std::atomic<s32> m_visy_next{-1};
    u_vector32<model*> m_dying;

    // Level state: the material-map reader (set while the job runs), the
    // geometry layout (vertex offset and size, index offset and size; all
    // ones without a layout line) and the fast path's stream state.
    reader_ptr m_mtl_reader;
    std::atomic<bool> m_mtl_running{false};
    u32 m_layout[4] = {~0u, ~0u, ~0u, ~0u};
    u8* m_fast_vb = nullptr;
    u8* m_fast_ib = nullptr;
    u64 m_fast_position = 0;
    u32 m_fast_headers[4] = {};  // the chunk headers before both ranges
    u_vector32<level_material_entry> m_level_materials;
    reader_ptr m_geometry_override;
    str_shared m_level_name;
    str_shared m_level_folder;
};

// The renderer's mesh server.
mesh_server& meshes();

} // namespace urender
