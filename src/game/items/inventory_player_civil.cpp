// The player inventory's civil mode: the stack of requests from scripts and
// ladders, the hands brought into line with the newest, and its callbacks.

#include "core/log/log.h"
#include "core/memory/intrusive_ptr.h"
#include "game/items/inventory_player.h"
#include "game/items/inventory_player_local.h"
#include "objects/base/human.h"

namespace {

using namespace inventory_player_local;
using civil_list = u_vector<inventory::s_civil>;

// The newest entry naming the block, or the newest entry when the block
// is null or no entry names it; -1 for an empty list.
s32 entry_to_end(const civil_list& stack, const vs::block* block)
{
    for (u32 i = stack.size(); block && i-- > 0;)
        if (stack[i].block == block)
            return s32(i);
    return s32(stack.size()) - 1;
}

bool names_block(const civil_list& stack, const vs::block* block)
{
    for (const inventory::s_civil& entry : stack)
        if (entry.block == block)
            return true;
    return false;
}

// Forgets the block and the callback in the list; true when it named the
// block.
bool forget(civil_list& stack, const vs::block* block, const serializable_callback& callback)
{
    bool named = false;
    for (inventory::s_civil& entry : stack) {
        if (block && entry.block == block) {
            entry.block = nullptr;
            named = true;
        }
        if (entry.callback == callback)
            entry.callback = serializable_callback();
    }
    return named;
}

} // namespace

u32 inventory_player::slot2_civil(u32 slot)
{
    static constexpr u32 bits[20] = {0x1,      0x2,      0x4,      0x8,      0x10,     0x100000, 0x40,
                                     0x100000, 0x100000, 0x200,    0x100000, 0x800,    0x1000,   0x2000,
                                     0x100000, 0x100000, 0x10000,  0x100000, 0x100000, 0x80000};
    return slot < 20 ? bits[slot] : 0x100000;
}

bool inventory_player::can_call_civil() const
{
    const u32 slot = active_slot();
    if (slot == eslot::no_slot)
        return true;
    const inventory_state& n = state();
    if (n.item == slot2_item(slot) && n.action == phase::none)
        return true;
    return m_target.civil_allows(slot2_civil(slot));
}

void inventory_player::civil_mode(int on, const serializable_callback& callback, u32 mask, bool, int,
                                  vs::block* block)
{
    rlog("civil %s", on ? "activate" : "deactivate");
    // Re-entrant: a thread holding the body's lock goes on under it.
    gtl::intrusive_base::owner_lock hold(m_holder);
    civil_list& stack = m_target.civil;
    if (on) {
        if (names_block(stack, block) && block)
            return;
        if (!stack.push_back({callback, block, mask})) {
            rlog("! inventory: a civil request could not be kept");
            return;
        }
        if (can_call_civil())
            civil_finished();
    } else {
        const s32 last = entry_to_end(stack, block);
        if (last >= 0)
            stack.erase(u32(last));
        // Empty and free hands get back what they held before.
        if (m_target.hands_empty() && m_state_count == 3)
            m_target.set_item(m_states[1].item);
    }
    if (global_idle(0, 1))
        on_fsm_step(0, eslot::none, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0);
}

u32 inventory_player::clear_civil(vs::block* block, const serializable_callback& callback)
{
    u32 lists = 0;
    lists += forget(m_states[m_state_count - 1].civil, block, callback) ? 1 : 0;
    lists += forget(m_target.civil, block, callback) ? 1 : 0;
    return lists;
}

void inventory_player::civil_finished()
{
    civil_list& stack = m_target.civil;
    if (stack.empty())
        return;
    const serializable_callback pending = stack.back().callback;
    stack.back().callback = serializable_callback();
    if (!pending.empty())
        pending();
}

void inventory_player::civil_unsets(u32)
{
    if (!m_target.civil.empty())
        m_target.civil.pop_back();
}
