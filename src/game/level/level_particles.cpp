/*
 * Turns effect requests into particles objects in two steps. The caller stores a record in a ring
 * slot and queues a pool job; the job then copies whatever the slot holds, makes the object
 * without holding the lock, and looks at the slot again before it records the object there. Free
 * particles take a shorter path, through a list from which each job pops one request. Both paths
 * count their jobs in m_jobs, which is how the destructor knows when no worker uses the level any
 * more.
 */
#include "game/level/level_particles.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/threading/taskpool.h"
#include "objects/base/attachment.h"
#include "objects/effects/uobject_particles.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/clsid.h"
#include "particles/particle_manager.h"
#include "particles/system_def.h"
#include "uRender/backend/device/matrix4.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using object_ptr = gtl::intrusive_ptr<uobject>;
using buffer_lock = threading::scoped_lock<threading::spin_lock>;

constexpr u16 no_parent = 0xFFFF;
// The static-data id of an object made without static data.
constexpr u32 no_static_data = 0xFFFFFFFF;

_matrix widened(const matrix_43T& pose)
{
    return urender::from_43T(pose);
}

// The camera sees some of the sphere around the pose's origin.
bool in_view(const matrix_43T& pose)
{
    // The translation is the fourth column of the 3x4 pose, so the sphere's centre is read from
    // m[0][3], m[1][3] and m[2][3].
    const _sphere around = {{pose.m[0][3], pose.m[1][3], pose.m[2][3]}, level_particles::view_radius};
    return engine.camera().view.overlap_sphere(around);
}

// Identity axes and zero translation: the effect is attached with no turn or shift of its own.
constexpr matrix_43T no_offset = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};

// Null for a dead reference as well as for an object of another kind, so callers need one test for
// both.
uobject_particles* particles_of(const gtl::weak_ptr<uobject>& ref)
{
    uobject* object = ref.get();
    return object ? object->dcast_uobject_particles() : nullptr;
}

void destroy_object(const gtl::weak_ptr<uobject>& object)
{
    if (g_entities)
        g_entities->e_destroy(object, 0);
}

} // namespace

// ---- the record -------------------------------------------------------------

void level_particle_info::load(u_archive& in)
{
    pose = in.r_pose_43T(0, "m");
    v = in.r_vec3f(0, "v");
    name = in.r_str(0, "n");
    const u16 parent_id = in.r_u16(0, "p");
    // An id that is none, or a missing registry, leaves the parent empty; the effect then plays
    // unattached at its pose.
    parent = parent_id != no_parent && g_entities ? g_entities->e_find(parent_id) : gtl::weak_ptr<uobject>();
    locator = in.r_str(0, "b");
    life_time = in.r_u32(0, "t");
    color = in.r_u32(0, "ac");
}

void level_particle_info::save(u_archive& out) const
{
    out.w_pose_43T(0, "m", "pose, matrix_43T", pose);
    out.w_vec3f(0, "v", "vec3f", v);
    out.w_str(0, "n", "stringz", name);
    const object_ptr living_parent(parent.get());
    out.w_u16(0, "p", "u16", living_parent ? living_parent->id : no_parent);
    out.w_str(0, "b", "stringz", locator);
    const uobject_particles* playing = particles_of(particles);
    // The life time is signed here. A remaining 1500 is written as 1500, while 0, a negative value
    // or a missing object is written as unlimited.
    const s32 life = playing ? playing->life_time.load(std::memory_order_relaxed) : 0;
    out.w_u32(0, "t", "u32", life >= 1 ? u32(life) : unlimited);
    out.w_u32(0, "ac", "u32", color);
}

// ---- the rings ----------------------------------------------------------------

level_particles::level_particles()
{
    for (ring& buffer : m_rings)
        for (slot& each : buffer.slots)
            each.owner = this;
}

level_particles::~level_particles()
{
    cancel_jobs();
}

// Withdrawing comes before waiting, so that the wait is left with jobs a worker has already taken.
// The delegates must name the same method and object as those given to the pool, which is why
// every slot of every ring is withdrawn separately.
void level_particles::cancel_jobs()
{
    threading::taskpool& pool = engine.pool();
    m_jobs.withdraw(pool, fastdelegate::MakeDelegate<&level_particles::free_particles_mt>(this));
    for (ring& buffer : m_rings)
        for (slot& each : buffer.slots)
            m_jobs.withdraw(pool, fastdelegate::MakeDelegate<&slot::play_particles_mt>(&each));
    m_jobs.wait(pool);
}

void level_particles::play_particles(const matrix_43T& pose, const _vec3<float>& v, const str_shared& name,
                                     const gtl::weak_ptr<uobject>& parent, const str_shared& locator, u32 color)
{
    if (name.size() == 0)
        return;
    // Looked up before a slot is used, so an unknown name cannot push a playing effect out of its
    // ring.
    const upapi::system_def* system = g_particles->find_system(name);
    if (!system)
        return;
    const bool long_life = (system->flags & upapi::system_def::flag_long_lived) != 0;
    // Long-lived effects skip the view test: the camera may turn to them later, and they are saved
    // with the game.
    if (!long_life && !in_view(pose))
        return;
    level_particle_info record;
    record.pose = pose;
    record.v = v;
    record.name = name;
    record.parent = parent;
    record.locator = locator;
    record.color = color;
    put_particles(record, long_life ? long_lived : short_lived);
}

// The ring must not be empty, and the caller holds the buffer lock. The head wraps, so after slot
// 31 the oldest record is in slot 0.
level_particle_info level_particles::take_oldest(ring& buffer)
{
    level_particle_info oldest = std::move(buffer.slots[buffer.head].info);
    buffer.slots[buffer.head].info = level_particle_info();
    buffer.head = (buffer.head + 1) % ring_size;
    --buffer.count;
    return oldest;
}

u32 level_particles::do_put_particles(const level_particle_info& record, ring& buffer, level_particle_info& dropped)
{
    // At 32 records head and tail meet, so the oldest must leave first or the new record would
    // overwrite it.
    if (buffer.count == ring_size)
        dropped = take_oldest(buffer);
    const u32 index = buffer.tail;
    buffer.slots[index].info = record;
    buffer.tail = (buffer.tail + 1) % ring_size;
    ++buffer.count;
    return index;
}

void level_particles::put_particles(const level_particle_info& record, buffer_kind kind)
{
    // Records pushed out of a full ring: their effects end at once, and
    // their handles are released, after the lock.
    level_particle_info dropped[2];
    u32 index;
    ring& buffer = m_rings[kind];
    {
        const buffer_lock hold(m_buffer_lock);
        // With 26 records the loop takes one out, leaving 25, and the new record makes 26 again.
        // With 25 or fewer nothing is retired.
        while (buffer.count > ring_keep) {
            level_particle_info oldest = take_oldest(buffer);
            // A record whose object is already gone, or was never made, is simply forgotten and
            // takes no place in the retired ring.
            if (uobject_particles* stopping = particles_of(oldest.particles)) {
                stopping->stop_request.store(true, std::memory_order_relaxed);
                do_put_particles(oldest, m_rings[retired], dropped[0]);
            }
        }
        index = do_put_particles(record, buffer, dropped[1]);
    }
    // The object's life is its own update's to change, under its lock.
    for (const level_particle_info& each : dropped) {
        // The counted handle keeps the object alive through the call. A dropped record that was
        // never filled has an empty reference and is skipped.
        const object_ptr living(each.particles.get());
        if (uobject_particles* ending = living ? living->dcast_uobject_particles() : nullptr)
            ending->set_life_time(1);
    }
    // Counted before the pool gets the job, as a worker could otherwise report it finished before
    // it was counted.
    m_jobs.queued();
    engine.pool().add(fastdelegate::MakeDelegate<&slot::play_particles_mt>(&buffer.slots[index]));
}

// The level may go once its job count is told: that comes last.
void level_particles::slot::play_particles_mt()
{
    // The owner is read into a local first, because the slot is part of the level and must not be
    // touched after the last call.
    level_particles* const level = owner;
    level->start_slot(*this);
    level->m_jobs.finished();
}

void level_particles::start_slot(slot& target)
{
    level_particle_info copy;
    {
        const buffer_lock hold(m_buffer_lock);
        // Copied so that the object can be made without the spin lock, while other threads go on
        // changing the ring.
        copy = target.info;
    }
    // An empty name means the record was taken out before the job ran; a living object means
    // another job has already started this effect.
    if (copy.name.size() == 0 || copy.particles.get())
        return;
    const gtl::weak_ptr<uobject> made =
        play_particles_ex(widened(copy.pose), copy.v, copy.name, false, copy.life_time, copy.color);
    const object_ptr living(made.get());
    if (!living)
        return;
    bool reused;
    {
        const buffer_lock hold(m_buffer_lock);
        // While the object was being made, the slot may have been cleared, refilled with another
        // effect or served by another job. The new object then belongs to no record and is
        // destroyed.
        reused = target.info.particles.get() || target.info.name != copy.name;
        if (!reused)
            target.info.particles = made;
    }
    if (reused) {
        destroy_object(made);
        return;
    }
    // The registry's attach pass parents it on the game thread: a worker
    // must not change the parent's children, which other jobs walk (the
    // level's use-flag pass).
    if (copy.parent.get() && copy.locator.size() > 0)
        (void)attach(made, copy.parent, copy.locator, &no_offset);
}

// ---- particles objects ----------------------------------------------------------

gtl::weak_ptr<uobject> level_particles::play_particles_ex(const str_shared& name)
{
    if (!g_entities)
        return {};
    u_vector<gtl::weak_ptr<uobject>> made;
    const gtl::weak_ptr<uobject> object = g_entities->e_init_dynamic(
        made, entities_core::list_version, class_id_of("PARTICLES"), no_static_data, name, nullptr);
    // A result that is not empty was a particles object when checked; the other overload and the
    // free-particles job rely on this when they use the cast without a test.
    return particles_of(object) ? object : gtl::weak_ptr<uobject>();
}

gtl::weak_ptr<uobject> level_particles::play_particles_ex(const _matrix& m, const _vec3<float>& v,
                                                          const str_shared& name, bool flag, u32 life_time,
                                                          u32 color)
{
    if (name.size() == 0)
        return {};
    const gtl::weak_ptr<uobject> object = play_particles_ex(name);
    const object_ptr living(object.get());
    if (!living)
        return {};
    if (living->dcast_uobject_particles()->play_particles(urender::to_43T(m), v, name, flag, life_time, color))
        return object;
    destroy_object(object);
    return {};
}

void level_particles::free_particles(const _matrix& m, const gtl::intrusive_ptr<urender::model>& model)
{
    {
        const buffer_lock hold(m_free_lock);
        // If the list cannot grow, no job is queued, so the number of jobs matches the number of
        // stored requests.
        if (!grown(m_free.push_back({urender::to_43T(m), model}), "free particles"))
            return;
    }
    m_jobs.queued();
    engine.pool().add(fastdelegate::MakeDelegate<&level_particles::free_particles_mt>(this));
}

void level_particles::free_particles_mt()
{
    play_newest_free_particles();
    m_jobs.finished();
}

// Takes whichever request is newest when the job runs, not necessarily the one that queued it. The
// request is moved out under the lock and played after it is released.
void level_particles::play_newest_free_particles()
{
    free_particles_info request;
    {
        const buffer_lock hold(m_free_lock);
        if (m_free.empty())
            return;
        request = std::move(m_free.back());
        m_free.pop_back();
    }
    if (!request.model)
        return;
    const gtl::weak_ptr<uobject> object = play_particles_ex(request.model->name());
    const object_ptr living(object.get());
    if (living)
        living->dcast_uobject_particles()->play_particles(request.pose, request.model,
                                                          level_particle_info::unlimited, 0xFFFFFFFF);
}

// ---- saved games ------------------------------------------------------------------

void level_particles::save_long_particles(u_archive& out) const
{
    const buffer_lock hold(m_buffer_lock);
    const ring& buffer = m_rings[long_lived];
    u32 alive[ring_size];
    u32 marked = 0;
    // Living effects are marked first because the array is opened with its final count. The lock
    // is held to the end, so the marked slots keep their records while they are written.
    for (u32 i = 0; i < buffer.count; ++i) {
        // With head 30 and four records this visits slots 30, 31, 0 and 1, oldest first.
        const u32 index = (buffer.head + i) % ring_size;
        if (buffer.slots[index].info.particles.get())
            alive[marked++] = index;
    }
    auto rows = out.w_array(0, "long_particles", "rec_%04d", marked);
    for (u32 i = 0; i < marked; ++i)
        buffer.slots[alive[i]].info.save(**rows->next());
}

void level_particles::load_long_particles(u_archive& in)
{
    auto rows = in.r_array(0, "long_particles", "rec_%04d");
    if (!rows)
        return;
    for (auto* row = rows->next(); *row; row = rows->next()) {
        level_particle_info saved;
        saved.load(**row);
        // A damaged record ends the loading; effects requested from earlier records keep playing.
        if ((*row)->failed())
            return;
        // Goes through the normal request, so the system's present definition decides the ring,
        // and a name that is no longer known is skipped.
        play_particles(saved.pose, saved.v, saved.name, saved.parent, saved.locator, saved.color);
    }
}

u32 level_particles::count(buffer_kind buffer)
{
    const buffer_lock hold(m_buffer_lock);
    return m_rings[buffer].count;
}

level_particle_info level_particles::record(buffer_kind kind, u32 index)
{
    const buffer_lock hold(m_buffer_lock);
    const ring& buffer = m_rings[kind];
    // The index wraps within the ring, so it stays inside the array; an index from the count up to
    // 31 gives an empty record.
    return buffer.slots[(buffer.head + index) % ring_size].info;
}
