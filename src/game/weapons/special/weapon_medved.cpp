// The dynamite launcher: the fuse time, the reload loop, the clip's charges
// as attachment parts and the unload into the player's box.

#include "game/weapons/special/weapon_medved.h"

#include <algorithm>

#include "animation/motion/time_tag.h"
#include "animation/player/animated_control.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_fields.h"
#include "core/archive/u_archive.h"
#include "game/hud/chudmanager.h"
#include "game/items/inventory.h"
#include "game/weapons/special/indexed_names.h"
#include "objects/base/cplayer.h"
#include "uRender/models/model.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

using namespace medved_data;
using medved_record_t = weapon_medved_static_params;
// Runs a launcher whose charges leave on a motion's time tag and whose reload is a loop of states:
// 9 or 49 opens the clip, 67 repeats once per charge, 68 closes it. Ends of motions drive the loop
// through on_animation_end, update_fsm carries out the switches left as a target, and
// steps_without_motions stands in when no motion starts. The loaded count is the shared state:
// clip motions, attachment parts and noobe_ammo_loaded all follow from it and are refreshed after
// it changes. The aim key only steps the fuse time, which is sent to the animation and to the
// fired charge.
constexpr u32 medved_aim_action = 30, medved_key_press = 1u << 0;
constexpr const char* medved_track_type = "camera_track, str_shared";
// The fade of the fuse-line channel when the view model goes (bits 0x7DCCCCCC).
constexpr float medved_line_fade = 3.4e37f;
// A function-local static is built at the first call, so the shared string does not depend on the
// order in which globals of different source files are initialised.
const str_shared& medved_line_param()
{
    static const str_shared name("medved_line");
    return name;
}

str_shared medved_track_read(u_archive& in, const char* key)
{
    str_shared track = archive_fields::r_reference(in, 0, key, medved_track_type);
    if (track.size())
        camera_manager::precache_track(track, false);
    return track;
}

} // namespace

// Sets n bits downwards from the type's top bit, at most three: type 0 with n = 2 gives bits 33
// and 32, type 2 with n = 5 gives 36, 35 and 34. Other types have no parts and give 0. The 1 is
// widened to u64 before the shift because these positions lie beyond 32 bits.
u64 medved_data::clip_parts(u32 type, u32 n)
{
    if (type == 1 || type > 2)
        return 0;
    const u32 top = type == 0 ? 33 : 36;
    u64 word = 0;
    for (u32 i = 0; i < clip_motions && i < n; ++i)
        word |= u64(1) << (top - i);
    return word;
}

// ---- the records -------------------------------------------------------------------------------

weapon_medved_static_params::weapon_medved_static_params()
{
    // Ids start as none, the value play_clip skips, so a record that was never loaded plays no
    // clip motion instead of motion 0.
    for (u32 i = 0; i < clip_motions; ++i)
        clip[i] = clip_idle[i] = dulo[i] = none;
}

void weapon_medved_static_params::load(u_archive& in, u16 version)
{
    weapon_launcher::static_params::load(in, version);
    const gtl::intrusive_ptr<urender::model>& view = hud_model;
    event_fire_dynamite = in.r_str(0, "event_fire_dynamite");
    chud_item_container::load_motions(anim_reload_dynamite, in.r_str(0, "anim_reload_dynamite"), view);
    chud_item_container::load_motions(anim_reload_out, in.r_str(0, "anim_reload_out"), view);
    chud_item_container::load_motions(anim_holster_reload, in.r_str(0, "anim_holster_reload"), view);
    anim_clip_prefix = in.r_str(0, "anim_clip_prefix");
    bone_dulo_prefix = in.r_str(0, "bone_dulo_prefix");
    anim_oboyma_idle_prefix = in.r_str(0, "anim_oboyma_idle_prefix");
    // A format from data that is not one string then one integer names nothing.
    const char* format =
        s_anim_format.size() && string_then_integer_format(s_anim_format.c_str()) ? s_anim_format.c_str() : nullptr;
    // The ids are derived and not stored: save writes only the prefixes, and each load builds them
    // again for indices 0 to 2. With "%s%d", a prefix "dulo" would look up dulo0, dulo1 and dulo2.
    for (u32 i = 0; i < clip_motions; ++i) {
        clip[i] = indexed_name_id(view, format, anim_clip_prefix, i);
        clip_idle[i] = indexed_name_id(view, format, anim_oboyma_idle_prefix, i);
        dulo[i] = indexed_name_id(view, "%s%d", bone_dulo_prefix, i, true);
    }
}

void weapon_medved_static_params::save(u_archive& out) const
{
    weapon_launcher::static_params::save(out);
    out.w_str(0, "event_fire_dynamite", "stringz", event_fire_dynamite);
    out.w_str(0, "anim_reload_dynamite", "stringz", anim_reload_dynamite.name);
    out.w_str(0, "anim_reload_out", "stringz", anim_reload_out.name);
    out.w_str(0, "anim_holster_reload", "stringz", anim_holster_reload.name);
    out.w_str(0, "anim_clip_prefix", "stringz", anim_clip_prefix);
    out.w_str(0, "bone_dulo_prefix", "stringz", bone_dulo_prefix);
    out.w_str(0, "anim_oboyma_idle_prefix", "stringz", anim_oboyma_idle_prefix);
}

void weapon_medved_hud_static_params::load(u_archive& in, const gtl::intrusive_ptr<urender::model>& view, u16 version)
{
    magazined_hud_static_params::load(in, view, version);
    reload_dynamite_track = medved_track_read(in, "reload_dynamite_track");
    // Stored as a plain name, precached as the other.
    reload_out_track = in.r_str(0, "reload_out_track");
    if (reload_out_track.size())
        camera_manager::precache_track(reload_out_track, false);
}

// The two tracks go out under different type strings, matching how load reads each: one as a typed
// reference, the other as a plain string.
void weapon_medved_hud_static_params::save(u_archive& out, const gtl::intrusive_ptr<urender::model>& view) const
{
    magazined_hud_static_params::save(out, view);
    out.w_str(0, "reload_dynamite_track", medved_track_type, reload_dynamite_track);
    out.w_str(0, "reload_out_track", "stringz", reload_out_track);
}

// ---- the view model ----------------------------------------------------------------------------

void weapon_medved_hud_item::init()
{
    cweapon_magazined_hud_item::init();
    // A model without this motion gives a negative index. No channel is added then and
    // line_channel stays at -1, which deinit takes as nothing to remove.
    const int line = find_seq(str_shared("line"));
    if (line >= 0)
        line_channel = add_channel(u32(line), 0, 0, 0xFFFFFFFFu, serializable_callback());
}

void weapon_medved_hud_item::deinit()
{
    if (line_channel >= 0)
        remove_channel(u32(line_channel), medved_line_fade);
    // Cleared so that a second deinit, or an init on a model without the motion, cannot leave the
    // index of a channel that has been removed.
    line_channel = -1;
    cweapon_magazined_hud_item::deinit();
}

void weapon_medved_hud_item::on_reload_end()
{
    if (medved_params().reload_out_track.size())
        (void)play_camera_track(*this, medved_params().reload_out_track, true, 32, 0.0f, -1.0f, -1.0f);
}

void weapon_medved_hud_item::on_reload_dynamite()
{
    if (medved_params().reload_dynamite_track.size())
        (void)play_camera_track(*this, medved_params().reload_dynamite_track, true, 32, 0.0f, -1.0f, -1.0f);
}

// ---- level data and saved state ----------------------------------------------------------------

void weapon_medved::load_dynamic(u_archive& in, u16 version)
{
    weapon_launcher::load_dynamic(in, version);
    line = in.r_bool(0, "line");
    queue_size(1, 1);
    // Only `line` is stored; the fuse starts over at each load. It begins at 6 with a step of +2,
    // and the first press flips the step before adding it, so the time goes to 4 and never to 8.
    fuse_time = fuse_first;
    fuse_step = fuse_step_first;
    holster_reload = false;
    noobe_ammo_loaded = weapon_magazined::ammo_loaded();
}

void weapon_medved::save_dynamic(u_archive& out)
{
    weapon_launcher::save_dynamic(out);
    out.w_bool(0, "line", "bool", line);
}

void weapon_medved::load_active(u_archive& in, u16 version)
{
    weapon_launcher::load_active(in, version);
    // The parts and the clip's pose are not saved as such. They are worked out again from the
    // counts once the base has loaded its share.
    const u32 d = current_dynamite(0);
    update_on_idle_anim(d);
    update_oboyma_visibility(d);
    update_on_idle_anim(weapon_magazined::ammo_loaded());
}

// ---- the fuse ----------------------------------------------------------------------------------

bool weapon_medved::action(u32 kind, u32 flags, u32 key)
{
    if (kind == medved_aim_action && (flags & medved_key_press)) {
        // A refused press returns false here without reaching the base, so the base never sees a
        // press of the aim key from this weapon. Other events of that key, such as its release,
        // still go to the base.
        if (is_reloading() || is_hiding() || in(14) || !line)
            return false;
        update_line();
        return true;
    }
    return weapon_launcher::action(kind, flags, key);
}

void weapon_medved::update_line()
{
    // The step turns at either end before it is added, giving 6, 4, 2, 4, 6. This holds the time
    // within 2 to 6 as long as it starts on an even value in that range; the ends are tested for
    // equality, so a value that skipped them would run on.
    if (fuse_time == fuse_min || fuse_time == fuse_max)
        fuse_step = -fuse_step;
    fuse_time += fuse_step;
}

void weapon_medved::update_line_param()
{
    if (line)
        anim_param(medved_line_param(), float(fuse_time));
}

void weapon_medved::update_state(u32 dt)
{
    weapon_launcher::update_state(dt);
    const u8 s = current_state();
    // Taken once per update, after the base, and read later by play_anim_hide. By the time the
    // hide motion is chosen the state may already have moved on, and this flag still tells that
    // the last update found the weapon in the reload.
    holster_reload = s == 9 || s == 49 || s == load_state || s == close_state;
    update_line_param();
}

// ---- firing ------------------------------------------------------------------------------------

void weapon_medved::action_fire_start(bool quiet)
{
    // A trigger pull during the reload asks for state 45 and does not fire. From the load state
    // update_fsm switches to 45 once that is the target, and the end of 45 closes the clip with
    // the charges loaded so far.
    if (is_reloading()) {
        one_shot_check();
        input_state(45, quiet);
        return;
    }
    weapon_launcher::action_fire_start(quiet);
}

void weapon_medved::fire_trace(const _vector& point, const _vector& direction, const _vector& side, int flag)
{
    if (!medved_record().event_fire_dynamite.size()) {
        weapon_launcher::fire_trace(point, direction, side, flag);
        return;
    }
    // With a fire tag in the record the trigger only shows the shot's particles; the count drops
    // and the charge leaves in on_event, when the motion reaches the tag.
    start_shot_particles();
}

void weapon_medved::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    const str_shared& finish = firearm_record().finish_reload;
    // The base's finish tag is swallowed, because this reload moves on when its motions end and
    // not on a tag.
    if (finish.size() && tag.name == finish)
        return;
    const str_shared& fire = medved_record().event_fire_dynamite;
    if (!fire.size() || tag.name != fire) {
        weapon_launcher::on_event(tag, time, late);
        return;
    }
    // A tag with nothing loaded (after an unload) fires nothing: the count
    // and the clip motion index would wrap below zero.
    const u32 loaded = weapon_magazined::ammo_loaded();
    if (loaded == 0)
        return;
    // The count is lowered before on_dynamite_fire, which redraws the parts from it; the other way
    // round the fired charge would still show. The fuse goes out in milliseconds: a time of 4
    // becomes 4000.
    ammo_loaded(loaded - 1);
    fired_dynamite = true;
    on_dynamite_fire(u32(fuse_time) * 1000u, 0);
    on_empty_click();
    const u32 left = current_dynamite(0);
    update_mag(left > 0 ? left - 1 : 0);
}

void weapon_medved::on_dynamite_fire(u32 delay, int flag)
{
    update_oboyma_visibility(weapon_magazined::ammo_loaded());
    noobe_ammo_loaded = weapon_magazined::ammo_loaded();
    launcher_base::on_dynamite_fire(delay, flag);
}

// ---- the clip ----------------------------------------------------------------------------------

void weapon_medved::ammo_loaded(u32 count)
{
    // Overridden so that each change made through this call also reaches noobe_ammo_loaded, the
    // number add_items_loaded reports for the grenade slots.
    weapon_magazined::ammo_loaded(count);
    noobe_ammo_loaded = count;
}

u32 weapon_medved::add_items_loaded(u32 slot) const
{
    if (slot == 3 || slot == 9 || slot == 13) {
        const ::inventory* carried = owner_inventory();
        const inventory_item* item = carried ? carried->get_item_sdata_key(s32(current_key()), 0) : nullptr;
        if (item && item->item_slot() == slot)
            return noobe_ammo_loaded;
    }
    return weapon_launcher::add_items_loaded(slot);
}

void weapon_medved::play_clip(u16 motion) const
{
    if (motion == static_params::none)
        return;
    const chud_item* view = hud_item();
    // Prefers the view model and falls back on the weapon's own model. The callback is empty, so
    // the end of a clip motion does not drive the reload states.
    urender::model* on = view && view->hud_model ? view->hud_model.get() : model.get();
    uskeleton::skeleton* skeleton = on ? on->control() : nullptr;
    animated_control* player = skeleton ? skeleton->is_animated() : nullptr;
    if (player && player->can_play_motion())
        (void)player->play_motion(1, firearm_record().bone_part_clip, motion, serializable_callback(), nullptr, 1.0f,
                                  0.0f, 0.0f);
}

void weapon_medved::update_mag(u32 index)
{
    if (index < clip_motions)
        play_clip(medved_record().clip[index]);
}

void weapon_medved::update_on_idle_anim(u32 count)
{
    const u32 size = magazine_size();
    // Turns a count into the number of charges gone: with a size of 3, a count of 3 gives 0 and a
    // count of 1 gives 2. Zero, or a count above the size, gives index 0; the size test keeps the
    // unsigned subtraction from wrapping.
    const u32 index = count != 0 && size >= count ? size - count : 0;
    if (index < clip_motions)
        play_clip(medved_record().clip_idle[index]);
}

void weapon_medved::update_oboyma_visibility(u32 n)
{
    set_attaches(clip_parts(launcher_base::ammo_type, n));
}

void weapon_medved::play_anim_show()
{
    weapon_launcher::play_anim_show();
    const u32 d = current_dynamite(0);
    update_mag(d > 0 ? d - 1 : 0);
}

weapon_medved_hud_item* weapon_medved::medved_view() const
{
    // The registration gives this class only its own view model.
    return static_cast<weapon_medved_hud_item*>(has_view_model() ? firearm_view() : nullptr);
}

void weapon_medved::play_anim_reload()
{
    if (!firearm_record().disable_hud_anim)
        (void)hud_anim_play(hud_visible(), firearm_record().anim_reload, true, -1);
    if (weapon_medved_hud_item* view = medved_view())
        view->on_reload(select_track(-1));
}

void weapon_medved::play_anim_hide()
{
    // Putting the weapon away in the middle of a reload has its own motion, since the ordinary
    // hide starts from a closed clip.
    if (!holster_reload) {
        weapon_launcher::play_anim_hide();
        return;
    }
    if (!firearm_record().disable_hud_anim)
        (void)hud_anim_play(hud_visible(), medved_record().anim_holster_reload, true, 13);
}

void weapon_medved::special_reload()
{
    // Shows at least one charge even when none is loaded, so the clip is not bare while the first
    // one goes in. The loaded count itself is untouched.
    update_oboyma_visibility(std::max<u32>(weapon_magazined::ammo_loaded(), 1));
    launcher_base::special_reload();
}

// ---- the reload loop ---------------------------------------------------------------------------

bool weapon_medved::can_dynamite_load() const
{
    return weapon_magazined::ammo_loaded() != magazine_size() && (ammo_available() || unlimited_ammo());
}

bool weapon_medved::is_reloading() const
{
    const u8 s = current_state();
    if (s == 9 || s == 10 || s == 11 || s == 45 || s == 49 || s == 65 || s == 66 || s == load_state ||
        s == close_state)
        return true;
    // States 34 and 54 count as reloading only with a target byte other than 0 and 3; the states
    // listed above count regardless of it.
    return (s == 34 || s == 54) && target_byte() != 0 && target_byte() != 3;
}

bool weapon_medved::can_update_target() const
{
    const u8 t = target_state();
    if (t == 9 || t == 11 || t == 34 || t == 49 || t == 54)
        return false;
    // During a reload the target may change only once a charge is loaded; with an empty clip the
    // answer is no.
    if (is_reloading() && weapon_magazined::ammo_loaded() != 0)
        return true;
    return !is_reloading();
}

void weapon_medved::update_fsm()
{
    weapon_launcher::update_fsm();
    // Both are read after the base's update, which may have changed them. The second branch
    // completes what on_animation_end asked for when the opening motion ended.
    const u8 t = target_state(), s = current_state();
    if (t == 45 && s == load_state) {
        do_state_switch(45, 1);
        target_state(0);
    } else if (t == load_state && (s == 9 || s == 49)) {
        do_state_switch(load_state, 1);
    }
}

void weapon_medved::do_state_switch(u8 state, int flag)
{
    // Assumes a motion unless one of the two steps below finds that none started. They run before
    // the base switches the state, while the check for missing motions comes after it, because
    // steps_without_motions tests the state just entered.
    motion_played = true;
    if (state == close_state)
        switch2_reload_out();
    else if (state == load_state && can_dynamite_load())
        switch2_dynamite_load();
    weapon_launcher::do_state_switch(state, flag);
    if ((state == load_state || state == close_state) && !motion_played)
        steps_without_motions();
}

void weapon_medved::steps_without_motions()
{
    // A record or view model without the loop's motions would stand in 67
    // or 68 for ever, no motion ever ending: each pass loads its charge at
    // once and the clip closes at once. A pass that loads nothing closes.
    while (!motion_played && in(load_state)) {
        // Comparing the counts makes the loop end: a pass either adds a charge or closes the clip.
        // With room for 3 and 1 loaded, two passes fill it, and on_animation_end then finds
        // nothing more to load and switches to the close state.
        const u32 before = weapon_magazined::ammo_loaded();
        (void)launcher_base::reload_magazine(1, 0, 0);
        if (weapon_magazined::ammo_loaded() == before) {
            do_state_switch(close_state, 1);
            return;
        }
        on_animation_end(str_shared::empty, 0);
    }
    if (!motion_played && in(close_state))
        on_animation_end(str_shared::empty, 0);
}

void weapon_medved::switch2_dynamite_load()
{
    noobe_ammo_loaded = weapon_magazined::ammo_loaded();
    const static_params& r = medved_record();
    // An empty result means no motion started, and so no end of motion will come to move the loop
    // on. This is set before the early returns below, so it holds without a view model too.
    motion_played = !r.disable_hud_anim && hud_anim_play(hud_visible(), r.anim_reload_dynamite, true, -1).size();
    if (::inventory* carried = owner_inventory())
        carried->on_ammo_changed();
    weapon_medved_hud_item* view = medved_view();
    if (!view || !view->hud_model)
        return;
    view->on_reload_dynamite();
    uskeleton::skeleton* skeleton = view->hud_model->control();
    if (!skeleton)
        return;
    if (firearm_record().patron_bones[0] != static_params::none)
        skeleton->bone_visible(firearm_record().patron_bones[0], 1, 1);
    animated_control* player = skeleton->is_animated();
    if (player && player->can_play_motion() && r.anim_reload_dynamite.motion_count &&
        r.anim_reload_dynamite.motions[0] != static_params::none)
        if (uskeleton::blend* started = player->play_motion(1, firearm_record().bone_part_clip,
                                                            r.anim_reload_dynamite.motions[0],
                                                            serializable_callback(), nullptr, 1.0f, 0.0f, 0.0f))
            started->flags |= uskeleton::blend::flag_events_muted;
}

void weapon_medved::switch2_reload_out()
{
    noobe_ammo_loaded = weapon_magazined::ammo_loaded();
    motion_played = !firearm_record().disable_hud_anim &&
                    hud_anim_play(hud_visible(), medved_record().anim_reload_out, true, -1).size();
    // Refreshed here because the closing step can be reached early, through state 45, with the
    // clip only partly filled.
    update_on_idle_anim(weapon_magazined::ammo_loaded());
    update_oboyma_visibility(weapon_magazined::ammo_loaded());
    if (weapon_medved_hud_item* view = medved_view())
        view->on_reload_end();
}

void weapon_medved::on_animation_end(const str_shared& name, s32 tag)
{
    switch (current_state()) {
    case 9:
    case 49:
        update_texture_cb();
        // Only sets the target; the switch to the load state follows in update_fsm.
        target_state(load_state);
        update_oboyma_visibility(std::max<u32>(weapon_magazined::ammo_loaded(), 1));
        return;
    case load_state:
        if (can_dynamite_load()) {
            update_oboyma_visibility(weapon_magazined::ammo_loaded());
            // Without a motion the loop of steps_without_motions goes on.
            switch2_dynamite_load();
            return;
        }
        do_state_switch(close_state, 1);
        return;
    case 45: do_state_switch(close_state, 1); return;
    case close_state:
        // Clears the pending input before going idle, so that a request made during the reload is
        // not carried over. The target is worked out last, when the weapon has left the reload
        // states.
        input_state(0, false);
        switch_state_idle(1);
        to_friend_mode();
        first_empty_click(0);
        update_target_state();
        return;
    default: weapon_launcher::on_animation_end(name, tag); return;
    }
}

// ---- unloading ---------------------------------------------------------------------------------

void weapon_medved::unload_magazine(int, int)
{
    cplayer* player = owner_player();
    // A weapon without an owning player falls back on the level's player. With no player,
    // inventory or box the charges stay in the clip.
    if (!player) {
        uobject* level_player = g_level ? g_level->player() : nullptr;
        player = level_player ? level_player->dcast_cplayer() : nullptr;
    }
    ::inventory* carried = player ? player->player_inventory() : nullptr;
    inventory_item* box = carried ? carried->get_item_sdata_key(s32(current_key()), 0) : nullptr;
    if (!box)
        return;
    const u32 room = carried->how_much(box, 1, 0, 0, nullptr).amount;
    // A full box gives 0 and leaves the clip as it was. Otherwise the whole clip is emptied below:
    // with 3 loaded and room for 2, the box gains 2 and the count still becomes 0.
    const u32 n = std::min(room, weapon_magazined::ammo_loaded());
    if (n == 0)
        return;
    if (g_game && g_game->hud)
        if (chudmanager* hud = g_game->hud->dcast_chudmanager()) {
            uobject* level_player = g_level ? g_level->player() : nullptr;
            hud->on_missile_taken(gtl::weak_ptr<uobject>(level_player), box, box->item_slot(), n);
        }
    // Added in 64 bits and capped at the largest u32, so a very large box cannot wrap round to a
    // small number.
    const u64 total = u64(box->units()) + n;
    box->units(u32(std::min<u64>(total, 0xFFFFFFFFu)));
    ammo_loaded(0);
    update_oboyma_visibility(0);
    update_oboyma_anim(0);
}
