#pragma once
// weapon_helsing: the pneumatic crossbow ("WEAPON_HELSING"). Its shots are
// arrows (the owner's inventory slot 17) thrown through the network core
// at the view model's "event_fire_arrow" tag; its magazine is a revolving
// drum of K = magazine_size() places holding L arrows, at position P =
// K - L (0 with none left), and the reload, reload-out, drum-idle and clip
// motions are picked by P. A reload fills every empty place at once from
// the carried arrows; unloading gives the drum's arrows back.
//
// Its record adds, after the pneumatic keys, "event_fire_arrow",
// "over_pump_koef" (kept, unread), the "anim_reload_out" motion set and the
// 8 clip and 8 drum-idle motions named by "s_anim_format" from their
// prefixes. Level data adds the tanks as the rifle's ("ad_tank",
// "ad_tank_2"); saves add "_fired_arrow" (a shot whose arrow has not left
// yet).
//
// Threads: as weapon_pneumo.

#include "game/weapons/pneumatic/weapon_tihar.h"

namespace helsing_data {
inline constexpr u32 drum_motions = 8;
inline constexpr u32 arrow_slot = 17;
inline constexpr int trigger_bit = 1 << 5;
inline constexpr u32 throw_time = 6000;
} // namespace helsing_data

struct weapon_helsing_static_params : weapon_pneumo_static_params {
    str_shared event_fire_arrow;
    float over_pump_koef = 0;
    chud_item_container::motions_t anim_reload_out;
    str_shared anim_clip_prefix, anim_oboyma_idle_prefix;
    // 0xFFFF where the view model lacks the motion.
    u16 clip_motions[helsing_data::drum_motions];
    u16 oboyma_idle_motions[helsing_data::drum_motions];

    weapon_helsing_static_params();
    void load(u_archive& in, u16 version);
    void save(u_archive& out) const;
};

class weapon_helsing_hud_item final : public weapon_pneumo_hud_item {
public:
    using weapon_pneumo_hud_item::weapon_pneumo_hud_item;
    // The base's, then the arrow's channel "helsing_arrow".
    void init() override;
    void deinit() override;

    s32 arrow_channel = -1;
};

class weapon_helsing : public weapon_pneumo {
public:
    using static_params = weapon_helsing_static_params;

    const static_params& helsing_record() const { return *static_cast<const static_params*>(params); }

    // ---- the drum ----
    // L: the arrows in the drum (without the chamber).
    u32 drum_loaded() const { return available_ammo_count(false, 0); }
    // P = K - L, 0 when the drum is empty.
    u32 drum_position() const;
    // K - L, or 0 with `flag` set and an empty drum.
    u32 current_arrow(bool flag) const;
    // A clip or drum-idle motion by index; none (0xFFFF) outside 0 .. 7,
    // where a drum larger than eight places or a full one would read past
    // the eight.
    u16 clip_motion(u32 index) const;
    u16 oboyma_idle_motion(u32 index) const;
    // The owner's arrows of slot 17 (null without an inventory or arrows).
    inventory_item* carried_arrows() const;
    // The carrying limit: the class limit of the player (the owner, else
    // the level's player) for the ammunition type of its arrows; no limit
    // (0xFFFFFFFF) without an inventory, a class record or a limit of
    // that type.
    u32 max_arrows() const;
    // The owner as a player, else the level's player; null without one.
    cplayer* arrow_player() const;
    // The arrow of slot 17 leaves through the network core's throw.
    void fire_arrow(const _vector& point);

    // ---- overrides ----
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    // Shown: the drum-idle motion of the next place; a shot: the clip
    // motion of the place it left. None outside the eight.
    void update_on_show_anim(u32 loaded) override;
    void update_on_shoot_anim(u32 loaded) override;
    // Back into the player's carried arrows, at most up to max_arrows (the
    // rest is lost), with the HUD's pickup notice; nothing into a full
    // stock.
    void unload_magazine(int a, int b) override;
    bool is_triggered(int mask, int) const override { return (mask & helsing_data::trigger_bit) != 0; }
    void on_animation_end(const str_shared& name, s32 tag) override;
    // No bullet: a place of the drum is spent and the arrow marked to leave.
    void fire_trace(const _vector& point, const _vector& direction, const _vector& side, int flag) override;
    bool try_reload() override;
    // Fills every empty place at once from the carried arrows.
    u32 reload_magazine(u32 count, int view, int dry) override;
    bool ammo_available() const override;
    // The drum's arrows count with the items of the arrows' slot.
    u32 add_items_loaded(u32 slot) const override { return slot == arrow_slot ? ammo_loaded() : 0; }
    static constexpr u32 arrow_slot = 17;
    void fake_reload() override {}
    // Motion P of "anim_reload" on the view model (not a random one), its
    // track, and the same motion on the clip part.
    void play_anim_reload() override;
    void play_anim_reload_empty() override { play_anim_reload(); }
    // Motion `index` of `set` on the view model and on the clip part;
    // nothing for an index past the set's motions or an empty place.
    // Whether a motion was asked for (its end comes).
    bool play_drum_motion(const chud_item_container::motions_t& set, u32 index);
    // Whether `set` names a motion at `index`.
    static bool has_drum_motion(const chud_item_container::motions_t& set, u32 index);
    // The reload's end: the drum filled, then its reload-out motion, or
    // back at rest at once without one.
    void finish_drum_reload();
    // The pneumatic weapon's step; then a reload from a place P without a
    // reload motion (a partly filled drum with a shorter "anim_reload"
    // set) ends at once: no motion end would ever come to end it.
    void update_state(u32 dt) override;
    // The reload-out's end: back at rest, the input's reload marks cleared.
    // Right after the reload when its place has no reload-out motion.
    void end_reload_out();
    // `motion` on the clip part of the view model (the weapon's own model
    // without one); nothing for none.
    void play_clip_motion(u16 motion);
    void update_oboyma_anim(u32) override {}
    // The last L bones of the drum show arrows.
    void update_oboyma_visibility(u32 loaded) override;

    // ---- fields ----
    bool fired_arrow = false;
};
