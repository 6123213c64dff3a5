#pragma once
// lighters_wick: the flame of a hand-held lighter as seen in first person, a
// mix-in of a view model (the lighter's, lighter.h, and the player map's).
// It owns the flame's and the smoke's particle models, one point light that
// lights the scene around the flame, and an optional colour animation of
// that light. The holder lights it (start_wick_particles), puts it out
// (stop_wick_particles), steps it once a frame from its view model's hud
// update (update_wick) and draws it after the view model (hud_render).
//
// The wick burns exactly while its light is switched on. While it burns
// the flame is re-aimed each step: it leans back against the way the view
// model is carried (up to "wick_dev_move_angle" at "wick_dev_max_move"
// metres a second, horizontally), toward the player's way point
// ("wick_dev_way_angle"), is smoothed (10 x the step's seconds a step, at
// most all the way: no step overshoots), and always rises on screen by at
// least 15 degrees above the camera's right-forward plane. A direction of
// no length keeps the last one, so nothing that is not finite reaches the
// light or the particles.
//
// Record (inside the holder's view-model record, no version): "wick_bone",
// "wick_particles", "wick_color_anim", "wick_light_radius",
// "wick_light_scurve", "wick_near_plane", "wick_light_brightness",
// "wick_light_color", "wick_light_offset" (each axis kept within -0.9..0.9),
// "wick_dev_way_angle", "wick_dev_move_angle", "wick_dev_max_move",
// "smoke_particles", "smoke_modif". Nothing of the wick is saved.
//
// Threads: the thread that updates and draws the HUD's view models; no
// locks.

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "objects/base/chud_item.h"

class coloranim;
class u_archive;

namespace urender {
class light;
class model;
} // namespace urender

class lighters_wick {
public:
    static constexpr u16 no_bone = 0xFFFF;
    // The offset's limit on each axis, metres.
    static constexpr float offset_limit = 0.9f;
    // The least rise of the flame on screen (15 degrees; negative pitch is
    // upward).
    static constexpr float screen_pitch_limit = -0.2617994f;

    struct static_params {
        u16 wick_bone = no_bone;
        str_shared wick_bone_name;
        str_shared wick_particles;
        const coloranim* wick_color_anim = nullptr;
        str_shared wick_color_anim_name;
        float wick_light_radius = 0;
        u8 wick_light_scurve = 0;
        float wick_near_plane = 0;
        float wick_light_brightness = 0;
        _vec4<float> wick_light_color = {0, 0, 0, 0};
        _vec3<float> wick_light_offset = {0, 0, 0};
        float wick_dev_way_angle = 0;
        float wick_dev_move_angle = 0;
        float wick_dev_max_move = 0;
        str_shared smoke_particles;
        str_shared smoke_modif;

        // The fourteen fields in the header's order; the bone is looked up
        // in the view model's skeleton.
        void load(u_archive& in, const gtl::intrusive_ptr<urender::model>& model);
        void save(u_archive& out) const;
    };

    // What one step needs from the world: the view camera's axes (w = 0)
    // and the flame's position (w = 1), the step's seconds.
    struct step_input {
        _vector right, up, forward;
        _vector flame;
        float dt = 0;
    };

    lighters_wick() = default;
    lighters_wick(const lighters_wick&) = delete;
    lighters_wick& operator=(const lighters_wick&) = delete;
    virtual ~lighters_wick();

    // Makes the two particle models and the light (switched off).
    virtual void on_load_static_data();
    // Adds the flame and the smoke while burning: both are simulated in
    // world space, the flame at wick_xform, the smoke where the flame aims.
    virtual void hud_render(hud_renderstate& state);
    virtual urender::model* lighter_model() const = 0;
    virtual _matrix lighter_transform() const = 0;
    virtual const static_params* current_params() const { return params; }
    void current_params(const static_params& p) { params = &p; }

    void start_wick_particles();
    void stop_wick_particles();
    // One step: while burning the flame is re-aimed from the view camera
    // and the frame's time step, then the particles follow it.
    void update_wick();
    // The re-aim of one burning step (update_wick's steps after the
    // particles): the flame frames, the light's place and colour.
    void steer(const step_input& in);
    bool burning() const;

    // The flame frame of a direction at a point: rows side axis, flame axis
    // (v itself for a unit v), third axis, position.
    static _matrix flame_frame(const _vector& v, const _vector& at);
    // Heading and pitch of a vector (pitch negative upward).
    static void heading_pitch(const _vector& v, float& heading, float& pitch);

    _matrix wick_xform = m4f_identity;
    _matrix target_xform = m4f_identity;
    _vector flame_dir = {0, 1, 0, 0};
    _vector way_dir = {0, 0, 0, 0};
    bool way_valid = false;
    gtl::intrusive_ptr<urender::model> flame_model;
    gtl::intrusive_ptr<urender::model> smoke_model;
    gtl::intrusive_ptr<urender::light> light;
    const coloranim* color_anim = nullptr;
    const static_params* params = nullptr;

private:
    void aim();
    void step_particles();
    matrix_43T smoke_place() const;
    void light_switch(bool on);
    _vector motion_lean(const step_input& in) const;
    _vector screen_limited(const step_input& in, const _vector& dir) const;
};
