#pragma once
// The render side of the particle models, made by the particle library.
//
// A particle effect (kind 11) is an item of the gatherer like a static
// mesh: its shader and material come from model_base, and the material-
// sorted drawing sets up its geometry before calling draw. The geometry is
// shared by every effect: vertex declaration 16, the scene constants'
// four-integer buffer (the corner numbers 0 to 3 of a quad) per vertex and
// the shared quad index buffer; draw binds its own particle records as the
// instance stream (64 bytes each) and records the instanced draw.
//
// A particle system (kind 12) is a container of effects: model_base's
// child_count and child list them, playing says whether the gatherer walks
// them, and children_lock guards the list while it does.
//
// The mesh server makes both kinds empty (create_model(11) and (12),
// create_model_pe for a named effect, crender::model_create_particles for
// a named system); the game drives them through p_control(). Until the
// particle library simulates particles, they keep the play state the game
// sets and hold no particles: an effect draws nothing and a system has no
// effects.
//
// Threads: draw runs on the recording (main) thread; the play state is
// written by the thread that updates the owning object.

#include "core/math/constants.h"
#include "particles/particle_effect.h"
#include "uRender/models/model_base.h"

namespace urender {

class particle_effect_model : public model_base {
public:
    static constexpr u32 vertex_declaration = 16;

    // Records the effect's draw after draw_setup set the shared geometry.
    virtual void draw() = 0;
};

// The play state of a particle model as the game sets it: where it stands,
// whether it plays or stops, the definitions it was compiled from.
class particle_play_state : public rparticles::effect {
public:
    void move(const matrix_43T& transform, const _vec3<float>& velocity, const _vec3<float>& scale) override;
    void update(int detached) override { (void)detached; }
    void play(const matrix_43T& transform, const _vec3<float>& velocity, int local, int reserved) override;
    void rewind() override {}
    void stop(int keep) override;
    bool playing() const override { return m_playing; }
    bool stopping() const override { return false; }
    bool looped() const override { return false; }
    bool forced_bb() const override { return false; }
    u32 time_limit() const override { return 0; }
    void compile(upapi::effect_def* definition) override { m_effect = definition; }
    void compile(upapi::system_def* first, upapi::system_def* second) override;
    void append_modifier(upapi::modif_def*, const gtl::weak_ptr<uobject>&, const str_shared&, const _matrix&) override
    {
    }
    void update_modifier(const _matrix&) override {}
    void remove_modifier(upapi::modif_def*, const gtl::weak_ptr<uobject>&) override {}
    void parent_color(const _vec4<float>&) override {}
    void parent_ca(const coloranim*, u32) override {}

    upapi::effect_def* effect_definition() const { return m_effect; }
    upapi::system_def* system_definition() const { return m_system; }
    upapi::system_def* physics_definition() const { return m_physics; }
    const matrix_43T& transform() const { return m_transform; }

private:
    matrix_43T m_transform = m43f_identity;
    upapi::effect_def* m_effect = nullptr;
    upapi::system_def* m_system = nullptr;
    upapi::system_def* m_physics = nullptr;
    bool m_playing = false;
};

// Kind 11.
class model_particle_effect final : public particle_effect_model, public particle_play_state {
public:
    rparticles::effect* p_control() const override { return const_cast<model_particle_effect*>(this); }
    bool playing() const override { return particle_play_state::playing(); }
    // No particles to draw yet.
    void draw() override {}

    static model_particle_effect* mem_allocate(const model_particle_effect* source);
    void mem_deallocate() override;
};

// Kind 12.
class model_particle_system final : public model_base, public particle_play_state {
public:
    rparticles::effect* p_control() const override { return const_cast<model_particle_system*>(this); }
    bool playing() const override { return particle_play_state::playing(); }

    static model_particle_system* mem_allocate(const model_particle_system* source);
    void mem_deallocate() override;
};

} // namespace urender
