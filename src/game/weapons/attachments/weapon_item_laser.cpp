/*
 * Shows a laser attachment's light in one of two ways. In first person the view model owns a near
 * and a far light plus a backlight ray, built in init, placed from the laser locator and switched
 * off in deinit. For other holders the attachment runs the world laser, and laser_active chooses
 * between the two on each update unless the laser is forced. The beam of the world laser may be
 * computed in a queued job, so the update waits for the last job before it moves the lights, and
 * unloading and destruction withdraw jobs first.
 */
#include "game/weapons/attachments/weapon_item_laser.h"

#include <algorithm>
#include <cmath>

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/level/level_overlays.h"
#include "objects/base/human.h"
#include "vEdiroz/engine/cengine.h"
#include "uRender/front/server.h"
#include "vEdiroz/level/igame_level.h"
#include "uRender/models/model.h"

namespace {

using laser_light_ptr = gtl::intrusive_ptr<urender::light_proxy>;
using laser_vec3 = _vec3<float>;

// A "light_pos" record takes at least a u32 and two vec3f.
constexpr u32 laser_least_position_bytes = 28;
// Shared by the load and the save, so the record names written are the ones looked for; number 7
// gives "rec_0007".
constexpr const char* laser_record_format = "rec_%04d";

// v in the axes of `m` (rows i, j, k).
laser_vec3 laser_in_axes(const laser_vec3& v, const _matrix& m)
{
    // Only the rotation rows are used, not the translation m.c, so this suits directions and
    // offsets: (1, 0, 0) gives m.i. A position needs m.c added by the caller.
    return {v.x * m.i.x + v.y * m.j.x + v.z * m.k.x, v.x * m.i.y + v.y * m.j.y + v.z * m.k.y,
            v.x * m.i.z + v.y * m.j.z + v.z * m.k.z};
}

const laser_sight::light_position* laser_position_of(const u_vector<laser_sight::light_position>& list, u32 key)
{
    // The first match wins, so a later record with the same key has no effect.
    for (const laser_sight::light_position& record : list)
        if (record.weapon_key == key)
            return &record;
    return nullptr;
}

void laser_load_positions(u_archive& in, u_vector<laser_sight::light_position>& out)
{
    // Cleared before anything can fail: a missing or refused array leaves an empty list, not the
    // records of an earlier load.
    out.clear();
    u_archive::array_ptr records = in.r_array(0, "light_pos", laser_record_format);
    if (!records)
        return;
    // The count comes from the data, so it is held against the bytes left before it sizes the
    // reservation. A record takes 4 + 12 + 12 = 28 bytes, so three need at least 84.
    if (!records->count_fits(laser_least_position_bytes)) {
        rlog("!G laser sight: %u \"light_pos\" records in %d bytes: not read", records->count(), records->data_left());
        return;
    }
    (void)out.reserve(records->count());
    for (auto* record = records->next(); *record; record = records->next()) {
        laser_sight::light_position* added = out.emplace_back();
        // Without room for another record the ones read so far are kept.
        if (!added)
            break;
        added->weapon_key = (*record)->r_u32(0, "weapon_sdata_key");
        added->offset = (*record)->r_vec3f(0, "laser_light_offset");
        added->aim_offset = (*record)->r_vec3f(0, "laser_light_aim_offset");
    }
}

} // namespace

// ---- the rules of the lights -------------------------------------------------------------------

u32 laser_sight::light_kind(bool spot, bool no_shadow)
{
    if (spot)
        return no_shadow ? urender::light_spot_normal : urender::light_spot_shadowed;
    return no_shadow ? urender::light_directional_normal : urender::light_directional_shadowed;
}

float laser_sight::light_range(float radius, u32 kind, float near_plane)
{
    // The range must reach past the near plane for a shadowed light, so its floor is a tenth
    // beyond it: a near plane of 0.1 gives 0.11.
    const float lower = urender::light_type_shadowed(kind) ? 1.1f * near_plane : 0.01f;
    // A radius above the floor and up to 600 passes unchanged. Outside that, 0 rises to the floor,
    // while 700 falls to 100 and not to 600.
    if (radius <= lower || radius > 600.0f)
        return std::max(lower, std::min(radius, 100.0f));
    return radius;
}

void laser_sight::light_axes(const _vec3<float>& angles, _vec3<float>& direction, _vec3<float>& side)
{
    // Angles are in radians. All zero gives direction (0, 0, 1) and side (1, 0, 0); a positive x
    // tilts the beam towards -y, y turns it about the vertical, and z only rolls the side vector.
    // The two results are perpendicular unit vectors.
    const float sa = std::sin(angles.x), ca = std::cos(angles.x);
    const float sb = std::sin(angles.y), cb = std::cos(angles.y);
    const float sc = std::sin(angles.z), cc = std::cos(angles.z);
    direction = {ca * sb, -sa, ca * cb};
    side = {cb * cc + sa * sb * sc, ca * sc, sa * sc * cb - sb * cc};
}

// ---- the record --------------------------------------------------------------------------------

void weapon_item_laser_hud_item::static_params::load(u_archive& in, const gtl::intrusive_ptr<urender::model>&, u16)
{
    // The fields are read in the order save() writes them; a new field has to go in the same place
    // in both.
    laser_load_positions(in, light_pos);
    spot = in.r_bool(0, "spot");
    spot_far = in.r_bool(0, "spot_far");
    laser_light_radius = in.r_fp32(0, "laser_light_radius");
    laser_light_brightness = in.r_fp32(0, "laser_light_brightness");
    laser_light_angle = in.r_fp32(0, "laser_light_angle");
    laser_light_scurve = in.r_u8(0, "laser_light_scurve");
    laser_light_color = in.r_color_vec4f(0, "laser_light_color");
    laser_light_shadow = in.r_bool(0, "laser_light_shadow");
    laser_light_angles = in.r_ang3f(0, "laser_light_angles");
    laser_light_aim_angles = in.r_ang3f(0, "laser_light_aim_angles");
    laser_light_size = in.r_vec2f(0, "laser_light_size");
    laser_light_proj_map = archive_fields::r_reference(in, 0, "laser_light_proj_map", "texture, str_shared");
    laser_light_far_radius = in.r_fp32(0, "laser_light_far_radius");
    laser_light_far_brightness = in.r_fp32(0, "laser_light_far_brightness");
    laser_light_far_angle = in.r_fp32(0, "laser_light_far_angle");
    laser_light_far_size = in.r_vec2f(0, "laser_light_far_size");
    laser_backlight_ray = archive_fields::r_reference(in, 0, "laser_backlight_ray", "ref_model");
    laser_backlight_range_cut = in.r_fp32(0, "laser_backlight_range_cut");
    laser_backlight_inertion = in.r_fp32(0, "laser_backlight_inertion");
    laser_backlight_dispersion = in.r_fp32(0, "laser_backlight_dispersion");
    laser_backlight_dist_max = in.r_fp32(0, "laser_backlight_dist_max");
}

void weapon_item_laser_hud_item::static_params::save(u_archive& out) const
{
    {
        // The inner scope releases the array writer before the next field is written.
        u_archive::array_ptr records = out.w_array(0, "light_pos", laser_record_format, light_pos.size());
        for (const laser_sight::light_position& position : light_pos)
            if (auto* record = records->next(); *record) {
                (*record)->w_u32(0, "weapon_sdata_key", "u32", position.weapon_key);
                (*record)->w_vec3f(0, "laser_light_offset", "vec3f", position.offset);
                (*record)->w_vec3f(0, "laser_light_aim_offset", "vec3f", position.aim_offset);
            }
    }
    out.w_bool(0, "spot", "bool", spot);
    out.w_bool(0, "spot_far", "bool", spot_far);
    out.w_fp32(0, "laser_light_radius", "fp32", laser_light_radius);
    out.w_fp32(0, "laser_light_brightness", "fp32", laser_light_brightness);
    out.w_fp32(0, "laser_light_angle", "fp32", laser_light_angle);
    out.w_u8(0, "laser_light_scurve", "u8", laser_light_scurve);
    out.w_color_vec4f(0, "laser_light_color", "color, vec4f", laser_light_color);
    out.w_bool(0, "laser_light_shadow", "bool", laser_light_shadow);
    out.w_ang3f(0, "laser_light_angles", "ang3f", laser_light_angles);
    out.w_ang3f(0, "laser_light_aim_angles", "ang3f", laser_light_aim_angles);
    out.w_vec2f(0, "laser_light_size", "vec2f", laser_light_size);
    out.w_str(0, "laser_light_proj_map", "texture, str_shared", laser_light_proj_map);
    out.w_fp32(0, "laser_light_far_radius", "fp32", laser_light_far_radius);
    out.w_fp32(0, "laser_light_far_brightness", "fp32", laser_light_far_brightness);
    out.w_fp32(0, "laser_light_far_angle", "fp32", laser_light_far_angle);
    out.w_vec2f(0, "laser_light_far_size", "vec2f", laser_light_far_size);
    out.w_str(0, "laser_backlight_ray", "ref_model", laser_backlight_ray);
    out.w_fp32(0, "laser_backlight_range_cut", "fp32", laser_backlight_range_cut);
    out.w_fp32(0, "laser_backlight_inertion", "fp32", laser_backlight_inertion);
    out.w_fp32(0, "laser_backlight_dispersion", "fp32", laser_backlight_dispersion);
    out.w_fp32(0, "laser_backlight_dist_max", "fp32", laser_backlight_dist_max);
}

_vec3<float> weapon_item_laser_hud_item::static_params::laser_light_offset(u32 key) const
{
    const laser_sight::light_position* found = laser_position_of(light_pos, key);
    // A firearm without a record gets no offset, which puts the lights at the locator's own
    // origin.
    return found ? found->offset : laser_vec3{0, 0, 0};
}

_vec3<float> weapon_item_laser_hud_item::static_params::laser_light_aim_offset(u32 key) const
{
    const laser_sight::light_position* found = laser_position_of(light_pos, key);
    return found ? found->aim_offset : laser_vec3{0, 0, 0};
}

laser_sight::light_setup weapon_item_laser_hud_item::static_params::near_light() const
{
    return {spot,
            laser_light_shadow,
            laser_light_radius,
            laser_light_brightness,
            laser_light_angle,
            laser_light_scurve,
            laser_light_color,
            laser_light_size,
            laser_light_proj_map};
}

laser_sight::light_setup weapon_item_laser_hud_item::static_params::far_light() const
{
    // Shadow flag, curve and colour are shared with the near light, so changing one of them in the
    // block changes both lights; shape, radius, brightness, angle and size are separate.
    return {spot_far,
            laser_light_shadow,
            laser_light_far_radius,
            laser_light_far_brightness,
            laser_light_far_angle,
            laser_light_scurve,
            laser_light_color,
            laser_light_far_size,
            str_shared()};
}

// ---- the lights --------------------------------------------------------------------------------

weapon_item_laser_hud_item::~weapon_item_laser_hud_item()
{
    // Only drops the references; switching the lights off and taking the ray out of the overlays
    // is done in deinit().
    backlight.ray.reset();
    light_near.reset();
    light_far.reset();
}

laser_light_ptr weapon_item_laser_hud_item::make_light(const laser_sight::light_setup& setup) const
{
    // Without a renderer the result is empty, and the update and release methods test for that.
    laser_light_ptr light = g_render ? g_render->create_light() : laser_light_ptr();
    if (!light)
        return light;
    urender::light_data& data = light->data;
    const u32 kind = laser_sight::light_kind(setup.spot, setup.no_shadow);
    // Here and below, a change is announced before the data is written; a new setting should keep
    // that order.
    light->notify_change();
    // The old type bits are cleared first, since or-ing a new kind onto them could give a mix of
    // two types.
    data.flags = (data.flags & ~(urender::light_flags::type_mask | urender::light_flags::gather_flag)) | kind;
    light->notify_change();
    data.near_plane = light_near_plane;
    light->notify_change();
    // Needs the near plane set above, because the floor of a shadowed light's range is derived
    // from it.
    data.range = laser_sight::light_range(setup.radius, kind, data.near_plane);
    light->notify_change();
    const float b = setup.brightness;
    // Brightness scales all four components and nothing is clamped: 0.5 at brightness 3 becomes
    // 1.5.
    data.color = {setup.color.x * b, setup.color.y * b, setup.color.z * b, setup.color.w * b};
    light->notify_change();
    data.cone = setup.angle;
    light->notify_change();
    const u32 scurve = u32(setup.scurve) << urender::light_flags::scurve_shift;
    data.flags = (data.flags & ~urender::light_flags::scurve_mask) | scurve;
    light->notify_change();
    data.quad_sizes = setup.size;
    light->notify_change();
    data.texture = setup.texture;
    light->notify_change();
    data.flags |= laser_light_mark;
    light->notify_change(true);
    // Enabled last, once the other settings are in place.
    data.flags |= urender::light_flags::enabled;
    return light;
}

void weapon_item_laser_hud_item::init()
{
    chud_item::init();
    // Without parameters there are no lights and no ray, and the update methods then return early.
    if (!params)
        return;
    light_near = make_light(params->near_light());
    light_far = make_light(params->far_light());
    const str_shared& ray = params->laser_backlight_ray;
    backlight.init(ray.size() && g_render ? g_render->model_create(ray, gtl::intrusive_ptr<vfs::ireader>(), 1)
                                          : backlight_data::model_ptr());
}

void weapon_item_laser_hud_item::release_light(laser_light_ptr& light)
{
    // A light that is already off is left alone, reference included.
    if (!light || !(light->data.flags & urender::light_flags::enabled))
        return;
    light->notify_change(true);
    light->data.flags &= ~urender::light_flags::enabled;
    light.reset();
}

void weapon_item_laser_hud_item::deinit()
{
    release_light(light_near);
    release_light(light_far);
    // The overlay entry is registered under the controlled entity, so it is looked up again here
    // and removed before the backlight itself.
    uobject* viewer = g_level ? g_level->controlled_entity() : nullptr;
    if (backlight.ray && viewer && g_level->overlays)
        g_level->overlays->remove_cheat_render(gtl::weak_ptr<uobject>(viewer), backlight_data::overlay_key);
    backlight.remove();
    chud_item::deinit();
}

void weapon_item_laser_hud_item::activate_light(u32 key)
{
    // Stored first because update_light() looks up the offsets by this key; the lights are then
    // placed before the backlight, whose trace takes the near light.
    weapon_key = key;
    update_light();
    update_backlight();
}

void weapon_item_laser_hud_item::update_backlight()
{
    uobject* viewer = g_level ? g_level->controlled_entity() : nullptr;
    // Only the near light drives the ray; the far light plays no part in it.
    if (!viewer || !light_near || !backlight.ray || !params)
        return;
    const _matrix locator = laser_locator_world(hud_model.get(), transform);
    // The trace yields the beam's end point, the matrix is then built from the light and the
    // locator, and both go to update_ray().
    const _vector end =
        backlight.trace(gtl::weak_ptr<uobject>(viewer->root()), *light_near, true, true,
                        params->laser_backlight_dispersion, params->laser_backlight_dist_max,
                        params->laser_backlight_range_cut, params->laser_backlight_inertion);
    _matrix ray_transform;
    backlight.construct_matrix(*light_near, locator, ray_transform);
    backlight.update_ray(gtl::weak_ptr<uobject>(viewer), end, ray_transform);
}

void weapon_item_laser_hud_item::update_light()
{
    if (!light_near || !light_far || !params)
        return;
    constexpr u32 enabled = urender::light_flags::enabled;
    // Both lights are switched on only when both are off; if either is on, neither flag is
    // touched.
    if (!(light_near->data.flags & enabled) && !(light_far->data.flags & enabled))
        for (urender::light_proxy* light : {light_near.get(), light_far.get()}) {
            light->notify_change(true);
            light->data.flags |= enabled;
        }
    const _matrix locator = laser_locator_world(hud_model.get(), transform);
    laser_vec3 local_direction, local_side;
    // Aiming selects another set of angles here and another offset below, so a change of m_aiming
    // shows at the next call.
    laser_sight::light_axes(m_aiming ? params->laser_light_aim_angles : params->laser_light_angles, local_direction,
                            local_side);
    const laser_vec3 direction = laser_in_axes(local_direction, locator);
    const laser_vec3 side_in = laser_in_axes(local_side, locator);
    // Two cross products rebuild the frame, so side stays a unit vector at right angles to the
    // beam even if the locator's matrix is scaled or skewed. With direction z and side x, up is y,
    // and y cross z gives x again.
    const laser_vec3 up = laser_unit(laser_cross(direction, side_in));
    const laser_vec3 side = laser_unit(laser_cross(up, direction));
    const laser_vec3 offset =
        m_aiming ? params->laser_light_aim_offset(weapon_key) : params->laser_light_offset(weapon_key);
    // The offset is given in the locator's axes: (0, 0, 0.1) moves the lights 0.1 along its k row,
    // whichever way the firearm points.
    const laser_vec3 shift = laser_in_axes(offset, locator);
    const laser_vec3 position = {locator.c.x + shift.x, locator.c.y + shift.y, locator.c.z + shift.z};
    const laser_vec3 unit_direction = laser_unit(direction);
    for (urender::light_proxy* light : {light_near.get(), light_far.get()}) {
        // Only place and shape are announced, as colour, range and flags stay as they were. Both
        // lights get the same position and axes.
        light->notify_change(false, urender::light_changes::place | urender::light_changes::shape);
        light->data.position = position;
        light->data.direction = unit_direction;
        light->data.axis = side;
    }
}

void weapon_item_laser_hud_item::load_active(u_archive& in, u16 version)
{
    chud_item::load_active(in, version);
    // Follows the base part's data, in the order save_active() writes it.
    m_aiming = in.r_bool(0, "_aiming");
}

void weapon_item_laser_hud_item::save_active(u_archive& out)
{
    chud_item::save_active(out);
    out.w_bool(0, "_aiming", "bool", m_aiming);
}

// ---- the attachment ----------------------------------------------------------------------------

void weapon_item_laser::static_params::load(u_archive& in, u16 version)
{
    weapon_item_static_params::load(in, version);
    // The world laser's block comes after the attachment's, in the save as well.
    world.load(in);
}

void weapon_item_laser::static_params::save(u_archive& out) const
{
    weapon_item_static_params::save(out);
    world.save(out);
}

weapon_item_laser::~weapon_item_laser()
{
    // Jobs go first, so that none is still at work during the call below or after the members are
    // destroyed.
    withdraw_backlight_jobs();
    update_laser_backlight(*this, false, false);
}

weapon_item_laser_hud_item* weapon_item_laser::laser_view()
{
    // The registration pairs this class with its own view model.
    return static_cast<weapon_item_laser_hud_item*>(hud_item());
}

bool weapon_item_laser::laser_active()
{
    // A forced setting outranks all the tests below, even for a hidden attachment.
    if (laser_forced)
        return laser_forced_on != 0;
    if (is_hidden())
        return false;
    // This test can create the view model. Where one exists or can be made, it shows the laser,
    // and the world laser stays off so that the two are not drawn together.
    if (hud_item() || (hud_visible() && create_hud_item(0)))
        return false;
    uobject* firearm = attacher.get();
    uobject* holder = firearm ? firearm->parent.get() : nullptr;
    // A firearm lying loose shows no world laser, nor does one held by the entity the player
    // controls.
    if (!holder || (g_level && holder == g_level->controlled_entity()))
        return false;
    const human* body = holder->dcast_human();
    // A holder that is not human fails here as well.
    return body && body->brain_anim_state() != 0;
}

void weapon_item_laser::update_state(u32 dt)
{
    weapon_item::update_state(dt);
    // The last beam job reads the lights that this update moves.
    wait_backlight_jobs();
    const bool on = laser_active();
    update_laser_state(on);
    // The first update after switching off still runs to the end, so the light and the beam take
    // over the off state: with laser_was_on 1 and `on` false it passes and stores 0, and the next
    // update returns here.
    if (!on && !laser_was_on)
        return;
    update_laser_light(*this);
    // If the root object is updated in parallel the beam is computed at once; otherwise it becomes
    // a job, which the wait at the start of the next update joins.
    if (root()->update_type() & parallel_update)
        update_backlight();
    else
        queue_backlight(*this, on);
    laser_was_on = on ? 1 : 0;
}

void weapon_item_laser::on_hud_item_init()
{
    weapon_item::on_hud_item_init();
    weapon_item_laser_hud_item* view = laser_view();
    uobject* firearm = attacher.get();
    // The firearm's static-data key selects the "light_pos" record. It is passed on here, when the
    // view model is set up, so the lights are placed for this firearm from the start.
    if (view && firearm && firearm->params)
        view->activate_light(firearm->params->info.static_id);
}

void weapon_item_laser::aiming(bool on)
{
    // Only a holder who sees the first-person view may take the view
    // model: an NPC's aim holding it would keep its world laser off.
    if (!hud_item() && holder_hud_visible(attacher_holder()))
        (void)create_hud_item(0);
    // The aim flag lives in the view model alone; without one the call changes nothing.
    if (weapon_item_laser_hud_item* view = laser_view())
        view->aiming(on);
}

void weapon_item_laser::load_dynamic(u_archive& in, u16 version)
{
    weapon_item::load_dynamic(in, version);
    laser::load_dynamic(laser_record().world);
    // Starts as off, so an update with the laser off does no light work, and no forced setting
    // survives from an earlier use of the object.
    laser_was_on = 0;
    laser_forced = 0;
    laser_forced_on = 0;
}

void weapon_item_laser::save_dynamic(u_archive& out)
{
    weapon_item::save_dynamic(out);
    laser::save_dynamic(out);
}

void weapon_item_laser::unload_dynamic()
{
    // Before the model goes: a running job may still draw for it.
    withdraw_backlight_jobs();
    weapon_item::unload_dynamic();
    laser::unload_dynamic();
}
