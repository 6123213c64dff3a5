/*
 * Connects scripts to a siege bomb from both ends: a trigger turns the bomb's calls into output
 * signals, and an action switches the bomb or queues its destruction. do_link puts the trigger
 * into the bomb's listeners and notes the bomb in m_bombs; do_unlink and the destructor undo both
 * sides. In between, the bomb's calls pass through filtered(), and the armed argument picks the
 * arming or the disarming output. user_team gates all of this and starts at team_off after level
 * data is read, until load_active or a turn sets it.
 */
#include "vs_blocks/triggers/vs_bomb_blocks.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "network/net_core.h"
#include "network/net_player.h"
#include "objects/vs/object_actions.h"
#include "vEdiroz/level/igame_level.h"
#include "vs_blocks/refs/target_ref.h"
#include "vs_blocks/triggers/entity_lists.h"

namespace vs {

namespace {

siege_bomb* bomb_of(const gtl::weak_ptr<uobject>& object)
{
    // Null covers both an object that is gone and one that is no bomb, so callers need a single
    // test.
    uobject* found = object.get();
    return found ? found->dcast_siege_bomb() : nullptr;
}

gtl::weak_ptr<uobject> first_named(const pin_output& out)
{
    return target_ref::get_target(out, 0, 0, 0);
}

} // namespace

// ---- trigger_use_bomb ----

trigger_use_bomb::~trigger_use_bomb()
{
    // update_use_flags comes after the erase, as in do_unlink, so that the bomb works from a list
    // this trigger has already left.
    m_bombs.withdraw_all([this](uobject& object) {
        if (siege_bomb* bomb = object.dcast_siege_bomb()) {
            (void)bomb->listeners.erase_fast_every(static_cast<itrigger_use_bomb*>(this));
            bomb->update_use_flags();
        }
    });
}

void trigger_use_bomb::enumerate_input_pins(input_enumerator each)
{
    // The base version is not called, so only these three inputs are listed.
    each(turn_red_in, "turn red");
    each(turn_green_in, "turn green");
    each(turn_off_in, "turn off");
}

void trigger_use_bomb::enumerate_output_pins(output_enumerator each)
{
    each(target, "target");
    each(initiator, "initiator");
    each(can_use_out, "can use arm");
    each(cant_use_out, "cant use arm");
    each(can_use_disarm, "can use disarm");
    each(cant_use_disarm, "cant use disarm");
    each(event, "arming");
    each(end_out, "arming stop");
    each(armed_out, "armed");
    each(disarming, "disarming");
    each(disarming_stop, "disarming stop");
    each(disarmed, "disarmed");
    each(destroyed_out, "destroyed");
}

bool trigger_use_bomb::filtered(const object_ref& user)
{
    return user_team != team_off && is_on() && filter(user);
}

void trigger_use_bomb::begin(const object_ref& user, int armed)
{
    // Here armed is the bomb's state as the use starts: not 0 means that a disarming begins.
    if (!filtered(user))
        return;
    begun = true;
    (armed ? disarming : event).signal();
}

void trigger_use_bomb::end(const object_ref& user, int armed)
{
    // With end_needs_begin set, an end without an accepted begin before it is dropped, and
    // clearing begun lets each begin answer for one end only.
    if (!filtered(user) || (end_needs_begin && !begun))
        return;
    begun = false;
    (armed ? disarming_stop : end_out).signal();
}

void trigger_use_bomb::can_use(const object_ref& user, int armed)
{
    // can_use_shown turns repeated calls into one signal: the next one needs a cant_use or a
    // completed switch in between.
    if (!filtered(user) || can_use_shown)
        return;
    can_use_shown = true;
    (armed ? can_use_disarm : can_use_out).signal();
}

void trigger_use_bomb::cant_use(const object_ref& user, int armed)
{
    if (!filtered(user) || !can_use_shown)
        return;
    can_use_shown = false;
    (armed ? cant_use_disarm : cant_use_out).signal();
}

void trigger_use_bomb::armed(const object_ref& user, int armed)
{
    // Unlike in begin, armed is now the state reached. A full disarming runs begin(user, 1), which
    // fires "disarming", then armed(user, 0), which fires "disarmed". Clearing can_use_shown lets
    // can_use signal afresh for the new state and silences a late cant_use.
    if (!filtered(user))
        return;
    can_use_shown = false;
    (armed ? armed_out : disarmed).signal();
}

void trigger_use_bomb::destroyed(const object_ref& user, int flag)
{
    if (filtered(user) && flag != 0)
        destroyed_out.signal();
}

bool trigger_use_bomb::get_active(const object_ref& user, int armed, u32 count)
{
    if ((count != 0 && !first_named(initiator).get()) || user_team == team_off || !is_on())
        return false;
    // Without a network game, or for a user that is no net player, there is no team to compare and
    // the trigger is not active.
    const net_player* record = unet ? unet->find_player(user) : nullptr;
    if (!record)
        return false;
    // With user_team 1, a player of team 1 gets true while armed is 0 and false once it is 1; a
    // player of team 2 gets the opposite.
    const bool same = u8(record->team()) == user_team;
    return armed ? !same : same;
}

void trigger_use_bomb::turn(int on, u8 team)
{
    (void)on;
    // The on argument is not needed, because team_off already says that the trigger is off.
    user_team = team;
}

void trigger_use_bomb::turn(u8 team)
{
    const int on = team != team_off ? 1 : 0;
    // When "initiator" names nobody, user_team is not written here; the change goes through the
    // bomb, so without a target bomb nothing happens.
    if (first_named(initiator).get()) {
        turn(on, team);
        return;
    }
    if (siege_bomb* bomb = bomb_of(first_named(target)))
        bomb->vs_turn(on, team);
}

void trigger_use_bomb::do_link(const object_ref& object)
{
    siege_bomb* bomb = bomb_of(object);
    if (!bomb)
        return;
    join_list<itrigger_use_bomb>(bomb->listeners, static_cast<itrigger_use_bomb*>(this), m_bombs, object);
    if (is_on())
        show_blink(*bomb);
    bomb->update_use_flags();
}

void trigger_use_bomb::do_unlink(const object_ref& object)
{
    if (siege_bomb* bomb = bomb_of(object)) {
        (void)bomb->listeners.erase_fast_every(static_cast<itrigger_use_bomb*>(this));
        m_bombs.forget(object);
        bomb->update_use_flags();
    }
}

void trigger_use_bomb::load_dynamic_ex(u_archive& in, extra_part& read)
{
    (void)in;
    // Nothing is read from the archive; the two fields missing from this block's level data get
    // fixed values instead.
    read.user_team = team_off;
    read.in_reloading = true;
}

void trigger_use_bomb::save_dynamic_ex(u_archive& out) const
{
    (void)out;
}

void trigger_use_bomb::load_dynamic(u_archive& in, u16 version)
{
    trigger_use::load_dynamic(in, version);
    // Set after the base has loaded, so these values win over whatever it left in the fields.
    user_team = team_off;
    in_reloading = 1;
}

void trigger_use_bomb::load_active(u_archive& in, u16 version)
{
    trigger_use::load_active(in, version);
    if (in.failed())
        return;  // logged by the use trigger
    // Read into a local first, so that a failed read leaves user_team untouched.
    const u8 read = in.r_u8(0, "user_team");
    if (in.failed()) {
        rlog("!G script [%s]: damaged bomb trigger state, team kept", dbg_script());
        return;
    }
    user_team = read;
}

void trigger_use_bomb::save_active(u_archive& out) const
{
    trigger_use::save_active(out);
    out.w_u8(0, "user_team", "u8", user_team);
}

// ---- action_arm_seige_bomb ----

void action_arm_seige_bomb::enumerate_input_pins(input_enumerator each)
{
    action::enumerate_input_pins(each);
    each(destroy, "destroy");
}

void action_arm_seige_bomb::enumerate_output_pins(output_enumerator each)
{
    each(target, "target");
    each(sapper, "sapper");
    each(finish, "finish");
}

void action_arm_seige_bomb::execute(const gtl::weak_ptr<uobject>& object)
{
    siege_bomb* bomb = bomb_of(object);
    if (!bomb)
        return;
    gtl::weak_ptr<uobject> who = first_named(sapper);
    // When no level exists either, who stays empty and is passed to the bomb like that.
    if (!who.get() && g_level)
        who = gtl::weak_ptr<uobject>(g_level->player());
    bomb->vs_switch_armed(who);
    on_end();
}

void action_arm_seige_bomb::do_destroy()
{
    // Only the first target is looked at, and the action ends whether or not anything was queued.
    const gtl::weak_ptr<uobject> first = first_named(target);
    if (g_level && bomb_of(first))
        (void)queue_destroy(first, *this);
    on_end();
}

} // namespace vs
