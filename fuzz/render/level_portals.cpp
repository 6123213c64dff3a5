// A level's sectors and portals come from the content packages: the input
// holds, each behind a u32 length, the "level" file (chunks 2 and 3 for the
// level models, chunk 8 the sectors), "level.geom_pc" and "level.portals"
// (portals of every version and the sound-occlusion block). The level
// loads, links on its first update, is asked for sectors and its portal
// list, and unloads; the sound block is also walked on its own, as the
// sound system reads it once the level's stamp matches.
#include <cstdint>
#include <cstring>

#include "core/fs/reader.h"
#include "core/memory/u_memory.h"
#include "fuzz_check.h"
#include "mesh_server_fuzz.h"
#include "sound/manager/sound_manager_impl.h"
#include "uRender/front/crender.h"
#include "uRender/sectors/sector_server.h"
#include "fuzz_target.h"

namespace {


void walk_sound_block(vfs::ireader& portals)
{
    gtl::intrusive_ptr<vfs::ireader> chunk;
    u32 id = 0;
    while ((chunk = portals.chunk_open_iterator(id, chunk.get())))
        if (id == 0xFFFC && chunk->elapsed() >= 8) {
            chunk->advance(8);
            u_vector<sound_manager::sound_portal> portals;
            (void)sound_manager::read_occlusion_records(*chunk, nullptr, &portals);
        }
}

} // namespace

FUZZ_TARGET(level_portals)(const uint8_t* data, size_t size)
{
    urender::mesh_server& meshes = fuzz_mesh_server();
    urender::sector_server& sectors = rimpl.sectors();
    const urender::reader_ptr level = next_part(data, size);
    const urender::reader_ptr geometry = next_part(data, size);
    const urender::reader_ptr portals = next_part(data, size);
    if (!level)
        return 0;
    meshes.set_level(str_shared("fuzz"), str_shared("fuzz\\"));
    meshes.geometry_override(geometry);
    meshes.load_mtlmap(level);
    meshes.load(level, nullptr);
    sectors.load(*level, portals);
    check(sectors.count() <= urender::sector_server::max_sectors);
    check(sectors.portal_count() <= urender::sector_server::max_portals);
    for (const _vector& camera : {_vector{0, 1, 0, 1}, _vector{-5, 1, 0, 1}, _vector{5, 1, 0, 1}})
        sectors.update(camera, 0.1f);
    u_vector<urender::portal_def> list;
    check(sectors.level_portals(list) == sectors.portal_count());
    for (u32 i = 0; i < sectors.count(); ++i)
        for (u16 id : sectors.sector(i)->portals)
            check(id < sectors.portal_count() && sectors.portal(id).usable());
    if (portals)
        walk_sound_block(*portals);
    sectors.unload();
    meshes.unload();
    meshes.geometry_override(nullptr);
    return 0;
}
