#pragma once
// Lockers: gates in a script graph. A signal on "in" passes to "out" while
// the gate is open. A locker may close itself behind the first signal that
// passes (a one-shot gate), and may hold a passing signal back until the
// game's next deferred-callback run, or the run after it, instead of
// passing it on inside the signal.
//
//   locker          "in" -> "out"; opened or closed only by its level data
//                   and by its own lock-on-pass setting
//   locker_ex       adds "lock", "unlock" and "out fail" (a signal that
//                   meets the closed gate)
//   exposed_locker  a locker_ex with a name ("exp_name") through which the
//                   object owning the graph saves and sets its lock
//                   (ilocker, vs_block.h)
//
// Held-back passes wait in the game's frame_callbacks as saveable
// callbacks ("locker:on_input_def", "locker:on_input_def2"), so a pass held
// across a save fires after the load. The gate closes at once, before the
// pass is held back, so a second signal in the same frame already meets a
// closed gate. Unlinking the graph or deleting the block withdraws every
// held pass. Passes of a graph whose owner was restored from the level's
// patch base ("sflags" bit 1, not made at run time) are dropped rather than
// held: such an owner's saved state is not its own.
//
// Threads: the thread that runs the graph; the held passes run on the
// thread that processes the game's callbacks.

#include "core/archive/serializable_callback.h"
#include "core/strings/str_shared.h"
#include "objects/vs/vs_block.h"

namespace vs {

class locker : public block {
public:
    // Bits of `flags`; bits 4 to 7 carry nothing and are never stored.
    static constexpr u8 flag_locked = 1;
    static constexpr u8 flag_lock_on_pass = 2;
    static constexpr u8 flag_deferred = 4;
    static constexpr u8 flag_deferred_twice = 8;
    static constexpr u8 stored_flags = 0x0F;

    pin_input in{this, on<&locker::on_input>{}};
    pin_output out;
    // Passes queued and not yet fired; a pass held back twice counts two
    // queuings and one firing.
    u16 added = 0;
    // A new locker is closed and holds a pass back once.
    u8 flags = flag_locked | flag_deferred;

    locker() = default;
    // A clone: the class id, the links of the outputs, `flags` and `added`;
    // no pass of the source is queued for it.
    locker(const locker& other) = default;
    // Withdraws every held pass of the block.
    ~locker() override;

    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;
    // A signal met the closed gate.
    virtual void on_fail() {}

    void on_input();
    // The held pass fires (a saved "locker:on_input_def").
    void on_input_def();
    // The first of two waits is over (a saved "locker:on_input_def2").
    void on_input_def2();

    bool is_locked() const { return (flags & flag_locked) != 0; }
    void set_locked(bool value) { flags = u8(value ? flags | flag_locked : flags & ~flag_locked); }

    // Level data: "flags" (bool8, bits 0 to 3) after the editor position.
    // Save data: "added" (s32, its low 16 bits kept). Damaged data keep
    // the block as it was, with one "!G" line.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;

    // Withdraws the held passes, except while the graph refreshes its
    // entity references (which unlinks blocks only to link them again).
    void unlink() override;
    // An open gate reports itself active.
    bool e_get_active_state(bool& active) override;

    // The callbacks a held pass waits as.
    serializable_callback pass_callback();
    serializable_callback pass_twice_callback();

protected:
    // The stored flag bits of a level-data record; false, logged, when the
    // record is damaged.
    bool read_flags(u_archive& in, u8& stored);
    void take_flags(u8 stored) { flags = u8((flags & ~stored_flags) | (stored & stored_flags)); }

private:
    void add_callback(bool twice);
    // The owner's passes are dropped (see above).
    bool owner_drops_passes() const;
    void withdraw_passes();
};

class locker_ex : public locker {
public:
    pin_output out_fail;
    pin_input lock{this, on<&locker_ex::on_lock>{}};
    pin_input unlock{this, on<&locker_ex::on_unlock>{}};

    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;
    void on_fail() override { out_fail.signal(); }

    void on_lock() { set_locked(true); }
    void on_unlock() { set_locked(false); }
};

class exposed_locker : public locker_ex, public ilocker {
public:
    // Empty in a new block.
    str_shared name;

    const str_shared& explosed_name() const override { return name; }
    bool locked() const override { return is_locked(); }
    void locked(bool value) override { set_locked(value); }
    ilocker* dcast_ilocker() override { return this; }

    // Level data: the locker's, then "exp_name" (stringz).
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

// The saved targets of a held pass (any locker block).
void locker_pass_target(void* target);
void locker_pass_twice_target(void* target);

} // namespace vs
