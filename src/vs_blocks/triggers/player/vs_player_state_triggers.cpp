/*
 * Answers "check" for triggers on the player's state. on_check takes the player the trigger hears
 * and passes a 1 or 0 to trigger(), except that the busy trigger signals its outputs itself;
 * without a player nothing happens. check_callback wraps on_check for the game's frame list, which
 * queue_check adds to and withdraw_check removes from. The milestone, weapon-taking and
 * gas-mask-clear triggers queue such a check when their saved state is loaded and they are on.
 */
#include "vs_blocks/triggers/player/vs_player_state_triggers.h"

#include "core/archive/u_archive.h"
#include "game/cgame/cgame.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/game/igame.h"

namespace vs {

namespace {

// Builds the callback anew on each call from the same method and trigger, so nothing has to be
// stored: the callback made for withdrawing names the same pair as the one that was queued.
template <auto Method, class T>
serializable_callback check_of(T* trigger)
{
    return serializable_callback::bind<Method>(trigger, serializable_callback::mark_block);
}

} // namespace

void queue_check(const serializable_callback& check)
{
    // Without a game there is no frame list, and the request is dropped rather than kept for
    // later.
    if (g_game)
        g_game->frame_callbacks.add(check);
}

void withdraw_check(const serializable_callback& check)
{
    // Does nothing once the game is gone, as its list went with it.
    if (g_game)
        g_game->frame_callbacks.remove(check);
}

// ---- trigger_milestone ----

void trigger_milestone::enumerate_input_pins(input_enumerator each) { inputs_with_check(each, *this); }

void trigger_milestone::enumerate_output_pins(output_enumerator each)
{
    each(no_fire, "No Fire");
    each(is_fire, "Is Fire");
}

void trigger_milestone::on_check()
{
    // Takes the same path as a reported change: the flag is turned into 1 or 0 and trigger() picks
    // the output.
    if (const cplayer* player = heard())
        trigger(player->milestone ? 1 : 0);
}

void trigger_milestone::load_active(u_archive& in, u16 version)
{
    trigger_abstract::load_active(in, version);
    // Asked after the base has read its part, so the answer goes by the loaded state. The check is
    // queued, not called, which keeps the player from being asked in the middle of loading.
    if (is_on())
        queue_check(check_callback());
}

serializable_callback trigger_milestone::check_callback() { return check_of<&trigger_milestone::on_check>(this); }

// ---- trigger_god_mode ----

void trigger_god_mode::enumerate_input_pins(input_enumerator each) { inputs_with_check(each, *this); }

void trigger_god_mode::enumerate_output_pins(output_enumerator each)
{
    each(god, "God mode");
    each(normal, "Normal mode");
}

void trigger_god_mode::on_check()
{
    if (const cplayer* player = heard())
        trigger(player->god_mode_checker() ? 1 : 0);
}

serializable_callback trigger_god_mode::check_callback() { return check_of<&trigger_god_mode::on_check>(this); }

// ---- trigger_active_item ----

void trigger_active_item::enumerate_input_pins(input_enumerator each) { inputs_with_check(each, *this); }

void trigger_active_item::enumerate_output_pins(output_enumerator each)
{
    each(yes, "Yes");
    each(no, "No");
}

void trigger_active_item::on_check()
{
    // With no kind chosen the answer is 0 and the player is not asked about an item; the order of
    // the two tests matters.
    if (const cplayer* player = heard())
        trigger(weapon_type != no_kind && player->active_item_checker(weapon_type) ? 1 : 0);
}

serializable_callback trigger_active_item::check_callback()
{
    return check_of<&trigger_active_item::on_check>(this);
}

void trigger_active_item::load_dynamic(u_archive& in, u16 version)
{
    trigger_abstract::load_dynamic(in, version);
    const u32 read = in.r_u32(0, "weapon_type");
    // A failed read keeps the kind the trigger had, so a bad value never reaches
    // active_item_checker.
    if (in.failed()) {
        log_damaged_settings(*this, "active item trigger settings");
        return;
    }
    weapon_type = read;
}

void trigger_active_item::save_dynamic(u_archive& out) const
{
    trigger_abstract::save_dynamic(out);
    out.w_u32(0, "weapon_type", "u32", weapon_type);
}

// ---- trigger_player_busy ----

void trigger_player_busy::enumerate_input_pins(input_enumerator each) { inputs_with_check(each, *this); }

void trigger_player_busy::enumerate_output_pins(output_enumerator each)
{
    each(busy_now, "busy!");
    each(free_now, "free!");
    each(ui_disabled, "ui disabled");
    each(ui_enabled, "ui enabled");
}

void trigger_player_busy::on_check()
{
    // One check gives two separate answers, first busy or free, then the state of the interface,
    // so a graph gets one output of each pair. A busy player with the interface enabled gives
    // "busy!" and then "ui enabled".
    const cplayer* player = heard();
    if (!player)
        return;
    (player->player_busy_checker() ? busy_now : free_now).signal();
    fire_while_on(player->hud_interface_enabled() ? ui_enabled : ui_disabled);
}

serializable_callback trigger_player_busy::check_callback()
{
    return check_of<&trigger_player_busy::on_check>(this);
}

// ---- trigger_weapon_taking ----

void trigger_weapon_taking::enumerate_input_pins(input_enumerator each) { inputs_with_check(each, *this); }

void trigger_weapon_taking::enumerate_output_pins(output_enumerator each)
{
    each(weapons, "Weapons");
    each(fast_slot, "Fast Slot");
    each(ammo, "Ammo");
}

void trigger_weapon_taking::on_check()
{
    if (const cplayer* player = heard())
        trigger(player->weapon_taking_checker() ? 1 : 0);
}

void trigger_weapon_taking::load_active(u_archive& in, u16 version)
{
    trigger_abstract::load_active(in, version);
    // As for the milestone trigger, a loaded trigger that is on asks once through the frame list,
    // so its graph hears where things stand without waiting for the next change.
    if (is_on())
        queue_check(check_callback());
}

serializable_callback trigger_weapon_taking::check_callback()
{
    return check_of<&trigger_weapon_taking::on_check>(this);
}

// ---- trigger_gasmask_clear ----

void trigger_gasmask_clear::enumerate_input_pins(input_enumerator each) { inputs_with_check(each, *this); }

void trigger_gasmask_clear::enumerate_output_pins(output_enumerator each)
{
    each(yes, "Yes");
    each(no, "No");
}

void trigger_gasmask_clear::on_check()
{
    // The player is tested just for being there; the value passed is 0 whatever state the mask is
    // in.
    if (heard())
        trigger(0);
}

void trigger_gasmask_clear::load_active(u_archive& in, u16 version)
{
    trigger_abstract::load_active(in, version);
    // Queues the fixed answer above, so a loaded trigger that is on reports 0 once, provided a
    // player is heard when the check runs.
    if (is_on())
        queue_check(check_callback());
}

serializable_callback trigger_gasmask_clear::check_callback()
{
    return check_of<&trigger_gasmask_clear::on_check>(this);
}

// ---- trigger_medkit ----

cplayer* trigger_medkit::heard() const { return level_cplayer(); }

} // namespace vs
