#pragma once
// The physics world's command queue: conditional commands that the physics
// step executes while their condition holds (script forces on shells and
// movement controls, attractions). Only what gameplay entities queue is
// here; character control fills in its own actions later.
//
//   world->commander()->add_call(new commander::one_step_condition,
//                                new commander::force_action(shell, bone, force, a, duration, b));
//
// Threads: commands are added and removed on the game thread and executed
// by the physics step; the queue's lock keeps the two apart.

#include <mutex>

#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"
#include "u_character/mov_control.h"

class cphysics_shell;
class centity;
namespace vs {
class iaction_attraction;
}

namespace commander {

class condition {
public:
    virtual ~condition() = default;
    // Whether the command runs in this step; `steps` counts its earlier
    // runs.
    virtual bool holds(u32 steps) const = 0;
    // Whether the command is done after a step in which it ran.
    virtual bool spent(u32 steps) const = 0;
};

// Every step until removed.
class constant_condition final : public condition {
public:
    bool holds(u32) const override { return true; }
    bool spent(u32) const override { return false; }
};

// One step.
class one_step_condition final : public condition {
public:
    bool holds(u32 steps) const override { return steps == 0; }
    bool spent(u32) const override { return true; }
};

class action {
public:
    virtual ~action() = default;
    virtual void execute() = 0;
    // What comparers select on; null where the action has none.
    virtual const cphysics_shell* shell() const { return nullptr; }
    virtual const ::mov_control* mov_control() const { return nullptr; }
    virtual const vs::iaction_attraction* attraction() const { return nullptr; }
};

// Selects queued commands by what their action acts on.
class comparer {
public:
    virtual ~comparer() = default;
    virtual bool same(const action& item) const = 0;
};

class shell_comparer final : public comparer {
public:
    explicit shell_comparer(const cphysics_shell* target) : m_target(target) {}
    bool same(const action& item) const override { return item.shell() == m_target; }

private:
    const cphysics_shell* m_target;
};

class mov_control_comparer final : public comparer {
public:
    explicit mov_control_comparer(const ::mov_control* target) : m_target(target) {}
    bool same(const action& item) const override { return item.mov_control() == m_target; }

private:
    const ::mov_control* m_target;
};

class attr_comparer final : public comparer {
public:
    explicit attr_comparer(const vs::iaction_attraction* block) : m_block(block) {}
    bool same(const action& item) const override { return item.attraction() == m_block; }

private:
    const vs::iaction_attraction* m_block;
};

// A force on a shell (on one bone's element, or the whole shell for bone
// 0xFFFF) or on a movement control. A duration of 0xFFFFFFFF ms never
// expires. Each run hands it to the physics world's apply_force: flag_a
// gives it in the target's own axes, flag_b makes it an impulse on a shell.
class force_action final : public action {
public:
    force_action(cphysics_shell* shell, u16 bone, const _vec3<float>& force, bool a, u32 duration, bool b)
        : m_shell(shell), bone(bone), force(force), flag_a(a), duration(duration), flag_b(b)
    {
    }
    force_action(::mov_control* control, const _vec3<float>& force, bool a, u32 duration, bool b)
        : m_control(control), force(force), flag_a(a), duration(duration), flag_b(b)
    {
    }
    void execute() override;
    const cphysics_shell* shell() const override { return m_shell; }
    const ::mov_control* mov_control() const override { return m_control; }

private:
    cphysics_shell* m_shell = nullptr;
    ::mov_control* m_control = nullptr;

public:
    u16 bone = 0xFFFF;
    _vec3<float> force;
    bool flag_a;
    u32 duration;
    bool flag_b;
};

// One attracted object: its shell and its movement control, either may be
// gone.
struct attraction_satellite {
    gtl::weak_ptr<cphysics_shell> shell;
    gtl::weak_ptr<::mov_control> control;
};

// Pulls the satellites toward the entity with the block's parameters.
class attr_force_action final : public action {
public:
    attr_force_action(const vs::iaction_attraction* block, centity* entity, u_vector<attraction_satellite>&& satellites)
        : block(block), entity(entity), satellites(std::move(satellites))
    {
    }
    void execute() override {}
    const vs::iaction_attraction* attraction() const override { return block; }

    const vs::iaction_attraction* block;
    centity* entity;
    u_vector<attraction_satellite> satellites;
};

class commander {
public:
    commander() = default;
    ~commander();
    commander(const commander&) = delete;
    commander& operator=(const commander&) = delete;

    // Takes both; false (both deleted) when the queue cannot grow.
    bool add_call(condition* when, action* what);
    // Removes every command whose action the comparer selects; how many.
    u32 remove_calls(const comparer& which);
    // One physics step: runs the commands whose condition holds and drops
    // the spent ones.
    void execute();
    u32 size();
    // Drops every queued command (a scene is taken down).
    void clear();

private:
    struct call {
        condition* when;
        action* what;
        u32 steps;
    };

    std::mutex m_lock;
    u_vector<call> m_calls;
};

} // namespace commander
