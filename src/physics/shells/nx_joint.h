#pragma once
// The joints between the elements of a physics shell that come from its
// physics model: a physics-layer D6 joint wrapped in a cnxph_joint that the
// shell owns in its joint list. The wrapper ties the joint to its shell and
// to the elements on its two sides, gives it the bone it belongs to, and
// releases the physics joint when the shell drops it.
//
// cnx_6dof_joint_base is the wrapper shell construction makes;
// cnx_6dof_joint_interp is the one of a ragdoll whose limits are eased in
// over time (its stepping comes with the joint interpolation).
//
// Threads: the joint has no lock of its own; it is changed under its
// shell's write lock, and every physics access takes the main scene's lock.

#include "physics/shells/physics_shell.h"

namespace px {
class joint;
}

class cnxph_joint : public cphysics_joint {
public:
    ~cnxph_joint() override = default;
    void destroy() override;
    cnxph_element* first() const override;
    cnxph_element* second() const override;
    px::rigid_actor* my_actor(u32 side) const override;
    cnxph_joint* is_cnx_joint() override { return this; }
    virtual cnx_6dof_joint_base* is_6dof_joint() { return nullptr; }
    virtual cnx_6dof_joint_interp* is_6dof_joint_interp() { return nullptr; }

    // Joints between actors are made by shell construction; the wrapper
    // only binds what it made.
    using cphysics_joint::create;
    // Binds a joint shell construction made; `world_link` is the static
    // actor holding a side to the world, or none. The bone is the first
    // element's root bone, else the second's, else the skeleton's root.
    virtual void create(px::joint* joint, px::rigid_actor* world_link, const void* param);
    px::rigid_actor* get_world_link_actor() const { return m_world_link_actor; }
    px::joint* px_joint() const { return m_px_joint; }

private:
    cnxph_element* side(u32 index) const;

    px::joint* m_px_joint = nullptr;
    px::rigid_actor* m_world_link_actor = nullptr;
};

class cnx_6dof_joint_base : public cnxph_joint {
public:
    cnx_6dof_joint_base* is_6dof_joint() override { return this; }
};

// A twist range and a swing cone (half angles), as the physics layer's D6
// joint takes them.
struct nx_joint_window_limits {
    float twist_lower = 0;
    float twist_upper = 0;
    float swing_y = 0;
    float swing_z = 0;
};

class cnx_6dof_joint_interp : public cnx_6dof_joint_base {
public:
    cnx_6dof_joint_interp* is_6dof_joint_interp() override { return this; }

    // The limits at the window's start and end, and the axes locked once
    // it has passed.
    nx_joint_window_limits start_limits;
    nx_joint_window_limits final_limits;
    bool lock_twist = false;
    bool lock_swing1 = false;
    bool lock_swing2 = false;
};
