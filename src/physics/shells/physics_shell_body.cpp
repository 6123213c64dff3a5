// The physics shell as one body: mass, velocities, kinematic state, sleep,
// fixing, groups and damping fanned out to the elements; forces, element
// access by bone, the sleep notification and ray queries.

#include <cmath>

#include "core/log/log.h"
#include "physics/forms/cnx_shape.h"
#include "physics/shells/nx_element.h"
#include "physics/shells/physics_shell.h"
#include "physics/shells/shell_math.h"
#include "physics/world/nx_world.h"

// ---- whole-shell properties ----

void cphysics_shell::set_collision_group(u16 group)
{
    ph_write_lock hold(*this);
    _set_collision_group(group);
}

// Takes no lock itself: the public setter calls it with the shell's write lock already held. The
// other underscored methods here follow the same split.
void cphysics_shell::_set_collision_group(u16 group)
{
    clg = u8(group);
    for (cnxph_element* element : elements)
        element->set_collision_group(group);
}

void cphysics_shell::set_collision_mask(u16 mask)
{
    ph_write_lock hold(*this);
    _set_collision_mask(mask);
}

void cphysics_shell::_set_collision_mask(u16 mask)
{
    for (cnxph_element* element : elements)
        element->set_collision_mask(mask);
}

// The element vector cannot change under the read lock; the masses
// themselves change under the scene lock.
void cphysics_shell::mass(float m)
{
    ph_read_lock hold(*this);
    // An empty shell leaves here, before the division by the element count.
    if (elements.empty())
        return;
    // The mass is split evenly, whatever the elements weighed before: 60 over four elements gives
    // 15 each, so earlier differences between them are lost.
    const float each = m / float(elements.size());
    for (cnxph_element* element : elements)
        element->mass(each);
}

// Unlike a mass, the density is not divided: the same value goes to every element.
void cphysics_shell::density(float d)
{
    ph_write_lock hold(*this);
    for (cnxph_element* element : elements)
        element->density(d);
}

float cphysics_shell::mass() const
{
    ph_read_lock hold(*this);
    return _mass();
}

// Sums without locking, so that apply_fi can call it while it holds the write lock.
float cphysics_shell::_mass() const
{
    float total = 0;
    for (const cnxph_element* element : elements)
        total += element->mass();
    return total;
}

float cphysics_shell::volume() const
{
    ph_read_lock hold(*this);
    float total = 0;
    for (const cnxph_element* element : elements)
        total += element->volume();
    return total;
}

// The first element speaks for the whole shell; nothing is averaged. An empty shell reports zero.
_vec3<float> cphysics_shell::lin_vel() const
{
    ph_read_lock hold(*this);
    return elements.empty() ? _vec3<float>{0, 0, 0} : elements[0]->lin_vel();
}

void cphysics_shell::lin_vel(const _vec3<float>& v)
{
    ph_write_lock hold(*this);
    _lin_vel(v);
}

void cphysics_shell::_lin_vel(const _vec3<float>& v)
{
    for (cnxph_element* element : elements)
        element->lin_vel(v);
}

// Computed as if the point belonged to the first element, whichever element is nearest to it.
_vec3<float> cphysics_shell::point_velocity(const _vec3<float>& point) const
{
    ph_write_lock hold(*this);
    return elements.empty() ? _vec3<float>{0, 0, 0} : elements[0]->point_velocity(point);
}

_vec3<float> cphysics_shell::ang_vel() const
{
    ph_read_lock hold(*this);
    return elements.empty() ? _vec3<float>{0, 0, 0} : elements[0]->ang_vel();
}

void cphysics_shell::ang_vel(const _vec3<float>& w)
{
    ph_write_lock hold(*this);
    _ang_vel(w);
}

// Takes w in each actor's own axes and turns it by the actor's orientation before passing it on.
// For an actor turned so that its x points along world y, a w of (1, 0, 0) is handed over as (0,
// 1, 0); elements lying differently therefore get different vectors.
void cphysics_shell::_ang_vel(const _vec3<float>& w)
{
    for (cnxph_element* element : elements) {
        // Without an actor there is no orientation to turn w by, so the element is passed over.
        if (!element->actor)
            continue;
        px::transform pose;
        {
            // The scene lock covers just the copy of the pose and is released before the element's
            // setter is entered.
            px::scene_read_lock hold(element->actor->get_scene());
            pose = element->actor->global_pose();
        }
        element->ang_vel(shell_vec(px::rotate(pose.q, shell_px(w))));
    }
}

// An element that drove its bone stops driving it: whether it did is read
// before it turns kinematic, which clears the mark.
void cphysics_shell::kinematic(bool on)
{
    cphysics_base::kinematic(on);
    ph_write_lock hold(*this);
    for (cnxph_element* element : elements) {
        const bool driven = element->read_flag(phf_bone_driven) != 0;
        element->kinematic(on);
        if (on && driven)
            element->enable_bone_callback(false);
    }
}

// Elements without the bone-driven mark are left as they are, whichever way the callback is
// switched.
void cphysics_shell::_enable_bone_callback(bool on)
{
    for (cnxph_element* element : elements)
        if (element->read_flag(phf_bone_driven))
            element->enable_bone_callback(on);
}

void cphysics_shell::wake_up()
{
    ph_write_lock hold(*this);
    for (cnxph_element* element : elements)
        element->wake_up();
}

void cphysics_shell::put_to_sleep()
{
    ph_write_lock hold(*this);
    _put_to_sleep();
}

void cphysics_shell::_put_to_sleep()
{
    for (cnxph_element* element : elements)
        element->put_to_sleep();
}

void cphysics_shell::set_lin_damping(float d)
{
    ph_write_lock hold(*this);
    for (cnxph_element* element : elements)
        element->set_lin_damping(d);
}

void cphysics_shell::set_ang_damping(float d)
{
    ph_write_lock hold(*this);
    for (cnxph_element* element : elements)
        element->set_ang_damping(d);
}

void cphysics_shell::set_mtrl_preset(u32 preset)
{
    // The preset is resolved once for all elements. With no world, or a preset that yields no
    // material, the elements keep the material they have.
    cnxph_world* world = physics_world();
    px::material* material = world ? world->mtrl_preset2mtrl(preset) : nullptr;
    if (!material)
        return;
    for (cnxph_element* element : elements)
        element->set_mtrl(material);
}

bool cphysics_shell::has_elements() const
{
    ph_read_lock hold(*this);
    return !elements.empty();
}

bool cphysics_shell::has_kinematic_elements() const
{
    ph_read_lock hold(*this);
    for (const cnxph_element* element : elements)
        if (element->read_flag(phf_kinematic))
            return true;
    return false;
}

// ---- forces ----

void cphysics_shell::apply_fi(const _vec3<float>& force, bool impulse, u16 bone, const _vec3<float>* point)
{
    ph_write_lock hold(*this);
    // 0xFFFF means no particular bone, and the force is then spread over the shell. Any other
    // number sends the whole force, with its point, to the one element holding that bone; if none
    // holds it, the force is dropped.
    if (bone != 0xFFFF) {
        if (cnxph_element* element = element_by_any_bone(bone))
            element->apply_fi(force, impulse, point);
        return;
    }
    const float f = std::sqrt(force.x * force.x + force.y * force.y + force.z * force.z);
    // The negated comparison also turns away a NaN length, since NaN fails any comparison. Past
    // this line f is at least 0.001, so dividing by it below is sound. The threshold does not
    // apply to a force aimed at a bone.
    if (elements.empty() || !(f > 1.1754944e-38f) || f < 0.001f)
        return;
    const float total = _mass();
    // Guards the division by the total; written as a negation so that a NaN sum is refused too.
    if (!(total > 0))
        return;
    const _vec3<float> d = {force.x / f, force.y / f, force.z / f};
    for (cnxph_element* element : elements) {
        // Shares follow mass, so force over mass is equal throughout: 100 on elements of 30 and 10
        // gives 75 and 25, which is 2.5 per unit of mass for both. The caller's point is not used
        // on this path.
        const float share = element->mass() * f / total;
        element->apply_fi({d.x * share, d.y * share, d.z * share}, impulse, nullptr);
    }
}

// Plain mean of the elements' centres of mass, not weighted by mass: centres at x = 0 and x = 4
// give 2 even if one is far heavier. The returned count lets the caller tell an empty shell from
// one centred on the origin.
u16 cphysics_shell::get_nx_avrg_pos(_vec3<float>& out) const
{
    ph_read_lock hold(*this);
    out = {0, 0, 0};
    for (const cnxph_element* element : elements) {
        const _vec3<float> c = element->com();
        out = {out.x + c.x, out.y + c.y, out.z + c.z};
    }
    const u16 count = u16(elements.size());
    // One centre is its own mean, and a count of zero must not reach the division.
    if (count >= 2)
        out = {out.x / count, out.y / count, out.z / count};
    return count;
}

// ---- sleep notification ----

void cphysics_shell::on_sleeping_changed(const gtl::weak_ptr<cnxph_element>& which)
{
    // The notification holds the element weakly, so it may be gone by the time this runs.
    cnxph_element* element = which.get();
    if (!element)
        return;
    const bool was = element->is_u_awake();
    const bool now = element->is_nx_awake();
    // Equal answers mean there was no change, so neither the count nor the owner is touched.
    if (was == now)
        return;
    if (now) {
        ++awake_count;
        element->raise_flag(phf_u_awake);
    } else {
        // Stays at zero instead of going below it when a sleep arrives with no wake counted.
        awake_count = awake_count ? awake_count - 1 : 0;
        element->reset_flag(phf_u_awake);
        element->velocity = {0, 0, 0};
    }
    // The owner hears of an element's change, not of the shell's as a whole: three elements
    // falling asleep one after another make three calls.
    if (uphysics::iphysics_owner* holder = owner_get())
        holder->on_ph_sleeping_changed(now);
}

// ---- elements by bone ----

cnxph_element* cphysics_shell::element_by_any_bone(u16 bone) const
{
    // Matches any bone the element has geometry for, and the first element found wins. No lock is
    // taken here; callers such as apply_fi and element_get_nx_pos already hold one.
    for (cnxph_element* element : elements)
        if (element->geom_by_bone(bone))
            return element;
    return nullptr;
}

cnxph_element* cphysics_shell::element_by_root_bone(u16 bone) const
{
    // Matches the root bone alone: an element rooted at bone 5 that also carries geometry for bone
    // 6 is found for 6 by element_by_any_bone, but not here.
    for (cnxph_element* element : elements)
        if (element->root_bid() == bone)
            return element;
    return nullptr;
}

cnx_geom* cphysics_shell::geom_by_bone(u16 bone) const
{
    for (cnxph_element* element : elements)
        if (cnx_geom* geom = element->geom_by_bone(bone))
            return geom;
    return nullptr;
}

cnxph_element* cphysics_shell::get_link_element(const cphysics_shell* shell, u16 bone)
{
    return shell ? shell->element_by_any_bone(bone) : nullptr;
}

cphysics_joint* cphysics_shell::joint_by_bone(u16 bone) const
{
    for (cphysics_joint* joint : joints)
        if (joint->bone == bone)
            return joint;
    return nullptr;
}

bool cphysics_shell::is_connected(const cnxph_element* element) const
{
    // A null element must be refused first, or it would match a joint with an empty side.
    if (!element)
        return false;
    for (const cphysics_joint* joint : joints)
        if (joint->first() == element || joint->second() == element)
            return true;
    return false;
}

bool cphysics_shell::_fix_bone(u16 bone)
{
    cnxph_element* element = element_by_any_bone(bone);
    if (element)
        element->fix();
    return element != nullptr;
}

void cphysics_shell::_fix_bones()
{
    // The list holds the bones that build_element recorded for actors described as kinematic. It
    // may not exist, and a listed bone that no element holds is skipped silently.
    if (orig_kinematic)
        for (u16 bone : *orig_kinematic)
            _fix_bone(bone);
}

void cphysics_shell::element_fix(u16 bone)
{
    if (cnxph_element* element = element_by_any_bone(bone))
        element->fix();
    else
        rlog("!G invalid bone id passed to fix!");
}

void cphysics_shell::element_unfix(u16 bone)
{
    if (cnxph_element* element = element_by_any_bone(bone))
        element->unfix(0);
    else
        rlog("!G invalid bone id passed to unfix!");
}

void cphysics_shell::element_lin_vel(u16 bone, const _vec3<float>& v)
{
    ph_write_lock hold(*this);
    if (cnxph_element* element = element_by_any_bone(bone))
        element->lin_vel(v);
    else
        rlog("!G invalid bone id passed to element_lin_vel!");
}

void cphysics_shell::element_ang_vel(u16 bone, const _vec3<float>& w)
{
    if (cnxph_element* element = element_by_any_bone(bone))
        element->ang_vel(w);
    else
        rlog("!G invalid bone id passed to element_ang_vel!");
}

// Gives the pose of the bone, where element_get_nx_xform gives the element's stored world
// transform. On false, out is left untouched.
bool cphysics_shell::element_get_u_xform(u16 bone, _matrix& out) const
{
    ph_read_lock hold(*this);
    const cnxph_element* element = element_by_any_bone(bone);
    if (element)
        out = element->bone_pose();
    return element != nullptr;
}

bool cphysics_shell::element_get_nx_xform(u16 bone, _matrix& out) const
{
    ph_read_lock hold(*this);
    const cnxph_element* element = element_by_any_bone(bone);
    if (element) {
        out = element->world_xform;
        // The fourth components are set outright, so the caller gets a proper affine matrix
        // whatever the stored transform carries there.
        out.i.w = out.j.w = out.k.w = 0;
        out.c.w = 1;
    }
    return element != nullptr;
}

bool cphysics_shell::element_get_nx_pos(u16 bone, _vec3<float>& out) const
{
    ph_read_lock hold(*this);
    const cnxph_element* element = element_by_any_bone(bone);
    if (!element || !element->actor)
        return false;
    // The shell's lock comes first and the scene's second, the order build_element uses as well;
    // taking them the other way round elsewhere could deadlock.
    px::scene_read_lock scene(element->actor->get_scene());
    out = shell_vec(element->actor->global_pose().p);
    return true;
}

bool cphysics_shell::element_set_nx_pos(u16 bone, const _vec3<float>& position)
{
    const cnxph_element* element = element_by_any_bone(bone);
    if (!element || !element->actor)
        return false;
    // One write lock spans both the reading and the writing of the pose, so no other change to the
    // actor falls between them. Only the position is replaced; the orientation is kept.
    px::scene_write_lock scene(element->actor->get_scene());
    px::transform pose = element->actor->global_pose();
    pose.p = shell_px(position);
    element->actor->set_global_pose(pose, false);
    return true;
}

// Reads the skeleton's model data, not the elements, so it needs no built shell. A missing owner,
// skeleton or model, or a bone past the end, returns false and leaves out alone.
bool cphysics_shell::calculate_bone_bindpose(const uphysics::iphysics_owner* holder, u16 bone, _matrix& out)
{
    const uskeleton::skeleton* control = holder ? holder->owner_skeleton() : nullptr;
    const uskeleton::skeleton_value* def = control && control->model ? control->model->skeleton.get() : nullptr;
    if (!def || bone >= def->bones.size())
        return false;
    out = urender::from_43T(def->bones[bone].m2b);
    return true;
}

// ---- queries ----

bool cphysics_shell::ray_query(icform* form, const uspatial::ray_defs& ray, const ray_receiver& receiver)
{
    ph_read_lock hold(*this);
    const uphysics::iphysics_owner* holder = owner_get();
    const cskeleton* skeleton = skeleton_of(holder);
    const uskeleton::skeleton* control = holder ? holder->owner_skeleton() : nullptr;
    // One result serves all the casts: the form is set once, while the element and material are
    // rewritten before each shape is tried.
    uspatial::rq_result result;
    result.form = gtl::weak_ptr<icform>(form);
    bool hit = false;
    // A hit names the element it was on (its place in the shell).
    for (u32 index = 0; index < elements.size(); ++index)
        for (const cnxph_element::raycast_shape_entry& entry : elements[index]->raycast_shapes) {
            result.element = index;
            const u16 bone = entry.geom ? entry.geom->bone : u16(0xFFFF);
            // Shapes of hidden bones do not stop the ray. A shape with no bone, or a shell with no
            // skeleton, skips this test.
            if (skeleton && bone != 0xFFFF && !skeleton->visible().test(bone))
                continue;
            result.material = control && bone != 0xFFFF ? control->bone_material(bone) : u16(0xFFFF);
            // The cast stands on the right of |=, so it runs even after an earlier hit and the
            // receiver can hear of further shapes.
            hit |= raycast_shape(entry.shape, ray, result, receiver);
            // With the first-hit flag the search ends at the first shape struck in element order,
            // which need not be the nearest along the ray.
            if (hit && (ray.query_flags & uspatial::ray_defs::flag_first_hit))
                return true;
        }
    return hit;
}

void cphysics_shell::box_query(const uspatial::box_defs&, const ray_receiver&) {}
