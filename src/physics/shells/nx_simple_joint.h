#pragma once
// The small joints that realise a shell's links (physics_shell.h,
// shell_link): a distance joint that keeps an element of the shell within
// 2.5 cm of a given distance from another body (another shell's element or
// a character's controller), and a spherical joint that holds an element to
// a point of the world through a kinematic anchor actor, which the game may
// move (move_actor). Simple joints are not saved: their links are.
//
// Threads: as every joint of a shell, changed under its holder's write
// lock; each physics access takes the main scene's lock.

#include "physics/px/px.h"
#include "physics/shells/physics_shell.h"

template <px::joint_type Type>
class base_simple_joint final : public cphysics_joint {
public:
    // Half extents of the anchor actor's box.
    static constexpr float anchor_half = 0.1f;
    // The range a distance joint allows around its distance.
    static constexpr float distance_slack = 0.025f;

    ~base_simple_joint() override;
    // Joins a (side 0; none: a kinematic anchor at b's pose, owned by the
    // joint) and b (side 1), both frames at their actors' origins. A
    // distance joint reads the distance as a float at `param` (negative:
    // the actors' current distance).
    void create(px::rigid_actor* a, px::rigid_actor* b, const void* param) override;
    void destroy() override;
    px::rigid_actor* my_actor(u32 side) const override;
    // Sets the side's kinematic target to m (its rotation normalised), once
    // the frame has run at least one physics step.
    void move_actor(u32 side, const _matrix& m) override;
    bool is_base_simple_joint() const override { return true; }
    bool owns_anchor() const { return m_owns_anchor != 0; }
    px::joint* px_joint() const { return m_joint; }

private:
    u8 m_owns_anchor = 0;
    px::joint* m_joint = nullptr;
};

using cnxph_distance_joint = base_simple_joint<px::joint_type::distance>;
using cnxph_spherical_joint = base_simple_joint<px::joint_type::spherical>;

extern template class base_simple_joint<px::joint_type::distance>;
extern template class base_simple_joint<px::joint_type::spherical>;
