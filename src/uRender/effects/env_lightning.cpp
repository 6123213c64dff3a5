// The lightning strokes' state: their parameters, adding, ageing and
// placing them, and the light the free ones cast.

#include "uRender/effects/env_lightning.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/coloranim.h"
#include "core/math/object_math.h"
#include "core/math/urandom.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// Progress is an integer from 0 to this count. As it is a power of two, on_frame's division by it
// is exact in a float, so a finished stroke gets a phase of exactly 1.
constexpr u32 progress_steps = 4096;

// The two glow shaders of one texture: plain, then fading.
void make_glow_shaders(urender::shader_ptr (&glow)[2], const str_shared& texture)
{
    // Both are cleared first, so an empty name leaves them null and a second load keeps no shader
    // of the former texture.
    glow[0] = nullptr;
    glow[1] = nullptr;
    if (texture.size() == 0)
        return;
    char textures[300];
    std::snprintf(textures, sizeof(textures), "t_base=%s", texture.c_str());
    urender::create_shader(glow[0], "effects\\flare", textures, nullptr, urender::new_variation, "unknown");
    urender::create_shader(glow[1], "effects\\flare_fade", textures, nullptr, urender::new_variation, "unknown");
}

// Two unit vectors across `axis` (unit), so that (e1, e2, axis) is
// right-handed.
void across(const _vector& axis, _vector& e1, _vector& e2)
{
    // The helper must not lie near the axis, or the cross product shrinks towards zero and cannot
    // be normalised. Below 0.9 the product with y is at least about 0.43 long; otherwise the axis
    // is mostly y and x serves.
    const _vector helper = std::fabs(axis.y) < 0.9f ? _vector{0, 1, 0, 0} : _vector{1, 0, 0, 0};
    e1 = object_math::cross(helper, axis);
    e1 = object_math::scaled(e1, 1 / object_math::length3(e1));
    e2 = object_math::cross(axis, e1);
}

// The bolt's axes for a stroke running along `axis` (unit) with `roll`
// about it: the model's -y along the axis, scaled by `scale`.
_matrix along(const _vector& axis, float roll, float scale)
{
    _vector e1, e2;
    across(axis, e1, e2);
    const float c = std::cos(roll), s = std::sin(roll);
    // Rows i and k are e1 and e2 turned by the roll. With j as the negated axis, i x j gives k, so
    // the result is a rotation and not a mirror image.
    const _vector i = {c * e1.x + s * e2.x, c * e1.y + s * e2.y, c * e1.z + s * e2.z, 0};
    const _vector k = {-s * e1.x + c * e2.x, -s * e1.y + c * e2.y, -s * e1.z + c * e2.z, 0};
    return {object_math::scaled(i, scale), object_math::scaled(axis, -scale), object_math::scaled(k, scale), {0, 0, 0, 1}};
}

// The roll of an object stroke to a living second object: the bolt's axes
// in a frame whose z is the stroke's axis (a roll about z after the -90
// degree turn about x that lays -y along z).
_matrix roll_about_axis(float roll)
{
    const float c = std::cos(roll), s = std::sin(roll);
    // The matrix is unscaled, and its row i holds the roll's cosine and sine, which roll_of reads
    // back.
    return {{c, s, 0, 0}, {0, 0, -1, 0}, {-s, c, 0, 0}, {0, 0, 0, 1}};
}

// The roll angle kept in roll_about_axis's matrix.
float roll_of(const _matrix& local) { return std::atan2(local.i.y, local.i.x); }

// A uniformly random unit vector, then the roll: three draws in that order.
_matrix random_orientation(float scale)
{
    // Equal steps of z cut equal areas from a sphere, so a uniform z with a uniform angle favours
    // no direction; two uniform angles would crowd the poles.
    const float z = 2 * urandom::primary.unit() - 1;
    const float phi = 2 * std::numbers::pi_v<float> * urandom::primary.unit();
    const float roll = 2 * std::numbers::pi_v<float> * urandom::primary.unit();
    const float r = std::sqrt(std::fmax(0.0f, 1 - z * z));
    return along({r * std::cos(phi), r * std::sin(phi), z, 0}, roll, scale);
}

// The progress in steps of 1/4096: 64-bit, so that long strokes neither
// wrap nor divide by zero.
u32 progress_of(u32 now, u32 start, u32 end)
{
    // Unsigned differences stay right when the millisecond clock wraps: start 0xFFFFFF00 and end
    // 0x100 give a life of 512.
    const u32 life = end - start;
    if (life == 0)
        return progress_steps;
    // For a stroke from 1000 to 3000, a `now` of 1500 gives 500 * 4096 / 2000 = 1024 steps, a
    // quarter of its life.
    const u64 steps = u64(now - start) * progress_steps / life;
    return steps > progress_steps ? progress_steps : u32(steps);
}

// The stroke's colour at `steps`: the animation at progress x (A - 1)^2
// ms, A its length, reduced by the length before it reaches the curve (a
// long animation's square passes 32 bits).
_vec4<float> stroke_colour(const coloranim* animation, u32 steps)
{
    if (!animation)
        return {1, 1, 1, 1};
    const u64 a = animation->length == 0 ? 0 : animation->length - 1;
    // The square makes the curve repeat many times in one stroke, which gives the flicker. With a
    // length of 1001, step 2048 gives 2048 * 1000 * 1000 / 4096 = 500000 ms, which reduces to 501;
    // the whole life runs through the curve about 999 times.
    const u64 time = u64(steps) * a * a / progress_steps;
    const u64 reduced = animation->length == 0 ? 0 : time % animation->length;
    return coloranim_calculate(float(reduced), animation->length, animation->keys.begin(), animation->keys.end(),
                               animation->smooth_type);
}

// Moves an object stroke with its objects while they live.
void follow_objects(lightning& stroke, float height, lightning_object_position position_of)
{
    // Without a position function, or when it finds no first object, the stroke stays exactly as
    // it was.
    _vector top;
    if (!position_of || !position_of(stroke.owner, top))
        return;
    _vector end;
    if (!position_of(stroke.target, end)) {
        // A random stroke keeps its drawn orientation; one whose second
        // object went keeps the orientation it last had.
        if (!stroke.target.shared_part())
            stroke.xform = stroke.local;
        // Just the top moves here; the length and the scale in the other rows stay as they are.
        stroke.xform.c = top;
        return;
    }
    const _vector way = {end.x - top.x, end.y - top.y, end.z - top.z, 0};
    const float length = object_math::length3(way);
    // Written as negations so that NaN is refused too. Two objects at the same point keep the last
    // transform, as no direction can be taken from them.
    if (!(length > 0) || !(height > 0))
        return;
    stroke.length = length;
    // The roll comes from `local`, so the bolt does not spin at random from frame to frame.
    // Objects 30 apart with a model 10 high give a scale of 3. along returns a zero position row,
    // so the top has to be set after it.
    stroke.xform = along(object_math::scaled(way, 1 / length), roll_of(stroke.local), length / height);
    stroke.xform.c = top;
}

} // namespace

u32 env_milliseconds(float seconds)
{
    constexpr u32 largest = 0x7FFFFFFFu;
    // The negated test catches NaN along with zero and negatives.
    if (!(seconds > 0))
        return 0;
    // A float times 1000 is exact in double, so the floor sees the true product: 0.7f lies just
    // under 0.7 and gives 699, where a float product would round up to 700.
    const double ms = std::floor(double(seconds) * 1000.0);
    // The limit is tested before the cast, because converting a double too large for u32 is
    // undefined. Infinity ends here as well.
    return ms >= double(largest) ? largest : u32(ms);
}

float lightning_model_height(const urender::model* model)
{
    return model ? model->bounding_box.max.y - model->bounding_box.min.y : 0.0f;
}

void lightning_update_center(lightning& stroke)
{
    const _vector& c = stroke.xform.c;
    const _vector& up = stroke.xform.j;
    // Row j carries the stroke's scale, so its length is divided out before stepping half the
    // stroke down from the top. With length 30 and j = (0, 3, 0), s is 5 and the centre lies 15
    // below. A zero row puts the centre at the top.
    const float n = object_math::length3(up);
    const float s = n > 0 ? 0.5f * stroke.length / n : 0.0f;
    stroke.center = {c.x - up.x * s, c.y - up.y * s, c.z - up.z * s, 1};
}

void cenv_effect_lightning::load(u_archive& archive)
{
    const u_archive::ptr in = archive.do_r_section(0, "lightning");
    if (!in) {
        rlog("! environment: the lightning parameters have no section \"lightning\"; the defaults stay");
        return;
    }
    // The fields go into a local first, so a damaged section cannot leave the effect with half of
    // its values replaced.
    lightning_params params;
    params.top_texture = archive_fields::r_reference(*in, 0, "top_texture", "texture, str_shared");
    params.top_radius = in->r_vec2f(0, "top_radius");
    params.top_opacity = in->r_fp32(0, "top_opacity");
    params.center_texture = archive_fields::r_reference(*in, 0, "center_texture", "texture, str_shared");
    params.center_radius = in->r_vec2f(0, "center_radius");
    params.center_opacity = in->r_fp32(0, "center_opacity");
    params.fog_factor = in->r_fp32(0, "fog_factor");
    params.sky_factor = in->r_fp32(0, "sky_factor");
    params.sun_factor = in->r_fp32(0, "sun_factor");
    params.hemi_factor = in->r_fp32(0, "hemi_factor");
    if (in->failed()) {
        rlog("! environment: the lightning parameters are damaged; the defaults stay");
        return;
    }
    threading::scoped_lock<threading::mutex> hold(m_lock);
    m_params = params;
    // Index 0 is the top's pair and 1 the centre's, the order glow_shader relies on.
    make_glow_shaders(m_glow[0], params.top_texture);
    make_glow_shaders(m_glow[1], params.center_texture);
}

void cenv_effect_lightning::save(u_archive& out) const
{
    const lightning_params& p = m_params;
    out.w_str(0, "top_texture", "texture, str_shared", p.top_texture);
    out.w_vec2f(0, "top_radius", "vec2f", p.top_radius);
    out.w_fp32(0, "top_opacity", "fp32", p.top_opacity);
    out.w_str(0, "center_texture", "texture, str_shared", p.center_texture);
    out.w_vec2f(0, "center_radius", "vec2f", p.center_radius);
    out.w_fp32(0, "center_opacity", "fp32", p.center_opacity);
    out.w_fp32(0, "fog_factor", "fp32", p.fog_factor);
    out.w_fp32(0, "sky_factor", "fp32", p.sky_factor);
    out.w_fp32(0, "sun_factor", "fp32", p.sun_factor);
    out.w_fp32(0, "hemi_factor", "fp32", p.hemi_factor);
}

bool cenv_effect_lightning::append(lightning& stroke, float seconds)
{
    const u32 now = engine.timing().engine_time();
    stroke.start_time = now;
    // The sum may wrap; progress_of allows for it. A time of zero gives a life of zero, and the
    // next on_frame drops the stroke.
    stroke.end_time = now + env_milliseconds(seconds);
    stroke.phase = 0;
    stroke.color = stroke_colour(stroke.color_anim, 0);
    lightning_update_center(stroke);
    // Colour and centre are ready before the lock is taken, so it covers just the list and its
    // count.
    threading::scoped_lock<threading::mutex> hold(m_lock);
    if (!m_strokes.push_back(std::move(stroke)))
        return false;
    m_stroke_count = m_strokes.size();
    return true;
}

bool cenv_effect_lightning::append_lightning(const gtl::intrusive_ptr<urender::model>& model,
                                             const coloranim* color_anim, const _matrix& xform, float seconds)
{
    lightning stroke;
    stroke.model = model;
    stroke.color_anim = color_anim;
    stroke.xform = xform;
    // A model 10 high under a y row of length 2 makes a stroke 20 long.
    stroke.length = lightning_model_height(model.get()) * object_math::length3(xform.j);
    return append(stroke, seconds);
}

bool cenv_effect_lightning::append_lightning(const gtl::intrusive_ptr<urender::model>& model,
                                             const coloranim* color_anim, float seconds, float length,
                                             const gtl::weak_ptr<uobject>& first,
                                             const gtl::weak_ptr<uobject>& second)
{
    const float height = lightning_model_height(model.get());
    // This also refuses a null model, whose height is 0, before anything divides by it.
    if (!(height > 0)) {
        rlog("! environment: a lightning stroke's model has no height; the stroke is not made");
        return false;
    }
    lightning stroke;
    stroke.model = model;
    stroke.color_anim = color_anim;
    stroke.length = length;
    stroke.owner = first;
    stroke.target = second;
    if (!second.expired())
        stroke.local = roll_about_axis(2 * std::numbers::pi_v<float> * urandom::primary.unit());
    else
        stroke.local = random_orientation(length / height);
    // follow_objects may return without touching xform, so it needs an orientation beforehand. A
    // second object already gone at this point also leaves this one in place.
    stroke.xform = stroke.local;
    follow_objects(stroke, height, m_object_position);
    return append(stroke, seconds);
}

void cenv_effect_lightning::on_frame(u32 now, const _vector& camera, lightning_light& light)
{
    threading::scoped_lock<threading::mutex> hold(m_lock);
    if (m_strokes.size() == 0)
        return;
    float rgb[3] = {0, 0, 0};
    // Starts below zero so that a stroke still at phase 0 can be counted.
    float counted_phase = -0.001f;
    bool counted = false;
    for (u32 index = 0; index < m_strokes.size();) {
        lightning& stroke = m_strokes[index];
        // The ends move first, since the centre and the light's direction are derived from them.
        follow_objects(stroke, lightning_model_height(stroke.model.get()), m_object_position);
        const u32 steps = progress_of(now, stroke.start_time, stroke.end_time);
        stroke.phase = float(steps) / float(progress_steps);
        if (stroke.phase >= 1) {
            // The index stays, because the erased slot now holds a stroke not yet visited.
            m_strokes.erase(index);
            continue;
        }
        lightning_update_center(stroke);
        stroke.color = stroke_colour(stroke.color_anim, steps);
        // Just the strokes without an owner light the scene, and one counts if its phase exceeds
        // that of those counted before it. Phases 0.5, 0.2, 0.7 in list order add the first and
        // third, and the direction is the third's.
        if (!stroke.owner.shared_part() && stroke.phase > counted_phase) {
            counted_phase = stroke.phase;
            counted = true;
            const _vec4<float>& c = stroke.color;
            rgb[0] += c.x * c.w, rgb[1] += c.y * c.w, rgb[2] += c.z * c.w;
            const _vector way = {camera.x - stroke.center.x, camera.y - stroke.center.y, camera.z - stroke.center.z, 0};
            const float n = object_math::length3(way);
            // With the camera exactly at the centre, the direction keeps its former value.
            if (n > 0)
                light.direction = object_math::scaled(way, 1 / n);
        }
        ++index;
    }
    m_stroke_count = m_strokes.size();
    // When object strokes are the only ones left, the light is switched off and its colours are
    // left as they were.
    light.active = counted;
    if (!counted)
        return;
    for (u32 i = 0; i < 3; ++i) {
        light.sky[i] = rgb[i] * m_params.sky_factor;
        light.hemi[i] = rgb[i] * m_params.hemi_factor;
        light.sun[i] = rgb[i] * m_params.sun_factor;
        light.fog[i] = rgb[i] * m_params.fog_factor;
    }
}
