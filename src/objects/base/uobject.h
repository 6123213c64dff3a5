#pragma once
// This folder, objects/base/, holds the world object: uobject (below) and
// what its files share (hit record, links, parenting context, network
// snapshots and relevance, scripts and sounds held by objects, saveable
// callbacks, the spatial entry, the engine materials). Elsewhere in
// objects/: the registry that owns objects (entities/), their making
// (spawning/), their motions and the root mover (motion/), the kinds (kinds/).
//
// uobject: the base of every world object.
//
// Static props, effects, zones, NPCs, the player, weapons, items, lamps:
// everything that exists in a level is a uobject. The class joins the roles
// every such thing needs: two-phase construction (iconstructable), an entry
// in the spatial database (spatial_entity), a render part (renderable), a
// target for weak references (gtl::intrusive_base, whose lock word is also
// the object's update lock), the entity scheduler's record
// (scheduler_taskbase), a world transform, a render model, an optional
// collision form, a parent and children, and the shared static parameters
// of its kind.
//
// Kinds derive from uobject and override its virtual operations. The base
// answers every query with a neutral default (false, 0, null, an empty
// reference or nothing); the table below is in slot order. The virtual
// casts replace run-time type information: code that needs a kind asks the
// matching cast and tests for null.
//
// Life: the kind's object manager (object_factory.h) constructs the object,
// calls _construct and attaches its static parameters (on_load_static_data);
// the entity registry then names, registers and loads it; it dies when the
// registry lets go of the last owning reference.
//
// Threads: the query mask changes only by atomic OR, AND and exchange, so
// worker threads may read it. object_flags changes only by atomic steps too:
// the owner's thread writes it, but the use-flags job (a task-pool worker)
// sets and clears the useful bit while the physics thread reads it. id and
// base_id are plain fields changed on the thread that owns the object. ph_hit and ph_on_trigger are
// the entries worker threads use; they only queue.

#include <atomic>

#include "animation/player/animated_callback.h"
#include "animation/player/scripted_callback.h"
#include "animation/skeleton/skeleton_owner.h"
#include "core/containers/u_vector.h"
#include "core/math/matrix.h"
#include "core/math/quat.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/taskpool.h"
#include "core/types.h"
#include "objects/base/uobject_fwd.h"
#include "objects/spawning/object_factory.h"
#include "spatial/spatial_entity.h"
#include "uRender/front/renderable.h"
#include "uRender/models/model.h"
#include "u_character/character_owner.h"

class icform;
class network_interp_base;

// The scheduler's part of a world object: eight bytes, all zero at
// construction.
class scheduler_taskbase {
public:
    // Engine milliseconds of the object's latest update.
    std::atomic<u32> sched_last_update{0};
    // The object is in the scheduler's real-time request or working list.
    std::atomic<bool> sched_rt_request{false};
    // The object has a task in the schedule.
    std::atomic<bool> sched_scheduled{false};
    // Set by register_, cleared by unregister_.
    std::atomic<bool> sched_registered{false};
    // Set by the object: its update may run on a task-pool worker.
    std::atomic<bool> sched_parallel_update{false};

    // The object that contains this part.
    uobject* scheduler_entity();
    // Asks the scheduler for an update in every frame from the next on
    // (run_at_realtime). The text names the asker for the reader of the
    // code; it is not used.
    void scheduler_rtp_enable(const char* reason);
};

static_assert(sizeof(scheduler_taskbase) == 8);

// The bits of uobject::object_flags.
namespace object_flag {
inline constexpr u32 collidable = 1u << 0;
inline constexpr u32 visible = 1u << 1;
inline constexpr u32 net_relevant = 1u << 2;
inline constexpr u32 net_registered = 1u << 3;
inline constexpr u32 sector_frozen = 1u << 4;
inline constexpr u32 scheduler_disabled = 1u << 5;
inline constexpr u32 never_sleeps = 1u << 6;
inline constexpr u32 force_realtime = 1u << 7;
inline constexpr u32 useful = 1u << 8;
inline constexpr u32 destroy_requested = 1u << 9;
inline constexpr u32 keep_in_save_base = 1u << 10;
inline constexpr u32 kind_bit_11 = 1u << 11;
inline constexpr u32 kind_bit_12 = 1u << 12;
inline constexpr u32 still_count_shift = 13;
inline constexpr u32 still_count = 7u << still_count_shift;
inline constexpr u32 clone = 1u << 16;
} // namespace object_flag

// The bits of uobject::base_steps: the update's virtual steps the object's
// kind keeps from uobject, so that the update calls uobject's own body
// directly (inlined, no indirect call). uobject_t sets them from its kind
// at compile time; an object made otherwise keeps 0 and takes every virtual
// call, which is always right.
namespace update_step {
inline constexpr u16 xform = 1u << 0;          // update_xform
inline constexpr u16 state = 1u << 1;          // update_state
inline constexpr u16 dependencies = 1u << 2;   // update_dependencies
inline constexpr u16 end = 1u << 3;            // update_end
inline constexpr u16 type = 1u << 4;           // update_type
inline constexpr u16 sleeping = 1u << 5;       // sleeping
inline constexpr u16 renderable = 1u << 6;     // force_update_renderable
inline constexpr u16 center = 1u << 7;         // center
inline constexpr u16 radius = 1u << 8;         // radius
// update_type_initial is the registration's (uobject_t is the final
// overrider in every kind): 0x2000 with initial_parallel, else 0.
inline constexpr u16 initial_known = 1u << 9;
inline constexpr u16 initial_parallel = 1u << 10;
} // namespace update_step

class uobject : public iconstructable,
                public uskeleton::animated_callback,
                public uskeleton::scripted_callback,
                public spatial_entity,
                public renderable,
                public ucharacter::icharacter_owner,
                public scheduler_taskbase {
public:
    using object_ref = gtl::weak_ptr<uobject>;

    // The parameters every kind shares; kinds derive their own record from
    // it and read these fields first.
    struct static_params : static_params_base {
        str_shared caption;
        u32 editable = 0;
        u32 visible_for_ai = 0;
        u32 block_ai_los = 0;
        u32 accept_fast_explosion = 0;
        u32 collideable = 0;
        float usage_distance = 0;

        // "caption" from the section "__edit", then the six fields, each
        // boolean one byte. The version is not used by the base record.
        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    // One network snapshot of a plain object: xyz the world position; w
    // takes part in the blending and carries nothing.
    struct network_params {
        _vec4<float> position = {0, 0, 0, 0};

        // this = a + f (b - a); the times are not used.
        int interpolate(const network_params& a, const network_params& b, float f, u32, u32, u32);
        // The same formula; f beyond 1 extrapolates.
        int extrapolate(const network_params& a, const network_params& b, float f, u32, u32, u32);
    };

    static constexpr u16 no_bone = 0xFFFF;
    static constexpr u16 no_id = 0xFFFF;

    // The int is ignored.
    explicit uobject(int = 0);
    // A copy is a fresh object built as the default one; nothing is copied.
    uobject(const uobject&) : uobject(0) {}
    uobject& operator=(const uobject&) { return *this; }

    // ---- construction --------------------------------------------------
    iconstructable* _construct() override { return this; }
    void _destruct() override {}
    ~uobject() override;

    // ---- alternative models --------------------------------------------
    virtual void dlc_model_name(const str_shared&) {}
    virtual const str_shared& dlc_model_name() const { return str_shared::empty; }
    virtual void dlc_hud_model(const gtl::intrusive_ptr<urender::model>&) {}
    virtual const gtl::intrusive_ptr<urender::model>& dlc_hud_model() const;

    virtual object_ref hit_initiator() const;
    virtual float convergence() const;
    virtual bool particles_attp_pos(const str_shared&, matrix_43T&) const { return false; }
    virtual bool valid_for_ui_render() const { return true; }
    virtual urender::model* get_ui_entity_model() const { return nullptr; }
    virtual u32 ui_default_color() const { return 0; }
    virtual bool need_spatial() const;
    virtual bool scale_allowed() const { return true; }
    virtual void scale_limits(float& low, float& high) const;
    virtual const str_shared& voice() const;
    virtual const str_shared& voice_gasmask() const { return str_shared::empty; }
    void* dcast_editable() override { return nullptr; }
    virtual bool get_static_weapon_params(e_static_weapon_params&) const { return false; }
    virtual void attached_xform(const _matrix&, u32) {}

    // ---- spatial ---------------------------------------------------------
    void spatial_register() override;
    void spatial_unregister(u8 reason) override;
    void spatial_move() override;
    virtual void wish_spatial_register(const object_ref&) { spatial_register(); }
    // With a model: the model's sphere centre in world space (rotation rows
    // normalised for a scaled object); without: the position.
    _vector center() const override;
    // The centre of the sphere the spatial database placed last: the copy
    // other threads may read while the object's own update moves its
    // transform. An object never placed answers center().
    _vector placed_center() const;
    // The model's sphere radius (unscaled); 0.5 without a model.
    float radius() const override;
    // The model's local box, else the collision form's; false without both.
    virtual bool extended_bounding_box(_aabb3& box) const;
    // The extended box in world space; false without one.
    virtual bool spatial_bounding_box(_aabb3& box) const;
    virtual void shoot_xform(_matrix& out) const;
    virtual void dao_blink_distance(float) {}
    float dao_blink_distance() const override { return 10.0f; }
    virtual bool wrong_parent_destroy() const { return false; }
    virtual bool scheduler_slow_mtrpc() { return false; }
    virtual void scheduler_rtp_enable(const char* reason) { scheduler_taskbase::scheduler_rtp_enable(reason); }

    // ---- update steps ----------------------------------------------------
    // The transform step: the root mover moves the object, or an object
    // attached to a point follows it; anything else stays as placed.
    virtual void update_xform(u32 time, _matrix& out);
    // The real-time choice (roots) or dao inheritance (children), then the
    // attached graph is linked once.
    virtual void update_state(u32 time);
    // The skeleton control's work and the model's visibility data.
    virtual void update_dependencies(u32 time);
    // Adds the object's model with its transform to the commit entry.
    virtual void update_renderable(uscheduler_spu::renderstate& state) const;
    virtual void init_control() {}
    virtual void deinit_control() {}
    virtual void init_view() {}
    virtual void deinit_view() {}

    // ---- static data and persistence -------------------------------------
    // The object has its static parameters: the query mask follows them.
    virtual void on_load_static_data() { update_flags(); }
    // Takes the object out of the world: its graph, children, network
    // relevance, parent, model, agents, scheduler and spatial entries; the
    // registry calls it when it lets the object go.
    virtual void unload_dynamic();
    // The spawn data (what the level editor placed): the fields every
    // object shares, in this order; a kind reads or writes its own after
    // them. Loading brings the object into the world. A pose that is not
    // finite becomes the identity ("!"), so it never reaches the spatial
    // database.
    virtual void load_dynamic(u_archive& in, u16 version);
    virtual void save_dynamic(u_archive& out);
    // The state (what changed while playing; saves only). The object's id
    // never changes by loading.
    virtual void load_active(u_archive& in, u16 version);
    virtual void save_active(u_archive& out);

    // ---- network ---------------------------------------------------------
    virtual u32 net_type() const { return 0; }
    virtual float net_priority() const { return 1.0f; }
    virtual void net_event(u8, u32) {}
    // uobject_t supplies both over the kind's save_network and load_network;
    // a bare uobject exchanges no state.
    virtual void net_export(const gtl::intrusive_ptr<vfs::istorage>& out, const _vec3<float>& base)
    {
        (void)out, (void)base;
    }
    virtual void net_import(const gtl::intrusive_ptr<vfs::ireader>& in, const _vec3<float>& base, u32 age)
    {
        (void)in, (void)base, (void)age;
    }
    // Places the object at once, keeping the scale of a scaled object that
    // is given unit rows.
    virtual void force_transform(const _matrix& m, int);

    // ---- damage ----------------------------------------------------------
    virtual void touch(const object_ref&) {}
    virtual bool can_receive_damage() const { return false; }
    virtual bool hit_valid(const hit_info&) const { return true; }
    virtual bool hit(hit_info&) { return true; }
    virtual void on_hit_enemy(const base_npc*, const hit_info&) {}
    virtual bool die(const hit_info& h);
    virtual void die_end();
    virtual bool resurrect() { return true; }
    virtual void on_trigger(const hit_trigger&) {}
    virtual void trans_hit_type(ehit_type&) const {}
    virtual bool use_monster_hit_power() const { return false; }
    virtual void on_explosion(const _vec3<float>& center, float a, float b, float c, u32 time);
    virtual bool is_headshot(u16 bone) const;
    // A bullet of this weapon hit `target` (empty for level geometry) at
    // `point` (game thread), or flew its range without a hit (a task-pool
    // worker).
    virtual void on_my_bullet_hit(const object_ref& target, const _vector& point) { (void)target, (void)point; }
    virtual void on_my_bullet_missed() {}
    virtual void on_my_bullet_fly_by(const uobject*) {}
    // The skeleton control hears that the object left the scheduler.
    virtual void on_deactivate();

    // ---- use -------------------------------------------------------------
    virtual bool can_be_taken(const cplayer*, int, int&, int, u32) const { return false; }
    virtual void show_useless_item() {}
    virtual void use_begin(const object_ref&) {}
    virtual void use_end(const object_ref&) {}
    virtual void use_replace(const object_ref&) {}
    virtual void use_take(const object_ref&) {}
    virtual bool can_burn() const { return false; }
    virtual float usage_distance(human*) const;
    virtual const str_shared& use_caption() const { return m_name; }
    virtual _vec2<float> use_offset(human*) const { return {0.0f, -0.1f}; }
    virtual void use_action(const cplayer*, str_shared& action, str_shared& caption);
    virtual bool allow_reload_use(const cplayer*) const { return false; }
    // The object came into (went out of) the user's focus.
    virtual void use_selected(const object_ref& user, int) { (void)user; }
    virtual void use_unselected(const object_ref& user, int) { (void)user; }
    virtual void net_use_begin(const object_ref& user);
    virtual void net_use_alt(const object_ref& user);
    virtual void net_use_end(const object_ref& user);
    virtual void net_use_take(const object_ref& user);
    virtual void net_use_use(const object_ref& user);
    virtual void net_use_replace(const object_ref& user);
    // A throw event (net_core::send_throw) asks whether the object may leave
    // `thrower`'s hands, with the event's five flags; then net_throw carries
    // it out with the event's values.
    virtual bool can_be_thrown(const uobject* thrower, int f0, int f1, int f2, int f3, int f4) const
    {
        (void)thrower, (void)f0, (void)f1, (void)f2, (void)f3, (void)f4;
        return false;
    }
    virtual void net_throw(const object_ref& thrower, const _vec3<float>& position, const _vec3<float>& angles,
                           u32 time, int f0, int f1, int f2, int f3, int f4, float speed)
    {
        (void)thrower, (void)position, (void)angles, (void)time, (void)f0, (void)f1, (void)f2, (void)f3, (void)f4,
            (void)speed;
    }
    // The use events explode, arm and disarm (net_core::euse_mode 5 to 7)
    // applied to this object; `actor` may be empty for an explosion.
    virtual void net_explode(const object_ref& actor) { (void)actor; }
    virtual void net_arm(const object_ref& actor) { (void)actor; }
    virtual void net_disarm(const object_ref& actor) { (void)actor; }
    virtual void net_med() {}
    virtual void net_apply_use_info() {}

    // ---- AI --------------------------------------------------------------
    virtual bool is_target() const { return true; }
    bool is_alive() const override { return true; }
    virtual bool is_dying() const { return false; }
    virtual bool is_enemy(const uobject*) const { return false; }
    virtual bool is_friend(const uobject*) const { return false; }
    virtual bool is_threat(const uobject*) const { return false; }
    virtual bool in_safety() const { return false; }
    virtual bool is_interest() const;
    virtual bool is_valid_for_ai(const uobject* other) const;
    virtual bool is_valid_for_me(const uobject*) const { return false; }
    virtual void looking_at_you(const uobject*) {}
    virtual void not_looking_at_you(const uobject*) {}
    virtual bool attack_data(object_ref&, u32&) const { return false; }
    virtual bool test_visible(const uobject*, u32) const { return false; }
    virtual bool test_visible_strict(const uobject*, u32) const { return false; }
    virtual void surface_xform_coef(float& a, float& b, int) const { a = b = 1.0f; }
    virtual u32 vision_priority() const { return 0; }
    virtual bool vision_ghost(u32&, u32&, u32&) const { return false; }
    // A viewer's visual memory tells it the current visibility value of an
    // object it sees, and whether the value reaches the threat and visible
    // levels.
    virtual void on_vision_trigger(const uobject*, float, int, int) const {}
    // A listener's hearing tells it of every sound that reached it, heard
    // or not: the source (null for none), the power and whether the sound
    // made a light-alert, alert or danger reaction.
    virtual void on_sound_trigger(const uobject*, float, int, int, int) {}
    virtual bool ground_data_light(ground::pos&, int&) const { return false; }
    bool ground_pos(ground::pos&) const override { return false; }
    virtual bool accessible(const ground::pos&, const ground::pos&) const { return false; }
    virtual bool accessible(const ground::pos&) const { return false; }
    virtual bool accessible(const ucover::cover&, int) const { return false; }
    virtual bool check_direction(const ground::pos&, const _vec3<float>&) const { return false; }
    virtual bool check_direction(const ground::pos&, const _vec3<float>&, float) const { return false; }
    virtual bool check_direction(const ground::pos&, const ground::pos&) const { return false; }
    virtual bool check_direction_static(const ground::pos&, const _vec3<float>&) const { return false; }
    virtual bool try_check_direction(const ground::pos&, const _vec3<float>&) const { return false; }
    virtual bool try_check_direction(const ground::pos&, const ground::pos&) const { return false; }
    bool ground_position(const ground::pos&, _vector&) const override { return false; }
    // The shape-flag forms: whether the object can stand at a world point
    // (filling the ground position there), and whether it can move in a
    // straight line from a ground position to a world point (filling the
    // position reached); a non-zero `shape` asks with the movement shape and
    // collision context rather than the path-finding ones. The try forms are
    // the tolerant ones of fallbacks. Objects that do not navigate answer
    // false.
    bool check_direction(const _vector&, ground::pos&, int) const override { return false; }
    bool check_direction(const ground::pos&, const _vector&, ground::pos&, int) const override { return false; }
    bool try_check_direction(const _vector&, ground::pos&, int) const override { return false; }
    bool try_check_direction(const ground::pos&, const _vector&, ground::pos&, int) const override { return false; }
    virtual void e_on_before_save() {}
    // A soft destruction in a network game: true when the kind fades out
    // and is collected later by itself (effects); the others are queued
    // for collection at once.
    virtual bool on_soft_destroy() { return false; }
    virtual void e_on_do_items() {}
    virtual void e_on_apply_items() {}
    virtual void reload_ground_holder() {}
    virtual float luminocity(int) const { return 1.0f; }
    virtual void luminocity_alt(const _vec3<float>&) {}
    _vec3<float> lin_vel() const override;
    virtual _vector eye_position() const { return center(); }
    virtual _vector eye_direction() const { return xform.k; }
    virtual _vector head_position() const { return eye_position(); }
    virtual _vector head_direction() const { return eye_direction(); }
    virtual _vector view_position() const { return head_position(); }
    virtual _vector view_direction() const { return head_direction(); }
    virtual void dir_angles(_vec3<float>& out) const;
    virtual _vector fwd_dir() const { return xform.k; }
    virtual void fire_params(_vector& pos, _vector& dir) const;
    virtual void fire_params(_vector& pos, _vector& dir, _vector& side) const;
    virtual void auto_aim(_vector&) const {}
    virtual bool similar_pos(const _vec3<float>& a, const _vec3<float>& b, float k) const;
    virtual u32 danger_delay() const { return 0; }
    virtual u32 uber_delay() const { return 0; }
    virtual u32 alert_delay() const { return 0; }
    virtual void on_ai_sound(const uobject*) {}
    virtual void danger_activity(u8, int, u8) {}
    virtual void on_members_removed() {}
    // The brain of an NPC body; null for objects without one.
    virtual base_brain_unit* base_brains() { return nullptr; }
    virtual const base_brain_unit* base_brains() const { return nullptr; }
    virtual void* brain_unit() { return nullptr; }
    virtual const void* brain_unit() const { return nullptr; }
    virtual void* game_shared_lock() { return nullptr; }
    virtual object_ref enemy() const { return {}; }
    virtual bool locked_as_enemy() const { return false; }
    virtual bool locked_as_enemy(const object_ref&) const { return false; }
    virtual void lock_as_enemy(const object_ref&) {}
    virtual void unlock_as_enemy(const object_ref&) {}
    // The script graph that reserves the object for itself; null for none.
    virtual vs::core* lock_vs() const { return nullptr; }
    virtual int behaviour_type() const { return -1; }
    virtual u32 damage_handle_preset_id() const { return 0; }
    virtual const interest_info* interest() const { return nullptr; }
    virtual interest_info* interest() { return nullptr; }
    virtual u32 explosion_casts() const;
    virtual u16 bone_explosion_hit() const;
    virtual u32 mp_class_type() const { return 0xFFFFFFFF; }
    virtual u8 reaction_type() const { return 255; }

    // ---- physics ---------------------------------------------------------
    virtual bool need_add_shell() const { return is_alive(); }
    virtual void physics_box(_aabb3& box) const { box = bounding_box; }
    virtual void physics_box_stand(_aabb3& box) const { physics_box(box); }
    virtual void physics_box_crouch(_aabb3& box) const { physics_box(box); }
    // A character controller's contact: this object ran into `other`, or
    // `other` ran into this one.
    virtual void on_movement_blocked(const object_ref& other) { (void)other; }
    virtual void on_movement_hit(const object_ref& other) { (void)other; }
    // A pending displacement of an attached object; cleared once applied.
    virtual _vector* add_offset() { return nullptr; }
    bool correct_hill_orientation() const override { return false; }
    virtual float path_point_radius() const { return 3.0f; }
    void collision_hit_params(u16 bone, float& damage, float& second) const override;
    bool on_contact(const object_ref&) override { return true; }
    virtual u16 bone_capsule_hit() const { return bone_explosion_hit(); }
    bool on_after_simulation(_vec3<float>&, const _vec3<float>&, const _vec3<float>&) override { return true; }
    void on_ph_sleeping_changed(bool) override {}
    virtual void destroy_physics();
    cphysics_shell* slow_physics_shell() const override { return nullptr; }
    virtual cphysics_shell* slow_add_physics_shell() { return nullptr; }
    virtual mov_control* slow_mov_control() const { return nullptr; }
    bool slow_sleeping() const override { return false; }
    virtual bool slow_is_waterzone() const { return false; }
    int slow_on_move_filter(const object_ref&, int v) override { return v; }
    bool slow_on_contact_filter(const object_ref&) override { return false; }
    // A character riding a platform moved by its own `step` (relative to the
    // platform).
    void slow_on_platform_move(const _vec3<float>& step) override { (void)step; }
    bool slow_mc_platform_owned() const override { return false; }
    void slow_mt_calc_velocity(_vec3<float>&) override {}
    virtual bool should_send_hits(u16, u16) const { return false; }
    bool should_send_contacts() const override { return false; }
    float anim_speed_coef() const override { return 1.0f; }
    int get_ph_mode() const override { return 1; }
    virtual int get_cform_mode() const { return 1; }
    // A body entered or left a water zone; both sides hear it. The exit
    // hook answers true when the other side is to be told too.
    bool enter_to_water(const hit_info&) override { return true; }
    bool exit_from_water(const hit_info&) override { return true; }
    // update_type_initial, with bit 0 when the skeleton control needs
    // updates (without 0x2000 when they must run on the game thread), and
    // 0x8000 (root mover) or 0x4000 when there is a reason.
    virtual u32 update_type() const;
    // uobject_t supplies it from the kind's registration.
    virtual u32 update_type_initial() const { return 0; }

    // ---- virtual casts ---------------------------------------------------
    virtual uobject_zone* dcast_uobject_zone() { return nullptr; }
    isoft_entity* dcast_isoft_entity() const override { return nullptr; }
    iwaterzone* dcast_iwaterzone() const override { return nullptr; }
    iforce_field* dcast_iforce_field() override { return nullptr; }
    uobject* dcast_uobject() override { return this; }
    urender::irender_owner* dcast_render_owner() override { return this; }
    gtl::intrusive_base* counted_object() override { return this; }
    virtual uobject_vs* dcast_uobject_vs() { return nullptr; }
    virtual uobject_proxy* dcast_uobject_proxy() { return nullptr; }
    virtual uobject_effect* dcast_uobject_effect() { return nullptr; }
    virtual uobject_particles* dcast_uobject_particles() { return nullptr; }
    virtual uobject_restrictor* dcast_uobject_restrictor() { return nullptr; }
    virtual uobject_aipoint* dcast_uobject_aipoint() { return nullptr; }
    virtual uobject_interest* dcast_uobject_interest() { return nullptr; }
    virtual patrol_point* dcast_patrol_point() { return nullptr; }
    virtual uobject_static* dcast_uobject_static() { return nullptr; }
    virtual cnet_input* dcast_cnet_input() { return nullptr; }
    virtual cplayer* dcast_cplayer() { return nullptr; }
    virtual iinventory_item* dcast_iinventory_item() { return nullptr; }
    virtual inventory_item* dcast_inventory_item() { return nullptr; }
    virtual inventory_owner* dcast_inventory_owner() { return nullptr; }
    virtual ragdoll* dcast_ragdoll() { return nullptr; }
    virtual entity_as* dcast_entity_as() { return nullptr; }
    virtual base_npc* dcast_base_npc() { return nullptr; }
    virtual monster* dcast_monster() { return nullptr; }
    virtual human* dcast_human() { return nullptr; }
    virtual waterzone* dcast_waterzone() { return nullptr; }
    virtual claymore_zone* dcast_claymore_zone() { return nullptr; }
    virtual heap_zone* dcast_heap_zone() { return nullptr; }
    virtual centity* dcast_centity() { return nullptr; }
    virtual soft_entity* dcast_soft_entity() { return nullptr; }
    virtual soft_entity_inst* dcast_soft_entity_instance() { return nullptr; }
    virtual lamp* dcast_lamp() { return nullptr; }
    virtual torchlight* dcast_torchlight() { return nullptr; }
    virtual cexplosive* dcast_cexplosive() { return nullptr; }
    virtual station* dcast_station() { return nullptr; }
    virtual station_stand* dcast_station_stand() { return nullptr; }
    virtual drezina* dcast_drezina() { return nullptr; }
    virtual drezina_hand* dcast_drezina_hand() { return nullptr; }
    virtual kulemet* dcast_kulemet() { return nullptr; }
    virtual gasmask* dcast_gasmask() { return nullptr; }
    virtual nightvision* dcast_nightvision() { return nullptr; }
    virtual weapon_hellbreath* dcast_weapon_hellbreath() { return nullptr; }
    virtual weapon_ak74* dcast_weapon_ak74() { return nullptr; }
    virtual weapon_2012* dcast_weapon_2012() { return nullptr; }
    virtual filter* dcast_filter() { return nullptr; }
    virtual medkit* dcast_medkit() { return nullptr; }
    virtual weapon* dcast_weapon() { return nullptr; }
    virtual dagger* dcast_dagger() { return nullptr; }
    virtual weapon_magazined* dcast_weapon_magazined() { return nullptr; }
    virtual weapon_5_45* dcast_weapon_5_45() { return nullptr; }
    virtual weapon_ammo* dcast_weapon_ammo() { return nullptr; }
    virtual arrow* dcast_arrow() { return nullptr; }
    virtual weapon_launcher* dcast_weapon_launcher() { return nullptr; }
    virtual weapon_shotgun* dcast_weapon_shotgun() { return nullptr; }
    virtual ladder* dcast_ladder() { return nullptr; }
    virtual animated_channeled* dcast_animated_channeled() { return nullptr; }
    // The object's plan of sequences, which its saved step ends call on.
    virtual animated_planned* dcast_animated_planned() { return nullptr; }
    virtual biomass_large* dcast_biomass_large() { return nullptr; }
    virtual broadened_lian* dcast_broadened_lian() { return nullptr; }
    virtual lian* dcast_lian() { return nullptr; }
    virtual ameba* dcast_ameba() { return nullptr; }
    virtual ziruver_female* dcast_ziruver_female() { return nullptr; }
    virtual chud_item_container* dcast_chud_item_container() { return nullptr; }
    virtual dynamite* dcast_dynamite() { return nullptr; }
    virtual claymore* dcast_claymore() { return nullptr; }
    virtual device* dcast_device() { return nullptr; }
    weapon_item* dcast_weapon_item() override { return nullptr; }
    virtual weapon_item_laser* dcast_weapon_item_laser() { return nullptr; }
    virtual weapon_item_launcher* dcast_weapon_item_launcher() { return nullptr; }
    virtual lurker* dcast_lurker() { return nullptr; }
    virtual ziruver* dcast_ziruver() { return nullptr; }
    virtual harpy* dcast_harpy() { return nullptr; }
    virtual watchman* dcast_watchman() { return nullptr; }
    virtual dark* dcast_dark() { return nullptr; }
    virtual missile_weapon* dcast_missile_weapon() { return nullptr; }
    virtual big_mother* dcast_big_mother() { return nullptr; }
    virtual aqua_male_base* dcast_aqua_male_base() { return nullptr; }
    virtual aqua_male_big* dcast_aqua_male_big() { return nullptr; }
    virtual aqua_male_small* dcast_aqua_male_small() { return nullptr; }
    virtual aqua_female* dcast_aqua_female() { return nullptr; }
    virtual grizly* dcast_grizly() { return nullptr; }
    virtual arahind* dcast_arahind() { return nullptr; }
    virtual ui_entity* dcast_ui_entity() { return nullptr; }
    virtual heap* dcast_heap() { return nullptr; }
    virtual loot_source* dcast_loot_source() { return nullptr; }
    virtual siege_bomb* dcast_siege_bomb() { return nullptr; }
    virtual headquarter* dcast_headquarter() { return nullptr; }
    virtual bush* dcast_bush() { return nullptr; }
    virtual bush_zone* dcast_bush_zone() { return nullptr; }
    virtual player_timer_entity_base* dcast_player_timer_entity_base() { return nullptr; }
    virtual stretchy_man* dcast_stretchy_man() { return nullptr; }
    virtual web* dcast_web() { return nullptr; }
    virtual web_zone* dcast_web_zone() { return nullptr; }
    virtual breakable_ice* dcast_breakable_ice() { return nullptr; }
    virtual uobject_static_breakable* dcast_uobject_static_breakable() { return nullptr; }
    virtual breakable_advanced* dcast_breakable_advanced() { return nullptr; }

    // ---- kinds of the player's carried items -----------------------------
    virtual bool is_players_hands() const { return false; }
    virtual bool is_players_torch() const { return false; }
    virtual bool is_players_knife() const { return false; }
    virtual bool is_players_heap() const { return false; }
    virtual bool is_players_timer() const { return false; }
    virtual bool is_weapon_item() const { return false; }
    renderable* dcast_renderable() override { return this; }
    bool root_scheduled() const override;

    // ---- models ----------------------------------------------------------
    // Binds a model: its skeleton control gets the object as owner and an
    // animated control when it has no player.
    virtual void on_create_model(const gtl::intrusive_ptr<urender::model>& bound);
    // Releases the handle, then clears the control it had.
    virtual void on_delete_model(gtl::intrusive_ptr<urender::model>& handle);
    // Run by load_dynamic after the graph: the object enters the spatial
    // database and the scheduler (two passes and real-time updates at once)
    // and takes its model's box.
    virtual void on_load_dynamic();
    virtual const gtl::intrusive_ptr<urender::model>& hud_model() const;
    // A new model that keeps the animation (takes over the old control);
    // a name the renderer cannot make keeps the current model ("!G").
    virtual void swap_model(const str_shared& name);
    // After `model` was set: a scaled object's model gets its transform,
    // then the model is bound.
    virtual void on_create_model();
    // The root mover, then the model, go.
    virtual void on_delete_model();

    // ---- inverse kinematics ----------------------------------------------
    void ik_ground_contact_info(float, float) override {}
    void ik_ground_orient_info(const _vector&) override {}
    void ik_ground_result_info(float, float) override {}
    void has_active_ik(int) override {}
    virtual bool has_active_ik() const { return false; }
    bool should_update_ik() const override { return false; }
    virtual bool disable_ik_height_correction() const { return false; }
    virtual bool is_kinematic() const { return false; }

    // ---- labels and drawing ----------------------------------------------
    virtual const str_shared& label() const { return str_shared::empty; }
    virtual void add_label(const str_shared&) {}
    virtual bool check_label(const str_shared& name) const { return name == label(); }
    virtual bool force_update_renderable() const { return false; }
    virtual bool force_draw_child(uobject*) const { return false; }
    bool should_apply_fx() const override { return false; }

    // ---- parenting -------------------------------------------------------
    // Called on the new and the old parent by set_parent.
    virtual void add_child(uobject* child, const parent_context& context);
    virtual void remove_child(uobject* child, const parent_context& context);
    // The hooks of a change of parent; each gets the new parent (before and
    // after becoming a child or being attached) or the old one (becoming
    // independent or detached).
    virtual void on_before_child(const object_ref& parent, const parent_context& context);
    virtual void on_before_independent(const object_ref& parent, const parent_context& context);
    virtual void on_after_child(const object_ref& parent, const parent_context& context);
    virtual void on_after_independent(const object_ref& parent, const parent_context& context);
    virtual void on_before_attach(const object_ref& parent, const parent_context& context);
    virtual void on_after_attach(const object_ref& parent, const parent_context& context);
    virtual void on_before_detach(const object_ref& parent, const parent_context& context);
    virtual void on_after_detach(const object_ref& parent, const parent_context& context);
    virtual uobject* active_child(int) const { return nullptr; }
    virtual uobject* activated_weapon() const { return nullptr; }
    // Where a held item hangs: 0 in the hands, 1 the ordinary carrying
    // place, 2 and 3 the extra carrying places.
    virtual u32 holder_attp(const uobject* o) const { return o != active_child(0) ? 1 : 0; }
    // The render-commit recursion (process_renderable): `i` is the index of
    // the parent's entry, `j` the entry a drawing child links as `next`;
    // -1 for none. True when something was committed.
    virtual bool update_renderable_rs(uscheduler_spu::rcommit_list& list, int i, int j, const object_ref& parent,
                                      bool draw_self, bool async) const;
    virtual bool update_renderable_attaches(uscheduler_spu::rcommit_list& list, int i, int j, const uobject* self,
                                            bool async) const;
    // apply_update_type.
    virtual void update_end();
    virtual void on_after_cloned(const object_ref&) {}
    virtual void on_was_cloned() {}
    void play_break_sound() override {}

    // ---- path finding ----------------------------------------------------
    virtual int move_shape_type() const { return -1; }
    virtual int pathfind_shape_type() const { return -1; }
    virtual void fill_avoids(iObstacleSet*, iObstacleSet*, iObstacleSet*, const ground::pos&) const {}
    virtual bool should_move_avoids() const;
    virtual float offmesh_penalty() const { return 0; }
    virtual u32 offmesh_reuse_delay() const { return 0; }
    virtual u32 offmesh_inter_reuse_delay() const { return 0; }
    virtual bool can_play_xform_motions() const { return false; }

    // ---- motions ---------------------------------------------------------
    // Starts the named motion on the named bone part (names substituted by
    // the model; an unknown part is part 0) through play_motion_ex. Null,
    // and the callback never called, without a model, skeleton, motion set
    // or a motion of that name.
    virtual uskeleton::blend* play_motion(const play_motion_data& data, const play_motion_params& params);
    bool get_ik_attachment(_quat&, _vector&, const str_shared&) const override { return false; }
    void on_event(const uskeleton::time_tag&, float, float) override {}
    // The animation graph's signals; kinds that act on them override it.
    void on_signal(const str_shared&) override {}
    virtual void on_level_start() {}
    virtual void ammo_stats_save() {}
    virtual void on_ai_map_state_changed() {}
    // Hands the parameters' ideal-move target to the animated player;
    // nothing for an empty target.
    virtual void set_ideal_params(const play_motion_params& params);
    virtual void clear_ideal_params();
    // The animation graph's request callbacks, each given the request's
    // name (serializable_callback::bind of these, with mark_object, saves
    // with the object).
    virtual void on_request_begin0(const str_shared&) {}
    virtual void on_request_begin1(const str_shared&) {}
    virtual void on_request_end(const str_shared&) {}
    virtual _vec3<float> slow_stealth_level_light() const { return {0, 0, 0}; }
    virtual float slow_stealth_level_sound() const { return 0; }
    virtual _vec3<float> slow_stealth_level_dir() const { return {0, 0, 0}; }

    // ---- flags -----------------------------------------------------------
    // Grows `box` by the object's world box and its attached children's;
    // `own` (may be null) gets the box after the object's own part, and
    // `has_own` whether it had one. True when anything was added.
    virtual bool spatial_aabb(_aabb3& box, _aabb3* own, int* has_own) const;
    virtual u16 variable_flags() const { return query_flag::variable; }
    virtual void update_flags_from_static_data();
    virtual void update_flags();
    virtual void correct_links(const void* id_map) { (void)id_map; }
    virtual u32 save_chunk() const { return 0xFFFFFFFF; }
    virtual bool is_dynamic() const { return false; }
    virtual bool has_active_state() const { return true; }
    virtual void update_use_flags() {}
    virtual void try_update_use_flags(u32) {}

    // ---- script actions --------------------------------------------------
    // The base script actions (uobject_script_actions.cpp) run with the
    // target's owner lock held by the calling block.
    //
    // A sound at the object's centre that carries AI-hearing data; the
    // object keeps no reference to it. The start callback is called once it
    // plays, the end callback goes with the sound.
    virtual void vs_play_sound(const vs::iaction_play_sound* action, const serializable_callback& on_start,
                               const serializable_callback& on_end);
    virtual void vs_stop_sound(const vs::iaction_play_sound* action);
    virtual void vs_unlink_sound(const vs::iaction_play_sound*) {}
    virtual void vs_play_motion(const vs::iaction_play_motion* action, const serializable_vs_callback& callback);
    virtual void vs_play_motion_detach(const vs::iaction_play_motion* action);
    // Takes the callback out of every motion channel of the skeleton.
    virtual void vs_unlink(const serializable_callback& callback);
    // Drives the part's channel forward or backward through `motion`
    // (`counter_motion` plays the other way); null when nothing plays.
    virtual uskeleton::blend* vs_mcontrol_play(const str_shared& motion, const str_shared& counter_motion,
                                               const str_shared& part, const serializable_callback& on_end,
                                               float accel_time, float speed, bool looped, bool backward);
    // Brings the part's channel to a stop, over `time` seconds (0: at once).
    virtual uskeleton::blend* vs_mcontrol_pause(const str_shared& part, const serializable_callback& callback,
                                                float time);
    // Only log on a plain object.
    virtual void vs_play_particles(const vs::iaction_play_particles*, const vs::iaction_play_particles_ex*,
                                   const serializable_vs_callback&);
    virtual void vs_stop_particles(const vs::iaction_play_particles*, const serializable_vs_callback&);
    virtual void vs_play_particle_modifier(const vs::iaction_play_particle_modifier*, const serializable_vs_callback&);
    virtual void vs_stop_particle_modifier(const vs::iaction_play_particle_modifier*, const serializable_vs_callback&);
    virtual void vs_particles_color(const _vec4<float>&);
    virtual void vs_skeleton_smooth(u8 smoothing);
    // Nothing for a plain object; a lamp plays the animation and remembers
    // the request as its owner, and stops only for that owner.
    virtual void vs_play_coloranim(const vs::iaction_play_coloranim*, const coloranim* const&) {}
    virtual void vs_stop_coloranim(const vs::iaction_play_coloranim*) {}
    // Nothing for a plain object; a lamp switches on, off or flips as the
    // request's onoff says. The callback names the action's end.
    virtual void vs_turn_light(const vs::iaction_turn_light*, const serializable_vs_callback&) {}
    // Bits of vs_move_params::flags: what the object keeps of its pose.
    struct vs_move_params {
        static constexpr u8 keep_rotation = 0x02;
        static constexpr u8 keep_x = 0x04;
        static constexpr u8 keep_y = 0x08;
        static constexpr u8 keep_z = 0x10;
        u8 flags = 0;
    };
    // Places the object at `target` plus `offset`; the callback is not used.
    virtual void vs_move(const _matrix& target, const _vec3<float>& offset, vs_move_params params,
                         const serializable_vs_callback& callback);
    virtual void vs_play_cameraeffect(const vs::iaction_play_cameraeffect*, const serializable_vs_callback&) {}
    virtual void vs_play_cameraeffect_detach(const vs::iaction_play_cameraeffect*, const serializable_vs_callback&) {}
    virtual void vs_play_cameraeffect_inc(const vs::iaction_play_cameraeffect*, const serializable_vs_callback&) {}
    virtual void vs_play_cameraeffect_dec(const vs::iaction_play_cameraeffect*, const serializable_vs_callback&) {}
    virtual void vs_camera_lock(const void*) {}
    virtual void vs_camera_unlock(const void*) {}
    virtual void vs_set_interest(const void*) {}
    virtual void vs_clear_interest(const void*) {}
    // Asks the block for its script's name (not used), then net_prop.
    virtual void vs_net_prop(const vs::block* action, u32 property, u32 bit, int value, const str_shared& text,
                             int change);
    virtual void vs_hit(const vs::iaction_hit*) {}
    virtual void vs_explode(const vs::iaction_explode*, const serializable_vs_callback&) {}
    // Detaches the thrown weapons stuck in the object, then destroys it.
    virtual void vs_destroy(const vs::action_destroy* action, const serializable_vs_callback& callback);
    virtual void vs_destroy_keepsakes() {}
    virtual void vs_pforce_add(const vs::iaction_force*) {}
    virtual void vs_pforce_remove(const vs::iaction_force*) {}
    virtual void vs_clg_group_set(u8) {}
    virtual void vs_attraction_add(const vs::iaction_attraction*) {}
    virtual void vs_attraction_remove(const vs::iaction_attraction*) {}
    virtual void vs_turn_ladder(bool) {}
    virtual void vs_delay_time(u32) {}
    virtual void vs_delay_time_activate(int) {}
    virtual void vs_delay_time_boost(float) {}
    virtual void vs_scheduler_reg(const vs::iaction_scheduler_register* action);
    // 0 on, 2 back on only when scripts switched it off (else off), any
    // other value off.
    virtual void vs_action_toggle(int mode);
    virtual void vs_action(u8, float, const serializable_vs_callback&) {}
    virtual void vs_clear_use() {}
    virtual void vs_make_ghost(bool on);
    virtual void vs_set_shadowcast(bool on);
    virtual vs::core* vs_vs() const { return vs_graph; }
    virtual void* as_as() const { return nullptr; }
    virtual const char* vss_ver() const { return "vss_ver_6"; }
    // Relinks the object's graph later on the game thread.
    virtual void vs_relink();
    virtual object_ref vs_parent() const;
    // Appends the object's graphs: one entry "_vs" for its own graph (null
    // when it has none).
    virtual void enum_vs(vs_callback_list& list) const;
    virtual bool has_vs_refs() const { return false; }
    // Unloads and deletes the object's own graph.
    virtual void clear_vs_vs();
    virtual object_ref player_enemy() const { return {}; }
    virtual object_ref player_enemy_mp() const { return {}; }
    virtual object_ref npc_enemy() const { return {}; }
    virtual object_ref monster_enemy() const { return {}; }
    virtual object_ref killer() const { return {}; }
    // Starts or replaces the animation of the enabled aux channels
    // (uobject_aux.cpp).
    virtual void vs_aux_value(const vs::iaction_set_aux_value* action, const serializable_vs_callback& callback);

    // ---- the entity scheduler's hooks -----------------------------------
    // The object's update step, for the milliseconds since its previous one
    // (never 0). Runs where the scheduler says: the secondary thread, or a
    // task-pool worker when sched_parallel_update is set.
    //
    // Under the update lock: transforms, states and dependencies of the
    // hierarchy, spatial tracking, render commits, then the end step.
    virtual void scheduler_update(u32 elapsed);
    // Whether the object rests (still count 6 or 7, never-sleeps clear, and
    // its parent rests too): a resting object seen by the renderer gets
    // real-time updates only within 55 m of the camera, instead of 275 m.
    virtual bool sleeping() const;
    // bounding_box = the model's box, or +-0.5 without a model.
    virtual void update_bounding_box();

    // ---- non-virtual members ---------------------------------------------
    const str_shared& name() const { return m_name; }
    // Also names the attached script graph.
    void name(const str_shared& value);

    void block_ai_los(int on);
    void collidable(bool on);
    void freeze_sector(bool on) override;
    // Queues the root for one update in the scheduler's next pass, unless
    // the object or its root has its updates switched off.
    void update_once();
    // The topmost ancestor (the object itself without a parent).
    uobject* root();
    // A physics shell killed one of its elements.
    void destroy_part_by_physics() override { update_once(); }
    void destroy_child(object_ref* child);
    // Parenting as the entity registry's serial pass performs it; game or
    // main thread. set_parent makes `new_parent` (may be empty) the parent,
    // moving the object between the children lists, and answers the previous
    // one. attach makes the child a child of this object with the offset;
    // detach lets a child of this object go (context bit 1 when it is being
    // destroyed). The point's skeleton lookup and the hooks of the kinds
    // come with the full parenting code.
    //
    // set_parent runs the hooks in a fixed order (before-hook, the old
    // parent's remove_child, the new parent's add_child, after-hook). A new
    // parent that would make the object its own ancestor is refused ("!").
    object_ref set_parent(const object_ref& new_parent, const parent_context& context);
    // Called on the parent: resolves the point on this object's skeleton
    // (the root bone, logged, when it lacks the name) and attaches the child.
    void attach(const object_ref& child, const str_shared& point, const matrix_43T& offset, int s0, int s1, int s2);
    // Called on the child: leaves the current parent, then becomes a child
    // of `new_parent` at the point; id and offset are stored after the hooks.
    void attach(uobject* new_parent, u16 point, const matrix_43T& offset, int s0, int s1, int s2);
    void detach(const object_ref& child, int being_destroyed);
    // Stores the offset under the update lock (updates read it on workers).
    void set_att_offset(const matrix_43T& offset);
    // The attach point's name on the living parent's skeleton; empty when
    // not attached to a point.
    const str_shared& att_bone_name() const;
    // update_use_flags on the object and its subtree.
    void update_use_flags_rs();

    // ---- update pipeline (game thread or a task-pool worker) --------------
    // Each runs the step on the object, then on its children in order.
    void update_xform_rs(u32 time);
    void update_xform_held(u32 time);   // the caller holds the update lock
    void update_state_rs(u32 time);
    void update_dependencies_rs(u32 time);
    void update_end_rs();
    // The kind keeps uobject's own body of the update_step `step`.
    bool keeps_step(u16 step) const { return (base_steps & step) != 0; }
    // The skeleton control's work and the visibility data of one model.
    static void update_model(const gtl::intrusive_ptr<urender::model>& handle, const _matrix* scaled_xform);
    // The hierarchy's update type: the reasons of all, 0x2000 only when
    // every object has it.
    u32 update_type_rs() const;
    // Enters or leaves the scheduler and the network-relevant set.
    void apply_update_type();
    void remove_from_scheduler();
    void update_uobjectstate_mt();
    void process_renderable() const;
    bool should_update_renderable_rs() const;
    bool update_renderable_self(uscheduler_spu::rcommit_list& list, int& i, int& j, const object_ref& parent,
                                bool draw_self) const;
    bool update_renderable_children(uscheduler_spu::rcommit_list& list, int i, int j, const uobject* self,
                                    bool async) const;
    bool update_renderable_att(uscheduler_spu::rcommit_list& list, int i, int j, const object_ref& parent,
                               bool draw_self, bool async) const;
    int new_renderstate(uscheduler_spu::rcommit_list& list, int& i, int& j, const object_ref& parent,
                        bool draw_self) const;
    void update_xform_att();
    void on_bones_ready_mt() override;

    // ---- spatial tracking ------------------------------------------------
    bool model_bounding_box(_aabb3& box) const;
    void spatial_update_sphere();
    // Called with 0.1 and 0.5 by each update: counts still updates or
    // moves the entry.
    void spatial_update(float dist, float rad);
    bool spatial_moved(float dist, float rad) const;
    void spatial_update_saved();
    void spatial_invalidate_saved();
    u16 calc_spatial_sector();
    void calc_spatial_sector_mt();
    // Withdraws the queued sector jobs and waits for a running one: the
    // destructor's first step.
    void withdraw_sector_jobs();
    u32 still_count() const { return (object_flags & object_flag::still_count) >> object_flag::still_count_shift; }
    void still_count(u32 count);
    // Sets or clears bits of object_flags in one atomic step.
    void set_object_flag(u32 bit, bool on);
    // Some component of scale differs from 1 by 0.005 or more.
    bool is_scaled() const;
    // The spatial part, whose sphere fields center() and radius() hide.
    uspatial::entity& entry() { return *this; }
    const uspatial::entity& entry() const { return *this; }

    // ---- scripts' scheduler switch and network relay ---------------------
    // A root object joins or leaves the entity scheduler; an attached one
    // is updated through its parent and keeps everything as it is.
    void register_scheduler(bool on);
    // A change (`change`), a whole value (bit 0xFFFFFFFF) or one bit of a
    // network property; the name and text are not used.
    void net_prop(const char* name, u32 property, u32 bit, int value, const str_shared& text, int change);
    // The deferred relink of `graph` that vs_relink queues.
    static serializable_callback relink_callback(vs::core* graph);

    // ---- render aux values (uobject_aux.cpp) -----------------------------
    // The aux provider while a channel animates: the current values into
    // `out`; advances the channels, and returns the record once none is
    // active. Runs on the renderer's side.
    void aux_calculate(_vec3<float>& out);
    // Returns the record (when there is one) and clears the provider.
    void aux_data_clear();

    // ---- models ----------------------------------------------------------
    uskeleton::skeleton* skeleton() const;
    uskeleton::skeleton* owner_skeleton() const override { return skeleton(); }
    // ---- the render owner (uRender/front/render_owner.h) ----
    const gtl::intrusive_ptr<urender::model>& owner_model() const override { return model; }
    bool is_static_object() const override;
    renderable* owner_renderable() override { return this; }
    uspatial::entity* owner_spatial() override { return this; }
    void release_hold() override;
    // ---- the physics owner (physics/world/physics_owner.h) ----
    icform* physics_form() const override { return cform.get(); }
    bool zone_ground_word(u32&) const override { return false; }
    const str_shared& owner_name() const override { return m_name; }
    iphysics_owner* owner_parent() const override { return parent.get(); }
    uph_shape_base* physics_controller() const override;
    bool is_entity() const override;
    bool is_npc() const override;
    bool is_controlled_player() const override;
    const u_vector<object_ref>& owner_children() const override { return children; }
    bool bone_attached() const override { return att_bone_id != no_bone; }
    u16 owner_query_flags() const override { return query_flags(); }
    const _aabb3& owner_bounding_box() const override { return bounding_box; }
    iphysics_owner* owner_root() override { return root(); }
    // ---- the character owner (u_character/character_owner.h) ----
    u16 owner_id() const override { return id; }
    bool is_level_player() const override;
    // ---- the skeleton owner (animation/skeleton/skeleton_owner.h) ----
    const _matrix& owner_xform() const override { return xform; }
    bool updates_in_parallel() const override { return sched_parallel_update.load(std::memory_order_relaxed); }
    // The attachment root's sched_last_update (a parent chain is followed
    // 64 steps at most, so that a damaged loop ends); 0 while the root is
    // out of the scheduler.
    u32 root_update_stamp() const override;
    bool render_linked() const override
    {
        const renderstate* state = render_state();
        return state && !state->next.expired();
    }
    // A fresh model (new control); a name the renderer cannot make keeps
    // the current model ("!G").
    void replace_model(const str_shared& name);
    void refresh_scale();
    bool try_create_fx();
    // A mover in root-movement mode (`first`) and local mode (`second`);
    // the object must have none.
    void create_rootmover(int first, int second);
    void delete_rootmover();

    // ---- motions (motions.cpp) ------------------------------------------
    using play_motion_data = ::play_motion_data;
    using play_motion_params = ::play_motion_params;

    // Starts motion `id` on layer 1 of `part`: the channel's looping forced
    // by `looped`, its time at `frame` (30 per second). A motion that drives
    // the root on a part that moves the root bone replaces the root mover
    // (unless `keep_mover`) and makes a new one. Null when nothing started.
    uskeleton::blend* play_motion_ex(u16 id, u16 part, float blend, u16 frame, vs::eforce_looped looped,
                                     const play_motion_params& params, int keep_mover);
    // Fades the named motion out at once (no name substitution here);
    // nothing when it cannot be resolved.
    void fade_motion(const str_shared& motion, const str_shared& part);
    void fade_motion_ex(u16 id, u16 part);
    // The move-ideal value of the parameters: switches and target name.
    static uskeleton::variant_t<6> make_move_ideal(const play_motion_params& params);
    // A root mover for a motion that drives the root, with the parameters'
    // ideal target; nothing when the object has one already.
    void create_rootmover(const uskeleton::motion* motion, const play_motion_params& params);
    // The motion the model plays under `name` (its substitution), loaded
    // when needed; null without a skeleton, a motion set or that motion.
    const uskeleton::motion* named_motion(const str_shared& name);
    // Deletes the root mover when the motion drives the root.
    void delete_rootmover(const uskeleton::motion* motion);
    // The motion moves the object's root: flag 0x10, or flag 0x100 on kinds
    // that accept transform motions.
    bool drives_root(const uskeleton::motion& motion) const;
    // Called by the animated player when it starts a motion.
    void on_animation_awake() override;

    // ---- attached graph --------------------------------------------------
    // The object's own graph; made first when there is none and `create`.
    vs::core* vs_vs(int create);
    // Queues the hit (or trigger report) for the game thread; nothing
    // without an entity registry.
    void ph_hit(const hit_info& h) override;
    void ph_on_trigger(const hit_trigger& t) override;
    // Fills the hit from a script hit action and delivers it through hit:
    // once for the object, or once for each bone of the action's list.
    void apply_scripted_hit(hit_info& h, const vs::iaction_hit* action);
    // Decides whether a hit goes to the network instead of being applied
    // here: true when it was handed over.
    bool network_hit(hit_info& h, int final);

    // Fire and forget (object_sounds.cpp): a sound at the object's
    // position that stays there, carrying AI-hearing data of `ai_type`; a
    // particle effect the level plays at the object (at the attach point
    // `point` with `offset` when `at_point`; nothing when the skeleton lacks
    // the point). `caller` names the calling site and is not kept.
    void play_free_sound(const str_shared& name, u32 ai_type, const char* caller);
    void play_free_particles(const str_shared& effect, const str_shared& point, const matrix_43T& offset,
                             int at_point, bool position_only);

    void eye_position_simple(_vector& out) const;
    void eye_position_stand(_vector& out) const;
    void surface_xform(_matrix& out, const _vec3<float>& point, int mode) const;
    float min_avoid_distance() const { return 100.0f; }

    // The object's presence on the navigation mesh, through the AI server.
    // 0xFFFFFFFF when the shape type is -1 or the game knows none.
    u32 move_inner_shape_type() const;
    u32 pathfind_inner_shape_type() const;
    iShape* move_shape() const;
    iShape* pathfind_shape() const;
    // The shape of the object's agent, null without one.
    iShape* move_agent_shape() const;
    // Two new obstacle sets and an agent of the movement shape at `pos`.
    void create_agents(iMesh* mesh, const ground::pos& pos);
    // Releases the obstacle sets and the agent; the handles become null.
    void delete_agents();

    // The base network state: the position relative to `base` as three half
    // floats (6 bytes).
    void save_network(const gtl::intrusive_ptr<vfs::istorage>& out, const _vec3<float>& base) const;
    // Fills the snapshot from 6 bytes; false, with the snapshot untouched,
    // for fewer bytes or an offset that is not a number.
    bool load_network(const gtl::intrusive_ptr<vfs::ireader>& in, const _vec3<float>& base, u32 age,
                      network_params& out);

    u16 query_flags() const { return type_flags.load(std::memory_order_relaxed); }
    bool alive_parent_attached() const override;

    // ---- fields ----------------------------------------------------------
    // Ordered for the update: what every update reads (the transform, the
    // model, the flags, the mover, the graph, the spatial record, the scale,
    // the attachment, the family) lies in the lines after the update lock;
    // the rest follows. Only members without a destructor moved, so members
    // are still destroyed in the same order.
    //
    // World transform: axis rows (their lengths carry the scale), then the
    // position row. Written on the thread that owns the object, by the
    // object's update and its unloading under the update lock, and by the
    // jobs that hold the registry's serial-job claim alone (the death job
    // moving a body to where its ragdoll starts; the HUD placing its
    // items); task-pool jobs that read other objects' transforms (a
    // bullet's ray, a sight test) hold a share of that claim
    // (entities_core.h). The sounds that follow their owners read it under
    // the update lock (uobject_sound_owner.h), from a loading frame too,
    // while the loader's thread unloads the object.
    _matrix xform;
    // The render model. Written on the thread that owns the object; once
    // the object is in the world a swap (which also moves the skeleton
    // control between the two models), a replacement or the drop of the
    // model happens under the update lock, so that a worker (a wall mark
    // on a hit object) reads the model and its control under that lock.
    gtl::intrusive_ptr<urender::model> model;
    u16 id = 0;
    u16 base_id = 0xFFFF;
    std::atomic<u32> object_flags{0};
    u_object_root_mover* root_mover = nullptr;
    vs::core* vs_graph = nullptr;
    // The centre at the last spatial update; FLT_MAX components when none.
    _vec3<float> saved_center;
    float saved_radius;
    _vec3<float> scale = {1, 1, 1};
    u16 att_bone_id = no_bone;
    // update_step bits; written once by uobject_t's constructor, before the
    // object is shared, and only read afterwards.
    u16 base_steps = 0;
    u32 bones_frame = 0xFFFFFFFF;
    gtl::intrusive_ptr<icform> cform;
    object_ref parent;
    u_vector<object_ref> children;
    _aabb3 bounding_box = {};
    matrix_43T att_offset;
    u32 saved_time = 0;
    // The sector jobs (calc_spatial_sector_mt) queued and not yet finished:
    // the object withdraws or waits for them before it goes.
    threading::job_count sector_jobs;
    // Owned by the kind's manager; never null once the manager attached it.
    const static_params* params = nullptr;
    // Made by the first network import; owned.
    network_interp_base* network_interp = nullptr;
    iAgent* agent = nullptr;
    iObstacleSet* obstacles[2] = {nullptr, nullptr};
    // The record animating the aux values; null while none animates.
    // Guarded by aux_lock (renderable.h).
    aux_data* aux = nullptr;

private:
    void send_use(const object_ref& user, int mode);
    // vs_aux_value's work under aux_lock; the number of channels set at
    // once, whose callback the caller calls.
    u32 start_aux_channels(const vs::iaction_set_aux_value& action, const serializable_vs_callback& callback);

    str_shared m_name;
};

inline uobject* scheduler_taskbase::scheduler_entity()
{
    return static_cast<uobject*>(this);
}
