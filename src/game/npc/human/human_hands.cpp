// The human's timers for its hands: the inventory's timed step, its fast
// step and the item-deactivation call (objects/base/human.h).

#include "core/archive/serializable_callback.h"
#include "game/items/inventory.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/timer_queue.h"

namespace {

::inventory* hands_of(human& body)
{
    // A human that is not a player yields null here, so both inventory steps and the fast step do
    // nothing for it.
    cplayer* player = body.dcast_cplayer();
    return player ? player->player_inventory() : nullptr;
}

// A saved callback names its object by id: it is asked whether it is a
// human before it is called as one.
template <void (human::*call)()>
void call_on_human(void* target)
{
    // The void pointer must go back to uobject, the type callback_on cast it from, before it is
    // asked for a human; any other type would misread the address.
    if (human* body = static_cast<uobject*>(target)->dcast_human())
        (body->*call)();
}

// The && chain stops at the first append that returns false, and the names after it then stay
// unregistered.
const bool s_hands_call_targets =
    serializable_calltarget_registry_instance().append("human:on_fsm_step", &call_on_human<&human::on_fsm_step>,
                                                        serializable_callback::kind_object) &&
    serializable_calltarget_registry_instance().append("human:on_fast_step", &call_on_human<&human::on_fast_step>,
                                                        serializable_callback::kind_object) &&
    serializable_calltarget_registry_instance().append(
        "human:on_item_deactivate", &call_on_human<&human::on_item_deactivate>, serializable_callback::kind_object);

template <void (human::*call)()>
serializable_callback callback_on(human* body)
{
    return serializable_callback(static_cast<uobject*>(body), serializable_callback::mark_object,
                                 &call_on_human<call>);
}

// Replaces a pending entry of the callback by one `delay` ms from now
// (saturating).
void rearm(const serializable_callback& call, u32 delay)
{
    // Removing first keeps one entry per callback, so calling again moves the deadline instead of
    // adding a second step.
    timer_queue& queue = engine.timing().queue();
    (void)queue.remove(call);
    const u32 now = engine.timing().engine_time();
    // With now at 0xFFFFFFF0 and a delay of 0x20, only 0xF is left, so the deadline becomes
    // 0xFFFFFFFF; a plain sum would wrap to 0x10, a time long past.
    queue.add(call, delay > 0xFFFFFFFFu - now ? 0xFFFFFFFFu : now + delay);
}

} // namespace

serializable_callback human::fsm_step_callback(human* body) { return callback_on<&human::on_fsm_step>(body); }
serializable_callback human::fast_step_callback(human* body) { return callback_on<&human::on_fast_step>(body); }
serializable_callback human::item_deactivate_callback(human* body)
{
    return callback_on<&human::on_item_deactivate>(body);
}

void human::on_fsm_cb(u32 delay) { rearm(fsm_step_callback(this), delay > min_fsm_delay_ms ? delay : min_fsm_delay_ms); }

// The callback is built anew and matched by value with the queued one, so no handle to the pending
// entry is kept.
void human::on_fsm_remove() { (void)engine.timing().queue().remove(fsm_step_callback(this)); }

void human::on_fsm_step()
{
    if (::inventory* items = hands_of(*this))
        items->on_fsm_step(0, 255, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0);
}

void human::inventory_step(int a1, u32 slot, int a3, int a4, int a5, int a6, int a7, int a8, int a9)
{
    // The arguments are not passed in order: a8 goes third and a9 sixth. The seventh, eighth and
    // tenth are fixed at 1, 0 and 0, as in the timed step.
    if (::inventory* items = hands_of(*this))
        items->on_fsm_step(a1, slot, a8, a3, a4, a9, 1, 0, a5, 0, a6, a7);
}

void human::on_fast_cb() { rearm(fast_step_callback(this), fast_step_ms); }

void human::on_fast_step()
{
    if (::inventory* items = hands_of(*this))
        items->update_fast_slot();
}

void human::item_deactivate_cb() { rearm(item_deactivate_callback(this), item_deactivate_ms); }
