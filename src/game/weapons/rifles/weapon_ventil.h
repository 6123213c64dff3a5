#pragma once
// weapon_ventil: the bolt-cycling rifle of the 5.45 family ("WEAPON_VENTIL",
// "WEAPON_PREVED", "WEAPON_VYHLOP"). One cartridge a trigger pull; after a
// shot that leaves a cartridge loaded it works its bolt (a motion set and a
// camera track, flags 512 from the hip and 1024 aimed), and while the bolt
// works it reports a long fire and refuses reloads, switches and target
// changes. The magazine weapon's "bolt" time tag, or the end of the shot
// motion, ends the cycle. An activated attachment whose "need_lock_shoot"
// is false takes the bolt work away. Drawn with an empty chamber and a
// loaded magazine it works the bolt once (state 67). It never loads golden
// cartridges, and only "WEAPON_VYHLOP" drops casings.
//
// Its record is the 5.45 rifle's followed by the bolt keys; its level data
// the rifle's followed by "ad_flashhider" (attachment bit 19). The three
// flags are not saved: a loaded game starts without a bolt cycle running.
//
// Threads: as weapon_5_45.

#include "game/weapons/rifles/weapon_5_45.h"

struct weapon_ventil_static_params : weapon_5_45_static_params {
    motions_t anim_lock_shoot, anim_lock_aim_shoot;
    str_shared lock_shoot_track, lock_aim_shoot_track;
    // The time tag that updates the shot's cartridge pose.
    str_shared event_fire;
    bool need_lock = false;

    void load(u_archive& in, u16 version);
    void save(u_archive& out) const;
};

class weapon_ventil : public weapon_5_45 {
public:
    using static_params = weapon_ventil_static_params;
    // The bolt cycle entered after drawing (no name, no entry).
    static constexpr u8 bolt_state = 67;
    static constexpr u32 hip_track_flag = 512, aim_track_flag = 1024;
    static constexpr u64 flashhider_flag = u64(1) << 19;

    const static_params& ventil_record() const { return *static_cast<const static_params*>(params); }

    // ---- the bolt ----
    // A shot needs the cycle: "need_lock", no activated attachment without
    // "need_lock_shoot", and a cartridge left.
    bool bolt_needed() const;
    bool bolt_taken_away() const;
    // The first activated attachment's set or track for this rifle, else
    // the record's.
    const motions_t& select_lock_shoot(bool aimed) const;
    const str_shared& select_lock_track(bool aimed) const;
    // In 2 and 4 aimed, else is_aimed().
    bool bolt_aimed() const;
    void play_lock_track(bool aimed);

    // ---- input and shots ----
    void action_fire_start(bool quiet) override;
    void action_fire_end(bool friend_idle, bool quiet) override;
    void play_shot() override;
    void play_gc_shot() override { play_shot(); }
    void play_aim_shot() override;
    void on_hud_shoot() override;
    // "event_fire" updates the shot's pose; "bolt" ends the cycle.
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    void on_animation_end(const str_shared& name, s32 tag) override;
    bool activate() override;

    // ---- guards ----
    bool long_fire() const override { return long_fire_on; }
    bool can_update_target() const override;
    bool can_switch_state() const override;
    bool can_reloading() const override;
    void target_reload(bool modifier) override;
    void do_hack_state(u8 state) override;
    void stop_shooting() override;
    void switch2_LH() override;
    bool aimed_empty_click() const override { return in(8); }
    void sniper_reload() override;
    bool golden_ammo_available() const override { return false; }
    u32 reload_magazine(u32 count, int view, int dry) override;
    // Casings only for "WEAPON_VYHLOP".
    void on_shell_drop(const _vector& pos) override;
    bool is_triggered(int mask, int) const override;

    // ---- data ----
    void unload_dynamic() override;
    // The rifle's, then "ad_flashhider" (bit 19).
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;

    // A cycle started by a shot runs.
    bool long_fire_on = false;
    // The trigger was pulled while aiming in: the aimed cycle plays at 3.
    bool aim_lock = false;
    // Drawn with an empty chamber and cartridges: the cycle plays when the
    // draw ends.
    bool activation_lock = false;

private:
    // The fire state's end without a cycle: back to rest or aim.
    void end_single_shot(bool update_clip);
};

class weapon_ventil_hud_item final : public cweapon_5_45_hud_item {
public:
    using cweapon_5_45_hud_item::cweapon_5_45_hud_item;
    // The shot's track and the two cycle tracks stop first.
    void on_aim_end(const str_shared& track_in, const str_shared& track_out, float falloff) override;
};
