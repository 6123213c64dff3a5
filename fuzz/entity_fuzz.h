#pragma once
// A fresh server registry for one fuzz input, with the engine's classes and
// a renderer that makes skeleton-free models of the names asked for; at the
// end the deferred actions run, everything is destroyed and the managers'
// static data dropped, so that no input sees what the one before left.

#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "graphics/naming_render.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_server.h"
#include "objects/scheduler/entity_scheduler.h"
#include "objects/spawning/object_factory.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"

namespace entity_fuzz {

// Spawns `count` entity records lying back to back in the bytes, as a
// level's, into the registry.
inline void spawn_records(entities_server& registry, const std::vector<u8>& records, u32 count)
{
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(records.data(), s32(records.size())));
    u_archive_ptr in = create_u_archive_stream(reader);
    for (u32 i = 0; in && i < count; ++i)
        registry.e_spawn(entities_core::list_version, *in, 1, 0, 0xFFFF);
}

class session {
public:
    session()
    {
        static const bool registered = (object_factory_construct(), true);
        (void)registered;
        static vfx::naming_render render;
        g_render = &render;
        engine.serialization = 2;
        g_entities = &registry;
    }
    ~session()
    {
        registry.e_perform_deff_actions();
        registry.e_destroy();
        g_entities = nullptr;
        g_entity_scheduler.destroy();
        for (const object_factory::entry& row : obj_factory())
            row.manager->clear_cache();
    }
    session(const session&) = delete;
    session& operator=(const session&) = delete;

    entities_server registry;
};

} // namespace entity_fuzz
