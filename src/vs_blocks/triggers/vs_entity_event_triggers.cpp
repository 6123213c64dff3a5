/*
 * Connects script triggers to events of entities, amebas, characters and the game. Linking a
 * trigger puts its plain pointer into listener lists or registers it with a character; the owner
 * of the list later calls back into trigger, begin, trigger_out or test_velocity, which compare
 * the event with the block's settings and signal output pins. Entity and ameba triggers note each
 * joined object in m_listed, which unlinking and the destructor use to take the pointers out
 * again. Loading reads a block's own fields into locals and assigns them after the archive proves
 * good, in the order saving writes them.
 */
#include "vs_blocks/triggers/vs_entity_event_triggers.h"

#include <cmath>
#include <string>

#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_fields.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/attachment.h"
#include "objects/base/base_npc.h"
#include "objects/kinds/centity.h"
#include "objects/spawning/clsid.h"
#include "physics/world/hit_info.h"
#include "vEdiroz/game/igame.h"
#include "vs_blocks/call_targets.h"
#include "vs_blocks/triggers/entity_lists.h"

namespace vs::entity_events {

namespace {

// Serves two checks in bone_matches: a hit that carries no bone, and a bone name for which the
// skeleton gives no id.
constexpr u16 no_bone = 0xFFFF;
// What an open maximum power is saved as.
constexpr float saved_open_max = 1000000.0f;

// Called before a loader assigns its own members, so those still hold their earlier values. The
// base class part has been loaded by then.
void log_damaged(const block& item, const char* what)
{
    rlog("!G script [%s]: damaged %s, defaults kept", item.dbg_script(), what);
}

// Inverse of stored_power: 0 gives 0, 65535 gives 100 and 32768 gives about 50.0008. One stored
// step is about 0.0015, so saving a power and loading it again returns the same u16.
float power_of(u16 stored)
{
    return float(double(stored) * 100.0 / 65535.0);
}

// The class id a graph below version 8 names by the weapon's short name.
u32 weapon_class_named(const str_shared& name)
{
    // An empty name must stop here, or the bare prefix would be looked up as a class. The returned
    // value is one that weapon_matches accepts for every weapon.
    if (name.size() == 0)
        return 0xFFFFFFFFu;
    const std::string full = std::string("WEAPON_") + name.c_str();
    return class_id_of(full.c_str());
}

} // namespace

u16 stored_power(float power)
{
    // The negated comparison also catches NaN, which fails every ordered comparison; with "power
    // <= 0" a NaN would go on to lround.
    if (!(power > 0))
        return 0;
    // Tested before scaling so that the result fits the u16. Exactly 100 gives 0xFFFF as well, the
    // value trigger_hit calls open_max.
    if (power >= 100)
        return 0xFFFF;
    // Rounds to the nearest step instead of cutting off: 50 scales to 32767.5 and is kept as
    // 32768.
    return u16(std::lround(double(power) / 100.0 * 65535.0));
}

// ---- trigger_hit ----

trigger_hit::~trigger_hit()
{
    // m_listed keeps objects, not their listener lists, so each list is found again by casting the
    // object it hands over.
    m_listed.withdraw_all([this](uobject& object) {
        if (centity* entity = object.dcast_centity())
            leave_list<itrigger_hit>(entity->hit_listeners, this);
    });
}

// The on state is tested here and not in accepts, so accepts can answer for a trigger that is off.
void trigger_hit::trigger(uobject* entity, const hit_info& h, int fly)
{
    if (is_on() && accepts(entity, h, fly))
        signal();
}

// Looks at the hit type alone. A true answer says nothing about power, bone, weapon or initiator,
// which accepts still tests.
bool trigger_hit::filter_info(int type) const
{
    return hit_type == any_type || hit_type == u32(type);
}

// Every test must pass. The plain comparisons come first, the skeleton lookup after them, and the
// inherited initiator filter and the weapon last.
bool trigger_hit::accepts(uobject* entity, const hit_info& h, int fly)
{
    // The two kinds exclude each other: with fly_by set a real hit is refused, and without it a
    // passing bullet is. Any nonzero fly counts as a fly-by.
    if (fly_by != (fly != 0))
        return false;
    if (hit_type != any_type && hit_type != h.type)
        return false;
    if (h.power < power_of(range_min))
        return false;
    // open_max has to be left out of the comparison, because power_of turns it into 100 and a
    // stronger hit would then be refused.
    if (range_max != open_max && h.power > power_of(range_max))
        return false;
    if (!bone_matches(entity, h.bone))
        return false;
    return filter(h.initiator) && weapon_matches(h.weapon_class);
}

// Whatever can't be decided counts as a match: no entity or model, no bone chosen, a hit without a
// bone, no skeleton, or a name the skeleton doesn't know. A hit is refused only when the chosen
// bone is resolved and differs.
bool trigger_hit::bone_matches(uobject* entity, u16 hit_bone) const
{
    if (!entity || bone.size() == 0 || hit_bone == no_bone || !entity->model)
        return true;
    const archive_fields::model_control control(entity->model);
    const uskeleton::model_value* description = control.control ? control.control->model.get() : nullptr;
    const uskeleton::skeleton_value* skeleton = description ? description->skeleton.get() : nullptr;
    if (!skeleton)
        return true;
    const u16 id = skeleton->attp_id(bone);
    // The top bit of the id is masked off before comparing, so 0x8003 matches hit bone 3. no_bone
    // has to be tested first, since the mask would turn it into 0x7FFF.
    return id == no_bone || (id & 0x7FFF) == hit_bone;
}

// Both 0 and 0xFFFFFFFF mean any weapon. The duplet group works one way: a trigger set to
// CLSID_WEAPON_DUPLET also accepts the 2B, 3B and 4B classes, while one set to 2B accepts 2B
// alone.
bool trigger_hit::weapon_matches(u32 hit_class) const
{
    if (weapon_class == 0 || weapon_class == 0xFFFFFFFFu || weapon_class == hit_class)
        return true;
    return weapon_class == CLSID_WEAPON_DUPLET &&
           (hit_class == CLSID_WEAPON_DUPLET_2B || hit_class == CLSID_WEAPON_DUPLET_3B ||
            hit_class == CLSID_WEAPON_DUPLET_4B);
}

// The object is handed to join_list together with m_listed, so that the destructor can find this
// entity later. An object that isn't an entity is passed over.
void trigger_hit::do_link(const object_ref& object)
{
    if (centity* entity = entity_of(object)) {
        join_list<itrigger_hit>(entity->hit_listeners, this, m_listed, object);
        entity->update_flags();
    }
}

void trigger_hit::do_unlink(const object_ref& object)
{
    if (centity* entity = entity_of(object)) {
        leave_list<itrigger_hit>(entity->hit_listeners, this);
        // Keeps the note in step with the list, so the destructor doesn't come back to an entity
        // already left.
        m_listed.forget(object);
    }
}

void trigger_hit::load_dynamic(u_archive& in, u16 version)
{
    trigger_ee::load_dynamic(in, version);
    const u8 read_type = in.r_u8(0, "hit_type");
    // The same field name holds a class id from version 8 on and a short name before it; reading
    // it as the wrong kind would misread the data.
    const u32 read_class = version >= 8 ? in.r_u32(0, "weapon_type")
                                        : weapon_class_named(in.r_str(0, "weapon_type"));
    const str_shared read_bone = archive_fields::r_reference(in, 0, "bone", "locator_str");
    const float read_min = in.r_fp32(0, "range_min");
    const float read_max = in.r_fp32(0, "range_max");
    const bool read_fly = in.r_bool(0, "fly_by");
    // One check covers all the reads above. Assigning members before it could leave a block with
    // half its settings from damaged data.
    if (in.failed()) {
        log_damaged(*this, "hit trigger settings");
        return;
    }
    hit_type = read_type;
    weapon_class = read_class;
    bone = read_bone;
    range_min = stored_power(read_min);
    // The test uses the value as read, because stored_power would already have cut it to 100. A
    // maximum of 100 itself also becomes 0xFFFF and so counts as open: 99 stays a limit, 100 and
    // 250 do not.
    range_max = read_max > 100 ? open_max : stored_power(read_max);
    fly_by = read_fly;
}

void trigger_hit::save_dynamic(u_archive& out) const
{
    trigger_ee::save_dynamic(out);
    out.w_u8(0, "hit_type", "u8", u8(hit_type));
    // Written as a class id whatever version the block was loaded from, so an old short name isn't
    // kept.
    out.w_u32(0, "weapon_type", "u32", weapon_class);
    out.w_str(0, "bone", "locator_str", bone);
    out.w_fp32(0, "range_min", "fp32", power_of(range_min));
    // An open maximum is saved as a number above 100, which load_dynamic turns back into open_max.
    out.w_fp32(0, "range_max", "fp32", range_max == open_max ? saved_open_max : power_of(range_max));
    out.w_bool(0, "fly_by", "bool", fly_by);
}

// ---- trigger_die ----

trigger_die::~trigger_die()
{
    // A death in the current frame may have left a callback to this block waiting for the next
    // one; it must go before the object does. The game itself may already be gone here.
    if (g_game)
        g_game->frame_callbacks.remove(begin_callback());
    m_listed.withdraw_all([this](uobject& object) {
        if (centity* entity = object.dcast_centity())
            leave_list<vs::trigger_die>(entity->die_listeners, this);
    });
}

// Both begin and the destructor get their callback here, so the one removed is built exactly like
// the one added.
serializable_callback trigger_die::begin_callback()
{
    return serializable_callback::bind<&trigger_die::on_begin>(this, serializable_callback::mark_block);
}

// begin is told the killer and not the victim, so the first object of "target" is asked instead.
// If that is missing or isn't a base_npc, the answer is true and "from_fire" doesn't hold the
// event back.
bool trigger_die::died_from_fire() const
{
    uobject* first = target_ref::get_target(target, 0, 1, 0).get();
    base_npc* body = first ? first->dcast_base_npc() : nullptr;
    return !body || body->dying_from == 1;
}

// The killer and the cause are judged at the moment of death; on_begin signals later without
// testing again. Without a game there is no frame to wait for, and no event follows.
void trigger_die::begin(const object_ref& killer)
{
    if (!filter(killer) || (from_fire && !died_from_fire()))
        return;
    if (g_game)
        g_game->frame_callbacks.add(begin_callback());
}

void trigger_die::do_link(const object_ref& object)
{
    if (centity* entity = entity_of(object))
        join_list<vs::trigger_die>(entity->die_listeners, this, m_listed, object);
}

void trigger_die::do_unlink(const object_ref& object)
{
    if (centity* entity = entity_of(object)) {
        leave_list<vs::trigger_die>(entity->die_listeners, this);
        m_listed.forget(object);
    }
}

void trigger_die::load_dynamic(u_archive& in, u16 version)
{
    trigger_ee::load_dynamic(in, version);
    const bool read = in.r_bool(0, "from_fire");
    if (in.failed()) {
        log_damaged(*this, "die trigger settings");
        return;
    }
    from_fire = read;
}

void trigger_die::save_dynamic(u_archive& out) const
{
    trigger_ee::save_dynamic(out);
    out.w_bool(0, "from_fire", "bool", from_fire);
}

// ---- trigger_collision ----
//
// Without "initiator": every impact (group 65535) or those of an entity of
// the collision group. With it: one "Event" per named object that is the
// hitting one, and per named object that is gone when nothing hit.

trigger_collision::~trigger_collision()
{
    m_listed.withdraw_all([this](uobject& object) {
        if (centity* entity = object.dcast_centity())
            leave_list<vs::trigger_collision>(entity->collision_listeners, this);
    });
}

void trigger_collision::enumerate_output_pins(output_enumerator each)
{
    each(event, "Event");
    each(target, "target");
    each(initiator, "initiator");
}

// The collision group counts only while "initiator" names nothing; once objects are named, they
// alone decide.
void trigger_collision::trigger(uobject* other)
{
    if (!is_on())
        return;
    const int named = target_ref::get_targets_count(initiator, 0);
    if (named <= 0) {
        if (group != any_group) {
            centity* entity = other ? other->dcast_centity() : nullptr;
            // With a group set, an impact without an entity is refused, since there is no group to
            // compare.
            if (!entity || entity->collision_group() != group)
                return;
        }
        signal();
        return;
    }
    for (int i = 0; i < named; ++i) {
        const uobject* entry = target_ref::get_target(initiator, u32(i), 0, 0).get();
        // A named object that is gone gives null, and null equals an absent "other". With A, a
        // gone object and B named, a hit by A signals once for A, and an impact with nothing
        // signals once for the gone one.
        if (entry == other)
            signal();
    }
}

void trigger_collision::do_link(const object_ref& object)
{
    if (centity* entity = entity_of(object))
        join_list<vs::trigger_collision>(entity->collision_listeners, this, m_listed, object);
}

void trigger_collision::do_unlink(const object_ref& object)
{
    if (centity* entity = entity_of(object)) {
        leave_list<vs::trigger_collision>(entity->collision_listeners, this);
        m_listed.forget(object);
    }
}

void trigger_collision::load_dynamic(u_archive& in, u16 version)
{
    trigger_abstract::load_dynamic(in, version);
    const u32 read = in.r_u32(0, "collisions_group");
    if (in.failed()) {
        log_damaged(*this, "collision trigger settings");
        return;
    }
    group = read;
}

void trigger_collision::save_dynamic(u_archive& out) const
{
    trigger_abstract::save_dynamic(out);
    out.w_u32(0, "collisions_group", "u32", group);
}

// ---- trigger_health_threshold ----

trigger_health_threshold::~trigger_health_threshold()
{
    m_listed.withdraw_all([this](uobject& object) {
        if (centity* entity = object.dcast_centity())
            leave_list<vs::trigger_health_threshold>(entity->health_listeners, this);
    });
}

void trigger_health_threshold::enumerate_input_pins(input_enumerator each)
{
    trigger_ee::enumerate_input_pins(each);
    each(check, "check");
}

void trigger_health_threshold::enumerate_output_pins(output_enumerator each)
{
    trigger_abstract_oe::enumerate_output_pins(each);
    each(target, "target");
    each(step_out, "step out");
}

centity* trigger_health_threshold::first_entity() const
{
    return entity_of(target_ref::get_target(target, 0, 0, 0));
}

// last may still hold the level of an earlier report, which would keep later hits silent in
// trigger_out. Setting it back to base, after the base class has activated, arms the trigger
// again.
void trigger_health_threshold::on_activate()
{
    trigger_ee::on_activate();
    if (first_entity())
        last = base;
}

// Works on two levels: last, which tells whether the threshold was already reported, and base,
// from which steps are measured. Hits are silenced after a report until health turns back past
// last; a call with from_hit false skips that silence.
void trigger_health_threshold::trigger_out(uobject* object, bool from_hit)
{
    const centity* entity = object ? object->dcast_centity() : nullptr;
    if (!entity)
        return;
    const float h = entity->health;
    if (positive) {
        // Mirror of the falling case below: here a drop under last is the turn back, which
        // restarts both levels and signals nothing.
        if (last > h) {
            base = last = h;
            return;
        }
        // base isn't moved by a step signal, so the distance adds up over several changes, and
        // each later call signals while health stays more than a step away from base.
        if (h - base > threshold_step)
            step_out.signal();
        if (from_hit && threshold < last)
            return;
        if (h >= threshold) {
            last = h;
            on_threshold_above();
        }
        return;
    }
    // With threshold 0.3 and a start at 1.0, a hit down to 0.5 leaves last at 1.0. A hit to 0.2
    // reports and sets last to 0.2; a hit to 0.1 then returns early because last is under 0.3.
    // Healing to 0.6 sets both levels to 0.6, so the next fall to 0.3 or lower reports again.
    if (h > last) {
        base = last = h;
        return;
    }
    if (base - h > threshold_step)
        step_out.signal();
    if (from_hit && last < threshold)
        return;
    if (h <= threshold) {
        last = h;
        on_threshold_below();
    }
}

void trigger_health_threshold::begin(const object_ref& object)
{
    if (is_on())
        trigger_out(object.get(), true);
}

void trigger_health_threshold::end(const object_ref&)
{
    if (is_on())
        end_out.signal();
}

// Passes from_hit as false, so the check reports a health beyond the threshold even if a hit has
// reported it already.
void trigger_health_threshold::on_check()
{
    if (centity* entity = first_entity())
        trigger_out(entity, false);
}

void trigger_health_threshold::do_link(const object_ref& object)
{
    if (centity* entity = entity_of(object)) {
        // Steps and turns are measured from the health at linking. The block has a single pair of
        // levels for all its targets, so the entity linked last sets them.
        base = last = entity->health;
        join_list<vs::trigger_health_threshold>(entity->health_listeners, this, m_listed, object);
    }
}

void trigger_health_threshold::do_unlink(const object_ref& object)
{
    if (centity* entity = entity_of(object)) {
        leave_list<vs::trigger_health_threshold>(entity->health_listeners, this);
        m_listed.forget(object);
    }
}

void trigger_health_threshold::load_dynamic(u_archive& in, u16 version)
{
    trigger_abstract::load_dynamic(in, version);
    const float read_threshold = in.r_fp32(0, "threshold");
    const float read_step = in.r_fp32(0, "threshold_step");
    const bool read_positive = in.r_bool(0, "positive");
    if (in.failed()) {
        log_damaged(*this, "health threshold settings");
        return;
    }
    threshold = read_threshold;
    threshold_step = read_step;
    positive = read_positive;
}

void trigger_health_threshold::save_dynamic(u_archive& out) const
{
    trigger_abstract::save_dynamic(out);
    out.w_fp32(0, "threshold", "fp32", threshold);
    out.w_fp32(0, "threshold_step", "fp32", threshold_step);
    out.w_bool(0, "positive", "bool", positive);
}

// ---- trigger_health_threshold2 ----

void trigger_health_threshold2::enumerate_output_pins(output_enumerator each)
{
    each(target, "target");
    each(above, "event above");
    each(below, "event below");
    each(step_out, "step out");
}

// Compares directly, without last, base or "positive", so each check on an entity signals one of
// the two pins. Health equal to the threshold counts as above.
void trigger_health_threshold2::on_check()
{
    if (centity* entity = first_entity())
        entity->health >= threshold ? on_threshold_above() : on_threshold_below();
}

// ---- trigger_velocity ----

trigger_velocity::~trigger_velocity()
{
    m_listed.withdraw_all([this](uobject& object) {
        if (centity* found = object.dcast_centity())
            leave_list<vs::trigger_velocity>(found->velocity_listeners, this);
    });
}

void trigger_velocity::enumerate_output_pins(output_enumerator each)
{
    each(event, "greater");
    each(less_out, "less");
    each(target, "entity");
}

// The entity link is a second source of watched objects beside the "entity" output. The base class
// links the output's targets, and this adds the single linked object.
void trigger_velocity::link()
{
    trigger_base::link();
    if (is_on() && entity.try_link())
        do_link(entity.object_nolink());
}

// Doesn't ask whether the trigger is on, because it may have been switched off since it was linked
// and must still leave the list.
void trigger_velocity::unlink()
{
    trigger_base::unlink();
    if (entity.try_link())
        do_unlink(entity.object_nolink());
}

void trigger_velocity::do_link(const object_ref& object)
{
    if (centity* found = entity_of(object)) {
        join_list<vs::trigger_velocity>(found->velocity_listeners, this, m_listed, object);
        // With no side known, the first speed reported after linking signals whichever side it is
        // on. The side is shared by all watched entities, and each one joining resets it.
        last_side = none;
    }
}

void trigger_velocity::do_unlink(const object_ref& object)
{
    if (centity* found = entity_of(object)) {
        leave_list<vs::trigger_velocity>(found->velocity_listeners, this);
        m_listed.forget(object);
    }
}

// With velocity 5, speeds of 4, 3, 5 and 6 signal "less" at 4, nothing at 3 and 5, and "greater"
// at 6. The exact value belongs to the "less" side.
void trigger_velocity::test_velocity(float speed)
{
    if (speed <= velocity) {
        if (last_side != less) {
            last_side = less;
            less_out.signal();
        }
        return;
    }
    if (last_side != greater) {
        last_side = greater;
        signal();
    }
}

void trigger_velocity::load_dynamic(u_archive& in, u16 version)
{
    trigger_abstract::load_dynamic(in, version);
    const u_link read_entity = read_entity_link(in, "entity");
    const float read_velocity = in.r_fp32(0, "velocity");
    if (in.failed()) {
        log_damaged(*this, "velocity trigger settings");
        return;
    }
    entity = read_entity;
    velocity = read_velocity;
}

void trigger_velocity::save_dynamic(u_archive& out) const
{
    trigger_abstract::save_dynamic(out);
    write_entity_link(out, "entity", entity);
    out.w_fp32(0, "velocity", "fp32", velocity);
}

} // namespace vs::entity_events

namespace vs::entity_events {

// ---- trigger_ameba_die ----

trigger_ameba_die::~trigger_ameba_die()
{
    m_listed.withdraw_all([this](uobject& object) {
        if (ameba* found = object.dcast_ameba())
            leave_list<iameba_listener>(found->listeners, this);
    });
}

void trigger_ameba_die::enumerate_output_pins(output_enumerator each)
{
    each(event, "Death");
    each(end_out, "Suicide");
    each(target, "target");
}

// Handing the killer to the inherited begin lets this block share the event handling of
// trigger_ee.
void trigger_ameba_die::on_ameba_death(ameba&, const object_ref& killer)
{
    begin(killer);
}

// A suicide has no killer: the filter is asked about the ameba itself.
void trigger_ameba_die::on_ameba_suicide(ameba& who)
{
    end(object_ref(&who));
}

void trigger_ameba_die::do_link(const object_ref& object)
{
    uobject* found = object.get();
    if (ameba* target_ameba = found ? found->dcast_ameba() : nullptr)
        join_list<iameba_listener>(target_ameba->listeners, this, m_listed, object);
}

void trigger_ameba_die::do_unlink(const object_ref& object)
{
    uobject* found = object.get();
    if (ameba* target_ameba = found ? found->dcast_ameba() : nullptr) {
        leave_list<iameba_listener>(target_ameba->listeners, this);
        m_listed.forget(object);
    }
}

// ---- trigger_interest ----

trigger_interest::~trigger_interest()
{
    // The character was given this block's address with the interest, so the registration must not
    // outlive the block.
    unlink();
}

void trigger_interest::enumerate_output_pins(output_enumerator each)
{
    each(event, "Event");
    each(who, "who");
    each(what, "look at what");
}

// The "who" output wins over the entity link, which is used when the output gives no living
// object. The result is null when neither does.
uobject* trigger_interest::character() const
{
    if (uobject* named = target_ref::get_target(who, 0, 0, 0).get())
        return named;
    return entity.try_link() ? entity.object_nolink().get() : nullptr;
}

uobject* trigger_interest::object() const
{
    if (uobject* named = target_ref::get_target(what, 0, 0, 0).get())
        return named;
    return interest.try_link() ? interest.object_nolink().get() : nullptr;
}

void trigger_interest::link()
{
    if (!is_on())
        return;
    // Drops an earlier registration first, since the outputs may name another character or object
    // by now and the old one would stay registered.
    unlink();
    uobject* looker = character();
    base_npc* body = looker ? looker->dcast_base_npc() : nullptr;
    uobject* seen = object();
    // Only a gameplay entity with a skeleton can be an interest: the look
    // aims at one of its attach points.
    centity* entity = seen ? seen->dcast_centity() : nullptr;
    if (!body || !entity || !entity->skeleton())
        return;
    // The character gets two things from this block: the callback that runs trigger() once it has
    // looked, and the block's address, by which unlink takes the interest back.
    const serializable_callback looked =
        vs_block_step(this, serializable_callback::function_of<&trigger_interest::trigger>());
    (void)body->vs_add_interest(entity, attp_id_of(entity, bone), distance, fov, time, reload, false, this, looked);
    // Remembers who was really registered. unlink must reach that same pair even if the outputs or
    // links have changed, and weak references let either of them disappear meanwhile.
    m_registered_with = object_ref(looker);
    m_registered_on = object_ref(seen);
}

// Can be called at any time and repeatedly: once the references are emptied, or the character is
// gone, there is nobody to ask and nothing happens.
void trigger_interest::unlink()
{
    uobject* looker = m_registered_with.get();
    if (base_npc* body = looker ? looker->dcast_base_npc() : nullptr) {
        uobject* seen = m_registered_on.get();
        body->vs_remove_interest(seen ? seen->dcast_centity() : nullptr, this);
    }
    m_registered_with = {};
    m_registered_on = {};
}

void trigger_interest::e_clear_targets()
{
    entity.clear();
    interest.clear();
}

void trigger_interest::trigger()
{
    if (!is_on())
        return;
    signal();
    // Switching off after the event makes it one per activation; a further call stops at the is_on
    // test above.
    on_deactivate();
}

void trigger_interest::load_dynamic(u_archive& in, u16 version)
{
    trigger_abstract::load_dynamic(in, version);
    u_link read_entity = read_entity_link(in, "entity");
    u_link read_interest = read_entity_link(in, "interest");
    const str_shared read_bone = archive_fields::r_reference(in, 0, "bone", "locator_str");
    const float read_distance = in.r_fp32(0, "distance");
    const float read_fov = in.r_fp32(0, "fov");
    const u32 read_time = in.r_u32(0, "time");
    const bool read_reload = in.r_bool(0, "reload");
    if (in.failed()) {
        log_damaged(*this, "interest trigger settings");
        return;
    }
    reload = read_reload;
    entity = read_entity;
    interest = read_interest;
    bone = read_bone;
    distance = read_distance;
    fov = read_fov;
    time = read_time;
}

void trigger_interest::save_dynamic(u_archive& out) const
{
    trigger_abstract::save_dynamic(out);
    write_entity_link(out, "entity", entity);
    write_entity_link(out, "interest", interest);
    out.w_str(0, "bone", "locator_str", bone);
    out.w_fp32(0, "distance", "fp32", distance);
    out.w_fp32(0, "fov", "fp32", fov);
    out.w_u32(0, "time", "u32", time);
    out.w_bool(0, "reload", "bool", reload);
}

// ---- trigger_df_base ----

trigger_df_base::~trigger_df_base()
{
    leave_death_listeners();
}

void trigger_df_base::enumerate_output_pins(output_enumerator each)
{
    each(event, "Event");
    each(target, "target");
}

// Listens to the game and not to chosen entities, so "target" plays no part in joining. Without a
// cgame, or while off, nothing is joined.
void trigger_df_base::link()
{
    cgame* game = g_game ? g_game->dcast_cgame() : nullptr;
    if (!is_on() || !game)
        return;
    // Once in the list, however often linked (the list is not saved).
    leave_death_listeners();
    // The list can refuse an entry. The trigger then stays on but hears no deaths, and the log
    // line is the sole sign of it.
    if (!game->death_listeners.push_back(this))
        rlog("! script [%s]: no room in the game's death listeners", dbg_script());
}

void trigger_df_base::unlink()
{
    leave_death_listeners();
}

void trigger_df_base::trigger(uobject*, const hit_info&, int, int) {}

// link calls this before its first entry too, so it has to work when the trigger isn't in the
// list. A missing game means there is no list to leave.
void trigger_df_base::leave_death_listeners()
{
    cgame* game = g_game ? g_game->dcast_cgame() : nullptr;
    if (game)
        leave_list<itrigger_death>(game->death_listeners, this);
}

} // namespace vs::entity_events
