#include "physics/shells/nx_simple_joint.h"

#include <algorithm>

#include "physics/forms/collision_filter.h"
#include "physics/world/nx_desc.h"
#include "physics/world/nx_world.h"

namespace {

px::material* anchor_material(px::physics& sdk)
{
    px::material* first = nullptr;
    sdk.materials(&first, 1);
    return first;
}

// A small kinematic box at the pose: the world side of a spherical link.
px::rigid_actor* make_anchor(cnxph_world& world, px::scene* scene, const px::transform& pose)
{
    NX_BOX_SHAPE_DESC box;
    box.geom.half_extents = {cnxph_spherical_joint::anchor_half, cnxph_spherical_joint::anchor_half,
                             cnxph_spherical_joint::anchor_half};
    box.material = anchor_material(*world.sdk());
    NX_ACTOR_DESC desc;
    desc.type = NX_ACTOR_DESC::type_dynamic;
    // The physics layer's solver still weighs a kinematic body by its
    // mass: the anchor is made heavy enough that the body it holds cannot
    // drag it.
    desc.mass = 1e6f;
    desc.global_pose = pose;
    if (!desc.shapes.push_back(&box))
        return nullptr;
    px::rigid_actor* anchor = world.actor_create(scene, &desc, "cnxph_fixed_joint::construct", 0, 0);
    // Made kinematic once its mass is set: setting the mass after the flag
    // would make it a falling body again.
    if (px::rigid_dynamic* body = anchor ? anchor->is_rigid_dynamic() : nullptr) {
        px::scene_write_lock hold(scene);
        body->set_body_flags(px::body_flag::kinematic);
    }
    return anchor;
}

float pose_distance(px::rigid_actor& a, px::rigid_actor& b)
{
    px::scene_read_lock hold(b.get_scene());
    return px::length(a.global_pose().p - b.global_pose().p);
}

} // namespace

template <px::joint_type Type>
base_simple_joint<Type>::~base_simple_joint()
{
    destroy();
}

template <px::joint_type Type>
void base_simple_joint<Type>::create(px::rigid_actor* a, px::rigid_actor* b, const void* param)
{
    cnxph_world* world = physics_world();
    px::scene* scene = b ? b->get_scene() : nullptr;
    if (!world || !scene || m_joint)
        return;
    if (!a) {
        px::transform pose;
        {
            px::scene_read_lock hold(scene);
            pose = b->global_pose();
        }
        a = make_anchor(*world, scene, pose);
        if (!a)
            return;
        m_owns_anchor = 1;
    }
    {
        px::scene_write_lock hold(scene);
        m_joint = Type == px::joint_type::distance ? world->sdk()->create_distance_joint(a, {}, b, {})
                                                   : world->sdk()->create_spherical_joint(a, {}, b, {});
    }
    if (!m_joint || Type != px::joint_type::distance)
        return;
    float d = param ? *static_cast<const float*>(param) : -1.0f;
    if (d < 0)
        d = pose_distance(*a, *b);
    px::scene_write_lock hold(scene);
    m_joint->set_distance(std::max(d - distance_slack, 0.0f), d + distance_slack,
                          px::distance_flag::min_enabled | px::distance_flag::max_enabled);
}

template <px::joint_type Type>
void base_simple_joint<Type>::destroy()
{
    cnxph_world* world = physics_world();
    if (!m_joint)
        return;
    px::rigid_actor* anchor = m_joint->actor(0);
    {
        px::scene_write_lock hold(world ? world->main_scene() : nullptr);
        m_joint->release();
        m_joint = nullptr;
        if (m_owns_anchor && anchor) {
            px::shape* first = nullptr;
            if (anchor->shapes(&first, 1))
                first->user_data = nullptr;
            anchor->user_data = nullptr;
        }
    }
    if (m_owns_anchor && anchor && world)
        world->actor_release(anchor);
    m_owns_anchor = 0;
}

template <px::joint_type Type>
px::rigid_actor* base_simple_joint<Type>::my_actor(u32 side) const
{
    return m_joint && side < 2 ? m_joint->actor(side) : nullptr;
}

template <px::joint_type Type>
void base_simple_joint<Type>::move_actor(u32 side, const _matrix& m)
{
    // Also in a frame shorter than one physics step: the target waits in the
    // body for the scene's next step, where skipping it would lose a move
    // made once (a pin's pull on its timer) in every short frame.
    px::rigid_actor* actor = my_actor(side);
    px::rigid_dynamic* body = actor ? actor->is_rigid_dynamic() : nullptr;
    if (!physics_world() || !body)
        return;
    px::scene_write_lock hold(actor->get_scene());
    body->set_kinematic_target(pose_of(m));
}

template class base_simple_joint<px::joint_type::distance>;
template class base_simple_joint<px::joint_type::spherical>;
