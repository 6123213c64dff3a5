#pragma once
// The movement command blocks (the room's essay: npc_action_base.h). They
// hold the parameters and the pins; the NPC body runs the movement and
// calls the block back.
//
//   action_goto_target   "actions/goto_target": sends each target NPC to
//                        what "point" names (object, cover or cover
//                        evaluator); "success" when it arrives, "failed"
//                        when the move cannot be made (the NPC's failure
//                        first deactivates the block) or at once for a
//                        target that is no NPC. A dead NPC: "!G [] [name]
//                        is dead", nothing signalled.
//   action_fallback      "actions/fallback": retreat between "min_radius"
//                        and "max_radius" metres (3 and 4).
//   action_check_movement "actions/npc/check_movement": "finish" for each
//                        target that can move straight to the point "dist"
//                        metres along its forward axis turned by "angle"
//                        about the vertical; "failed" for any other
//                        (objects that are no NPC with a brain too).
//   action_play_path     "actions/play path": walks each NPC's patrol task
//                        along the path from "start point" (or the
//                        "start_point" link); "soft deactivate" lets the
//                        walk end and report; "failed" from the task.
//
// Level data after "posx", "posy": the fields each class lists, in order.
// Damaged data keeps the defaults with one "!G" line naming the block.
//
// The blocks that hand callbacks to NPCs take them back in unlink; the
// play-path block also detaches itself from every NPC walking for it when
// it unlinks or dies, so no patrol task keeps a block that is gone.
// Game thread.

#include "objects/base/npc_commands.h"
#include "objects/base/u_link.h"
#include "objects/vs/vs_action.h"

namespace vs {

class action_goto_target_base : public action {
public:
    pin_output point;
    pin_output failed;

    action_goto_target_base() : action(true) {}
    action_goto_target_base(const action_goto_target_base& other) = default;

    void enumerate_output_pins(output_enumerator each) override;
    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;
    void unlink() override;
    // A derived block supplies an evaluation's parameters; none here.
    virtual bool cover_eval_params(float& min_dist, float& max_dist, u32& flags,
                                   serializable_callback& callback) const;

    // The NPC could not go: every target is stopped, then "failed".
    void on_failed();
    serializable_callback failed_callback() const;

protected:
    virtual const iaction_goto_target* goto_interface() const = 0;
};

class action_goto_target final : public action_goto_target_base, public iaction_goto_target {
public:
    action_goto_target() = default;
    action_goto_target(const action_goto_target& other) = default;

    gtl::weak_ptr<uobject> entity() const override;
    gtl::weak_ptr<ucover::cover> cover() const override;
    cover_evaluator* cover_eval() const override;
    bool cover_eval_params(float& min_dist, float& max_dist, u32& flags,
                           serializable_callback& callback) const override
    {
        return action_goto_target_base::cover_eval_params(min_dist, max_dist, flags, callback);
    }
    using action_goto_target_base::dcast_block;
    const block* dcast_block() const override { return this; }

    // "target_range", "not_going_range" (fp32), "goto_movement_type" (u8;
    // "movement_type" in graphs of version 0), "arrival_type" (u8),
    // "flags" (bool8: bit 0 lock the cover, bit 1 turn first).
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

protected:
    const iaction_goto_target* goto_interface() const override { return this; }
};

class action_fallback final : public action {
public:
    pin_output failed;
    u32 min_radius = 3;
    u32 max_radius = 4;

    action_fallback() : action(true) {}
    action_fallback(const action_fallback& other) = default;

    void enumerate_output_pins(output_enumerator each) override;
    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;
    void unlink() override;
    void on_failed();
    serializable_callback failed_callback() const;
    // "min_radius", "max_radius" (u32).
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_check_movement final : public action {
public:
    pin_output failed;
    float dist = 2.0f;
    float angle = 0.0f;
    bool check_npc = false;

    action_check_movement() = default;
    action_check_movement(const action_check_movement& other) = default;

    void enumerate_output_pins(output_enumerator each) override;
    void execute(const gtl::weak_ptr<uobject>& object) override;
    // The point tested for `object`.
    _vector tested_point(const uobject& object) const;
    // "dist" (fp32), "angle" (angle, fp32), "check_npc" (bool).
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_play_path : public action, public iaction_play_path {
public:
    pin_input soft_deactivate_in{this, on<&action_play_path::do_soft_deactivate>{}};
    pin_output failed;
    pin_output start_point_out;
    u_link start_point{u16(0xFFFF)};
    bool from_nearest = false;

    action_play_path() : action(true) {}
    action_play_path(const action_play_path& other);
    ~action_play_path() override;

    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;
    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;
    void unlink() override;
    action* dcast_action() override { return this; }
    iaction_play_path* dcast_iaction_play_path() override { return this; }

    pin_output& path_failed() override { return failed; }
    bool start_from_nearest() const override { return from_nearest; }
    gtl::weak_ptr<uobject> start_object() override;
    serializable_callback on_end_callback() const override { return end_callback(); }
    serializable_callback on_failed_callback() const override;
    void on_failed() { failed.signal(); }
    // Every target's patrol task lets its walk end and report.
    void do_soft_deactivate();

    // "start_point" (entity link), "start_from_nearest" (bool).
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    void soft_deactivate(const gtl::weak_ptr<uobject>& object);
    // The NPCs sent walking, for detaching this block from them.
    void detach_from_walkers();
    u_vector<gtl::weak_ptr<uobject>> m_walkers;
};

} // namespace vs
