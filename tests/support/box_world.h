#pragma once
// A small physics world for the tests of rays, bullets and blasts: the
// physics world with its scene, the spatial database and the engine
// materials, made on construction and taken down on destruction, with boxes
// of static collision form placed in it on objects the test makes.
//
// Game thread of the test; the test drains the task pool before the world
// goes.

#include <cmath>
#include <vector>

#include "objects/base/uobject.h"
#include "physics/forms/cform_nxmesh_static.h"
#include "physics/forms/cnx_mesh.h"
#include "physics/world/nx_world.h"
#include "physics/world/physics_world.h"
#include "models/physics_writers.h"
#include "spatial/spatial_db.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_material_factory.h"

namespace support {

class box_world {
public:
    box_world()
    {
        physics_world_create();
        physics_world()->load_cur_scene(false);
        g_spatial_space = database_create();
        engine.materials().initialize();
    }
    ~box_world()
    {
        for (gtl::intrusive_ptr<uobject>& object : m_objects) {
            object->uspatial::entity::spatial_unregister(0);
            object->cform->destroy(true);
            object->cform = nullptr;
        }
        g_spatial_space->commit();
        m_objects.clear();
        physics_world_destroy();
        database_destroy(&g_spatial_space);
    }
    box_world(const box_world&) = delete;
    box_world& operator=(const box_world&) = delete;

    // The engine material record of a game material (no_material for none).
    static u16 engine_material(u16 game)
    {
        engine_material_factory& factory = engine.materials();
        for (u32 id = 0; id < factory.size(); ++id)
            if (factory[u16(id)].game_material == game)
                return u16(id);
        return engine_material_factory::no_material;
    }

    // Gives `object` (kept until the world goes) a static box form of half
    // size `half` at `at`, of the game material `game`, makes it collidable
    // and files the box's sphere in the database as collideable.
    template <class T>
    T& place(T* object, const px::vec3& at, const px::vec3& half, u16 game = 0xFFFF)
    {
        object->xform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {at.x, at.y, at.z, 1}};
        const vfx::bytes blob = vfx::cooked_box({0, 0, 0}, half);
        gtl::intrusive_ptr<cnx_mesh_data> data = new cnx_mesh_data(str_shared("test_box"));
        nx_trimesh* mesh = nx_trimesh::create_from_data_buffer(blob.data(), u32(blob.size()), "box", 0, 1);
        mesh->props = (mesh->props & ~nx_trimesh::material_mask) | engine_material(game);
        (void)data->add_mesh(mesh);
        gtl::intrusive_ptr<cform_nxmesh_static> form = new cform_nxmesh_static(gtl::weak_ptr<uobject>(object));
        form->set_flags(true, icform::default_group, false);
        form->create(data, false, icform::default_group, false);
        object->cform = form.get();
        object->bounding_box = {{-half.x, -half.y, -half.z, 1}, {half.x, half.y, half.z, 1}};
        object->set_object_flag(object_flag::collidable, true);
        uspatial::entity& entry = *object;
        entry.db = g_spatial_space;
        entry.center = {at.x, at.y, at.z};
        entry.radius = std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z);
        entry.type_flags.store(query_flag::collideable);
        // The entry's own registration keeps this sphere: the object's
        // measures its model, and without one files a sphere of radius 0.
        object->spatial_entity::spatial_register();
        g_spatial_space->commit();
        m_objects.push_back(gtl::intrusive_ptr<uobject>(object));
        return *object;
    }

    // Takes a placed object out of the world and lets it go: what the
    // world still holds of it (weak references) finds nothing afterwards.
    void remove(uobject* object)
    {
        for (auto it = m_objects.begin(); it != m_objects.end(); ++it) {
            if (it->get() != object)
                continue;
            object->uspatial::entity::spatial_unregister(0);
            object->cform->destroy(true);
            object->cform = nullptr;
            g_spatial_space->commit();
            m_objects.erase(it);
            return;
        }
    }

private:
    std::vector<gtl::intrusive_ptr<uobject>> m_objects;
};

} // namespace support
