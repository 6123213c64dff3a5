#pragma once
// Blocks that drive the skeletons of the objects behind their "target".
//
//   "actions/play motion control" (and, unchanged, "actions/gateway")
//       action_motion_control: a forward and a backward motion on one
//       partition, channel 1. "fwd", "pause", "bwd" and "stop" queue their
//       command on the engine's timer queue, due now, so it runs at the
//       queue's next pass; "acc" and "decc" multiply or divide the stored
//       speed factor at once (kept within 0.01..10). The targets' blends
//       hold the play state and the end callbacks ("fwd_end", "bwd_end",
//       "pause_end"); the block holds none.
//   "actions/play motion control ch" action_motion_control_ch: the same,
//       and "set fwd frame" freezes the forward motion on `fwd_frame`
//       (30 frames a second, at most the motion's length), at once.
//   "actions/entity/show bone" action_show_bone: shows (or hides) a bone
//       and every bone below it; "deactivate" does the opposite. Never
//       finishes.
//   "actions/skeleton smooth" action_skeleton_smooth: hands the targets'
//       skeletons "smooth"; "deactivate" hands them 0. Finishes.
//
// The commands and end notifications are saveable callbacks of the block
// ("action_motion_control:do_fwd" and kin, call_targets.cpp), so that a
// queued command or a pending end survives a save.
//
// Threads: inputs arrive on the thread that runs the graph; the queued
// commands run on the timer queue's pass (secondary thread) and the end
// notifications on the thread of the animated control's update. Each
// target is changed with its owner lock held. The block's fields are
// written only while the graph loads, and by "acc" and "decc".

#include "core/archive/serializable_callback.h"
#include "core/strings/str_shared.h"
#include "objects/vs/vs_action.h"
#include "objects/vs/vs_block.h"

namespace vs {

// The editor's two preview references ("dbg_model", "dbg_skel") of the
// motion blocks: read and dropped, written empty.
void skip_preview(u_archive& in);
void write_preview(u_archive& out);

class action_motion_control : public block {
public:
    // Bits of "flags".
    static constexpr u8 flag_looped = 0x01;
    static constexpr u8 flag_fwd_reversed = 0x02;
    static constexpr u8 flag_bwd_reversed = 0x04;
    static constexpr u8 stored_flags = 0x07;
    // The speed factor stays within these.
    static constexpr float min_speed = 0.01f;
    static constexpr float max_speed = 10.0f;

    pin_output target;
    pin_input fwd{this, on<&action_motion_control::def_fwd>{}};
    pin_input pause{this, on<&action_motion_control::def_pause>{}};
    pin_input bwd{this, on<&action_motion_control::def_bwd>{}};
    pin_input stop{this, on<&action_motion_control::def_stop>{}};
    pin_input acc{this, on<&action_motion_control::def_acc>{}};
    pin_input decc{this, on<&action_motion_control::def_decc>{}};
    pin_output fwd_end;
    pin_output bwd_end;
    pin_output pause_end;

    str_shared anim_fwd;
    str_shared anim_bwd;
    str_shared bone_part;
    float accel_fwd = 0;
    float accel_bwd = 0;
    float accel_pause = 0;
    float spd_coef = 1.0f;
    float spd_coef_acc = 1.0f;
    float spd_coef_decc = 1.0f;
    u8 flags = 0;

    action_motion_control() = default;
    action_motion_control(const action_motion_control& other) = default;
    // Withdraws the block's queued commands.
    ~action_motion_control() override;

    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    // Withdraws the queued commands, then takes the end callbacks out of
    // every target's skeleton.
    void unlink() override;

    // ---- the inputs ----
    void def_fwd() { queue_command(command_fwd()); }
    void def_pause() { queue_command(command_pause()); }
    void def_bwd() { queue_command(command_bwd()); }
    void def_stop() { queue_command(command_stop()); }
    void def_acc();
    // A divisor of 0 leaves the factor as it is.
    void def_decc();

    // ---- the queued commands: one per target ----
    void do_fwd();
    void do_pause();
    void do_bwd();
    void do_stop();

    // ---- the end notifications ----
    void on_fwd_end() { fwd_end.signal(); }
    void on_bwd_end() { bwd_end.signal(); }
    void on_pause_end() { pause_end.signal(); }

    // The callbacks the block hands out, as the queue and blends hold them.
    serializable_callback command_fwd() const;
    serializable_callback command_pause() const;
    serializable_callback command_bwd() const;
    serializable_callback command_stop() const;
    serializable_callback end_fwd() const;
    serializable_callback end_bwd() const;
    serializable_callback end_pause() const;

protected:
    // Each living target behind "target", proxies expanded.
    void each_target(target_handler handle) const;
    void on_fwd(const gtl::weak_ptr<uobject>& object);

private:
    void queue_command(const serializable_callback& command) const;
    void withdraw_commands() const;
    void on_bwd(const gtl::weak_ptr<uobject>& object);
    void on_pause(const gtl::weak_ptr<uobject>& object);
    void on_stop(const gtl::weak_ptr<uobject>& object);
    void unlink_target(const gtl::weak_ptr<uobject>& object);
};

class action_motion_control_ch : public action_motion_control {
public:
    // Seconds of one frame of the motions (30 a second) as the stored
    // frames are read: 45 frames are 1.5000001 s.
    static constexpr float seconds_per_frame = 0.033333335f;

    pin_input set_fwd_frame{this, on<&action_motion_control_ch::do_set_frame>{}};
    u16 fwd_frame = 0;

    void enumerate_input_pins(input_enumerator each) override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    void do_set_frame();

private:
    void on_set_frame(const gtl::weak_ptr<uobject>& object);
};

class action_show_bone : public action {
public:
    str_shared bone_name;
    bool show = false;

    action_show_bone() : action(true) {}

    void execute(const gtl::weak_ptr<uobject>& object) override { do_show_hide(object, show); }
    void execute_detach(const gtl::weak_ptr<uobject>& object) override { do_show_hide(object, !show); }

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    void do_show_hide(const gtl::weak_ptr<uobject>& object, bool visible) const;
};

class action_skeleton_smooth : public action {
public:
    u8 smooth = 0;

    action_skeleton_smooth() : action(true) {}

    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

} // namespace vs
