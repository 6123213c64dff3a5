#pragma once
// cnxph_world: the working physics world over the middleware layer (px).
//
// What it owns: the px::physics object (made by create, freed by destroy),
// a level's main scene and second scene (load_cur_scene to
// cleanup_cur_scene), the stepper of the main scene, the simulator thread
// "vEdiroz :: PhysX simulator", the event queues, the sleep guard, the
// scenes' deferred-release lists and a scene's six particle effects
// (physics/fluids/nx_fluid.h).
//
// One frame (secondary thread, frame_step): wait for the simulation started
// last frame, pull the moved poses into the physics elements, drain the
// queues, construct new particle effects, run the sleep guard, update the
// movement controls on the pool's workers, commit the character
// controllers (created ones join, released ones go, each one's recorded
// move reaches its body), then signal the simulator thread, which steps
// the main scene under the world mutex "NX locker" while the game frame
// goes on (each substep: force fields, the particle effects' commit, the
// scene's step, whose particle solver is split over the pool through
// g_scheduler). Game code therefore sees physics results one frame late.
// While a level loads the loading thread steps once at a time
// (perform_one_simulation_step).
//
// Queues: any thread may add to them (each under its own spin lock, never
// the world mutex, so a producer never waits for a running simulation);
// update_queues drains them under the world mutex on the physics side.
// Handlers run without the queue's lock and may queue again.
//
// Contacts (physics/world/nx_contacts.h): the simulation's contact reports are
// validated and recorded on the simulator thread; each drain merges them
// into hits on the touched objects and calls of the level's static
// callback, and takes the bodies that touched the bottom plane out of
// their shells.
//
// Sleep guard: every element the simulation wakes is listed; one that stays
// awake 15 s of game time (7 s for a shell with its own inclusion group)
// without being disturbed is put to sleep, so jittering bodies cannot keep
// the simulation busy. Paused time does not count.
//
// Released actors leave their scene at once (queries stop seeing them) and
// are destroyed five scene timestamps later, when the stepper's sweep after
// each substep finds their stamp passed; releasing the scene destroys what
// is still pending.
//
// Services for any game thread: actor creation and release, forces on
// movement controls and shells (apply_force, which the commander's force
// actions call), overlap queries, and the statistics lines drawn with a
// font (the counts are read from the main scene when drawn).
//
// Shut-down: destroy() joins the simulator thread before the physics
// object goes, so nothing the thread reads is freed under it.

#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "core/memory/intrusive_ptr.h"
#include "core/threading/mutex.h"
#include "core/threading/relaxed.h"
#include "physics/collection/physics_models.h"
#include "physics/controllers/nx_character.h"
#include "physics/fluids/nx_fluid.h"
#include "physics/forms/cform.h"
#include "physics/forms/cnx_mesh.h"
#include "physics/forms/cnx_raycast_scene.h"
#include "physics/forms/cnx_shape.h"
#include "physics/px/px.h"
#include "physics/px/px_particles.h"
#include "physics/shells/nx_element.h"
#include "physics/shells/physics_shell.h"
#include "physics/world/command_queue.h"
#include "physics/world/nx_contacts.h"
#include "physics/world/ph_lockable.h"
#include "physics/world/physics_world.h"

class uph_shape_base;
class base_force_field;
class cform_nxmesh_static;
class CharacterControllerManager;
struct NX_ACTOR_DESC;
namespace uspatial {
struct oq_result;
}

// The element of an actor whose first shape is one of its pieces (its user
// data then holds the element as a cnxph_element*); null for every other
// actor. The caller holds the actor's scene lock.
cnxph_element* actor_element(px::rigid_actor& actor);

struct trigger_event {
    gtl::weak_ptr<uph_shape_base> trigger;
    gtl::weak_ptr<uph_shape_base> other;
    // 0 entered, 1 left.
    s32 kind = 0;
};

struct sleep_event {
    gtl::weak_ptr<cphysics_base> body;
};

// A shell's joints interpolated once a frame over [start, end] (engine
// milliseconds).
struct interp_event {
    gtl::weak_ptr<cphysics_shell> shell;
    u32 start = 0;
    u32 end = 0;
};

// A movement control to build on the physics side, if it still lives.
struct mc_ctor_event {
    gtl::weak_ptr<uph_shape_base> owner;
    nx_character* control;
};

// A movement control the queue keeps alive until its body is gone.
struct mc_release_event {
    gtl::intrusive_ptr<uph_shape_base> owner;
    nx_character* control;
};

// A release handed to the physics side: the queue holds the last
// references of the form or the destructed shell until the drain, which
// lets them go on the physics side under the world mutex.
struct release_event {
    gtl::intrusive_ptr<icform> form;
    gtl::intrusive_ptr<cphysics_shell> shell;
};

class cnxph_world;

// One queue of records from any thread to the physics side. Counts are 32
// bits: nothing queued is ever dropped for want of room.
template <class T>
class event_manager {
public:
    struct entry {
        cnxph_world* world;
        T record;
    };

    // Any thread: copies (or moves) the record in under the spin lock.
    void add(cnxph_world* world, T record)
    {
        threading::scoped_lock<threading::spin_lock> hold(m_lock);
        m_entries.push_back(entry{world, std::move(record)});
    }
    // Takes every entry out, leaves a fresh buffer of n x 5/4 behind (for
    // n up to 52,428, the size the queue has always reserved), then hands
    // each entry with a world to handle(world, record) in queue order.
    // Entries added meanwhile wait for the next drain.
    template <class Handler>
    void process(Handler&& handle)
    {
        std::vector<entry> taken = take();
        for (entry& each : taken)
            if (each.world)
                handle(*each.world, each.record);
    }
    // Drops every entry without handling it.
    void clear() { std::vector<entry> dropped = take(); }
    u32 size()
    {
        threading::scoped_lock<threading::spin_lock> hold(m_lock);
        return u32(m_entries.size());
    }
    // The room the last drain left for the next one.
    u32 reserved()
    {
        threading::scoped_lock<threading::spin_lock> hold(m_lock);
        return u32(m_entries.capacity());
    }

private:
    std::vector<entry> take()
    {
        std::vector<entry> fresh;
        threading::scoped_lock<threading::spin_lock> hold(m_lock);
        const size_t count = m_entries.size();
        if (count >= 1 && count <= 52428)
            fresh.reserve(count * 5 / 4);
        std::swap(fresh, m_entries);
        return fresh;
    }

    threading::spin_lock m_lock;
    std::vector<entry> m_entries;
};

// The scene's list of actors (or particle objects) released but not yet
// destroyed.
struct nx_base2rem {
    px::rigid_actor* object;
    px::particle_system* particles;
    u32 stamp;
    void release() const
    {
        if (object)
            object->release();
        if (particles)
            particles->release();
    }
};

// Steps one scene in fixed substeps; the time beyond the substeps of one
// call stays in the accumulator for later calls.
class nx_world_stepper {
public:
    nx_world_stepper(px::scene& scene, float step, u32 max_substeps)
        : m_step(step), m_max_substeps(max_substeps), m_scene(scene)
    {
    }
    // Adds dt to the accumulator and runs up to the maximum of substeps;
    // answers how many ran. Each substep ends with the world's sweep of
    // deferred releases.
    u32 simulate(cnxph_world& world, float dt);

    threading::semaphore done;
    float accumulator = 0;
    float m_step;
    u32 m_max_substeps;
    px::scene& m_scene;
};

// The movement controls' side of a physics frame: their positions recorded
// before a simulation, and their update after it spread over the pool.
class mc_updater {
public:
    // Before the simulation starts: each control's position.
    void record(const std::vector<nx_character*>& controls);
    // After it: every control once, on this thread and at most `workers` - 1
    // pool jobs at once (no more than there are runs of controls to claim),
    // under the control's write lock: on_after_simulation
    // with its position now and the recorded one (now, when it has none),
    // then _ffs_update, then its position is recorded for the next update
    // (so record need not follow). Returns when every control is done; the
    // waiting thread runs pool jobs meanwhile.
    void update(const std::vector<nx_character*>& controls, u32 workers);

private:
    struct position {
        nx_character* control;
        _vec3<float> at;
    };
    void work();
    _vec3<float> recorded(u32 index, nx_character& control) const;

    // Counted in 32 bits: every control keeps its record.
    std::vector<position> m_positions;
    // What each control's update records, written by the job that updated
    // it (one slot each); the next update's m_positions once all are done.
    std::vector<position> m_next_positions;
    const std::vector<nx_character*>* m_controls = nullptr;
    // The first control of the next run a job claims.
    std::atomic<s32> m_next{0};
    std::atomic<u32> m_active{0};
};

// Work the physics layer splits off itself goes to the task pool's separate
// ring; `inprogress` counts what was handed over and has not finished. The
// main scene's dispatcher.
class mt_scheduler final : public px::cpu_dispatcher {
public:
    // Any thread: queues the work on the pool's separate ring (or runs it
    // at once when the ring is full).
    void add_sep(const task& work);
    void submit(const task& work) override { add_sep(work); }
    // The pool's workers W (at least 1); 1 with ph_split_serial.
    u32 worker_count() const override;
    static std::atomic<s32> inprogress;

private:
    // Runs one handed-over task (a pool job).
    void execute();

    threading::spin_lock m_lock;
    std::vector<task> m_tasks;
};
extern mt_scheduler g_scheduler;

// The physics library's error report: warnings and information are
// logged; everything else (the layer's refusals among it) only while
// `report_errors` is set.
struct nx_error final : public px::error_callback {
    static constexpr u32 debug_info = px::error_code::debug_info;
    static constexpr u32 debug_warning = px::error_code::debug_warning;
    static constexpr u32 invalid_parameter = px::error_code::invalid_parameter;
    static constexpr u32 perf_warning = px::error_code::perf_warning;
    void report_error(u32 code, const char* message, const char* file, int line) const override;
    bool report_errors = false;
};
extern nx_error error_report;

class cnxph_world final : public cphysics_world {
public:
    cnxph_world();
    ~cnxph_world() override;

    bool create() override;
    void destroy() override;
    void cleanup_cur_scene(bool full, bool unregister) override;
    void load_cur_scene(bool register_frame) override;
    void frame_step(float dt) override;
    void set_static_callback(physics_static_callback callback) override { m_static_callback = callback; }
    void setup_base_materials() override;
    void on_frame_register() override { m_registered = true; }
    void on_frame_unregister(bool patch) override;
    icform* get_super_static() override { return m_super_static.get(); }
    bool update_mcs() override { return m_in_flight; }
    commander::commander* commander() override { return &m_commander; }
    bool statistic_coarse(urender::font& font) override;
    void statistic(urender::font& font) override;
    void perform_one_simulation_step() override;
    s32 advanced_physX_enabled() override;
    bool check_gpu_support() override { return advanced_physX_enabled() != 0; }
    void update_queues() override;
    void patch_queues() override;
    bool queues_isnt_empty() override;
    void physics_shell_link_to_obj(cphysics_shell* shell, u16 point, uphysics::iphysics_owner* target, u16 target_point,
                                   float distance) override
    {
        if (shell)
            shell->link_to_obj(point, target, target_point, distance);
    }
    // A shell for the owner (cphysics_shell::create_mt_safe_ex).
    cphysics_shell* create_shell(const shell_create_params& params, u_archive* in, u16 version) override;

    // ---- force fields (nx_world_ff.cpp) ----
    uphysics::i_ph_force_field* create_force_field(const gtl::weak_ptr<uobject>& owner) override;
    void destroy_force_field(uphysics::i_ph_force_field* field) override;
    uphysics::i_ph_force_field* invoke_explosion_field(const _vec3<float>& center, float radius, float power,
                                                       float speed, u32 lifetime) override;
    uphysics::i_ph_force_field* invoke_wakeup_field(const icform_shape::shape_list& shapes,
                                                    const gtl::weak_ptr<uobject>& object) override;
    uphysics::i_ph_force_field* invoke_mc_field(const icform_shape::shape_list& shapes, float power,
                                                const _vec3<float>& velocity, int rigid, int cloth,
                                                int fluids) override;
    // The fields' step on the physics side, once per substep before the
    // scene's: with `update` each field's update and the list dropping the
    // destroyed ones; with `simulate` the (at most 12) active fields
    // nearest the view pushing what they touch; with `report` breakable
    // pieces they touch are split off. The stepper updates and reports on
    // a frame's first substep only.
    void ffs_update(int update, int simulate, int report);
    // Makes every self-destruct field expire, then updates (scene
    // cleanup, before ffs_cleanup).
    void _ffs_force2destruct();
    // Splits the breakable pieces a field with the break flag touched.
    void ffs_split(base_force_field& field);
    // The fields in the world's list.
    u32 force_field_count();
    // The fields in the list and the active ones among them.
    void ffs_count(u32& whole, u32& active);
    static constexpr u32 max_simulated_fields = 12;

    // ---- contacts (nx_world_contacts.cpp; see physics/world/nx_contacts.h) ----
    // The unsafe half: simulator thread and controller moves; takes only
    // the contact lock.
    // One reported pair with the pair header's two actors.
    void process_contact_unsafe(const px::contact_pair& pair, px::rigid_actor* const* actors);
    // Two kinematic bodies touch: a body geometry pushed into a controller
    // of another object becomes a contact; 1 when one was recorded.
    int process_kin2kin_contact_unsafe(px::rigid_actor& a, px::rigid_actor& b);
    // A body's shape pushed against a character controller (5 m/s and up,
    // the velocity limited to 20 m/s).
    void hit_mc(px::shape* shape, nx_character* control);
    // Records (s0, s1) and, with `both`, (s1, s0) at the point.
    void add_incoming_contact_unsafe(uph_shape_base* s0, uph_shape_base* s1, const _vec3<float>& vel0,
                                     const _vec3<float>& vel1, const _vec3<float>& point,
                                     const _vec3<float>& normal, bool both);
    void add_incoming_contact_unsafe(const incoming_contact& contact);
    // Speed, energy and distance tests; `speed` is the relative speed of an
    // accepted contact.
    int valid_incoming_contact_unsafe(uph_shape_base* s0, uph_shape_base* s1, const _vec3<float>& rel_vel,
                                      float& speed);
    int valid_incoming_contact_unsafe(px::rigid_actor& a, px::rigid_actor& b);
    // A pair with the bottom plane: the other shape is listed for removal
    // from its shell and the contact is not reported.
    bool check_for_downplane_unsafe(uph_shape_base* a, uph_shape_base* b);
    // Appends a built record under the contact lock (past 65,535 records
    // between drains: dropped).
    void push_contact(contact_desc&& record);
    // The processing half, on the physics side once per drain.
    void process_contacts();
    void add_filtered_contact(const contact_desc& record, u32 time, bool unfiltered);
    // Each listed body's element is taken out of its shell.
    void process_penetrations();
    void deinit_penetrations();
    // Drops every record, remembered contact and listed penetration.
    void clear_contacts();
    u32 contact_count();
    u32 contact_memory_count();
    u32 penetration_count();

    // ---- the library's objects ----
    px::physics* sdk() const { return m_sdk; }
    px::scene* main_scene() const { return m_scene; }
    px::scene* second_scene() const { return m_second; }
    // The main scene's character controllers; null without a scene.
    CharacterControllerManager* controller_manager() const { return m_cct_manager; }
    // Empties every controller's geometry cache at the next state commit.
    void reset_cct_internal_cache();
    px::material* mtrl_preset2mtrl(u32 preset) const { return preset < 4 ? m_materials[preset] : nullptr; }
    physics_static_callback static_callback() const { return m_static_callback; }
    void lock_simulation() { m_locker.lock(); }
    void unlock_simulation() { m_locker.unlock(); }
    u64 substep_total() const { return m_substeps; }
    float step_length() const { return m_step_length; }
    // The time the current frame hands the stepper.
    float frame_delta() const { return m_frame_delta; }
    // Where the simulation measures camera distances from (contact
    // validation, the force-field ranking): the engine camera's position as
    // the stepping thread saw it when it started this simulation. The
    // camera manager moves the engine camera while the simulation runs, so
    // the simulator thread never reads the camera itself.
    px::vec3 view_position() const { return m_view_position; }

    // ---- queues (any thread) ----
    void add_trigger_event(const trigger_event& event) { m_triggers.add(this, event); }
    void add_sleep(const sleep_event& event, bool awake);
    void add_release_event(icform* form);
    void add_release_event(cphysics_shell* shell);
    // Interpolates the shell's joints once a frame until the window ends.
    void add_interp_event(cphysics_shell* shell, u32 start, u32 end);
    // The control's _setup runs at the next drain, on the physics side,
    // when the control still lives then.
    void add_mc_ctor_event(nx_character* control);
    // The queue holds a reference: each drain lets it go once the
    // control's body is gone (actor_live clear), else queues it again.
    void add_release_event(nx_character* control);
    void add_s2s(const sleep_event& event, u32 timeout);
    // The guard's timeout of a body: 7 s for a shell with its own inclusion
    // group, 15 s otherwise.
    static u32 s2s_timeout(const cphysics_base& body);
    void update_s2ss();
    void reset_s2ss();

    // ---- events and buoyancy (nx_world_water.cpp) ----
    // A trigger crossing: water zones take their own events, other owners
    // hear it through uobject::ph_on_trigger.
    void on_event(const trigger_event& event);
    // An element's (or shell's) sleep state changed: its shell is told.
    void on_event(const sleep_event& event);
    // Enter and exit events on both sides; enrols or removes the element.
    void on_water_event(const trigger_event& event);
    // Enrols the element under the shell's record at the water level; a
    // body denser than water (1000) is only slowed. False for a null or an
    // already enrolled element.
    bool add_buoyancy_object(cnxph_element* element, float level);
    bool rem_buoyancy_object(cnxph_element* element);
    // Each shell with elements in water applies its buoyancy, spread over
    // this thread and the pool's workers (one with "ph_buoyancy_serial").
    void update_buoyancy_objects();
    void _update_buoyancy_objects();
    // Waits for the buoyancy lock (a walk in progress); changes nothing.
    void reset_buoyancy_objects();
    u32 buoyancy_record_count();

    // ---- particle fluids (nx_world_fluids.cpp) ----
    gtl::intrusive_ptr<uphysics::i_ph_peffect> add_peffect(u8 kind) override;
    // The scene's six effects from the particle presets (a kind without a
    // usable preset gets none), each waiting for construction.
    void _init_fluids();
    // Destroys every effect and empties the list.
    void _deinit_fluids();
    // Constructs the waiting effects (before a step, secondary thread).
    void _update_fluids();
    // Each live effect's commit, before each substep.
    void simulate_fluids();
    // The debug view: the main scene's visualisation scale to 0; `on`
    // also culls it to a box about the camera.
    void enable_nxdbgr(int on);
    static constexpr u32 fluid_kinds = 6;

    // ---- deferred release (caller holds the scene's write lock) ----
    // With an actor: releases it at once (`immediate`) or four timestamps
    // on; without: releases the actors whose stamp has passed (all of them
    // with `immediate`).
    void nx_on_base_release_unsafe(px::rigid_actor* actor, px::scene& scene, bool immediate);
    // The same for a particle object taken out of the scene.
    void nx_on_base_release_unsafe(px::particle_system& particles, px::scene& scene, bool immediate);
    // Takes the actor out of its scene at once and defers its release;
    // clears the pointer.
    void nx_release_actor(px::rigid_actor*& actor);
    // The sweep after each substep, over every scene of the world.
    void sweep_releases();
    u32 pending_releases(const px::scene& scene);

    // ---- services ----
    px::rigid_actor* actor_create(px::scene* scene, const NX_ACTOR_DESC* desc, const char* name, int a, int b);
    void actor_release(px::rigid_actor*& actor);
    void shape_release(px::rigid_actor& actor, px::shape& shape);
    // The index and vertex counts of the named cloth model
    // (physics/cloth/cloth_model.h), loaded on first request.
    bool cloth_params(const char* name, u32& indices, u32& vertices) override;
    using overlap_delegate = fastdelegate::FastDelegate<void(uspatial::oq_result&)>;
    // Hands the delegate the object of every shape of the main scene that
    // one of the given shapes overlaps.
    void _overlap_query(px::shape** shapes, u32 count, const overlap_delegate& receiver);
    // A force (or impulse) on a movement control or else on the shell's
    // bone (0xFFFF: the whole shell); `local` gives it in the target's own
    // axes. Nothing while the engine is paused. A control receives it as
    // the acceleration force / "ph_mass"; a mass of 0 or below applies
    // nothing and logs one "!G" line.
    void apply_force(nx_character* control, cphysics_shell* shell, u16 bone, const _vec3<float>& force, bool local,
                     bool impulse);
    // A pulsing alpha for the statistics: 255 x sqrt|cos 2t|, t the
    // seconds since the engine started.
    static u8 animate_alpha_clr();

    // ---- collision meshes (emptied with the level's scene) ----
    cnx_mesh& meshes() { return m_meshes; }
    // The physics-model registry: committed at each step, cleared with the
    // level's scene.
    physics_models_storage& ph_models() { return m_ph_models; }
    // The bind-pose shapes of skeleton forms; made with the level's scene.
    cnx_raycast_scene* raycast_scene() const { return m_raycast.get(); }
    // The plane under the level's static collision; null without a scene
    // or static collision.
    uph_shape_base* bottom_plane() const { return m_bottom_plane.get(); }
    // Static-mesh forms with pieces in the scene: the scene's cleanup takes
    // their pieces down first, since their owners may outlive the scene.
    void static_form_built(cform_nxmesh_static* form);
    void static_form_gone(cform_nxmesh_static* form);
    // A shell put an element into the scene: the scene's cleanup empties
    // every shell still living (their owners may outlive the scene).
    void shell_built(cphysics_shell* shell);

    // ---- the simulator thread ----
    void simulator_start();
    // Stops the thread and waits for it to end.
    void simulator_stop();

private:
    struct scene_slot {
        px::scene* scene = nullptr;
        std::vector<nx_base2rem> pending;
    };
    struct buoyancy_record {
        gtl::weak_ptr<cphysics_shell> shell;
        u_vector16<gtl::weak_ptr<cnxph_element>> elements;
        float level = 0;
    };
    struct buoyancy_work {
        gtl::weak_ptr<cphysics_shell> shell;
        float level;
    };
    struct shell2sleep {
        gtl::weak_ptr<cphysics_base> body;
        u32 start;
        u32 timeout;
    };

    // Counts of the main scene, read when the statistics are drawn.
    struct statistics {
        u32 actors = 0;
        u32 dynamic_actors = 0;
        u32 awake_actors = 0;
        u32 joints = 0;
        u32 common_pairs = 0;
        u32 ccd_pairs = 0;
        u32 trigger_pairs = 0;
        u32 static_shapes = 0;
        u32 dynamic_shapes = 0;
        u32 fields_whole = 0;
        u32 fields_active = 0;
    };

    void apply_command_line();
    void refresh_statistics();
    void pull_poses();
    void step_settings();
    void run_next_frame();
    void take_view_position();
    void update_subsystems();
    void simulator_thread();
    void update_controls();
    void wait_last_frame();
    void drain_queues();
    void commit_controller_releases();
    void put_scene_to_sleep();
    void release_scenes();
    void release_extra_materials();
    void commit_controllers();
    void list_controls();
    void reset_cct_cache(const px::scene* scene);
    // The level's static collision: rebuilt from its kept meshes when the
    // world has one, else made by the form server.
    void load_super_static();
    void init_penetrations();
    struct contact_group;
    void group_contacts(const std::vector<contact_desc>& records);
    void deliver_group(const std::vector<contact_desc>& records, const contact_group& group, u32 now);
    // Takes down the pieces of every static-mesh form still built.
    void release_static_pieces();
    // Empties every shell still living.
    void release_shells();
    scene_slot* slot_of(const px::scene& scene);
    // Destroys every field and empties the list (the scene is going).
    void ffs_cleanup();
    void ffs_release();
    // Lists a made field; null (and the field gone) when it could not be
    // built.
    uphysics::i_ph_force_field* ffs_listed(base_force_field* field);

    commander::commander m_commander;
    cnx_mesh m_meshes;
    physics_models_storage m_ph_models;
    std::unique_ptr<cnx_raycast_scene> m_raycast;
    // Lives across level loads: destroyed (its meshes kept) at each scene
    // cleanup, rebuilt at the next load, dropped with the world.
    gtl::intrusive_ptr<icform> m_super_static;
    gtl::intrusive_ptr<uph_shape_base> m_bottom_plane;
    threading::spin_lock m_static_forms_lock;
    std::vector<cform_nxmesh_static*> m_static_forms;
    threading::mutex m_locker{"NX locker"};

    event_manager<trigger_event> m_triggers;
    event_manager<sleep_event> m_sleeps;
    event_manager<release_event> m_releases;
    event_manager<interp_event> m_interps;
    event_manager<mc_ctor_event> m_mc_ctors;
    event_manager<mc_release_event> m_mc_releases;

    px::physics* m_sdk = nullptr;
    px::scene* m_scene = nullptr;
    px::scene* m_second = nullptr;
    CharacterControllerManager* m_cct_manager = nullptr;
    scene_slot m_slots[2];
    px::material* m_materials[4] = {};
    physics_static_callback m_static_callback = nullptr;
    // Counted by the simulator thread, read by anyone: each read whole.
    threading::relaxed<u64> m_substeps = 0;

    threading::semaphore m_start;
    threading::semaphore m_done;
    std::thread m_simulator;
    std::atomic<bool> m_stop{false};
    bool m_results_consumed = true;
    bool m_in_flight = false;
    bool m_registered = false;
    nx_world_stepper* m_stepper = nullptr;
    // The movement controls of the main scene's character controllers, in
    // the controller manager's order (none until character controllers
    // exist), and their frame work.
    std::vector<nx_character*> m_controls;
    mc_updater m_mc_updater;
    // The frame step's copy of the active transforms.
    std::vector<px::active_transform> m_moved;
    float m_frame_delta = 0;
    // Written under the world mutex by the thread that starts a simulation.
    px::vec3 m_view_position{0, 0, 0};
    float m_step_rate = 60;
    float m_step_length = 1.0f / 60;
    u32 m_last_velocity_time = 0;

    threading::spin_lock m_s2s_lock;
    std::vector<shell2sleep> m_s2s_incoming;
    std::vector<shell2sleep> m_s2s_active;

    statistics m_stats;
    statistics m_stats_max;

    contact_lists m_contacts;
    // The processing half's scratch, reused between drains: record indices
    // in group order, the groups by target, and one group's sort keys.
    struct contact_group {
        const void* key;
        u32 first;
        u32 count;
    };
    std::vector<u32> m_contact_order;
    std::vector<contact_group> m_contact_groups;
    std::vector<u32> m_contact_slots;
    std::vector<u64> m_contact_keys;

    // The force fields' list and its lock (nx_world_ff.cpp); made on first
    // use.
    struct ff_registry;
    std::atomic<ff_registry*> m_ffs{nullptr};
    ff_registry& ffs();
    // The particle effects by kind (null where a kind has none), from scene
    // load to cleanup.
    threading::spin_lock m_fluids_lock;
    std::vector<gtl::intrusive_ptr<ph_fluid>> m_fluids;
    threading::spin_lock m_buoyancy_lock;
    std::vector<std::unique_ptr<buoyancy_record>> m_buoyancy;
    threading::spin_lock m_shells_lock;
    std::vector<gtl::weak_ptr<cphysics_shell>> m_shells;
    std::vector<buoyancy_work> m_buoyancy_work;
    std::atomic<s32> m_buoyancy_next{-1};
    std::atomic<s32> m_buoyancy_active{0};
};

// The volume estimate of an actor: 0.3 x (box of each shape + the sum so
// far), boxes inflated by 1.01; and its density by that volume.
float calc_actor_volume(px::rigid_actor& actor);
float calc_actor_density_unsafe(px::rigid_actor& actor);
float calc_actor_density_unsafe(px::rigid_actor& actor, float volume);

// The working world while one is installed; null otherwise.
cnxph_world* physics_world();
cnxph_world* get_nxphworld();

// The token after the first "-force_physx" (or "\"-force_physx") of the
// command line when one follows it, cut to 4,095 characters; null when
// there is none.
const char* force_physx_argument(const char* params, char (&value)[4096]);

// The world's console variables (plain globals; the frame step and the
// simulator thread read them without a lock).
extern float ph_step_fps;
extern s32 ph_step_maxsubdiv;
extern float ph_max_step_per_frame;
extern s32 ph_advanced_physX;
// 1: the work the world splits over the pool (the particle solver's
// chunks, the movement controls, buoyancy) runs on the splitting thread
// alone, the first tool for hunting a race.
extern s32 ph_split_serial;
