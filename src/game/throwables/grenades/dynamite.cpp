// The hand grenade in the hand: construction, its parameters, input, the
// state machine of lighting and throwing, the time tags and motion ends
// that light and throw it, putting it away, and its busy and item answers.

#include "game/throwables/grenades/dynamite.h"

#include "animation/motion/time_tag.h"
#include "game/hud/chudmanager.h"
#include "game/throwables/grenades/dynamite_hud_item.h"
#include "objects/base/cplayer.h"
#include "objects/base/uobject.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"

u32 dynamite::now_ms() { return engine.timing().engine_time(); }

// The cast is unchecked, and the result is null whenever no view model is held, so callers test it
// before use.
dynamite_hud_item* dynamite::view() const { return static_cast<dynamite_hud_item*>(hud_item()); }

bool dynamite::activate()
{
    // A missing view model does not stop the activation; the weapon's part runs either way. With
    // one, any burn it was still showing is ended before the grenade appears in the hand.
    if (dynamite_hud_item* hands = static_cast<dynamite_hud_item*>(create_hud_item(0))) {
        hands->show();
        hands->stop_burn();
    }
    return weapon::activate();
}

void dynamite::on_hud_item_init()
{
    weapon::on_hud_item_init();
    if (dynamite_hud_item* hands = view()) {
        hands->state_44 = in(e_no_hud_drop);
        hands->attach_name = record().attach_hud_loc;
    }
}

void dynamite::start_hud_burn()
{
    if (dynamite_hud_item* hands = view())
        hands->start_burn();
}

dynamite::dynamite() : missile_weapon(static_cast<uobject&>(*this)), cexplosive(static_cast<uobject*>(this)) {}

// Its timers hold the grenade by a plain pointer, and a grenade may go
// without its unload (one that never loaded, or destroyed as it blows).
dynamite::~dynamite()
{
    stop_burn(1);
    remove_event_callbacks();
    (void)engine.timing().queue().remove(on_vs_throw_cb());
    (void)cancel_pin_to_static();
}

void dynamite::on_load_static_data()
{
    weapon::on_load_static_data();
    // One record serves all the parts: the missile and explosive parts keep pointers into it, not
    // copies, so it has to outlive the grenade's use of them.
    const static_params& r = record();
    missile_weapon::params(&r);
    cexplosive::params = &r;
    cexplosive::data = &r.explosive;
    create_burn_effects();
}

const usound::sound* dynamite::select_sound(u32 kind) const
{
    const static_params& r = record();
    switch (kind) {
    case sound_prepare_attack:
        return &r.snd_prepare_attack;
    case sound_attack_0:
        return &r.snd_attack_0;
    case sound_attack_1:
        return &r.snd_attack_1;
    default:
        return weapon::select_sound(kind);
    }
}

// ---- input and the state machine ------------------------------------------

bool dynamite::action(u32 kind, u32 flags, u32)
{
    const bool friend_idle = is_friend_idle();
    if (kind == action_fire || kind == action_aim) {
        // Input only sets the target state; update_fsm and the motion ends do the switching. A
        // press counts in idle alone, and a release only while the target is still 69. Pressing
        // fire therefore sets 69 and letting go sets 70, even if the lighting motion is still
        // playing.
        if ((flags & press) && in(e_idle) && !friend_idle)
            target_state(e_attack_lit);
        if ((flags & release) && target_state() == e_attack_lit)
            target_state(kind == action_fire ? e_attack_0 : e_attack_1);
    }
    return chud_item_container::on_action(kind, flags);
}

void dynamite::update_fsm()
{
    const u8 target = target_state();
    if (current_state() == target || target == no_state)
        return;
    switch (target) {
    case e_idle:
        if (in(e_throw_done))
            return do_state_switch(e_idle, 1);
        break;
    case e_attack_lit:
        // The target is 69, but the hand enters 67 first; the end of the lighting motion then
        // moves it on in on_animation_end.
        if (in(e_idle))
            return do_state_switch(e_prepare_attack, 1);
        break;
    case e_attack_0:
    case e_attack_1:
        // A release during 67 matches neither state, so the throw waits for the lighting motion to
        // finish.
        if (in(e_attack_idle) || in(e_attack_lit))
            return do_state_switch(target, 1);
        break;
    default:
        break;
    }
    weapon::update_fsm();
}

void dynamite::do_state_switch(u8 state, int flag)
{
    // The motion and fuse work of the new state run first and the weapon's switch last, which is
    // why play_idle is handed the state instead of asking current_state.
    switch (state) {
    case e_fast_drop:
        play_fast_drop();
        break;
    case e_prepare_attack:
        play_prepare_attack();
        break;
    case e_attack_idle:
        play_idle(e_attack_idle);
        break;
    case e_attack_lit:
        // Normally the event_fire tag has lit the fuse already and this does nothing. It covers a
        // lighting motion that has no such tag or ended before it.
        check_timer(1);
        play_idle(e_attack_lit);
        break;
    case e_attack_0:
        check_timer(1);
        play_attack0();
        break;
    case e_attack_1:
        attack_idle();
        break;
    default:
        break;
    }
    weapon::do_state_switch(state, flag);
}

void dynamite::play_hand_motion(const motions_t& set)
{
    const chud_item_container::static_params* hud = hud_params();
    if (hud && hud->disable_hud_anim)
        (void)hud_anim_play(hud_visible(), str_shared::empty, true, -1);
    else
        (void)hud_anim_play(hud_visible(), set, true, -1);
}

void dynamite::play_fast_drop()
{
    play_hand_motion(record().anim_fast_attack);
    play_throw_track();
}

void dynamite::end_fast_drop()
{
    // Read before the throw, since the grenade leaving the hand may clear parent while
    // inventory_step still needs the holder.
    uobject* holder = parent.get();
    (void)throw_dynamite(0, 0, 0);
    // The quick throw is over (the next unit, if any, stays in the
    // carried stack): the holder's hands end it.
    do_state_switch(e_hidden, 1);
    inventory_item_object::inventory_step(holder, item_slot());
}

void dynamite::play_throw_track()
{
    uobject* holder = parent.get();
    cplayer* player = holder ? holder->dcast_cplayer() : nullptr;
    if (player && record().track_throw0.size())
        (void)player->start_track(record().track_throw0, 1.0f);
}

void dynamite::switch2_no_hud() { play_throw_track(); }

void dynamite::play_prepare_attack()
{
    play_hand_motion(record().anim_prepare_attack);
    play_sound(sound_prepare_attack, 0, 0, 1, "dynamite::set_fire", 0);
    if (dynamite_hud_item* hands = view())
        hands->on_prepare_attack();
}

void dynamite::play_attack0()
{
    play_hand_motion(record().anim_attack_0);
    play_sound(sound_attack_0, 0, 0, 1, "dynamite::throw", 0);
    if (dynamite_hud_item* hands = view())
        hands->on_attack0();
}

void dynamite::attack_idle()
{
    check_timer(1);
    play_attack1();
}

void dynamite::play_attack1()
{
    play_hand_motion(record().anim_attack_1);
    play_sound(sound_attack_1, 0, 0, 1, "dynamite::throw_alt", 0);
    if (dynamite_hud_item* hands = view())
        hands->on_attack1();
}

void dynamite::play_idle(u8 state)
{
    // play_anim_idle passes whatever state is current, so the plain idle and all other states end
    // here without a motion.
    if (state != e_attack_idle && state != e_attack_lit)
        return;
    play_hand_motion(record().anim_attack_idle);
    if (dynamite_hud_item* hands = view())
        hands->show();
}

void dynamite::play_anim_idle(bool) { play_idle(current_state()); }

void dynamite::check_timer(int update_matrix)
{
    // Repeated calls are expected from the tag and from entering 69, 70 or 71. While the fuse
    // burns they change nothing: the first deadline stands, and the throw matrix is not taken
    // again.
    if (exploded || fuse_burning())
        return;
    if (update_matrix)
        update_throw_matrix();
    activate_timer(nullptr, object_ref(static_cast<uobject*>(this)));
    start_hud_burn();
}

bool dynamite::fuse_burning() const
{
    // An unset deadline is ruled out before the comparison, so an unlit grenade never counts as
    // burning. With a deadline of 5000 the answer is true at 4999 and false from 5000 on.
    const u32 deadline = explode_time();
    return deadline != no_time && deadline > now_ms();
}

// ---- time tags and motion ends ---------------------------------------------

void dynamite::on_event(const uskeleton::time_tag& tag, float, float)
{
    const static_params& r = record();
    dynamite_hud_item* hands = view();
    // Each tag acts only in the states listed with it, so one arriving after the state has changed
    // is ignored. The throw tag has two outcomes: in 29 it also hides the hand and steps the
    // inventory, in 70 and 71 it just throws.
    if (tag.name == r.event_fire && in(e_prepare_attack))
        check_timer(1);
    else if (tag.name == r.event_lighter_start && in(e_prepare_attack) && hands)
        hands->start_lighter();
    else if (tag.name == r.event_lighter_end && in(e_prepare_attack) && hands)
        hands->stop_lighter();
    else if (tag.name == r.event_throw && in(e_fast_drop))
        end_fast_drop();
    else if (tag.name == r.event_throw && (in(e_attack_0) || in(e_attack_1)))
        (void)throw_dynamite(0, 0, 0);
}

bool dynamite::hangs_on_owner() const
{
    const uobject* holder = parent.get();
    return holder && holder->is_alive() && !bone_attached();
}

void dynamite::on_animation_end(const str_shared& name, s32 tag)
{
    if (hangs_on_owner()) {
        if ((in(e_hiding) && m_throw_on_hide) || in(e_attack_0) || in(e_attack_1)) {
            // Both the state and the flag are settled before the throw, which may change the
            // state; clearing the flag first means one hide asks for at most one throw.
            const bool on_hide = in(e_hiding);
            m_throw_on_hide = false;
            if (throw_dynamite(on_hide ? 1 : 0, 0, 0))
                update_fsm();
        } else if (in(e_fast_drop)) {
            // The motion ended before its throw tag (or has none): the
            // grenade leaves now.
            end_fast_drop();
            return;
        } else if (in(e_prepare_attack)) {
            const u8 target = target_state();
            // If fire was released during lighting the target is already 70, and the hand goes
            // from 67 straight to 70 without holding at 69. A target outside this list leaves the
            // state at 67.
            if (target == e_attack_lit || target == e_attack_0 || target == e_attack_1 || target == 0 || target == 1)
                do_state_switch(target, 1);
            return;
        }
    }
    weapon::on_animation_end(name, tag);
}

// ---- putting it away and the busy answers -----------------------------------

void dynamite::deactivate()
{
    // A throw in progress is kept: the state is not forced to idle and the burn sound plays on,
    // while the flag makes the end of a hide motion throw the grenade.
    if (in(e_attack_0)) {
        m_throw_on_hide = true;
        chud_item_container::deactivate();
        weapon::deactivate();
        return;
    }
    // Has to be worked out before the switch to idle below, after which the lit state could no
    // longer be seen.
    m_throw_on_hide = in(e_attack_lit) || fuse_burning();
    if (burn_sound.live())
        burn_sound.stop();
    do_state_switch(e_idle, 0);
    weapon::deactivate();
}

void dynamite::switch_state_idle(int flag)
{
    // A lit grenade must not settle into idle, where a new press could start lighting it again.
    if (!fuse_burning())
        weapon::switch_state_idle(flag);
}

bool dynamite::is_item_busy() const
{
    // friend_in and friend_out ask this first, so they do nothing while the grenade is being lit,
    // held lit or quick-thrown (29).
    return in(12) || is_hiding() || is_reloading() || state_in({2, 4, 29, 43, 48}) || special_item_busy() ||
           is_queue() || state_in({e_prepare_attack, e_attack_lit, e_attack_1, e_throw_done});
}

bool dynamite::can_deactivate() const
{
    // State 70 refuses, but the lit state 69 does not: a lit grenade may be put away, and
    // deactivate then arms the throw on hide.
    if (in(12) || is_hiding() || state_in({39, 40, e_no_hud_drop, e_attack_0}))
        return false;
    return !special_item_busy();
}

bool dynamite::is_hidden() const { return in(e_hidden) || in(no_state) || throwing; }

void dynamite::friend_in()
{
    if (!is_item_busy())
        weapon::friend_in();
}

void dynamite::friend_out()
{
    if (!is_item_busy())
        weapon::friend_out();
}

bool dynamite::can_be_taken(const cplayer* player, int a, int& reason, int b, u32 c) const
{
    // Cleared first, so a refusal by the tests ahead of the weapon's leaves 0 here. The deadline
    // test is stricter than fuse_burning: a grenade whose deadline has passed is refused too.
    reason = 0;
    return missile_weapon::can_be_taken() && player && explode_time() == no_time &&
           weapon::can_be_taken(player, a, reason, b, c);
}

void dynamite::show_useless_item()
{
    if (chudmanager* hud = game_hud())
        hud->show_fastdrop_full(u8(missile_slot()));
}

void dynamite::on_item_take(int)
{
    // The take comes first so that the units() handed to the HUD is the count after it.
    on_missile_take();
    if (chudmanager* hud = game_hud())
        hud->on_ammo_taken(parent, this, units(), false);
}

void dynamite::on_item_drop() { set_object_flag(object_flag::net_relevant, true); }

s32 dynamite::get_price() const { return g_game ? g_game->get_item_cost(record().ui.ui_type, 0, 1, true) : 0; }

bool dynamite::draw_inactive() const
{
    // An empty stack is never drawn, whatever the record says; otherwise the flag or either attach
    // point is enough.
    if (units() == 0)
        return false;
    const static_params& r = record();
    return (r.flags & inventory_item_object::static_params::draw_inactive_flag) || r.active_holder_attp.size() ||
           r.holder_attp.size();
}
