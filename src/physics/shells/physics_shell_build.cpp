// A physics shell built from its physics model: the collection's actors,
// grouped along the skeleton, become one element each, fitted to the
// owner's pose and scale; its six-degrees-of-freedom joints join them.

#include <algorithm>
#include <memory>

#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton_value.h"
#include "physics/collection/physics_model_prep.h"
#include "physics/collection/physics_models.h"
#include "physics/shells/nx_element.h"
#include "physics/shells/nx_joint.h"
#include "physics/shells/nx_joint_limits.h"
#include "physics/shells/physics_shell.h"
#include "physics/shells/shell_math.h"
#include "physics/shells/shell_receivers.h"
#include "physics/world/nx_world.h"
#include "uRender/models/model.h"

extern px::simulation_callback& simulation_clb;

namespace {

// What the owner's transform gives every element: its unscaled pose and
// its scale.
struct owner_fit {
    px::quat rotation;
    px::vec3 position;
    px::vec3 scale{1, 1, 1};
    float volume = 1;
    float shape_scale = 1;
    float contact_offset = 0.005f;

    // A position given relative to an actor at `frame`, scaled along the
    // model's axes and given relative to the actor again.
    px::vec3 scaled(const px::transform& frame, const px::vec3& p) const
    {
        return px::rotate_inv(frame.q, px::mul(scale, px::rotate(frame.q, p)));
    }
};

owner_fit fit_of(const uphysics::iphysics_owner& owner, int build_option)
{
    owner_fit fit;
    const _vec3<float> s = object_math::axis_lengths(owner.owner_xform());
    fit.scale = {s.x, s.y, s.z};
    fit.volume = s.x * s.y * s.z;
    fit.shape_scale = std::max({s.x, s.y, s.z});
    const px::transform unit = pose_of(object_math::unit_axes_of(owner.owner_xform()));
    fit.rotation = unit.q;
    fit.position = unit.p;
    fit.contact_offset = build_option ? 1e-7f : 0.005f;
    return fit;
}

// The description of one group's actor; its shapes are owned by `shapes`,
// the bone of each in `bones`.
struct group_actor {
    NX_ACTOR_DESC desc;
    std::vector<std::unique_ptr<NX_SHAPE_DESC>> shapes;
    std::vector<u16> bones;
};

void describe_shapes(const elem_desc& group, const owner_fit& fit, int build_option, group_actor& out)
{
    const px::transform& frame = group.frame;
    const px::vec3 scale{fit.shape_scale, fit.shape_scale, fit.shape_scale};
    u32 k = 0;
    for (const empty_notify::received_actor* source : group.actors)
        for (const NX_SHAPE_DESC* shape : source->actor->shapes) {
            const u32 pose_index = k++;
            std::unique_ptr<NX_SHAPE_DESC> made(nx_new_shape_desc(shape->kind()));
            if (!made || pose_index >= group.shape_poses.size())
                continue;
            nx_copy_sd(*shape, *made, scale);
            const px::transform& pose = group.shape_poses[pose_index];
            made->local_pose = {pose.q, fit.scaled(frame, pose.p)};
            made->rest_offset = 0;
            made->contact_offset = fit.contact_offset;
            if (build_option)
                made->simulation_filter.word0 |= 0x400;
            if (!out.desc.shapes.push_back(made.get()))
                continue;
            out.shapes.push_back(std::move(made));
            out.bones.push_back(source->bone);
        }
}

void describe_body(const elem_desc& group, const owner_fit& fit, int build_option, group_actor& out)
{
    const NxuActorDesc& first = *group.actors[0]->actor;
    for (const empty_notify::received_actor* source : group.actors) {
        if (!source->actor->has_body)
            continue;
        out.desc.mass += source->actor->mass;
        if (source->actor->body_flag_bits & 0x80)
            out.desc.body_flags |= px::body_flag::kinematic;
    }
    if (first.has_body) {
        out.desc.linear_damping = first.linear_damping;
        out.desc.angular_damping = first.angular_damping;
        out.desc.mass_space_inertia = {1, 1, 1};
        const px::transform mass_pose = pose_of(first.mass_local_pose);
        const px::transform scaled{px::normalized(mass_pose.q), fit.scaled(mass_pose, mass_pose.p)};
        out.desc.mass_local_pose = matrix_of(scaled);
        out.desc.mass *= fit.volume;
    }
    const px::transform& first_pose = group.frame;
    out.desc.global_pose = {fit.rotation * first_pose.q,
                            px::rotate(fit.rotation, px::mul(fit.scale, first_pose.p)) + fit.position};
    if (build_option)
        out.desc.body_flags |= px::body_flag::swept_contacts | 0x8;
    // A new body starts awake, and the game hears it wake (as it will hear
    // it sleep).
    out.desc.actor_flags = u16(out.desc.actor_flags | px::actor_flag::send_sleep_notifies);
    out.desc.wake_up_counter = 0.4f;
}

bool has_mesh(const elem_desc& group)
{
    for (const empty_notify::received_actor* source : group.actors)
        for (const NX_SHAPE_DESC* shape : source->actor->shapes)
            if (shape->kind() == px::geometry_type::triangle_mesh)
                return true;
    return false;
}

bool has_body(const elem_desc& group)
{
    for (const empty_notify::received_actor* source : group.actors)
        if (source->actor->has_body)
            return true;
    return false;
}

// Filter words, sleep threshold, solver iterations and each shape's bone,
// under the scene's write lock.
void setup_actor(px::rigid_actor& actor, const group_actor& made, bool additional, u32 group_number)
{
    px::scene_write_lock hold(actor.get_scene());
    nx_mask(additional ? 1 : 0, actor);
    nx_inclg_group(group_number, actor);
    if (px::rigid_dynamic* dynamic = actor.is_rigid_dynamic()) {
        dynamic->set_sleep_threshold(0.005f);
        dynamic->set_solver_iteration_counts(4, 1);
    }
    const u32 count = std::min<u32>(actor.shape_count(), u32(made.bones.size()));
    for (u32 i = 0; i < count; ++i) {
        px::shape* shape = nullptr;
        if (actor.shapes(&shape, 1, i))
            shape->user_data = reinterpret_cast<void*>(uintptr_t(made.bones[i]));
    }
}

const elem_desc* group_of(const u_vector16<elem_desc*>& groups, const NxuActorDesc* actor)
{
    if (!actor)
        return nullptr;
    for (const elem_desc* group : groups)
        for (const empty_notify::received_actor* source : group->actors)
            if (source->actor == actor)
                return group;
    return nullptr;
}

bool is_dynamic(const px::rigid_actor* actor)
{
    return actor && actor->type() == px::actor_type::rigid_dynamic;
}

// A side's frame: x the normal, z the axis, y their product; the anchor
// scaled relative to the side's group frame (the world's for no group).
px::transform joint_frame(const NxuD6JointDesc& joint, u32 side, const elem_desc* group, const owner_fit& fit)
{
    const px::vec3 x = joint.local_normal[side];
    const px::vec3 z = joint.local_axis[side];
    const px::vec3 y = px::cross(z, x);
    _matrix axes = m4f_identity;
    axes.i = {x.x, x.y, x.z, 0};
    axes.j = {y.x, y.y, y.z, 0};
    axes.k = {z.x, z.y, z.z, 0};
    const px::transform reference = group ? group->frame : px::transform{};
    return {px::normalized(pose_of(axes).q), fit.scaled(reference, joint.local_anchor[side])};
}

// Where the record keeps each axis's motion: x, y, z, swing 1, swing 2,
// twist.
constexpr u32 motion_index[6] = {0, 1, 2, 5, 3, 4};

// Every motion and limit of the record, for the joint to be built with
// once.
px::d6_limits limits_of(const NxuD6JointDesc& record)
{
    px::d6_limits limits;
    for (u32 axis = 0; axis < 6; ++axis) {
        const u32 value = u32(record.motion[motion_index[axis]]);
        limits.motion[axis] = value >= 3 ? px::d6_motion::locked : px::d6_motion(value);
    }
    limits.linear_extent = record.d6.linear_limit.value;
    const nx_limit_pair twist = shell_twist_limit(record.d6.twist_low, record.d6.twist_high);
    limits.twist[0] = twist.lower, limits.twist[1] = twist.upper;
    limits.twist_softness = softness_of(twist);
    const nx_limit_cone cone = setup_joint_swing(record.d6.swing1_limit, record.d6.swing2_limit);
    limits.swing[0] = cone.y_angle, limits.swing[1] = cone.z_angle;
    limits.swing_softness = softness_of(cone);
    return limits;
}

void build_element(cphysics_shell& shell, elem_desc& group, const owner_fit& fit, int kinematic, int build_option,
                   u32 group_number)
{
    cnxph_world& world = *physics_world();
    group_actor made;
    made.desc.type = has_body(group) && !has_mesh(group) ? NX_ACTOR_DESC::type_dynamic : NX_ACTOR_DESC::type_static;
    describe_shapes(group, fit, build_option, made);
    describe_body(group, fit, build_option, made);
    const empty_notify::received_actor& first = *group.actors[0];
    cnxph_element* element = nullptr;
    {
        // Until the element wraps them, the new actor's shapes hold bone
        // numbers in their user data: a step must not see them before.
        ph_write_lock hold(shell);
        px::scene_write_lock whole(world.main_scene());
        group.actor = world.actor_create(world.main_scene(), &made.desc, "base_elem_actort", 0, 1);
        if (!group.actor)
            return;
        setup_actor(*group.actor, made, shell.read_flag(cphysics_base::phf_additional_shell) != 0, group_number);
        made.desc.shapes.clear(true);
        element = shell._create_element(group.actor, first.bone, urender::to_43T(group.bone_xform), kinematic);
    }
    if (is_dynamic(group.actor) && element->is_nx_awake()) {
        px::rigid_actor* actor = group.actor;
        simulation_clb.on_wake(&actor, 1);
    }
    for (const empty_notify::received_actor* source : group.actors)
        if (source->actor->has_body && (source->actor->body_flag_bits & 0x80))
            shell.add_orig_kinematic(source->bone);
}

// Sides whose actor is static (or missing) are held to the world; the first
// static one is the joint's world link. A joint without a dynamic side is
// dropped.
void build_joint(cphysics_shell& shell, const NxuD6JointDesc& record, const u_vector16<elem_desc*>& groups,
                 const owner_fit& fit)
{
    cnxph_world& world = *physics_world();
    const elem_desc* side_group[2] = {group_of(groups, record.actor[0]), group_of(groups, record.actor[1])};
    px::rigid_actor* side[2] = {};
    px::rigid_actor* world_link = nullptr;
    for (u32 i = 0; i < 2; ++i) {
        px::rigid_actor* actor = side_group[i] ? side_group[i]->actor : nullptr;
        if (is_dynamic(actor))
            side[i] = actor;
        else if (actor && !world_link)
            world_link = actor;
    }
    if (!side[0] && !side[1])
        return;
    px::joint* joint = nullptr;
    {
        px::scene_write_lock hold(world.main_scene());
        joint = world.sdk()->create_d6_joint(side[0], joint_frame(record, 0, side[0] ? side_group[0] : nullptr, fit),
                                             side[1], joint_frame(record, 1, side[1] ? side_group[1] : nullptr, fit),
                                             limits_of(record));
    }
    if (!joint)
        return;
    // Bound before the shell takes it: a shell that cannot take it
    // releases it at once.
    auto* wrapper = new cnx_6dof_joint_base;
    wrapper->shell(&shell);
    wrapper->create(joint, world_link, nullptr);
    shell.add_joint(wrapper);
}

} // namespace

int cphysics_shell::build_from_file(const str_shared& name, int kinematic, int build_option, u32 group_number)
{
    uphysics::iphysics_owner* holder = owner_get();
    cnxph_world* world = physics_world();
    const uskeleton::skeleton* control = holder ? holder->owner_skeleton() : nullptr;
    const uskeleton::skeleton_value* def = control && control->model ? control->model->skeleton.get() : nullptr;
    if (!name.size() || !world || !world->main_scene() || !def)
        return 0;
    const urender::model* visual = model();
    if (control->model->physics_models[0] == name || (visual && visual->name() == name))
        raise_flag(phf_first_physics_name);
    physics_model_helper helper(name, nx_mdl_receiver{gtl::weak_ptr<cphysics_shell>(this), {}});
    if (!helper.model || !helper.model->collection())
        return 0;
    // A shell of its own inclusion group also loads the model's third
    // physics model; nothing of it is built yet (its joints are collected
    // only).
    const str_shared& third = control->model->physics_models[2];
    const physics_model* extra = read_flag(phf_own_inclusion_group) && third.size()
                                     ? physics_model_helper(third, nx_mdl_receiver{}).model
                                     : nullptr;
    empty_notify notify(def, name);
    empty_create create;
    instantiate_ph_model(*helper.model, &notify, &create);
    if (notify.actors.empty())
        return 0;
    if (extra && extra->collection()) {
        base_empty_notify extra_joints;
        instantiate_ph_model(*extra, &extra_joints, &create);
    }
    // The received actors are sorted where they lie (nothing reads them in
    // their order of arrival), and the groups, one actor at least each,
    // are given their room at once.
    u_vector16<empty_notify::received_actor>& sorted = notify.actors;
    sort_actors_by_bone(sorted.data(), sorted.size());
    u_vector16<elem_desc*> groups;
    (void)groups.reserve(sorted.size());
    collect_elems(*def, def->root, sorted, notify.joints, nullptr, groups);
    const owner_fit fit = fit_of(*holder, build_option);
    for (elem_desc* group : groups)
        build_element(*this, *group, fit, kinematic, build_option, group_number);
    for (const NxuD6JointDesc* joint : notify.joints)
        build_joint(*this, *joint, groups, fit);
    for (elem_desc* group : groups)
        delete group;
    ph_write_lock hold(*this);
    _place2bone();
    return 1;
}
