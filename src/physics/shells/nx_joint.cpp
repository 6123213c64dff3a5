/*
 * Links a physics joint to its shell-side wrapper and finds the elements it connects. The sides
 * are not stored: each query reads the joint's actor under the main scene's read lock and maps it
 * to its element. Both sides therefore read as null before create and after destroy.
 */
#include "physics/shells/nx_joint.h"

#include "animation/skeleton/skeleton.h"
#include "physics/shells/nx_element.h"
#include "physics/world/nx_world.h"
#include "physics/world/physics_owner.h"

namespace {

px::scene* joint_scene()
{
    cnxph_world* world = physics_world();
    return world ? world->main_scene() : nullptr;
}

} // namespace

void cnxph_joint::create(px::joint* joint, px::rigid_actor* world_link, const void*)
{
    // Must come before first() and second() below, which return null while no joint is stored.
    m_px_joint = joint;
    if (joint)
        joint->user_data = static_cast<cphysics_joint*>(this);
    m_world_link_actor = world_link;
    const cnxph_element* one = first();
    const cnxph_element* two = one ? nullptr : second();
    if (one || two) {
        bone = (one ? one : two)->root_bid();
        return;
    }
    const uphysics::iphysics_owner* owner = m_shell ? m_shell->owner_get() : nullptr;
    const uskeleton::skeleton* control = owner ? owner->owner_skeleton() : nullptr;
    // Reached when neither side is an element; 0xFFFF stands for no bone when there is no skeleton
    // either.
    bone = control ? control->root_bone() : u16(0xFFFF);
}

// A second destroy finds no joint and does nothing: sweeping the scene's
// deferred releases at once would free what the simulation may still use.
void cnxph_joint::destroy()
{
    if (!m_px_joint)
        return;
    px::scene_write_lock hold(joint_scene());
    m_px_joint->release();
    m_px_joint = nullptr;
}

cnxph_element* cnxph_joint::side(u32 index) const
{
    if (!m_px_joint)
        return nullptr;
    px::scene_read_lock hold(joint_scene());
    px::rigid_actor* actor = m_px_joint->actor(index);
    // A side without an actor gives null, so callers must check each side.
    return actor ? actor_element(*actor) : nullptr;
}

cnxph_element* cnxph_joint::first() const
{
    return side(0);
}

cnxph_element* cnxph_joint::second() const
{
    return side(1);
}

px::rigid_actor* cnxph_joint::my_actor(u32 which) const
{
    const cnxph_element* element = which ? second() : first();
    return element ? element->actor : nullptr;
}
