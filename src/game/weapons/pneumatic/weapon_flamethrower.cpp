// The flamethrower: its two records, the pilot flame and the flame light on
// the view model, the shots the drive paces, burn hits and fire spots, and
// the fuel gauge.

#include "game/weapons/pneumatic/weapon_flamethrower.h"

#include <algorithm>
#include <cmath>

#include "animation/motion/time_tag.h"
#include "animation/player/animated_control.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_fields.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/matrix4.h"
#include "game/items/inventory.h"
#include "game/throwables/shooting_data.h"
#include "objects/base/cplayer.h"
#include "particles/particle_effect.h"
#include "sound/sound_fields.h"
#include "uRender/front/server.h"
#include "uRender/models/model.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/coloranim_library.h"
#include "vEdiroz/game/inventory_item.h"

namespace {

constexpr const char* color_anim_type = "ref_coloranim";

u32 engine_ms() { return engine.timing().engine_time(); }

// Gives null for a missing model as well as for one without particle control, so callers need a
// single test.
rparticles::effect* control_of(const gtl::intrusive_ptr<urender::model>& model)
{
    return model ? model->p_control() : nullptr;
}

bool playing(const gtl::intrusive_ptr<urender::model>& model)
{
    const rparticles::effect* control = control_of(model);
    return control && control->playing();
}

using light_params = flamethrower_hud_static_params::light_params;

void load_light(u_archive& in, const char* prefix, light_params& p)
{
    const std::string key(prefix);
    p.color_anim_name = archive_fields::r_reference(in, 0, (key + "_color_anim").c_str(), color_anim_type);
    // The pointer is looked up from the name and stays null without a name or a library. The name
    // is kept beside it because save_light() writes the name.
    p.color_anim = p.color_anim_name.size() && canim_lib ? canim_lib->get_animation(p.color_anim_name) : nullptr;
    p.radius = in.r_fp32(0, (key + "_light_radius").c_str());
    p.brightness = in.r_fp32(0, (key + "_light_brightness").c_str());
    p.color = in.r_color_vec4f(0, (key + "_light_color").c_str());
}

void save_light(u_archive& out, const char* prefix, const light_params& p)
{
    const std::string key(prefix);
    out.w_str(0, (key + "_color_anim").c_str(), color_anim_type, p.color_anim_name);
    out.w_fp32(0, (key + "_light_radius").c_str(), "fp32", p.radius);
    out.w_fp32(0, (key + "_light_brightness").c_str(), "fp32", p.brightness);
    out.w_color_vec4f(0, (key + "_light_color").c_str(), "color, vec4f", p.color);
}

} // namespace

// Tells how many hits make one fire spot: the shots fired during a spot's life, times the pellets
// per shot. A life of 12500 ms counts as 12 whole seconds; at 0.1 s per shot that is 120 shots,
// and with one pellet the result is 120. A life under 1000 ms gives 0, which the caller takes as
// no spots.
u32 flamethrower_data::hits_per_spot(s32 life_ms, float interval, s32 buck_shot)
{
    // A shot interval not above 0 (or NaN) would divide by zero: no spots.
    if (!(interval > 0))
        return 0;
    const float whole_seconds = float(life_ms / 1000);
    const double shots = std::trunc(double(whole_seconds / interval + 0.5f));
    const double n = shots * double(buck_shot);
    // Beyond u32 (or negative, or NaN) the conversion is undefined: no spots.
    if (!(n >= 0 && n <= double(0xFFFFFFFFu)))
        return 0;
    return u32(n);
}

// ---- the records -------------------------------------------------------------------------------

void weapon_flamethrower_static_params::load(u_archive& in, u16 version)
{
    weapon_gatling_static_params::load(in, version);
    flame_sdata_key = in.r_u32(0, "flame_sdata_key");
    event_down = in.r_str(0, "event_down");
    event_full_up = in.r_str(0, "event_full_up");
    event_blend_down = in.r_str(0, "event_blend_down");
    anim_mainspring_up = r_anim(in, 0, "anim_mainspring_up", hud_model);
    burner_particles = r_particles(in, "burner_particles");
    (void)sounds.resize(flamethrower_data::sound_count);
    sounds[flamethrower_data::burner_sound] = r_sound(in, 0, "snd_burner_prefix");
    // Cleared before the array is opened, so a record without the array ends up with no flames of
    // its own and flame_particles_hud() falls back to the gatling's.
    burn_particles_arr.clear();
    auto records = in.r_array(0, "burn_particles_arr", "rec_%04d");
    if (!records)
        return;
    for (auto* record = records->next(); *record; record = records->next()) {
        burn_record read;
        read.particles = r_particles(**record, "particles");
        read.rpm = (*record)->r_fp32(0, "rpm");
        if (burn_particles_arr.size() >= flamethrower_data::max_burn_records) {
            rlog("!G flamethrower: more than %u flame particles, the rest dropped", flamethrower_data::max_burn_records);
            break;
        }
        if (!burn_particles_arr.push_back(read))
            break;
    }
}

void weapon_flamethrower_static_params::save(u_archive& out) const
{
    weapon_gatling_static_params::save(out);
    out.w_u32(0, "flame_sdata_key", "u32", flame_sdata_key);
    out.w_str(0, "event_down", "stringz", event_down);
    out.w_str(0, "event_full_up", "stringz", event_full_up);
    out.w_str(0, "event_blend_down", "stringz", event_blend_down);
    w_anim(out, 0, "anim_mainspring_up", "animation_str", hud_model, anim_mainspring_up);
    w_particles(out, "burner_particles", burner_particles);
    out.w_str(0, "snd_burner_prefix", "sound", flamethrower_data::burner_sound < sounds.size() ? sounds[flamethrower_data::burner_sound].name() : str_shared());
    auto array = out.w_array(0, "burn_particles_arr", "rec_%04d", burn_particles_arr.size());
    for (const burn_record& record : burn_particles_arr)
        if (auto* element = array->next(); *element) {
            w_particles(**element, "particles", record.particles);
            (*element)->w_fp32(0, "rpm", "fp32", record.rpm);
        }
}

// Picks the first record whose rpm is not below the speed. With records at 100, 300 and 600, a
// speed of 250 or 300 gives the 300 record, and 700 gives null. The binary search needs the
// records in ascending rpm; load() keeps the order of the data and does not sort.
const weapon_flamethrower_static_params::burn_record* weapon_flamethrower_static_params::burn_particles(float speed) const
{
    const burn_record* end = burn_particles_arr.begin() + burn_particles_arr.size();
    const burn_record* found = std::lower_bound(burn_particles_arr.begin(), end, speed,
                                                [](const burn_record& r, float s) { return r.rpm < s; });
    return found == end ? nullptr : found;
}

void flamethrower_hud_static_params::load(u_archive& in, const gtl::intrusive_ptr<urender::model>& view, u16 version)
{
    gatling_hud_static_params::load(in, view, version);
    bone_burner = r_locator(in, 0, "bone_burner", view);
    load_light(in, "burner", burner);
    load_light(in, "flame", flame);
}

void flamethrower_hud_static_params::save(u_archive& out, const gtl::intrusive_ptr<urender::model>& view) const
{
    gatling_hud_static_params::save(out, view);
    w_locator(out, 0, "bone_burner", "locator_id", view, bone_burner);
    save_light(out, "burner", burner);
    save_light(out, "flame", flame);
}

// ---- the view model ----------------------------------------------------------------------------

weapon_flamethrower_hud_item::~weapon_flamethrower_hud_item()
{
    burner_light.reset();
    flame_light.reset();
    fading_model.reset();
    burner_model.reset();
}

bool weapon_flamethrower_hud_item::light_on(const light_ptr& light)
{
    return light && (light->data.flags & urender::light_flags::enabled) != 0;
}

void weapon_flamethrower_hud_item::switch_light(const light_ptr& light, bool on)
{
    // Switching to the state the light already has does nothing, so callers may repeat a switch
    // without sending a change notice each time. A null light, as made without a renderer, is
    // accepted too.
    if (!light || light_on(light) == on)
        return;
    if (on)
        light->data.flags |= urender::light_flags::enabled;
    else
        light->data.flags &= ~urender::light_flags::enabled;
    light->notify_change(true);
}

weapon_flamethrower_hud_item::light_ptr weapon_flamethrower_hud_item::make_light(const light_params& p) const
{
    light_ptr made = g_render ? g_render->create_light() : light_ptr();
    if (!made)
        return made;
    urender::light_data& d = made->data;
    // The light starts out disabled and waits for switch_light(). The type bits must be in place
    // before the range is worked out, because light_range_of() is given d.type().
    d.flags = (d.flags & ~(urender::light_flags::type_mask | urender::light_flags::enabled |
                           urender::light_flags::gather_flag)) |
              urender::light_omni_normal;
    d.range = urender::light_range_of(d.type(), d.near_plane, p.radius);
    const float b = p.brightness;
    // Brightness is folded into the colour, all four parts of it: a red of 0.5 at brightness 3
    // becomes 1.5.
    d.color = {p.color.x * b, p.color.y * b, p.color.z * b, p.color.w * b};
    d.color_anim = p.color_anim;
    d.color_anim_start = engine_ms();
    made->notify_change(true);
    return made;
}

void weapon_flamethrower_hud_item::on_load_static_data()
{
    weapon_gatling_hud_item::on_load_static_data();
    if (!params)
        return;
    burner_light = make_light(flame_params().burner);
    flame_light = make_light(flame_params().flame);
}

void weapon_flamethrower_hud_item::on_burner_init(const str_shared& name)
{
    burner_model = name.size() && g_render ? g_render->model_create_particles(name) : nullptr;
    // Zero marks that the new effect has no earlier place, so update_burner() gives it no velocity
    // at first.
    last_burner_update = 0;
}

void weapon_flamethrower_hud_item::play_burner_effects()
{
    if (rparticles::effect* control = control_of(burner_model)) {
        // A flame already burning is only moved, so repeated calls do not restart it. A new one
        // starts at the identity transform and gets its real place from update_burner() below,
        // which therefore comes last, after the light is enabled too.
        if (control->playing())
            control->move(matrix4::to_43T(burner_xform), {0, 0, 0}, {1, 1, 1});
        else
            control->play(m43f_identity, {0, 0, 0}, 1, 1);
    }
    switch_light(burner_light, true);
    update_burner();
}

void weapon_flamethrower_hud_item::stop_burner_effects()
{
    if (rparticles::effect* control = control_of(burner_model); control && control->playing())
        control->stop(1);
    switch_light(burner_light, false);
    switch_light(flame_light, false);
}

void weapon_flamethrower_hud_item::switch2_burner_params() { switch_light(flame_light, false); }

void weapon_flamethrower_hud_item::switch2_flame_params()
{
    switch_light(flame_light, true);
    update_burner();
}

void weapon_flamethrower_hud_item::update_burner()
{
    const u32 now = engine_ms();
    // Lets at most one update through per millisecond, which also keeps elapsed above zero for the
    // division below.
    if (now <= last_burner_update || !params)
        return;
    _matrix at;
    (void)locator_matrix(flame_params().bone_burner, at);
    const u32 elapsed = now - last_burner_update;
    const float per_second = 1000.0f / float(elapsed);
    // Velocity is the distance moved since the last update scaled to a second: 0.02 units in 20 ms
    // give 0.02 * 50 = 1 unit per second. It has to be taken before burner_xform is overwritten.
    const _vec3<float> velocity = {(at.c.x - burner_xform.c.x) * per_second, (at.c.y - burner_xform.c.y) * per_second,
                                   (at.c.z - burner_xform.c.z) * per_second};
    // The first update after a start has no earlier place to move from.
    const bool first = last_burner_update == 0;
    burner_xform = at;
    last_burner_update = now;
    if (rparticles::effect* control = control_of(burner_model); control && control->playing())
        control->move(matrix4::to_43T(burner_xform), first ? _vec3<float>{0, 0, 0} : velocity, {1, 1, 1});
    for (const light_ptr* light : {&burner_light, &flame_light})
        if (light_on(*light)) {
            urender::light_data& d = (*light)->data;
            d.position = {at.c.x, at.c.y, at.c.z};
            d.direction = {0, 0, 1};
            d.axis = {1, 0, 0};
            (*light)->notify_change(false);
        }
}

// Hands the stopped flame to fading_model so that it can burn out while a new one takes its place.
// There is room for one: a flame still fading from an earlier change is released here.
void weapon_flamethrower_hud_item::refresh_flame_model()
{
    fading_model = flame_model;
    flame_model.reset();
}

bool weapon_flamethrower_hud_item::on_start_flame_particles(const str_shared& name)
{
    if (name.size() == 0)
        return false;
    // A changed name means the barrel speed has reached another flame record. This call only
    // retires the old flame; with flame_model now empty, the next call falls through to the
    // gatling's code, which can start the new one.
    if (playing(flame_model) && flame_model->name() != name) {
        on_stop_flame_particles();
        refresh_flame_model();
        return true;
    }
    return weapon_gatling_hud_item::on_start_flame_particles(name);
}

void weapon_flamethrower_hud_item::on_update_flame_particles(u32 dt)
{
    if (rparticles::effect* control = control_of(fading_model)) {
        if (control->playing()) {
            // The fire transform is applied in one of two places. Unrestricted particles get it
            // here and are drawn with identity in hud_render(); restricted ones stay at identity
            // here and get it when drawn. Changing one choice without the other would apply it
            // twice or not at all.
            const matrix_43T at = flame_parts_restricted() ? m43f_identity : matrix4::to_43T(fire_matrix);
            control->move(at, {0, 0, 0}, {1, 1, 1});
            // The gatling's update works on flame_model, so the fading flame is advanced here,
            // until it stops playing and is released.
            control->update(0);
        } else {
            fading_model.reset();
        }
    }
    weapon_gatling_hud_item::on_update_flame_particles(dt);
}

void weapon_flamethrower_hud_item::update_hud_state()
{
    weapon_gatling_hud_item::update_hud_state();
    update_burner();
}

void weapon_flamethrower_hud_item::hud_render(hud_renderstate& state)
{
    weapon_gatling_hud_item::hud_render(state);
    if (playing(fading_model))
        (void)state.add_extra(fading_model.get(),
                              flame_parts_restricted() ? matrix4::to_43T(fire_matrix) : m43f_identity);
    if (playing(burner_model))
        (void)state.add_extra(burner_model.get(), matrix4::to_43T(burner_xform));
}

void weapon_flamethrower_hud_item::deinit()
{
    // The lights are made once with the static data and outlive this call, so they are switched
    // off here even when the drive did not finish turning.
    weapon_gatling_hud_item::deinit();
    if (rparticles::effect* control = control_of(burner_model); control && control->playing())
        control->stop(1);
    switch_light(burner_light, false);
    switch_light(flame_light, false);
}

// ---- queries -----------------------------------------------------------------------------------

weapon_flamethrower_hud_item* weapon_flamethrower::flame_view() const
{
    // Only a view model that is there: none is made for the pilot flame.
    return hud_item() ? static_cast<weapon_flamethrower_hud_item*>(gatling_view()) : nullptr;
}

u32 weapon_flamethrower::hell_number() const
{
    const cplayer* player = owner_player();
    const inventory* items = player ? player->player_inventory() : nullptr;
    const inventory_item* spot = items ? items->get_item_sdata_key(s32(flame_record().flame_sdata_key), 0) : nullptr;
    // Without a player, an inventory or the spot's item there is no life to count with. The huge
    // result keeps on_my_bullet_hit() from making spots, as a smaller hit count is never a
    // multiple of it.
    if (!spot)
        return 0xFFFFFFFF;
    return flamethrower_data::hits_per_spot(spot->explosion_time_life(), rpm(), cartridge().buck_shot);
}

// The gauge is measured in firing time already spent, with rpm() used as the time per shot. For 40
// rounds left of 100 at 0.1 this is 60 * 0.1 = 6, while 0 stands for a full tank. The min() keeps
// the unsigned subtraction from wrapping when more is loaded than the magazine holds.
float weapon_flamethrower::calc_progress() const
{
    const u32 capacity = magazine_size();
    return float(capacity - std::min(ammo_loaded(), capacity)) * rpm();
}

float weapon_flamethrower::mag_anim_time() const { return float(magazine_size()) * rpm(); }

bool weapon_flamethrower::is_reloading() const
{
    // The three gauge states belong to the reload, so they must count as reloading for code that
    // asks.
    return weapon_gatling::is_reloading() || in(flamethrower_data::gauge_down_state) || in(flamethrower_data::gauge_full_up_state) ||
           in(flamethrower_data::gauge_blend_down_state);
}

const str_shared& weapon_flamethrower::flame_particles_hud() const
{
    if (const static_params::burn_record* found = flame_record().burn_particles(barrel_speed))
        return found->particles;
    return weapon_gatling::flame_particles_hud();
}

void weapon_flamethrower::on_get_shot_params(weapon_params& out) const
{
    weapon_gatling::on_get_shot_params(out);
    // Follows the gatling's call so that the burn type replaces whatever hit type it set.
    out.hit_type = flamethrower_data::burn_hit;
}

// ---- the drive and the pilot flame -------------------------------------------------------------

void weapon_flamethrower::switch_acceleration()
{
    // With no fuel the drive is not switched at all, and the trigger gives an empty click instead.
    if (ammo_loaded() > 0)
        weapon_gatling::switch_acceleration();
    else
        on_empty_click();
}

void weapon_flamethrower::on_start_turning()
{
    weapon_flamethrower_hud_item* view = flame_view();
    if (!view)
        return;
    view->switch2_burner_params();
    view->play_burner_effects();
    // The live() test keeps a burner sound that is already running from being started again.
    if (flamethrower_data::burner_sound < sounds.size() && !sounds[flamethrower_data::burner_sound].live())
        play_sound(flamethrower_data::burner_sound, weapon_record().snd_ignore_ai_type, 1, 1, "weapon_flamethrower::on_start_turning",
                   2.0f);
}

void weapon_flamethrower::on_finish_turning()
{
    weapon_flamethrower_hud_item* view = flame_view();
    if (!view)
        return;
    view->stop_burner_effects();
    if (flamethrower_data::burner_sound < sounds.size())
        sounds[flamethrower_data::burner_sound].stop_deferred(0.5f);
}

// Ends the stream of fire but leaves the pilot flame alone: the flame particles, the shot sound
// and the flame light stop, while the burner's effect, light and sound go on until
// on_finish_turning().
void weapon_flamethrower::stop_burning()
{
    stop_flame_particles();
    if (const u32 shot = get_shot_sound_id(); shot < sounds.size())
        sounds[shot].stop_deferred(0.5f);
    if (weapon_flamethrower_hud_item* view = flame_view())
        view->switch2_burner_params();
}

void weapon_flamethrower::first_empty_click(u8 stage)
{
    // At stage 2 the pilot flame goes out along with the stream, before the gatling handles the
    // click.
    if (stage == 2) {
        stop_burning();
        on_finish_turning();
    }
    weapon_gatling::first_empty_click(stage);
}

bool weapon_flamethrower::action(u32 kind, u32 flags, u32 key)
{
    if (kind == pneumo_data::fire_action && (flags & pneumo_data::key_release) != 0)
        stop_burning();
    return weapon_gatling::action(kind, flags, key);
}

void weapon_flamethrower::reset_input() { input_state(choose_idle(current_state()), false); }

// ---- shots and hits ----------------------------------------------------------------------------

void weapon_flamethrower::update_fsm()
{
    const u8 s = current_state(), t = target_state();
    if (s == 14)
        return;
    const bool pumping_or_friend = s == 1 || (s >= 67 && s <= 69);
    // True when the weapon is wanted in, or already is in, one of the aim states 2 to 4. With
    // state 3 and target 0 it holds only if left_hand_slot is slot_none; a target of 2 is enough
    // by itself. Near a friend this cuts the fire, except in states 1 and 67 to 69.
    const bool aim_wish = t == 2 || ((t != 0 || left_hand_slot == slot_none) && (s == 2 || s == 3 || s == 4 || t == 3 || t == 4));
    if (is_friend_idle() && !pumping_or_friend && aim_wish)
        stop_burning();
    // Firing is started from here on updates where the drive is turning, fire is held and a shot
    // is possible, so a shot that was blocked for a while begins as soon as can_fire() allows it.
    if (t == gatling_data::turning_state && s == gatling_data::turning_state && is_firing() && can_fire())
        fire_start();
    weapon_gatling::update_fsm();
}

void weapon_flamethrower::on_shot(int flag, int silent)
{
    weapon_gatling::on_shot(flag, silent);
    // The flame light comes on with a shot, not with the trigger; stop_burning() puts it out.
    if (weapon_flamethrower_hud_item* view = flame_view())
        view->switch2_flame_params();
}

void weapon_flamethrower::on_my_bullet_hit(const object_ref& target, const _vector& point)
{
    weapon_gatling::on_my_bullet_hit(target, point);
    const u32 n = hell_number();
    // Counted before the test, so the first hit is number 1. With n = 120 the spots come at hits
    // 120 and 240; testing a count of 0 would set one at once. The zero test on n also guards the
    // remainder.
    ++hit_counter;
    if (n != 0 && hit_counter % n == 0)
        make_fucking_hell(point, flame_record().flame_sdata_key);
}

// ---- the gauge ---------------------------------------------------------------------------------

void weapon_flamethrower::on_mag_anim(u16 motion)
{
    // Works on the view model when there is one and on the world model otherwise, so the gauge
    // also moves on a weapon seen from outside.
    cweapon_magazined_hud_item* view = has_view_model() ? firearm_view() : nullptr;
    urender::model* on = view ? view->hud_model.get() : model.get();
    uskeleton::skeleton* skeleton = on ? on->control() : nullptr;
    animated_control* player = skeleton ? skeleton->is_animated() : nullptr;
    if (!player || !player->can_play_motion() || motion == 0xFFFF)
        return;
    const u16 part = firearm_record().bone_part_clip;
    (void)player->fade_motion(0xFFFFFFFF, part, 1000.0f, 0, 0);
    uskeleton::blend* pose = player->play_motion(4, part, motion, serializable_callback(), nullptr, 1.0f, 0.0f, 0.0f);
    if (!pose)
        return;
    const float full = mag_anim_time();
    // The motion is used as a dial: its speed is zero and its time is set by hand. With 6 of 10
    // seconds spent and a motion 2 seconds long, the pose stands at 6 * 2 / 10 = 1.2.
    pose->speed = 0;
    // A tank of no time shows the gauge full.
    pose->time = full > 0 ? gauge_progress * pose->length / full : 0.0f;
}

void weapon_flamethrower::update_anim_progress()
{
    // Jumps straight to the value for the loaded fuel, unlike gauge_step(), which moves there over
    // time.
    gauge_progress = calc_progress();
    on_mag_anim(select_anim_oboyma_idle(has_view_model() ? firearm_view()->hud_model.get() : model.get()));
}

void weapon_flamethrower::gauge_step(u32 dt)
{
    const float step = float(dt) / 1000.0f;
    const u16 clip_idle = select_anim_oboyma_idle(has_view_model() ? firearm_view()->hud_model.get() : model.get());
    switch (current_state()) {
    case flamethrower_data::gauge_blend_down_state: {
        const float target = calc_progress();
        // Once the gauge has arrived, returning here saves starting the motion again on every
        // update.
        if (std::fabs(gauge_progress - target) <= 0.00001f)
            return;
        // Climbs towards the target without passing it: at 5.8 with a step of 0.5 and a target of
        // 6 the result is 6. A gauge already beyond the target drops to it in one step.
        gauge_progress = std::max(std::min(gauge_progress + step * flamethrower_data::gauge_speed, target), 0.0f);
        on_mag_anim(clip_idle);
        return;
    }
    case flamethrower_data::gauge_full_up_state:
        if (gauge_progress < 0.0000001f)
            return;
        // Runs the other way from the two neighbouring states: spent time falls to 0, which is a
        // full tank, and the mainspring motion is shown instead of the clip's idle.
        gauge_progress = std::max(gauge_progress - step * flamethrower_data::gauge_speed, 0.0f);
        on_mag_anim(flame_record().anim_mainspring_up);
        return;
    case flamethrower_data::gauge_down_state: {
        const float full = mag_anim_time();
        if (std::fabs(gauge_progress - full) <= 0.00001f)
            return;
        gauge_progress = std::max(std::min(gauge_progress + step * flamethrower_data::gauge_speed, full), 0.0f);
        on_mag_anim(clip_idle);
        return;
    }
    default:
        if (!is_firing() || !can_fire())
            return;
        // The gauge moves while firing only once the fuel is down to min_ammo_show. It then
        // advances by real time, as it is measured in seconds of fire: a 16 ms update adds 0.016.
        if (ammo_loaded() <= weapon_data().min_ammo_show) {
            gauge_progress += step;
            on_mag_anim(clip_idle);
        }
        // Calls the weapon_magazined version by its qualified name, which bypasses virtual
        // dispatch and so any override further down.
        if (track_queue_id == 0)
            weapon_magazined::on_play_snd_shoot(1, 1, 0);
        return;
    }
}

void weapon_flamethrower::update_state(u32 dt)
{
    // Runs before the gatling's update, so the gauge step is taken in the state the weapon held
    // when the update began.
    gauge_step(dt);
    weapon_gatling::update_state(dt);
}

void weapon_flamethrower::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    const static_params& r = flame_record();
    const std::pair<const str_shared*, u8> gauge_tags[] = {
        {&r.event_down, flamethrower_data::gauge_down_state}, {&r.event_full_up, flamethrower_data::gauge_full_up_state},
        {&r.event_blend_down, flamethrower_data::gauge_blend_down_state}};
    // Reload motions carry these tags, and each moves the weapon straight into its gauge state,
    // after which gauge_step() does the work. Empty names are skipped, so an unnamed tag cannot
    // trigger a state. The gatling still receives the tag afterwards, with the new state already
    // in force.
    for (const auto& [name, state] : gauge_tags)
        if (name->size() && tag.name == *name) {
            do_state_switch(state, 1);
            break;
        }
    weapon_gatling::on_event(tag, time, late);
}

void weapon_flamethrower::on_animation_end(const str_shared& name, s32 tag)
{
    // The end of the blend-down motion moves the reload on before the gatling's handler runs, so
    // that handler sees the state left by anim_reload_switch().
    if (in(flamethrower_data::gauge_blend_down_state))
        anim_reload_switch();
    weapon_gatling::on_animation_end(name, tag);
}

// ---- showing and data --------------------------------------------------------------------------

void weapon_flamethrower::on_hud_item_init()
{
    weapon_gatling::on_hud_item_init();
    // The burner effect is named in the weapon's record, not the view model's, so it has to be
    // handed over each time a view model is set up.
    if (auto* view = static_cast<weapon_flamethrower_hud_item*>(gatling_view()))
        view->on_burner_init(flame_record().burner_particles);
}

void weapon_flamethrower::load_dynamic(u_archive& in, u16 version)
{
    weapon_gatling::load_dynamic(in, version);
    (void)sounds.resize(flamethrower_data::sound_count);
    // Counting towards the next fire spot starts afresh, so hits made before loading do not bring
    // it nearer.
    hit_counter = 0;
}
