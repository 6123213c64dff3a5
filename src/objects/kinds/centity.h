#pragma once
// centity: the base of every gameplay entity (NPC bodies, the player,
// weapons, items, devices, lamps, breakable and physical props).
//
// It extends the effect object with health and the hit pipeline
// (uobject_hit<centity>, centity_hit.cpp), use and take (centity_use.cpp),
// a physics shell and a collision form (centity_physics.cpp), the lists of
// script triggers that listen to it, the player using it, and the saved
// state of all of these (centity.cpp). The class registry makes plain
// entities under "O_ENTITY", "GATEWAY" and "O_PHYSICS".
//
// Persistence: the spawn data reads three entity fields before the effect's
// and the rest after it; the physics shell reads its own saved state from
// the middle of the entity's spawn data, so a saved shell that no shell can
// read fails the entity's load rather than misreading what follows.
//
// Threads: the thread that updates the entity (the game thread, or a worker
// holding the entity's update lock). Listener lists are changed by script
// triggers as they link and unlink and are not locked. Query bits change
// only by atomic OR and AND. Other objects' updates ask is_alive while the
// entity's own update may be healing it (gain_health): both touch health
// as a relaxed atomic float, so a reader sees the value before or after.

#include "core/archive/serializable_callback.h"
#include "core/containers/u_hvector.h"
#include "core/containers/u_map.h"
#include "core/containers/u_vector.h"
#include "objects/effects/uobject_effect.h"
#include "objects/kinds/uobject_hit.h"
#include "objects/vs/entity_triggers.h"
#include "sound/sound.h"

#include <atomic>

class cphysics_shell;
namespace vs {
class iaction_fire;
}

// The bits of centity::entity_flags.
namespace entity_flag {
inline constexpr u32 physics = 1u << 0;
inline constexpr u32 sleeping = 1u << 1;
inline constexpr u32 shell_option1 = 1u << 2;
inline constexpr u32 kinematic_on_detach = 1u << 3;
inline constexpr u32 collision_form = 1u << 4;
inline constexpr u32 shell_type1 = 1u << 5;
inline constexpr u32 collision_exists = 1u << 6;
inline constexpr u32 runtime_shell = 1u << 7;
inline constexpr u32 sleep_when_independent = 1u << 8;
inline constexpr u32 shell_option2 = 1u << 9;
inline constexpr u32 shell_option3 = 1u << 10;
inline constexpr u32 death_shell = 1u << 11;
inline constexpr u32 death_shell_awake = 1u << 12;
inline constexpr u32 no_runtime_shell = 1u << 13;
inline constexpr u32 group_shift = 14;
inline constexpr u32 group_mask = 31u << group_shift;
inline constexpr u32 xform_motions = 1u << 19;
} // namespace entity_flag

class centity : public uobject_effect, public uobject_hit<centity> {
public:
    // The parameters every gameplay kind shares.
    struct static_params : uobject::static_params {
        str_shared collision_sound;
        // A camera track, precached when the record loads.
        str_shared collision_track;
        u32 collision_interval = 0;
        float collision_move = 0;
        // Fractions of a hit's power: the least a hit passed to the parent
        // must keep to show a hit mark, and what the entity absorbs.
        float attach_threshold = 0;
        float attach_armor = 0;

        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    // One watched object (object-is-close triggers).
    struct vs_object_is_close {
        const vs::itrigger_object_is_close* trigger = nullptr;
        object_ref object;
        // Squared distances; -1 until measured.
        float last_distance_sq = -1.0f;
        float threshold_sq = 0;
    };

    static constexpr float run_time_impulse = 20.0f;
    static constexpr float hitmark_claymore_distance = 30.0f;
    static constexpr u32 no_time = 0xFFFFFFFF;
    // The friend type hostile to everybody.
    static constexpr u32 hostile_to_all = 5;

    centity();
    ~centity() override;

    // The function of saveable callbacks aimed at entities: calls Method
    // only when the target is an entity, since a saved callback names its
    // target by entity id alone and a damaged save may name another kind.
    template <void (centity::*Method)()>
    static void entity_call(void* target)
    {
        if (centity* entity = static_cast<uobject*>(target)->dcast_centity())
            (entity->*Method)();
    }

    using uobject_hit<centity>::health;
    // Both bases declare hit and die: the entity answers for both.
    bool hit(hit_info& h) override;
    bool die(const hit_info& h) override;

    // ---- added virtual operations, in this order --------------------------
    virtual bool can_save_pose() const;
    virtual void on_attach_physics(const object_ref& parent, const parent_context& context);
    virtual void on_detach_physics(const object_ref& parent, const parent_context& context);
    void gain_health(float value, const str_shared& reason) override;
    void reduce_health(const hit_info& h) override { reduce_health(h, health); }
    void reduce_health(const hit_info& h, float& value) override;
    virtual bool can_be_killed(const hit_info& h) const;
    // A client's transform from the object's buffer of snapshots of its
    // own kind; false while it hangs on a live parent or has none.
    virtual bool network_xform(u32 dt, _matrix& out);
    // Attached at a bone of a parent that still lives: the parent moves it.
    bool hangs_on_live_parent() const;
    virtual float bone_hit_factor(const object_ref& initiator, u16 bone, str_shared* name) const;
    virtual bool kinematic_on_detach() const { return (entity_flags & entity_flag::kinematic_on_detach) != 0; }
    bool triggered_use(const cplayer* player, int reload) const override;
    virtual void create_physics_shell(int kind, u16 group, const u_vector16<str_shared>& fixed_bones,
                                      const _matrix* pose);
    virtual void destroy_physics_shell();
    virtual void create_cform();
    virtual void destroy_cform();
    virtual void create_physics_shell_on_death();
    virtual float calc_velocity() const;
    // Passes the entity's speed (calc_velocity) to the velocity triggers
    // that listen to it; update_state does it every update.
    void update_vs_triggers();
    virtual int on_mouse_interest();
    virtual bool on_mouse_interest_timer(u32& ms) const;
    virtual bool on_mouse_interest_end();
    // A level script's open fire (start 1) or cease fire (0); weapon_only
    // keeps whatever the body does. Nothing here: false.
    virtual int vs_fire(const vs::iaction_fire* action, int start, int weapon_only)
    {
        return (void)action, (void)start, (void)weapon_only, 0;
    }
    // One shot at once (weapons); nothing here.
    virtual int vs_one_shot(int, int) { return 0; }
    virtual const gtl::weak_ptr<cplayer>& vs_user() const;
    virtual void vs_cap_health(float low, float high, int a, int b);
    virtual bool vs_immunities(u8 type, float& factor) const { return (void)type, (void)factor, false; }
    virtual bool collision_exist() const { return (entity_flags & entity_flag::collision_exists) != 0; }

    // ---- overrides ----------------------------------------------------------
    void attached_xform(const _matrix& parent_xform, u32 dt) override;
    float dao_blink_distance() const override { return m_dao_blink_distance; }
    void dao_blink_distance(float value) override { m_dao_blink_distance = value; }
    void update_xform(u32 dt, _matrix& out) override;
    void update_state(u32 dt) override;
    void unload_dynamic() override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    void force_transform(const _matrix& m, int flag) override;
    bool can_receive_damage() const override { return true; }
    bool can_be_taken(const cplayer* player, int check_useless, int& useless, int reserved, u32 taken) const override;
    void show_useless_item() override;
    void use_begin(const object_ref& user) override;
    void use_end(const object_ref& user) override;
    float usage_distance(human* who) const override;
    _vec2<float> use_offset(human* who) const override;
    void use_action(const cplayer* player, str_shared& action, str_shared& caption) override;
    bool allow_reload_use(const cplayer* player) const override;
    void use_selected(const object_ref& user, int) override;
    void use_unselected(const object_ref& user, int) override;
    void net_use_begin(const object_ref& user) override;
    void net_use_end(const object_ref& user) override;
    bool is_alive() const override
    {
        return std::atomic_ref<float>(const_cast<float&>(health)).load(std::memory_order_relaxed) > 0;
    }
    bool is_dying() const override { return dying_mask != 0; }
    bool is_enemy(const uobject* other) const override;
    bool is_friend(const uobject* other) const override;
    bool is_threat(const uobject* other) const override { return other != this; }
    void looking_at_you(const uobject*) override;
    void not_looking_at_you(const uobject*) override;
    _vec3<float> lin_vel() const override;
    u8 reaction_type() const override { return m_reaction_type; }
    void on_movement_blocked(const object_ref& other) override { notify_collision(other); }
    void on_movement_hit(const object_ref& other) override { notify_collision(other); }
    void on_ph_sleeping_changed(bool) override { update_once(); }
    void destroy_physics() override;
    cphysics_shell* slow_physics_shell() const override { return physics_shell; }
    bool slow_sleeping() const override { return (entity_flags & entity_flag::sleeping) != 0; }
    bool should_send_hits(u16, u16) const override;
    u32 update_type() const override;
    centity* dcast_centity() override { return this; }
    using uobject::on_create_model;
    using uobject::on_delete_model;
    void on_create_model() override;
    void on_delete_model() override;
    bool is_kinematic() const override;
    bool should_apply_fx() const override { return true; }
    void add_child(uobject* child, const parent_context& context) override;
    void on_before_child(const object_ref& parent, const parent_context& context) override;
    void on_before_independent(const object_ref& parent, const parent_context& context) override;
    void on_after_attach(const object_ref& parent, const parent_context& context) override;
    void on_after_detach(const object_ref& parent, const parent_context& context) override;
    void play_break_sound() override;
    bool can_play_xform_motions() const override { return (entity_flags & entity_flag::xform_motions) != 0; }
    // A non-looped motion makes a dynamic shell kinematic until it ends
    // (on_motion_end_restore_non_kinematic, then the caller's callback).
    uskeleton::blend* play_motion(const play_motion_data& data, const play_motion_params& params) override;
    u16 variable_flags() const override { return query_flag::variable & ~query_flag::block_ai_los; }
    void update_flags() override;
    void update_use_flags() override;
    void try_update_use_flags(u32 since) override;
    void vs_hit(const vs::iaction_hit* action) override;
    void vs_clg_group_set(u8 group) override;
    void vs_pforce_add(const vs::iaction_force* block) override;
    void vs_pforce_remove(const vs::iaction_force* block) override;
    void vs_attraction_add(const vs::iaction_attraction* block) override;
    void vs_attraction_remove(const vs::iaction_attraction* block) override;

    // A link into a remapped tree: when its id is one of the map's old ids it
    // becomes an unresolved link to the new id, looked up again on first use.
    static void correct_link(u_link& link, const u_map<u16, u16>& id_map);

    // ---- hits (centity_hit.cpp) ---------------------------------------------
    // Scales the hit's power in place: wound power, bone, immunities or the
    // multiplayer class, friendly fire.
    void process_hit(hit_info& h);
    void check_parent_hit(const hit_info& h);
    void physics_shell_hit(const hit_info& h);
    void notify_hit_triggers(const hit_info& h, int a);
    // The hooks of the shared pipeline (uobject_hit.h).
    void notify_hit(const hit_info& h) { notify_hit_triggers(h, 0); }
    void mark_dying() { dying_mask |= 1; }
    static bool death_decided_elsewhere();
    // Whether a hit mark may be shown for the hit (NPC hit handlers).
    static bool filter_hitmark(const hit_info& h, int a);
    static bool check_claymore_hitmark(u32 class_id, float distance);

    // ---- use and take (centity_use.cpp) --------------------------------------
    void pre_take_attached_items(const cplayer* player, u_hvector<object_ref, 8>& list, int check_useless,
                                 int& useless, int reserved) const;
    const str_shared& vs_use_action(const human* who) const;

    // ---- physics (centity_physics.cpp) ---------------------------------------
    void create_physics_shell_ex(int kind, u16 group, const u_vector16<str_shared>& fixed_bones, int use_saved,
                                 int has_saved, u_archive* in, u16 version);
    void on_motion_end_restore_non_kinematic();
    // The script physics hooks: nothing happens without a physics world, a
    // shell, or while the object is being destroyed.
    void vs_kinematic(bool on);
    void vs_block_breacking(bool block);
    void vs_change_physics(u8 kinematic, u8 block);
    // The shell the script hooks may change, or null (see above).
    cphysics_shell* script_shell() const;
    // Queues a force that fades with the distance from the camera; true
    // when it was queued or too weak to matter.
    bool apply_pforce(u16 bone, bool constant, bool impulse, float min, float max, const _vec3<float>& direction,
                      bool local, u32 duration, float reach);
    int add_object_is_close(const vs::itrigger_object_is_close* trigger, const object_ref& object);
    bool remove_object_is_close(const vs::itrigger_object_is_close* trigger, const object_ref& object);
    void notify_object_is_close();
    // The death-shell state machine of update_state.
    void check_ph_sleeping();

    u16 collision_group() const { return u16((entity_flags & entity_flag::group_mask) >> entity_flag::group_shift); }
    void collision_group(u32 group)
    {
        entity_flags = (entity_flags & ~entity_flag::group_mask) | ((group & 31u) << entity_flag::group_shift);
    }
    const static_params& entity_params() const;

    // ---- fields (health is uobject_hit's) -------------------------------------
    float stamina = 0;
    u32 dying_mask = 0;
    // Owned.
    cphysics_shell* physics_shell = nullptr;
    u8 m_reaction_type = 0;
    u32 friend_type = 0;
    u16 looking_count = 0;
    u32 entity_flags = 0;
    float break_impulse_threshold = 0;
    str_shared break_particles_break;
    str_shared break_particles_death;
    usound::sound break_sound_death;
    serializable_callback motion_end_call;
    u32 use_flags_time = no_time;
    float m_dao_blink_distance = 10.0f;
    u_vector16<vs::itrigger_hit*> hit_listeners;
    u_vector16<vs::trigger_collision*> collision_listeners;
    u_vector16<vs::trigger_health_threshold*> health_listeners;
    u_vector16<vs::trigger_die*> die_listeners;
    u_vector16<vs::itrigger_use*> use_listeners;
    u_vector16<vs::itrigger_on_use*> on_use_listeners;
    u_vector16<vs::trigger_velocity*> velocity_listeners;
    u_vector16<vs::itrigger_interest*> interest_listeners;
    u_vector16<vs::itrigger_mouse_interest*> mouse_interest_listeners;
    gtl::weak_ptr<cplayer> user;
    u_vector16<vs_object_is_close> close_watches;
    float vs_low_health_border = -1.0f;
    float vs_high_health_border = -1.0f;
    u32 vs_flags = 0;

private:
    void notify_collision(const object_ref& other);
    void relay_net_use(const object_ref& user, bool begin);
    void notify_health_threshold();
    void load_physics_links(u_archive& in);
    void save_physics_links(u_archive& out);
    void save_fixed_bones(u_archive& out);
    // A dynamic body for an entity that leaves its parent.
    bool wants_runtime_shell(const parent_context& context) const;
    // A form on the body answers for the shell it was made on: a new
    // runtime shell gets a new form.
    void renew_shell_form();
};
