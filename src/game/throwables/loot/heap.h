#pragma once
// heap: a bundle of loot. An inventory item (inventory_item_object) with a
// first-person view model (chud_item_container), a small state machine
// (operable_item: 0 idle, 1 the throw motion playing) and a thrown-object
// part (missile_weapon), which answers the network core's loot events
// (loot_source, network/net_loot.h).
//
// What it holds: counts of ammunition (`ammo_loaded`, for the ammunition
// kinds its ammunition children name) and of ten other kinds in
// loot_info's order (knife, filter, dynamite, sdynamite, fdynamite,
// ldynamite, arrow, medkit, claymore, c4), each given as copies of the
// bundle's template child of that kind (the first child whose item "slot"
// is the kind's), and money for a network player's killer.
//
// A use (heap.cpp) moves the ammunition the user's weapons take at once and
// sends the rest as a loot event; the counts drop where the event is
// applied (net_loot). A use that finds the bundle empty (ammunition,
// dynamite, medkits, filter, knives, arrows, mines and charges all 0: the
// sticky, fire and light dynamite do not count) destroys it; so does the
// first use of a give-once bundle (heap_type 1). A used bundle cannot be
// used again for 1000 ms.
//
// Carried, it is activated (state 1, its "anim_heap" motion) and thrown
// when the motion ends (heap_throw.cpp): the throw goes through the network
// core's throw event from "spawn_attp" of the view model, or "heap_offset"
// ahead of the holder's centre without one.
//
// Auto bundles (heap_auto.cpp, heap_type 1 give-once and 2 every
// `auto_delivery_timer` ms) have no collision form: a trigger sphere sends
// a use for the level's local player standing in it.
//
// Threads: the game thread, except the trigger events and the delivery
// timer, which may come at different points of the frame: `touching` is
// read and changed only under `touching_lock` (a spin lock), and giving
// works on a copy of it taken under the lock, so that a use applied at
// once may take the lock again. The flight's own lock is the missile
// part's (missile_weapon.h).

#include "core/containers/u_vector.h"
#include "core/math/matrix.h"
#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "core/types.h"
#include "game/items/heap_info.h"
#include "game/items/inventory_item_object.h"
#include "game/items/operable_item.h"
#include "game/items/ui_entity_params.h"
#include "game/throwables/missile_weapon.h"
#include "network/net_loot.h"
#include "objects/base/chud_item.h"
#include "physics/forms/cform.h"

class human;

class heap_hud_item;

class heap : public inventory_item_object,
             public chud_item_container,
             public operable_item,
             public missile_weapon,
             public loot_source {
public:
    static constexpr u32 no_property = 0xFFFFFFFF;
    static constexpr u32 no_player = 0xFFFFFFFF;
    static constexpr u32 no_time = 0xFFFFFFFF;
    // A use makes the bundle unusable this long (ms).
    static constexpr u32 use_pause_ms = 1000;
    // The delay of the first delivery and of the activation (ms).
    static constexpr u32 first_give_ms = 299;
    static constexpr u32 activate_delay_ms = 64;
    // Danger notices to the user.
    static constexpr u8 danger_use = 44;
    static constexpr u8 danger_throw = 48;
    static constexpr u8 danger_give_once = 50;
    static constexpr u16 heap_group = 8;
    // The thrown bundle's flight limit (ms).
    static constexpr u32 flight_limit_ms = 3000;
    // The item states.
    enum estate : u8 { e_idle = 0, e_active = 1 };
    enum etype : u8 { type_plain = 0, type_give_once = 1, type_auto = 2 };
    // The flag of a network throw (uobject::object_flags).
    static constexpr u32 thrown_flag = 4;
    // The item "slot" of each kind, in loot_info's order.
    static constexpr u32 kind_slots[loot_info::count] = {0, 8, 3, 9, 13, 10, 17, 7, 14, 18};

    static constexpr const char* call_targets[] = {"heap:give_away", "heap:activate_me", "heap:do_on_pin_to_static"};

    struct static_params : inventory_item_object::static_params, chud_item_container::static_params {
        missile_weapon_static_params missile;
        ui_entity_params ui;
        u32 delay_drop = 0;
        str_shared anim_heap;
        float heap_offset = 0;
        _vec3<float> throw_orient = {0, 0, 0};
        float throw_velocity = 0;
        _vec3<float> throw_ang_vel = {0, 0, 0};

        // The item's keys, the view model holder's, the missile's, the
        // screen part's, then the six of the bundle.
        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    heap();
    ~heap() override;

    using uobject::params;
    using missile_weapon::can_be_taken;
    using missile_weapon::can_be_thrown;
    using missile_weapon::load_dynamic;
    using missile_weapon::save_dynamic;
    using missile_weapon::throw_me;
    using chud_item_container::update_state;

    const static_params& record() const { return *static_cast<const static_params*>(uobject::params); }

    // ---- the counts -------------------------------------------------------
    virtual void ammo(u32 count) { ammo_loaded = count; }
    virtual void knife(u32 count) { counts[loot_info::knife] = count; }
    virtual void filter(u32 count) { counts[loot_info::filter] = count; }
    virtual void dynamite(u32 count) { counts[loot_info::dynamite] = count; }
    virtual void sdynamite(u32 count) { counts[loot_info::sdynamite] = count; }
    virtual void fdynamite(u32 count) { counts[loot_info::fdynamite] = count; }
    virtual void ldynamite(u32 count) { counts[loot_info::ldynamite] = count; }
    virtual void arrow(u32 count) { counts[loot_info::arrow] = count; }
    virtual void medkit(u32 count) { counts[loot_info::medkit] = count; }
    virtual void claymore(u32 count) { counts[loot_info::claymore] = count; }
    virtual void c4(u32 count) { counts[loot_info::c4] = count; }
    // The count setter of a kind of loot_info's order.
    void set_count(u32 kind, u32 count);
    u32 count_of(u32 kind) const { return kind < loot_info::count ? counts[kind] : 0; }
    // The counts of the empty test: all but the sticky, fire and light
    // dynamite, which a use never counts.
    bool empty() const;

    // ---- taking ------------------------------------------------------------
    bool can_heap(const human* taker) const;
    bool can_heap_ammo(const human* taker) const;
    void process(human* taker);
    void process_ammo(human* taker);
    // Only off a network client: the victim's money goes to the taker.
    void process_money(human* taker);
    // Called back by an ammunition child the taker's weapons use: what the
    // taker's inventory takes (at most 65,535 a call) comes off the count.
    void heap_ammo(human* taker, const inventory_item* item);
    // A kind's transfer: the taker's inventory gets the template's kind,
    // and the count drops by what was given (never below 0). Knife, trip
    // mine and remote charge give nothing for 0; nothing for a template
    // that is gone.
    void heap_kind(u32 kind, human* taker, const gtl::weak_ptr<uobject>& item, u32 count);
    // The first child of each kind whose "slot" is the kind's.
    void find_templates(gtl::weak_ptr<uobject> (&out)[loot_info::count]) const;

    // ---- loot_source --------------------------------------------------------
    void net_loot(const gtl::weak_ptr<uobject>& taker, const loot_info& loot) override;
    void net_fixup_loot(loot_info& loot) override;

    // ---- the use and the item ----------------------------------------------
    bool can_be_taken(const cplayer* player, int check_useless, int& reason, int reserved, u32 taken) const override;
    bool can_use() const;
    virtual bool activate();
    void use_begin(const object_ref& user) override;
    void use_end(const object_ref& user) override { (void)user; }
    bool before_item_take(uobject* taker, bool a, bool b, take_info info, bool quiet) override;
    bool can_be_taken_as_child() const { return heap_type == type_give_once; }
    bool is_hidden() const override { return current_state() != e_active; }
    bool action(u32 kind, u32 flags, u32 key) override
    {
        (void)kind, (void)flags, (void)key;
        return false;
    }
    float inventory_space() const override { return 1e-7f; }
    u32 missile_slot() const override { return slot & 0xFF; }
    u32 transeint() const { return slot; }
    u32 units() const override { return unit_count; }
    void units(u32 count) override { unit_count = count; }
    bool get_missile_loot(const cplayer* player, float& factor) const override { return get_loot(player, factor); }
    bool hit(hit_info& h) override;
    u32 update_type() const override { return inventory_item_object::update_type() | missile_weapon::update_type(); }
    float net_priority() const override { return update_type() != 0 ? 5.0f : 1.0f; }
    void update_xform(u32 dt, _matrix& out) override;
    void update_state(u32 dt) override;
    void on_load_static_data() override;
    void unload_dynamic() override;
    void on_was_cloned() override;
    serializable_callback on_pin_to_static_cb() override;
    void do_state_switch(u8 state, int flag) override;
    void on_animation_end(const str_shared& name, s32 tag) override;
    // Level data: the item's, the missile's and the view model holder's,
    // then the bundle's 20 keys; saved state: the item's, the view model
    // holder's and the missile's.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    // The bundle's own 20 level keys (after the bases' parts).
    void load_own_level(u_archive& in);
    void save_own_level(u_archive& out) const;

    // ---- the view model holder -----------------------------------------
    chud_item* do_create_hud_item() override { return nullptr; }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return name(); }
    const chud_item_container::static_params* hud_params() const override { return &record(); }
    bool hud_visible() const override;
    heap_hud_item* view() const;

    // ---- the throw (heap_throw.cpp) ----------------------------------------
    int throw_heap();
    void do_throw_heap(heap*& other, int from_inventory, int update_matrix, float velocity);
    void update_throw_matrix();
    void net_throw(const object_ref& thrower, const _vec3<float>& position, const _vec3<float>& angles, u32 time,
                   int f0, int f1, int f2, int f3, int f4, float velocity) override;
    void throw_me(const object_ref& thrower, float velocity, int flag);
    // The throw event's question: the missile part's (the second flag
    // forces it).
    bool can_be_thrown(const uobject* thrower, int f0, int f1, int f2, int f3, int f4) const override;
    void calc_startup_mat(_matrix& out, int& check, const _vector& position) const override;
    void on_before_independent(const object_ref& parent, const parent_context& context) override;
    void set_collision_group() override;
    u16 collision_group() const override { return heap_group; }

    // ---- auto bundles (heap_auto.cpp) --------------------------------------
    bool auto_type() const { return heap_type == type_give_once || heap_type == type_auto; }
    void activate_auto_heap(int on);
    void start_trigger();
    void stop_trigger();
    void give_away();
    void activate_me();
    void do_give(const object_ref& player);
    void give_on_enter(const object_ref& entity);
    void on_trigger(const hit_trigger& event) override;
    void ready_for_something(int n) override;
    void update_use_flags() override;
    u32 touching_count() const;

    heap* dcast_heap() override { return this; }
    loot_source* dcast_loot_source() override { return this; }
    inventory_item* dcast_inventory_item() override { return this; }
    missile_weapon* dcast_missile_weapon() override { return this; }
    chud_item_container* dcast_chud_item_container() override { return this; }
    uobject* container_object() override { return this; }

    // ---- fields ----------------------------------------------------------
    u32 ammo_loaded = 0;
    u32 counts[loot_info::count] = {};
    u8 heap_type = type_plain;
    u32 auto_delivery_timer = 0;
    bool active_on_level = false;
    u32 money_stor = 0;
    u32 money_prop_id = no_property;
    u32 resp_prop_id = no_property;
    u32 killer_idx = no_player;
    u32 victim_idx = no_player;
    _vec4<float> sphere = {0, 0, 0, 0};
    u32 use_time = 0;
    u32 unit_count = 0;
    // Rows i, j, k and the start point c of a throw.
    _matrix throw_matrix = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    gtl::intrusive_ptr<icform_shape> trigger_form;

private:
    static u32 now_ms();
    // The owner as a human, or null.
    human* owner_human() const;
    // The players inside, copied under the lock.
    u_vector<object_ref> touching_copy() const;
    serializable_callback give_away_cb();
    serializable_callback activate_me_cb();

    // Guarded by touching_lock.
    u_vector<object_ref> touching;
    mutable threading::spin_lock touching_lock;
};

// The bundle's first-person view model: the throw's start point at its
// "spawn_attp" attach point.
class heap_hud_item final : public chud_item {
public:
    static constexpr u16 no_attp = 0xFFFF;

    struct static_params : chud_item::static_params {
        u16 spawn_attp = no_attp;

        void load(u_archive& in, const gtl::intrusive_ptr<urender::model>& model, u16 version);
        void save(u_archive& out, const gtl::intrusive_ptr<urender::model>& model) const;
    };

    using chud_item::chud_item;

    // The view model's current transform with its start point moved to the
    // attach point (its own position without one).
    void update_throw_xform(_matrix& out) const;

    const static_params* params = nullptr;
};
