/*
 * Pushes movement controls and physics shells with timed actions. A plain force action repeats one
 * fixed force on the target it holds, while an attraction works out a new force for each of its
 * satellites on every run, along the line to the attractor and weighted by distance and elapsed
 * time. Both end in apply_force, which passes the force to the physics world. Targets sit behind
 * handles that can turn empty, so they are looked up again at each run. The comparers find actions
 * by control, shell or attraction block.
 */
#include "u_character/commander.h"

#include <cmath>

#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "physics/shells/physics_shell.h"
#include "physics/world/nx_world.h"
#include "physics/world/physics_owner.h"
#include "u_character/iaction_force.h"
#include "vEdiroz/engine/cengine.h"

namespace commander {

namespace {

void apply_force(::mov_control* control, cphysics_shell* shell, u16 bone, const _vec3<float>& force, bool local,
                 bool impulse)
{
    // Without a physics world the force is dropped. A null control is passed on as a null
    // character, which leaves the shell as the target.
    if (cnxph_world* world = physics_world())
        world->apply_force(control ? control->is_nx_character() : nullptr, shell, bone, force, local, impulse);
}

// Linear from `a` at `low` to `b` at `high`; at or before `low` gives
// `before`, beyond `high` gives `after`. A band that is empty or reversed
// (or not a number) has no in between.
float banded(float x, float low, float high, float before, float a, float b, float after)
{
    if (x <= low)
        return before;
    // Also guards the division below: past this line the band has a positive width. x equal to
    // `high` is still inside and gives `b`, not `after`.
    if (x > high || !(high > low))
        return after;
    // With low 2, high 10, a 100 and b 20, x = 4 gives t = 0.25 and the result 75 + 5 = 80.
    const float t = (x - low) / (high - low);
    return a * (1 - t) + b * t;
}

} // namespace

// ---- force actions ----

force_action::force_action(::mov_control* control, const _vec3<float>& force, bool local, u32 duration, bool impulse)
    : timed_action(duration), force(force), local(local), impulse(impulse), m_control(control)
{
}

// 0xFFFF is the value for no particular bone.
force_action::force_action(cphysics_shell* shell, const _vec3<float>& force, bool local, u32 duration, bool impulse)
    : force_action(shell, 0xFFFF, force, local, duration, impulse)
{
}

force_action::force_action(cphysics_shell* shell, u16 bone, const _vec3<float>& force, bool local, u32 duration,
                           bool impulse)
    : timed_action(duration), force(force), local(local), impulse(impulse), bone(bone), m_shell(shell)
{
}

// Time running out ends the action whatever its target. Before that a live shell is enough to keep
// it, even beside an inactive control; without a shell the control must exist and be active.
bool force_action::obsolete() const
{
    if (timed_action::obsolete())
        return true;
    if (m_shell.get())
        return false;
    const ::mov_control* target = m_control.get();
    return !target || !target->active();
}

bool force_action::compare(const comparer* which) const
{
    return which && which->compare(this);
}

cphysics_shell* force_action::shell() const
{
    return m_shell.get();
}

bool force_action::refers_to_control(const ::mov_control* control) const
{
    // Null asks for actions whose handle is empty. A handle whose control has gone still counts as
    // set, so it matches only after release has reset it.
    if (!control)
        return !m_control.has_part();
    return m_control.get() == control;
}

void force_action::release(const uph_shape_base* control, cphysics_shell* shell)
{
    // A null control sweeps out a handle whose control no longer exists; any other value drops
    // just that control. A null shell, in contrast, releases nothing. Once both handles are empty,
    // obsolete reports the action as finished.
    if ((!control && m_control.has_part() && !m_control.get()) || (control && static_cast<const uph_shape_base*>(m_control.get()) == control))
        m_control.reset();
    if (shell && m_shell.get() == shell)
        m_shell.reset();
}

// The step length is not used: the same force is handed over at each run, whatever the time step.
void force_action::run(float)
{
    ::mov_control* target = m_control.get();
    cphysics_shell* body = m_shell.get();
    if (target || body)
        apply_force(target, body, bone, force, local, impulse);
}

// ---- attractions ----

attr_force_action::attr_force_action(const vs::iaction_attraction* block, const gtl::weak_ptr<uobject>& attractor,
                                     u_vector16<attraction_satellite>&& satellites)
    : m_block(block), m_attractor(attractor), m_satellites(std::move(satellites))
{
}

bool attr_force_action::compare(const comparer* which) const
{
    return which && which->compare(this);
}

float attr_force_action::distance_weight(const vs::iaction_attraction& b, float distance)
{
    return banded(distance, b.min_distance, b.max_distance, b.near_power, b.min_power, b.max_power, b.far_power);
}

float attr_force_action::time_weight(const vs::iaction_attraction& b, float elapsed)
{
    return banded(elapsed, b.start_time, b.finish_time, b.early_modif, b.start_modif, b.finish_modif, b.later_modif);
}

namespace {

// The bone of the block's "satellite_bone" in the shell owner's skeleton;
// 0xFFFF when there is none.
u16 satellite_bone(const cphysics_shell& shell, const str_shared& name)
{
    // No name names no bone: the owner's skeleton is not asked (every
    // satellite, every step).
    if (name.size() == 0)
        return 0xFFFF;
    const uphysics::iphysics_owner* owner = shell.owner_get();
    const uskeleton::skeleton* instance = owner ? owner->owner_skeleton() : nullptr;
    if (!instance || !instance->model || !instance->model->skeleton)
        return 0xFFFF;
    // The stored id carries a flag bit, which is masked off before narrowing; left in, it could
    // yield a wrong bone number.
    const uskeleton::nb_pair* found = uskeleton::find_nb(instance->model->skeleton->bone_index, name);
    return found ? u16(found->id & ~uskeleton::nb_flag) : u16(0xFFFF);
}

_vec3<float> object_position(const uphysics::iphysics_owner* object)
{
    if (!object)
        return {0, 0, 0};
    const _matrix& m = object->owner_xform();
    return {m.c.x, m.c.y, m.c.z};
}

} // namespace

// A shell's bone element, else the shell (its owner's position: the shell
// keeps none of its own); else the movement control; else the origin.
_vec3<float> attr_force_action::satellite_point(const attraction_satellite& satellite, u16& bone) const
{
    // Set before any return, because the caller passes the bone on to apply_force in every case.
    bone = 0xFFFF;
    if (const cphysics_shell* shell = satellite.shell.get()) {
        bone = satellite_bone(*shell, m_block->satellite_bone);
        _matrix element;
        // `element` is uninitialised and is read only if the call succeeds. If it fails, the
        // owner's position is used but the bone stays set, so the force still goes to that bone.
        if (bone != 0xFFFF && shell->element_get_u_xform(bone, element))
            return {element.c.x, element.c.y, element.c.z};
        return object_position(shell->owner_get());
    }
    if (::mov_control* control = satellite.control.get())
        return control->position_unlocked();
    return {0, 0, 0};
}

void attr_force_action::run(float dt)
{
    // Advanced before the weight is taken, so the first run is weighted at dt rather than 0. All
    // satellites of a run share this one time weight.
    m_elapsed += dt;
    const _vec3<float> centre = object_position(uphysics::physics_owner_of(m_attractor));
    const float time = time_weight(*m_block, m_elapsed);
    for (const attraction_satellite& satellite : m_satellites) {
        u16 bone;
        const _vec3<float> point = satellite_point(satellite, bone);
        const _vec3<float> d = {centre.x - point.x, centre.y - point.y, centre.z - point.z};
        // Offsets below 1e-7 on all three axes count as distance 0, so rounding noise does not
        // reach the distance weight.
        const bool apart = std::fabs(d.x) >= 1e-7f || std::fabs(d.y) >= 1e-7f || std::fabs(d.z) >= 1e-7f;
        const float length2 = d.x * d.x + d.y * d.y + d.z * d.z;
        const float length = std::sqrt(length2);
        const float scale = distance_weight(*m_block, apart ? length : 0) * time;
        _vec3<float> force = {0, 0, 0};
        // The smallest normal float: at or below it the points coincide, there is no direction to
        // divide out, and the force stays zero.
        if (length2 > 1.1754944e-38f) {
            // Dividing by the length makes d a unit vector and scales it in one step: d = (3, 0,
            // 4) has length 5, so scale 10 gives k = 2 and the force (6, 0, 8), of length 10.
            const float k = scale / length;
            force = {d.x * k, d.y * k, d.z * k};
        }
        apply_force(satellite.control.get(), satellite.shell.get(), bone, force, false, false);
    }
}

// ---- comparers ----

namespace {

const force_action* as_force(const action* item)
{
    // Each step narrows the type through a virtual query and passes null along, so a null item or
    // another kind of action ends as null and matches no comparer.
    const timed_action* timed = item ? item->is_timed_action() : nullptr;
    return timed ? timed->is_force_action() : nullptr;
}

} // namespace

bool mov_control_comparer::compare(const action* item) const
{
    const force_action* force = as_force(item);
    // With a null target this finds force actions that hold no control, including those made for a
    // shell.
    return force && force->refers_to_control(m_target);
}

bool shell_comparer::compare(const action* item) const
{
    const force_action* force = as_force(item);
    // A null target matches force actions without a live shell, so control-only actions match too.
    return force && force->shell() == m_target;
}

bool attr_comparer::compare(const action* item) const
{
    const attr_force_action* attraction = item ? item->is_attr_force_action() : nullptr;
    // Compares the address of the block, not its values: two blocks with equal settings remain
    // separate attractions.
    return attraction && attraction->block() == m_block;
}

} // namespace commander
