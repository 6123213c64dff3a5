/*
 * Implements a monster that fires a burst of bullets on an animation tag, explodes on a script's
 * request and kills itself when it bumps into an enemy. Class data arrives first and is reached
 * through `params`, which may be null, so its users check it. The dynamic load then resolves the
 * bone names against the model, and later steps use only the stored ids. Death and suicide are
 * reported to the registered listeners, and the explosion is left to the explosive part, which
 * shares the object's load, save and unload steps.
 */
#include "game/monsters/ameba.h"

#include <memory>

#include "core/archive/u_archive.h"
#include "game/monsters/ameba_brain_unit.h"
#include "core/log/log.h"
#include "core/math/matrix4.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "game/throwables/bullets/bullet_server.h"
#include "game/throwables/shooting_data.h"
#include "physics/world/hit_info.h"
#include "vEdiroz/engine/entrypoint.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// The call runs during static initialisation; the constant exists only to hold its result.
const bool s_ameba_registered = owned_explosive<ameba>::register_call_targets();

} // namespace

ameba::ameba() : m_explosive(this) {}

iconstructable* ameba::_construct()
{
    // A brain linked earlier is kept. The default one is put in before the base constructs, so the
    // base already finds a brain.
    if (!brain_link())
        brain(std::make_unique<ameba_brain_unit>());
    return monster::_construct();
}

void ameba::static_params::load(u_archive& in, u16 version)
{
    monster::static_params::load(in, version);
    explosive_params.load(in, version);
    fire_tag = in.r_str(0, "fire_tag");
    death_bone0 = in.r_str(0, "death_bone0");
    death_bone1 = in.r_str(0, "death_bone1");
    root_bone = in.r_str(0, "root_bone");
    // The key "ammo_class" names both a number and a section. The number is read first and stored
    // after cartridge.load, so it wins over a class the section may set. has_cartridge tells
    // whether the section was there, and fire needs both.
    const u32 ammo_class = ccartridge::read_class_key(in, "ammo_class", version, last_named_keys);
    if (auto section = in.do_r_section(0, "ammo_class")) {
        cartridge.load(*section);
        has_cartridge = true;
    }
    cartridge.ammo_class = ammo_class;
    fire_power = in.r_fp32(0, "fire_power");
    fire_impulse = in.r_fp32(0, "fire_impulse");
    fire_speed = in.r_fp32(0, "fire_speed");
    fire_distance = in.r_fp32(0, "fire_distance");
    speed_clamp_falloff = in.r_fp32(0, "speed_clamp_falloff");
    speed_clamp_mul_coef = in.r_fp32(0, "speed_clamp_mul_coef");
    suicide_radius = in.r_fp32(0, "suicide_radius");
    explosive.load(in);
}

// Writes the number and the section under the one key "ammo_class", the pair that load expects.
void ameba::static_params::save(u_archive& out) const
{
    monster::static_params::save(out);
    explosive_params.save(out);
    out.w_str(0, "fire_tag", "stringz", fire_tag);
    out.w_str(0, "death_bone0", "stringz", death_bone0);
    out.w_str(0, "death_bone1", "stringz", death_bone1);
    out.w_str(0, "root_bone", "stringz", root_bone);
    out.w_u32(0, "ammo_class", "u32", cartridge.ammo_class);
    if (auto section = out.do_w_section(0, "ammo_class", "section"))
        cartridge.save(*section);
    out.w_fp32(0, "fire_power", "fp32", fire_power);
    out.w_fp32(0, "fire_impulse", "fp32", fire_impulse);
    out.w_fp32(0, "fire_speed", "fp32", fire_speed);
    out.w_fp32(0, "fire_distance", "fp32", fire_distance);
    out.w_fp32(0, "speed_clamp_falloff", "fp32", speed_clamp_falloff);
    out.w_fp32(0, "speed_clamp_mul_coef", "fp32", speed_clamp_mul_coef);
    out.w_fp32(0, "suicide_radius", "fp32", suicide_radius);
    explosive.save(out);
}

void ameba::on_load_static_data()
{
    monster::on_load_static_data();
    // A body made without its class data keeps the explosive part unset.
    const auto* record = static_cast<const static_params*>(params);
    if (!record)
        return;
    // The explosive part points into the class record and copies nothing, so the record has to
    // outlive its use by this object.
    m_explosive.params = &record->explosive_params;
    m_explosive.data = &record->explosive;
}

// Its timers hold it by a plain pointer: they go with it.
ameba::~ameba() { m_explosive.remove_event_callbacks(); }

void ameba::vs_explode(const vs::iaction_explode*, const serializable_vs_callback&)
{
    m_explosive.explode(object_ref(this));
}

void ameba::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    const auto* record = static_cast<const static_params*>(params);
    // An empty fire_tag means that the class does not shoot; without the size test it would match
    // a tag with an empty name. A matching tag is used up here and the base does not see it.
    if (record && record->fire_tag.size() != 0 && tag.name == record->fire_tag) {
        fire();
        return;
    }
    monster::on_event(tag, time, late);
}

namespace {

// Only power, impulse, speed and distance come from the class data. The other values are fixed
// here, the same for every ameba.
weapon_params burst_weapon(const ameba::static_params& record)
{
    weapon_params shot;
    shot.power = record.fire_power;
    shot.impulse = record.fire_impulse;
    shot.speed = record.fire_speed;
    shot.fire_distance = record.fire_distance;
    shot.power_falloff = shot.impulse_falloff = shot.head_coef = 1;
    shot.tracer_scale_xy = shot.tracer_scale_z = 1;
    shot.material = weapon_params::no_material;
    shot.shoot_through = false;
    shot.hit_type = 5;
    return shot;
}

} // namespace

void ameba::fire()
{
    const auto* record = static_cast<const static_params*>(params);
    // The call comes from an animation, so life, class data and the level's bullet server are all
    // checked here.
    if (!is_alive() || !record || !g_level || !g_level->bullets)
        return;
    if (!record->has_cartridge || record->cartridge.ammo_class == 0xFFFFFFFF) {
        // The flag limits the message to one per ameba; otherwise each fire tag of the animation
        // would log it again.
        if (!m_warned_no_cartridge)
            rlog("!G ameba %s: its \"ammo_class\" names no cartridge, it fires nothing", name().c_str());
        m_warned_no_cartridge = true;
        return;
    }
    _vector pos, dir;
    fire_params(pos, dir);
    const weapon_params shot = burst_weapon(*record);
    const object_ref self(this);
    // One bullet for each pellet of the cartridge: a buck_shot of 8 adds 8 bullets, 0 adds none.
    // All are handed the same position and direction, as fire_params is asked once per burst.
    for (s32 i = 0; i < record->cartridge.buck_shot; ++i)
        g_level->bullets->add_bullet({pos.x, pos.y, pos.z}, {dir.x, dir.y, dir.z}, shot, record->cartridge, self, self,
                                     0, 1);
}

void ameba::on_movement_hit(const object_ref& other)
{
    monster::on_movement_hit(other);
    const uobject* bumped = other.get();
    // The reference may have expired, so the pointer is tested first. Repeated bumps are harmless
    // after death, since commit_suicide returns at once for a dead ameba.
    if (bumped && is_enemy(bumped))
        commit_suicide(other);
}

bool ameba::enter_to_water(const hit_info& h)
{
    // The explosive part is told before the base reacts, so it already has the state and the water
    // zone if the base's handling leads to an explosion.
    m_explosive.in_water_state = 1;
    m_explosive.water_zone = h.initiator;
    return monster::enter_to_water(h);
}

bool ameba::exit_from_water(const hit_info& h)
{
    constexpr u8 kept = 2;
    // Leaving the water turns state 1 into 0, but state 2 stays until the next entry sets 1.
    if (m_explosive.in_water_state != kept)
        m_explosive.in_water_state = 0;
    return monster::exit_from_water(h);
}

bool ameba::hit(hit_info& h)
{
    // A living ameba is not pushed by hits, while a dead body is. The change is made in the
    // caller's hit_info; the rest of the hit passes on unchanged.
    if (is_alive())
        h.impulse = 0;
    return monster::hit(h);
}

bool ameba::die(const hit_info& h)
{
    // The base decides whether the death happens. If it refuses, no listener hears of it and no
    // bone is hidden.
    const bool died = monster::die(h);
    if (!died)
        return false;
    // A copy is walked because a listener may add or remove itself during the call, which would
    // upset a loop over the live list.
    const u_vector16<iameba_listener*> told = listeners;
    for (iameba_listener* listener : told)
        listener->on_ameba_death(*this, h.initiator);
    hide();
    play_particles_here(death_particles);
    monster_brain_unit* brain = base_brains() ? base_brains()->is_monster_brains() : nullptr;
    // The brain may be of another kind, as _construct keeps one linked earlier, so each step of
    // the cast is tested.
    if (ameba_brain_unit* own = brain ? brain->is_ameba_brains() : nullptr)
        own->on_death_begin();
    return true;
}

// ---- death bones -------------------------------------------------------------------------------

namespace {

// Gives 0xFFFF for a missing model, an empty name or an id that is not a bone: with 40 bones, id
// 39 passes and 40 does not. The callers store the result beside no_bone_id and test against that,
// so the two values must stay equal.
u16 bone_named(const uskeleton::skeleton* bones, const str_shared& name)
{
    const uskeleton::skeleton_value* def = bones && bones->model ? bones->model->skeleton.get() : nullptr;
    if (!def || name.size() == 0)
        return 0xFFFF;
    const u16 id = def->attp_id(name);
    return id < def->bones.size() ? id : u16(0xFFFF);
}

} // namespace

void ameba::load_dynamic(u_archive& in, u16 version)
{
    monster::load_dynamic(in, version);
    m_explosive.load_dynamic(in);
    suicide_particles = in.r_str(0, "suicide_particles");
    vfs_trace_particle_system(suicide_particles, 0);
    death_particles = in.r_str(0, "death_particles");
    vfs_trace_particle_system(death_particles, 0);
    const auto* record = static_cast<const static_params*>(params);
    // The bones are looked up after the base has loaded, and skeleton() is asked only when there
    // is a model. The ids belong to this model's skeleton and are not looked up again elsewhere.
    const uskeleton::skeleton* bones = model ? skeleton() : nullptr;
    m_death_bones[0] = record ? bone_named(bones, record->death_bone0) : no_bone_id;
    m_death_bones[1] = record ? bone_named(bones, record->death_bone1) : no_bone_id;
    m_root_bone = record ? bone_named(bones, record->root_bone) : no_bone_id;
}

void ameba::save_dynamic(u_archive& out)
{
    monster::save_dynamic(out);
    m_explosive.save_dynamic(out);
    out.w_str(0, "suicide_particles", "stringz", suicide_particles);
    out.w_str(0, "death_particles", "stringz", death_particles);
}

void ameba::unload_dynamic()
{
    monster::unload_dynamic();
    m_explosive.unload_dynamic();
}

void ameba::on_before_explosion()
{
    uskeleton::skeleton* bones = model ? skeleton() : nullptr;
    // The second argument is the visibility, 0 for hidden. An ameba whose root bone was not found
    // is left as it is.
    if (bones && m_root_bone != no_bone_id)
        bones->bone_visible(m_root_bone, 0, 1);
}

// `which` must be 0 or 1, as it indexes both arrays unchecked. The flag is recorded even without a
// model or bone, so save_active still writes the wanted state.
void ameba::show_death_bone(u32 which, bool shown)
{
    m_bone_shown[which] = shown;
    uskeleton::skeleton* bones = model ? skeleton() : nullptr;
    if (bones && m_death_bones[which] != no_bone_id)
        bones->bone_visible(m_death_bones[which], shown ? 1 : 0, 1);
}

void ameba::hide()
{
    show_death_bone(0, false);
    show_death_bone(1, false);
}

void ameba::load_active(u_archive& in, u16 version)
{
    monster::load_active(in, version);
    // Braces evaluate their items from left to right, so "bone_0" is read before "bone_1", the
    // order in which they are saved.
    const bool shown[2] = {in.r_bool(0, "bone_0"), in.r_bool(0, "bone_1")};
    for (u32 i = 0; i < 2; ++i)
        if (!shown[i])
            show_death_bone(i, false);
}

void ameba::save_active(u_archive& out)
{
    monster::save_active(out);
    out.w_bool(0, "bone_0", "bool", m_bone_shown[0]);
    out.w_bool(0, "bone_1", "bool", m_bone_shown[1]);
}

void ameba::commit_suicide(const gtl::weak_ptr<uobject>& victim)
{
    if (!is_alive())
        return;
    // Set before the health is taken, so that whatever gain_health sets off already sees the death
    // as a suicide.
    suicided = true;
    gain_health(-1, name());
    play_particles_here(suicide_particles);
    suicide();
    (void)call_zombies(victim, true, true);
}

void ameba::play_particles_here(const str_shared& effect) const
{
    // Nothing plays without a level or with an empty effect name, so callers need not check
    // either. The effect is placed by the ameba's transform at the moment of the call.
    if (g_level && effect.size() != 0)
        g_level->play_particles(matrix4::to_43T(xform), {0, 0, 0}, effect, {}, {}, 0xFFFFFFFFu);
}

void ameba::suicide()
{
    // Copied for the same reason as in die: a callback may change the list.
    const u_vector16<iameba_listener*> told = listeners;
    for (iameba_listener* listener : told)
        listener->on_ameba_suicide(*this);
}
