#pragma once
// Blocks that hang objects on others, hand scripts to them, and let the
// player skip a cut scene.
//
//   "actions/attach" action_attach: every target is attached to the bone
//       (attach point) "bone" of the owner (the first object behind
//       "owner", else the "owner" link) at "offset", or where it stands
//       now relative to the bone when "auto_offset" is set; "finish"
//       follows, also when there is no owner.
//   "actions/detach" action_detach: every target leaves its parent, when
//       the owner (found the same way) exists; "finish" follows.
//   "actions/detach_all" action_detach_all: every child of every target
//       leaves it, and with "recursively" every descendant, parents before
//       their children; the targets stay where they are. "finish" follows.
//   "actions/attach to HUD" action_HUD_attach: every target hangs at the
//       HUD point "attp" with "offset" while the block is active; the
//       HUD's record is replaced by a later attach of the same object and
//       dropped on "deactivate". A block that the graph unlinks or
//       destroys takes down every object it hung, so the HUD never holds
//       the work of a block that is gone.
//   "actions/clear_user" action_clear_user: an entity target forgets the
//       player who began using it. Never finishes.
//   "actions/attach vs" action_attach_vs: "activate" (at once, not
//       deferred) attaches the shared script "vs" under "name" to every
//       effect object behind "target" and finishes; "deactivate" (at once)
//       takes it off again.
//   "actions/engine/cut_scene" action_cut_scene: "activate input" makes the
//       block the skip receiver's and gives the receiver all input;
//       "deactivate input" and "deactivate" take the input back and leave
//       the receiver without a block. The skip key (the pad's A in gamepad
//       mode, else the keys bound to "use" and "rui") takes the input back, deactivates the
//       block and signals "skipped".
//
// The attach requests are queued in the entity registry (attachment.h),
// which carries them out in its attach pass.
//
// The skip receiver is one for the process. A cut-scene block that the
// graph unlinks or destroys while the receiver holds it takes the input
// back and clears the receiver first, so no later key reaches a block that
// is gone.
//
// Threads: the inputs arrive on the thread that runs the graph, in the
// game half; "activate input" and "deactivate input" run there at once
// (their steps stay saveable call targets, "action_cut_scene:on_activate_input"
// and "action_cut_scene:on_deactivate_input", which a save may hold on the
// game's frame callbacks); the skip key comes on the main thread in the
// input manager's update, between game frames.

#include "core/math/matrix.h"
#include "core/math/constants.h"
#include "core/strings/str_shared.h"
#include "objects/base/u_link.h"
#include "objects/vs/vs_action.h"
#include "vEdiroz/input/receiver.h"

namespace vs {

// The owner and its link, shared by attach and detach.
class action_attach_base : public action {
public:
    pin_output owner;
    mutable u_link owner_link;

    void enumerate_output_pins(output_enumerator each) override;
    // The first object behind "owner", else the link's; empty for none.
    gtl::weak_ptr<uobject> find_owner() const;

    // "owner" entity link.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_attach : public action_attach_base {
public:
    str_shared bone;
    // Rows of four floats: blocks live at the heap's alignment, which a
    // _matrix exceeds.
    matrix_43T offset = m43f_identity;
    bool auto_offset = false;

    void execute(const gtl::weak_ptr<uobject>& object) override;

    // After the owner: "bone" (locator), "offset" (pose), "auto_offset".
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_detach : public action_attach_base {
public:
    void execute(const gtl::weak_ptr<uobject>& object) override;
};

class action_detach_all : public action {
public:
    // Deeper hierarchies are taken for damaged data and cut there.
    static constexpr u32 deepest = 256;

    bool recursively = false;

    void execute(const gtl::weak_ptr<uobject>& object) override;

    // "recursively" bool.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    // Queues the detach of each child (by reference: one gone by the
    // registry's pass is skipped there), then walks it when recursive.
    void detach_children(const uobject& parent, u32 depth) const;
};

class action_HUD_attach : public action {
public:
    str_shared attp;
    // Rows of four floats, as action_attach's.
    matrix_43T offset = m43f_identity;

    action_HUD_attach() : action(true) {}
    action_HUD_attach(const action_HUD_attach& other) = default;
    ~action_HUD_attach() override;

    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;
    void unlink() override;

    // "attp" stringz, "offset" pose.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    void take_down() const;
};

class action_clear_user : public action {
public:
    void execute(const gtl::weak_ptr<uobject>& object) override;
};

class action_attach_vs : public action {
public:
    str_shared name;
    str_shared vs;

    action_attach_vs() : action(true) {}

    // At once, inside the signal.
    void do_activate() override { on_activate(); }
    void do_deactivate() override { on_deactivate(); }
    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;

    // "name" stringz, "vs" stringz (the shared script, loaded once both
    // are set).
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_cut_scene;

// Holds the cut scene whose skip key it waits for.
class skip_cutscene_receiver final : public uinput::receiver {
public:
    action_cut_scene* block = nullptr;

    void r_on_key_press(int action, int key, int shift_state, int resent) override;
    void r_on_key_release(int, int, int, int) override {}
    void r_on_key_hold(int, int, int) override {}
    void r_on_mouse_move(float, float, int, int) override {}
    void r_on_pad(float, float, float, float, float, float) override {}

    // The press skips: the pad's A (key code 267) in gamepad mode, else a
    // key bound to "use" or "rui".
    static bool skip_key(int action, int key);
    // Gives the input back and forgets the block.
    void release();
};

extern skip_cutscene_receiver skip_cutscene_receiver_instance;

class action_cut_scene : public base_action {
public:
    pin_input activate_input{this, on<&action_cut_scene::on_activate_input>{}};
    pin_input deactivate_input{this, on<&action_cut_scene::on_deactivate_input>{}};
    pin_output skipped;

    action_cut_scene() { has_deactivate = true; }
    action_cut_scene(const action_cut_scene& other) = default;
    ~action_cut_scene() override;

    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;

    void on_activate() override {}
    void on_deactivate() override;
    void on_activate_input();
    void on_deactivate_input();
    // The skip receiver took the skip key.
    void on_skip();

    void unlink() override;

private:
    serializable_callback activate_input_callback() const;
    serializable_callback deactivate_input_callback() const;
    // Takes back the input steps a save may have left queued, and the
    // receiver when it holds this block.
    void let_go();
};

} // namespace vs
