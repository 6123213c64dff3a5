#pragma once
// The environment's lightning: strokes that flash between a point in the
// sky and a point below it for a moment, each a bolt model with two glows
// (one at the stroke's top, one at its middle). Game code adds strokes
// (append_lightning, any thread); the environment's frame (on_frame, the
// game half) ages them, follows their owners and targets and drops each
// when its life is over; the renderer's kind of this effect
// (urender::cenv_effect_lightning_r) draws them in the forward pass.
//
// Every access to the strokes is made under the effect's mutex
// "environment::lightning"; the drawing holds it for its whole pass. The
// parameters (radii, opacities, the four glow shaders) are set on the
// main thread while nothing draws (load_params at the environment's load).
//
// A stroke model is a hierarchy whose first child is the bolt mesh; a
// stroke whose model has no child is not drawn at all.

#include "core/containers/u_vector.h"
#include "core/math/matrix.h"
#include "core/memory/intrusive_ptr.h"
#include "core/threading/mutex.h"
#include "core/threading/relaxed.h"
#include "uRender/front/shader.h"
#include "uRender/models/model.h"
#include "vEdiroz/game/env_effect.h"

class uobject;
class coloranim;

// One stroke.
struct lightning {
    // A hierarchy model whose first child is the bolt (a static mesh, drawn
    // as one unit long from its origin down its -y axis).
    gtl::intrusive_ptr<urender::model> model;
    // Its life, engine milliseconds.
    u32 start_time = 0;
    u32 end_time = 0;
    // The colour over its life (played over the stroke's duration); null:
    // white throughout.
    const coloranim* color_anim = nullptr;
    // The bolt's world transform: row j runs from the lower end up to the
    // top (its length the stroke's), row c is the top.
    _matrix xform = {};
    // The colour animation's value at the current phase.
    _vec4<float> color = {1, 1, 1, 1};
    // The middle of the stroke, world space.
    _vector center = {0, 0, 0, 1};
    // The top follows the owner and the lower end the target while they
    // live; empty when the stroke was not attached.
    gtl::weak_ptr<uobject> owner;
    gtl::weak_ptr<uobject> target;
    // Metres, top to lower end.
    float length = 0;
    // 0 .. 1: the fraction of the stroke's life that has passed.
    float phase = 0;
};

// What a new stroke is made from.
struct lightning_desc {
    gtl::intrusive_ptr<urender::model> model;
    _vector from = {0, 0, 0, 1};
    _vector to = {0, 0, 0, 1};
    u32 duration_ms = 0;
    const coloranim* color_anim = nullptr;
    uobject* owner = nullptr;
    uobject* target = nullptr;
};

// The lightning parameters of the environment.
struct lightning_params {
    // The glows' half-sizes as fractions of the stroke's length (across,
    // up), and their brightness.
    _vec2<float> top_radius = {0.05f, 0.05f};
    float top_opacity = 1;
    _vec2<float> center_radius = {0.1f, 0.1f};
    float center_opacity = 1;
    str_shared top_texture;
    str_shared center_texture;
};

class cenv_effect_lightning : public env_effect_base {
public:
    cenv_effect_lightning() : m_lock("environment::lightning") {}

    void render() override {}
    cenv_effect_lightning* dcast_eff_lightning() override { return this; }

    // Sets the parameters and makes the four glow shaders ("effects\flare"
    // and "effects\flare_fade" with each texture; an empty texture name
    // leaves its two empty). Main thread, while nothing draws.
    void load_params(const lightning_params& params);

    // Adds a stroke that starts now (engine time `now`); false, with nothing
    // added, without a model or duration, for a zero-length stroke, or
    // when the list cannot grow. Any thread.
    bool append_lightning(const lightning_desc& desc, u32 now);
    // Ages every stroke to `now`: phase and colour, the ends moved to the
    // owner and target still alive, and drops the strokes whose phase
    // reached 1. Answers whether a stroke still lights the scene, with
    // the unit direction from its lower end up to its top in `direction`.
    // The game half.
    bool on_frame(u32 now, _vector& direction);

    // The strokes held this moment (any thread, without the lock: a
    // glance that may be a frame old, for skipping an empty draw).
    u32 stroke_count() const { return m_stroke_count; }

    const lightning_params& params() const { return m_params; }
    // The glow shaders: top or centre, plain or fading.
    const urender::shader_ptr& glow_shader(bool top, bool fade) const
    {
        return m_glow[top ? 0 : 1][fade ? 1 : 0];
    }

protected:
    threading::mutex m_lock;
    u_vector<lightning> m_strokes;
    // m_strokes' size, written under the lock.
    threading::relaxed<u32> m_stroke_count{0};
    lightning_params m_params;
    urender::shader_ptr m_glow[2][2];
};

// A stroke's transform, centre and length from its top and lower end; false
// for ends that coincide.
bool lightning_place(lightning& stroke, const _vector& from, const _vector& to);
