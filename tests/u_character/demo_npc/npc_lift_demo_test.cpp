// An NPC body in the real engine, on the running demo level "000": a
// base_npc of the test's own kind, with the demo ragdoll's skeleton and its
// skeleton form, stands on a lift (a kinematic box with a one-bone
// skeleton, known to the level's entities by its id) that rises and turns;
// the body rides it and is re-attached to it by the game's deferred
// callback, is saved, and a second body loaded from the save rides the
// same lift. Then that body dies: its ragdoll is built from the demo
// ragdoll's physics model and each element starts with the velocity its
// bone was sampled at while it rode. The lift moves by the frame, not by
// the clock, and every wait is on the state looked for.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "demo/demo_walk.h"
#include "objects/base/base_npc.h"
#include "objects/entities/entities_core.h"
#include "objects/motion/npc_physics.h"
#include "physics/forms/cform.h"
#include "physics/ragdoll_doubles.h"
#include "physics/shells/nx_element.h"
#include "physics/shells/physics_shell.h"
#include "physics/world/hit_info.h"
#include "physics/world/nx_world.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/packed_demo_content.h"
#include "u_character/mov_control_nx.h"

namespace {

class npc_demo : public support::demo_engine<&support::write_packed_demo_content> {};

// The NPC kind of the test: a human body.
// The test frames the rider by hand (its transform follows its body, as the
// NPC's own update would), so the scheduler keeps it out of its updates:
// a body's own update would run beside the test's on the task pool.
class rider final : public base_npc {
public:
    u32 physics_type() const override { return mov_control::type_human; }
    u32 update_type() const override { return 0; }
};

// A skeleton of one bone, "root": what a platform needs to carry a rider.
class root_skeleton final : public uskeleton::skeleton {
public:
    root_skeleton()
    {
        model = new uskeleton::model_value;
        model->skeleton = new uskeleton::skeleton_value;
        uskeleton::skeleton_value& def = *model->skeleton;
        uskeleton::bone_def root;
        root.name = str_shared("root");
        root.id = 0;
        EXPECT_TRUE(def.bones.push_back(root));
        EXPECT_TRUE(def.bone_index.push_back({root.name, u16(0 | uskeleton::nb_flag)}));
        def.root = 0;
    }
};

class lift_model final : public urender::model {
public:
    lift_model()
    {
        bounding_box = {{-2, 0, -2, 0}, {2, 0.3f, 2, 0}};
        bounding_sphere = {{0, 0.15f, 0}, 2.9f};
    }
    const str_shared& name() const override { return m_name; }
    uskeleton::skeleton* control() override { return &bones; }
    root_skeleton bones;

private:
    str_shared m_name{"demo_lift"};
};

// The lift: its box shell is its floor, 0.3 m thick, its top at the
// lift's height + 0.3.
class lift final : public uobject {
public:
    cphysics_shell* slow_physics_shell() const override { return shell; }
    cphysics_shell* shell = nullptr;
};

constexpr float lift_x = 12, lift_z = -14;
// A frame's rise and turn.
constexpr float rise_step = 0.01f, turn_step = 0.01f;
constexpr float frame_dt = 1.0f / 60;

// The demo walker's body, dying with its capsule's velocity and the fatal
// hit as they are.
npc_physics::static_params body_params()
{
    npc_physics::static_params params;
    static_cast<mov_control::static_params&>(params) = vfx::demo_walker_params();
    params.fatal_impulse_factor = 1;
    params.after_death_velocity_factor = 1;
    return params;
}

const npc_physics::static_params& shared_params()
{
    static const npc_physics::static_params params = body_params();
    return params;
}

// A living rider with its skeleton form and a human control, standing at
// (x, y, z); false when either is never built.
bool make_rider(gtl::intrusive_ptr<rider>& out, const _vec3<float>& at)
{
    out = new rider;
    out->health = 100;
    out->model = new physics_test::ragdoll_model(vfx::demo_ragdoll_model);
    out->xform.c = {at.x, at.y, at.z, 1};
    out->cform = g_nx_cform_creator->create_skeleton_form(gtl::weak_ptr<uobject>(out.get()));
    npc_physics& body = *out->physics_body();
    body.params = &shared_params();
    body.on_load_static_data();
    return out->cform != nullptr && body.controller() != nullptr;
}

void follow(rider& npc, const _vec3<float>& at)
{
    npc.xform.c = {at.x, at.y, at.z, 1};
}

// One frame: the lift rises and turns, the body moves with it (standing
// still on it), the rider's transform follows its body, as the NPC's own
// update would, and the body samples its bones.
// Holds the world's simulation lock for a scope: an assertion that returns
// early lets it go.
struct simulation_hold {
    explicit simulation_hold(cnxph_world& held) : world(held) { world.lock_simulation(); }
    ~simulation_hold() { world.unlock_simulation(); }
    simulation_hold(const simulation_hold&) = delete;
    simulation_hold& operator=(const simulation_hold&) = delete;
    cnxph_world& world;
};

void ride_frame(lift& platform, rider& npc)
{
    platform.xform.c.y += rise_step;
    const float angle = std::atan2(-platform.xform.i.z, platform.xform.i.x) + turn_step;
    const float c = std::cos(angle), s = std::sin(angle);
    platform.xform.i = {c, 0, -s, 0};
    platform.xform.k = {s, 0, c, 0};
    cnxph_world& world = *physics_world();
    world.lock_simulation();
    platform.shell->force_global_pose(platform.xform);
    world.unlock_simulation();
    npc_physics& body = *npc.physics_body();
    bool landed = false;
    float speed = 0;
    hit_info hit;
    follow(npc, body.move({0, 0, 0}, 0, frame_dt, false, landed, speed, hit));
    body.update_state(u32(frame_dt * 1000));
    support::frame();
}

float body_y(const npc_physics& body)
{
    return body.controller()->is_nx_character()->pos().y;
}

float distance_from_axis(const _vec3<float>& at)
{
    return std::hypot(at.x - lift_x, at.z - lift_z);
}

bool samples_full(const npc_physics& body, u32 count)
{
    if (body.samples().size() != count)
        return false;
    for (const npc_physics::bone_record& record : body.samples())
        if (record.count != 2)
            return false;
    return true;
}

TEST_F(npc_demo, an_npc_rides_a_rising_turning_lift_through_a_save_and_dies_into_a_moving_ragdoll)
{
    ASSERT_TRUE(support::start_demo_level(3)) << "the demo level did not start";
    cnxph_world& world = *physics_world();

    // The lift, known to the level by a free id.
    gtl::intrusive_ptr<lift> platform(new lift);
    platform->model = new lift_model;
    platform->xform.c = {lift_x, 0, lift_z, 1};
    {
        shell_create_params params;
        params.owner = platform.get();
        params.kinematic = 1;
        params.collision_group = 1;
        platform->shell = cphysics_shell::create_mt_safe(params, nullptr, 0);
    }
    ASSERT_NE(platform->shell, nullptr);
    u16 lift_id = 60000;
    while (lift_id > 50000 && !g_entities->e_register(uobject::object_ref(platform.get()), lift_id))
        --lift_id;
    ASSERT_GT(lift_id, 50000);

    // The first rider stands on the lift 1 m off its axis, once its form
    // has its bones (the ragdoll's model streams in first) and its control
    // is built.
    gtl::intrusive_ptr<rider> first;
    ASSERT_TRUE(make_rider(first, {lift_x + 1, 0.3f, lift_z}));
    npc_physics& riding = *first->physics_body();
    riding.controller()->setup();
    ASSERT_TRUE(support::frames_until(
        [&] { return riding.controller()->is_initialized() && first->cform->valid(); }, 20000))
        << "the rider's control or form was never built";
    ASSERT_EQ(first->cform->ii_count(), 15);
    const auto on_lift = [&] {
        bool landed = false;
        float speed = 0;
        hit_info hit;
        follow(*first, riding.move({0, 0, 0}, 0, frame_dt, false, landed, speed, hit));
        return riding.controller()->env() == mov_control::env_ground && std::fabs(first->xform.c.y - 0.3f) < 0.05f;
    };
    ASSERT_TRUE(support::frames_until(on_lift, 20000)) << "the rider never stood on the lift";

    // Riding: the game's deferred callback hangs the rider on the lift's
    // root bone; the body is carried up and around.
    riding.attach_to_platform(uobject::object_ref(platform.get()));
    ASSERT_EQ(riding.controller()->platform_ref().get(), platform.get());
    ASSERT_TRUE(support::frames_until([&] { return first->parent.get() == platform.get(); }, 20000))
        << "the re-attach never ran";
    // Hung on the root bone, the rider's transform is the bone's until its
    // update takes the body's position again; the body stays where it was.
    const float start_y = body_y(riding);
    for (int i = 0; i < 40; ++i)
        ride_frame(*platform, *first);
    EXPECT_NEAR(first->xform.c.y - start_y, 40 * rise_step, 1e-3f) << "carried up";
    EXPECT_NEAR(distance_from_axis({first->xform.c.x, 0, first->xform.c.z}), 1, 0.05f) << "turned with the lift";
    EXPECT_GT(std::fabs(first->xform.c.z - lift_z), 0.2f) << "carried around, off the x axis";

    // Saved riding; a second body loaded from the save rides the lift,
    // found by its id.
    gtl::intrusive_ptr<vfs::istorage> saved(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(saved, 0);
        riding.save_active(*out);
    }
    const _vec3<float> left_at = {first->xform.c.x, first->xform.c.y, first->xform.c.z};
    riding.detach_from_platform();
    EXPECT_EQ(first->parent.get(), nullptr);
    EXPECT_EQ(first->physics_shell, nullptr) << "a living body leaves its lift without a shell of its own";
    riding.destroy_mov_control();
    first->cform->destroy(false);
    first->cform.reset();

    gtl::intrusive_ptr<rider> second;
    ASSERT_TRUE(make_rider(second, left_at));
    npc_physics& loaded = *second->physics_body();
    {
        u_archive_ptr in = create_u_archive_stream(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(saved->begin(), s32(saved->size()))));
        loaded.load_active(*in, 1);
        EXPECT_FALSE(in->failed());
    }
    ASSERT_EQ(loaded.controller()->platform_ref().get(), platform.get()) << "riding the lift found by its id";
    loaded.controller()->setup();
    ASSERT_TRUE(support::frames_until([&] { return loaded.controller()->is_initialized() && second->cform->valid(); },
                                      20000));
    ASSERT_TRUE(support::frames_until([&] { return second->parent.get() == platform.get(); }, 20000))
        << "the loaded body was not re-attached";
    const float again_y = body_y(loaded);
    // Ride until every bone has two samples, 200 ms apart at least.
    int ridden = 0;
    const auto sampled = [&] {
        ride_frame(*platform, *second);
        ++ridden;
        return samples_full(loaded, 15) && ridden >= 20;
    };
    ASSERT_TRUE(support::frames_until(sampled, 20000)) << "the bones were never sampled twice";
    EXPECT_NEAR(second->xform.c.y - again_y, float(ridden) * rise_step, 1e-3f) << "and carried";

    // The death: off the lift, into the ragdoll of the demo model, each
    // element at its bone's sampled velocity; the lift rose under them all.
    ASSERT_EQ(second->physics_shell, nullptr) << "a living body has no shell";
    second->health = 0;
    hit_info fatal;
    fatal.flags = npc_physics::fatal_as_is;
    fatal.power = 0;
    // The last frame's simulation may still be running: the body dies and
    // its velocities are read with no step in between.
    {
        const simulation_hold still(world);
        loaded.die(fatal);
        EXPECT_EQ(loaded.controller()->platform_ref().get(), nullptr) << "a ragdoll rides nothing";
        EXPECT_EQ(second->parent.get(), nullptr);
        cphysics_shell* ragdoll = second->physics_shell;
        ASSERT_NE(ragdoll, nullptr);
        ASSERT_FALSE(ragdoll->read_flag(cphysics_base::phf_from_visual_model)) << "built from the ragdoll's model";
        ASSERT_EQ(ragdoll->elements.size(), 15u);
        EXPECT_FALSE(ragdoll->read_flag(cphysics_base::phf_kinematic));
        for (u32 slot = 0; slot < 15; ++slot) {
            const u16 bone = second->cform->ii2bone(u8(slot));
            _vec3<float> want;
            ASSERT_TRUE(npc_physics::sampled_velocity(loaded.samples()[slot], want)) << slot;
            EXPECT_GT(want.y, 0) << "bone " << bone << " rose with the lift";
            const auto element = std::find_if(ragdoll->elements.begin(), ragdoll->elements.end(),
                                              [bone](cnxph_element* each) { return each->root_bid() == bone; });
            ASSERT_NE(element, ragdoll->elements.end()) << bone;
            const px::rigid_dynamic* actor = (*element)->actor->is_rigid_dynamic();
            ASSERT_NE(actor, nullptr);
            const px::vec3 got = actor->linear_velocity();
            EXPECT_NEAR(got.x, want.x, 1e-3f) << "bone " << bone;
            EXPECT_NEAR(got.y, want.y, 1e-3f) << "bone " << bone;
            EXPECT_NEAR(got.z, want.z, 1e-3f) << "bone " << bone;
        }
    }

    // Its capsule leaves the world before the body goes: the simulation's
    // contacts would otherwise still reach the body being destroyed.
    loaded.destroy_mov_control();
    second->destroy_physics_shell();
    second->cform->destroy(false);
    second->cform.reset();
    cphysics_shell::destroy(platform->shell, 0);
    g_entities->e_unregister(uobject::object_ref(platform.get()), 1);
    support::frames(2);
    // The bodies go with the simulation held: its last step, which read
    // their contacts, is ordered before their destruction.
    const simulation_hold still(world);
    first.reset();
    second.reset();
}

} // namespace
