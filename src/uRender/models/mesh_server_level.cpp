// The level's render data in the mesh server: the material map (chunk 2 of
// "level", a task-pool job), the prefetch list "level.pf" with the models
// carried over from the previous level, the level geometry "level.geom_pc"
// as the mesh "$level$", the static models (chunk 3 of "level") and the
// decals "level.decals".
//
// The files come from outside: every entry, count and offset is checked
// against its chunk. A material map that ends early keeps the entries read
// before the damage; prefetch lines are cut at 259 characters; a layout
// line whose sizes miss the file or the buffers takes the slow path, and a
// fast stream whose chunk headers do not sit where the layout says is
// replaced by the slow path; without "level.geom_pc" or its chunks 9 and 10
// the level has no level mesh and its pieces are refused.

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "animation/manager/skeleton_manager.h"
#include "core/fs/vfs.h"
#include "core/log/log.h"
#include "core/u_core.h"
#include "uRender/backend/shaders/uber_shader.h"
#include "uRender/front/server.h"
#include "uRender/models/chunk_cursor.h"
#include "uRender/models/mesh_server.h"
#include "uRender/models/model_base.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_material_factory.h"
#include "vEdiroz/engine/shell_services.h"

namespace urender {

namespace {

using loading_lock = threading::scoped_lock<threading::mutex>;

constexpr u32 material_map_chunk = 2;
constexpr u32 static_models_chunk = 3;
constexpr u32 geometry_vertices_chunk = 9;
constexpr u32 geometry_indices_chunk = 10;
constexpr u32 prefetch_line = 260;
constexpr u32 list_reserve = 128;
constexpr const char* geometry_file = "level.geom_pc";
constexpr u32 chunk_header_size = 8;

bool all_ones(const u32 (&layout)[4]) { return (layout[0] | layout[1] | layout[2] | layout[3]) == ~0u; }

u32 microseconds_since(u64 start)
{
    const u64 per_us = platform.counter.ticks_per_microsecond;
    return per_us ? u32((SDL_GetPerformanceCounter() - start) / per_us) : 0;
}

} // namespace

void mesh_server::set_level(const str_shared& name, const str_shared& folder)
{
    m_level_name = name;
    m_level_folder = folder;
}

bool mesh_server::level_material(u16 index, u16& engine_material, shader_ptr& shader) const
{
    if (index >= m_level_materials.size())
        return false;
    engine_material = m_level_materials[index].engine_material;
    shader = m_level_materials[index].shader;
    return true;
}

// ---- the material map -----------------------------------------------------------

void mesh_server::load_mtlmap(const reader_ptr& level)
{
    m_mtl_reader = level;
    m_mtl_running.store(true, std::memory_order_release);
    engine.pool().add(threading::taskpool::job::bind<&mesh_server::mtl_load_and_map>(this),
                      threading::taskpool::urgent);
}

// Entry: shader, texture list, material (texts), u16 sector, u8 light-map
// flag (",lmap" joins the texture list), one byte not used. The job takes
// the loading lock: the engine material table and the shader requests are
// shared with models made meanwhile. It names its specialisation itself
// rather than through the process-wide one.
void mesh_server::mtl_load_and_map()
{
    {
        loading_lock hold(m_loading);
        const reader_ptr chunk = m_mtl_reader ? m_mtl_reader->chunk_open(material_map_chunk) : nullptr;
        m_level_materials.clear();
        chunk_cursor in(chunk ? *chunk : *m_mtl_reader);
        const u16 count = chunk ? in.r_u16() : 0;
        if (in.fits(count, 3 + 4) && !m_level_materials.reserve(count))
            in.failed = true;
        for (u32 i = 0; i < count && !in.failed; ++i) {
            const str_shared shader = in.r_stringz();
            str_shared textures = in.r_stringz();
            const str_shared material = in.r_stringz();
            const u16 sector = in.r_u16();
            const u8 lightmap = in.r_u8();
            in.r_u8();
            if (in.failed)
                break;
            if (lightmap)
                textures.sprintf("%s,lmap", textures.c_str());
            const u16 id = engine.materials().map(shader, textures, material, sector);
            if (!m_level_materials.push_back({id, uber_shader(shader, textures, "level", "superstatic")}))
                in.failed = true;
        }
        if (in.failed)
            rlog("! level: its material map is damaged after %u entries", m_level_materials.size());
        m_mtl_reader = nullptr;
    }
    m_mtl_running.store(false, std::memory_order_release);
}

void mesh_server::wait_for_mtlmap()
{
    while (m_mtl_running.load(std::memory_order_acquire))
        engine.pool().help();
}

void mesh_server::release_level_shaders()
{
    for (level_material_entry& entry : m_level_materials)
        entry.shader = nullptr;
}

// ---- the level load ---------------------------------------------------------------

void mesh_server::read_prefetch(vfs::reader_base& prefetch, bool inherit, model_cache& inherited,
                                u_vector32<str_shared, rmem_alloc>& preload)
{
    char line[prefetch_line];
    for (bool first = true; !prefetch.eof(); first = false) {
        prefetch.r_string(line, sizeof line);
        if (!line[0])
            continue;
        if (first && line[0] == '*') {
            s32 values[4];
            if (std::sscanf(line, "*%d,%d,%d,%d", &values[0], &values[1], &values[2], &values[3]) == 4)
                for (int i = 0; i < 4; ++i)
                    m_layout[i] = u32(values[i]);
            continue;
        }
        const str_shared name(line);
        const str_shared key = cache_key(name);
        const u32 at = lower_bound(m_models, key);
        const bool cached = at < m_models.size() && m_models[at].key == key;
        if (cached && inherit) {
            const u32 into = lower_bound(inherited, key);
            if ((into == inherited.size() || !(inherited[into].key == key)) &&
                !inherited.insert(into, m_models[at]))
                rlog("! level: the inherited model list is full");
        } else if (!preload.push_back(name)) {
            rlog("! level: the preload list is full");
        }
    }
}

void mesh_server::load(const reader_ptr& level, const reader_ptr& prefetch)
{
    if (!m_vb || !m_ib) {
        wait_for_mtlmap();
        return;
    }
    u_vector32<str_shared, rmem_alloc> preload;
    {
        loading_lock hold(m_loading);
        serial_update();
        meshes_gc();
        for (u32& value : m_layout)
            value = ~0u;
        // A level name set to the interned empty string starts afresh.
        const bool inherit = !(m_level_name.identity() && m_level_name.size() == 0);
        model_cache inherited;
        if (!inherited.reserve(list_reserve) || !preload.reserve(list_reserve))
            rlog("! level: the model lists cannot be reserved");
        if (prefetch)
            read_prefetch(*prefetch, inherit, inherited, preload);
        rlog("* %d models inherited from previous level", int(inherited.size()));
        rlog("* %d models will be preloaded", int(preload.size()));
        rlog("* %d models will be discarded", int(m_models.size() - inherited.size()));
        m_models = std::move(inherited);
        serial_update();
        if (!inherit)
            g_skeleton->clean(false);
        meshes_gc();
        if (all_ones(m_layout) || !layout_fits())
            load_geom_slow();
        else
            load_geom_fast();
    }
    // The job takes the loading lock itself: wait for it without holding it.
    wait_for_mtlmap();
    {
        loading_lock hold(m_loading);
        for (const str_shared& name : preload)
            g_render->model_create(name, nullptr, load_params::share);
        if (level)
            load_static_models(*level);
        release_level_shaders();
    }
}

void mesh_server::load_static_models(vfs::ireader& level)
{
    const reader_ptr list = level.chunk_open(static_models_chunk);
    for (u32 id = 0; list; ++id) {
        const reader_ptr file = list->chunk_open(id);
        if (!file)
            break;
        u8 header[64];
        read_model_header(*file, header);
        const base_ptr made = create_model(header[1]);
        if (!made)
            continue;
        load_params params;
        params.flags = 0;
        params.version = header[0];
        made->load(str_shared(""), file, params);
        if (!m_static_models.push_back(made))
            rlog("! level: the static model list is full");
    }
}

// ---- the level geometry -------------------------------------------------------------

// A layout is taken when its vertex data lies before its index data, both
// hold whole records and both fit the room left in the buffers.
bool mesh_server::layout_fits() const
{
    const u64 vertices = m_layout[1] / vertex_size;
    const u64 indices = m_layout[3] / 2;
    return m_layout[1] % vertex_size == 0 && m_layout[3] % 6 == 0 &&
           u64(m_layout[0]) + m_layout[1] + chunk_header_size <= m_layout[2] && m_layout[0] >= chunk_header_size &&
           used_vertices() + vertices <= m_vertex_room && used_indices() + indices <= m_index_room;
}

void mesh_server::load_geom_slow()
{
    m_level_mesh = nullptr;
    char path[512];
    std::snprintf(path, sizeof path, "%s%s", m_level_folder.c_str(), geometry_file);
    const reader_ptr file = m_geometry_override ? m_geometry_override : vfs::ropen(path);
    const u32 vertex_bytes = file ? file->chunk_find(geometry_vertices_chunk) : 0;
    const s32 vertex_offset = file ? file->tell() : 0;
    const u32 index_bytes = file ? file->chunk_find(geometry_indices_chunk) : 0;
    const s32 index_offset = file ? file->tell() : 0;
    if (!vertex_bytes || !index_bytes) {
        rlog("! level: '%s' has no geometry; the level has no level mesh", path);
        return;
    }
    mesh_ptr mesh = mesh_alloc_begin(str_shared("$level$"));
    if (!mesh)
        return;
    mesh->vertex_count = vertex_bytes / vertex_size;
    mesh->triangle_count = index_bytes / 6;
    mesh->vertex_format = 3;
    if (!mesh_fits(*mesh)) {
        mesh_alloc_cancel(mesh);
        return;
    }
    mesh_fill_vb(*mesh, file->data() + vertex_offset);
    mesh_fill_ib(*mesh, file->data() + index_offset);
    mesh_alloc_end(mesh);
    m_layout[0] = u32(vertex_offset);
    m_layout[1] = mesh->vertex_count * vertex_size;
    m_layout[2] = u32(index_offset);
    m_layout[3] = mesh->triangle_count * 6;
    m_level_mesh = std::move(mesh);
}

// Streams the file straight into the locked buffers. The chunk headers in
// front of both ranges are kept as they pass and checked afterwards.
void mesh_server::load_geom_fast()
{
    m_level_mesh = nullptr;
    mesh_ptr mesh = mesh_alloc_begin(str_shared("$level$"));
    if (!mesh)
        return;
    mesh->vertex_count = m_layout[1] / vertex_size;
    mesh->triangle_count = m_layout[3] / 6;
    mesh->vertex_format = 3;
    m_fast_vb = static_cast<u8*>(m_vb->lock()) + size_t(mesh->first_vertex) * vertex_size;
    m_fast_ib = static_cast<u8*>(m_ib->lock()) + size_t(mesh->first_index) * 2;
    m_fast_position = 0;
    std::memset(m_fast_headers, 0, sizeof m_fast_headers);
    char path[512];
    std::snprintf(path, sizeof path, "%s%s", m_level_folder.c_str(), geometry_file);
    if (m_geometry_override)
        stream_override();
    else
        vfs::rbuffered(path, vfs::block_callback::bind<&mesh_server::load_geom_fast_consumer>(this));
    m_ib->unlock(mesh->first_index * 2, m_layout[3]);
    m_vb->unlock(mesh->first_vertex * vertex_size, m_layout[1]);
    const u32 expected[2][2] = {{geometry_vertices_chunk, m_layout[1]}, {geometry_indices_chunk, m_layout[3]}};
    const bool whole = m_fast_position >= u64(m_layout[2]) + m_layout[3];
    if (!whole || std::memcmp(m_fast_headers, expected, sizeof expected) != 0) {
        rlog("! level: '%s' does not match its layout line; it is read whole", path);
        mesh_alloc_cancel(mesh);
        load_geom_slow();
        return;
    }
    mesh_alloc_end(mesh);
    m_level_mesh = std::move(mesh);
}

namespace {

// Copies the part of the block [position, position + size) that falls in
// the file range [begin, begin + length) to `destination` (the range's
// start).
void copy_overlap(const u8* block, u64 position, u64 size, u64 begin, u64 length, u8* destination)
{
    const u64 from = position > begin ? position : begin;
    const u64 to = position + size < begin + length ? position + size : begin + length;
    if (from < to)
        std::memcpy(destination + (from - begin), block + (from - position), size_t(to - from));
}

} // namespace

void mesh_server::stream_override()
{
    const vfs::reader_base& file = *m_geometry_override;
    for (s32 at = 0; at < file.size(); at += s32(vfs::block_size)) {
        void* block = const_cast<u8*>(file.data() + at);
        const s32 left = file.size() - at;
        load_geom_fast_consumer(block, static_cast<unsigned long>(left < s32(vfs::block_size) ? left : s32(vfs::block_size)));
    }
}

bool mesh_server::load_geom_fast_consumer(void*& data, unsigned long size)
{
    const u8* block = static_cast<const u8*>(data);
    u8* headers = reinterpret_cast<u8*>(m_fast_headers);
    copy_overlap(block, m_fast_position, size, m_layout[0] - chunk_header_size, chunk_header_size, headers);
    copy_overlap(block, m_fast_position, size, m_layout[0], m_layout[1], m_fast_vb);
    copy_overlap(block, m_fast_position, size, m_layout[2] - chunk_header_size, chunk_header_size,
                 headers + chunk_header_size);
    copy_overlap(block, m_fast_position, size, m_layout[2], m_layout[3], m_fast_ib);
    m_fast_position += size;
    return true;
}

// ---- decals and unload ----------------------------------------------------------------

void mesh_server::load_decals(const reader_ptr& decals)
{
    u32 id = 0;
    const reader_ptr skipped = decals ? decals->chunk_open_iterator(id, nullptr) : nullptr;
    const reader_ptr list = skipped ? decals->chunk_open_iterator(id, skipped.get()) : nullptr;
    u64 create_us = 0, append_us = 0;
    for (reader_ptr decal = list ? list->chunk_open_iterator(id, nullptr) : nullptr; decal;
         decal = list->chunk_open_iterator(id, decal.get())) {
        u32 part = 0;
        const reader_ptr name_chunk = decal->chunk_open_iterator(part, nullptr);
        const reader_ptr model_chunk = name_chunk ? decal->chunk_open_iterator(part, name_chunk.get()) : nullptr;
        if (!model_chunk)
            continue;
        char name[prefetch_line];
        chunk_cursor name_in(*name_chunk);
        name_in.r_stringz(name, sizeof name);
        u64 start = SDL_GetPerformanceCounter();
        const model_ptr made = g_render->model_create(str_shared(name), model_chunk, load_params::level);
        create_us += microseconds_since(start);
        start = SDL_GetPerformanceCounter();
        if (made)
            g_render->add_decal(made);
        append_us += microseconds_since(start);
    }
    rlog("* decals: %d ms create, %d ms append", int(create_us / 1000), int(append_us / 1000));
}

void mesh_server::unload()
{
    m_visy_collect.clear();
    m_visy_work.clear();
    g_shell_scheduler->modified_clear();
    loading_lock hold(m_loading);
    m_static_models.release();
    m_level_mesh = nullptr;
    serial_update();
    meshes_gc();
}

} // namespace urender
