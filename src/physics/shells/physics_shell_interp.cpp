// A ragdoll's joint limits eased in over a time window.
//
// Nothing starts a window yet (the world re-queues an interpolation only
// after a step that answers true); the two console variables are the
// window's default start and length for the code that will.

#include "physics/shells/nx_joint.h"
#include "physics/shells/physics_shell.h"
#include "physics/world/nx_world.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/cengine.h"

namespace {

constexpr u8 interp_var_flags = uconsole::command::flag_enabled | uconsole::command::flag_lower_case;

s32 s_interp_start = 0;
s32 s_interp_fin = 1500;
uconsole::cmd_integer s_interp_start_var("ph_ragdoll_interp_start", interp_var_flags, &s_interp_start, 0, 10000);
uconsole::cmd_integer s_interp_fin_var("ph_ragdoll_interp_fin", interp_var_flags, &s_interp_fin, 0, 20000);

float between(float a, float b, float t)
{
    return a * (1 - t) + b * t;
}

// (now - from) / (to - from) in [0, 1], computed in floating point: an
// empty span gives 1.
float progress(u32 now, u32 from, u32 to)
{
    if (to <= from)
        return 1;
    const float t = float(double(now) - double(from)) / float(double(to) - double(from));
    return t < 0 ? 0 : t > 1 ? 1 : t;
}

// Each change is made to a copy of the joint's limits, which the joint
// then takes at once: its constraint is rebuilt once, not once a setter.
void lock_flagged(cnx_6dof_joint_interp& joint)
{
    if (!joint.lock_twist && !joint.lock_swing1 && !joint.lock_swing2)
        return;
    px::joint& nx = *joint.px_joint();
    px::d6_limits limits = nx.d6();
    if (joint.lock_twist)
        limits.motion[u32(px::d6_axis::twist)] = px::d6_motion::locked;
    if (joint.lock_swing1)
        limits.motion[u32(px::d6_axis::swing1)] = px::d6_motion::locked;
    if (joint.lock_swing2)
        limits.motion[u32(px::d6_axis::swing2)] = px::d6_motion::locked;
    nx.set_d6_limits(limits);
}

void ease(cnx_6dof_joint_interp& joint, float t)
{
    px::joint& nx = *joint.px_joint();
    const nx_joint_window_limits& a = joint.start_limits;
    const nx_joint_window_limits& b = joint.final_limits;
    px::d6_limits limits = nx.d6();
    limits.twist[0] = between(a.twist_lower, b.twist_lower, t);
    limits.twist[1] = between(a.twist_upper, b.twist_upper, t);
    limits.swing[0] = between(a.swing_y, b.swing_y, t);
    limits.swing[1] = between(a.swing_z, b.swing_z, t);
    for (const px::d6_axis axis : {px::d6_axis::twist, px::d6_axis::swing1, px::d6_axis::swing2})
        limits.motion[u32(axis)] = px::d6_motion::limited;
    nx.set_d6_limits(limits);
}

template <class Visit>
void each_interp_joint(const cphysics_shell& shell, Visit visit)
{
    for (cphysics_joint* joint : shell.joints) {
        cnxph_joint* nx = joint->is_cnx_joint();
        cnx_6dof_joint_interp* interp = nx ? nx->is_6dof_joint_interp() : nullptr;
        if (interp && interp->px_joint() && interp->px_joint()->type() == px::joint_type::d6)
            visit(*interp);
    }
}

} // namespace

// The physics layer's joint keeps angles only, so the stiffness's second
// half of the window has nothing to move; the angles follow the first.
bool cphysics_shell::_interpolate_joints(u32 start, u32 end)
{
    ph_read_lock hold(*this);
    const u32 now = engine.timing().engine_time();
    if (now > end) {
        px::scene_write_lock write(physics_world() ? physics_world()->main_scene() : nullptr);
        each_interp_joint(*this, lock_flagged);
        return false;
    }
    if (now >= start) {
        const float t = progress(now, start, start + (end - start) / 2);
        px::scene_write_lock write(physics_world() ? physics_world()->main_scene() : nullptr);
        each_interp_joint(*this, [t](cnx_6dof_joint_interp& joint) { ease(joint, t); });
    }
    if (read_flag(phf_sleep_pending))
        raise_flag(phf_sleep_disturbed);
    return true;
}
