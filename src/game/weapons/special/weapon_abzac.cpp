// The rifle with the alternative fire mode: the volley on the aim key, its
// recovery, the holder's limits and the clip bones by loaded count.

#include "game/weapons/special/weapon_abzac.h"

#include "animation/motion/time_tag.h"
#include "animation/player/animated_control.h"
#include "animation/skeleton/skeleton.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/math/urandom.h"
#include "game/weapons/magazined/single_shot.h"
#include "sound/sound_fields.h"
#include "uRender/models/model.h"
#include "vEdiroz/game/camera_manager.h"

namespace {

constexpr u32 abzac_fire_action = 29, abzac_aim_action = 30;
constexpr u32 abzac_press = 1u << 0;
constexpr const char* abzac_track_type = "camera_track, str_shared";
constexpr u32 clip_positions = 6;

// Judges the target rather than the current state, so a reload that has been asked for but has not
// begun already counts.
bool reload_target(u8 target) { return target == 9 || target == 11 || target == 34 || target == 49 || target == 54; }

// Ties an archive key to the record's bool. Both load and save walk the table below, so a new row
// is read and written without further code.
struct alt_key {
    const char* key;
    bool weapon_abzac_static_params::*value;
};
constexpr alt_key alt_keys[] = {{"one_shot_mode", &weapon_abzac_static_params::one_shot_mode},
                                {"allow_alt_change", &weapon_abzac_static_params::allow_alt_change},
                                {"allow_alt_crouch", &weapon_abzac_static_params::allow_alt_crouch},
                                {"allow_alt_sprint", &weapon_abzac_static_params::allow_alt_sprint},
                                {"allow_alt_jump", &weapon_abzac_static_params::allow_alt_jump}};

} // namespace

// Maps a random draw onto a motion index: 7 with 3 motions gives 1. A count of 0 gives 0, which is
// no valid index into an empty set, so the caller must rule that case out first.
u32 abzac_data::volley_motion(u32 r, u32 count)
{
    return count == 0 ? 0 : r % count;
}

// ---- the records -------------------------------------------------------------------------------

void weapon_abzac_static_params::load(u_archive& in, u16 version)
{
    weapon_magazined_static_params::load(in, version);
    chud_item_container::load_motions(shot_attack_meh, in.r_str(0, "shot_attack_meh"), hud_model);
    for (const alt_key& field : alt_keys)
        this->*field.value = in.r_bool(0, field.key);
    ugly_fire_count = in.r_u8(0, "ugly_fire_count");
    // The key holds shots per minute, the field seconds between shots: 600 becomes 0.1. Code that
    // reads the field must not treat it as a rate.
    ugly_rpm = 60.0f / in.r_fp32(0, "ugly_rpm");
    (void)sounds.resize(abzac_data::sound_count);
    // The resize above has to come first, since this slot may not exist in what the base record
    // loaded.
    sounds[abzac_data::ugly_sound] = r_sound(in, 0, "ugly_fire_sound_prefix");
    // The section is optional; without it ugly_particles keeps its defaults.
    if (auto section = in.do_r_section(0, "ugly_particles"))
        ugly_particles.load(*section);
    anim_return_to_normal = in.r_str(0, "anim_return_to_normal");
    if (anim_return_to_normal.size())
        chud_item_container::precache_seqs(hud_model, &anim_return_to_normal, 1);
}

void weapon_abzac_static_params::save(u_archive& out) const
{
    weapon_magazined_static_params::save(out);
    out.w_str(0, "shot_attack_meh", "stringz", shot_attack_meh.name);
    for (const alt_key& field : alt_keys)
        out.w_bool(0, field.key, "bool", this->*field.value);
    out.w_u8(0, "ugly_fire_count", "u8", ugly_fire_count);
    // Turns the interval back into the key's unit: 0.1 becomes 600.
    out.w_fp32(0, "ugly_rpm", "fp32", 60.0f / ugly_rpm);
    // A record that was never loaded may have fewer sounds than this index, so an empty name is
    // written instead of reading past the end.
    out.w_str(0, "ugly_fire_sound_prefix", "sound",
              abzac_data::ugly_sound < sounds.size() ? sounds[abzac_data::ugly_sound].name() : str_shared::empty);
    if (auto section = out.do_w_section(0, "ugly_particles", "section"))
        ugly_particles.save(*section);
    out.w_str(0, "anim_return_to_normal", "stringz", anim_return_to_normal);
}

void weapon_abzac_hud_static_params::load(u_archive& in, const gtl::intrusive_ptr<urender::model>& view, u16 version)
{
    magazined_hud_static_params::load(in, view, version);
    ugly_out_track = archive_fields::r_reference(in, 0, "ugly_out_track", abzac_track_type);
    if (ugly_out_track.size())
        camera_manager::precache_track(ugly_out_track, false);
}

void weapon_abzac_hud_static_params::save(u_archive& out, const gtl::intrusive_ptr<urender::model>& view) const
{
    magazined_hud_static_params::save(out, view);
    out.w_str(0, "ugly_out_track", abzac_track_type, ugly_out_track);
}

// ---- keys --------------------------------------------------------------------------------------

bool weapon_abzac::action(u32 kind, u32 flags, u32 key)
{
    // Only the fire and aim keys are filtered; other actions pass straight to the base.
    if (kind != abzac_fire_action && kind != abzac_aim_action)
        return weapon_magazined::action(kind, flags, key);
    // An aim press that ends a sprint does only that.
    if (kind == abzac_aim_action && (flags & abzac_press) && sprint_out())
        return true;
    // During a volley, or with a reload pending, both keys are swallowed. The flags are not looked
    // at, so releases are swallowed along with presses.
    if (in_ugly_fire() || reload_target(target_state()))
        return true;
    // While reloading only the aim press is swallowed; the fire key and the release of the aim key
    // still reach the base.
    if (kind == abzac_aim_action && (flags & abzac_press) && is_reloading())
        return true;
    return weapon_magazined::action(kind, flags, key);
}

void weapon_abzac::action_fire_start(bool quiet)
{
    // With autofire the basic weapon's handling is used directly, passing over the magazine
    // weapon's.
    if (autofire()) {
        weapon::action_fire_start(quiet);
        return;
    }
    one_shot_check();
    // States 37 and 38 turn the press into 41. Otherwise an input of 3 is enough for the aimed
    // shot 8, even if the gun has not finished aiming.
    if (in(37) || in(38))
        input_state(41, quiet);
    else if (is_aimed() || (input_state() & 0x7F) == 3)
        input_state(8, quiet);
    else
        input_state(6, quiet);
}

void weapon_abzac::action_fire_end(bool friend_idle, bool quiet)
{
    if (autofire()) {
        weapon::action_fire_end(friend_idle, quiet);
        return;
    }
    // Undoes what the press set: 6 to 0, 8 to 3, 38 to 37. Any other input is left as it is.
    switch (input_state() & 0x7F) {
    case 6: input_state(0, quiet); break;
    case 8: input_state(3, quiet); break;
    case 38: input_state(37, quiet); break;
    default: break;
    }
}

void weapon_abzac::action_aim_start(bool quiet)
{
    // The aim key starts the volley instead of an aim. When the target may not change, the press
    // is dropped and the counter keeps its value.
    if (!can_update_target())
        return;
    one_shot_check();
    // The count starts from 0 here, so shots left over from a broken-off volley do not shorten
    // this one.
    input_state(abzac_data::volley_state, quiet);
    ugly_shots = 0;
}

void weapon_abzac::action_aim_stop(bool, bool quiet)
{
    // Letting go of the key does not stop a volley while cartridges are loaded; on_shot ends it by
    // count. Only an empty gun goes back to input 0 here.
    if (ammo_loaded() != 0)
        return;
    input_state(0, quiet);
    ugly_shots = 0;
}

void weapon_abzac::stop_shooting()
{
    // Outside autofire a single shot may still be held, so it is released before the basic weapon
    // stops.
    if (!autofire())
        (void)release_single_shot(*this);
    weapon::stop_shooting();
}

// ---- the volley --------------------------------------------------------------------------------

void weapon_abzac::on_shot(int flag, int silent)
{
    weapon_magazined::on_shot(flag, silent);
    update_oboyma_visibility(ammo_loaded());
    const bool volley = in(abzac_data::volley_state) || in(abzac_data::recovery_state);
    // With ugly_fire_count at 3, the first and second volley shots return here with ugly_shots at
    // 1 and 2; the third falls through to the recovery. Ordinary shots leave at once without being
    // counted.
    if (ammo_loaded() != 0) {
        if (!volley)
            return;
        ++ugly_shots;
        if (ugly_shots < abzac_record().ugly_fire_count)
            return;
    }
    // An empty gun gets here from any shot, volley or not. The counter is cleared before the fire
    // action is released, so is_item_busy and can_switch_state no longer see an open volley.
    target_state(abzac_data::recovery_state);
    ugly_shots = 0;
    (void)action_fire(0);
}

void weapon_abzac::update_fsm()
{
    // From the volley the recovery is entered directly, without asking the base machine; a
    // recovery target in any other state is left to the base.
    if (target_state() == abzac_data::recovery_state && in(abzac_data::volley_state)) {
        do_state_switch(abzac_data::recovery_state, 1);
        return;
    }
    weapon_magazined::update_fsm();
}

void weapon_abzac::do_state_switch(u8 state, int flag)
{
    // Read before the base switch, which may replace the target.
    const u8 before = target_state();
    weapon_magazined::do_state_switch(state, flag);
    // State 14 interrupts a pending recovery, so the recovery is parked in the input, where
    // on_animation_end finds it once the gun is in 12.
    if (state == 14 && before == abzac_data::recovery_state)
        input_state(abzac_data::recovery_state, false);
    else if (state == abzac_data::recovery_state)
        switch2_ugly_out();
}

void weapon_abzac::switch2_ugly_out()
{
    // Clearing the input also removes a parked recovery, so on_animation_end does not enter it
    // twice.
    input_state(0, false);
    (void)hud_anim_play(hud_visible(), abzac_record().anim_return_to_normal, true, -1);
    if (cweapon_magazined_hud_item* view = has_view_model() ? firearm_view() : nullptr)
        (void)play_camera_track(*view, static_cast<const weapon_abzac_hud_static_params&>(view->magazined_params()).ugly_out_track,
                                true, 0, 0.0f, -1.0f, -1.0f);
}

void weapon_abzac::on_animation_end(const str_shared& name, s32 tag)
{
    // The interruption is over and a recovery was parked in the input, so it is taken up now. The
    // base does not see this motion's end.
    if (in(12) && (input_state() & 0x7F) == abzac_data::recovery_state) {
        target_state(abzac_data::recovery_state);
        do_state_switch(abzac_data::recovery_state, 1);
    } else if (in(abzac_data::recovery_state)) {
        // The input must be 0 before the target is derived from it; only then does the gun go to
        // rest and the holder get its inventory step.
        input_state(0, false);
        update_target_state();
        do_state_switch(0, 1);
        inventory_step(parent.get(), abzac_data::recovered_step);
    } else {
        weapon_magazined::on_animation_end(name, tag);
    }
}

// Gives the interval computed in load, not shots per minute. Recovery counts as part of the volley
// here and in the sound and particle choices below, so all three change back together.
float weapon_abzac::rpm() const
{
    return in(abzac_data::volley_state) || in(abzac_data::recovery_state) ? abzac_record().ugly_rpm
                                                                          : weapon_magazined::rpm();
}

u32 weapon_abzac::get_shot_sound() const
{
    return in(abzac_data::volley_state) || in(abzac_data::recovery_state) ? abzac_data::ugly_sound
                                                                          : weapon_magazined::get_shot_sound();
}

// Returns a reference into the record or the base's data, not a copy, so it is valid only as long
// as its source.
const shooting_particles_data& weapon_abzac::particles_data() const
{
    return in(abzac_data::volley_state) || in(abzac_data::recovery_state) ? abzac_record().ugly_particles
                                                                          : weapon_magazined::particles_data();
}

void weapon_abzac::play_anim_shoot()
{
    // Recovery takes the volley's path as well. Without a view model that path plays nothing,
    // whereas ordinary shots leave the question to the base.
    if (!in(abzac_data::volley_state) && !in(abzac_data::recovery_state)) {
        weapon_magazined::play_anim_shoot();
        return;
    }
    if (!has_view_model())
        return;
    play_track_shot();
    play_shot();
    on_hud_shoot();
}

void weapon_abzac::on_hud_shoot()
{
    cweapon_magazined_hud_item* view = has_view_model() ? firearm_view() : nullptr;
    // View, model, skeleton and player may each be missing; a null is carried down to the single
    // test below instead of being followed.
    uskeleton::skeleton* skeleton = view && view->hud_model ? view->hud_model->control() : nullptr;
    animated_control* player = skeleton ? skeleton->is_animated() : nullptr;
    const motions_t& set = abzac_record().shot_attack_meh;
    // A set without motions plays nothing.
    const u32 count = set.motion_count < motions_t::max_motions ? set.motion_count : motions_t::max_motions;
    if (!player || !player->can_play_motion() || count == 0)
        return;
    // The random number is drawn only after the checks, so a shot that cannot play does not
    // advance the game's sequence. The capped count keeps the index inside the motions array.
    const u32 index = abzac_data::volley_motion(urandom::game.draw(), count);
    if (set.motions[index] == static_params::none)
        return;
    // Plays on the clip's bone part only. The result may be null, so the flag is set only on a
    // blend that started.
    if (uskeleton::blend* started = player->play_motion(1, firearm_record().bone_part_clip, set.motions[index],
                                                        serializable_callback(), nullptr, 1.0f, 0.0f, 0.0f))
        started->flags |= 0x10;
}

// ---- the holder --------------------------------------------------------------------------------

bool weapon_abzac::allow_sprint() const
{
    // The base can only forbid; if it agrees, the record's switch still decides through allowed().
    if (!weapon_magazined::allow_sprint())
        return false;
    return allowed(abzac_record().allow_alt_sprint);
}

bool weapon_abzac::allow_jump() const
{
    // Aiming rules out a jump before the record's switch is read. Unlike allow_sprint, the base is
    // not asked.
    if (in(2) || in(4) || is_aimed())
        return false;
    return allowed(abzac_record().allow_alt_jump);
}

bool weapon_abzac::is_item_busy() const
{
    // The last condition, ugly_shots, keeps the item busy between two shots of a volley, whatever
    // the state is at that moment.
    const u8 s = current_state();
    return s == 12 || is_hiding() || is_reloading() || s == 2 || s == 4 || s == 29 || s == 43 ||
           s == abzac_data::volley_state || special_item_busy() || is_queue() || s == abzac_data::recovery_state ||
           ugly_shots != 0;
}

bool weapon_abzac::can_switch_state() const
{
    // Close to is_item_busy but not its opposite: a pending reload target and state 17 also refuse
    // here, while is_queue() is not considered. A change to one list should be weighed against the
    // other.
    const u8 s = current_state();
    if (s == 12 || is_hiding() || is_reloading() || reload_target(target_state()) || s == 2 || s == 4 || s == 29 ||
        s == 43 || s == 17 || s == abzac_data::volley_state || special_item_busy() || s == abzac_data::recovery_state)
        return false;
    return ugly_shots == 0;
}

void weapon_abzac::wish_gasmask_clear()
{
    // During a volley the wish is dropped, not remembered for later.
    if (!in_ugly_fire())
        weapon_magazined::wish_gasmask_clear();
}

// ---- reload and cartridges ---------------------------------------------------------------------

void weapon_abzac::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    const str_shared& shells = firearm_record().shells_reload;
    // The count is the largest 32-bit signed number, so this call sets no limit of its own. The
    // base still receives the tag afterwards.
    if (shells.size() && tag.name == shells)
        (void)reload_magazine(0x7FFFFFFF, 1, 0);
    weapon_magazined::on_event(tag, time, late);
}

u32 weapon_abzac::reload_magazine(u32 count, int view, int dry)
{
    const u32 loaded = weapon_magazined::reload_magazine(count, view, dry);
    // Cleared on dry calls too, since dry is not tested. The clip bones then follow the count the
    // base returned.
    ugly_shots = 0;
    update_oboyma_visibility(loaded);
    return loaded;
}

void weapon_abzac::play_clip_motion()
{
    // Uses the set of the current state for the clip's bone part, at the view's forced speed or at
    // 1.0 without a view. No set means the clip stays still.
    const motions_t* set = select_anim(current_state());
    const chud_item* view = hud_item();
    if (set)
        play_bone_part_motion(*set, firearm_record().bone_part_clip, view ? view->force_anim_speed() : 1.0f);
}

void weapon_abzac::play_anim_reload()
{
    // The base starts its own reload motion first; the clip's part is then played on top.
    weapon_magazined::play_anim_reload();
    play_clip_motion();
}

void weapon_abzac::play_anim_reload_empty()
{
    weapon_magazined::play_anim_reload_empty();
    play_clip_motion();
}

void weapon_abzac::update_oboyma_visibility(u32 loaded)
{
    const chud_item* view = hud_item();
    // The bones are switched on the view model if there is one, otherwise on the world model; with
    // neither skeleton nothing happens.
    urender::model* on = view && view->hud_model ? view->hud_model.get() : model.get();
    uskeleton::skeleton* skeleton = on ? on->control() : nullptr;
    if (!skeleton)
        return;
    // As if the capacity were six: position i shows when 6 - n <= i.
    const s64 first_shown = s64(clip_positions) - s64(loaded);
    // With 2 loaded first_shown is 4, so positions 4 and 5 show; with 0 it is 6 and none do. With
    // 8 it is -2 and all show, which is why the subtraction is signed: unsigned numbers would wrap
    // and hide them.
    for (u32 i = 0; i < clip_positions && i < static_params::patron_bone_count; ++i) {
        const u16 bone = firearm_record().patron_bones[i];
        if (bone != static_params::none)
            skeleton->bone_visible(bone, s64(i) >= first_shown ? 1 : 0, 1);
    }
}

void weapon_abzac::deactivate()
{
    weapon_magazined::deactivate();
    // Without this, a volley broken off by putting the gun away would leave is_item_busy true and
    // can_switch_state false.
    ugly_shots = 0;
}

void weapon_abzac::load_dynamic(u_archive& in, u16 version)
{
    weapon_magazined::load_dynamic(in, version);
    for (const auto& [key, flag] : {std::pair<const char*, u64>{"ad_compens", abzac_data::compens_flag},
                                    {"ad_autofire", abzac_data::autofire_flag}}) {
        // Both branches write the bit, so a false key also removes a flag that the base load had
        // set.
        if (in.r_bool(0, key))
            attachments |= flag;
        else
            attachments &= ~flag;
    }
    // The counter is not part of the saved data, so a loaded gun starts with no volley open.
    ugly_shots = 0;
    (void)sounds.resize(abzac_data::sound_count);
}

void weapon_abzac::save_dynamic(u_archive& out)
{
    weapon_magazined::save_dynamic(out);
    // Written from attach_flags(), under the same two keys that load_dynamic reads back into
    // attachments.
    out.w_bool(0, "ad_compens", "bool", (attach_flags() & abzac_data::compens_flag) != 0);
    out.w_bool(0, "ad_autofire", "bool", (attach_flags() & abzac_data::autofire_flag) != 0);
}
