#pragma once
// The trigger bases: the event sources of a script graph.
//
// A trigger fires its event output when its event happens, but only listens
// to the world (an entity, a zone, the camera, the level's signals) while
// it is on. Switching it on or off attaches it to or detaches it from its
// sources in `link` and `unlink`, and both steps normally wait for the
// game's deferred-callback list (g_game->frame_callbacks), so that a graph
// switching triggers while it runs never attaches or detaches in the middle
// of another block's work. The waiting steps are saveable callbacks
// ("trigger_abstract:defer_link", "trigger_abstract:defer_unlink"): a game
// saved between the request and the step restores the step.
//
//   state   "activate"                     "deactivate"
//   off     -> linking, queue defer_link   nothing
//   linking nothing                        -> off, defer_link withdrawn
//   on      nothing                        -> unlinking, queue defer_unlink
//   unlinking -> on, defer_unlink withdrawn nothing
//
// A derived class with `link_at_once` / `unlink_at_once` set completes the
// step inside the input instead. `link` must attach only while the state
// is on; `unlink` detaches whatever the state.
//
// Threads: the thread that runs the graph; the fields are plain.

#include "core/memory/intrusive_ptr.h"
#include "objects/vs/vs_block.h"
#include "vEdiroz/engine/serializable_callback.h"
#include "vs_blocks/target_ref.h"

class uobject;

namespace vs {

class trigger_abstract : public block {
public:
    enum state_t : u8 {
        state_off = 0,
        state_on = 1,
        state_linking = 2,
        state_unlinking = 3,
    };
    // Bits of `flags`.
    static constexpr u8 link_at_once = 1;
    static constexpr u8 unlink_at_once = 2;

    pin_output event;
    pin_input activate{this, on<&trigger_abstract::on_activate_input>{}};
    pin_input deactivate{this, on<&trigger_abstract::on_deactivate_input>{}};

    u8 state = state_on;
    // True only while `link` runs as the completion of an activation.
    bool linking = false;
    // Set by derived triggers while they stand in an outside list; this
    // class only saves, restores and copies it.
    bool registered = false;
    // link_at_once, unlink_at_once; other bits belong to derived classes.
    u8 flags = 0;

    trigger_abstract() = default;
    // A clone: no parent graph; the class id, the event's links and the
    // four state bytes copied; the inputs stay bound to the copy.
    trigger_abstract(const trigger_abstract& other) = default;
    // Withdraws both pending steps of this block from the game's list.
    ~trigger_abstract() override;

    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;
    // Fires the event output, whatever the state.
    virtual void signal() { event.signal(); }
    virtual void on_activate();
    virtual void on_deactivate();

    // The waiting completions, run by the game's list.
    void defer_link();
    void defer_unlink();

    // Level data: "active" (bool, true for any state but off) after the
    // editor position. Save data: "_active" (u8 state), "flags0" (bool8:
    // bit 0 linking, bit 1 registered). Damaged data keeps what the block
    // held, with one "!G" line; a saved state beyond 3 turns it off.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;

    trigger_abstract* dcast_trigger_abstract() override { return this; }
    // True, with whether the trigger is on (not linking or unlinking).
    bool e_get_active_state(bool& active) override;
    // A saved "trigger's signal" slot fires the event.
    void on_call_slot(call_slot slot) override;

    bool is_on() const { return state == state_on; }
    // Fires `out` only while the trigger is on.
    void fire_while_on(const pin_output& out) const
    {
        if (is_on())
            out.signal();
    }

    // The callbacks this block queues, as the game's list holds them.
    serializable_callback defer_link_callback();
    serializable_callback defer_unlink_callback();

private:
    void on_activate_input() { on_activate(); }
    void on_deactivate_input() { on_deactivate(); }
};

// A trigger that attaches to the world objects its "target" output names.
class trigger_base : public trigger_abstract {
public:
    target_ref target;

    trigger_base() = default;
    trigger_base(const trigger_base& other) = default;

    void enumerate_output_pins(output_enumerator each) override;
    // While on: do_link for every object the targets name now, proxies
    // expanded.
    void link() override;
    // do_unlink for every object the targets named when last resolved, so
    // that what was attached is detached even if a reference moved on.
    void unlink() override;

    virtual void do_link(const gtl::weak_ptr<uobject>& object) { (void)object; }
    virtual void do_unlink(const gtl::weak_ptr<uobject>& object) { (void)object; }

private:
    void link_one(const gtl::weak_ptr<uobject>& object) { do_link(object); }
    void unlink_one(const gtl::weak_ptr<uobject>& object) { do_unlink(object); }
};

// The saved targets of the two waiting steps (any trigger block); a target
// that is no trigger is left alone.
void trigger_defer_link_target(void* target);
void trigger_defer_unlink_target(void* target);

} // namespace vs
