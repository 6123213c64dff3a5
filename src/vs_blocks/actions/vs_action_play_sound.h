#pragma once
// vs::action_play_sound ("actions/play sound"): plays its sound on every
// target. Its activation acts at once (no deferral): each target gets
// vs_play_sound with the block's sound settings (the iaction_play_sound
// record), a start callback when "start" is linked and an end callback
// when "finish" is linked (an unlinked output hands an empty one, so
// nothing is registered anywhere for it). Its deactivation (deferred, as
// the base action's) stops the block's sounds on every target. A block
// without a sound refuses each target with "!G cannot play empty sound".
//
// Level data after the editor position: "sound" (the sound's name),
// "volume" (held within 0..2), "sound_filter" u8, "sound_bus" u8, "flags0"
// bool8 (bit 1 looped, 2 time-scaled, 3 speech), "ai_sound_type" u32,
// "stop_interval", "startus_intervalus" fp32, "play_as_music" bool (off
// for speech; music plays on bus 1). Save data: the base action's.
//
// The callbacks handed out are saved with their holders as
// "action_play_sound:on_start" and "action_play_sound:on_end"; unlinking
// the block withdraws them from the game's list, the sound manager, the
// timer queue and its targets, and takes its sound record from them.
//
// Game thread (the thread that runs the graph); each target's owner lock
// is held around the call into it.

#include "core/archive/serializable_callback.h"
#include "objects/vs/iaction_play_sound.h"
#include "objects/vs/vs_action.h"

class uobject;

namespace vs {

class action_play_sound : public action, public iaction_play_sound {
public:
    // flags0 as a new block has it: bits 0, 2 (time-scaled) and 3 (speech).
    static constexpr u8 default_flags0 = 0x0D;
    static constexpr float max_volume = 2.0f;

    pin_output start;

    action_play_sound();
    // A copy (a clone's) plays sounds of its own: it starts without the
    // original's playing sound.
    action_play_sound(const action_play_sound& other);

    void enumerate_output_pins(output_enumerator each) override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
    void unlink() override;
    iaction_play_sound* dcast_iaction_play_sound() override { return this; }
    const block* action_block() const override { return this; }

    // "activate" acts inside the signal.
    void do_activate() override { on_activate(); }

    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;

    // Signals "start" (the target's sound began).
    void on_start() { start.signal(); }

    // The two forms of the callbacks the block hands out: a script-block
    // callback, and the one an object left out of a save holds, which a
    // save stores as nothing restorable.
    static constexpr u64 saved_form = serializable_callback::mark_block;
    static constexpr u64 unrestored_form = serializable_callback::mark_block | serializable_callback::mark_object;
    // The form a target holds.
    static u64 form_for(const uobject& object);
    serializable_callback start_callback(u64 form);
    serializable_callback end_callback(u64 form);

private:
    bool has_sound() const { return sound.name().size() != 0; }
    void unlink_target(const gtl::weak_ptr<uobject>& object);

    // The sound's name as read, so that the block saves what it read even
    // when the sound manager knows no such sound.
    str_shared m_sound_name;
};

// vs::action_play_sound_ex ("actions/play sound ex"): the same, with the
// arbitration parameters by which an effect object decides whether the
// sound interrupts, waits for or gives way to the sounds it plays already
// (additional_params). Level data after the sound action's: "importance"
// u8 (100), "falloff" u32 ms (0), "flags" u8 (0), "delay" u32 ms (100).
// Scripts of version 16 and below hold "queueing" u8 in place of "flags":
// 0 gives flags 0, 1 gives 1 (wait), 2 gives 3 (wait, replace); any other
// value keeps the default. It always saves "flags".
class action_play_sound_ex : public action_play_sound {
public:
    u8 importance = 100;
    u32 falloff = 0;
    u8 flags = 0;
    u32 delay = 100;

    void additional_params(add_params& out) const override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

// The saved target of the end callback: the block's end slot.
void action_play_sound_end_target(void* target);

// vs::action_sound_control_ex ("actions/play sound ex control"): holds and
// resumes the sound a script plays on each effect object behind "target"
// (group members one by one; other objects are skipped). Its five inputs
// act at once:
//
//   "interrupt -> restart"  stop the sound now; "resume" plays it again
//   "play -> finish"        let it play on; "resume" after its end only
//                           calls its end callback
//   "resume"                give the sound its callbacks back, or play it
//                           again or end it as the hold said; objects the
//                           level's save leaves in its base are skipped
//   "interrupt -> finish"   stop it now; "resume" ends it
//   "play -> restart"       let it play on; "resume" after its end plays
//                           it again
//
// With "interrupt_ovewrite" (bool, the level data after the editor
// position) a script play reaching a held object replaces the held sound.
class action_sound_control_ex : public block {
public:
    pin_input interrupt_restart{this, on<&action_sound_control_ex::on_interrupt_restart>{}};
    pin_input play_continue{this, on<&action_sound_control_ex::on_play_continue>{}};
    pin_input resume{this, on<&action_sound_control_ex::on_resume>{}};
    pin_input interrupt_continue{this, on<&action_sound_control_ex::on_interrupt_continue>{}};
    pin_input play_restart{this, on<&action_sound_control_ex::on_play_restart>{}};
    pin_output target;
    bool interrupt_overwrite = false;

    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override { each(target, "target"); }

    void on_interrupt_restart() { walk(&action_sound_control_ex::do_interrupt_restart); }
    void on_interrupt_continue() { walk(&action_sound_control_ex::do_interrupt_continue); }
    void on_play_restart() { walk(&action_sound_control_ex::do_play_restart); }
    void on_play_continue() { walk(&action_sound_control_ex::do_play_continue); }
    void on_resume() { walk(&action_sound_control_ex::do_resume); }

    void do_interrupt_restart(const gtl::weak_ptr<uobject>& object) { do_pause(object, true, true); }
    void do_interrupt_continue(const gtl::weak_ptr<uobject>& object) { do_pause(object, true, false); }
    void do_play_restart(const gtl::weak_ptr<uobject>& object) { do_pause(object, false, true); }
    void do_play_continue(const gtl::weak_ptr<uobject>& object) { do_pause(object, false, false); }
    void do_pause(const gtl::weak_ptr<uobject>& object, bool interrupt, bool restart);
    void do_resume(const gtl::weak_ptr<uobject>& object);

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    using operation = void (action_sound_control_ex::*)(const gtl::weak_ptr<uobject>&);
    void walk(operation each);
};

} // namespace vs
