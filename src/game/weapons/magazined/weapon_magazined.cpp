/*
 * Keeps a firearm's cartridges as two counts, chamber and magazine, and moves ammunition into them
 * from the owner's box. Animation tags drive a reload: on_event matches each tag against the
 * record's names, and the matching step takes the clip out, previews the load or commits it
 * through finish_reload and reload_magazine. Drawing the weapon trims the count and poses the view
 * model, and putting it away undoes that. Delayed work goes through callbacks built from the
 * object and a table entry, and these must be cancelled before the weapon unloads or dies.
 */
#include "game/weapons/magazined/weapon_magazined.h"

#include <algorithm>

#include <iterator>

#include "core/archive/serializable_callback.h"
#include "animation/motion/time_tag.h"
#include "animation/player/animated_control.h"
#include "animation/skeleton/skeleton.h"
#include "game/items/inventory.h"
#include "game/weapons/attachments/weapon_item.h"
#include "game/weapons/weapon_ammo.h"
#include "network/net_core.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/timer_queue.h"
#include "vEdiroz/game/igame.h"

namespace {

bool one_of(u8 state, std::initializer_list<u8> states)
{
    return std::find(states.begin(), states.end(), state) != states.end();
}

// A target that is no magazine weapon (a damaged save) is not called.
template <void (weapon_magazined::*Method)()>
void magazined_call(void* target)
{
    // The pointer has to have been made from a uobject*, as callback_of does; a void* made from
    // another base could point elsewhere in the object.
    if (weapon_magazined* w = static_cast<uobject*>(target)->dcast_weapon_magazined())
        (w->*Method)();
}

using magazined_call_function = serializable_callback::function_type;

// The order must match both enum magazined_call and call_targets, because all three are used with
// the same index. The assertion below compares only the lengths, so a swapped pair would still
// build.
const magazined_call_function magazined_call_functions[] = {
    &magazined_call<&weapon_magazined::on_special_action>,
    &magazined_call<&weapon_magazined::soft_destroy_on>,
    &magazined_call<&weapon_magazined::do_update_textures>,
    &magazined_call<&weapon_magazined::on_magazine_check>,
    &magazined_call<&weapon_magazined::update_weapon_items>,
    &magazined_call<&weapon_magazined::e_check_weapon_items>,
    &magazined_call<&weapon_magazined::e_destroy_weapon_items>,
    &magazined_call<&weapon_magazined::on_attacher_spawner>,
};
static_assert(std::size(magazined_call_functions) == std::size(weapon_magazined::call_targets), "one method per call target");

// The bool exists only to run this lambda during static initialization, which ties each name to
// the function at the same index.
const bool s_magazined_registered = [] {
    for (u32 i = 0; i < std::size(magazined_call_functions); ++i)
        serializable_calltarget_registry_instance().append(weapon_magazined::call_targets[i], magazined_call_functions[i],
                                                           serializable_callback::kind_object);
    return true;
}();

// Adding and removing both build their callback here, so a removal is given the same object, mark
// and function as the entry it has to find.
serializable_callback callback_of(weapon_magazined* gun, magazined_call_function function)
{
    return serializable_callback(static_cast<uobject*>(gun), serializable_callback::mark_object, function);
}

// The host of a network game: player 0 while the engine plays one. Single
// play's offline session is player 0 too, but removes no dropped weapon.
bool on_host() { return unet && unet->local_player_index() == 0 && engine.network_mode != 0; }

} // namespace

weapon_magazined::~weapon_magazined()
{
    // The queued callbacks were built from this object's address, so none may outlive it, even if
    // unload_dynamic has not run.
    cancel_magazined_calls();
}

void weapon_magazined::cancel_magazined_calls()
{
    // Each function is looked for in both queues, so a caller need not know where a call was
    // waiting. The timer queue is used without a check, while the frame list needs a live g_game.
    timer_queue& timers = engine.timing().queue();
    for (magazined_call_function function : magazined_call_functions) {
        timers.remove(callback_of(this, function));
        // The attachments queue the magazine check on the frame list.
        if (g_game)
            g_game->frame_callbacks.remove(callback_of(this, function));
    }
}

void weapon_magazined::unload_dynamic()
{
    // The base unloads first, so a call it queues on these targets is cancelled as well.
    weapon::unload_dynamic();
    cancel_magazined_calls();
    script_unlimited = false;
}

serializable_callback weapon_magazined::magazined_callback(magazined_call target)
{
    return callback_of(this, magazined_call_functions[target]);
}

void weapon_magazined::magazined_call_later(magazined_call target, u32 delay)
{
    // The delay counts from the current engine time. An earlier entry is not replaced here; a
    // caller that wants a single pending call cancels first, as soft_destroy does.
    engine.timing().queue().add(callback_of(this, magazined_call_functions[target]), engine.timing().engine_time() + delay);
}

bool weapon_magazined::magazined_cancel(magazined_call target)
{
    // Looks only in the timer queue; an entry on the frame list stays until
    // cancel_magazined_calls.
    return engine.timing().queue().remove(callback_of(this, magazined_call_functions[target]));
}

void weapon_magazined::on_load_static_data()
{
    // firearm_record() dereferences params without a check, so the record must be in place before
    // the two lines that follow.
    weapon::on_load_static_data();
    current_cartridge = firearm_record().cartridge;
    reset_attaches();
}

// ---- state queries --------------------------------------------------------------------

bool weapon_magazined::is_firing() const
{
    // A firing state with nothing loaded does not count as firing.
    return ammo_loaded() > 0 && magazined_states::is_firing.has(current_state());
}

bool weapon_magazined::is_reloading() const
{
    // States 34 and 54 depend on where the weapon is heading: 34 with target 31 is a reload, 34
    // with target 0 is not.
    const u8 state = current_state();
    if (magazined_states::is_reloading.has(state))
        return true;
    return (state == 34 || state == 54) && !one_of(target_state(), {0, 3});
}

bool weapon_magazined::sp_can_fire() const
{
    if (ammo_loaded() == 0 || in(1) || in(43))
        return false;
    return lh_can_fire();
}

bool weapon_magazined::sp_can_switch_fire() const
{
    return magazined_states::sp_can_switch_fire.has(current_state());
}

bool weapon_magazined::need_drop_shell() const
{
    // The qualified call goes straight to cshooting_object, past any override in the classes
    // between.
    if (magazined_states::tube.has(current_state()) || attach_ammo)
        return false;
    return cshooting_object::need_drop_shell();
}

cweapon_magazined_hud_item* weapon_magazined::firearm_view() const
{
    // Asking for the view can create it, which is why code that must not do so tests hud_item()
    // first. The creation result is ignored because view_model() is tested afterwards.
    if (!hud_item())
        (void)const_cast<weapon_magazined*>(this)->create_hud_item(0);
    weapon_hud_item* view = view_model();
    return view ? view->dcast_magazined_hud_item() : nullptr;
}

const str_shared& weapon_magazined::idle_comp_track() const
{
    const cweapon_magazined_hud_item* view = firearm_view();
    return view ? view->magazined_params().aim_idle_comp_camera_track : str_shared::empty;
}

// ---- loading --------------------------------------------------------------------------

void weapon_magazined::ammo_loaded(u32 count)
{
    // With room for one in the chamber, 31 becomes 1 and 30, and 1 leaves the magazine empty. The
    // magazine part is not limited to magazine_size here.
    barrel = std::min(count, max_bullets_in_burrel());
    magazine = count - barrel;
}

u32 weapon_magazined::available_ammo_count(bool with_barrel, u32 subject) const
{
    // noobe(false) also accepts an add-on that is not working at the moment, whereas
    // add_items_loaded insists on a working one.
    if (subject == addon_subject) {
        const weapon_item* addon = noobe(false);
        return addon ? addon_loaded(*addon) : 0;
    }
    if (subject > addon_subject)
        return 0;
    return u32(std::min<u64>(u64(magazine) + (with_barrel ? barrel : 0), 0xFFFFFFFFu));
}

u32 weapon_magazined::addon_loaded(const weapon_item& addon)
{
    // 0xFFFFFFFF is the answer of an attachment that loads nothing.
    const u32 loaded = addon.ammo_loaded();
    return loaded == 0xFFFFFFFF ? 0 : loaded;
}

u32 weapon_magazined::add_items_loaded(u32 slot) const
{
    if (slot == 255 || !(noobetube_visible() || noobegun_visible()))
        return 0;
    const weapon_item* addon = noobe(true);
    return addon && addon->allowed_slot() == slot ? addon_loaded(*addon) : 0;
}

bool weapon_magazined::ammo_available() const
{
    const ::inventory* carried = owner_inventory();
    const inventory_item* ammo = carried ? carried->get_item_sdata_key(s32(ammo_sdata_key()), 1) : nullptr;
    // An empty box counts as no ammunition.
    return ammo && ammo->units() > 0;
}

bool weapon_magazined::has_view_model() const
{
    // The owner test comes before the creation call, so a weapon without a player is never asked
    // to make a view model.
    return hud_item() || (owner_player() && const_cast<weapon_magazined*>(this)->create_hud_item(0));
}

weapon_ammo* weapon_magazined::owner_box() const
{
    // An item of the right key that is not an ammunition box gives null, so this can be null while
    // ammo_available() is true.
    const ::inventory* carried = owner_inventory();
    inventory_item* item = carried ? carried->get_item_sdata_key(s32(ammo_sdata_key()), 1) : nullptr;
    return item ? item->dcast_weapon_ammo() : nullptr;
}

u32 weapon_magazined::reload_magazine(u32 count, int view, int dry)
{
    // Example with size 30, 10 in the magazine, one chambered and 50 in the box: room is 20, the
    // box drops to 30 and the magazine becomes 30. With only 8 in the box the magazine ends at 18.
    const u32 size = magazine_size();
    if (view && !has_view_model()) {
        // Predicts what force_reload leaves in the magazine: size 30 with a one-round chamber
        // gives 29, since the chamber is filled out of the same 30.
        if (dry)
            return size - std::min(size, max_bullets_in_burrel());
        force_reload();
        return available_ammo_count(false, 0);
    }
    const u32 in_magazine = available_ammo_count(false, 0);
    if (in_magazine == size || count == 0)
        return in_magazine;
    const bool unlimited = unlimited_ammo();
    weapon_ammo* box = unlimited ? nullptr : owner_box();
    // A limited weapon without a box stops here with nothing changed; the 0 does not describe the
    // magazine.
    if (!box && !unlimited)
        return 0;
    // An overfull magazine is loaded anew from empty.
    const u32 room = size >= in_magazine ? std::min(size - in_magazine, count) : size;
    // The size comparison guards the unsigned subtraction: 30 - 45 would wrap to a huge room. With
    // 45 in a magazine of 30, room is 30 and the count starts from 0.
    u32 result = size >= in_magazine ? in_magazine : 0;
    if (unlimited) {
        result += room;
    } else {
        // The box count is signed, so zero or less yields nothing, and taking at most what is left
        // keeps the box from going negative.
        const s32 left = box->box_curr();
        const u32 taken = left > 0 ? std::min(room, u32(left)) : 0;
        result += taken;
        if (!dry)
            box->box_curr(left - s32(taken));
    }
    // A dry run leaves before the counts, the ammunition check and the HUD are touched; the box
    // was already spared above.
    if (dry)
        return result;
    // A chamber with room is refilled out of the total: a result of 30 with an empty one-round
    // chamber is stored as 1 and 29. A full chamber is left alone and the whole result goes to the
    // magazine.
    if (barrel < max_bullets_in_burrel())
        ammo_loaded(u32(std::min<u64>(u64(result) + barrel, 0xFFFFFFFFu)));
    else
        magazine = result;
    on_ammo_check();
    show_ammo_UI();
    return result;
}

void weapon_magazined::finish_reload()
{
    // The hud_item() test keeps firearm_view from creating a view model just to show a clip. The
    // flag is cleared even when there is no view.
    if (clip_out)
        if (cweapon_magazined_hud_item* view = hud_item() ? firearm_view() : nullptr)
            view->clip_visibility(true);
    clip_out = false;
    (void)reload_magazine(2147483647u, 1, 0);
}

void weapon_magazined::action_reload()
{
    (void)reload_magazine(2147483647u, 1, 0);
    // The load comes first, so entering the resting state already sees the new count.
    do_state_switch(0, 1);
}

void weapon_magazined::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    weapon::on_event(tag, time, late);
    const static_params& record = firearm_record();
    // A name the record leaves empty matches no tag, not even one whose own name is empty.
    const auto is = [&](const str_shared& name) { return name.size() != 0 && tag.name == name; };
    // The first name that matches acts, in this order; a tag whose
    // condition does not hold falls through to the later names.
    if (is(record.bolt_reload))
        play_bolt_motion(&magazined_hud_static_params::anim_bolt_reload, true);
    else if (is(record.bolt))
        update_on_shoot_anim(available_ammo_count(false, 0));
    else if (is(record.start_mech_reload))
        update_on_start_mech_reload(late);
    else if (is(record.start_oboyma_reload) && is_reloading())
        update_on_start_oboyma_reload(late, available_ammo_count(false, 0));
    else if (is(record.clip_out) && record.need_clip_out) {
        // Only the magazine is unloaded, and the chambered cartridge stays. The flag holds until
        // "clip_in" or finish_reload puts the clip back.
        clip_out = true;
        unload_magazine(0, 0);
    } else if (is(record.shells_reload))
        fake_reload();
    else if (is(record.finish_reload))
        finish_reload();
    else if (is(record.clip_in)) {
        // Shows the clip without loading anything; the cartridges come with finish_reload, which
        // skips the clip step if this tag has already cleared the flag.
        if (cweapon_magazined_hud_item* view = hud_item() ? firearm_view() : nullptr)
            view->clip_visibility(true);
        clip_out = false;
    } else if (is(record.mech_up))
        mech_up();
}

void weapon_magazined::play_anim_show()
{
    weapon::play_anim_show();
    update_on_show_anim(available_ammo_count(false, 0));
}

void weapon_magazined::on_hud_item_init()
{
    weapons_stuff::on_hud_item_init();
    // More than the magazine and the chamber hold (an attachment that
    // enlarged the magazine gone) is cut; the chambered cartridge stays (a
    // reload with one chambered fills the magazine beside it, and every
    // draw would lose it).
    const u32 most = u32(std::min<u64>(u64(magazine_size()) + max_bullets_in_burrel(), 0xFFFFFFFFu));
    // The trim does not depend on a view model, so it precedes the early return. With size 30 and
    // a one-round chamber, 45 loaded becomes 1 and 30.
    if (ammo_loaded() > most)
        ammo_loaded(most);
    cweapon_magazined_hud_item* view = hud_item() ? firearm_view() : nullptr;
    if (!view)
        return;
    add_hturn_channels(is_left_hand() ? select_hturn_lh() : select_hturn());
    view->laser = check_attach_enable(laser_kind);
    update_on_show_anim(available_ammo_count(false, 0));
    view->hud_offset = select_offset();
}

void weapon_magazined::on_hud_item_deinit()
{
    // Mirrors on_hud_item_init, which adds the channels after the base has set up; here they go
    // before the base tears down.
    remove_hturn_channels();
    weapons_stuff::on_hud_item_deinit();
    // The left hand's item was out with this weapon: it goes without a view
    // model of its own.
    if (is_left_hand_out())
        if (inventory_item* special = left_hand_item())
            special->no_hud_drop();
    // The view model is the record's, lent to one firearm at a time: the
    // next one starts from the base pose.
    if (cweapon_magazined_hud_item* view = hud_item() ? firearm_view() : nullptr)
        view->hud_offset = m4f_identity;
}

void weapon_magazined::play_bolt_motion(u16 magazined_hud_static_params::*motion, bool mute_events)
{
    // Every link from the view to the motion may be missing, and then the bolt simply does not
    // move. The params pointer is tested before magazined_params() is asked for.
    cweapon_magazined_hud_item* view = hud_item() ? firearm_view() : nullptr;
    uskeleton::skeleton* skeleton = view && view->hud_model ? view->hud_model->control() : nullptr;
    animated_control* player = skeleton ? skeleton->is_animated() : nullptr;
    const magazined_hud_static_params* p = view && view->params ? &view->magazined_params() : nullptr;
    if (!player || !player->can_play_motion() || !p || p->*motion == magazined_hud_static_params::none ||
        p->bone_part_bolt == magazined_hud_static_params::none)
        return;
    uskeleton::blend* started =
        player->play_motion(1, p->bone_part_bolt, p->*motion, serializable_callback(), nullptr, 1.0f, 0.0f, 0.0f);
    // play_motion may return null. Muting matters when on_event starts the motion, since its own
    // time tags could otherwise lead back into on_event.
    if (started && mute_events)
        started->flags |= uskeleton::blend::flag_events_muted;
}

void weapon_magazined::check_oboyma_size()
{
    // The surplus is discarded rather than returned to a box, and the chamber is not touched.
    magazine = std::min(magazine, magazine_size());
}

bool weapon_magazined::can_reloading() const
{
    // The chamber counts toward the limit here: 29 in the magazine and one chambered is already
    // full for size 30.
    if (available_ammo_count(true, 0) >= magazine_size())
        return false;
    return ammo_available() || unlimited_ammo();
}

bool weapon_magazined::vs_ignore_ammo()
{
    if (ignore_ammo && ammo_loaded() == 0)
        ammo_loaded(1);
    return ignore_ammo;
}

// ---- soft destroy ---------------------------------------------------------------------------

void weapon_magazined::soft_destroy(bool on)
{
    // Any pending removal is dropped before a new one is set, so a second drop restarts the delay
    // instead of adding another timer.
    if (!on_host())
        return;
    (void)magazined_cancel(call_soft_destroy_on);
    if (on)
        magazined_call_later(call_soft_destroy_on, firearm_record().delay_soft_destroy);
}

void weapon_magazined::soft_destroy_on()
{
    // The weapon may have been picked up during the delay; having a parent again keeps it alive.
    if (parent.get() || !g_entities)
        return;
    g_entities->e_destroy(object_ref(static_cast<uobject*>(this)), 0);
}
