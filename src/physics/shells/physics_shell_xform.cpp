// The physics shell between its owner, the owner's skeleton and the
// physics actors: attachment, the owner's transform from a simulated root
// element, placing elements at their bones, the bone callback; and the
// shell in water.

#include <algorithm>
#include <cmath>

#include "animation/skeleton/skeleton_value.h"
#include "core/log/log.h"
#include "core/math/urandom.h"
#include "physics/shells/nx_element.h"
#include "physics/shells/physics_shell.h"
#include "physics/shells/shell_math.h"
#include "vEdiroz/engine/cengine.h"

using object_math::product;

// ---- attachment ----

void cphysics_shell::attach(const _matrix& m)
{
    {
        ph_write_lock hold(*this);
        attach_stamp = s32(engine.frame());
    }
    ph_write_lock hold(*this);
    raise_flag(phf_attached);
    if (elements.empty())
        return;
    bool any_fixed = false;
    for (const cnxph_element* element : elements)
        any_fixed = any_fixed || element->is_fixed();
    if (!any_fixed)
        elements[0]->fix();
    for (cnxph_element* element : elements)
        element->move_to_bone(m, 1);
}

void cphysics_shell::attached_xform(const _matrix& m)
{
    if (read_flag(phf_no_attached_moves))
        return;
    ph_write_lock hold(*this);
    _move_to_bone(m);
}

void cphysics_shell::attached_xform(const _matrix& m, int mode)
{
    ph_write_lock hold(*this);
    _move_to_bone(m, mode);
}

void cphysics_shell::_move_to_bone(const _matrix& m)
{
    if (!read_flag(phf_no_attached_moves))
        _move_to_bone(m, 0);
}

void cphysics_shell::_move_to_bone(const _matrix& m, int mode)
{
    for (cnxph_element* element : elements)
        element->move_to_bone(m, mode);
}

void cphysics_shell::detach(int keep_kinematic)
{
    {
        ph_write_lock hold(*this);
        reset_flag(phf_attached);
        for (cnxph_element* element : elements)
            if (element->is_fixed())
                element->unfix(keep_kinematic);
    }
    if (!keep_kinematic && read_flag(phf_kinematic))
        kinematic(false);
}

// ---- the owner's transform ----

namespace {

// P's axes take the lengths of m's axes when m is scaled (any squared
// length more than 0.01 from 1), so the object keeps its scale.
void keep_scale(_matrix& p, const _matrix& m)
{
    const _vector* axes[3] = {&m.i, &m.j, &m.k};
    _vector* out[3] = {&p.i, &p.j, &p.k};
    float squared[3];
    bool scaled = false;
    for (int a = 0; a < 3; ++a) {
        squared[a] = axes[a]->x * axes[a]->x + axes[a]->y * axes[a]->y + axes[a]->z * axes[a]->z;
        scaled = scaled || std::fabs(squared[a] - 1.0f) > 0.01f;
    }
    if (!scaled)
        return;
    for (int a = 0; a < 3; ++a) {
        const float length = std::sqrt(squared[a]);
        out[a]->x *= length, out[a]->y *= length, out[a]->z *= length;
    }
}

} // namespace

void cphysics_shell::interpolate_transform(_matrix& m, float)
{
    ph_write_lock hold(*this);
    if (elements.empty())
        return;
    if ((read_flag(phf_kinematic | phf_attached | phf_no_attached_moves)) == phf_kinematic)
        for (cnxph_element* element : elements)
            element->move_to_bone(m, 0);
    cnxph_element& root = *elements[0];
    if (root.read_flag(phf_bone_driven)) {
        _matrix p = root.bone_pose();
        keep_scale(p, m);
        m = product(inverse_xform(root.bone_matrix), p);
    }
    uphysics::iphysics_owner* holder = owner_get();
    const uphysics::iphysics_owner* parent = holder ? holder->owner_parent() : nullptr;
    const bool attached_now = parent && parent->is_alive();
    if (attach_stamp == s32(engine.frame()) || attached_now != (read_flag(phf_attached) != 0)) {
        if (holder)
            holder->on_ph_sleeping_changed(true);
        return;
    }
    if (!holder || !holder->owner_model())
        return;
    const _matrix owner_unit = owner_unit_xform(holder);
    const cskeleton* skeleton = skeleton_of(holder);
    for (cnxph_element* element : elements)
        if (!element->read_flag(phf_kinematic))
            element->u_update(owner_unit, skeleton);
}

void cphysics_shell::force_global_pose(const _matrix& m)
{
    ph_write_lock hold(*this);
    const uphysics::iphysics_owner* holder = owner_get();
    for (cnxph_element* element : elements) {
        _matrix inverse_bind = m4f_identity;
        calculate_bone_bindpose(holder, element->root_bid(), inverse_bind);
        element->_apply_transformation(inverse_bind, m);
    }
}

void cphysics_shell::_place2bone()
{
    for (cnxph_element* element : elements)
        element->_place2bone();
}

// ---- the skeleton's callback ----

void cphysics_shell::callback(_matrix& bone_matrix, const uskeleton::bone_def* bone, u32)
{
    ph_read_lock hold(*this);
    const cnxph_element* element = bone ? element_by_root_bone(bone->id) : nullptr;
    if (element) {
        element->callback(bone_matrix, bone);
        return;
    }
    const uphysics::iphysics_owner* holder = owner_get();
    rlog("!P: physics callback - no element for bone [%s] found! Object: [%s]", bone ? bone->name.c_str() : "unknown",
         holder ? holder->owner_name().c_str() : "");
}

bool cphysics_shell::pose_for_bone(u16 bone, _matrix& out) const
{
    ph_read_lock hold(*this);
    const cnxph_element* element = element_by_any_bone(bone);
    if (element)
        element->callback(out, nullptr);
    return element != nullptr;
}

// ---- water ----

// One hold of the scene's writer lock for the shell: the mean velocity's
// reads and each element's push re-enter it (an element in another scene,
// which a shell never has, would still take its own scene's lock).
void cphysics_shell::_update_in_water(float surface_y)
{
    const auto floating = std::find_if(elements.begin(), elements.end(), [](cnxph_element* element) {
        return element->read_flag(phf_in_water) && element->dynamic();
    });
    if (floating == elements.end())
        return;
    px::scene_write_lock hold_all((*floating)->actor->get_scene());
    px::vec3 sum;
    u32 count = 0;
    for (cnxph_element* element : elements) {
        px::rigid_dynamic* d = element->read_flag(phf_in_water) ? element->dynamic() : nullptr;
        if (!d)
            continue;
        px::scene_read_lock hold(element->actor->get_scene());
        sum += d->linear_velocity();
        ++count;
    }
    if (count == 0)
        return;
    const px::vec3 mean = sum * (1.0f / float(count));
    if (px::dot(mean, mean) < 0.04f)
        return;
    for (cnxph_element* element : elements)
        if (element->read_flag(phf_in_water))
            _calculate_buoyancy(*element, surface_y);
}

namespace {

// One sample's push: its upward force and the damping its depth asks for;
// false for a point that is not below the surface (it draws nothing).
struct buoyancy_sample {
    float force, linear, angular;
};

// The push of a sample at depth d (below zero), its random share of the
// depth from `unit`.
buoyancy_sample buoyancy_at(float mass, float d, float weight, float unit)
{
    const float r = unit * 0.2f - 0.1f;
    return {mass * weight * 0.5f * (-d * (1.0f + r) + 4.0f), std::fabs(4.0f * d) + 0.2f,
            std::fabs(0.5f * d) + 0.2f};
}

bool sample_buoyancy(float mass, float surface_y, float y, float weight, buoyancy_sample& out)
{
    const float d = y - surface_y;
    if (d >= 0)
        return false;
    out = buoyancy_at(mass, d, weight, urandom::game.unit());
    return true;
}

} // namespace

// The element's nine samples are read and pushed under one write lock,
// summed into one force and torque, with the damping of the last submerged
// sample (which sample-by-sample setting leaves).
void cphysics_shell::_calculate_buoyancy(cnxph_element& element, float surface_y)
{
    px::rigid_dynamic* d = element.dynamic();
    if (!d)
        return;
    {
        px::scene_write_lock hold(element.actor->get_scene());
        px::shape* first = nullptr;
        if (d->is_sleeping() || (d->body_flags() & px::body_flag::kinematic) || element.actor->shapes(&first, 1) == 0)
            return;
        const px::transform actor = element.actor->global_pose();
        const px::transform pose = actor * first->local_pose();
        // The shape's box in its own frame, carried to the world corner by
        // corner: each sample then sits at a corner of the shape itself.
        const px::bounds3 box = px::geometry_local_bounds(first->geometry(), 1.01f);
        px::vec3 points[9];
        points[0] = actor.apply(d->cmass_local_pose().p);
        px::box_corners_at(pose, box, points + 1);
        const float mass = d->mass();
        // The submerged samples first, so that their random shares are
        // drawn in one run (one atomic step of the shared generator, the
        // numbers sample by sample draws would give).
        u32 under[9];
        u32 pushed = 0;
        for (u32 p = 0; p < 9; ++p)
            if (!(points[p].y - surface_y >= 0))
                under[pushed++] = p;
        if (pushed == 0)
            return;
        float shares[9];
        urandom::game.units(shares, pushed);
        px::force_sum pushes(*d);
        buoyancy_sample last;
        for (u32 k = 0; k < pushed; ++k) {
            const u32 p = under[k];
            last = buoyancy_at(mass, points[p].y - surface_y, p == 0 ? 1.0f : 0.0005f, shares[k]);
            pushes.add({0, last.force, 0}, points[p]);
        }
        d->set_damping(last.linear, last.angular);
        pushes.apply(*d);
    }
    element.note_push();
}

void cphysics_shell::_calculate_buoyancy(cnxph_element& element, float surface_y, const _vec3<float>& point,
                                         float weight)
{
    buoyancy_sample sample;
    if (!element.dynamic() || !sample_buoyancy(element.mass(), surface_y, point.y, weight, sample))
        return;
    element.set_lin_damping(sample.linear);
    element.set_ang_damping(sample.angular);
    element.apply_fi({0, sample.force, 0}, false, &point);
}
