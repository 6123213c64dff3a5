// The bone force fields of a movement control: small spheres on bones or
// locators of the character ("ph_force_fields" of its static parameters)
// that push loose bodies, cloth and fluids around it while the world runs
// its advanced physics and the character is near the view and in it.

#include <cmath>

#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "physics/world/nx_world.h"
#include "physics/world/physics_owner.h"
#include "u_character/mov_control_nx.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// Fields farther than 15 m from the view are off.
constexpr float view_range2 = 225;
// Added to the box's half diagonal for the visibility sphere.
constexpr float visibility_margin = 1;
// An effective velocity coefficient up to this gives no power.
constexpr float power_threshold = 0.1f;

// The model-space transform of an attachment point as a matrix.
_matrix matrix_of_43T(const matrix_43T& t)
{
    // Each row of the result is a column of the source, so the translation in column 3 becomes the
    // last row, with 1 at its end.
    return {{t.m[0][0], t.m[1][0], t.m[2][0], 0},
            {t.m[0][1], t.m[1][1], t.m[2][1], 0},
            {t.m[0][2], t.m[1][2], t.m[2][2], 0},
            {t.m[0][3], t.m[1][3], t.m[2][3], 1}};
}

// The turned axis is brought back to unit length, so scale in the owner's transform does not reach
// the field's pose. A zero axis stays zero instead of being divided by its length.
_vector rotate_axis(const _vector& a, const _matrix& m)
{
    _vector r = transform_direction(a, m);
    const float l = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    if (l > 0)
        r.x /= l, r.y /= l, r.z /= l;
    return r;
}

} // namespace

// Asked at each update, so a change takes effect there: once this turns false, _ffs_update
// destroys the fields it had built.
bool mov_control_nx::_ffs_enabled() const
{
    // A control whose controller is gone (destroyed, waiting for its
    // release) builds nothing again.
    if (!controller || !params || params->force_fields.empty() || type() == type_special)
        return false;
    cnxph_world* world = physics_world();
    return world && world->advanced_physX_enabled() != 0;
}

// `out` is written only after the world has made the field, so a failed record leaves nothing to
// undo and the caller just skips it.
bool mov_control_nx::_ff_construct(const u_vector16<static_params::ff_params>& records, u32 index,
                                   const uskeleton::skeleton& skeleton, mc_ff& out)
{
    const static_params::ff_params& record = records[index];
    const uskeleton::skeleton_value* definition = skeleton.model ? skeleton.model->skeleton.get() : nullptr;
    if (!definition)
        return false;
    const bool is_bone = (record.flags & static_params::ff_params::flag_is_bone) != 0;
    const uskeleton::nb_pair* entry = uskeleton::find_nb(is_bone ? definition->bone_index : definition->locator_index, record.bone_name);
    cnxph_world* world = physics_world();
    if (!entry || !world)
        return false;
    icform_shape::shape_list shapes;
    icform_shape::shape_def* sphere = shapes.emplace_back();
    sphere->kind = force_field_data::shape_sphere;
    sphere->radius = record.radius;
    uphysics::i_ph_force_field* field = world->invoke_mc_field(shapes, 0, {0, 0, 0}, 0, 0, 1);
    if (!field)
        return false;
    out.field = field;
    // Skipped records make the field list shorter than the record list, so a field keeps its
    // record's index: if record 0 fails and record 1 works, field 0 holds index 1.
    out.record = index;
    out.attach = s16(entry->id & 0x7FFF);
    field->activate(1);
    return true;
}

uskeleton::skeleton* mov_control_nx::owner_skeleton() const
{
    const uphysics::iphysics_owner* object = uphysics::physics_owner_of(m_owner);
    return object ? object->owner_skeleton() : nullptr;
}

// Without an owner, skeleton or parameters it returns before setting ffs_built, so the next update
// tries again. Once the flag is set, records that failed are not retried until the fields are
// destroyed.
void mov_control_nx::_ffs_construct()
{
    uskeleton::skeleton* skeleton = owner_skeleton();
    if (!uphysics::physics_owner_of(m_owner) || !skeleton || !params)
        return;
    const u_vector16<static_params::ff_params>& records = params->force_fields;
    for (u32 i = 0; i < records.size() && m_bone_fields.size() < 65535; ++i) {
        mc_ff made;
        if (_ff_construct(records, i, *skeleton, made))
            m_bone_fields.push_back(std::move(made));
    }
    state.ffs_built = 1;
}

// The world must get the fields before the list is cleared, as the list holds the handles to them.
// Clearing ffs_built lets a later update build them anew.
void mov_control_nx::_ffs_destroy()
{
    if (cnxph_world* world = physics_world())
        for (mc_ff& each : m_bone_fields)
            world->destroy_force_field(each.field.get());
    m_bone_fields.clear();
    m_bone_fields.shrink_to_fit();
    state.ffs_built = 0;
}

// Field 0 answers for the whole list. That holds because each field is activated when made and all
// are switched together here; switching one alone would break the test.
void mov_control_nx::_ffs_activate(bool on)
{
    if (m_bone_fields.empty() || m_bone_fields[0].field->is_active() == on)
        return;
    for (mc_ff& each : m_bone_fields)
        each.field->activate(on);
}

// The work is spread over calls: one call builds the fields and returns, later ones wait until
// field 0 is constructed and then move and power them.
void mov_control_nx::_ffs_update()
{
    if (!_ffs_enabled()) {
        if (state.ffs_built)
            _ffs_destroy();
        return;
    }
    if (!state.ffs_built) {
        _ffs_construct();
        return;
    }
    if (m_bone_fields.empty() || !m_bone_fields[0].field->is_contructed())
        return;
    const px::vec3 centre = position + centre_offset();
    const _vec3<float>& half = params->box_size[state.cur_box < 3 ? state.cur_box : 0];
    const float radius = std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z) + visibility_margin;
    const _vector& view = engine.camera().position;
    const px::vec3 off = centre - px::vec3{view.x, view.y, view.z};
    const bool visible =
        px::dot(off, off) < view_range2 && engine.camera().view.overlap_sphere(_sphere{{centre.x, centre.y, centre.z}, radius});
    // Must come before the early return below, or fields going out of view would stay switched on
    // where they last were.
    _ffs_activate(visible);
    const uphysics::iphysics_owner* object = uphysics::physics_owner_of(m_owner);
    uskeleton::skeleton* skeleton = owner_skeleton();
    if (!visible || !object || !skeleton)
        return;
    const _matrix& world = object->owner_xform();
    const float speed = px::length(velocity_out);
    for (mc_ff& each : m_bone_fields) {
        const static_params::ff_params& record = params->force_fields[each.record];
        const _matrix bone = matrix_of_43T(skeleton->attp_transform(u16(each.attach), 0));
        // The offset is added along the model's axes, not the bone's, so it does not turn with the
        // bone.
        const _vec3<float> p{bone.c.x + record.offset.x, bone.c.y + record.offset.y, bone.c.z + record.offset.z};
        const _matrix pose{rotate_axis(bone.i, world), rotate_axis(bone.j, world), rotate_axis(bone.k, world),
                           transform_point(_vector{p.x, p.y, p.z, 1}, world)};
        each.field->update_xform(pose);
        // With flag_use_mc_vel the push grows with the character's speed: at vel_coef 0.5, 3 m/s
        // gives 1.5, while standing still gives 0 and so no power.
        const float k = record.flags & static_params::ff_params::flag_use_mc_vel ? record.vel_coef * speed
                                                                                 : record.vel_coef;
        each.field->update_power_and_vel(k > power_threshold ? record.power : 0, {k, 0, 0});
    }
}
