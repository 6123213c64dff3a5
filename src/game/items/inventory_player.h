#pragma once
// inventory_player: the player's inventory. It stores no items: an item is
// held while its world object is a child of the player's body and has an
// inventory side, so a dropped, destroyed or carried-over item never
// leaves a stale entry behind. The inventory keeps what the object tree
// does not: the state byte (the slot in the hands, the gas mask worn),
// the last busy report of the items, and where the weapon being taken
// hung, so the weapon it replaces goes to that place.
//
// Taking (inventory_player_take.cpp): take_task makes the item a child of
// the body; the body's add_child calls take, which gives the item its slot
// (the weapon slots fill in the order 1, 2, 16 in single play; a forced
// slot is kept once), lets an ammunition box pour its cartridges into the
// box of its kind already carried (the emptied box is destroyed) and,
// while the level runs, wishes a new weapon into the hands. An item
// offered without room waits loose in the world as the target's take
// item while the carried one of its kind is queued to be dropped where the
// new one lies; the step lets the old one go (putting it away first when
// it is in the hands), and its drop takes the waiting one. The waiting
// take and every queued drop keep a weak link to their item's world
// object: one whose object died is forgotten, never reached.
//
// Civil mode (inventory_player_civil.cpp): scripts and ladders push
// requests of allowed slots onto the target's civil stack; the step puts
// away a hand item the newest request forbids and then calls the
// request's completion callback; the end of a request brings back the
// hand item of the state before.
//
// The hands: input (action), scripts (action_slot) and the network
// write a wish into the target state; the applied states record what the
// hands really hold, the newest being the current state. The state
// machine (inventory/transition_rules.h) walks the current state toward
// the wish one item operation a step: the item told reports back when its
// motion ends, or the owner's timer ("human:on_fsm_step") brings the next
// step after the longest motion running.
//
// Threads: the game thread (the body's frame, the serial step applying
// uses); the queries read the body's children, which only that thread
// changes. Two exceptions: a state's pending drops, which any thread may
// append (idrop), are read and changed under that state's drops_lock (see
// drop_list); the slot cache is refreshed by whichever thread asks first
// (the body's update on a worker, the HUD's draw on the main thread), so
// it is read, rebuilt and invalidated under m_cache_lock. civil_mode, which
// script blocks call from the game's deferred callbacks, runs under the
// body's object lock (re-entrant), which the body's update holds too.

#include <array>

#include "core/math/matrix4.h"
#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "core/types.h"
#include "game/items/inventory.h"

class gasmask;
class human;
struct transition_result;
class weapon;
class weapon_ammo;

class inventory_player final : public inventory {
public:
    // ---- the hands' states ----
    // The hand item kinds (item_type) and their slots (item2_slot).
    static constexpr s32 secondary_kind = 0, primary_1_kind = 1, primary_2_kind = 2, map_kind = 3;
    static constexpr s32 no_kind = 0xFFFF;
    // Phases: 0 being started (shown, put on, taken up), 1 done, 5 being
    // ended, 255 none; the night vision adds 2 switching on, 3 switching
    // off and 4 worn and off. One-shot fields are 0 idle, 1 asked or
    // running.
    struct phase {
        static constexpr s32 starting = 0, done = 1, switching_on = 2, switching_off = 3, worn_off = 4, ending = 5,
                             none = 255;
    };
    // The civil-mode bits of the actions (bit n is the slot of that value).
    struct civil_bit {
        static constexpr u32 knife = 0x1, secondary = 0x2, primary_1 = 0x4, gasmask = 0x10, nightvision = 0x20,
                             map = 0x40, medkit = 0x80, macheta = 0x800, charger = 0x1000, claymore = 0x4000,
                             primary_2 = 0x10000, c4 = 0x40000;
    };
    // A drop waiting to be carried out: where the item goes, the object it
    // goes to or is placed at, and whether it is attached to that object
    // instead of placed in the world. Never stored.
    struct item_drop {
        _matrix xform;
        gtl::weak_ptr<uobject> target;
        inventory_item* item = nullptr;
        u8 attach_to_target = 0;
        // The item's world object: `item` is reached only while it lives.
        gtl::weak_ptr<uobject> object;
        inventory_item* living_item() const;
    };
    // The pending drops, the first carried out first, with their spin lock
    // (drops_lock). Any thread may append (idrop); every read or change
    // takes the lock, and nothing done while holding it takes it again: a
    // copy takes the source's lock to read it, then fills its own. A copy
    // has a lock of its own.
    class drop_list {
    public:
        drop_list() { (void)m_entries.reserve(inline_room); }
        drop_list(const drop_list& other) : m_entries(other.snapshot()) {}
        drop_list& operator=(const drop_list& other);
        void append(const item_drop& drop);
        // Emptied (each target released) and back to its room of four.
        void reset();
        // The same count and the same item in each place; only this list's
        // lock is taken.
        bool same_items(const drop_list& other) const;
        // The first entry, copied under the lock; false when empty.
        bool first(item_drop& out) const;
        // Removes the first entry when it names `item` (any first entry for
        // null); true when one went.
        bool remove_first(const inventory_item* item);
        bool empty() const;
        u32 size() const;
        // A copy of the entries, read under the lock.
        u_vector16<item_drop> snapshot() const;

    private:
        static constexpr u32 inline_room = 4;
        u_vector16<item_drop> m_entries;
        mutable threading::spin_lock m_lock;
    };
    // A state of the hands and the hand-held devices.
    struct inventory_state {
        s32 item = no_kind;
        s32 action = phase::none;
        // The civil-mode entries; the last one rules.
        u_vector<s_civil> civil;
        s32 gasmask = phase::none;
        s32 nightvision = phase::none;
        s32 charger = phase::none;
        s32 dynamite = 0, fast_knife = 0, drop_knife = 0, filter = 0, medkit = 0, claymore = 0, heap = 0;
        // The item waiting to be taken once room is made, and its world
        // object (waiting_take reaches the item only while it lives).
        inventory_item* take_item = nullptr;
        gtl::weak_ptr<uobject> take_object;
        inventory_item* waiting_take() const;
        void wait_take(inventory_item* item);
        // The item to bring back into the hands after a one-shot action.
        inventory_item* return_item = nullptr;
        drop_list drops;

        void reset_state();
        // The archive layout: u16 "item", u8 "action", the ten u8 phases
        // (fast_slot_keys), the "civil" array. A stored code no rule has a
        // row for (an action of 7, a night vision of 9, an item of 4 to
        // 0xFFFE) reads as the saved form's neutral value, with one "!"
        // line for the record.
        void load(u_archive& in);
        void save(u_archive& out) const;
        // The saveable form: phases under way saved as where they lead,
        // one-shots 0, action 1 with an item and 255 without.
        void smart_save(u_archive& out) const;
        inventory_state saveable() const;
        // The stored form's fields as they are (stored) and back (restore,
        // with load's rule for codes without a row: false when one was
        // met). The step mode is not the state's.
        stored_hands stored() const;
        bool restore(const stored_hands& hands);
        // The hand item, the ten phases, the civil masks, take_item and the
        // drops' items agree (return_item and the civil callbacks are not
        // compared); the drops under this record's lock only.
        bool operator==(const inventory_state& other) const;
        bool equal_civil(const inventory_state& other) const;
        bool equal_drop(const inventory_state& other) const { return drops.same_items(other.drops); }
        // The ten phases after "action", in fast_slot_keys' order.
        std::array<s32*, 10> phase_fields();
        // Appends a drop under drops_lock (from any thread). `object` is the
        // item's world object: a drop whose object is not alive (or not
        // named) is skipped when its turn comes.
        void idrop(inventory_item* item, const gtl::weak_ptr<uobject>& target, const _matrix& xform,
                   bool attach_to_target, const gtl::weak_ptr<uobject>& object = {});
        // item = kind, action 1; a kind above 2 selects the first primary.
        void set_item(s32 kind);
        bool itake(u32 slot) const;
        // The seven one-shot fields are all 0.
        bool one_shots_idle() const;
        // Gas mask 1 or 255, night vision 1, 4 or 255, one-shots idle.
        bool quiet_devices() const;
        // In the hands (action 1), quiet devices, no charger.
        bool hands_free() const;
        // No item (0xFFFF, 255), quiet devices, no charger.
        bool hands_empty() const;
        // Step 1 of global_idle: nothing under way in this state.
        bool idle() const;
        // The civil stack allows the bit: empty, or its last mask has it.
        bool civil_allows(u32 bit) const;
    };
    // The slot of a hand item kind (22 none) and back (0xFFFF none).
    static u32 item2_slot(s32 kind);
    static s32 slot2_item(u32 slot);
    // The slot a state has in hand: a running one-shot's, a device being
    // put on or off, else the hand item's.
    static u32 state2_slot(const inventory_state& s);
    // The civil bit of a slot, for the item in the hands, the priority
    // search and busy (slots 5, 7, 8, 10, 14, 15, 17, 18 and 20 on share
    // bit 20).
    static u32 slot2_civil(u32 slot);

    explicit inventory_player(human& holder);
    const inventory_player* dcast_inventory_player() const override { return this; }

    // Takes over from the plain inventory the body held while nobody
    // controlled it (inventory::pass_on); an active item id it kept (a
    // level's record or a save named the item in the hands) goes into the
    // hands once the level runs, and the wish it kept (kept_hands: a
    // save's, or the one deinit left) is the wish again, its devices worn.
    using inventory::init;
    void init(const inventory* from);
    // Hands over to the plain inventory that follows: the wish in its
    // saveable form and the step mode (kept_hands), and the active item
    // id only while the hands still wait for it.
    void deinit(inventory* to) override;

    // The current state (the newest applied) and the target state.
    const inventory_state& state() const { return m_states[m_state_count - 1]; }
    inventory_state& target_state() { return m_target; }
    const inventory_state& target_state() const { return m_target; }
    // Pushes an applied state: one of the newest's hand item overwrites
    // it; another drops the oldest of three, so the middle entry of three
    // is the state before the current one.
    void state(const inventory_state& s);
    u32 state_count() const { return m_state_count; }
    const inventory_state& state_at(u32 index) const { return m_states[index]; }
    // Nothing under way (check_special: the active item's special use
    // counts; current_only: the target's pending take is not looked at)
    // and the active item may be put away.
    bool global_idle(int check_special, int current_only) const;
    bool special_item_idle() const;
    bool transient_action() const override;

    // ---- the keys held ----
    // The item kinds of the selection keys held, a press appending, a
    // release removing the first of its kind (the last moves into its
    // place). At most 65,535 entries: a press past them is not recorded.
    void hold_input(s32 kind);
    void release_input(s32 kind);
    bool input_state(s32 kind) const;
    u32 held_input_count() const { return m_held_inputs.size(); }

    // ---- the items held (inventory_player_queries.cpp) ----
    // The quick throw's tag: the item of the slot throws without its view
    // model (a knife of the fast slot).
    void action_hud_drop(u32 slot) override;
    inventory_item* same(const inventory_item* item) const override;
    // Slot 22: the first item of the slot, null when not useful; other
    // slots: the last item of the slot taken (the slot cache), with
    // `useful_only` null when it is not useful.
    inventory_item* get_item(u32 slot, int useful_only) const override;
    inventory_item* usefull_cahed_item(u32 slot) const;
    // Rebuilds the slot cache; the number of items held.
    u32 update_item_cache() const
    {
        threading::scoped_lock<threading::spin_lock> hold(m_cache_lock);
        return rebuild_item_cache();
    }
    // The first item of the slot, without the cache.
    inventory_item* get_item_from_all(u32 slot, int useful_only) const;
    inventory_item* get_item_clsid(u32 class_id, int useful_only) const override;
    inventory_item* get_item_sdata_key(int key, int useful_only) const override;
    inventory_item* get_item_clsid_dbg(u32 class_id) const;
    inventory_item* get_item_sdkey_dbg(int key) const;
    u32 units_count(int key, int all) const override;
    u32 units_count(u32 slot, int all, int none_as_minus_one) const override;
    // -1 (all ones) when no item matched; 0 when only weapons of other
    // ammunition were looked at.
    u32 ammo_count(int key, int with_weapons, const inventory_item* except) const override;
    // The first useful filter's units plus the worn gas mask's filter time.
    u32 filters_time() const override;
    u32 gasmask_time() const override;

    // ---- money ----
    // The money items' units plus the money cartridges loaded in the
    // magazine weapons (at most 0xFFFFFFFF).
    u32 money() const override;
    inventory_item* money_item() const override;
    // Income goes into the first money item (without one, it comes as
    // money ammunition through the player's spawn); a spend takes from
    // the money items, then from the money loaded in the weapons of slots
    // 1, 2 and 16 in that order. A spend is reported to the player's
    // spending listeners under `kind` (1 ammunition, 2 equipment, 4
    // weapons, 8 customisation) with the full amount.
    void money_change(s32 delta, u8 kind) override;

    // ---- the hands (inventory_player_queries.cpp) ----
    // The item the current state holds (a, b: the state's lookup; with b
    // the older states are asked when the current holds none); null while
    // the HUD is disabled when `hud_check` is set.
    inventory_item* active_item(int a, int b, int hud_check) const override;
    inventory_item* active_item_mt(int a) const override;
    u32 active_slot() const override { return m_switched_slot != eslot::no_slot ? m_switched_slot : state2_slot(state()); }
    bool no_active_item() const override { return state().hands_empty(); }
    bool is_gasmask() const override { return state().gasmask == phase::done; }
    bool is_nightvision() const override { return state().nightvision == phase::done; }
    bool is_charger() const override;
    bool is_sub_item() const;
    bool doing_fast_macheta() const override { return state().fast_knife == 1; }
    bool is_ui_allowed() const override { return true; }
    bool busy(int pending, int mt) const override;
    u32 replace_slot(int weapon_fallback) const override;
    // The item the state machine switches to next.
    inventory_item* find_priority_item(const inventory_state* s, int civil_check, int no_cycle) const;
    bool adjacent_slot(u32 a, u32 b) const;
    void update_target(u32 slot);
    // ---- civil mode (inventory_player_civil.cpp) ----
    // Logs "civil activate" or "civil deactivate", under the body's object
    // lock. Starting pushes {callback, block, mask} unless an entry names
    // the block already, and calls the callback at once when the hands
    // comply. Ending removes the newest entry naming `block` (the newest
    // entry when the block names none or is null) and, when the target's
    // hands are empty and free, wishes back the hand item of the state
    // before the current one. Either way an idle body steps at once.
    void civil_mode(int on, const serializable_callback& callback, u32 mask, bool flag, int mode,
                    vs::block* block) override;
    u32 clear_civil(vs::block* block, const serializable_callback& callback) override;
    // The hands comply with the newest request: nothing in the hands, the
    // hand item put away, no request, or the request allows the slot.
    bool can_call_civil() const;
    // The newest request's callback, taken out and called once.
    void civil_finished();
    void civil_unsets(u32 unused);
    void make_fucking_hell(int key) override;
    void on_ammo_changed() override;
    void update_class_restrictions() override;
    // Kept for items_busy, and told to the player's busy listeners.
    void notify_busy(bool is_busy) override;
    bool items_busy() const { return m_items_busy; }

    // ---- what may be used now (civil gates, then the base test) ----
    bool can_use_gasmask(int a, int flag) const override;
    bool can_use_lighter() const override;
    bool can_use_filter(int flag) const override;
    bool can_use_nightvision(int flag) const override;
    bool can_use_dynamite(int flag) const override;
    bool can_use_sdynamite(int flag) const override;
    bool can_use_fdynamite(int flag) const override;
    bool can_use_knife(int flag) const override;
    bool can_drop_knife(int flag) const override;
    bool can_use_claymore(int flag) const override;
    bool can_use_c4(int flag) const override;
    bool can_use_medkit(int flag) const override;
    bool can_use_charger(int flag) const override;
    bool can_use_heap() const override;

    // ---- the actions (inventory_player_actions.cpp) ----
    // An input action code; bit 0 of `flags` is set for a press. False
    // while the HUD is disabled or the item in the hands may not change;
    // a wish met starts a step at once when the hands are idle.
    bool action(u32 id, u32 flags) override;
    bool answers_action(u32 id) const override;
    bool action_slot(u32 slot, int press, int step) override;
    bool action_secondary(int press);
    bool action_primary_1(int press);
    bool action_primary_2(int press);
    bool action_wpn_1(int press);
    bool action_wpn_2(int press);
    bool action_wpn_3_1(int press);
    bool action_wpn_3_2(int) { return false; }
    bool action_wpn_5(int) { return false; }
    bool action_next_primary(int press);
    bool action_special(int press);
    bool action_map(int press);
    bool action_gasmask(int press);
    bool net_action_gasmask(int press);
    bool action_nightvision(int press);
    bool activate_nightvision() override;
    bool action_nightvision_LH(int press);
    bool can_use_nightvision_LH() const;
    bool action_filter(int press);
    bool action_charger(int press);
    bool action_medkit(int press);
    bool action_heap(int press);
    bool action_quick_macheta(int press);
    // The quick throw of the fast slot: the weapon in the hands throws with
    // its left hand when it has the motions for the slot; else the hands
    // put it away and throw.
    bool action_fast_drop(int press);
    static bool left_hand_throws(const weapon& gun, u32 slot);
    bool action_grenade(int press, u32 slot);
    bool action_grenade_LH(int press, u32 slot);
    bool action_drop_knf(int press, u32 slot);
    bool action_drop_knf_LH(int press, u32 slot);
    bool action_claymore(int press, u32 slot);
    // Always false: the weapon in the hands places or sets off the charge.
    bool action_c4(int press);
    bool action_shield_LH(int press);
    bool action_lighter_LH(int press);
    bool action_knife(int) { return true; }
    bool action_dynamite(int) { return true; }
    bool action_dynamite_sticky(int) { return true; }
    bool action_dynamite_flame(int) { return true; }
    bool can_changed(u32 slot) const;
    bool can_use_qdynamite(u32 slot) const;
    bool is_left_hand_busy() const;
    inventory_item* find_item(u32 slot, int skip_hidden, int useful_only, int similar) const;
    // The HUD hooks: the slot's item (get_item(slot, 0)) is told.
    void prepare_hud(u32 slot) override;
    void prepare_hud_drop(u32 slot) override;
    void action_hud_deactivate(u32 slot) override;
    void action_special_on(u32 slot) override;
    void action_special_off(u32 slot) override;

    // ---- the step (inventory/state_stepping.cpp) ----
    // One step toward the target state: the working copies (the one-shot
    // of `done_slot` ended), nothing while a one-shot runs, the target
    // prepared (nothing more once the current state meets it), one
    // transition chosen (none with `silent_only`; the whole target while
    // the HUD is disabled; the target itself for a `direct` network
    // replica), applied, and the next step arranged.
    void on_fsm_step(int reselect, u32 done_slot, int done_flag, int clear_return_item, int reprioritize, int direct,
                     int civil_limits, int silent, int force, int silent_only, int drop_hud,
                     int silent_done) override;
    // A step only when the hands are idle (global_idle(0, 1)).
    void try_fsm_step(int reselect, u32 slot, int civil_limits, int silent, int force, int silent_only,
                      int drop_hud);
    // fsm_wait: the next step waits for an item's state change; fsm_call_now:
    // the owner's timer is armed after the longest motion running.
    void update_fsm_call(s32 mode);
    // While a step waits for it, the timer is armed at its shortest.
    void on_item_state_changed(u8 state) override;
    void update_fsm_remove();
    // The longest time left of the held items' view-model motions (ms).
    u32 seq_time_remain() const override;
    void silent_action_processed(u32 slot);
    void deactivate_call();
    // A quick-throw slot (0, 3, 9, 13, 14, 18) chosen stays; else the first
    // useful item held of those slots becomes it.
    void update_fast_slot() override;
    static bool is_fast_slot_kind(u32 slot)
    {
        return slot == eslot::knife || slot == eslot::grenade || slot == eslot::grenade_sticky ||
               slot == eslot::grenade_flame || slot == eslot::claymore || slot == eslot::c4;
    }
    // The newest civil request's callback once the hands comply (the
    // after-load restore ends with it).
    void civil_completion_check();
    // Tools and tests: puts the useful item of the slot into the hands at
    // once, without motions, and makes it the wish; false when the slot
    // holds none. The slot already in the hands stays. A slot no hand item
    // kind names (a grenade, the remote charge's detonator) is held as the
    // switched slot until the next switch or a wish: the steps leave it in
    // the hands (its own reports, the timer) until a wish that the current
    // state does not meet puts it away and steps toward the wish.
    bool select_slot(u32 slot);

    // ---- the network hooks ----
    void net_gasmask(int on) override;
    void net_nightvision(int unused) override;
    // Queues the state the network byte names (bits 0-4 the slot, bit 5
    // the gas mask); a slot above 22 reads as none.
    void update_net_state(u8 state);

    // ---- taking and dropping (inventory_player_take.cpp) ----
    // The item's world object becomes a child of the body; an item without
    // room is offered to take directly and stays where it lies.
    void take_task(inventory_item* item) override;
    // f1 a quiet take (no notices, a keepsake leaves its list unless f4),
    // f2 and f3 the merge's, f4 a take by slot, f5 a step only when idle.
    void take(inventory_item* item, bool f1 = false, bool f2 = false, bool f3 = true, bool f4 = false,
              bool f5 = true, bool f6 = false) override;
    // Ignores an item held by another inventory; unless `quiet`, retries
    // the waiting take and lets the worn devices' wishes go.
    void drop(inventory_item* item, bool quiet) override;
    // Queue a drop to the target (identity offset), or at the transform
    // with the item's own world object as target.
    void drop_task(inventory_item* item, const gtl::weak_ptr<uobject>& target, bool attach) override;
    void drop_task(inventory_item* item, const _matrix& where, bool flag) override;
    // Carries out the first pending drop (one whose item died just goes).
    void on_item_drop();
    // The first pending drop may go without a motion: a night vision or
    // gas mask not wished worn, any other item not in the hands.
    bool wish_drop() const;
    // A slot above 22 names no slot and drops nothing.
    bool drop_by_slot(u32 slot, u8 count, const gtl::weak_ptr<uobject>& target, gtl::weak_ptr<uobject>& out,
                      bool attach) override;
    void vs_purge_ammo(int key, int including_loaded) override;
    // The slot a weapon offered `slot` gets (take's slot rule).
    u32 process_slot(u32 slot) const { return weapon_slot_for(slot, nullptr); }
    void on_item_activate();
    void taken_weapon_data(const gtl::weak_ptr<uobject>& holder, const str_shared& point,
                           const _matrix& transform) override;
    void reset_taken_weapon_data();

    // ---- ending a one-shot or a device's removal ----
    // Clears what the finished item of `slot` left, in the target state and
    // in `s` (the step's working copy of the current state); true when the
    // slot's rule applied. Slot 255 clears the throws with `flag` and may
    // turn the target's night vision off; it answers `flag`.
    bool transient_item(inventory_state& s, u32 slot, int flag);
    // Slot 4 lets the target's gas mask go (255), slot 5 its night vision.
    void update_target_state(u32 slot);
    // The owner body's fast step is (re)armed: the quick-throw slot follows
    // what is carried (human::on_fast_cb).
    void update_fast_call();

    // ---- the state machine's preparation and application (inventory/state_application.cpp) ----
    // The wish in `target` (a copy of the real target) made what may be met
    // now, against the current state; the real target loses a medkit wish
    // that cannot be met.
    void process_target_state(inventory_state* target, int reselect, int reprioritize, int civil_limits);
    // Tells the items what `next` asks and pushes it; 0 when an item
    // refused to be put away (nothing pushed), else 1 (also for nothing to
    // do, and while the weapon in the hands waits for its callback unless
    // `force` or `silent`). The last argument is not used.
    using inventory::switch_state;
    int switch_state(inventory_state& next, int silent, int force, int silent_only, int drop_hud, int);
    int update_item_state(inventory_state& next, int silent, int silent_only, int drop_hud);
    // A network replica's application: the devices and the hand item are
    // switched without motions.
    void net_switch_state(const inventory_state& next);
    // The item a state is about: its one-shot's, a device moving, else the
    // hand item (`hand_only`: only items held in the hands; `weapons_only`:
    // the hand item alone). Null when the inventory holds none.
    inventory_item* get_item(const inventory_state& s, int hand_only, int weapons_only) const;
    // The slot of `s` is not a transient one (its step is not ended by the
    // item's own report). The second state is not used.
    bool check_double_callback(const inventory_state* s, const inventory_state*) const;

    // ---- persistence ----
    // How the next step is scheduled: none, a timed call now, or a wait for
    // the active item's state change.
    static constexpr s32 fsm_none = 0, fsm_call_now = 1, fsm_wait = 2;
    s32 fsm_update_mode() const { return m_fsm_update_mode; }
    void fsm_update_mode(s32 mode) { m_fsm_update_mode = mode; }
    // The worn devices' restore after a load: 0 none; 1 the active data
    // loaded, on_after_load due; 2 quiet re-activations pending; 255 while
    // init runs. The slots still to restore, bit 1 << slot (4 and 5).
    static constexpr s32 silent_none = 0, silent_loaded = 1, silent_pending = 2, silent_init = 255;
    s32 silent_mode() const { return m_silent_mode; }
    u32 silent_slots() const { return m_silent_slots; }
    bool fsm_call_pending() const { return m_fsm_call_pending != 0; }
    // Level data: the base part's "active_item"; loading resets the hands'
    // wish to the first primary weapon, the fast slot to none and the
    // scheduling, and unloading resets the states.
    void load_dynamic(u_archive& in) override;
    void unload_dynamic() override;
    // Saved games: the target state by smart_save, u8 "_fast_slot", u8
    // "_fsm_update_mode". A stored fast slot that is no slot reads as 22,
    // a mode above 2 as 0 (each with one "!" line).
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;
    // The active item id follows the load's moved ids.
    void correct_links(const void* id_map) override;
    // Before the next level: every state's civil stack goes.
    void nl_reset() override;

    // ---- the hands after a load ----
    // The entity id saved as the item in the hands: the weapon in the hands
    // (0xFFFF none), or the loaded one while the hands wait for it.
    u16 active_item_id() const;
    void loaded_active_item(u16 id) { active_item_id_stored(id); }
    // A saved game was loaded (or a level's record named the item in the
    // hands): on_after_load is due (silent mode 1); the next update of a
    // running level calls it, unless a slot was chosen meanwhile.
    void after_load_due() { m_silent_mode = silent_loaded; }
    bool after_load_pending() const { return m_silent_mode == silent_loaded; }
    // The frame's part: on_after_load once due; a wish the idle hands do
    // not meet gets a step (the timed step's parameters); hands waiting in
    // vain for a motion's report get the timed step.
    void update() override;
    // The hands' wish follows the loaded active item: a weapon of slot 1
    // or 16 wishes its kind, anything else (none, an id that names no item
    // held here) the first primary weapon; the worn devices' restore is
    // pending when a slot waits for it; the owner's fast step is armed
    // (the quick-throw slot); on a level loaded from a save the hand
    // devices worn at the save are put on again silently (their states are
    // not saved, their activated flags are); unless `quiet`, an idle
    // body steps at once; the carried firearms respawn their attachments.
    void on_after_load(int quiet) override;

    // ---- the network state ----
    // Queues the state the byte names (update_net_state).
    void load_network(u8 state) override;
    // Bits 0-5 from the current state; bits 6 and 7 of `state` are kept.
    void save_network(u8& state) const override;

    // ---- a bundle of loot (inventory_player_loot.cpp) ----
    // What the bundle's first item of each kind (by its slot) gives: as
    // much as there is room for, filter time in whole minutes (a room under
    // 60 takes none); remote charges never. True when any kind gives some.
    bool can_heap(const heap* bundle, heap_info& info) const override;
    // The bundle's ammunition children (keys repeat across classes: no
    // other item) for the magazine weapons of slots 2 and 1: out[0] the first's main key, out[1] the second's, out[2] and
    // out[3] their add-on magazines' keys (an item goes to the first key it
    // matches, a later one of a key replaces an earlier one). True when
    // either main key found one. `out` is cleared first.
    bool find_ammo(const heap* bundle, inventory_item* (&out)[4]) const;
    // Ammunition is left in the bundle and a box found has room for it.
    bool can_process_heap(const heap* bundle) const override;
    // Each box found hands its ammunition over (weapon_ammo::process_ammo_heap).
    void process_ammo_heap(heap* bundle) override;
    // What of `amount` the first carried box of the item's key does not
    // take; the box, when it takes some, in `box`. Amounts above 65,535
    // count as that.
    u16 can_heap_ammo(const inventory_item* item, u32 amount, gtl::weak_ptr<uobject>& box) const;
    // The box takes what it has room for (the HUD shows the ammunition);
    // the rest comes back.
    u16 heap_ammo(const inventory_item* item, u16 amount) override;
    // `count` copies of the bundle's item queued with the level's serial
    // cloning; the filter's time and the medkit's ampules become `count`
    // (one copy); the claymore's copies are marked split (flags0 bit 4).
    void heap_knife(const gtl::weak_ptr<uobject>& item, u32 count) override { give_copies(item, count); }
    void heap_filter(const gtl::weak_ptr<uobject>& item, u32 count) override;
    void heap_dynamite(const gtl::weak_ptr<uobject>& item, u32 count) override { give_copies(item, count); }
    void heap_arrow(const gtl::weak_ptr<uobject>& item, u32 count) override { give_copies(item, count); }
    void heap_medkit(const gtl::weak_ptr<uobject>& item, u32 count) override;
    void heap_claymore(const gtl::weak_ptr<uobject>& item, u32 count) override;
    // Every held magazine weapon of the main ammunition `key` loses `n`
    // loaded rounds (none below 0).
    void ammo_loaded(u32 key, u32 n) override;

    // At most this many held keys are recorded.
    static constexpr u32 max_held_inputs = 0xFFFF;

private:
    // The immediate switch's item of the slot: the slot cache's when it is
    // useful, else the first useful one held (a thrown grenade's kept copy,
    // emptied, may stand last in its slot beside a full one).
    inventory_item* useful_in_slot(u32 slot) const;
    // The item the state holds (its slot's useful item), or null.
    inventory_item* held_by(const inventory_state& s) const;
    // The HUD manager's disabled counter is non-zero.
    static bool hud_disabled();
    // The preparation's charger steps and its hand item
    // (inventory/state_application.cpp).
    void prepare_charger(inventory_state& t, int civil_limits);
    void prepare_hand_item(inventory_state& t, int reselect, int reprioritize, int civil_limits);
    // The item a state names in `slot`: the first useful one not hidden, else
    // the first useful one; the grenade of the fast slot, else of 3, 9, 13.
    inventory_item* state_item_of_slot(u32 slot) const;
    inventory_item* state_grenade() const;
    // The silent part of the application; true when a device was told.
    bool update_silent_devices(const inventory_state& s);
    // The night vision switched on or off: by the left hand of the weapon in
    // the hands, else by the player's own switch.
    void switch_vision(inventory_item& vision, weapon* in_hands, bool on);
    // A HUD hook: the slot's item (get_item(slot, 0)) gets the call.
    bool hud_hook(u32 slot, void (inventory_item::*call)());
    // The refusals of action: the HUD disabled, a hand item that may not
    // change now.
    bool action_refused() const;
    bool dispatch(u32 id, bool press);
    // Civil allows the bit in the current state.
    bool civil_allows(u32 bit) const { return state().civil_allows(bit); }
    // The civil gates of the can_use_ queries: T's stack or N's, bit
    // 1 << slot.
    bool target_civil_allows_slot(u32 slot) const { return m_target.civil_allows(1u << slot); }
    bool current_civil_allows_slot(u32 slot) const { return state().civil_allows(1u << slot); }
    // The gamepad's charger stop before a weapon is chosen.
    void gamepad_charger_stop();
    // The state before the current one brings its hand item back.
    bool previous_item_rule();
    // Sets the target hand item to (kind, 1) when `slot` holds an item
    // (and civil allows `bit` when one is named).
    bool take_choice(u32 slot, u32 bit, s32 kind);
    // The active item is busy with its special use.
    bool special_busy() const;
    // The weapon in the hands is aiming or aimed.
    bool weapon_aiming() const;
    // The wish met (a step when idle).
    void step_when_idle();
    // The step's transition on its working copies, with what the rules ask
    // of the real target and the drops; then the step's end.
    transition_result apply_rules(inventory_state& next, inventory_state& target, int silent);
    void after_step(const transition_result& chosen, s32 schedule);
    // The applied state draws or puts away a hand item that will never
    // report the motion's end: none is held (destroyed in the hands), or the
    // weapon has nothing to play (hidden already).
    bool hands_wait_in_vain() const;
    // A money weapon of the slot with money loaded, or null.
    inventory_item* money_weapon(u32 slot) const;
    // The useful items of the slot other than `item`: how many, or with
    // `units` their units.
    u32 others_in_slot(const inventory_item& item, u32 slot, bool units) const;
    // `count` copies of the template for the holder.
    void give_copies(const gtl::weak_ptr<uobject>& item, u32 count);
    // Where single play puts a weapon offered the slot: the first empty
    // weapon slot in the order 1, 2, 16 (`except` not counted).
    u32 weapon_slot_for(u32 offered, const inventory_item* except) const;
    // take's parts: no room (the waiting take and the swap's drop), room
    // (false when the item was absorbed), the step's scheduling.
    void wait_for_room(inventory_item& item);
    bool keep_taken(inventory_item& item, u32 room_slot, bool f1, bool f2, bool f3, bool f4);
    // The owner hears of an item taken into `slot` (the weapon-taking
    // notice; a weapon slot's shows the weapon display).
    void notify_taken(u32 slot);
    void schedule_step(const inventory_item& item, bool f1, bool f5);
    // A new weapon of the slot is wished into the hands.
    void wish_new_weapon(u32 slot);
    // drop's step 7: the waiting take retried, the worn devices' wishes.
    void after_drop(const inventory_item& item, u32 slot, bool was_active);
    // The current state shows the hand item of `slot` (drawn or being drawn).
    bool hands_show_slot(u32 slot) const;
    // The slot holds a useful item besides `item` whose destruction is not
    // asked.
    bool slot_holds_other(u32 slot, const inventory_item* item) const;
    // What the current state shows of `slot` left the hands without a
    // put-away: it is recorded as not shown.
    void hands_lost_item(u32 slot);
    // Hangs the object on the target's root bone with the item's offset.
    void attach_to(uobject& object, const inventory_item& item, uobject& target);
    // Puts `next` (of `slot`) into the hands in place of `current`, and
    // records it as the current state and the target.
    void hand_over(inventory_item* current, inventory_item& next, u32 slot);
    // A tool's direct placement of a slot without a hand item kind ends:
    // the placed item is put away.
    void end_direct_placement();
    // A slot chosen before the loaded hands were put back wins over them:
    // on_after_load is no longer due.
    void chosen_before_load();
    // The state byte follows the current state.
    void sync_state_byte();
    void place_dropped(uobject& dropped, const _matrix& where);
    bool level_running() const;
    // The holder's item-taken step once the item is held: its forced take,
    // then for the level's player in a running level its clamp and its
    // own take.
    void item_taken(inventory_item& item);
    // The slot cache's rebuild, m_cache_lock held.
    u32 rebuild_item_cache() const;
    // The held items in the order taken: `taking` appends an item the take
    // kept (once), a drop forgets it by moving the last entry into its
    // place, and the take-over lists every child of the body with an
    // inventory side that hangs at no bone (and links it here). Weak links:
    // an item that goes without a drop reads as gone.
    const u_vector<gtl::weak_ptr<uobject>>& held_children() const override { return m_items; }
    void taking(inventory_item& item);
    void forget_item(const inventory_item& item);
    void take_children();
    void invalidate_cache()
    {
        threading::scoped_lock<threading::spin_lock> hold(m_cache_lock);
        m_cache_valid = 0;
    }

    human& m_holder;
    u_vector<gtl::weak_ptr<uobject>> m_items;
    // The last held item of each slot 0-21, as weak links: an item that
    // goes without a drop reads as gone, and the cache is rebuilt.
    mutable gtl::weak_ptr<uobject> m_slot_cache[22];
    mutable s32 m_cache_valid = 0;
    mutable threading::spin_lock m_cache_lock;
    inventory_state m_states[3];
    u32 m_state_count = 3;
    inventory_state m_target;
    s32 m_fsm_update_mode = fsm_none;
    u_vector16<s32> m_held_inputs;
    s32 m_silent_mode = silent_none;
    u32 m_silent_slots = 0;
    u8 m_fsm_call_pending = 0;
    bool m_items_busy = false;
    gtl::weak_ptr<uobject> m_taken_holder;
    str_shared m_taken_point;
    _matrix m_taken_xform;
    // The slot the immediate switch put into the hands that the states
    // cannot name as a hand item (22: none). The stepping state machine
    // will carry those items as its one-shots.
    u32 m_switched_slot = eslot::no_slot;
};
