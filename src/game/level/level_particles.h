#pragma once
// level_particles: the particle effects the level plays at a place rather
// than on an object of their own (muzzle smoke, impacts, explosions,
// splashes, breakage, footstep dust, script actions). Each effect becomes a
// particles object ("PARTICLES") made on a task-pool worker.
//
// The level bounds how many effects live at once with three rings of 32
// records: short-lived effects, long-lived ones (their system's definition
// says so; they are saved with the game) and retired ones. Above 25
// records a short- or long-lived ring retires its oldest effect (it stops
// emitting and moves to the retired ring); a full ring (the retired one,
// in practice) ends its oldest effect at once (life time 1 ms). So at most
// 26 effects of each kind play, and 32 stop. Short-lived effects out of
// the camera's view are not made at all.
//
// A second path plays an effect from a ready particle model (free
// particles), last in, first out.
//
// Threads: play_particles and free_particles from any thread. The rings
// change only under the particle buffer lock, the free list only under the
// free-particles lock; the two are never held together, and neither is
// held while a particles object is changed: the object is in the
// scheduler once made, so the job places it and ends it through its own
// calls, which take its update lock (uobject_particles.h), and asks the
// entity registry to attach it to its parent (the attach pass parents it on
// the game thread, as other jobs walk the parent's children). The job that
// starts an effect is given its slot, not a copy: it checks under the lock
// that the slot still asks for the effect before it keeps the new object.
// The destructor withdraws every queued job of the level and waits for a
// running one before it lets go.

#include "core/containers/u_vector.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "core/threading/taskpool.h"
#include "core/types.h"
#include "uRender/models/model.h"

class u_archive;
class uobject;

// One effect request; copied by value with counted handles.
//
// Saved as "m" (pose), "v" (vec3f), "n" (effect name), "p" (u16 parent id,
// 0xFFFF for none), "b" (locator), "t" (u32 life time: the particles
// object's current one on save, 0xFFFFFFFF for none), "ac" (u32 colour).
struct level_particle_info {
    static constexpr u32 unlimited = 0xFFFFFFFF;

    matrix_43T pose;
    // Handed to the effect when it starts.
    _vec3<float> v = {0, 0, 0};
    str_shared name;
    // The object to attach the effect to; may be empty.
    gtl::weak_ptr<uobject> parent;
    // The attach point on the parent.
    str_shared locator;
    // The particles object playing the effect, once it exists.
    gtl::weak_ptr<uobject> particles;
    u32 life_time = unlimited;
    u32 color = 0;

    // The parent is found again by its id through the entity registry.
    void load(u_archive& in);
    void save(u_archive& out) const;
};

class level_particles {
public:
    enum buffer_kind : u32 { short_lived, long_lived, retired, buffer_count };
    static constexpr u32 ring_size = 32;
    // A ring holding more than this retires its oldest effect first.
    static constexpr u32 ring_keep = 25;
    // Short-lived effects play when a sphere of this radius (m) around them
    // is in the camera's view.
    static constexpr float view_radius = 10.0f;

    level_particles();
    ~level_particles();
    level_particles(const level_particles&) = delete;
    level_particles& operator=(const level_particles&) = delete;

    // Requests an effect of the named particle system; an empty or unknown
    // name, or a short-lived effect out of view, does nothing.
    void play_particles(const matrix_43T& pose, const _vec3<float>& v, const str_shared& name,
                        const gtl::weak_ptr<uobject>& parent, const str_shared& locator, u32 color);
    // Stores the record in the ring (retiring above 25) and queues the job
    // that starts it.
    void put_particles(const level_particle_info& record, buffer_kind buffer);

    // A new particles object playing the effect at `m`; empty for an empty
    // name or when the effect cannot play (the object is destroyed again).
    static gtl::weak_ptr<uobject> play_particles_ex(const _matrix& m, const _vec3<float>& v, const str_shared& name,
                                                    bool flag, u32 life_time, u32 color);
    // A new particles object named after the effect, without a pose; empty
    // when it cannot be made.
    static gtl::weak_ptr<uobject> play_particles_ex(const str_shared& name);

    // Plays the ready particle model at `m`, on a task-pool worker.
    void free_particles(const _matrix& m, const gtl::intrusive_ptr<urender::model>& model);
    // The job: serves the newest request.
    void free_particles_mt();

    // The long-lived effects whose particles object lives, oldest first, as
    // the array "long_particles".
    void save_long_particles(u_archive& out) const;
    // Plays every saved long-lived effect again, with an unlimited life.
    void load_long_particles(u_archive& in);

    // Records in the ring; the record at `index` from the oldest.
    u32 count(buffer_kind buffer);
    level_particle_info record(buffer_kind buffer, u32 index);

private:
    struct slot {
        level_particles* owner = nullptr;
        level_particle_info info;
        // The job that starts the slot's effect.
        void play_particles_mt();
    };
    struct ring {
        u32 head = 0;
        u32 tail = 0;
        u32 count = 0;
        slot slots[ring_size];
    };
    struct free_particles_info {
        matrix_43T pose;
        gtl::intrusive_ptr<urender::model> model;
    };

    // Caller holds the buffer lock. The slot index the record went to; a
    // record a full ring pushed out goes to `dropped`, whose effect the
    // caller ends once the lock is let go.
    u32 do_put_particles(const level_particle_info& record, ring& buffer, level_particle_info& dropped);
    // Takes the oldest record out (the slot is cleared, so that a job still
    // queued for it makes nothing).
    level_particle_info take_oldest(ring& buffer);
    void start_slot(slot& target);
    // The body of free_particles_mt.
    void play_newest_free_particles();
    // Withdraws the queued jobs and waits for the running ones.
    void cancel_jobs();

    mutable threading::spin_lock m_buffer_lock;
    ring m_rings[buffer_count];
    threading::spin_lock m_free_lock;
    u_vector<free_particles_info> m_free;
    // Both kinds of job, queued and not yet finished.
    threading::job_count m_jobs;
};
