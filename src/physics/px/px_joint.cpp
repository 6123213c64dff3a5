// Joints over Bullet constraints.
//
// fixed: btFixedConstraint. spherical: btPoint2PointConstraint, or a cone
// twist constraint with a free twist when its cone limit is on. distance:
// a constraint of our own with one row, active only while the anchors are
// outside the range. D6: with all three linear axes locked, a cone twist
// constraint (twist about x; Bullet's first swing span turns about z, its
// second about y); otherwise a generic six-axis constraint.
//
// Constraint frames are given relative to each body's centre of mass.

#include <algorithm>
#include <cmath>

#include "physics/px/px_local.h"

namespace px {
namespace {

// Each joint keeps its settings itself and builds a Bullet constraint from them. Construction
// links the joint into its actors' lists, rebuild() makes the constraint, and joint_access::add_to
// enters it into a scene once the joint's actors are all there. Most setters store a value and
// rebuild, which replaces the constraint; the distance range, break force and iteration count
// reach the existing one. disable() undoes it all: out of the scene, deleted, then unlinked from
// the actors.
constexpr float pi = 3.14159265f;

// Keeps two anchors within [min, max] of each other: one row along the
// line between them, pushing or pulling only.
class distance_constraint : public btTypedConstraint {
public:
    // Holds a reference to the joint, not a copy of its range, so the joint must outlive the
    // constraint; joint::disable deletes the constraint before the joint goes.
    distance_constraint(btRigidBody& a, btRigidBody& b, const btVector3& anchor_a, const btVector3& anchor_b,
                        const joint& owner)
        : btTypedConstraint(CONTACT_CONSTRAINT_TYPE, a, b), m_anchor_a(anchor_a), m_anchor_b(anchor_b), m_owner(owner)
    {
    }

    void getInfo1(btConstraintInfo1* info) override
    {
        // The solver asks for the row count here and has the rows filled in getInfo2. Inside the
        // range there is no row, so the anchors move freely.
        float limit = 0;
        info->m_numConstraintRows = violation(limit) != 0 ? 1 : 0;
        info->nub = 0;
    }

    void getInfo2(btConstraintInfo2* info) override
    {
        float limit = 0;
        int side = violation(limit);
        if (!side)
            return;
        btVector3 pa = m_rbA.getCenterOfMassTransform() * m_anchor_a;
        btVector3 pb = m_rbB.getCenterOfMassTransform() * m_anchor_b;
        btVector3 d = pb - pa;
        float dist = d.length();
        // Coinciding anchors have no direction between them; x stands in, so that a minimum
        // distance can still push them apart without a division by zero.
        btVector3 n = dist > 1e-6f ? d / dist : btVector3(1, 0, 0);
        // side 1: too far, the row's velocity is the closing speed; side -1:
        // too near, the opening speed. Either must reach the correction.
        btVector3 dir = n * float(side);
        // Lever arms from each centre of mass. With the opposite signs on the second body, the row
        // measures dir · (va - vb) at the anchors, which is positive when the error shrinks.
        btVector3 ra = pa - m_rbA.getCenterOfMassPosition(), rb = pb - m_rbB.getCenterOfMassPosition();
        store(info->m_J1linearAxis, dir);
        store(info->m_J1angularAxis, ra.cross(dir));
        store(info->m_J2linearAxis, -dir);
        store(info->m_J2angularAxis, -rb.cross(dir));
        // The speed asked of the row. At 60 steps a second, an erp of 0.2 and anchors 2.5 apart
        // with a maximum of 2, it is 60 * 0.2 * 0.5 = 6 units per second.
        info->m_constraintError[0] = info->fps * info->erp * std::fabs(dist - limit);
        // A lower limit of 0 lets the impulse act only in the correcting direction, so the row
        // never holds the anchors at the limit when they move back into range.
        info->m_lowerLimit[0] = 0;
        info->m_upperLimit[0] = SIMD_INFINITY;
    }

    // Pure virtual in Bullet's base class, so both must be defined; values set this way are
    // ignored.
    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0; }

private:
    static void store(btScalar* row, const btVector3& v)
    {
        if (row)
            row[0] = v.x(), row[1] = v.y(), row[2] = v.z();
    }

    // 1 when the anchors are too far apart, -1 when too near, else 0; the
    // limit passed.
    int violation(float& limit) const
    {
        btVector3 pa = m_rbA.getCenterOfMassTransform() * m_anchor_a;
        btVector3 pb = m_rbB.getCenterOfMassTransform() * m_anchor_b;
        float dist = (pb - pa).length();
        // Read from the joint on every call, which is why set_distance needs no rebuild. With both
        // flags on and a range of [1, 3], a distance of 3.5 returns 1 with limit 3, 0.4 returns -1
        // with limit 1, and 2 returns 0 and leaves `limit` as it was.
        float range[2];
        u16 flags = m_owner.distance_flags();
        m_owner.distance_range(range);
        if ((flags & distance_flag::max_enabled) && dist > range[1]) {
            limit = range[1];
            return 1;
        }
        if ((flags & distance_flag::min_enabled) && dist < range[0]) {
            limit = range[0];
            return -1;
        }
        return 0;
    }

    btVector3 m_anchor_a, m_anchor_b;
    const joint& m_owner;
};

float angular_span(d6_motion motion, float limit)
{
    // A free axis gets a span of pi, half a turn to either side.
    return motion == d6_motion::locked ? 0.0f : motion == d6_motion::limited ? limit : pi;
}

void set_range(btGeneric6DofSpring2Constraint& c, int axis, d6_motion motion, float lower, float upper)
{
    // Bullet reads equal limits as a locked axis and a lower limit above the upper one as a free
    // axis, hence 1 and -1.
    if (motion == d6_motion::locked)
        lower = upper = 0;
    else if (motion == d6_motion::free)
        lower = 1, upper = -1;
    c.setLimit(axis, lower, upper);
}

// The error reduction and the softness of a spring and damper over one
// step: erp = hk / (hk + c), cfm = 1 / (hk + c).
struct spring_terms {
    float erp, cfm;
};

spring_terms spring_of(const limit_softness& soft)
{
    constexpr float step = 1.0f / 60;
    // Stiffness 600 and damping 10 give h_k = 10, so erp = 10 / 20 = 0.5 and cfm = 1 / 20 = 0.05.
    // With both at zero this would divide by zero, so callers ask gives() first.
    const float h_k = step * soft.stiffness;
    return {h_k / (h_k + soft.damping), 1.0f / (h_k + soft.damping)};
}

bool gives(const limit_softness& soft)
{
    return soft.stiffness > 0 || soft.damping > 0;
}

// A six-axis constraint's angular axis: its bounce, and a soft stop where
// the limit has a spring or damper.
void soften(btGeneric6DofSpring2Constraint& c, int axis, const limit_softness& soft)
{
    c.setBounce(axis, soft.restitution);
    if (!gives(soft))
        return;
    const spring_terms terms = spring_of(soft);
    c.setParam(BT_CONSTRAINT_STOP_ERP, terms.erp, axis);
    c.setParam(BT_CONSTRAINT_STOP_CFM, terms.cfm, axis);
}

// A cone twist constraint's limits: its spans, the swing's bias from its
// spring and damper (Bullet's 0.3 for a hard limit), its relaxation raised
// by the bounce, and the damping of the motion between the limits.
void limit_cone(btConeTwistConstraint& c, float swing_y, float swing_z, float twist, const limit_softness& soft)
{
    constexpr float hard_bias = 0.3f;
    const float bias = gives(soft) ? spring_of(soft).erp : hard_bias;
    const float relaxation = 1.0f + std::clamp(soft.restitution, 0.0f, 1.0f);
    // Bullet takes the z swing before the y swing. The relaxation runs from 1 to 2: a restitution
    // of 0.4 gives 1.4.
    c.setLimit(swing_z, swing_y, twist, 1.0f, bias, relaxation);
    if (soft.damping > 0)
        c.setDamping(soft.damping);
}

} // namespace

joint::joint(joint_type type, rigid_actor* a0, const transform& f0, rigid_actor* a1, const transform& f1)
    : m_type(type), m_actors{a0, a1}, m_frames{f0, f1}
{
    // Pushes the joint onto the front of each actor's list. A joint can be in two lists at once,
    // so it has one next link per actor slot. No constraint is made here; the creator calls
    // rebuild() afterwards.
    for (u32 i = 0; i < 2; ++i)
        if (m_actors[i]) {
            m_next[i] = m_actors[i]->m_joints;
            m_actors[i]->m_joints = this;
        }
}

joint::~joint()
{
    // Harmless after an earlier disable(): the constraint and actor pointers are null by then.
    disable();
}

void joint::unlink()
{
    for (u32 i = 0; i < 2; ++i) {
        rigid_actor* a = m_actors[i];
        if (!a)
            continue;
        // Each joint on the way may hold this actor in either slot, so the walk picks the next
        // link that belongs to `a`. Keeping the address of the link lets the list head and a
        // middle entry be spliced the same way.
        for (joint** link = &a->m_joints; *link; link = &(*link)->m_next[(*link)->m_actors[0] == a ? 0 : 1])
            if (*link == this) {
                *link = m_next[i];
                break;
            }
        m_actors[i] = nullptr;
        m_next[i] = nullptr;
    }
}

void joint::disable()
{
    // The scene must let go of the constraint before it is deleted. With m_enabled cleared and the
    // actors gone, later rebuild() calls do nothing.
    if (m_constraint && m_scene)
        scene_remove_constraint(*m_scene, *m_constraint);
    delete m_constraint;
    m_constraint = nullptr;
    m_scene = nullptr;
    m_enabled = false;
    unlink();
}

void joint::release()
{
    delete this;
}

void joint_access::add_to(joint& j, scene& s)
{
    // Does nothing without a constraint, when already in a scene, or while an actor is elsewhere.
    // It can therefore be called as each actor arrives: the call after the last one takes effect.
    // A null actor is the world side and holds nothing back.
    if (!j.m_constraint || j.m_scene)
        return;
    for (rigid_actor* a : j.m_actors)
        if (a && a->get_scene() != &s)
            return;
    scene_add_constraint(s, *j.m_constraint);
    j.m_scene = &s;
}

void joint_access::remove_from(joint& j, scene& s)
{
    // The constraint is kept, so add_to can enter it again without a rebuild.
    if (!j.m_constraint || j.m_scene != &s)
        return;
    scene_remove_constraint(s, *j.m_constraint);
    j.m_scene = nullptr;
}

void joint::rebuild()
{
    // The first actor must be present, since its body and scene are used below; only the second
    // may be null, for the world.
    if (!m_enabled || !m_actors[0])
        return;
    if (m_constraint && m_scene)
        scene_remove_constraint(*m_scene, *m_constraint);
    delete m_constraint;
    m_constraint = nullptr;
    m_scene = nullptr;

    btRigidBody& a = *actor_access::body(*m_actors[0]);
    btRigidBody& b = m_actors[1] ? *actor_access::body(*m_actors[1]) : btTypedConstraint::getFixedBody();
    // Moves the frame from the actor's origin to its centre of mass. With the mass centre at x =
    // 0.5 and no turn, an anchor at x = 2 becomes 1.5. The world side needs no such step, as
    // Bullet's fixed body sits at the identity.
    btTransform fa = to_bt(actor_access::cmass(*m_actors[0]).inverse() * m_frames[0]);
    btTransform fb = to_bt(m_actors[1] ? actor_access::cmass(*m_actors[1]).inverse() * m_frames[1] : m_frames[1]);
    bool linear_locked = m_d6.motion[0] == d6_motion::locked && m_d6.motion[1] == d6_motion::locked &&
                         m_d6.motion[2] == d6_motion::locked;

    switch (m_type) {
    case joint_type::fixed:
        m_constraint = new btFixedConstraint(a, b, fa, fb);
        break;
    case joint_type::spherical:
        if (m_cone_on) {
            auto* cone = new btConeTwistConstraint(a, b, fa, fb);
            limit_cone(*cone, m_d6.swing[0], m_d6.swing[1], pi, m_d6.swing_softness);
            m_constraint = cone;
        } else {
            m_constraint = new btPoint2PointConstraint(a, b, fa.getOrigin(), fb.getOrigin());
        }
        break;
    case joint_type::distance:
        m_constraint = new distance_constraint(a, b, fa.getOrigin(), fb.getOrigin(), *this);
        break;
    case joint_type::d6:
        if (linear_locked) {
            auto* cone = new btConeTwistConstraint(a, b, fa, fb);
            // A cone twist has a single symmetric twist span, so the larger side is taken: a range
            // of [-0.2, 0.5] turns into 0.5 both ways.
            float twist = std::max(std::fabs(m_d6.twist[0]), std::fabs(m_d6.twist[1]));
            limit_cone(*cone, angular_span(m_d6.motion[4], m_d6.swing[0]), angular_span(m_d6.motion[5], m_d6.swing[1]),
                       angular_span(m_d6.motion[3], twist), m_d6.swing_softness);
            m_constraint = cone;
        } else {
            auto* six = new btGeneric6DofSpring2Constraint(a, b, fa, fb);
            for (int axis = 0; axis < 3; ++axis)
                set_range(*six, axis, m_d6.motion[axis], -m_d6.linear_extent, m_d6.linear_extent);
            set_range(*six, 3, m_d6.motion[3], m_d6.twist[0], m_d6.twist[1]);
            // Bullet's middle Euler angle is only defined within a quarter turn either way, so the
            // y swing stops just short: 2.0 becomes about 1.56.
            float y = std::min(m_d6.swing[0], pi * 0.5f - 0.01f);
            set_range(*six, 4, m_d6.motion[4], -y, y);
            set_range(*six, 5, m_d6.motion[5], -m_d6.swing[1], m_d6.swing[1]);
            soften(*six, 3, m_d6.twist_softness);
            soften(*six, 4, m_d6.swing_softness);
            soften(*six, 5, m_d6.swing_softness);
            m_constraint = six;
        }
        break;
    }
    // Bullet compares impulses, so the force is multiplied by a step of 1/60 s: 600 becomes 10.
    // From 3e38 up the new constraint keeps Bullet's default, which does not break.
    if (m_break[0] < 3e38f)
        m_constraint->setBreakingImpulseThreshold(m_break[0] / 60.0f);
    // Iterations and threshold belong to the constraint object, so both are applied anew after
    // each rebuild, before it enters the scene.
    apply_iterations();
    if (scene* s = m_actors[0]->get_scene())
        joint_access::add_to(*this, *s);
}

u32 joint::solver_iterations() const
{
    // The larger count of the dynamic bodies wins: 4 and 8 give 8. A dynamic body with 0 makes the
    // whole result 0, which apply_iterations turns into the scene's count; other actors have no
    // say.
    u32 count = 0;
    for (const rigid_actor* a : m_actors) {
        const rigid_dynamic* body = a ? a->is_rigid_dynamic() : nullptr;
        if (!body)
            continue;
        if (body->position_iterations() == 0)
            return 0;
        count = std::max(count, body->position_iterations());
    }
    return count;
}

// Bullet's override count, -1 for the scene's.
void joint::apply_iterations()
{
    if (!m_constraint)
        return;
    const u32 count = solver_iterations();
    m_constraint->setOverrideNumSolverIterations(count ? int(count) : -1);
}

void joint::set_local_pose(u32 index, const transform& pose)
{
    // `index` must be 0 or 1 and follows the joint's own order: a joint created with a null first
    // actor holds the real one at 0.
    m_frames[index] = pose;
    rebuild();
}

void joint::set_break_force(float force, float torque)
{
    m_break[0] = force, m_break[1] = torque;
    // Infinity is set explicitly here, because the existing constraint may carry a finite
    // threshold from before.
    if (m_constraint)
        m_constraint->setBreakingImpulseThreshold(force < 3e38f ? force / 60.0f : SIMD_INFINITY);
}

bool joint::is_broken() const
{
    // Bullet disables a constraint whose impulse passes the threshold but leaves it in the world.
    // A rebuild makes a fresh, enabled one, so changing a limit or pose also mends a broken joint.
    return m_constraint && !m_constraint->isEnabled();
}

void joint::set_motion(d6_axis axis, d6_motion motion)
{
    m_d6.motion[u32(axis)] = motion;
    rebuild();
}

void joint::set_linear_limit(float extent)
{
    m_d6.linear_extent = extent;
    rebuild();
}

void joint::set_swing_limit(float y_angle, float z_angle)
{
    m_d6.swing[0] = y_angle, m_d6.swing[1] = z_angle;
    rebuild();
}

void joint::set_twist_limit(float lower, float upper)
{
    m_d6.twist[0] = lower, m_d6.twist[1] = upper;
    rebuild();
}

void joint::set_limit_cone(float y_angle, float z_angle, bool on)
{
    // The swing angles are the same fields that set_swing_limit and set_d6_limits write; the
    // switch itself only matters to spherical joints.
    m_d6.swing[0] = y_angle, m_d6.swing[1] = z_angle, m_cone_on = on;
    rebuild();
}

void joint::set_d6_limits(const d6_limits& limits)
{
    m_d6 = limits;
    rebuild();
}

void joint::set_distance(float min_distance, float max_distance, u16 flags)
{
    // No rebuild: the constraint reads these fields through its reference to the joint at each
    // step.
    m_distance[0] = min_distance, m_distance[1] = max_distance, m_distance_flags = flags;
}

// ---- creation ----

joint* physics::create_joint(joint_type type, rigid_actor* a0, const transform& f0, rigid_actor* a1,
                             const transform& f1)
{
    if (!a0 && !a1) {
        report(error_code::invalid_parameter, "a joint needs an actor", __FILE__, __LINE__);
        return nullptr;
    }
    // The world side is always the second.
    if (!a0)
        return create_joint(type, a1, f1, a0, f0);
    joint* j = new joint(type, a0, f0, a1, f1);
    j->rebuild();
    return j;
}

joint* physics::create_d6_joint(rigid_actor* a0, const transform& f0, rigid_actor* a1, const transform& f1,
                                const d6_limits& limits)
{
    if (!a0 && !a1) {
        report(error_code::invalid_parameter, "a joint needs an actor", __FILE__, __LINE__);
        return nullptr;
    }
    // Built here rather than through create_joint, so that the limits are in place before the
    // first rebuild and the constraint is made once.
    joint* j = a0 ? new joint(joint_type::d6, a0, f0, a1, f1) : new joint(joint_type::d6, a1, f1, a0, f0);
    j->m_d6 = limits;
    j->rebuild();
    return j;
}

joint* physics::create_distance_joint(rigid_actor* a0, const transform& f0, rigid_actor* a1, const transform& f1)
{
    return create_joint(joint_type::distance, a0, f0, a1, f1);
}

joint* physics::create_spherical_joint(rigid_actor* a0, const transform& f0, rigid_actor* a1, const transform& f1)
{
    return create_joint(joint_type::spherical, a0, f0, a1, f1);
}

joint* physics::create_fixed_joint(rigid_actor* a0, const transform& f0, rigid_actor* a1, const transform& f1)
{
    return create_joint(joint_type::fixed, a0, f0, a1, f1);
}

} // namespace px
