#pragma once
// explosion_manager: every blast of the game, advanced over frames.
//
// A producer (an explosive object, an explosive bullet) fills one
// explosion_data and hands it to register_explosive, from any thread. Once
// per game frame the game queues process() as a task-pool job: it takes the
// queued registrations over into working records (workdata) and advances
// each blast through four stages (explosion_stages.cpp): gather the objects
// in reach, probe the free space around the blast, cast rays from that
// space to every candidate, deliver hits to those a ray reached. The probe
// and ray stages queue jobs of their own; the game drains the pool before
// the frame ends, so the next process() reads every result.
//
// Budgets spread large blasts over frames: ordinary blasts (raycast type
// 0) advance one a frame, fast ones (1) two, propagated ones (2) four; 5
// probe jobs, 20 ray jobs and 20 hits a blast and frame.
//
// Threads: `m_lock` guards the queue, the pending clear, the refusal count
// and the game-thread work lists. register_explosive and clear: any thread.
// process: one task-pool job at a time (the game queues one a frame, after
// the frame's object updates, and the job holds a share of the entity
// registry's claim until its stage jobs are done: object updates and the
// death job, which write where objects stand and whether they live, never
// run beside the stages); the lists and the workdata are
// touched only by it and by the stage jobs it queues, which share a
// workdata through atomic counters and its `rng_lock`. What belongs to the
// game thread (moving a producer's light, telling a hand grenade that its
// blast struck) is queued on the game-thread work lists and applied by
// commit_game_work when the next frame's explosion work starts.

#include <atomic>

#include "core/containers/u_hvector.h"
#include "core/containers/u_vector.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/threading/mutex.h"
#include "core/threading/taskpool.h"
#include "game/throwables/wave_data.h"
#include "uRender/lights/light.h"

class entities_core;
class uobject;

// One blast, as its producer describes it.
struct explosion_data {
    using object_ref = gtl::weak_ptr<uobject>;
    using light_ptr = gtl::intrusive_ptr<urender::light>;

    static constexpr u32 invalid_clsid = 0xFFFFFFFF;
    static constexpr u16 no_sector = 0xFFFF;

    // The outer radius: blast_radius_max, at least blast_radius_min + 0.001.
    float outer_radius() const;
    // Exchanges the contents with `other` (references included).
    void swap(explosion_data& other);

    // The blast of an explosive bullet at `position`; false, leaving `data`
    // untouched, when the initiator or the weapon is gone.
    static bool create_bullet_explosion(explosion_data& data, u32 key, const _vector& position,
                                        const wave_data& wave, float hit_scale, float impulse_scale,
                                        const object_ref& initiator, const object_ref& weapon, u32 clsid);

    _matrix xform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    _vector box_center = {0, 0, 0, 0};
    _vector box_extent = {0, 0, 0, 0};
    _vector position = {0, 0, 0, 1};
    wave_data wave;
    object_ref initiator;
    light_ptr light;
    u32 key = 0;
    object_ref source;
    u32 weapon_clsid = invalid_clsid;
    u16 sector = no_sector;
};

class explosion_manager {
public:
    using object_ref = gtl::weak_ptr<uobject>;

    enum eprocess_stage : s32 { stage_gather = 0, stage_probe = 1, stage_rays = 2, stage_hits = 3 };

    // A stage's answer.
    static constexpr s32 stage_again = 0;
    static constexpr s32 stage_done = 1;
    static constexpr s32 stage_nothing = 2;

    static constexpr u32 probe_count = 20;
    static constexpr u32 ray_jobs_per_frame = 20;
    static constexpr u32 hits_per_frame = 20;
    static constexpr u32 queue_limit = 0xFFFF;

    // One candidate target. Copies read the atomic counters once.
    struct entitydata {
        entitydata() = default;
        explicit entitydata(const object_ref& target) : object(target) {}
        entitydata(const entitydata& other);
        entitydata& operator=(const entitydata& other);

        _vector position = {0, 0, 0, 1};
        _vector normal = {0, 1, 0, 0};
        std::atomic<s32> hits{0};
        object_ref object;
        s32 casts_wanted = 0;
        std::atomic<s32> casts_done{0};
    };

    // One free-space probe around the blast.
    struct spheredata {
        spheredata() = default;
        spheredata(const spheredata& other);
        spheredata& operator=(const spheredata& other);

        _vector end = {0, 0, 0, 1};
        _vector up = {0, 1, 0, 0};
        std::atomic<s32> claimed{0};
        _vector dir = {0, 1, 0, 0};
        float free_ratio = 0;
        std::atomic<s32> done{0};
    };

    // One working blast. Held by pointer in the lists, so that removing
    // another blast never moves a record whose jobs still run.
    struct workdata {
        explicit workdata(const explosion_data& blast, u32 seed);

        // One draw (0..32767) of the blast's generator, under rng_lock.
        u32 draw();
        float unit() { return float(draw()) / 32767.0f; }
        // The job bodies (explosion_stages.cpp).
        void stage_sphere_cast_mt();
        void stage_cast_mt();

        explosion_data data;
        u_vector<spheredata> spheres;
        u_vector<entitydata> entities;
        s32 stage = stage_gather;
        std::atomic<s32> rng_lock{0};
        u32 rng = 0;
        // The stage jobs queued and not yet finished.
        threading::job_count jobs;
    };

    // One queued registration.
    struct regdata {
        explosion_data data;
        u32 apply_hits = 0;
    };

    using work_list = u_vector<workdata*>;

    static explosion_manager& instance();

    explosion_manager() = default;
    // Waits for the stage jobs still queued or running.
    ~explosion_manager();
    explosion_manager(const explosion_manager&) = delete;
    explosion_manager& operator=(const explosion_manager&) = delete;

    // Any thread. Takes `data` over (the caller keeps an empty record). A
    // blast whose outer radius is under 0.1 m is dropped; one the full
    // queue cannot hold is refused and counted (one "!" line a frame).
    void register_explosive(explosion_data& data, int apply_hits);
    // Any thread: the next process() discards every blast, queued or not,
    // and the registrations of the same engine time (those of the level
    // going away); one of a later time (the next level's, should no
    // process() have run since) is kept.
    void clear();
    // The frame's driver (see the essay). Waits first for the stage jobs of
    // the previous frame, should the caller not have drained the pool.
    void process();
    // Game thread: queues process() as a task-pool job, after the one
    // queued last has finished, with a share of the registry's claim.
    void queue_process();
    // Game thread, before process() is queued: applies what the last
    // frame's stages handed to the game thread (light moves, then the
    // grenades' on_stage_hit, each for a grenade still alive).
    void commit_game_work();

    static workdata* find_data(const work_list& list, u32 key);

    // Hits delivered since start-up (what a demo reports).
    u32 hits_delivered() const { return m_hits.load(std::memory_order_relaxed); }
    // Game thread, between frames (the pool drained): whether a blast set
    // off still has hits to deliver, queued or under way. A prepared blast,
    // waiting for its set-off, does not count.
    bool delivering_hits();
    const work_list& active() const { return m_active; }
    const work_list& prepared() const { return m_prepared; }

private:
    // The stage pass over one list; the number of blasts advanced.
    u32 process(work_list& list, s32 stage_limit);
    void process_regdata(regdata& reg);
    void update_workdata(workdata& w, explosion_data& data);
    // 1 keep the blast, 0 it is done.
    s32 process_stage(workdata& w);
    s32 do_process_stage(workdata& w);
    void destroy(workdata* w);
    void destroy_all(work_list& list);
    void nudge_light(workdata& w);
    void drop_cleared_queue();
    // The hit stage's call of a hand grenade source, handed over.
    void hand_stage_hit(const explosion_data& data);
    void process_job();
    void wait_for_stage_jobs();

    // The stages (explosion_stages.cpp).
    s32 stage_box(workdata& w);
    s32 stage_sphere_cast(workdata& w);
    s32 stage_cast(workdata& w);
    s32 stage_hit(workdata& w);

    struct light_move {
        explosion_data::light_ptr light;
        _vec3<float> position;
    };

    threading::spin_lock m_lock;
    u_hvector<regdata, 1> m_queue;
    u32 m_clear_pending = 0;
    // The engine time of the pending clear, and whether the queue holds
    // only registrations made after it.
    u32 m_clear_time = 0;
    bool m_queue_after_clear = false;
    u32 m_refused = 0;
    u_vector<light_move> m_game_work;
    u_vector<object_ref> m_stage_hits;
    work_list m_prepared;
    work_list m_active;
    threading::job_count m_process_job;
    // The registry whose claim the queued process job shares (set by
    // queue_process, dropped by the job).
    entities_core* m_claim = nullptr;
    std::atomic<u32> m_hits{0};
};
