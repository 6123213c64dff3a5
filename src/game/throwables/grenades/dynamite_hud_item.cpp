// The grenade's view model: its record, the grenade bone shown and hidden,
// the camera tracks, the throw's start matrix, and the lighter's and the
// burn's flames (set up, started, moved, stopped and drawn).

#include "game/throwables/grenades/dynamite_hud_item.h"

#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_fields.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/math/coloranim.h"
#include "core/math/matrix4.h"
#include "game/hud/chudmanager.h"
#include "game/throwables/grenades/dynamite_params.h"
#include "game/throwables/shooting_data.h"
#include "particles/particle_effect.h"
#include "uRender/front/server.h"
#include "uRender/lights/light_proxy.h"
#include "uRender/models/model.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"

namespace {

using flame_params = dynamite_hud_item::flame_params;

// The nine keys of a flame, in file order.
struct flame_keys {
    // The two tables below fill these fields by position, so a field moved here must move in both.
    const char *bone, *particles, *particles_constr, *color_anim, *radius, *brightness, *color, *offset, *shadow;
};
constexpr flame_keys lighter_keys = {"lighter_bone",         "lighter_particles",        "lighter_particles_constr",
                                     "lighter_color_anim",   "lighter_light_radius",     "lighter_light_brightness",
                                     "lighter_light_color",  "lighter_light_offset",     "lighter_light_shadow"};
constexpr flame_keys burn_keys = {"burn_bone_hud",          "burn_particles_hud",        "burn_particles_constr_hud",
                                  "burn_color_anim_hud",    "burn_light_radius_hud",     "burn_light_brightness_hud",
                                  "burn_light_color_hud",   "burn_light_offset_hud",     "burn_light_shadow_hud"};

constexpr const char* bone_type = "bone_id";

// The lighter and the burn share this reader and differ only in their key table. Fields are read
// in the order save_flame writes them; a new field belongs in both functions at the same place.
void load_flame(u_archive& in, const flame_keys& k, const gtl::intrusive_ptr<urender::model>& view, flame_params& p)
{
    p.bone = r_locator(in, 0, k.bone, view);
    p.particles = r_particles(in, k.particles);
    p.particles_constr = r_particles(in, k.particles_constr);
    // The name is kept beside the animation it resolves to, because save_flame writes the name
    // back and not the pointer.
    p.color_anim_name = archive_fields::r_reference(in, 0, k.color_anim, "ref_coloranim");
    p.color_anim = dynamite_static_params::find_color_anim(p.color_anim_name);
    p.light_radius = in.r_fp32(0, k.radius);
    p.light_brightness = in.r_fp32(0, k.brightness);
    p.light_color = in.r_color_vec4f(0, k.color);
    p.light_offset = in.r_vec3f(0, k.offset);
    p.light_shadow = in.r_bool(0, k.shadow);
}

void save_flame(u_archive& out, const flame_keys& k, const gtl::intrusive_ptr<urender::model>& view,
                const flame_params& p)
{
    w_locator(out, 0, k.bone, bone_type, view, p.bone);
    w_particles(out, k.particles, p.particles);
    w_particles(out, k.particles_constr, p.particles_constr);
    out.w_str(0, k.color_anim, "ref_coloranim", p.color_anim_name);
    out.w_fp32(0, k.radius, "fp32", p.light_radius);
    out.w_fp32(0, k.brightness, "fp32", p.light_brightness);
    out.w_color_vec4f(0, k.color, "color, vec4f", p.light_color);
    out.w_vec3f(0, k.offset, "vec3f", p.light_offset);
    out.w_bool(0, k.shadow, "bool", p.light_shadow);
}

rparticles::effect* control_of(const gtl::intrusive_ptr<urender::model>& model)
{
    return model ? model->p_control() : nullptr;
}

// Light animations and the update_time stamps of the flames both use this clock, so they must not
// be mixed with times from another one.
u32 engine_ms() { return engine.timing().engine_time(); }

chudmanager* view_hud() { return g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr; }

const matrix_43T identity_43T = matrix4::to_43T(matrix4::identity());

} // namespace

// ---- the record --------------------------------------------------------------------------------

void dynamite_hud_item::static_params::load(u_archive& in, const gtl::intrusive_ptr<urender::model>& view,
                                            u16 version)
{
    // The base record comes first, then both flames, then the grenade's own fields; save writes
    // the same sequence. Bones are resolved against the view model, so load and save need the
    // model the record belongs to.
    weapon_hud_item::static_params::load(in, view, version);
    load_flame(in, lighter_keys, view, lighter);
    load_flame(in, burn_keys, view, burn);
    bone_grenade = r_locator(in, 0, "bone_grenade", view);
    track_throw0 = dynamite_static_params::r_track(in, "track_throw0");
    track_throw1 = dynamite_static_params::r_track(in, "track_throw1");
    track_burn = dynamite_static_params::r_track(in, "track_burn");
    key_top_bone = r_locator(in, 0, "key_top_bone", view);
    key_top_offset = in.r_vec3f(0, "key_top_offset");
    key_bottom_bone = r_locator(in, 0, "key_bottom_bone", view);
    key_bottom_offset = in.r_vec3f(0, "key_bottom_offset");
}

void dynamite_hud_item::static_params::save(u_archive& out, const gtl::intrusive_ptr<urender::model>& view) const
{
    weapon_hud_item::static_params::save(out, view);
    save_flame(out, lighter_keys, view, lighter);
    save_flame(out, burn_keys, view, burn);
    w_locator(out, 0, "bone_grenade", bone_type, view, bone_grenade);
    out.w_str(0, "track_throw0", dynamite_static_params::track_type, track_throw0);
    out.w_str(0, "track_throw1", dynamite_static_params::track_type, track_throw1);
    out.w_str(0, "track_burn", dynamite_static_params::track_type, track_burn);
    w_locator(out, 0, "key_top_bone", bone_type, view, key_top_bone);
    out.w_vec3f(0, "key_top_offset", "vec3f", key_top_offset);
    w_locator(out, 0, "key_bottom_bone", bone_type, view, key_bottom_bone);
    out.w_vec3f(0, "key_bottom_offset", "vec3f", key_bottom_offset);
}

// ---- life ----------------------------------------------------------------------------------------

dynamite_hud_item::dynamite_hud_item(const gtl::intrusive_ptr<urender::model>& hud_model)
    : weapon_hud_item(hud_model)
{
}

dynamite_hud_item::~dynamite_hud_item()
{
    // Drops the light before the particle systems, and the burn before the lighter. Nothing is
    // stopped here; that is the work of deinit.
    for (flame* f : {&burn, &lighter}) {
        f->light.reset();
        f->particles_constr.reset();
        f->particles.reset();
    }
}

void dynamite_hud_item::on_load_static_data()
{
    chud_item::on_load_static_data();
    // Without a record the flames keep null pointers, which control_of and light_on treat as
    // nothing to play or light.
    if (!params)
        return;
    setup(lighter, own_params().lighter);
    setup(burn, own_params().burn);
}

void dynamite_hud_item::setup(flame& f, const flame_params& p)
{
    f.particles = p.particles.size() && g_render ? g_render->model_create_particles(p.particles) : nullptr;
    f.particles_constr =
        p.particles_constr.size() && g_render ? g_render->model_create_particles(p.particles_constr) : nullptr;
    f.light = g_render ? g_render->create_light() : nullptr;
    if (!f.light)
        return;
    urender::light_data& d = f.light->data;
    // Type, enabled and 0x80 bits are cleared before the type is set: 2 with shadows, 1 without.
    // The light starts disabled, and since light_on is the test for a burning flame, the flame
    // counts as out until start.
    d.flags = (d.flags & ~(urender::light_flags::type_mask | urender::light_flags::enabled | 0x80u)) |
              (p.light_shadow ? 2u : 1u);
    // Has to follow the flags, since d.type() is one of the inputs to the range.
    d.range = urender::light_range_of(d.type(), d.near_plane, p.light_radius);
    const float b = p.light_brightness;
    // Brightness is multiplied into all four components: a colour of (1, 0.5, 0, 1) at brightness
    // 2 is stored as (2, 1, 0, 2).
    d.color = {p.light_color.x * b, p.light_color.y * b, p.light_color.z * b, p.light_color.w * b};
    d.color_anim = p.color_anim;
    d.color_anim_start = engine_ms();
    f.light->notify_change(true);
}

void dynamite_hud_item::init()
{
    weapon_hud_item::init();
    // The whole model is hidden from the root down, and show() then brings back the grenade bone.
    // In the reverse order the grenade would be hidden again.
    if (uskeleton::skeleton* skeleton = hud_model ? hud_model->control() : nullptr)
        if (skeleton->root_bone() != no_bone)
            skeleton->bone_visible(skeleton->root_bone(), 0, 1);
    show();
    // A stamp of 0 is older than any later engine time, so the first update of each flame is not
    // skipped.
    lighter.update_time = 0;
    burn.update_time = 0;
}

void dynamite_hud_item::deinit()
{
    // The flames are stopped and the bone hidden before the base deinit runs, while the view
    // model's state is still the one they were started with.
    stop_lighter();
    stop_burn();
    set_visible(params ? own_params().bone_grenade : no_bone, false);
    weapon_hud_item::deinit();
}

// ---- the grenade in the hand --------------------------------------------------------------------

void dynamite_hud_item::set_visible(u16 bone, bool visible)
{
    uskeleton::skeleton* skeleton = hud_model ? hud_model->control() : nullptr;
    // The record's bones are attach points: a locator shows or hides its
    // bone, with children. A bone the view model lacks is never asked for.
    if (skeleton && bone != no_bone)
        (void)skeleton->attp_visible(bone, visible ? 1 : 0, 1);
}

// no_bone stands in for a missing record, and set_visible ignores it.
void dynamite_hud_item::show() { set_visible(params ? own_params().bone_grenade : no_bone, true); }

void dynamite_hud_item::hide()
{
    // The flames go out together with the grenade, or they would go on burning at an empty hand.
    stop_lighter();
    stop_burn();
    set_visible(params ? own_params().bone_grenade : no_bone, false);
}

void dynamite_hud_item::show_all()
{
    if (uskeleton::skeleton* skeleton = hud_model ? hud_model->control() : nullptr)
        set_visible(skeleton->root_bone(), true);
}

void dynamite_hud_item::play_track(const str_shared& name)
{
    if (name.size())
        (void)play_camera_track(*this, name, true, 0, 0.0f, -1.0f, -1.0f);
}

_vector dynamite_hud_item::pulled_back(const _vector& at, const _vector& view, float crosshair_distance)
{
    // The nearer the thing under the crosshair, the farther back the start point moves, so a throw
    // at a close wall does not begin beyond it. At distance 0.5 the point moves back 1.2; at 2 the
    // difference is -0.3, which is held at 0, so the point is never pushed forward.
    const float s = 1.7f - crosshair_distance;
    const float back = s > 0 ? s : 0;
    return {at.x - back * view.x, at.y - back * view.y, at.z - back * view.z, at.w};
}

void dynamite_hud_item::update_throw_xform(_matrix& out) const
{
    // Rotation comes from the view model and only the position is replaced below. Without a
    // skeleton or a grenade bone the model's origin serves as the start.
    out = transform;
    const u16 bone = params ? own_params().bone_grenade : no_bone;
    const uskeleton::skeleton* skeleton = hud_model ? hud_model->control() : nullptr;
    _vector at = transform.c;
    if (skeleton && bone != no_bone) {
        const _matrix attp = matrix4::from_43T(skeleton->attp_transform(bone, 0));
        // The bone's position is relative to the model; w = 1 makes the transform add the model's
        // translation as well as its rotation.
        at = transform_point(_vector{attp.c.x, attp.c.y, attp.c.z, 1}, transform);
    }
    const chudmanager* hud = view_hud();
    const float d = hud ? hud->crosshair_distance() : chudmanager::default_crosshair_distance;
    // With the bone at (0, 1.5, 0), a view along +z and a crosshair distance of 0.7, the throw
    // starts at (0, 1.5, -1).
    const _vector c = pulled_back(at, engine.camera().direction, d);
    out.c = {c.x, c.y, c.z, transform.c.w};
}

// ---- the flames ------------------------------------------------------------------------------------

_matrix dynamite_hud_item::flame_matrix(u16 bone) const
{
    const uskeleton::skeleton* skeleton = hud_model ? hud_model->control() : nullptr;
    // A flame on a bone the view model lacks follows its origin.
    const _matrix a = skeleton && bone != no_bone ? matrix4::from_43T(skeleton->attp_transform(bone, 0))
                                                  : matrix4::identity();
    // Applied from left to right: the x2z axis change in the flame's own space, then the bone,
    // then the view model. Another order would turn the flame about the wrong origin.
    return matrix4::mul(_matrix::x2z(), matrix4::mul(a, transform));
}

bool dynamite_hud_item::light_on(const flame& f)
{
    return f.light && (f.light->data.flags & urender::light_flags::enabled) != 0;
}

void dynamite_hud_item::start(flame& f, const flame_params& p)
{
    // The matrix is computed before play, so that the particles start at the bone and not where
    // the flame last burned.
    f.xform = flame_matrix(p.bone);
    // Systems already playing are left alone, so a second start does not restart the flame.
    if (rparticles::effect* c = control_of(f.particles); c && !c->playing())
        c->play(matrix4::to_43T(f.xform), {0, 0, 0}, 1, 1);
    if (rparticles::effect* c = control_of(f.particles_constr); c && !c->playing())
        c->play(identity_43T, {0, 0, 0}, 1, 1);
    if (f.light) {
        // Must come before update_item, which returns at once while the light is off.
        f.light->data.flags |= urender::light_flags::enabled;
        f.light->notify_change(true);
    }
    update_item(f, p);
}

void dynamite_hud_item::update_item(flame& f, const flame_params& p)
{
    if (!light_on(f))
        return;
    f.xform = flame_matrix(p.bone);
    const u32 now = engine_ms();
    // Particles advance once per engine millisecond value: a second call with now still at 1000
    // finds update_time at 1000 and skips them. The light below is moved on each call, so it keeps
    // up with a hand that moved in between.
    if (f.update_time < now) {
        if (rparticles::effect* c = control_of(f.particles)) {
            c->move(matrix4::to_43T(f.xform), {0, 0, 0}, {1, 1, 1});
            c->update(0);
        }
        if (rparticles::effect* c = control_of(f.particles_constr))
            c->update(0);
        f.update_time = now;
    }
    urender::light_data& d = f.light->data;
    // The offset is given in the flame's space, so it turns with the bone.
    const _vec3<float> at = transform_point(p.light_offset, f.xform);
    d.position = at;
    d.direction = {0, 0, 1};
    d.axis = {1, 0, 0};
    f.light->notify_change(false);
}

void dynamite_hud_item::stop(flame& f, const flame_params& p)
{
    if (light_on(f)) {
        f.light->data.flags &= ~urender::light_flags::enabled;
        f.light->notify_change(true);
    }
    for (const gtl::intrusive_ptr<urender::model>* m : {&f.particles, &f.particles_constr})
        if (rparticles::effect* c = control_of(*m); c && c->playing()) {
            // The update with a step of 0 follows directly, because once the light is off
            // update_item no longer updates these systems.
            c->stop(0);
            c->update(0);
        }
    update_item(f, p);
}

void dynamite_hud_item::update_hud_state()
{
    // The base state is updated first; the flames then follow from it. Without a record there are
    // no flame parameters to follow.
    weapon_hud_item::update_hud_state();
    if (!params)
        return;
    update_lighter();
    update_burn();
}

void dynamite_hud_item::render(const flame& f, hud_renderstate& state) const
{
    // A flame whose light is off is not drawn, even if its particles have not died out.
    if (!light_on(f))
        return;
    // A pair goes in only when both lists have room.
    if (f.particles)
        (void)state.add_extra(f.particles.get(), identity_43T);
    // This system was played at identity, so its placement is given here, at drawing. The other
    // one got f.xform through play and move, and drawing it with that matrix too would apply it
    // twice.
    if (f.particles_constr)
        (void)state.add_extra(f.particles_constr.get(), matrix4::to_43T(f.xform));
}

void dynamite_hud_item::hud_render(hud_renderstate& state)
{
    weapon_hud_item::hud_render(state);
    render(lighter, state);
    render(burn, state);
}
