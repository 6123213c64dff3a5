/*
 * Gives lead orders to NPCs and steers them while they run. It has the same shape as the follow
 * block: execution updates the order from the link and records the NPCs that accept, and the extra
 * inputs walk the targets with a stored function under the body lock. Two things differ:
 * deactivation names this block when it clears a goal, and the combat switches write the flag
 * without first comparing it. Task signals return through callbacks bound to the block, so
 * recorded NPCs are detached before it goes.
 */
#include "vs_blocks/npc/lead_block.h"

#include "ai/brain/base_brain_unit.h"
#include "core/archive/u_archive.h"
#include "core/threading/owner_spin_lock.h"
#include "objects/base/base_npc.h"
#include "vs_blocks/npc/npc_action_base.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

namespace {

// The lead task of a living NPC with a brain; null otherwise.
lead_task* lead_task_of(base_npc* npc, base_brain_unit*& brain)
{
    // A dead NPC counts as having no brain, so inputs and deactivation pass over it without a
    // signal.
    brain = npc && npc->health > 0 ? npc->base_brains() : nullptr;
    return brain ? brain->lead_task() : nullptr;
}

} // namespace

// The record of led NPCs and the pending change start fresh in a clone; copying the record would
// let the clone's destructor detach NPCs that the source block leads.
action_lead::action_lead(const action_lead& other)
    : action(other), iaction_lead(other), soft_deactivate_in(other.soft_deactivate_in),
      wait_for_in(other.wait_for_in), resume_leading_in(other.resume_leading_in),
      ignore_combat_on_in(other.ignore_combat_on_in), ignore_combat_off_in(other.ignore_combat_off_in),
      wait(other.wait), succeed(other.succeed), follower_lost(other.follower_lost),
      follower_found(other.follower_found), follower_out(other.follower_out), order(other.order)
{
}

action_lead::~action_lead()
{
    // Repeats the release done by unlink, for a block that dies while still linked.
    forget_leaders();
}

void action_lead::enumerate_input_pins(input_enumerator each)
{
    action::enumerate_input_pins(each);
    each(soft_deactivate_in, "soft deactivate");
    each(wait_for_in, "wait for");
    each(resume_leading_in, "resume leading");
    each(ignore_combat_on_in, "ignore combat on");
    each(ignore_combat_off_in, "ignore combat off");
}

void action_lead::enumerate_output_pins(output_enumerator each)
{
    each(target, "target");
    each(finish, "finish");
    each(wait, "wait");
    each(succeed, "succeed");
    each(follower_lost, "follower lost");
    each(follower_found, "follower found");
    each(follower_out, "follower");
}

serializable_callback action_lead::output_callback(output which) const
{
    auto* self = const_cast<action_lead*>(this);
    constexpr u64 mark = serializable_callback::mark_block;
    switch (which) {
    case out_wait:
        return serializable_callback::bind<&action_lead::on_wait>(self, mark);
    case out_succeed:
        return serializable_callback::bind<&action_lead::on_succeed>(self, mark);
    case out_follower_lost:
        return serializable_callback::bind<&action_lead::on_follower_lost>(self, mark);
    case out_follower_found:
        return serializable_callback::bind<&action_lead::on_follower_found>(self, mark);
    // Named in the switch though it has no handler: ending goes through the action's end callback,
    // not a method of this class.
    case out_finish:
        break;
    }
    return end_callback();
}

void action_lead::take_follower_link()
{
    const gtl::weak_ptr<uobject> linked = target_ref::get_target(follower_out, 0, 0, 0);
    // Changes the block's own record, not a temporary copy. If the link resolves to nothing at the
    // next execution, the follower set here is used again.
    if (linked.get())
        order.follower = u_link(linked);
}

void action_lead::execute(const gtl::weak_ptr<uobject>& object)
{
    // The NPC reads its order through lead_order(), so the follower has to be in place before
    // vs_lead.
    take_follower_link();
    base_npc* npc = npc_of(object);
    // An NPC that refuses the order is not recorded, so the later release does not touch it.
    if (npc && npc->vs_lead(this))
        m_leaders.remember(object);
}

void action_lead::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    base_brain_unit* brain = nullptr;
    base_npc* npc = npc_of(object);
    if (lead_task* task = lead_task_of(npc, brain)) {
        const threading::owner_spin_lock::holder hold(npc->body_lock);
        // Only the order this block gave: another lead block's runs on.
        task->clear_goal(this);
        // Runs even when the goal belonged to another block and was left alone; the brain then
        // simply chooses again with that goal still there.
        reselect(*brain);
    }
}

void action_lead::forget_leaders()
{
    // The NPCs receive the block's address to identify whose order to drop, so this must run while
    // the block still exists.
    m_leaders.release([this](base_npc& npc) { npc.vs_lead_detach(this); });
}

void action_lead::unlink()
{
    forget_leaders();
    action::unlink();
}

void action_lead::change_target(const gtl::weak_ptr<uobject>& object)
{
    base_brain_unit* brain = nullptr;
    base_npc* npc = npc_of(object);
    if (lead_task* task = lead_task_of(npc, brain)) {
        // The brain may be updating on a worker meanwhile.
        const threading::owner_spin_lock::holder hold(npc->body_lock);
        // Called without a null test: change_targets sets the function before the walk that leads
        // here.
        m_change(*task, *brain);
    }
}

void action_lead::change_targets(task_change change)
{
    // Stays set after the walk, but the next request overwrites it before use.
    m_change = change;
    walk_targets(fastdelegate::MakeDelegate<&action_lead::change_target>(this));
}

void action_lead::on_soft_deactivate()
{
    // Leaves the choice of action as it is: no reselect follows, so the brain parameter is
    // unnamed.
    change_targets([](lead_task& task, base_brain_unit&) { task.soft_deactivate(); });
}

void action_lead::on_wait_for()
{
    change_targets([](lead_task& task, base_brain_unit& brain) {
        task.goto_waitpoint = true;
        reselect(brain);
    });
}

void action_lead::on_resume_leading()
{
    change_targets([](lead_task& task, base_brain_unit& brain) {
        // Raised on the running task alone; the block's order has no counterpart to it.
        task.resume_leading = true;
        reselect(brain);
    });
}

// A leader reselects on every request, changed or not (unlike a follower).
void action_lead::on_ignore_combat_on()
{
    change_targets([](lead_task& task, base_brain_unit& brain) {
        task.order.flags |= lead_goal::ignore_combat;
        reselect(brain);
    });
}

void action_lead::on_ignore_combat_off()
{
    change_targets([](lead_task& task, base_brain_unit& brain) {
        // The inverted mask keeps the other flags. With flags 6 and a mask of 2, the result is 4.
        task.order.flags &= ~lead_goal::ignore_combat;
        reselect(brain);
    });
}

void action_lead::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    // Reads straight into the block's order, so unlike loaders that fill locals first, this method
    // itself does not restore the old values on failure.
    if (!order.load(in))
        log_damaged(*this, "lead order");
}

void action_lead::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    order.save(out);
}

} // namespace vs
