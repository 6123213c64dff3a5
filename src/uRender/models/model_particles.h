#pragma once
// The render side of the particle models, made by the particle library.
//
// A particle effect (kind 11, model_particle_effect) is the render model of
// one playing effect: it owns one instance of the particle manager
// (upapi::effect_inst), binds it to an effect definition (its two particle
// buffers from the renderer's shared memory, its name, its shader, the
// physics particle effect it registers with), starts, moves and stops it
// through its particle control (rparticles::effect), keeps its box and
// sphere from the instance's box, and draws the live particles. The step
// (particles/particle_step.h) simulates the instance on the task pool.
//
// It is an item of the gatherer like a static mesh: its shader's "forward"
// technique puts it in the forward list, and the drawers set up its
// geometry before calling draw. The geometry is shared by every effect:
// vertex declaration 16, the scene constants' four-integer buffer (the
// corner numbers 0 to 3 of a quad) per vertex and the shared quad index
// buffer; draw binds the particles' first 64 bytes as the instance stream,
// in batches of at most 4,096, with the seven particle constants (registers
// 53 to 59). The particles are simulated in world space: draw puts the
// identity world matrix in force before it reads the world-view it inverts.
//
// A particle system (kind 12) plays the effects of its definition's items
// by their timetables (model_particle_system, model_particles_system.cpp):
// model_base's child_count and child list the effects and follow-up
// systems it draws (its render list, at most 64), playing says whether the
// gatherer walks them, and children_lock guards the list while it does.
//
// The mesh server makes both kinds (create_model(11) and (12),
// create_model_pe for a named effect, crender::model_create_particles for
// a named system); the game drives them through p_control().
//
// Threads: the owner (one thread at a time) plays, moves, updates and
// stops an effect; play and stop take the instance's lock around the
// instance's box and particles, move and update take it around the
// placement the step reads. draw runs on the recording (main) thread and
// reads the buffer the last tick published (effect_inst::drawn) without
// the instance's lock; the placement, start time and clock it needs are a
// copy the owner writes under the bounds lock. The destructor runs on the
// main thread (the mesh server's serial update).

#include <atomic>
#include <memory>
#include <vector>

#include "core/math/constants.h"
#include "core/threading/mutex.h"
#include "particles/effect_inst.h"
#include "particles/particle_effect.h"
#include "particles/particle_render.h"
#include "particles/ph_peffect.h"
#include "particles/system_def.h"
#include "uRender/front/shader.h"
#include "uRender/models/model_base.h"

namespace vformat {

// The GPU instance record of a particle: its record's first 64 bytes,
// unchanged (upapi::particle_t).
struct v_particle_quad {
    u8 bytes[64];
};
static_assert(sizeof(v_particle_quad) == 64);

} // namespace vformat

namespace urender {

// The particle material of an effect's shader and texture names: the
// renderer's shader behind the particle library's counted handle.
class particle_material final : public upapi::particle_shader {
public:
    explicit particle_material(shader_ptr made) : shader(std::move(made)) {}

    const shader_ptr shader;
};

class particle_effect_model : public model_base {
public:
    static constexpr u32 vertex_declaration = 16;

    // Records the effect's draw after draw_setup set the shared geometry.
    virtual void draw() = 0;
};

class model_particle_system;

// Kind 11.
class model_particle_effect final : public particle_effect_model, public rparticles::effect {
public:
    // Records per lock of the dynamic stream and per draw command.
    static constexpr u32 batch_records = 4096;
    static constexpr u32 record_size = 64;
    // Models per chunk of the pool.
    static constexpr u32 pool_chunk = 128;

    model_particle_effect();
    ~model_particle_effect() override;
    model_particle_effect(const model_particle_effect&) = delete;
    model_particle_effect& operator=(const model_particle_effect&) = delete;

    // ---- model ----
    rparticles::effect* p_control() const override { return const_cast<model_particle_effect*>(this); }
    u32 get_v_count() const override { return 0; }
    u32 get_f_count() const override { return 0; }
    void draw() override;
    // One set_geometry command: declaration 16, the four corners, the quad
    // indices (the argument is not used).
    void draw_setup_streams(int instanced);

    // ---- particle control ----
    void move(const matrix_43T& transform, const _vec3<float>& velocity, const _vec3<float>& scale) override;
    // The model's box and sphere from the instance's box (the argument is
    // not used).
    void update(int unused) override;
    // The full form: colour (1, 1, 1, 1), no system, simple.
    void play(const matrix_43T& transform, const _vec3<float>& velocity, int always_update, int pausable) override;
    // Starts the instance; a model without a definition stays idle.
    void play(const matrix_43T& transform, const _vec3<float>& velocity, const _vec4<float>& colour,
              bool always_update, bool pausable, model_particle_system* system, bool simple);
    void rewind() override {}
    // keep != 0 lets the particles live out; 0 drops them at once.
    void stop(int keep) override;
    bool playing() const override;
    bool stopping() const override { return false; }
    bool looped() const override { return time_limit() == 0; }
    bool forced_bb() const override;
    u32 time_limit() const override;
    // Binds the definition (null unbinds it): the buffers when the capacity
    // changes, the name, the shader, the physics particle effect. True.
    void compile(upapi::effect_def* definition) override;
    void compile(upapi::system_def* first, upapi::system_def* second) override;
    void append_modifier(upapi::modif_def*, const gtl::weak_ptr<uobject>&, const str_shared&, const _matrix&) override
    {
    }
    void update_modifier(const _matrix&) override {}
    void remove_modifier(upapi::modif_def*, const gtl::weak_ptr<uobject>&) override {}
    void parent_color(const _vec4<float>& colour) override;
    void parent_ca(const coloranim*, u32) override {}

    // The owning system item's update: placement, velocity, colour, scale,
    // then update(int).
    void update(const matrix_43T& transform, const _vec3<float>& velocity, const _vec4<float>& colour,
                const _vec3<float>& scale);

    // ---- queries ----
    u32 count() const;
    bool simple_mode() const;
    bool pausable() const;
    upapi::effect_def* inst_def() const;
    // The buffer the last tick published; null without an instance.
    const upapi::particle_t* particles() const;
    threading::spin_lock& locker();
    void freeze(bool frozen);
    upapi::effect_inst* instance_of() const { return m_inst; }
    // The physics simulates its particles.
    bool has_fluid() const { return !m_fluid.expired(); }
    // Under the instance's lock: physx_update on the current particles.
    void physx_step();

    // The instance records of the particles born or alive, in order: how
    // many were written.
    static u32 fill_gpu_particles(const upapi::particle_t* particles, u32 count, vformat::v_particle_quad* out);
    // Every particle with a physics slot leaves the fluid and is dead.
    static void cleanup_ph_effect(u32 count, upapi::particle_t* particles,
                                  const gtl::weak_ptr<uphysics::i_ph_peffect>& fluid);
    // The fluid's positions back into the particles; dying ones leave it
    // (dead), born ones join it (alive).
    static void physx_update(u32 count, upapi::particle_t* particles,
                             const gtl::weak_ptr<uphysics::i_ph_peffect>& fluid);

    // Every effect model's draws that recorded particles, and the particles
    // they recorded, since the start (the recording thread counts; any
    // thread reads).
    struct draw_totals {
        u32 effects = 0;
        u32 particles = 0;
    };
    static draw_totals drawn_totals();

    // A model from the pool (a chunk of pool_chunk when it is empty); null
    // when the pool cannot grow.
    static model_particle_effect* mem_allocate();
    void mem_deallocate() override;

private:
    // What draw reads of the owner's set-up, under the bounds lock.
    struct draw_setup_copy {
        matrix_43T transform = m43f_identity;
        u32 start_time = 0;
        bool pausable = true;
    };

    void bind_buffers(u32 capacity);
    void bind_shader(upapi::effect_def& definition);
    void release_buffers();
    // The instance's box (valid) scaled, else a speck around the position.
    void refresh_bounds(const upapi::effect_inst& inst);
    void record_constants(const upapi::effect_def& definition, const draw_setup_copy& setup, float blend);
    // How many particles it recorded.
    u32 record_batches(const upapi::effect_inst::shown_buffer& shown);

    gtl::weak_ptr<uphysics::i_ph_peffect> m_fluid;
    upapi::effect_inst* m_inst = nullptr;
    model_particle_system* m_system = nullptr;
    draw_setup_copy m_setup;
};

// Kind 12. The owner (one thread at a time: the object's update, or the
// root's update for its follow-up systems) plays, moves and updates it;
// stop may come from any thread. i_update and the requests run under
// m_update_lock; the render list is replaced under m_render_lock, which
// the gatherer holds while it reads the list.
class model_particle_system final : public model_base, public rparticles::effect {
public:
    static constexpr u32 max_drawn = 64;
    // The key of a follow-up system left where a particle was born or died.
    static constexpr u16 free_key = 0xFFFF;

    model_particle_system();
    ~model_particle_system() override;
    model_particle_system(const model_particle_system&) = delete;
    model_particle_system& operator=(const model_particle_system&) = delete;

    // ---- model ----
    rparticles::effect* p_control() const override { return const_cast<model_particle_system*>(this); }
    u32 child_count() const override { return u32(m_render_list.size()); }
    model_base* child(u32 index) const override { return m_render_list[index].get(); }
    threading::spin_lock* children_lock() override { return &m_render_lock; }

    // ---- particle control ----
    void move(const matrix_43T& transform, const _vec3<float>& velocity, const _vec3<float>& scale) override;
    // i_update once per engine frame (the argument is not used).
    void update(int unused) override;
    // i_update unless the last update ran in this frame number.
    void update_in_frame(u32 frame);
    // Starts the system as a root: iplay with itself as parent.
    void play(const matrix_43T& transform, const _vec3<float>& velocity, int always_update, int pausable) override;
    void iplay(const matrix_43T& transform, const _vec3<float>& velocity, bool always_update, bool pausable,
               model_particle_system* parent);
    // Requests for the next update: rewind (1), hard stop (2), soft stop (3).
    void rewind() override { m_request.store(request_rewind, std::memory_order_relaxed); }
    void stop(int keep) override;
    bool playing() const override { return m_playing.load(std::memory_order_acquire); }
    bool stopping() const override { return m_stopping.load(std::memory_order_relaxed); }
    bool looped() const override { return time_limit() == 0; }
    bool forced_bb() const override { return m_forced_bb; }
    u32 time_limit() const override { return m_def ? m_def->time_limit : 0; }
    // Binds the definition (the physics one when given and different).
    void compile(upapi::system_def* definition, upapi::system_def* physics) override;
    void compile(upapi::effect_def*) override {}
    void append_modifier(upapi::modif_def* definition, const gtl::weak_ptr<uobject>& object,
                         const str_shared& locator, const _matrix& frame) override;
    void update_modifier(const _matrix& frame) override;
    void remove_modifier(upapi::modif_def* definition, const gtl::weak_ptr<uobject>& object) override;
    void parent_color(const _vec4<float>& colour) override { m_parent_color = colour; }
    void parent_ca(const coloranim* animation, u32 start) override
    {
        m_parent_ca = animation;
        m_parent_ca_start = start;
    }

    // ---- queries ----
    upapi::system_def* system_definition() const { return m_def; }
    bool has_modifier() const { return m_modifier != nullptr; }
    // The probability draw: x = x * 214013 + 2531011 from seed 1, giving
    // ((x >> 16) & 0x7FFF) / 32767. Any thread.
    static float sys_random();
    static void seed_sys_random(u32 seed);

    static model_particle_system* mem_allocate(const model_particle_system* source);
    void mem_deallocate() override;

private:
    static constexpr u8 request_none = 0, request_rewind = 1, request_hard_stop = 2, request_soft_stop = 3;

    struct related_system {
        gtl::intrusive_ptr<model> model_ref;
        model_particle_system* system = nullptr;
        u16 key = free_key;
    };
    struct modifier_record {
        upapi::modif_def* def = nullptr;
        gtl::weak_ptr<uobject> object;
        str_shared locator;
        matrix_43T frame = m43f_identity;
    };
    struct item {
        const upapi::sp_item* def = nullptr;
        gtl::intrusive_ptr<model> model_ref;
        model_particle_effect* effect = nullptr;
        std::vector<related_system> related;
    };
    struct drawn_list {
        model_base* models[max_drawn];
        u32 count = 0;
    };

    void create_items();
    void destroy_items();
    void i_update();
    void apply_request();
    void stop_item(item& it, bool keep);
    void play_item(item& it);
    bool root() const { return m_parent == this; }
    // The item's effect fed, its particles' follow-ups started and its
    // related systems updated: whether any is alive; boxes merged in.
    bool update_item(item& it, _vector& min, _vector& max);
    void follow_particles(item& it);
    void start_follow_up(item& it, u16 key, const str_shared& name, const upapi::particle_t& p, bool inherit_root);
    bool update_related(item& it, _vector& min, _vector& max);
    _vec4<float> effect_colour() const;
    void collect(drawn_list& out);
    void publish(const drawn_list& list);
    u32 now() const;

    upapi::system_def* m_def = nullptr;
    u32 m_start_time = 0;
    u32 m_last_update_time = 0;
    // Compared and stored by every caller of update(int), without a lock.
    std::atomic<u32> m_last_update_frame{0};
    matrix_43T m_transform = m43f_identity;
    _vec4<float> m_parent_color = {1, 1, 1, 1};
    const coloranim* m_parent_ca = nullptr;
    u32 m_parent_ca_start = 0;
    _vec3<float> m_velocity = {0, 0, 0};
    _vec3<float> m_scale = {1, 1, 1};
    std::vector<item> m_items;
    mutable threading::spin_lock m_render_lock;
    std::vector<gtl::intrusive_ptr<model_base>> m_render_list;
    // The list being built (the owner's, under m_update_lock), swapped in
    // under m_render_lock; empty between updates.
    std::vector<gtl::intrusive_ptr<model_base>> m_render_next;
    threading::spin_lock m_update_lock;
    std::atomic<bool> m_playing{false};
    std::atomic<bool> m_stopping{false};
    bool m_pausable = true;
    bool m_always_update = false;
    bool m_forced_bb = false;
    // The 65th model was reported in this play.
    bool m_skip_reported = false;
    std::atomic<u8> m_request{request_none};
    model_particle_system* m_parent = nullptr;
    std::unique_ptr<modifier_record> m_modifier;
};

// The step blend factor of a draw: how far the real time since play is
// into the simulated step (1 once it has reached it).
float particle_step_blend(u32 elapsed_ms, u32 step, u32 step_ticks);

} // namespace urender
