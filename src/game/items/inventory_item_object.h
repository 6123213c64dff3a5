#pragma once
// inventory_item_object: the world-object form of an inventory item, a
// gameplay entity with the item's inventory side (inventory_item,
// iinventory_item). Weapons and attachments are built over it.
//
// Persistence: its static parameters put the inventory part (the slot
// record, the holder locator, the body's run and sprint times, the item
// flags and the holder's attach points) before the entity's, and the world
// form's (the class name, the take and replace prompts, the take's tug and
// sound, the icon and its count's place) after it. Its level data put the
// item part ("item_place", "flags0", "trade_weight", the six parameter
// pairs, "bp_flags_c", "ui_force_slot_id") before the entity's; its
// saved-game data likewise, then "_wish_spatial_register".
//
// Threads: the thread that updates the item (centity.h).

#include <array>

#include "core/strings/str_shared.h"
#include "core/strings/u_string.h"
#include "core/types.h"
#include "game/items/inventory.h"
#include "objects/kinds/centity.h"
#include "vEdiroz/game/iinventory_item.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/game/ui_item.h"

class inventory_item_object : public centity, public inventory_item, public iinventory_item {
public:
    // Bits of flags0 (level data; the saved game keeps bits 0-2 and bit 6
    // as its bits 0-3).
    static constexpr u8 activated_flag = 1u << 0;
    // The take permission: the player may take the item.
    static constexpr u8 take_flag = 1u << 1;
    // Taken by the player.
    static constexpr u8 ammo_flag = 1u << 2;
    static constexpr u8 highlight_off_flag = 1u << 3;
    static constexpr u8 clone_split_flag = 1u << 4;
    static constexpr u8 forced_slot_flag = 1u << 5;
    // Offered to the player together with its holder.
    static constexpr u8 taken_with_holder_flag = 1u << 6;
    // Bits of flags_active.
    static constexpr u32 take_request = 1u << 0;
    static constexpr u32 aiming_flag = 1u << 1;
    // The held mark: the item hangs on another object (its parent), which
    // the player's pickup offers in its place.
    static constexpr u32 held_flag = 1u << 2;
    // The longest run-to-sprint and sprint-to-run times kept.
    static constexpr u32 max_transition_time = 10000;
    static constexpr u32 no_slot = 22;
    // How long a fresh copy may not be taken by the player.
    static constexpr u32 clone_lock_ms = 1000;
    // The fixed convergence pair (the record's values are replaced).
    static constexpr u32 convergence_bits = 0x3E3A8508;
    static constexpr u32 aimed_convergence_bits = 0x3D5646A6;

    // The item's report to its holder's hands: a human holder runs
    // human::inventory_step(0, slot, a, 0, b, c, d, e, f), one step of its
    // inventory (slot: the one-shot that ended, 255 none; a clears the
    // return item, b forces the switch, c releases the view model, d the
    // slot's quiet restore is done, e ends the throws of slot 255, f a
    // network replica's step); nothing for another holder or none.
    static void inventory_step(uobject* holder, u32 slot, int a = 0, int b = 0, int c = 0, int d = 0, int e = 0,
                               int f = 0);
    // The carried items of a human holder (only the player carries any so
    // far); null for any other holder or none.
    static ::inventory* holder_inventory(const uobject* holder);

    struct static_params : centity::static_params {
        // "flags" bits.
        static constexpr u8 can_be_taken_flag = 0x02;
        static constexpr u8 allow_sprint_flag = 0x04;
        static constexpr u8 using_condition_flag = 0x08;
        static constexpr u8 useful_for_npc_flag = 0x10;
        static constexpr u8 draw_inactive_flag = 0x20;
        static constexpr u8 can_be_sold_flag = 0x40;
        static const u_token flag_tokens[];

        // ---- the item part ----
        // The slot record: "slot", "priority".
        u32 slot = no_slot;
        u8 priority = 0;
        float control_inertion_factor = 1;
        float speed_coef = 1;
        float sens_coef = 1;
        u32 sprint2run_time = 0;
        u32 run2sprint_time = 0;
        float convergence = 0;
        float aimed_convergence = 0;
        u8 flags = 0;
        // Units the slot may hold, and 1 / slot_max_num - 0.001.
        u32 slot_max_num = 1;
        float slot_max_inverse = 0;
        u32 animation_slot = 0;
        // How many dropped items of the slot the holder remembers.
        u32 keepsakes_count = 0;
        // The locator at which the item hangs in the first-person view.
        str_shared attach_hud_loc;
        // The holder's attach points of the item in the hands and while
        // carried (three places), and the item's own.
        str_shared active_holder_attp;
        str_shared holder_attp;
        str_shared holder_attp1;
        str_shared holder_attp2;
        str_shared active_item_attp;
        str_shared item_attp;

        // ---- the world form, after the entity part ----
        str_shared hr_class;
        // The pickup prompt when the item goes into a free slot, and when
        // it replaces a carried one (string-table keys).
        str_shared using_action;
        str_shared using_action_replace;
        float take_impulse = 0;
        str_shared take_sound;
        bool can_be_taken_as_child = false;
        // The section "icon", the item's icon (an interface item, always
        // fitted by min-fit whatever the file says), then "font_pos",
        // where its count is printed on it.
        ui_item icon;
        _vec2<float> font_pos = {0, 0};

        // The item part, then the entity's, then the world form's.
        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
        void load_item_part(u_archive& in);
        void save_item_part(u_archive& out) const;
    };

    const static_params& item_params() const { return *static_cast<const static_params*>(params); }
    bool has_flag(u8 flag) const { return params && (item_params().flags & flag) != 0; }

    // ---- inventory_item ----
    using inventory_item::item_object;
    uobject* item_object() override { return this; }
    inventory_item_object* dcast_inventory_item_object() override { return this; }
    u32 item_slot() const override { return slot; }
    void item_slot(u32 to) override { slot = to; }
    u32 static_slot() const override { return params ? item_params().slot : no_slot; }
    // The record's "priority": the player's next item is the highest one.
    u8 item_priority() const { return params ? item_params().priority : 0; }
    // Units, the record's "can_be_taken"; no holding owner: true; the
    // player's: the take permission; another's: "useful_for_npc".
    bool can_take() const override;
    bool taken_with_holder() const override { return (flags0 & taken_with_holder_flag) != 0; }
    using inventory_item::units;
    u32 units() const override { return 1; }
    ::inventory* holding_inventory() const override { return m_holding; }
    void holding_inventory(::inventory* to) override { m_holding = to; }
    u32 slot_max_num() const override { return params ? item_params().slot_max_num : 1; }
    float speed_coef() const override { return params ? item_params().speed_coef : 1.0f; }
    float sens_coef() const override { return params ? item_params().sens_coef : 1.0f; }
    float control_inertion_factor() const override { return params ? item_params().control_inertion_factor : 1.0f; }
    const str_shared& hr_class() const override { return params ? item_params().hr_class : str_shared::empty; }
    _vec2<float> get_font_pos() const override { return params ? item_params().font_pos : _vec2<float>{0, 0}; }
    // The loot factor of the player's difficulty ("loot"); false without a
    // player.
    virtual bool get_loot(const cplayer* player, float& factor) const;
    virtual bool check_ammo_for_player() const { return false; }
    virtual bool can_do_something(const cplayer* player) const { return (void)player, false; }
    // Items of one kind: the other's "hr_class" is the same interned text
    // (false for none).
    bool is_equal_item(const inventory_item* other) const { return other && other->hr_class() == hr_class(); }

    // ---- the item part's state (condition, convergence, clone lock) ----
    float condition() const { return m_condition; }
    // condition = clamp(condition + delta, 0, 1).
    void change_condition(float delta);
    // With the record's "using_condition", the hit's power wears the
    // condition; always true.
    bool hit_condition(float power);
    // The fixed convergence pair blended by the aim progress.
    float convergence() const override;
    virtual float aim_progress() const { return 0; }
    // One unit sold: false without units.
    bool item_sale();
    u32 clone_lock() const { return m_clone_lock; }
    // The player may not take the item before this engine time.
    bool clone_locked(u32 now) const { return m_clone_lock != 0 && now < m_clone_lock; }

    // ---- placement on the holder ----
    // The holder's transform, moved onto the holder's attach point for
    // the item (holder_attp: in the hands, carried, the two extra places)
    // and so that the item's own attach point meets it.
    void calc_item_xform(_matrix& out) const;
    // calc_item_xform for an item that is a plain child, without the
    // holder's scale and with the item's own.
    void update_item_xform(_matrix& out) const;
    void update_xform(u32 dt, _matrix& out) override;

    // ---- the world form ----
    // Whether the player may take (or use) the item now (seven steps: the
    // holder against the player, the entity's rule, the player's room, the
    // holder's kind and life).
    bool can_be_taken(const cplayer* player, int report, int& useless, int force, u32 extra) const override;
    // With the take permission and room in the player's inventory the item
    // goes to the player (e_reparent), with the take sound and the tug on
    // the body it came from; then the entity's use.
    void use_begin(const object_ref& user) override;
    void use_end(const object_ref& user) override;
    float usage_distance(human* user) const override;
    const str_shared& use_caption() const override;
    // The entity's captions (a use trigger's, the children's) first; then an
    // output still unset (a null handle) is filled: `action` with the empty
    // text, `action_replace` with the record's "using_action".
    void use_action(const cplayer* player, str_shared& action, str_shared& action_replace) override;
    // Moves the item under `holder` through the entity registry (deferred);
    // a null holder makes it independent.
    void e_reparent(const object_ref& holder);
    void apply_take_effects(const object_ref& holder, const object_ref& taker);
    // Asked by the taker's inventory as the item comes in: true when the
    // item gave its units to one the taker holds already (and may go).
    virtual bool before_item_take(uobject* taker, bool a, bool b, take_info info, bool quiet)
    {
        (void)taker, (void)a, (void)b, (void)info, (void)quiet;
        return false;
    }
    virtual bool may_be_destroyed_item() const { return false; }
    // The player's drop: the item registers in the spatial database two
    // state updates later; another requester's at once.
    void wish_spatial_register(const object_ref& requester) override;
    void update_state(u32 dt) override;
    void on_after_independent(const object_ref& parent, const parent_context& context) override;
    // The copy of a clone: locked for the player for clone_lock_ms; the
    // source: its forced slot cleared.
    void on_after_cloned(const object_ref& holder) override;
    void on_was_cloned() override;

    // The record's "keepsakes_count"; pushed out of its holder's keepsakes,
    // the item goes (through the entity registry).
    u32 keepsakes_count() const override { return params ? item_params().keepsakes_count : 0; }
    void on_keepsakes_max() override;

    // ---- overrides ----
    inventory_item* dcast_inventory_item() override { return this; }
    // The interface draws the item's world model (the weapon widget's
    // slots).
    urender::model* get_ui_entity_model() const override { return model.get(); }
    // Items of one kind (one class and static-data key) share their
    // interface type; its icon is the game's.
    u32 ui_type() const override;
    // The game's cost of the item's interface type (0 without a game).
    s32 get_price() const override;
    const ui_item* get_icon() const override;
    iinventory_item* dcast_iinventory_item() override { return this; }
    u32 inventory_slot() const override { return slot; }
    void on_load_static_data() override;
    void unload_dynamic() override;
    // The item part, then the entity's. The forced-slot bit of "flags0"
    // makes "ui_force_slot_id" the slot (else the record's); the current
    // slot is saved there.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    // The item part ("_condition", "flags0", "_item_place",
    // "_just_cloned", "inv_slot", the active pairs, "flags_active",
    // "vec3f_active"), then the entity's, then "_wish_spatial_register".
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    // The saved key of the first active float (a kind keeps its own value
    // there under its own name: the charger's "_voltage").
    virtual const char* p1_fp32_active() const { return "p1_fp32"; }
    // The saved key of the second active u32 (the medkit's "_used_amp").
    virtual const char* p2_u32_active() const { return "p2_u32"; }

    u32 slot = no_slot;
    u8 activated = 0;
    u8 flags0 = 0;
    u8 item_place = 0;
    u16 trade_weight = 0;
    // The level's parameter pairs p1 to p6 and flag word: the kinds that
    // name them give them their meaning; the item only keeps them.
    u32 dynamic_u32[6] = {0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    float dynamic_fp32[6] = {};
    u32 bp_flags_c = 0;
    u32 flags_active = 0;
    // The active pairs p1 to p5, and p6: a time stamp (engine ms, -1
    // unset).
    u32 active_u32[6] = {0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    float active_fp32[5] = {};
    _vec3<float> active_vec = {0, 0, 0};
    // Set when the item was taken by merging into an item the taker
    // carries already.
    bool taken_mark = false;

    // ---- the held mark (flags_active, saved with the item) ----
    bool held_marked() const { return (flags_active & held_flag) != 0; }
    void held_mark(bool on) { flags_active = on ? flags_active | held_flag : flags_active & ~held_flag; }

private:
    // calc_item_xform; true when the holder's attach point placed it.
    bool place_on_holder(_matrix& out) const;
    void load_item_dynamic(u_archive& in);
    void save_item_dynamic(u_archive& out) const;
    std::array<const char*, 6> dynamic_u32_names() const;
    std::array<const char*, 6> dynamic_fp32_names() const;
    void load_item_active(u_archive& in);
    void save_item_active(u_archive& out) const;
    ::inventory* m_holding = nullptr;
    float m_condition = 1;
    u32 m_clone_lock = 0;
    // State updates without a holder before the item registers in the
    // spatial database (0 none pending).
    u8 m_wish_spatial_register = 0;
};
