/*
 * Draws random values for a bolt and hands them, with the model and colour animation, to the
 * environment's stroke_lightning: as a finished world matrix for the sky bolt, as a scale and two
 * objects for the discharge. Both resources are filled by link and dropped by unlink, so an
 * activation outside that span stops at ready. Loading collects a record in locals and changes the
 * block only after the last field has been read without failure.
 */
#include "vs_blocks/actions/world/vs_lightning_actions.h"

#include <cmath>

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/urandom.h"
#include "uRender/effects/env_lightning.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/game/coloranim_library.h"
#include "vEdiroz/game/environment.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

namespace {

// The top of every bolt lies this far from the centre.
constexpr float sky_radius = 1000.0f;
constexpr float two_pi = 6.2831855f;

void log_damaged(const block& item)
{
    rlog("!G script [%s]: damaged lightning block, defaults kept", item.dbg_script());
}

// The fourth component is 0 because these rows are directions; the bolt's top, a point, carries 1.
_vector scaled(float s, float x, float y, float z) { return {s * x, s * y, s * z, 0}; }

// The fitted length: from the top along -Y down to the ground plane; 1
// where the plane lies behind, beyond the sky or along the bolt.
float length_to_ground(float top_y, float ground, float k)
{
    // k is the vertical part of the bolt's unit direction, so a point t along it lies at top_y - t
    // * k. Near zero the bolt is level, and the division below would blow up.
    if (std::fabs(k) < 1e-7f)
        return 1.0f;
    // Solves top_y - t * k = ground. A top 250 above the plane with k = 0.5 gives t = 500; with k
    // = -0.5 it gives -500, which the next line turns into 1.
    const float t = (top_y - ground) / k;
    return (t > 0 && t <= sky_radius) || std::fabs(t) < 1e-7f ? t : 1.0f;
}

} // namespace

// ---- action_lightning_base ----

action_lightning_base::action_lightning_base() = default;

// A copy shares the model its source made when linked (counted, so either
// may let go first) and takes the colour animation it found; its own link
// makes them anew.
action_lightning_base::action_lightning_base(const action_lightning_base& other)
    : simple_action(other), model_name(other.model_name), coloranim_name(other.coloranim_name),
      var_life_time_from(other.var_life_time_from), var_life_time_to(other.var_life_time_to), model(other.model),
      color_anim(other.color_anim)
{
}

// The header merely forward-declares urender::model, so the code that releases the counted pointer
// belongs here and not inline there.
action_lightning_base::~action_lightning_base() = default;

void action_lightning_base::link()
{
    // Without a renderer or a model name the pointer is null; ready then fails and activations do
    // nothing. The colour animation is a plain pointer into the library, not counted by this
    // block.
    model = g_render && model_name.size() ? g_render->model_create(model_name, nullptr, 1) : nullptr;
    color_anim = canim_lib ? canim_lib->get_animation(coloranim_name) : nullptr;
}

void action_lightning_base::unlink()
{
    model.reset();
    color_anim = nullptr;
}

// Reads all four fields in the order save_dynamic writes them and asks for failure once at the
// end. The results go to the caller's struct, so the block is untouched whatever the outcome.
bool action_lightning_base::read_base_fields(u_archive& in, base_fields& out)
{
    out.model_name = archive_fields::r_reference(in, 0, "model", "ref_model");
    out.coloranim_name = archive_fields::r_reference(in, 0, "coloranim", "choose");
    out.life_from = in.r_fp32(0, "var_life_time_from");
    out.life_to = in.r_fp32(0, "var_life_time_to");
    return !in.failed();
}

void action_lightning_base::take_base_fields(const base_fields& read)
{
    model_name = read.model_name;
    coloranim_name = read.coloranim_name;
    var_life_time_from = read.life_from;
    var_life_time_to = read.life_to;
}

// The derived blocks do not call this: they read the base fields themselves, so that one failure
// check can cover the base's fields and their own together.
void action_lightning_base::load_dynamic(u_archive& in, u16 version)
{
    simple_action::load_dynamic(in, version);
    base_fields read;
    if (read_base_fields(in, read))
        take_base_fields(read);
    else
        log_damaged(*this);
}

void action_lightning_base::save_dynamic(u_archive& out) const
{
    simple_action::save_dynamic(out);
    out.w_str(0, "model", "ref_model", model_name);
    out.w_str(0, "coloranim", "choose", coloranim_name);
    out.w_fp32(0, "var_life_time_from", "fp32", var_life_time_from);
    out.w_fp32(0, "var_life_time_to", "fp32", var_life_time_to);
}

// ---- action_lightning ----

bool lightning_transform(const action_lightning& block, const lightning_draws& draws, const _vector& camera,
                         float model_height, _matrix& out)
{
    // Altitude is the angle above the horizon and longitude turns about Y, with 0 pointing along
    // +Z. For altitude 0.25 and longitude 0 the top lies about 969 along Z and 247 up. With
    // adjust_size that height counts from the ground plane and not from the camera.
    const float a = draws.altitude, l = draws.longitude;
    const float ground = block.ground_height;
    const _vector top = {camera.x - std::sin(l) * std::cos(a) * sky_radius,
                         (block.adjust_size ? ground : camera.y) + std::sin(a) * sky_radius,
                         camera.z + std::cos(l) * std::cos(a) * sky_radius, 1};
    // Only the sines change sign with the negated angles, as a cosine is the same for both. The
    // three rows built from these are at right angles and of unit length before scaling.
    const float sp = std::sin(-draws.pitch), cp = std::cos(draws.pitch);
    const float sh = std::sin(-draws.heading), ch = std::cos(draws.heading);
    const float sb = std::sin(-draws.bank), cb = std::cos(draws.bank);
    // cp * cb is the Y part of the unscaled second row, the axis the bolt hangs along, which is
    // the k that length_to_ground expects.
    const float length = block.adjust_size ? length_to_ground(top.y, ground, cp * cb) : draws.length;
    // A model of no height cannot be stretched to any length.
    if (!(std::fabs(model_height) > 0) || !std::isfinite(model_height))
        return false;
    // The negated comparison above also turns away NaN, so the divisor is finite and not zero
    // here. One factor scales all three axes: a length of 250 for a model 10 high gives 25, and
    // the bolt grows thicker as well as longer.
    const float s = length / std::fabs(model_height);
    out.i = scaled(s, ch * cb - sp * sh * sb, -cp * sb, sp * ch * sb + sh * cb);
    out.j = scaled(s, sp * sh * cb + ch * sb, cp * cb, sh * sb - sp * ch * cb);
    out.k = scaled(s, -cp * sh, sp, cp * ch);
    out.c = top;
    return true;
}

void action_lightning::do_activate()
{
    if (!ready())
        return;
    urandom::simple& random = urandom::primary;
    // The generator is shared, and separate statements fix the order in which values are taken
    // from it. Moving a draw changes which value each parameter receives.
    const float lifetime = random.range(var_life_time_from, var_life_time_to);
    lightning_draws draws{};
    draws.altitude = random.range(var_altitude_from, var_altitude_to);
    draws.longitude = random.range(var_longitude_from, var_longitude_to);
    // Maps a unit draw onto -tilt to tilt: 0.75 with a tilt of 0.2 gives 0.1.
    draws.pitch = random.unit() * (2 * tilt) - tilt;
    draws.heading = random.unit() * two_pi;
    draws.bank = random.unit() * (2 * tilt) - tilt;
    // With adjust_size the length stays 0 from the initialiser, and lightning_transform does not
    // read it.
    if (!adjust_size)
        draws.length = random.range(var_scale_from, var_scale_to);
    _matrix xform;
    // xform is filled only when the result is true, so a refusal must leave before the stroke.
    if (!lightning_transform(*this, draws, engine.camera().position, lightning_model_height(model.get()), xform))
        return;
    if (g_environment)
        (void)g_environment->stroke_lightning(model, color_anim, xform, lifetime);
}

void action_lightning::load_dynamic(u_archive& in, u16 version)
{
    // Skips action_lightning_base::load_dynamic on purpose of order: that one would take the base
    // fields before this block's own had been checked.
    simple_action::load_dynamic(in, version);
    // Read whole first: damaged data changes nothing.
    action_lightning_base::base_fields base;
    // A failure here does not stop the reading; it is remembered and tested together with the
    // remaining fields.
    const bool base_read = read_base_fields(in, base);
    // The slots follow the key order below, and the assignments at the end pick them by index, so
    // a new key must be changed in both places.
    float read[8];
    const char* const keys[8] = {"var_altitude_from", "var_altitude_to", "var_longitude_from", "var_longitude_to",
                                 "var_scale_from",    "var_scale_to",    "ground_height",      "tilt"};
    // Altitudes, longitudes and the tilt are angles.
    for (int i = 0; i < 8; ++i)
        read[i] = (i < 4 || i == 7) ? in.r_angle(0, keys[i]) : in.r_fp32(0, keys[i]);
    const bool read_adjust = in.r_bool(0, "adjust_size");
    if (!base_read || in.failed()) {
        log_damaged(*this);
        return;
    }
    take_base_fields(base);
    var_altitude_from = read[0], var_altitude_to = read[1];
    var_longitude_from = read[2], var_longitude_to = read[3];
    var_scale_from = read[4], var_scale_to = read[5];
    ground_height = read[6], tilt = read[7], adjust_size = read_adjust;
}

void action_lightning::save_dynamic(u_archive& out) const
{
    // Writes the simple_action record and the base fields, the same stretch that load_dynamic
    // reads in two steps.
    action_lightning_base::save_dynamic(out);
    out.w_angle(0, "var_altitude_from", "angle, fp32", var_altitude_from);
    out.w_angle(0, "var_altitude_to", "angle, fp32", var_altitude_to);
    out.w_angle(0, "var_longitude_from", "angle, fp32", var_longitude_from);
    out.w_angle(0, "var_longitude_to", "angle, fp32", var_longitude_to);
    out.w_fp32(0, "var_scale_from", "fp32", var_scale_from);
    out.w_fp32(0, "var_scale_to", "fp32", var_scale_to);
    out.w_fp32(0, "ground_height", "fp32", ground_height);
    out.w_angle(0, "tilt", "angle, fp32", tilt);
    out.w_bool(0, "adjust_size", "bool", adjust_size);
}

// ---- action_discharge ----

void action_discharge::enumerate_output_pins(output_enumerator each)
{
    each(from, "from");
    each(to, "to");
}

void action_discharge::do_activate()
{
    // Nothing is drawn from the shared generator when the bolt cannot be struck.
    if (!ready())
        return;
    urandom::simple& random = urandom::primary;
    const float lifetime = random.range(var_life_time_from, var_life_time_to);
    const gtl::weak_ptr<uobject> first = target_ref::get_target(from, 0, 0, 0);
    const gtl::weak_ptr<uobject> second = target_ref::get_target(to, 0, 0, 0);
    // The scale is passed on as drawn; this block neither measures the model nor builds a matrix.
    // The weak pointers also go on unchecked, empty or not.
    const float scale = random.range(var_scale_from, var_scale_to);
    // The environment refuses a model of no height with its own "!" line.
    if (g_environment)
        (void)g_environment->stroke_lightning(model, color_anim, lifetime, scale, first, second);
}

void action_discharge::load_dynamic(u_archive& in, u16 version)
{
    simple_action::load_dynamic(in, version);
    action_lightning_base::base_fields base;
    const bool base_read = read_base_fields(in, base);
    // Kept in locals until the check below, so a failure at the last field leaves the base fields
    // unchanged too.
    const float from_scale = in.r_fp32(0, "var_scale_from");
    const float to_scale = in.r_fp32(0, "var_scale_to");
    if (!base_read || in.failed()) {
        log_damaged(*this);
        return;
    }
    take_base_fields(base);
    var_scale_from = from_scale, var_scale_to = to_scale;
}

void action_discharge::save_dynamic(u_archive& out) const
{
    action_lightning_base::save_dynamic(out);
    out.w_fp32(0, "var_scale_from", "fp32", var_scale_from);
    out.w_fp32(0, "var_scale_to", "fp32", var_scale_to);
}

} // namespace vs
