// The transition rules of the player inventory's state machine
// (transition_rules.h): one function per request, each a cascade of rows
// read top down.

#include "game/items/inventory/transition_rules.h"

namespace {

using state_t = inventory_player::inventory_state;
using phase = inventory_player::phase;
using civil_bit = inventory_player::civil_bit;
using result = transition_result;
// The range tests below rely on the hand items being numbered from 0 with the map last; no_kind
// has to lie outside that range, since is_kind is what filters it out.
constexpr s32 no_kind = inventory_player::no_kind;
constexpr s32 map_kind = inventory_player::map_kind;
constexpr s32 primary_1_kind = inventory_player::primary_1_kind;
constexpr s32 primary_2_kind = inventory_player::primary_2_kind;
constexpr s32 timer = inventory_player::fsm_call_now;
constexpr s32 state_wait = inventory_player::fsm_wait;

// ---- reading the records ----

enum class hands { empty, hidden, showing, shown, putting_away, unnamed };

bool is_kind(s32 item) { return item >= 0 && item <= map_kind; }
bool is_weapon(s32 item) { return item >= 0 && item < map_kind; }

// Folds the item and its action into the one value the rows switch on. An action without an item,
// an unknown item number or a phase such as switching_on gives unnamed, and the ladders over the
// hands change nothing for that value.
hands hands_of(const state_t& s)
{
    if (s.item == no_kind)
        return s.action == phase::none ? hands::empty : hands::unnamed;
    if (!is_kind(s.item))
        return hands::unnamed;
    switch (s.action) {
    case phase::none: return hands::hidden;
    case phase::starting: return hands::showing;
    case phase::done: return hands::shown;
    case phase::ending: return hands::putting_away;
    default: return hands::unnamed;
    }
}

bool one_shot_running(const state_t& s) { return !s.one_shots_idle(); }
bool changing(s32 code) { return code == phase::starting || code == phase::ending; }
// Being put on, switched or taken off.
bool vision_moving(s32 code)
{
    return code == phase::starting || code == phase::switching_on || code == phase::switching_off ||
           code == phase::ending;
}
bool vision_settled(s32 code) { return code == phase::done || code == phase::worn_off || code == phase::none; }
bool mask_settled(s32 code) { return code == phase::done || code == phase::none; }

// The wished hand item (0..3), or no_kind.
s32 wish_of(const state_t& target)
{
    // The target's action must be done for its item to count: item 1 at starting gives no_kind,
    // the same answer as a target with no item. hand_item tells those two apart by looking at the
    // target again.
    return target.action == phase::done && is_kind(target.item) ? target.item : no_kind;
}

u32 kind_bit(s32 kind)
{
    // Indexed by kind, so the order of the bits must follow the kind numbers. The test in the
    // return keeps no_kind from indexing the array and yields 0, a mask with no bit.
    static constexpr u32 bits[4] = {civil_bit::secondary, civil_bit::primary_1, civil_bit::primary_2, civil_bit::map};
    return is_kind(kind) ? bits[kind] : 0;
}

// The step's view: the next state, the facts, the result being built.
struct step {
    state_t& n;
    const transition_facts& f;
    result r;

    const state_t& t() const { return f.target; }
    bool civil(u32 bit) const { return t().civil_allows(bit); }
    bool civil_kind(s32 kind) const { return civil(kind_bit(kind)); }
    // Civil allows the wish; the map always counts as allowed.
    bool wish_allowed(s32 wish) const { return wish == map_kind || civil_kind(wish); }
    hands h() const { return hands_of(n); }

    void put_away() { n.action = phase::ending; }
    void show(s32 kind) { n.item = kind, n.action = phase::starting; }
    void empty_hands() { n.item = no_kind, n.action = phase::none; }
    // Unlike empty_hands this keeps the item: item 2 with no action reads as hidden, while no_kind
    // with no action reads as empty.
    void hide() { n.action = phase::none; }
    void civil_check() { r.civil_check = true; }
    void arm(s32 kind) { r.schedule = kind; }
    void clear_one_shots() { n.dynamite = n.fast_knife = n.drop_knife = n.filter = n.medkit = n.claymore = n.heap = 0; }
};

// Charger first: true when the charger took the step.
bool charger_first(step& s)
{
    // Takes one phase per step: done becomes ending, and a later step turns ending into none and
    // arms the timer so that the request gets its turn. A charger at starting falls through to
    // false, so the callers test for that phase before they come here.
    if (s.n.charger == phase::done) {
        s.n.charger = phase::ending;
        return true;
    }
    if (s.n.charger == phase::ending) {
        s.n.charger = phase::none;
        s.arm(timer);
        return true;
    }
    return false;
}

// Hands first, then `then`: a showing or shown item is put away (the
// callback `on_put_away` hears of it); with the hands free `then` runs, with
// the civil check when they are still being emptied.
template <class Then, class PutAway>
void hands_first(step& s, Then&& then, PutAway&& on_put_away)
{
    // The action is not touched before `then` runs, so a callback can call h() and still find
    // putting_away; gasmask_on_from_off depends on that.
    switch (s.h()) {
    case hands::showing:
    case hands::shown:
        s.put_away();
        on_put_away();
        return;
    case hands::empty:
    case hands::hidden: then(); return;
    case hands::putting_away:
        then();
        s.civil_check();
        return;
    case hands::unnamed: return;
    }
}

template <class Then>
void hands_first(step& s, Then&& then)
{
    hands_first(s, then, [] {});
}

// ---- the requests, in the order they are tried ----

// Something under way that a one-shot or device change must wait for.
bool devices_busy(const state_t& n)
{
    // A charger at done or ending does not count as busy; it is left to charger_first, which puts
    // it away.
    return changing(n.gasmask) || vision_moving(n.nightvision) || n.charger == phase::starting ||
           one_shot_running(n);
}

void filter_change(step& s)
{
    // devices_busy must be asked first: charger_first changes the state, and the short circuit
    // keeps the charger in place while another motion is running.
    if (devices_busy(s.n) || charger_first(s))
        return;
    hands_first(s, [&] { s.n.filter = 1; });
}

bool gasmask_on_entry(const step& s)
{
    // Two cases enter: the target wants the mask and it is not fully on, or it is on and the first
    // pending drop is the mask itself. The second enters although phase and target agree, or the
    // worn mask would not be taken off for its drop. A silent step blocks both.
    return s.f.silent == 0 && s.t().gasmask == phase::done &&
           (s.n.gasmask != phase::done || s.f.drop_slot == eslot::gasmask);
}

void gasmask_on_from_off(step& s)
{
    const bool busy =
        vision_moving(s.n.nightvision) || s.n.charger == phase::starting || one_shot_running(s.n);
    // While something else moves, the mask starts along with it, and neither the charger nor the
    // hands are asked to give way.
    if (busy) {
        s.n.gasmask = phase::starting;
        return;
    }
    if (charger_first(s))
        return;
    const bool dropping = s.f.drop_slot == eslot::gasmask;
    hands_first(s, [&] {
        // With the drop pending and the hands still being emptied the mask goes to ending, where
        // gasmask_on's ending row then asks for the drop; otherwise it starts to be put on.
        s.n.gasmask = dropping && s.h() == hands::putting_away ? phase::ending : phase::starting;
    });
}

// The first pending drop is the worn mask: it is taken off.
void gasmask_on_dropping(step& s)
{
    if (s.n.charger != phase::none || !vision_settled(s.n.nightvision) || one_shot_running(s.n)) {
        s.n.gasmask = phase::ending;
        return;
    }
    hands_first(s, [&] { s.n.gasmask = phase::ending; });
}

void gasmask_on(step& s)
{
    // A phase under way is finished before anything new begins, so a mask wanted from none needs
    // at least two steps: none to starting, then starting to done.
    switch (s.n.gasmask) {
    case phase::starting:
        s.n.gasmask = phase::done;
        s.arm(timer);
        return;
    case phase::ending:
        s.civil_check();
        if (s.f.drop_slot == eslot::gasmask) {
            s.r.item_drop = true;
        } else if (s.f.gasmask_usable) {
            s.n.gasmask = phase::starting;
        } else {
            // The real target is reset as well: were it left at done, gasmask_on_entry would hold
            // again in the next step and the mask that cannot be used would be put on once more.
            s.n.gasmask = s.r.real_gasmask = phase::none;
            s.arm(timer);
        }
        return;
    case phase::none: gasmask_on_from_off(s); return;
    case phase::done: gasmask_on_dropping(s); return;
    default: return;
    }
}

void gasmask_off(step& s)
{
    if (s.n.gasmask == phase::ending)
        return;
    if (s.n.gasmask == phase::starting) {
        s.n.gasmask = phase::ending;
        return;
    }
    // Beside another motion a mask that is fully on begins to come off at once; in another phase
    // it stays unchanged.
    if (vision_moving(s.n.nightvision) || s.n.charger == phase::starting || one_shot_running(s.n)) {
        if (s.n.gasmask == phase::done)
            s.n.gasmask = phase::ending;
        return;
    }
    if (charger_first(s))
        return;
    hands_first(s, [&] { s.n.gasmask = phase::ending; });
}

bool vision_worn_off_asked(const step& s)
{
    const s32 nv = s.n.nightvision;
    // Two causes: the target wants the device worn but off, or civil forbids it while it is
    // neither off nor absent. With the device on and the target also at done, a civil ban alone
    // gives true, and the device is switched off against the target.
    return s.f.silent == 0 &&
           ((s.t().nightvision == phase::worn_off && nv != phase::worn_off) ||
            (!s.civil(civil_bit::nightvision) && nv != phase::worn_off && nv != phase::none));
}

bool vision_worn_off_entry(const step& s)
{
    // The second half ignores the silent flag. It lets in the pending drop of a device already
    // off, which nightvision_worn_off handles in its first branch.
    return vision_worn_off_asked(s) || (s.n.nightvision == phase::worn_off && s.f.drop_slot == eslot::nightvision);
}

// A phase under way is finished; true when one was.
bool vision_finish_for_off(step& s)
{
    state_t& n = s.n;
    // starting settles as worn_off, because the device is wanted off. switching_on is first
    // completed to done, and the step the timer brings can then switch the device off by way of
    // the hands.
    switch (n.nightvision) {
    case phase::starting:
        n.nightvision = phase::worn_off;
        s.arm(timer);
        return true;
    case phase::switching_on:
        n.nightvision = phase::done;
        s.arm(timer);
        s.r.clear_civil_copy = true;
        return true;
    case phase::switching_off:
        n.nightvision = phase::worn_off;
        s.civil_check();
        s.arm(timer);
        return true;
    // The removal is reversed rather than completed; the next call finds starting and settles it
    // as worn_off.
    case phase::ending: n.nightvision = phase::starting; return true;
    default: return false;
    }
}

// A shown weapon while the device is to be switched off (or is off and
// civil forbids it).
bool civil_forbids_shown_weapon(const step& s)
{
    return !s.civil(civil_bit::nightvision) || !s.civil_kind(s.n.item);
}

void vision_off_by_hands(step& s)
{
    state_t& n = s.n;
    const bool map = n.item == map_kind;
    // The state of the hands picks the row. A shown map needs three steps: it is put away, then
    // hidden with the timer armed, and from hidden the device goes to switching_off.
    switch (s.h()) {
    case hands::empty:
    case hands::hidden: n.nightvision = phase::switching_off; return;
    case hands::showing: s.put_away(); return;
    case hands::shown:
        if (map) {
            s.put_away();
        } else if (civil_forbids_shown_weapon(s)) {
            s.put_away();
            n.nightvision = phase::switching_off;
            s.civil_check();
        } else if (s.f.left_hand_busy) {
            // The weapon goes down first while the device stays on; the putting_away row then
            // switches the device off in a later step.
            s.put_away();
            if (n.item != inventory_player::secondary_kind)
                s.arm(timer);
        } else {
            n.nightvision = phase::switching_off;
            s.arm(n.item == inventory_player::secondary_kind ? state_wait : timer);
        }
        return;
    case hands::putting_away:
        if (map) {
            s.hide();
            s.arm(timer);
        } else {
            n.nightvision = phase::switching_off;
            s.arm(state_wait);
        }
        return;
    case hands::unnamed: return;
    }
}

void vision_put_on_for_off(step& s)
{
    state_t& n = s.n;
    switch (s.h()) {
    case hands::showing: s.put_away(); return;
    case hands::shown:
        s.put_away();
        // With a forbidden weapon the device goes from none to switching_off, passing over
        // starting; vision_finish_for_off settles that phase as worn_off too.
        if (n.item != map_kind && civil_forbids_shown_weapon(s)) {
            n.nightvision = phase::switching_off;
            s.civil_check();
        }
        return;
    case hands::putting_away:
        if (n.item == map_kind) {
            s.hide();
            s.arm(timer);
            return;
        }
        n.nightvision = phase::starting;
        return;
    case hands::empty:
    case hands::hidden: n.nightvision = phase::starting; return;
    case hands::unnamed: return;
    }
}

void nightvision_worn_off(step& s)
{
    if (!vision_worn_off_asked(s)) {
        // Entered for the drop of the worn, switched-off device only.
        s.civil_check();
        s.arm(timer);
        return;
    }
    // Comes before the busy test, so a device already moving is settled even while the mask or a
    // one-shot is in motion.
    if (vision_finish_for_off(s))
        return;
    // Putting the device on can run beside the other motion; one that is on has to wait to be
    // switched off, and nothing changes until then.
    if (changing(s.n.gasmask) || s.n.charger == phase::starting || one_shot_running(s.n)) {
        if (s.n.nightvision == phase::none)
            s.n.nightvision = phase::starting;
        return;
    }
    if (charger_first(s))
        return;
    // worn_off cannot reach this point: vision_worn_off_asked is false for it, so the first branch
    // has already returned.
    if (s.n.nightvision == phase::done)
        vision_off_by_hands(s);
    else if (s.n.nightvision == phase::none)
        vision_put_on_for_off(s);
}

bool nightvision_on_entry(const step& s)
{
    // A device that is off while civil forbids it enters neither here nor, unless it is up for a
    // drop, in vision_worn_off_entry; the target can stay at done with the device off until the
    // ban ends. The silent flag is not asked.
    return s.t().nightvision == phase::done && s.n.nightvision != phase::done && s.civil(civil_bit::nightvision);
}

// Worn and off: switched on by the left hand.
void vision_switch_on(step& s)
{
    s.n.nightvision = phase::switching_on;
    s.civil_check();
    s.arm(state_wait);
}

void vision_on_left_hand_busy(step& s)
{
    switch (s.h()) {
    case hands::showing:
    case hands::shown: s.put_away(); return;
    case hands::putting_away: vision_switch_on(s); return;
    default: return;
    }
}

void nightvision_on(step& s)
{
    state_t& n = s.n;
    // From none this request goes through starting to done, not to worn_off as
    // vision_finish_for_off does. From switching_off it completes the switch first, and the
    // timer's step starts again from worn_off.
    switch (n.nightvision) {
    case phase::starting:
    case phase::switching_on:
        n.nightvision = phase::done;
        s.arm(timer);
        return;
    case phase::switching_off:
        n.nightvision = phase::worn_off;
        s.civil_check();
        s.arm(timer);
        return;
    case phase::ending: return;
    default: break;
    }
    // Beside a mask change or a one-shot the device moves without regard to the charger or the
    // map, but one that is off still needs the left hand free.
    if (changing(n.gasmask) || one_shot_running(n)) {
        if (n.nightvision == phase::worn_off && !s.f.left_hand_busy) {
            vision_switch_on(s);
        } else if (n.nightvision == phase::none) {
            n.nightvision = phase::starting;
            s.arm(timer);
        }
        return;
    }
    if (n.charger != phase::none) {
        // The charger and the map are put away for the device without the
        // civil entries, so civil mode does not stop the device half way.
        if (n.charger == phase::ending) {
            n.charger = phase::none;
            s.arm(timer);
        } else {
            n.charger = phase::ending;
        }
        s.r.clear_civil_copy = true;
        return;
    }
    // A hidden map does not count, so after the hide() below the timer's step gets past this test.
    if (n.item == map_kind && (s.h() == hands::showing || s.h() == hands::shown || s.h() == hands::putting_away)) {
        if (s.h() == hands::putting_away) {
            s.hide();
            s.arm(timer);
        } else {
            s.put_away();
        }
        s.r.clear_civil_copy = true;
        return;
    }
    if (n.nightvision == phase::worn_off) {
        if (s.f.left_hand_busy)
            vision_on_left_hand_busy(s);
        else
            vision_switch_on(s);
        return;
    }
    if (n.nightvision == phase::none) {
        n.nightvision = phase::starting;
        s.arm(timer);
    }
}

void nightvision_taken_off(step& s)
{
    state_t& n = s.n;
    if (n.nightvision == phase::starting) {
        n.nightvision = phase::ending;
        return;
    }
    if (vision_moving(n.nightvision))
        return;
    // Beside these a device that is off comes off at once, while one that is on stays as it is.
    if (changing(n.gasmask) || n.charger != phase::none || one_shot_running(n)) {
        if (n.nightvision == phase::worn_off)
            n.nightvision = phase::ending;
        return;
    }
    switch (s.h()) {
    case hands::showing:
    case hands::shown: s.put_away(); return;
    case hands::empty: n.nightvision = phase::ending; return;
    case hands::putting_away:
        n.nightvision = phase::ending;
        s.civil_check();
        return;
    case hands::hidden:
        if (n.nightvision == phase::worn_off)
            n.nightvision = phase::ending;
        return;
    case hands::unnamed: return;
    }
}

// A device being put on or taken off is finished together with the
// one-shot `field`; true when one was.
bool finish_device_with(step& s, s32 state_t::*field)
{
    state_t& n = s.n;
    // Points at the phase to settle. The mask is tried first and the chain stops at one match, so
    // no more than one device is settled per step.
    s32* device = nullptr;
    s32 settled = 0;
    if (n.gasmask == phase::starting)
        device = &n.gasmask, settled = phase::done;
    else if (n.gasmask == phase::ending)
        device = &n.gasmask, settled = phase::none;
    else if (n.nightvision == phase::starting)
        device = &n.nightvision, settled = phase::worn_off;
    else if (n.nightvision == phase::ending)
        device = &n.nightvision, settled = phase::none;
    if (!device)
        return false;
    *device = settled;
    // Device and one-shot change together: a medkit asked for with the night vision at starting
    // gives nightvision worn_off and medkit 1 in one step, without clearing the hands.
    n.*field = 1;
    s.civil_check();
    return true;
}

// The medkit, the claymore and the loot bundle (`bundle`: a charger in use
// gives no change, and hidden hands too).
void use_one_shot(step& s, s32 state_t::*field, bool bundle)
{
    state_t& n = s.n;
    if (finish_device_with(s, field))
        return;
    if (n.nightvision == phase::switching_on || n.nightvision == phase::switching_off ||
        n.charger == phase::starting || one_shot_running(n))
        return;
    // For the bundle a charger means refusal and stays where it is; for the others charger_first
    // puts it away and the one-shot waits for a later step.
    if (bundle ? n.charger != phase::none : charger_first(s))
        return;
    if (bundle && s.h() == hands::hidden)
        return;
    hands_first(s, [&] { n.*field = 1; });
}

// The grenade, the machete strike and the throwing knife.
void throw_one_shot(step& s, s32 state_t::*field)
{
    state_t& n = s.n;
    // The strike goes ahead beside a device being put on or taken off. Unlike finish_device_with
    // it leaves the device's phase as it is, and the two switching phases of the night vision
    // still hold it back through devices_busy.
    if (field == &state_t::fast_knife && (changing(n.gasmask) || changing(n.nightvision))) {
        n.fast_knife = 1;
        s.civil_check();
        return;
    }
    if (devices_busy(n) || charger_first(s))
        return;
    hands_first(s, [&] { n.*field = 1; }, [&] { s.r.return_active_item = true; });
}

// Target charger 1 and charger 5: the weapon civil forbids goes away.
void charger_put_away_for_civil(step& s)
{
    if (s.t().civil.empty())
        return;
    // The first forbidden kind in this order replaces n.item: with both primaries forbidden the
    // record ends as primary 1 being put away.
    for (s32 kind : {inventory_player::secondary_kind, primary_1_kind, primary_2_kind})
        if (!s.civil_kind(kind)) {
            s.n.item = kind;
            s.put_away();
            s.clear_one_shots();
            return;
        }
}

void charger_ended(step& s)
{
    // The real target goes to none together with the next state; left at done or ending it could
    // make request_for pick the charger again in the step the timer brings.
    s.n.charger = s.r.real_charger = phase::none;
    s.civil_check();
    s.arm(timer);
}

void charger_take_up(step& s)
{
    state_t& n = s.n;
    switch (n.charger) {
    case phase::starting:
        n.charger = phase::done;
        s.civil_check();
        return;
    case phase::done: s.civil_check(); return;
    case phase::ending:
        charger_ended(s);
        charger_put_away_for_civil(s);
        return;
    default: break;
    }
    switch (s.h()) {
    case hands::empty: n.charger = phase::starting; return;
    case hands::showing:
    case hands::shown: s.put_away(); return;
    case hands::putting_away:
        // The item is hidden, not cleared from the record, so the timer's step takes the hidden
        // row and starts the charger.
        s.hide();
        s.arm(timer);
        if (n.item == primary_2_kind)
            s.civil_check();
        return;
    case hands::hidden:
        n.charger = phase::starting;
        s.civil_check();
        return;
    case hands::unnamed: return;
    }
}

void charger(step& s)
{
    state_t& n = s.n;
    if (!n.quiet_devices())
        return;
    const bool wished = s.t().charger == phase::done;
    const bool in_hand = n.charger == phase::starting || n.charger == phase::done;
    if (wished && !s.civil(civil_bit::charger) && in_hand) {
        n.charger = phase::ending;
        return;
    }
    if (wished) {
        charger_take_up(s);
        return;
    }
    if (in_hand) {
        n.charger = phase::ending;
        s.civil_check();
        s.arm(timer);
    } else if (n.charger == phase::ending) {
        charger_ended(s);
    }
}

// ---- the hand item ----

// Step 1: a device the target no longer asks for is finished; true when one
// was.
bool finish_device_for_wish(step& s, s32 wish)
{
    state_t& n = s.n;
    bool ending = false;
    if (n.gasmask == phase::starting) {
        n.gasmask = phase::done;
    } else if (n.gasmask == phase::ending) {
        n.gasmask = phase::none, ending = true;
    } else if (n.nightvision == phase::starting) {
        n.nightvision = phase::worn_off;
    } else if (n.nightvision == phase::ending && (wish == primary_1_kind || wish == primary_2_kind)) {
        // A removal is cut short for a wished primary weapon; for the secondary or the map the
        // chain ends in false and devices_hold_hands deals with it.
        n.nightvision = phase::none, ending = true;
    } else {
        return false;
    }
    // The wished item comes up in the step that settles the device: a mask at starting and an
    // allowed primary 1 give mask done and primary 1 at starting.
    if (s.wish_allowed(wish)) {
        s.clear_one_shots();
        s.show(wish);
    } else if (ending) {
        s.empty_hands();
    } else {
        // Nothing else moves: the timer brings the next step.
        s.arm(timer);
    }
    if (wish == primary_2_kind || wish == map_kind)
        s.civil_check();
    return true;
}

// Step 2: the running one-shot ends.
bool finish_one_shot(step& s, s32 wish)
{
    if (!one_shot_running(s.n))
        return false;
    // Ending a one-shot takes the whole step, so the devices and the charger are looked at in the
    // next one. Without an allowed wish the hands stay as they are.
    s.clear_one_shots();
    s.civil_check();
    if (wish != no_kind && s.wish_allowed(wish))
        s.show(wish);
    return true;
}

// The night vision being taken off that no request asks for any more: its
// own report normally ends it; a device no longer held (or no longer worn)
// never reports, so the removal ends here, and otherwise the timer brings
// the step back in case the report does not come.
void vision_removal_unasked(step& s)
{
    if (!s.f.nightvision_worn)
        s.n.nightvision = phase::none;
    s.arm(timer);
}

// Steps 3 and 4: true when the devices or the charger decided the step.
bool devices_hold_hands(step& s, s32 wish)
{
    state_t& n = s.n;
    // Must stand before the next test: ending is not a settled phase, so that test would return
    // true and leave the removal waiting with nothing scheduled.
    if (n.nightvision == phase::ending && mask_settled(n.gasmask)) {
        vision_removal_unasked(s);
        return true;
    }
    if (!mask_settled(n.gasmask) || !vision_settled(n.nightvision) || n.charger == phase::starting)
        return true;
    if (n.charger == phase::done) {
        n.charger = phase::ending;
        s.civil_check();
        if (wish != no_kind)
            s.arm(timer);
        return true;
    }
    if (n.charger == phase::ending) {
        // A wished weapon cuts the charger's removal short. For the map or empty hands the step
        // still returns true, so the hands wait and nothing changes.
        if (is_weapon(wish)) {
            n.charger = phase::none;
            s.civil_check();
            s.arm(timer);
        }
        return true;
    }
    return false;
}

// Drop first; true when the drop decided the step.
bool drop_first(step& s, s32 wish)
{
    state_t& n = s.n;
    if (s.f.drop_slot != inventory_player::item2_slot(n.item))
        return false;
    const bool wished = wish == n.item;
    switch (s.h()) {
    case hands::shown:
        if (n.item == map_kind && wished) {
            s.civil_check();
            return true;
        }
        [[fallthrough]];
    case hands::showing:
        s.put_away();
        if (n.item == primary_1_kind && wish == primary_2_kind)
            s.arm(timer);
        return true;
    case hands::putting_away:
        // An item no longer wished goes on to hands_from_putting_away without a drop being asked
        // for in this step.
        if (!wished)
            return false;
        s.r.item_drop = true;
        if (n.item == map_kind)
            s.show(map_kind);
        return true;
    default: return false;
    }
}

void hands_from_empty(step& s, s32 wish)
{
    if (wish == no_kind)
        return;
    if (s.wish_allowed(wish))
        s.show(wish);
    else
        s.civil_check();
}

// Showing or shown k: k stays only while it is wished and civil allows it
// (the map too: taken out against civil mode, it goes away again).
bool keeps_shown(const step& s, s32 wish) { return wish == s.n.item && s.civil_kind(wish); }

void hands_from_showing(step& s, s32 wish)
{
    if (!keeps_shown(s, wish)) {
        s.put_away();
        return;
    }
    s.n.action = phase::done;
    s.r.notify = wish != map_kind;
}

void hands_from_shown(step& s, s32 wish)
{
    if (keeps_shown(s, wish)) {
        s.civil_check();
        return;
    }
    // The change from primary 1 to primary 2 arms the timer instead of relying on the item's
    // report, as drop_first does for the same pair.
    const bool to_second = s.n.item == primary_1_kind && wish == primary_2_kind;
    s.put_away();
    if (to_second)
        s.arm(timer);
}

void hands_from_putting_away(step& s, s32 wish)
{
    // Kept because show() and empty_hands() overwrite n.item, while the tests below compare the
    // old item with the wish.
    const s32 k = s.n.item;
    if (wish == no_kind || !s.wish_allowed(wish)) {
        s.empty_hands();
        if (!(k == map_kind && wish == primary_1_kind))
            s.civil_check();
        return;
    }
    // The wish may equal k: an item wished again on its way down comes straight back up, without
    // the check. From secondary to primary 1 the record becomes primary 1 at starting and the
    // check is asked for.
    s.show(wish);
    if (wish != k && !(k == map_kind && wish == primary_1_kind))
        s.civil_check();
}

void hands_from_hidden(step& s, s32 wish)
{
    const s32 k = s.n.item;
    if (wish == no_kind)
        return;
    if (!s.wish_allowed(wish)) {
        // A hidden map stays on record when the wish is forbidden; another hidden item is cleared
        // once a different one is wished.
        if (k == map_kind)
            return;
        if (k != wish)
            s.empty_hands();
        s.civil_check();
        return;
    }
    s.show(wish);
    // The map taken out again asks for the check, another item after it not;
    // after a hidden weapon only another item does.
    if (k == map_kind ? wish == k : wish != k)
        s.civil_check();
}

void hand_rules(step& s, s32 wish)
{
    if (drop_first(s, wish))
        return;
    switch (s.h()) {
    case hands::empty: hands_from_empty(s, wish); return;
    case hands::showing: hands_from_showing(s, wish); return;
    case hands::shown: hands_from_shown(s, wish); return;
    case hands::putting_away: hands_from_putting_away(s, wish); return;
    case hands::hidden: hands_from_hidden(s, wish); return;
    case hands::unnamed: return;
    }
}

void hand_item(step& s)
{
    const s32 wish = wish_of(s.t());
    // A target in between, such as an item whose action is not done, is neither a wish nor empty
    // hands, and the step changes nothing.
    const bool empty = s.t().item == no_kind && s.t().action == phase::none;
    if (wish == no_kind && !empty)
        return;
    if (wish != no_kind && finish_device_for_wish(s, wish))
        return;
    if (finish_one_shot(s, wish) || devices_hold_hands(s, wish))
        return;
    hand_rules(s, wish);
}

// ---- the order of the requests ----

// The request whose entry condition holds first.
result::request_id request_for(const step& s)
{
    // Reads without changing anything, and the order of the tests is the priority. With filter and
    // medkit both at 1 the filter change wins, and the medkit has to wait until no earlier entry
    // holds.
    const state_t& t = s.t();
    if (t.filter == 1)
        return result::filter_change;
    if (gasmask_on_entry(s))
        return result::gasmask_on;
    if (t.gasmask == phase::ending)
        return result::gasmask_off;
    if (vision_worn_off_entry(s))
        return result::nightvision_worn_off;
    if (nightvision_on_entry(s))
        return result::nightvision_on;
    if (t.nightvision == phase::ending)
        return result::nightvision_taken_off;
    if (t.medkit == 1)
        return result::medkit;
    if (t.claymore == 1 || t.heap == 1)
        return result::claymore_or_heap;
    if (t.dynamite == 1)
        return result::grenade;
    if (t.fast_knife == 1 || t.drop_knife == 1)
        return result::knife_strike_or_throw;
    if (t.charger == phase::done || t.charger == phase::ending)
        return result::charger;
    return result::hand_item;
}

void run_request(step& s, result::request_id id)
{
    const state_t& t = s.t();
    switch (id) {
    case result::filter_change: filter_change(s); return;
    case result::gasmask_on: gasmask_on(s); return;
    case result::gasmask_off: gasmask_off(s); return;
    case result::nightvision_worn_off: nightvision_worn_off(s); return;
    case result::nightvision_on: nightvision_on(s); return;
    case result::nightvision_taken_off: nightvision_taken_off(s); return;
    case result::medkit: use_one_shot(s, &state_t::medkit, false); return;
    case result::claymore_or_heap:
        // When the target has both set, the claymore goes before the heap, just as the strike goes
        // before the throw further down.
        if (t.claymore == 1)
            use_one_shot(s, &state_t::claymore, false);
        else
            use_one_shot(s, &state_t::heap, true);
        return;
    case result::grenade: throw_one_shot(s, &state_t::dynamite); return;
    case result::knife_strike_or_throw:
        throw_one_shot(s, t.fast_knife == 1 ? &state_t::fast_knife : &state_t::drop_knife);
        return;
    case result::charger: charger(s); return;
    case result::hand_item: hand_item(s); return;
    }
}

} // namespace

transition_result choose_transition(inventory_player::inventory_state& next, const transition_facts& facts)
{
    step s{next, facts, {}};
    // Chosen before anything is changed, so the entry conditions compare the target with the state
    // as it came in. The request then writes through the reference, so its changes are in the
    // caller's record before the result is returned.
    const result::request_id id = request_for(s);
    s.r.request = id;
    run_request(s, id);
    return s.r;
}
