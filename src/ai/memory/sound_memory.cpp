/*
 * Grades a sound by power and type, decides whom to attribute it to, and files it in two lists.
 * on_sound is the entry: it picks an initiator, goes through hear_enemy or straight to
 * update_threat and update_sound_object, then tells the NPC's object. Both update methods choose
 * and fill a slot under the list's lock and pass a copy to a callback after releasing it.
 * construct must run first, since on_sound returns 0 without an object list.
 */
#include "ai/memory/sound_memory.h"

#include <algorithm>
#include <cmath>

#include "ai/memory/memory_manager.h"
#include "ai/memory/object_manager.h"
#include "ai/memory/visual_memory.h"
#include "objects/base/uobject.h"

namespace {

// Floor for a record's life: at time 10000, a sound valid until 10500 is kept until 12000, while
// one valid until 15000 keeps its own time.
constexpr u32 least_valid_ms = 2000;
constexpr float absent_marker = 1.7014117e38f;

// The real position an initiator gives, or null when it has none.
const _vec3<float>* real_of(const initiator_info& info)
{
    // x alone decides. The pointer leads into `info` and must not outlive it.
    return info.source_position.x < absent_marker ? &info.source_position : nullptr;
}

// The highest grade at which the member heard the record (0 for none).
u8 heard_grade(const memory_space::sound_object& record, u32 mask)
{
    if (record.danger_mask & mask)
        return sound_memory_manager::danger_border;
    if (record.alert_mask & mask)
        return sound_memory_manager::alert_border;
    if (record.light_alert_mask & mask)
        return sound_memory_manager::light_alert_border;
    if (record.disturb_mask & mask)
        return sound_memory_manager::disturb_border;
    return sound_memory_manager::none_border;
}

bool is_enemy_of(const uobject* npc, const gtl::weak_ptr<uobject>& who)
{
    const uobject* live = who.get();
    return npc && live && npc->is_enemy(live);
}

} // namespace

namespace memory_space {

void fill(sound_object& record, const gtl::weak_ptr<uobject>& who, const _vec3<float>* real,
          const _vec3<float>& feel, u32 motion_time, u32 until, u32 mask, int add, u32 type, u8 grade,
          const str_shared& name, u32 now)
{
    record.level_time = std::min(now, until);
    record.valid_time = until;
    // This wipe has to come before the member bits are set below, or it would erase them too.
    if (record.fill(who, real, feel, motion_time, now))
        record.owner_mask = record.squad_mask = record.disturb_mask = record.light_alert_mask = record.alert_mask =
            record.danger_mask = 0;
    // Without `add` the two masks stay as they are: a member already in them keeps its bit, and a
    // new one does not find the record through threat or update_object.
    if (add) {
        record.owner_mask |= mask;
        record.squad_mask |= mask;
    }
    record.name = name;
    record.type = u8(type);
    u32* grades[] = {&record.disturb_mask, &record.light_alert_mask, &record.alert_mask, &record.danger_mask};
    // Grade 3 sets the member's bit in alert_mask (g = 2) and clears it in the other three; other
    // members' bits are not changed.
    for (u32 g = 0; g < 4; ++g)
        *grades[g] = grade == g + 1 ? *grades[g] | mask : *grades[g] & ~mask;
}

} // namespace memory_space

void sound_memory_manager::construct(memory_manager* memory)
{
    feel_manager::construct(memory);
    object_list = create_sounds();
    threat_list = create_threats();
}

void sound_memory_manager::destroy()
{
    feel_manager::destroy();
    destroy_sounds();
    object_list = nullptr;
    destroy_threats();
    threat_list = nullptr;
}

u8 sound_memory_manager::grade(float power, u32 type) const
{
    // Type 4 has no middle grades: with the default thresholds, power 0.7 is none for type 4 but
    // alert for type 3.
    if (type == 4)
        return power >= danger_threshold ? danger_border : none_border;
    if (power >= alert_threshold)
        return alert_border;
    if (power >= light_alert_threshold)
        return light_alert_border;
    return power >= disturb_threshold ? disturb_border : none_border;
}

void sound_memory_manager::update_threat(const gtl::weak_ptr<uobject>& who, const _vec3<float>* real,
                                         const _vec3<float>& feel, u32 motion_time, u32 until, int add, u32 type,
                                         float power, const str_shared& name)
{
    const uobject* npc = owner();
    const uobject* live = who.get();
    // A sound without a live object passes and is matched by position; a live one must be a threat
    // to the NPC.
    if (!threat_list || (live && (!npc || !npc->is_threat(live))))
        return;
    const u32 now = memory_now();
    memory_space::sound_object written;
    {
        threading::scoped_lock hold(threat_list->lock);
        // Search, slot choice and write share one lock, so two members cannot claim the same free
        // slot. For a live object the match may be an objectless record at its position.
        memory_space::sound_object* found = memory_space::find_threat_record(*threat_list, who, feel);
        memory_space::sound_object& record = found ? *found : memory_space::take_slot(*threat_list, now);
        const u32 valid = std::max(now + least_valid_ms, until);
        memory_space::fill(record, who, real, feel, motion_time, valid, member_mask, add, type, grade(power, type),
                           name, now);
        written = record;
    }
    // Told after the lock is released: the threat memory grades the record
    // by looking it up in this list, under its lock.
    (void)on_alert_sound(written);
}

void sound_memory_manager::update_sound_object(const gtl::weak_ptr<uobject>& who, const _vec3<float>* real,
                                               const _vec3<float>& feel, u32 motion_time, u32 until, int add,
                                               u32 type, float power, const str_shared& name, int forced)
{
    const uobject* live = who.get();
    if (!object_list)
        return;
    if (live && ((!forced && !live->is_valid_for_ai(owner())) || !live->is_target()))
        return;
    const u32 now = memory_now();
    memory_space::sound_object written;
    {
        threading::scoped_lock hold(object_list->lock);
        memory_space::sound_object* found = memory_space::find_sender_record(*object_list, who);
        memory_space::sound_object& record = found ? *found : memory_space::take_slot(*object_list, now);
        // The earlier grade must be read before fill rewrites the masks and times. Example: a
        // sound heard at alert (3), valid until 12000, is followed at 11000 by one of light alert
        // (2); the grade stays 3 and the record now lasts until at least 13000.
        u8 g = grade(power, type);
        // A sound still current never lowers the grade this member heard it at.
        if (record.level_time != 0 && record.valid_time >= now)
            g = std::max(g, heard_grade(record, member_mask));
        const u32 valid = std::max(now + least_valid_ms, until);
        memory_space::fill(record, who, real, feel, motion_time, valid, member_mask, add, type, g, name, now);
        written = record;
    }
    (void)on_danger_sound(written);
}

bool sound_memory_manager::threat(const memory_space::object_data& data, memory_space::sound_object& out) const
{
    if (!threat_list)
        return false;
    // Copied under the lock, because the slot may be rewritten once it is released.
    threading::scoped_lock hold(threat_list->lock);
    const memory_space::sound_object* found = threat(data);
    if (found)
        out = *found;
    return found != nullptr;
}

void sound_memory_manager::hear_enemy(const sound_descr& descr, const initiator_info& b, u32 motion, bool danger,
                                      int forced, const str_shared& name)
{
    const uobject* npc = owner();
    const u32 type = descr.type;
    update_threat(b.object, real_of(b), b.position, motion, b.time, 1, type, descr.power, name);
    // has_part keeps an initiator without an object from matching an NPC without an enemy, where
    // both pointers would be null.
    const bool current_enemy = npc && b.object.has_part() && npc->enemy().get() == b.object.get();
    // Type 4 for the current enemy makes grade answer danger or none. For another initiator the
    // member bits are added just when `danger` is set.
    update_sound_object(b.object, real_of(b), b.position, motion, b.time, current_enemy ? 1 : int(danger),
                        current_enemy ? 4 : type, descr.power, name, forced);
    visual_memory_manager* vision = memory() ? memory()->visual_memory() : nullptr;
    if (!descr.danger_state || !vision)
        return;
    const bool the_source = b.object.get() == descr.source.object.get();
    const uobject* source = descr.source.object.get();
    // The initiator's real position comes first, then the live source's own, then the place where
    // the sound was felt.
    if (const _vec3<float>* real = real_of(b))
        vision->try_setup_ghost(b.object, *real, true, true, true, the_source ? 0xFFFFFFFF : b.ghost_time);
    else if (the_source && source)
        vision->try_setup_ghost(b.object, memory_position(*source), true, true, true, 0xFFFFFFFF);
    else
        vision->try_setup_ghost(b.object, b.position, true, true, true, b.ghost_time);
}

int sound_memory_manager::on_sound(const sound_descr& descr, int forced, const str_shared& name, int unused)
{
    (void)unused;
    if (!object_list)
        return 0;
    uobject* npc = owner();
    const float p = descr.power;
    const u32 k = descr.type;
    const bool heard = p >= disturb_threshold || p >= light_alert_threshold || p >= alert_threshold ||
                       p >= danger_threshold;
    const bool has_source = descr.source.object.get() != nullptr;
    const bool source_enemy = has_source && is_enemy_of(npc, descr.source.object);
    // A source with no live object is neither enemy nor friend, so the next three tests fail and
    // the sound stays with the source entry.
    const bool source_friend = has_source && !source_enemy;
    const bool killer_enemy = source_friend && is_enemy_of(npc, descr.source_killer.object);
    const bool threat_enemy = source_friend && is_enemy_of(npc, descr.source_threat.object) && k > 1 && k != 5;
    const bool enemy_enemy = source_friend && is_enemy_of(npc, descr.source_enemy.object);
    // `a` serves the plain path and may name the threat; `b` serves the enemy path and may name
    // the enemy. An enemy killer comes first in both.
    const initiator_info& a = killer_enemy ? descr.source_killer : threat_enemy ? descr.source_threat : descr.source;
    const initiator_info& b = killer_enemy ? descr.source_killer : enemy_enemy ? descr.source_enemy : descr.source;
    const bool involved = source_enemy || enemy_enemy;
    const bool light = heard && k == 2;
    // An enemy threat alone can raise `alert` without `involved`: the trigger then reports the
    // alert, while the records take the plain path with `a`.
    const bool alert = p >= alert_threshold && (threat_enemy || involved) && (k == 3 || k == 4);
    const bool danger = p >= danger_threshold && involved && k == 4;
    const u32 motion = p < alert_threshold && k == 3 && descr.calm_state ? 0 : descr.motion_time;
    if (heard) {
        if (danger || (alert && involved)) {
            hear_enemy(descr, b, motion, danger, forced, name);
        } else {
            update_threat(a.object, real_of(a), a.position, motion, a.time, 1, k, p, name);
            update_sound_object(a.object, real_of(a), a.position, motion, a.time, 0, k, p, name, forced);
        }
    }
    if (npc)
        npc->on_sound_trigger(descr.source.object.get(), p, light, alert, danger);
    return heard ? 1 : 0;
}
