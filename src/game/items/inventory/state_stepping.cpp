// The hands' state machine step (transition_rules.h): one transition from
// the current state toward the target, applied, and the next step
// arranged: the item addressed reports back, the owner's timer fires
// after the longest item motion, or an item's state change arms it.

#include "game/items/inventory/transition_rules.h"
#include "game/items/inventory_owner.h"
#include "game/items/inventory_player_local.h"
#include "objects/base/chud_item.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"

using namespace inventory_player_local;

namespace {

using state_t = inventory_player::inventory_state;

// The slot of the first pending drop's item, eslot::none without one.
u32 first_drop_slot(const state_t& target)
{
    inventory_player::item_drop first;
    if (!target.drops.first(first))
        return eslot::none;
    const inventory_item* item = first.living_item();
    return item ? item->item_slot() : eslot::none;
}

// Step 10: a quiet step takes over the target's settled devices.
void take_silent_values(state_t& next, const state_t& target)
{
    if (target.gasmask == inventory_player::phase::none || target.gasmask == inventory_player::phase::done)
        next.gasmask = target.gasmask;
    if (target.nightvision == inventory_player::phase::worn_off)
        next.nightvision = target.nightvision;
}

void release_view_model(inventory_item* item)
{
    uobject* object = item ? item->item_object() : nullptr;
    if (chud_item_container* view = object ? object->dcast_chud_item_container() : nullptr)
        view->destroy_hud_item();
}

} // namespace

void inventory_player::on_fsm_step(int reselect, u32 done_slot, int done_flag, int clear_return_item,
                                   int reprioritize, int direct, int civil_limits, int silent, int force,
                                   int silent_only, int drop_hud, int silent_done)
{
    // A tool's direct placement holds the hands until a wish moves them:
    // a step meanwhile (the placed item's own report, the timer) leaves it
    // alone, and a wish puts the placed item away first.
    if (m_switched_slot != eslot::no_slot) {
        if (state() == m_target)
            return;
        end_direct_placement();
    }
    // Steps 1-3: the working copies; a one-shot still running ends the
    // step (its own report ends it).
    inventory_state next = state();
    (void)transient_item(next, done_slot, done_flag);
    inventory_state target = m_target;
    if (is_transient_slot(state2_slot(next), 1))
        return;
    transition_result chosen;
    chosen.request = 0;
    if (direct) {
        next = target;
    } else {
        // Step 5: nothing to do once the prepared wish is met.
        process_target_state(&target, reselect, reprioritize, civil_limits);
        if (state() == target) {
            if (drop_hud)
                release_view_model(active_item(0, 0, 0));
            m_fsm_call_pending = 0;
            return;
        }
        // Step 6: with the HUD off the whole wish is applied at once.
        const bool whole = owner() && owner()->is_hud_disabled();
        if (whole)
            next = target;
        update_fsm_remove();
        if (clear_return_item)
            m_target.return_item = nullptr;
        if (!silent_only && !whole)
            chosen = apply_rules(next, target, silent);
    }
    next.civil = target.civil;
    if (silent_only || silent)
        take_silent_values(next, target);
    if (next == state()) {
        if (chosen.civil_check)
            civil_completion_check();
        if (wish_drop())
            on_item_drop();
        m_fsm_call_pending = 0;
        return;
    }
    s32 schedule = chosen.schedule;
    if (direct)
        net_switch_state(next);
    else if (!switch_state(next, silent, force, silent_only, drop_hud, 0) && schedule == fsm_none)
        schedule = fsm_call_now;
    else if (schedule == fsm_none && hands_wait_in_vain())
        schedule = fsm_call_now;
    if (silent_done)
        silent_action_processed(done_slot);
    after_step(chosen, schedule);
}

transition_result inventory_player::apply_rules(inventory_state& next, inventory_state& target, int silent)
{
    const transition_result chosen = choose_transition(next, rule_facts(*this, target, first_drop_slot(target), silent));
    if (chosen.item_drop)
        on_item_drop();
    if (chosen.clear_civil_copy)
        target.civil.clear(true);
    if (chosen.real_gasmask != transition_result::keep)
        m_target.gasmask = chosen.real_gasmask;
    if (chosen.real_charger != transition_result::keep)
        m_target.charger = chosen.real_charger;
    if (chosen.return_active_item)
        m_target.return_item = active_item(0, 0, 0);
    return chosen;
}

bool inventory_player::hands_wait_in_vain() const
{
    const inventory_state& s = state();
    if (s.item < secondary_kind || s.item > map_kind || (s.action != phase::starting && s.action != phase::ending))
        return false;
    inventory_item* item = get_item(s, 0, 0);
    // A device's or a one-shot's item reports itself.
    if (item != state_item_of_slot(item2_slot(s.item)))
        return false;
    const weapon* gun = as_weapon(item);
    return !item || (gun && !gun->hands_motion_running());
}

void inventory_player::after_step(const transition_result& chosen, s32 schedule)
{
    sync_state_byte();
    if (chosen.civil_check)
        civil_completion_check();
    if (wish_drop())
        on_item_drop();
    if (chosen.notify)
        on_item_activate();
    if (schedule == fsm_wait)
        m_fsm_update_mode = fsm_wait;
    else if (schedule == fsm_call_now)
        update_fsm_call(fsm_call_now);
}

void inventory_player::try_fsm_step(int reselect, u32 slot, int civil_limits, int silent, int force, int silent_only,
                                    int drop_hud)
{
    if (global_idle(0, 1))
        on_fsm_step(reselect, slot, 0, 0, 0, 0, civil_limits, silent, force, silent_only, drop_hud, 0);
}

// ---- scheduling -----------------------------------------------------------------------------

void inventory_player::update_fsm_call(s32 mode)
{
    if (mode == fsm_wait) {
        m_fsm_update_mode = fsm_wait;
    } else if (mode == fsm_call_now) {
        m_holder.on_fsm_cb(seq_time_remain());
        m_fsm_call_pending = 1;
    }
}

void inventory_player::on_item_state_changed(u8)
{
    if (m_fsm_update_mode != fsm_wait)
        return;
    m_holder.on_fsm_cb(1);
    m_fsm_update_mode = fsm_none;
}

void inventory_player::update_fsm_remove()
{
    m_holder.on_fsm_remove();
    m_fsm_call_pending = 0;
}

u32 inventory_player::seq_time_remain() const
{
    u32 longest = 0;
    for (const auto& child : m_holder.children) {
        uobject* object = child.get();
        if (!object || !object->dcast_inventory_item())
            continue;
        if (const chud_item_container* view = object->dcast_chud_item_container())
            longest = std::max(longest, view->cur_seq_remain());
    }
    return longest;
}

void inventory_player::silent_action_processed(u32 slot)
{
    if (slot < 32)
        m_silent_slots &= ~(1u << slot);
    if (m_silent_slots == 0)
        m_silent_mode = silent_none;
}

void inventory_player::deactivate_call() { m_holder.item_deactivate_cb(); }

void inventory_player::update_fast_slot()
{
    if (is_fast_slot_kind(fast_slot()))
        return;
    const inventory_item* first = find_held(false, [&](inventory_item& item, uobject&) {
        return item.useful() && is_fast_slot_kind(item.item_slot());
    });
    if (first)
        fast_slot(first->item_slot());
}

// ---- civil mode's completion -------------------------------------------------------------------

void inventory_player::civil_completion_check()
{
    if (!can_call_civil())
        return;
    m_silent_mode = silent_none;
    m_silent_slots = 0;
    civil_finished();
}
