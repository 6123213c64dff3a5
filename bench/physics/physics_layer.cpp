// The physics layer against Bullet itself, in the same run:
//   actor_creation  1,000 three-shape actors from description records, vs
//                   the same compound bodies built and added in Bullet
//   shape_rays      100,000 rays against ray-cast copies of shapes (first
//                   hit), vs btCollisionWorld::rayTestSingle on the same
//                   shapes and poses
//   step_boxes      one step of a pile of 1,000 boxes on a floor with the
//                   game's filter shader and reports, vs a Bullet world of
//                   the same compound boxes with its default filtering
// Each iteration times both in the thread's processor time; the counter
// "vs_bullet" is the layer's time over Bullet's, least times for creation
// and rays, totals for the steps (the aims: 1.25, 1.0 and 1.15).

#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "physics/forms/collision_filter.h"
#include "physics/forms/nx_raycast_shape.h"
#include "physics/px/px.h"
#include "physics/world/nx_desc.h"
#include "thread_clock.h"

namespace {

// A fixed scramble: the same values every run.
struct lcg {
    // The seed is fixed and each new generator starts over from it, so a caller that draws in the
    // same order gets the same numbers.
    u32 state = 1;
    float next(float lo, float hi)
    {
        // Unsigned arithmetic wraps at 32 bits, which the recurrence relies on. The first call
        // gives 1 * 214013 + 2531011 = 2745024, whose bits 16 to 30 hold 41, so next(-1, 1)
        // answers -1 + 2 * 41 / 32767, about -0.9975. Both ends of the range can come up.
        state = state * 214013 + 2531011;
        return lo + (hi - lo) * float((state >> 16) & 0x7FFF) / 32767.0f;
    }
};

using bench::thread_time;

// A Bullet dynamics world built directly.
struct bullet_world {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    // Holds pointers to the four members above, so it has to be declared after them: it is then
    // built last and destroyed first.
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    // Bodies and shapes are destroyed before the world because they are declared after it. The
    // destructor therefore takes the bodies out by hand first; otherwise the world would still
    // list freed bodies when its own destructor runs.
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    bullet_world() { world.setGravity({0, -9.81f, 0}); }
    ~bullet_world()
    {
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
    }

    // Builds a shape that this struct owns and lends out a raw pointer. The pointer stays good
    // while the vector grows, since only the unique_ptrs move. Bullet's compounds and bodies don't
    // delete their shapes, so each child must be made here too.
    template <class Shape, class... Args>
    btCollisionShape* shape(Args&&... args)
    {
        shapes.push_back(std::make_unique<Shape>(std::forward<Args>(args)...));
        return shapes.back().get();
    }

    // Mass 0 makes a static body in Bullet, and its inertia stays zero. For any other mass the
    // inertia is computed from the compound's children, so they must be added before this call.
    void body(btCompoundShape* compound, float mass, const btVector3& at)
    {
        btVector3 inertia(0, 0, 0);
        if (mass > 0)
            compound->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, compound, inertia);
        // With no motion state given, the body takes its starting pose from this field, so it must
        // be set before the body is constructed.
        info.m_startWorldTransform.setOrigin(at);
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
    }
};

// ---- actor creation ----

constexpr int actor_count = 1000;

// Times only the material, the filling of the actor record and the creation calls. The scene, the
// shape records and the teardown stay outside the clock. The actor record refers to the three
// shape records by address and is reused for all 1,000 actors, with just the pose changing.
double create_with_records(px::physics& sdk)
{
    px::scene* scene = sdk.create_scene({});
    NX_BOX_SHAPE_DESC box;
    box.geom.half_extents = {0.5f, 0.25f, 0.25f};
    NX_SPHERE_SHAPE_DESC sphere;
    sphere.geom.radius = 0.3f;
    sphere.local_pose.p = {0.6f, 0, 0};
    NX_CAPSULE_SHAPE_DESC capsule;
    capsule.geom = {0.2f, 0.4f};
    capsule.local_pose.p = {-0.6f, 0, 0};
    NX_MTRL_DESC material;
    std::vector<px::rigid_actor*> made;
    // Keeps the growth of this list out of the measured time.
    made.reserve(actor_count);
    const double elapsed = thread_time([&] {
        box.material = sphere.material = capsule.material = create_nx_material(*scene, material);
        NX_ACTOR_DESC actor;
        actor.type = NX_ACTOR_DESC::type_dynamic;
        actor.mass = 2;
        (void)actor.shapes.push_back(&box), (void)actor.shapes.push_back(&sphere),
            (void)actor.shapes.push_back(&capsule);
        for (int i = 0; i < actor_count; ++i) {
            // A grid 32 wide with a spacing of 2: actor 33 stands at (2, 2, 0) and the last, 999,
            // at (14, 62, 0).
            actor.global_pose.p = {float(i % 32) * 2, float(i / 32) * 2, 0};
            made.push_back(create_nx_actor(*scene, actor, "bench", 0, 0));
        }
    });
    for (px::rigid_actor* a : made)
        a->release();
    scene->release();
    return elapsed;
}

// The counterpart of create_with_records: same sizes, offsets, mass and grid. Each body gets its
// own compound and three child shapes, and their allocation is part of the measured time.
double create_in_bullet()
{
    auto world = std::make_unique<bullet_world>();
    const double elapsed = thread_time([&] {
        for (int i = 0; i < actor_count; ++i) {
            auto* compound = static_cast<btCompoundShape*>(world->shape<btCompoundShape>(true));
            btTransform local = btTransform::getIdentity();
            compound->addChildShape(local, world->shape<btBoxShape>(btVector3(0.5f, 0.25f, 0.25f)));
            local.setOrigin({0.6f, 0, 0});
            compound->addChildShape(local, world->shape<btSphereShape>(0.3f));
            local.setOrigin({-0.6f, 0, 0});
            // Bullet takes the full distance between the cap centres, so the record's half height
            // of 0.4 becomes 0.8 here.
            compound->addChildShape(local, world->shape<btCapsuleShapeX>(0.2f, 0.8f));
            world->body(compound, 2, {float(i % 32) * 2, float(i / 32) * 2, 0});
        }
    });
    world.reset();
    return elapsed;
}

void BM_actor_creation(benchmark::State& state)
{
    px::physics sdk;
    bench::paired_times times;
    for (auto _ : state) {
        const double elapsed = create_with_records(sdk);
        times.add(elapsed, create_in_bullet());
        // Manual timing reports just our side as the benchmark's time; Bullet's share shows up in
        // the ratio alone.
        state.SetIterationTime(elapsed);
    }
    state.counters["vs_bullet"] = times.ratio();
    state.SetItemsProcessed(int64_t(state.iterations()) * actor_count);
}

// ---- rays on shapes ----

constexpr int ray_count = 100000;

// Ray r is always cast at copy r % 64, on both sides, so one ray tests one shape and no broad
// phase is involved.
struct ray_setup {
    std::vector<NX_RAYCAST_SHAPE> copies;
    std::vector<uspatial::ray_defs> rays;
};

// The hull stays the caller's and must outlive the copies, which refer to it.
ray_setup make_rays(px::convex_mesh* hull)
{
    ray_setup s;
    lcg random;
    const px::geometry_holder kinds[] = {px::sphere_geometry{1}, px::box_geometry{{1, 0.5f, 0.75f}},
                                         px::capsule_geometry{0.5f, 1}, px::convex_mesh_geometry{{}, hull}};
    for (int i = 0; i < 64; ++i) {
        // Braces evaluate their draws from left to right, which keeps the sequence the same with
        // every compiler; plain call arguments would not. No component can be zero, as that would
        // need a draw of 16383.5, so the quaternion can always be normalized.
        px::quat q = px::normalized(
            px::quat{random.next(-1, 1), random.next(-1, 1), random.next(-1, 1), random.next(-1, 1)});
        s.copies.push_back({{q, {random.next(-2, 2), random.next(-2, 2), random.next(-2, 2)}}, kinds[i % 4]});
    }
    for (int i = 0; i < ray_count; ++i) {
        uspatial::ray_defs r;
        // Rays start at z = -8, before every shape: centres lie within 2 of the origin on each
        // axis and the cube's corners reach 1.73 further, to 3.73. The slant leaves at least 0.92
        // of the range along z, so a ray ends beyond z = 6.7 and has passed the shapes' whole
        // depth. Many miss to the side.
        r.origin = {random.next(-6, 6), random.next(-6, 6), -8};
        px::vec3 d = px::normalized(px::vec3{random.next(-0.3f, 0.3f), random.next(-0.3f, 0.3f), 1});
        r.dir = {d.x, d.y, d.z};
        r.range = 16;
        r.query_flags = uspatial::ray_defs::flag_first_hit;
        s.rays.push_back(r);
    }
    return s;
}

void BM_shape_rays(benchmark::State& state)
{
    px::physics sdk;
    const px::vec3 corners[] = {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1},
                                {-1, -1, 1},  {1, -1, 1},  {-1, 1, 1},  {1, 1, 1}};
    px::convex_mesh* hull = sdk.create_convex_mesh(corners, 8);
    ray_setup setup = make_rays(hull);
    // The same shapes as Bullet objects.
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    // Builds each Bullet shape from the copy's own geometry, except in the default case, which
    // stands for the hull and reuses the corners above. A further kind added in make_rays needs a
    // case of its own, or it would become this cube.
    for (const NX_RAYCAST_SHAPE& c : setup.copies) {
        btCollisionShape* shape = nullptr;
        switch (c.geometry.type()) {
        case px::geometry_type::sphere:
            shape = new btSphereShape(c.geometry.sphere().radius);
            break;
        case px::geometry_type::box: {
            px::vec3 h = c.geometry.box().half_extents;
            shape = new btBoxShape({h.x, h.y, h.z});
            break;
        }
        case px::geometry_type::capsule:
            shape = new btCapsuleShapeX(c.geometry.capsule().radius, 2 * c.geometry.capsule().half_height);
            break;
        default: {
            auto* convex = new btConvexHullShape(&corners[0].x, 8, sizeof(px::vec3));
            // A margin would grow the hull outwards, and Bullet's rays would meet a larger cube
            // than ours.
            convex->setMargin(0);
            shape = convex;
            break;
        }
        }
        // The vector owns the shape; the collision object only points to it.
        shapes.emplace_back(shape);
        objects.push_back(std::make_unique<btCollisionObject>());
        objects.back()->setCollisionShape(shape);
        objects.back()->setWorldTransform(
            btTransform(btQuaternion(c.pose.q.x, c.pose.q.y, c.pose.q.z, c.pose.q.w), {c.pose.p.x, c.pose.p.y, c.pose.p.z}));
    }
    uspatial::rq_result result;
    bench::paired_times times;
    for (auto _ : state) {
        int our_hits = 0, their_hits = 0;
        const double elapsed = thread_time([&] {
            for (size_t r = 0; r < setup.rays.size(); ++r)
                our_hits += raycast_shape(setup.copies[r % setup.copies.size()], setup.rays[r], result, {});
        });
        const double bullet = thread_time([&] {
            for (size_t r = 0; r < setup.rays.size(); ++r) {
                const uspatial::ray_defs& ray = setup.rays[r];
                const btVector3 from(ray.origin.x, ray.origin.y, ray.origin.z);
                const btVector3 to = from + btVector3(ray.dir.x, ray.dir.y, ray.dir.z) * ray.range;
                btCollisionObject& object = *objects[r % objects.size()];
                // A fresh callback for each ray: it keeps the closest hit fraction so far, and one
                // left from an earlier ray would cut this one short.
                btCollisionWorld::ClosestRayResultCallback closest(from, to);
                btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                                btTransform(btQuaternion::getIdentity(), to), &object,
                                                object.getCollisionShape(), object.getWorldTransform(), closest);
                their_hits += closest.hasHit();
            }
        });
        times.add(elapsed, bullet);
        state.SetIterationTime(elapsed);
        benchmark::DoNotOptimize(our_hits);
        benchmark::DoNotOptimize(their_hits);
        // The rays don't change between iterations, so neither do these counts. Comparing the two
        // shows whether both sides answer alike.
        state.counters["hits"] = our_hits;
        state.counters["bullet_hits"] = their_hits;
    }
    state.counters["vs_bullet"] = times.ratio();
    state.SetItemsProcessed(int64_t(state.iterations()) * ray_count);
    hull->release();
}

// ---- a step of 1,000 boxes ----

constexpr int box_count = 1000;

// Ten layers of 10 x 10, with 1.1 between centres, so unit boxes start 0.1 apart and the lowest
// layer 0.1 above the floor. Box 345 is at (0.5, 3.9, -0.6): column 5, layer 3, row 4.
px::vec3 pile_position(int i)
{
    return {float(i % 10) * 1.1f - 5, 0.6f + float(i / 100) * 1.1f, float((i / 10) % 10) * 1.1f - 5};
}

class no_reports : public px::simulation_callback {
public:
    // Adds up over the whole run, so the "contacts" counter is a total for all steps and not a
    // figure per step.
    void on_contact(const px::contact_pair_header&, const px::contact_pair*, u32 count) override { contacts += count; }
    void on_trigger(const px::trigger_pair*, u32) override {}
    void on_wake(px::rigid_actor**, u32) override {}
    void on_sleep(px::rigid_actor**, u32) override {}
    u32 contacts = 0;
};

void BM_step_boxes(benchmark::State& state)
{
    px::physics sdk;
    // The scene keeps a pointer to this object, so it has to live until the scene is released at
    // the end.
    no_reports reports;
    px::scene_desc desc;
    desc.shader = collisions_filter3xx;
    desc.shader_constants = uphysics::get_collision_flags();
    desc.shader_constants_size = 324;
    desc.callback = &reports;
    px::scene* scene = sdk.create_scene(desc);
    px::material* mtl = sdk.create_material(0.5f, 0.5f, 0);
    std::vector<px::rigid_actor*> actors;
    px::rigid_static* floor = sdk.create_rigid_static({{}, {0, -0.5f, 0}});
    px::shape* floor_shape = floor->create_shape(px::box_geometry{{50, 0.5f, 50}}, mtl);
    floor_shape->set_simulation_filter_data({uphysics::clg_static, 0, 0xFFFFFFFF, 0});
    scene->add_actor(*floor);
    actors.push_back(floor);
    bullet_world bullet;
    auto* floor_compound = static_cast<btCompoundShape*>(bullet.shape<btCompoundShape>(true));
    floor_compound->addChildShape(btTransform::getIdentity(), bullet.shape<btBoxShape>(btVector3(50, 0.5f, 50)));
    bullet.body(floor_compound, 0, {0, -0.5f, 0});
    // One loop fills both worlds, so each box has the same position, size and mass on either side
    // when the stepping begins.
    for (int i = 0; i < box_count; ++i) {
        const px::vec3 at = pile_position(i);
        px::rigid_dynamic* body = sdk.create_rigid_dynamic({{}, at});
        px::shape* s = body->create_shape(px::box_geometry{{0.5f, 0.5f, 0.5f}}, mtl);
        s->set_simulation_filter_data({uphysics::clg_body, 0, 0xFFFFFFFF, 0});
        px::set_mass_and_update_inertia(*body, 1);
        scene->add_actor(*body);
        actors.push_back(body);
        auto* compound = static_cast<btCompoundShape*>(bullet.shape<btCompoundShape>(true));
        compound->addChildShape(btTransform::getIdentity(), bullet.shape<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)));
        bullet.body(compound, 1, {at.x, at.y, at.z});
    }
    // The pile changes from step to step, alike in both worlds: the ratio
    // of the totals.
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const double elapsed = thread_time([&] {
            scene->lock_write();
            scene->simulate(1 / 60.0f);
            // Waits for the step to finish, so that its whole duration is measured and the next
            // simulate finds the scene idle.
            scene->fetch_results(true);
            scene->unlock_write();
        });
        // Zero substeps makes Bullet advance by exactly the time passed, in one step. With
        // substeps it would accumulate time, and rounding could give a frame no step or two.
        theirs += thread_time([&] { bullet.world.stepSimulation(1 / 60.0f, 0, 1 / 60.0f); });
        ours += elapsed;
        state.SetIterationTime(elapsed);
    }
    state.counters["vs_bullet"] = ours / theirs;
    state.counters["contacts"] = reports.contacts;
    scene->release();
    for (px::rigid_actor* a : actors)
        a->release();
}

} // namespace

BENCHMARK(BM_actor_creation)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_shape_rays)->UseManualTime()->Unit(benchmark::kMillisecond);
// The count is fixed because the cost depends on how far the pile has fallen: 200 steps cover
// about 3.3 simulated seconds in every run, where a count chosen by the library would cover a
// different stretch.
BENCHMARK(BM_step_boxes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

BENCHMARK_MAIN();
