/*
 * Ties an entity's lifetime to the sequence player of its model, and in the derived class carries
 * a second model on an attachment point of the first. Loading reads the entity's fields, creates
 * the player and hands it to the plan mixin; unloading and model deletion take both away again.
 * Each frame the entity's state goes first and the plan second, so the player advances with
 * current values. For the second model, update_xform decides visibility and placement, and the
 * dependency, draw and bounds methods go by that result.
 */
#include "objects/kinds/anim_entity.h"

#include <algorithm>

#include "animation/skeleton/skeleton.h"
#include "core/archive/archive_fields.h"
#include "core/math/object_math.h"
#include "objects/base/attachment.h"
#include "objects/scheduler/entity_scheduler.h"
#include "uRender/front/server.h"
#include "uRender/models/model.h"

namespace {

// The render server's flags of a model that is not scaled.
constexpr u32 plain_model = 1;

} // namespace

void anim_entity::update_state(u32 dt)
{
    centity::update_state(dt);
    animated_planned::update_state();
}

void anim_entity::load_dynamic(u_archive& in, u16 version)
{
    centity::load_dynamic(in, version);
    create_animated(model);
    // The mixin gets the player only after create_animated has made it; an entity without a model
    // hands over null.
    on_skeleton_adv(sequence, model ? model->control() : nullptr);
}

void anim_entity::unload_dynamic()
{
    centity::unload_dynamic();
    destroy_animated();
    on_skeleton_adv(nullptr, nullptr);
}

// The player goes with the model: the mixin lets go of it too, so that no
// later update reaches a deleted player.
void anim_entity::on_delete_model()
{
    destroy_animated();
    on_skeleton_adv(nullptr, nullptr);
    centity::on_delete_model();
}

void anim_entity::load_active(u_archive& in, u16 version)
{
    centity::load_active(in, version);
    animated_planned::load_active(in, version);
}

void anim_entity::save_active(u_archive& out)
{
    centity::save_active(out);
    animated_planned::save_active(out);
}

u32 anim_entity::update_type() const
{
    return centity::update_type() | update_sequences;
}

// ---- anim_entitym ---------------------------------------------------------------------

void anim_entitym::load_dynamic(u_archive& in, u16 version)
{
    // The name comes ahead of the entity's own fields because save_dynamic writes it there; moving
    // this read would shift those that follow.
    const str_shared sub = archive_fields::r_reference(in, 0, "subent", "ref_model");
    m_sub_model = sub.size() && g_render ? g_render->model_create(sub, nullptr, plain_model) : nullptr;
    m_sub_xform = object_math::identity_matrix;
    m_sub_visible = 0;
    anim_entity::load_dynamic(in, version);
    m_sub_offset = in.r_pose_43T(0, "subent_offset");
    // The main skeleton is there only once the base load has run, and the saved point name is
    // looked up in it.
    const uskeleton::skeleton* control = skeleton();
    m_sub_point = load_attp(in, "subent_attp", control ? control->model.get() : nullptr);
    if (m_sub_model && m_sub_model->control())
        m_sub.create_animated(m_sub_model);
}

void anim_entitym::save_dynamic(u_archive& out)
{
    out.w_str(0, "subent", "ref_model", m_sub_model ? m_sub_model->name() : str_shared());
    anim_entity::save_dynamic(out);
    out.w_pose_43T(0, "subent_offset", "pose, matrix_43T", m_sub_offset);
    const uskeleton::skeleton* control = skeleton();
    save_attp(out, "subent_attp", m_sub_point, control ? control->model.get() : nullptr);
}

void anim_entitym::unload_dynamic()
{
    m_sub.destroy_animated();
    anim_entity::unload_dynamic();
}

void anim_entitym::on_create_model()
{
    anim_entity::on_create_model();
    uobject::on_create_model(m_sub_model);
}

// The sub-model's player goes before its model does.
void anim_entitym::on_delete_model()
{
    anim_entity::on_delete_model();
    m_sub.destroy_animated();
    uobject::on_delete_model(m_sub_model);
    m_sub_visible = 0;
}

// The base call fills `out` first, since the sub-entity's matrix is built on it. Visibility starts
// from 0 on each call, so an early return leaves the sub-entity hidden.
void anim_entitym::update_xform(u32 dt, _matrix& out)
{
    anim_entity::update_xform(dt, out);
    const uskeleton::skeleton* control = skeleton();
    m_sub_visible = 0;
    if (!control || !m_sub_model || !m_sub_model->control() || m_sub_point == no_bone)
        return;
    m_sub_visible = control->attp_visible(m_sub_point) ? 1 : 0;
    if (m_sub_visible)
        calc_att_matrix(m_sub_xform, nullptr, out, scale_allowed() ? 1 : 0, control, m_sub_point, m_sub_offset,
                        nullptr, nullptr);
}

void anim_entitym::update_state(u32 dt)
{
    anim_entity::update_state(dt);
    // The sub-player advances with the main model's parameter values, so both respond to the same
    // inputs.
    if (m_sub.sequence)
        m_sub.sequence->update_state(sequence_params());
}

// A sequence number holds within one sequence set, so the main number is turned into a name and
// searched for in the sub-model's set.
void anim_entitym::on_seq_start(u32 seq)
{
    if (!m_sub.sequence || !player())
        return;
    const u32 mirrored = m_sub.sequence->find_seq(player()->seq_name(seq));
    m_sub.sequence->blend_restart(0, mirrored, {}, 1.0f, 0, -1.0f);
}

void anim_entitym::update_dependencies(u32 time)
{
    anim_entity::update_dependencies(time);
    if (m_sub_visible)
        update_model(m_sub_model, nullptr);
}

void anim_entitym::update_renderable(uscheduler_spu::renderstate& state) const
{
    anim_entity::update_renderable(state);
    // The cast is needed because this method is const while add takes a mutable matrix pointer.
    if (m_sub_visible)
        state.add(const_cast<_matrix*>(&m_sub_xform), m_sub_model);
}

float anim_entitym::radius() const
{
    const float own = anim_entity::radius();
    return m_sub_visible ? std::max(own, m_sub_model->bounding_sphere.r) : own;
}

_aabb3 anim_entitym::sub_box() const
{
    // Callers check m_sub_visible first, which is set only with a sub-model present; without that
    // check the pointer may be null.
    return object_math::carried_box(m_sub_xform, m_sub_model->bounding_box);
}

bool anim_entitym::spatial_bounding_box(_aabb3& box) const
{
    const bool own = anim_entity::spatial_bounding_box(box);
    if (!m_sub_visible)
        return own;
    const _aabb3 sub = sub_box();
    if (!own) {
        box = sub;
        return true;
    }
    // Each axis takes the outer bound: own x from -1 to 1 and sub x from 0 to 3 give -1 to 3. The
    // w parts stay the entity's.
    box.min = {std::min(box.min.x, sub.min.x), std::min(box.min.y, sub.min.y), std::min(box.min.z, sub.min.z),
               box.min.w};
    box.max = {std::max(box.max.x, sub.max.x), std::max(box.max.y, sub.max.y), std::max(box.max.z, sub.max.z),
               box.max.w};
    return true;
}
