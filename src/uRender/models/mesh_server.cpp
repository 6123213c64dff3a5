#include "uRender/models/mesh_server.h"

#include <SDL.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "animation/skeleton/skeleton.h"
#include "core/fs/vfs.h"
#include "core/log/log.h"
#include "core/memory/u_memory.h"
#include "core/u_core.h"
#include "particles/particle_manager.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/stream/backend_layer.h"
#include "uRender/models/chunk_cursor.h"
#include "uRender/models/model_base.h"
#include "uRender/models/model_hierrarhy.h"
#include "uRender/models/model_names.h"
#include "uRender/models/model_particles.h"
#include "uRender/models/model_skeleton.h"
#include "uRender/models/model_skin.h"
#include "uRender/models/model_soft.h"
#include "uRender/models/model_std.h"
#include "vEdiroz/engine/cengine.h"

namespace urender {

namespace {

using loading_lock = threading::scoped_lock<threading::mutex>;

constexpr u32 array_buffer = 0x8892;          // GL_ARRAY_BUFFER
constexpr u32 element_array_buffer = 0x8893;  // GL_ELEMENT_ARRAY_BUFFER
constexpr u32 presets_chunk = 32;
constexpr u32 max_item_text = 260;

buffer_ref make_buffer(u32 target, u32 bytes)
{
    cbackend_base* device = backend_mt.device();
    buffer_ref made = device && bytes == (target == array_buffer ? mesh_server::vertex_buffer_bytes
                                                                   : mesh_server::index_buffer_bytes)
                          ? (target == array_buffer ? device->mvb_create(bytes) : device->mib_create(bytes))
                          : nullptr;
    // A device that makes no buffers (tests, tools): a main-memory copy that
    // gets its OpenGL object at its first upload where a context exists.
    return made ? made : ogl_buffer::create(target, bytes, true);
}

} // namespace

mesh_server::mesh_server() = default;

// The pools of the model kinds live as long as the process, so models still
// dying when the renderer object goes are ended here safely.
mesh_server::~mesh_server()
{
    m_mtl_reader = nullptr;
    m_visy_collect.release();
    m_visy_work.release();
    m_static_models.release();
    m_level_mesh = nullptr;
    m_presets.release();
    m_models.release();
    m_level_materials.release();
    destroy_all_dying();
    meshes_gc();
    release_buffers();
    m_meshes.release();
    m_dying.release();
}

void mesh_server::_construct(u32 vertex_bytes, u32 index_bytes)
{
    memory().log_usage(false);
    m_vb = make_buffer(array_buffer, vertex_bytes);
    m_ib = make_buffer(element_array_buffer, index_bytes);
    m_vertex_room = m_vb ? vertex_bytes / vertex_size : 0;
    m_index_room = m_ib ? index_bytes / 2 : 0;
    m_pending_free.store(0);
}

void mesh_server::_destruct()
{
    loading_lock hold(m_loading);
    // The visibility lists hold skeletal models too: they die here, while
    // the renderer's pool their meshes are listed in still exists.
    m_visy_collect.release();
    m_visy_work.release();
    m_models.release();
    m_static_models.release();
    m_level_mesh = nullptr;
    destroy_all_dying();
    meshes_gc();
    release_buffers();
}

// Containers release their parts as they end: pass after pass until no
// model is left dying.
void mesh_server::destroy_all_dying()
{
    for (;;) {
        {
            threading::scoped_lock<threading::mutex> hold(lock);
            if (m_dying.empty())
                return;
        }
        serial_update();
    }
}

void mesh_server::release_buffers()
{
    m_ib = nullptr;
    m_vb = nullptr;
    m_vertex_room = m_index_room = 0;
}

// ---- models -------------------------------------------------------------------

base_ptr mesh_server::create_model(u32 kind)
{
    base_ptr made;
    switch (kind) {
    case model_kind::static_mesh: made = model_std::mem_allocate(nullptr); break;
    case model_kind::hierarchy:
    case model_kind::hierarchy_b: made = model_hierrarhy::mem_allocate(nullptr); break;
    case model_kind::skeleton:
    case model_kind::skeleton_b:
    case model_kind::skeleton_c: made = model_skeleton::mem_allocate(nullptr); break;
    case model_kind::skin: made = model_skin::mem_allocate(nullptr); break;
    case model_kind::soft_body: made = model_soft::mem_allocate(nullptr); break;
    case model_kind::particle_effect: made = model_particle_effect::mem_allocate(); break;
    case model_kind::particle_system: made = model_particle_system::mem_allocate(nullptr); break;
    default: break;
    }
    if (made)
        made->set_kind(u16(kind));
    return made;
}

// An effect without a definition gives a model compiled without one: it
// stays idle and draws nothing.
model_ptr mesh_server::create_model_pe(const str_shared& name)
{
    upapi::effect_def* definition = g_particles->find_effect(name);
    base_ptr made = create_model(model_kind::particle_effect);
    if (made) {
        made->name(name);
        made->p_control()->compile(definition);
    }
    return made;
}

str_shared mesh_server::cache_key(const str_shared& name) const
{
    if (name.c_str()[0] != '$')
        return name;
    str_shared key(m_level_name.c_str());
    key.sprintf("%s\\%s", m_level_name.c_str(), name.c_str());
    return key;
}

model_ptr mesh_server::from_cache(const str_shared& key, load_params& params)
{
    const u32 at = lower_bound(m_models, key);
    if (at == m_models.size() || !(m_models[at].key == key))
        return nullptr;
    params.result = 2;
    model_base* cached = m_models[at].model.get();
    if (cached->ref_count() == 1 && !(params.flags & load_params::instance)) {
        // A reused skeletal template starts from a cleared animation state
        // and its bind pose.
        if (uskeleton::skeleton* skeleton = cached->control()) {
            skeleton->clear();
            skeleton->construct();
        }
        return model_ptr(cached);
    }
    return model_ptr(cached->instance());
}

reader_ptr mesh_server::open_model_file(const str_shared& name, const load_params& params) const
{
    const char* base = params.name.size() ? params.name.c_str() : name.c_str();
    char path[512];
    const int length = name.c_str()[0] == '$'
                           ? std::snprintf(path, sizeof path, "%smeshes\\%s.model", m_level_folder.c_str(), base)
                           : std::snprintf(path, sizeof path, "content\\meshes\\%s.model", base);
    reader_ptr file = length > 0 && size_t(length) < sizeof path ? vfs::ropen(path) : nullptr;
    if (!file)
        rlog("!G Can't find model file '%s'.", path);
    return file;
}

base_ptr mesh_server::load_from(const str_shared& name, const reader_ptr& reader, load_params& params)
{
    u8 header[64];
    read_model_header(*reader, header);
    params.version = header[0];
    base_ptr made = create_model(header[1]);
    if (!made) {
        rlog("! model '%s': kind %u makes no model", name.c_str(), header[1]);
        return nullptr;
    }
    if (!made->load(name, reader, params))
        return nullptr;
    return made;
}

void mesh_server::cache_model(const str_shared& key, const base_ptr& made)
{
    const u32 at = lower_bound(m_models, key);
    if (at < m_models.size() && m_models[at].key == key)
        m_models[at].model = made;
    else if (!m_models.insert(at, cached_model{key, made}))
        rlog("! mesh server: the model cache is full; '%s' is not kept", key.c_str());
}

model_ptr mesh_server::create_model(const str_shared& name, const reader_ptr& reader, load_params& params)
{
    loading_lock hold(m_loading);
    const str_shared key = cache_key(name);
    bool caching = false;
    if (!reader) {
        if ((params.flags & (load_params::share | load_params::reload)) == load_params::share) {
            if (model_ptr cached = from_cache(key, params))
                return cached;
            caching = true;
        } else {
            caching = (params.flags & load_params::reload) != 0;
        }
    }
    const reader_ptr file = reader ? reader : open_model_file(name, params);
    if (!file)
        return nullptr;
    const base_ptr made = load_from(name, file, params);
    if (!made)
        return nullptr;
    params.result = 1;
    if (caching)
        cache_model(key, made);
    if (caching && (params.flags & load_params::instance))
        return model_ptr(made->instance());
    return model_ptr(made.get());
}

// ---- presets ------------------------------------------------------------------

bool mesh_server::find_mpresets(const str_shared& name, presets_ptr& out)
{
    loading_lock hold(m_loading);
    const u32 at = lower_bound(m_presets, name);
    if (at == m_presets.size() || !(m_presets[at].key == name))
        return false;
    out = m_presets[at].presets;
    return true;
}

// Chunk 32: u16 preset count; each preset a name, from version 12 a second
// name (the hit preset), from 21 a third (the voice), from 23 u32 flags, and
// u16 items of three texts each (from version 16; older items are empty
// and match nothing but an empty key, so they are not kept).
bool mesh_server::read_presets(vfs::reader_base& chunk, u32 version, model_presets& out)
{
    chunk_cursor in(chunk);
    const u16 count = in.r_u16();
    if (!in.fits(count, 3))
        return false;
    for (u32 p = 0; p < count && !in.failed; ++p) {
        tpreset preset;
        preset.name = in.r_stringz();
        if (version >= 12)
            preset.hit_preset = in.r_stringz();
        if (version >= 21)
            preset.voice = in.r_stringz();
        if (version >= 23)
            preset.flags = in.r_u32();
        const u16 items = in.r_u16();
        if (version >= 16 && in.fits(items, 3) && !preset.items.reserve(items))
            return false;
        for (u32 i = 0; version >= 16 && i < items && !in.failed; ++i) {
            char text[3][max_item_text];
            for (char* field : text)
                in.r_stringz(field, max_item_text);
            if (!preset.items.push_back({lower_interned(text[0]), lower_interned(text[1]), lower_interned(text[2])}))
                return false;
        }
        u_vector<tpreset>& list = (preset.flags & 1) ? out.modificators : out.presets;
        if (!in.failed && !list.push_back(std::move(preset)))
            return false;
    }
    return !in.failed;
}

presets_ptr mesh_server::create_mpresets(const reader_ptr& reader, load_params& params)
{
    loading_lock hold(m_loading);
    const bool shared = (params.flags & (load_params::share | load_params::reload)) == load_params::share;
    presets_ptr result;
    if (shared && find_mpresets(params.name, result))
        return result;
    u8 header[64];
    read_model_header(*reader, header);
    if (const reader_ptr chunk = reader->chunk_open(presets_chunk)) {
        result = new model_presets;
        result->name = params.name;
        if (!read_presets(*chunk, header[0], *result)) {
            rlog("! model '%s': its presets are damaged", params.name.c_str());
            result = nullptr;
        }
    }
    if (params.flags & load_params::share) {
        const u32 at = lower_bound(m_presets, params.name);
        if (at < m_presets.size() && m_presets[at].key == params.name)
            m_presets[at].presets = result;
        else if (!m_presets.insert(at, cached_presets{params.name, result}))
            rlog("! mesh server: the presets cache is full");
    }
    return result;
}

// ---- meshes -------------------------------------------------------------------

mesh_ptr mesh_server::mesh_search(const str_shared& name)
{
    if (!name.size())
        return nullptr;
    loading_lock hold(m_loading);
    for (u32 i = m_meshes.size(); i-- > 0;) {
        model_mesh* mesh = m_meshes[i];
        if (mesh->name == name && mesh->ref_count() > 0)
            return mesh_ptr(mesh);
    }
    return nullptr;
}

u32 mesh_server::used_vertices() const
{
    return m_meshes.empty() ? 0 : m_meshes.back()->first_vertex + m_meshes.back()->vertex_count;
}

u32 mesh_server::used_indices() const
{
    return m_meshes.empty() ? 0 : m_meshes.back()->first_index + m_meshes.back()->index_count();
}

mesh_ptr mesh_server::mesh_alloc_begin(const str_shared& name)
{
    m_loading.lock();  // held until mesh_alloc_end: nothing is allocated in between
    if (m_pending_free.load(std::memory_order_relaxed))
        meshes_gc();
    model_mesh* record = model_mesh::allocate();
    if (!record) {
        m_loading.unlock();
        return nullptr;
    }
    record->name = name.size() ? name : str_shared("$anonymous$");
    record->first_vertex = used_vertices();
    record->first_index = used_indices();
    record->vertex_count = m_vertex_room - record->first_vertex;
    record->triangle_count = (m_index_room - record->first_index) / 3;
    return mesh_ptr(record);
}

void mesh_server::mesh_alloc_end(const mesh_ptr& mesh)
{
    if (!m_meshes.push_back(mesh.get())) {
        rlog("! mesh server: the mesh list is full; '%s' is lost", mesh->name.c_str());
        mesh->name = str_shared();
    }
    m_loading.unlock();
}

void mesh_server::mesh_alloc_cancel(mesh_ptr& mesh)
{
    mesh->name = str_shared();
    mesh = nullptr;
    m_loading.unlock();
}

bool mesh_server::mesh_fits(const model_mesh& mesh) const
{
    if (u64(mesh.first_vertex) + mesh.vertex_count <= m_vertex_room &&
        u64(mesh.first_index) + mesh.index_count() <= m_index_room)
        return true;
    rlog("! mesh '%s' (%u vertices, %u indices) does not fit the %u vertices and %u indices left", mesh.name.c_str(),
         mesh.vertex_count, mesh.index_count(), m_vertex_room - mesh.first_vertex, m_index_room - mesh.first_index);
    return false;
}

void mesh_server::mesh_fill_vb(const model_mesh& mesh, const void* data)
{
    u8* copy = static_cast<u8*>(m_vb->lock());
    const size_t offset = size_t(mesh.first_vertex) * vertex_size, bytes = size_t(mesh.vertex_count) * vertex_size;
    std::memcpy(copy + offset, data, bytes);
    m_vb->unlock(u32(offset), u32(bytes));
}

void mesh_server::mesh_fill_ib(const model_mesh& mesh, const void* data)
{
    u8* copy = static_cast<u8*>(m_ib->lock());
    const size_t offset = size_t(mesh.first_index) * 2, bytes = size_t(mesh.index_count()) * 2;
    std::memcpy(copy + offset, data, bytes);
    m_ib->unlock(u32(offset), u32(bytes));
}

void mesh_server::mesh_free(model_mesh* mesh)
{
    if (mesh->name.size())
        m_pending_free.fetch_add(1, std::memory_order_relaxed);
    else
        model_mesh::deallocate(mesh);
}

void model_mesh::on_last_release() { meshes().mesh_free(this); }

namespace {

// One dimension (vertices or indices) of the compaction: consecutive live
// ranges form a run that moves down with one memmove.
struct compaction_run {
    u8* base;
    u32 element;     // bytes per element
    u32 write = 0;   // where the next live range starts
    u32 source = 0;  // the run's first element before the move
    u32 length = 0;  // elements in the run
    // The span the moves wrote, in elements (empty: nothing moved).
    u32 moved_begin = ~0u;
    u32 moved_end = 0;

    // The new first element of a live range [first, first + count).
    u32 place(u32 first, u32 count)
    {
        if (length && source + length != first)
            flush();
        if (!length)
            source = first;
        length += count;
        const u32 placed = write;
        write += count;
        return placed;
    }
    void flush()
    {
        const u32 destination = write - length;
        if (length && destination != source) {
            std::memmove(base + size_t(destination) * element, base + size_t(source) * element,
                         size_t(length) * element);
            moved_begin = destination < moved_begin ? destination : moved_begin;
            moved_end = write;
        }
        length = 0;
    }
    void unlock(ogl_buffer& buffer) const
    {
        if (moved_begin < moved_end)
            buffer.unlock(moved_begin * element, (moved_end - moved_begin) * element);
        else
            buffer.unlock(0, 0);
    }
};

} // namespace

// Walks the list once in range order: dead meshes that end the list are
// freed where they lie; every run of live meshes after a dead one moves
// down once, and their offsets with it.
void mesh_server::meshes_gc()
{
    loading_lock hold(m_loading);
    if (!m_pending_free.load(std::memory_order_relaxed))
        return;
    m_pending_free.store(0, std::memory_order_relaxed);
    const u32 level_vertex = m_level_mesh ? m_level_mesh->first_vertex : 0;
    const u32 level_index = m_level_mesh ? m_level_mesh->first_index : 0;
    u8* vertices = static_cast<u8*>(m_vb ? m_vb->lock() : nullptr);
    u8* indices = static_cast<u8*>(m_ib ? m_ib->lock() : nullptr);
    compaction_run v{vertices, vertex_size}, i{indices, 2};
    u32 kept = 0;
    for (u32 at = 0; at < m_meshes.size(); ++at) {
        model_mesh* mesh = m_meshes[at];
        if (mesh->ref_count() <= 0) {
            model_mesh::deallocate(mesh);
            continue;
        }
        if (vertices && indices) {
            mesh->first_vertex = v.place(mesh->first_vertex, mesh->vertex_count);
            mesh->first_index = i.place(mesh->first_index, mesh->index_count());
        }
        m_meshes[kept++] = mesh;
    }
    v.flush();
    i.flush();
    m_meshes.truncate(kept);
    if (m_ib)
        i.unlock(*m_ib);
    if (m_vb)
        v.unlock(*m_vb);
    if (m_level_mesh && (m_level_mesh->first_vertex != level_vertex || m_level_mesh->first_index != level_index))
        move_level_pieces(level_vertex, level_index);
}

// The level's static pieces point into the level mesh without a range of
// their own: they follow it.
void mesh_server::move_level_pieces(u32 old_first_vertex, u32 old_first_index)
{
    const u32 vertex_shift = old_first_vertex - m_level_mesh->first_vertex;
    const u32 index_shift = old_first_index - m_level_mesh->first_index;
    for (const base_ptr& piece : m_static_models) {
        if (!piece || piece->kind() != 0 || !piece->mesh() || piece->mesh()->name.size())
            continue;
        piece->mesh()->first_vertex -= vertex_shift;
        piece->mesh()->first_index -= index_shift;
    }
}

// ---- dying models -------------------------------------------------------------

void mesh_server::die(model* dying)
{
    threading::scoped_lock<threading::mutex> hold(lock);
    if (!m_dying.push_back(dying))
        rlog("! mesh server: the dying list is full; a model is not destroyed");
}

void mesh_server::serial_update()
{
    // Destroying a model releases its mesh, which the collection and the
    // loaders move: a frame during a level load leaves them for later.
    if (!m_loading.trylock())
        return;
    u_vector32<model*> dying;
    {
        threading::scoped_lock<threading::mutex> hold(lock);
        dying = std::move(m_dying);
    }
    // A model's destruction may release further models (children); they
    // join the list and go in the next pass.
    for (model* ended : dying)
        ended->mem_deallocate();
    m_loading.unlock();
}

// ---- deferred visibility updates ---------------------------------------------

void mesh_server::queue_visibility(model* queued)
{
    threading::scoped_lock<threading::mutex> hold(group_update_vlock);
    if (!m_visy_collect.push_back(model_ptr(queued)))
        rlog("! mesh server: the visibility list is full");
}

void mesh_server::swap_visibility_lists()
{
    m_visy_work.clear();
    threading::scoped_lock<threading::mutex> hold(group_update_vlock);
    m_visy_work = std::move(m_visy_collect);
    if (!m_visy_collect.reserve(m_visy_work.size()))
        rlog("! mesh server: the visibility list cannot grow");
}

void mesh_server::start_visibility_jobs()
{
    if (m_visy_work.empty())
        return;
    const u32 jobs = platform.processor_count() ? platform.processor_count() : 1;
    m_visy_next.store(-1, std::memory_order_relaxed);
    m_visy_running.store(s32(jobs), std::memory_order_release);
    for (u32 j = 0; j < jobs; ++j)
        engine.pool().add(threading::taskpool::job::bind<&mesh_server::update_visy_task>(this));
}

void mesh_server::run_visibility_jobs()
{
    start_visibility_jobs();
    while (visibility_jobs_running())
        engine.pool().help();
}

// Each job takes entries until the list ends or 333 µs have passed; then it
// queues a fresh job for the rest, so a long list never holds a worker.
void mesh_server::update_visy_task()
{
    const u64 start = SDL_GetPerformanceCounter();
    const u64 slice = platform.counter.ticks_per_microsecond * 333;
    while (!slice || SDL_GetPerformanceCounter() - start < slice) {
        const s32 taken = m_visy_next.fetch_add(1, std::memory_order_acq_rel) + 1;
        if (u32(taken) >= m_visy_work.size()) {
            m_visy_running.fetch_sub(1, std::memory_order_acq_rel);
            return;
        }
        model* queued = m_visy_work[u32(taken)].get();
        if (model_base* base = queued->dcast_model_base())
            base->update_visy_mt(nullptr);
        else
            queued->update_visy(nullptr);
    }
    engine.pool().add(threading::taskpool::job::bind<&mesh_server::update_visy_task>(this));
}

} // namespace urender
