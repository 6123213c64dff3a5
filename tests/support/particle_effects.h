#pragma once
// Particle models whose effects record what was asked of them (plays,
// rewinds, moves, updates, stops), and a renderer that hands them out:
// names that begin with "loop" loop, names that begin with "missing" name
// no particle system. It records the particle models it is asked to draw.
// For the muzzle flame's and the HUD particles' tests.

#include <string>
#include <vector>

#include "particles/particle_effect.h"
#include "uRender/front/server.h"
#include "uRender/models/model.h"

namespace support {

// What the view model asked of one effect.
struct effect_log {
    int plays = 0, rewinds = 0, moves = 0, updates = 0, stops = 0;
    matrix_43T played_at = {};
    // The last play's camera-fixed and HUD flags, the last stop's keep.
    int local = -1, hud_flag = -1, keep = -1;
};

class test_effect final : public rparticles::effect {
public:
    test_effect(effect_log& log, bool looped) : m_log(log), m_looped(looped) {}
    void move(const matrix_43T&, const _vec3<float>&, const _vec3<float>&) override { ++m_log.moves; }
    void update(int) override { ++m_log.updates; }
    void play(const matrix_43T& transform, const _vec3<float>&, int local, int hud_flag) override
    {
        ++m_log.plays;
        m_log.played_at = transform;
        m_log.local = local;
        m_log.hud_flag = hud_flag;
        m_playing = true;
    }
    void rewind() override { ++m_log.rewinds; }
    void stop(int keep) override
    {
        ++m_log.stops;
        m_log.keep = keep;
        m_playing = false;
    }
    bool playing() const override { return m_playing; }
    bool stopping() const override { return false; }
    bool looped() const override { return m_looped; }
    bool forced_bb() const override { return false; }
    u32 time_limit() const override { return 0; }
    void compile(upapi::effect_def*) override {}
    void compile(upapi::system_def*, upapi::system_def*) override {}
    void append_modifier(upapi::modif_def*, const gtl::weak_ptr<uobject>&, const str_shared&, const _matrix&) override {}
    void update_modifier(const _matrix&) override {}
    void remove_modifier(upapi::modif_def*, const gtl::weak_ptr<uobject>&) override {}
    void parent_color(const _vec4<float>&) override {}
    void parent_ca(const coloranim*, u32) override {}

private:
    effect_log& m_log;
    bool m_looped;
    bool m_playing = false;
};

class particle_model final : public urender::model {
public:
    particle_model(const str_shared& name, effect_log& log, bool looped) : m_name(name), m_effect(log, looped) {}
    const str_shared& name() const override { return m_name; }
    uskeleton::skeleton* control() override { return nullptr; }
    rparticles::effect* p_control() const override { return const_cast<test_effect*>(&m_effect); }

private:
    str_shared m_name;
    test_effect m_effect;
};

// Hands out particle models: "loop" ones loop; each made is counted.
class particle_server final : public urender::server {
public:
    gtl::intrusive_ptr<urender::model> model_create_particles(const str_shared& name) override
    {
        if (std::string(name.c_str()).find("missing") == 0)
            return nullptr;
        logs.emplace_back();
        made.emplace_back(new particle_model(name, logs.back(), std::string(name.c_str()).find("loop") == 0));
        return made.back();
    }
    void add_model(gather_context&, const matrix_43T* transform, const gtl::intrusive_ptr<urender::model>& model,
                   bool, bool, renderable*) override
    {
        drawn.push_back({model->name(), *transform});
    }
    bool rsg_render_single_system(const matrix_43T* transform, const gtl::intrusive_ptr<urender::model>& model) override
    {
        drawn.push_back({model->name(), *transform});
        return true;
    }
    struct draw {
        str_shared name;
        matrix_43T transform;
    };
    // Reserved by the fixture: the effects keep references into it.
    std::vector<effect_log> logs;
    std::vector<draw> drawn;
    std::vector<gtl::intrusive_ptr<urender::model>> made;
};

} // namespace support
