#pragma once
// vs::action_lead ("actions/ai/lead"): makes each target NPC lead a
// follower to a goal point. The block holds the lead order as its level
// data; "follower" names a follower that replaces the order's own (and
// stays in the block). Activation hands the order to every target NPC at
// once (base_npc::vs_lead); executing the block again leaves a running
// lead as it is. Deactivation clears the order of each target only when
// this block gave it, and the NPC chooses anew. The extra inputs change
// the running order of each target only, never the block's record. The
// lead task signals "wait", "succeed", "follower lost", "follower found"
// and "finish" through the block's saveable callbacks on the game thread.
//
// The block remembers the NPCs it gave the order to: when it unlinks or
// dies each of them drops the order, so no task keeps a pointer to a block
// that is gone.
//
// Dynamic data: the action's, then the order record (lead_goal). Active
// data: the action's ("finish_sig").
//
// Game thread (the thread that runs the graph).

#include "ai/tasks/lead_task.h"
#include "objects/vs/vs_action.h"
#include "vs_blocks/npc/npc_action_base.h"

namespace vs {

class action_lead final : public action, public iaction_lead {
public:
    pin_input soft_deactivate_in{this, on<&action_lead::on_soft_deactivate>{}};
    pin_input wait_for_in{this, on<&action_lead::on_wait_for>{}};
    pin_input resume_leading_in{this, on<&action_lead::on_resume_leading>{}};
    pin_input ignore_combat_on_in{this, on<&action_lead::on_ignore_combat_on>{}};
    pin_input ignore_combat_off_in{this, on<&action_lead::on_ignore_combat_off>{}};
    pin_output wait;
    pin_output succeed;
    pin_output follower_lost;
    pin_output follower_found;
    pin_output follower_out;
    lead_goal order;

    action_lead() : action(true) {}
    action_lead(const action_lead& other);
    ~action_lead() override;

    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;
    // The order goes out within the signal that activated the block.
    void do_activate() override { on_activate(); }
    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;
    void unlink() override;
    action* dcast_action() override { return this; }
    action_lead* dcast_action_lead() override { return this; }
    iaction_lead* dcast_iaction_lead() override { return this; }

    const lead_goal& lead_order() const override { return order; }
    serializable_callback output_callback(output which) const override;
    block* dcast_block() override { return this; }

    // The task's signals (saveable callback targets).
    void on_wait() { wait.signal(); }
    void on_succeed() { succeed.signal(); }
    void on_follower_lost() { follower_lost.signal(); }
    void on_follower_found() { follower_found.signal(); }

    void on_soft_deactivate();
    void on_wait_for();
    void on_resume_leading();
    void on_ignore_combat_on();
    void on_ignore_combat_off();

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    using task_change = void (*)(lead_task& task, base_brain_unit& brain);
    // Applies `change` to the lead task of every live target NPC.
    void change_targets(task_change change);
    void change_target(const gtl::weak_ptr<uobject>& object);
    void take_follower_link();
    void forget_leaders();
    ordered_npcs m_leaders;
    task_change m_change = nullptr;
};

} // namespace vs
