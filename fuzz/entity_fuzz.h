#pragma once
// A fresh server registry for one fuzz input, with the engine's classes and
// a renderer that makes skeleton-free models of the names asked for; at the
// end the deferred actions run, everything is destroyed and the managers'
// static data dropped, so that no input sees what the one before left.

#include "core/fs/reader.h"
#include "naming_render.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/objects/entities_server.h"
#include "vEdiroz/objects/object_factory.h"
#include "vEdiroz/objects/uobject.h"

namespace entity_fuzz {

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
        engine.scheduler().destroy();
        for (const object_factory::entry& row : obj_factory())
            row.manager->clear_cache();
    }
    session(const session&) = delete;
    session& operator=(const session&) = delete;

    entities_server registry;
};

} // namespace entity_fuzz
