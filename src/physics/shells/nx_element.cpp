// The physics element: its actor's pose, velocity, sleep and kinematic
// state, forces, placement at its bone and the bone it drives.

#include "physics/shells/nx_element.h"

#include <cmath>

#include "core/log/log.h"
#include "physics/forms/cnx_shape.h"
#include "physics/forms/collision_filter.h"
#include "physics/shells/shell_math.h"
#include "physics/world/nx_world.h"
#include "vEdiroz/engine/cengine.h"

using object_math::product;
using object_math::unit_axes_of;

namespace {

px::scene* element_scene(const px::rigid_actor* actor)
{
    // No actor gives no scene; callers that find a null actor return before they touch any shape.
    return actor ? actor->get_scene() : nullptr;
}

// Up to 64 shapes of an actor; the caller holds the scene lock.
u32 shapes_of(const px::rigid_actor& actor, px::shape** out)
{
    // The result is the number of shapes written, so callers loop to it and not to 64. Shapes past
    // the 64th are left out of whatever loop follows, and every caller must pass an array of at
    // least 64.
    return actor.shapes(out, 64);
}

} // namespace

// ---- cphysics_element ----

const cphysics_base& cphysics_element::shell_base() const
{
    return m_shell ? static_cast<const cphysics_base&>(*m_shell) : *this;
}

// An element without a shell has no owner, so callers must be ready for null.
uphysics::iphysics_owner* cphysics_element::owner_get() const
{
    return m_shell ? m_shell->owner_get() : nullptr;
}

// Hit powers come from data and from peers: a sum that is negative or not
// a number would be undefined as an unsigned count, so it counts as 0.
void cphysics_element::add_break_impulse(float impulse)
{
    // The sum is worked out in float and brought into 0..65535 before it is stored in 16 bits.
    // With 65530 stored, an impulse of 10 gives 65540, which is logged and stored as 65535.
    float sum = get_break_impulse() + impulse;
    if (sum > 65535.0f) {
        uphysics::iphysics_owner* owner = owner_get();
        rlog("! G too high impulse accumulated for [%s]; current value: [%.2f], max value: [%.2f]",
             owner ? owner->owner_name().c_str() : "", double(sum), 65535.0);
        sum = 65535.0f;
    }
    // Written as a negated comparison because not-a-number fails every comparison: it slips past
    // the upper check above and is caught here, where "sum <= 0" would let it through to lround.
    if (!(sum > 0.0f))
        sum = 0.0f;
    m_break_impulse = u16(std::lround(sum));
}

void cphysics_element::enable_bone_callback(bool on)
{
    // The flag remembers the last state asked for, so a repeated call ends here. nx_update relies
    // on this, as it asks for the callback on every simulated pose.
    if (!m_shell || !m_shell->has_model() || (read_flag(phf_bone_callback_on) != 0) == on)
        return;
    on ? raise_flag(phf_bone_callback_on) : reset_flag(phf_bone_callback_on);
    cskeleton* skeleton = skeleton_of(m_shell->owner_get());
    if (!skeleton)
        return;
    if (on) {
        // The skeleton has a single callback pointer for the whole shell and a set of bones it
        // applies to. Each element adds or removes just its own root bone.
        skeleton->callback_bones.set(m_root_bone);
        skeleton->bone_callback = m_shell;
    } else if (m_root_bone == 0xFFFF) {
        // With no root bone to take out of the set, the whole set and the pointer are cleared.
        skeleton->callback_bones = {};
        skeleton->bone_callback = nullptr;
    } else {
        // Other elements of the shell may still have bones in the set, so the pointer goes only
        // when the last bone has left.
        skeleton->callback_bones.reset(m_root_bone);
        if (skeleton->callback_bones.count() == 0)
            skeleton->bone_callback = nullptr;
    }
}

// ---- life ----

// destruct has let the actor go; the actor may be gone by now.
cnxph_element::~cnxph_element() = default;

// Ties three things together: the actor's user data to this element, each shape to a new piece,
// and world_xform to the actor's current pose. The inner block ends the write lock before
// owner_set and _update_raycast_shapes take their own; both need the pieces made here.
void cnxph_element::init(px::rigid_actor* body, u16 bone, const _matrix& matrix)
{
    m_root_bone = bone;
    actor = body;
    bone_matrix = matrix;
    if (!actor)
        return;
    px::scene* scene = element_scene(actor);
    {
        px::scene_write_lock hold(scene);
        const px::rigid_dynamic* d = actor->is_rigid_dynamic();
        // phf_bone_driven marks a body that the simulation moves: dynamic and not kinematic.
        // set_kinematic_flag keeps it the opposite of the body's kinematic flag from here on.
        if (d && !(d->body_flags() & px::body_flag::kinematic))
            raise_flag(phf_bone_driven);
        world_xform = matrix_of(actor->global_pose());
        px::shape* shapes[64];
        const u32 count = shapes_of(*actor, shapes);
        for (u32 i = 0; i < count; ++i) {
            // The shape's user data holds its bone until it is wrapped.
            const u16 shape_bone = u16(reinterpret_cast<uintptr_t>(shapes[i]->user_data) & 0xFFFF);
            cnx_geom* piece = cnx_geom::allocate();
            if (!piece)
                continue;
            piece->wrap(shapes[i]);
            piece->bone_id(shape_bone);
        }
        // The user data is an untyped pointer, so it must be read back as cnxph_element, the type
        // stored here.
        actor->user_data = static_cast<cnxph_element*>(this);
    }
    owner_set();
    _update_raycast_shapes();
}

void cnxph_element::owner_set()
{
    if (!actor)
        return;
    uphysics::iphysics_owner* owner = owner_get();
    px::scene_write_lock hold(element_scene(actor));
    px::rigid_dynamic* d = actor->is_rigid_dynamic();
    // Noted before the pieces are changed, so that the check at the end can tell a body woken by
    // this method from one that was already awake.
    const bool was_asleep = !d || d->is_sleeping();
    px::shape* shapes[64];
    const u32 count = shapes_of(*actor, shapes);
    for (u32 i = 0; i < count; ++i)
        if (cnx_geom* piece = cast_geom(*shapes[i]))
            piece->ref_object(uphysics::owner_ref(owner));
    if (was_asleep && d && !(d->body_flags() & px::body_flag::kinematic) && !d->is_sleeping())
        d->put_to_sleep();
}

// Called with the scene's write lock held, as destruct does. The ray-cast copies go first because
// they hold plain pointers to the pieces released below.
void cnxph_element::release_pieces()
{
    raycast_shapes.clear(true);
    if (!actor)
        return;
    px::shape* shapes[64];
    const u32 count = shapes_of(*actor, shapes);
    for (u32 i = 0; i < count; ++i) {
        // The piece is looked up before the user data is cleared and released after, so no shape
        // is left pointing at a released piece.
        cnx_geom* piece = cast_geom(*shapes[i]);
        shapes[i]->user_data = nullptr;
        if (piece)
            cnx_geom::release(piece);
    }
}

// The order matters: the bone callback is removed while the shell and its owner can still be
// reached, the actor is stripped of its pieces and its link to this element under the write lock,
// and only then is it handed to the world for release. The shell is told once actor is null, and
// the base class runs last.
void cnxph_element::destruct()
{
    enable_bone_callback(false);
    cnxph_world* world = physics_world();
    if (actor) {
        px::scene_write_lock hold(element_scene(actor));
        if (world)
            world->rem_buoyancy_object(this);
        release_pieces();
        actor->user_data = nullptr;
    }
    if (world)
        world->actor_release(actor);
    actor = nullptr;
    if (m_shell)
        m_shell->on_sleeping_changed(gtl::weak_ptr<cnxph_element>(this));
    cphysics_element::destruct();
}

// Rebuilds the whole list from the actor's current shapes. The copies do not follow the actor by
// themselves, so code that changes its pose has to call this afterwards. If the list takes no more
// entries, the remaining shapes have no copy.
void cnxph_element::_update_raycast_shapes()
{
    if (!actor)
        return;
    px::scene_read_lock hold(element_scene(actor));
    px::shape* shapes[64];
    const u32 count = shapes_of(*actor, shapes);
    raycast_shapes.clear();
    for (u32 i = 0; i < count; ++i)
        if (!raycast_shapes.push_back({nx_raycast_copy(*shapes[i]), cast_geom(*shapes[i])}))
            break;
}

// ---- group, material, mass ----

void cnxph_element::set_collision_group(u16 group)
{
    if (actor) {
        px::scene_write_lock hold(element_scene(actor));
        foreach_s<set_shape_cl_group>(*actor, group);
    }
}

void cnxph_element::set_collision_mask(u16 mask)
{
    if (actor) {
        px::scene_write_lock hold(element_scene(actor));
        foreach_s<set_shape_cl_mask>(*actor, mask);
    }
}

void cnxph_element::set_inclusion_group(u32 group)
{
    if (!actor)
        return;
    px::scene_write_lock hold(element_scene(actor));
    px::shape* shapes[64];
    const u32 count = shapes_of(*actor, shapes);
    for (u32 i = 0; i < count; ++i) {
        // The simulation filter's data is the source for both filters, so after this call the
        // query filter matches it in every word, not just in word 1.
        px::filter_data data = shapes[i]->simulation_filter_data();
        data.word1 = group;
        shapes[i]->set_simulation_filter_data(data);
        shapes[i]->set_query_filter_data(data);
    }
}

void cnxph_element::set_mtrl(px::material* material)
{
    if (!actor || !material)
        return;
    px::scene_write_lock hold(element_scene(actor));
    px::shape* shapes[64];
    const u32 count = shapes_of(*actor, shapes);
    for (u32 i = 0; i < count; ++i)
        shapes[i]->set_material(material);
}

px::rigid_dynamic* cnxph_element::dynamic() const
{
    return actor ? actor->is_rigid_dynamic() : nullptr;
}

void cnxph_element::mass(float m)
{
    if (px::rigid_dynamic* d = dynamic()) {
        px::scene_write_lock hold(element_scene(actor));
        // Sets the mass alone; density below goes through helpers that bring the inertia up to
        // date as well.
        d->set_mass(m);
    }
}

void cnxph_element::density(float value)
{
    px::rigid_dynamic* d = dynamic();
    if (!d)
        return;
    px::scene_write_lock hold(element_scene(actor));
    // Zero, negative and not-a-number values all fail this test and end in the second branch,
    // which passes a mass of 0.
    if (value > 0)
        px::update_mass_and_inertia(*d, value);
    else
        px::set_mass_and_update_inertia(*d, 0);
}

float cnxph_element::mass() const
{
    const px::rigid_dynamic* d = dynamic();
    if (!d)
        return 0;
    px::scene_read_lock hold(element_scene(actor));
    return d->mass();
}

void cnxph_element::set_lin_damping(float value)
{
    px::rigid_dynamic* d = dynamic();
    // is_fixed takes the read lock and lets it go again before the write lock is taken on the next
    // line.
    if (d && !is_fixed()) {
        px::scene_write_lock hold(element_scene(actor));
        d->set_linear_damping(value);
    }
}

void cnxph_element::set_ang_damping(float value)
{
    px::rigid_dynamic* d = dynamic();
    if (d && !is_fixed()) {
        px::scene_write_lock hold(element_scene(actor));
        d->set_angular_damping(value);
    }
}

// ---- velocity ----

void cnxph_element::lin_vel(const _vec3<float>& v)
{
    px::rigid_dynamic* d = dynamic();
    if (d && read_flag(phf_bone_driven)) {
        px::scene_write_lock hold(element_scene(actor));
        d->set_linear_velocity(shell_px(v));
    }
}

// Asks the actor directly, unlike lin_vel(), which returns the velocity stored by the last
// update_velocity. It includes the part that comes from the body's rotation.
_vec3<float> cnxph_element::point_velocity(const _vec3<float>& point) const
{
    const px::rigid_dynamic* d = dynamic();
    if (!d)
        return {0, 0, 0};
    px::scene_read_lock hold(element_scene(actor));
    return shell_vec(px::velocity_at_pos(*d, shell_px(point)));
}

_vec3<float> cnxph_element::ang_vel() const
{
    const px::rigid_dynamic* d = dynamic();
    if (!d || !read_flag(phf_bone_driven))
        return {0, 0, 0};
    px::scene_read_lock hold(element_scene(actor));
    return shell_vec(d->angular_velocity());
}

void cnxph_element::ang_vel(const _vec3<float>& w)
{
    px::rigid_dynamic* d = dynamic();
    if (!d || is_fixed() || !read_flag(phf_bone_driven))
        return;
    px::scene_write_lock hold(element_scene(actor));
    // The body's limit is raised first so that it does not cut the requested speed: with a limit
    // of 7, a request of (0, 6, 8) has length 10 and lifts the limit to 10. The limit is not
    // lowered again here.
    const float speed = px::length(shell_px(w));
    if (speed > d->max_angular_velocity())
        d->set_max_angular_velocity(speed);
    d->set_angular_velocity(shell_px(w));
}

void cnxph_element::update_velocity(const _vec3<float>& old_position, const _vec3<float>& new_position)
{
    const u32 now = engine.timing().engine_time();
    // The stamp starts at 0, so unless the game clock is still within its first 200 ms, the first
    // call sees a long gap and yields zero instead of a jump from the initial pose.
    const float dt = float(now - velocity_stamp) / 1000.0f;
    velocity_stamp = now;
    if (dt > 0.2f) {
        velocity = {0, 0, 0};
    } else if (read_flag(phf_bone_driven)) {
        if (const px::rigid_dynamic* d = dynamic()) {
            px::scene_read_lock hold(element_scene(actor));
            velocity = shell_vec(d->linear_velocity());
        }
    } else if (std::fabs(dt) >= 0.001f) {
        // A move from x = 1 to x = 1.5 in 50 ms gives 0.5 / 0.05 = 10 units per second. Two calls
        // in the same millisecond give dt = 0 and keep the earlier velocity, which avoids dividing
        // by zero.
        velocity = {(new_position.x - old_position.x) / dt, (new_position.y - old_position.y) / dt,
                    (new_position.z - old_position.z) / dt};
    }
}

// ---- sleep and kinematics ----

bool cnxph_element::is_nx_awake() const
{
    const px::rigid_dynamic* d = dynamic();
    if (!d)
        return false;
    px::scene_read_lock hold(element_scene(actor));
    return !d->is_sleeping();
}

void cnxph_element::wake_up()
{
    px::rigid_dynamic* d = dynamic();
    if (!d)
        return;
    px::scene_write_lock hold(element_scene(actor));
    if (!(d->body_flags() & px::body_flag::kinematic) && d->is_sleeping())
        d->wake_up();
}

void cnxph_element::put_to_sleep()
{
    px::rigid_dynamic* d = dynamic();
    if (!d || !read_flag(phf_bone_driven))
        return;
    px::scene_write_lock hold(element_scene(actor));
    if (!(d->body_flags() & px::body_flag::kinematic) && !d->is_sleeping())
        d->put_to_sleep();
}

// Changes the body flag and phf_bone_driven together; changing one alone would make the velocity,
// sleep and placement methods treat the body as the wrong kind. The shell is told after the scene
// lock has been released.
void cnxph_element::set_kinematic_flag(bool on)
{
    px::rigid_dynamic* d = dynamic();
    if (!d)
        return;
    {
        px::scene_write_lock hold(element_scene(actor));
        d->set_body_flags(on ? u8(d->body_flags() | px::body_flag::kinematic)
                             : u8(d->body_flags() & ~px::body_flag::kinematic));
    }
    on ? reset_flag(phf_bone_driven) : raise_flag(phf_bone_driven);
    if (m_shell)
        m_shell->on_sleeping_changed(gtl::weak_ptr<cnxph_element>(this));
}

// A fixed element refuses the change, since fix and unfix own its kinematic state. The stored
// velocity is cleared on the way in so that lin_vel() does not go on reporting the simulated
// motion.
void cnxph_element::kinematic(bool on)
{
    if (!dynamic() || read_flag(phf_nx_kinematic))
        return;
    if (on)
        velocity = {0, 0, 0};
    set_kinematic_flag(on);
    cphysics_element::kinematic(on);
}

// Fixed is narrower than kinematic: the body must be kinematic and phf_nx_kinematic set. A static
// or missing actor also counts as fixed.
bool cnxph_element::is_fixed() const
{
    const px::rigid_dynamic* d = dynamic();
    if (!d)
        return true;
    px::scene_read_lock hold(element_scene(actor));
    return (d->body_flags() & px::body_flag::kinematic) && read_flag(phf_nx_kinematic);
}

void cnxph_element::fix()
{
    if (!dynamic() || read_flag(phf_saved_velocity))
        return;
    // Raised before the body flag changes, because set_kinematic_flag notifies the shell and
    // is_fixed() must already be true by then.
    raise_flag(phf_nx_kinematic);
    set_kinematic_flag(true);
}

void cnxph_element::unfix(int keep_kinematic)
{
    if (!dynamic())
        return;
    reset_flag(phf_nx_kinematic);
    // With keep_kinematic set, the element is no longer fixed but its body stays kinematic, and
    // the wake_up below then has no effect on it.
    if (!keep_kinematic)
        set_kinematic_flag(false);
    wake_up();
}

void cnxph_element::enable_gravity(bool on)
{
    if (!dynamic())
        return;
    px::scene_write_lock hold(element_scene(actor));
    const u16 flags = actor->actor_flags();
    actor->set_actor_flags(on ? u16(flags & ~px::actor_flag::disable_gravity)
                              : u16(flags | px::actor_flag::disable_gravity));
}

bool cnxph_element::gravity_enabled() const
{
    if (!dynamic())
        return false;
    px::scene_read_lock hold(element_scene(actor));
    return !(actor->actor_flags() & px::actor_flag::disable_gravity);
}

// ---- forces ----

void cnxph_element::note_push()
{
    if (read_flag(phf_sleep_pending))
        raise_flag(phf_sleep_disturbed);
}

void cnxph_element::apply_fi(const _vec3<float>& f, bool impulse, const _vec3<float>* pos)
{
    px::rigid_dynamic* d = dynamic();
    if (!d)
        return;
    {
        px::scene_write_lock hold(element_scene(actor));
        // A kinematic body ignores the push, and leaving here also skips note_push, so the sleep
        // guard is not disturbed by a force that was never applied.
        if (d->body_flags() & px::body_flag::kinematic)
            return;
        const px::force_mode mode = impulse ? px::force_mode::impulse : px::force_mode::force;
        if (pos)
            px::add_force_at_pos(*d, shell_px(f), shell_px(*pos), mode);
        else
            d->add_force(shell_px(f), mode);
    }
    note_push();
}

// The hit's point comes as a world position (the callers hand the hit's
// position), not as an offset from the actor.
void cnxph_element::apply_impulse_trace(const _vec3<float>& at, const _vec3<float>& dir, float power)
{
    // The direction is not normalised, so its length scales the result: (0, 0, 1) with power 50
    // gives an impulse of 50, and (0, 0, 2) gives 100.
    apply_fi({dir.x * power, dir.y * power, dir.z * power}, true, &at);
}

// Works as a damped spring between the actor's origin and m's position. The rotation in m is not
// used, and neither is bone_shift.
void cnxph_element::try_move_to(const _matrix& m)
{
    px::rigid_dynamic* d = dynamic();
    if (!d)
        return;
    px::transform pose;
    float body_mass = 0;
    {
        px::scene_read_lock hold(element_scene(actor));
        pose = d->global_pose();
        body_mass = d->mass();
    }
    const px::vec3 delta = px::vec3{m.c.x, m.c.y, m.c.z} - pose.p;
    // The squared distance is compared, so the pull stops within about 0.0003 units of the goal.
    if (px::dot(delta, delta) < 1e-7f)
        return;
    const float s = px::length(delta);
    {
        px::scene_write_lock hold(element_scene(actor));
        // The first damping value falls as the distance grows, so the body moves freely when far
        // away and settles when near: 48 at distance 0, 32 at 1, and 16 from 2 upwards. The second
        // grows with distance, to 0.6 at 1. Both stay on the body after this call.
        d->set_damping(std::fabs(32.0f * (1.0f - 0.5f * std::fmin(std::fmax(s, 0.0f), 2.0f))) + 16.0f,
                       std::fabs(0.5f * s) + 0.1f);
        // Scaling by mass makes the pull the same for light and heavy bodies: at distance 1 a mass
        // of 2 gets a force of 1900, an acceleration of 950.
        px::add_force_at_pos(*d, delta * (950.0f * body_mass), pose.p, px::force_mode::force);
    }
    note_push();
}

// ---- placement ----

_matrix cnxph_element::bone_pose() const
{
    return product(bone_shift, world_xform);
}

void cnxph_element::move_to(const _matrix& m, int teleport)
{
    const _matrix target = unit_axes_of(m);
    // The comparison uses the stored world_xform, not the actor's live pose, so a call for the
    // place the element already believes it is at does nothing, teleport or not.
    if (same_pose(bone_pose(), target, 0.001f) || !actor)
        return;
    // Since the bone pose is bone_shift followed by the actor pose, the actor pose is the inverse
    // shift followed by the target. With a shift of +1 in y and a target at y = 5, the actor goes
    // to y = 4.
    const _matrix pose = product(inverse_xform(bone_shift), target);
    px::transform placed = pose_of(pose);
    placed.q = px::normalized(placed.q);
    px::rigid_dynamic* d = dynamic();
    {
        px::scene_write_lock hold(element_scene(actor));
        if (teleport || !d || !(d->body_flags() & px::body_flag::kinematic))
            actor->set_global_pose(placed, false);
        else
            d->set_kinematic_target(placed);
    }
    // Stored at once even for a kinematic target, which the actor reaches only when the simulation
    // steps; until then bone_pose() is ahead of the actor. The ray-cast copies are left to the
    // caller, as move_to_bone does.
    world_xform = matrix_of(placed);
}

void cnxph_element::move_to_bone(const _matrix& m, int mode)
{
    if (mode == 0 && read_flag(phf_bone_driven))
        return;
    // Takes the root bone's current model transform from the skeleton; without a skeleton the last
    // bone_matrix is used.
    if (cskeleton* skeleton = skeleton_of(owner_get()))
        bone_matrix = bone_model_xform(*skeleton, m_root_bone);
    // The mode doubles as the teleport argument, so any value but 0 places the element at once, a
    // simulated one included.
    move_to(product(bone_matrix, m), mode);
    _update_raycast_shapes();
}

void cnxph_element::_place2bone()
{
    uphysics::iphysics_owner* owner = owner_get();
    move_to_bone(owner ? owner->owner_xform() : m4f_identity, 1);
}

// Places the actor directly whatever its kind, without move_to's check for an unchanged pose.
// bone_matrix is left as it was.
void cnxph_element::_apply_transformation(const _matrix& inverse_bind, const _matrix& m)
{
    if (!actor)
        return;
    const _matrix bone = unit_axes_of(product(inverse_bind, m));
    px::transform placed = pose_of(product(inverse_xform(bone_shift), bone));
    placed.q = px::normalized(placed.q);
    {
        px::scene_write_lock hold(element_scene(actor));
        actor->set_global_pose(placed, false);
    }
    world_xform = matrix_of(placed);
    _update_raycast_shapes();
}

void cnxph_element::bone_shift_update(const _matrix& bone_world)
{
    _matrix pose = world_xform;
    if (actor) {
        px::scene_read_lock hold(element_scene(actor));
        pose = matrix_of(actor->global_pose());
    }
    // Solves "bone = shift followed by actor" for the shift: a bone at y = 5 over an actor at y =
    // 4 gives +1. The bone and the actor must already stand in the wanted relation, as every later
    // placement builds on this value.
    bone_shift = product(bone_world, inverse_xform(pose));
}

void cnxph_element::nx_update(const px::transform& pose, bool with_velocity)
{
    // Read before world_xform is overwritten, because update_velocity needs both ends of the move.
    const _vec3<float> before = position_of(world_xform);
    world_xform = matrix_of(pose);
    if (with_velocity)
        update_velocity(before, position_of(world_xform));
    if (read_flag(phf_bone_driven)) {
        enable_bone_callback(true);
        _update_raycast_shapes();
    }
}

void cnxph_element::u_update()
{
    uphysics::iphysics_owner* owner = owner_get();
    if (owner && m_shell && m_shell->has_model())
        u_update(owner_unit_xform(owner), skeleton_of(owner));
}

void cnxph_element::u_update(const _matrix& owner_unit, const cskeleton* skeleton)
{
    // A hidden root bone is skipped and keeps its last bone_matrix; without a skeleton the update
    // goes ahead.
    if (skeleton && !skeleton->visible().test(m_root_bone))
        return;
    const _matrix physics = bone_pose();
    if (same_pose(physics, product(bone_matrix, owner_unit), 0.001f))
        return;
    // Turns the world pose into model space by taking the owner's transform off: a bone at y = 5
    // with its owner at y = 2 gives y = 3. Differences within 0.001 have already returned above
    // and leave the matrix untouched.
    bone_matrix = unit_axes_of(product(physics, inverse_xform(owner_unit)));
}

// ---- bone callbacks ----

void cnxph_element::callback(_matrix& out, const uskeleton::bone_def*) const
{
    out = bone_matrix;
    // Sets the fourth column to 0, 0, 0, 1 so that the result is a plain affine transform whatever
    // bone_matrix held there.
    out.i.w = out.j.w = out.k.w = 0;
    out.c.w = 1;
}

void cnxph_element::callback(_matrix& out, const _matrix& pose, const uskeleton::bone_def* bone)
{
    callback(out, bone);
    // The pose arrives in model space, while try_move_to works in the world. The pull does not
    // change `out`, which already holds the current bone_matrix.
    try_move_to(product(pose, owner_unit_xform(owner_get())));
}

// ---- shapes ----

cnx_geom* cnxph_element::geom_by_bone(u16 bone) const
{
    // Searches the ray-cast list, not the actor, so it needs no scene lock but knows only the
    // shapes of the last _update_raycast_shapes. The first match wins if several shapes share the
    // bone.
    for (const raycast_shape_entry& entry : raycast_shapes)
        if (entry.geom && entry.geom->bone == bone)
            return entry.geom;
    return nullptr;
}

u16 cnxph_element::gmtrl() const
{
    // The first shape's material stands for the whole element; 0xFFFF means there is no shape or
    // that it has no piece.
    return raycast_shapes.empty() || !raycast_shapes[0].geom ? u16(0xFFFF)
                                                             : geom2gmtrl(gtl::weak_ptr<cnx_geom>(raycast_shapes[0].geom));
}

_vec3<float> cnxph_element::com() const
{
    return actor ? nx_com(*actor) : position_of(world_xform);
}

_vec3<float> nx_com(px::rigid_actor& actor)
{
    px::scene_read_lock hold(actor.get_scene());
    const px::rigid_dynamic* d = actor.is_rigid_dynamic();
    // A static actor has no centre of mass here, so its origin is used.
    return shell_vec(d ? d->cmass_global_position() : actor.global_pose().p);
}

std::vector<u16> cnxph_element::shape_bones() const
{
    std::vector<u16> bones;
    if (!actor)
        return bones;
    px::scene_read_lock hold(actor->get_scene());
    const u32 count = actor->shape_count();
    for (u32 i = 0; i < count; ++i) {
        px::shape* shape = nullptr;
        // Fetching one shape at a time by start index avoids the 64-shape limit of shapes_of. A
        // bone is listed once for each of its pieces, so it can appear more than once.
        actor->shapes(&shape, 1, i);
        if (const cnx_geom* geom = shape ? cast_geom(*shape) : nullptr)
            bones.push_back(geom->bone);
    }
    return bones;
}
