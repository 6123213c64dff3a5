#pragma once
// The actions of the physics world's command queue
// (physics/world/command_queue.h) that push characters and bodies: a
// scripted or hit force on a movement control or a physics shell
// (force_action, centity::apply_pforce) and the attraction of a script
// block pulling several bodies toward an object (attr_force_action,
// centity::vs_attraction_add), with the comparers that select them.
// Threads: as the queue's; actions run under its lock.

#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"
#include "physics/world/command_queue.h"
#include "u_character/mov_control.h"

class cphysics_shell;
class uobject;
namespace vs {
class iaction_attraction;
}

namespace commander {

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
    void release(const uph_shape_base* control, cphysics_shell* shell) override;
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
    void release(const uph_shape_base*, cphysics_shell*) override { m_block = nullptr; }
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

} // namespace commander
