/*
 * Runs a player's hands and worn devices by keeping two descriptions side by side: a short history
 * of current states, whose newest entry is what the hands do now, and m_target, the wish they
 * should reach. Requests, loads and device steps write the wish; update() compares the two each
 * frame and steps the hands once they are idle. Saves and the handover to a plain inventory take
 * the wish, settled so that no half-finished motion is kept. init() and deinit() bracket the time
 * of control, and a loaded item waits by entity id until the level runs and on_after_load() can
 * find it.
 */
#include "game/items/inventory_player.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "core/log/log.h"
#include "core/math/matrix4.h"
#include "game/items/device.h"
#include "game/items/device_actions.h"
#include "game/items/inventory_owner.h"
#include "game/items/heap_info.h"
#include "game/items/inventory_item_object.h"
#include "game/items/inventory_player_local.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "game/throwables/loot/heap.h"
#include "game/weapons/weapon.h"
#include "game/weapons/weapon_ammo.h"
#include "objects/base/attachment.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "objects/base/parent_context.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace {

using object_ref = gtl::weak_ptr<uobject>;
using namespace inventory_player_local;

// The two lists have the same length and the same `field` in each place.
template <class List, class Field>
bool same_fields(const List& a, const List& b, Field field)
{
    // The caller picks the member by pointer, so one helper serves both the civil stack and the
    // drop list. The sizes are compared first because std::equal would otherwise read past a
    // shorter second list.
    const auto same = [field](const auto& x, const auto& y) { return x.*field == y.*field; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same);
}

} // namespace

// The raw item pointer is handed out only while the weak reference to its object still resolves.
// Callers get null for an item destroyed while its drop was queued.
inventory_item* inventory_player::item_drop::living_item() const
{
    return object.get() ? item : nullptr;
}

inventory_player::inventory_player(human& holder) : inventory(&holder), m_holder(holder) { reset_taken_weapon_data(); }

// Order matters: the contents and the state byte come over first, then the children, and only then
// is the current state built from the byte. A null source just invalidates the cache and leaves
// the silent mode at none.
void inventory_player::init(const inventory* from)
{
    m_silent_mode = silent_init;
    invalidate_cache();
    if (!from) {
        m_silent_mode = silent_none;
        return;
    }
    from->pass_on(*this);
    take_children();
    // The state byte the plain inventory kept over the gap names the hands
    // and the worn gas mask: they are the current state and the wish.
    inventory_state kept;
    // Example: a byte naming the primary_1 slot gives primary_1_kind with action done, while slot
    // 22 (none) gives no_kind with action none.
    kept.item = slot2_item(state_slot());
    kept.action = kept.item == no_kind ? phase::none : phase::done;
    kept.gasmask = (state_byte() & gasmask_bit) ? phase::done : phase::none;
    m_target = kept;
    // The wish a save or this body's last control left in the plain one
    // is the wish again; the devices it wears stayed on the body (or the
    // load wears them again), so they are worn in the current state too.
    // The step mode starts afresh: a wait for a report of the hands from
    // before the gap would wait in vain.
    if (const stored_hands& left = from->kept_hands(); left.held) {
        // restore() overwrites the whole wish, item and action included, but only the three worn
        // parts are copied into the current state below. Any other difference between the two is
        // left for a later step to work off.
        if (!m_target.restore(left))
            rlog("! inventory: a kept state of the hands holds codes without a rule: they read as at rest");
        kept.gasmask = m_target.gasmask;
        kept.nightvision = m_target.nightvision;
        kept.civil = m_target.civil;
    }
    state(kept);
    active_item_id_stored(from->active_item_id_stored());
    m_silent_mode = silent_none;
    if (active_item_id_stored() != no_item)
        after_load_due();
}

// Gives the contents back, then leaves the settled wish in the plain inventory for the next
// init(). The item id goes along only while a load is still waiting to be applied; otherwise
// no_item is stored, so the next takeover does not start an after-load pass for hands that were
// already set.
void inventory_player::deinit(inventory* to)
{
    if (!to)
        return;
    pass_on(*to);
    stored_hands left = m_target.saveable().stored();
    left.fsm_update_mode = u8(m_fsm_update_mode);
    to->keep_hands(left);
    to->active_item_id_stored(after_load_pending() ? active_item_id_stored() : no_item);
}

// ---- the hands' states ------------------------------------------------------------------------

void inventory_player::inventory_state::reset_state()
{
    // At rest means no_kind, 255 style "none" phases for the devices and charger, and 0 for the
    // one-shots. The take and the queued drops are let go too.
    item = no_kind;
    action = gasmask = nightvision = charger = phase::none;
    civil.clear(true);
    dynamite = fast_knife = drop_knife = filter = medkit = claymore = heap = 0;
    take_item = return_item = nullptr;
    take_object.reset();
    drops.reset();
}

// Kinds above primary_2_kind fall back to primary_1_kind, so this can't be used to choose empty
// hands. The action goes straight to done, with no drawing phase.
void inventory_player::inventory_state::set_item(s32 kind)
{
    item = kind > primary_2_kind ? primary_1_kind : kind;
    action = phase::done;
}

bool inventory_player::inventory_state::itake(u32 slot) const
{
    const inventory_item* waiting = waiting_take();
    return waiting && waiting->item_slot() == slot;
}

// take_item is a bare pointer and may outlive its item; take_object is the weak reference that
// tells. Read the waiting item through here rather than from take_item.
inventory_item* inventory_player::inventory_state::waiting_take() const
{
    return take_object.get() ? take_item : nullptr;
}

// Sets the pointer and its weak guard together, since one without the other makes waiting_take()
// wrong. Null cancels the wait.
void inventory_player::inventory_state::wait_take(inventory_item* item)
{
    take_item = item;
    take_object = gtl::weak_ptr<uobject>(item ? item->item_object() : nullptr);
}

// The one-shots hold 0 or 1, so a single OR over all seven is zero exactly when none is running.
bool inventory_player::inventory_state::one_shots_idle() const
{
    return (dynamite | fast_knife | drop_knife | filter | medkit | claymore | heap) == 0;
}

// Stricter than the device part of idle(): a device in its ending phase is not quiet here. Night
// vision that is worn but switched off counts as at rest.
bool inventory_player::inventory_state::quiet_devices() const
{
    return (gasmask == phase::done || gasmask == phase::none) &&
           (nightvision == phase::done || nightvision == phase::worn_off || nightvision == phase::none) &&
           one_shots_idle();
}

// Free hands hold something that is fully drawn; hands_empty() is the counterpart for no item at
// all. Both are false during a draw or a put-away, so neither is the negation of the other.
bool inventory_player::inventory_state::hands_free() const
{
    return action == phase::done && quiet_devices() && charger == phase::none;
}

bool inventory_player::inventory_state::hands_empty() const
{
    return item == no_kind && action == phase::none && quiet_devices() && charger == phase::none;
}

// Accepts more than quiet_devices(): a mask or night vision in its ending phase passes, as does a
// charger that is out. In return nothing may be waiting to be taken or dropped. Example: gasmask
// ending with all else at rest gives idle() true but hands_free() false.
bool inventory_player::inventory_state::idle() const
{
    const bool mask = gasmask == phase::done || gasmask == phase::ending || gasmask == phase::none;
    const bool vision = nightvision == phase::done || nightvision == phase::worn_off ||
                        nightvision == phase::ending || nightvision == phase::none;
    return (action == phase::done || action == phase::none) && mask && vision && one_shots_idle() &&
           (charger == phase::done || charger == phase::none) && !waiting_take() && drops.empty();
}

// Only the newest entry of the civil stack decides; the entries beneath it are not consulted. An
// empty stack allows everything.
bool inventory_player::inventory_state::civil_allows(u32 bit) const
{
    return civil.empty() || (civil.back().civil & bit) != 0;
}

// ---- the pending drops ------------------------------------------------------------------------

inventory_player::drop_list& inventory_player::drop_list::operator=(const drop_list& other)
{
    if (this == &other)
        return *this;
    // The source's lock is let go before this one's is taken.
    u_vector16<item_drop> copied = other.snapshot();
    // At no point are both locks held, so two lists assigned to each other from different threads
    // cannot deadlock.
    threading::scoped_lock<threading::spin_lock> held(m_lock);
    m_entries = std::move(copied);
    return *this;
}

// If the list cannot grow, the drop is logged and lost; the caller is not told.
void inventory_player::drop_list::append(const item_drop& drop)
{
    threading::scoped_lock<threading::spin_lock> held(m_lock);
    if (!m_entries.push_back(drop))
        rlog("! inventory: a drop could not be queued");
}

// The entries are moved to a local under the lock and destroyed after it, so whatever releasing a
// reference sets off does not run with the spin lock held. The list is given its starting room
// again for later appends.
void inventory_player::drop_list::reset()
{
    u_vector16<item_drop> gone;
    {
        threading::scoped_lock<threading::spin_lock> held(m_lock);
        gone = std::move(m_entries);
        m_entries.clear(true);
        (void)m_entries.reserve(inline_room);
    }
    // The targets are released outside the lock.
    gone.clear(true);
}

// Lists match when they hold the same item pointers in the same order. Targets, transforms and the
// attach flag are not compared.
bool inventory_player::drop_list::same_items(const drop_list& other) const
{
    threading::scoped_lock<threading::spin_lock> held(m_lock);
    return same_fields(m_entries, other.m_entries, &item_drop::item);
}

// Copies the front entry and leaves it queued. A consumer can act on the copy without the lock and
// then call remove_first() with its item.
bool inventory_player::drop_list::first(item_drop& out) const
{
    threading::scoped_lock<threading::spin_lock> held(m_lock);
    if (m_entries.empty())
        return false;
    out = m_entries[0];
    return true;
}

// Removes the front only if it still belongs to the given item, so a queue that changed since
// first() does not lose another item's drop. A null item removes whatever is in front. False means
// nothing was removed.
bool inventory_player::drop_list::remove_first(const inventory_item* item)
{
    item_drop gone;
    {
        threading::scoped_lock<threading::spin_lock> held(m_lock);
        if (m_entries.empty() || (item && m_entries[0].item != item))
            return false;
        gone = std::move(m_entries[0]);
        m_entries.erase(0u);
    }
    // Its target is released outside the lock.
    return true;
}

bool inventory_player::drop_list::empty() const { return size() == 0; }

// The count may be out of date as soon as the lock is released; use it as a hint when other
// threads can append.
u32 inventory_player::drop_list::size() const
{
    threading::scoped_lock<threading::spin_lock> held(m_lock);
    return m_entries.size();
}

u_vector16<inventory_player::item_drop> inventory_player::drop_list::snapshot() const
{
    // The returned copy is constructed before the guard is destroyed, so it is taken wholly under
    // the lock.
    threading::scoped_lock<threading::spin_lock> held(m_lock);
    return m_entries;
}

void inventory_player::inventory_state::idrop(inventory_item* dropped, const gtl::weak_ptr<uobject>& target,
                                             const _matrix& xform, bool attach_to_target,
                                             const gtl::weak_ptr<uobject>& object)
{
    // The entry refers to both the target and the dropped object weakly, so queuing a drop keeps
    // neither alive.
    drops.append({xform, target, dropped, u8(attach_to_target ? 1 : 0), object});
}

// ---- a state's archive layout -----------------------------------------------------------------

namespace {

using phase_t = inventory_player::phase;

constexpr bool one_of(s32 value, std::initializer_list<s32> codes)
{
    for (s32 code : codes)
        if (code == value)
            return true;
    return false;
}

// The codes the rules have rows for, per phase key (fast_slot_keys).
bool known_phase(u32 key, s32 value)
{
    switch (key) {
    case 0: // gasmask
    case 9: // charger
        return one_of(value, {phase_t::starting, phase_t::done, phase_t::ending, phase_t::none});
    case 1: // nightvision
        // Night vision has more codes than the mask or the charger, so the whole run from starting
        // to ending is accepted instead of named codes.
        return (value >= phase_t::starting && value <= phase_t::ending) || value == phase_t::none;
    default: // the seven one-shots
        return value == 0 || value == 1;
    }
}

// The neutral value of a phase key: devices and charger 255, one-shots 0.
s32 neutral_phase(u32 key) { return key == 0 || key == 1 || key == 9 ? phase_t::none : 0; }

} // namespace

// The position in this array is the key used by known_phase(), neutral_phase() and
// stored_hands::phases. Reordering or inserting a field would give existing saved data another
// meaning. Const callers cast constness away to reuse the table and must only read through it.
std::array<s32*, 10> inventory_player::inventory_state::phase_fields()
{
    return {&gasmask, &nightvision, &dynamite, &fast_knife, &drop_knife, &filter, &medkit, &claymore, &heap, &charger};
}

// Every field ends up with a code the rules know, even when the result is false; false only
// reports that something was replaced. The waiting take and the queued drops are not touched.
bool inventory_player::inventory_state::restore(const stored_hands& hands)
{
    bool odd = false;
    const u16 stored_item = hands.item;
    const bool odd_item = stored_item > map_kind && stored_item != no_kind;
    item = stored_item <= map_kind ? s32(stored_item) : no_kind;
    const s32 stored_action = hands.action;
    const bool known_action = one_of(stored_action, {phase::starting, phase::done, phase::ending, phase::none});
    // A stored action is trusted only together with a valid item. Example: an unknown item with
    // action done becomes no_kind with none, while a known item with an unknown action becomes
    // that item with done.
    action = known_action && !odd_item ? stored_action : (item == no_kind ? phase::none : phase::done);
    odd |= odd_item || !known_action;
    const std::array<s32*, 10> fields = phase_fields();
    for (u32 key = 0; key < fields.size(); ++key) {
        const s32 stored = hands.phases[key];
        const bool known = known_phase(key, stored);
        *fields[key] = known ? stored : neutral_phase(key);
        odd |= !known;
    }
    civil = hands.civil;
    return !odd;
}

// The inverse of restore(), narrowing each code to its stored width. Pending takes and drops have
// no place in the stored form and are left out.
inventory::stored_hands inventory_player::inventory_state::stored() const
{
    stored_hands hands;
    hands.item = u16(item);
    hands.action = u8(action);
    const std::array<s32*, 10> fields = const_cast<inventory_state&>(*this).phase_fields();
    for (u32 key = 0; key < fields.size(); ++key)
        hands.phases[key] = u8(*fields[key]);
    hands.civil = civil;
    return hands;
}

void inventory_player::inventory_state::load(u_archive& in)
{
    stored_hands hands;
    hands.read(in);
    // The warning is held back when the archive itself failed, because odd codes are then a result
    // of the failed read.
    if (!restore(hands) && !in.failed())
        rlog("! inventory: a saved state of the hands holds codes without a rule: they read as at rest");
}

void inventory_player::inventory_state::save(u_archive& out) const { stored().write(out); }

// Builds a state with each motion replaced by a resting phase, since a loaded game can't resume
// halfway through an animation. One-shots, takes and drops are not copied, so an unfinished throw
// or medkit use is not saved.
inventory_player::inventory_state inventory_player::inventory_state::saveable() const
{
    inventory_state saved;
    saved.item = item;
    saved.action = item == no_kind ? phase::none : phase::done;
    saved.gasmask = gasmask == phase::starting ? phase::done : gasmask == phase::ending ? phase::none : gasmask;
    // Both putting on and switching off settle as worn but off; switching on settles as done, and
    // taking off as not worn.
    saved.nightvision = nightvision == phase::starting || nightvision == phase::switching_off ? phase::worn_off
                        : nightvision == phase::switching_on                                 ? phase::done
                        : nightvision == phase::ending                                       ? phase::none
                                                                                             : nightvision;
    saved.charger = charger == phase::starting ? phase::done : charger == phase::ending ? phase::none : charger;
    saved.civil = civil;
    return saved;
}

void inventory_player::inventory_state::smart_save(u_archive& out) const { saveable().save(out); }

bool inventory_player::inventory_state::equal_civil(const inventory_state& other) const
{
    return same_fields(civil, other.civil, &s_civil::civil);
}

// update() relies on this to see whether the wish is met, so a field added to the state needs a
// place here, or a wish that differs only in it gets no step. Cheap comparisons come first and the
// locked drop list last.
bool inventory_player::inventory_state::operator==(const inventory_state& other) const
{
    if (item != other.item || action != other.action || !equal_civil(other) || take_item != other.take_item)
        return false;
    const std::array<s32*, 10> mine = const_cast<inventory_state&>(*this).phase_fields();
    const std::array<s32*, 10> theirs = const_cast<inventory_state&>(other).phase_fields();
    for (u32 key = 0; key < mine.size(); ++key)
        if (*mine[key] != *theirs[key])
            return false;
    return equal_drop(other);
}

// Exact inverse of slot2_item() for the four kinds held in the hands; anything else maps to
// no_slot there and to no_kind here in reverse.
u32 inventory_player::item2_slot(s32 kind)
{
    switch (kind) {
    case secondary_kind: return eslot::secondary;
    case primary_1_kind: return eslot::primary_1;
    case primary_2_kind: return eslot::primary_2;
    case map_kind: return eslot::map;
    default: return eslot::no_slot;
    }
}

s32 inventory_player::slot2_item(u32 slot)
{
    switch (slot) {
    case eslot::secondary: return secondary_kind;
    case eslot::primary_1: return primary_1_kind;
    case eslot::primary_2: return primary_2_kind;
    case eslot::map: return map_kind;
    default: return no_kind;
    }
}

// Picks the one slot that occupies the hands, by priority: running one-shots, then devices being
// put on or taken off, then the hand item. Example: medkit 1 with a primary_1 item gives the
// medkit slot. A mask with phase done is merely worn and does not count.
u32 inventory_player::state2_slot(const inventory_state& s)
{
    const auto changing = [](s32 phase_code) { return phase_code == phase::starting || phase_code == phase::ending; };
    if (s.filter == 1)
        return eslot::filter;
    if (s.medkit == 1)
        return eslot::medkit;
    if (s.claymore == 1)
        return eslot::claymore;
    if (s.heap == 1)
        return eslot::heap;
    if (s.dynamite == 1)
        return eslot::grenade;
    if (s.fast_knife == 1)
        return eslot::macheta;
    if (s.drop_knife == 1)
        return eslot::knife;
    if (changing(s.gasmask))
        return eslot::gasmask;
    if (changing(s.nightvision))
        return eslot::nightvision;
    if (changing(s.charger))
        return eslot::charger;
    return item2_slot(s.item);
}

// Keeps at most three states, newest last. Once full, a state with the same item replaces the
// newest, so the older entries still show earlier items: [A, B, C] plus an updated C gives [A, B,
// C'], while D gives [B, C, D]. Pass a separate copy, as entries are moved before s is read.
void inventory_player::state(const inventory_state& s)
{
    if (m_state_count == 3 && m_states[2].item == s.item) {
        m_states[2] = s;
        return;
    }
    if (m_state_count == 3) {
        m_states[0] = std::move(m_states[1]);
        m_states[1] = std::move(m_states[2]);
        m_state_count = 2;
    }
    m_states[m_state_count++] = s;
}

// True when nothing stops the hands from changing. With current_only the takes and drops waiting
// in the wish are ignored, which lets update() start the very step that will serve them. A held
// weapon has the last word through can_deactivate().
bool inventory_player::global_idle(int check_special, int current_only) const
{
    if (!state().idle())
        return false;
    if (!current_only && (m_target.waiting_take() || !m_target.drops.empty()))
        return false;
    inventory_item* held = active_item(0, 0, 0);
    if (!held)
        return true;
    const weapon* gun = as_weapon(held);
    if (check_special && gun && gun->special_item_busy())
        return false;
    // An item that is no weapon answers as the plain item: not busy.
    return !gun || gun->can_deactivate();
}

bool inventory_player::special_item_idle() const
{
    const weapon* gun = as_weapon(active_item(0, 0, 0));
    return !gun || !gun->special_item_busy();
}

// Looks at the current state and the wish alike, so an action already asked for counts before it
// has begun.
bool inventory_player::transient_action() const
{
    const inventory_state& n = state();
    const inventory_state& t = m_target;
    const auto running = [](const inventory_state& s) {
        return s.fast_knife == 1 || s.drop_knife == 1 || s.dynamite == 1 || s.heap == 1 || s.claymore == 1;
    };
    if (running(n) || running(t))
        return true;
    const bool pad = gamepad_mode();
    // A charger in otherwise quiet hands counts as transient without a gamepad; with one, only a
    // wished medkit makes it so.
    if (n.charger == phase::done && n.quiet_devices())
        return !pad || t.medkit == 1;
    if (t.charger == phase::done && t.quiet_devices() && !pad)
        return true;
    return n.medkit == 1 || t.medkit == 1;
}

// ---- ending a one-shot or a device's removal ------------------------------------------------

bool inventory_player::transient_item(inventory_state& s, u32 slot, int flag)
{
    inventory_state& t = m_target;
    const inventory_state& n = state();
    // Clears the field in the caller's state and in the wish together. Clearing just one would
    // leave a difference that update() takes for a new request and starts the action again.
    const auto both = [&](s32 inventory_state::*field, s32 value) { t.*field = s.*field = value; };
    switch (slot) {
    case eslot::knife: both(&inventory_state::drop_knife, 0); return true;
    case eslot::grenade:
    case eslot::grenade_sticky:
    case eslot::grenade_flame: both(&inventory_state::dynamite, 0); return true;
    case eslot::gasmask:
        // The removal is completed only if the wish still asks for it. If the wish changed during
        // the motion, false is returned and both states stay as they are.
        if (n.gasmask != phase::ending || t.gasmask != phase::ending)
            return false;
        both(&inventory_state::gasmask, phase::none);
        return true;
    case eslot::nightvision:
        if (n.nightvision != phase::ending || t.nightvision != phase::ending)
            return false;
        both(&inventory_state::nightvision, phase::none);
        return true;
    case eslot::medkit: both(&inventory_state::medkit, 0); return true;
    case eslot::filter: both(&inventory_state::filter, 0); return true;
    case eslot::macheta: both(&inventory_state::fast_knife, 0); return true;
    case eslot::charger:
        // The charger shares the hands with the devices, so besides both sides ending, the devices
        // and one-shots must be quiet in both.
        if (n.charger != phase::ending || t.charger != phase::ending || !n.quiet_devices() || !t.quiet_devices())
            return false;
        both(&inventory_state::charger, phase::none);
        return true;
    case eslot::claymore: both(&inventory_state::claymore, 0); return true;
    case eslot::heap: both(&inventory_state::heap, 0); return true;
    // No particular slot: with the flag, the throwable and the dropped knife are ended.
    // Independently of it, a wish for night vision is lowered to worn but off when the newest
    // civil entry forbids it.
    case eslot::none:
        if (flag) {
            both(&inventory_state::dynamite, 0);
            both(&inventory_state::drop_knife, 0);
        }
        if ((n.nightvision == phase::switching_on || n.nightvision == phase::worn_off) && !s.civil.empty() &&
            (s.civil.back().civil & civil_bit::nightvision) == 0)
            t.nightvision = phase::worn_off;
        return flag != 0;
    default: return false;
    }
}

// Changes only the wish; the current state keeps its phase until a step acts on the difference.
void inventory_player::update_target_state(u32 slot)
{
    if (slot == eslot::gasmask)
        m_target.gasmask = phase::none;
    else if (slot == eslot::nightvision)
        m_target.nightvision = phase::none;
}

// ---- persistence ------------------------------------------------------------------------------

void inventory_player::load_dynamic(u_archive& in)
{
    inventory::load_dynamic(in);
    // Fills the history up to three entries at rest, leaving those already present alone. From
    // here on state() replaces or shifts entries instead of appending.
    while (m_state_count < 3)
        m_states[m_state_count++].reset_state();
    m_target.set_item(primary_1_kind);
    fast_slot(eslot::none);
    m_fsm_update_mode = fsm_none;
    m_silent_slots = 0;
    invalidate_cache();
    m_silent_mode = silent_none;
    m_fsm_call_pending = 0;
    reset_taken_weapon_data();
}

void inventory_player::unload_dynamic()
{
    inventory::unload_dynamic();
    // The entries are reset in place and the count stays, so state() still has a newest entry to
    // return after the unload.
    for (u32 i = 0; i < m_state_count; ++i)
        m_states[i].reset_state();
    m_target.reset_state();
    m_held_inputs.clear(true);
    fast_slot(eslot::grenade);
    m_fsm_update_mode = fsm_none;
}

// Reads in the order save_active() writes: the hands' state, the fast slot, the step mode. Only
// the wish is loaded; the current state catches up after the level runs.
void inventory_player::load_active(u_archive& in, u16)
{
    m_target.load(in);
    if (!gamepad_mode())
        m_target.charger = phase::none;
    // The devices to put back quietly are those the prepared wish still
    // wears (the preparation drops one the body can no longer use).
    inventory_state prepared = m_target;
    process_target_state(&prepared, 0, 0, 0);
    // One bit per slot number, so a body wearing both devices gets two bits set. Night vision
    // counts as worn even when switched off.
    m_silent_slots = (prepared.gasmask == phase::done ? 1u << eslot::gasmask : 0u) |
                     (prepared.nightvision == phase::done || prepared.nightvision == phase::worn_off
                          ? 1u << eslot::nightvision
                          : 0u);
    fast_slot(read_fast_slot(in));
    const u8 mode = in.r_u8(0, "_fsm_update_mode");
    if (mode > fsm_wait && !in.failed())
        rlog("! inventory: a saved step mode %u: none", mode);
    // A mode above fsm_wait has no meaning to the step and is read as none.
    m_fsm_update_mode = mode > fsm_wait ? fsm_none : mode;
    invalidate_cache();
    m_silent_mode = silent_loaded;
}

// Saves the wish and not the current state, so what the player last asked for survives a save made
// in the middle of a change.
void inventory_player::save_active(u_archive& out) const
{
    m_target.smart_save(out);
    out.w_u8(0, "_fast_slot", "u8", u8(fast_slot()));
    out.w_u8(0, "_fsm_update_mode", "u8", u8(m_fsm_update_mode));
}

// Translates the stored item id when entities got new ids. An id missing from the map stays
// unchanged. It has an effect only before on_after_load() looks the id up.
void inventory_player::correct_links(const void* id_map)
{
    const auto* moved = static_cast<const entities_core::id_map*>(id_map);
    if (!moved || active_item_id_stored() == no_item)
        return;
    if (const auto* found = moved->find(active_item_id_stored()); found != moved->end())
        active_item_id_stored(found->second);
}

void inventory_player::update_fast_call() { m_holder.on_fast_cb(); }

// Empties the civil stack in the whole history and in the wish, after which civil_allows() answers
// true for any bit.
void inventory_player::nl_reset()
{
    for (u32 i = 0; i < m_state_count; ++i)
        m_states[i].civil.clear(true);
    m_target.civil.clear(true);
}

// ---- the keys held ----------------------------------------------------------------------------

void inventory_player::hold_input(s32 kind)
{
    // A refused press still records: without its release the list would
    // grow past its 16-bit count.
    if (m_held_inputs.size() >= max_held_inputs)
        return;
    (void)grown(m_held_inputs.push_back(kind), "held keys");
}

// Removes one entry per call, so a kind recorded twice stays held until its second release. The
// last entry fills the gap, which means the list's order has no meaning.
void inventory_player::release_input(s32 kind)
{
    for (u32 i = 0; i < m_held_inputs.size(); ++i)
        if (m_held_inputs[i] == kind) {
            m_held_inputs[i] = m_held_inputs.back();
            m_held_inputs.pop_back();
            return;
        }
}

bool inventory_player::input_state(s32 kind) const
{
    for (s32 held : m_held_inputs)
        if (held == kind)
            return true;
    return false;
}

// ---- the step ---------------------------------------------------------------------------------

bool inventory_player::select_slot(u32 slot)
{
    // An empty or unusable slot changes nothing and returns false.
    inventory_item* next = useful_in_slot(slot);
    if (!next)
        return false;
    hand_over(active_item(0, 0, 0), *next, slot);
    return true;
}

void inventory_player::hand_over(inventory_item* current, inventory_item& next, u32 slot)
{
    // Must precede the state changes: an explicit choice ends a pending load, which would
    // otherwise put the loaded item over it in a later frame.
    chosen_before_load();
    // Read before the state changes, because the owner is told the old slot at the very end.
    const u32 old_slot = active_slot();
    inventory_state now = state();
    // The state may name the item while it is not in the hands: being put
    // away, or hidden (a weapon taken into the slot of one put away).
    weapon* gun = as_weapon(&next);
    const bool in_hands = current == &next && now.action != phase::ending && !(gun && gun->is_hidden());
    const s32 kind = slot2_item(slot);
    // A slot outside the four hand kinds is remembered as a direct placement, and update() takes
    // no step of its own until end_direct_placement() clears it.
    m_switched_slot = kind == no_kind ? slot : eslot::no_slot;
    // A slot without a kind: the hand item is put away while it is held.
    now.item = kind == no_kind ? now.item : kind;
    now.action = kind == no_kind ? phase::none : phase::done;
    // The wish gets the same item and action as the current state, so this switch leaves no
    // difference for update() to animate.
    m_target.item = now.item;
    m_target.action = now.action;
    state(now);
    sync_state_byte();
    if (in_hands)
        return;
    // The old weapon is put away before the new one is activated. If the same weapon was hidden or
    // being put away, it is only activated again and the owner gets no slot notice.
    if (weapon* old = as_weapon(current); old && current != &next)
        old->deactivate();
    if (gun)
        (void)gun->activate();
    if (owner() && current != &next)
        owner()->on_slot_changed(old_slot, slot, current, &next);
}

// Clearing the slot lets update() step the hands again. The item is looked up first, since the
// slot is the only record of what was placed.
void inventory_player::end_direct_placement()
{
    inventory_item* placed = useful_in_slot(m_switched_slot);
    m_switched_slot = eslot::no_slot;
    if (weapon* gun = as_weapon(placed))
        gun->deactivate();
}

// Sets the silent mode that on_after_load() would set, so devices still in m_silent_slots are put
// back quietly although the loaded hand item is dropped.
void inventory_player::chosen_before_load()
{
    if (after_load_pending())
        m_silent_mode = m_silent_slots ? silent_pending : silent_none;
}

void inventory_player::sync_state_byte()
{
    // save_network() keeps the top two bits of the byte it is given, so the present byte has to be
    // read first. Call this after state(), because the slot and mask bits come from the current
    // state.
    u8 byte = state_byte();
    save_network(byte);
    set_state(byte);
}

// ---- the hands after a load -------------------------------------------------------------------

u16 inventory_player::active_item_id() const
{
    // The object in the hands wins. Before a load has been applied the stored id answers instead,
    // so saving again at that moment does not lose the loaded item.
    inventory_item* held = active_item(1, 1, 0);
    const uobject* object = held ? held->item_object() : nullptr;
    if (object)
        return object->id;
    return after_load_pending() ? active_item_id_stored() : no_item;
}

void inventory_player::update()
{
    // Runs first, so that the comparison below sees the wish with the loaded item in it.
    if (after_load_pending() && level_running())
        on_after_load(0);
    // A wish written while the hands were busy got no step (an action steps
    // only idle hands, and nothing reports the end of a reload): once they
    // are idle, the frame's step meets it. Not while a tool's direct
    // placement holds a throwable in the hands.
    if (!m_fsm_call_pending && m_switched_slot == eslot::no_slot && global_idle(0, 1) && !(state() == m_target))
        on_fsm_step(0, eslot::none, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0);
    // Hands left drawing or putting away a weapon whose motion is over, with
    // no timed step armed, would wait for ever: its report came before the
    // state it answers, or a step that changed nothing (a quiet device step)
    // cancelled the timer meant to bring the next one. The timer brings it.
    else if (!m_fsm_call_pending && hands_wait_in_vain())
        update_fsm_call(fsm_call_now);
}

void inventory_player::on_after_load(int quiet)
{
    invalidate_cache();
    const u16 id = active_item_id_stored();
    uobject* object = id != no_item && g_entities ? g_entities->e_find(id).get() : nullptr;
    // The id must name an existing entity that is an item carried by this holder; an item that has
    // since moved elsewhere is treated as not found.
    const inventory_item* item = object && object->parent.get() == &m_holder ? object->dcast_inventory_item() : nullptr;
    const u32 slot = item ? item->item_slot() : eslot::none;
    const s32 kind = slot2_item(slot);
    // Only the secondary and primary_2 kinds are kept. A missing item gives slot none, hence
    // no_kind, and ends as primary_1_kind, as does a map.
    m_target.set_item(kind == secondary_kind || kind == primary_2_kind ? kind : primary_1_kind);
    m_silent_mode = m_silent_slots ? silent_pending : silent_none;
    // The quick-throw slot follows what the load brought.
    update_fast_call();
    if (g_level && g_level->loaded_from_save)
        device_actions::restore_worn(*this);
    // Worn devices are restored before this step so that it works from them. With quiet set, or
    // with busy hands, no step is taken here.
    if (!quiet && global_idle(0, 1))
        on_fsm_step(0, eslot::none, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0);
    for (u32 weapon_slot : {eslot::secondary, eslot::primary_1, eslot::primary_2})
        if (inventory_item* carried = get_item(weapon_slot, 1))
            if (weapon_magazined* firearm = carried->dcast_weapon_magazined())
                firearm->call_attacher_spawner();
}

// ---- the network state ------------------------------------------------------------------------

void inventory_player::load_network(u8) {}

// Packs the slot and the worn mask into the byte and keeps its top two bits. Example: 0xC0 with
// slot 22 (none) and no mask gives 0xD6. A mask being put on or taken off is not reported, only
// one with phase done.
void inventory_player::save_network(u8& state) const
{
    const u32 slot = active_slot();
    const u8 mask = this->state().gasmask == phase::done ? gasmask_bit : 0;
    state = u8((state & 0xC0) | (slot & slot_bits) | mask);
}

// Rebuilds a state from the byte, the reverse of save_network(). A slot number above 22 is read as
// 22, so 25 means empty hands. One-shot slots set just their flag and leave the item unnamed. The
// wish is not changed.
void inventory_player::update_net_state(u8 byte)
{
    u32 slot = byte & slot_bits;
    if (slot > eslot::no_slot)
        slot = eslot::no_slot;
    inventory_state s;
    switch (slot) {
    case eslot::knife: s.drop_knife = 1; break;
    case eslot::grenade: s.dynamite = 1; break;
    case eslot::medkit: s.medkit = 1; break;
    case eslot::filter: s.filter = 1; break;
    case eslot::macheta: s.fast_knife = 1; break;
    case eslot::charger: s.charger = phase::done; break;
    case eslot::claymore: s.claymore = 1; break;
    case eslot::heap: s.heap = 1; break;
    default: break;
    }
    if (byte & gasmask_bit)
        s.gasmask = phase::done;
    if (const s32 kind = slot2_item(slot); kind != no_kind) {
        s.item = kind;
        s.action = phase::done;
    }
    state(s);
}
