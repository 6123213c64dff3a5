/*
 * Gives emitter benchmarks a model and effect that cost about one matrix copy per call. The model
 * holds its effect by value and hands out a pointer to it, which is good only while the model
 * lives. Placing goes through move or play, which write the same field, so the later call wins.
 */
#pragma once
// A particle model whose effect always plays and only keeps where it was
// placed: for the benchmarks that move emitters every frame.

#include "particles/particle_effect.h"
#include "uRender/models/model.h"

namespace bench {

class still_effect final : public rparticles::effect {
public:
    void move(const matrix_43T& transform, const _vec3<float>&, const _vec3<float>&) override { placed = transform; }
    void update(int) override {}
    void play(const matrix_43T& transform, const _vec3<float>&, int, int) override { placed = transform; }
    void rewind() override {}
    void stop(int) override {}
    // Stays true even after stop, so a caller that waits for the effect to end would never finish.
    bool playing() const override { return true; }
    bool stopping() const override { return false; }
    bool looped() const override { return true; }
    bool forced_bb() const override { return false; }
    u32 time_limit() const override { return 0; }
    void compile(upapi::effect_def*) override {}
    void compile(upapi::system_def*, upapi::system_def*) override {}
    void append_modifier(upapi::modif_def*, const gtl::weak_ptr<uobject>&, const str_shared&, const _matrix&) override {}
    void update_modifier(const _matrix&) override {}
    void remove_modifier(upapi::modif_def*, const gtl::weak_ptr<uobject>&) override {}
    void parent_color(const _vec4<float>&) override {}
    void parent_ca(const coloranim*, u32) override {}
    matrix_43T placed{};
};

class still_model final : public urender::model {
public:
    const str_shared& name() const override { return m_name; }
    uskeleton::skeleton* control() override { return nullptr; }
    // The accessor is const but its result is mutable, hence the cast; writing through it is
    // defined only if the model object itself is not const.
    rparticles::effect* p_control() const override { return const_cast<still_effect*>(&m_effect); }

private:
    str_shared m_name{"bench_particles"};
    still_effect m_effect;
};

} // namespace bench
