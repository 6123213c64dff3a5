// What a magazine firearm takes from its installed attachments: the motion
// sets, camera tracks and hud turn names of its states (one override rule
// over priorities), the sounds of its slots, the shot's sound type, the
// muzzle flame and smoke, the tuning values its classes read, the shot
// weights, the cartridges' pose and bones on the model, and the small
// display hooks (the ammunition shown, the first-person test, the texture
// swap queued).
//
// Attachments are asked in the order they were installed; only activated
// ones count, and a negative number or an empty name is no answer.

#include <algorithm>

#include "animation/player/animated_control.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "game/hud/chudmanager.h"
#include "game/weapons/attachments/weapon_item.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "network/net_core.h"
#include "uRender/models/model.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

using motions_t = chud_item_container::motions_t;

// The override rule. `answer(item, kind)` is the item's non-empty answer
// for the variant of that kind (weapon_items::alone: the plain one) or
// null; `variants(item)` whether the item lists several variants.
template <class T, class Answer, class Variants>
const T* override_rule(const weapon_magazined& gun, Answer answer, Variants variants)
{
    // The highest-priority attachment met so far. It is not asked while it leads, only on a tie or
    // after the loop.
    const weapon_item* best = nullptr;
    for (u32 i = 0; i < gun.installed_count(); ++i) {
        const weapon_item* item = gun.installed_item(i);
        if (!item || !item->params || !item->activated())
            continue;
        // Priority 255 stands outside the contest. Such an item answers at once with its plain
        // variant, and one without an answer is passed over and cannot become best.
        if (item->priority() == 255) {
            if (const T* found = answer(*item, weapon_items::alone))
                return found;
            continue;
        }
        if (!best || best->priority() < item->priority()) {
            best = item;
            continue;
        }
        // A lower priority is skipped for good: it is not asked later even if best turns out to
        // have no answer.
        if (item->priority() < best->priority())
            continue;
        // Two items of equal priority are taken as a pair. The one listing several variants is
        // asked for the variant matching the other's kind, the newer item first; if neither lists
        // any, their plain answers are tried in the same order. With priorities 1, 3, 3 the second
        // item replaces the first, and the third then forms a pair with the second.
        const T* found = nullptr;
        if (variants(*item))
            found = answer(*item, best->single_kind());
        else if (variants(*best))
            found = answer(*best, item->single_kind());
        else if (!(found = answer(*item, weapon_items::alone)))
            found = answer(*best, weapon_items::alone);
        // A pair without an answer leaves the earlier item as best, so a later one can still tie
        // with it or outrank it.
        if (found)
            return found;
    }
    // Reached when no pair and no item of priority 255 answered. Null tells the caller to use its
    // own default.
    return best ? answer(*best, weapon_items::alone) : nullptr;
}

// Turns an empty name into the null that override_rule reads as no answer. The pointer refers to
// the argument itself, so the name passed must outlive the result; a temporary would leave it
// dangling.
const str_shared* non_empty(const str_shared& name)
{
    return name.size() ? &name : nullptr;
}

// The attachment's replacement of a sound slot; count for none.
weapon_items::item_sound replaced_sound(u32 slot)
{
    using weapon_items::item_sound;
    // Slots not listed here cannot be replaced by an attachment, and select_sound sends them
    // straight to the base weapon.
    switch (slot) {
    case 1: return item_sound::shot;
    case 2: return item_sound::shot_golden;
    case 3: return item_sound::echo;
    case 5: return item_sound::draw;
    case 6: return item_sound::holster;
    case 8: return item_sound::reload;
    case 18: return item_sound::deafening;
    default: return item_sound::count;
    }
}

// The kinds are the numbers the four particle getters pass to select_particles. An unknown kind
// gives the shared empty name, so a reference can be returned in each case.
const str_shared& particles_of(const shooting_particles_data& data, u32 kind)
{
    switch (kind) {
    case 1: return data.flame_particles;
    case 2: return data.flame_particles_hud;
    case 3: return data.smoke_particles;
    case 4: return data.smoke_particles_hud;
    default: return str_shared::empty;
    }
}

} // namespace

// ---- motions, tracks and hud turn names -------------------------------------------------------

const motions_t* weapon_magazined::attached_state2_anim(u8 state) const
{
    // Attachments keep their motions by the state's name and this weapon's key, so one attachment
    // can serve several weapons with different sets.
    const str_shared name = state_name(state);
    const u32 key = static_data_key();
    // The result points into the attachment's parameters, or is null when no attachment overrides
    // the state.
    return override_rule<motions_t>(
        *this, [&](const weapon_item& item, u32 kind) { return item.attachment_params().state2_anim(key, name, kind); },
        [&](const weapon_item& item) { return item.attachment_params().base_attach(key, name); });
}

const str_shared& weapon_magazined::attached_state2_track(u8 state) const
{
    const str_shared name = state_name(state);
    const u32 key = static_data_key();
    const str_shared* found = override_rule<str_shared>(
        *this,
        [&](const weapon_item& item, u32 kind) {
            // Tracks are names rather than pointers, so an empty one must become null here, or it
            // would win the rule and hide a usable answer.
            return non_empty(item.attachment_params().state2_track(key, name, kind));
        },
        [&](const weapon_item& item) { return item.attachment_params().base_attach(key, name); });
    return found ? *found : str_shared::empty;
}

namespace {

using hturn_query = const str_shared& (weapon_item_static_params::*)(u32, u32) const;

// The shared body of the three hud turn getters; the member pointer picks which name is asked for.
// It returns a copy, so the caller does not depend on the attachment staying installed.
str_shared attached_hturn(const weapon_magazined& gun, hturn_query query, const str_shared& own)
{
    const u32 key = gun.static_data_key();
    // Turn names belong to no state, so whether an item has several variants is asked for the
    // weapon as a whole, not for a state name.
    const str_shared* found = override_rule<str_shared>(
        gun, [&](const weapon_item& item, u32 kind) { return non_empty((item.attachment_params().*query)(key, kind)); },
        [&](const weapon_item& item) { return item.attachment_params().base_attach_default(key); });
    return found ? *found : own;
}

} // namespace

str_shared weapon_magazined::select_hturn() const
{
    // Without the hands' view there is no hud to turn, so the name is empty, not the record's. The
    // two getters below follow the same rule.
    if (!firearm_view())
        return str_shared();
    return attached_hturn(*this, &weapon_item_static_params::hturn_name, firearm_record().hturn_name);
}

str_shared weapon_magazined::select_hturn_aim() const
{
    if (!firearm_view())
        return str_shared();
    return attached_hturn(*this, &weapon_item_static_params::hturn_aim_name, firearm_record().hturn_aim_name);
}

str_shared weapon_magazined::select_hturn_lh() const
{
    if (!firearm_view())
        return str_shared();
    return attached_hturn(*this, &weapon_item_static_params::hturn_lh_name, firearm_record().hturn_lh_name);
}

// ---- sounds ---------------------------------------------------------------------------------

const usound::sound* weapon_magazined::select_sound(u32 slot) const
{
    const weapon_items::item_sound which = replaced_sound(slot);
    if (which == weapon_items::item_sound::count)
        return weapon::select_sound(slot);
    const u32 key = static_data_key();
    const usound::sound* working_sound = nullptr;
    const usound::sound* passive_sound = nullptr;
    bool no_echo = false;
    // The search ends at the first working attachment that has a sound. A passive one is only
    // remembered, so a working one installed after it still wins.
    for (u32 i = 0; i < installed_count() && !working_sound; ++i) {
        const weapon_item* item = installed_item(i);
        if (!item || !item->params || !item->activated())
            continue;
        // Slot 3 is the echo, and one attachment that does not need it is enough to silence it.
        if (slot == 3 && !item->attachment_params().need_echo(key))
            no_echo = true;
        const usound::sound* sound = item->attachment_params().get_sound(key, which);
        if (!sound)
            continue;
        // An attachment that is neither working nor passive may have a sound, but it is not used.
        if (item->working())
            working_sound = sound;
        else if (item->passive() && !passive_sound)
            passive_sound = sound;
    }
    // Tested before the sounds found, so a silenced echo stays silent even when an attachment
    // supplies one. Null means no sound, not a fall back to the weapon's own.
    if (no_echo)
        return nullptr;
    if (working_sound)
        return working_sound;
    return passive_sound ? passive_sound : weapon::select_sound(slot);
}

u32 weapon_magazined::select_shoot_snd_type() const
{
    // Starts from the record's type, and each activated attachment with a type of its own
    // overwrites it, so the last installed wins. 0xFFFFFFFF marks an attachment without one.
    u32 type = firearm_record().snd_shoot_ai_type;
    for (u32 i = 0; i < installed_count(); ++i)
        if (const weapon_item* item = installed_item(i); item && item->params && item->activated())
            if (const u32 own = item->attachment_params().get_shot_sound_ai_type(static_data_key()); own != 0xFFFFFFFF)
                type = own;
    return type;
}

void weapon_magazined::on_play_snd_shoot(int ai, int voice_flag, int restart)
{
    // With ai zero the sound is played under the record's ignore type, and the attachments are not
    // asked.
    const u32 type = ai ? select_shoot_snd_type() : weapon_record().snd_ignore_ai_type;
    play_sound(get_shot_sound_id(), type, voice_flag, restart, "magazined::shoot", 0.0f);
}

void weapon_magazined::on_play_snd_shell()
{
    play_sound(4, weapon_record().snd_ignore_ai_type, 0, 1, "magazined::shell", 0.0f);
}

void weapon_magazined::on_play_snd_unload()
{
    play_sound(get_unload_sound(), firearm_record().snd_reload_ai_type, 0, 1, "magazined::unload", 0.0f);
}

// ---- particles ------------------------------------------------------------------------------

const str_shared& weapon_magazined::select_particles(u32 kind) const
{
    // The same preference as for sounds: the first working attachment with a name wins, else the
    // first passive one. Here no match gives an empty name, and the getters below add their own
    // fallbacks.
    const str_shared* passive_set = nullptr;
    for (u32 i = 0; i < installed_count(); ++i) {
        const weapon_item* item = installed_item(i);
        if (!item || !item->params || !item->activated())
            continue;
        // Held by reference because passive_set keeps its address beyond this pass of the loop; a
        // copy would be gone by the time it is returned.
        const str_shared& set = particles_of(item->particles_data(), kind);
        if (!set.size())
            continue;
        if (item->working())
            return set;
        if (item->passive() && !passive_set)
            passive_set = &set;
    }
    return passive_set ? *passive_set : str_shared::empty;
}

const str_shared& weapon_magazined::flame_particles() const
{
    // An attachment's flame comes before the weapon's own; with none, the base class decides.
    const str_shared& attached = select_particles(1);
    return attached.size() ? attached : weapon::flame_particles();
}

const str_shared& weapon_magazined::flame_particles_hud() const
{
    const str_shared& attached = select_particles(2);
    if (attached.size())
        return attached;
    const str_shared& own = particles_data().flame_particles_hud;
    // The hud flame falls back in steps: the attachment's hud name, the weapon's hud name, then
    // flame_particles(), which asks the attachments again for their world flame before the
    // weapon's.
    return own.size() ? own : flame_particles();
}

const str_shared& weapon_magazined::smoke_particles() const
{
    const str_shared& attached = select_particles(3);
    return attached.size() ? attached : weapon::smoke_particles();
}

const str_shared& weapon_magazined::smoke_particles_hud() const
{
    const str_shared& attached = select_particles(4);
    if (attached.size())
        return attached;
    const str_shared& own = particles_data().smoke_particles_hud;
    // The same steps as for the hud flame, ending in the world smoke, so a weapon with only world
    // smoke still shows it in the hands.
    return own.size() ? own : smoke_particles();
}

// ---- tuning values --------------------------------------------------------------------------

namespace {

using tuning_query = float (weapon_item_static_params::*)(u32) const;

// The first activated attachment with a value of zero or more decides, and later ones are not
// combined with it. Values of -1, 0 and 2 give 0, as zero is a real setting. The result is -1 when
// no attachment has one.
float first_tuning(const weapon_magazined& gun, tuning_query query)
{
    for (u32 i = 0; i < gun.installed_count(); ++i)
        if (const weapon_item* item = gun.installed_item(i); item && item->params && item->activated())
            if (const float value = (item->attachment_params().*query)(gun.static_data_key()); value >= 0)
                return value;
    return -1.0f;
}

using attachment_rate = float (weapon_item_static_params::*)() const;

// Multiplies the view's own rate by each positive factor. Zero counts as unset here, unlike in
// weight_product: a rate of 2 with factors 0.5, 0 and 3 gives 3.
float aim_track_product(const weapon_magazined& gun, float own, attachment_rate rate)
{
    for (u32 i = 0; i < gun.installed_count(); ++i)
        if (const weapon_item* item = gun.installed_item(i); item && item->params && item->activated())
            if (const float factor = (item->attachment_params().*rate)(); factor > 0)
                own *= factor;
    return own;
}

// The record's weight times its survival weight in survival mode, times
// each activated attachment's factors that are not negative.
float weight_product(const weapon_magazined& gun, float own, float own_surv, float weapon_item_static_params::*weight,
                     float weapon_item_static_params::*weight_surv)
{
    // Asked once, so the attachments and the weapon's own survival weight follow the same mode
    // within one call.
    const bool survival = net_core::net_survival_mode();
    float product = 1.0f;
    for (u32 i = 0; i < gun.installed_count(); ++i) {
        const weapon_item* item = gun.installed_item(i);
        if (!item || !item->params || !item->activated())
            continue;
        const weapon_item_static_params& p = item->attachment_params();
        // Zero is accepted and brings the whole product to 0; only a negative weight is skipped.
        if (p.*weight >= 0)
            product *= p.*weight;
        // Judged apart from the plain weight, so an attachment may set either one alone.
        if (survival && p.*weight_surv >= 0)
            product *= p.*weight_surv;
    }
    // The record's survival weight is applied without the sign test the attachments get. With a
    // weight of 2, a survival weight of 1.5 and one attachment at 0.5 without a survival factor,
    // the result is 1.5 in survival mode and 1 outside it.
    if (survival)
        product *= own_surv;
    return product * own;
}

} // namespace

_matrix weapon_magazined::select_offset() const
{
    const u32 key = static_data_key();
    // The first attachment that needs an offset for this weapon supplies it, and offsets are not
    // combined. The identity leaves the pose unmoved when none does.
    for (u32 i = 0; i < installed_count(); ++i)
        if (const weapon_item* item = installed_item(i); item && item->params && item->activated())
            if (item->attachment_params().need_offset(key))
                return item->attachment_params().offset(key);
    return m4f_identity;
}

float weapon_magazined::select_speed_turn() const
{
    // This getter and those down to pressure_overpump_drop return -1 when no attachment sets the
    // value. Callers must test for a negative result before using it as a number.
    return first_tuning(*this, &weapon_item_static_params::speed_turn);
}

float weapon_magazined::select_pressure_rotation_drop() const
{
    return first_tuning(*this, &weapon_item_static_params::pressure_rotation_drop);
}

float weapon_magazined::select_spin_sens() const
{
    return first_tuning(*this, &weapon_item_static_params::spin_sens);
}

float weapon_magazined::select_track_barrel_spin_modifier() const
{
    return first_tuning(*this, &weapon_item_static_params::track_barrel_spin_modifier);
}

float weapon_magazined::select_track_barrel_spin_max() const
{
    return first_tuning(*this, &weapon_item_static_params::track_barrel_spin_max);
}

float weapon_magazined::select_heating_speed() const
{
    return first_tuning(*this, &weapon_item_static_params::heating_speed);
}

float weapon_magazined::select_after_shot_increase() const
{
    return first_tuning(*this, &weapon_item_static_params::after_shot_increase);
}

float weapon_magazined::pressure_shot_drop() const
{
    return first_tuning(*this, &weapon_item_static_params::pressure_shot_drop);
}

float weapon_magazined::pressure_overpump_drop() const
{
    return first_tuning(*this, &weapon_item_static_params::pressure_overpump_drop);
}

bool weapon_magazined::need_update_ssss() const
{
    // One activated attachment without the flag is enough to refuse; a weapon with no attachments
    // answers true.
    for (u32 i = 0; i < installed_count(); ++i)
        if (const weapon_item* item = installed_item(i); item && item->params && item->activated())
            if (!item->attachment_params().need_update_ssss)
                return false;
    return true;
}

const str_shared& weapon_magazined::select_steam_particles() const
{
    for (u32 i = 0; i < installed_count(); ++i)
        if (const weapon_item* item = installed_item(i); item && item->params && item->activated())
            if (const str_shared& name = item->attachment_params().steam_particles(static_data_key()); name.size())
                return name;
    // An empty name means no steam: there is no fallback to the weapon's record.
    return str_shared::empty;
}

float weapon_magazined::select_aim_track_accrue() const
{
    const cweapon_magazined_hud_item* view = firearm_view();
    // The base rate is kept in the view's parameters, so without a view there is nothing to
    // multiply and the result is 0.
    return view ? aim_track_product(*this, view->magazined_params().aim_track_accrue,
                                    &weapon_item_static_params::aim_track_accrue)
                : 0.0f;
}

float weapon_magazined::select_aim_track_falloff() const
{
    const cweapon_magazined_hud_item* view = firearm_view();
    return view ? aim_track_product(*this, view->magazined_params().aim_track_falloff,
                                    &weapon_item_static_params::aim_track_falloff)
                : 0.0f;
}

float weapon_magazined::select_shot_weight() const
{
    // The base weights come from the weapon's record, so unlike the aim track rates they need no
    // view.
    const static_params& r = firearm_record();
    return weight_product(*this, r.shot_weight, r.shot_weight_surv, &weapon_item_static_params::shot_weight,
                          &weapon_item_static_params::shot_weight_surv);
}

float weapon_magazined::select_aim_shot_weight() const
{
    const static_params& r = firearm_record();
    return weight_product(*this, r.aim_shot_weight, r.aim_shot_weight_surv, &weapon_item_static_params::aim_shot_weight,
                          &weapon_item_static_params::aim_shot_weight_surv);
}

float weapon_magazined::select_track_shot_weight() const
{
    const static_params& r = firearm_record();
    return weight_product(*this, r.track_shot_weight, r.track_shot_weight_surv,
                          &weapon_item_static_params::track_shot_weight,
                          &weapon_item_static_params::track_shot_weight_surv);
}

// ---- the cartridges on the model ------------------------------------------------------------

namespace {

// The view model's skeleton, else the world model's; null without one.
uskeleton::skeleton* cartridge_skeleton(urender::model* model)
{
    // The callers choose between the view model and the world model; this only guards against a
    // missing one.
    return model ? model->control() : nullptr;
}

} // namespace

u16 weapon_magazined::select_anim_oboyma_idle(urender::model* model) const
{
    uskeleton::skeleton* skeleton = cartridge_skeleton(model);
    const uskeleton::skeleton_value* bones = skeleton && skeleton->model ? skeleton->model->skeleton.get() : nullptr;
    // Without a skeleton the loop does not run, and the record's motion is returned.
    for (u32 i = 0; bones && i < installed_count(); ++i)
        if (const weapon_item* item = installed_item(i); item && item->params && item->activated())
            if (const str_shared& name = item->attachment_params().anim_mainspring_pos; name.size()) {
                const uskeleton::motion_id id = bones->find_motion(name);
                // A name this model's skeleton does not have is passed over, so the next
                // attachment gets its chance.
                if (id != 0xFFFF)
                    return u16(id);
            }
    // This may itself be 0xFFFF, so update_oboyma_anim tests the result before playing it.
    return firearm_record().anim_mainspring_pos;
}

void weapon_magazined::update_on_show_anim(u32 loaded)
{
    // The pose and the visibility are set from the same count so that they agree; loaded is the
    // magazine's count when called through unlim_ammo_update.
    update_oboyma_anim(loaded);
    update_oboyma_visibility(loaded);
}

void weapon_magazined::update_on_shoot_anim(u32 loaded)
{
    update_oboyma_anim(loaded);
    update_oboyma_visibility(loaded);
}

void weapon_magazined::update_oboyma_anim(u32 loaded)
{
    cweapon_magazined_hud_item* view = hud_item() ? firearm_view() : nullptr;
    // The view model is used while the weapon is shown in the hands, the world model otherwise.
    // The same model must go to select_anim_oboyma_idle below, because motion ids belong to one
    // skeleton.
    urender::model* on = view ? view->hud_model.get() : model.get();
    uskeleton::skeleton* skeleton = cartridge_skeleton(on);
    animated_control* player = skeleton ? skeleton->is_animated() : nullptr;
    // A capacity of zero stops the update below, before capacity - 1 can wrap around.
    const u32 capacity = magazine_size();
    if (!player || !player->can_play_motion() || capacity == 0)
        return;
    const u16 motion = select_anim_oboyma_idle(on);
    if (motion == 0xFFFF)
        return;
    const u16 part = firearm_record().bone_part_clip;
    (void)player->fade_motion(0xFFFFFFFF, part, 1001.0f, 0, 0);
    // Started only to get a blend whose time can be set by hand: the motion serves as a scale of
    // fill levels, not as movement.
    uskeleton::blend* pose = player->play_motion(5, part, motion, serializable_callback(), nullptr, 1.0f, 0.0f, 0.0f);
    // With a capacity of 1 the step would divide by zero, so that pose stays as play_motion
    // started it.
    if (!pose || capacity < 2)
        return;
    // One spent cartridge a step of length / (capacity - 1): the last
    // loaded one already sits at the end, and an empty magazine stays
    // there rather than past the motion's end.
    const u32 spent = capacity - std::min(loaded, capacity);
    // Stops the motion so that the pose holds at the time set next.
    pose->speed = 0;
    // With a capacity of 5, a length of 2 and 3 loaded, 2 are spent and the time is 2 * 2 / 4 = 1.
    // With 1 loaded it is 2, the end; with none it would be 2.5 and is cut to 2.
    pose->time = std::min(float(spent) * pose->length / float(capacity - 1), pose->length);
}

void weapon_magazined::update_oboyma_visibility(u32 loaded)
{
    cweapon_magazined_hud_item* view = hud_item() ? firearm_view() : nullptr;
    uskeleton::skeleton* skeleton = cartridge_skeleton(view ? view->hud_model.get() : model.get());
    const u32 capacity = magazine_size();
    if (!skeleton || capacity == 0)
        return;
    // Cartridges vanish from the low indices up: a capacity of 5 with 3 loaded hides bones 0 and 1
    // and shows 2 to 4. The inner minimum keeps a count above the capacity from wrapping the
    // subtraction.
    const u32 first_shown = capacity - std::min(loaded, capacity);
    // Limits the shown range to the bones the record can name, for magazines larger than that.
    const u32 bones = std::min(capacity, static_params::patron_bone_count);
    // Runs over the record's whole bone list, not just the capacity, so that bones beyond a
    // smaller magazine are hidden too.
    for (u32 i = 0; i < static_params::patron_bone_count; ++i) {
        const u16 bone = firearm_record().patron_bones[i];
        // The record has no bone for this cartridge, so there is nothing to switch.
        if (bone == static_params::none)
            continue;
        const bool shown = i >= first_shown && i < bones;
        skeleton->bone_visible(bone, shown ? 1 : 0, patron_bone_recursive() ? 1 : 0);
    }
}

void weapon_magazined::update_optika_visibility(int visible)
{
    attach_point_visibility(weapon_record().attach_points[0], visible);
}

void weapon_magazined::update_laser_visibility(int visible)
{
    attach_point_visibility(weapon_record().attach_points[7], visible);
}

void weapon_magazined::attach_point_visibility(const str_shared& point, int visible)
{
    // The model is chosen on each call, so a change affects just the one in use now; the other
    // keeps its own visibility.
    cweapon_magazined_hud_item* view = hud_item() ? firearm_view() : nullptr;
    uskeleton::skeleton* skeleton = cartridge_skeleton(view ? view->hud_model.get() : model.get());
    const uskeleton::skeleton_value* definition = skeleton && skeleton->model ? skeleton->model->skeleton.get() : nullptr;
    // The id is looked up in the chosen model's skeleton. An empty name, a missing skeleton or an
    // unknown point ends as 0xFFFF, and the call then does nothing.
    const u16 id = definition && point.size() ? definition->attp_id(point) : u16(0xFFFF);
    if (id != 0xFFFF)
        (void)skeleton->attp_visible(id, visible != 0 ? 1 : 0, 1);
}

// ---- display hooks --------------------------------------------------------------------------

void weapon_magazined::update_texture_cb()
{
    // The texture update is queued with the frame callbacks instead of being run here, and only
    // while the hands' view exists, since it is the view that shows the change.
    if (g_game && firearm_view())
        g_game->frame_callbacks.add(magazined_callback(call_do_update_textures));
}

void weapon_magazined::show_ammo_UI() const
{
    chudmanager* hud = g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
    // The counter belongs to the level's player, so a weapon held by someone else must not refresh
    // it.
    if (hud && owner_is_level_player())
        hud->show_ammo();
}

bool weapon_magazined::get_2dmode() const
{
    // The first-person view needs the hands' model, so without one the owner is not compared at
    // all.
    if (!firearm_view())
        return false;
    const uobject* owner = parent.get();
    const uobject* player = g_level ? g_level->player() : nullptr;
    return owner == player;
}
