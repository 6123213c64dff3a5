// Shells built from a physics model against the same bodies made directly,
// in the same run:
// - the demo ragdoll's shell (15 elements, 14 six-degrees-of-freedom
//   joints) built from its loaded model and released, vs 15 Bullet bodies
//   and 14 generic six-degrees-of-freedom constraints made in a Bullet
//   world and removed (counter "vs_bullet", aim 1.5). After each build
//   both worlds take one step, as the game's frame does: ours releases the
//   actors it deferred four steps before, so the run times the release
//   too, and Bullet's steps its world the same way;
// - rays through the skeleton form of the posed ragdoll vs Bullet's
//   rayTest against the same capsules in a collision world (counter
//   "rays_vs_bullet", aim 1.25).

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/fs/package_registry.h"
#include "core/fs/vfs.h"
#include "formats/package_writer.h"
#include "physics/forms/cform_nxskeleton.h"
#include "physics/world/nx_world.h"
#include "physics/world/ray_query.h"
#include "models/physics_model_writer.h"
#include "objects/base/uobject.h"
#include "uRender/backend/device/matrix4.h"
#include "uRender/models/model.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int builds = 50;
constexpr int rays = 2000;
constexpr float step_length = 1.0f / 60;

// A skeleton held in its rest pose: no animation runs, and each bone's transform comes straight
// from the skeleton value.
class ragdoll_bones final : public uskeleton::skeleton {
public:
    ragdoll_bones()
    {
        model = new uskeleton::model_value;
        model->skeleton = new uskeleton::skeleton_value;
        (void)vfx::demo_ragdoll_skeleton(*model->skeleton);
    }
    // Inverts the bone's stored matrix on every call. An id past the last bone gives the identity
    // instead of reading beyond the array.
    matrix_43T attp_transform(u16 id, int) const override
    {
        const uskeleton::skeleton_value& def = *model->skeleton;
        return id < def.bones.size() ? urender::to_43T(urender::inverse(urender::from_43T(def.bones[id].m2b)))
                                     : m43f_identity;
    }
};

class ragdoll_model final : public urender::model {
public:
    // The sphere reaches from y = -0.3 to y = 2.1 in the model's own space.
    ragdoll_model() { bounding_sphere = {{0, 0.9f, 0}, 1.2f}; }
    const str_shared& name() const override { return m_name; }
    uskeleton::skeleton* control() override { return &bones; }
    ragdoll_bones bones;

private:
    str_shared m_name{"ragdoll_body"};
};

// The packed ragdoll model, the world and one owner, for one benchmark.
struct ragdoll_world {
    // The process id in the folder name keeps two runs at the same time apart. The package has to
    // be written before the file system is pointed at the folder, and the world must exist before
    // anything is built in it.
    ragdoll_world() : folder("/tmp/vediroz_bench_shell_build_" + std::to_string(getpid()) + "/")
    {
        std::filesystem::create_directories(folder);
        vfx::package_writer writer(folder);
        const std::vector<vfx::content_file> files = {
            {std::string("content\\meshes\\") + vfx::demo_ragdoll_model + ".pbi33x",
             vfx::physics_model_file(vfx::demo_ragdoll_physics())}};
        (void)writer.write_base({{"content0", {}, files}});
        vfs::set_bundle_folder(folder.c_str());
        physics_world_create();
        physics_world_load_cur_scene();
        world = physics_world();
        owner = new uobject;
        owner->model = new ragdoll_model;
        // The owner stands 1 above the origin. The Bullet sides add the same 1 to each bone's y,
        // so the bodies line up.
        owner->xform.c = {0, 1, 0, 1};
        // This state lasts for the object's whole life, so each build runs under it; the
        // destructor sets the running state again.
        engine.set_state(cengine::state_loading);
    }
    // The world goes first, then the file registry, and last the folder the registry was reading
    // from. Passing an error code makes a failed removal set the code instead of throwing out of a
    // destructor.
    ~ragdoll_world()
    {
        engine.set_state(cengine::state_running);
        physics_world_cleanup(true);
        physics_world_destroy();
        vfs::registry_destroy();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // Finds the model by the name the constructor packed it under. The caller owns the shell and
    // must hand it to destroy while the world is alive.
    cphysics_shell* build()
    {
        shell_create_params params;
        params.owner = owner.get();
        params.physics_name = str_shared(vfx::demo_ragdoll_model);
        params.collision_group = 1;
        return cphysics_shell::create_mt_safe(params, nullptr, 0);
    }

    std::string folder;
    cnxph_world* world = nullptr;
    gtl::intrusive_ptr<uobject> owner;
};

// ---- building ----

double build_shells(ragdoll_world& w)
{
    nx_world_stepper stepper(*w.world->main_scene(), step_length, 1);
    const auto start = clock_type::now();
    for (int i = 0; i < builds; ++i) {
        // No DoNotOptimize on the pointer: the build's effects on the world
        // keep it, and GCC miscompiles that call's read-write form (with
        // libbenchmark 1.7) into handing destroy a stack address.
        cphysics_shell* shell = w.build();
        cphysics_shell::destroy(shell, 0);
        w.world->flush_queues();
        stepper.simulate(*w.world, step_length);
    }
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

// The world and the bone list are made once, before the clock starts. Creating, linking, removing
// and freeing the bodies is repeated in every pass and measured.
double build_bullet()
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld bullet(&dispatcher, &broadphase, &solver, &configuration);
    const std::vector<vfx::pm_bone> bones = vfx::demo_ragdoll_bones();
    const auto start = clock_type::now();
    for (int i = 0; i < builds; ++i) {
        // Joints refer to bodies and bodies to shapes, so the order of these three matters: they
        // are destroyed in reverse, users first. They are freed at the end of each pass, which
        // puts that cost inside the measured time.
        std::vector<std::unique_ptr<btCapsuleShapeX>> shapes;
        std::vector<std::unique_ptr<btRigidBody>> bodies;
        std::vector<std::unique_ptr<btGeneric6DofConstraint>> joints;
        for (const vfx::pm_bone& bone : bones) {
            // Every bone gets the same capsule along x: 0.2 between the cap centres plus 0.06 at
            // either end, 0.32 in all.
            shapes.push_back(std::make_unique<btCapsuleShapeX>(0.06f, 0.2f));
            btVector3 inertia;
            shapes.back()->calculateLocalInertia(2, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(2, nullptr, shapes.back().get(), inertia);
            info.m_startWorldTransform.setOrigin({bone.position.x, bone.position.y + 1, bone.position.z});
            bodies.push_back(std::make_unique<btRigidBody>(info));
            bullet.addRigidBody(bodies.back().get());
        }
        // Bone 0 is the root and has no joint, so the loop starts at 1 and 15 bones give 14
        // joints. All bodies exist by now, so a parent may stand anywhere in the list.
        for (u32 b = 1; b < bones.size(); ++b) {
            btTransform frame;
            frame.setIdentity();
            joints.push_back(std::make_unique<btGeneric6DofConstraint>(*bodies[bones[b].parent], *bodies[b], frame,
                                                                      frame, true));
            // The limits are in radians: each axis may turn about 14 degrees either way.
            joints.back()->setAngularLowerLimit({-0.25f, -0.25f, -0.25f});
            joints.back()->setAngularUpperLimit({0.25f, 0.25f, 0.25f});
            // The second argument turns off collision between the two bodies a joint links.
            bullet.addConstraint(joints.back().get(), true);
        }
        // Constraints leave before the bodies they refer to, and all of it leaves before the
        // vectors free it, because the world keeps plain pointers.
        for (auto& joint : joints)
            bullet.removeConstraint(joint.get());
        for (auto& body : bodies)
            bullet.removeRigidBody(body.get());
        bullet.stepSimulation(step_length, 1, step_length);
    }
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

void shell_build_vs_bullet(benchmark::State& state)
{
    ragdoll_world w;
    // What one build makes: 15 elements and 14 joints, else the model was
    // not found and the numbers mean nothing.
    cphysics_shell* sample = w.build();
    // A failed build shows as zero elements and joints in the results instead of a null access
    // here.
    state.counters["elements"] = sample ? double(sample->elements.size()) : 0;
    state.counters["joints"] = sample ? double(sample->joints.size()) : 0;
    cphysics_shell::destroy(sample, 0);
    w.world->flush_queues();
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        ours += build_shells(w);
        state.PauseTiming();
        theirs += build_bullet();
        state.ResumeTiming();
    }
    state.counters["vs_bullet"] = ours / theirs;
}

// ---- rays ----

struct hit_count {
    void add(uspatial::rq_result&) { ++hits; }
    u32 hits = 0;
};

double form_rays(icform& form)
{
    hit_count count;
    // The delegate holds the counter's address, so the counter has to outlive every query that
    // uses the receiver.
    const auto receiver = fastdelegate::MakeDelegate<&hit_count::add>(&count);
    uspatial::ray_defs ray;
    ray.dir = {1, 0, 0};
    ray.range = 10;
    const auto start = clock_type::now();
    for (int i = 0; i < rays; ++i) {
        // The height sweeps from 1.2 to 1.794 in 100 steps and then repeats: ray 50 runs at 1.5.
        // The 2,000 rays make the sweep 20 times, each crossing from x = -5 to x = 5.
        ray.origin = {-5, 1.2f + 0.6f * float(i % 100) / 100, 0.1f};
        form._ray_query(ray, receiver);
    }
    benchmark::DoNotOptimize(count.hits);
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

// Counts every capsule a ray crosses, not just the nearest. Bullet skips hits beyond the
// callback's closest fraction, and this one never lowers it, so a near hit does not hide the ones
// behind it.
struct bullet_hits final : public btCollisionWorld::RayResultCallback {
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool) override
    {
        ++hits;
        return result.m_hitFraction;
    }
    u32 hits = 0;
};

// Tests the same rays as the form side. The capsules are fixed objects that share one shape, and
// building and removing them stays outside the measured time.
double bullet_rays()
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld bullet(&dispatcher, &broadphase, &configuration);
    btCapsuleShapeX capsule(0.06f, 0.2f);
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    for (const vfx::pm_bone& bone : vfx::demo_ragdoll_bones()) {
        objects.push_back(std::make_unique<btCollisionObject>());
        objects.back()->setCollisionShape(&capsule);
        btTransform at;
        at.setIdentity();
        at.setOrigin({bone.position.x, bone.position.y + 1, bone.position.z});
        objects.back()->setWorldTransform(at);
        bullet.addCollisionObject(objects.back().get());
    }
    bullet.updateAabbs();
    bullet_hits hits;
    const auto start = clock_type::now();
    for (int i = 0; i < rays; ++i) {
        const btVector3 from{-5, 1.2f + 0.6f * float(i % 100) / 100, 0.1f};
        // A fraction of 1 stands for the far end of the ray, so hits along its whole length count.
        hits.m_closestHitFraction = 1;
        bullet.rayTest(from, from + btVector3(10, 0, 0), hits);
    }
    benchmark::DoNotOptimize(hits.hits);
    const double seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    // The objects are declared after the world and are freed before it, so they have to be taken
    // out here.
    for (auto& object : objects)
        bullet.removeCollisionObject(object.get());
    return seconds;
}

void form_rays_vs_bullet(benchmark::State& state)
{
    ragdoll_world w;
    // The form is made once, before the loop, so the times cover queries only.
    gtl::intrusive_ptr<icform> form = g_nx_cform_creator->create_skeleton_form(gtl::weak_ptr<uobject>(w.owner.get()));
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        ours += form_rays(*form);
        state.PauseTiming();
        theirs += bullet_rays();
        state.ResumeTiming();
    }
    state.counters["rays_vs_bullet"] = ours / theirs;
    // The form is destroyed and the queues flushed while the world is still up; the destructor of
    // w takes it down afterwards.
    form->destroy(false);
    w.world->flush_queues();
}

} // namespace

// With no fixed iteration count, the library may call the function several times with growing
// counts. Each call packs the model and builds its world again, then removes both.
BENCHMARK(shell_build_vs_bullet)->Unit(benchmark::kMillisecond);
BENCHMARK(form_rays_vs_bullet)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
