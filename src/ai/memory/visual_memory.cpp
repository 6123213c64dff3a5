/*
 * Turns what the vision passes found into an NPC's memory of visible objects and threats. Each
 * update publishes the current view for the pass jobs, copies the vision items into a snapshot,
 * builds up a visibility value per object and compares it with the levels that decide what enters
 * the two lists. An object lost from sight can leave a ghost, a remembered place that stands in
 * for it for a limited time. The lists carry one bit per member in several masks, so a manager
 * changes its own bits and leaves the others, except when a record is refilled. Each list, the
 * snapshot, the interests and the pass view have their own locks, and other memories are told only
 * after a list's lock is released.
 */
#include "ai/memory/visual_memory.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "ai/memory/memory_manager.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

using item = feel::vision::item;
using feel::vision;

_vec3<float> vec3_of(const _vector& v)
{
    return {v.x, v.y, v.z};
}

// Compares axis by axis, so the region is a cube rather than a sphere; a NaN coordinate never
// matches.
bool same_spot(const _vec3<float>& a, const _vec3<float>& b, float d)
{
    return std::fabs(a.x - b.x) < d && std::fabs(a.y - b.y) < d && std::fabs(a.z - b.z) < d;
}

// A direction unit_direction by the reciprocal square root refined by one
// Newton step; a zero vector stays zero.
_vec3<float> unit_direction(const _vec3<float>& v)
{
    const float sq = v.x * v.x + v.y * v.y + v.z * v.z;
    // Written as a negation so that a NaN length also returns early.
    if (!(sq > 0))
        return v;
    float r = 1.0f / std::sqrt(sq);
    r = r * (1.5f - 0.5f * sq * r * r);
    return {v.x * r, v.y * r, v.z * r};
}

void set_member_bit(u32& mask, u32 bit, bool on)
{
    mask = on ? (mask | bit) : (mask & ~bit);
}

// fill_record passes 0xFFFFFFFF to wipe every member's bits; lapse_lists passes this member's bit
// alone.
void clear_member_bits(memory_space::visible_object& record, u32 bit)
{
    record.owner_mask &= ~bit;
    record.squad_mask &= ~bit;
    record.los_mask &= ~bit;
    record.visible_mask &= ~bit;
    record.strictly_visible_mask &= ~bit;
}

} // namespace

visual_memory_manager::visual_memory_manager()
{
    vision.random.seed = 1;
}

visual_memory_manager::~visual_memory_manager()
{
    // Also covers a manager that is destructed without destroy having run.
    vision.withdraw();
}

void visual_memory_manager::construct(memory_manager* memory)
{
    feel_manager::construct(memory);
    (void)notifier().subscribe(0, event_notifier::handler::bind<&visual_memory_manager::debug_render>(this));
    visibles = create_visibles();
    threats = create_threats();
}

void visual_memory_manager::destroy()
{
    // The jobs use this object and its vision, so they must be finished or withdrawn before
    // anything below is torn down.
    withdraw_passes();
    vision.withdraw();
    {
        threading::scoped_lock hold(m_work_lock);
        feel_manager::destroy();
    }
    destroy_visibles();
    destroy_threats();
    // Nulled because the list methods test these pointers before use.
    visibles = threats = nullptr;
    clear_interests();
    notifier().unsubscribe(0, event_notifier::handler::bind<&visual_memory_manager::debug_render>(this));
}

// The top of the three levels caps a ghost's value in turnon_ghost and is the base of the cap in
// decay_unseen.
float visual_memory_manager::highest_level() const
{
    return std::max({threat_level(parameters), light_alert_level(parameters), visible_level(parameters)});
}

// ---- the update --------------------------------------------------------------------

void visual_memory_manager::take_view()
{
    const uobject* self = owner();
    // Without an owner the previous view stays in force for the passes.
    if (!self)
        return;
    m_view_position = vec3_of(self->view_position());
    m_view_direction = unit_direction(vec3_of(self->view_direction()));
    _aabb3 box;
    self->physics_box(box);
    // The larger of the x and z extents; height is left out. A box of 0.6 by 0.4 gives 0.6.
    viewer_size = std::max(box.max.x - box.min.x, box.max.z - box.min.z);
    // Only the copy is locked: view_for_pass reads it from the threads that run the passes.
    threading::scoped_lock hold(m_view_lock);
    m_pass_view = {m_view_position,      m_view_direction, viewer_size,
                   parameters.range,     parameters.bwd_range, parameters.fov,
                   parameters.extra_rays, parameters.min_update_time, parameters.raycast_divisor};
}

void visual_memory_manager::lapse_lists(u32 now)
{
    if (!visibles)
        return;
    // A lapsed record stays in the list and loses just this member's bits, since other members may
    // still count on it. valid_time lies 2000 after the item's time, so a sighting holds that long
    // without renewal.
    threading::scoped_lock hold(visibles->lock);
    for (memory_space::visible_object& record : *visibles) {
        if (!record.object.get())
            record.level_time = 1;
        else if (record.valid_time <= now)
            clear_member_bits(record, member_mask);
    }
}

u32 visual_memory_manager::update(u32 dt, u_hvector<serializable_callback, 2>& callbacks, int unused)
{
    (void)unused;
    const u32 now = memory_now();
    // The view comes first: the interests below are measured from it.
    take_view();
    {
        threading::scoped_lock hold(m_interests_lock);
        vision.update_interests(m_view_position, m_view_direction, m_interests, callbacks, dt);
    }
    lapse_lists(now);
    // The values touched by update_snapshot must fall between this call and decay_unseen, which
    // lowers only the untouched ones.
    nyv.begin_update();
    const u32 events = update_snapshot(dt, now);
    decay_unseen(dt);
    return events;
}

u32 visual_memory_manager::update_snapshot(u32 dt, u32 now)
{
    // Held for the whole loop. take_over_threats and snapshot_item later read this same copy, so
    // they see the items this update judged, not newer pass results.
    threading::scoped_lock hold(m_snapshot_lock);
    vision.copy_items(m_item_snapshot);
    u32 events = 0;
    for (const item& it : m_item_snapshot) {
        if (!it.object.get() || it.time == 0)
            continue;
        const seen_item seen = value_of(dt, it, now);
        // Counted from the item's own time, not from now: an item of time 10000 is valid until
        // 12000 however late this update runs.
        const u32 until = it.time + 2000;
        const bool los_bit = it.has(0, vision::los);
        // Visibility comes from the accumulated value, not from the item's visible bit, so an
        // object seen for a moment may stay below the level.
        const bool visible_bit = seen.value >= visible_level(parameters);
        const bool strict = visible_bit && seen.strict_allowed && it.has(0, vision::probe_visible);
        const bool at_threat = seen.value >= threat_level(parameters);
        const _vec3<float>* real = seen.has_real ? &seen.real : nullptr;
        // Both lists are called below their levels too, because that is how this member's visible
        // bits get cleared and the sight-line bit follows the item.
        events += update_visible_object(it.object, seen.point, real, until, los_bit, visible_bit, strict, now);
        events += update_threat(it.object, seen.point, real, until, los_bit, at_threat, now);
    }
    return events;
}

visual_memory_manager::seen_item visual_memory_manager::value_of(u32 dt, const item& it, u32 now)
{
    seen_item seen;
    // The main channel is updated even when a ghost is active; the ghost's value then replaces the
    // result for this update only.
    seen.value = update_item(dt, it, main_channel);
    seen.point = it.wpoint;
    uobject* object = it.object.get();
    u32 max_time = 0, strict_time = 0, danger_time = 0;
    if (!object->vision_ghost(max_time, strict_time, danger_time))
        return seen;
    const u32 left = update_ghost(dt, max_time, it, seen.value, now);
    // No active ghost, so the object's own value and point stand.
    if (left == 0)
        return seen;
    const float top = std::max(threat_level(parameters), light_alert_level(parameters));
    // With levels of 40 for threat, 60 for light alert and 100 for visible, a ghost with at least
    // danger_time left is worth 100.001 and counts as visible. Later it is worth 60.001 and counts
    // as a threat only.
    seen.value = std::max(top, left >= danger_time ? visible_level(parameters) : 0.0f) + 0.001f;
    seen.strict_allowed = left >= strict_time;
    // The seen point carried with the object onto its ghost.
    const _vec3<float> at = vec3_of(object->xform.c);
    // An object at x 10 seen at 10.5 whose ghost stands at 4 gives a point at 4.5.
    seen.point = {it.wpoint.x - at.x + it.alt_pos.x, it.wpoint.y - at.y + it.alt_pos.y,
                  it.wpoint.z - at.z + it.alt_pos.z};
    seen.has_real = true;
    // The ghost's place is handed on as the real one, so the records do not reveal where the
    // object went.
    seen.real = it.alt_pos;
    return seen;
}

// Gathers the inputs only; the rise or fall and its cap come from the free function of the same
// name.
visibility_step visual_memory_manager::calc_visibility(const uobject& object, u8 channel, u32 dt, bool in_view,
                                                       const _vec3<float>& point) const
{
    visibility_input in;
    const uobject* self = owner();
    if (self) {
        in.owner_pos = vec3_of(self->xform.c);
        in.owner_forward = vec3_of(self->xform.k);
    }
    in.point = point;
    in.in_view = in_view;
    // The ghost channel gets no speed: the ghost stands still whatever the object does.
    if (channel == main_channel) {
        const _vec3<float> v = object.lin_vel();
        in.speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    }
    in.luminosity = object.luminocity(channel);
    // The leading colons are needed, or the name would resolve to this member.
    return ::calc_visibility(parameters, in, dt);
}

// The channel picks which visible bit, luminosity and stored value are used, so object and ghost
// build up separately.
float visual_memory_manager::update_item(u32 dt, const item& it, u8 channel)
{
    const uobject* object = it.object.get();
    if (!object)
        return 0;
    const visibility_step step = calc_visibility(*object, channel, dt, it.has(channel, vision::visible), it.wpoint);
    return nyv.nyv_update_value(it.object, channel, step.delta, step.cap);
}

void visual_memory_manager::decay_unseen(u32 dt)
{
    // A quantum of 0 counts as 1, to avoid a division by zero.
    const float quantum = float(parameters.value_quantum ? parameters.value_quantum : 1);
    const float delta = -float(dt) / quantum * parameters.decrease_value;
    // The cap lies 1500 ms of decay above the highest level. With a quantum of 60 and a decrease
    // of 0.2 that is 5 above it, and a dt of 30 takes off 0.1.
    const float cap = highest_level() + (1500.0f / quantum) * parameters.decrease_value;
    nyv.decay_untouched(delta, cap);
}

// ---- ghosts ------------------------------------------------------------------------

void visual_memory_manager::end_ghost(const item& it)
{
    // Undoes a ghost in the three places that know of it: the vision item, the stored value and
    // the object's luminosity, where v3f_max means no ghost position.
    vision.alt_unprepare(it.object.get());
    nyv.nyv_remove_value(it.object.get(), ghost_channel);
    if (uobject* object = it.object.get())
        object->luminocity_alt(v3f_max);
}

u32 visual_memory_manager::update_ghost(u32 dt, u32 max_time, const item& it, float value, u32 now)
{
    uobject* object = it.object.get();
    // While the object is clearly seen, its ghost is prepared again at the current place in each
    // update, so the last one prepared marks where sight was lost.
    if (it.has(0, vision::visible) && value >= visible_level(parameters)) {
        const _vec3<float> at = vec3_of(object->xform.c);
        if (vision.alt_prepare(it.object, at, it.has(0, vision::los), true, it.has(0, vision::probe_visible),
                               it.has(0, vision::probing), max_time, false, true, now)) {
            nyv.nyv_copy_to_alt(it.object);
            object->luminocity_alt(v3f_max);
        }
        return 0;
    }
    if (!(it.flags & vision::flag_alt_prepared))
        return 0;
    // An active ghost ends when its time is up or when its own channel reaches the visible level,
    // that is, when the NPC has had a good look at the place. With no time left, the channel is
    // not updated.
    if (it.flags & vision::flag_alt_on) {
        const u32 left = vision.alt_time(object, now);
        if (left == 0 || update_item(dt, it, ghost_channel) >= visible_level(parameters)) {
            end_ghost(it);
            return 0;
        }
        return left;
    }
    // First update after sight was lost. It returns 0, so the ghost's value counts from the next
    // update on.
    turnon_ghost(it.object, it.alt_pos);
    return 0;
}

void visual_memory_manager::try_setup_ghost(const gtl::weak_ptr<uobject>& object, const _vec3<float>& position,
                                            bool los_bit, bool visible_bit, bool probe_visible_bit, u32 until)
{
    const u32 now = memory_now();
    uobject* live = object.get();
    u32 max_time = 0, strict_time = 0, danger_time = 0;
    // An until already past gives no ghost (its unsigned span would be
    // nearly 50 days).
    if (s32(until - now) <= 0 || !live || !live->vision_ghost(max_time, strict_time, danger_time))
        return;
    // The ghost ends one frame step before until where there is room: 1000 left with a step of 33
    // gives 967, while 20 left stays 20. max_time caps both.
    const u32 left = until - now, step = engine.timing().delta_ms();
    const u32 duration = std::min(max_time, step < left ? left - step : left);
    if (vision.alt_prepare(object, position, los_bit, visible_bit, probe_visible_bit, false, duration, true, false,
                           now)) {
        nyv.nyv_copy_to_alt(object);
        live->luminocity_alt(v3f_max);
    }
}

bool visual_memory_manager::setup_ghost(const gtl::weak_ptr<uobject>& object, const _vec3<float>& position,
                                        bool los_bit, bool visible_bit, bool probe_visible_bit, bool probing_bit,
                                        u32 duration, bool create, bool published_only)
{
    // A refusal leaves the stored value and the luminosity as they were, so callers may simply
    // test the result.
    if (!vision.alt_prepare(object, position, los_bit, visible_bit, probe_visible_bit, probing_bit, duration, create,
                            published_only, memory_now()))
        return false;
    nyv.nyv_copy_to_alt(object);
    if (uobject* live = object.get())
        live->luminocity_alt(v3f_max);
    return true;
}

void visual_memory_manager::turnon_ghost(const gtl::weak_ptr<uobject>& object, const _vec3<float>& position)
{
    // The huge negative delta below drops the value on the ghost channel. A value left at the
    // visible level would meet update_ghost's end test at once.
    vision.alt_on(object.get());
    (void)nyv.nyv_update_value(object, ghost_channel, -3.4e38f, highest_level());
    if (uobject* live = object.get())
        live->luminocity_alt(position);
}

// The same steps as end_ghost, for callers that have the object but no vision item.
void visual_memory_manager::turnoff_ghost(const gtl::weak_ptr<uobject>& object)
{
    vision.alt_unprepare(object.get());
    nyv.nyv_remove_value(object.get(), ghost_channel);
    if (uobject* live = object.get())
        live->luminocity_alt(v3f_max);
}

// ---- the lists ---------------------------------------------------------------------

memory_space::visible_object& visual_memory_manager::take_record(list& records, u32 now)
{
    return memory_space::take_slot(records, now);
}

void visual_memory_manager::fill_record(memory_space::visible_object& record, const gtl::weak_ptr<uobject>& object,
                                        const _vec3<float>& point, const _vec3<float>* real, u32 until, u32 now)
{
    // until can lie before now when the item is old: time 5000 gives until 7000, and at 9000 the
    // record is dated 7000, not 9000.
    record.level_time = std::min(now, until);
    record.valid_time = until;
    // The wipe must come before this member's bits are set below, or it would erase them.
    if (record.fill(object, real, point, 0, now))
        clear_member_bits(record, 0xFFFFFFFF);
    record.owner_mask |= member_mask;
    record.squad_mask |= member_mask;
}

u32 visual_memory_manager::update_visible_object(const gtl::weak_ptr<uobject>& object, const _vec3<float>& point,
                                                 const _vec3<float>* real, u32 until, bool los_bit, bool seen,
                                                 bool strict, u32 now)
{
    const uobject* live = object.get();
    // The validity and target tests apply to living objects only, so a dead body is still
    // recorded; known_dead depends on that.
    if (!visibles || !live || (live->is_alive() && (!live->is_valid_for_ai(owner()) || !live->is_target())))
        return 0;
    memory_space::visible_object told;
    bool was_visible = false;
    {
        threading::scoped_lock hold(visibles->lock);
        memory_space::visible_object* found = memory_space::find_object(*visibles, object);
        memory_space::visible_object& record = found ? *found : take_record(*visibles, now);
        // Read before the masks change: only the step from unseen to seen counts as an event.
        was_visible = (record.visible_mask & member_mask) != 0;
        // An unseen object keeps its last recorded position and times; only the bits below change.
        if (seen)
            fill_record(record, object, point, real, until, now);
        set_member_bit(record.los_mask, member_mask, los_bit);
        set_member_bit(record.visible_mask, member_mask, seen);
        set_member_bit(record.strictly_visible_mask, member_mask, strict);
        if (!seen)
            return 0;
        told = record;
    }
    // The threat memory reads the lists under their locks: it is told after
    // the lock is released, of a copy.
    return on_danger_vision(told) && !was_visible ? 1 : 0;
}

u32 visual_memory_manager::update_threat(const gtl::weak_ptr<uobject>& object, const _vec3<float>& point,
                                         const _vec3<float>* real, u32 until, bool los_bit, bool at_threat, u32 now)
{
    const uobject* live = object.get();
    const uobject* self = owner();
    // A living object must be a threat to the owner; a dead one passes without that test.
    if (!threats || !live || (live->is_alive() && (!live->is_valid_for_ai(self) || !self || !self->is_threat(live))))
        return 0;
    const _vec3<float> at = vec3_of(live->xform.c);
    memory_space::visible_object told;
    bool was_known = false;
    {
        threading::scoped_lock hold(threats->lock);
        memory_space::visible_object* found = memory_space::find_object(*threats, object);
        // With no record of the object itself, one that has no object but lies within 0.001 of its
        // place on each axis is taken over, rather than leaving two records for one spot.
        for (memory_space::visible_object& record : *threats) {
            if (found)
                break;
            if (!record.object.has_part() && record.level_time != 0 && same_spot(record.real_pos, at, 0.001f))
                found = &record;
        }
        memory_space::visible_object& record = found ? *found : take_record(*threats, now);
        // Tests the squad bit, unlike the visible list: a threat this member already holds in the
        // record raises no event when it comes back into view.
        was_known = (record.squad_mask & member_mask) != 0;
        if (at_threat)
            fill_record(record, object, point, real, until, now);
        set_member_bit(record.los_mask, member_mask, los_bit);
        set_member_bit(record.visible_mask, member_mask, at_threat);
        record.strictly_visible_mask &= ~member_mask;
        if (!at_threat)
            return 0;
        told = record;
    }
    // As for the visible list: the threat memory takes this list's lock
    // itself (a spin lock, not to be taken twice by one thread).
    return on_alert_vision(told) && !was_known ? 1 : 0;
}

void visual_memory_manager::take_over_threats(const perception_view& view, u32 now)
{
    const uobject* self = owner();
    if (!self || !threats)
        return;
    // Clamped near the end of the clock, where now + 1000 would wrap to a time long past.
    const u32 at_least = now > 0xFFFFFFFFu - 1000 ? 0xFFFFFFFFu : now + 1000;
    // The snapshot lock is held while update_threat takes the threats' lock, the same order as in
    // update_snapshot; the reverse order elsewhere could deadlock.
    threading::scoped_lock hold(m_snapshot_lock);
    for (const feel::vision::item& it : m_item_snapshot) {
        const uobject* object = it.object.get();
        // The friend must be in plain sight by the item's raw bits; the accumulated value plays no
        // part here.
        if (!object || !it.has(main_channel, feel::vision::los) || !it.has(main_channel, feel::vision::visible) ||
            !it.has(main_channel, feel::vision::probe_visible))
            continue;
        const sighted_object* seen = view.find(object);
        if (!seen || !object->is_friend(self))
            continue;
        if (object->is_alive()) {
            // A living friend passes on what alarmed it. The threat is kept until the friend's own
            // limit, but for at least 1000 more.
            if (!seen->alarmed || !seen->alarm_object.get())
                continue;
            // A NaN in x marks an alarm without a real position.
            const bool has_real = !std::isnan(seen->alarm_real.x);
            (void)update_threat(seen->alarm_object, seen->alarm_point, has_real ? &seen->alarm_real : nullptr,
                                std::max(at_least, seen->alarm_until), true, true, now);
        } else if (const uobject* killer = seen->killer.get(); killer && killer->is_alive() && known_dead(it.object)) {
            // The body records no source point of the fatal hit: the
            // killer is placed where the friend lies.
            (void)update_threat(seen->killer, seen->position, nullptr, 0xFFFFFFFFu, true, true, now);
        }
    }
}

bool visual_memory_manager::known_dead(const gtl::weak_ptr<uobject>& object) const
{
    if (!visibles)
        return false;
    threading::scoped_lock hold(visibles->lock);
    const memory_space::visible_object* record = memory_space::find_object(*visibles, object);
    // Judged by what the record says, not by the object itself: a friend who died unseen is not
    // known to be dead.
    return record && (record->squad_mask & member_mask) != 0 && record->life_state == memory_space::object_data::dead;
}

// ---- interests ---------------------------------------------------------------------

void visual_memory_manager::add_interest(const gtl::weak_ptr<uobject>& object, u16 attp, float max_distance,
                                         float angle, float time_needed, int reset, int repeat,
                                         const serializable_callback& callback, const void* key)
{
    uobject* live = object.get();
    if (!live)
        return;
    // Keeps one interest per object and key: a second add replaces the first, and the object is
    // told of the removal before the new look.
    remove_interest(live, key);
    feel::interest it;
    it.object = object;
    // An attachment point means nothing without a skeleton, so such an object is watched as a
    // whole.
    it.attp = live->skeleton() ? attp : feel::interest::no_attp;
    it.max_distance = max_distance;
    it.cone_cos = std::cos(angle);
    it.time_needed = time_needed;
    it.callback = callback;
    it.key = key;
    it.reset = reset;
    it.repeat = repeat;
    {
        threading::scoped_lock hold(m_interests_lock);
        u32 at = 0;
        // The list stays sorted by shared part, so interests in one object lie together. std::less
        // orders unrelated pointers too, which a plain comparison does not guarantee.
        while (at < m_interests.size() && std::less<>()(m_interests[at].object.shared_part(), object.shared_part()))
            ++at;
        if (!grown(m_interests.insert(at, it), "interests"))
            return;
    }
    // Told outside the lock, and only once the interest is in the list.
    live->looking_at_you(owner());
}

void visual_memory_manager::remove_interest(const uobject* object, const void* key)
{
    // These weak copies outlive the erased entries, so the objects can still be reached after the
    // lock is released.
    gtl::weak_ptr<uobject> told[4];
    u32 count = 0;
    {
        threading::scoped_lock hold(m_interests_lock);
        for (u32 i = 0; i < m_interests.size();) {
            feel::interest& it = m_interests[i];
            // A null object matches nothing. The index stays put after an erase, since the next
            // entry has moved into its place.
            if (!object || it.object.get() != object || it.key != key) {
                ++i;
                continue;
            }
            if (count < 4)
                told[count++] = it.object;
            m_interests.erase(i);
        }
    }
    // Told outside the lock: the object may ask the memory back.
    for (u32 i = 0; i < count; ++i)
        if (uobject* live = told[i].get())
            live->not_looking_at_you(owner());
}

bool visual_memory_manager::find_interest(const uobject* object) const
{
    threading::scoped_lock hold(m_interests_lock);
    for (const feel::interest& it : m_interests)
        if (object && it.object.get() == object)
            return true;
    return false;
}

void visual_memory_manager::clear_interests()
{
    threading::scoped_lock hold(m_interests_lock);
    // Unlike remove_interest, this does not tell the objects.
    m_interests.clear();
}

u32 visual_memory_manager::interest_count() const
{
    threading::scoped_lock hold(m_interests_lock);
    return m_interests.size();
}

bool visual_memory_manager::snapshot_item(const uobject* object, item& out) const
{
    threading::scoped_lock hold(m_snapshot_lock);
    for (const item& it : m_item_snapshot)
        if (object && it.object.get() == object) {
            // Copied out because the next update overwrites the snapshot; out is left untouched
            // when the object is not found.
            out = it;
            return true;
        }
    return false;
}

// ---- active data -------------------------------------------------------------------

void visual_memory_manager::save_active(u_archive& out, u32 now) const
{
    // load_active must read in this same order: the vision's data, the count, then id, value and
    // flags for each record.
    vision.save_active(out, now);
    threading::scoped_lock hold(nyv.lock);
    out.w_u32(0, "_not_yet_visible_objects", "u32", nyv.records.size());
    for (const memory_space::not_yet_visible_object& r : nyv.records) {
        const uobject* object = r.object.get();
        // A record whose object is gone is still written, with no_id, so the number of records
        // matches the count.
        out.w_u16(0, "object", "u16", object ? object->id : uobject::no_id);
        out.w_fp32(0, "value", "fp32", r.value);
        // Bit 0 is touched and bit 1 is alt, so a touched ghost value is saved as 3.
        out.w_bool8_bits(0, "flags", "bool8", u8((r.touched ? 1 : 0) | (r.alt ? 2 : 0)));
    }
}

void visual_memory_manager::load_active(u_archive& in, u32 now)
{
    vision.load_active(in, now);
    const u32 count = in.r_u32(0, "_not_yet_visible_objects");
    // Filled aside and swapped in at the end, so other threads never see a half-loaded list.
    u_vector<memory_space::not_yet_visible_object> loaded;
    // The count is checked before the loop, so a damaged one cannot drive it. The list ends up
    // empty in that case, not with its old values.
    if (in.failed() || count > nyv_limit) {
        rlog("! visual memory: %u saved values are beyond the list's limit or the record; none loaded", count);
    } else {
        for (u32 i = 0; i < count && !in.failed(); ++i) {
            memory_space::not_yet_visible_object r;
            const u16 id = in.r_u16(0, "object");
            r.object = id == uobject::no_id ? gtl::weak_ptr<uobject>() : a_find_entity(id);
            r.value = in.r_fp32(0, "value");
            const u8 flags = in.r_bool8(0, "flags");
            r.touched = flags & 1;
            r.alt = (flags & 2) ? 1 : 0;
            // A damaged value is no value.
            if (!(r.value >= 0) || !(r.value <= 3.4e38f))
                r.value = 0;
            // When memory runs out, the records read so far are kept; a failed archive below
            // discards them all.
            if (!in.failed() && !grown(loaded.push_back(r), "not-yet-visible values"))
                break;
        }
        if (in.failed()) {
            rlog("! visual memory: the saved values are damaged; none loaded");
            loaded.clear();
        }
    }
    // The old records end up in loaded, which was declared before this lock and is therefore freed
    // after the lock is released.
    threading::scoped_lock hold(nyv.lock);
    std::swap(nyv.records, loaded);
}
