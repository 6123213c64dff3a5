/*
 * Puts a follow order on NPC brains and later changes or withdraws it. Execution refreshes the
 * order's leader from the link, passes the block itself to the NPC and records the NPC if it
 * accepts. The extra inputs share one route: a small function is stored in the block, the targets
 * are walked, and it runs on each task found while that NPC's body lock is held. Unlinking and
 * destruction both detach the recorded NPCs, because their tasks may still refer to the block.
 */
#include "vs_blocks/npc/follow_block.h"

#include "ai/brain/base_brain_unit.h"
#include "core/archive/u_archive.h"
#include "core/threading/owner_spin_lock.h"
#include "objects/base/base_npc.h"
#include "vs_blocks/npc/npc_action_base.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

namespace {

// The follow task of a living NPC with a brain; null otherwise.
follow_task* follow_task_of(base_npc* npc, base_brain_unit*& brain)
{
    // Written on both outcomes, so callers need not preset it. The condition covers the whole
    // `&&`, so a null NPC is not dereferenced. A brain without a follow task still sets `brain`,
    // hence callers test the returned task.
    brain = npc && npc->health > 0 ? npc->base_brains() : nullptr;
    return brain ? brain->follow_task() : nullptr;
}

// The flag `bit` of the running order set or cleared; a change reselects.
void set_flag(follow_task& task, base_brain_unit& brain, u32 bit, bool on)
{
    u32& flags = task.order.flags;
    // The `!= 0` turns the masked value into a bool before comparing. With flags 5 and bit 4,
    // asking for on returns here; asking for off stores 1 and reselects.
    if (((flags & bit) != 0) == on)
        return;
    flags = on ? flags | bit : flags & ~bit;
    reselect(brain);
}

} // namespace

// m_followers and m_change are left out on purpose of the copy: a clone has given no order yet, so
// it must not detach NPCs that follow for the source block.
action_follow::action_follow(const action_follow& other)
    : action(other), iaction_follow(other), soft_deactivate_in(other.soft_deactivate_in),
      wait_for_in(other.wait_for_in), resume_following_in(other.resume_following_in),
      ignore_combat_on_in(other.ignore_combat_on_in), ignore_combat_off_in(other.ignore_combat_off_in),
      follow_face_on_in(other.follow_face_on_in), follow_face_off_in(other.follow_face_off_in), wait(other.wait),
      leader_near(other.leader_near), leader_far(other.leader_far), leader_ok(other.leader_ok),
      leader_out(other.leader_out), order(other.order)
{
}

action_follow::~action_follow()
{
    // Covers a block destroyed without unlink. It runs in the destructor body, while the members
    // and the pointer handed to the NPCs are still valid.
    forget_followers();
}

void action_follow::enumerate_input_pins(input_enumerator each)
{
    action::enumerate_input_pins(each);
    each(soft_deactivate_in, "soft deactivate");
    each(wait_for_in, "wait for");
    each(resume_following_in, "resume following");
    each(ignore_combat_on_in, "ignore combat on");
    each(ignore_combat_off_in, "ignore combat off");
    each(follow_face_on_in, "follow face on");
    each(follow_face_off_in, "follow face off");
}

void action_follow::enumerate_output_pins(output_enumerator each)
{
    // Unlike the inputs, the base enumeration is not called, so target and finish must be listed
    // here too.
    each(target, "target");
    each(finish, "finish");
    each(wait, "wait");
    each(leader_near, "leader near");
    each(leader_far, "leader far");
    each(leader_ok, "leader OK");
    each(leader_out, "leader");
}

serializable_callback action_follow::output_callback(output which) const
{
    // The interface asks for a const method, but the bound handlers signal pins and are not const.
    auto* self = const_cast<action_follow*>(this);
    constexpr u64 mark = serializable_callback::mark_block;
    switch (which) {
    case out_wait:
        return serializable_callback::bind<&action_follow::on_wait>(self, mark);
    case out_leader_near:
        return serializable_callback::bind<&action_follow::on_leader_near>(self, mark);
    case out_leader_far:
        return serializable_callback::bind<&action_follow::on_leader_far>(self, mark);
    case out_leader_ok:
        return serializable_callback::bind<&action_follow::on_leader_ok>(self, mark);
    // Finish has no handler here: it leaves the switch and gets the action's own end callback, as
    // would a value without a case.
    case out_finish:
        break;
    }
    return end_callback();
}

void action_follow::take_leader_link()
{
    const gtl::weak_ptr<uobject> linked = target_ref::get_target(leader_out, 0, 0, 0);
    // An empty link keeps the present leader, which may come from an earlier link. The order is
    // also what save_dynamic writes, so a leader taken here is saved with it.
    if (linked.get())
        order.leader = u_link(linked);
}

void action_follow::execute(const gtl::weak_ptr<uobject>& object)
{
    // Must come before vs_follow, since the NPC is given the block and follow_order() returns this
    // same record.
    take_leader_link();
    base_npc* npc = npc_of(object);
    if (npc && npc->vs_follow(this))
        m_followers.remember(object);
}

void action_follow::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    base_brain_unit* brain = nullptr;
    base_npc* npc = npc_of(object);
    if (follow_task* task = follow_task_of(npc, brain)) {
        // One hold spans both steps, so a brain update under this lock cannot run between the
        // cleared goal and the new choice.
        const threading::owner_spin_lock::holder hold(npc->body_lock);
        // Whichever follow block gave the running order: graphs rely on a
        // follow block's deactivation ending any follow.
        task->clear_goal();
        reselect(*brain);
    }
}

void action_follow::forget_followers()
{
    m_followers.release([this](base_npc& npc) { npc.vs_follow_detach(this); });
}

void action_follow::unlink()
{
    forget_followers();
    action::unlink();
}

void action_follow::change_target(const gtl::weak_ptr<uobject>& object)
{
    base_brain_unit* brain = nullptr;
    base_npc* npc = npc_of(object);
    if (follow_task* task = follow_task_of(npc, brain)) {
        // The brain may be updating on a worker meanwhile.
        const threading::owner_spin_lock::holder hold(npc->body_lock);
        m_change(*task, *brain);
    }
}

void action_follow::change_targets(task_change change)
{
    // The walk's delegate carries only the object, so the function travels in this member. One
    // walk must end before another starts, as they share it. A plain function pointer also means
    // the lambdas passed in cannot capture anything.
    m_change = change;
    walk_targets(fastdelegate::MakeDelegate<&action_follow::change_target>(this));
}

void action_follow::on_soft_deactivate()
{
    // The one change that does not reselect here; the task is only told.
    change_targets([](follow_task& task, base_brain_unit&) { task.soft_deactivate(); });
}

void action_follow::on_wait_for()
{
    change_targets([](follow_task& task, base_brain_unit& brain) {
        // A request raised on the task; nothing in this block lowers it again. The reselect makes
        // the brain choose with it in place.
        task.goto_waitpoint = true;
        reselect(brain);
    });
}

void action_follow::on_resume_following()
{
    change_targets([](follow_task& task, base_brain_unit& brain) {
        task.resume_following = true;
        reselect(brain);
    });
}

void action_follow::on_ignore_combat_on()
{
    change_targets([](follow_task& task, base_brain_unit& brain) {
        set_flag(task, brain, follow_goal::ignore_combat, true);
    });
}

void action_follow::on_ignore_combat_off()
{
    change_targets([](follow_task& task, base_brain_unit& brain) {
        set_flag(task, brain, follow_goal::ignore_combat, false);
    });
}

void action_follow::on_follow_face_on()
{
    change_targets([](follow_task& task, base_brain_unit& brain) {
        set_flag(task, brain, follow_goal::face_leader, true);
    });
}

void action_follow::on_follow_face_off()
{
    change_targets([](follow_task& task, base_brain_unit& brain) {
        set_flag(task, brain, follow_goal::face_leader, false);
    });
}

void action_follow::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    // The base part was read first, matching save_dynamic. A bad order is logged and loading goes
    // on.
    if (!order.load(in))
        log_damaged(*this, "follow order");
}

void action_follow::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    order.save(out);
}

} // namespace vs
