/*
 * Packs a handful of physics model files into a temporary content folder once per suite and gives
 * each test a new physics world with a floor, so that shells can be built from those models by
 * name. A test takes an owner from ragdoll(), whose model carries the physics name, and hands it
 * to build(), which copies that name into the creation parameters and leaves the new shell in the
 * owner. The folder and the saved bundle path are static and shared by the suite, while the world,
 * floor and owners belong to one test. Teardown depends on its order: shells first, then the
 * release queue and the floor, then the world.
 */
#pragma once
// A world with the demo ragdoll's physics model packed under the content
// folder, and owners whose model carries the ragdoll's skeleton: the
// fixture of the tests of shells built from a physics model.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/fs/package_registry.h"
#include "core/fs/vfs.h"
#include "formats/package_writer.h"
#include "physics/level_doubles.h"
#include "physics/ragdoll_doubles.h"
#include "physics/world/nx_world.h"
#include "physics/world_box.h"
#include "models/physics_model_writer.h"
#include "objects/base/uobject.h"
#include "support/temp_folder.h"
#include "uRender/backend/device/matrix4.h"
#include "vEdiroz/engine/cengine.h"

namespace physics_test {

inline std::string pbi_path(const std::string& name)
{
    return "content\\meshes\\" + name + ".pbi33x";
}

// Renames the actors of the first model only and leaves the rest of the demo model as it is, so a
// lookup by an actor's usual name finds nothing.
inline vfx::physics_model nameless_ragdoll()
{
    vfx::physics_model model = vfx::demo_ragdoll_physics();
    for (vfx::pm_actor& actor : model.models[0].actors)
        actor.name = "nobone_" + actor.name;
    return model;
}

// Answers its shell and counts the break sounds its shell asks for.
class ragdoll_owner final : public uobject {
public:
    // The shell pointer is plain and owns nothing: build() sets it and TearDown() destroys what it
    // points to.
    cphysics_shell* slow_physics_shell() const override { return shell; }
    void play_break_sound() override { ++break_sounds; }
    cphysics_shell* shell = nullptr;
    int break_sounds = 0;
};

class physics_models_fixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = new support::temp_folder;
        // Taken before the bundle folder is changed, as the end of the suite has to put the old
        // path back.
        s_saved_bundle = vfs::bundle_folder();
        vfx::package_writer writer(s_folder->path());
        const vfx::bytes ragdoll = vfx::physics_model_file(vfx::demo_ragdoll_physics());
        const std::vector<vfx::content_file> files = {
            {pbi_path(vfx::demo_ragdoll_model), ragdoll},
            {pbi_path("packed_ragdoll"), ragdoll, true},
            {pbi_path("nameless"), vfx::physics_model_file(nameless_ragdoll())},
            {pbi_path("breakable_ragdoll"), vfx::physics_model_file(vfx::demo_statue_physics())},
            {pbi_path("garbage"), vfx::bytes(40, 0xEE)},
        };
        ASSERT_TRUE(writer.write_base({{"content0", {}, files}})) << writer.error();
        vfs::set_bundle_folder(s_folder->path().c_str());
        // A registry made earlier would still describe the previous folder, so it must go once the
        // folder has changed.
        if (vfs::registry_exists())
            vfs::registry_destroy();
    }
    static void TearDownTestSuite()
    {
        // The registry goes before the folder whose packages it describes is deleted.
        vfs::registry_destroy();
        vfs::set_bundle_folder(s_saved_bundle.c_str());
        delete s_folder;
    }
    void SetUp() override
    {
        physics_world_create();
        world = physics_world();
        ASSERT_NE(world, nullptr);
        physics_world_load_cur_scene();
        // Half a metre of half height centred at -0.5 puts the floor's top at y 0.
        floor = physics_test::add_box(*world, NX_ACTOR_DESC::type_static, {0, -0.5f, 0}, {20, 0.5f, 20});
        m_saved_state = engine.state();
    }
    void TearDown() override
    {
        engine.set_state(m_saved_state);
        for (auto& owner : owners)
            cphysics_shell::destroy(owner->shell, 0);
        // Destroyed shells wait in the world's release queue, so it has to run while the world
        // still exists.
        world->flush_queues();
        world->actor_release(floor);
        physics_world_cleanup(true);
        physics_world_destroy();
        owners.clear();
    }

    // The reference stays good when later calls grow `owners`, because the vector holds pointers
    // and the owner itself does not move.
    ragdoll_owner& ragdoll(const char* physics_name, const _vec3<float>& at = {0, 0, 0})
    {
        gtl::intrusive_ptr<ragdoll_owner> owner(new ragdoll_owner);
        owner->model = new ragdoll_model(physics_name);
        owner->xform.c = {at.x, at.y, at.z, 1};
        owners.push_back(owner);
        return *owner;
    }
    // Needs an owner made by ragdoll(), since its model is cast without a check. An archive in
    // `saved` also switches loading on. The owner has room for one shell, so destroy that before
    // building another.
    cphysics_shell* build(ragdoll_owner& owner, int kinematic = 0, int own_group = 0,
                          int type = cphysics_shell::st_body, u_archive* saved = nullptr, u16 version = 30)
    {
        shell_create_params params;
        params.own_group = own_group;
        params.type = type;
        params.load_a = saved != nullptr;
        params.owner = &owner;
        params.physics_name = static_cast<ragdoll_model*>(owner.model.get())->bones.model->skeleton->physics_shell;
        params.kinematic = kinematic;
        params.collision_group = 1;
        owner.shell = cphysics_shell::create_mt_safe(params, saved, version);
        return owner.shell;
    }
    // TearDown() puts the engine's state back, so a test need not do so itself.
    void loading() { engine.set_state(cengine::state_loading); }

    static inline support::temp_folder* s_folder = nullptr;
    static inline std::string s_saved_bundle;
    cnxph_world* world = nullptr;
    px::rigid_actor* floor = nullptr;
    std::vector<gtl::intrusive_ptr<ragdoll_owner>> owners;

private:
    s32 m_saved_state = cengine::state_running;
};

} // namespace physics_test
