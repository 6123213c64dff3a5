#pragma once
// Movement controls: the physical body of every walking character, the
// player and the non-player characters alike.
//
// What it is for: a movement control owns one capsule character controller
// (nx_controller.h) in the main physics scene, derives the capsule from one
// of three boxes of the character's static parameters, and turns move
// requests into controller sweeps: moving toward a position (non-player
// characters, whose capsules follow without collision), moving with a
// velocity (the player: walking, jumping, falling, landing), network
// corrections and direct placement. It keeps what moves need between
// frames (environment, fall speed, ground material), answers the
// controller's contact callbacks (ground material, pushing light bodies),
// rides moving platforms (their shapes copied into the platform's frame,
// each move carried with the platform first), climbs ladders and follows
// an owner attached to a parent.
//
// Who calls it: the character's physics body creates one with
// mov_control::create, hands it its static parameters and calls its moves;
// the physics world builds its controller on the physics side (_setup from
// the world's creation queue), runs its update after each simulation on
// task-pool workers (on_after_simulation) and lets it go once its body is
// gone (the world's release queue).
//
// Threads: moves and queries come from the game thread, from AI and
// animation work on task-pool workers and from the world's parallel
// update. Every public operation takes the control's ph_lockable lock (a
// writer for moves and changes, a reader for queries); the lock is not
// re-entrant, so a locked operation calls only the unlocked internals (the
// names with a leading underscore or an _ex ending).
//
// What it promises: a move that is not finite (velocity, jump speed, time
// step) is no move; static parameters that are not finite load as 0 with
// a "!" line; a control destroyed before the world built it never builds.

#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "physics/forms/cnx_shape.h"

class u_archive;
namespace px {
class rigid_dynamic;
}
struct hit_info;
class cphysics_shell;
namespace uphysics {
class iphysics_owner;
}

class mov_control : public uph_shape_base {
public:
    // The owner's kind (the physics type of its class).
    enum mc_type : u32 { type_player = 0, type_human = 1, type_long_probe = 2, type_monster = 3, type_special = 4,
                         type_small = 5 };
    enum mc_box_type : u32 { box_stand = 0, box_crouch = 1, box_third = 2 };
    // Value 1 is never produced.
    enum mc_environment : u32 { env_ground = 0, env_fall = 2, env_jump = 3, env_ladder = 4 };
    enum mc_move_mode : u32 { move_physical = 0, move_driven = 1 };

    struct static_params {
        // A force field on a bone or locator.
        struct ff_params {
            static constexpr u8 flag_is_bone = 1;
            static constexpr u8 flag_use_mc_vel = 2;
            str_shared bone_name;
            u8 flags = 0;
            float radius = 0;
            _vec3<float> offset = {0, 0, 0};
            float power = 0;
            float vel_coef = 0;
        };
        // Reads the fields in their archive order. Values that are not
        // finite load as 0 with a "!" line; a force-field list beyond
        // 65,535 records or beyond the data is refused with a "!" line.
        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
        // `value`, or 0 with a "!" line when it is not finite.
        static float finite_or_zero(float value, const char* name);

        _vec3<float> box_center[3] = {};
        _vec3<float> box_size[3] = {};
        float crash_vel_min = 0;
        float crash_vel_max = 0;
        float mass = 0;
        float air_control = 0;
        u_vector16<ff_params> force_fields;
    };

    // One of the three boxes, relative to the foot position.
    struct box {
        _vec3<float> min = {0, 0, 0};
        _vec3<float> max = {0, 0, 0};
    };

    // The packed state word, in its bit order.
    struct state_bits {
        u64 type : 4;
        u64 cur_box : 4;
        u64 env : 4;
        u64 old_env : 4;
        u64 staged_ladder : 16;
        u64 staged_env : 4;
        u64 staged_old_env : 4;
        u64 staged_box : 4;
        u64 staged_mode : 4;
        u64 staged_active : 1;
        u64 ffs_built : 1;
        u64 setup_queued : 1;
        u64 actor_live : 1;
        u64 killed_early : 1;
        u64 no_collide_req : 1;
        u64 attached : 1;
    };
    static_assert(sizeof(state_bits) == 8);

    // The saved active data, in its archive order ("env", "old_env",
    // "cur_box", "ladder", "moving_mode").
    struct active_fields {
        u8 env = 0;
        u8 old_env = 0;
        u8 box = 0;
        u16 ladder = 0xFFFF;
        u8 mode = 0;
    };
    static active_fields read_active(u_archive& in);

    // A new control of `type` for `owner` (count 0), or null for a type
    // above 5 or when memory runs out.
    static mov_control* create(u32 type, const gtl::weak_ptr<uobject>& owner);

    ~mov_control() override = default;

    // Fills the three boxes from the static parameters.
    virtual void on_load_static_data();
    static void initialize_box(const _vec3<float>& center, const _vec3<float>& half, box& out);
    // Destroys when active.
    virtual void unload_dynamic();
    virtual void destroy() = 0;
    // Queues the physics-side construction.
    virtual void setup() = 0;
    // Stages the saved active data; the world applies it at construction.
    virtual void load_active(u_archive& in, u16 version) = 0;
    virtual void save_active(u_archive& out) = 0;
    virtual bool active() const = 0;
    virtual bool is_initialized() const = 0;
    virtual _vec3<float> vel() const = 0;
    // Replaces the velocity the next move starts from (a hit stops the
    // player: the zero vector).
    virtual void vel(const _vec3<float>& velocity) = 0;
    virtual void moving_mode(u32 mode) = 0;
    virtual u32 moving_mode() const = 0;
    virtual bool mcs_collidable() const = 0;
    virtual void mcs_collidable(bool collidable) = 0;
    virtual u32 collision_group() const = 0;
    virtual void collision_group(u32 group) = 0;
    // Whether `box` is now the active box (see the essay of the
    // implementation); `force` switches without a test.
    virtual bool activate_box(u32 box, int force) = 0;
    bool activate_box_defer(u32 box) { return activate_box(box, 0); }
    virtual bool can_standup() const = 0;
    virtual bool can_jump_from_surface() const = 0;
    // The ground material under a control within 25 m of the view: its id,
    // the contact point and normal; false otherwise.
    virtual bool step_data(u16& material, _vec3<float>& point, _vec3<float>& normal) = 0;
    virtual px::rigid_dynamic* nx_actor_dynamic() const = 0;
    virtual bool capsule_ray_pick(const _vec3<float>& origin, const _vec3<float>& direction, float range,
                                  float& distance) const = 0;

    // ---- platforms, ladders and attachment (each takes the writer lock) ----
    // Rides the first object of the list: the shapes of the bodies and
    // restrictors of every listed object are copied into its frame, and
    // moves first carry the character with it, then resolve its own step
    // against the copies. Attaching again adds to the copies.
    virtual void attach_to_platform(const gtl::weak_ptr<uobject>* objects, u32 count) = 0;
    virtual void detach_from_platform(uobject* platform_object) = 0;
    const gtl::weak_ptr<uobject>& platform_ref() const { return platform; }
    // Climbing: the ladder environment and driven moves until detached.
    virtual void attach_to_ladder(uphysics::iphysics_owner* ladder_object) = 0;
    // Back to the ground environment and physical moves.
    virtual void detach_from_ladder(uphysics::iphysics_owner* ladder_object) = 0;
    // The owner was attached to (detached from) a parent object: the
    // capsule follows the owner while attached; once detached it is freed
    // from anything it overlaps.
    virtual void on_attach(uobject* parent) = 0;
    virtual void on_detach(uobject* parent) = 0;
    // A shell tied to the capsule leaves (rejoins) the characters' group:
    // collision group 1 becomes 7 (7 becomes 1) while it is alive.
    void attach(cphysics_shell* shell);
    void detach(cphysics_shell* shell);
    bool is_attached() const { return state.attached; }
    const gtl::weak_ptr<uobject>& ladder_ref() const { return ladder; }

    // ---- locked moves (each takes the writer lock) ----
    // Toward `target`; nothing when already within 0.001 on every axis.
    // Afterwards `reached` tells whether the control is within 0.001 of the
    // target on every axis and `distance` how far it is from it; `hit` is
    // the player's landing (hit.power 0: none).
    void move_to_pos(const _vec3<float>& target, float dt, bool& reached, float& distance, hit_info& hit);
    // With a velocity (m/s) and a jump speed; `landed`, `landing_speed`
    // and `hit` report a landing (hit.power 0: no hit).
    void move_by_vel(const _vec3<float>& velocity, float jump, float dt, bool unused, bool& landed,
                     float& landing_speed, hit_info& hit);
    void move_net(const _vec3<float>& first, const _vec3<float>& second, float dt);
    // Places the control (and its controller).
    void pos(const _vec3<float>& position, float dt);
    void controller_pos(const _vec3<float>& centre);

    // ---- what the moves run under the lock ----
    virtual void move_to_pos_ex(const _vec3<float>& target, float dt, bool& reached, float& distance,
                                hit_info& hit) = 0;
    virtual void move_by_vel_ex(const _vec3<float>& velocity, float jump, float dt, int physical, int platform,
                                bool& landed, float& landing_speed, hit_info& hit) = 0;
    virtual void move_net_ex(const _vec3<float>& first, const _vec3<float>& second, float dt) = 0;
    virtual void pos_ex(const _vec3<float>& position, float dt) = 0;
    virtual void controller_pos(const float* centre) = 0;
    virtual const _vec3<float>& position_unlocked() const = 0;

    const box& box_of(u32 index) const { return boxes[index < 3 ? index : 0]; }
    u32 type() const { return u32(state.type); }
    u32 cur_box() const { return u32(state.cur_box); }
    u32 env() const { return u32(state.env); }
    u32 old_env() const { return u32(state.old_env); }
    bool is_player() const { return state.type == type_player; }
    const gtl::weak_ptr<uobject>& owner_ref() const { return m_owner; }

    const static_params* params = nullptr;

protected:
    mov_control(u32 type, const gtl::weak_ptr<uobject>& owner);

    // Locks of the implementation, used by the wrappers.
    virtual void lock_writer() const = 0;
    virtual void unlock_writer() const = 0;

    box boxes[3];
    gtl::weak_ptr<uobject> m_owner;
    gtl::weak_ptr<uobject> ladder;
    gtl::weak_ptr<uobject> platform;
    state_bits state{};
    u32 m_moving_mode = move_physical;
};

// The console variables of the multiplayer zone.
extern float ph_cct_mp_zone_near;
extern float ph_cct_mp_zone_adder;
