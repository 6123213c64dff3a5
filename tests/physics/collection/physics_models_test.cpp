// Physics models: the registry (loading at once, streaming, missing and
// unreadable files, clearing), the collection's validation and material
// binding, joint limits and filter words, the sort and grouping by bone,
// and shells built from the demo ragdoll.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/fs/package_registry.h"
#include "core/fs/streaming.h"
#include "core/fs/vfs.h"
#include "formats/package_writer.h"
#include "physics/collection/nxu_binary_stream.h"
#include "physics/collection/nxu_collection.h"
#include "physics/collection/nxu_instantiator.h"
#include "physics/collection/ph_streams.h"
#include "physics/collection/physics_model_prep.h"
#include "physics/collection/physics_models.h"
#include "physics/forms/cform_nxskeleton.h"
#include "physics/forms/nx_raycast_shape.h"
#include "physics/level_doubles.h"
#include "physics/ragdoll_fixture.h"
#include "physics/shells/nx_element.h"
#include "physics/shells/nx_joint.h"
#include "physics/shells/nx_joint_limits.h"
#include "physics/shells/shell_math.h"
#include "physics/shells/shell_receivers.h"
#include "physics/world/nx_world.h"
#include "physics/world/ray_query.h"
#include "physics/world_box.h"
#include "models/physics_model_writer.h"
#include "objects/base/uobject.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"
#include "support/test_clock.h"
#include "uRender/backend/device/matrix4.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using namespace physics_test;

constexpr float model_pi = 3.1415927f;

// ---- validation ----

NxuD6JointDesc* d6_joint(px::d6_motion swing1, px::d6_motion swing2, px::d6_motion twist)
{
    // The cast holds only because kind 9 is the D6 description. The joint is handed out as a raw
    // pointer: the caller puts it into a model or frees it.
    auto* joint = static_cast<NxuD6JointDesc*>(new_joint(9));
    // In this description the angular axes come fourth to sixth, as swing1, swing2 and twist.
    joint->motion[3] = swing1;
    joint->motion[4] = swing2;
    joint->motion[5] = twist;
    joint->d6.linear_limit.value = 1;
    return joint;
}

// One row of the table: the limits put in, the limits wanted after the correction, and the log
// lines in the order they must appear. Rows are filled by position, so a field moved here has to
// be moved in each row too.
struct joint_case {
    const char* what;
    px::d6_motion swing1, swing2, twist;
    float swing1_limit, swing2_limit, twist_low, twist_high, stiffness, damping;
    float want_swing1, want_swing2, want_low, want_high, want_stiffness, want_damping;
    std::vector<std::string> lines;
};

// Gives one broken D6 joint at a time to validate_joints and compares both the corrected numbers
// and the log text, which must match to the letter.
TEST(collection_validation, joints_are_corrected_in_order_with_a_line_each)
{
    using m = px::d6_motion;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The largest finite float. A stiffness that is not a number ends up here, at the top of the
    // range, while a negative damping goes to 0.
    const float big = 3.4028235e38f;
    const std::string head = "!E1 Invalid joint! Model: [content\\meshes\\m.pbi33x], joint index [0], info: [";
    // A twist of -4 to 4 is drawn in to -pi to pi. With low 1 above high 0.5 the low end comes
    // down, so both are 0.5. A swing1 of 2 beside a free swing2 stops at pi/2, while beside a
    // limited swing2 a swing1 of 4 stops at pi. The last row's wild values of 9 and -9 stay, since
    // locked axes are not looked at.
    const joint_case cases[] = {
        {"twist beyond both ends", m::locked, m::locked, m::limited, 0, 0, -4, 4, 0, 0, 0, 0, -model_pi, model_pi, 0, 0,
         {head + "twistLimit must be more or eqv. to -PI]", head + "twistLimit must be less or eqv. to PI]"}},
        {"twist low above high", m::locked, m::locked, m::limited, 0, 0, 1, 0.5f, 0, 0, 0, 0, 0.5f, 0.5f, 0, 0,
         {head + "]"}},
        {"swing1 beyond pi/2 with swing2 free", m::limited, m::free, m::locked, 2, 0, 0, 0, 0, 0, 1.5707964f, 0, 0,
         0, 0, 0,
         {head + "If swing1Motion is locked and swing2Motion is not locked, swing1Limit must be less or eqv. to PI/2]"}},
        {"swing2 below 0 and beyond pi", m::limited, m::limited, m::locked, 4, -1, 0, 0, 0, 0, model_pi, 0, 0, 0, 0, 0,
         {head + "swing1Limit must be less or eqv. to PI]", head + "swing2Limit must be more or eqv. to 0.0]"}},
        {"stiffness not a number, damping negative", m::locked, m::locked, m::locked, 0, 0, 0, 0, nan, -2, 0, 0, 0,
         0, big, 0,
         {head + "valid range for d6 linear stiffness must be in 0..inf range!]",
          "E1 !Invalid joint! Model: [content\\meshes\\m.pbi33x], joint index [0], info: [valid range for d6 "
          "linear damping must be in 0..inf range!]"}},
        {"limits of locked axes stay", m::locked, m::locked, m::locked, 9, -9, -9, 9, 0, 0, 9, -9, -9, 9, 0, 0, {}},
    };
    for (const joint_case& c : cases) {
        NxuPhysicsCollection collection;
        // Neither the model nor its joint is deleted by the test; both are left to the collection
        // that holds them.
        auto* model = new NxuPhysicsModel;
        ASSERT_TRUE(collection.models.push_back(model));
        NxuD6JointDesc* joint = d6_joint(c.swing1, c.swing2, c.twist);
        ASSERT_TRUE(model->joints.push_back(joint));
        joint->d6.swing1_limit.value = c.swing1_limit;
        joint->d6.swing2_limit.value = c.swing2_limit;
        joint->d6.twist_low.value = c.twist_low;
        joint->d6.twist_high.value = c.twist_high;
        joint->d6.linear_limit.spring = c.stiffness;
        joint->d6.linear_limit.damping = c.damping;
        // The capture starts after the set-up, so it holds the lines of the validation alone.
        support::log_capture log;
        validate_joints(collection, "content\\meshes\\m.pbi33x");
        // The whole list is compared, so an extra line or two lines in the wrong order fail as
        // much as a missing one.
        EXPECT_EQ(log.lines(), c.lines) << c.what;
        EXPECT_FLOAT_EQ(joint->d6.swing1_limit.value, c.want_swing1) << c.what;
        EXPECT_FLOAT_EQ(joint->d6.swing2_limit.value, c.want_swing2) << c.what;
        EXPECT_FLOAT_EQ(joint->d6.twist_low.value, c.want_low) << c.what;
        EXPECT_FLOAT_EQ(joint->d6.twist_high.value, c.want_high) << c.what;
        EXPECT_FLOAT_EQ(joint->d6.linear_limit.spring, c.want_stiffness) << c.what;
        EXPECT_FLOAT_EQ(joint->d6.linear_limit.damping, c.want_damping) << c.what;
        EXPECT_FLOAT_EQ(joint->swing_limit[0], c.want_swing1) << "the description follows";
    }
}

TEST(collection_validation, other_joint_kinds_are_left_alone)
{
    NxuPhysicsCollection collection;
    auto* model = new NxuPhysicsModel;
    ASSERT_TRUE(collection.models.push_back(model));
    // Kind 3 is not a D6 joint, so it has no D6 limits to look at; the kind must be checked before
    // the cast.
    ASSERT_TRUE(model->joints.push_back(new_joint(3)));
    support::log_capture log;
    validate_joints(collection, "x");
    EXPECT_TRUE(log.lines().empty());
}

TEST(collection_validation, materials_are_corrected_with_two_lines_each)
{
    NxuPhysicsCollection collection;
    auto* model = new NxuPhysicsModel;
    ASSERT_TRUE(collection.models.push_back(model));
    // Each row is dynamic friction, static friction, restitution. The first two rows have one
    // fault each and the third has two.
    const float values[][3] = {{0.5f, 0.5f, 1.5f}, {0.5f, 0.5f, -0.5f}, {-1, -1, 0.2f}};
    for (const auto& v : values) {
        auto* material = new NxuMaterialDesc;
        material->desc.dynamic_friction = v[0];
        material->desc.static_friction = v[1];
        material->desc.restitution = v[2];
        ASSERT_TRUE(model->materials.push_back(material));
    }
    support::log_capture log;
    validate_materials(collection, "n");
    const std::string first = "![PhysX]  Detected invalid material creation params! Physic model: [n]";
    // Each fault writes the line naming the model and then its own line, so four faults give eight
    // lines, with dynamic friction before static friction.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               first, "![PhysX]  Material index [0]. Info: [restitution must be in range 0..1!]",
                               first, "![PhysX]  Material index [1]. Info: [restitution must be in range 0..1!]",
                               first, "![PhysX]  Material index [2]. Info: [dynamicFriction must be more or eqv. to zero!]",
                               first, "![PhysX]  Material index [2]. Info: [staticFriction must be more or eqv. to zero!]"}));
    // Values go to the nearer end of the range: 1.5 to 1, -0.5 to 0, and both frictions of -1 to
    // 0.
    EXPECT_EQ(model->materials[0]->desc.restitution, 1.0f);
    EXPECT_EQ(model->materials[1]->desc.restitution, 0.0f);
    EXPECT_EQ(model->materials[2]->desc.dynamic_friction, 0.0f);
    EXPECT_EQ(model->materials[2]->desc.static_friction, 0.0f);
}

// ---- limits and filter words ----

nxu_soft_limit soft_limit_of(float value)
{
    nxu_soft_limit limit;
    limit.value = value;
    return limit;
}

TEST(joint_limits, swing_angles_are_halved_and_kept_in_range)
{
    // The collection gives the full swing, the cone wants half of it: 1.0 becomes 0.5 and 0.5
    // becomes 0.25.
    const nx_limit_cone cone = setup_joint_swing(soft_limit_of(1.0f), soft_limit_of(0.5f));
    EXPECT_FLOAT_EQ(cone.y_angle, 0.5f);
    EXPECT_FLOAT_EQ(cone.z_angle, 0.25f);
    EXPECT_FLOAT_EQ(cone.contact_distance, 0.1f);
    EXPECT_FLOAT_EQ(cone.bounce_threshold, 0.5f);
    // 0 is raised to a tiny positive angle. 7 halves to 3.5, which is beyond pi, and is cut to a
    // value just under it.
    const nx_limit_cone edges = setup_joint_swing(soft_limit_of(0), soft_limit_of(7));
    EXPECT_FLOAT_EQ(edges.y_angle, 1e-7f);
    EXPECT_FLOAT_EQ(edges.z_angle, 3.1415827f);
    // EXPECT_FLOAT_EQ allows a few units in the last place, which near zero is next to nothing:
    // 0.49 of the raised angle 1e-7 would fail. The distance therefore does not come from the
    // raised angle.
    EXPECT_FLOAT_EQ(edges.contact_distance, 0.0f);
}

TEST(joint_limits, a_twist_pair_never_closes)
{
    // The upper end, 0.2, lies below the lower, 0.3. The lower one is kept and the upper set 1e-7
    // above it, so the range is never empty.
    const nx_limit_pair pair = construct_twist_limit(soft_limit_of(0.3f), soft_limit_of(0.2f), nx_derived_contact);
    EXPECT_FLOAT_EQ(pair.lower, 0.3f);
    EXPECT_FLOAT_EQ(pair.upper, 0.3f + 1e-7f);
    EXPECT_NEAR(pair.contact_distance, 0.49f * (pair.upper - pair.lower), 1e-9f);
    // A contact distance passed in is used as it is. The derived one below would be 0.49 of the
    // extent 2, that is 0.98, and is capped at 0.1.
    EXPECT_FLOAT_EQ(construct_twist_limit(soft_limit_of(-1), soft_limit_of(1), 0.02f).contact_distance, 0.02f);
    EXPECT_FLOAT_EQ(construct_twist_limit(soft_limit_of(-1), soft_limit_of(1), nx_derived_contact).contact_distance, 0.1f);
}

// ---- sort ----

TEST(shell_receivers, actors_sort_by_bone)
{
    // The sizes cover nothing at all, a single actor, and 40 actors over 23 bone numbers, where
    // some bones must repeat.
    for (u32 count : {0u, 1u, 2u, 5u, 12u, 40u}) {
        std::vector<empty_notify::received_actor> actors(count);
        for (u32 i = 0; i < count; ++i)
            actors[i].bone = u16((i * 7919u) % 23u);
        sort_actors_by_bone(actors.data(), count);
        // Checks the order by bone only; actors of the same bone may come in either order.
        EXPECT_TRUE(std::is_sorted(actors.begin(), actors.end(),
                                   [](const auto& a, const auto& b) { return a.bone < b.bone; }))
            << count;
    }
}

// ---- grouping ----

// A chain root - spine - head, bones one metre apart, with actors on the
// root and the head.
struct chain_fixture {
    chain_fixture()
    {
        const char* names[3] = {"root", "spine", "head"};
        EXPECT_TRUE(skeleton.bones.resize(3));
        for (u16 i = 0; i < 3; ++i) {
            skeleton.bones[i].name = str_shared(names[i]);
            skeleton.bones[i].id = i;
            // The translation is relative to the parent, so spine and head lie 1 and 2 metres
            // above the root.
            skeleton.bones[i].t = {0, i ? 1.0f : 0.0f, 0, 0};
            if (i) {
                EXPECT_TRUE(skeleton.bones[i - 1].children.push_back(u8(i)));
            }
        }
        // Walks down from the root through the children set above, so it has to come after the
        // loop.
        skeleton.bones[0].calculate_m2b(skeleton.bones.data(), 3, m4f_identity);
        // The shape sits 0.1 above its actor, and the actor at the head's bind height of 2, so the
        // shape is 2.1 above the root actor.
        head_shape.local_pose.p = {0, 0.1f, 0};
        EXPECT_TRUE(root_actor.shapes.push_back(&root_shape));
        EXPECT_TRUE(head_actor.shapes.push_back(&head_shape));
        head_actor.pose.c = {0, 2, 0, 1};
        // The grouping expects its actors in bone order. Nothing sorts them here, so bone 0 is
        // pushed before bone 2.
        EXPECT_TRUE(sorted.push_back({&root_actor, {}, 0}));
        EXPECT_TRUE(sorted.push_back({&head_actor, {{}, {0, 2, 0}}, 2}));
    }
    ~chain_fixture()
    {
        // The shapes are members of the fixture, not heap objects, so the actors' lists are
        // emptied before the actors are destroyed.
        root_actor.shapes.clear(true);
        head_actor.shapes.clear(true);
        for (elem_desc* group : groups)
            delete group;
    }

    uskeleton::skeleton_value skeleton;
    NxuSphereShapeDesc root_shape, head_shape;
    NxuActorDesc root_actor, head_actor;
    u_vector16<empty_notify::received_actor> sorted;
    // Raw pointers filled in by collect_elems; whoever holds the list deletes the elements, which
    // the destructor does.
    u_vector16<elem_desc*> groups;
};

TEST(shell_receivers, actors_without_a_joint_between_them_share_the_ancestors_element)
{
    chain_fixture chain;
    u_vector16<const NxuD6JointDesc*> none;
    // The head has no element of its own here: no joint separates it, so the walk gives its shape
    // to the nearest actor above it, past the spine, which has none.
    collect_elems(chain.skeleton, 0, chain.sorted, none, nullptr, chain.groups);
    ASSERT_EQ(chain.groups.size(), 1u);
    EXPECT_EQ(chain.groups[0]->actors.size(), 2u);
    ASSERT_EQ(chain.groups[0]->shape_poses.size(), 2u);
    EXPECT_NEAR(chain.groups[0]->shape_poses[1].p.y, 2.1f, 1e-6f) << "the head's shape relative to the root actor";
}

TEST(shell_receivers, a_joint_between_two_actors_splits_them_and_a_one_sided_one_does_not)
{
    chain_fixture chain;
    // This joint goes into no model that would free it, so the test owns it.
    std::unique_ptr<NxuD6JointDesc> joint(static_cast<NxuD6JointDesc*>(new_joint(9)));
    // With only one end set the joint connects nothing, and both actors must still share an
    // element.
    joint->actor[0] = &chain.head_actor;
    u_vector16<const NxuD6JointDesc*> joints;
    ASSERT_TRUE(joints.push_back(joint.get()));
    collect_elems(chain.skeleton, 0, chain.sorted, joints, nullptr, chain.groups);
    EXPECT_EQ(chain.groups.size(), 1u) << "one end set";
    // The first run's element is deleted and the list emptied before the second run; left in, it
    // would be counted with the new ones.
    for (elem_desc* group : chain.groups)
        delete group;
    chain.groups.clear();
    joint->actor[1] = &chain.root_actor;
    collect_elems(chain.skeleton, 0, chain.sorted, joints, nullptr, chain.groups);
    ASSERT_EQ(chain.groups.size(), 2u);
    // The second element is placed by the head's own bind matrix: 1 metre for the spine and 1 for
    // the head.
    EXPECT_NEAR(chain.groups[1]->bone_xform.c.y, 2.0f, 1e-6f) << "the head's bind matrix";
}

// ---- the registry and shells, over packages ----

TEST_F(physics_models_fixture, a_map_load_reads_the_model_at_once_and_builds_an_element_per_bone_group)
{
    // Puts the engine into its map load, in which a model is read during the request. In the
    // running state the request would stream and the shell would start as a box.
    loading();
    cphysics_shell* shell = build(ragdoll(vfx::demo_ragdoll_model, {0, 1, 0}));
    ASSERT_NE(shell, nullptr);
    // This flag marks a shell made from its visual model's box, so its absence shows that the
    // physics model was really used.
    EXPECT_FALSE(shell->read_flag(cphysics_base::phf_from_visual_model));
    EXPECT_TRUE(shell->read_flag(cphysics_base::phf_first_physics_name));
    ASSERT_EQ(shell->elements.size(), 15u) << "every actor ends a joint: one element each";
    // Fifteen bodies joined as a tree have fourteen joints.
    EXPECT_EQ(shell->joints.size(), 14u);
    EXPECT_EQ(world->ph_models().model_count(), 1u);
    for (u32 i = 0; i < shell->elements.size(); ++i) {
        EXPECT_EQ(shell->elements[i]->root_bid(), i) << "depth-first from the pelvis follows the bone ids here";
        const px::rigid_dynamic* body = shell->elements[i]->actor->is_rigid_dynamic();
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->position_iterations(), 4u);
        EXPECT_EQ(body->velocity_iterations(), 1u);
    }
    for (cphysics_joint* joint : shell->joints) {
        cnxph_joint* nx = joint->is_cnx_joint();
        ASSERT_NE(nx, nullptr);
        ASSERT_NE(nx->px_joint(), nullptr);
        EXPECT_EQ(nx->px_joint()->type(), px::joint_type::d6);
        EXPECT_EQ(nx->px_joint()->motion(px::d6_axis::twist), px::d6_motion::limited);
        EXPECT_EQ(nx->px_joint()->motion(px::d6_axis::x), px::d6_motion::locked);
        EXPECT_NE(nx->first(), nullptr);
        EXPECT_NE(nx->second(), nullptr);
    }
    // The head's element stands where its actor stands, raised with its
    // owner.
    _vec3<float> head;
    // Element 4 is the head. The owner stands at height 1 and the head 0.8 above it, so its
    // position must be in the world and not relative to the owner.
    ASSERT_TRUE(shell->element_get_nx_pos(4, head));
    EXPECT_NEAR(head.y, 1 + 0.8f, 1e-4f);
    EXPECT_NEAR(head.z, 0.08f, 1e-4f);
    const physics_model* model = world->ph_models().last();
    ASSERT_NE(model, nullptr);
    EXPECT_NE(model->collection()->convex_meshes[0]->mesh, nullptr) << "the pelvis's hull is made at load";
}

// The third physics model of the skeleton's model comes with a shell of
// its own inclusion group only.
TEST_F(physics_models_fixture, a_shell_of_its_own_group_also_loads_the_third_physics_model)
{
    loading();
    // The order of the rounds matters. The registry keeps its models from one round to the next,
    // so the count goes from 1 to 2; the other way round it would be 2 both times.
    for (const int own_group : {0, 1}) {
        ragdoll_owner& owner = ragdoll(vfx::demo_ragdoll_model);
        static_cast<ragdoll_model*>(owner.model.get())->bones.model->physics_models[2] = str_shared("packed_ragdoll");
        cphysics_shell* shell = build(owner, 0, own_group);
        ASSERT_NE(shell, nullptr);
        EXPECT_EQ(shell->elements.size(), 15u) << "the main model alone is built";
        EXPECT_EQ(shell->joints.size(), 14u);
        EXPECT_EQ(world->ph_models().model_count(), own_group ? 2u : 1u) << own_group;
    }
}

// Shells' creation policy: the actors are made in the world's scene and
// handed to the notification receiver; joints are not made.
TEST_F(physics_models_fixture, user_create_makes_the_actors_in_the_worlds_scene_and_no_joints)
{
    loading();
    physics_model_helper helper(str_shared(vfx::demo_ragdoll_model), {});
    ASSERT_NE(helper.model, nullptr);
    // Records what the instantiator reports, so that described joints can be told from joints
    // really made.
    struct made_list final : NxuUserNotify {
        void NotifyActor(px::rigid_actor* actor) override { actors.push_back(actor); }
        void NotifyJoint(px::joint*) override { ++joints; }
        void NotifyJointDesc(const NxuJointDesc*) override { ++joint_records; }
        std::vector<px::rigid_actor*> actors;
        int joints = 0, joint_records = 0;
    } made;
    user_create create;
    // The creator goes in last. With it the fourteen joints are only described to the receiver,
    // and no joint is created.
    instantiate_ph_model(*helper.model, &made, &create);
    EXPECT_EQ(made.actors.size(), 15u);
    EXPECT_EQ(made.joints, 0);
    EXPECT_EQ(made.joint_records, 14);
    // Taken by reference, since actor_release is given the pointer itself. The actors were handed
    // to this receiver and no shell holds them, so the test releases them.
    for (px::rigid_actor*& actor : made.actors) {
        EXPECT_EQ(actor->get_scene(), world->main_scene());
        EXPECT_STREQ(actor->name(), "user_create::CreateActor");
        world->actor_release(actor);
    }
}

// Two scenes whose contents instance a model of one box actor and a joint
// of no actor, and a template box actor.
vfx::physics_model two_scene_model()
{
    vfx::physics_model m;
    vfx::pm_actor box;
    box.name = "box_of_the_model";
    box.position = {1, 0, 0};
    box.shapes.push_back({});
    vfx::pm_model model;
    model.actors.push_back(box);
    vfx::pm_joint loose;
    // The index for no actor, on both ends; the instantiator must skip such a joint without even
    // describing it.
    loose.actor0 = loose.actor1 = 0xFFFFFFFF;
    model.joints.push_back(loose);
    m.models.push_back(model);
    for (const char* name : {"Scene_0", "Scene_1"}) {
        vfx::pm_scene scene;
        scene.name = name;
        // Both scenes name model 0, so its box must be made twice, once in each.
        scene.instances = {0};
        m.scenes.push_back(scene);
    }
    // The box already put into the model is not touched by these changes, so one variable serves
    // for both records.
    box.name = "box_of_the_template";
    box.position = {0, 0, 5};
    // Put on the collection itself, not in a model: this is the template, made only when the
    // caller passes a scene.
    m.actors.push_back(box);
    return m;
}

TEST_F(physics_models_fixture, without_a_creation_receiver_each_scene_record_gets_a_scene_and_the_template_the_scene_passed)
{
    // The file is built in memory and goes through the real reader, so the test covers the path
    // from bytes to scenes.
    const vfx::bytes file = vfx::physics_model_file(two_scene_model());
    const ph_file_data block{file.data(), u32(file.size())};
    NxuInputStream* stream = NxuStreamFactory::getInputStream(nxu_binary, nullptr, 0, &block);
    ASSERT_NE(stream, nullptr);
    NxuPhysicsCollection collection;
    ASSERT_EQ(collection.read(*stream, nullptr), nxu_kind::collection);
    // The stream can go as soon as the collection is read; the instantiation below works from the
    // collection alone.
    NxuStreamFactory::releaseStream(stream);
    ASSERT_EQ(collection.scenes.size(), 2u);

    struct made_list final : NxuUserNotify {
        void NotifyScene(px::scene* scene) override { scenes.push_back(scene); }
        void NotifyActor(px::rigid_actor* actor) override { actors.push_back(actor); }
        void NotifyJointDesc(const NxuJointDesc*) override { ++joint_records; }
        void NotifyActorDesc(const NxuActorDesc*, const _matrix& pose, const str_shared&) override
        {
            // Keeps the position part of the pose reported, which tells where the record was
            // placed.
            positions.push_back(pose.c);
        }
        std::vector<px::scene*> scenes;
        std::vector<px::rigid_actor*> actors;
        std::vector<_vector> positions;
        int joint_records = 0;
    } made;
    // PhysX's first scene gets the larger room for contact data.
    {
        // A physics object of its own, so that the first scene made below really is its first and
        // the larger room can be seen.
        px::physics fresh;
        NxuPhysicsInstantiator instantiator(&collection);
        instantiator.instantiate(&fresh, &made, nullptr);
        ASSERT_EQ(made.scenes.size(), 2u);
        // Per scene: contact blocks, the most contact blocks, and bytes for contact reports.
        const u32 rooms[2][3] = {{256, 1024, 8192}, {0, 2, 2}};
        for (u32 i = 0; i < 2; ++i) {
            ASSERT_NE(made.scenes[i], nullptr);
            // The collection's record also remembers the scene made from it.
            EXPECT_EQ(collection.scenes[i]->scene, made.scenes[i]);
            const px::scene_desc& desc = made.scenes[i]->desc();
            EXPECT_EQ(desc.contact_blocks, rooms[i][0]) << i;
            EXPECT_EQ(desc.max_contact_blocks, rooms[i][1]) << i;
            EXPECT_EQ(desc.contact_report_bytes, rooms[i][2]) << i;
        }
        ASSERT_EQ(made.actors.size(), 2u) << "the model's box in each scene, no template without a scene passed";
        EXPECT_EQ(made.actors[0]->get_scene(), made.scenes[0]);
        EXPECT_EQ(made.actors[1]->get_scene(), made.scenes[1]);
        ASSERT_EQ(made.positions.size(), 2u);
        EXPECT_FLOAT_EQ(made.positions[0].x, 1);
        EXPECT_EQ(made.joint_records, 0) << "a joint of no actor is skipped";
        // The receiver holds the only account of what was made, so it is released by hand, actors
        // before their scenes and all of it before the physics object goes.
        for (px::rigid_actor* actor : made.actors)
            actor->release();
        for (px::scene* scene : made.scenes)
            scene->release();
    }

    // The scene passed takes the template at the pose passed.
    made = {};
    const _matrix up{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 3, 0, 1}};
    // The same collection is instantiated a second time, so an instantiation must not use it up.
    NxuPhysicsInstantiator instantiator(&collection);
    instantiator.instantiate(world->sdk(), &made, nullptr, world->main_scene(), &up);
    // Two model boxes in the two new scenes, then the template in the scene passed. It comes last,
    // hence index 2.
    ASSERT_EQ(made.actors.size(), 3u);
    EXPECT_EQ(made.actors[2]->get_scene(), world->main_scene());
    ASSERT_EQ(made.positions.size(), 3u);
    // The template's own 5 along z is joined with the 3 along y of the pose passed, so neither
    // replaces the other.
    EXPECT_FLOAT_EQ(made.positions[2].z, 5);
    EXPECT_FLOAT_EQ(made.positions[2].y, 3);
    for (px::rigid_actor*& actor : made.actors)
        world->actor_release(actor);
    for (u32 i = 0; i < 2; ++i)
        made.scenes[i]->release();
}

TEST_F(physics_models_fixture, a_kinematic_ragdoll_let_go_falls_limp_under_its_joints)
{
    loading();
    // Built kinematic, so that the bodies stay in their pose until they are let go below.
    cphysics_shell* shell = build(ragdoll(vfx::demo_ragdoll_model, {0, 1, 0}), 1);
    ASSERT_NE(shell, nullptr);
    ASSERT_EQ(shell->elements.size(), 15u);
    // Only after the build: in the running state the model would have been streamed.
    engine.set_state(cengine::state_running);
    shell->kinematic(false);
    // Sixty steps of a sixtieth make one second of falling.
    for (int i = 0; i < 60; ++i)
        world->frame_step(1.0f / 60);
    _vec3<float> pelvis, spine;
    ASSERT_TRUE(shell->element_get_nx_pos(0, pelvis));
    ASSERT_TRUE(shell->element_get_nx_pos(1, spine));
    EXPECT_LT(pelvis.y, 0.9f) << "fallen";
    // The fall alone would also pass with loose bodies, so the distance from pelvis to spine shows
    // whether the joint still holds them.
    const float gap = std::sqrt((spine.x - pelvis.x) * (spine.x - pelvis.x) + (spine.y - pelvis.y) * (spine.y - pelvis.y) +
                                (spine.z - pelvis.z) * (spine.z - pelvis.z));
    EXPECT_LT(gap, 0.3f) << "held together by the joint";
}

TEST_F(physics_models_fixture, filter_words_take_the_mask_index_and_the_inclusion_group)
{
    px::rigid_actor* actor = physics_test::add_box(*world, NX_ACTOR_DESC::type_dynamic, {0, 5, 0}, {1, 1, 1});
    ASSERT_NE(actor, nullptr);
    px::shape* shape = nullptr;
    ASSERT_EQ(actor->shapes(&shape, 1), 1u);
    // Different numbers in the words show which ones the two calls change and which they must
    // leave.
    shape->set_simulation_filter_data({0xFFFFFFFF, 3, 4, 5});
    {
        // The filter words of an actor in a scene are changed under the scene's write lock, which
        // is let go at the end of this block, before the reads.
        px::scene_write_lock hold(world->main_scene());
        nx_mask(1, *actor);
        nx_inclg_group(7, *actor);
    }
    // The mask call clears bits 6 to 9 of the first word, the group call replaces the 3 in the
    // second by 7, and 4 and 5 stay. Queries see the same words as the simulation.
    EXPECT_EQ(shape->simulation_filter_data(), (px::filter_data{0xFFFFFFFF & ~0x3C0u, 7, 4, 5}));
    EXPECT_EQ(shape->query_filter_data(), shape->simulation_filter_data());
    world->actor_release(actor);
}

TEST_F(physics_models_fixture, joint_limits_follow_the_collection)
{
    loading();
    cphysics_shell* shell = build(ragdoll(vfx::demo_ragdoll_model));
    ASSERT_NE(shell, nullptr);
    ASSERT_FALSE(shell->joints.empty());
    // Read back from the joint itself, so the test covers the whole way from the file through the
    // limits to PhysX.
    const px::joint& joint = *shell->joints[0]->is_cnx_joint()->px_joint();
    float swing[2], twist[2];
    joint.swing_range(swing);
    joint.twist_range(twist);
    EXPECT_FLOAT_EQ(swing[0], 0.25f) << "the writer's swing limit 0.5, halved";
    EXPECT_FLOAT_EQ(twist[0], -0.25f);
    EXPECT_FLOAT_EQ(twist[1], 0.25f);
    // The limits' other values reach the joint: the bounce threshold every
    // limit gets, the contact distances derived from the extents (0.49 of
    // 0.5 and of 0.5, at most 0.1).
    const px::d6_limits& limits = joint.d6();
    EXPECT_FLOAT_EQ(limits.twist_softness.bounce_threshold, 0.5f);
    EXPECT_FLOAT_EQ(limits.twist_softness.contact_distance, 0.1f);
    EXPECT_FLOAT_EQ(limits.swing_softness.bounce_threshold, 0.5f);
    EXPECT_FLOAT_EQ(limits.swing_softness.contact_distance, 0.1f);
}

// Window 1000 to 2000 ms: the angles move over the first half, the
// flagged axes lock after the end.
TEST_F(physics_models_fixture, interpolating_joints_ease_their_limits_in_over_the_window)
{
    // The test moves time itself, so the angles at a given moment can be computed exactly.
    level_test::manual_clock clock;
    loading();
    cphysics_shell* shell = build(ragdoll(vfx::demo_ragdoll_model));
    ASSERT_NE(shell, nullptr);
    ASSERT_GE(shell->elements.size(), 2u);
    px::joint* nx = nullptr;
    {
        px::scene_write_lock hold(world->main_scene());
        // The joint is made between two bodies already in the scene, so the scene is locked for
        // writing.
        nx = world->sdk()->create_d6_joint(shell->elements[0]->actor, {}, shell->elements[1]->actor, {});
    }
    ASSERT_NE(nx, nullptr);
    // Made with new and then given to the shell by add_joint; the test does not delete it.
    auto* joint = new cnx_6dof_joint_interp;
    joint->shell(shell);
    joint->create(nx, nullptr, nullptr);
    // The order is twist low, twist high, swing1, swing2, in the start and the final limits alike.
    joint->start_limits = {-0.1f, 0.1f, 0.2f, 0.2f};
    joint->final_limits = {-0.5f, 0.5f, 0.6f, 1.0f};
    joint->lock_twist = true;
    shell->add_joint(joint);
    // Times from now on: the engine clock does not start at 0.
    const u32 base = engine.timing().engine_time();
    const auto advance_to = [&clock, base](u32 ms) {
        // Moves in steps of at most 200 ms and asks the engine clock again after each, so it stops
        // at the time the engine has really reached. The condition keeps the subtraction below
        // from going under zero.
        while (engine.timing().engine_time() < base + ms)
            clock.advance(std::min<u32>(200, base + ms - engine.timing().engine_time()));
    };
    float swing[2], twist[2];
    // 250 ms into a first half of 500 ms is halfway: twist low goes from -0.1 towards -0.5 and
    // stands at -0.3, swing2 from 0.2 towards 1.0 and stands at 0.6.
    advance_to(1250);
    EXPECT_TRUE(shell->_interpolate_joints(base + 1000, base + 2000));
    nx->swing_range(swing);
    nx->twist_range(twist);
    EXPECT_FLOAT_EQ(twist[0], -0.3f);
    EXPECT_FLOAT_EQ(swing[1], 0.6f);
    EXPECT_EQ(nx->motion(px::d6_axis::swing1), px::d6_motion::limited);
    // Past the middle at 1500 the limits are at their final values and hold there, while the call
    // goes on returning true until the window ends.
    advance_to(1750);
    EXPECT_TRUE(shell->_interpolate_joints(base + 1000, base + 2000));
    nx->swing_range(swing);
    EXPECT_FLOAT_EQ(swing[1], 1.0f) << "final at the middle";
    EXPECT_TRUE(shell->_interpolate_joints(base + 1750, base + 1750)) << "an empty window: final at once, no division";
    advance_to(2001);
    // False tells the caller that the window is over. Only now is the flagged twist axis locked;
    // swing1 was not flagged and stays limited.
    EXPECT_FALSE(shell->_interpolate_joints(base + 1000, base + 2000));
    EXPECT_EQ(nx->motion(px::d6_axis::twist), px::d6_motion::locked);
    EXPECT_EQ(nx->motion(px::d6_axis::swing1), px::d6_motion::limited);
}

TEST_F(physics_models_fixture, requests_after_the_first_find_the_model)
{
    loading();
    build(ragdoll(vfx::demo_ragdoll_model));
    // The second request has another owner but the same model name, so it must get the registered
    // model and still give its owner a full shell.
    build(ragdoll(vfx::demo_ragdoll_model, {3, 0, 0}));
    EXPECT_EQ(world->ph_models().model_count(), 1u);
    EXPECT_EQ(owners[1]->shell->elements.size(), 15u);
}

TEST_F(physics_models_fixture, a_kinematic_shell_has_kinematic_elements)
{
    loading();
    cphysics_shell* shell = build(ragdoll(vfx::demo_ragdoll_model), 1);
    ASSERT_NE(shell, nullptr);
    ASSERT_EQ(shell->elements.size(), 15u);
    for (cnxph_element* element : shell->elements)
        EXPECT_TRUE(element->read_flag(cphysics_base::phf_kinematic));
}

TEST_F(physics_models_fixture, a_scaled_owner_scales_shapes_offsets_and_mass)
{
    loading();
    ragdoll_owner& plain = ragdoll(vfx::demo_ragdoll_model);
    ragdoll_owner& wide = ragdoll(vfx::demo_ragdoll_model, {5, 0, 0});
    // Doubles the x axis alone, so the scale is 2, 1, 1: the volume, and with it the mass, grows
    // by 2.
    wide.xform.i = {2, 0, 0, 0};
    ASSERT_NE(build(plain), nullptr);
    ASSERT_NE(build(wide), nullptr);
    ASSERT_EQ(wide.shell->elements.size(), 15u);
    EXPECT_NEAR(wide.shell->mass(), 2 * plain.shell->mass(), 1e-3f) << "mass x the volume factor 2";
    px::shape* shape = nullptr;
    ASSERT_EQ(wide.shell->elements[1]->actor->shapes(&shape, 1), 1u);
    // A capsule has one radius for all directions and cannot be stretched along x only, so the
    // largest scale is used: 0.06 becomes 0.12.
    EXPECT_FLOAT_EQ(shape->geometry().capsule().radius, 0.12f) << "radii x the largest scale";
}

TEST_F(physics_models_fixture, actors_naming_no_bone_build_nothing_and_the_shell_takes_its_box)
{
    loading();
    support::log_capture log;
    cphysics_shell* shell = build(ragdoll("nameless"));
    ASSERT_NE(shell, nullptr);
    // No actor could be tied to a bone, so the shell falls back to one box element instead of
    // staying empty.
    EXPECT_TRUE(shell->read_flag(cphysics_base::phf_from_visual_model));
    EXPECT_EQ(shell->elements.size(), 1u);
    EXPECT_EQ(log.count("!E1 invalid BONE name [nobone_bip01_head_physical] for model [nameless]!"), 1);
    // Each of the fifteen actors gets a line of its own, not one line for the whole model.
    EXPECT_EQ(log.count("!E1 invalid BONE name"), 15);
}

TEST_F(physics_models_fixture, a_missing_file_gives_an_unregistered_model_without_collection_each_time)
{
    physics_models_storage& registry = world->ph_models();
    // An absent file still gives a model object, but one without a collection, and it is not
    // registered. The next request therefore looks for the file again instead of finding a
    // remembered failure.
    const physics_model* first = registry.create(str_shared("absent"), {});
    const physics_model* second = registry.create(str_shared("absent"), {});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second) << "the file is tested again";
    EXPECT_EQ(first->collection(), nullptr);
    EXPECT_EQ(registry.model_count(), 0u);
    registry.clear();
}

TEST_F(physics_models_fixture, an_unreadable_file_gives_a_registered_empty_model)
{
    loading();
    physics_models_storage& registry = world->ph_models();
    const physics_model* model = registry.create(str_shared("garbage"), {});
    ASSERT_NE(model, nullptr);
    // This is how a bad file differs from a missing one: the collection exists and is empty, and
    // the model is registered, so later requests get the same object and the file is not read
    // again.
    ASSERT_NE(model->collection(), nullptr);
    EXPECT_TRUE(model->collection()->models.empty());
    EXPECT_EQ(registry.model_count(), 1u);
    EXPECT_EQ(registry.create(str_shared("garbage"), {}), model);
    // After this the model pointer above must not be used any more.
    registry.clear();
    EXPECT_EQ(registry.last(), nullptr);
    EXPECT_EQ(registry.model_count(), 0u);
}

// ---- skeleton forms ----

struct bone_hits {
    void add(uspatial::rq_result& hit) { hits.push_back(hit); }
    // The delegate holds this object's address, so the list must stay where it is until the query
    // has returned.
    icform::ray_receiver receiver() { return fastdelegate::MakeDelegate<&bone_hits::add>(this); }
    std::vector<uspatial::rq_result> hits;
};

// Builds a query ray. The direction should have length 1, because the distances checked below are
// in metres.
uspatial::ray_defs ray_from(const _vec3<float>& origin, const _vec3<float>& dir, float range, u32 flags = 0)
{
    uspatial::ray_defs ray;
    ray.origin = origin;
    ray.dir = dir;
    ray.range = range;
    ray.query_flags = flags;
    return ray;
}

TEST_F(physics_models_fixture, a_ray_names_the_bone_it_hits_and_its_material)
{
    loading();
    ragdoll_owner& owner = ragdoll(vfx::demo_ragdoll_model, {0, 1, 0});
    // The form gets only a weak pointer to its owner and does not keep it alive.
    gtl::intrusive_ptr<icform> form = g_nx_cform_creator->create_skeleton_form(gtl::weak_ptr<uobject>(&owner));
    ASSERT_NE(form, nullptr);
    cform_nxskeleton* skeleton = form->is_cform_nxskeleton();
    ASSERT_NE(skeleton, nullptr);
    ASSERT_TRUE(skeleton->valid());
    EXPECT_EQ(skeleton->ii_count(), 15);
    // Slots and bones are numbered apart, but in this model they agree, so bone 4 is slot 4 in
    // both directions.
    EXPECT_EQ(skeleton->bone2ii(4), 4);
    EXPECT_EQ(skeleton->bone_idx(4), 4);
    EXPECT_EQ(skeleton->ii2bone(4), 4);
    EXPECT_FALSE(skeleton->is_bone_physics(40));
    // Along the head's height, from the side: the head is hit in world
    // units, within the range.
    bone_hits list;
    // The owner is raised by 1, so height 1.8 meets the head 0.8 above it. The ray starts 5 metres
    // to the side, so a hit on the head's near surface lies a little under 5.
    EXPECT_TRUE(form->_ray_query(ray_from({-5, 1.8f, 0.08f}, {1, 0, 0}, 10), list.receiver()));
    // Searched for, since the ray may pass through other bones and the order of the hits is not
    // fixed here.
    const auto head = std::find_if(list.hits.begin(), list.hits.end(), [](const auto& h) { return h.element == 4; });
    ASSERT_NE(head, list.hits.end());
    EXPECT_EQ(head->material, 104);
    EXPECT_GT(head->distance, 4.5f);
    EXPECT_LT(head->distance, 5.0f);
    EXPECT_EQ(head->form.get(), form.get());
    bone_hits first;
    EXPECT_TRUE(form->_ray_query(ray_from({-5, 1.8f, 0.08f}, {1, 0, 0}, 10, uspatial::ray_defs::flag_first_hit),
                                 first.receiver()));
    EXPECT_LT(first.hits.size(), list.hits.size()) << "the first shape that reports is enough";
    bone_hits none;
    // A range of 4 ends before the nearest surface, which is more than 4.5 away.
    EXPECT_FALSE(form->_ray_query(ray_from({-5, 1.8f, 0.08f}, {1, 0, 0}, 4), none.receiver())) << "short of the body";
    EXPECT_FALSE(form->_ray_query(ray_from({0, 6, -5}, {0, 0, 1}, 10), none.receiver())) << "outside the sphere";
    EXPECT_TRUE(none.hits.empty());
    // The form is destroyed and the queues flushed while the world is still there to take the
    // form's things out of its scenes.
    form->destroy(false);
    world->flush_queues();
}

TEST_F(physics_models_fixture, a_turned_body_is_met_where_the_ray_turned_with_it_meets_it)
{
    loading();
    ragdoll_owner& owner = ragdoll(vfx::demo_ragdoll_model, {2, 1, 3});
    gtl::intrusive_ptr<icform> form = g_nx_cform_creator->create_skeleton_form(gtl::weak_ptr<uobject>(&owner));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->valid());
    // The head's ray of the test above, carried with the body about its
    // vertical axis: the same bone at the same distance at every yaw.
    const _vec3<float> from = {-5, 0.8f, 0.08f}, along = {1, 0, 0};
    // Besides right angles there are odd ones, at which both turned axes have two parts that are
    // not zero; a transposed matrix would show there.
    for (const float degrees : {0.0f, 30.0f, 90.0f, 153.0f, 180.0f, 250.0f}) {
        const float yaw = degrees * 3.14159265f / 180;
        // Turns the owner about its vertical axis by rewriting the two horizontal axes; height
        // axis and position stay.
        owner.xform.i = {std::cos(yaw), 0, -std::sin(yaw), 0};
        owner.xform.k = {std::sin(yaw), 0, std::cos(yaw), 0};
        const _matrix& m = owner.xform;
        // Turns without moving, so it serves for the direction as well as for the offset; the
        // owner's position is added to the origin only.
        const auto turned = [&m](const _vec3<float>& v) {
            return _vec3<float>{m.i.x * v.x + m.j.x * v.y + m.k.x * v.z, m.i.y * v.x + m.j.y * v.y + m.k.y * v.z,
                                m.i.z * v.x + m.j.z * v.y + m.k.z * v.z};
        };
        const _vec3<float> offset = turned(from);
        const _vec3<float> origin = {m.c.x + offset.x, m.c.y + offset.y, m.c.z + offset.z};
        bone_hits list;
        EXPECT_TRUE(form->_ray_query(ray_from(origin, turned(along), 10), list.receiver())) << degrees;
        const auto head = std::find_if(list.hits.begin(), list.hits.end(), [](const auto& h) { return h.element == 4; });
        ASSERT_NE(head, list.hits.end()) << degrees;
        EXPECT_GT(head->distance, 4.5f) << degrees;
        EXPECT_LT(head->distance, 5.0f) << degrees;
    }
    form->destroy(false);
    world->flush_queues();
}

TEST_F(physics_models_fixture, skeleton_forms_of_one_model_share_one_raycast_actor)
{
    loading();
    ragdoll_owner& one = ragdoll(vfx::demo_ragdoll_model);
    ragdoll_owner& two = ragdoll(vfx::demo_ragdoll_model, {3, 0, 0});
    gtl::intrusive_ptr<icform> a = g_nx_cform_creator->create_skeleton_form(gtl::weak_ptr<uobject>(&one));
    gtl::intrusive_ptr<icform> b = g_nx_cform_creator->create_skeleton_form(gtl::weak_ptr<uobject>(&two));
    ASSERT_TRUE(a->valid() && b->valid());
    // Two forms, one link: the raycast actor belongs to the model and is shared. It has to outlive
    // the first form and leave the scene with the last.
    EXPECT_EQ(world->raycast_scene()->link_count(), 1u);
    a->destroy(false);
    EXPECT_EQ(world->raycast_scene()->link_count(), 1u);
    b->destroy(false);
    EXPECT_EQ(world->raycast_scene()->link_count(), 0u);
    world->flush_queues();
}

TEST_F(physics_models_fixture, a_form_without_its_model_answers_nothing)
{
    loading();
    ragdoll_owner& owner = ragdoll("nameless");
    gtl::intrusive_ptr<icform> form = g_nx_cform_creator->create_skeleton_form(gtl::weak_ptr<uobject>(&owner));
    EXPECT_FALSE(form->valid());
    EXPECT_EQ(form->ii_count(), 0);
    // The two lookups say none in different ways: 255 where a slot is asked for, -1 for the bone
    // index.
    EXPECT_EQ(form->bone2ii(4), 255);
    EXPECT_EQ(form->is_cform_nxskeleton()->bone_idx(4), -1);
    bone_hits list;
    // For an owner at the origin this is the ray through the head's height, so only the missing
    // model keeps it from hitting.
    EXPECT_FALSE(form->_ray_query(ray_from({-5, 0.8f, 0.08f}, {1, 0, 0}, 10), list.receiver()));
    EXPECT_EQ(world->raycast_scene()->link_count(), 0u);
    form->destroy(false);
    world->flush_queues();
}

// The skeleton form tries a slot's shape only when the ray may meet it:
// random rays (from outside and inside, short and long) against turned and
// moved shapes, each carried into the shape's frame as the form does. Every
// hit of the shape's own test must be let through, and most misses culled;
// a frame that scales is always tried.
TEST(skeleton_slot_may_meet, never_culls_a_ray_that_hits_and_culls_most_that_miss)
{
    const px::geometry_holder shapes[] = {px::sphere_geometry{0.1f}, px::capsule_geometry{0.06f, 0.1f},
                                          px::box_geometry{{0.1f, 0.2f, 0.05f}}};
    // A fixed seed, so that a failing ray number means the same ray on the next run.
    std::mt19937 random(101);
    std::uniform_real_distribution<float> unit(-1, 1);
    // A random turn about z and then x, with a random position. The scale goes on one axis only,
    // which makes the frame uneven when it is not 1.
    const auto turned = [&](float scale) {
        const float a = unit(random) * 3.1416f, b = unit(random) * 3.1416f;
        _matrix about_z = m4f_identity, about_x = m4f_identity;
        about_z.i = {std::cos(a), std::sin(a), 0, 0}, about_z.j = {-std::sin(a), std::cos(a), 0, 0};
        about_x.j = {0, std::cos(b), std::sin(b), 0}, about_x.k = {0, -std::sin(b), std::cos(b), 0};
        _matrix m = urender::mul(about_z, about_x);
        m.i = {m.i.x * scale, m.i.y * scale, m.i.z * scale, 0};
        m.c = {unit(random), 1 + unit(random), unit(random), 1};
        return m;
    };
    int hits = 0, misses = 0, culled = 0;
    for (int i = 0; i < 6000; ++i) {
        NX_RAYCAST_SHAPE shape;
        shape.geometry = shapes[i % 3];
        shape.pose.p = {unit(random) * 0.05f, unit(random) * 0.05f, unit(random) * 0.05f};
        // With w at 1 the quaternion cannot have length zero before it is normalised.
        shape.pose.q = px::normalized(px::quat{unit(random), unit(random), unit(random), 1});
        // One shape in ten gets the scaled frame, for which the quick test has to give up and say
        // yes.
        const bool scales = i % 10 == 9;
        const _matrix shape_model = turned(scales ? 1.5f : 1);
        // Rays are aimed at a point close to the shape's frame, not anywhere, so that enough of
        // them hit.
        const _vec3<float> near{unit(random) * 0.3f, unit(random) * 0.3f, unit(random) * 0.3f};
        const _vec3<float> aim = transform_point(near, shape_model);
        _vec3<float> dir{unit(random), unit(random), unit(random)};
        const float l = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
        dir = {dir.x / l, dir.y / l, dir.z / l};
        // One ray in four starts 0.05 before its aim, often inside the shape; the others start 2
        // away. A range of 1.9 then ends short of the aim, and 4 goes on past it.
        const float back = i % 4 == 0 ? 0.05f : 2;
        const _vec3<float> origin{aim.x - dir.x * back, aim.y - dir.y * back, aim.z - dir.z * back};
        const float range = i % 5 == 0 ? 1.9f : 4;

        const _matrix to_shape = inverse_xform(shape_model);
        uspatial::ray_defs local;
        local.origin = transform_point(origin, to_shape);
        local.dir = transform_direction(dir, to_shape);
        // A scaled frame changes the direction's length, so it is made 1 again before the shape's
        // own test.
        const float ll = std::sqrt(local.dir.x * local.dir.x + local.dir.y * local.dir.y + local.dir.z * local.dir.z);
        local.dir = {local.dir.x / ll, local.dir.y / ll, local.dir.z / ll};
        local.range = range;
        uspatial::rq_result result;
        // The exact test in the shape's frame is the judge; the quick test below gets the same ray
        // in model space.
        const bool hit = raycast_shape(shape, local, result, {});
        const bool may = skeleton_slot_may_meet(shape, shape_model, origin, dir, range);
        if (scales) {
            EXPECT_TRUE(may) << i;
        }
        // Only one kind of error counts for each ray: a yes for a miss merely costs time, while a
        // no for a hit would lose it.
        if (hit) {
            ++hits;
            EXPECT_TRUE(may) << "ray " << i << " hits its shape";
        } else {
            ++misses;
            culled += !may;
        }
    }
    // Without enough real hits the check inside the loop would prove little.
    EXPECT_GT(hits, 500);
    EXPECT_GT(culled, misses / 2) << "the test culls too little to be worth its cost";
}

TEST(skeleton_broad_check, rays_pass_the_owner_sphere_only_within_their_range)
{
    const _vec3<float> c{0, 0, 0};
    // The range of 0.1 does not reach the sphere's surface, 0.5 away, so starting inside must be
    // enough.
    EXPECT_TRUE(skeleton_broad_check(c, 1, ray_from({0.5f, 0, 0}, {1, 0, 0}, 0.1f))) << "starts inside";
    EXPECT_FALSE(skeleton_broad_check(c, 1, ray_from({3, 0, 0}, {1, 0, 0}, 10))) << "points away";
    // The surface is exactly 2 from the origin of the ray: 3 to the centre less the radius 1. The
    // two ranges lie just on either side.
    EXPECT_FALSE(skeleton_broad_check(c, 1, ray_from({-3, 0, 0}, {1, 0, 0}, 1.99f))) << "ends short";
    EXPECT_TRUE(skeleton_broad_check(c, 1, ray_from({-3, 0, 0}, {1, 0, 0}, 2.01f)));
}

// Streaming: a server of the test's own, running its threads.
class streamed_models : public physics_models_fixture {
protected:
    void SetUp() override
    {
        physics_models_fixture::SetUp();
        // The global streamer is kept to be put back later, as requests go through it and later
        // tests must not meet this server.
        m_saved = g_streamer;
        server = new streaming::server;
        server->initialize();
        g_streamer = server;
        // In the running state a model request streams; during a map load it would be read at once
        // and nothing would wait.
        engine.set_state(cengine::state_running);
    }
    void TearDown() override
    {
        // The server is stopped and its last arrivals are handed over while the world still
        // stands. The global pointer is restored before the base takes the world down, and the
        // server itself is deleted last.
        server->destroy();
        server->commit(1000);
        g_streamer = m_saved;
        physics_models_fixture::TearDown();
        delete server;
    }
    // Waits until `count` files have arrived; the streaming threads run
    // on their own, so this waits on the state. The minute is only there
    // to fail rather than hang: a loaded machine can starve the streaming
    // thread for far longer than any count of yields lasts.
    void wait_downloaded(u32 count)
    {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (world->ph_models().downloaded_count() < count && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A failed ASSERT leaves only this function, not the test that called it, so the test's
        // own checks still run afterwards.
        ASSERT_EQ(world->ph_models().downloaded_count(), count);
    }

    streaming::server* server = nullptr;

private:
    streaming::server* m_saved = nullptr;
};

TEST_F(streamed_models, a_streamed_model_rebuilds_its_waiting_shells_at_the_next_frame_step)
{
    cphysics_shell* first = build(ragdoll(vfx::demo_ragdoll_model));
    cphysics_shell* second = build(ragdoll(vfx::demo_ragdoll_model, {3, 0, 0}));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->read_flag(cphysics_base::phf_from_visual_model)) << "its box until the model arrives";
    // The shell can be used at once with a single box element and does not wait for the file.
    EXPECT_EQ(first->elements.size(), 1u);
    wait_downloaded(1);
    // Counted once the item has arrived: before, it may move from pending to
    // downloaded between the two reads and count twice.
    EXPECT_EQ(world->ph_models().pending_count() + world->ph_models().downloaded_count(), 1u)
        << "one item for both requests";
    // An arrived file changes nothing by itself; the frame step makes the model from it and
    // rebuilds the shells in place, so the pointers held here stay good.
    world->frame_step(0.016f);
    EXPECT_EQ(world->ph_models().model_count(), 1u);
    EXPECT_EQ(first->elements.size(), 15u);
    EXPECT_EQ(second->elements.size(), 15u);
    EXPECT_EQ(first->joints.size(), 14u);
}

// Rebuilding the first shell asks for its model while the second model is
// the last one loaded: the registry's lookup must not be held then.
TEST_F(streamed_models, two_models_committed_together_rebuild_both_shells)
{
    cphysics_shell* plain = build(ragdoll(vfx::demo_ragdoll_model));
    cphysics_shell* packed = build(ragdoll("packed_ragdoll", {3, 0, 0}));
    // Waits for both files, so that one frame step has to commit the two together; one after the
    // other would not show the case.
    wait_downloaded(2);
    world->frame_step(0.016f);
    EXPECT_EQ(world->ph_models().model_count(), 2u);
    EXPECT_EQ(plain->elements.size(), 15u);
    EXPECT_EQ(packed->elements.size(), 15u) << "the packed file was unpacked";
}

TEST_F(streamed_models, a_skeleton_form_is_rebuilt_when_its_model_arrives)
{
    ragdoll_owner& owner = ragdoll(vfx::demo_ragdoll_model);
    gtl::intrusive_ptr<icform> form = g_nx_cform_creator->create_skeleton_form(gtl::weak_ptr<uobject>(&owner));
    // The form exists without its model but answers as invalid, and the same object becomes valid
    // after the frame step.
    EXPECT_FALSE(form->valid());
    wait_downloaded(1);
    world->frame_step(0.016f);
    EXPECT_TRUE(form->valid());
    EXPECT_EQ(form->ii_count(), 15);
    form->destroy(false);
    world->flush_queues();
}

TEST_F(streamed_models, a_shell_gone_before_its_model_arrives_is_skipped)
{
    ragdoll_owner& owner = ragdoll(vfx::demo_ragdoll_model);
    ASSERT_NE(build(owner), nullptr);
    cphysics_shell::destroy(owner.shell, 0);
    // The shell is destroyed through a queue. Flushing it here makes sure the shell is gone before
    // its model is committed, and that the waiting request finds no one to rebuild.
    world->flush_queues();
    wait_downloaded(1);
    world->frame_step(0.016f);
    // The model is registered all the same and serves later requests.
    EXPECT_EQ(world->ph_models().model_count(), 1u);
}

TEST_F(streamed_models, clear_waits_for_what_streams)
{
    build(ragdoll(vfx::demo_ragdoll_model));
    // Called straight after the request, with no wait for the file. Clearing has to deal with an
    // item still on its way, or a file arriving later would fill a registry that is meant to be
    // empty.
    world->ph_models().clear();
    EXPECT_EQ(world->ph_models().pending_count(), 0u);
    EXPECT_EQ(world->ph_models().downloaded_count(), 0u);
    EXPECT_EQ(world->ph_models().model_count(), 0u);
    EXPECT_EQ(world->ph_models().last(), nullptr);
}

} // namespace
