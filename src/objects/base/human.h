#pragma once
// human: the body of human NPCs and the base of the player's body. Here
// what the player and the hand weapons need of it: its brain as the human
// brain layer, the two saved layers (the entity's, then the physics
// body's), the time of its last shot, its
// network shot and reload counters, and the call a shot near the camera
// queues on it (on_fire_trace, the saved call target "human:on_fire_trace").
// Declared beside base_npc for the same reason; its code is in game/npc/.
//
// Threads: the thread that updates the human (the game frame); the timer
// queue's call comes on the game thread.

#include <memory>

#include "objects/base/base_npc.h"
#include "objects/base/u_link.h"
#include "objects/vs/player_triggers.h"
#include "sound/speech/speech.h"

class ai_brain_unit;
class inventory_owner;
class weapon;

class human : public base_npc {
public:
    human();
    // A pending on_fire_trace or hands' timer must not reach a human that
    // is gone.
    ~human() override;
    human* dcast_human() override { return this; }
    // The body's making; a human without a brain of its own (every one but
    // the player, who brings its own) gets the human brain.
    iconstructable* _construct() override;
    // The human's inventory-owner part (game/npc/npc_items/), made with
    // the body: a plain inventory, the player's while the player's body
    // has control.
    inventory_owner* dcast_inventory_owner() override;
    // The timer callback of `on_fire_trace` on `body`, saved as
    // "human:on_fire_trace"; a loaded one whose object is no human does
    // nothing.
    static serializable_callback fire_trace_callback(human* body);

    // The body's brain as the human brain layer (game/npc/human.cpp);
    // null for none or another kind of brain.
    using base_npc::brain;
    ai_brain_unit* brain() const;

    // The body's layers (base_npc), then an inventory owner's part:
    // "active_item" in the placement (game/items/inventory_owner.h); the
    // owner hears of a loaded save. A living human that is not the player
    // (whose movement keeps its own capsule) stands in the physics world
    // as its capsule once its placement is read, so that bullets, zones
    // and queries meet it from its first frame.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    void load_active(u_archive& in, u16 version) override;
    // The body's static data, then the owner's (the inventory's owner
    // link); the body's unload, then the inventory's (its keepsakes go).
    void on_load_static_data() override;
    void unload_dynamic() override;

    // Whether the first-person HUD is shown for this human: it is the
    // level's player, alive, looks through a first-eye camera (its
    // record's "first_eye"; a body without cameras counts as looking
    // through its eyes) and no camera track asks for a third-person view.
    bool hud_visible() const;
    // The body's step, then the HUD's game update when this human is the
    // level's player (for a level without one the HUD updates itself).
    void update_xform(u32 dt, _matrix& xform) override;

    // An inventory item that becomes a child (not at a point) is taken by
    // the human's inventory, with the parent context's switches as the
    // take's flags; one that stops being a child is dropped by it (quietly
    // when it goes to be destroyed): the player's inventory, or an NPC's
    // plain one.
    void add_child(uobject* child, const parent_context& context) override;
    void remove_child(uobject* child, const parent_context& context) override;
    // The world object of the inventory's active item (active_item_mt),
    // or null. With it the base holder_attp answers this human's carrying
    // places: 0 for the item in the hands, 1 for every other; the two
    // extra places (holster links) and the hold rules of the hands wait
    // for the bodies that have them.
    uobject* active_child(int weapons_only) const override;
    // The object of the item in the active slot, whatever its kind; null
    // while the slot is empty.
    uobject* activated_weapon() const override { return active_child(0); }

    // A hit the body took: the weapon in the hands hears of it; a living
    // human that is not the player plays its hit gesture, the model's
    // "hit" motion on the whole body (counted in hit_gestures whether or
    // not the model has the motion).
    void on_hit(float old_health, float new_health, u16 bone, u32 dir, const hit_info& h) override;
    u32 hit_gestures = 0;
    // The model's `motion` played once on the whole body: a gesture (the
    // hit's, the brain's reload).
    void play_gesture(const char* motion);
    // The open-combat crouch: the class's crouch motion while the human
    // lives (its class record's "cc_crouch_motion" when it gives one).
    void on_cc_crouch();
    str_shared cc_crouch_motion{"cc_crouch"};

    // False for a human already dead; else the body's death; a bullet's
    // death is told to on_die, and a shot's pending gesture goes.
    bool die(const hit_info& h) override;
    // Told when a bullet's death went through (its death voice).
    virtual void on_die() {}
    // The gas mask it wears starts going on (1) or off (0), and is on or
    // off: the player's scripts hear them; other humans nothing.
    virtual void notify_gasmask_begin(int value) { (void)value; }
    virtual void notify_gasmask(int value) { (void)value; }
    // The body's step; the model is hidden while the human's first-person
    // view (hud_visible) is shown.
    void update_state(u32 dt) override;

    // The weapon in the hands (the inventory's active_weapon), or null.
    weapon* active_weapon(int flag) const;
    // The active weapon's own answer whether it wants a crosshair; false
    // without one.
    bool need_crosshair() const;
    // The control inertia of the item in the hands (a divisor of the
    // keyboard look's speed); 1 without an item.
    float control_inertion_factor() const;

    // A shot of the human's weapon was seen near the camera.
    virtual void on_fire_trace() {}
    // After every shot of the human's magazine weapon: each ammunition-spend
    // trigger in the order they linked, with the cartridges left loaded.
    void notify_ammo_spend(u32 cartridges_left)
    {
        ammo_spend_triggers.tell([&](vs::itrigger_ammo_spend& t) { t.trigger(cartridges_left); });
    }
    vs::listener_list<vs::itrigger_ammo_spend> ammo_spend_triggers;

    // ---- the hands' timers (game/npc/human/human_hands.cpp) ----
    // The inventory's timed step "human:on_fsm_step", its fast step
    // "human:on_fast_step" and "human:on_item_deactivate", each saved
    // with the timer queue by the human's id (a loaded one whose object is
    // no human does nothing) and taken out when the human goes.
    static constexpr u32 min_fsm_delay_ms = 324, fast_step_ms = 512, item_deactivate_ms = 128;
    static serializable_callback fsm_step_callback(human* body);
    static serializable_callback fast_step_callback(human* body);
    static serializable_callback item_deactivate_callback(human* body);
    // Arms the timed step (an armed one goes first), due at the engine
    // time plus the larger of `delay` and 324 ms; on_fsm_remove disarms it.
    void on_fsm_cb(u32 delay);
    void on_fsm_remove();
    // The timed step: the inventory's on_fsm_step(0, 255, 0, 0, 1, 0, 1,
    // 0, 0, 0, 0, 0).
    void on_fsm_step();
    // An item's report: on_fsm_step(a1, slot, a8, a3, a4, a9, 1, 0, a5,
    // 0, a6, a7).
    void inventory_step(int a1, u32 slot, int a3, int a4, int a5, int a6, int a7, int a8, int a9);
    // The fast step 512 ms ahead (a pending one goes first); it runs the
    // inventory's update_fast_slot.
    void on_fast_cb();
    void on_fast_step();
    // The item-deactivation call 128 ms ahead; its target does nothing.
    void item_deactivate_cb();
    void on_item_deactivate() {}
    // ---- the machete's notices ----
    // A fast stab of the human's machete begins (the player's body plays
    // it); the base does nothing.
    virtual void on_knife_fast_stab() {}
    // A throwing knife left the body's hand (the player hears of it).
    virtual void on_throw_knife() {}
    // The AI brain's animation state: 0 at rest (a laser sight it holds
    // stays off), else alert or fighting. The brain is not built yet.
    virtual u32 brain_anim_state() const { return 0; }

    // Engine milliseconds of the last shot.
    u32 last_shot_time = 0;
    // Shots fired and reloads done, counted for the network (wrapping):
    // the weapon's fire trace adds each shot, a client replays the shots a
    // received counter is ahead (net_shots_delta). The NPC's counters are
    // net_human's, the player's cplayer's.
    virtual u8 net_shots() const = 0;
    virtual void net_shots(u8 value) = 0;
    virtual u8 net_shots_delta(u8 value) const = 0;
    virtual u8 net_reloads() const = 0;
    virtual void net_reloads(u8 value) = 0;
    // A script's crosshair: while set and no weapon is in the hands the HUD
    // shows the crosshair at `scripted_dispersion` (radians).
    bool scripted_crosshair = false;
    float scripted_dispersion = 0;

    // ---- the inventory learns of the death ----
    // It learns once a death, through whichever comes first: the end of
    // dying (die_end, after the body's own) or die_inventory (the player's
    // final death step). `inventory_dead` records it; `die` clears it.
    void die_end() override;
    void die_inventory();
    bool inventory_dead = false;

    // ---- named integers that scripts set (game/npc/human.cpp) ----
    struct property_data {
        str_shared name;
        s32 value = 0;
    };
    u_vector16<property_data> properties;
    // The entry of that name, or null.
    property_data* find_property_inner(const str_shared& name);
    // Appends an entry (null when the list cannot grow).
    property_data* add_property_inner(const str_shared& name, s32 value);
    // The entry, made with 0 when missing (the player keeps only profile
    // properties, game/player/script/cplayer_stats.cpp).
    virtual property_data* find_property(const str_shared& name);
    // Stores the value in the entry found or made; false without one. A
    // changed value is told to the property triggers of that name.
    virtual bool set_property(const str_shared& name, s32 value);
    // The script's property triggers (vs_blocks' property-bit trigger),
    // which leave when they unlink or go.
    u_vector16<vs::itrigger_property*> property_triggers;
    // Through find_property (reading makes a missing entry with 0).
    bool get_property(const str_shared& name, s32& value);
    // Removes the entry when there is one; always true.
    virtual bool remove_property(const str_shared& name);
    // ---- where the human fires and throws from ----
    // While the HUD is shown the human aims through the engine's view
    // camera (its position and direction, and its right axis for the
    // three-vector form; in a network game 0.3 m back along the view);
    // otherwise as any object, from its eye.
    void fire_params(_vector& pos, _vector& dir) const override;
    void fire_params(_vector& pos, _vector& dir, _vector& side) const override;
    // The shot's correction: through the HUD the three-vector fire_params;
    // otherwise, unless the brain suppresses fire, while its live enemy is
    // aimed at (precond_weapon_aimed) the shot leaves the eye toward the
    // enemy's felt position (0.3 m lower for a shotgun, aim_to), the side
    // being the body's own right axis. Else nothing changes.
    void auto_aim(_vector& point, _vector& direction, _vector& side) override;
    // The active weapon is of the shotgun set.
    bool aim_to() const;

    // ---- what level scripts make it shoot (game/npc/human/human_fire.cpp) ----
    // The block's burst values to the brain and the weapon in the hands
    // (its trigger pressed or released); then, unless weapon_only, a start
    // has the brain stop, face the block's object and fire (the fire
    // script), a stop drops that script. True when that happened.
    int vs_fire(const vs::iaction_fire* action, int start, int weapon_only) override;
    // The burst values after the brain's own rules (a first 0 gives the
    // body's), the ignore-ammo flag and the trigger, to the magazine weapon
    // in the hands.
    void weapon_state(bool start, u32 min_size, u32 max_size, u32 min_interval, u32 max_interval, bool ignore_ammo);
    // While set ("human_flags" bit 0), every "shoot" time tag of its
    // motions fires one shot of the weapon in the hands.
    bool scripted_fire = false;
    // Clear: the next shot it traces skips its recoil motion, once.
    bool shot_animation = true;
    // The free-gun and animated-gun modes, also the skeleton parameters
    // "freegun_mode" and "animated_gunmode" (1 or 0); a change of the
    // free-gun mode notes the engine time plus 3000 ms.
    void freegun_mode(bool on);
    void animated_gunmode(bool on);
    bool freegun = false;
    bool animated_gun = false;
    // "human_flags" bit 2: the human shies from a fresh threat (its cover
    // approach starts with the scared reaction) and may run the scary task.
    bool scary_enabled = false;
    u32 freegun_until = 0;
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    // The graph's signals go to the brain too: its motor switch
    // ("step_based_start"/"step_based_stop") and the step signals its
    // motor plans by come only this way.
    void on_signal(const str_shared& signal) override;
    // A script's reload of the magazine weapon in the hands: nothing
    // without one; with if_need while the magazine is full `on_end` is
    // called at once (nothing to reload is done); else the brain reloads
    // and stops firing, and `on_end` is called once when the reload ends
    // while the human lives. A later request forgets it.
    void vs_reload(bool if_need, const serializable_vs_callback& on_end);
    // The brain's reload ended.
    void on_finish_reload();
    serializable_vs_callback vs_finish_reload;
    // A block that goes takes its callbacks back.
    void vs_unlink(const serializable_callback& callback) override;

    // ---- what level scripts ask (game/npc/human/human_script_hooks.cpp) ----
    // Imposes (`set`) or releases a script-chosen cover on the human brain,
    // `on_reached` told when the human enters it; a living human only. A
    // second, different cover logs and replaces the first; releasing with
    // a live cover other than the forced one logs and keeps it.
    void force_cover(const gtl::weak_ptr<ucover::cover>& cover, int set, const serializable_callback& on_reached);
    // The scripted movements first release a forced cover, then run as the
    // body's.
    bool vs_play_path(vs::iaction_play_path* action, const serializable_vs_callback& on_end) override;
    void vs_play_cover_path(const vs::iaction_play_cover_path* action, const serializable_vs_callback& on_failed,
                            const serializable_vs_callback& on_done, const gtl::weak_ptr<ucover::cover>& from,
                            const gtl::weak_ptr<ucover::cover>& to) override;
    int vs_play_cover_path_ex(const vs::iaction_play_cover_path* action, const serializable_vs_callback& on_failed,
                              const serializable_vs_callback& on_done, const gtl::weak_ptr<ucover::cover>& from,
                              const gtl::weak_ptr<ucover::cover>& to) override;
    void vs_play_motion(const vs::iaction_play_motion* action, const serializable_vs_callback& callback) override;
    void vs_check_threat(const vs::action_check_threat* action, const serializable_vs_callback& callback) override;
    void vs_goto_target(const vs::iaction_goto_target* action, const serializable_vs_callback& on_success,
                        const serializable_vs_callback& on_failed) override;
    // The animated action `index` of human_action_requests (0 none, 1
    // "vs_attack_knee") turned by `angle` (radians), `done` when it plays.
    void vs_action(u8 index, float angle, const serializable_vs_callback& done) override;
    // The weapon in the hands changes to the ranged one (`to_ranged`) or
    // the close-ranged one: the change motion plays and `done` is told as
    // it ends; only queued for the brain when that weapon is in the hands
    // already. Nothing without a scripted task or unless both weapon links
    // find their objects.
    void vs_weapon_change(int to_ranged, const serializable_vs_callback& done);
    // Whether the human may switch between its two weapons: never while
    // either link is empty.
    void vs_allow_weapon_change(int allow);
    // The level designer's two weapons: the ranged one of inventory slot 16
    // and the close-ranged one of slot 2.
    u_link ranged_weapon;
    u_link close_ranged_weapon;
    bool weapon_change_disabled = false;
    // The inventory slot of the item in the hands, 255 when none.
    u32 active_slot() const;
    // A grenade at `target`: without a target the brain can take, `failed`
    // at once and the running script goes on.
    void vs_throw_grenade(const serializable_vs_callback& done, const serializable_vs_callback& failed,
                          const gtl::weak_ptr<uobject>& target);
    // The property `name` changed by a script: `value` added (`add`), bit
    // `bit` (mod 32) set or cleared by `value` (`bit` not all ones), or
    // replaced by it; a change is told to the property triggers.
    void vs_property(const vs::action* action, const char* name, u32 bit, s32 value, const str_shared& text, int add);

    // ---- the script triggers it tells (game/npc/human/human_speech.cpp) ----
    // Each list is told in its order (player_triggers.h); the triggers add
    // and remove themselves.
    vs::listener_list<vs::itrigger_alert_search> alert_search_triggers;
    vs::listener_list<vs::itrigger_auto_interest> new_interest_triggers;
    vs::listener_list<vs::itrigger_taran> assault_taran_triggers;
    vs::listener_list<vs::itrigger_wounded> wounded_triggers;
    vs::listener_list<vs::itrigger_npc_begin_end_dialog> dialog_triggers;
    vs::listener_list<vs::itrigger_movement_dir> movement_dir_triggers;
    // The search task's alert search starts and stops.
    void on_alert_search_begin();
    void on_alert_search_end();
    void on_new_interest(const gtl::weak_ptr<uobject>& target) override;
    // The combat task runs a ram attack.
    void trigger_assault_taran();
    // The brain's wounded state begins and ends.
    void trigger_wounded_enabled();
    void trigger_wounded_disabled();
    // The speech manager's dialog with the human begins; it ends: the first
    // queued danger activity starts, then the triggers hear of the end.
    void on_begin_dialog();
    void on_end_dialog();
    // The active weapon's loaded cartridges, the ammo-spend trigger's
    // starting count; `out` unchanged without a magazine weapon.
    void init_ammo_spend(u32& out) const;

    // ---- speech (game/npc/human/human_speech.cpp) ----
    // The groups the human may speak in, split from `text` at commas.
    void set_speech_groups(const char* text);
    speech::groups allowed_speech_groups;
    str_shared allowed_speech_groups_text;
    // Written by the speech manager: the dialog the human takes part in,
    // and whether it is an actor of a primary dialog.
    str_shared dialog_name;
    bool is_primary_dialog = false;
    // The speech activity `id` of the speech manager's table: into its slot
    // (`interrupt` or `mode` 0); into slot 0 interrupting a dialog that
    // allows it (or `mode` 1); queued behind the primary dialog (`mode` 2).
    void danger_activity(u8 id, int interrupt, u8 mode) override;
    // The activity the human says now: a primary dialog's slot 0, else the
    // first slot still holding, else during a dialog the used slot that
    // ended first; empty for none.
    str_shared danger_activity() const;
    struct activity_slot {
        str_shared name;
        u32 until = 0xFFFFFFFFu;
    };
    activity_slot danger_activities[3];
    u_vector<u8> activities_queue;
    // The speech manager's question before the human speaks: the brain's
    // mental state is noted (the one it had before kept, 255 none yet), and
    // `out` gets the kind of the look manager's interest object, the
    // mental state's age, the two states, the team and the current
    // activity.
    void update_speech_state(speech::state& out);
    u32 prev_mental = 255;
    u32 last_mental = 255;
    // The body's team in a network game; 0 (none) for the NPCs.
    virtual u8 team_id() const { return 0; }

    // ---- a thrown bundle of loot (heap) ----
    // The human threw a bundle (its network throw): the network player body
    // plays its drop action; nothing for other humans.
    virtual void on_drop_heap() {}

private:
    // The inventory-owner part, never null.
    std::unique_ptr<inventory_owner> m_items;
};
