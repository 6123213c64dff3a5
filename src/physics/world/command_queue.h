#pragma once
// The physics world's command queue: calls that push bodies over time. A
// call pairs a condition (when it runs) with an action (what it does); the
// queue owns both. The world holds one queue and updates it once per engine
// frame: every call whose action or condition has become obsolete is
// deleted (its targets are gone, its end time has passed, the world has
// stepped since a one-step call was queued); every other call whose
// condition holds runs its action with the frame time. The actions
// themselves (forces on movement controls and shells, attractions) belong
// to the character layer (u_character/commander.h).
//
//   queue->add_call(new commander::one_step_condition,
//                   new commander::force_action(shell, bone, force, local, duration_ms, impulse));
//
// Threads: calls are added and removed from any thread, the world's frame
// step updates. Every operation holds the queue's spin lock for its whole
// run, and actions run under it: an action that adds or removes calls
// would wait on itself for good, so that is a programmer's error and
// stops the process instead.

#include <atomic>

#include "core/containers/u_vector.h"
#include "core/types.h"

class cphysics_shell;
class uph_shape_base;

namespace commander {

class comparer;
class timed_action;
class force_action;
class attr_force_action;

// Base of conditions and actions.
class item {
public:
    virtual ~item() = default;
    // True when the call holding the item may be deleted.
    virtual bool obsolete() const = 0;
    // Whether the comparer selects this item (remove_calls).
    virtual bool compare(const comparer* which) const
    {
        (void)which;
        return false;
    }
    // A movement control (as the shape owner it is) or a shell goes away:
    // drop what refers to it.
    virtual void release(const uph_shape_base* control, cphysics_shell* shell) { (void)control, (void)shell; }
};

class condition : public item {
public:
    virtual bool is_true() const = 0;
};

// Runs until the physics world has stepped once since it was made.
class one_step_condition final : public condition {
public:
    one_step_condition();
    bool obsolete() const override;
    bool is_true() const override { return true; }

private:
    u64 m_substeps;
};

// Runs as long as its action lives.
class constant_condition final : public condition {
public:
    bool obsolete() const override { return false; }
    bool is_true() const override { return true; }
};

class action : public item {
public:
    // One frame of `dt` seconds.
    virtual void run(float dt) = 0;
    virtual const timed_action* is_timed_action() const { return nullptr; }
    virtual const attr_force_action* is_attr_force_action() const { return nullptr; }
};

// An action with an end time in engine milliseconds; all ones never ends.
class timed_action : public action {
public:
    static constexpr u32 forever = 0xFFFFFFFF;

    explicit timed_action(u32 duration);
    bool obsolete() const override;
    const timed_action* is_timed_action() const override { return this; }
    virtual const force_action* is_force_action() const { return nullptr; }
    u32 end_time() const { return m_end; }

private:
    u32 m_end;
};

// Selects queued calls by their action (remove_calls).
class comparer {
public:
    virtual ~comparer() = default;
    virtual bool compare(const action* item) const = 0;
};

class commander {
public:
    commander() = default;
    ~commander();
    commander(const commander&) = delete;
    commander& operator=(const commander&) = delete;

    // Takes both; false (both deleted) when the queue is full (65,535
    // calls) or memory runs out.
    bool add_call(condition* when, action* what);
    // Deletes every call whose action or condition the comparer selects,
    // keeping the order of the others; how many.
    u32 remove_calls(const comparer& which);
    // Every call's action, then its condition, drops its references to the
    // movement control or the shell.
    void release_ph_action(const uph_shape_base* control, cphysics_shell* shell);
    // Once per engine frame (a second call in one frame does nothing).
    void update(float dt);
    // The same for the given frame number.
    void update(float dt, u32 frame);
    void clear();
    u32 size();

private:
    struct call {
        condition* when;
        action* what;
    };

    // Takes the spin lock; a thread that runs this queue's actions must
    // not come back.
    void lock();
    void unlock() { m_lock.store(0, std::memory_order_release); }
    static void free_call(call& each);

    u_vector16<call> m_calls;
    u32 m_frame = 0xFFFFFFFF;
    std::atomic<u32> m_lock{0};
};

} // namespace commander
