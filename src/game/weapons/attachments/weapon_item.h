#pragma once
// weapon_item: an attachment that upgrades a firearm (scope, silencer,
// barrels, butts, magazines, laser sight, underbarrel launcher and shotgun,
// and the parts only one firearm takes).
//
// The level keeps one prototype of each attachment in its weapon-item list.
// A firearm that may carry it (its static "weapon_items_spawner") and whose
// attachment flags hold one of its kinds asks the prototype for a copy
// (update_visibility(host)); the copy is cloned as the firearm's child at
// the level's next serial step. The firearm then adopts it: it stores
// itself in `attacher`, calls try_activate(0) and attaches the copy at the
// copy's "attach_hud_loc". While active the copy shows its own view model,
// which the HUD places at that locator of the firearm's view model.
//
// A copy never dies from damage and is never taken by the player; it is
// drawn only through its firearm (its own render flag is cleared).
//
// The firearm asks an installed copy for overrides with its own static-data
// key through attachment_params() (weapon_item_params.h): sounds, motions,
// camera tracks, tuning; and through the copy for magazine_size(),
// max_bullets_in_burrel(), single_kind(), priority(), passive() and
// working().
//
// Threads: the thread that updates the firearm (centity.h).

#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "game/items/inventory_item_object.h"
#include "game/items/operable_item.h"
#include "game/weapons/attachments/weapon_item_params.h"
#include "objects/base/chud_item.h"

class human;
class weapon_magazined;

// The view model of a plain attachment: a hud item with no parameters of
// its own.
class weapon_item_hud_item : public chud_item {
public:
    struct static_params {
        void load(u_archive& in, const gtl::intrusive_ptr<urender::model>& hud_model, u16 version)
        {
            (void)in, (void)hud_model, (void)version;
        }
        void save(u_archive& out) const { (void)out; }
    };

    using chud_item::chud_item;

    // Whether the motion `name` may play: while the view model waits to be
    // attached to its firearm's (need_attach), none may.
    virtual bool valid_for_anim(const str_shared& name) const
    {
        (void)name;
        str_shared locator;
        return !need_attach(locator);
    }

    const static_params* params = nullptr;
};

class weapon_item : public inventory_item_object, public chud_item_container, public operable_item {
public:
    using static_params = weapon_item_static_params;

    // Operable states of an attachment.
    static constexpr u8 state_inactive = 0;
    static constexpr u8 state_active = 1;
    // The health a hit leaves.
    static constexpr float health_floor = 0.01f;

    weapon_item();
    ~weapon_item() override;

    const static_params& attachment_params() const { return *static_cast<const static_params*>(params); }
    const u_vector<eweapon_item_id>& kinds() const { return attachment_params().kinds.id; }
    u8 priority() const { return attachment_params().kinds.priority; }
    // The only kind, or weapon_items::alone for several.
    u32 single_kind() const { return attachment_params().single_kind(); }
    u32 magazine_size() const { return attachment_params().magazine_size; }
    u8 max_bullets_in_burrel() const { return attachment_params().max_bullets_in_burrel; }

    // ---- own virtual operations, in slot order ----
    // Switches to the active state and queues the view model when the
    // firearm's holder sees the first-person view; false, changing
    // nothing, without a live attacher.
    virtual bool activate();
    virtual void deactivate();
    virtual void attacher_drop() {}
    void on_hud_item_init() override;
    // Takes no action.
    bool action(u32 kind, u32 flags, u32 arg) override { return (void)kind, (void)flags, (void)arg, false; }
    // (The inventory part's byte of the same name is the activated flag.)
    virtual bool activated() const { return current_state() == state_active; }
    // Without a live attacher whose inventory part shows, or while not
    // active.
    bool is_hidden() const override;
    virtual bool working() const { return false; }
    virtual void working(bool on) { (void)on; }
    virtual void aiming(bool on) { (void)on; }
    // A passive attachment counts whenever it is active; an underbarrel one
    // only while working.
    virtual bool passive() const { return true; }
    virtual u32 allowed_slot() const { return 255; }
    virtual bool ammo_available() const { return false; }
    virtual u32 ammo_loaded() const { return 0xFFFFFFFF; }
    virtual void ammo_loaded(u32 count) { (void)count; }
    virtual u32 ammo_sdata_key() const { return weapon_items::no_key; }
    void force_item_take(human* taker, bool flag) override { (void)taker, (void)flag; }
    virtual void special_reload() {}
    virtual void fire_trace(const _vector& from, const _vector& to, const _vector& direction, u32 flags)
    {
        (void)from, (void)to, (void)direction, (void)flags;
    }
    virtual void unload_magazine(u32 count) { (void)count; }
    virtual u32 reload_magazine(u32 count, int a, int b) { return (void)count, (void)a, (void)b, 0; }
    virtual const shooting_light_data& light_data() const { return attachment_params().light; }
    virtual const shooting_particles_data& particles_data() const { return attachment_params().particles; }
    virtual const shooting_weapon_data& weapon_data() const { return attachment_params().weapon; }
    void on_animation_end(const str_shared& name, s32 tag) override { (void)name, (void)tag; }

    // ---- attaching to a firearm ----
    // On a prototype: asks the level for one copy under `host` (the
    // firearm) when the host accepts a kind of this attachment.
    bool update_visibility(uobject* host);
    // On a copy: attaches an active copy that came loose to its attacher.
    bool update_visibility();
    // The attacher still accepts a kind of this attachment; unless
    // `check_only`, the copy is activated too.
    bool try_activate(bool check_only);
    void on_attacher_droped() {}
    // The attacher accepts a kind of this attachment.
    bool accepted() const;

    // ---- overrides of the world object ----
    void update_state(u32 dt) override;
    void unload_dynamic() override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    void e_on_before_save() override {}
    using inventory_item_object::reduce_health;
    // Damage that leaves health_floor (or the health as it is below it).
    void reduce_health(const hit_info& hit, float& value) override;
    void on_after_cloned(const object_ref& up) override;
    bool force_update_renderable() const override { return !is_hidden(); }
    void update_use_flags() override;
    bool can_be_taken(const cplayer* player, int a, int& reason, int b, u32 c) const override;
    bool wrong_parent_destroy() const override { return true; }
    bool has_active_state() const override { return false; }
    bool is_weapon_item() const override { return true; }
    u32 ui_default_color() const override { return attachment_params().default_color ? 1u : 0u; }
    weapon_item* dcast_weapon_item() override { return this; }
    // Both bases' casts to the inventory part.
    inventory_item* dcast_inventory_item() override { return this; }
    chud_item_container* dcast_chud_item_container() override { return this; }
    uobject* container_object() override { return this; }
    const chud_item_container::static_params* hud_params() const override { return &attachment_params(); }

    // The attacher as a magazine firearm (an under-barrel add-on's host);
    // null without a live one.
    weapon_magazined* attacher_firearm() const;

    // The firearm that owns this copy; empty on a prototype.
    object_ref attacher;

protected:
    // The human that carries the attacher, or null.
    human* attacher_holder() const;
};
