#pragma once
// vs::action_follow ("actions/ai/follow"): makes each target NPC follow a
// leader. The block holds the follow order as its level data; "leader"
// names a leader that replaces the order's own (and stays in the block).
// Activation hands the order to every target NPC at once
// (base_npc::vs_follow); deactivation clears the running follow order of
// each target, whichever follow block gave it, and the NPC chooses anew.
// The extra inputs change the running order of each target only, never
// the block's record. The follow task signals "wait", "leader near",
// "leader far", "leader OK" and "finish" through the block's saveable
// callbacks on the game thread.
//
// The block remembers the NPCs it gave the order to: when it unlinks or
// dies each of them forgets it, so no task keeps a pointer to a block that
// is gone.
//
// Dynamic data: the action's, then the order record (follow_goal). Active
// data: the action's ("finish_sig").
//
// Game thread (the thread that runs the graph).

#include "ai/tasks/follow_task.h"
#include "objects/vs/vs_action.h"
#include "vs_blocks/npc/npc_action_base.h"

namespace vs {

class action_follow final : public action, public iaction_follow {
public:
    pin_input soft_deactivate_in{this, on<&action_follow::on_soft_deactivate>{}};
    pin_input wait_for_in{this, on<&action_follow::on_wait_for>{}};
    pin_input resume_following_in{this, on<&action_follow::on_resume_following>{}};
    pin_input ignore_combat_on_in{this, on<&action_follow::on_ignore_combat_on>{}};
    pin_input ignore_combat_off_in{this, on<&action_follow::on_ignore_combat_off>{}};
    pin_input follow_face_on_in{this, on<&action_follow::on_follow_face_on>{}};
    pin_input follow_face_off_in{this, on<&action_follow::on_follow_face_off>{}};
    pin_output wait;
    pin_output leader_near;
    pin_output leader_far;
    pin_output leader_ok;
    pin_output leader_out;
    follow_goal order;

    action_follow() : action(true) {}
    action_follow(const action_follow& other);
    ~action_follow() override;

    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;
    // The order goes out within the signal that activated the block.
    void do_activate() override { on_activate(); }
    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;
    void unlink() override;
    action* dcast_action() override { return this; }
    action_follow* dcast_action_follow() override { return this; }
    iaction_follow* dcast_iaction_follow() override { return this; }

    const follow_goal& follow_order() const override { return order; }
    serializable_callback output_callback(output which) const override;
    block* dcast_block() override { return this; }

    // The task's signals (saveable callback targets).
    void on_wait() { wait.signal(); }
    void on_leader_near() { leader_near.signal(); }
    void on_leader_far() { leader_far.signal(); }
    void on_leader_ok() { leader_ok.signal(); }

    void on_soft_deactivate();
    void on_wait_for();
    void on_resume_following();
    void on_ignore_combat_on();
    void on_ignore_combat_off();
    void on_follow_face_on();
    void on_follow_face_off();

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    using task_change = void (*)(follow_task& task, base_brain_unit& brain);
    // Applies `change` to the follow task of every live target NPC.
    void change_targets(task_change change);
    void change_target(const gtl::weak_ptr<uobject>& object);
    void take_leader_link();
    void forget_followers();
    ordered_npcs m_followers;
    task_change m_change = nullptr;
};

} // namespace vs
