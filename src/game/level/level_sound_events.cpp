/*
 * Turns the frame's sound events into notices for the objects that hear them, and delivers those
 * one step later. wait() drives it: it delivers old notices, fetches new events, sorts them into
 * due and deferred, and queues a job for each due one. A job calls register_event on the current
 * level, where a level_sound_receiver on the worker's stack searches and fills its own array,
 * which is then appended to m_notices under the mutex. The jobs hold pointers into m_gathered and
 * m_handlers, so neither list may change until the pool is drained.
 */
#include "game/level/level_sound_events.h"

#include <cmath>
#include <utility>

#include "core/log/log.h"
#include "game/level/level_objects.h"
#include "game/world/level_environment.h"
#include "objects/base/object_sounds.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "physics/world/physics_world.h"
#include "sound/sound_manager.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

using notice = level_sound_events::notice;

_vec3<float> minus(const _vec3<float>& a, const _vec3<float>& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float dot(const _vec3<float>& a, const _vec3<float>& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float length(const _vec3<float>& v)
{
    return std::sqrt(dot(v, v));
}

_vec3<float> position_of(const uobject& object)
{
    return {object.xform.c.x, object.xform.c.y, object.xform.c.z};
}

// The range of the event's sound type, within [0.1, 256] metres.
float range_of(const usound::event& event)
{
    // Needs an event with data; register_event turns away events without it before calling this.
    const auto* record = static_cast<const sound_game_data*>(event.data->game_data());
    // Without a game the range becomes 0 and is raised to 0.1, so the divisions by the range in
    // hears are never by zero.
    const float range = g_game ? g_game->sound_range(record->ai_type()) : 0.0f;
    return std::fmin(std::fmax(range, level_sound_events::min_range), level_sound_events::max_range);
}

u16 listener_sector()
{
    uobject* controlled = g_level ? g_level->controlled_entity() : nullptr;
    return controlled ? u16(controlled->root()->sector) : usound::event::no_sector;
}

// The search state of one event, on the registering worker's stack.
class level_sound_receiver {
public:
    level_sound_receiver(const usound::event& event, float range, const level_environment::sound* zones)
        : m_event(event), m_range(range), m_zones(zones), m_listener_sector(listener_sector())
    {
        m_p0 = event.p0;
        // Never a segment of zero length.
        m_p1 = {event.p1.x + 0.001f, event.p1.y + 0.001f, event.p1.z + 0.001f};
    }

    void query()
    {
        // The box around the segment, widened by the range on each side: for x from 0 to 10 and a
        // range of 5, the centre is 5 and the half size 10, covering -5 to 15. Its corners lie
        // farther off than the range, so hears measures each object again.
        const _vec3<float> centre = {(m_p0.x + m_p1.x) / 2, (m_p0.y + m_p1.y) / 2, (m_p0.z + m_p1.z) / 2};
        const _vec3<float> half = {std::fabs(m_p1.x - m_p0.x) / 2 + m_range, std::fabs(m_p1.y - m_p0.y) / 2 + m_range,
                                   std::fabs(m_p1.z - m_p0.z) / 2 + m_range};
        if (g_spatial_space)
            g_spatial_space->q_box(fastdelegate::MakeDelegate<&level_sound_receiver::call>(this), 0,
                                   level_sound_events::hearing_mask, centre, half);
    }

    bool call(uspatial::entity* entry)
    {
        auto* spatial = static_cast<spatial_entity*>(entry);
        return do_call(spatial ? spatial->dcast_uobject() : nullptr);
    }

    // The object and then its children; the answer is not used by the query.
    bool do_call(uobject* object)
    {
        if (!object || !object->is_alive())
            return false;
        // Children come before the receiver test, so a child can hear even if its parent cannot. A
        // dead object ends the walk for its whole branch.
        for (const gtl::weak_ptr<uobject>& child : object->children)
            do_call(child.get());
        if (!object->dcast_sound_receiver())
            return false;
        float loudness = 0, distance = 0;
        if (!hears(*object, loudness, distance))
            return false;
        // The first 64 hearers found are kept, whatever their loudness; later ones are dropped.
        if (m_count < level_sound_events::max_hearers)
            m_out[m_count++] = notice{gtl::weak_ptr<uobject>(object), m_event, loudness, distance};
        return true;
    }

    const notice* begin() const { return m_out; }
    const notice* end() const { return m_out + m_count; }

private:
    // The point of the segment nearest to o.
    _vec3<float> nearest(const _vec3<float>& o) const
    {
        const _vec3<float> d = minus(m_p1, m_p0);
        const float l = length(d);
        // The projection of o on the segment, as a length from m_p0. With m_p0 at the origin, d =
        // (10, 0, 0) and o = (4, 3, 0), t is 40 / 10 = 4 and the nearest point (4, 0, 0).
        const float t = dot(minus(o, m_p0), d) / l;
        if (t >= l)
            return m_p1;
        if (t <= 0)
            return m_p0;
        return {m_p0.x + d.x * t / l, m_p0.y + d.y * t / l, m_p0.z + d.z * t / l};
    }

    bool hears(uobject& object, float& loudness, float& distance) const
    {
        const _vec3<float> o = position_of(object);
        const _vec3<float> c = nearest(o);
        distance = length(minus(c, o));
        if (distance > m_range)
            return false;
        // Falls linearly from 1 at the sound to 0 at the range: 5 metres away with a range of 20
        // gives 0.75.
        loudness = 1 - distance / m_range;
        if (loudness <= 0.001f)
            return false;
        const u16 source = m_event.use_listener_sector ? m_listener_sector : m_event.sector;
        const u16 own = object.root()->sector;
        if (source != usound::event::no_sector && own != usound::event::no_sector) {
            // The distance through the sectors replaces the straight one, in the notice as well:
            // 12 metres with a range of 20 lowers the loudness to 0.4. If either sector is
            // unknown, the straight distance stands.
            distance = g_sound->virtual_distance_approximate(own, source, o, c, m_range + 0.001f, 0.3f, false);
            loudness = 1 - distance / m_range;
            if (loudness <= 0.001f)
                return false;
        }
        // The smaller factor of the two ends applies, not their product: 0.4 with factors 0.5 and
        // 0.8 gives 0.2.
        if (m_zones)
            loudness *= std::fmin(m_zones->pick_sound_supr(c), m_zones->pick_sound_supr(o));
        return loudness > 0.001f;
    }

    // A reference, so the event must outlive the search; each notice takes its own copy.
    const usound::event& m_event;
    _vec3<float> m_p0;
    _vec3<float> m_p1;
    float m_range;
    const level_environment::sound* m_zones;
    u16 m_listener_sector;
    notice m_out[level_sound_events::max_hearers];
    u32 m_count = 0;
};

} // namespace

void level_sound_events::usound_event_handler::handle_me()
{
    if (g_level)
        g_level->sound_event_register(*event);
    // Gives back the one share that wait() took for this job, after the object positions were
    // read. It must happen even without a level, or the share would stay claimed.
    if (g_entities)
        g_entities->ser_jobs.fetch_sub(1, std::memory_order_release);
}

void igame_level::sound_wait()
{
    sound_events->wait(engine.pool());
}

void level_sound_events::wait(threading::taskpool& pool)
{
    dispatch();
    // The jobs of the last step are done (the engine drained the pool): their
    // records may go back to the sound system.
    m_handlers.clear();
    g_sound->update_end_sync(&m_gathered, &m_end_callbacks);
    classify(engine.timing().engine_time());
    // Claimed before any job is added: a worker may finish at once and would otherwise give back a
    // share not yet counted.
    if (g_entities && !m_handlers.empty())
        g_entities->ser_share(s32(m_handlers.size()));
    for (usound_event_handler& handler : m_handlers)
        pool.add(fastdelegate::MakeDelegate<&usound_event_handler::handle_me>(&handler));
    run_end_callbacks();
    const engine_camera& view = engine.camera();
    g_sound->update_begin({view.position.x, view.position.y, view.position.z},
                          {view.direction.x, view.direction.y, view.direction.z}, {view.up.x, view.up.y, view.up.z},
                          false);
}

void level_sound_events::classify(u32 now)
{
    threading::scoped_lock<threading::spin_lock> hold(m_pending_lock);
    // Room for all comes first, so the pushes below cannot fail halfway. Without it the deferred
    // events stay where they are and are tried again in the next step.
    if (!m_deferred.empty() && m_gathered.reserve(m_gathered.size() + m_deferred.size())) {
        for (usound::event& waiting : m_deferred)
            (void)m_gathered.push_back(std::move(waiting));
        m_deferred.clear();
    }
    // The handlers point into the gathered list: room for all of them now,
    // so that none moves while a job may run.
    if (!m_handlers.reserve(m_gathered.size())) {
        // m_handlers is empty here, so wait() claims no shares and adds no jobs in this step.
        rlog("! level: no memory to hand out %u sound events", m_gathered.size());
        return;
    }
    for (const usound::event& event : m_gathered) {
        if (!event.data)
            continue;
        // With now at 1000, an event timed 1000 is due and one timed 1001 waits. The early event
        // is copied and its original left in place, as handlers point to its neighbours; the next
        // step gathers and tests it again.
        if (event.time > now)
            (void)grown(m_deferred.push_back(event), "deferred sound events");
        else
            (void)m_handlers.push_back(usound_event_handler{&event});
    }
}

void level_sound_events::run_end_callbacks()
{
    for (const serializable_callback& callback : m_end_callbacks)
        if (callback.function())
            callback();
}

void level_sound_events::register_event(const usound::event& event)
{
    if (!event.data)
        return;
    level_sound_receiver receiver(event, range_of(event), zones);
    receiver.query();
    // The search above runs without the lock, so workers hold each other up only while appending.
    threading::scoped_lock<threading::mutex> hold(m_notice_lock);
    for (const notice& each : receiver)
        if (!grown(m_notices.push_back(each), "level sound notices"))
            break;
}

void level_sound_events::dispatch()
{
    {
        threading::scoped_lock<threading::mutex> hold(m_notice_lock);
        // m_delivering was emptied at the end of the last call, so the swap leaves m_notices empty
        // but with room already allocated. Delivery then runs unlocked, and a receiver may cause
        // new notices without blocking on this mutex.
        std::swap(m_notices, m_delivering);
    }
    for (const notice& each : m_delivering) {
        uobject* object = living_object(each.receiver);
        if (sound_receiver* hearing = object ? object->dcast_sound_receiver() : nullptr)
            hearing->sound_receiver_event(each.event, each.loudness, each.distance);
    }
    m_delivering.clear();
}

// The count may be out of date once the lock is released, as workers can append at any time.
u32 level_sound_events::notices_waiting()
{
    threading::scoped_lock<threading::mutex> hold(m_notice_lock);
    return m_notices.size();
}

u32 level_sound_events::events_deferred()
{
    threading::scoped_lock<threading::spin_lock> hold(m_pending_lock);
    return m_deferred.size();
}
