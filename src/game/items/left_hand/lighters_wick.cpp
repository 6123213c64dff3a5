/*
 * Simulates and draws a small flame with its smoke and light, leaning with movement and toward a
 * way point. Loading makes the two particle models and a light that starts switched off; the
 * light's enabled flag is also the one record of whether the flame burns. Each update first aims:
 * camera axes, wick bone and frame time go through steer, which writes the frames of flame and
 * smoke and places the light. Only then are the particles stepped, since they read those frames.
 * The movement lean compares the flame's new place with the frame left by the previous step, so
 * that frame has to persist between updates.
 */
#include "game/items/left_hand/lighters_wick.h"

#include <algorithm>
#include <cmath>

#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_fields.h"
#include "core/archive/u_archive.h"
#include "core/math/coloranim.h"
#include "core/math/matrix4.h"
#include "particles/particle_effect.h"
#include "particles/particle_manager.h"
#include "uRender/front/server.h"
#include "uRender/lights/light.h"
#include "uRender/lights/light_proxy.h"
#include "uRender/models/model.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/coloranim_library.h"

namespace {

// The light's fixed direction and side axis (sin 0.5, cos 0.5).
constexpr _vec3<float> light_direction = {0, 0.47942555f, 0.87758255f};
constexpr _vec3<float> light_axis = {1, 0, 0};
// How fast the flame follows its target, per second.
constexpr float smoothing_rate = 10;

_vector sub(const _vector& a, const _vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0}; }
_vector scaled(const _vector& a, float s) { return {a.x * s, a.y * s, a.z * s, 0}; }
float length(const _vector& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
// The unit vector; the zero vector for one of no (or no finite) length.
_vector normalized(const _vector& a)
{
    // A NaN length fails the first test and an infinite one the second, so callers need only check
    // the result for zero length.
    const float l = length(a);
    return l > 0 && std::isfinite(l) ? scaled(a, 1.0f / l) : _vector{0, 0, 0, 0};
}
// Takes x, y and z measured along the axes r, u and f to the space those axes are given in; with
// the camera's axes, from camera to world.
_vector combine(const _vector& r, const _vector& u, const _vector& f, float x, float y, float z)
{
    return {r.x * x + u.x * y + f.x * z, r.y * x + u.y * y + f.y * z, r.z * x + u.z * y + f.z * z, 0};
}
// For example 1.5 becomes 0.9, and a value that is not finite becomes 0.
float clamp_offset(float v) { return std::isfinite(v) ? std::clamp(v, -0.9f, 0.9f) : 0.0f; }
// Null when the model is missing, has no effect or its effect is not playing, so callers can test
// one pointer.
rparticles::effect* playing(const gtl::intrusive_ptr<urender::model>& model)
{
    rparticles::effect* control = model ? model->p_control() : nullptr;
    return control && control->playing() ? control : nullptr;
}

} // namespace

// ---- the record --------------------------------------------------------------------------------

void lighters_wick::static_params::load(u_archive& in, const gtl::intrusive_ptr<urender::model>& model)
{
    // The name is kept beside the bone looked up from it, because save writes the name.
    wick_bone_name = in.r_str(0, "wick_bone");
    wick_bone = attp_named(model, wick_bone_name);
    wick_particles = in.r_str(0, "wick_particles");
    wick_color_anim_name = in.r_str(0, "wick_color_anim");
    // Without the library or the animation the pointer is null, and the light keeps the fixed
    // colour set at load.
    wick_color_anim = canim_lib ? canim_lib->get_animation(wick_color_anim_name) : nullptr;
    wick_light_radius = in.r_fp32(0, "wick_light_radius");
    wick_light_scurve = in.r_u8(0, "wick_light_scurve");
    wick_near_plane = in.r_fp32(0, "wick_near_plane");
    wick_light_brightness = in.r_fp32(0, "wick_light_brightness");
    wick_light_color = in.r_color_vec4f(0, "wick_light_color");
    const _vec3<float> offset = in.r_vec3f(0, "wick_light_offset");
    wick_light_offset = {clamp_offset(offset.x), clamp_offset(offset.y), clamp_offset(offset.z)};
    wick_dev_way_angle = in.r_angle(0, "wick_dev_way_angle");
    wick_dev_move_angle = in.r_angle(0, "wick_dev_move_angle");
    wick_dev_max_move = in.r_fp32(0, "wick_dev_max_move");
    smoke_particles = in.r_str(0, "smoke_particles");
    smoke_modif = in.r_str(0, "smoke_modif");
}

void lighters_wick::static_params::save(u_archive& out) const
{
    out.w_str(0, "wick_bone", "bone_id", wick_bone_name);
    out.w_str(0, "wick_particles", "particles, str_shared", wick_particles);
    out.w_str(0, "wick_color_anim", "ref_coloranim", wick_color_anim_name);
    out.w_fp32(0, "wick_light_radius", "fp32", wick_light_radius);
    out.w_u8(0, "wick_light_scurve", "u8", wick_light_scurve);
    out.w_fp32(0, "wick_near_plane", "fp32", wick_near_plane);
    out.w_fp32(0, "wick_light_brightness", "fp32", wick_light_brightness);
    out.w_color_vec4f(0, "wick_light_color", "color, vec4f", wick_light_color);
    out.w_vec3f(0, "wick_light_offset", "vec3f", wick_light_offset);
    out.w_angle(0, "wick_dev_way_angle", "angle, fp32", wick_dev_way_angle);
    out.w_angle(0, "wick_dev_move_angle", "angle, fp32", wick_dev_move_angle);
    out.w_fp32(0, "wick_dev_max_move", "fp32", wick_dev_max_move);
    out.w_str(0, "smoke_particles", "particles, str_shared", smoke_particles);
    out.w_str(0, "smoke_modif", "particles_modifier, str_shared", smoke_modif);
}

// ---- the models and the light ------------------------------------------------------------------

lighters_wick::~lighters_wick()
{
    // Switched off while the light is still held, so the change is notified before the reference
    // goes.
    light_switch(false);
    light.reset();
    smoke_model.reset();
    flame_model.reset();
}

void lighters_wick::on_load_static_data()
{
    // Leaving here makes no models and no light; the other methods test for null and then do
    // nothing visible.
    const static_params* record = current_params();
    if (!record || !g_render)
        return;
    flame_model = g_render->model_create_particles(record->wick_particles);
    color_anim = record->wick_color_anim;
    light = g_render->create_light();
    if (light) {
        urender::light_data& data = light->data;
        data.shadow_clarity = 1.0f;
        // The bits about to be chosen are cleared before new ones are put in, so no old type or
        // curve mixes with them. Enabled is cleared and not set again: the flame is out until
        // start_wick_particles.
        data.flags = (data.flags & ~(urender::light_flags::type_mask | urender::light_flags::enabled |
                                     urender::light_flags::scurve_mask | urender::light_flags::gather_flag)) |
                     urender::light_omni_normal | urender::light_flags::mul_by_ao |
                     (u32(record->wick_light_scurve) << urender::light_flags::scurve_shift);
        // Held within 0.01 to 10, so a record's 0 becomes 0.01; the range below is worked out from
        // this value and needs it set first.
        data.near_plane = std::isfinite(record->wick_near_plane) ? std::clamp(record->wick_near_plane, 0.01f, 10.0f)
                                                                 : 0.01f;
        const float range = std::isfinite(record->wick_light_radius) ? record->wick_light_radius : 0.0f;
        data.range = urender::light_range_of(urender::light_omni_normal, data.near_plane, range);
        const float b = record->wick_light_brightness;
        const _vec4<float>& c = record->wick_light_color;
        data.color = {c.x * b, c.y * b, c.z * b, c.w * b};
    }
    smoke_model = g_render->model_create_particles(record->smoke_particles);
}

// Without a light this is false even after a start, so aim and hud_render then do nothing.
bool lighters_wick::burning() const { return light && (light->data.flags & urender::light_flags::enabled) != 0; }

void lighters_wick::light_switch(bool on)
{
    // A repeated request for the same state returns here and sends no second notice.
    if (!light || burning() == on)
        return;
    // The notice goes out before the data changes, the order steer keeps too.
    light->notify_change(true);
    light->data.flags = on ? light->data.flags | urender::light_flags::enabled
                           : light->data.flags & ~urender::light_flags::enabled;
}

void lighters_wick::start_wick_particles()
{
    // The light comes first because aim returns at once while nothing burns; aim in turn sets the
    // frames at which both effects start.
    light_switch(true);
    aim();
    const _vec3<float> still = {0, 0, 0};
    rparticles::effect* flame = flame_model ? flame_model->p_control() : nullptr;
    if (flame && !flame->playing())
        flame->play(matrix4::to_43T(wick_xform), still, 1, 1);
    rparticles::effect* smoke = smoke_model ? smoke_model->p_control() : nullptr;
    // An effect already playing is not started again, and since the modifier is added only on a
    // start, repeated calls do not pile up copies of it.
    if (smoke && !smoke->playing()) {
        smoke->play(smoke_place(), still, 1, 1);
        const static_params* record = current_params();
        if (upapi::modif_def* modifier = record && g_particles ? g_particles->find_modif(record->smoke_modif) : nullptr)
            smoke->append_modifier(modifier, gtl::weak_ptr<uobject>(), str_shared(), m4f_identity);
    }
    step_particles();
}

void lighters_wick::stop_wick_particles()
{
    light_switch(false);
    if (rparticles::effect* flame = playing(flame_model))
        flame->stop(0);
    if (rparticles::effect* smoke = playing(smoke_model))
        smoke->stop(0);
}

// ---- the step ----------------------------------------------------------------------------------

// The particles are simulated where they are seen: the flame's at the
// flame's frame, the smoke's where the flame aims.
matrix_43T lighters_wick::smoke_place() const
{
    // Only the target's place is used; its turn reaches the smoke through the modifier in
    // step_particles.
    _matrix placed = m4f_identity;
    placed.c = target_xform.c;
    return matrix4::to_43T(placed);
}

void lighters_wick::step_particles()
{
    const _vec3<float> still = {0, 0, 0}, unit = {1, 1, 1};
    if (rparticles::effect* flame = playing(flame_model)) {
        flame->move(matrix4::to_43T(wick_xform), still, unit);
        flame->update(0);
    }
    if (rparticles::effect* smoke = playing(smoke_model)) {
        smoke->move(smoke_place(), still, unit);
        smoke->update(0);
        _matrix steer_frame = target_xform;
        // Clearing the place leaves a pure rotation, so the modifier gets the direction of the
        // target without its position.
        steer_frame.c = {0, 0, 0, 1};
        smoke->update_modifier(steer_frame);
    }
}

void lighters_wick::update_wick()
{
    // The frames are renewed before the particles move to them. Once the light is off aim leaves
    // them alone, and effects still playing are stepped at the last frame.
    aim();
    step_particles();
}

void lighters_wick::aim()
{
    if (!burning())
        return;
    const engine_camera& view = engine.camera();
    step_input in;
    in.right = {view.right.x, view.right.y, view.right.z, 0};
    in.up = {view.up.x, view.up.y, view.up.z, 0};
    in.forward = {view.direction.x, view.direction.y, view.direction.z, 0};
    const static_params* record = current_params();
    urender::model* model = lighter_model();
    uskeleton::skeleton* skeleton = model ? model->control() : nullptr;
    // With no skeleton or record the bone is the identity, which puts the flame at the origin of
    // the lighter's own transform.
    const _matrix bone = skeleton && record ? matrix4::from_43T(skeleton->attp_transform(record->wick_bone, 0))
                                            : m4f_identity;
    // The bone is placed within the model, then carried along by the lighter's transform; swapping
    // the two would give another place.
    const _matrix placed = matrix4::mul(bone, lighter_transform());
    in.flame = {placed.c.x, placed.c.y, placed.c.z, 1};
    in.dt = engine.timing().delta();
    steer(in);
}

// Gives a direction leaning away from the flame's horizontal movement, the faster the further,
// with y fixed at 1 so that the tangent used for x and z makes the wanted angle from the vertical.
_vector lighters_wick::motion_lean(const step_input& in) const
{
    const static_params* record = current_params();
    // Old place minus new, so it points backwards along the movement and the flame trails behind.
    const _vector delta = sub(wick_xform.c, in.flame);
    const _vector h = {delta.x, 0, delta.z, 0};
    const float d = length(h);
    const _vector m = d > 0 ? scaled(h, 1.0f / d) : _vector{0, 0, 0, 0};
    // The small addition keeps the speed's division valid when the frame time is 0.
    const float tau = in.dt + 0.00001f;
    const float max_move = record ? record->wick_dev_max_move : 0.0f;
    // The share of full lean, from 0 to 1. With a wick_dev_max_move of 2, moving 0.02 in 0.02
    // seconds is a speed of about 1 and gives about half the angle; a speed of 2 or more gives all
    // of it. A limit of 0 or less means no lean.
    const float s = max_move > 0 ? std::min(d / tau, max_move) / max_move : 0.0f;
    const float t = std::tan(s * (record ? record->wick_dev_move_angle : 0.0f));
    return {t * m.x, 1, t * m.z, 0};
}

// The direction in the camera's axes, its pitch held at least 15 degrees
// upward, mapped back to world axes.
_vector lighters_wick::screen_limited(const step_input& in, const _vector& dir) const
{
    // These rows lead from camera to world, so the inverse leads back. The flame's place fills the
    // last row but does not affect the result, as only the three axis rows are applied to the
    // direction.
    _matrix axes = {in.right, in.up, in.forward, in.flame};
    const _matrix to_camera = matrix4::inverse(axes);
    const _vector local = {dir.x * to_camera.i.x + dir.y * to_camera.j.x + dir.z * to_camera.k.x,
                           dir.x * to_camera.i.y + dir.y * to_camera.j.y + dir.z * to_camera.k.y,
                           dir.x * to_camera.i.z + dir.y * to_camera.j.z + dir.z * to_camera.k.z, 0};
    float h = 0, q = 0;
    heading_pitch(local, h, q);
    // Upward pitch is negative, so the smaller value is the steeper one: a level direction, pitch
    // 0, is raised to the limit, while one already steeper stays. The heading is not changed.
    q = std::min(q, screen_pitch_limit);
    const _vector aimed = {std::sin(h) * std::cos(q), -std::sin(q), std::cos(h) * std::cos(q), 0};
    return combine(in.right, in.up, in.forward, aimed.x, aimed.y, aimed.z);
}

void lighters_wick::steer(const step_input& in)
{
    const static_params* record = current_params();
    if (!record)
        return;
    // Has to run before wick_xform is rewritten below, because it measures movement against the
    // place stored there by the last step.
    const _vector lean_move = motion_lean(in);
    // With no valid way point both leans are equal, so their mean is simply the movement lean.
    _vector lean_way = lean_move;
    if (way_valid) {
        // Only the horizontal part counts; a way point straight above or below gives a zero
        // vector, and so an upright lean.
        const _vector w = normalized({way_dir.x, 0, way_dir.z, 0});
        const float t = std::tan(record->wick_dev_way_angle);
        lean_way = {t * w.x, 1, t * w.z, 0};
    }
    // Halfway between the two leans: a way lean of 0.2 in x and a movement lean of 0 give 0.1.
    const _vector mean = {(lean_way.x - lean_move.x) * 0.5f + lean_move.x, (lean_way.y - lean_move.y) * 0.5f + lean_move.y,
                          (lean_way.z - lean_move.z) * 0.5f + lean_move.z, 0};
    const _vector target = normalized(mean);
    // At most all the way to the target: a long frame does not overshoot.
    const float factor = std::clamp(smoothing_rate * (in.dt + 0.00001f), 0.0f, 1.0f);
    // At a frame time of 0.02 the factor is about 0.2, a fifth of the remaining way; from 0.1
    // seconds on it is 1 and the target is reached in one step.
    const _vector smoothed = {flame_dir.x + factor * (target.x - flame_dir.x),
                              flame_dir.y + factor * (target.y - flame_dir.y),
                              flame_dir.z + factor * (target.z - flame_dir.z), 0};
    // The limit is applied after smoothing, so the stored direction, from which the next step
    // starts, already respects it.
    const _vector limited = normalized(screen_limited(in, smoothed));
    // A direction of no length (or a camera without axes) keeps the last.
    if (length(limited) > 0)
        flame_dir = limited;
    // The flame gets the smoothed and limited direction, the smoke's frame the target itself. A
    // target of no length moves only the smoke's place and keeps its last turn.
    wick_xform = flame_frame(flame_dir, in.flame);
    if (length(target) > 0)
        target_xform = flame_frame(target, in.flame);
    else
        target_xform.c = {in.flame.x, in.flame.y, in.flame.z, 1};
    if (!light)
        return;
    const _vec3<float>& o = record->wick_light_offset;
    // The offset is measured along the camera's right, up and forward, so the light keeps its side
    // of the flame as seen on screen when the view turns.
    const _vector at = combine(in.right, in.up, in.forward, o.x, o.y, o.z);
    light->notify_change(false, urender::light_changes::place | urender::light_changes::shape);
    urender::light_data& data = light->data;
    data.position = {in.flame.x + at.x, in.flame.y + at.y, in.flame.z + at.z};
    data.direction = light_direction;
    data.axis = light_axis;
    if (color_anim) {
        const float b = record->wick_light_brightness;
        // Sampled by engine time, not by the moment of lighting. The result replaces the colour
        // set at load, so the record's brightness has to be applied again, to all four components.
        const _vec4<float> c =
            coloranim_calculate(float(engine.timing().engine_time()), color_anim->length, color_anim->keys.begin(),
                                color_anim->keys.end(), color_anim->smooth_type);
        light->notify_change(false, urender::light_changes::other);
        data.color = {c.x * b, c.y * b, c.z * b, c.w * b};
    }
}

// ---- frames ------------------------------------------------------------------------------------

void lighters_wick::heading_pitch(const _vector& v, float& heading, float& pitch)
{
    if (v.x == 0 && v.z == 0) {
        heading = 0;
        pitch = v.y == 0 ? 0.0f : v.y > 0 ? -1.5707964f : 1.5707964f;
        return;
    }
    const double x = v.x, y = v.y, z = v.z;
    heading = float(std::atan2(x, z));
    pitch = float(std::atan2(-y, std::sqrt(x * x + z * z)));
}

// Builds a frame whose j axis is the direction v, with i kept horizontal and k at right angles to
// both. For v = (0, 1, 0) heading is 0 and pitch -1.5708, which gives the unrotated axes: an
// upright flame is not turned.
_matrix lighters_wick::flame_frame(const _vector& v, const _vector& at)
{
    float h = 0, q = 0;
    heading_pitch(v, h, q);
    const float sh = std::sin(h), ch = std::cos(h), sq = std::sin(q), cq = std::cos(q);
    _matrix out;
    out.i = {ch, 0, -sh, 0};
    out.j = {sh * cq, -sq, ch * cq, 0};
    out.k = {-sh * sq, -cq, -ch * sq, 0};
    out.c = {at.x, at.y, at.z, 1};
    return out;
}

void lighters_wick::hud_render(hud_renderstate& state)
{
    // Once the light is off nothing is added to the picture, even if a stopped effect has
    // particles left.
    if (!burning())
        return;
    // Simulated where they are seen (step_particles): placed by the
    // identity, as their bounds already are.
    if (flame_model)
        (void)state.add_extra(flame_model.get(), m43f_identity);
    if (smoke_model)
        (void)state.add_extra(smoke_model.get(), m43f_identity);
}
