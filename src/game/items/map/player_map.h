#pragma once
// player_map: the player's map, a hand item of inventory slot 4 ("PLAYER_MAP",
// made by object_manager_hud<player_map, player_map_hud_item, 0>). The map
// key (action 41, M) has the inventory take it into the hands: the arms
// raise it with the objectives written on its right page. Held, the aim
// action (30, "wpn_aim") and the fire action (29, "wpn_fire"; exchanged on a
// gamepad) or the lighter's left-hand action toggle its four poses; level
// scripts write and remove the texts and send it into and out of the
// flames. The states and requests are player_map_states' (map/); the texts
// map_texts'; the pointer map_pointer's.
//
// Record, after the item's and the hud container's: the motion sets
// "anim_map_0_draw" ... "anim_flame_out" (motion_names, by base name), the
// sounds "snd_map_0_draw" ... "snd_map_3_to_2", "map_change_sound",
// "mission_change_sound", the tag names "start_wick" and "stop_wick",
// "milestone_change_trk" (a camera track, precached) and "map_texture"
// (the level map's picture, made as the record loads); the view model's
// record follows. Saved game: after the item's, the texts
// ("_map_texts_changed", "_map_texts", then "key", "type", "order").
// The state is not saved: a loaded map starts put away.
//
// The view model's page shows the level map picture once the draw motion
// ends: "player_map:do_update_textures" runs from the game's serial
// callbacks (the main thread, which owns textures).
//
// Threads: the game thread (the map's own update, its input, the inventory's
// steps, the scripts' calls, its view model's motion events);
// do_update_textures on the main thread's serial step.

#include "core/strings/str_shared.h"
#include "core/types.h"
#include "game/items/inventory_item_object.h"
#include "game/items/map/map_texts.h"
#include "game/items/map/player_map_states.h"
#include "game/items/operable_item.h"
#include "game/items/player_map_hud_item.h"
#include "objects/base/chud_item.h"
#include "sound/sound.h"
#include "uRender/front/texture.h"

class cplayer;

class player_map : public inventory_item_object, public chud_item_container, public operable_item {
public:
    // The motion sets in record order.
    enum motion : u32 {
        draw_0, holster_0, holster_1, holster_2, holster_3,
        idle_0, walk_0, run_0, to_1_from_0, to_2_from_0, sprint_0,
        idle_1, walk_1, run_1, to_0_from_1, to_3_from_1,
        idle_2, walk_2, run_2, to_0_from_2, to_3_from_2,
        idle_3, walk_3, run_3, to_1_from_3, to_2_from_3,
        flame_in, flame_idle, flame_out, motion_count
    };
    // The sounds in record order.
    enum sound : u32 {
        snd_draw, snd_holster, snd_0_to_1, snd_0_to_2, snd_1_to_0, snd_1_to_3, snd_2_to_0, snd_2_to_3,
        snd_3_to_1, snd_3_to_2, map_change, mission_change, sound_count
    };
    static const char* const motion_names[motion_count];
    static const char* const sound_names[sound_count];
    static constexpr u32 lighter_slot = 19;
    static constexpr u32 aim_action = 30;
    static constexpr u32 fire_action = 29;
    static constexpr u32 no_motion = 0xFFFFFFFF;

    struct static_params : inventory_item_object::static_params, chud_item_container::static_params {
        motions_t motions[motion_count];
        // Shared by every map of the record: a play not finished yet is not
        // started again.
        mutable usound::sound sounds[sound_count];
        str_shared start_wick;
        str_shared stop_wick;
        str_shared milestone_change_trk;
        str_shared map_texture_name;
        urender::texture_ptr map_texture;

        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    // The motion set and the sound of a transition state (7 to 23); none
    // for the others (states 20 to 23 have no sound).
    static u32 transition_motion(u8 state);
    static u32 transition_sound(u8 state);
    // The resting set of states 1 to 4 by the holder's movement.
    static u32 resting_motion(u8 state, bool walking, bool running, bool sprinting);

    player_map() : operable_item(this) {}
    ~player_map() override;

    const static_params* map_params() const { return params ? static_cast<const static_params*>(params) : nullptr; }
    player_map_hud_item* map_hud() { return static_cast<player_map_hud_item*>(hud_item()); }

    // ---- the inventory's calls ----
    bool activate();
    void deactivate();
    bool can_deactivate() const { return player_map_states::can_deactivate(current_state()); }
    bool can_left_hand(u32 slot, int) const { return slot == lighter_slot; }
    bool action_left_hand(u32 slot, int);
    void on_movement_changed() { play_idle_anim(current_state()); }

    // ---- the scripts' calls ----
    void add_wm_text(const locale& text, u8 type, u8 order);
    void delete_wm_text(const locale& text);
    void vs_set_milestone();
    void vs_in_flames() { m_states.vs_in_flames(); }
    void vs_out_flames() { m_states.vs_out_flames(); }
    const map_texts& texts() const { return m_texts; }
    const player_map_states& states() const { return m_states; }
    // The pointer's smoothed turn toward the way point (radians, -pi to pi).
    float pointer_angle() const { return m_pointer_angle; }
    // What the pointer turns toward: the way point's heading less the
    // camera's at the last update (radians, -pi to pi).
    float pointer_target() const { return m_pointer_target; }
    // The page shows the level map picture (the serial callback's target).
    void do_update_textures();

    // ---- operable_item ----
    bool action(u32 kind, u32 flags, u32 key) override;
    bool is_item_busy() const override { return player_map_states::is_busy(current_state()); }
    void do_state_switch(u8 state, int flag) override;
    void notify_busy(bool busy) override;
    inventory_item* dcast_inventory_item() override { return this; }

    // ---- inventory_item ----
    player_map* dcast_player_map() override { return this; }
    operable_item* dcast_operable_item() override { return this; }
    bool is_hidden() const override { return current_state() == player_map_states::put_away; }
    bool is_hiding() const { return player_map_states::is_hiding(current_state()); }
    bool activated_item() const override { return activated != 0; }
    void nl_reset() override;

    // ---- the world object ----
    void update_state(u32 dt) override;
    void on_load_static_data() override;
    void unload_dynamic() override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    void on_before_independent(const object_ref& old_parent, const parent_context& context) override;
    void on_after_child(const object_ref& new_parent, const parent_context& context) override;

    // ---- the view model ----
    chud_item_container* dcast_chud_item_container() override { return this; }
    uobject* container_object() override { return this; }
    chud_item* do_create_hud_item() override { return nullptr; }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return name(); }
    const chud_item_container::static_params* hud_params() const override
    {
        return params ? static_cast<const chud_item_container::static_params*>(map_params()) : nullptr;
    }
    bool hud_visible() const override { return holder_is_player(); }
    void on_animation_end(const str_shared& name, s32 tag) override;
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    void on_hud_item_init() override;
    void on_hud_item_deinit() override;
    void on_after_hud_item_destroy() override;

private:
    // Takes one pending request when the map rests.
    void process_action();
    void end_motion();
    void play_idle_anim(u8 state);
    void play_set(u32 set);
    void play_sound(u32 which);
    void play_milestone_sounds();
    void play_milestone_tracks();
    void update_pointer(player_map_hud_item& view, float dt);
    void wick(bool lit);
    cplayer* holder_player() const;
    bool holder_is_player() const;
    void queue_update_textures(bool on);

    player_map_states m_states;
    map_texts m_texts;
    float m_pointer_angle = 0;
    float m_pointer_target = 0;
    bool m_ending_motion = false;
};
