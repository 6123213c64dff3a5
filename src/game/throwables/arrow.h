#pragma once
// arrow: the crossbow's bolt, at once an item (a stack of arrows carried in
// the arrow slot, "count" of them) and a missile (missile_weapon.h) that
// the crossbow fires through a throw event. A fired arrow flies at most
// 3000 ms, sticks in walls and bodies, pins dead NPCs to the wall behind
// them (collision group 8) and becomes takeable again once it lies still.
// Lamps are hit as surfaces it enters, whatever the material pair says.
// Its hits name the shooter, or the arrow itself once the shooter is gone.
//
// Record: the inventory item's part, the missile's 17 keys, the screen
// part (ui_entity_params.h), then "arrow_bone", "bullet_particles",
// "direct_hit_distance", "k_speed", "type", "magazine_sell". Level data:
// the item's, then the missile's "count"; saved state: the item's, then the
// missile's "_throw_pos" .. "_throwing".
//
// Threads: as missile_weapon.h (the flight step may run on a task-pool
// worker under the missile's lock); everything else on the thread that
// updates the object.

#include "core/strings/str_shared.h"
#include "core/types.h"
#include "game/items/inventory_item_object.h"
#include "game/items/ui_entity_params.h"
#include "game/throwables/missile_weapon.h"

class arrow : public inventory_item_object, public missile_weapon {
public:
    struct static_params : inventory_item_object::static_params {
        missile_weapon_static_params missile;
        ui_entity_params ui;
        str_shared arrow_bone;
        str_shared bullet_particles;
        // Kept in their place in the record; nothing reads them.
        float direct_hit_distance = 0;
        float k_speed = 0;
        u32 type = 0;
        u16 magazine_sell = 0;

        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    // A fired arrow stops being a missile this long after the throw (ms).
    static constexpr u32 flight_limit_ms = 3000;
    static constexpr u16 arrow_group = 8;

    arrow() : missile_weapon(static_cast<uobject&>(*this)) {}

    // The object's record pointer; the missile part's record is
    // missile_weapon::params().
    using uobject::params;
    using missile_weapon::can_be_taken;
    using missile_weapon::can_be_thrown;
    using missile_weapon::load_dynamic;
    using missile_weapon::save_dynamic;

    const static_params& arrow_params() const { return *static_cast<const static_params*>(uobject::params); }

    // ---- the missile's answers -------------------------------------------
    gtl::weak_ptr<uobject> hit_initiator() const override;
    bool pin_npc_to_static() const override { return true; }
    u16 collision_group() const override { return arrow_group; }
    bool allow_non_penetrable(uobject* target) const override;
    void deactivate_missile() override;
    void stop_trace_particles() override { stop_particles(0); }
    serializable_callback on_pin_to_static_cb() override;
    bool get_missile_loot(const cplayer* player, float& factor) const override { return get_loot(player, factor); }
    u32 missile_slot() const override { return slot; }
    void do_on_pin_to_static() { on_pin_to_static(); }

    // ---- the throw -------------------------------------------------------
    // The missile's counted throw, then the trail particles.
    void throw_me(const gtl::weak_ptr<uobject>& by, float speed, bool no_count);
    // A throw event: f1 forces the test, as for any missile.
    bool can_be_thrown(const uobject* thrower, int f0, int f1, int f2, int f3, int f4) const override;
    // The event's last flag is the no-count flag; the arrow's parent is
    // credited with the hits.
    void net_throw(const object_ref& thrower, const _vec3<float>& position, const _vec3<float>& angles, u32 time,
                   int f0, int f1, int f2, int f3, int f4, float speed) override;
    // The entity's step (its shell), then the requested throw with
    // "throw_ang_vel" and a 3000 ms limit.
    void on_before_independent(const object_ref& parent, const parent_context& context) override;
    void on_before_child(const object_ref& parent, const parent_context& context) override;
    void on_after_attach(const object_ref& parent, const parent_context& context) override;
    void on_after_detach(const object_ref& parent, const parent_context& context) override;

    // ---- the world object ------------------------------------------------
    u32 update_type() const override { return inventory_item_object::update_type() | missile_weapon::update_type(); }
    // The item's step, then the flight's; an arrow that came to rest in
    // this step recomputes its use flags, which makes it takeable.
    void update_xform(u32 dt, _matrix& out) override;
    // The item's hit; only when that takes it, the missile's.
    bool hit(hit_info& h) override;
    bool slow_on_contact_filter(const object_ref& other) override;
    float net_priority() const override;
    bool can_be_taken(const cplayer* player, int check_useless, int& reason, int reserved, u32 taken) const override;
    // The HUD's "full" mark for the arrow's kind.
    void show_useless_item() override;
    // While pinned into a wall, the point on the side it came from.
    _vector spatial_sector_point() const override;
    // Queues detaching and destroying the arrow.
    void clear();

    // ---- the item --------------------------------------------------------
    u32 units() const override { return u32(count < 0 ? 0 : count); }
    void units(u32 value) override { count = s32(value); }
    s32 box_curr() const { return count; }
    void box_curr(s32 value) { count = value; }
    bool useful() const override { return inventory_item_object::useful() && units() != 0; }
    u32 ammo_type() const override { return arrow_params().type; }
    u16 magazine_sell() const { return arrow_params().magazine_sell; }
    bool is_boxable() const { return false; }
    // The game's ammunition cost of the interface type its screen part
    // names (0 without a game).
    s32 get_price() const override;
    // Arrows never join a heap of loot, nor does one pour ammunition into
    // them: a stack of arrows is its own item.
    bool can_heap(const uobject* heap, const uobject* taker) const
    {
        (void)heap, (void)taker;
        return false;
    }
    void process_ammo_heap(uobject* heap) { (void)heap; }
    // Taken: the missile's step, then the HUD's ammunition notice for the
    // arrow's new parent, with a count of 0 (the pick-up notice counted
    // the arrows already).
    void on_item_take(int flag) override;

    // ---- persistence -----------------------------------------------------
    void on_load_static_data() override;
    void unload_dynamic() override;
    // Sets the entity's shell_option1 flag, as the thrown kinds do, then the
    // item's data and the missile's "count".
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;

    arrow* dcast_arrow() override { return this; }
    // A taken missile joins the stack of its kind the taker carries.
    bool before_item_take(uobject* taker, bool a, bool b, take_info info, bool quiet) override
    {
        return missile_weapon::before_item_take(taker, a, b, info, quiet);
    }
    missile_weapon* dcast_missile_weapon() override { return this; }

private:
    void start_trace_particles();
};
