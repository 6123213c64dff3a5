// The crossbow: its record with the drum's motions, the drum's arithmetic,
// the shot that marks an arrow and its launch at the tag, the reload that
// fills every empty place, unloading, and its level and saved data.

#include "game/weapons/pneumatic/weapon_helsing.h"

#include <algorithm>
#include <cstdio>

#include "animation/manager/skeleton_manager.h"
#include "animation/motion/time_tag.h"
#include "animation/player/animated_control.h"
#include "animation/skeleton/skeleton.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/hud/chudmanager.h"
#include "game/items/inventory.h"
#include "game/records/level_table_recs.h"
#include "game/throwables/arrow.h"
#include "network/net_core.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"
#include "objects/base/cplayer.h"

namespace {

using namespace helsing_data;

// The motion of `name`'s own entry on the model, 0xFFFF without one.
u16 motion_of(const gtl::intrusive_ptr<urender::model>& model, const char* name)
{
    chud_item_container::motions_t set;
    chud_item_container::load_motions(set, str_shared(name), model);
    // The count is tested before the first entries are read. A set whose first name is not the one
    // asked for is refused, so a drum place gets its own motion or none.
    return set.motion_count > 0 && set.names[0] == str_shared(name) ? set.motions[0] : u16(0xFFFF);
}

// The eight motions "s_anim_format"(prefix, i); none for a format from data
// that is not one string then one integer.
void drum_motions_of(u16 (&out)[drum_motions], const str_shared& prefix, const str_shared& format,
                     const gtl::intrusive_ptr<urender::model>& model)
{
    // Filled first, so that each early return below leaves the whole array marked as having no
    // motion.
    for (u16& id : out)
        id = 0xFFFF;
    if (prefix.size() == 0 || format.size() == 0)
        return;
    // The format comes from data and is handed to snprintf with exactly one string and one
    // integer. Any other set of conversions would read arguments that were never passed, which is
    // undefined behaviour.
    if (!string_then_integer_format(format.c_str())) {
        rlog("!G helsing: \"s_anim_format\" \"%s\" is not a format of one string and one integer: no drum motions",
             format.c_str());
        return;
    }
    uskeleton::skeleton* control = model ? model->control() : nullptr;
    char name[256];
    for (u32 i = 0; i < drum_motions; ++i) {
        // With the prefix "drum" and the format "%s_%d" the names run from "drum_0" upward. A name
        // too long for the buffer is cut at 255 characters and then looked up in that form.
        std::snprintf(name, sizeof(name), format.c_str(), prefix.c_str(), int(i));
        out[i] = motion_of(model, name);
        // Loaded with the level's other motions rather than at the first
        // turn of the drum.
        if (out[i] != 0xFFFF && control && control->model)
            g_skeleton->mpf_request(control->model, out[i]);
    }
}

} // namespace

// ---- the record --------------------------------------------------------------------------------

weapon_helsing_static_params::weapon_helsing_static_params()
{
    // Until load() runs, every place reads as having no motion, the value play_clip_motion() turns
    // away.
    std::fill(std::begin(clip_motions), std::end(clip_motions), u16(0xFFFF));
    std::fill(std::begin(oboyma_idle_motions), std::end(oboyma_idle_motions), u16(0xFFFF));
}

void weapon_helsing_static_params::load(u_archive& in, u16 version)
{
    weapon_pneumo_static_params::load(in, version);
    event_fire_arrow = in.r_str(0, "event_fire_arrow");
    over_pump_koef = in.r_fp32(0, "over_pump_koef");
    chud_item_container::load_motions(anim_reload_out, in.r_str(0, "anim_reload_out"), hud_model, true);
    anim_clip_prefix = in.r_str(0, "anim_clip_prefix");
    anim_oboyma_idle_prefix = in.r_str(0, "anim_oboyma_idle_prefix");
    // The format and hud_model are not set in this method, so both have to be in place by now.
    // save() writes the prefixes and not the motion numbers, which are worked out anew at each
    // load.
    drum_motions_of(clip_motions, anim_clip_prefix, s_anim_format, hud_model);
    drum_motions_of(oboyma_idle_motions, anim_oboyma_idle_prefix, s_anim_format, hud_model);
}

void weapon_helsing_static_params::save(u_archive& out) const
{
    weapon_pneumo_static_params::save(out);
    out.w_str(0, "event_fire_arrow", "stringz", event_fire_arrow);
    out.w_fp32(0, "over_pump_koef", "fp32", over_pump_koef);
    out.w_str(0, "anim_reload_out", "stringz", anim_reload_out.name);
    out.w_str(0, "anim_clip_prefix", "stringz", anim_clip_prefix);
    out.w_str(0, "anim_oboyma_idle_prefix", "stringz", anim_oboyma_idle_prefix);
}

// ---- the view model ----------------------------------------------------------------------------

void weapon_helsing_hud_item::init()
{
    weapon_pneumo_hud_item::init();
    arrow_channel = add_motion_channel("helsing_arrow", 0, 0);
}

void weapon_helsing_hud_item::deinit()
{
    remove_motion_channel(arrow_channel);
    channels.on_skeleton_adv(nullptr, nullptr);
    weapon_pneumo_hud_item::deinit();
}

// ---- the drum ----------------------------------------------------------------------------------

u32 weapon_helsing::drum_position() const
{
    // The place is the number of empty places before the first arrow. In a drum of 8, 3 arrows
    // give 5 and 8 arrows give 0. An empty drum also gives 0. The min() keeps the unsigned
    // subtraction from wrapping if more is loaded than the magazine holds.
    const u32 loaded = drum_loaded();
    return loaded == 0 ? 0 : magazine_size() - std::min(loaded, magazine_size());
}

u32 weapon_helsing::current_arrow(bool flag) const
{
    const u32 loaded = drum_loaded();
    // The flag decides just the empty drum: with it the answer is 0, as in drum_position();
    // without it the answer is the magazine size, one past the last place.
    if (flag && loaded == 0)
        return 0;
    return magazine_size() - std::min(loaded, magazine_size());
}

u16 weapon_helsing::clip_motion(u32 index) const
{
    // The bound also catches an index that has wrapped below zero, which update_on_shoot_anim()
    // relies on.
    return index < drum_motions ? helsing_record().clip_motions[index] : u16(0xFFFF);
}

u16 weapon_helsing::oboyma_idle_motion(u32 index) const
{
    return index < drum_motions ? helsing_record().oboyma_idle_motions[index] : u16(0xFFFF);
}

inventory_item* weapon_helsing::carried_arrows() const
{
    const ::inventory* carried = owner_inventory();
    return carried ? carried->get_item(arrow_slot, 0) : nullptr;
}

bool weapon_helsing::ammo_available() const
{
    const inventory_item* arrows = carried_arrows();
    return arrows && arrows->units() != 0;
}

void weapon_helsing::update_oboyma_visibility(u32)
{
    // With a view model the bones of the hands' model are changed, otherwise those of the gun's
    // own model.
    cweapon_magazined_hud_item* view = hud_item() ? firearm_view() : nullptr;
    urender::model* shown_on = view ? view->hud_model.get() : model.get();
    uskeleton::skeleton* skeleton = shown_on ? shown_on->control() : nullptr;
    // Capped at the length of patron_bones, so that a larger magazine cannot index past the array.
    const u32 capacity = std::min(magazine_size(), static_params::patron_bone_count);
    if (!skeleton)
        return;
    // The arrows fill the end of the drum. With a capacity of 8 and 3 loaded, the first shown is
    // 5: bones 0 to 4 are hidden and 5 to 7 are visible. The count comes from drum_loaded(), so
    // callers have to store a new count first.
    const u32 first_shown = capacity - std::min(drum_loaded(), capacity);
    for (u32 i = 0; i < capacity; ++i)
        if (const u16 bone = firearm_record().patron_bones[i]; bone != static_params::none)
            skeleton->bone_visible(bone, i >= first_shown ? 1 : 0, 1);
}

// ---- shots -------------------------------------------------------------------------------------

void weapon_helsing::fire_trace(const _vector& point, const _vector&, const _vector&, int)
{
    start_shot_particles();
    const u32 loaded = ammo_loaded();
    // The test for zero keeps the unsigned count from wrapping to a huge number.
    ammo_loaded(loaded == 0 ? 0 : loaded - 1);
    fired_arrow = true;
    // Without a view model on_event() launches nothing, so the arrow goes at once. With one, the
    // mark stays set until the launch tag arrives in the shooting motion.
    if (!has_view_model())
        fire_arrow(point);
    update_oboyma_visibility(ammo_loaded());
}

void weapon_helsing::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    const str_shared& launch = helsing_record().event_fire_arrow;
    // A record without a launch event sends every tag to the base. The launch tag itself is
    // handled here and goes no further.
    if (!launch.size() || tag.name != launch) {
        weapon_pneumo::on_event(tag, time, late);
        return;
    }
    // In this case fire_trace() has already launched the arrow.
    if (!has_view_model())
        return;
    const object_ref holder = owner();
    const uobject* up = holder.get();
    // If the owner is gone or dead by the time of the tag, no arrow leaves and fired_arrow stays
    // set.
    if (!up || !up->is_alive())
        return;
    _vector point, direction, side;
    up->fire_params(point, direction, side);
    fire_arrow(point);
    fire_notify(gtl::weak_ptr<uobject>(static_cast<uobject*>(this)), gtl::weak_ptr<uobject>(holder.get()));
}

void weapon_helsing::fire_arrow(const _vector& point)
{
    if (!fired_arrow)
        return;
    // Cleared before the checks below, so each marked shot gets a single attempt: a second tag
    // launches nothing, even if the first found no arrow to launch.
    fired_arrow = false;
    inventory_item* carried = carried_arrows();
    arrow* launched = carried ? carried->dcast_arrow() : nullptr;
    if (!launched)
        return;
    launched->weapon_clsid = params ? params->info.class_id : launched->weapon_clsid;
    if (unet)
        (void)unet->send_throw(owner(), object_ref(static_cast<uobject*>(launched)), {point.x, point.y, point.z},
                               {0, 0, 0}, throw_time, 0, 0, 0, 0, 1, -1.0f);
}

// ---- reloading and unloading -------------------------------------------------------------------

bool weapon_helsing::has_drum_motion(const chud_item_container::motions_t& set, u32 index)
{
    return index < set.count && index < chud_item_container::motions_t::max_motions && set.names[index].size() != 0;
}

bool weapon_helsing::play_drum_motion(const chud_item_container::motions_t& set, u32 index)
{
    if (!has_drum_motion(set, index))
        return false;
    // The return value tells whether the hands' motion was started. The drum's own motion below is
    // an addition, and its absence does not change the answer.
    const bool asked = hud_anim_play(hud_visible(), set.names[index], true, -1).size() != 0;
    cweapon_magazined_hud_item* view = hud_item() ? firearm_view() : nullptr;
    uskeleton::skeleton* skeleton = view && view->hud_model ? view->hud_model->control() : nullptr;
    animated_control* player = skeleton ? skeleton->is_animated() : nullptr;
    // set.motions has its own count, apart from the names checked above, so the index is tested
    // again before it is used. A player found here also implies a view, which the speed line below
    // depends on.
    if (!player || !player->can_play_motion() || index >= set.motion_count || set.motions[index] == 0xFFFF)
        return asked;
    if (uskeleton::blend* started = player->play_motion(1, firearm_record().bone_part_clip, set.motions[index],
                                                        serializable_callback(), nullptr, 1.0f, 0.0f, 0.0f)) {
        started->flags |= 0x10;
        // The drum is brought to the same forced speed as the hands, so that the two motions stay
        // in time.
        started->speed *= view->force_anim_speed();
    }
    return asked;
}

void weapon_helsing::end_reload_out()
{
    // The mask drops the top bit of the stored input state before it is compared. A leftover
    // request for state 10 is cleared first, so the gun does not go back into the state it is
    // leaving.
    if ((input_state() & 0x7F) == 10)
        input_state(0, false);
    switch_state_idle(1);
    to_friend_mode();
    first_empty_click(0);
    // A reload request that is still pending, 9 or 49, is turned into idle before
    // update_target_state() looks at the input. One reload therefore does not lead straight into
    // another.
    if ((input_state() & 0x7F) == 9 || (input_state() & 0x7F) == 49)
        input_state(pneumo_data::e_idle, false);
    update_target_state();
}

void weapon_helsing::finish_drum_reload()
{
    (void)reload_magazine(0x7FFFFFFF, 1, 0);
    // The place is read after the drum has been filled, so the motion fits the new count. If a
    // drum of 8 now holds 6, entry 2 is played; if it is full, entry 0.
    const bool out = play_drum_motion(helsing_record().anim_reload_out, drum_position());
    switch_to(10);
    // No reload-out motion for this place: nothing would ever end 10.
    if (!out)
        end_reload_out();
}

void weapon_helsing::update_state(u32 dt)
{
    weapon_pneumo::update_state(dt);
    const u8 state = current_state();
    // finish_drum_reload() is normally reached from on_animation_end(). A place without a reload
    // motion would never get that call and the gun would stay in 9 or 49, so the reload is
    // finished here.
    if ((state == 9 || state == 49) && !has_drum_motion(firearm_record().anim_reload, drum_position()))
        finish_drum_reload();
}

void weapon_helsing::play_anim_reload()
{
    // Taken before any arrow is added, so the motion starts from the drum as it stands. The
    // matching place after filling is read in finish_drum_reload().
    const u32 position = drum_position();
    play_drum_motion(firearm_record().anim_reload, position);
    if (cweapon_magazined_hud_item* view = has_view_model() ? firearm_view() : nullptr)
        view->on_reload(select_track(0xFFFFFFFF));
}

bool weapon_helsing::try_reload()
{
    if (ammo_available())
        return weapon_pneumo::try_reload();
    // With no arrows carried, the request is withdrawn as well as refused, so the target does not
    // keep asking for a reload.
    target_state(pneumo_data::e_idle);
    switch_state_idle(1);
    return false;
}

u32 weapon_helsing::reload_magazine(u32 count, int, int dry)
{
    // Without a view model the arrows are not drawn from the inventory here; force_reload() is
    // called and the resulting count is returned.
    if (!has_view_model()) {
        force_reload();
        return drum_loaded();
    }
    u32 loaded = drum_loaded();
    const u32 capacity = magazine_size();
    // The count is tested only against zero: any other value fills as many places as the carried
    // arrows allow.
    if (loaded < capacity && count != 0)
        if (const ::inventory* carried = owner_inventory())
            if (inventory_item* box = carried->get_item_sdata_key(s32(ammo_sdata_key()), 1)) {
                // With 3 of 8 loaded and 2 carried, n = min(5, 2) = 2 and the drum ends at 5. The
                // limit by units() also keeps the subtraction below from wrapping.
                const u32 n = std::min(capacity - loaded, box->units());
                loaded += n;
                // A dry call just returns the count a reload would reach, leaving both the gun and
                // the carried arrows as they are.
                if (dry == 0) {
                    // Any difference between ammo_loaded() and drum_loaded() is carried over. With
                    // 4 and 3 before the reload and a new drum count of 5, the stored total is 5 +
                    // 1 = 6.
                    ammo_loaded(loaded + (ammo_loaded() - drum_loaded()));
                    box->units(box->units() - n);
                }
            }
    update_oboyma_visibility(loaded);
    return loaded;
}

cplayer* weapon_helsing::arrow_player() const
{
    // The gun's own holder comes first; the level's player is used when no player holds it. The
    // result may still be null, and both callers check for that.
    if (cplayer* holder = owner_player())
        return holder;
    uobject* level_player = g_level ? g_level->player() : nullptr;
    return level_player ? level_player->dcast_cplayer() : nullptr;
}

u32 weapon_helsing::max_arrows() const
{
    const cplayer* player = arrow_player();
    const ::inventory* carried = player ? player->player_inventory() : nullptr;
    // The largest u32 stands for no limit, so the callers' comparisons need no special case.
    if (!carried)
        return 0xFFFFFFFFu;
    const mp_class_type_rec* cls = g_level ? g_level->mp_class_type(player->mp_class_type()) : nullptr;
    const inventory_item* arrows = carried->get_item_sdata_key(s32(ammo_sdata_key()), 0);
    // The type's low 30 bits index the class's limits (as the HUD's
    // ammunition row reads them); a class or type without one: no limit.
    const u32 type = arrows ? arrows->ammo_type() & 0x3FFFFFFF : 0xFFFFFFFFu;
    // Without carried arrows the type is 0xFFFFFFFF, which fails this bound too and means no
    // limit.
    if (!cls || type >= cls->ammo.size())
        return 0xFFFFFFFFu;
    const s32 limit = cls->ammo[type].max_amount;
    // A negative limit becomes 0; cast directly, it would turn into a huge allowance.
    return limit < 0 ? 0 : u32(limit);
}

void weapon_helsing::unload_magazine(int, int)
{
    cplayer* player = arrow_player();
    const ::inventory* carried = player ? player->player_inventory() : nullptr;
    inventory_item* box = carried ? carried->get_item_sdata_key(s32(ammo_sdata_key()), 0) : nullptr;
    const u32 limit = max_arrows();
    // Nothing is unloaded when there is no carried stack to take the arrows or when that stack is
    // already at its limit. The drum then keeps its arrows.
    if (!box || box->units() >= limit)
        return;
    const u32 loaded = drum_loaded();
    if (loaded != 0 && g_game && g_game->hud)
        if (chudmanager* hud = g_game->hud->dcast_chudmanager()) {
            uobject* level_player = g_level ? g_level->player() : nullptr;
            hud->on_missile_taken(gtl::weak_ptr<uobject>(level_player), box, arrow_slot, loaded);
        }
    // The sum is made in 64 bits, since the limit can be the largest u32 and a 32-bit sum could
    // wrap. With 18 carried, 5 loaded and a limit of 20, the total of 23 is stored as 20 and the
    // drum is emptied.
    const u64 total = u64(box->units()) + loaded;
    box->units(u32(std::min<u64>(total, limit)));
    // The count has to be zero before the visibility update, which reads it back from the gun to
    // hide the bones.
    ammo_loaded(0);
    update_oboyma_visibility(0);
    update_oboyma_anim(0);
}

void weapon_helsing::play_clip_motion(u16 motion)
{
    cweapon_magazined_hud_item* view = has_view_model() ? firearm_view() : nullptr;
    urender::model* shown_on = view ? view->hud_model.get() : model.get();
    uskeleton::skeleton* skeleton = shown_on ? shown_on->control() : nullptr;
    animated_control* player = skeleton ? skeleton->is_animated() : nullptr;
    if (!player || !player->can_play_motion() || motion == 0xFFFF)
        return;
    (void)player->play_motion(1, firearm_record().bone_part_clip, motion, serializable_callback(), nullptr, 1.0f,
                              0.0f, 0.0f);
}

void weapon_helsing::update_on_show_anim(u32 loaded)
{
    weapon_pneumo::update_on_show_anim(loaded);
    // With 3 of 8 loaded, current_arrow(false) is 5 and the idle motion is number 6. One arrow or
    // none uses motion 0. An index past the table gives 0xFFFF, and nothing is played.
    const u32 index = ammo_loaded() >= 2 ? current_arrow(false) + 1 : 0;
    play_clip_motion(oboyma_idle_motion(index));
    update_oboyma_visibility(loaded);
}

// With 5 of 8 loaded, current_arrow(false) is 3 and motion 2 is played. An empty drum gives 8 - 1
// = 7, the last of the eight.
void weapon_helsing::update_on_shoot_anim(u32)
{
    // A full drum asks for motion -1: none (the index wraps past the eight).
    play_clip_motion(clip_motion(current_arrow(false) - 1));
}

void weapon_helsing::on_animation_end(const str_shared& name, s32 tag)
{
    const u8 state = current_state();
    // Reloading takes two motions. The end of the first fills the drum and enters 10, and the end
    // of the second returns the gun to idle. Neither end is passed to the base.
    if (state == 9 || state == 49) {
        finish_drum_reload();
        return;
    }
    if (state == 10) {
        end_reload_out();
        return;
    }
    weapon_pneumo::on_animation_end(name, tag);
}

// ---- level and saved data ----------------------------------------------------------------------

void weapon_helsing::load_dynamic(u_archive& in, u16 version)
{
    weapon_pneumo::load_dynamic(in, version);
    const bool tank = in.r_bool(0, "ad_tank");
    const bool tank_2 = in.r_bool(0, "ad_tank_2");
    // Each flag is set or cleared to match the data, so a false value removes one that was there
    // before. The result of the first change feeds the second.
    attachments = with_flag(with_flag(attachments, tihar_data::tank_flag, tank), tihar_data::tank_2_flag, tank_2);
    queue_size(1, 1);
}

void weapon_helsing::save_dynamic(u_archive& out)
{
    weapon_pneumo::save_dynamic(out);
    out.w_bool(0, "ad_tank", "bool", (attach_flags() & tihar_data::tank_flag) != 0);
    out.w_bool(0, "ad_tank_2", "bool", (attach_flags() & tihar_data::tank_2_flag) != 0);
}

void weapon_helsing::load_active(u_archive& in, u16 version)
{
    weapon_pneumo::load_active(in, version);
    // Restores a shot that was marked but not yet launched, so the launch tag can still send its
    // arrow after loading.
    fired_arrow = in.r_bool(0, "_fired_arrow");
    // Runs after the base's load so that the bones shown match the restored state of the gun.
    update_oboyma_visibility(ammo_loaded());
}

void weapon_helsing::save_active(u_archive& out)
{
    weapon_pneumo::save_active(out);
    out.w_bool(0, "_fired_arrow", "bool", fired_arrow);
}
