#pragma once
// The physics world and spatial database of a benchmark's scene, and the
// static props in it: objects whose static mesh form is filed in the
// database, as the level's props are. The world is made before and freed
// after the scene's own Bullet objects (derive from world_first first): it
// installs the allocator Bullet uses.

#include "core/memory/intrusive_ptr.h"
#include "objects/base/uobject.h"
#include "physics/forms/cform_nxmesh_static.h"
#include "physics/world/nx_world.h"
#include "physics/world/physics_world.h"
#include "spatial/spatial_db.h"

namespace bench {

struct world_first {
    world_first()
    {
        physics_world_create();
        physics_world()->load_cur_scene(false);
        g_spatial_space = database_create();
    }
    ~world_first()
    {
        physics_world_destroy();
        database_destroy(&g_spatial_space);
    }
};

// A prop at `at` (no turn) with the mesh data as its form, filed in the
// database with `radius`.
inline gtl::intrusive_ptr<uobject> static_prop(const gtl::intrusive_ptr<cnx_mesh_data>& data, const px::vec3& at,
                                               float radius)
{
    gtl::intrusive_ptr<uobject> prop = new uobject;
    prop->xform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {at.x, at.y, at.z, 1}};
    gtl::intrusive_ptr<cform_nxmesh_static> form = new cform_nxmesh_static(gtl::weak_ptr<uobject>(prop.get()));
    form->set_flags(true, icform::default_group, false);
    form->create(data, false, icform::default_group, false);
    prop->cform = form.get();
    uspatial::entity& entry = *prop;
    entry.db = g_spatial_space;
    entry.center = {at.x, at.y, at.z};
    entry.radius = radius;
    entry.type_flags.store(0x80);
    entry.spatial_register();
    return prop;
}

// Takes the prop out of the database and frees its form (commit after the
// last one).
inline void remove_static_prop(uobject& prop)
{
    prop.uspatial::entity::spatial_unregister(0);
    prop.cform->destroy(true);
    prop.cform = nullptr;
}

} // namespace bench
