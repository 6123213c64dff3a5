#pragma once
// The NPC physics body: the physical side of one walking character (every
// NPC and the player's body). While the character lives it is a movement
// control (a capsule, mov_control.h); when it dies it becomes a ragdoll,
// the owner's physics shell, which starts with the velocities the body had:
// each ragdoll bone's own, from two positions sampled 200 ms apart while
// the body was alive, else the capsule's. It also carries the body's
// moving-platform link across saves and loads.
//
// Who calls it: the character (base_npc, through npc_body_owner below)
// makes it with the physics type of its class, forwards its persistence,
// hits and deaths to it, calls update_state every frame and moves through
// move.
//
// Threads: the owner's thread; the body takes no lock of its own. The
// control's operations take the control's lock, and pushes go through the
// physics command queue, which has its own.
//
// What it promises: without a control (its creation refused) every
// operation that needs one does nothing, and move answers the forced or
// the owner's position; a death whose ragdoll could not be made touches no
// shell.

#include "core/archive/u_archive.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "u_character/mov_control.h"

class centity;
class cphysics_shell;
struct hit_info;

// What the body asks of the character it belongs to.
class npc_body_owner {
public:
    virtual centity& body_entity() = 0;
    // The mov_control::mc_type of the character's class.
    virtual u32 physics_type() const = 0;
    virtual void play_death_anim(int kind) = 0;
    // The reaction to a fall's hit of this power.
    virtual void on_body_fall(float power) = 0;
    // The two factors of a hit's push (0 and 1).
    virtual float push_factor(u32 index) const = 0;
    // How many script zombie triggers hold the dead body.
    virtual u16 zombie_links() const = 0;
    // Queues the character's re-attach to its platform in the game's
    // deferred callbacks (saved with the game).
    virtual void queue_platform_reattach() = 0;

protected:
    ~npc_body_owner() = default;
};

class npc_physics {
public:
    struct static_params : mov_control::static_params {
        // The movement record, then the body's seven fields.
        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;

        // Kept with the record; the body does not use them.
        float airr_ang_factor = 0;
        float airr_lin_factor = 0;
        float hinger_factor1 = 0;
        // Scales the fatal hit's power.
        float fatal_impulse_factor = 0;
        // Added to the y of the fatal hit's direction.
        float shot_up_factor = 0;
        // Scales the capsule velocity handed to the ragdoll.
        float after_death_velocity_factor = 0;
        float jump_speed = 0;
    };

    struct bone_sample {
        _vec3<float> position = {0, 0, 0};
        u32 time = 0;
    };
    // Up to two samples of one ragdoll element's bone, oldest first.
    struct bone_record {
        bone_sample samples[2];
        u16 count = 0;
    };
    static constexpr u32 max_bone_records = 32;
    static constexpr u32 sample_period_ms = 200;
    // Hit flag: the fatal hit keeps its direction and power.
    static constexpr u16 fatal_as_is = 0x40;

    // Creates a control of `type`; none when that is refused.
    npc_physics(u32 type, npc_body_owner& owner);
    ~npc_physics();
    npc_physics(const npc_physics&) = delete;
    npc_physics& operator=(const npc_physics&) = delete;

    void on_load_static_data();
    void unload_dynamic();
    // "ph_dying"; loading first runs the control's setup, then brings the
    // body to its owner's state (alive: no shell; dead: a ragdoll).
    void load_dynamic(u_archive& in, u16 version);
    void save_dynamic(u_archive& out);
    // The control's active data, "_death_anim_on", "_platform",
    // "_connected2platform"; a load rides the platform again.
    void load_active(u_archive& in, u16 version);
    void save_active(u_archive& out);

    // Once a frame.
    void update_state(u32 dt_ms);
    // The control's move_by_vel (move_platform while it rides one); the
    // body's position afterwards.
    _vec3<float> move(const _vec3<float>& velocity, float jump, float dt, bool unused, bool& landed,
                      float& landing_speed, hit_info& hit);
    _vec3<float> move_platform(const _vec3<float>& velocity, float jump, float dt, bool unused, bool& landed,
                               float& landing_speed, hit_info& hit);
    // The owner teleported the body or moved it with its parent.
    void force_position(const _vec3<float>& position);

    void activate_ragdoll();
    void deactivate_ragdoll();
    // Collides with other characters again; without an active control and
    // with `create`, a new control is made and set up.
    void activate_capsule(int create);
    void deactivate_capsule();
    void destroy_mov_control();
    cphysics_shell* shell() const;
    void play_death_anim(int kind);
    void hit(hit_info& h);
    void die(const hit_info& h);
    _vec3<float> lin_vel() const;
    float mass() const;
    void attach(centity* entity);
    void detach(centity* entity);
    void on_after_attach();
    void on_after_detach();
    void attach_to_platform(const gtl::weak_ptr<uobject>& platform);
    void detach_from_platform() { _detach_from_platform(); }
    void on_platform_reattach();
    void on_nl_reset();
    void on_player_load();
    void disable_collisions();

    mov_control* controller() const { return m_controller.get(); }
    // Where the body stands: the position forced within the last three
    // frames, else the controller's, else the owner's.
    _vec3<float> body_position() const;
    // The control stands on a live platform.
    bool riding() const;
    bool death_anim_on() const { return m_death_anim_on; }
    const u_vector16<bone_record>& samples() const { return m_samples; }

    // Appends a sample of `position` at `now` unless the newest is less
    // than 200 ms old; the older of two goes first.
    static void take_sample(bone_record& record, const _vec3<float>& position, u32 now);
    // The velocity (m/s) between a record's two samples; false without two
    // samples of different times.
    static bool sampled_velocity(const bone_record& record, _vec3<float>& out);

    const static_params* params = nullptr;

private:
    bool forced_fresh() const;
    void _detach_from_platform();
    void sample_bones(const centity& body);
    void drop_bone_callback();
    void start_ragdoll_velocities(cphysics_shell& made, const _vec3<float>& start_velocity);
    void make_controller(u32 type);

    npc_body_owner& m_owner;
    gtl::intrusive_ptr<mov_control> m_controller;
    _vec3<float> m_forced_position = {0, 0, 0};
    u32 m_forced_frame = 0xFFFFFFFF;
    u_vector16<bone_record> m_samples;
    bool m_death_anim_on = false;
};
