#pragma once
// The physics world's command queue: calls that push bodies over time. A
// call pairs a condition (when it runs) with an action (what it does); the
// queue owns both. Gameplay code queues a scripted or hit force on a
// movement control or a physics shell (force_action, centity::apply_pforce)
// and the attraction of a script block pulling several bodies toward an
// object (attr_force_action, centity::vs_attraction_add).
//
//   queue->add_call(new commander::one_step_condition,
//                   new commander::force_action(shell, bone, force, local, duration_ms, impulse));
//
// Once per engine frame the world calls update: every call whose action or
// condition has become obsolete is deleted (its targets are gone, its end
// time has passed, its attraction block was removed, the world has stepped
// since a one-step call was queued); every other call whose condition
// holds runs its action with the frame time.
//
// Threads: calls are added and removed from any thread, the world's frame
// step updates. Every operation holds the queue's spin lock for its whole
// run, and actions run under it: an action that adds or removes calls
// would wait on itself for good, so that is a programmer's error and
// stops the process instead.

#include <atomic>

#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"
#include "u_character/mov_control.h"

class cphysics_shell;
class uobject;
namespace vs {
class iaction_attraction;
}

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
    // A movement control or a shell goes away: drop what refers to it.
    virtual void release(::mov_control* control, cphysics_shell* shell) { (void)control, (void)shell; }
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

// A force on a movement control or on a shell (one bone's element, or the
// whole shell for bone 0xFFFF), handed to the physics world's apply_force
// every frame until its end time. `local` gives it in the target's own
// axes; `impulse` makes it an impulse on a shell (a movement control
// takes every force as an acceleration).
class force_action final : public timed_action {
public:
    force_action(::mov_control* control, const _vec3<float>& force, bool local, u32 duration, bool impulse);
    force_action(cphysics_shell* shell, const _vec3<float>& force, bool local, u32 duration, bool impulse);
    force_action(cphysics_shell* shell, u16 bone, const _vec3<float>& force, bool local, u32 duration, bool impulse);

    // Past its end time; otherwise, without a shell, when its movement
    // control is gone or no longer active.
    bool obsolete() const override;
    bool compare(const comparer* which) const override;
    void release(::mov_control* control, cphysics_shell* shell) override;
    void run(float dt) override;
    const force_action* is_force_action() const override { return this; }

    ::mov_control* control() const { return m_control.get(); }
    cphysics_shell* shell() const;
    bool refers_to_control(const ::mov_control* control) const;

    _vec3<float> force;
    bool local;
    bool impulse;
    u16 bone = 0xFFFF;

private:
    gtl::weak_ptr<::mov_control> m_control;
    // Weak although the shell's owner destroys it by pointer: a shell
    // destroyed without the world hearing of it reads as gone.
    gtl::weak_ptr<cphysics_shell> m_shell;
};

// One attracted body: its shell and its movement control, either may be
// gone.
struct attraction_satellite {
    gtl::weak_ptr<cphysics_shell> shell;
    gtl::weak_ptr<::mov_control> control;
};

// Pulls the satellites toward the attracting object with the weights of
// the block: a distance weight (near, in between, far) times a time weight
// (early, in between, later) along the unit direction to the object.
class attr_force_action final : public action {
public:
    attr_force_action(const vs::iaction_attraction* block, const gtl::weak_ptr<uobject>& attractor,
                      u_vector16<attraction_satellite>&& satellites);

    bool obsolete() const override { return m_block == nullptr; }
    bool compare(const comparer* which) const override;
    // Any release ends every attraction.
    void release(::mov_control*, cphysics_shell*) override { m_block = nullptr; }
    void run(float dt) override;
    const attr_force_action* is_attr_force_action() const override { return this; }

    const vs::iaction_attraction* block() const { return m_block; }
    float elapsed() const { return m_elapsed; }

    // The weights for a distance and an elapsed time. A band whose far end
    // is not above its near end is a step: the near (early) weight up to
    // it, the far (later) weight beyond it.
    static float distance_weight(const vs::iaction_attraction& block, float distance);
    static float time_weight(const vs::iaction_attraction& block, float elapsed);

private:
    _vec3<float> satellite_point(const attraction_satellite& satellite, u16& bone) const;

    const vs::iaction_attraction* m_block;
    gtl::weak_ptr<uobject> m_attractor;
    u_vector16<attraction_satellite> m_satellites;
    float m_elapsed = 0;
};

// Selects queued calls by their action (remove_calls).
class comparer {
public:
    virtual ~comparer() = default;
    virtual bool compare(const action* item) const = 0;
};

// A force action on the same movement control (two empty references match).
class mov_control_comparer final : public comparer {
public:
    explicit mov_control_comparer(const ::mov_control* target) : m_target(target) {}
    bool compare(const action* item) const override;

private:
    const ::mov_control* m_target;
};

// A force action on the same shell.
class shell_comparer final : public comparer {
public:
    explicit shell_comparer(const cphysics_shell* target) : m_target(target) {}
    bool compare(const action* item) const override;

private:
    const cphysics_shell* m_target;
};

// An attraction of the same block.
class attr_comparer final : public comparer {
public:
    explicit attr_comparer(const vs::iaction_attraction* block) : m_block(block) {}
    bool compare(const action* item) const override;

private:
    const vs::iaction_attraction* m_block;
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
    void release_ph_action(::mov_control* control, cphysics_shell* shell);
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
