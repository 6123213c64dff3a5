/*
 * Drives a character's physical body: a capsule controller while it lives, a ragdoll shell once it
 * is dead. update_state chooses between them by health, life state and whether a shell exists, and
 * samples bone positions as long as there is no shell. activate_ragdoll uses those samples: it
 * reads position and velocity from the controller, destroys it, builds the shell and gives the
 * elements the speeds their bones had. The platform is known through the controller's reference,
 * so activate_ragdoll ends a ride before it destroys the controller.
 */
#include "objects/motion/npc_physics.h"

#include <algorithm>
#include <cmath>

#include "animation/skeleton/cskeleton.h"
#include "animation/skeleton/skeleton.h"
#include "core/fs/compression.h"
#include "core/log/log.h"
#include "objects/entities/entities_core.h"
#include "objects/kinds/centity.h"
#include "objects/kinds/uobject_restrictor.h"
#include "physics/forms/cform.h"
#include "physics/shells/physics_shell.h"
#include "physics/world/hit_info.h"
#include "physics/world/physics_world.h"
#include "u_character/mov_control_nx.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// A ragdoll takes the capsule's velocity scaled by this (and the body's
// factor).
constexpr float ragdoll_velocity_scale = 1.625f;
// Ceiling for the power of a push, applied before the owner's push factors.
constexpr float max_push_power = 300;
// A fall is a collision hit without an initiator.
constexpr ehit_type hit_fall = hit_info::type_collision;
constexpr ehit_type hit_push = 1;
// Ragdolls stop colliding with characters; shell flag 0x40 marks them.
constexpr u16 ragdoll_group = 3;
constexpr u32 shell_ragdoll_flag = 0x40;
constexpr u16 uncollidable_group = 4;
// A forced position counts for this many frames.
constexpr u32 forced_frames = 3;
// Restrictors that ride with a platform: flag 0x10000 and kind 0x80000,
// or kind 0x40000 without a parent of their own.
constexpr u32 restrictor_rides = 0x10000;
constexpr u32 restrictor_kind_mask = 0xC0000;
constexpr u32 restrictor_kind_part = 0x80000;
constexpr u32 restrictor_kind_free = 0x40000;
// Object flag: the body takes a type 4 control.
constexpr u32 object_flag_special_body = 0x10;

// The order is shared with the field lists in load and save; an entry moved here alone would put a
// value into the wrong field.
const char* const body_field_names[7] = {"ph_skeleton_airr_ang_factor", "ph_skeleton_airr_lin_factor",
                                         "ph_skeleton_hinger_factor1",  "ph_skel_fatal_impulse_factor",
                                         "ph_skel_shot_up_factor",      "ph_after_death_velocity_factor",
                                         "jump_speed"};

_vec3<float> scaled(const _vec3<float>& v, float k)
{
    return {v.x * k, v.y * k, v.z * k};
}

_vec3<float> position_of(const uobject& object)
{
    return {object.xform.c.x, object.xform.c.y, object.xform.c.z};
}

} // namespace

// ---- static parameters ----

void npc_physics::static_params::load(u_archive& in, u16 version)
{
    // The base block comes first in the archive, as in save.
    mov_control::static_params::load(in, version);
    float* const fields[7] = {&airr_ang_factor,      &airr_lin_factor, &hinger_factor1,
                              &fatal_impulse_factor, &shot_up_factor,  &after_death_velocity_factor,
                              &jump_speed};
    for (u32 i = 0; i < 7; ++i)
        *fields[i] = finite_or_zero(in.r_fp32(0, body_field_names[i]), body_field_names[i]);
}

void npc_physics::static_params::save(u_archive& out) const
{
    mov_control::static_params::save(out);
    const float values[7] = {airr_ang_factor,      airr_lin_factor, hinger_factor1,
                             fatal_impulse_factor, shot_up_factor,  after_death_velocity_factor,
                             jump_speed};
    for (u32 i = 0; i < 7; ++i)
        out.w_fp32(0, body_field_names[i], "fp32", values[i]);
}

// ---- life ----

npc_physics::npc_physics(u32 type, npc_body_owner& owner) : m_owner(owner)
{
    make_controller(type);
}

npc_physics::~npc_physics()
{
    // The controller is told to destroy itself while the pointer still holds it; the reset then
    // lets it go.
    if (m_controller)
        m_controller->destroy();
    m_controller.reset();
    m_samples.clear(true);
}

void npc_physics::make_controller(u32 type)
{
    m_controller = mov_control::create(type, gtl::weak_ptr<uobject>(&m_owner.body_entity()));
}

void npc_physics::on_load_static_data()
{
    if (!m_controller)
        return;
    // The parameters are handed over before the controller's own static load, the same order
    // activate_capsule uses for a rebuilt controller.
    m_controller->params = params;
    m_controller->on_load_static_data();
}

void npc_physics::unload_dynamic()
{
    if (m_controller)
        m_controller->unload_dynamic();
}

cphysics_shell* npc_physics::shell() const
{
    return m_owner.body_entity().physics_shell;
}

void npc_physics::play_death_anim(int kind)
{
    m_owner.play_death_anim(kind);
    // Stops update_state from starting the animation again; activate_ragdoll clears it when it
    // builds a new shell.
    m_death_anim_on = true;
}

// ---- persistence ----

void npc_physics::load_dynamic(u_archive& in, u16 version)
{
    (void)version;
    if (m_controller)
        m_controller->setup();
    (void)in.r_bool(0, "ph_dying");
    // The ph_dying value just read is dropped: reading it moves the archive on, and the body's own
    // state decides what follows.
    m_death_anim_on = false;
    centity& body = m_owner.body_entity();
    if (body.is_alive()) {
        body.destroy_physics_shell();
        return;
    }
    // Dead and no longer dying: the body is a ragdoll. A dying one keeps its controller and merely
    // stops colliding, and a living one, handled above, must not have a shell.
    if (!body.is_dying()) {
        if (!shell())
            play_death_anim(0);
        activate_ragdoll();
        return;
    }
    deactivate_capsule();
}

void npc_physics::save_dynamic(u_archive& out)
{
    out.w_bool(0, "ph_dying", "bool", m_owner.body_entity().is_dying() || m_owner.zombie_links() != 0);
}

void npc_physics::load_active(u_archive& in, u16 version)
{
    if (m_controller)
        m_controller->load_active(in, version);
    else
        (void)mov_control::read_active(in);
    m_death_anim_on = in.r_bool(0, "_death_anim_on");
    const u16 platform_id = in.r_u16(0, "_platform");
    const bool connected = in.r_bool(0, "_connected2platform");
    // The fields are read before this test, so the archive stands behind them whichever way it
    // goes. The id 0xFFFF is what save_active writes for no platform.
    if (in.failed() || !connected || platform_id == 0xFFFF || !g_entities)
        return;
    const gtl::weak_ptr<uobject> platform = g_entities->e_find(platform_id);
    if (platform.get())
        attach_to_platform(platform);
}

void npc_physics::save_active(u_archive& out)
{
    if (m_controller)
        m_controller->save_active(out);
    // The platform is stored by id, since load_active has to find the object again among the
    // entities.
    const uobject* platform = m_controller ? m_controller->platform_ref().get() : nullptr;
    out.w_bool(0, "_death_anim_on", "bool", m_death_anim_on);
    out.w_u16(0, "_platform", "u16", platform ? platform->id : u16(0xFFFF));
    out.w_bool(0, "_connected2platform", "bool", platform != nullptr);
}

// ---- frames ----

void npc_physics::update_state(u32 dt_ms)
{
    // The owner's entity once: the step runs every frame of every body.
    centity& body = m_owner.body_entity();
    if (cphysics_shell* ragdoll = body.physics_shell) {
        // The animation waits until the shell reports ready and then starts once, kind 1 for a
        // dying body and 0 for a dead one.
        if (!m_death_anim_on && ragdoll->ready())
            play_death_anim(body.is_dying() ? 1 : 0);
        return;
    }
    if (body.health > 0) {
        // A body with a parent is left alone here, as is one without a root mover. The results of
        // the move are discarded.
        if (m_controller && m_controller->active() && body.root_mover && !body.parent.get()) {
            bool reached = false;
            float distance = 0;
            hit_info unused;
            m_controller->move_to_pos(position_of(body), float(dt_ms) / 1000, reached, distance, unused);
        }
    } else if (body.is_alive() || body.is_dying()) {
        deactivate_capsule();
    } else {
        activate_ragdoll();
    }
    // Tested again because activate_ragdoll above may just have made the shell. Samples are taken
    // while there is none, so that they are at hand when one is needed.
    if (!body.physics_shell)
        sample_bones(body);
}

void npc_physics::take_sample(bone_record& record, const _vec3<float>& position, u32 now)
{
    if (record.count != 0 && record.samples[record.count - 1].time >= now - sample_period_ms)
        return;
    // The record holds two samples at most, the older first. With samples at 1000 and 1050, one at
    // 1100 leaves 1050 and 1100.
    if (record.count == 2) {
        record.samples[0] = record.samples[1];
        record.count = 1;
    }
    record.samples[record.count++] = {position, now};
}

bool npc_physics::sampled_velocity(const bone_record& record, _vec3<float>& out)
{
    // Two samples with different times are needed; equal times would divide by zero below. Times
    // are in milliseconds, so 0.2 units in 50 ms is scaled by 20 to 4 units per second.
    if (record.count < 2 || record.samples[1].time == record.samples[0].time)
        return false;
    const bone_sample& older = record.samples[0];
    const bone_sample& newer = record.samples[1];
    const float k = 1000.0f / float(newer.time - older.time);
    out = {(newer.position.x - older.position.x) * k, (newer.position.y - older.position.y) * k,
           (newer.position.z - older.position.z) * k};
    return true;
}

// The world position of each ragdoll element's bone: its model-space
// position in the skeleton instance through the owner's transform.
void npc_physics::sample_bones(const centity& body)
{
    const uskeleton::skeleton* instance = body.skeleton();
    if (!body.cform || !instance)
        return;
    const u32 count = body.cform->ii_count();
    // With too many elements, or when the records cannot be resized, this update takes no samples.
    if (count > max_bone_records || !m_samples.resize(count))
        return;
    const u32 now = engine.timing().engine_time();
    const _matrix& m = body.xform;
    for (u32 i = 0; i < count; ++i) {
        const matrix_43T bone = instance->attp_transform(body.cform->ii2bone(u8(i)), 0);
        // The translation sits in the fourth element of each row of this matrix type.
        const float x = bone.m[0][3], y = bone.m[1][3], z = bone.m[2][3];
        const _vec3<float> world = {x * m.i.x + y * m.j.x + z * m.k.x + m.c.x, x * m.i.y + y * m.j.y + z * m.k.y + m.c.y,
                                    x * m.i.z + y * m.j.z + z * m.k.z + m.c.z};
        // Records are indexed by element, not by bone; start_ragdoll_velocities relies on the same
        // numbering.
        take_sample(m_samples[i], world, now);
    }
}

// ---- moves ----

bool npc_physics::riding() const
{
    return m_controller && m_controller->platform_ref().get();
}

bool npc_physics::forced_fresh() const
{
    const u32 frame = engine.frame();
    // A position forced in frame 100 counts in frames 100, 101 and 102; in 103 the first
    // comparison is 100 < 100 and fails.
    return frame - forced_frames < m_forced_frame && m_forced_frame <= frame;
}

void npc_physics::force_position(const _vec3<float>& position)
{
    if (m_controller)
        m_controller->pos(position, 0);
    // Remembered as well as passed to the controller, so body_position gives it even when there is
    // no controller.
    m_forced_position = position;
    m_forced_frame = engine.frame();
}

// A recently forced position comes first, then the controller's, then the entity's transform when
// there is no controller.
_vec3<float> npc_physics::body_position() const
{
    if (forced_fresh())
        return m_forced_position;
    if (m_controller)
        return m_controller->is_nx_character()->pos();
    return position_of(m_owner.body_entity());
}

// The position returned is read after the move, but while a forced position is fresh it is that
// one and not where the move led. Without a controller nothing moves, and landed, landing_speed
// and hit keep the caller's values.
_vec3<float> npc_physics::move(const _vec3<float>& velocity, float jump, float dt, bool unused, bool& landed,
                               float& landing_speed, hit_info& hit)
{
    if (riding())
        return move_platform(velocity, jump, dt, unused, landed, landing_speed, hit);
    if (m_controller)
        m_controller->move_by_vel(velocity, jump, dt, unused, landed, landing_speed, hit);
    return body_position();
}

_vec3<float> npc_physics::move_platform(const _vec3<float>& velocity, float jump, float dt, bool unused,
                                        bool& landed, float& landing_speed, hit_info& hit)
{
    if (m_controller)
        m_controller->move_by_vel(velocity, jump, dt, unused, landed, landing_speed, hit);
    return body_position();
}

// ---- capsule and ragdoll ----

void npc_physics::activate_capsule(int create)
{
    // An active controller is kept and at most made collidable again, so this also undoes
    // deactivate_capsule. `create` matters when there is no active one.
    if (m_controller && m_controller->active()) {
        if (!m_controller->mcs_collidable())
            m_controller->mcs_collidable(true);
        return;
    }
    if (!create)
        return;
    // The old controller is destroyed before make_controller replaces the pointer to it.
    if (m_controller)
        m_controller->destroy();
    centity& body = m_owner.body_entity();
    // The object flag takes precedence over the type the owner names.
    make_controller((body.object_flags & object_flag_special_body) ? mov_control::type_special
                                                                    : m_owner.physics_type());
    if (!m_controller)
        return;
    m_controller->params = params;
    m_controller->on_load_static_data();
    m_controller->setup();
}

// Collision alone is switched off: the controller stays active and still has its position and
// velocity.
void npc_physics::deactivate_capsule()
{
    if (m_controller && m_controller->active() && m_controller->mcs_collidable())
        m_controller->mcs_collidable(false);
}

// The pointer stays set after this, so code that needs a working controller has to ask active() as
// well as test for null.
void npc_physics::destroy_mov_control()
{
    if (m_controller)
        m_controller->destroy();
}

void npc_physics::deactivate_ragdoll()
{
    m_owner.body_entity().destroy_physics_shell();
}

void npc_physics::activate_ragdoll()
{
    // Must come first: the detachment finds the platform through the controller, which is
    // destroyed further down.
    if (riding())
        _detach_from_platform();
    centity& body = m_owner.body_entity();
    // A shell that is already there is turned into the ragdoll by group and flag; it gets no start
    // velocities.
    if (cphysics_shell* existing = shell()) {
        destroy_mov_control();
        existing->set_collision_group(ragdoll_group);
        existing->raise_flag(shell_ragdoll_flag);
        return;
    }
    // Cleared so that update_state plays the death animation once the new shell is ready, even if
    // load_dynamic has just played one.
    m_death_anim_on = false;
    drop_bone_callback();
    // The velocity is read while the controller still exists. A speed of 4 with a factor of 0.5
    // gives 4 * 0.5 * 1.625 = 3.25; without parameters the factor is 0 and the ragdoll starts at
    // rest unless it has bone samples.
    const float factor = params ? params->after_death_velocity_factor : 0;
    const _vec3<float> start_velocity =
        m_controller ? scaled(m_controller->vel(), factor * ragdoll_velocity_scale) : _vec3<float>{0, 0, 0};
    _matrix start = body.xform;
    if (m_controller && m_controller->active()) {
        // The shell starts where the capsule was, with the entity's orientation. The position is
        // taken before the controller is destroyed.
        const _vec3<float> at = body_position();
        start.c = {at.x, at.y, at.z, 1};
        destroy_mov_control();
    }
    const u16 group = u16(g_physics_world ? g_physics_world->ragdoll_clg(&body) : ragdoll_group);
    body.create_physics_shell(1, group, {}, &start);
    // Creation can leave the body without a shell, in which case there is nothing to set moving.
    if (cphysics_shell* made = shell())
        start_ragdoll_velocities(*made, start_velocity);
}

// Whatever drove the bones before (a shell since gone) lets them go; the
// ragdoll sets its own callback once it is built.
void npc_physics::drop_bone_callback()
{
    uskeleton::skeleton* instance = m_owner.body_entity().skeleton();
    if (cskeleton* bones = instance ? instance->is_cskeleton() : nullptr) {
        bones->bone_callback = nullptr;
        bones->callback_bones = {};
    }
}

// Each sampled element moves as its bone did; without samples of the
// first element the whole shell takes the capsule's velocity.
void npc_physics::start_ragdoll_velocities(cphysics_shell& made, const _vec3<float>& start_velocity)
{
    // Comes before the velocities, because a kinematic body is not moved by them.
    if (made.read_flag(cphysics_shell::phf_kinematic))
        made.kinematic(false);
    const icform* form = m_owner.body_entity().cform.get();
    // The first element stands for the rest, as sample_bones goes through the elements together.
    if (!form || m_samples.size() == 0 || m_samples[0].count < 2) {
        made.lin_vel(start_velocity);
        return;
    }
    for (u32 i = 0; i < m_samples.size(); ++i) {
        _vec3<float> velocity;
        // An element without two usable samples is passed over and gets no velocity here.
        if (sampled_velocity(m_samples[i], velocity))
            made.element_lin_vel(form->ii2bone(u8(i)), velocity);
    }
}

// ---- hits ----

void npc_physics::hit(hit_info& h)
{
    // Reported to the owner before the shell is considered, so a fall counts for a ragdoll as
    // well.
    if (h.type == hit_fall && !h.initiator.get())
        m_owner.on_body_fall(h.power);
    if (cphysics_shell* ragdoll = shell()) {
        ragdoll->hit(h);
        return;
    }
    // Without a shell, a push that has an initiator is the one kind of hit that moves the body.
    if (h.type != hit_push || !h.initiator.get())
        return;
    _vec3<float> direction = compression::decompress::normal(h.direction);
    const float flat = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    // Dividing by the horizontal length gives the push full strength along the ground: (0.3, 0.5,
    // 0.4) becomes (0.6, 1, 0.8). A nearly vertical direction is kept, as its horizontal length is
    // too small to divide by.
    if (flat >= 0.001f)
        direction = scaled(direction, 1 / flat);
    // A power of 450 becomes 300, and a negative one becomes 0.
    const float power = std::clamp(h.power, 0.0f, max_push_power);
    m_owner.body_entity().apply_pforce(0xFFFF, true, false, power * m_owner.push_factor(0),
                                       power * m_owner.push_factor(1), direction, false, 200, 100);
}

void npc_physics::die(const hit_info& h)
{
    centity& body = m_owner.body_entity();
    // Acts once the body is fully dead, and a shell that already exists is not struck a second
    // time.
    if (shell() || body.is_alive() || body.is_dying())
        return;
    hit_info fatal = h;
    const bool as_is = fatal.has(fatal_as_is);
    const float up = params ? params->shot_up_factor : 0;
    // Tilts the hit upward and makes it unit length again: (1, 0, 0) with a factor of 0.5 becomes
    // about (0.894, 0.447, 0). The fatal_as_is flag keeps the direction here and the power below.
    if (std::fabs(up) >= 1e-7f && !as_is) {
        _vec3<float> direction = compression::decompress::normal(fatal.direction);
        direction.y += up;
        const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
        // If the tilt cancels the direction exactly, the length is 0 and the original direction
        // stays.
        if (length > 0)
            fatal.direction = compression::compress::normal(scaled(direction, 1 / length));
    }
    // The shell has to exist before the hit can be passed to it.
    activate_ragdoll();
    fatal.power *= as_is || !params ? 1.0f : params->fatal_impulse_factor;
    // The ragdoll may not have been made: then nothing takes the hit.
    if (cphysics_shell* ragdoll = shell())
        ragdoll->hit(fatal);
}

_vec3<float> npc_physics::lin_vel() const
{
    if (const cphysics_shell* ragdoll = shell())
        return ragdoll->lin_vel();
    return m_controller ? m_controller->vel() : _vec3<float>{0, 0, 0};
}

float npc_physics::mass() const
{
    // Here an active controller is asked before the shell, the reverse of lin_vel; with neither
    // the mass is 0.
    if (m_controller && m_controller->active() && params)
        return params->mass;
    const cphysics_shell* ragdoll = shell();
    return ragdoll ? ragdoll->mass() : 0;
}

// ---- attachment and platforms ----

void npc_physics::attach(centity* entity)
{
    // The entity is attached by its physics shell; one without a shell is ignored.
    if (m_controller && entity && entity->physics_shell)
        m_controller->attach(entity->physics_shell);
}

void npc_physics::detach(centity* entity)
{
    if (m_controller && entity && entity->physics_shell)
        m_controller->detach(entity->physics_shell);
}

void npc_physics::on_after_attach()
{
    if (m_controller)
        m_controller->on_attach(nullptr);
}

void npc_physics::on_after_detach()
{
    if (m_controller)
        m_controller->on_detach(nullptr);
}

namespace {

// Whether an object attached to a platform rides with it.
bool rides_with_platform(uobject& object)
{
    if (object.slow_physics_shell())
        return true;
    const uobject_restrictor* restrictor = object.dcast_uobject_restrictor();
    if (!restrictor || !(restrictor->restrictor_flags & restrictor_rides))
        return false;
    const u32 kind = restrictor->restrictor_flags & restrictor_kind_mask;
    // The mask covers both kind bits, so a restrictor with both set, 0xC0000, matches neither case
    // and does not ride.
    return kind == restrictor_kind_part || (kind == restrictor_kind_free && !object.parent.get());
}

} // namespace

void npc_physics::attach_to_platform(const gtl::weak_ptr<uobject>& platform)
{
    // The old platform is left before the new one is checked, so a refused platform still ends the
    // current ride.
    if (riding())
        _detach_from_platform();
    uobject* ride = platform.get();
    if (!m_controller || !ride || ride == &m_owner.body_entity() || !ride->skeleton())
        return;
    u_vector16<gtl::weak_ptr<uobject>> parts;
    // The platform itself goes first in the list and its riding children follow. If the list
    // cannot take the platform, the attachment is given up; if it cannot take a child, it goes on
    // with the parts collected so far.
    if (!parts.push_back(platform))
        return;
    for (const entities_core::object_ref& child : ride->children)
        if (uobject* part = child.get(); part && rides_with_platform(*part))
            if (!parts.push_back(child))
                break;
    m_controller->attach_to_platform(parts.data(), parts.size());
    // The controller is now on the platform, but the body is not yet attached to a bone of it;
    // on_platform_reattach does that.
    m_owner.queue_platform_reattach();
}

void npc_physics::on_platform_reattach()
{
    // The platform is looked up again instead of being remembered, since it may be gone by the
    // time this runs.
    uobject* ride = m_controller ? m_controller->platform_ref().get() : nullptr;
    const uskeleton::skeleton* instance = ride ? ride->skeleton() : nullptr;
    if (!instance || !instance->model || !instance->model->skeleton)
        return;
    const uskeleton::skeleton_value& def = *instance->model->skeleton;
    const u16 root = instance->root_bone();
    // Guards the lookup of the bone's name below against a root index outside the skeleton's bone
    // list.
    if (root >= def.bones.size())
        return;
    matrix_43T identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    ride->attach(gtl::weak_ptr<uobject>(&m_owner.body_entity()), def.bones[root].name, identity, 0, 0, 0);
}

void npc_physics::_detach_from_platform()
{
    uobject* ride = m_controller ? m_controller->platform_ref().get() : nullptr;
    if (!ride)
        return;
    centity& body = m_owner.body_entity();
    // The link to the parent object and the controller's link to the platform are separate, so
    // both have to be undone.
    if (uobject* parent = body.parent.get())
        parent->detach(gtl::weak_ptr<uobject>(&body), 0);
    m_controller->detach_from_platform(ride);
}

void npc_physics::on_nl_reset()
{
    // A change of box is requested when another one is current, so a body already in the standing
    // box is not disturbed.
    if (m_controller && m_controller->cur_box() != mov_control::box_stand)
        m_controller->activate_box(mov_control::box_stand, 1);
    if (riding())
        _detach_from_platform();
}

void npc_physics::on_player_load()
{
    // Unlike on_nl_reset, this goes through the controller's deferred call and does not look at
    // the current box.
    if (m_controller)
        m_controller->activate_box_defer(mov_control::box_stand);
}

void npc_physics::disable_collisions()
{
    if (m_controller)
        m_controller->collision_group(uncollidable_group);
}
