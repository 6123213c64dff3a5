/*
 * Keeps an NPC's working memory: a bounded table of sighted objects filled from a perception view,
 * a nearest-enemy choice drawn from that table, and the owner that builds, updates, queries and
 * saves them with the other memory parts. An update refreshes the table first, runs the
 * engine-side cycle while the view is lent to two parts, and ends with the enemy choice. Object
 * queries read the table alone, while threat queries fall back to the senses' threat lists and
 * then to the threat itself. The parts must be constructed before an update has any effect, and
 * each load reads the parts in the order its save wrote them.
 */
#include "ai/memory/memory_managers.h"

#include <cmath>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/kinds/centity.h"

namespace {

_vec3<float> minus(const _vec3<float>& a, const _vec3<float>& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float length_sq(const _vec3<float>& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

} // namespace

// Type 0 is hostile to nobody, and because it is tested first this holds even against
// hostile_to_all. Otherwise two different types are hostile, and two equal ones are hostile only
// when they are hostile_to_all.
bool hostile_friend_types(u32 a, u32 b)
{
    if (a == 0 || b == 0)
        return false;
    return a == centity::hostile_to_all || b == centity::hostile_to_all || a != b;
}

// ---- the visual memory ------------------------------------------------------------

void base_visual_memory_manager::clear()
{
    clear_interests();
    memory_space::clear_list(visibles);
    memory_space::clear_list(threats);
    // Only the count is reset; the slots keep their old contents until record_for reuses them, so
    // nothing may read a slot at or past count.
    count = 0;
}

// Matches by raw identity, and a null object matches nothing. The result points into the table, so
// it must not be kept across an update, where forget may move another record into that slot.
const visual_record* base_visual_memory_manager::find(const uobject* object) const
{
    for (u32 i = 0; i < count; ++i)
        if (object && records[i].identity == object)
            return &records[i];
    return nullptr;
}

bool base_visual_memory_manager::visible(const uobject* object) const
{
    const visual_record* record = find(object);
    return record && record->visible;
}

bool base_visual_memory_manager::visible_strict(const uobject* object) const
{
    const visual_record* record = find(object);
    return record && record->visible_strict;
}

bool base_visual_memory_manager::los(const uobject* object) const
{
    const visual_record* record = find(object);
    return record && record->los;
}

// Anything within bwd_range passes whatever its direction, which also covers a target at zero
// distance; beyond that it must lie within range and inside the cone around forward.
bool base_visual_memory_manager::in_view(const perception_view& view, const sighted_object& other)
{
    const vision_parameters& vision = params[1];
    // The half-angle cosine is cached and recomputed only when the field of view changes, which
    // spares a cosine per object tested.
    if (vision.fov != m_fov) {
        m_fov = vision.fov;
        m_half_fov_cos = std::cos(vision.fov * 0.5f);
    }
    const _vec3<float> d = minus(other.eye, view.self.eye);
    const float dist_sq = length_sq(d);
    if (dist_sq <= vision.bwd_range * vision.bwd_range)
        return true;
    if (dist_sq > vision.range * vision.range)
        return false;
    const _vec3<float>& f = view.self.forward;
    const float along = d.x * f.x + d.y * f.y + d.z * f.z;
    // The cosine test is multiplied through by both lengths, so forward need not be normalised and
    // nothing is divided. With a fov of 1.57 radians the cached cosine is about 0.707, so a target
    // 10 away along a unit forward needs a projection of at least 7.07.
    return along >= m_half_fov_cos * std::sqrt(dist_sq * length_sq(f));
}

// Finds or makes the record of a sighted object; null means the table is full of records already
// seen in this update. The caller must stamp level_time on a new record, since it is not set here
// and forget judges by it.
visual_record* base_visual_memory_manager::record_for(const sighted_object& other, u32 now)
{
    for (u32 i = 0; i < count; ++i)
        if (records[i].identity == other.identity)
            return &records[i];
    u32 slot = count;
    if (count == capacity) {
        // Full: the record seen longest ago makes room, but none seen in
        // this update does (the view lists the player and the enemies
        // first, and a crowd seen after them pushed them out).
        slot = 0;
        // Ages are unsigned differences, so they stay right when the clock wraps. At now = 1000,
        // level times 400 and 900 give ages 600 and 100, and the first makes room.
        for (u32 i = 1; i < count; ++i)
            if (now - records[i].data.level_time > now - records[slot].data.level_time)
                slot = i;
        if (records[slot].data.level_time == now)
            return nullptr;
    } else {
        ++count;
    }
    visual_record& made = records[slot];
    // Resets the slot so that no flag or position of its former occupant passes to the new object.
    made = visual_record{};
    made.identity = other.identity;
    made.data.object = other.object;
    made.data.first_time = now;
    made.data.visual = true;
    return &made;
}

void base_visual_memory_manager::forget(u32 now)
{
    for (u32 i = 0; i < count;) {
        // The last record fills the gap, so i stays put to test the one moved in, and the table's
        // order is not kept. A record exactly forget_ms old still stays.
        if (now - records[i].data.level_time > forget_ms)
            records[i] = records[--count];
        else
            ++i;
    }
}

void base_visual_memory_manager::update(const perception_view& view, const sight_line& line)
{
    const u32 now = view.time;
    // Only the sight flags are cleared. The data of an object now out of sight stays as last seen,
    // which is what lets the NPC remember it until forget drops it.
    for (u32 i = 0; i < count; ++i)
        records[i].visible = records[i].visible_strict = records[i].los = 0;
    for (u32 i = 0; i < view.count; ++i) {
        const sighted_object& other = view.objects[i];
        if (other.identity == view.self.identity || !in_view(view, other))
            continue;
        // An empty sight line callback means that nothing is seen. The call comes after the range
        // and cone tests, so it is made only for objects that pass them.
        if (!line || !line(view.self.eye, other.eye, view.self, other))
            continue;
        visual_record* seen = record_for(other, now);
        if (!seen)
            continue;
        visual_record& record = *seen;
        // Where it stood: the chase and the enemy's place read the feet; the
        // felt position takes the eye from the sighted object itself.
        record.data.feel_pos = record.data.real_pos = other.position;
        record.data.motion_kind = memory_space::object_data::at_real;
        record.data.life_state = other.alive ? memory_space::object_data::alive : memory_space::object_data::dead;
        record.data.ground.invalidate();
        // Stamping level_time with now also protects this record from being evicted by objects
        // seen later in the same update.
        record.data.level_time = record.data.valid_time = now;
        record.visible = record.visible_strict = record.los = 1;
    }
    forget(now);
}

// ---- the sight's enemy choice -----------------------------------------------------

void base_enemy_memory_manager::update(const perception_view& view, const base_visual_memory_manager& visual)
{
    // With the sense lists the enemy memory's own choice stands.
    if (visual.visibles)
        return;
    // Candidates are remembered records, in sight or not, whose object is in the view, alive and
    // hostile. Distance is taken to the remembered position, so a hidden enemy is measured from
    // where it was last seen; at 3 and 4 away, 9 beats 16, and a tie keeps the earlier record.
    const sighted_object* best = nullptr;
    float best_sq = 0;
    for (u32 i = 0; i < visual.count; ++i) {
        const visual_record& record = visual.records[i];
        const sighted_object* other = view.find(record.identity);
        if (!other || !other->alive || !hostile_friend_types(view.self.friend_type, other->friend_type))
            continue;
        const float dist_sq = length_sq(minus(record.data.real_pos, view.self.position));
        if (!best || dist_sq < best_sq) {
            best = other;
            best_sq = dist_sq;
        }
    }
    const uobject* picked = best ? best->identity : nullptr;
    if (picked == chosen_identity)
        return;
    // The weak reference and the raw identity change together, and both become null when no
    // candidate is left.
    chosen = best ? best->object : gtl::weak_ptr<uobject>();
    chosen_identity = picked;
}

// ---- the whole memory -------------------------------------------------------------

memory_manager* base_memory_manager::construct(uobject* owner)
{
    // A repeated construct tears down the earlier one first, so no part is constructed twice over.
    if (attached())
        destroy();
    // Must precede the engine-side construct, which calls the create operations below; they return
    // null for a part whose bit is clear.
    m_parts = all_parts;
    memory_manager::construct(owner);
    if (attached()) {
        m_visual.construct(this);
        m_sound.construct(this);
        m_hit.construct(this);
        m_enemy.construct(this);
        m_threat.construct(this);
        m_object.construct(this);
    }
    // Comes last because the mask is also handed to the visual, sound and hit managers, which are
    // attached only by now.
    mask(m_group_mask);
    return this;
}

void base_memory_manager::destroy()
{
    if (!attached())
        return;
    // The parts go down while the engine side still refers to them; its own destroy then clears
    // the references, so a second call returns at the check above.
    m_visual.destroy();
    m_sound.destroy();
    m_hit.destroy();
    m_enemy.destroy();
    m_threat.destroy();
    m_object.destroy();
    memory_manager::destroy();
    m_parts = 0;
    m_visual.clear();
    m_enemy.force_free_state();
    m_threat.force_free_state();
}

// Like the other create operations, this hands out a member of this object, so the engine side
// borrows the pointer and must not delete it.
base_visual_memory_manager* base_memory_manager::create_visual_memory_manager(memory_manager* memory)
{
    (void)memory;
    return has(visual_part) ? &m_visual : nullptr;
}

base_sound_memory_manager* base_memory_manager::create_sound_memory_manager(memory_manager* memory)
{
    (void)memory;
    return has(sound_part) ? &m_sound : nullptr;
}

hit_memory_manager* base_memory_manager::create_hit_memory_manager(memory_manager* memory)
{
    (void)memory;
    return has(hit_part) ? &m_hit : nullptr;
}

enemy_memory_manager* base_memory_manager::create_enemy_memory_manager(memory_manager* memory)
{
    (void)memory;
    return has(enemy_part) ? &m_enemy : nullptr;
}

threat_memory_manager* base_memory_manager::create_threat_memory_manager(memory_manager* memory)
{
    (void)memory;
    return has(threat_part) ? &m_threat : nullptr;
}

object_memory_manager* base_memory_manager::create_object_memory_manager(memory_manager* memory)
{
    (void)memory;
    return has(object_part) ? &m_object : nullptr;
}

// Clears one part's bit without destroying the part: from 111111, dropping part 2 leaves 111011.
// Queries that check the bit then treat the part as absent.
void base_memory_manager::drop(part which)
{
    m_parts &= u8(~(1u << which));
}

void base_memory_manager::update(u32 delta, u_hvector<serializable_callback, 2>& out, const perception_view& view,
                                 const sight_line& line)
{
    if (!complete())
        return;
    m_visual.update(view, line);
    // The view is borrowed from the caller for the length of the engine-side update; the pointers
    // are reset right after it so that none outlives the view.
    m_visual.job_view = &view;
    m_object.job_view = &view;
    memory_manager::update(delta, out, 0);
    m_visual.job_view = nullptr;
    m_object.job_view = nullptr;
    m_enemy.update(view, m_visual);
}

const memory_space::memory_info& base_memory_manager::memory_object(const uobject* object) const
{
    // An unknown object yields this shared empty info, so the returned reference is always valid;
    // a known one yields the live table record, which later updates change.
    static const memory_space::memory_info none;
    const visual_record* record = has(visual_part) ? m_visual.find(object) : nullptr;
    return record ? record->data : none;
}

memory_space::memory_info base_memory_manager::memory_threat(const memory_space::object_data& data) const
{
    // A threat that is only a point has no object, matches no sight record and goes on to the
    // lists.
    memory_space::memory_info info = memory_object(data.object.get());
    if (info.remembered())
        return info;
    // Not in sight: what the senses' threat lists hold of it (a hit felt,
    // a sound heard), else the threat's own record.
    info = memory_manager::memory_threat(data, 1, 0);
    if (!info.remembered())
        static_cast<memory_space::object_data&>(info) = data;
    return info;
}

// Answers from the last sighting, not the present state: an object that died unseen still counts
// as alive, and one without a record does not.
bool base_memory_manager::memory_is_alive(const uobject* object) const
{
    const visual_record* record = has(visual_part) ? m_visual.find(object) : nullptr;
    return record && record->data.life_state == memory_space::object_data::alive;
}

// ---- planted memories -------------------------------------------------------------

void base_memory_manager::add_memory(const _vec3<float>& position, uobject* object, bool threat_only, bool lock,
                                     float power)
{
    constexpr u32 hour_ms = 3600000, heard_ms = 2500;
    const gtl::weak_ptr<uobject> who(object);
    const u32 now = memory_now();
    // A locked memory, or one stronger than token_amount, is planted as a sound; power equal to
    // token_amount still goes in as a hit, whose amount depends on threat_only and not on power.
    if (lock || power > hit_memory_manager::token_amount) {
        sound_memory_manager::sound_descr heard;
        heard.source.object = who;
        heard.source.position = position;
        // The time lies ahead of now: at now = 10000 an unlocked sound is stamped 12500 and a
        // locked one 3610000.
        heard.source.time = now + (lock ? hour_ms : heard_ms);
        heard.type = lock ? 4 : (m_mental_state == 40 ? 3 : (m_mental_state == 50 ? 4 : 2));
        heard.power = lock ? 1.0f : power;
        static const str_shared locked("base_memory_manager::add_memory(lock)");
        static const str_shared unlocked("base_memory_manager::add_memory(no lock)");
        (void)m_sound.on_sound(heard, lock ? 1 : 0, lock ? locked : unlocked, 0);
    } else {
        m_hit.on_hit(who, position, threat_only ? 0.001f : 0.01f, 5, hour_ms);
    }
    if (!lock)
        return;
    const char* reason = "";
    // A refused lock is only logged, and the sound planted above stays.
    if (!m_enemy.lock_enemy(who, reason))
        rlog("!G cannot lock enemy [%s] for [%s] - [%s]", object ? object->name().c_str() : "", owner_name(),
             reason);
}

// ---- saves ------------------------------------------------------------------------

void base_memory_manager::load_dynamic(u_archive& in)
{
    // The archive is read in sequence, so this order must match save_dynamic; hits and the object
    // memory are not part of it.
    m_visual.load_dynamic(in);
    m_sound.load_dynamic(in);
    m_threat.load_dynamic(in);
    m_enemy.load_dynamic(in);
    m_visual.on_mental_state_change(0);
    m_sound.on_mental_state_change(0);
}

void base_memory_manager::save_dynamic(u_archive& out) const
{
    m_visual.save_dynamic(out);
    m_sound.save_dynamic(out);
    m_threat.save_dynamic(out);
    m_enemy.save_dynamic(out);
}

void base_memory_manager::load_active(u_archive& in, u32 now)
{
    // An incomplete memory is saved as this flag alone, so when it is false there is nothing more
    // to read and the present state is left as it is.
    if (!in.r_bool(0, "valid"))
        return;
    m_visual.load_active(in, now);
    m_threat.load_active(in, now);
    m_enemy.load_active(in, now);
    load_sight(in, now);
}

void base_memory_manager::save_active(u_archive& out, u32 now) const
{
    const bool valid = complete();
    out.w_bool(0, "valid", "bool", valid);
    if (!valid)
        return;
    m_visual.save_active(out, now);
    m_threat.save_active(out, now);
    m_enemy.save_active(out, now);
    save_sight(out, now);
}

void base_memory_manager::save_sight(u_archive& out, u32 now) const
{
    out.w_u32(0, "_sight_records", "u32", m_visual.count);
    for (u32 i = 0; i < m_visual.count; ++i) {
        const visual_record& record = m_visual.records[i];
        // The qualified call writes just the memory_object portion of the record; load_sight must
        // read it back through the same class.
        record.data.memory_object::save_active(out, now);
        // Three flags share one byte: visible is 1, strict 2 and line of sight 4, so visible with
        // line of sight but not strict saves as 5.
        out.w_bool8_bits(0, "sight", "bool8",
                         u8((record.visible ? 1 : 0) | (record.visible_strict ? 2 : 0) | (record.los ? 4 : 0)));
    }
    const uobject* chosen = m_enemy.chosen.get();
    out.w_u16(0, "_sight_enemy", "u16", chosen ? chosen->id : uobject::no_id);
}

void base_memory_manager::load_sight(u_archive& in, u32 now)
{
    base_visual_memory_manager& sight = m_visual;
    sight.count = 0;
    const u32 count = in.r_u32(0, "_sight_records");
    if (count > base_visual_memory_manager::capacity)
        rlog("! memory of [%s]: %u sight records saved, more than %u; the first kept", owner_name(), count,
             base_visual_memory_manager::capacity);
    // Records past the capacity are read and dropped, so that what follows
    // them still loads; reading stops where the data ends.
    for (u32 i = 0; i < count && !in.failed(); ++i) {
        visual_record record;
        record.data.memory_object::load_active(in, now);
        const u8 flags = in.r_bool8(0, "sight");
        record.data.motion_kind = memory_space::object_data::at_real;
        // The identity is taken from the restored reference; if the object cannot be found it is
        // null, and the record is dropped below.
        record.identity = record.data.object.get();
        record.visible = flags & 1;
        record.visible_strict = (flags >> 1) & 1;
        record.los = (flags >> 2) & 1;
        if (record.identity && sight.count < base_visual_memory_manager::capacity && !in.failed())
            sight.records[sight.count++] = record;
    }
    const u16 chosen = in.r_u16(0, "_sight_enemy");
    if (in.failed()) {
        rlog("! memory of [%s]: the saved sight records are damaged; none loaded", owner_name());
        sight.count = 0;
        return;
    }
    // Without the sense lists the sight chooses the enemy: its choice comes
    // back, and with it whether the brain knew an enemy.
    if (chosen != uobject::no_id) {
        m_enemy.chosen = a_find_entity(chosen);
        m_enemy.chosen_identity = m_enemy.chosen.get();
    }
    // A restored enemy that is dead stays chosen but does not count as having an enemy.
    m_enemy.has_enemy = m_enemy.chosen_identity && m_enemy.chosen_identity->is_alive();
}

const char* base_memory_manager::owner_name() const
{
    const uobject* self = owner();
    return self ? self->name().c_str() : "";
}
