#pragma once
// The movement control over a capsule character controller (the one
// implementation of mov_control.h; read its essay first).
//
// Boxes and capsules: a box of half extents h gives a capsule of radius
// max(h.x, h.z) and cylinder height max(0.01, 2 h.y - 2 r), whose bottom is
// the foot position. Standing up (box 1 to box 0) needs room: the standing
// capsule, its bottom raised by the step offset, must overlap nothing but
// dynamic bodies under 100 kg.
//
// The physics side: setup queues the control with the world; the world
// runs _setup on its own thread (in its queues' drain, between
// simulations, under the world mutex and the control's writer lock), which
// takes the owner's place, makes the controller there (and its body,
// through actor_create: a body made elsewhere would stand there until the
// next commit, and the moves before that commit, the player's among them,
// would meet it there), sets the mass and applies staged saved data. destroy releases the controller
// and queues the control's release; the world holds the control until its
// body is gone (actor_live clear). After each simulation the world calls
// on_after_simulation under the writer lock.

#include <vector>

#include "physics/controllers/nx_character.h"
#include "physics/controllers/nx_controller.h"
#include "physics/force_fields/force_field.h"
#include "physics/px/px.h"
#include "physics/world/ray_front.h"
#include "u_character/character_owner.h"
#include "u_character/mov_control.h"

class Controller;
struct controller_shape;
class surface_processor;
class uobject;
namespace uskeleton {
class skeleton;
}

class mov_control_nx : public mov_control, public nx_character, public controller_callback {
public:
    static constexpr float controller_step_offset = 0.5f;
    static constexpr float gravity = 9.81f;
    // Groups 0, 1, 6, 10 and 11: what the player's moves sweep against.
    static constexpr u32 player_sweep_groups = 3139;
    // Groups 0, 1 and 10: what blocks a box.
    static constexpr u32 overlap_groups = 1027;

    // The world's tests make bare controls (a player without an owner).
    explicit mov_control_nx(u32 type = type_player, const gtl::weak_ptr<uobject>& owner = {});
    ~mov_control_nx() override;

    using mov_control::controller_pos;
    using mov_control::env;
    using mov_control::pos;

    // ---- uph_shape_base ----
    nx_character* is_nx_character() override { return this; }
    void wrap(px::shape* shape) override;
    const gtl::weak_ptr<uobject>& owner_object() const override { return m_owner; }
    px::shape* nx_collide_shape() const override;
    px::rigid_actor* nx_actor() const override;

    // ---- nx_character: what the physics world calls ----
    bool active() const override { return controller != nullptr || state.setup_queued; }
    uph_shape_base& shape_owner() override { return *this; }
    void _setup() override;
    bool actor_live() const override { return state.actor_live; }
    ucharacter::icharacter_owner* owner() const override;
    float ph_mass() const override { return params ? params->mass : 0; }
    // Adds to the velocity of the player's next ground move.
    void add_accel(const _vec3<float>& accel) override;
    _vec3<float> pos() const override;
    // Where the capsule's foot stands, read under the reader lock (for
    // other threads, which may meet the control before the physics side
    // made its controller or after it was released); false without one.
    bool capsule_foot(_vec3<float>& out) const;
    _vec3<float> pos_held() const override { return m_position_vec; }
    void on_after_simulation(_vec3<float>& current, const _vec3<float>& recorded) override;
    // The bone force fields' step (mov_control_nx_ffs.cpp): built while
    // enabled, switched on within 15 m of the view and in view, posed on
    // their bones and powered by the character's speed; destroyed when
    // disabled.
    void _ffs_update() override;

    // ---- mov_control ----
    void destroy() override;
    void setup() override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    bool is_initialized() const override { return controller != nullptr; }
    // The velocity the last update left, read under the reader lock: the
    // world's update writes it on its threads under the writer lock.
    _vec3<float> vel() const override;
    void vel(const _vec3<float>& v) override;
    void moving_mode(u32 mode) override;
    u32 moving_mode() const override { return m_moving_mode; }
    bool mcs_collidable() const override;
    void mcs_collidable(bool collidable) override;
    u32 collision_group() const override;
    void collision_group(u32 group) override;
    bool activate_box(u32 box, int force) override;
    bool can_standup() const override;
    bool can_jump_from_surface() const override;
    bool step_data(u16& material, _vec3<float>& point, _vec3<float>& normal) override;
    px::rigid_dynamic* nx_actor_dynamic() const override;
    bool capsule_ray_pick(const _vec3<float>& origin, const _vec3<float>& direction, float range,
                          float& distance) const override;
    void move_to_pos_ex(const _vec3<float>& target, float dt, bool& reached, float& distance,
                        hit_info& hit) override;
    void move_by_vel_ex(const _vec3<float>& velocity, float jump, float dt, int physical, int platform,
                        bool& landed, float& landing_speed, hit_info& hit) override;
    void move_net_ex(const _vec3<float>& first, const _vec3<float>& second, float dt) override;
    void pos_ex(const _vec3<float>& position, float dt) override;
    void controller_pos(const float* centre) override;
    const _vec3<float>& position_unlocked() const override { return m_position_vec; }

    // ---- platforms (mov_control_nx_platform.cpp) ----
    // One copied platform shape, in the platform's frame. A copied hull is
    // a mesh of the control's own (`owned_hull`), so the platform's bodies
    // may go while the copy lives.
    struct platform_geom {
        px::geometry_holder geometry;
        px::quat rotation;
        px::vec3 offset;
        u16 group = 0;
        px::convex_mesh* owned_hull = nullptr;
    };
    void attach_to_platform(const gtl::weak_ptr<uobject>* objects, u32 count) override;
    void detach_from_platform(uobject* platform_object) override;
    u32 platform_shape_count() const { return platform_geoms.size(); }
    // Copies the actor's sphere, box, capsule and hull shapes into the
    // frame whose inverse is `to_platform`.
    void _attach_actor2platform(px::rigid_actor& actor, const px::transform& to_platform);
    void copy_to_platform(px::shape& shape, const px::transform& to_platform);
    // The foot position in the platform's frame, anchored where it is now.
    void _localize_platform_offset();
    // The character's own step `own` against the copies and the platform's
    // motion `carried` for a move of `d`.
    void _move_platform(const px::vec3& d, u32& flags, u32 groups, px::vec3& own, px::vec3& carried);
    px::vec3 _move_platform_pass(const px::vec3& motion, u32& flags, u32 groups, const px::vec3& start,
                                 bool vertical) const;
    bool _check_overlap_platform(const px::geometry_holder& geometry, const px::transform& pose, u32 groups) const;

    // ---- ladders and attachment (mov_control_nx_attach.cpp) ----
    void attach_to_ladder(uphysics::iphysics_owner* ladder_object) override;
    void detach_from_ladder(uphysics::iphysics_owner* ladder_object) override;
    void on_attach(uobject* parent) override;
    void on_detach(uobject* parent) override;

    // ---- controller_callback ----
    void on_shape_hit(const NxControllerShapeHit& hit) override;
    void report_contact(const NxControllerShapeHit& hit, uph_shape_base& touched);
    void on_cct_hit(const NxControllersHit& hit) override;
    Controller* is_cct(const px::shape* shape) override;
    Controller* my_cct() override { return controller; }
    bool on_before_cct_hit(Controller* other, u32 active_groups) override;
    void on_push_shape(px::shape* shape) override;
    bool validate_shape(px::shape*) override { return true; }
    px::rigid_actor* actor_create(px::scene* scene, const NX_ACTOR_DESC* desc, const char* name) override;
    void actor_release(px::rigid_actor*& actor) override;
    void draw_tri(const px::triangle&, u32) override {}

    // ---- internals (the caller holds the writer lock) ----
    void load_dynamic();
    void _moving_mode(u32 mode);
    void _mass(float mass);
    void _pos(const _vec3<float>& position);
    void _load_active(u32 env, u32 old_env, u32 box, u16 ladder_id, u32 mode);
    // The environment and move mode of an attached owner (construction).
    void _on_attach_post();
    // Frees an overlapping capsule: up to five random nudges of at most
    // 0.25 m sideways, else 0.5 m up once the place itself is free.
    void move_to_unobstructed_pos();
    // The capsule of `box` (raised at the top by `top`, at the bottom by
    // `bottom`, radius scaled by `scale`) placed at the foot position +
    // `offset`: true when it overlaps anything but light dynamic bodies.
    bool _check_overlap(u32 box, float top, float bottom, float scale, u32 groups = overlap_groups,
                        const px::vec3& offset = {}) const;
    // The multiplayer zone: keeps the level's player's capsule from moving
    // into other players' in a network game (may change `displacement` and
    // add collision_sides and collision_down to `flags`).
    void check_for_other_actors(px::vec3& displacement, u32& flags);
    void apply_move_disp(px::vec3 displacement, u32 groups, float dt, bool jump, bool update_environment);
    void update_velocity(const px::vec3& now, const px::vec3& before, float dt, bool clear);
    void update_env(u32 flags, float dt, bool jumped);
    void env(u32 environment);
    // A landing: its speed and the hit power (0: no hit).
    void process_landing(bool& landed, float& landing_speed, hit_info& hit);
    px::vec3 calc_velocity(const px::vec3& velocity, float jump, float dt);
    px::vec3 air_velocity(const px::vec3& velocity, float dt);
    void update_position();
    void material_set(u16 material, const px::vec3& point, const px::vec3& normal);
    void material_update();
    bool accept_sliding(float dt, px::vec3& displacement);
    // The ground shape is a zone's obstacle marked slippery; a restrictor
    // that is not an obstacle is no ground and is forgotten.
    bool on_slippery_zone();
    bool can_jump_from_surface_unlocked() const;
    // Applies the kicks and pushes gathered during the move.
    void apply_pushes();

    // ---- bone force fields (the caller holds the writer lock) ----
    struct mc_ff {
        gtl::intrusive_ptr<uphysics::i_ph_force_field> field;
        // The ff_params record it was made from.
        u32 record = 0;
        // The bone's or locator's attachment id.
        s16 attach = -1;
    };
    // A controller, records, a type other than 4 and the world's advanced
    // physics.
    bool _ffs_enabled() const;
    void _ffs_construct();
    // A field for record `index` when its bone or locator is found.
    bool _ff_construct(const u_vector16<static_params::ff_params>& records, u32 index,
                       const uskeleton::skeleton& skeleton, mc_ff& out);
    void _ffs_activate(bool on);
    void _ffs_destroy();
    const std::vector<mc_ff>& bone_fields() const { return m_bone_fields; }
    // The skeleton the bone fields ride on: the owner's; null without one.
    virtual uskeleton::skeleton* owner_skeleton() const;

    // ---- what tests and the world read ----
    Controller* my_controller() const { return controller; }
    float peak_fall() const { return peak_fall_speed; }
    float air() const { return air_time; }
    u16 ground_material() const { return m_material; }
    // The game material of the ground's physics material; 0xFFFF for none.
    u16 ground_game_material() const { return m_game_material; }
    float capsule_h() const { return capsule_height; }
    float capsule_r() const { return capsule_radius; }
    const surface_processor* surface() const { return m_surface; }

    // The power of a landing at `speed`: 0 below min + 0.001, else
    // (speed - min) / (max - min), at most 10.
    static float collision_hit_power(float speed, float min, float max);
    // The capsule of a box: radius max(h.x, h.z), cylinder height at least
    // 0.01.
    static void capsule_of(const box& b, float& radius, float& height);
    // The overlap capsule of `box` (see _check_overlap) at `foot`.
    static void calc_capsule(const box& b, float top, float bottom, float scale, const px::vec3& foot,
                             px::capsule_geometry& geometry, px::transform& pose);

    // The movement control behind a controller (its body's shape carries
    // it), or null.
    static mov_control_nx* is_cct_control(Controller* controller);
    static px::vec3 to_px(const _vec3<float>& v) { return {v.x, v.y, v.z}; }
    static _vec3<float> to_vec(const px::vec3& v) { return {v.x, v.y, v.z}; }

private:
    struct pending_push {
        px::rigid_dynamic* body;
        px::vec3 force;
        px::vec3 at;
        bool impulse;
    };
    static constexpr u32 max_pushes = 8;

    static u16 up_direction_packed();
    static _vec3<float> engine_view_position();
    static u16 shape_material(const px::shape& shape);
    void queue_push(px::rigid_dynamic& body, const px::vec3& force, const px::vec3& at, bool impulse);
    void lock_writer() const override { write_lock(); }
    void unlock_writer() const override { write_unlock(); }
    void activate_controller();
    void create_controller();
    void destroy_controller();
    void do_activate_box(u32 box);
    void set_filter(px::shape& shape, u32 group) const;
    void _update_raycast_shape();
    // The ray capsule follows the controller's published capsule.
    void mirror_for_rays(const controller_shape& shape);
    void set_controller_mode_for(u32 mode);
    bool level_player() const;
    // The platform's pose (its rotation normalised); false without one.
    bool platform_frame(px::transform& pose) const;
    void free_platform_geoms();
    // Moves the controller by `d` in sweeps of at most 1 m, or places it
    // when `d` is longer than 10 m; the collision flags of the sweeps.
    u32 sweep_controller(const px::vec3& d, u32 groups, const px::vec3& slope_normal);
    void stamp_prev_position();
    // The controller keeps this gap between its capsule and what it
    // stands on.
    static constexpr float skin_width = 0.025f;
    // From the foot to the controller's centre: the capsule's half height
    // and the gap under it, so that a resting capsule's foot is on the
    // ground and a foot placed on the ground is where the capsule rests.
    px::vec3 centre_offset() const { return {0, capsule_height / 2 + capsule_radius + skin_width, 0}; }
    void set_position(const px::vec3& p)
    {
        position = p;
        m_position_vec = to_vec(p);
    }

    Controller* controller = nullptr;
    px::transform ray_pose;
    px::capsule_geometry ray_capsule;
    float capsule_height = 0;
    float capsule_radius = 0;
    u16 m_material = 0xFFFF;
    u16 m_game_material = 0xFFFF;
    px::vec3 m_material_point;
    px::vec3 m_material_normal{0, 1, 0};
    u32 m_material_frame = 0xFFFFFFFF;
    // The last triangle the ground probe stopped at.
    uspatial::ray_cache m_ray_cache;
    px::vec3 accel;
    px::vec3 prev_accel;
    px::vec3 position;
    _vec3<float> m_position_vec = {0, 0, 0};
    px::vec3 velocity_out;
    px::vec3 velocity;
    gtl::weak_ptr<uph_shape_base> ground_shape;
    u32 prev_frame = 0;
    px::vec3 prev_position;
    surface_processor* m_surface = nullptr;
    float peak_fall_speed = 0;
    float fall_speed = 0;
    float air_time = 0;
    px::vec3 requested_disp;
    float pending_dt = 0;
    px::vec3 platform_step;
    u_vector16<platform_geom> platform_geoms;
    px::vec3 platform_local;
    px::vec3 platform_anchor;
    pending_push m_pushes[max_pushes] = {};
    u32 m_push_count = 0;
    // At most 65,535 (one per record).
    std::vector<mc_ff> m_bone_fields;
};

// The movement control behind a character the physics world names: every
// nx_character is a mov_control_nx, the one implementation.
inline mov_control_nx* as_mov_control_nx(nx_character* character)
{
    return static_cast<mov_control_nx*>(character);
}
