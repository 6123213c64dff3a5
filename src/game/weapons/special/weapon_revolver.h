#pragma once
// weapon_revolver: the revolver ("WEAPON_REVOLVER"), a magazine weapon whose
// magazine is a drum of at most six chambers. A pull enters one of four
// fire states by how the weapon is held (67 hip, 68 left hand coming in,
// 69 left hand out, 70 aimed), turns the drum and strikes the hammer; the
// fire motion's "event_fire" tag fires the chamber under the hammer. Each
// chamber shows a live cartridge or a spent case. A pull on an empty drum
// with cartridges carried starts a reload; without a view model the
// revolver fires in the pull and then waits "npc_fire_delay".
//
// Drums larger than six (a record or an attachment) turn through all their
// chambers, but chambers from 6 on have no bone and no pose.
//
// Threads: the thread that updates the weapon (centity.h).

#include "game/weapons/magazined/cweapon_magazined_hud_item.h"
#include "game/weapons/magazined/weapon_magazined.h"

namespace revolver_data {
inline constexpr u32 chambers = 6;
inline constexpr u8 hip_fire = 67, lh_in_fire = 68, lh_out_fire = 69, aimed_fire = 70;
// The lowest `loaded` bits of a chamber byte: never more than eight.
inline u8 chamber_mask(u32 loaded) { return loaded >= 8 ? u8(0xFF) : u8((1u << loaded) - 1); }
} // namespace revolver_data

struct weapon_revolver_static_params : weapon_magazined_static_params {
    str_shared event_fire;
    motions_t anim_blank_fire;
    u16 bone_part_boyek = none;
    u16 anim_idle_boyek = none, anim_attack_boyek = none;
    str_shared bone_patron_prefix, bone_gilza_prefix;
    float npc_fire_delay = 0;
    str_shared anim_oboyma_idle_prefix;
    // Found in the view model's skeleton by "%s%01d" (0xFFFF when missing).
    u16 patrons[revolver_data::chambers], gilzas[revolver_data::chambers];
    // The drum poses by "s_anim_format" of the prefix and the chamber.
    u16 drum_poses[revolver_data::chambers];

    weapon_revolver_static_params();
    void load(u_archive& in, u16 version);
    void save(u_archive& out) const;
};

struct weapon_revolver_hud_static_params : magazined_hud_static_params {
    u16 anim_reload = none;

    void load(u_archive& in, const gtl::intrusive_ptr<urender::model>& view, u16 version);
    void save(u_archive& out, const gtl::intrusive_ptr<urender::model>& view) const;
};

class weapon_revolver_hud_item final : public cweapon_magazined_hud_item {
public:
    using static_params = weapon_revolver_hud_static_params;
    using cweapon_magazined_hud_item::cweapon_magazined_hud_item;

    // The magazine view model's shot reaction is not used.
    void on_shoot(u32, float) override {}
};

class weapon_revolver : public weapon_magazined {
public:
    using static_params = weapon_revolver_static_params;

    const static_params& revolver_record() const { return *static_cast<const static_params*>(params); }
    virtual weapon_revolver* dcast_weapon_revolver() { return this; }

    // ---- input and states ----
    bool action(u32 kind, u32 flags, u32 key) override;
    void action_fire_start(bool quiet) override;
    void action_fire_end(bool friend_idle, bool quiet) override;
    bool can_fire() const override { return weapon_magazined::can_fire() && !in(2); }
    void switch_state_idle(int flag) override;
    bool is_left_hand_fire(u8 state) const override;
    bool is_left_hand_out() const override { return in(39) || in(40) || in(69); }
    bool is_left_hand_state() const override { return in(37) || in(68); }
    bool prepare_to_fire() const override { return current_state() >= 67 && current_state() <= 70; }
    bool sp_can_switch_fire() const override { return weapon_magazined::sp_can_switch_fire() || prepare_to_fire(); }
    bool forbid_nightvision() const override;
    bool is_triggered(int mask, int) const override;
    u32 weapon_anim_type() const override { return 1; }
    void update_fsm() override;
    // The pull: turns the drum and enters the fire state just asked for,
    // then targets `next`.
    void switch_to_fire(u8 next);
    // The shot at "event_fire" (and in the pull without a view model).
    void fire();
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    void on_animation_end(const str_shared& name, s32 tag) override;
    void update_state(u32 dt) override;
    void reload() override;
    void on_shot(int flag, int silent) override;

    // ---- the drum ----
    void sync_shells(u32 loaded);
    void fake_reload() override;
    void show_cartridges(u32 count, u32 mask);
    void bullet_visibility(u32 chamber, bool filled, bool spent);
    void update_on_rotate_anim(u32 position);
    void update_on_idle_anim(u32 n);
    void update_on_idle_boyek();
    void update_on_show_anim(u32 count) override;
    void update_on_shoot_anim(u32) override {}
    void update_oboyma_anim(u32) override {}
    void update_oboyma_visibility(u32) override {}
    void update_optika_visibility(int) override {}
    void update_laser_visibility(int) override {}

    bool activate() override;
    // The whole drum, chamber by chamber.
    void unlim_ammo_update() override;
    void load_dynamic(u_archive& in, u16 version) override;

    u8 drum_position = 0;
    u8 shells = 0;

private:
    urender::model* drum_model() const;
    void play_on_drum(u16 part, u16 motion) const;
};
