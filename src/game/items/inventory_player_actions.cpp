// The player's key actions: each checks whether it may be done now and
// writes its wish into the target state; a few hand the item to the
// weapon's left hand at once (inventory_player.h).

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "game/items/device.h"
#include "game/items/device_actions.h"
#include "game/items/inventory_player.h"
#include "game/items/inventory_player_local.h"
#include "game/items/map/player_map.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "vEdiroz/game/igame.h"

using namespace inventory_player_local;

namespace {

// The input codes the inventory answers (the engine's action table).
namespace code {
// Each code here needs its own case in dispatch and an entry in the table below. A code left out
// of the table would still be dispatched, but answers_action would deny it unless a device claims
// it.
inline constexpr u32 wpn_2 = 25, wpn_3 = 26, wpn_light = 34, map = 41, gasmask = 42, nightvision = 43, medkit = 44,
                     inventory = 46, filter = 53, wpn_dynamite = 55, wpn_fast_knife = 56, heap = 62, wpn_c4 = 63,
                     special = 64, lighter = 66, charger = 76;
// No action of the table: a device's action goes to the device.
inline constexpr u32 to_device = 0xFFFFFFFF;
// The codes of dispatch's table.
inline constexpr u32 table[] = {wpn_2,  wpn_3,        wpn_light,      map,  gasmask, nightvision, medkit,  inventory,
                                filter, wpn_dynamite, wpn_fast_knife, heap, wpn_c4,  special,     lighter, charger};
} // namespace code

// The weapon states of aiming in and out.
constexpr u8 e_aiming = 2, e_aiming_out = 4;

// Items of slot `own` stand in for those of `slot` in find_item.
bool related_slot(u32 own, u32 slot)
{
    const auto in = [slot](std::initializer_list<u32> group) {
        return std::find(group.begin(), group.end(), slot) != group.end();
    };
    // The relation runs one way. An item of slot 1 stands in for slot 3, but one of slot 3 does
    // not stand in for slot 1, since {3, 9, 13} lacks it. Likewise own 6 serves 12, while own 12
    // serves only itself.
    switch (own) {
    case 0:
    case 11: return in({0, 11});
    case 1:
    case 2:
    case 16: return in({1, 2, 3, 9, 13, 16});
    case 3:
    case 9:
    case 13: return in({3, 9, 13});
    case 6: return in({6, 12});
    case 12: return slot == 12;
    default: return false;
    }
}

// A holder that is not a cplayer counts as not friend-idle, so the callers' checks pass for it.
// The const is cast away only for the lookup; the result is read through a const pointer.
bool friend_idle(const human& holder)
{
    const cplayer* player = const_cast<human&>(holder).dcast_cplayer();
    return player && player->is_friend_idle();
}

} // namespace

// ---- the entry --------------------------------------------------------------------------------

bool inventory_player::action_refused() const
{
    // A disabled HUD refuses actions whatever is held.
    if (hud_disabled())
        return true;
    const u32 slot = state2_slot(state());
    if (slot == eslot::no_slot || slot == eslot::none)
        return false;
    const inventory_item* held = get_item_from_all(slot, 0);
    // Only a usable item that cannot be changed now blocks the key; an empty slot or an unusable
    // item lets it through. From the slot on, this is the exact negation of can_changed for the
    // current slot, so the two must be kept in step.
    return held && inventory::item_can_use(*held) && !held->can_changed();
}

// The lowest bit of flags tells a press (1) from a release (0); the other bits are ignored. The
// result is true only when dispatch reports a wish to carry out, and only then is the state
// machine stepped.
bool inventory_player::action(u32 id, u32 flags)
{
    if (action_refused())
        return false;
    if (!dispatch(id, (flags & 1) != 0))
        return false;
    step_when_idle();
    return true;
}

// Tells whether the id is known at all, not whether it would succeed now: no state, permission or
// press is looked at.
bool inventory_player::answers_action(u32 id) const
{
    return std::find(std::begin(code::table), std::end(code::table), id) != std::end(code::table) ||
           device_actions::device_of(*this, id) != nullptr;
}

// True asks the caller to step the inventory. Rows that hand the item straight to the weapon's
// left hand return false even when they did something, so false does not mean that nothing
// happened.
bool inventory_player::dispatch(u32 id, bool press)
{
    // A hand device (device.h) in the action's slot puts itself on and
    // takes itself off through its own motions and tells its busy flag
    // itself: the action goes to it (the default row), not to the
    // inventory's phase rules. The charger is the hands' own: its phase
    // steps through the rules, which put the held weapon away for it.
    switch (device_actions::device_of(*this, id) && id != code::charger ? code::to_device : id) {
    case code::wpn_2: return action_wpn_2(press);
    case code::wpn_3: return action_wpn_3_1(press);
    // Both codes toggle the charger, but only code::charger is exempt from the device redirect
    // above; wpn_light gets here only when no device claims it.
    case code::wpn_light:
    case code::charger: return action_charger(press);
    case code::map: return action_map(press);
    case code::gasmask: return action_gasmask(press);
    case code::nightvision: return action_nightvision(press);
    case code::medkit: return action_medkit(press);
    // Despite its name, this code cycles through the weapons.
    case code::inventory: return action_next_primary(press);
    case code::filter: return action_filter(press);
    case code::wpn_dynamite: return action_fast_drop(press);
    case code::wpn_fast_knife: return action_quick_macheta(press);
    case code::heap: return action_heap(press);
    case code::wpn_c4: (void)action_c4(press); return false;
    case code::special: return action_special(press);
    case code::lighter:
        // Only the press counts. The left hand does the work, so the result is dropped and no step
        // follows.
        if (press && !transient_action() && can_use_lighter())
            (void)action_lighter_LH(press);
        return false;
    // Reached by device actions and by ids that have no row here; device_actions::apply gives the
    // answer for both.
    default: return device_actions::apply(*this, id, press ? 1u : 0u);
    }
}

void inventory_player::step_when_idle()
{
    // When the inventory is not idle, the wish simply stays in the target state and no step is
    // made from here. The ninth argument is 1 here and 0 in action_slot's otherwise equal call.
    if (global_idle(0, 1))
        on_fsm_step(0, eslot::none, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0);
}

// Chooses by slot instead of by key, acting as a press of the matching action. A slot without a
// row, or an action that refuses, returns false before any step.
bool inventory_player::action_slot(u32 slot, int, int step)
{
    bool taken = false;
    switch (slot) {
    case eslot::secondary: taken = action_secondary(1); break;
    case eslot::primary_1: taken = action_primary_1(1); break;
    case eslot::primary_2: taken = action_primary_2(1); break;
    case eslot::claymore: taken = action_claymore(1, eslot::none); break;
    case eslot::heap: taken = action_heap(1); break;
    case eslot::gasmask: taken = net_action_gasmask(1); break;
    // These slots write no wish of their own but still count as taken, so the step below runs for
    // them.
    case eslot::knife:
    case eslot::grenade:
    case eslot::grenade_sticky:
    case eslot::grenade_flame: taken = true; break;
    default: return false;
    }
    if (!taken)
        return false;
    // A nonzero step is passed on without asking whether the inventory is idle; with step 0 the
    // call is made only when idle. Either way the result is true, even if no step was made.
    if (step != 0)
        on_fsm_step(0, eslot::none, 0, 0, 0, step, 1, 0, 0, 0, 0, 0);
    else if (global_idle(0, 1))
        on_fsm_step(0, eslot::none, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0);
    return true;
}

// ---- weapon selection -------------------------------------------------------------------------

void inventory_player::gamepad_charger_stop()
{
    // In gamepad mode, choosing another item also puts away a charger that is fully out. Callers
    // first make sure the wanted slot holds something, so a press for an empty slot leaves the
    // charger alone.
    const inventory_state& n = state();
    if (gamepad_mode() && n.charger == phase::done && n.quiet_devices())
        m_target.charger = phase::ending;
}

// Writes the wish to hold `kind`, or returns false with the target untouched, which lets callers
// chain choices with ||. A bit of 0 skips the civil check here.
bool inventory_player::take_choice(u32 slot, u32 bit, s32 kind)
{
    if (!get_item_from_all(slot, 0) || (bit != 0 && !civil_allows(bit)))
        return false;
    chosen_before_load();
    m_target.item = kind;
    m_target.action = phase::done;
    return true;
}

bool inventory_player::previous_item_rule()
{
    // The previous item is taken from the second state, and only when exactly three states are
    // recorded; otherwise the rule works with no_kind.
    const s32 k = m_state_count == 3 ? m_states[1].item : no_kind;
    // A previous kind beyond map_kind falls back to primary_1, without looking whether that slot
    // is filled.
    if (k > map_kind) {
        m_target.item = primary_1_kind;
        m_target.action = phase::done;
        return true;
    }
    // An empty slot for the previous kind ends the rule with no wish written.
    if (!get_item_from_all(item2_slot(k), 0))
        return false;
    // A map is not returned to: if it was the previous item, primary_1 is chosen in its place.
    m_target.item = k == map_kind ? primary_1_kind : k;
    m_target.action = phase::done;
    return true;
}

bool inventory_player::special_busy() const { return !special_item_idle(); }

bool inventory_player::action_secondary(int press)
{
    if (!press || !get_item_from_all(eslot::secondary, 0))
        return false;
    gamepad_charger_stop();
    return take_choice(eslot::secondary, 0, secondary_kind);
}

bool inventory_player::action_primary_1(int press)
{
    if (!press) {
        release_input(primary_1_kind);
        return false;
    }
    // The hold is noted before the slot is checked, so even a press that selects nothing is held
    // until the release above lets it go.
    hold_input(primary_1_kind);
    if (!get_item_from_all(eslot::primary_1, 0))
        return false;
    gamepad_charger_stop();
    return take_choice(eslot::primary_1, 0, primary_1_kind);
}

bool inventory_player::action_primary_2(int press)
{
    // The second primary answers only in single play; otherwise both press and release are
    // ignored, and no hold is touched.
    if (!single_play())
        return false;
    if (!press) {
        release_input(primary_2_kind);
        return false;
    }
    hold_input(primary_2_kind);
    if (!get_item_from_all(eslot::primary_2, 0))
        return false;
    gamepad_charger_stop();
    return take_choice(eslot::primary_2, 0, primary_2_kind);
}

bool inventory_player::action_wpn_1(int press) { return single_play() && action_primary_1(press); }

// In single play this is the plain secondary key. Otherwise it toggles: with the secondary already
// wanted or held it goes back to the previous item, else it draws the secondary.
bool inventory_player::action_wpn_2(int press)
{
    if (special_busy())
        return false;
    if (single_play())
        return action_secondary(press);
    if (!press) {
        // A press may have noted either kind, depending on the branch it took, so the release lets
        // both go.
        release_input(secondary_kind);
        release_input(primary_1_kind);
        return false;
    }
    const inventory_state& n = state();
    // The target is asked before the current state, so a second press made while the secondary is
    // still being drawn already turns the choice round.
    if (m_target.item == secondary_kind && m_target.hands_free() && civil_allows(civil_bit::primary_1)) {
        hold_input(secondary_kind);
        return previous_item_rule();
    }
    if (n.item == secondary_kind && n.hands_free() && civil_allows(civil_bit::primary_1)) {
        hold_input(primary_1_kind);
        return previous_item_rule();
    }
    if (!civil_allows(civil_bit::secondary))
        return false;
    hold_input(secondary_kind);
    return take_choice(eslot::secondary, 0, secondary_kind);
}

// The mirror of action_wpn_2: with primary_1 wanted or held it switches to the secondary,
// otherwise it follows the previous-item rule, which need not end at primary_1.
bool inventory_player::action_wpn_3_1(int press)
{
    if (special_busy())
        return false;
    if (single_play())
        return action_primary_1(press);
    if (!press) {
        release_input(secondary_kind);
        release_input(primary_1_kind);
        return false;
    }
    // The wish comes first, then the current state. The cast gives both pointers one type, which
    // the braced list needs in order to be deduced.
    for (const inventory_state* s : {static_cast<const inventory_state*>(&m_target), &state()})
        if (s->item == primary_1_kind && s->hands_free() && civil_allows(civil_bit::secondary)) {
            hold_input(secondary_kind);
            return take_choice(eslot::secondary, 0, secondary_kind);
        }
    if (!civil_allows(civil_bit::primary_1))
        return false;
    hold_input(primary_1_kind);
    return previous_item_rule();
}

bool inventory_player::action_special(int press)
{
    if (g_game && g_game->is_ranger_mode_active())
        return false;
    if (!single_play()) {
        // Outside single play the key tries the heap first and turns to the charge only if the
        // heap refuses. The charge is handed over directly, hence the false.
        if (action_heap(press))
            return true;
        (void)action_c4(press);
        return false;
    }
    return !special_busy() && action_primary_2(press);
}

// Cycles primary_1, primary_2, secondary and back to primary_1, starting from the wanted item, so
// quick presses advance even before the hands have caught up.
bool inventory_player::action_next_primary(int press)
{
    if (special_busy())
        return false;
    if (!press) {
        // The press notes one of three kinds according to the branch taken, and not always the
        // kind finally chosen, so all three are let go.
        release_input(primary_2_kind);
        release_input(primary_1_kind);
        release_input(secondary_kind);
        return false;
    }
    const inventory_state& t = m_target;
    const inventory_state& n = state();
    // Each case tries its choices in order; a slot that holds nothing or
    // that civil forbids goes on to the next choice.
    if (t.item == primary_1_kind && t.hands_free()) {
        hold_input(primary_2_kind);
        return take_choice(eslot::primary_2, civil_bit::primary_2, primary_2_kind) ||
               take_choice(eslot::secondary, civil_bit::secondary, secondary_kind);
    }
    // If civil forbids the secondary, this case is skipped as a whole. With primary_2 both wanted
    // and held, the press then runs down to the last case and tries primary_1 first.
    if (t.item == primary_2_kind && t.hands_free() && civil_allows(civil_bit::secondary)) {
        hold_input(secondary_kind);
        return take_choice(eslot::secondary, 0, secondary_kind) ||
               take_choice(eslot::primary_1, 0, primary_1_kind);
    }
    if (t.item == secondary_kind && t.hands_free() && civil_allows(civil_bit::primary_1)) {
        hold_input(primary_1_kind);
        return take_choice(eslot::primary_1, 0, primary_1_kind) ||
               take_choice(eslot::primary_2, 0, primary_2_kind);
    }
    // Reached when the wish matches no case above but primary_1 is in the hands. That weapon is
    // the last choice, so it is asked for again only if nothing else can be taken.
    if (n.item == primary_1_kind && n.hands_free()) {
        hold_input(primary_2_kind);
        return take_choice(eslot::primary_2, civil_bit::primary_2, primary_2_kind) ||
               take_choice(eslot::secondary, civil_bit::secondary, secondary_kind) ||
               take_choice(eslot::primary_1, civil_bit::primary_1, primary_1_kind);
    }
    hold_input(primary_1_kind);
    return take_choice(eslot::primary_1, civil_bit::primary_1, primary_1_kind) ||
           take_choice(eslot::primary_2, civil_bit::primary_2, primary_2_kind) ||
           take_choice(eslot::secondary, civil_bit::secondary, secondary_kind);
}

// ---- devices ----------------------------------------------------------------------------------

bool inventory_player::action_map(int press)
{
    if (!press || transient_action() || !civil_allows(civil_bit::map) || !global_idle(1, 0))
        return false;
    const inventory_state& n = state();
    // With the map already in the hands, the same key puts it away.
    if (n.item == map_kind && n.hands_free()) {
        m_target.item = map_kind;
        m_target.action = phase::ending;
        // The one-shot wishes are cleared together with the map's end, so none of them stays
        // pending behind it.
        m_target.dynamite = m_target.fast_knife = m_target.drop_knife = m_target.filter = m_target.medkit =
            m_target.claymore = m_target.heap = 0;
        return true;
    }
    if (!get_item_from_all(eslot::map, 0))
        return false;
    gamepad_charger_stop();
    m_target.item = map_kind;
    m_target.action = phase::done;
    return true;
}

// Toggles the mask: none leads to done, and done to ending. Any other phase, or a mask that cannot
// be put on, only informs the player object and returns false.
bool inventory_player::action_gasmask(int press)
{
    if (!press || transient_action())
        return false;
    if (!civil_allows(civil_bit::gasmask) || !global_idle(1, 0))
        return false;
    cplayer* player = m_holder.dcast_cplayer();
    const s32 worn = state().gasmask;
    if (worn == phase::none && can_use_gasmask(1, 0)) {
        m_target.gasmask = phase::done;
        if (player)
            player->on_gasmask(true, true);
        return true;
    }
    if (worn == phase::done) {
        m_target.gasmask = phase::ending;
        return true;
    }
    // The refusal still reports whether there is a mask and whether any filter time is left.
    if (player)
        player->on_gasmask(get_item(eslot::gasmask, 0) != nullptr, filters_time() != 0);
    return false;
}

// Sets the mask by value instead of toggling: press 1 wants it on, press 0 wants it off. It skips
// the civil and idle checks that action_gasmask makes itself, and taking off goes straight to
// none, not through ending.
bool inventory_player::net_action_gasmask(int press)
{
    const s32 worn = state().gasmask;
    if (press && worn == phase::none && can_use_gasmask(0, 0)) {
        m_target.gasmask = phase::done;
        return true;
    }
    if (!press && worn == phase::done && get_item(eslot::gasmask, 0)) {
        m_target.gasmask = phase::none;
        return true;
    }
    return false;
}

bool inventory_player::weapon_aiming() const
{
    // Moving into the aim, moving out of it and being aimed all count; empty hands do not.
    const weapon* gun = active_weapon(0);
    return gun && (gun->current_state() == e_aiming || gun->current_state() == e_aiming_out || gun->is_aimed());
}

bool inventory_player::action_nightvision(int press)
{
    if (special_busy() || !press || transient_action() || !civil_allows(civil_bit::nightvision) || !state().idle() ||
        weapon_aiming())
        return false;
    // Switches only between done and worn_off. From none the key does nothing:
    // activate_nightvision has to bring the device to worn_off first.
    switch (state().nightvision) {
    case phase::done: m_target.nightvision = phase::worn_off; return true;
    case phase::worn_off: m_target.nightvision = phase::done; return true;
    default: return false;
    }
}

// The first step from none. It wishes for worn_off, not done, so a later press of the key is what
// moves it on to done.
bool inventory_player::activate_nightvision()
{
    if (transient_action() || !civil_allows(civil_bit::nightvision))
        return false;
    if (!state().idle() || state().nightvision != phase::none || !can_use_nightvision(0))
        return false;
    m_target.nightvision = phase::worn_off;
    return true;
}

bool inventory_player::can_use_nightvision_LH() const
{
    const inventory_item* vision = get_item_from_all(eslot::nightvision, 0);
    return vision && vision->activated_item();
}

// Hands the device to the weapon's left hand at once and writes no wish. The press value is
// ignored, so callers must not route releases here.
bool inventory_player::action_nightvision_LH(int)
{
    weapon* gun = active_weapon(0);
    if (!can_use_nightvision_LH() || !gun || !gun->can_left_hand(eslot::nightvision, true))
        return false;
    (void)gun->action_left_hand(eslot::nightvision, 0);
    return true;
}

bool inventory_player::action_filter(int press)
{
    // The filter has no civil bit of its own here; it goes by the gas mask's.
    if (!press || !civil_allows(civil_bit::gasmask) || !can_use_filter(0))
        return false;
    if (!state().idle() || transient_action())
        return false;
    // The change is the filter stock's own dress motion: its end reloads
    // the worn mask and steps the inventory, which lets the wish go.
    weapon* gun = active_weapon(0);
    if (gun && gun->can_left_hand(eslot::filter, true) && !weapon_aiming()) {
        // The weapon stays in the hands: its left-hand motion plays beside
        // the stock's, which starts here.
        (void)gun->action_left_hand(eslot::filter, 0);
        // The stock is started only if it is not already active, so its motion is not begun a
        // second time.
        if (device* stock = device_actions::device_of(*this, code::filter); stock && !stock->activation())
            (void)stock->activate();
        return true;
    }
    // The hands' steps put the weapon away first and then take the stock
    // up (a start here as well would play its motion twice). The weapon's
    // resume-reload flag comes with the weapon's reload resumption;
    // nothing to clear yet.
    m_target.filter = 1;
    return true;
}

// The press toggles the charger and the release puts it away, so it can be used by holding the
// key. If press sets the target to done and release comes while the state is still none, the wish
// is withdrawn to none; once the state has left none, release asks for ending.
bool inventory_player::action_charger(int press)
{
    const inventory_state& n = state();
    const auto in_hands = [](const inventory_state& s) { return s.charger == phase::done && s.quiet_devices(); };
    if (press) {
        // Only the press needs an idle state; a release must get through while the charger is
        // still being taken out.
        if (!n.idle())
            return false;
        if (in_hands(n)) {
            m_target.charger = phase::ending;
            return true;
        }
        if (!can_use_charger(0) || !civil_allows(civil_bit::charger))
            return false;
        m_target.charger = phase::done;
        return true;
    }
    if (n.charger != phase::none) {
        m_target.charger = phase::ending;
        return true;
    }
    // The charger was wished for but never started, so there is nothing to end and the wish is
    // just taken back.
    if (in_hands(m_target)) {
        m_target.charger = phase::none;
        return true;
    }
    return false;
}

// ---- one-shot actions -------------------------------------------------------------------------

bool inventory_player::action_medkit(int press)
{
    if (!press || !civil_allows(civil_bit::medkit) || transient_action() || !can_use_medkit(0) || !global_idle(1, 0))
        return false;
    m_target.medkit = 1;
    return true;
}

bool inventory_player::action_heap(int press)
{
    if (!press || !can_use_heap() || transient_action() || !state().idle())
        return false;
    m_target.heap = 1;
    return true;
}

bool inventory_player::action_quick_macheta(int press)
{
    if (!press || !global_idle(1, 0) || friend_idle(m_holder) || special_busy() || !civil_allows(civil_bit::macheta) ||
        transient_action() || !get_item_from_all(eslot::macheta, 0))
        return false;
    // Like the other one-shot wishes, this is a plain 1 that the state machine acts on later;
    // nothing is played here.
    m_target.fast_knife = 1;
    return true;
}

bool inventory_player::can_use_qdynamite(u32 slot) const
{
    // A named grenade slot asks only for its own kind, with argument 1. Any other slot,
    // eslot::none among them, passes if one of the three kinds can be used, asked with 0.
    switch (slot) {
    case eslot::grenade_flame: return can_use_fdynamite(1);
    case eslot::grenade_sticky: return can_use_sdynamite(1);
    case eslot::grenade: return can_use_dynamite(1);
    default: return can_use_dynamite(0) || can_use_sdynamite(0) || can_use_fdynamite(0);
    }
}

namespace {

bool grenade_slot(u32 slot)
{
    // eslot::none is let in as "any grenade", which fits the default row of can_use_qdynamite.
    return slot == eslot::grenade || slot == eslot::grenade_sticky || slot == eslot::grenade_flame ||
           slot == eslot::none;
}

} // namespace

bool inventory_player::action_grenade(int press, u32 slot)
{
    if (!press || !state().idle() || !grenade_slot(slot) || transient_action() || !can_use_qdynamite(slot))
        return false;
    // The wish carries no slot: `slot` serves only for the checks.
    m_target.dynamite = 1;
    return true;
}

// The same conditions as action_grenade, but the throw goes to the weapon at once and the target
// stays unchanged. It needs a weapon in the hands that accepts the slot.
bool inventory_player::action_grenade_LH(int press, u32 slot)
{
    if (!press || !state().idle() || !grenade_slot(slot) || transient_action() || !can_use_qdynamite(slot))
        return false;
    weapon* gun = active_weapon(0);
    if (!gun || !gun->can_left_hand(slot, true))
        return false;
    (void)gun->action_left_hand(slot, 0);
    return true;
}

bool inventory_player::action_drop_knf(int press, u32 slot)
{
    if (!press || !civil_allows(civil_bit::knife) || !state().idle() ||
        (slot != eslot::knife && slot != eslot::none) || transient_action() || !can_drop_knife(0))
        return false;
    m_target.drop_knife = 1;
    return true;
}

bool inventory_player::action_drop_knf_LH(int press, u32 slot)
{
    if (!press || !civil_allows(civil_bit::knife) || !state().idle() ||
        (slot != eslot::knife && slot != eslot::none) || transient_action() || !can_drop_knife(0))
        return false;
    weapon* gun = active_weapon(0);
    if (!gun || !gun->can_left_hand(slot, true))
        return false;
    (void)gun->action_left_hand(eslot::knife, 0);
    return true;
}

bool inventory_player::action_claymore(int press, u32 slot)
{
    if (!press || !state().idle() || !civil_allows(civil_bit::claymore) || !can_use_claymore(0) ||
        transient_action() || (slot != eslot::claymore && slot != eslot::none))
        return false;
    m_target.claymore = 1;
    return true;
}

// ---- left-hand actions ------------------------------------------------------------------------

bool inventory_player::action_c4(int press)
{
    if (!press || !civil_allows(civil_bit::c4) || !state().idle() || !can_use_c4(0) || transient_action())
        return false;
    weapon* gun = active_weapon(0);
    if (!gun)
        return false;
    // A charge found among the keepsakes counts as placed. The weapon is then called with 1 and
    // can_left_hand is not asked; otherwise the call uses 0 and needs its consent.
    const bool placed = find_keepsakes(eslot::c4) != nullptr;
    if (placed || gun->can_left_hand(eslot::c4, true))
        (void)gun->action_left_hand(eslot::c4, placed ? 1 : 0);
    // False on every path: the work is done by the weapon, so action must not step the inventory
    // for it.
    return false;
}

bool inventory_player::action_shield_LH(int press)
{
    if (!press || !state().idle() || transient_action() || !global_idle(1, 0))
        return false;
    weapon* gun = active_weapon(0);
    if (gun && gun->can_left_hand(eslot::shield, true))
        (void)gun->action_left_hand(eslot::shield, 0);
    return false;
}

bool inventory_player::action_lighter_LH(int press)
{
    if (!press || transient_action() || !can_use_lighter())
        return false;
    inventory_item* active = active_item(0, 0, 0);
    // A map in the hands takes the lighter itself; otherwise the active weapon's left hand does,
    // after its special targets are cleared. With neither, nothing happens.
    if (player_map* map = active ? active->dcast_player_map() : nullptr) {
        (void)map->action_left_hand(eslot::lighter, 0);
    } else if (weapon* gun = as_weapon(active)) {
        gun->clear_special_targets();
        (void)gun->action_left_hand(eslot::lighter, 0);
    }
    return false;
}

// ---- the quick throw --------------------------------------------------------------------------

bool inventory_player::left_hand_throws(const weapon& gun, u32 slot)
{
    // A firearm throws with its left hand only by the motions its record
    // (or an attachment's) gives the slot: without them the hands throw.
    const weapon_magazined* firearm = const_cast<weapon&>(gun).dcast_weapon_magazined();
    // Weapons that are not firearms of this type pass without a motion check.
    return !firearm || firearm->left_hand_of(slot) != nullptr;
}

// Tries the weapon's own left hand first and falls back to the wishes, where the hands do the
// throwing. A release runs the same path but is refused by each action it reaches.
bool inventory_player::action_fast_drop(int press)
{
    if (friend_idle(m_holder) || !global_idle(1, 0))
        return false;
    const u32 s = fast_slot();
    // No throwable chosen: nothing to throw. (The weapon's left hand
    // answers for almost any slot, and would otherwise fall through to the
    // remote charge.)
    if (s == eslot::no_slot || s == eslot::none)
        return false;
    weapon* gun = active_weapon(0);
    if (gun && gun->is_aimed())
        return false;
    if (gun && gun->can_left_hand(s, true) && left_hand_throws(*gun, s)) {
        // The weapon throws by itself.
        if (action_grenade_LH(press, s) || action_drop_knf_LH(press, s))
            return false;
        // The claymore has no left-hand call here: it writes its wish, and true lets the inventory
        // step carry it out.
        if (action_claymore(press, s))
            return true;
        (void)action_c4(press);
        return false;
    }
    // The weapon's resume-reload flag comes with the weapon's reload
    // resumption; nothing to clear yet.
    return action_grenade(press, s) || action_drop_knf(press, s) || action_claymore(press, s);
}

// ---- queries ----------------------------------------------------------------------------------

bool inventory_player::can_changed(u32 slot) const
{
    // No slot, an empty slot and an unusable item all count as changeable; only a usable item can
    // hold the change back.
    if (slot == eslot::no_slot || slot == eslot::none)
        return true;
    const inventory_item* item = get_item_from_all(slot, 0);
    if (!item)
        return true;
    return !inventory::item_can_use(*item) || item->can_changed();
}

bool inventory_player::is_left_hand_busy() const
{
    inventory_item* held = active_item(0, 0, 0);
    // Only a magazined weapon can report a busy left hand; anything else in the hands, or nothing,
    // gives false.
    const weapon_magazined* gun = held ? held->dcast_weapon_magazined() : nullptr;
    return gun && (gun->is_left_hand() || gun->is_time());
}

inventory_item* inventory_player::find_item(u32 slot, int skip_hidden, int useful_only, int similar) const
{
    if (slot == eslot::no_slot)
        return nullptr;
    inventory_item* hidden = nullptr;
    inventory_item* related = nullptr;
    inventory_item* exact = find_held(false, [&](inventory_item& item, uobject&) {
        if (useful_only && !item.useful())
            return false;
        const u32 own = item.item_slot();
        const bool is_hidden = skip_hidden && item.is_hidden();
        if (own == slot) {
            if (!is_hidden)
                return true;
            // The first hidden match is kept while the search goes on for a visible one.
            if (!hidden)
                hidden = &item;
            return false;
        }
        if (similar && !is_hidden && related_slot(own, slot))
            related = &item;
        return false;
    });
    if (exact)
        return exact;
    if (hidden || !similar)
        return hidden;
    return related;
}
