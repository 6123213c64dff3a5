#pragma once
// base_npc: the body of every NPC (humans and monsters), as the level sees
// it. The flags of its spawn data and its physics body (npc_physics: the
// capsule while it lives, the ragdoll once it dies) are here, and its view
// (the camera set and the shot effector), its eye cache, its hearing and
// its ground queries; the NPC kinds fill in the rest (motions). The body
// owns its brain through ibrain_unit (the AI,
// a layer above, implements it): the kinds give it one in their
// _construct, the body calls its frame between the AI position steps
// (ai_update) and commits its memory job at the end of its update.
//
// Declared here, below the game, because the player the object model sees
// is a body too; the code is the game's (game/npc/), which also owns the
// cameras this header only names.
//
// Requests to the body's animation graph go through the scripted mixin:
// the model's graph runner is bound when the model is created (the body
// receives its events and signals) and let go when it is deleted, and the
// tracked request's progress comes back through the saveable
// uobject::on_request_* callbacks, which this class hands to the mixin.
//
// The frame (game/npc/base_npc_frame.cpp): the scheduler runs
// update_xform, update_state and update_end holding the object's
// owner-thread lock; the brain's frame runs inside update_xform between two
// apply_ai_pos_rot, which write the transform back under that lock. Script
// toggles (vs_scheduler_reg, vs_action_toggle) take the same lock from the
// game frame.
//
// Threads: the thread that updates the NPC writes its fields; the flags
// are read by the level's mental manager from the threads that report
// mental states; the spatial flag bits (update_spatial_flags) change only
// by atomic or/and, as spatial queries read them on other threads;
// body_lock (game_shared_lock) guards what a station's calls into the brain
// and the brain's locked enemy and cover share; the eye cache is refreshed
// by any thread under its own spin lock (see update_cache); sounds arrive
// from the level's sound step, which runs with the task pool drained (no
// body update beside it); the sector point's lift is written by the
// updating thread and read by the renderer's gather jobs (an atomic: they
// run beside the update); the physics step's controller update
// (on_after_simulation, a task-pool worker holding the movement controller's
// write lock, no lock of the body) reads a free body's ai_pos and writes
// ai_pos and its pending bit for a player or a body riding a parent.

#include <atomic>
#include <cmath>
#include <memory>

#include "animation/ik/ik.h"
#include "animation/player/scripted.h"
#include "core/archive/serializable_callback.h"
#include "core/math/vector.h"
#include "core/threading/mutex.h"
#include "core/threading/owner_spin_lock.h"
#include "objects/base/ibrain_unit.h"
#include "objects/base/npc_commands.h"
#include "objects/kinds/brain_static_params.h"
#include "objects/kinds/centity.h"
#include "objects/kinds/npc_hit_processor.h"
#include "objects/motion/monster_base.h"
#include "objects/motion/motion_holders.h"
#include "objects/motion/npc_physics.h"
#include "objects/vs/entity_triggers.h"
#include "objects/vs/player_triggers.h"
#include "sound/sound_event.h"

class ai_script;
class base_npc_cameras;
struct base_npc_camera_data;
namespace ucover {
class cover;
struct link;
} // namespace ucover
namespace memory_space {
struct object_data;
} // namespace memory_space
namespace vs {
struct set_interest_request;
}
class ccamera_base;
class ccamera_shot_effector;

// The bits of base_npc::npc_flags. The six level-data bits (0x0010-0x0200)
// are the byte "base_npc_flags" shifted by 4, stored as read and written
// back unchanged.
namespace base_npc_flag {
// The attached-transform hand-over is done.
inline constexpr u16 attach_handed_over = 0x0001;
// The body's limbs follow the ground (limb and ground IK).
inline constexpr u16 update_ik = 0x0002;
// ai_pos waits to be copied into the transform.
inline constexpr u16 ai_pos_pending = 0x0004;
// The body yaw waits to be copied into the transform.
inline constexpr u16 yaw_pending = 0x0008;
// The level-data bits, and the byte's shift.
inline constexpr u16 level_data = 0x03F0;
inline constexpr u32 level_data_shift = 4;
// Under script control: the brain counts the body as controlled and the
// player's hits by a neutral scripted body throw no blood on the screen.
inline constexpr u16 scripted = 0x0020;
inline constexpr u16 vs_immortal = 0x0040;
// Bullets fly through the body (the script action "make invulnerable").
inline constexpr u16 vs_invulnerable = 0x0080;
inline constexpr u16 forbid_melee_kill = 0x0100;
inline constexpr u16 survival = 0x0200;
// The last step the AI asked for ended on another body's rim, short of
// where it went. Written and read on the body's update thread, which is
// the brain's: base_npc::move sets or clears it at every step, the
// locomotion driver clears it before a step and reads it after.
inline constexpr u16 held_by_body = 0x0400;
} // namespace base_npc_flag

// The bits of base_npc::anim_flags.
namespace base_npc_anim_flag {
// The body's steps start on the right foot (clear: on the left). The
// step-planned motor reads it when a walk begins on the ground or a scare
// ends; the last step before a cover lands by the motor's own foot.
inline constexpr u8 right_foot_first = 0x10;
} // namespace base_npc_anim_flag

// The angle `current` moved toward `target` by at most speed x dt, both
// quantized to 16 bits a turn and wrapped into [-pi, pi), never lagging the
// target by more than `max_lag`.
float angle_lerp(float current, float target, float speed, float max_lag, float dt);

class base_npc : public centity,
                 public npc_body_owner,
                 public ik,
                 public scripted_holder,
                 public scripted,
                 public sound_receiver {
public:
    // The class data of a body: the entity's, the body's movement record
    // (its capsule's sizes, speeds and jump), the names of its head, blast
    // and capsule bones, the height factor of its cameras, then its
    // cameras' sections (base_npc_cameras::class_data, the game's; always
    // there).
    struct static_params : centity::static_params {
        static_params();
        ~static_params();
        static_params(static_params&&) noexcept;
        static_params& operator=(static_params&&) noexcept;

        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;

        npc_physics::static_params physics;
        // The class's brain record, after the physics block; the brain
        // reads it through its static parameter pointer.
        ai_brain_unit_static_params brain;
        // The collision-attack bounds, after the brain's record.
        monster_base::static_params monster;
        // Bones of the body's skeleton by name: the head, the bone blasts
        // hit and the bone hits on the movement capsule land on.
        str_shared bone_head, bone_explosion_hit, bone_capsule_hit;
        // "camera_height_factor": the eye stands at this share of the
        // height of the body's current physics box. Not finite: 0, with a
        // line.
        float camera_height_factor = 0;
        std::unique_ptr<base_npc_camera_data> cameras;

        // ---- the record's own fields after the cameras, in file order
        // (game/npc/base_npc_params.cpp) ----
        // Push factors of a hit's impulse, [0, 300].
        float min_pforce_coef = 0, max_pforce_coef = 0;
        str_shared death_init_anim;
        str_shared death_face_anim[4];
        u32 footsteps_min_interval = 0;
        // "event_step_left", "event_step_right", "event_step_left_hand",
        // "event_step_right_hand", "event_jump_left", "event_jump_right",
        // "event_die_complete", "event_die_fall".
        str_shared events[8];
        str_shared bone_foot_left, bone_foot_right, bone_hand_left, bone_hand_right;
        // The sound types in the record's order (the file swaps sprint and
        // crouch).
        enum sound_type_index : u32 { st_walk, st_run, st_crouch, st_sprint, st_jump, st_landing, st_count };
        u32 sound_type_unknown = 0;
        u32 sound_types[st_count] = {};
        float fall_snd_min_impulse = 0, fall_snd_max_impulse = 0;
        // "walk_slowly_speed" .. "sprint_speed", by animation state.
        _vec3<float> speeds[5] = {};
        float strafe_coef = 0, backward_coef = 0, nostrafe_speed = 0;
        float free_accel = 0, alert_accel = 0, danger_accel = 0, sprint_accel = 0;
        u32 move_shape_type = 0, pathfind_shape_type = 0;
        struct avoid {
            float radius = 0, cost = 0;
        };
        avoid move_avoids[4], pathfind_avoids[4];
        float hit_impulse_upper_bound = 0;
        float wall_blood_distance = 0, wall_blood_dispersion = 0;
        bool wall_blood_animate = false;
        float width_coef = 0, height_coef = 0, strict_width_coef = 0, strict_height_coef = 0;
        u32 danger_delay = 0, uber_delay = 0, alert_delay = 0;
        bool full_scripted_motion_play = false, use_physics_in_movement = false, use_iks = false;
        bool can_avoid = false, can_push = false;
        float scripted_push_distance = 0, scripted_push_smooth = 0;
        float scripted_push_min_coef = 0, scripted_push_max_coef = 0;
        // Clamped to [0, 2].
        float foot_step_volume = 0, net_foot_step_volume = 0;
        u32 correct_hill_orient = 0;
        u32 crit_slowdown_interval = 0, crit_speedup_interval = 0;
        float die_hard_coef = 0;
        // By weapon class: duplet, duplet_2b, duplet_3b, duplet_4b, abzac,
        // uboynicheg, ashot, saiga, shotgun.
        float overpower_radius[9] = {};
        float overpower_dist_coef = 0;
        bool four_square_hit = false;
        float assault_taran_probability = 0;
        float wounded_level = 0, wounded_probability = 0;
        float illuminated_radius_near = 0, illuminated_radius_far = 0, illuminated_distance = 0;
        u32 illuminated_react_interval = 0;
        float illuminated_react_level = 0;
        float burn_health_falloff = 0, burn_health_sum = 0, burn_health_border = 0, burn_health_interrupt = 0;
        float break_attack_distance = 0;
        float corpse_detect_distance = 0, corpse_detect_dot = 0;
        // What the player's hits on the body show (the player's hits,
        // game/player/cplayer_hits.cpp): the blood on the player's screen
        // for close hits (`_gm` while the player's gas mask is on; the
        // shotgun class's own names and distance).
        float hud_blood_distance = 0, hud_blood_distance_shotgun = 0;
        str_shared hud_blood_particles, hud_blood_particles_gm;
        str_shared hud_blood_particles_shotgun, hud_blood_particles_shotgun_gm;
        // The distance within which the level's first human cheers a kill
        // of the player; not in the record: 0.
        float cheers_distance = 0;
    };

    base_npc();
    ~base_npc() override;
    base_npc* dcast_base_npc() override { return this; }
    // A body takes more blast rays than a prop of its size.
    u32 explosion_casts() const override { return 5; }
    // The bones the class data names for blast hits and capsule hits, in
    // the body's model (0xFFFF without a model, a skeleton or the bone).
    u16 bone_explosion_hit() const override { return m_explosion_bone; }
    u16 bone_capsule_hit() const override { return m_capsule_bone; }

    // Told that the body fired: a shot of `gun` (null for a thrown or
    // special hit) or the blast of `grenade`. The script's is-fire triggers
    // linked to the body hear it (game/npc/base_npc.cpp): a shot when the
    // gun lets their masks through, a dynamite when they ask for it.
    virtual void notify_is_fire(weapon* gun, dynamite* grenade);
    vs::listener_list<vs::itrigger_is_fire> is_fire_triggers;
    // ---- enemies, signals, melee notices (game/npc/base_npc_enemies.cpp) ----
    // Told that the body's blade begins a melee attack (the machete's
    // first blow): an NPC enemy is warned to dodge, 7 times in 10, for
    // melee_dodge_ms (the deadline held at the largest engine time).
    virtual void notify_melee_src();
    // Told that the body is a melee attack's target: the same warning to
    // its own brain.
    void notify_melee_dst();
    static constexpr u32 melee_dodge_ms = 300;
    // The brain's enemy as an NPC body; null for none or another kind.
    virtual base_npc* melee_enemy() const;
    // The animation graph's signals: the melee attack's start and its
    // blow ("melee_attack_starting", "melee_attack_started"), the class's
    // die-complete signal, and for an NPC but the level's player the jump's
    // and landing's step sounds of the ground's material pair.
    void on_signal(const str_shared& signal) override;
    // The class's surface coefficients ("strict_width_coef",
    // "strict_height_coef" when strict, else "width_coef", "height_coef").
    void surface_xform_coef(float& width, float& height, int strict) const override;
    // Whether `object` deserves the vision's attention (1) or not (0):
    // the player while he is the body's enemy or the body is calm; another
    // object within 20 m that lives and is the brain's enemy.
    using uobject::vision_priority;
    virtual int vision_priority(const object_ref& object, u32& priority) const;
    // The object's deactivation, then the brain's.
    void on_deactivate() override;
    // The body's listeners of a bump by another NPC (script triggers).
    struct movement_hit_listener {
        virtual ~movement_hit_listener() = default;
        virtual void check(base_npc* body, base_npc* pusher) = 0;
    };
    u_vector16<movement_hit_listener*> movement_hit_triggers;
    // The NPC that last bumped the body.
    object_ref last_movement_hit;
    // Told, in list order, that the body has entered its cover (begin) or
    // left it (end): the script's in-cover triggers linked to the body.
    void on_cover_enter();
    void on_cover_leave();
    vs::listener_list<vs::itrigger_in_cover> in_cover_triggers;
    // What the brain's perception tells the script triggers linked to the
    // body (game/npc/base_npc_enemies.cpp), on the thread that updates the
    // brain. An object seen (its visibility value) goes to the vision
    // listeners, a sound heard (its power) to the hearing ones; then, when
    // the object is there and dead and the last flag is set (seen clearly
    // enough, or heard at the danger level), to the corpse listeners.
    void on_vision_trigger(const uobject* object, float value, int at_threat, int corpse) const override;
    void on_sound_trigger(const uobject* object, float value, int light, int alert, int corpse) override;
    vs::npc_listener_list<vs::itrigger_feel> vision_triggers;
    vs::npc_listener_list<vs::itrigger_feel> hearing_triggers;
    vs::npc_listener_list<vs::itrigger_corpse> corpse_triggers;
    // A cover group was taken from the body: `cover_blocked` when it held
    // the body's cover, `path_blocked` when its cover path used it.
    void on_cover_locking(int cover_blocked, int path_blocked);
    vs::npc_listener_list<vs::itrigger_cover_locking> cover_locking_triggers;
    // The body stands off the navigation map by the squared distance (the
    // brain's update, only while someone listens).
    void on_ai_map_leaving(float squared_distance);
    vs::npc_listener_list<vs::itrigger_ai_map_state> ai_map_clamping_triggers;
    vs::npc_listener_list<vs::itrigger_ai_map_state> ai_map_leaving_triggers;
    // The brain started a melee attack of this body.
    virtual void on_melee_attack_started() {}
    // 0 when the body has no melee attack.
    virtual int melee_attack_type() const { return 0; }

    // The aim assist may turn a shot's point, direction and side (the
    // player's; bodies keep them).
    using uobject::auto_aim;
    virtual void auto_aim(_vector& point, _vector& direction, _vector& side) { (void)point, (void)direction, (void)side; }

    // The physics body, made on first use with the class's physics type;
    // it reads the class's movement record once the record is attached.
    npc_physics* physics_body();
    void on_load_static_data() override;
    // 0 while the body lives or dies (its capsule is its body: the level
    // data makes it no shell, and the world's collision test takes it as a
    // ragdoll-to-be), 2 once dead (the ragdoll).
    int get_ph_mode() const override { return is_alive() || is_dying() ? 0 : 2; }
    // A body with a model has its skeleton's collision form, whatever its
    // level data says, unless it is a ghost; without a model it has none.
    int get_cform_mode() const override;
    // Asked by other bodies' moves too (a walker keeping clear of the
    // player's capsule, on a task-pool worker), while this body's first
    // update may be making its physics body: read through m_body_made.
    mov_control* slow_mov_control() const override;
    // The body's own velocity: its physics body's (the movement control's,
    // or the ragdoll's once dead), not the object's from its spatial
    // record. That record is refreshed only when the body has moved far
    // enough, so a difference over it reads a standing body's settling by
    // a few centimetres as metres a second, and a throw inherits it. Zero
    // before the physics body is made.
    _vec3<float> lin_vel() const override;
    // The boxes of the body's movement control, over its feet: the current
    // one, the standing one (0) and the crouching one (1). A flat box (both
    // heights within 1e-7 of 0) stands as tall as its larger horizontal
    // extent. Without a physics body, the object's bounding box.
    void physics_box(_aabb3& box) const override;
    void physics_box_stand(_aabb3& box) const override;
    void physics_box_crouch(_aabb3& box) const override;
    // ---- placement and orientation (game/npc/base_npc_placement.cpp) ----
    // A teleport or a parent's move. Mode 0 (a soft placement) that moves
    // the body less than 0.001 m squared changes only the transform;
    // otherwise the physics body is teleported there, the body and head
    // angles become the transform's, the pending AI position and yaw are
    // dropped (ai_pos is the new position) and the IK state is reset.
    void force_transform(const _matrix& m, int flag) override;
    // Bodies scale between 0.85 and 1.15.
    void scale_limits(float& low, float& high) const override;
    // The body's angles, each wrapped into [-pi, pi), also as its
    // unaffected angles; unless it rides a living parent or a root mover
    // moves it, apply_ai_pos_rot then turns the transform to the new yaw
    // (base_npc_flag::yaw_pending).
    void set_body_angles(float pitch, float yaw, float roll);
    // The movement's angles, stored as given.
    void set_move_angles(float pitch, float yaw, float roll) { move_angles = {pitch, yaw, roll}; }
    // The body angles of `m`'s angles and, unless `body_only`, the head
    // angles too; set_angles_from_xform takes the body's own transform.
    void set_angles_from_matrix(const _matrix& m, bool body_only);
    void set_angles_from_xform(bool body_only) { set_angles_from_matrix(xform, body_only); }
    // The moving mode of the physics body's movement control (made first
    // when absent).
    void collision_mode(int mode);
    // Riding an attach point: a living body takes its parent's transform
    // (the entity's step), then process_attached_xform.
    void attached_xform(const _matrix& m, u32 dt) override;
    // The body's angles become the transform's, the head keeping its turn
    // from the body; the first call after an attach teleports the capsule
    // there (unless it stands on a live platform), later ones move it
    // over `dt` ms (base_npc_flag::attach_handed_over).
    virtual void process_attached_xform(const _matrix& m, u32 dt);
    // Attaching and detaching start the hand-over anew; a detach also drops
    // the pending AI position and yaw.
    void on_after_attach(const object_ref& parent, const parent_context& context) override;
    void on_after_detach(const object_ref& parent, const parent_context& context) override;
    // The capsule moves toward `target` at `speed` (a script's move; the
    // player's own automove hides it).
    void automove(const _vector& target, float speed, int, int);
    // ---- ground and AI queries (game/npc/base_npc_ground.cpp) ----
    // The world point of `at` on the brain's navigation graph; false, `out`
    // untouched, for a position on no cell or a body without a graph.
    bool ground_position(const ground::pos& at, _vector& out) const override;
    // Whether the brain can walk from `from` to `to` (or from where it
    // stands); false without a move agent shape.
    bool accessible(const ground::pos& from, const ground::pos& to) const override;
    bool accessible(const ground::pos& to) const override;
    // A cover's groups against the brain's allowed and forbidden cover
    // groups, then (unless `skip_path`) the way to it.
    bool accessible(const ucover::cover& cover, int skip_path) const override;
    // ---- hearing (game/npc/base_npc_hearing.cpp) ----
    // A sound the level delivers: ignored without game data, while script
    // switched the body off, from before the last quick load, for a dead
    // body or a brain without its whole memory, and when its source (or
    // the first NPC body up the source's parents: a held weapon's shot is
    // its holder's) is the body itself; the brain hears the rest, and its
    // next heavy update comes forward.
    void sound_receiver_event(const usound::event& event, float power, float distance) override;
    sound_receiver* dcast_sound_receiver() override { return this; }
    // A script makes the body a ghost (no collision form) or a body again.
    void vs_make_ghost(bool on) override;
    // ---- script particles ----
    // The particles a script block started on the body.
    struct playing_particle {
        gtl::weak_ptr<uobject> object;
        const vs::iaction_play_particles* block = nullptr;
    };
    u_vector16<playing_particle> playing_particles;
    // Stops the particles `block` started (null: all) and forgets those
    // that died; the count left. A destroyed effect's callback may change
    // the list: it is re-read after each destruction.
    u32 stop_particles(const vs::iaction_play_particles* block);
    // A script's particles at the locator of the ex block on the body
    // (a free effect goes to the effect handling): the block's earlier
    // effects stop, the new one starts at the locator's world pose (the
    // block's offset composed in, the axes made orthonormal) with the
    // body's velocity, rides the locator, and is listed with its block.
    // Under the owner-thread lock (body_lock).
    void vs_play_particles_ex(const vs::iaction_play_particles* action, const vs::iaction_play_particles_ex* ex,
                              const serializable_vs_callback& callback) override;
    // Stops the block's effects (and forgets dead ones) under the lock.
    void vs_stop_particles_ex(const vs::iaction_play_particles* action, const vs::iaction_play_particles_ex* ex,
                              const serializable_vs_callback& callback) override;
    // The brain's locomotion's direction tests; false without a move agent
    // shape or a brain.
    bool check_direction(const _vector& to, ground::pos& end, int moving) const override;
    bool check_direction(const ground::pos& from, const _vector& to, ground::pos& end, int moving) const override;
    bool try_check_direction(const _vector& to, ground::pos& end, int moving) const override;
    bool try_check_direction(const ground::pos& from, const _vector& to, ground::pos& end,
                             int moving) const override;
    // The body's avoidance rings: the four path-finding rings into both
    // path-finding sets, the four movement rings into `move`, each of
    // radius and cost of the class data (a ring of cost about 0 is not
    // placed); nothing without a navigation graph.
    void fill_avoids(iObstacleSet* pathfind_a, iObstacleSet* pathfind_b, iObstacleSet* move,
                     const ground::pos& at) const override;
    // The entity takes the hit (on_hit hears a change of health), then its
    // physics body (a fall, the ragdoll's hit or a push of the capsule);
    // false when the entity refused it.
    bool hit(hit_info& h) override;
    // The entity dies, then its body becomes the ragdoll unless the death
    // animation runs first (the body's update makes it then); a body dead
    // and no longer dying ends its dying at once.
    bool die(const hit_info& h) override;
    // ---- the frame (game/npc/base_npc_frame.cpp) ----
    // The entity's step; with time passed, the AI's step (ai_update), the
    // turn to the enemy (dir_to_enemy) and, with a skeleton, the refresh
    // of the forward and head locators.
    void update_xform(u32 dt, _matrix& xform) override;
    // The body's update ends: its brain queues the memory job its frame
    // asked for, then the object's end.
    void update_end() override;
    // Copies ai_pos (base_npc_flag::ai_pos_pending) and the body yaw
    // (yaw_pending, upright) into the transform under the owner-thread
    // lock, and places the physics body there; nothing while the body
    // rides a living parent or neither bit is set.
    void apply_ai_pos_rot();
    // A living body with a brain that faces its enemy turns its
    // transform's yaw toward the brain's enemy position (in combat) or the
    // level's controlled object, at the brain's turn rate (a rate below
    // 0.00001 snaps); yaw 0 toward a point straight above or below.
    void dir_to_enemy(_matrix& xform);
    // Each enemy-close listener, in order, with `enemy` (live) and its
    // squared distance from the body.
    void check_enemy_is_close(const object_ref& enemy);
    // Touched by `other`: the living brain hears it (not while script
    // switched the body off).
    void touch(const object_ref& other) override;
    // Bit 0x2000 of the spatial flags while alive, 0x0400 while alive
    // with a brain that hears; atomic or/and (spatial queries read them
    // on other threads).
    void update_spatial_flags();
    // Script switched the body's updates on or off; off stops its brain's
    // script, goal and turning (ibrain_unit::on_body_deactivated) and the
    // graph request.
    void update_active_state(bool active);
    void vs_scheduler_reg(const vs::iaction_scheduler_register* action) override;
    // 0 on, 1 off, 2 toggled; under the owner-thread lock.
    void vs_action_toggle(int mode) override;
    // A script's motion (vs::iaction_play_motion), under the owner-thread
    // lock the block holds: only a living body takes one, and a body that a
    // script graph reserves only from that graph's blocks (its detaches
    // too). With the block's
    // flag bit 0 the motion plays through the brain's locomotion layer on
    // the block's bone part (ai_animation::play_motion, no end callback),
    // and its detach ends it there; otherwise the object handling plays it
    // when can_play_vs_motion allows.
    void vs_play_motion(const vs::iaction_play_motion* action, const serializable_vs_callback& callback) override;
    void vs_play_motion_detach(const vs::iaction_play_motion* action) override;
    // Whether a script block may start a motion on the body now: while it
    // lives and no other graph reserves it (no trigger lets a dying body
    // take script motions yet).
    bool can_play_vs_motion(const vs::block* block) const { return is_alive() && takes_motions_of(block); }
    // A body that a script graph reserves (locked_vs) takes script motions
    // only from that graph's blocks; a free body from any.
    bool takes_motions_of(const vs::block* block) const;
    vs::core* lock_vs() const override { return locked_vs; }
    // The script graph that reserves the body (not owned): set and cleared
    // by the script lock block alone, on the game thread under the
    // owner-thread lock; null while no graph holds the body.
    vs::core* locked_vs = nullptr;
    // The movement commands of level scripts (npc_commands.h). The body
    // keeps the block's callbacks while it moves; a kind that walks
    // overrides these, the plain body ignores them.
    // Going to the block's entity, cover or evaluated cover
    // (game/npc/base_npc_goto.cpp): the brain's scripted task runs the
    // body's goto script (the goal, a path to it, the move within
    // "target_range" or the whole path, `on_success`); already within
    // "not_going_range" with a direct route, `on_success` is queued for the
    // brain without a move. A dead or dying body logs and calls nothing; a
    // body in a jump or climb, or a block that names nothing to go to (or
    // an evaluator without parameters), calls `on_failed` at once.
    virtual void vs_goto_target(const vs::iaction_goto_target* action, const serializable_vs_callback& on_success,
                                const serializable_vs_callback& on_failed);
    // Stops the goto script if it runs (its on-exit parts run); no
    // callback.
    virtual void vs_goto_target_detach(const vs::iaction_goto_target* action);
    // ---- script paths and checks (game/npc/base_npc_script_hooks.cpp) ----
    // Each hook below takes the owner-thread lock (body_lock) and stops the
    // brain's running script when it hands the brain new work.
    // The patrol walk goes to the brain's patrol path task: false, nothing
    // changed, for a dead body or a brain without one. A patrol block's
    // state names the movement (the start point's with "state from
    // first"); without a name the body runs (4).
    virtual bool vs_play_path(vs::iaction_play_path* action, const serializable_vs_callback& on_end);
    // Clears the task's goal when it came from `action`.
    virtual void vs_play_path_detach(const vs::iaction_play_path* action);
    // The follow order of `action` goes to the brain's follow task (which
    // refuses one without a live leader), and the brain's running script
    // stops so that it chooses anew; false, nothing changed, for a dead
    // body or a brain without the task.
    virtual bool vs_follow(const vs::iaction_follow* action);
    // The block goes away: an order it gave ends without telling it.
    void vs_follow_detach(const vs::iaction_follow* action);
    // The lead order of `action` goes to the brain's lead task (which
    // refuses one without a live follower and goal point, and leaves a
    // lead it runs for the same block as it is), and the brain's running
    // script stops; false, nothing changed, for a dead body or a brain
    // without the task.
    virtual bool vs_lead(const vs::iaction_lead* action);
    // The block goes away: an order it gave ends without telling it.
    void vs_lead_detach(const vs::iaction_lead* action);
    // The body's threat check (check_threat_script): stop, a path to the
    // threat, face it, run, move on to it with checks, stop, `callback`.
    // A jumping or climbing body refuses with a "!G" line.
    virtual void vs_check_threat(const vs::action_check_threat* action, const serializable_vs_callback& callback);
    // Ends the threat check if it runs.
    virtual void vs_check_threat_detach(const vs::action_check_threat* action);
    // Lets the held cover go (reserved `flags` ms more), then `callback` at
    // once, the lock still held.
    void vs_unlock_cover(u32 flags, const serializable_vs_callback& callback);
    // The effects' graphs, the body's own graph (empty name), the brain's.
    void enum_vs(vs_callback_list& list) const override;
    void clear_vs_vs() override;
    // ---- physics callbacks (no lock of the body) ----
    // The entity's handling, then the brain looks at the blocker at once.
    void on_movement_blocked(const object_ref& other) override;
    // A bump by a living NPC: an enemy's goes to the brain; another's to
    // the brain and, unless the body is under script control, to the
    // movement-hit listeners.
    void on_movement_hit(const object_ref& other) override;
    // After a physics step, `position` the body's simulated foot point: a
    // free body is where its AI put it, so `position` becomes ai_pos and
    // the answer is false (the controller is placed there). A player or a
    // body riding a living parent goes where the simulation took it: the
    // point becomes the pending ai_pos (true), except for a player the
    // level does not control and a root-moved body whose parent is gone,
    // which answer true and keep their own place.
    bool on_after_simulation(_vec3<float>& position, const _vec3<float>& recorded,
                             const _vec3<float>& measured) override;
    // ---- cover paths, fallback and interest (game/npc/base_npc_cover_paths.cpp) ----
    // Each builds one of the body's own scripts (fresh_script), makes it the
    // scripted task's current script and raises the brain's priority. The
    // cover-path hooks and their detaches ignore a block of another graph
    // than the one that reserves the body (locked_vs).
    // From cover `from` to cover `to` along the cover links: a dead body
    // logs; a cover whose type's shape is not the body's pathfinding shape,
    // or a brain without a scripted task, stops silently.
    virtual void vs_play_cover_path(const vs::iaction_play_cover_path* action,
                                    const serializable_vs_callback& on_failed, const serializable_vs_callback& on_done,
                                    const gtl::weak_ptr<ucover::cover>& from, const gtl::weak_ptr<ucover::cover>& to);
    // When the cover path runs: it stops, the body stops and `on_canceled`.
    virtual void vs_play_cover_path_detach(const vs::iaction_play_cover_path* action,
                                           const serializable_vs_callback& on_canceled);
    // The same for covers that may lie off the ground: the body first goes
    // to a ground cover near it (and leaves a `from` off the ground through
    // a ground cover near that), then on along the links in cover-route
    // mode. Between two ground covers it is the plain form. 1 when a script
    // started.
    virtual int vs_play_cover_path_ex(const vs::iaction_play_cover_path* action,
                                      const serializable_vs_callback& on_failed, const serializable_vs_callback& on_done,
                                      const gtl::weak_ptr<ucover::cover>& from, const gtl::weak_ptr<ucover::cover>& to);
    virtual void vs_play_cover_path_ex_detach(const vs::iaction_play_cover_path* action,
                                              const serializable_vs_callback& on_canceled);
    // Away from the brain's enemy, between the two distances (m): without
    // an enemy or a goal, `on_failed` at once; a dead or jumping body logs.
    virtual void vs_fallback(u32 min_radius, u32 max_radius, const serializable_vs_callback& on_success,
                             const serializable_vs_callback& on_failed);
    // Stops the fallback when it runs; logs otherwise.
    virtual void vs_fallback_detach();
    // The block's interest goes to the brain's look manager; the body turns
    // to it with its whole body only for an object interest aimed with the
    // full body while it is scripted (or rides a parent, is the player's,
    // or dies) and no scripted work or patrol walk runs.
    using centity::vs_clear_interest;
    using centity::vs_set_interest;
    virtual void vs_set_interest(const vs::set_interest_request* action, const serializable_callback& on_done,
                                 const serializable_callback& on_end);
    virtual void vs_clear_interest(const vs::set_interest_request* action);
    // A dead body's ragdoll is placed by its point raised by half its
    // larger horizontal extent: the point at its feet may lie under the
    // floor it sprawls on. The lift is worked out by update_state.
    _vector spatial_sector_point() const override;
    // Queues on_gamestart: on the game's frame list once the level has
    // counted a frame, else on its level-begin list.
    void play_startup_animation() override;
    // "base_npc:on_gamestart": with a startup animation or a root mover,
    // the graph request stops, the motions of key 1 go at once and the
    // root mover goes; a living (or dying) body then restarts its graph
    // request and plays its startup animation. All of it under the
    // owner-thread lock (the game thread runs it while a worker may be
    // updating the body).
    void on_gamestart();
    // "base_npc:on_cover_reached": the part of a move to a script-chosen
    // cover that tells the cover manager the brain's cover was passed
    // (without a link), as a walk along cover links tells it of each.
    void on_cover_reached();
    // The queued call of on_cover_reached for this body.
    serializable_callback cover_reached_callback();
    // The queued call of on_gamestart for this body.
    serializable_callback gamestart_callback();
    // Told each frame of the body's life with its health (the kinds'
    // noise of being alive; the player's own noise rule is cplayer's).
    virtual void alive_noise(float health) { (void)health; }
    // The listeners of an enemy within reach (script triggers), told by
    // update_state each frame the brain holds a live enemy.
    struct enemy_close_listener {
        virtual ~enemy_close_listener() = default;
        virtual void on_enemy_close(const object_ref& enemy, float squared_distance) = 0;
    };
    u_vector16<enemy_close_listener*> enemy_close_triggers;
    // ---- what the brain tells the body and its script triggers ----
    // (game/npc/base_npc_notify.cpp) Called from the brain's update, on the
    // thread that runs it; each walks its list in order (objects/vs/entity_triggers.h).
    // The mental state changed: the state listeners, then mental_state_time
    // := now (engine game time).
    void on_mental_state_change(ai::emental_state state, const object_ref& enemy);
    void on_enemy_appear(const object_ref& enemy);
    void on_enemy_lost(const object_ref& enemy);
    void on_enemy_aimap_enter(const object_ref& enemy);
    void on_enemy_aimap_leave(const object_ref& enemy);
    void on_threat_appear(const memory_space::object_data& threat);
    void on_threat_uber(const memory_space::object_data& threat);
    void on_threat_lost(const object_ref& threat);
    // The brain's lit flag before and after its update: nothing without a
    // listener or a controlled object in the level.
    void on_illuminated(int was_lit, int is_lit);
    // The player's luminosity (its statistics step, on its own body).
    void on_illumination(float luminosity);
    vs::npc_listener_list<vs::itrigger_npc_state> state_triggers;
    u32 mental_state_time = 0;
    vs::npc_listener_list<vs::itrigger_npc_enemy> enemy_triggers;
    vs::npc_listener_list<vs::itrigger_npc_threat> threat_triggers;
    vs::npc_listener_list<vs::itrigger_npc_pass_cover> pass_cover_triggers;
    vs::npc_listener_list<vs::itrigger_npc_illuminated> illuminated_triggers;
    vs::npc_listener_list<vs::itrigger_npc_illumination> illumination_triggers;
    // ---- what the brain and the scripts ask of the body ----
    // A copy of the brain's current enemy; empty without a brain.
    object_ref enemy() const override;
    // The object that locked this body as its enemy (a melee attacker),
    // kept by the brain; set and cleared under body_lock, and without a
    // brain nothing. Unlocking clears the lock whoever asks.
    bool locked_as_enemy() const override;
    bool locked_as_enemy(const object_ref& object) const override;
    void lock_as_enemy(const object_ref& object) override;
    void unlock_as_enemy(const object_ref& object) override;
    // The brain's ground point refreshed cheaply (not forced); true when
    // its cell is valid.
    bool ground_pos(ground::pos& out) const override;
    // The stored ground point and connected region, not refreshed.
    bool ground_data_light(ground::pos& out, int& region) const override;
    // The squad lost members: every memory takes the body's squad bit.
    void on_members_removed() override;
    // Switches the brain's sight and hearing (non-zero: on), then the
    // spatial flags that follow from them.
    void feelings_enabled(int vision, int hearing);
    // The level's controlled object, faced without an enemy (the level's
    // answer; tests give their own).
    virtual uobject* faced_object() const;
    // Attach points of "loc_forward", "loc_wpn_rifle", "loc_head" (else
    // "loc_eyes"), "loc_eye_left" and "loc_eye_right" in the body's model,
    // and the bones the class data names; 0xFFFF for none (a skeleton
    // without the class's head bone takes no hit as a headshot).
    u16 forward_attp = 0xFFFF;
    u16 weapon_attp = 0xFFFF;
    u16 head_attp = 0xFFFF;
    u16 eye_left_attp = 0xFFFF;
    u16 eye_right_attp = 0xFFFF;
    u16 bone_head = 0xFFFF;
    u16 bone_foot_left = 0xFFFF, bone_foot_right = 0xFFFF;
    u16 bone_hand_left = 0xFFFF, bone_hand_right = 0xFFFF;

    // ---- the brain ----
    // The body takes `unit` (null: none) and constructs it for itself, on
    // the level's navigation graph when the level has one (the AI server's
    // current ground holder, made as the level's static data load, before
    // its entities); a brain it held before is destroyed first.
    void brain(std::unique_ptr<ibrain_unit> unit);
    ibrain_unit* brain_link() const { return m_brain.get(); }
    // The additional physics shell's part (objects/motion/monster_base.h).
    monster_base& add_shell() { return m_add_shell; }
    const monster_base& add_shell() const { return m_add_shell; }
    base_brain_unit* base_brains() override { return m_brain ? m_brain->base_brain() : nullptr; }
    const base_brain_unit* base_brains() const override { return m_brain ? m_brain->base_brain() : nullptr; }
    // Hurries the brain's next heavy update (by a second) and asks the
    // scheduler for real-time updates of the body; `reason` names the
    // caller.
    void uprise_priority_ai(const char* reason);
    // A script hook handed the brain new work: its next heavy update runs
    // at once and the scheduler gives the body real-time updates.
    void uprise_priority_script(const char* reason);
    // The brain's squad role changed.
    virtual void on_role() {}
    // ---- what the kinds answer of themselves ----
    // Whether the body may choose its special death animation: while it
    // moves faster than 0.75 m/s.
    virtual bool play_die_condition() const
    {
        const _vec3<float> v = lin_vel();
        return v.x * v.x + v.y * v.y + v.z * v.z > 0.56f;
    }
    // Whether a flinch plays a delta flinch of the damage-handling preset.
    virtual bool use_dhp_deltas() const { return false; }
    // The position of the body's damage-handling preset in the game's
    // table: its level data's "damage_handle_preset".
    u32 damage_handle_preset_id() const override { return damage_handle_preset; }
    // The special death motion for hit `h` (in and out; empty: none):
    // "die" when the body's graph can take it and play_die_condition holds.
    virtual void play_die_spec_request(str_shared& name, const hit_info& h) const;
    // The additive hit motion of the damage-handling preset (of its crits
    // when `critical`) for the brain's last hit, beside the running request;
    // nothing when no preset entry fits. Asked by the flinch of a body that
    // uses_dhp_deltas.
    virtual void play_dhp_deltas(int critical);
    // Whether a dying body that has left the AI map ends its death motion
    // (and falls as its ragdoll) in its next move.
    virtual bool ragdoll_out_aimap() const { return true; }
    // Whether the level data makes the body visible to AI vision (the
    // query flag visible_for_ai); the rat is not.
    virtual bool force_visible_for_ai() const { return true; }
    // Plays the flinch `name` beside the running request.
    virtual void flinch_request(const str_shared& name) { detached_request(name); }
    // A speech activity the body is to start: recorded until the body
    // speaks (last_danger_activity, 0xFF for none).
    void danger_activity(u8 activity, int a, u8 b) override;
    u8 last_danger_activity = 0xFF;
    // The engine frames at which the body was last drawn (the two latest),
    // stamped by its update from the drawn flag of the last render commit.
    u32 cur_vis_frame = 0xFFFFFFFF;
    u32 prev_vis_frame = 0xFFFFFFFF;
    // Whether the body was drawn in the frame before `frame` (the stamps
    // are all ones before the first draw, which frame 0 must not take for
    // one).
    bool drawn_last_frame(u32 frame) const
    {
        return frame != 0 && (cur_vis_frame == frame - 1 || prev_vis_frame == frame - 1);
    }

    // ---- the hit pipeline (game/npc/base_npc_hits.cpp) ----
    // The direction class of a hit as the body sees where it came from:
    // a front or back bit and a side bit (1 front, 3 front-right, 9
    // front-left ...; the side by the sign of forward.z * dir.x - forward.x
    // * dir.z, which a hit from the body's right makes negative);
    // `unclassed` for a direction that fits no sector (not a number).
    struct hit_from {
        static constexpr u32 front = 1, right = 2, back = 4, left = 8, unclassed = 0xFFFFFFFF;
    };
    // The direction of travel is the hit's own, or, when it has none (0.001
    // long or less), from its living initiator to the body; the facing is
    // the camera's for the level's player, else the body's forward axis.
    // With the class's "four_square_hit" four sectors of a quarter turn,
    // else eight of an eighth.
    u32 hit_dir(const hit_info& h) const;
    // Told of a hit the body takes with the hit's power at 0.05 or more
    // (and not by its own hand, but for its own fire or blast): the health
    // before and after, the bone and the direction class.
    virtual void on_hit(float old_health, float new_health, u16 bone, u32 dir, const hit_info& h)
    {
        (void)old_health, (void)new_health, (void)bone, (void)dir, (void)h;
    }
    // 1 when no hit may lower the body's health: the global god mode, the
    // script's make-immortal or make-invulnerable. `log` names the reason
    // in the log.
    virtual int check_immortal(int log) const;
    // Whether the AI counts the hit: a network hit does; so does a blast's
    // by nobody, a dead initiator or the body itself, and every hit of a
    // type other than 0 (burns), 1, 4 and 5 (bullets), and of type 4 one by
    // nobody, the dead or the body itself. Of the rest, one by a living
    // initiator that takes the living body for no enemy while the body has
    // a friend group does not count.
    bool ai_hit_valid(const hit_info& h) const;
    // The hit reaction of the class's delta presets for a hit at `angle`
    // (radians) on body part `part` (empty: none fits), one of several
    // fitting ones drawn with the game's generator.
    str_shared delta_motion(float angle, u32 part, int critical) const;
    // Whether the hit lowers the health: always with the hits-always-count
    // option; never while immortal, when the AI does not count it, or for a
    // player's shot at a body under a script's control.
    bool hit_valid(const hit_info& h) const override;
    // The burning death: after the health's subtraction, a burn (hit type
    // 0) of a body not yet dying from anything that takes the health below
    // "burn_health_border", or whose decayed sum passes "burn_health_sum",
    // sets the health to -1 and the body dying from fire.
    void reduce_health(const hit_info& h, float& value) override;
    using centity::reduce_health;
    // A hit of a body dying from fire: other hits than burns adding up to
    // "burn_health_interrupt" put the burning death out (before its fall)
    // or end the fall's wait (after).
    void dying_hit(const hit_info& h);
    // The death motion of a death by hit `h`: none for the level's player
    // or a body with zombie links; else the special death motion, which
    // holds the death-motion bit of dying_mask while the graph plays it
    // (the ragdoll waits for it). Whether the graph took it.
    int play_die(const hit_info& h);
    // The burns and the dying hits counted (not saved).
    npc_hit_processor hit_processor;
    // The hit mark of the level's player's hit on the body that was alive:
    // a friend's or a plain one, unless the hit's power was below 0.05 or
    // a claymore hit from too near.
    void show_players_hitmark(const hit_info& h, float power, float before) const;
    // The end of dying, once a death: the object's end (it leaves its
    // attach point). The die-end flag below guards the one call.
    void die_end() override;
    // A dead body lives again at full health (false while it lives); its
    // next death ends again.
    bool resurrect() override;
    // Drops the additional shell with the body's physics.
    void destroy_physics() override;
    // A living body's contact strikes with its class's collision-attack
    // bounds (monster_base); a dead one strikes nothing.
    void collision_hit_params(u16 bone, float& power, float& impulse) const override;
    // The initiator of the hit that killed the body; empty while it lives.
    object_ref killer() const override { return m_killer; }
    // The entity's step; the zombie bit (4) of the dying state follows
    // the zombie links of a dead body (cleared while it lives); the end of
    // dying on the first step at which the body is dead and no longer
    // dying (fully_dead); the physics body's step; alive_noise; the
    // enemy-close listeners.
    void update_state(u32 dt) override;
    // A body is updated every frame (reason 0x200), off the game thread
    // (0x2000): 0xA200 while it rides a living parent or a root mover moves
    // it, else 0x6200. The player's frame (its movement, and the HUD's game
    // update it runs) hangs on this.
    u32 update_type() const override;
    // A body's update is slow: its task-pool job starts without waiting for
    // seven more objects.
    bool scheduler_slow_mtrpc() override { return true; }
    // The AI's transform step of `dt` ms, once the body's model has a
    // skeleton: the brain's frame, then the body's ground IK moves it
    // toward the floor under its feet (and tilts it to the slope where its
    // class corrects hill orientation) once the level runs, unless it rides
    // an attach point or a root mover moves it.
    virtual void ai_update(u32 dt, _matrix& xform);
    // Leaving an attach point (a lift it rode) gives the body no shell of
    // its own: it is its capsule until its death makes the ragdoll.
    void on_detach_physics(const object_ref&, const parent_context&) override {}
    // The deferred re-attach to the platform the body rides (a saved call
    // target, "base_npc:on_platform_reattach").
    void on_platform_reattach();

    // ---- npc_body_owner ----
    centity& body_entity() override { return *this; }
    // Humans; the kinds of NPC answer their own.
    u32 physics_type() const override { return mov_control::type_human; }
    // The NPC kinds start their death motions; the body only asks.
    void play_death_anim(int kind) override { (void)kind; }
    // A dead body's fall at `impulse`: the body-fall sound, louder from
    // "fall_snd_min_impulse" to "fall_snd_max_impulse" (volume 1 to 2);
    // nothing below the least or for a living body.
    void on_body_fall(float impulse) override;
    float push_factor(u32 index) const override { return push_factors[index < 2 ? index : 1]; }
    // ---- interests: what a level graph wants this character to look at ----
    struct interest {
        vs::itrigger_interest* listener = nullptr;
        object_ref object;
        // The attach point of the object's skeleton looked at (no_bone: its
        // centre).
        u16 attp = no_bone;
        float distance = 0;
        float fov = 0;
        u32 time = 0;
        bool reload = false;
    };
    // The listener also enters the object's interest listeners (an entity
    // counts them to be seen by the AI); false, with one "!" line, when a
    // list has no room or the object is gone.
    bool add_interest(const interest& wanted);
    // Every interest of the listener, and its entries in their objects' lists.
    void remove_interests(const vs::itrigger_interest* listener);
    // The character has looked at `object`: each interest on it is told,
    // over a copy of the list (a told trigger may remove itself).
    void looked_at(const uobject& object);
    const u_vector16<interest>& interests() const { return m_interests; }
    // A script trigger's interest, under the body's lock and only while the
    // brain has its whole memory: the brain's visual memory takes it (the
    // time in seconds), then the body's and the target's lists; the copies
    // of the trigger the target's list held before (0 when nothing is done).
    u32 vs_add_interest(centity* target, u16 attp, float distance, float fov, u32 time_ms, bool reload, bool repeat,
                        vs::itrigger_interest* trigger, const serializable_callback& callback)
    {
        threading::owner_spin_lock::holder hold(body_lock);
        if (!target || !m_brain ||
            !m_brain->add_interest(target, attp, distance, fov, float(time_ms) / 1000.0f, reload, repeat, callback,
                                   trigger))
            return 0;
        u32 removed = 0;
        for (u32 i = target->interest_listeners.size(); i-- > 0;)
            if (target->interest_listeners[i] == trigger) {
                target->interest_listeners.erase(i);
                ++removed;
            }
        add_interest({trigger, object_ref(target), attp, distance, fov, time_ms, reload});
        return removed;
    }
    // The brain drops it, then the body's and the target's lists: also when
    // the brain forgot it already (its sight drops an interest once looked
    // at), so that no list keeps the trigger past this call.
    void vs_remove_interest(centity* target, vs::itrigger_interest* trigger)
    {
        threading::owner_spin_lock::holder hold(body_lock);
        if (target && m_brain)
            (void)m_brain->remove_interest(target, trigger);
        remove_interests(trigger);
    }

    u16 zombie_links() const override { return u16(zombie_triggers.size()); }
    // The script zombie triggers holding the body (their link_npc and
    // unlink_npc); while any is linked a dead body plays no death motion
    // and stays in its dying, held for resurrection.
    vs::npc_listener_list<vs::itrigger_zombie> zombie_triggers;
    // The zombie bit (4) of the dying state refreshed, each zombie
    // trigger's begin(initiator) (with `filter`, only those whose
    // signal_on_suicide equals `suicide`), the bit refreshed again; the
    // health. The death calls it with (killer, false, false), an ameba's
    // suicide with (victim, true, true).
    float call_zombies(const object_ref& initiator, bool filter, bool suicide);
    // Cleared while the body lives; on a dead body, set exactly while a
    // zombie trigger holds it.
    void refresh_zombie_bit();
    void queue_platform_reattach() override;

    // ---- ground IK: the limb IK's reports go to the ik part ----
    void ik_ground_contact_info(float minimum, float maximum) override { ik::ik_ground_contact_info(minimum, maximum); }
    void ik_ground_orient_info(const _vector& normal) override { ik::ik_ground_orient_info(normal); }
    void ik_ground_result_info(float distance, float weight) override { ik::ik_ground_result_info(distance, weight); }
    void has_active_ik(int active) override { ik::has_active_ik(active); }
    bool has_active_ik() const override { return ik::has_active_ik(); }
    // The limbs follow the ground when the flag asks for it and the body was
    // drawn at the last render commit (no IK for a body nobody sees).
    bool should_update_ik() const override
    {
        return (npc_flags & base_npc_flag::update_ik) != 0 &&
               (type_flags.load(std::memory_order_relaxed) & query_flag::drawn) != 0;
    }
    bool disable_ik_height_correction() const override
    {
        return !should_update_ik() || ik::disable_ik_height_correction();
    }
    // The goal of an attachment rule of the limb IK: the locator
    // "loc_ik_attach_left" or "loc_ik_attach_right" of the weapon it holds
    // ("weapon_left", "weapon_right") or of the object it is attached to
    // ("drezina_left", "drezina_right"; "drezina_left2" and "drezina_right2"
    // the locators ending in "_2"), in the world. False for another
    // request, without that object, its skeleton or the locator, or while
    // another thread holds its skeleton. The thread that computes the
    // body's bones.
    bool get_ik_attachment(_quat& rotation, _vector& position, const str_shared& request) const override;

    // The body tilts to the slope under its feet (ai_update), a parameter
    // of the body's kind; off for the bodies built so far.
    bool correct_hill_orientation() const override { return hill_orientation; }
    bool hill_orientation = false;

    // The two factors of a hit's push (static parameters of the kinds).
    float push_factors[2] = {0, 0};
    // Blood a bullet hit throws onto the surfaces behind the body, static
    // parameters of the kinds: how far (metres), spread (radians) and
    // whether the marks animate.
    float wall_blood_distance = 1.5f;
    float wall_blood_dispersion = 0.52359879f;
    bool wall_blood_animate = false;
    // What the body is dying from: 0 a normal death, 1 a burning death, 2
    // a burning death past its fall event (script die triggers with
    // "from_fire" ask).
    u8 dying_from = 0;
    // The death sequence has ended.
    bool fully_dead = false;

    // base_npc_flag bits. Atomic: the body's update thread sets and clears
    // its step bits while the physics step, the bullets' filters and the
    // level scripts read or set others.
    std::atomic<u16> npc_flags = 0;
    // The body's animation flags (base_npc_anim_flag bits). Read and
    // written on the body's update thread, which is the brain's.
    u8 anim_flags = 0;
    // The NPC takes part in the level's mental state.
    bool level_mental = true;
    // Blasts pass the body by.
    bool explosion_proof = false;

    // ---- level data (game/npc/base_npc_state.cpp) ----
    // The light level of the body ("luminocity").
    float luminocity = 0;
    // Off-mesh links: the penalty in thousandths of the level data's
    // units, and the delays of their reuse.
    s32 offmesh_penalty_value = 0;
    u32 offmesh_reuse_delay_value = 0;
    u32 offmesh_inter_reuse_delay_value = 0;
    float offmesh_penalty() const override { return float(offmesh_penalty_value); }
    // The class data's shape types (the navigation shapes of its moves and
    // path searches).
    int move_shape_type() const override;
    int pathfind_shape_type() const override;
    u32 offmesh_reuse_delay() const override { return offmesh_reuse_delay_value; }
    u32 offmesh_inter_reuse_delay() const override { return offmesh_inter_reuse_delay_value; }
    // The damage-handling preset ("damage_handle_preset").
    u32 damage_handle_preset = 0;
    // Script damage coefficients by hit type and the further script
    // coefficients; active while vs_immunities_set.
    static constexpr u32 vs_immunity_count = 14;
    static constexpr u32 vs_immunity_scr_count = 3;
    bool vs_immunities_set = false;
    float vs_immunities[vs_immunity_count] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    float vs_immunities_scr[vs_immunity_scr_count] = {1, 1, 1};
    // The body's, its unaffected body's and its movement's angles (pitch,
    // yaw, roll; radians); the head's are `head` below.
    _vec3<float> body_angles = {0, 0, 0};
    _vec3<float> body_angles_unaffected = {0, 0, 0};
    _vec3<float> move_angles = {0, 0, 0};
    // The position the AI chose, copied into the transform by
    // apply_ai_pos_rot while base_npc_flag::ai_pos_pending is set.
    _vec3<float> ai_pos = {0, 0, 0};
    // The animation speed factor.
    float anim_speed_coef_value = 1;
    // The body's own AI scripts, in this order (script requests rebuild
    // them and hand them to the brain's scripted task, which refers to them
    // while the body lives): each is made on first use (script()); the save
    // state keeps the first six, not the cover-escape script.
    enum script_slot : u8 {
        motion_script,
        cover_path_script,
        check_threat_script,
        goto_script,
        fallback_script,
        interest_script,
        cover_escape_script,
        // The human's request scripts (human::vs_fire, the grenade throw,
        // the animated action and the weapon change); not saved either.
        fire_script,
        action_script,
        grenade_script,
        script_slot_count
    };
    static constexpr u32 saved_script_count = cover_escape_script;
    gtl::intrusive_ptr<ai_script> scripts[script_slot_count];
    // The slot's script, made (no id, no name, no parts) when it has none.
    ai_script& script(script_slot slot);
    // The slot's script emptied for a script hook to refill. While the
    // brain's scripted task runs it, the task ends it first (its on-exit
    // parts run), so no part the task is running is freed under it.
    ai_script& fresh_script(script_slot slot);
    // Appends the body's own scripts in a fixed order (a kind appends its
    // base's first, then its own): saved references to them are places in
    // this list, so the order must be the same when a game is saved and
    // when it is loaded.
    virtual void enum_scripts(u_vector<const ai_script*>& out) const;
    // The level data's and the save's forms of the off-mesh penalty (a
    // file value past +-2147483 holds the nearest penalty an s32 keeps).
    static s32 offmesh_penalty_of(s32 stored);
    static s32 snc_workaround(s32 penalty);
    // An angle wrapped into [-pi, pi).
    static float wrap_angle(float a);
    // The level data: the body's keys around the entity's, its brain's and
    // its physics body's (the brain's, constructed first).
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    virtual void load_dynamic_dhps(u_archive& in);
    virtual void save_dynamic_dhps(u_archive& out) const;
    // The save state: the entity's, the graph request's, the graph's
    // parameter values, the first six scripts, the "_flags" bits (with the cameras' and the shot
    // effector's records when the body has cameras), the angles, the
    // visibility frames, ai_pos, the animation speed, the brain's, the
    // physics body's, the reserving graph and the two immunity tables.
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    // Releases what the level data made: the physics body's part, the
    // brain's, the view, the pending calls of the body; then the physics
    // body.
    void unload_dynamic() override;
    float anim_speed_coef() const override { return anim_speed_coef_value; }
    // The name of the body's own script graph ("movement_hit_vs_ref") and
    // the graph.
    str_shared movement_hit_vs_ref;
    vs::core* own_vs = nullptr;

    // ---- what the AI's locomotion asks of the body ----
    // The body faces `yaw` (atan2(x, z) of its forward axis): the body
    // angles' yaw, which apply_ai_pos_rot brings into the transform,
    // upright.
    void ai_set_yaw(float yaw);
    // The body goes to `point` over `time` seconds: the point becomes
    // ai_pos, which apply_ai_pos_rot copies into the transform.
    void move(const _vector& point, float time);
    // A dying body (ragdoll_out_aimap) more than 0.1 m across or 1 m up
    // from the navigation ground under it ends its death motion.
    void end_death_motion_off_map();
    // Told when a jump passes a cover of a link: the pass-cover listeners,
    // then the cover manager (also with no listener).
    virtual void on_pass_cover(ucover::cover* cover, const ucover::link* link);
    // A step was clamped to the navigation mesh, by the squared distance:
    // the clamping listeners hear it (the kinds then tell their brains).
    virtual void on_ai_map_clamping(float squared_distance);
    // The body's default motion on its full-body part (the kinds' own).
    virtual void play_default_motion() {}

    // The head's three angles (pitch, yaw, roll), set all at once, each
    // wrapped into [-pi, pi).
    void head_angles(float pitch, float yaw, float roll) { head = {wrap_angle(pitch), wrap_angle(yaw), wrap_angle(roll)}; }
    _vec3<float> head = {0, 0, 0};

    // ---- the view cache (game/npc/base_npc_cache.cpp) ----
    // The eye and head accessors answer from a cache refreshed at most once
    // an engine frame, by whichever thread asks first: the light refresh
    // takes the body's axes as its aim frame and the head locator's last
    // computed transform; the heavy one, only for a body with a skeleton
    // drawn in the previous frame, the "loc_forward" locator for the aim
    // and the head locator computed if need be. Without a head locator the
    // head is the body's transform at its standing eye point.
    //
    // Threads: any. A refresh writes the values under cache_lock (a spin
    // lock, not re-entrant: a refresh calls nothing that reads the cache),
    // then stores cache_frame with release; a reader that loads the
    // current frame with acquire reads the values without the lock. Values
    // are rewritten only in a later engine frame.
    _vector eye_position() const override;
    _vector head_position() const override;
    _vector head_direction() const override;
    _vector eye_direction() const override;
    _vector fwd_dir() const override;
    // The aim frame's angles (pitch, yaw, roll) as of the last refresh.
    _vec3<float> cached_angles() const;
    // The head frame: the axis rows, then the head position.
    _matrix cached_head_matrix() const;
    // Refreshes the cache when it dates from an earlier engine frame.
    void update_cache() const;
    // The world transform of the locator `attp` (or of the locator named
    // `name`) as the skeleton last computed it; false when the body has no
    // skeleton or no such locator.
    bool locator_world(u16 attp, _matrix& out) const;
    bool locator_world(const str_shared& name, _matrix& out) const;
    // Told when the brain's look manager takes a new look target.
    virtual void on_new_interest(const gtl::weak_ptr<uobject>& target) { (void)target; }
    // The refreshes themselves, without lock or frame test.
    void update_cache_light() const;
    void update_cache_heavy() const;
    // The head frame from the head locator, computed when `calc` is not 0.
    void update_head_matrix(int calc) const;
    // Whether the brain's visual memory saw `object` within `window` ms
    // (strictly, for the strict form); false for a body at health 0 or a
    // brain without its whole memory.
    bool test_visible(const uobject* object, u32 window) const override;
    bool test_visible_strict(const uobject* object, u32 window) const override;

    // ---- steps, step sounds, water and the body's fall
    // (game/npc/base_npc_steps.cpp) ----
    // The step types: the high nibble the side, the low nibble the limb
    // (0 a foot, 1 a hand, 2 a foot's jump or landing). The player's own
    // movement raises 0x10 for a stop, 0x12 a soft landing, 0x20 a jump and
    // 0x22 a hard landing.
    enum e_step_type : u32 {
        step_left_foot = 0x10,
        step_left_hand = 0x11,
        step_left_jump = 0x12,
        step_right_foot = 0x20,
        step_right_hand = 0x21,
        step_right_jump = 0x22,
    };
    // The movement-state mask of a step, from the state queries.
    struct step_state {
        static constexpr u32 sprint = 2, run = 4, walk = 8, jump_or_fall = 16, crouch = 32;
    };
    // The time tags of the body's motions: the effects' handling first,
    // then the class's step, jump, die-complete and die-fall tags; any
    // other tag is played as the sound-scheme entry of its name.
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    // A step of `type` (e_step_type): the step sound and the dust that the
    // game materials give the surface under the limb, the body's shoe and
    // its movement state; nothing for a dead body, a limb the class does
    // not name, a surface without a material or a step sooner than the
    // class's "footsteps_min_interval" after the last.
    virtual void on_step(u32 type);
    // Plays `sound` in the side's slot at `position` (within 25 m of the
    // view, or a network player's), at the class's step volume and a pitch
    // drawn in [pitch_min, pitch_max], carrying `sound_type` so that NPCs
    // hear it.
    void play_step_snd(u32 type, const usound::sound& sound, const _vector& position, u32 sound_type,
                       float pitch_min, float pitch_max);
    // The player's step camera track for the step's effect; empty here.
    virtual void play_step_ctrack(u32 step_type, u32 effect) { (void)step_type, (void)effect; }
    // Plays the step sound of `kind` (the game materials' step kinds:
    // walk, run, sprint, crouch, jump, landing) that the model's step
    // collection gives the material under the body's control; nothing
    // without a control, ground, collection or sound (the player's steps).
    void play_step_sound(u32 kind);
    // The movement state a step reads: the brain's motor sprints, its
    // movement type 3 or 4 runs, 1 or 2 walks, its body state 1 crouches;
    // an NPC never jumps or falls (the player answers its own).
    virtual bool state_sprint() const;
    virtual bool state_run() const;
    virtual bool state_walk() const;
    virtual bool state_jump() const { return false; }
    virtual bool state_fall() const { return false; }
    virtual bool state_crouch() const;
    // The water zone of the hit's initiator becomes the body's (true when
    // that changed it); leaving clears it, but a dead body keeps it.
    bool enter_to_water(const hit_info& h) override;
    bool exit_from_water(const hit_info& h) override;
    // The sound-scheme entry "death_final" at `position`.
    virtual void play_sound_body_fall(const _vector& position, float volume);
    // The time (engine game ms) of the last step that reached the ground
    // query, the last step's type (0 after a change of movement state) and
    // that state's mask.
    u32 last_step_time = 0;
    u32 last_step_type = 0;
    u32 step_state_mask = 0;
    // The step sounds of the left and right side: a new step drops the
    // slot's hold on the previous sound, which plays on.
    usound::sound step_sound_left, step_sound_right;
    // The water the body stands in (not owned; null outside water): its
    // steps take the water's step material.
    waterzone* water_zone = nullptr;
    // A body whose skeleton runs no animation graph shows its walk on its
    // own motion player: while its brain moves it along a path at a walk
    // or a run, the legs loop the shared action "move" (the model names its
    // walk for it; its time tags are the steps), faded when it stops.
    void update_move_motion();
    bool move_motion_playing = false;
    // The body's camera in use: the camera set's active one (the set points
    // it at the camera it switches to); null for a body without cameras.
    // Not owned.
    ccamera_base* active_camera = nullptr;
    // The level views the body: its camera set from the class's camera
    // records, and its shot effector; a second view makes them anew.
    void init_view() override;
    // The class data (a body made without it has the defaults).
    const static_params& npc_params() const;
    // Null before init_view.
    base_npc_cameras* cameras() const { return m_cameras.get(); }
    ccamera_shot_effector* shot_effector() const { return m_effector.get(); }

    // The player while he is the brain's living enemy (a dead body's:
    // the level's player); the living NPC or monster enemy; empty else.
    object_ref player_enemy() const override;
    object_ref npc_enemy() const override;
    object_ref monster_enemy() const override;

    // ---- network state (code in game/npc/base_npc_network.cpp) ----
    // One network snapshot of the body: its position, the body's heading
    // and the head's pitch (radians, within +-net_yaw_limit and
    // +-net_pitch_limit).
    struct network_params {
        uobject::network_params position;
        float yaw = 0;
        float pitch = 0;

        // The position blended; each angle turns the shorter way, on a grid
        // of 1/65536 turn. The times are not used. 0, writing nothing, when
        // the position's blend fails.
        int interpolate(const network_params& a, const network_params& b, float f, u32 ta, u32 tb, u32 t);
        // The position extrapolated but for its height, which stays b's;
        // the angles are b's.
        int extrapolate(const network_params& a, const network_params& b, float f, u32 ta, u32 tb, u32 t);
    };
    static constexpr float net_yaw_limit = 3.1405928f;
    static constexpr float net_pitch_limit = 1.5697963f;
    // The object's position part (6 bytes), then the yaw and pitch as one
    // code byte each (net_head_angles).
    void save_network(const gtl::intrusive_ptr<vfs::istorage>& out, const _vec3<float>& base) const;
    // False, the snapshot untouched, for fewer than 8 bytes or a damaged
    // position.
    bool load_network(const gtl::intrusive_ptr<vfs::ireader>& in, const _vec3<float>& base, u32 age,
                      network_params& out);
    // A client's step towards the buffered network state, dt seconds long:
    // the buffer's snapshots for 50 ms ago (base: the older one, result:
    // the blend) drive the character controller, the transform follows
    // the controller by 10 dt, the heading turns by 30 dt and the head
    // takes the pitch. P is a snapshot type of a network kind whose body
    // part is `P::body` (net_npc<base_npc>, net_npc<human>, cplayer). 1
    // when the body was handled (a playing death animation leaves it as
    // it is); 0, nothing touched, without a buffer, for a dt below 1e-7,
    // for a body hanging on a live parent, a body done dying, or when the
    // buffer has no answer.
    template <class P>
    int network_physics(float dt, _matrix& xform, P& base, P& result, int& extrapolated);
    // A remote copy's motion over its last eight client steps: the
    // horizontal speed (m/s), the direction of travel relative to the
    // facing (atan2(right, forward), positive to the right) and the
    // heading's turn rate (rad/s). Records the transform as a sample; 1
    // once eight samples span some time, else 0 with the outputs as they
    // were.
    int network_speed_angle(const _matrix& xform, float& speed, float& move_angle, float& turn_rate);
    // The last eight samples network_speed_angle took, oldest first.
    struct network_history {
        static constexpr u16 capacity = 8;
        struct {
            float x = 0, z = 0;
        } positions[capacity];
        u16 position_count = 0;
        float yaws[capacity] = {};
        u16 yaw_count = 0;
        u32 times[capacity] = {};
        u16 time_count = 0;
    };
    // Made by the first network_speed_angle, dropped by unload_dynamic.
    std::unique_ptr<network_history> net_history;
    // Sent twice as often while alive.
    float net_priority() const override { return health > 0 ? 2.0f : 1.0f; }
    // A body that is no network kind (net_npc: 2).
    u32 net_type() const override { return 1; }
    // What the body sends of its head: the head's pitch, and the heading
    // of the body's own transform.
    virtual void net_head_angles(float& pitch, float& yaw) const;
    // The heading of a transform: about the vertical from its forward axis,
    // or from its right axis when the forward axis stands vertical.
    static float heading(const _matrix& xform);

    // ---- the graph's request channel ----
    using centity::on_create_model;
    using centity::on_delete_model;
    // The entity's model, then the blast and capsule bones looked up in it,
    // then the model's graph runner bound with the body as its receiver.
    void on_create_model() override;
    void on_delete_model() override;
    // The graph's notifications reach the tracked request.
    // Each marks the tracked request's progress, then the brain looks again
    // at once unless a live graph runner still plays the request.
    void on_request_begin0(const str_shared& name) override;
    void on_request_begin1(const str_shared& name) override;
    void on_request_end(const str_shared& name) override;
    scripted_control::params& graph_values() { return m_graph_values; }
    // Writes the animation parameter at `index` as the float `value`;
    // nothing without the body's animation runner or for an index past
    // its table (0xFFFF). A counted value the slot held is released.
    void anim_param(u16 index, float value);
    // The position of the first animation parameter `name` in the model
    // skeleton's table; 0xFFFF without a model, a table or the name.
    u16 anim_param_index(const str_shared& name) const;

    // ---- what a held weapon or mounted gun asks of its shooter ----
    // The shooter's accuracy, the base of the dispersion (the player answers
    // with its own).
    virtual float weapon_accuracy(int aiming) const { return (void)aiming, accuracy; }
    float accuracy = 0;
    // Requests for a third-person view: raised by each playing game camera
    // track that asks for one, lowered by its stop; above 0 the HUD treats
    // the view as third person (no first-person view models).
    s32 third_person_view = 0;
    // Whether the shooter's speed scales the dispersion of a moving shot.
    virtual bool speed_dispersion_factor() const { return false; }
    // Whether a person moves the body (the player) rather than its brain.
    virtual bool manual_mov_control() const { return false; }
    // The body's dispersion scales: the level's "shoot_dispersion_coef" and
    // a script's override, which wins while it is not 0.
    float shoot_dispersion_coef = 1;
    float dispersion_override = 0;
    // The level-data scales of the power and impulse of the body's shots.
    float hit_power_coef = 1;
    float hit_impulse_coef = 1;
    float dispersion_scale() const
    {
        return std::fabs(dispersion_override) < 1e-7f ? shoot_dispersion_coef : dispersion_override;
    }
    // The body's own lock: calls into its brain from a station are made
    // under it (a thread that holds it goes on without taking it again),
    // and other bodies lock it as their enemy under it.
    threading::owner_spin_lock body_lock;
    // The body's second lock word (the brain's locked enemy and cover).
    void* game_shared_lock() override { return &body_lock; }

protected:
    void tracked_callbacks(serializable_callback& begin0, serializable_callback& begin1,
                           serializable_callback& end) override;

private:
    void give_body_its_record();
    void give_brain_its_record();
    // The level data's and save state's pieces (game/npc/base_npc_state.cpp).
    void reset_for_level();
    void load_param_values(u_archive& in);
    void save_param_values(u_archive& out) const;
    void load_scripts(u_archive& in, u16 version);
    void save_scripts(u_archive& out) const;
    u8 saved_flags() const;
    void load_saved_flags(u8 bits);
    // The attach-point ids of the model's skeleton (0xFFFF without one).
    void find_attach_points(const uskeleton::skeleton* bones);
    // The skeleton recalculates the forward and head locators.
    void refresh_locators();
    // Withdraws the calls queued for this body.
    void remove_pending_calls();
    // die_end once: when the body is dead and not dying and has not ended.
    void end_dying_once();

    // The lift of spatial_sector_point, set by update_state.
    void update_sector_lift();

    scripted_control::params m_graph_values;
    std::atomic<float> m_sector_lift{0};
    // The view cache (update_cache).
    // The aim frame's axis rows (its angles are worked out when asked).
    mutable _matrix m_cache_aim = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    mutable _matrix m_head_matrix = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    mutable _vector m_cache_look = {0, 0, 1, 0};
    mutable std::atomic<u32> m_cache_frame{0xFFFFFFFF};
    mutable threading::spin_lock m_cache_lock;
    u16 m_explosion_bone = 0xFFFF;
    u16 m_capsule_bone = 0xFFFF;
    object_ref m_killer;
    u_vector16<interest> m_interests;
    std::unique_ptr<npc_physics> m_body;
    // m_body once made, stored (release) by physics_body() on the body's
    // own update and read (acquire) by slow_mov_control() on any thread.
    std::atomic<npc_physics*> m_body_made{nullptr};
    std::unique_ptr<ibrain_unit> m_brain;
    monster_base m_add_shell;
    std::unique_ptr<base_npc_cameras> m_cameras;
    std::unique_ptr<ccamera_shot_effector> m_effector;
};
