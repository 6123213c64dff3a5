#pragma once
// The environment's lightning: strokes that flash for a moment, each a bolt
// model with two glows (one at the stroke's top, one at its middle). Game
// code adds strokes (append_lightning): a free stroke at a fixed transform,
// or an object stroke that hangs from a first object and runs to a second
// one (or, without a second, in a random direction). The environment's
// frame (on_frame, the game half) ages them, follows their objects, drops
// each when its life is over and works out the light the free strokes cast,
// which the environment's mixer hands the renderer in place of the sun's;
// the renderer's kind of this effect (urender::cenv_effect_lightning_r)
// draws them in the forward pass.
//
// Stroke models are authored with their origin at the top of the bolt and
// the bolt running down the model's -y axis; the model's height is its
// bounding box's. A stroke's transform keeps that: row c is the top, row j
// points up the bolt and is as long as the stroke over the model's height.
//
// Every access to the strokes is made under the effect's mutex
// "environment::lightning"; the drawing holds it for its whole pass. The
// parameters (radii, opacities, the light factors, the four glow shaders)
// are read on the main thread while nothing draws (load, at the
// environment's load).

#include "core/containers/u_vector.h"
#include "core/math/matrix.h"
#include "core/memory/intrusive_ptr.h"
#include "core/threading/mutex.h"
#include "core/threading/relaxed.h"
#include "uRender/front/shader.h"
#include "uRender/models/model.h"
#include "uRender/effects/env_effect.h"

class uobject;
class coloranim;
class u_archive;

// Where a world object stands this moment (its transform's position row,
// w 1), or false when the pointer is empty or the object gone. The game
// installs it (cenv_effect_lightning::set_object_position): the renderer
// knows no world objects.
using lightning_object_position = bool (*)(const gtl::weak_ptr<uobject>& object, _vector& position);

// One stroke.
struct lightning {
    gtl::intrusive_ptr<urender::model> model;
    // Its life, engine milliseconds.
    u32 start_time = 0;
    u32 end_time = 0;
    // The colour over its life; null: white throughout. Not owned (the
    // colour-animation library's).
    const coloranim* color_anim = nullptr;
    // The bolt's world transform (rows i, j, k, c; see above).
    _matrix xform = {};
    // The colour animation's value at the current progress.
    _vec4<float> color = {1, 1, 1, 1};
    // The middle of the stroke, world space.
    _vector center = {0, 0, 0, 1};
    // An object stroke's random roll (and, without a second object, its
    // random direction and scale), see append_lightning.
    _matrix local = {};
    // The first object (the top) and the second (the lower end) of an
    // object stroke; a free stroke has neither.
    gtl::weak_ptr<uobject> owner;
    gtl::weak_ptr<uobject> target;
    // Metres, top to lower end.
    float length = 0;
    // 0 .. 1: the fraction of the stroke's life that has passed, in steps
    // of 1/4096.
    float phase = 0;
};

// The lightning parameters of the environment (the section "lightning").
struct lightning_params {
    str_shared top_texture;
    // The glows' half-sizes as fractions of the stroke's length (across,
    // up), and their brightness.
    _vec2<float> top_radius = {0.05f, 0.05f};
    float top_opacity = 1;
    str_shared center_texture;
    _vec2<float> center_radius = {0.1f, 0.1f};
    float center_opacity = 1;
    // How much of the strokes' light reaches the fog, the sky, the sun
    // light and the hemisphere light.
    float fog_factor = 1;
    float sky_factor = 1;
    float sun_factor = 1;
    float hemi_factor = 1;
};

// The light the free strokes cast this frame, for the environment's mixer.
struct lightning_light {
    bool active = false;
    float sky[3] = {};
    float hemi[3] = {};
    float sun[3] = {};
    float fog[3] = {};
    // The unit direction the light travels: from the lighting stroke's
    // centre to the camera.
    _vector direction = {0, -1, 0, 0};
};

class cenv_effect_lightning : public env_effect_base {
public:
    cenv_effect_lightning() : m_lock("environment::lightning") {}

    void render() override {}
    cenv_effect_lightning* dcast_eff_lightning() override { return this; }

    // Reads the section "lightning" (ten fields) and makes the four glow
    // shaders ("effects\flare" and "effects\flare_fade" with each texture;
    // an empty texture name leaves its two empty). A missing section keeps
    // the parameters. Main thread, while nothing draws.
    void load(u_archive& archive);
    // Writes the ten values in place, in the same order.
    void save(u_archive& archive) const;
    // How object strokes find their objects; without it they stay where
    // they were drawn. Set once, before the first stroke.
    void set_object_position(lightning_object_position position) { m_object_position = position; }

    // A free stroke at `xform` for `seconds`; its length is the model's
    // height times the length of the transform's y row. False, with
    // nothing added, when the list cannot grow. Any thread.
    bool append_lightning(const gtl::intrusive_ptr<urender::model>& model, const coloranim* color_anim,
                          const _matrix& xform, float seconds);
    // An object stroke of `length` metres from `first` for `seconds`: to
    // `second` while it lives, else in a random direction (drawn from
    // urandom::primary, as is its roll). Refused ("!" line) for a model of
    // no height, which could not be scaled to the length.
    bool append_lightning(const gtl::intrusive_ptr<urender::model>& model, const coloranim* color_anim,
                          float seconds, float length, const gtl::weak_ptr<uobject>& first,
                          const gtl::weak_ptr<uobject>& second);

    // Ages every stroke to `now`: progress and colour, the ends moved to the
    // objects still alive, and drops the strokes whose progress reached 1.
    // Writes the free strokes' light into `light` (nothing at all when no
    // stroke is held). The game half.
    void on_frame(u32 now, const _vector& camera, lightning_light& light);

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
    bool append(lightning& stroke, float seconds);

    threading::mutex m_lock;
    u_vector<lightning> m_strokes;
    // m_strokes' size, written under the lock.
    threading::relaxed<u32> m_stroke_count{0};
    lightning_params m_params;
    urender::shader_ptr m_glow[2][2];
    lightning_object_position m_object_position = nullptr;
};

// The model's height (its bounding box's, 0 without a model).
float lightning_model_height(const urender::model* model);
// The top and centre of a stroke from its transform and length.
void lightning_update_center(lightning& stroke);
