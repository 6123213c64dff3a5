// The charge gun: its records, the charge and its recovery, the shot's
// strength, the fatality strike and its hit, the charging sound.

#include "game/weapons/pneumatic/weapon_hellbreath.h"

#include <algorithm>
#include <cmath>

#include "animation/motion/time_tag.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/math/matrix4.h"
#include "game/weapons/attachments/weapon_item.h"
#include "objects/base/cplayer.h"
#include "objects/base/object_sounds.h"
#include "particles/particle_effect.h"
#include "sound/sound_fields.h"
#include "sound/sound_manager.h"
#include "uRender/front/server.h"
#include "uRender/models/model.h"

namespace {

using namespace hellbreath_data;
using namespace pneumo_data;

} // namespace

// ---- the records -------------------------------------------------------------------------------

void weapon_hellbreath_static_params::load(u_archive& in, u16 version)
{
    // The base record is read first, and the fields below follow in the order save() writes them.
    // Keep the two methods in step when a field is added, moved or renamed.
    weapon_pneumo_static_params::load(in, version);
    event_fatality = in.r_str(0, "event_fatality");
    fatality_distance = in.r_fp32(0, "fatality_distance");
    fatality_pressure_drop = in.r_fp32(0, "fatality_pressure_drop");
    // The motions are resolved against hud_model, so the model has to be set by this point. save()
    // writes just the set's name, and the motions are looked up again at each load.
    chud_item_container::load_motions(anim_fatality, in.r_str(0, "anim_fatality"), hud_model);
    snd_fatality = r_sound(in, 0, "snd_fatality");
    snd_fatality_ai_type = in.r_u32(0, "snd_fatality_ai_type");
    // The same name is read twice: first as the key, then as a section holding the cartridge
    // itself. save() writes the pair in that order too.
    const u32 melee_class = read_static_data_key(in, "melee_ammo_class", version);
    if (auto section = in.do_r_section(0, "melee_ammo_class"))
        melee_cartridge.load(*section);
    // Assigned after the section is loaded, so the key read above decides ammo_class whatever the
    // section left there. It also holds when there is no section.
    melee_cartridge.ammo_class = melee_class;
    shot_overdrop = in.r_fp32(0, "shot_overdrop");
    after_shot_increase = in.r_fp32(0, "after_shot_increase");
    min_pover_coeff = in.r_fp32(0, "min_pover_coeff");
    snd_charging = r_sound(in, 0, "snd_charging");
}

void weapon_hellbreath_static_params::save(u_archive& out) const
{
    weapon_pneumo_static_params::save(out);
    out.w_str(0, "event_fatality", "stringz", event_fatality);
    out.w_fp32(0, "fatality_distance", "fp32", fatality_distance);
    out.w_fp32(0, "fatality_pressure_drop", "fp32", fatality_pressure_drop);
    out.w_str(0, "anim_fatality", "stringz", anim_fatality.name);
    out.w_str(0, "snd_fatality", "sound", snd_fatality.name());
    out.w_u32(0, "snd_fatality_ai_type", "u32", snd_fatality_ai_type);
    out.w_u32(0, "melee_ammo_class", "u32", melee_cartridge.ammo_class);
    if (auto section = out.do_w_section(0, "melee_ammo_class", "section"))
        melee_cartridge.save(*section);
    out.w_fp32(0, "shot_overdrop", "fp32", shot_overdrop);
    out.w_fp32(0, "after_shot_increase", "fp32", after_shot_increase);
    out.w_fp32(0, "min_pover_coeff", "fp32", min_pover_coeff);
    out.w_str(0, "snd_charging", "sound", snd_charging.name());
}

void hellbreath_hud_static_params::load(u_archive& in, const gtl::intrusive_ptr<urender::model>& view, u16 version)
{
    pneumo_hud_static_params::load(in, view, version);
    fatality_particles = archive_fields::r_reference(in, 0, "fatality_particles", "particles, str_shared");
    camera_track_fatality = archive_fields::r_reference(in, 0, "camera_track_fatality", "camera_track, str_shared");
}

void hellbreath_hud_static_params::save(u_archive& out, const gtl::intrusive_ptr<urender::model>& view) const
{
    pneumo_hud_static_params::save(out, view);
    out.w_str(0, "fatality_particles", "particles, str_shared", fatality_particles);
    out.w_str(0, "camera_track_fatality", "camera_track, str_shared", camera_track_fatality);
}

// ---- the view model ----------------------------------------------------------------------------

void weapon_hellbreath_hud_item::init()
{
    weapon_pneumo_hud_item::init();
    projectile_channel = add_motion_channel("arrow", 0, 0);
}

void weapon_hellbreath_hud_item::deinit()
{
    remove_motion_channel(projectile_channel);
    channels.on_skeleton_adv(nullptr, nullptr);
    weapon_pneumo_hud_item::deinit();
    stop_fatality_particles();
}

void weapon_hellbreath_hud_item::on_load_static_data()
{
    weapon_pneumo_hud_item::on_load_static_data();
    // hellbreath_params() dereferences params, so an item without a record takes the empty name
    // instead. An empty name or a missing renderer leaves fatality_model null, and every particle
    // method here checks for that.
    const str_shared& name = params ? hellbreath_params().fatality_particles : str_shared::empty;
    fatality_model = name.size() && g_render ? g_render->model_create_particles(name) : nullptr;
}

void weapon_hellbreath_hud_item::play_fatality_particles()
{
    rparticles::effect* control = fatality_model ? fatality_model->p_control() : nullptr;
    if (!control)
        return;
    // A strike that lands while the last effect still runs starts it over from the beginning.
    // Otherwise the effect starts at the identity, and on_fatality_hit() then moves it to its real
    // place through update_fatality(true).
    if (control->playing())
        control->rewind();
    else
        control->play(m43f_identity, {0, 0, 0}, 1, 1);
}

void weapon_hellbreath_hud_item::stop_fatality_particles()
{
    if (rparticles::effect* control = fatality_model ? fatality_model->p_control() : nullptr; control && control->playing())
        control->stop(0);
}

void weapon_hellbreath_hud_item::update_fatality(bool flag)
{
    rparticles::effect* control = fatality_model ? fatality_model->p_control() : nullptr;
    if (!control)
        return;
    // fatality_xform is refreshed just on request and then kept. hud_render() draws from the
    // stored matrix, so the particles stay where the hit placed them instead of following the
    // barrel in later frames.
    if (flag) {
        (void)calc_fire_matrix(fatality_xform);
        control->move(matrix4::to_43T(fatality_xform), {0, 0, 0}, {1, 1, 1});
    }
    if (control->playing())
        control->update(0);
}

void weapon_hellbreath_hud_item::on_fatality_hit()
{
    (void)play_camera_track(*this, hellbreath_params().camera_track_fatality, true, 1, 0, -1, -1);
    // The effect has to be playing before update_fatality() runs, because that method advances it
    // only while it plays.
    play_fatality_particles();
    update_fatality(true);
}

void weapon_hellbreath_hud_item::hud_render(hud_renderstate& state)
{
    weapon_pneumo_hud_item::hud_render(state);
    rparticles::effect* control = fatality_model ? fatality_model->p_control() : nullptr;
    if (!control || !control->playing())
        return;
    (void)state.add_extra(fatality_model.get(), matrix4::to_43T(fatality_xform));
    control->update(0);
}

// ---- the charge --------------------------------------------------------------------------------

bool weapon_hellbreath::full_charge() const
{
    // Both differences must be tiny: the pressure has caught up with the charge, and it stands at
    // the record's maximum. With a maximum of 10, a charge of 8 and a pressure of 8, the gun has
    // recovered but is not fully charged.
    return std::fabs(charge - pressure) < hellbreath_data::full_charge &&
           std::fabs(pneumo_record().pressure_max - pressure) < hellbreath_data::full_charge;
}

float weapon_hellbreath::pressure_drop(int flag)
{
    // Worked example with m = 0.4, a shot drop of 2, an overdrop of 3 and restored at 1. The last
    // shot was at pressure 10 and took the charge to 8. Then k1 = 2, x = 10 - 2 * 3 = 4 and span =
    // 8 - 4 = 4. A pressure now back at 6 gives restored = (6 - 4) / 4 = 0.5, and the result is 2
    // * (0.6 * 0.5 + 0.4) = 1.4.
    const float m = hellbreath_record().min_pover_coeff;
    if (flag != 0) {
        if (full_charge())
            restored = 1;
    } else {
        // The inner call uses the restored value from before this measurement, or 1 at full
        // charge. Its result stands in for the drop of the last shot, so x estimates how low the
        // pressure went right after it.
        const float k1 = pressure_drop(1);
        const float x = last_shot_pressure - k1 * hellbreath_record().shot_overdrop;
        // The span is the distance the pressure has to climb from x to the charge. Testing it
        // before dividing keeps a zero or negative span out of the quotient; restored is then 0
        // and the drop is the smallest one, m times the full drop.
        const float span = charge - x;
        if (span > 0)
            restored = x > 0 ? (pressure - x) / span : pressure / span;
        else
            restored = 0;
    }
    return pressure_shot_drop() * ((1 - m) * restored + m);
}

float weapon_hellbreath::shot_strength() const
{
    // The method is const, so it can use 1 at full charge but not store it. Otherwise it takes the
    // value pressure_drop() last left in restored. With m = 0.4 and restored = 0.5 the strength is
    // 0.4 + 0.6 * 0.5 = 0.7.
    const float r = full_charge() ? 1.0f : restored;
    const float m = hellbreath_record().min_pover_coeff;
    return m + (1 - m) * r;
}

bool weapon_hellbreath::sp_can_fire() const
{
    if (ammo_loaded() == 0 || in(e_friend_idle) || in(e_face_palm_lighter) || !lh_can_fire())
        return false;
    // The test is on the charge and not on the pressure, so the gun may fire while the pressure is
    // still climbing. The comparison is strict: with a drop of 2, a charge of exactly 2 refuses
    // the shot.
    return charge > pneumo_record().pressure_shot_drop && !in(pump_delay_state);
}

void weapon_hellbreath::on_get_shot_params(weapon_params& out) const
{
    weapon_magazined::on_get_shot_params(out);
    // One factor scales all four values, so a weak shot is also slower and shorter. At a strength
    // of 0.7, a fire distance of 100 becomes 70.
    const float k = shot_strength();
    out.power *= k;
    out.impulse *= k;
    out.speed *= k;
    out.fire_distance *= k;
}

void weapon_hellbreath::on_shot(int flag, int silent)
{
    weapon_magazined::on_shot(flag, silent);
    stop_charging_sound();
    // Without a positive drop the shot leaves charge, pressure and restored alone, and the
    // charging sound stays stopped. Written as a negated test, it also turns away a NaN.
    if (!(pressure_shot_drop() > 0))
        return;
    // This must come before the next two assignments: pressure_drop(0) reads the old charge and
    // the old last_shot_pressure to measure the recovery since the previous shot.
    const float k = pressure_drop(0);
    charge = std::max(charge - k, 0.0f);
    // The pressure is stored as it was before this shot lowers it. pressure_drop() subtracts the
    // overdrop itself, so storing the lowered value would count it twice.
    last_shot_pressure = pressure;
    on_pressure_update(hellbreath_record().shot_overdrop * k, 1);
    // The same threshold as in sp_can_fire(): the charging sound starts again only while the
    // charge left is enough for another shot.
    if (charge > pneumo_record().pressure_shot_drop)
        play_charging_sound();
}

float weapon_hellbreath::select_after_shot_increase() const
{
    // A negative value from the base means that nothing overrides the record's rate. Zero counts
    // as an override and stops the recovery.
    const float attached = weapon_magazined::select_after_shot_increase();
    return attached >= 0 ? attached : hellbreath_record().after_shot_increase;
}

void weapon_hellbreath::update_pneumo(float dts)
{
    // The recovery is capped at the charge. From pressure 4 at a rate of 10 with dts = 0.1 it
    // reaches 5, but with a charge of 4.5 it stops at 4.5. A pressure above the charge is cut down
    // to it as well.
    pressure = std::min(pressure + select_after_shot_increase() * dts, charge);
    update_pressure();
    weapon_pneumo::update_pneumo(dts);
    if (pressure >= charge) {
        // During pumping the charge is raised to the pressure. Without this, the cap at the top of
        // the next update would take the pumped pressure away again.
        if (in(pumping_state))
            charge = pressure;
        // This second step for the same dts runs whenever the pressure has reached the charge, in
        // the pumping state or out of it.
        weapon_pneumo::update_pneumo(dts);
    }
}

u32 weapon_hellbreath::reload_magazine(u32 count, int view, int dry)
{
    const u32 loaded = weapon_pneumo::reload_magazine(count, view, dry);
    if (dry != 0)
        update_oboyma_anim(loaded);
    return loaded;
}

void weapon_hellbreath::state_fire(float dt_s)
{
    // An ordinary shot clears the mark that a strike which hit nothing may have left. Otherwise
    // the next bullet's hit would be treated as the strike's hit and spend its pressure.
    fatality_bullet = false;
    weapon_pneumo::state_fire(dt_s);
}

// ---- the fatality ------------------------------------------------------------------------------

void weapon_hellbreath::update_fsm()
{
    if (is_hidden())
        return;
    const u8 t = target_state();
    // A requested strike waits here until the gun is in e_idle. Until then the method returns
    // without running the base's state machine. The last condition lets the base run first when
    // the gun still has to enter its friend idle.
    if (t == fatality_state && !in(fatality_state) && !(is_friend_idle() && !in(e_friend_idle))) {
        if (in(e_idle)) {
            switch_to(fatality_state);
            // The request is used up once the state is entered. If the target stayed at
            // fatality_state, the strike would begin again as soon as the gun left that state.
            target_state(e_idle);
        }
        return;
    }
    weapon_pneumo::update_fsm();
}

void weapon_hellbreath::do_state_switch(u8 state, int flag)
{
    weapon_pneumo::do_state_switch(state, flag);
    if (state == fatality_state)
        (void)play_state_motion(&hellbreath_record().anim_fatality, -1);
}

void weapon_hellbreath::on_animation_end(const str_shared& name, s32 tag)
{
    if (in(fatality_state))
        switch_state_idle(1);
    weapon_pneumo::on_animation_end(name, tag);
}

void weapon_hellbreath::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    const str_shared& fatality = hellbreath_record().event_fatality;
    // The size test comes first so that a record without an event name never matches a tag with an
    // empty name. A matching tag ends here and is not passed to the base.
    if (fatality.size() && tag.name == fatality) {
        on_fatality_hit();
        return;
    }
    weapon_pneumo::on_event(tag, time, late);
}

void weapon_hellbreath::on_fatality_hit()
{
    if (!has_view_model())
        return;
    const object_ref holder = owner();
    const uobject* up = holder.get();
    // Without an owner the bullet leaves from the gun's own position along the z axis. With one,
    // fire_params() supplies both values.
    _vector point = xform.c, direction = {0, 0, 1, 0};
    if (up)
        up->fire_params(point, direction);
    weapon_params shot;
    on_get_shot_params(shot);
    // Set after on_get_shot_params(), which has scaled the distance by the shot's strength. The
    // strike's reach is therefore fixed, while its power, impulse and speed still depend on the
    // charge.
    shot.fire_distance = hellbreath_record().fatality_distance;
    shot.material = s16(-1);
    // The word after the shoot-through flag: no extra data on this bullet.
    shot.hit_type = 0;
    const float dispersion = fire_dispersion(true);
    fire_bullet({point.x, point.y, point.z}, {direction.x, direction.y, direction.z}, dispersion,
                hellbreath_record().melee_cartridge, shot, hit_initiator(), object_ref(this), net_aiming(), false, true);
    fatality_bullet = true;
}

void weapon_hellbreath::on_my_bullet_hit(const object_ref& target, const _vector& point)
{
    weapon_pneumo::on_my_bullet_hit(target, point);
    if (!fatality_bullet || !has_view_model())
        return;
    // Cleared before the effects, so one strike spends its pressure and plays its effects once,
    // even if further hits are reported.
    fatality_bullet = false;
    on_pressure_update(hellbreath_record().fatality_pressure_drop, 0);
    // The cast relies on this gun's view model being a weapon_hellbreath_hud_item; a different
    // pneumatic view must not be paired with this class.
    if (weapon_hud_item* view = view_model(); view && view->dcast_pneumo_hud_item())
        static_cast<weapon_hellbreath_hud_item*>(view->dcast_pneumo_hud_item())->on_fatality_hit();
    light_start();
    play_fatality_sound();
    fire_notify(gtl::weak_ptr<uobject>(static_cast<uobject*>(this)), gtl::weak_ptr<uobject>(owner().get()));
}

// ---- sounds ------------------------------------------------------------------------------------

const usound::sound* weapon_hellbreath::select_charging_sound() const
{
    // A working attachment's sound wins at once. Failing that, the first passive one in
    // installation order is used, then the record's own. With passive A installed before working B
    // the result is B; with passive A and passive C it is A.
    const usound::sound* passive_sound = nullptr;
    for (u32 i = 0; i < installed_count(); ++i) {
        const weapon_item* item = installed_item(i);
        if (!item || !item->params || !item->activated())
            continue;
        const usound::sound* own = item->attachment_params().get_charging_sound(static_data_key());
        if (!own)
            continue;
        if (item->working())
            return own;
        if (item->passive() && !passive_sound)
            passive_sound = own;
    }
    if (passive_sound)
        return passive_sound;
    const usound::sound& record = hellbreath_record().snd_charging;
    // A record sound without a definition counts as no sound, so callers have just the null
    // pointer to test.
    return record.definition.get() ? &record : nullptr;
}

void weapon_hellbreath::play_charging_sound()
{
    const usound::sound* chosen = select_charging_sound();
    if (!chosen || !g_sound)
        return;
    // Playing and stopping change the sound's feedback, which is kept in the record's or the
    // attachment's own sound object, hence the cast from const.
    usound::sound& slot = const_cast<usound::sound&>(*chosen);
    // A charging sound that is still running is left to go on, so repeated calls neither restart
    // nor stack it.
    if (slot.feedback && !slot.feedback->finished())
        return;
    _vector at = xform.c;
    if (weapon_hud_item* view = has_view_model() ? view_model() : nullptr)
        (void)view->get_sound_position(1, at);
    g_sound->play(slot, obj_play_params(gtl::weak_ptr<uobject>(static_cast<uobject*>(this)), {at.x, at.y, at.z}, 0, 0,
                                        0.0f));
    // The feedback is tested again after play(), since the call may leave no running sound to
    // attach the game data to.
    if (slot.feedback && !slot.feedback->finished())
        slot.feedback->game_data(create_game_data(this, at, 0, "weapon_hellbreath::charging", 0));
}

void weapon_hellbreath::stop_charging_sound()
{
    if (const usound::sound* chosen = select_charging_sound())
        const_cast<usound::sound&>(*chosen).stop();
}

void weapon_hellbreath::play_fatality_sound()
{
    usound::sound& sound = const_cast<usound::sound&>(hellbreath_record().snd_fatality);
    // A strike during the previous strike's sound does not restart it. Unlike the charging sound,
    // this one passes on the record's snd_fatality_ai_type with its game data.
    if (!sound.definition.get() || !g_sound || (sound.feedback && !sound.feedback->finished()))
        return;
    _vector at = xform.c;
    if (weapon_hud_item* view = has_view_model() ? view_model() : nullptr)
        (void)view->get_sound_position(1, at);
    g_sound->play(sound, obj_play_params(gtl::weak_ptr<uobject>(static_cast<uobject*>(this)), {at.x, at.y, at.z}, 0, 0,
                                         0.0f));
    if (sound.feedback && !sound.feedback->finished())
        sound.feedback->game_data(create_game_data(this, at, hellbreath_record().snd_fatality_ai_type,
                                                   "weapon_hellbreath::FATALITY", 0));
}

// ---- taking and data ---------------------------------------------------------------------------

void weapon_hellbreath::on_item_take(int flag)
{
    weapon_pneumo::on_item_take(flag);
    const object_ref holder = owner();
    uobject* up = holder.get();
    if (cplayer* player = up ? up->dcast_cplayer() : nullptr)
        player->notify_railgun();
}

void weapon_hellbreath::load_dynamic(u_archive& in, u16 version)
{
    weapon_pneumo::load_dynamic(in, version);
    // This has to follow the base's load, which supplies the pressure. All three start equal, so a
    // loaded gun has nothing to recover up to its charge.
    charge = last_shot_pressure = pressure;
    restored = 1;
    const bool battery = in.r_bool(0, "ad_battery");
    const bool capacitor = in.r_bool(0, "ad_capacitor");
    // Both branches write the bit, so a false value clears a flag that was already set in
    // attachments. The capacitor's bit is then applied to the result, and all other bits pass
    // through unchanged.
    u64 flags = battery ? attachments | battery_flag : attachments & ~battery_flag;
    attachments = capacitor ? flags | capacitor_flag : flags & ~capacitor_flag;
}

void weapon_hellbreath::save_dynamic(u_archive& out)
{
    weapon_pneumo::save_dynamic(out);
    out.w_bool(0, "ad_battery", "bool", (attach_flags() & battery_flag) != 0);
    out.w_bool(0, "ad_capacitor", "bool", (attach_flags() & capacitor_flag) != 0);
}
