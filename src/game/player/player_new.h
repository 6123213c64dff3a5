#pragma once
// player_new: the player class the levels and saves make ("PLAYER" and
// "s_actor"), registered as object_manager<player_new, 0, 25> and built as
// uobject_t<player_new, 0, 25>. On top of cplayer it has its record (the
// player's, then six motion names), the network type 3 and the body state
// other players see: one 16-bit state word (player_body_state bits) that
// the local player builds from its movement each frame (player_animation)
// and sends after cplayer's network record with the inventory's byte; a
// remote copy turns the received word back into its movement state and
// its body's animation parameters (network_animation). Both end in
// apply_state. The human's inventory-owner part makes the player's
// inventory when the body takes control and gives it up when it gives
// control up.
//
// Threads: the game thread; the network record is read and written on the
// main thread after the game half (network_interp.h).

#include "game/items/inventory_owner.h"
#include "game/player/player_static_params.h"
#include "objects/base/cplayer.h"

// The bits of player_new's state word ("state").
namespace player_body_state {
// Bits 0-2: the locomotion action (body_action).
inline constexpr u16 action_mask = 0x0007;
// Bits 3-4: the speed class, 0 standing, 1 walking, 2 running, 3 sprinting.
inline constexpr u16 speed_shift = 3;
inline constexpr u16 speed_mask = 0x0018;
inline constexpr u16 crouched = 0x0020;
inline constexpr u16 torch = 0x0040;
// Flips at every knife fast stab.
inline constexpr u16 fast_stab = 0x0080;
// Bits 8-9: the reload counter, modulo 4.
inline constexpr u16 reloads_mask = 0x0300;
inline constexpr u16 aiming = 0x0400;
inline constexpr u16 pump = 0x0800;
inline constexpr u16 add = 0x1000;
// Bits 13-15: the shot counter, modulo 8.
inline constexpr u16 shots_mask = 0xE000;
enum body_action : u16 { none, idle, move, soft_landing, hard_landing, fall, jump, evade };
} // namespace player_body_state

class player_new : public cplayer {
public:
    using static_params = player_new_static_params;

    // The inventory is made, and the devices a loaded game held worn are
    // worn again: a load that gives the body control only after it ends
    // found no inventory to restore them from.
    void init_control() override;
    void deinit_control() override { dcast_inventory_owner()->destroy_inventory_player(); }
    ::inventory* player_inventory() const override
    {
        // The virtual cast is not const; asking it changes nothing.
        return const_cast<player_new*>(this)->dcast_inventory_owner()->owned_inventory();
    }

    void current_params(const static_params& record) { cplayer::current_params(record); }
    const static_params& new_params() const { return static_cast<const static_params&>(*player_params()); }

    u32 net_type() const override { return 3; }
    bool can_play_xform_motions() const override { return true; }

    // The counters wrap: reloads modulo 4, shots modulo 8.
    u8 net_reload_count() const { return u8((net_word >> 8) & 0x3); }
    void net_reload_count(u8 reloads) { net_word = u16((net_word & ~0x0300u) | (u32(reloads & 0x3) << 8)); }
    u8 net_shot_count() const { return u8((net_word >> 13) & 0x7); }
    void net_shot_count(u8 shots) { net_word = u16((net_word & ~0xE000u) | (u32(shots & 0x7) << 13)); }
    // How many shots past the counter `shots` is, modulo 8.
    u8 net_shots_delta(u8 shots) const override { return u8((shots - net_shot_count()) & 0x7); }
    // The state word (saved as "state").
    u16 net_word = 0;

    // The action's name for the body's graph: "idle", "idle", "move",
    // "move", "move", "landing", "landing", "evade" by action 0 to 7.
    static const char* body_action_name(u16 action);
    // Bits 0-5 of the word from the movement state bits, the physics
    // environment (2 falling, 3 jumping), the yaw difference and the evade
    // state (an evade starts the player's evade command).
    u16 movement_word(u32 state, u32 environment, float yaw_difference);

    // The local player's frame: the word from its movement and its
    // weapon's flags, then apply_state. Nothing while dead.
    void player_animation(u32 state, float speed, float yaw, float angle) override;
    // A remote copy's frame: the movement state and the body's crouch from
    // the received word, the action from the interpolated speed, then
    // apply_state. Nothing without an interpolated network state or before
    // the body has two transforms to compare.
    void network_animation(const _matrix& xform) override;
    // The body's action request, the state word, and the body's animation
    // parameters ("move_speed", "move_yaw" with the stop rule, "ang_speed",
    // "crouch", "player_aim") and the active item's hud "move_speed".
    void apply_state(u16 word, u8 slot, float speed, float yaw, float angle, float aim_yaw, float aim_pitch);

    // A remote copy's weapon repeats what the word says the peer's did:
    // the shots the word's counter is ahead of this copy's (one press of
    // the trigger per shot the copy's weapon fires, released when it
    // caught up), a reload when the reload counter moved, the aiming, pump
    // and add flags. Without a weapon that can take them (none, the
    // machete's slot, another slot than the word's) the counter waits.
    // `word`'s shot bits become the copy's own counter.
    void remote_weapon_effects(u16& word, u8 slot);
    // The slot of the machete, whose strikes travel as the fast-stab bit.
    static constexpr u32 machete_slot = 11;
    // While the copy's trigger is held for the peer's shots, and the copy's
    // shot counter at the last press.
    bool remote_trigger = false;
    u8 remote_press_shots = 0;

    // The body's actions for what the human does (alive only): a shot
    // seen near the camera ("player_shoot") and a reload
    // ("player_reload").
    void on_fire_trace() override;
    void on_reload();
    // A bundle of loot thrown from the hands: "player_drop_heap".
    void on_drop_heap() override;

    // The body's graph parameter by its name in the skeleton's table;
    // `fallback` when the body has no such parameter.
    float body_value(const str_shared& name, float fallback) const;
    void body_param(const str_shared& name, float value);

    // cplayer's record, then the state word (u16) and the inventory's byte.
    void save_network(const gtl::intrusive_ptr<vfs::istorage>& out, const _vec3<float>& base) const;
    // A short record leaves the received state as it was, with a "!" line.
    bool load_network(const gtl::intrusive_ptr<vfs::ireader>& in, const _vec3<float>& base, u32 age,
                      network_params& out);
    // The inventory's network byte (inventory::save_network): the active
    // slot and the gas mask; 22 (none) without an inventory.
    u8 inventory_net_state() const;

    // The placement resets the received state first.
    void load_dynamic(u_archive& in, u16 version) override;
    // The player's state, then "state" (u16), "anim_global_playing"
    // (string), "global_callback" and "camera_pos" (vec3f).
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    // The player's death, then the brain's weapon wish at rest.
    bool die(const hit_info& h) override;
    // Both clear the stop flag (the signals "walk2idle_l", "walk2idle_r").
    bool resurrect() override;
    void on_signal(const str_shared& name) override;

    // What the last record from the peer said.
    u16 received_state = 0;
    u8 received_inventory = 22;
    // Set by a stop or a turn: the body's "move_speed" stays 0 until the
    // walk-to-idle signals or the brain's free state clear it.
    bool stop_flag = false;
    // The name of the full-body motion playing; empty for none; what it
    // calls at its end.
    str_shared global_motion;
    serializable_callback global_callback;
    // A remote player's camera position.
    _vec3<float> camera_pos = {0, 0, 0};

    // ---- weapons, full-body motions and the eye (player_new_body.cpp) ----
    // The body's "player_weapon" for a weapon in slot 1, 2 or 16: the
    // weapon's animation type k, or k + 3 when it holds k already, so that
    // re-selecting a weapon of the same type is a change for the graph.
    void update_player_weapon(u32 slot, inventory_item* item);
    // The hands changed: the body's weapon and the HUD's slots, weapon,
    // ammunition and golden ammunition (alive, a real change only).
    void on_slot_changed(u32 old_slot, u32 new_slot, inventory_item* old_item, inventory_item* new_item) override;
    // A full-body ("global") motion: refused (the failure callback called)
    // when a movement point of the motion fails the body's direction check;
    // else played with a root mover, the body's graph told not to disturb
    // it, its end coming back as global_play_callback.
    uskeleton::blend* play_motion(const play_motion_data& data, const play_motion_params& params) override;
    // The global motion ended: its root mover goes, the name and the word's
    // action are cleared, and the stored callback is taken out and called.
    void global_play_callback() override;
    // A script lets its motion go (unless its flag bit 3 keeps it).
    void vs_play_motion_detach(const vs::iaction_play_motion* action) override;
    // The motion's movement points, moved into the world, pass the body's
    // direction check one after another.
    bool global_path_clear(const uskeleton::motion& motion, s32 check_flags) const;
    // In a network game another peer's player looks from the camera
    // position it sent, along its head's angles; else as the body does.
    _vector eye_position() const override;
    _vector eye_direction() const override;
    // Another peer's player in a network game: its limbs follow the ground.
    bool should_update_ik() const override;
    bool disable_ik_height_correction() const override { return true; }
    // Another player slows the move only when it is an enemy.
    int slow_on_move_filter(const object_ref& object, int value) override;
    void on_create_model() override;

private:
    // The action last asked of the body's scripted control.
    str_shared m_body_action;
};
