// Cloth shells in the real engine, on the running demo level: a soft
// entity's cloth shell, built from the demo's cloth model and soft-body
// model, hands its vertices at the entity's place to the model at the
// engine's frames; when the entity goes the shell moves into the cache,
// and a matching entity elsewhere takes it over with its vertices at the
// new place. (These processes have no OpenGL device: the soft model keeps
// the delivered copy, which is what it would upload.)

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/fs/vfs.h"
#include "objects/base/uobject.h"
#include "physics/cloth/cloth_shell.h"
#include "physics/cloth/isoft_entity.h"
#include "physics/demo/physics_demo.h"
#include "physics/world/nx_world.h"
#include "support/engine_frames.h"
#include "uRender/models/model_soft.h"
#include "vEdiroz/console/console.h"

namespace cloth_demo {

using vformat::v_soft_vertex;

class cloth_entity final : public uobject, public isoft_entity {
public:
    isoft_entity* dcast_isoft_entity() const override { return const_cast<cloth_entity*>(this); }
    cphysics_shell* slow_physics_shell() const override { return shell; }
    cphysics_shell* shell = nullptr;
};

// The demo's soft-body model, read from the packed content.
gtl::intrusive_ptr<urender::model> demo_cloth_model()
{
    const gtl::intrusive_ptr<vfs::ireader> file = vfs::ropen("content\\meshes\\demo\\cloth.model");
    urender::model_soft* made = urender::model_soft::mem_allocate(nullptr);
    if (!file || !made)
        return nullptr;
    gtl::intrusive_ptr<urender::model> held(made);
    urender::load_params params;
    params.name = str_shared("demo\\cloth");
    made->set_kind(urender::model_kind::soft_body);
    return made->load(params.name, file, params) ? held : nullptr;
}

gtl::intrusive_ptr<cloth_entity> entity_at(float x, float y, float z)
{
    gtl::intrusive_ptr<cloth_entity> entity(new cloth_entity);
    entity->model = demo_cloth_model();
    entity->xform.c = {x, y, z, 1};
    entity->soft_settings = 1 | 0x40000;  // collision group 1, gravity
    entity->soft_factors[0] = 0.5f;
    if (!entity->model)
        return entity;
    shell_create_params params;
    params.owner = entity.get();
    params.physics_name = entity->model->name();
    params.collision_group = 1;
    params.type = cphysics_shell::st_cloth;
    entity->shell = cphysics_shell::create_mt_safe(params, nullptr, 0);
    return entity;
}

// The vertices the entity's soft model holds, when it holds them all.
std::vector<v_soft_vertex> delivered(cloth_entity& entity, u32 count)
{
    std::vector<v_soft_vertex> out(count);
    urender::soft_data* soft = entity.model->s_control();
    if (!soft || soft->readback_vertices(out.data(), count) != count)
        out.clear();
    return out;
}

// Every delivered vertex is the cloth model's, moved to (x, y, z).
bool placed_at(const std::vector<v_soft_vertex>& vertices, const cloth_model& model, float x, float y, float z)
{
    if (vertices.size() != model.header.vertices.size())
        return false;
    for (u32 i = 0; i < vertices.size(); ++i) {
        const v_soft_vertex& source = model.header.vertices[i];
        if (std::fabs(vertices[i].x - (source.x + x)) > 1e-4f || std::fabs(vertices[i].y - (source.y + y)) > 1e-4f ||
            std::fabs(vertices[i].z - (source.z + z)) > 1e-4f)
            return false;
    }
    return true;
}

TEST_F(physics_demo, a_cloth_shell_feeds_its_entity_and_is_taken_over_by_a_matching_entity_elsewhere)
{
    ASSERT_TRUE(physics_test::run_demo_level());
    u32 indices = 0, vertices = 0;
    ASSERT_TRUE(physics_world()->cloth_params("demo\\cloth", indices, vertices));
    ASSERT_GT(vertices, 0u);
    EXPECT_EQ(indices % 3, 0u);

    gtl::intrusive_ptr<cloth_entity> first = entity_at(-15, 2, 10);
    ASSERT_TRUE(first->model) << "the demo's cloth model did not load";
    ASSERT_NE(first->shell, nullptr);
    cloth_shell* shell = first->shell->dcast_cloth_shell();
    ASSERT_NE(shell, nullptr);
    ASSERT_NE(shell->cloth(), nullptr);
    const cloth_model& sheet = *shell->cloth();
    ASSERT_TRUE(support::frames_until([&] { return !delivered(*first, vertices).empty(); }, 2000))
        << "the frame step never fed the soft model";
    EXPECT_TRUE(placed_at(delivered(*first, vertices), sheet, -15, 2, 10));

    // The entity goes: its shell moves into the cache at the next frame.
    cphysics_shell::destroy(first->shell, 1);
    first = nullptr;
    ASSERT_TRUE(support::frames_until([&] { return (shell->state() & cloth_shell::cs_cached) != 0; }, 2000));
    EXPECT_EQ(cloth_cache_count(), 1u);
    EXPECT_TRUE(shell->vertices().empty());

    // An entity of the same model and settings elsewhere takes it over.
    gtl::intrusive_ptr<cloth_entity> second = entity_at(20, 1, -5);
    EXPECT_EQ(second->shell, shell) << "the cached shell is reused";
    EXPECT_EQ(cloth_cache_count(), 0u);
    ASSERT_TRUE(support::frames_until([&] { return placed_at(delivered(*second, vertices), sheet, 20, 1, -5); },
                                      2000))
        << "the reused shell never fed the new entity at its place";
    cphysics_shell::destroy(second->shell, 0);

    console()->execute("disconnect");
    support::frames(3);
}

} // namespace cloth_demo
