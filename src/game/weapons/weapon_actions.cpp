// The weapon's front door: fire, aim and left-hand requests write the input
// state and run the state machine; the gates of a shot; the hooks around a
// shot; where shots and shells leave the weapon in this frame.

#include <cmath>

#include "animation/skeleton/skeleton.h"
#include "core/log/log.h"
#include "objects/base/human.h"
#include "game/player/ps_actor_flags.h"
#include "game/items/inventory.h"
#include "game/weapons/weapon.h"
#include "game/weapons/weapon_hud_item.h"
#include "objects/base/cplayer.h"
#include "core/math/matrix.h"
#include "uRender/backend/device/matrix4.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/level/igame_level.h"

namespace {

constexpr u32 fire_kind = 29;
constexpr u32 aim_kind = 30;
// A release is told by the absence of this bit, so the 2 that action_fire and net_fire send counts
// as a release.
constexpr u32 press = 1;
constexpr u32 quiet_bit = 4;
// Shots nearer the camera than this (squared metres) are heard by the
// shooter's body.
constexpr float fire_trace_range2 = 625.0f;
constexpr float move_speed_fire_limit = 4.3f;

// Compare the result with squared limits only: a shot 20 metres away gives 400 and passes 625, one
// 26 metres away gives 676 and doesn't.
float distance2(const _vector& a, const _vector& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}


} // namespace

// ---- owner -------------------------------------------------------------------------------------

human* weapon::owner_human() const
{
    uobject* holder = parent.get();
    return holder ? holder->dcast_human() : nullptr;
}

cplayer* weapon::owner_player() const
{
    uobject* holder = parent.get();
    return holder ? holder->dcast_cplayer() : nullptr;
}

bool weapon::owner_is_local_player() const
{
    // The holder is tested before the comparison, so a weapon without one doesn't match a level
    // whose controlled entity is null.
    const uobject* holder = parent.get();
    return holder && g_level && g_level->controlled_entity() == holder;
}

bool weapon::player_friend_idle() const
{
    const cplayer* player = owner_player();
    return player && player->is_friend_idle();
}

bool weapon::is_friend_idle() const { return player_friend_idle(); }

bool weapon::is_running() const
{
    const cplayer* player = owner_player();
    return player && player->state_run();
}

bool weapon::is_sprinting() const
{
    const cplayer* player = owner_player();
    return player && player->state_sprint();
}

bool weapon::sprint_out() const
{
    cplayer* player = owner_player();
    return player && player->sprint_out();
}

bool weapon::hud_visible() const { return owner_is_local_player(); }

void weapon::on_ammo_check() const
{
    if (cplayer* player = owner_player(); player && owner_is_local_player())
        player->on_ammo_check();
}

void weapon::crosshair_auto_aim(int start, int hold) const
{
    // The order of the operands matters: owner_is_local_player is true only with a parent, and
    // that is what permits the dereference after it.
    if (!owner_is_local_player() || !parent.get()->is_alive())
        return;
    if (cplayer* player = owner_player())
        player->crosshair_auto_aim(start, hold);
}

void weapon::notify_melee_src() const
{
    uobject* holder = owner().get();
    if (base_npc* body = holder ? holder->dcast_base_npc() : nullptr)
        body->notify_melee_src();
}

::inventory* weapon::owner_inventory() const
{
    const cplayer* player = owner_player();
    return player ? player->player_inventory() : nullptr;
}

inventory_item* weapon::left_hand_item() const
{
    // Null has three causes here: the owner has no player inventory, no slot is chosen, or the
    // chosen slot is empty. lh_can_fire treats the last case differently from the other two.
    const ::inventory* items = owner_inventory();
    return items && left_hand_slot != slot_none ? items->get_item(left_hand_slot, 1) : nullptr;
}

bool weapon::input_in(std::initializer_list<u8> states) const
{
    // The top bit of the input is masked off before the comparison, so a stored 0x85 counts as 5.
    // Other readers of the input in these methods apply the same mask.
    for (u8 s : states)
        if ((input_state() & 0x7F) == s)
            return true;
    return false;
}

// ---- actions -----------------------------------------------------------------------------------

bool weapon::action(u32 kind, u32 flags, u32)
{
    // A request that on_action handles ends here, without touching the input state or stepping the
    // machine below.
    if (on_action(kind, flags))
        return true;
    const bool friend_idle = player_friend_idle();
    const bool quiet = (flags & quiet_bit) != 0;
    if (kind == aim_kind) {
        if (flags & press)
            action_aim_start(quiet);
        else
            action_aim_stop(friend_idle, quiet);
    } else if (kind == fire_kind) {
        if (flags & press) {
            // When the item in the left hand forbids firing, the press writes 0 rather than
            // leaving the old input, so an earlier fire input doesn't stay behind. In friend idle
            // the press writes an input only in state 37, and that is 37 itself, not a fire input.
            if (!friend_idle && !lh_can_fire())
                input_state(0, quiet);
            else if (!friend_idle)
                action_fire_start(quiet);
            else if (in(37))
                input_state(37, quiet);
            // Runs for each press, including those that were refused a fire input above.
            sprint_out();
        } else {
            action_fire_end(friend_idle, quiet);
        }
    } else {
        return false;
    }
    // The input has already been written by now, so false doesn't mean that the request was
    // dropped; only the update of the target and the machine is skipped.
    if (!can_update_target())
        return false;
    update_target_state();
    update_fsm();
    return true;
}

bool weapon::action_fire(int on) { return action(fire_kind, on ? 1 : 2, 0); }

u8 weapon::net_fire(u8 kind)
{
    // Kinds 1 to 4 are presses; 0 and anything from 5 up are releases. The result reports this
    // reading of the kind, not whether action accepted it.
    const bool pressed = kind >= 1 && kind <= 4;
    (void)action(fire_kind, pressed ? 1 : 2, 0);
    return pressed ? 1 : 0;
}

// Picks the fire input that belongs to what the weapon is doing now, and the first match wins.
// Input 3 gives 7, current state 37 gives 38, state 39 gives 40, and a state without an entry
// gives 5. action_fire_end holds the way back, so a new pair has to be added to both.
void weapon::action_fire_start(bool quiet)
{
    one_shot_check();
    const u8 s = current_state(), i = u8(input_state() & 0x7F);
    u8 next = 5;
    // Tested first, so an aimed weapon with a nonzero target gets 7 even when its current state
    // has an entry further down.
    if ((is_aimed() && target_state() != 0) || i == 3)
        next = 7;
    else if (s == 31 || s == 33 || i == 31 || i == 34)
        next = 33;
    else if (s == 26 || s == 28)
        next = 28;
    else if (s == 51)
        next = 53;
    else if (s == 35)
        next = 36;
    else if (s == 37 || s == 38)
        next = 38;
    else if (s == 60 || s == 63)
        next = 63;
    else if (s == 39 || s == 40)
        next = 40;
    input_state(next, quiet);
}

// Undoes action_fire_start by looking at the input rather than the state: 7 goes back to 3, 40 to
// 39, 33 to 31. Aiming or a raised left hand thus outlives the end of the shooting.
void weapon::action_fire_end(bool friend_idle, bool quiet)
{
    const u8 i = u8(input_state() & 0x7F);
    switch (i) {
    case 5: input_state(0, quiet); return;
    case 7: input_state(3, quiet); return;
    case 31: case 33: case 34: input_state(31, quiet); return;
    case 37: case 38: input_state(37, quiet); return;
    case 40: input_state(39, quiet); return;
    case 46: input_state(2, quiet); return;
    case 47: input_state(4, quiet); return;
    case 51: case 53: case 54: input_state(51, quiet); return;
    default: break;
    }
    // Reached only by inputs without a case above; for those with one, friend idle makes no
    // difference.
    if (friend_idle) {
        if (in(37))
            input_state(37, false);
        else
            input_state(0, quiet);
    } else if (i == 28) {
        input_state(26, quiet);
    } else if (!state_in({3, 37, 38})) {
        // In states 3, 37 and 38 the input is left as it stands, so a late release doesn't reset
        // an aim or a left-hand item.
        input_state(0, quiet);
    }
}

bool weapon::need_aim_toggle() const { return (ps_actor_flags & ps_actor::toggle_aim) != 0; }

void weapon::action_aim_start(bool quiet)
{
    const bool friend_idle = player_friend_idle();
    // In toggle mode a set latch means that an earlier press began the aim, so this press asks for
    // its end. The request is ignored while the target is 7 or the weapon is in state 0 or 2.
    if (need_aim_toggle() && aim_latch != 0) {
        if (target_state() == 7 || in(0) || in(2))
            return;
        force_aim_stop(friend_idle, quiet);
        aim_latch = aim_latch ? 0 : 1;
        return;
    }
    // In these two states an aim press takes the stopping path instead, in toggle mode or not.
    if (in(37) || in(39)) {
        force_aim_stop(friend_idle, quiet);
        return;
    }
    const u8 i = u8(input_state() & 0x7F);
    bool written = true;
    // An aim asked for during fire keeps the fire: 5 becomes 7, the aimed counterpart that
    // action_fire_end later turns into 3. Input 3 alone is written only when no special item is
    // busy and the weapon isn't in state 9.
    if (i == 31 || i == 34)
        input_state(51, quiet);
    else if (i == 5)
        input_state(7, quiet);
    else if (!special_item_busy() && !in(9) && !in(37))
        input_state(3, quiet);
    else
        written = false;
    if ((input_state() & 0x7F) != 37) {
        if (in(9))
            return;
        // The latch is set in both modes, but only toggle mode reads it as a request to stop. A
        // press that wrote no input leaves it clear, so the next press is again a start.
        if (written && aim_latch == 0)
            aim_latch = 1;
    }
    if (in(57)) {
        force_aim_stop(friend_idle, quiet);
        aim_latch = aim_latch ? 0 : 1;
    }
}

// In toggle mode letting go of the button does nothing; the aim lasts until the next press or
// until other code ends it.
void weapon::action_aim_stop(bool friend_idle, bool quiet)
{
    if (!need_aim_toggle())
        force_aim_stop(friend_idle, quiet);
}

void weapon::force_aim_stop(bool friend_idle, bool quiet)
{
    const u8 i = u8(input_state() & 0x7F);
    // Firing goes on without the aim, so 7 drops to 5 and not to 0. In friend idle aim_end is
    // called at once as well.
    if (i == 5 || i == 7) {
        input_state(5, quiet);
        if (friend_idle)
            aim_end();
        slog("action_aim_stop : input_state\t\t\t\t(e_fire);");
        return;
    }
    if (i == 31 || i == 51) {
        input_state(31, quiet);
        slog("action_aim_stop : input_state\t\t\t\t(e_noobe_idle);");
        return;
    }
    // A busy special item keeps its input, with one exception: input 3 is the aim itself and may
    // still be withdrawn.
    if (special_item_busy() && i != 3)
        return;
    // These inputs belong to actions that the end of an aim must not cancel, so they stay as they
    // are.
    if (i == 9 || i == 11 || i == 34 || i == 54)
        return;
    input_state(0, quiet);
    slog("action_aim_stop : input_state\t\t\t(e_idle);");
    if (!friend_idle)
        slog("action_aim_stop : input_state\t\t\t(e_idle); FAIL BECAUSE RELODING");
}

void weapon::try_aim_start()
{
    // An item in the left hand blocks the aim, whatever its idle state.
    if (inventory_item* item = left_hand_item()) {
        if (item->no_hud_idle())
            (void)left_hand_out();
        return;
    }
    aim_start();
}

void weapon::aim_start()
{
    if (!can_switch_state())
        return;
    // Switched before the track is chosen, so state2_track is given the state that switch_to left
    // behind. aim_end does it the other way round and picks its track from the state being left.
    // Without a view the state still changes, but no track or sound is played.
    switch_to(2);
    if (weapon_hud_item* view = static_cast<weapon_hud_item*>(create_hud_item(0))) {
        view->on_aim_start(state2_track(current_state()), idle_comp_track(), select_aim_track_accrue());
        play_sound(16, weapon_record().snd_ignore_ai_type, 0, 1, "weapon::aim_start", 0.0f);
    }
    crosshair_auto_aim(1, 0);
    on_aim_start();
}

void weapon::aim()
{
    if (weapon_hud_item* view = static_cast<weapon_hud_item*>(create_hud_item(0)))
        view->on_aim();
    crosshair_auto_aim(0, 0);
}

void weapon::aim_end()
{
    // Outside the aiming states nothing happens, and the latch isn't cleared either.
    if (!in(2) && !in(3) && !in(7))
        return;
    if (weapon_hud_item* view = static_cast<weapon_hud_item*>(create_hud_item(0))) {
        view->on_aim_end(state2_track(current_state()), idle_comp_track(), select_aim_track_falloff());
        play_sound(17, weapon_record().snd_ignore_ai_type, 0, 1, "weapon::aim_end", 0.0f);
    }
    // Only a completed aim, state 3, passes through 4 and reports on_aim_end. From 2 or 7 the
    // weapon goes straight to 0.
    if (in(3)) {
        switch_to(4);
        on_aim_end();
    } else {
        switch_to(0);
    }
    // Cleared so that in toggle mode the next press starts an aim instead of trying to stop one.
    aim_latch = 0;
}

void weapon::stop_aiming()
{
    if (state_in({35, 37, 39, 43}))
        return;
    input_state(0, false);
    update_target_state();
}

void weapon::stop_firing()
{
    // With a left-hand item up, the target goes back to 37 directly and the input stays; writing 0
    // as below would ask for the hand to come down too.
    if (is_left_hand()) {
        target_state(37);
        return;
    }
    input_state(0, false);
    update_target_state();
}

// ---- left hand ---------------------------------------------------------------------------------

namespace {

// The lighter, the night-vision device and the filters pass the gates of
// friend idle and of the timer states.
bool exempt_slot(u32 slot) { return slot == 5 || slot == 8 || slot == 19; }

} // namespace

bool weapon::check_left_hand(u32 slot) const
{
    if (!can_switch_state())
        return false;
    if (!exempt_slot(slot) && (is_friend_idle() || state_in({1, 19, 20})))
        return false;
    // Aiming refuses every slot, the exempt ones included.
    return !is_aimed();
}

bool weapon::action_left_hand(u32 slot, int)
{
    if (!check_left_hand(slot))
        return false;
    if (slot == 19)
        sprint_out();
    // Fetched before left_hand_slot is overwritten below, so this is the item held now and not the
    // one being asked for.
    const inventory_item* item = left_hand_item();
    // True when the request names the slot already in use and its item can be put away without an
    // end step. That makes a second request for the same slot in state 37 a request to lower the
    // hand.
    const bool same_item_stays = item && !item->need_LH_end() && left_hand_slot == slot;
    switch (current_state()) {
    case 0:
        input_state(37, false);
        // A pending shot is carried over: target 5 becomes 38, the left-hand counterpart of fire,
        // and any other target becomes 37.
        target_state(target_state() == 5 ? 38 : 37);
        left_hand_slot = slot;
        special_slot_target(slot);
        break;
    case 1:
    case 31:
        target_state(37);
        left_hand_slot = slot;
        special_slot_target(slot);
        break;
    case 5:
        // During fire the hand takes an item only if it is empty or already holds this one; a swap
        // of items has to wait.
        if ((!item && slot != slot_none) || same_item_stays) {
            input_state(37, false);
            target_state(38);
            left_hand_slot = slot;
            special_slot_target(slot);
        }
        break;
    case 37:
        if (same_item_stays) {
            target_state(0);
            special_slot_target(slot_none);
        }
        break;
    case 38:
        // If the shooting was about to end (target 37), the weapon goes to 0; otherwise it goes on
        // firing without the left hand, target 5.
        if (same_item_stays)
            target_state(target_state() == 37 ? 0 : 5);
        break;
    default:
        break;
    }
    // True means that the gates were passed. In a state without a case, or with an item that can't
    // be swapped now, nothing has changed.
    return true;
}

bool weapon::can_left_hand(u32 slot, bool check_reload) const
{
    if (check_reload && is_reloading())
        return false;
    // The slot in use passes before the item is looked at, so asking for it again, to put it away,
    // isn't refused here.
    if (slot == left_hand_slot)
        return true;
    // A different item gives way only if it has an end step, and this answer also skips the slot 5
    // test below.
    if (const inventory_item* item = left_hand_item())
        return item->need_LH_end();
    return !(slot == 5 && state_in({16, 17, 18}));
}

bool weapon::left_hand_out()
{
    const inventory_item* item = left_hand_item();
    return item && item->no_hud_idle();
}

void weapon::left_hand_end()
{
    inventory_item* item = left_hand_item();
    // Cleared even when the hand turns out to be empty, so no stale request for a slot remains.
    special_slot_target(slot_none);
    if (!item)
        return;
    // An item without an end step only goes to its idle without a view; left_hand_slot, the input
    // and the state are kept.
    if (!item->need_LH_end()) {
        item->switch2_no_hud_idle();
        if (g_input)
            g_input->resend_key_press();
        return;
    }
    item->left_hand_end();
    // Input 31 survives the end of the item and all others fall to 0. The same value then goes to
    // switch_to, so input and state agree.
    const u8 s = (input_state() & 0x7F) == 31 ? 31 : 0;
    input_state(s, false);
    update_target_state();
    left_hand_slot = slot_none;
    switch_to(s);
}

bool weapon::lh_can_fire() const
{
    // A holder without a player inventory, such as an NPC, is never held back by the left hand. A
    // chosen slot with no item in it does block fire, because the test below needs the item.
    if (!owner_inventory() || left_hand_slot == slot_none)
        return true;
    const inventory_item* item = left_hand_item();
    return item && weapon_record().can_lh_fire && !item->is_LH_busy();
}

// ---- fire gates ----------------------------------------------------------------------------------

bool weapon::mp_mode() const
{
    // True in a network game for a weapon held by a player other than the one controlled here.
    // can_fire lets such a weapon past sp_can_fire, but the speed limit still applies to it.
    const uobject* holder = parent.get();
    return engine.network_mode != 0 && owner_player() && !(g_level && g_level->controlled_entity() == holder);
}

bool weapon::can_fire() const
{
    if (!sp_can_fire() && !mp_mode())
        return false;
    return hud_anim_param(str_shared("move_speed"), 0.0f) < move_speed_fire_limit;
}

bool weapon::one_shot_weapon() const
{
    return cshooting_object::one_shot_weapon() && parent.get() && !owner_player();
}

void weapon::one_shot_check()
{
    if (create_hud_item(0))
        first_empty_click(0);
}

void weapon::track_queue(u16 id)
{
    // The id 0xFFFF stands for an empty queue. Busy is sent again only once the item isn't busy
    // any more; another id is just stored.
    track_queue_id = id;
    if (id != 0xFFFF)
        return;
    reset_queue();
    if (!is_item_busy())
        resend_busy();
}

// ---- shot hooks ----------------------------------------------------------------------------------

void weapon::fire_trace(const _vector&, const _vector&, const _vector&, int)
{
    human* holder = owner_human();
    if (holder) {
        // All of these must hold before the body hears the shot: drawn in the last frame, within
        // 25 metres, not the entity being viewed, and alive or dying. The callback is queued for
        // the current engine time instead of being called from here.
        const bool seen_last_frame = holder->drawn_last_frame(engine.frame());
        const bool near_camera = distance2(xform.c, engine.camera().position) <= fire_trace_range2;
        const bool viewed = g_level && g_level->viewed_entity() == holder;
        if (near_camera && seen_last_frame && !viewed && (holder->is_alive() || holder->is_dying()))
            engine.timing().queue().add(
                human::fire_trace_callback(holder),
                engine.timing().engine_time());
    }
    start_shot_particles();
    light_start();
    if (!holder)
        return;
    holder->last_shot_time = engine.timing().engine_time();
    // The counter is a byte and wraps from 255 to 0, so a difference shows new shots but the value
    // is no total.
    holder->net_shots(u8(holder->net_shots() + 1));
}

void weapon::fire_start()
{
    // Already in a firing state, so the shot isn't started again. This list and the cases below
    // hold the same states and have to be changed together: a target of 38 switches, a target of
    // 37 does nothing.
    if (state_in({5, 6, 7, 8, 28, 36, 38, 40, 41, 46, 47, 48, 63, 64}))
        return;
    const u8 t = target_state();
    switch (t) {
    case 5: case 6: case 7: case 8: case 28: case 36: case 38: case 40: case 41: case 46: case 47: case 48:
    case 63: case 64:
        switch_to(t);
        break;
    default:
        break;
    }
}

void weapon::stop_shooting()
{
    stop_flame_particles();
    switch_state_idle(0);
}

void weapon::notify_reload()
{
    if (human* holder = owner_human())
        holder->net_reloads(u8(holder->net_reloads() + 1));
}

void weapon::make_fucking_hell(const _vector& point, u32 key) const
{
    if (cplayer* player = owner_player())
        player->make_fucking_hell(point, key);
}

// ---- fire positions ------------------------------------------------------------------------------

void weapon::update_fire_dependencies_internal(int force)
{
    const s32 frame = s32(engine.frame());
    // With force 0 any earlier result will do, as long as there is one; otherwise the stamp must
    // be from this frame. With stamp 100 in frame 105, force 0 keeps the old values and force 1
    // computes them anew. The stamp -1 means never computed.
    auto fresh = [&](s32 stamp) { return force == 0 ? stamp != -1 : stamp == frame; };
    // Up to date in this frame: nobody writes fire_deps again before the
    // frame changes, so it is read without the lock.
    if (fire_deps_frame.load(std::memory_order_acquire) == frame)
        return;
    threading::scoped_lock<threading::spin_lock> hold(fire_deps_lock);
    // Tested again under the lock, because another thread may have filled the values while this
    // one waited. The lock gives the ordering, so a relaxed load is enough.
    if (fresh(fire_deps_frame.load(std::memory_order_relaxed)))
        return;
    firedeps& d = fire_deps;
    // The view model only while the container wants one (its holder sees
    // through the HUD): an NPC's rifle would otherwise make one and fire
    // from its first-person muzzle, near the world's origin.
    weapon_hud_item* view = hud_mode() ? static_cast<weapon_hud_item*>(create_hud_item(0)) : nullptr;
    if (view && parent.get()) {
        (void)view->calc_fire_matrix(d.fire_xform);
        (void)view->calc_shell_matrix(d.shell_xform);
        d.fire_point = d.fire_xform.c;
        d.fire_direction = d.fire_xform.k;
        d.fire_side = d.fire_xform.i;
    } else {
        uskeleton::skeleton* skeleton = model ? model->control() : nullptr;
        d.fire_xform = xform;
        d.fire_point = xform.c;
        // Without a skeleton or a fire bone the point stays at the weapon's origin. The bone
        // supplies only the position; the direction further down is the weapon's own k axis.
        if (skeleton && fire_bone != 0xFFFF) {
            const _matrix local = urender::from_43T(skeleton->attp_transform(fire_bone, 1));
            d.fire_point = transform_point(local.c, xform);
        }
        d.shell_xform = xform;
        // The shell needs both bones, so a weapon with no fire bone ejects from its origin even if
        // it has a shell bone.
        if (skeleton && fire_bone != 0xFFFF && shell_bone != 0xFFFF) {
            d.shell_xform = urender::mul(urender::from_43T(skeleton->attp_transform(shell_bone, 1)), xform);
        }
        d.fire_direction = xform.k;
        d.fire_side = xform.i;
    }
    d.shell_point = d.shell_xform.c;
    d.fire_point_2 = d.fire_point;
    d.fire_direction_2 = d.fire_direction;
    // Must stay the last write: a thread that reads this stamp with acquire then also sees all the
    // fields stored before it.
    fire_deps_frame.store(frame, std::memory_order_release);
}

// Later steps override earlier ones: first the weapon's own values, then the local player's view,
// and last auto_aim for a living NPC. All three outputs are filled before the holder sees them, so
// callers needn't initialise them.
void weapon::calc_fire_params(_vector& point, _vector& direction, _vector& side)
{
    refresh_fire_deps(1);
    point = fire_deps.fire_point;
    direction = fire_deps.fire_direction;
    side = fire_deps.fire_side;
    uobject* holder = parent.get();
    // The local player's shots leave from the eye along the view, where the
    // crosshair points; the view model's muzzle only places the flash and
    // the smoke.
    if (holder && hud_visible())
        holder->fire_params(point, direction, side);
    base_npc* npc = holder && holder->is_alive() ? holder->dcast_base_npc() : nullptr;
    if (npc)
        npc->auto_aim(point, direction, side);
}
