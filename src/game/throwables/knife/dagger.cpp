// The throwing knife in the hand: input, the state machine of aiming,
// stabbing and the quick throw, the time tags that stab and throw, the
// view model's hooks and the knives it shows.

#include "game/throwables/knife/dagger.h"

#include <algorithm>

#include "animation/motion/time_tag.h"
#include "game/items/inventory.h"
#include "game/items/inventory_item_object.h"
#include "game/throwables/bullets/bullet_server.h"
#include "game/throwables/shooting_data.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/game/inventory_item.h"

dagger_hud_item* dagger::view() const { return static_cast<dagger_hud_item*>(hud_item()); }

// Unlike view(), this asks for a view model to be made when needed; callers still have to test the
// result for null.
dagger_hud_item* dagger::view_or_create() { return static_cast<dagger_hud_item*>(create_hud_item(0)); }

// ---- input and the state machine ------------------------------------------

bool dagger::action(u32 kind, u32 flags, u32)
{
    const bool friend_idle = is_friend_idle();
    const bool pressed = (flags & press) != 0;
    // Switches at once instead of leaving the new target to the next update_fsm.
    const auto back_to_idle = [this] {
        target_state(e_idle);
        do_state_switch(e_idle, 1);
    };
    switch (kind) {
    case action_swallowed:
        return true;
    // A press means different things by state: it cancels an aim, queues a further stab during the
    // first one, or starts a stab from idle. Releases are consumed without effect.
    case action_aim:
        if (!pressed)
            return true;
        if (in(e_aiming) || in(e_aim)) {
            if (friend_idle)
                back_to_idle();
            else
                target_state(e_aim_cancel);
        } else if (in(e_melee_combo1) && !friend_idle) {
            // Presses during the first stab queue the second, then the
            // third; any other target stays.
            if (target() == e_melee_combo2)
                target_state(e_melee_combo3);
            else if (target() == e_melee_combo1)
                target_state(e_melee_combo2);
        } else if (in(e_idle) && !friend_idle) {
            target_state(e_melee_combo1);
        }
        return true;
    case action_fire:
        // is_friend_idle() can already be false while the state is still e_friend_idle, so a press
        // in that state is accepted too. A release matters only while aiming.
        if (pressed) {
            if (!friend_idle && (in(e_idle) || in(e_friend_idle)))
                target_state(e_aim);
        } else if (in(e_aiming) || in(e_aim)) {
            if (friend_idle)
                back_to_idle();
            else
                target_state(e_idle);
        }
        return true;
    default:
        return chud_item_container::on_action(kind, flags);
    }
}

// Moves the state towards the target that action has set. The friend check comes first and
// overwrites that target on each update, so a queued stab or aim is dropped near a friend, except
// while the knife is being hidden. Only the switches into the knife's own states are made here;
// weapon::update_fsm runs after them in either case.
void dagger::update_fsm()
{
    if (in(e_hidden))
        return;
    if (is_friend_idle() && !in(e_friend_idle) && !in(e_hiding))
        target_state(e_friend_idle);
    const u8 wanted = target();
    if (wanted == current_state())
        return;
    // action may set e_aim_cancel during e_aiming as well; this switch then waits until the state
    // is e_aim.
    if (wanted == e_aim_cancel && in(e_aim))
        do_state_switch(e_aim_cancel, 1);
    else if (wanted == e_melee_combo1 && in(e_idle))
        do_state_switch(e_melee_combo1, 1);
    weapon::update_fsm();
}

namespace {

// The view-model motion of each of the knife's own states, from 67 on (the
// record names none: the view model's motions of these names are content).
constexpr const char* own_motion_names[] = {"melee_combo1", "melee_combo1_end", "melee_combo2",
                                            "melee_combo2_end", "melee_combo3", "aim_cancel"};

} // namespace

// The state is the index into the name table, counted from e_melee_combo1, so the order of the
// states and of the table must match. There is no range check here: do_state_switch lets only
// e_melee_combo1 to e_aim_cancel through.
void dagger::play_own_motion(u8 state)
{
    // Interned once, on the thread that updates the knife.
    static const str_shared names[] = {str_shared(own_motion_names[0]), str_shared(own_motion_names[1]),
                                       str_shared(own_motion_names[2]), str_shared(own_motion_names[3]),
                                       str_shared(own_motion_names[4]), str_shared(own_motion_names[5])};
    (void)hud_anim_play(hud_visible(), names[state - e_melee_combo1], true, state);
}

void dagger::play_stab(const char* label)
{
    track_play(record().track_melee);
    play_sound(sound_stab, 0, 0, 1, label, 0.0f);
}

// The weapon's part runs first, then the knife adds track, sound and motion for the state it was
// asked for. notify_melee_src belongs to the first stab only, so a chain of three stabs notifies
// once.
void dagger::do_state_switch(u8 state, int flag)
{
    weapon::do_state_switch(state, flag);
    const static_params& r = record();
    switch (state) {
    case e_aim:
        track_play(r.track_throw_in);
        break;
    case e_aiming_out:
        track_play(r.track_throw_out);
        break;
    case e_fast_drop:
        on_fast_drop();
        break;
    case e_melee_combo1:
        notify_melee_src();
        play_stab("dagger::melee_combo1");
        break;
    case e_melee_combo2:
        play_stab("dagger::melee_combo2");
        break;
    case e_melee_combo3:
        play_stab("dagger::melee_combo3");
        break;
    default:
        break;
    }
    // The two end states and e_aim_cancel have no case above; their motion is all they get here.
    if (state >= e_melee_combo1 && state <= e_aim_cancel)
        play_own_motion(state);
}

// Advances the chains of states when a motion ends. States not listed are left to the weapon.
void dagger::on_animation_end(const str_shared& name, s32 tag)
{
    const u8 wanted = target();
    switch (current_state()) {
    case e_idle:
        play_anim_idle(false);
        break;
    case e_showing:
        do_state_switch(e_idle, 1);
        inventory_item_object::inventory_step(parent.get(), eslot::none);
        break;
    case e_fast_drop:
        do_state_switch(e_hidden, 1);
        break;
    case e_melee_combo1:
        // A queued third stab still has to pass through the second. With two presses during the
        // first stab the target is e_melee_combo3, and the states run combo1, combo2, combo3,
        // idle; with one press they run combo1, combo2, combo2_end, idle; with none combo1,
        // combo1_end, idle.
        do_state_switch(wanted == e_melee_combo2 || wanted == e_melee_combo3 ? e_melee_combo2 : e_melee_combo1_end, 1);
        break;
    case e_melee_combo2:
        do_state_switch(wanted == e_melee_combo3 ? e_melee_combo3 : e_melee_combo2_end, 1);
        break;
    case e_melee_combo1_end:
    case e_melee_combo2_end:
    case e_melee_combo3:
    case e_aim_cancel:
        do_state_switch(e_idle, 0);
        // Without this reset a single press would leave e_melee_combo1 as the target, and
        // update_fsm would start the stab again as soon as the knife is idle.
        target_state(e_idle);
        break;
    default:
        weapon::on_animation_end(name, tag);
        break;
    }
}

void dagger::aim_start()
{
    if (is_reloading() || in(e_showing) || in(e_hiding))
        return;
    if (weapon_hud_item* hands = view_or_create())
        hands->on_aim_start(select_track(0xFFFFFFFF), str_shared::empty, select_aim_track_accrue());
    // The state changes even when there is no view model to tell about it.
    do_state_switch(e_aiming, 1);
}

void dagger::aim_end()
{
    if (!in(e_aiming) && !in(e_aim))
        return;
    if (weapon_hud_item* hands = view_or_create())
        hands->on_aim_end(select_track(0xFFFFFFFF), str_shared::empty, select_aim_track_falloff());
    // A finished aim goes out through e_aiming_out, which plays track_throw_out; one still being
    // raised drops straight to idle.
    do_state_switch(in(e_aim) ? e_aiming_out : e_idle, 1);
}

void dagger::deactivate()
{
    // Clears a queued stab or aim before the weapon's part runs, so a target set by that part is
    // not overwritten.
    target_state(e_idle);
    weapon::deactivate();
}

// The throwing flag makes the knife count as hidden whatever its state is.
bool dagger::is_hidden() const { return in(e_hidden) || in(no_state) || throwing; }

// ---- time tags --------------------------------------------------------------------------------

void dagger::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    const static_params& r = record();
    // A name left empty in the record matches no tag, not even one with an empty name. The tests
    // below run in order and the first match takes the tag.
    auto named = [&tag](const str_shared& name) { return name.size() != 0 && name == tag.name; };
    if (named(r.event_throwing_hit)) {
        on_throw();
    } else if (named(r.event_melee_hit)) {
        on_melee_hit();
    } else if (named(r.event_throw_knife)) {
        if (inventory* items = holder_inventory(parent.get())) {
            const u32 quick = items->fast_slot();
            // Stored before the drop is asked for, so whatever action_hud_drop runs already finds
            // the slot.
            left_hand_slot = quick;
            items->action_hud_drop(quick);
        }
    } else if (named(r.show_knife)) {
        update_visibility();
    } else {
        weapon::on_event(tag, time, late);
    }
}

// A stab is fired as a bullet from the holder's fire position, with power, impulse and reach taken
// from the record's melee values and the speed from the weapon's own bullet. Without a holder
// nothing happens.
void dagger::on_melee_hit()
{
    uobject* holder = parent.get();
    if (!holder)
        return;
    _vector position, direction;
    holder->fire_params(position, direction);
    const static_params& r = record();
    weapon_params shot;
    shot.power = r.melee_power;
    shot.impulse = r.melee_impulse;
    shot.power_falloff = 1.0f;
    shot.impulse_falloff = 1.0f;
    shot.speed = weapon_data().bullet.speed;
    shot.head_coef = 1.0f;
    shot.fire_distance_min = 1.0f;
    shot.fire_distance_max = 1.0f;
    shot.fire_distance = r.melee_distance;
    shot.pierce = 1.0f;
    shot.tracer_scale_xy = 1.0f;
    shot.tracer_scale_z = 1.0f;
    shot.tracer_min_dist = 0.0f;
    // The bullet takes the cartridge's material: the game material "knife".
    shot.material = weapon_params::no_material;
    shot.shoot_through = false;
    shot.hit_type = stab_hit_type;
    shot.extra = 0;
    const object_ref self(static_cast<uobject*>(this));
    // Without a level or its bullet server no bullet is added, but fire_notify below is still
    // called.
    if (bullet_server* server = g_level ? g_level->bullets : nullptr)
        server->add_bullet({position.x, position.y, position.z}, {direction.x, direction.y, direction.z}, shot,
                           r.cartridge, parent, self, 0, 0);
    fire_notify(self, parent);
}

// ---- the view model -----------------------------------------------------------------------------

void dagger::track_play(const str_shared& track)
{
    // Leaves before view_or_create, so an empty track name never causes a view model to be made.
    if (track.size() == 0)
        return;
    if (dagger_hud_item* hands = view_or_create())
        (void)play_camera_track(*hands, track, true, 0, 0.0f, -1.0f, -1.0f);
}

void dagger::start_fast_track()
{
    // Only a player holder gets the camera track; for another holder, or none, this does nothing.
    uobject* holder = parent.get();
    cplayer* player = holder ? holder->dcast_cplayer() : nullptr;
    if (player && record().track_fast.size())
        (void)player->start_track(record().track_fast, 1.0f);
}

void dagger::on_fast_drop()
{
    const chud_item_container::static_params* hud = hud_params();
    // Missing hud parameters count as permission to play the motion. The camera track below starts
    // whether or not the motion is suppressed.
    if (!hud || !hud->disable_hud_anim)
        (void)hud_anim_play(hud_visible(), record().anim_fast_attack, true, -1);
    start_fast_track();
}

void dagger::on_hud_item_init()
{
    weapon::on_hud_item_init();
    // A view model that has just been set up needs its knife count; the show_knife tag refreshes
    // it later.
    update_visibility();
}

void dagger::on_hud_item_deinit()
{
    weapon::on_hud_item_deinit();
    if (dagger_hud_item* hands = view_or_create()) {
        hands->state_44 = false;
        hands->attach_name = record().attach_hud_loc;
    }
}

void dagger::on_after_hud_item_destroy()
{
    uobject* actor = hit_initiator().get();
    inventory_item_object::inventory_step(actor, eslot::knife);
}

void dagger::update_visibility()
{
    inventory* items = holder_inventory(parent.get());
    if (!items)
        return;
    dagger_hud_item* hands = view_or_create();
    if (!hands)
        return;
    // Units are counted by this object's static id.
    const u32 carried = items->units_count(int(uobject::params->info.static_id), 0);
    // The count is a byte: more knives than it holds show as 255.
    const u64 shown = std::min<u64>(carried, u64(slot_max_num()) + 1);
    // Three knives with slot_max_num() of 1 show as 2: the slot's number plus one is the first
    // limit and max_shown the second. The sum is done in u64 so that adding one cannot wrap.
    hands->visible_items(u8(std::min<u64>(shown, max_shown)));
}
