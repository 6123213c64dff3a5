/*
 * Each test starts a fresh physics world, fills it with boxes and meshes, and drives controllers
 * whose callbacks land in per-controller owners. A controller asks its owner for a body, the owner
 * forwards that to the world, and hits made during moves pile up in the owner's vectors for the
 * test to read. Owners share one list, through which a touched shape is traced back to the
 * controller it belongs to. Controllers join and leave only at a creation commit, so teardown must
 * release them, commit, and only then destroy the owners.
 */
#pragma once
// The character test scene (tools/lib/models/character_scene.h) built in the
// working physics world, and an owner (controller_callback) that makes
// controllers' bodies through the world and records what they report.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "models/character_scene.h"
#include "physics/controllers/controller.h"
#include "physics/forms/collision_filter.h"
#include "physics/world/nx_desc.h"
#include "physics/world/nx_world.h"

namespace cct_test {

// A group index, not a mask: active_groups holds it as bit 6, since 1 + 2 + 64 + 1024 + 2048 =
// 3139.
inline constexpr u32 character_group = 6;
// Groups 0, 1, 6, 10 and 11: what a character collides with.
inline constexpr u32 active_groups = 3139;

using namespace vfx;

// Keeps itself in the shared list from construction to destruction, so that list must outlive it.
// The recording vectors have no lock: controllers moved on different threads need an owner each.
class owner final : public controller_callback {
public:
    explicit owner(std::vector<owner*>& all) : m_all(all) { m_all.push_back(this); }
    ~owner() override { std::erase(m_all, this); }

    void on_shape_hit(const NxControllerShapeHit& hit) override { shape_hits.push_back(hit); }
    void on_cct_hit(const NxControllersHit& hit) override { cct_hits.push_back(hit); }
    Controller* is_cct(const px::shape* shape) override
    {
        // The match is by actor, so a shape of a controller's body resolves to that controller.
        // Owners without a controller are passed over, and a null shape gives nullptr.
        for (owner* each : m_all)
            if (each->controller && shape && shape->actor() == each->controller->get_actor())
                return each->controller;
        return nullptr;
    }
    Controller* my_cct() override { return controller; }
    // With refused left null, every real controller is accepted.
    bool on_before_cct_hit(Controller* other, u32) override { return other != refused; }
    void on_push_shape(px::shape* shape) override { pushed.push_back(shape); }
    bool validate_shape(px::shape*) override { return true; }
    px::rigid_actor* actor_create(px::scene* scene, const NX_ACTOR_DESC* desc, const char* name) override
    {
        // Counted before the outcome is known, so a failed creation counts too.
        ++creates;
        if (make_static) {
            // The descriptor arrives const, so the type is changed on a copy. This path returns
            // early and sets no character filter data.
            NX_ACTOR_DESC plain = *desc;
            plain.type = NX_ACTOR_DESC::type_static;
            return physics_world()->actor_create(scene, &plain, name, 0, 0);
        }
        px::rigid_actor* actor = physics_world()->actor_create(scene, desc, name, 0, 0);
        px::shape* shape = nullptr;
        if (actor && actor->shapes(&shape, 1)) {
            // The new group and the filtering reset that applies it are done under one write lock,
            // so no other holder of the scene lock sees one without the other.
            scene->lock_write();
            shape->set_simulation_filter_data({character_group, 0, 0, 0});
            scene->reset_filtering(*actor);
            scene->unlock_write();
        }
        return actor;
    }
    void actor_release(px::rigid_actor*& actor) override
    {
        ++releases;
        physics_world()->actor_release(actor);
    }
    void draw_tri(const px::triangle&, u32) override {}

    Controller* controller = nullptr;
    Controller* refused = nullptr;
    bool make_static = false;
    int creates = 0, releases = 0;
    std::vector<NxControllerShapeHit> shape_hits;
    std::vector<NxControllersHit> cct_hits;
    std::vector<px::shape*> pushed;

private:
    std::vector<owner*>& m_all;
};

// The world with its scene loaded and the test scene in it.
struct scene_fixture : ::testing::Test {
    void SetUp() override
    {
        physics_world_create();
        world = physics_world();
        physics_world_load_cur_scene();
        ASSERT_NE(world->main_scene(), nullptr);
        ASSERT_NE(world->controller_manager(), nullptr);
        build_scene();
    }
    void TearDown() override
    {
        // Only controllers stored in an owner are released here. A test that releases one itself
        // must leave owner::controller null, or it would be released twice.
        for (auto& each : owned)
            if (each->controller)
                world->controller_manager()->releaseController(*each->controller);
        // The queued releases are carried out here and call back into the owners, so this must
        // come before owned.clear().
        world->controller_manager()->commitControllersCreationUnsafe();
        owned.clear();
        for (px::rigid_actor* actor : actors)
            world->actor_release(actor);
        physics_world_cleanup(true);
        // Meshes go after the actors whose shapes refer to them, but while the world that made
        // them still exists.
        for (px::triangle_mesh* mesh : meshes)
            mesh->release();
        physics_world_destroy();
    }

    // An owner that lives until the fixture has released its controller.
    owner& new_owner()
    {
        owned.push_back(std::make_unique<owner>(owners));
        return *owned.back();
    }

    // The fixture releases the actor at the end.
    px::rigid_actor* kept(px::rigid_actor* actor)
    {
        actors.push_back(actor);
        return actor;
    }

    px::rigid_actor* add_box(u32 type, const px::vec3& centre, const px::vec3& half, float mass = 0)
    {
        NX_BOX_SHAPE_DESC box;
        box.geom.half_extents = half;
        box.material = world->mtrl_preset2mtrl(1);
        // The filter word follows the body type, as does the wake counter below: a dynamic box
        // starts with 0.4 and a static one with 0.
        box.simulation_filter.word0 = type == NX_ACTOR_DESC::type_dynamic ? uphysics::clg_body : uphysics::clg_static;
        NX_ACTOR_DESC desc;
        desc.type = type;
        desc.global_pose.p = centre;
        desc.mass = mass;
        desc.wake_up_counter = type == NX_ACTOR_DESC::type_dynamic ? 0.4f : 0;
        EXPECT_TRUE(desc.shapes.push_back(&box));
        return kept(world->actor_create(world->main_scene(), &desc, "cct scene", 0, 0));
    }

    px::rigid_actor* add_mesh(const std::vector<px::vec3>& vertices, const std::vector<u32>& indices)
    {
        // The last argument counts triangles, not indices: 6 indices make 2 triangles.
        px::triangle_mesh* mesh = world->sdk()->create_triangle_mesh(vertices.data(), u32(vertices.size()),
                                                                     indices.data(), u32(indices.size() / 3));
        EXPECT_NE(mesh, nullptr);
        meshes.push_back(mesh);
        NX_TRI_SHAPE_DESC shape;
        shape.geom.mesh = mesh;
        shape.material = world->mtrl_preset2mtrl(1);
        NX_ACTOR_DESC desc;
        EXPECT_TRUE(desc.shapes.push_back(&shape));
        return kept(world->actor_create(world->main_scene(), &desc, "cct mesh", 0, 0));
    }

    void build_scene()
    {
        const vfx::character_scene scene = vfx::character_test_scene();
        for (const vfx::scene_box& box : scene.boxes) {
            // Mass decides the type: above zero gives a dynamic box, zero a static one.
            px::rigid_actor* actor =
                add_box(box.mass > 0 ? NX_ACTOR_DESC::type_dynamic : NX_ACTOR_DESC::type_static, box.centre, box.half,
                        box.mass);
            if (box.lane == lane_light_box)
                light_box = actor;
            if (box.lane == lane_heavy_box)
                heavy_box = actor;
        }
        for (const vfx::scene_mesh& mesh : scene.meshes)
            add_mesh(mesh.vertices, mesh.indices);
    }

    // A controller standing on the floor at x = 0 of the lane, made and
    // committed.
    Controller* make_controller(owner& who, float x, float z, NxControllerMode mode = mode_collide,
                                bool scratch = true)
    {
        // step_offset keeps its default of 0.5, which the step tests rely on. The centre height is
        // half the height plus the radius, 0.5 + 0.3 = 0.8, plus the 0.05 skin.
        NxControllerDesc desc;
        desc.setToDefault();
        desc.radius = 0.3f;
        desc.height = 1.0f;
        desc.skin_width = 0.05f;
        desc.position = {x, 0.8f + 0.05f, z};
        desc.callback = &who;
        desc.mode = mode;
        who.controller = world->controller_manager()->createController(world->main_scene(), desc, scratch);
        world->controller_manager()->commitControllersCreationUnsafe();
        return who.controller;
    }

    // Holds for the 0.3 radius and 1.0 height of make_controller only; a capsule at rest on the
    // floor gives 0.85 - 0.8 = 0.05, the skin.
    float bottom(const Controller& c) const { return c.get_position().y - 0.8f; }

    cnxph_world* world = nullptr;
    // Declared before owned, so it is destroyed after the owners that erase themselves from it.
    std::vector<owner*> owners;
    std::vector<std::unique_ptr<owner>> owned;
    std::vector<px::triangle_mesh*> meshes;
    // Released one by one in TearDown; a test that releases an actor early must erase it from here
    // first.
    std::vector<px::rigid_actor*> actors;
    px::rigid_actor* light_box = nullptr;
    px::rigid_actor* heavy_box = nullptr;
};

} // namespace cct_test
