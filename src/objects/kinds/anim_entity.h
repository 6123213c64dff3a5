#pragma once
// anim_entity ("O_ANIM_ENTITY"): a gameplay entity whose model plays
// sequences through a plan (animated_planned): props, hazards, plants and
// capture points that walk the transition graph of their model's sequence
// set to the sequence a script or the game asks for.
//
// The mixin is bound to the model's sequence player while the level data is
// loaded and let go on unload or when the model is deleted. Plan steps end
// through the saveable call target "animated_planned:on_seq_end_internal"
// aimed at the entity, so a saved plan walks on after a load.
//
// anim_entitym (no class id of its own; the spider web derives from it):
// an anim_entity carrying a second model, the sub-entity, fixed with an
// offset to one of the main model's attachment points. Each plan step that
// starts plays the sequence of the same name on the sub-model, so the two
// move together. The sub-entity is shown, updated, drawn and counted in the
// bounds only while visible: the transform update sets it when the
// sub-model has a skeleton, the point exists and the main skeleton shows it.
//
// Saved state: the entity's dynamic data; active data is the entity's,
// then the plan's (animated.h). anim_entitym's dynamic data is "subent"
// (the sub-model's name), the entity's fields, "subent_offset" (a pose)
// and "subent_attp" (the point by name; none when the skeleton lacks it).
//
// Threads: loaded, updated and saved on the game thread, under the
// entity's update lock (game_lock for scripts on other threads).

#include "animation/player/animated.h"
#include "core/math/object_math.h"
#include "objects/kinds/centity.h"
#include "objects/motion/motion_holders.h"

class anim_entity : public centity, public animated_holder, public animated_planned {
public:
    // The update scheduler's bit of objects that play sequences.
    static constexpr u32 update_sequences = 0x200;

    anim_entity() : animated_planned(&m_params) {}

    using animated_planned::update_state;
    // The entity's update, then the player advances with the values.
    void update_state(u32 dt) override;
    void unload_dynamic() override;
    void load_dynamic(u_archive& in, u16 version) override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    u32 update_type() const override;
    using centity::on_delete_model;
    void on_delete_model() override;
    void* game_shared_lock() override { return &game_lock(); }
    animated_planned* dcast_animated_planned() override { return this; }

    uskeleton::param_values& sequence_params() { return m_params; }

protected:
    serializable_callback seq_end_callback() override { return planned_seq_end_callback(*this); }

private:
    uskeleton::param_values m_params;
};

class anim_entitym : public anim_entity {
public:
    float radius() const override;
    bool spatial_bounding_box(_aabb3& box) const override;
    void update_xform(u32 dt, _matrix& out) override;
    void update_state(u32 dt) override;
    using anim_entity::update_state;
    void update_dependencies(u32 time) override;
    void update_renderable(uscheduler_spu::renderstate& state) const override;
    void unload_dynamic() override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    using anim_entity::on_create_model;
    void on_create_model() override;
    using anim_entity::on_delete_model;
    void on_delete_model() override;
    // The main step's sequence, by name, on the sub-model's channel 0.
    void on_seq_start(u32 seq) override;

    const gtl::intrusive_ptr<urender::model>& sub_model() const { return m_sub_model; }
    const _matrix& sub_xform() const { return m_sub_xform; }
    u16 sub_point() const { return m_sub_point; }
    bool sub_visible() const { return m_sub_visible != 0; }
    uskeleton::skeleton_adv* sub_player() const { return m_sub.sequence; }

private:
    // The sub-model's box carried by the sub-entity's transform.
    _aabb3 sub_box() const;

    animated_holder m_sub;
    _matrix m_sub_xform = object_math::identity_matrix;
    matrix_43T m_sub_offset = m43f_identity;
    u16 m_sub_point = no_bone;
    u8 m_sub_visible = 0;
    gtl::intrusive_ptr<urender::model> m_sub_model;
};
