// Character controllers against Bullet's own, in the same run: 64
// colliding capsules (radius 0.3, segment 1, step 0.5) walk 600 frames
// through the character test scene (tools/lib/models/character_scene.h) in
// columns along its lanes, as our controllers over the physics layer
// (each frame: every move, then the state commit) and as Bullet's
// btKinematicCharacterController over the same shapes (each frame: the
// broadphase pairs, then every controller's update). One benchmark
// iteration is one frame; the counter "vs_bullet" is our time per move
// over Bullet's (aim 1.5), totals of the thread's processor time.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bullet_characters.h"
#include "models/character_scene.h"
#include "physics/forms/collision_filter.h"
#include "physics/world/nx_desc.h"
#include "thread_clock.h"
#include "physics/controllers/controller.h"

namespace {

using bench::thread_time;

constexpr u32 capsule_count = 64;
constexpr int frame_count = 600;
constexpr float dt = 1.0f / 60;
const px::vec3 frame_move{1.5f * dt, -9.81f * dt * dt * 4, 0};

// Capsule i walks lane i % 8, in a column one metre apart.
px::vec3 start_of(u32 i)
{
    const auto lane = vfx::character_lane(i % 8);
    return {-1 - float(i / 8), 0.85f, vfx::lane_z(lane)};
}

// Our side: a physics-layer scene with the shapes and the controllers.
class owner final : public controller_callback {
public:
    void on_shape_hit(const NxControllerShapeHit&) override {}
    void on_cct_hit(const NxControllersHit&) override {}
    Controller* is_cct(const px::shape* shape) override
    {
        auto* found = shape && shape->actor() ? static_cast<Controller*>(shape->actor()->user_data) : nullptr;
        return found;
    }
    Controller* my_cct() override { return nullptr; }
    bool on_before_cct_hit(Controller*, u32) override { return true; }
    void on_push_shape(px::shape*) override {}
    bool validate_shape(px::shape*) override { return true; }
    px::rigid_actor* actor_create(px::scene* scene, const NX_ACTOR_DESC* desc, const char* name) override
    {
        return create_nx_actor(*scene, *desc, name, 0, 0);
    }
    void actor_release(px::rigid_actor*& actor) override
    {
        actor->release();
        actor = nullptr;
    }
    void draw_tri(const px::triangle&, u32) override {}
};

struct our_side {
    px::physics sdk;
    px::scene* scene = sdk.create_scene({});
    std::vector<px::rigid_actor*> actors;
    std::vector<px::triangle_mesh*> meshes;
    CharacterControllerManager* manager = NxCreateControllerManager(*scene);
    owner callback;
    std::vector<Controller*> controllers;

    our_side()
    {
        sdk.create_material(0.5f, 0.5f, 0);
        const vfx::character_scene shapes = vfx::character_test_scene();
        px::material* material = nullptr;
        sdk.materials(&material, 1);
        for (const vfx::scene_box& box : shapes.boxes)
            add(box.mass > 0 ? static_cast<px::rigid_actor*>(sdk.create_rigid_dynamic({{}, box.centre}))
                             : sdk.create_rigid_static({{}, box.centre}),
                px::box_geometry{box.half}, material, box.mass);
        for (const vfx::scene_mesh& mesh : shapes.meshes) {
            meshes.push_back(sdk.create_triangle_mesh(mesh.vertices.data(), u32(mesh.vertices.size()),
                                                      mesh.indices.data(), u32(mesh.indices.size() / 3)));
            add(sdk.create_rigid_static({}), px::triangle_mesh_geometry{{}, 0, meshes.back()}, material, 0);
        }
        for (u32 i = 0; i < capsule_count; ++i) {
            NxControllerDesc desc;
            desc.setToDefault();
            desc.radius = 0.3f, desc.height = 1, desc.skin_width = 0.05f;
            desc.position = start_of(i);
            desc.callback = &callback;
            // Bullet's controllers pass through each other: so do these.
            desc.interaction = interaction_exclude;
            Controller* c = manager->createController(scene, desc, true);
            c->get_actor()->user_data = c;
            controllers.push_back(c);
        }
        manager->commitControllersCreationUnsafe();
    }
    ~our_side()
    {
        for (Controller* c : controllers)
            manager->releaseController(*c);
        manager->commitControllersCreationUnsafe();
        NxReleaseControllerManager(manager);
        for (px::rigid_actor* a : actors)
            a->release();
        for (px::triangle_mesh* mesh : meshes)
            mesh->release();
        scene->release();
    }

    void add(px::rigid_actor* actor, const px::geometry_holder& geometry, px::material* material, float mass)
    {
        px::shape* shape = actor->create_shape(geometry, material);
        shape->set_simulation_filter_data({mass > 0 ? uphysics::clg_body : uphysics::clg_static, 0, 0, 0});
        if (px::rigid_dynamic* body = actor->is_rigid_dynamic())
            px::set_mass_and_update_inertia(*body, mass);
        scene->add_actor(*actor);
        actors.push_back(actor);
    }

    void frame()
    {
        for (Controller* c : controllers) {
            u32 flags = 0;
            c->move_mt_safe(frame_move, 3139, 1e-4f, flags, 1, nullptr);
        }
        manager->commitControllersStateUnsafe();
    }
};

// Bullet's side: a collision world with the same shapes and one ghost
// object and kinematic controller per capsule.
// The world is the last member: it lets go of the objects before their
// shapes go.
struct bullet_side {
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btTriangleIndexVertexArray>> arrays;
    btCapsuleShape capsule{0.3f, 1.0f};
    vfx::character_scene scene = vfx::character_test_scene();
    physics_bench::bullet_characters bullet;

    bullet_side()
    {
        for (const vfx::scene_box& box : scene.boxes)
            add(new btBoxShape({box.half.x, box.half.y, box.half.z}), box.centre);
        for (vfx::scene_mesh& mesh : scene.meshes) {
            arrays.push_back(std::make_unique<btTriangleIndexVertexArray>(
                int(mesh.indices.size() / 3), reinterpret_cast<int*>(mesh.indices.data()), 3 * int(sizeof(u32)),
                int(mesh.vertices.size()), &mesh.vertices[0].x, int(sizeof(px::vec3))));
            add(new btBvhTriangleMeshShape(arrays.back().get(), true), {});
        }
        for (u32 i = 0; i < capsule_count; ++i) {
            const px::vec3 at = start_of(i);
            bullet.add_character(capsule, {at.x, at.y, at.z}, 0.5f).setWalkDirection({frame_move.x, 0, 0});
        }
    }

    void add(btCollisionShape* shape, const px::vec3& at)
    {
        shapes.emplace_back(shape);
        bullet.add_static(*shape, {at.x, at.y, at.z});
    }

    void frame()
    {
        bullet.find_pairs();
        for (auto& controller : bullet.controllers)
            controller->updateAction(&bullet.world, dt);
    }
};

void BM_character_sweep(benchmark::State& state)
{
    our_side ours;
    bullet_side theirs;
    double our_total = 0, their_total = 0;
    for (auto _ : state) {
        const double elapsed = thread_time([&] { ours.frame(); });
        their_total += thread_time([&] { theirs.frame(); });
        our_total += elapsed;
        state.SetIterationTime(elapsed);
    }
    state.counters["vs_bullet"] = our_total / their_total;
    float furthest = 0;
    for (Controller* c : ours.controllers)
        furthest = std::max(furthest, c->get_position().x);
    state.counters["furthest_x"] = furthest;
    state.SetItemsProcessed(int64_t(state.iterations()) * capsule_count);
}

} // namespace

BENCHMARK(BM_character_sweep)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(frame_count);

BENCHMARK_MAIN();
