#pragma once
// weapon_ashot ("WEAPON_ASHOT"): a magazine weapon that reloads without
// leaving the aim (state 11, "anim_aim_reload", the view model's
// "reload_aim_track" when the state selects no track), works its firing
// pin ("ashot_attack_empty" on "bone_part_boyek") after every shot and dry
// click, and has no clip or cartridge bones. An empty gun reloads like a
// loaded one. It answers the script's fire trigger by bit 18, or 19 when
// its default attachments hold "ad_silencer".
//
// It is not a 5.45 rifle; it lives beside them as the family's marksman
// gun. Its view model weapon_ashot_hud_item has no shot reaction and
// remembers the aimed-reload track it plays, stopped when aiming again.
//
// Threads: as the magazine weapon.

#include "game/weapons/magazined/cweapon_magazined_hud_item.h"
#include "game/weapons/magazined/weapon_magazined.h"

struct weapon_ashot_static_params : weapon_magazined_static_params {
    // On the view model's skeleton (the world model shares its parts).
    u16 bone_part_boyek = none;
    motions_t anim_aim_reload;
    u16 ashot_attack_empty = none;

    void load(u_archive& in, u16 version);
    void save(u_archive& out) const;
};

struct weapon_ashot_hud_static_params : magazined_hud_static_params {
    str_shared reload_aim_track;

    void load(u_archive& in, const gtl::intrusive_ptr<urender::model>& view, u16 version);
    void save(u_archive& out, const gtl::intrusive_ptr<urender::model>& view) const;
};

class weapon_ashot : public weapon_magazined {
public:
    using static_params = weapon_ashot_static_params;
    static constexpr u8 aimed_reload_state = 11;

    const static_params& ashot_record() const { return *static_cast<const static_params*>(params); }
    weapon_ashot* dcast_weapon_ashot() { return this; }

    bool is_triggered(int mask, int) const override;
    // While aimed: target 11; else the magazine weapon's.
    void target_reload(bool modifier) override;
    void state_reload() override;
    // Target 11 from 3 or 7: the reload starts without aiming out.
    void update_fsm() override;
    // 11 plays the aimed reload; rest from aiming out with nothing loaded
    // clicks.
    void do_state_switch(u8 state, int flag) override;
    void switch2_aim_reload();
    const chud_item_container::motions_t* state2_anim(u8 state) const override;
    void switch_state_idle(int flag) override;
    // The sound, the shot gestures removed, then the reload motion (also
    // for an empty gun).
    void switch2_reload() override;
    void switch2_reload_empty() override { switch2_reload(); }
    void play_shot() override;
    void empty_event() override;
    void on_animation_end(const str_shared& name, s32 tag) override;
    void update_on_show_anim(u32 loaded) override;
    void update_optika();
    void update_oboyma_anim(u32) override {}
    void update_oboyma_visibility(u32) override {}
    void update_on_shoot_anim(u32) override {}
    u32 weapon_anim_type() const override { return 1; }
    void fake_reload() override { (void)reload_magazine(0x7FFFFFFF, 1, 0); }

    // "ashot_attack_empty" once on "bone_part_boyek" of the view model,
    // else of the world model.
    void play_firing_pin();
};

class weapon_ashot_hud_item final : public cweapon_magazined_hud_item {
public:
    using static_params = weapon_ashot_hud_static_params;
    using cweapon_magazined_hud_item::cweapon_magazined_hud_item;

    const static_params& ashot_params() const { return *static_cast<const static_params*>(params); }
    // A remembered aimed-reload track stops first.
    void on_aim() override;
    void on_shoot(u32, float) override {}
    // Group 16 stops; `track` (or "reload_aim_track") plays with flag 32
    // and is remembered.
    void on_aim_reload(const str_shared& track);

    str_shared aim_reload_track;
};
