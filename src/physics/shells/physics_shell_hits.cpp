// The physics shell's hits, the removal of an element, the joints it holds
// and its links to other shells, to controllers and to the world.

#include "core/fs/compression.h"
#include "physics/forms/cnx_shape.h"
#include "physics/shells/nx_element.h"
#include "physics/shells/nx_simple_joint.h"
#include "physics/shells/shell_math.h"
#include "physics/world/hit_info.h"
#include "physics/world/nx_world.h"
#include "physics/world/physics_owner.h"
#include "uRender/backend/device/matrix4.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// The game's hit types the shell tells apart.
constexpr ehit_type hit_collision = 2;
constexpr ehit_type hit_ignore = 6;
// The impulse of such a hit is per unit of mass: an impulse of 3 on a shell of mass 20 pushes with
// 60.
constexpr ehit_type hit_mul_by_mass = 9;

// Whether the record is the link asked for: the same maker, kind and bone,
// and the same controller (kind 0), other shell and bone (kind 1) or joint
// (kind 2).
bool same_link(const shell_link& a, const shell_link& b)
{
    if (a.shell != b.shell || a.kind != b.kind || a.bone != b.bone)
        return false;
    // Kinds 0 and 1 leave the joint out of the comparison, so a key built with a null joint still
    // finds its record. The distance is not compared for any kind.
    switch (a.kind) {
    case shell_link::kind_controller:
        return a.target == b.target;
    case shell_link::kind_shell:
        return a.target == b.target && a.target_bone == b.target_bone;
    default:
        return a.joint == b.joint;
    }
}

// The shell and the controller of a link's target (null: none).
bool resolve_target(uphysics::iphysics_owner* other, cphysics_shell*& shell, uph_shape_base*& control)
{
    shell = other ? other->slow_physics_shell() : nullptr;
    control = other ? other->physics_controller() : nullptr;
    return other != nullptr;
}

// Takes out the first match only and leaves its joint alone; the caller still has to destroy or
// delete that.
bool forget_link(u_vector16<shell_link>& links, const shell_link& link)
{
    for (u32 i = 0; i < links.size(); ++i)
        if (same_link(links[i], link)) {
            links.erase(i);
            return true;
        }
    return false;
}

} // namespace

// ---- hits ----

bool cphysics_shell::hit(const hit_info& h)
{
    float power = h.impulse;
    if (h.type == hit_mul_by_mass)
        power *= mass();
    // Without a bone the hit is dropped, while _apply_impulse_trace falls back to the root
    // element.
    if (h.bone == 0xFFFF)
        return false;
    const uphysics::iphysics_owner* holder = owner_get();
    if (holder && holder->owner_model() && holder->owner_skeleton()) {
        // Tested before the ignored types, so an explosion carrying one of them still reaches
        // _explosion_hit, which gets the hit itself and not the power scaled above.
        if (h.has(hit_info::explosion)) {
            ph_write_lock hold(*this);
            _explosion_hit(h);
            return false;
        }
        if (h.type == hit_ignore || h.type == hit_collision)
            return false;
    }
    ph_write_lock hold(*this);
    if (cnxph_element* element = element_by_any_bone(h.bone))
        element->apply_impulse_trace(h.point, compression::decompress::normal(h.direction), power);
    return false;
}

void cphysics_shell::_apply_impulse_trace(const _vec3<float>& from, const _vec3<float>& dir, float power, u16 bone)
{
    cnxph_element* element = bone == 0xFFFF ? root_element() : element_by_any_bone(bone);
    if (element)
        element->apply_impulse_trace(from, dir, power);
}

// ---- removing an element ----

bool cphysics_shell::element_canbesplited(cnxph_element* element) const
{
    if (!element)
        return false;
    // A shape on a bone other than the root is enough: root 5 with shapes on 5 and 6 gives true,
    // with a shape on 5 alone, or with none, false.
    for (u16 bone : element->shape_bones())
        if (bone != element->root_bid())
            return true;
    return false;
}

void cphysics_shell::kill_element(u16 root_bone, bool force, bool)
{
    cnxph_element* element = element_by_root_bone(root_bone);
    if (!element || (!force && element_canbesplited(element)))
        return;
    uphysics::iphysics_owner* holder = owner_get();
    // Particles and sound come before the removal, because the effect is placed by the element's
    // world_xform and _remove_element gives up the shell's reference to the element.
    const str_shared death = break_particles_death();
    if (death.size() && g_level)
        g_level->play_particles(urender::to_43T(element->world_xform), {0, -1, 0}, death, {}, {}, 0xFFFFFFFF);
    if (holder)
        holder->play_break_sound();
    _remove_element(element);
}

void cphysics_shell::_remove_element(cnxph_element* element)
{
    // Read now, since the element may be gone by the time the skeleton is told.
    const u16 root_bone = element->root_bid();
    uphysics::iphysics_owner* holder = owner_get();
    for (u32 i = elements.size(); i-- > 0;)
        if (elements[i] == element)
            elements.erase(i);
    // The index moves on only past a joint that stays, because after an erase another joint fills
    // the same slot. Joints with the element on either side go before it is destructed, so none in
    // this list is left holding it.
    for (u32 i = 0; i < joints.size();) {
        cphysics_joint* joint = joints[i];
        if (joint->first() != element && joint->second() != element) {
            ++i;
            continue;
        }
        joints.erase(i);
        joint->destroy();
        delete joint;
    }
    element->enable_bone_callback(false);
    element->destruct();
    gtl::thread_safe_inc_dec<gtl::intrusive_base>::dec(element);
    if (cskeleton* skeleton = skeleton_of(holder))
        skeleton->bone_visible(root_bone, 0, 0);
    if (holder)
        holder->destroy_part_by_physics();
}

// ---- joints ----

void cphysics_shell::kill_joint(u16 bone)
{
    // Only the joints list is searched. A joint held by a link record, such as one from
    // create_spherical_joint, is not reached here; destroy_joint finds those.
    for (u32 i = 0; i < joints.size();) {
        cphysics_joint* joint = joints[i];
        if (joint->bone != bone) {
            ++i;
            continue;
        }
        joints.erase(i);
        joint->destroy();
        delete joint;
    }
}

cphysics_joint* cphysics_shell::create_spherical_joint(u16 bone)
{
    ph_write_lock hold(*this);
    cnxph_element* element = element_by_any_bone(bone);
    if (!element || !element->actor)
        return nullptr;
    auto* joint = new cnxph_spherical_joint;
    joint->shell(this);
    joint->create(nullptr, element->actor, nullptr);
    shell_link link;
    link.joint = joint;
    link.shell = this;
    link.bone = bone;
    link.kind = shell_link::kind_world;
    // A null px_joint() means the joint was not made, and then no record is pushed. If the push
    // fails the joint is deleted too, so a joint that is returned has its record in links.
    if (!joint->px_joint() || !links.push_back(link)) {
        delete joint;
        return nullptr;
    }
    return joint;
}

void cphysics_shell::move_elem_by_mover(cphysics_joint* joint, const _matrix& m)
{
    ph_write_lock hold(*this);
    if (joint)
        joint->move_actor(0, m);
}

void cphysics_shell::destroy_joint(cphysics_joint* joint)
{
    if (!joint)
        return;
    ph_write_lock hold(*this);
    // A joint held by a link goes through destroy_link, which also clears the other shell's record
    // of it. A joint in neither list is still destroyed and deleted below.
    for (const shell_link& link : links)
        if (link.joint == joint) {
            const shell_link copy = link;
            destroy_link(copy);
            // The erase has invalidated the loop's iterator, so the search has to end here.
            return;
        }
    for (u32 i = 0; i < joints.size(); ++i)
        if (joints[i] == joint) {
            joints.erase(i);
            break;
        }
    joint->destroy();
    delete joint;
}

// ---- links ----

void cphysics_shell::link_to_obj(u16 bone, uphysics::iphysics_owner* target, u16 target_bone, float distance)
{
    cphysics_shell* shell = nullptr;
    uph_shape_base* control = nullptr;
    if (!resolve_target(target, shell, control))
        return;
    // A target with both a shell and a controller is linked by its shell; target_bone matters only
    // then.
    if (shell)
        _link_to_shell(bone, shell, target_bone, distance);
    else if (control)
        _link_to_mc(bone, control, distance);
}

void cphysics_shell::_link_to_mc(u16 bone, uph_shape_base* control, float distance)
{
    cnxph_element* element = element_by_any_bone(bone);
    px::rigid_actor* body = control ? control->nx_actor() : nullptr;
    if (!element || !element->actor || !body)
        return;
    auto* joint = new cnxph_distance_joint;
    joint->shell(this);
    joint->create(element->actor, body, &distance);
    shell_link link{joint, this, control, bone, 0xFFFF, distance, shell_link::kind_controller};
    if (!joint->px_joint() || !links.push_back(link))
        delete joint;
}

void cphysics_shell::_link_to_shell(u16 bone, cphysics_shell* other, u16 target_bone, float distance)
{
    if (!other || other == this)
        return;
    const shell_link wanted{nullptr, this, other, bone, target_bone, distance, shell_link::kind_shell};
    // A link is stored in both shells, so looking through the other's list finds a repeat. The
    // same pair linked from the other side has the other shell as its maker and gets a joint of
    // its own.
    for (const shell_link& each : other->links)
        if (same_link(each, wanted))
            return;
    cnxph_element* e1 = element_by_any_bone(bone);
    cnxph_element* e2 = other->element_by_any_bone(target_bone);
    if (!e1 || !e2 || !e1->actor || !e2->actor)
        return;
    auto* joint = new cnxph_distance_joint;
    joint->shell(this);
    joint->create(e1->actor, e2->actor, &distance);
    shell_link link = wanted;
    link.joint = joint;
    if (!joint->px_joint() || !links.push_back(link)) {
        delete joint;
        return;
    }
    // Both lists or neither: if the other shell cannot take the record, this one's is withdrawn
    // along with the joint, so no record points to a deleted joint.
    if (!other->links.push_back(link))
        forget_link(links, link), delete joint;
}

void cphysics_shell::unlink_from_obj(u16 bone, uphysics::iphysics_owner* target, u16 target_bone)
{
    cphysics_shell* shell = nullptr;
    uph_shape_base* control = nullptr;
    if (!resolve_target(target, shell, control))
        return;
    // The key names this shell as the maker, so a link is found only from the side that made it: a
    // link A made to B is not removed by B's call on A.
    shell_link wanted{nullptr, this, nullptr, bone, 0xFFFF, 0, shell_link::kind_controller};
    if (shell)
        wanted.target = shell, wanted.target_bone = target_bone, wanted.kind = shell_link::kind_shell;
    else if (control)
        wanted.target = control;
    else
        return;
    for (const shell_link& each : links)
        if (same_link(each, wanted)) {
            const shell_link copy = each;
            destroy_link(copy);
            return;
        }
}

void cphysics_shell::destroy_link(const shell_link& given)
{
    // The record may live in a vector this removes it from.
    const shell_link link = given;
    if (link.shell)
        forget_link(link.shell->links, link);
    // The kind is checked before the cast because target carries no type of its own. Both records
    // are gone before the joint they share is destroyed.
    if (link.kind == shell_link::kind_shell && link.target)
        forget_link(static_cast<cphysics_shell*>(link.target)->links, link);
    if (link.joint)
        link.joint->destroy();
    delete link.joint;
}

// Gives null for a link without a target, which callers must expect.
uphysics::iphysics_owner* cphysics_shell::link_target(const shell_link& link)
{
    if (!link.target)
        return nullptr;
    if (link.kind == shell_link::kind_controller)
        return uphysics::physics_owner_of(static_cast<uph_shape_base*>(link.target)->owner_object());
    if (link.kind == shell_link::kind_shell)
        return static_cast<cphysics_shell*>(link.target)->owner_get();
    return nullptr;
}
