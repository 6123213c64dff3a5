// The delivery of bullet events on the game thread (commit_events): the
// fly-by sound of bullets passing the camera, the weapon's notice of its
// hits, marks and effects, and the hit records queued with uobject::ph_hit.
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/containers/shell_sort.h"
#include "core/fs/compression.h"
#include "core/log/log.h"
#include "core/math/matrix4.h"
#include "core/strings/u_identifier.h"
#include "game/throwables/bullets/bullet_server.h"
#include "game/throwables/explosion_manager.h"
#include "game/throwables/grenades/dynamite.h"
#include "game/throwables/kulemet.h"
#include "game/world/materials/game_material_desc.h"
#include "game/world/materials/material_effects.h"
#include "animation/skeleton/skeleton.h"
#include "objects/base/base_npc.h"
#include "objects/base/uobject.h"
#include "physics/world/hit_info.h"
#include "uRender/models/model.h"
#include "vEdiroz/game/game_material.h"
#include "vEdiroz/level/igame_level.h"

namespace {

using event = bullet_server::event;

// The objects from the target up its parent chain, the target counted.
u32 attachment_depth(const event& e)
{
    // An expired target gives 0, a free-standing object 1, and something carried by an NPC 2, so
    // commit_events handles the NPC before what it carries.
    u32 depth = 0;
    for (const uobject* at = e.target.get(); at; at = at->parent.get())
        ++depth;
    return depth;
}

// Returns 0xFFFF when there is no such material. That answer is kept as well, so the material
// library has to be loaded before the first fly-by.
u16 air_material()
{
    // Looked up at the first fly-by and kept for the process.
    static const u16 found = game_material::instance().find(str_shared("materials\\air"));
    return found;
}

_vec3<float> xyz(const _vector& v)
{
    return {v.x, v.y, v.z};
}

_vector unit(const _vector& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector is returned as it came, which avoids a division by zero; otherwise w becomes
    // 0, as fits a direction.
    return length > 0 ? _vector{v.x / length, v.y / length, v.z / length, 0} : v;
}

// The record carried into a bone's space: the position by the whole
// inverse, the normal by its rotation.
event::hit_info to_local(const event::hit_info& world, const _matrix& into_object, const _matrix& into_bone)
{
    event::hit_info local = world;
    // An invalid record is passed through untouched. A valid one keeps its distance, which stays
    // measured along the world ray.
    if (!world.valid)
        return local;
    local.pos = transform_point(transform_point(world.pos, into_object), into_bone);
    local.normal = unit(transform_direction(transform_direction(world.normal, into_object), into_bone));
    return local;
}

// The blood rule of a hit on a body with a skeleton: true for blood, and
// `skip` when the target is a friend of the shooting NPC (nothing shows).
bool blood_of(uobject* shooter, uobject* target, bool& skip)
{
    skip = false;
    const bool target_npc = target->dcast_base_npc() != nullptr;
    // With no shooter, or one that is not an NPC, any NPC target bleeds. An NPC shooter draws
    // blood from NPCs that are not its friends, and none from other targets.
    if (!shooter || !shooter->dcast_base_npc())
        return target_npc;
    if (!target_npc)
        return false;
    skip = target->is_friend(shooter);
    return !skip;
}

u16 monster_fraction(float k)
{
    // A non-finite factor counts 0: its conversion would be undefined.
    if (!std::isfinite(k))
        return 0;
    // Maps 0..1 onto the full 16-bit range, rounding to nearest: 0.5 gives 32768 and 1 gives
    // 65535, while 3 is first clamped to 1.
    return u16(std::clamp(k, 0.0f, 1.0f) * 65535.0f + 0.5f);
}

u32 weapon_class(const cbullet& bullet)
{
    // The first match wins, so the order of the tests matters: a bullet with both 0x01 and 0x04
    // set reports the 0x01 class. The gun's own class is the last resort, and an expired gun gives
    // the invalid identifier.
    uobject* gun = bullet.weapon.get();
    if (!gun)
        return u_identifier::invalid;
    if (gun->dcast_weapon_hellbreath() && bullet.hit_type == 0)
        return u_identifier("WEAPON_HELLBREATH_SHOCK").value();
    if (bullet.weapon_flags & 0x01)
        return u_identifier("WEAPON_NOOB_SHOTGUN").value();
    if (bullet.weapon_flags & 0x04)
        return u_identifier("WEAPON_DUPLET_2B").value();
    if (bullet.weapon_flags & 0x08)
        return u_identifier("WEAPON_DUPLET_3B").value();
    if (bullet.weapon_flags & 0x10)
        return u_identifier("WEAPON_DUPLET_4B").value();
    if (!gun->dcast_weapon())
        if (kulemet* mounted = gun->dcast_kulemet())
            return mounted->record().weapon_class;
    return gun->params ? gun->params->info.class_id : u_identifier::invalid;
}

bool has_soft_control(const uobject& target)
{
    urender::model* model = target.model.get();
    return model && model->s_control() != nullptr;
}

} // namespace

bool bullet_server::event::operator<(const event& other) const
{
    return attachment_depth(*this) < attachment_depth(other);
}

u32 bullet_server::event_count() const
{
    // The count may be out of date as soon as the lock is released, since other threads can still
    // append.
    hold locked(m_lock);
    return m_events.size();
}

void bullet_server::commit_events()
{
    u_vector<event> events;
    {
        // The queue is swapped out under the lock and worked through without it. Events appended
        // meanwhile go to the emptied queue and wait for the next call.
        hold locked(m_lock);
        std::swap(events, m_events);
    }
    // Parents before what hangs from them; equal depths in no set order.
    _shell_sort(events.data(), events.size(), [](const event& a, const event& b) { return a < b; });
    for (event& e : events) {
        if (e.type == type_air) {
            play_flyby(e);
            continue;
        }
        // The gun is told before the tests in dynamic_object_hit, so it also hears of hits that
        // are dropped there, such as those on friends.
        if (uobject* gun = e.bullet.weapon.get())
            gun->on_my_bullet_hit(e.target, e.in.pos);
        if (e.dynamic)
            dynamic_object_hit(e);
        else
            static_object_hit(e);
    }
}

void bullet_server::play_flyby(const event& e) const
{
    const u16 air = air_material();
    if (air == 0xFFFF)
        return;
    // The fly-by sound is the effect the bullet's material has on air, so a bullet material
    // without such a pair passes silently.
    const game_material::bullet_desc* pair = bullet_pair(e.bullet.material, air);
    if (pair)
        game_material::mtl_play_sound(pair->effect.sound, e.in.pos, 1.0f);
}

void bullet_server::static_object_hit(event& e)
{
    // No bone-space records are passed, so marks and effects take their positions and normals
    // straight from the world-space ones.
    fire_on_shot(e.bullet, e.hit, e.in, nullptr, e.out, nullptr, e.target, e.element, e.material, true,
                 e.geometry_material);
}

void bullet_server::dynamic_object_hit(event& e)
{
    // The event holds a weak reference, and the target may have gone between the flight step and
    // this delivery.
    uobject* target = e.target.get();
    if (!target)
        return;
    uobject* shooter = e.bullet.initiator.get();
    // Ends the whole delivery for this target: no blast, marks, effects or hit record.
    if (shooter && friend_npc_test(e.target, shooter, 0))
        return;
    _vector local = e.in.pos;
    const bool skeletal = target->skeleton() != nullptr;
    if (!target->dcast_waterzone() && skeletal) {
        // World points go first into the object's space and then into the struck bone's. Without a
        // bone transform the identity stands in, and the result stays in object space.
        const _matrix into_object = matrix4::inverse(target->xform);
        matrix_43T bone_pose;
        const _matrix bone = target->skeleton()->attp_transform_nocalc(u16(e.element), bone_pose)
                                 ? matrix4::from_43T(bone_pose)
                                 : m4f_identity;
        const _matrix into_bone = matrix4::inverse(bone);
        bool skip = false;
        const bool blood = blood_of(shooter, target, skip);
        // Skipping suppresses what fire_on_shot and the blood mark would do, but the hit record
        // further down is still made.
        if (!skip) {
            const event::hit_info in_local = to_local(e.in, into_object, into_bone);
            const event::hit_info out_local = to_local(e.out, into_object, into_bone);
            fire_on_shot(e.bullet, e.hit, e.in, &in_local, e.out, &out_local, e.target, e.element, e.material,
                         true, 0xFFFF);
            if (blood)
                fire_bloodmark(e);
        }
        // Computed again from the world entry, because in_local exists only inside the block above
        // and is not made for a skipped hit.
        local = transform_point(transform_point(e.in.pos, into_object), into_bone);
    } else {
        fire_on_shot(e.bullet, e.hit, e.in, nullptr, e.out, nullptr, e.target, e.element, e.material, true, 0xFFFF);
        // Water and objects without a skeleton have no bone to refer to, so the point stops in
        // object space.
        local = transform_point(e.in.pos, matrix4::inverse(target->xform));
    }
    // Hits near the step's start wait for a living shooter.
    if (e.in.distance <= cancel_on_death && !(shooter && shooter->is_alive()))
        return;
    target->ph_hit(make_hit_info(e, *target, local, skeletal));
}

// An explosive bullet's blast at its entry: a hand grenade's bears the
// weapon class of its explosive part; otherwise the invalid identifier lets
// the weapon's own class stand.
void bullet_server::blast_of(const cbullet& bullet, const hit_values& values, const event::hit_info& in)
{
    explosion_data data;
    // The bullet record's address, cut to 32 bits, is its identity.
    const u32 key = u32(reinterpret_cast<uintptr_t>(&bullet));
    uobject* gun = bullet.weapon.get();
    const dynamite* grenade = gun ? gun->dcast_dynamite() : nullptr;
    const u32 weapon_class = grenade ? grenade->cexplosive::weapon_clsid : u_identifier::invalid;
    // Nothing is registered when the explosion data cannot be built from this blast.
    if (explosion_data::create_bullet_explosion(data, key, in.pos, bullet.blast, values.power, values.impulse,
                                                bullet.initiator, bullet.weapon, weapon_class))
        explosion_manager::instance().register_explosive(data, 1);
}

hit_info bullet_server::make_hit_info(const event& e, const uobject& target, const _vector& local,
                                      bool skeletal) const
{
    const cbullet& bullet = e.bullet;
    hit_info h;
    h.initiator = bullet.initiator;
    h.explosion_center = bullet.start_pos;
    h.power = e.hit.power;
    h.impulse = e.hit.impulse;
    h.point = xyz(local);
    // 0xFFFF says that no bone was hit; the point is then in object space, otherwise in the space
    // of this bone.
    h.bone = skeletal ? u16(e.element) : u16(0xFFFF);
    h.direction = compression::compress::normal(xyz(bullet.dir));
    h.second_direction = compression::compress::normal(xyz(e.in.normal));
    h.second_element = has_soft_control(target) ? u16(e.element) : u16(0);
    h.material = bullet.material;
    h.type = bullet.hit_type;
    h.fraction = monster_fraction(bullet.k_monster_coef);
    // Bit 10 is set for every bullet hit, and weapon_flags2 is moved up by two: a value of 1 gives
    // 1024 + 4 = 1028. Its bit 4 would land on bit 6, which is set separately below.
    u16 flags = u16(1u << 10) | u16(bullet.weapon_flags2 << 2);
    if (bullet.weapon_flags & 0x02)
        flags |= 1u << 6;
    // Uses the same limit as the dead-shooter test in dynamic_object_hit, so the receiver can tell
    // which hits were subject to it.
    if (cancel_on_death >= e.in.distance)
        flags |= 1u << 9;
    h.flags = flags;
    h.weapon_class = weapon_class(bullet);
    return h;
}

void bullet_server::fire_on_shot(const cbullet& bullet, const hit_values& values, const event::hit_info& in,
                                 const event::hit_info* in_local, const event::hit_info& out,
                                 const event::hit_info* out_local, const object_ref& target, u32 element,
                                 u16 material, bool marks, u16 geometry_material) const
{
    // Comes before all the early returns, so an explosive bullet bursts even on an unknown
    // material, on the controlled entity or where the material pair has no description.
    if (bullet.explosive())
        blast_of(bullet, values, in);
    if (material == 0xFFFF)
        return;
    uobject* hit = target.get();
    // The entity the player controls shows no marks or effects of the bullets that strike it.
    if (g_level && hit == g_level->controlled_entity())
        return;
    const game_material::bullet_desc* desc = bullet_pair(bullet.material, material);
    if (!desc)
        return;
    // Bone-space records are used when they were given and are valid; otherwise the world record
    // serves for both.
    const event::hit_info& in_source = in_local && in_local->valid ? *in_local : in;
    const event::hit_info& out_source = out_local && out_local->valid ? *out_local : out;
    const bool movable = hit && !hit->dcast_uobject_static();
    if (marks) {
        // A mark takes both the world point and the local one; the latter, with its normal, is in
        // the bone's space for skeletal targets.
        if (in.valid)
            fire_bulletmark(desc->mark, target, u16(element), bullet.wm_size, in.pos, in_source.pos,
                            in_source.normal);
        if (out.valid)
            fire_bulletmark(desc->back_mark, target, u16(element), bullet.wm_size, out.pos, out_source.pos,
                            out_source.normal);
    }
    // A silent bullet's impact is reported with sound type 0, whatever the material pair says.
    const u32 sound_type = bullet.silent() ? 0 : desc->ai_sound_type;
    const _vector up = {0, 1, 0, 0};
    if (in.valid) {
        // Effects on movable objects use the world normal, because in_source may be in bone space;
        // water throws its effect straight up instead of along the surface normal.
        const _vector normal = movable ? (hit->dcast_waterzone() ? up : in.normal) : in_source.normal;
        fire_effects(desc->effect, bullet.initiator, bullet.start_pos, target, u16(element), in.pos, normal,
                     bullet.dir, sound_type, marks, bullet.explosive(), bullet.impact_particles, nullptr,
                     geometry_material);
    }
    // Filled in by the flight step for a bullet that went through. The exit has its own mark and
    // effect in the pair, back_mark and back_effect.
    if (out.valid) {
        const _vector normal = movable ? (hit->dcast_waterzone() ? up : out.normal) : out_source.normal;
        fire_effects(desc->back_effect, bullet.initiator, bullet.start_pos, target, u16(element), out.pos,
                     normal, bullet.dir, sound_type, marks, bullet.explosive(), bullet.impact_particles, nullptr,
                     geometry_material);
    }
}
