#pragma once
// u_object_effect_mleaf: an effect object (class "EFFECTM") that runs one
// particle effect, a leaf, for each script action that started one, besides
// its own. The leaves are not saved: after a load the actions start them
// again.
//
// An object draws at most three models: the leaves share them with the
// object's model and its own particles, and the newest action always gets a
// leaf at the cost of the oldest.
//
// Threads: as uobject_effect.

#include "core/containers/u_hvector.h"
#include "objects/effects/uobject_effect.h"

class u_object_effect_mleaf : public uobject_effect {
public:
    struct particle_info {
        // Set by particles_update for a local, position-only leaf.
        _matrix xform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        model_ref model;
        // The owning action: its identity only, never dereferenced.
        const vs::iaction_play_particles* action = nullptr;
        u8 local = 0;
        u8 position_only = 0;
    };

    ~u_object_effect_mleaf() override = default;

    float radius() const override;
    bool spatial_bounding_box(_aabb3& box) const override;
    void update_xform(u32 time, _matrix& out) override;
    void update_renderable(uscheduler_spu::renderstate& state) const override;
    void force_transform(const _matrix& m, int mode) override;
    u32 update_type() const override;
    bool spatial_aabb(_aabb3& box, _aabb3* own, int* has_own) const override;
    void vs_play_particles(const vs::iaction_play_particles* action, const vs::iaction_play_particles_ex* ex,
                           const serializable_vs_callback& callback) override;
    void vs_stop_particles(const vs::iaction_play_particles* action, const serializable_vs_callback& callback) override;
    void vs_play_particle_modifier(const vs::iaction_play_particle_modifier* action,
                                   const serializable_vs_callback& callback) override;
    void vs_stop_particle_modifier(const vs::iaction_play_particle_modifier* action,
                                   const serializable_vs_callback& callback) override;
    void vs_particles_color(const _vec4<float>& color) override;

    // The action's leaf; with `create`, a new one (or the oldest, stopped
    // and handed over, when the limit is reached); else null.
    particle_info* find_particle_info(const vs::iaction_play_particles* action, int create);
    // 3, minus one for a render model and one for the own particles.
    u32 leaf_limit() const;

    u_hvector<particle_info, 3> leaves;

private:
    void remove_leaf(u32 index);
};
