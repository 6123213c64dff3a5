// The missile's flight: the step with its one ray query, what a hit means
// (a wall, a body, a soft body, a surface it may not enter), the deferred
// pin of a dead NPC to the wall behind it, the hit record and the replay of
// physics contacts.
#include <cmath>

#include "animation/skeleton/skeleton.h"
#include "core/containers/shell_sort.h"
#include "core/fs/compression.h"
#include "core/log/log.h"
#include "core/math/matrix4.h"
#include "core/math/object_math.h"
#include "game/throwables/bullets/bullet_server.h"
#include "game/throwables/missile_vectors.h"
#include "game/throwables/missile_weapon.h"
#include "game/world/materials/game_material_desc.h"
#include "game/world/materials/material_effects.h"
#include "objects/base/object_sounds.h"
#include "objects/base/uobject.h"
#include "physics/forms/cform.h"
#include "physics/shells/physics_shell.h"
#include "physics/world/hit_info.h"
#include "physics/world/nx_world.h"
#include "physics/world/physics_owner.h"
#include "physics/world/ray_front.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_material_factory.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/game_material.h"
#include "vEdiroz/level/igame_level.h"

namespace {

using missile_vectors::dot3;
using missile_vectors::minus;
using missile_vectors::of;
using missile_vectors::plus;
using missile_vectors::point;
using missile_vectors::vec3_of;

// A contact is replayed as a segment this far either side of it (m).
constexpr float contact_reach = 0.3f;
// Below this speed (m/s) a bounce off an NPC leaves the velocity alone.
constexpr float least_bounce_speed = 0.01f;
constexpr float bounce_keep = 0.3f;
// Below this squared speed a missile counts as lying still.
constexpr float still_speed2 = 1e-5f;
// A hit of this kind is the physics world's contact.
constexpr ehit_type contact_hit = hit_info::type_collision;
// How long an impact stays in the hearers' memory (ms).
constexpr u32 collision_pulse = 5000;

_vector dir_of(const _vec3<float>& v) { return of(v, 0); }

uobject* hit_object(const uspatial::rq_result& result)
{
    const icform* form = result.form.get();
    return form ? form->owner.get() : nullptr;
}

// The object filter of the flight query: nothing of the missile itself,
// nor its thrower.
struct missile_test_callback {
    uobject* owner = nullptr;
    uobject* initiator = nullptr;

    bool call(const uspatial::ray_defs&, uphysics::iphysics_owner* candidate)
    {
        uobject* object = uphysics::owner_ref(candidate).get();
        return object && object != owner && object->root() != owner && object != initiator;
    }
};

// The result filter of the flight query: what the missile's group meets.
struct result_appender {
    missile_weapon::results_t* results = nullptr;
    uobject* initiator = nullptr;
    u32 group = 0;

    void append(uspatial::rq_result& result)
    {
        uobject* hit = hit_object(result);
        if (hit && hit == initiator)
            return;
        // The two female monsters' missiles are always tested against the
        // player, whatever the groups say.
        const bool female_at_player =
            hit && hit->dcast_cplayer() && initiator &&
            (initiator->dcast_aqua_female() || initiator->dcast_ziruver_female());
        cnxph_world* world = physics_world();
        if (female_at_player ||
            (world && world->objects_is_collidable(group, gtl::weak_ptr<uobject>(hit))))
            (void)results->push_back(result);
    }
};

// The game material a missile meets at the result.
u16 target_material(uobject* hit, const uspatial::rq_result& result)
{
    if (hit && hit->dcast_waterzone())
        return game_material::instance().find(game_material::library::default_material_name());
    return engine.materials().game_material(result.material);
}

// The pose at `at` whose second row is `normal`.
matrix_43T impact_pose(const _vector& at, const _vector& normal)
{
    _matrix pose;
    calc_hit_xform(at, normal, pose);
    return matrix4::to_43T(pose);
}

// The world frame of the target's bone: its skeleton's transform carried
// by the target's; the target's own without a skeleton or a bone.
_matrix bone_frame(uobject& target, u16 bone)
{
    uskeleton::skeleton* skeleton = target.skeleton();
    if (!skeleton || bone == missile_weapon::no_bone)
        return target.xform;
    return object_math::product(matrix4::from_43T(skeleton->attp_transform(bone, 0)), target.xform);
}

bool has_mark(const game_material::bullet_desc& desc) { return desc.mark.mark_count != 0; }

} // namespace

bool missile_weapon::update_xform(float dt)
{
    (void)dt;
    // The state and the deadline are read and ended under the lock too: a
    // contact replay on the game thread may end the flight meanwhile.
    threading::scoped_lock<threading::mutex> hold(m_flight_lock);
    const bool was_flying = m_state == ms_flying;
    if (timer != 0 && engine.timing().engine_time() >= timer)
        deactivate_missile();
    else if (!throwing && was_flying)
        process_flying(point(m_owner.xform.c));
    return was_flying && m_state == ms_rest;
}

void missile_weapon::process_flying(const _vector& position)
{
    threading::scoped_lock<threading::mutex> hold(m_flight_lock);
    const _vector way = minus(position, last_pos);
    const float length = object_math::length3(way);
    // NaN lengths fail the comparison too.
    if ((m_owner.object_flags & object_flag::destroy_requested) || !(length >= min_segment))
        return;
    if (object_math::length3(minus(position, throw_pos)) > params().msl_fire_distance) {
        deactivate_missile();
        return;
    }
    rq_data data;
    results_t results;
    data.origin = point(last_pos);
    data.direction = object_math::scaled(way, 1.0f / length);
    data.flown = object_math::length3(minus(data.origin, throw_pos));
    data.results = &results;

    uobject* thrower = initiator.get();
    missile_test_callback filter{&m_owner, thrower};
    result_appender appender{&results, thrower, collision_group()};
    uspatial::ray_defs ray;
    ray.origin = vec3_of(data.origin);
    ray.dir = vec3_of(data.direction);
    ray.range = length;
    ray.options = missile_weapon::ray_options;
    ray.query_flags = missile_weapon::flight_query_flags;
    uspatial::ray_query(ray, fastdelegate::MakeDelegate<&result_appender::append>(&appender),
                        fastdelegate::MakeDelegate<&missile_test_callback::call>(&filter));
    _shell_sort(results.data(), results.size(),
                [](const uspatial::rq_result& a, const uspatial::rq_result& b) { return a.distance < b.distance; });

    for (u32 i = 0; i < results.size(); ++i) {
        data.index = i;
        data.point = point(plus(data.origin, object_math::scaled(data.direction, results[i].distance)));
        if (process_query_res(data)) {
            end_flying(dir_of(results[i].normal), 0);
            deactivate_missile();
            return;
        }
    }
    m_flight_dir = data.direction;
    last_pos = point(position);
}

bool missile_weapon::process_query_res(rq_data& data)
{
    const uspatial::rq_result& result = data.result();
    uobject* hit = hit_object(result);
    if (hit && (hit == hit_initiator().get() || hit->dcast_missile_weapon()))
        return false;
    static const game_material::bullet_desc no_pair;
    const game_material::bullet_desc* pair = bullet_server::bullet_pair(params().material, target_material(hit, result));
    const game_material::bullet_desc& desc = pair ? *pair : no_pair;
    if (hit && friend_npc_test(initiator, hit, 0))
        return false;

    const _vector normal = dir_of(result.normal);
    // The impact is heard as coming from the thrower.
    const _vector at = point(m_owner.xform.c);
    game_material::mtl_play_sound(desc.effect.sound, at, 1.0f,
                                  create_game_data(initiator.get(), at, desc.ai_sound_type,
                                                   "missile_weapon::play_collision_sound", collision_pulse));
    game_material::mtl_play_particles(desc.effect, impact_pose(data.origin, normal), gtl::weak_ptr<uobject>(hit));
    stop_trace_particles();

    if (!desc.penetrable && !allow_non_penetrable(hit))
        return process_non_penetrable(data, desc);
    if (hit && hit->dcast_isoft_entity()) {
        do_hit(*hit, data.point, normal, no_bone, weapon_fired_coef(), weapon_fired_coef());
        return false;
    }
    if (!hit || !hit->skeleton() || hit->dcast_uobject_static()) {
        process_static(data, desc);
        return true;
    }
    if (hit->dcast_centity()) {
        process_dynamic(data, desc, *hit, hit->dcast_base_npc() ? hit : nullptr);
        return true;
    }
    return false;
}

void missile_weapon::set_collision_wallmark(const game_material::bullet_desc& desc, const _vector& position,
                                            const _vector& normal, const gtl::weak_ptr<uobject>& object, u16 bone)
{
    if (has_mark(desc))
        game_material::mtl_set_bulletmark(desc.mark, position, normal, params().wallmark_size, object, bone);
}

void missile_weapon::process_static(const rq_data& data, const game_material::bullet_desc& desc)
{
    const uspatial::rq_result& result = data.result();
    set_collision_wallmark(desc, data.point, dir_of(result.normal), {}, no_bone);
    if (!params().can_attach)
        return;
    deactivate_ps();
    // The step that met the surface may have carried the body up to a
    // physics step past it (a fast missile in a long frame): it waits for
    // its pin at the face it struck, not behind it.
    _matrix at_face = m_owner.xform;
    at_face.c = point(data.point);
    m_owner.force_transform(at_face, 0);
    // It enters along the line it flew, through the point the step met:
    // a body that its contact turned within the step bent the step's own
    // line, and the pin would point along the bend.
    const _vector line = entry_line(dir_of(result.normal), data.direction);
    const _vector origin = point(minus(data.point, object_math::scaled(line, result.distance)));
    m_static_pin = {data.flown, result.distance, origin, line, dir_of(result.normal)};
    m_pin_pending = pending_pin::wall;
    queue_pin();
}

_vector missile_weapon::entry_line(const _vector& normal, const _vector& step) const
{
    return dot3(m_flight_dir, normal) < 0 ? m_flight_dir : step;
}

void missile_weapon::process_dynamic(rq_data& data, const game_material::bullet_desc& desc, uobject& target,
                                     uobject* npc)
{
    const uspatial::rq_result& result = data.result();
    const u16 bone = result.element == uspatial::rq_result::no_element ? no_bone : u16(result.element);
    const _vector normal = dir_of(result.normal);
    do_attach(data, target, bone);
    const bool pinned = npc && pin_npc_to_static() && try_pin_to_static(*npc, bone, data);
    const float power = weapon_fired_coef();
    const float impulse = pinned && params().fade_impulse_coef != 0 ? 1.0f / params().fade_impulse_coef : power;
    do_hit(target, {0, 0, 0, 1}, normal, bone, power, impulse);

    if (has_mark(desc)) {
        // The mark goes where the missile met the body, in the body's (and,
        // when known, the bone's) frame.
        const _matrix to_local =
            target.dcast_isoft_entity() ? object_math::identity_matrix : matrix4::inverse(bone_frame(target, bone));
        set_collision_wallmark(desc, transform_point(data.point, to_local), transform_direction(normal, to_local),
                               gtl::weak_ptr<uobject>(&target), bone);
    }
    // Only dead NPCs are pinned.
    if (pinned && (npc->is_alive() || npc->is_dying())) {
        (void)cancel_pin_to_static();
        m_npc_pin = {};
    }
    if (params().can_attach) {
        deactivate_ps();
        return;
    }
    if (npc && !explode_on_touch()) {
        if (cphysics_shell* body = shell()) {
            const _vector v = dir_of(body->lin_vel());
            const float speed = object_math::length3(v);
            if (speed > least_bounce_speed) {
                const _vector reflected = minus(v, object_math::scaled(normal, 2.0f * dot3(v, normal)));
                body->lin_vel(vec3_of(object_math::scaled(object_math::unit_row(reflected), bounce_keep * speed)));
            }
        }
        deactivate_missile();
    }
}

void missile_weapon::do_attach(const rq_data& data, uobject& target, u16 bone)
{
    if (!params().can_attach)
        return;
    const _matrix bone_world = bone_frame(target, bone);
    _matrix pose;
    calc_penetrate_mat(pose, data.flown, 0, data.origin, data.direction, data.result().distance,
                       dir_of(data.result().normal));
    m_owner.attach(&target, bone, matrix4::to_43T(object_math::product(pose, matrix4::inverse(bone_world))), 0, 0, 0);
    stuck_target = gtl::weak_ptr<uobject>(&target);
}

bool missile_weapon::try_pin_to_static(uobject& npc, u16 bone, const rq_data& data)
{
    const results_t& results = *data.results;
    const float range = data.result().distance;
    for (u32 i = data.index + 1; i < results.size(); ++i) {
        const float gap = results[i].distance - range;
        if (gap > params().pin_gap_limit)
            return false;
        uobject* wall = hit_object(results[i]);
        if (!wall || wall->dcast_uobject_static()) {
            m_npc_pin = {gtl::weak_ptr<uobject>(&npc), nullptr, gap, bone};
            m_pin_pending = pending_pin::npc;
            queue_pin();
            return true;
        }
    }
    return false;
}

void missile_weapon::queue_pin()
{
    const u64 due = u64(engine.timing().engine_time()) + pin_delay_ms;
    engine.timing().queue().add(on_pin_to_static_cb(), due > 0xFFFFFFFFull ? 0xFFFFFFFFu : u32(due));
}

bool missile_weapon::cancel_pin_to_static()
{
    m_pin_pending = pending_pin::none;
    return engine.timing().queue().remove(on_pin_to_static_cb());
}

void missile_weapon::on_pin_to_static()
{
    const pending_pin pending = m_pin_pending;
    m_pin_pending = pending_pin::none;
    if (pending == pending_pin::npc) {
        // An NPC gone meanwhile (or one without a body) is not pinned; its
        // hit never filled the wall record, so nothing else moves either.
        uobject* npc = m_npc_pin.npc.get();
        cphysics_shell* body = npc ? npc->slow_physics_shell() : nullptr;
        if (!body)
            return;
        m_npc_pin.joint = body->create_spherical_joint(m_npc_pin.element);
        _matrix pose;
        if (!m_npc_pin.joint || !body->element_get_nx_xform(m_npc_pin.element, pose)) {
            rlog("!G: cannot find physics element for 'missile_weapon'! Object: [%s]", m_owner.name().c_str());
            return;
        }
        pose.c = plus(pose.c, object_math::scaled(throw_dir, m_npc_pin.gap - pin_rest_gap));
        body->move_elem_by_mover(m_npc_pin.joint, pose);
        return;
    }
    if (pending != pending_pin::wall)
        return;
    _matrix pose;
    calc_penetrate_mat(pose, m_static_pin.flown, 0, m_static_pin.origin, m_static_pin.direction, m_static_pin.range,
                       m_static_pin.normal);
    gtl::intrusive_base::owner_lock hold(m_owner);
    m_owner.force_transform(pose, 0);
    pinned_to_static = true;
}

void missile_weapon::release_npc_pin()
{
    uobject* npc = m_npc_pin.npc.get();
    cphysics_shell* body = npc ? npc->slow_physics_shell() : nullptr;
    if (body && m_npc_pin.joint)
        body->destroy_joint(m_npc_pin.joint);
    m_npc_pin = {};
}

void missile_weapon::on_before_child()
{
    release_npc_pin();
    deactivate_ps();
}

float missile_weapon::weapon_fired_coef() const
{
    const bool fired = weapon_clsid != 0 && weapon_clsid != invalid_clsid;
    return fired ? hit_coef * 3.0f : hit_coef;
}

void missile_weapon::do_hit(uobject& target, const _vector& position, const _vector& normal, u16 bone,
                            float power_coef, float impulse_coef)
{
    hit_info h;
    h.initiator = hit_initiator();
    const bool fired = weapon_clsid != 0 && weapon_clsid != invalid_clsid;
    h.weapon_class = fired ? weapon_clsid : m_owner.params ? m_owner.params->info.class_id : invalid_clsid;
    h.power = power_coef * params().msl_power;
    h.impulse = impulse_coef * params().msl_impulse * hit_coef;
    h.point = vec3_of(position);
    h.direction = compression::compress::normal(vec3_of(throw_dir));
    h.second_direction = compression::compress::normal(vec3_of(normal));
    h.bone = bone;
    h.material = params().material;
    h.type = missile_hit_type();
    h.flags = 0x0001;
    target.ph_hit(h);
}

// The contact of the impact that put the missile into a wall comes from a
// physics step that ran while the flight step met the wall, a frame or more
// later (on a loaded machine even after the pin): the flight has handled
// that impact. Replayed, it would bring the missile back to the wall's face
// and pin it again from the replay's short segment.
bool missile_weapon::in_wall() const { return m_pin_pending == pending_pin::wall || pinned_to_static; }

bool missile_weapon::contact_inside_stuck_target(const _vector& contact) const
{
    uobject* stuck = stuck_target.get();
    if (!stuck || !stuck->dcast_base_npc() || !stuck->is_alive())
        return false;
    struct result_tester {
        uobject* target;
        bool call(const uspatial::ray_defs&, uphysics::iphysics_owner* candidate)
        {
            return uphysics::owner_ref(candidate).get() == target;
        }
    } tester{stuck};
    uspatial::ray_defs ray;
    ray.origin = vec3_of(contact);
    ray.dir = vec3_of(object_math::scaled(throw_dir, -1.0f));
    ray.range = object_math::length3(minus(last_pos, contact));
    ray.options = missile_weapon::ray_options;
    ray.query_flags = missile_weapon::probe_entities;
    return uspatial::ray_test(ray, nullptr, fastdelegate::MakeDelegate<&result_tester::call>(&tester));
}

u32 missile_weapon::hit(const hit_info& h)
{
    cphysics_shell* body = shell();
    if (h.type != contact_hit) {
        if (!body)
            return 0;
        const _vec3<float> v = body->lin_vel();
        const float speed2 = v.x * v.x + v.y * v.y + v.z * v.z;
        const float limit = params().not_fly_speed;
        if (speed2 < still_speed2 || speed2 > limit * limit)
            return 0;
        // Laid flat: only the heading about the vertical stays.
        const _matrix& m = m_owner.xform;
        constexpr float flat = 1.0f / 524288.0f;  // 2^-19
        const bool upright = std::sqrt(m.i.y * m.i.y + m.j.y * m.j.y) <= flat;
        const float heading = upright ? std::atan2(-m.i.z, m.i.x) : std::atan2(m.k.x, m.k.z);
        const float c = std::cos(heading), s = std::sin(heading);
        const _matrix pose = {{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, point(m.c)};
        body->force_global_pose(pose);
        body->put_to_sleep();
        return 1;
    }
    threading::scoped_lock<threading::mutex> hold(m_flight_lock);
    if (m_state != ms_flying && contact_state != 1)
        return 0;
    const _vector contact = {h.point.x, h.point.y, h.point.z, 1};
    bool handled = in_wall() || contact_inside_stuck_target(contact);
    if (!handled) {
        last_pos = point(minus(contact, object_math::scaled(throw_dir, contact_reach)));
        process_flying(point(plus(contact, object_math::scaled(throw_dir, contact_reach))));
        handled = m_state == ms_rest;
    }
    if (handled)
        contact_state = 2;
    return 0;
}
