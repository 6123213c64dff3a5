#pragma once
// bullet_server: flies every bullet of a level.
//
// The level owns one (clevel::bullets). Shooters hand it bullets with
// add_bullet from any thread; at the end of each game frame the game calls
// commit_events, which delivers on the game thread what the previous
// frame's jobs found (hits, fly-by sounds, marks, hit records queued with
// uobject::ph_hit), and then update_workload, which swaps the pending list
// into the working list and queues one task-pool job per bullet
// (cbullet::add_event). A job steps its own bullet (calc_bullet: one ray
// query through the ray front, entry and exit pairing, penetration, air
// events near the camera, gravity) and, under the mutex, re-queues the
// bullet when it still flies and appends its events. The frame drains the
// pool before it ends, so the next commit sees every event.
//
// A step runs only when it covers at least 0.033 s of flight and
// min_offset metres (tracers near the camera run every frame), so most
// bullets cast one ray every few frames; no step covers more than 1 s.
//
// Threads: `m_lock` ("game::bullets") guards the pending list, the event
// list and the drop counters. add_bullet: any thread. update_workload,
// commit_events, clear, load, save and the destructor: the game thread
// (the level's load steps on the loading thread while no frame runs). A
// job writes only its own record of the working list, which nothing
// resizes while jobs run (only update_workload, before queuing, and the
// destructor, after waiting for them, touch it). The first sights are
// appended by jobs and taken by commit_render_set, both under the lock.
// The jobs read other objects (where they stand, their collision forms,
// whether they live), which the death job changes: each job holds a share
// of the registry's serial-job claim (entities_core::ser_share, added for
// all of them by update_workload on the game thread and dropped as each is
// done), so no death is carried out while a bullet's ray runs.
// The render set is the main thread's: commit_render_set fills it under
// the lock, render reads it outside; a tracer's shooter, which may be stepping on a pool worker, is
// read under that object's update lock.

#include <atomic>
#include <utility>

#include "core/containers/u_vector.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/strings/u_string.h"
#include "core/threading/mutex.h"
#include "core/threading/taskpool.h"
#include "game/throwables/shooting_data.h"
#include "game/throwables/wave_data.h"
#include "physics/world/ray_query.h"
#include "sound/sound.h"
#include "uRender/models/model.h"

class entities_core;
class gather_context;
class u_archive;
class uobject;
struct ccartridge;
struct hit_info;

namespace game_material {
struct bullet_desc;
struct effect_desc;
struct mark_desc;
} // namespace game_material

// One bullet in flight: a plain value copied between the server's lists
// and into every event it makes.
class cbullet {
public:
    using model_ptr = gtl::intrusive_ptr<urender::model>;
    using object_ref = gtl::weak_ptr<uobject>;

    // Bits of `flags`: 0 to 7 the cartridge's low flag byte without bit 1.
    static constexpr u16 flag_tracer = 1u << 0;
    static constexpr u16 flag_explosive = 1u << 2;
    static constexpr u16 flag_trail_done = 1u << 7;
    static constexpr u16 flag_silent = 1u << 8;
    static constexpr u16 no_material = 0xFFFF;
    // Steps shorter than this are deferred (seconds).
    static constexpr float min_step_time = 0.033f;

    cbullet() = default;
    // `world` 0: pos and dir are the muzzle's, and are kept in the weapon's
    // frame until the first step (try_init) so that the shot leaves from
    // wherever the weapon is then.
    cbullet(const _vec3<float>& pos, const _vec3<float>& dir, const weapon_params& weapon_values,
            const ccartridge& ammo, const object_ref& initiator, const object_ref& weapon, int silent, int world);

    // speed x dir plus the weapon's velocity becomes dir and speed.
    void init_lin_vel();
    // Brings a shot kept in the weapon's frame into the world.
    void try_init();
    // Whether a step of t seconds may run now (see the essay).
    bool enough_time(float t, float min_offset) const;
    // The task-pool job: steps the bullet with the frame's time.
    void add_event();

    // Tracers (bullet_tracers.cpp). Whether the bullet has left
    // tracer_min_dist of its shooter (the initiator, else the weapon; true
    // when neither is alive), and that distance squared.
    std::pair<bool, float> need_tracer_min_dist() const;
    // Whether a tracer bullet passes near the camera: the points
    // tracer_radius ahead of the camera and ahead of the bullet lie closer
    // than twice the radius; and that bound squared.
    std::pair<bool, float> need_tracer_additional() const;
    // The first hit's trail, from `entry` metres back along dir to `hit`;
    // only beyond 20 m of flight, for a bullet with a trail mesh and time.
    void leave_trail(const _vector& hit, float entry) const;

    bool silent() const { return (flags & flag_silent) != 0; }
    bool explosive() const { return (flags & flag_explosive) != 0; }

    float power = 0;
    float impulse = 0;
    float power_falloff = 0;
    float impulse_falloff = 0;
    float speed = 0;
    float head_coef = 0;
    float fire_distance_min = 0;
    float fire_distance_max = 0;
    float fire_distance = 0;
    float pierce = 0;
    float tracer_scale_xy = 0;
    float tracer_scale_z = 0;
    float tracer_min_dist = 0;
    u16 material = no_material;
    bool shoot_through = false;
    model_ptr tracer;
    str_shared bullet_particles;
    str_shared impact_particles;
    model_ptr trail_mesh;
    u32 trail_time = 0;
    _vec2<float> trail_beg_scale_xy = {0, 0};
    _vec2<float> trail_end_scale_xy = {0, 0};
    float wm_size = 0;
    float k_monster_coef = 0;
    u16 flags = 0;
    wave_data blast;
    u32 hit_type = 5;
    u8 weapon_flags = 0;
    u8 weapon_flags2 = 0;
    bool needs_init = false;
    matrix_43T tracer_xform = {};
    _vector pos = {0, 0, 0, 1};
    _vector dir = {0, 0, 1, 0};
    object_ref initiator;
    object_ref weapon;
    float time_left = 0;
    float travelled = 0;
    _vec3<float> start_pos = {0, 0, 0};

private:
    // The particle tracer of a bullet that has no tracer model, made only
    // when it starts beyond tracer_min_dist and near the camera.
    void make_particle_tracer();
};

class bullet_server {
public:
    using object_ref = gtl::weak_ptr<uobject>;

    enum event_type : u32 { type_hit = 0, type_air = 1 };

    // What one hit delivers.
    struct hit_values {
        float power = 0;
        float impulse = 0;
    };

    // One bullet event, made by a job and delivered by commit_events.
    struct event {
        struct hit_info {
            _vector pos = {0, 0, 0, 1};
            _vector normal = {0, 1, 0, 0};
            float distance = 0;
            bool valid = false;
        };

        // The bullet as it was just before this event changed it.
        cbullet bullet;
        event_type type = type_hit;
        bool dynamic = false;
        hit_values hit;
        object_ref target;
        u32 element = 0;
        u16 geometry_material = 0xFFFF;
        u16 material = 0xFFFF;
        hit_info in;
        hit_info out;

        // By the attachment depth of the target: parents first.
        bool operator<(const event& other) const;
    };

    // The ray result of one hit object: its entry and its exit.
    struct rq_result {
        uspatial::rq_result in;
        uspatial::rq_result out;
    };

    // Lists that cannot grow drop what they would have held; one "!" line a
    // frame counts the drops.
    struct drop_counts {
        u32 bullets = 0;
        u32 events = 0;
    };

    static constexpr u16 reserved_pending = 100;
    static constexpr float max_step_time = 1.0f;
    // Metres past a bullet's tracer_min_dist where its first sight is drawn.
    static constexpr float first_sight_beyond = 1.0f;
    // Air events are made within this distance of the camera (metres).
    static constexpr float air_event_radius = 10.0f;
    static constexpr u32 flyby_sound_type = 38;

    bullet_server();
    // Withdraws the queued jobs of the working list's bullets and waits for
    // those already taken before the lists go.
    ~bullet_server();
    bullet_server(const bullet_server&) = delete;
    bullet_server& operator=(const bullet_server&) = delete;

    // Any thread. A bullet that the pending list cannot hold is counted and
    // dropped.
    void add_bullet(const _vec3<float>& pos, const _vec3<float>& dir, const weapon_params& weapon_values,
                    const ccartridge& ammo, const object_ref& initiator, const object_ref& weapon, int silent,
                    int world);
    // The bullets add_bullet has been handed since the server was made
    // (shots, not the steps of their flight). Any thread.
    u32 bullets_added() const { return m_added.load(std::memory_order_relaxed); }
    // Game thread, once per frame, before the frame's jobs run.
    void update_workload();
    // The serial step (game thread parked, no job running): keeps where the
    // camera stands for the next frame. The camera manager writes the
    // engine's camera in the frame's end work while bullet jobs, shooters
    // and the tracers' draw still run, so they measure "near the camera"
    // from this copy.
    void on_serial();
    // Where the camera stood at the last serial step. Any thread.
    const _vector& view_position() const { return m_view_position; }
    const _vector& view_direction() const { return m_view_direction; }
    // Game thread, after the frame's jobs have finished.
    void commit_events();
    // Destroys the pending bullets; the working list and the events stay.
    void clear();
    // Empties the pending list and keeps its storage, as the frame's swap
    // does (the frame benchmarks empty it between frames).
    void clear_pending();

    // Tracers (bullet_tracers.cpp), main thread. Copies the pending list
    // and takes the first sights into the render set under the lock;
    // the set grows only when they outgrow it.
    void commit_render_set();
    // commit_render_set, then adds the model of every tracer beyond its
    // shooter's distance and near the camera, scaled along its flight.
    void render(gather_context& context);
    u32 render_set_size() const { return m_render_set.size(); }
    // The tracers render has added since the server was made (main
    // thread, as render).
    u32 tracers_drawn() const { return m_tracers_drawn; }
    // The next trail key of the process: 1 to 15, then 0, and round again.
    // Any thread.
    static u32 next_trail_key();

    // "content\scripts\bullet_manager.bin" through the engine's
    // configuration; a missing record gets a "!" line and the defaults.
    void load();
    // The eight fields; a missing or non-finite float is 0 with a "!" line.
    void load(u_archive& in);
    void save(u_archive& out) const;

    // One flight step of `bullet` over `t` seconds (set to 0); appends its
    // events. True while the bullet still flies. Task-pool workers.
    bool calc_bullet(cbullet& bullet, u_vector<event>& events, float& t, bool& missed) const;
    // The power a hit delivers, and the share of the bullet that goes on
    // through the hit material (the step calls it for every hit).
    void object_hit(cbullet& bullet, const _vector& point, const rq_result& result, u16 material, hit_values& out,
                    bool& in_valid, bool& out_valid) const;
    void register_event(u_vector<event>& events, bool dynamic, cbullet& bullet, const rq_result& result,
                        u16 material) const;
    void register_event(u_vector<event>& events, const cbullet& bullet, const _vector& point) const;
    // The fly-by point of a bullet passing the camera before `nearest`.
    void add_air_event(u_vector<event>& events, const cbullet& bullet, float nearest) const;

    // Delivery, on the game thread.
    void play_flyby(const event& e) const;
    void static_object_hit(event& e);
    void dynamic_object_hit(event& e);
    void fire_on_shot(const cbullet& bullet, const hit_values& values, const event::hit_info& in,
                      const event::hit_info* in_local, const event::hit_info& out, const event::hit_info* out_local,
                      const object_ref& target, u32 element, u16 material, bool marks, u16 geometry_material) const;
    // Registers an explosive bullet's blast with the explosion manager.
    static void blast_of(const cbullet& bullet, const hit_values& values, const event::hit_info& in);
    void fire_effects(const game_material::effect_desc& effect, const object_ref& initiator,
                      const _vec3<float>& start, const object_ref& target, u16 element, const _vector& pos,
                      const _vector& normal, const _vector& dir, u32 sound_type, bool particles, bool explode,
                      const str_shared& impact_particles, const char* name, u16 geometry_material) const;
    // The impact particles' velocity: the bullet's direction plus the
    // moving body's; their surface value: the level material's colour (0
    // off the level's geometry).
    static _vec3<float> impact_velocity(const object_ref& target, const _vector& dir);
    static u32 surface_value(u16 geometry_material);
    void fire_bulletmark(const game_material::mark_desc& mark, const object_ref& target, u16 element, float size,
                         const _vector& pos, const _vector& pos_bound, const _vector& normal) const;
    void fire_bloodmark(const event& e);
    // The hit record of a dynamic hit at `local` (the target's or its
    // bone's space).
    hit_info make_hit_info(const event& e, const uobject& target, const _vector& local, bool skeletal) const;
    void play_explode_ps(const _matrix& where, const str_shared& name) const;

    // The description of what a bullet of `bullet_material` does on
    // `surface`: the bullet collection named after the bullet's material.
    // Null when either names none.
    static const game_material::bullet_desc* bullet_pair(u16 bullet_material, u16 surface);

    // The drops since the last update_workload (and logged there).
    drop_counts drops() const;
    u32 pending_count() const;
    // The power of pending bullet `index` (what a shot handed over); false
    // past the pending list. Any thread.
    bool pending_power(u32 index, float& power) const;
    // A copy of pending bullet `index`; false past the pending list. Any
    // thread.
    bool pending_bullet(u32 index, cbullet& out) const;
    u32 working_count() const { return m_working.size(); }
    u32 whine_count() const;
    // The events not yet committed.
    u32 event_count() const;

    // Parameters (load).
    u16 death_wallmark_material = 0xFFFF;
    float tracer_radius = 0;
    float min_offset = 0;
    float gravity_const = 0;
    float cancel_on_death = 0;
    float collision_energy_min = 0;
    float collision_energy_max = 0;

private:
    friend class cbullet;

    using hold = threading::scoped_lock<threading::mutex>;

    void requeue(const cbullet& bullet);
    // A tracer bullet whose first step (from the muzzle `from` along
    // `heading`) flew past twice where a frame of a usual length would
    // first have drawn it (first_sight_beyond past its tracer_min_dist) is
    // kept to be drawn there once: at a few frames a second a bullet
    // crosses the hall in one step and would otherwise never be seen near
    // the shooter, or at all. Job threads, under m_lock.
    void keep_first_sight(const cbullet& bullet, const _vector& from, const _vector& heading);
    void append_events(u_vector<event>& events);
    void load_whine_sounds();
    void withdraw_jobs();
    // Helps the pool until no job of the server waits or runs.
    void wait_for_jobs();
    // `count` jobs are done (run, blanked, or found no level): their shares
    // of the claim are dropped, then they are counted off.
    void jobs_done(u32 count);
    void log_drops();

    mutable threading::mutex m_lock{"game::bullets"};
    u_string<32> m_whine_text;
    u_vector<usound::sound> m_whine_sounds;
    u_vector<cbullet> m_pending;
    u_vector<cbullet> m_working;
    u_vector<cbullet> m_render_set;
    // First sights kept since the last commit_render_set.
    u_vector<cbullet> m_first_sights;
    u32 m_tracers_drawn = 0;
    u_vector<event> m_events;
    drop_counts m_drops;
    // Jobs queued and not finished; each job's last step counts itself off.
    std::atomic<u32> m_running{0};
    // The registry whose serial-job claim the running jobs share (set by
    // update_workload while none runs); null without a registry.
    entities_core* m_claim = nullptr;
    // Counted by add_bullet on whichever thread shoots.
    std::atomic<u32> m_added{0};
    // Written only by on_serial.
    _vector m_view_position = {0, 0, 0, 1};
    _vector m_view_direction = {0, 0, 1, 0};
};
