#pragma once
// The assault rifles of the 5.45 family, each weapon_5_45 with its details:
// weapon_2012 ("WEAPON_2012"), weapon_ak74 ("WEAPON_AK74_TEST",
// "WEAPON_AK_74", "WEAPON_AKSU", "WEAPON_RPK": it leans, and its motions'
// "mask_clear" tag wipes the holder's gas mask), weapon_padonag
// ("WEAPON_PADONAG": single shots with a locking bolt unless "ad_autofire",
// attachment bit 14, is fitted), weapon_vsv ("WEAPON_VSV": its cartridge
// bones switch one by one) and weapon_saiga ("WEAPON_SAIGA", a vsv).
//
// Each answers the script's fire trigger by its kind's bit (the silencer's
// bit when its default attachments hold "ad_silencer"), and 2012, ak74 and
// vsv give their view model's animation the scope parameter "optika".
//
// Threads: as weapon_5_45.

#include "game/weapons/rifles/weapon_5_45.h"

namespace rifle_data {
// Bits of the fire trigger's weapon tokens (eweapon_token).
enum eweapon_token : u32 {
    t_revolver,
    t_revolver_silencer,
    t_uboynicheg,
    t_duplet,
    t_tihar,
    t_helsing,
    t_ubludok,
    t_ubludok_silencer,
    t_ak74,
    t_ak74_silencer,
    t_2012,
    t_2012_silencer,
    t_vsv,
    t_macheta,
    t_dagger,
    t_medved,
    t_flamethrower,
    t_ventil,
    t_ashot,
    t_ashot_silencer,
    t_padonag,
    t_padonag_silencer,
    t_gatling,
    t_saiga,
    t_tumak,
    token_count
};
static_assert(token_count == 25);
// The default attachment word's bits.
inline constexpr u64 scope_flag = 1, silencer_flag = 2, laser_flag = u64(1) << 8;
inline constexpr u64 autofire_flag = u64(1) << 14;
// Whether the trigger's mask holds the kind's bit: the silencer's when the
// default word has "ad_silencer" (and the kind has one).
bool triggered(int mask, u64 default_attaches, u32 plain, u32 silenced);
inline constexpr u32 no_silencer = 0xFFFFFFFF;
} // namespace rifle_data

// The scope parameter, the show's scope and the refill's clip pose of the
// three plain rifles.
class weapon_scoped_5_45 : public weapon_5_45 {
public:
    // The base's, then "optika" 1 with the default scope, else 0.
    void on_hud_item_init() override;
    // The base's, then the fitted scope's point.
    void update_on_show_anim(u32 loaded) override;
};

class weapon_2012 : public weapon_scoped_5_45 {
public:
    bool is_triggered(int mask, int) const override;
    // The refill, then the clip's pose on a real (dry) pass.
    u32 reload_magazine(u32 count, int view, int dry) override;
};
class weapon_2012_hud_item final : public cweapon_5_45_hud_item {
public:
    using cweapon_5_45_hud_item::cweapon_5_45_hud_item;
};

struct weapon_ak74_static_params : weapon_5_45_static_params {
    // The time tag that wipes the holder's gas mask.
    str_shared mask_clear;

    void load(u_archive& in, u16 version);
    void save(u_archive& out) const;
};

class weapon_ak74 : public weapon_scoped_5_45 {
public:
    using static_params = weapon_ak74_static_params;
    static constexpr u8 lean_idle_state = 24, lean_attack_state = 26, lean_fire_state = 28;

    const static_params& ak74_record() const { return *static_cast<const static_params*>(params); }
    bool is_triggered(int mask, int) const override;
    // The rifle's tags, then "mask_clear" wipes the owner player's mask.
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    // Leaning (side 1 left, 2 right, 3 up): target 24 idle, 26 aimed;
    // nothing while the item is busy.
    void to_lean_left_idle() override { lean_to(1, lean_idle_state); }
    void to_lean_right_idle() override { lean_to(2, lean_idle_state); }
    void to_lean_up_idle() override { lean_to(3, lean_idle_state); }
    void to_lean_left_attack() override { lean_to(1, lean_attack_state); }
    void to_lean_right_attack() override { lean_to(2, lean_attack_state); }
    void to_lean_up_attack() override { lean_to(3, lean_attack_state); }
    // Out of 24 or 26: rest at once.
    void to_idle_from_lean() override;
    // The base's, then the fitted laser's point.
    void update_on_show_anim(u32 loaded) override;
    // The refill, then the clip's pose on a real pass outside tube mode.
    u32 reload_magazine(u32 count, int view, int dry) override;

    u8 lean_side = 0;

private:
    void lean_to(u8 side, u8 state);
};
class weapon_ak74_hud_item final : public cweapon_5_45_hud_item {
public:
    using cweapon_5_45_hud_item::cweapon_5_45_hud_item;
};

struct weapon_padonag_static_params : weapon_5_45_static_params {
    // The tag at which the bolt returns after a shot.
    str_shared lock_return;
    // The locked bolt's empty reload, when the magazine weapon has none.
    motions_t padonag_reload_empty;

    void load(u_archive& in, u16 version);
    void save(u_archive& out) const;
};

class weapon_padonag : public weapon_5_45 {
public:
    using static_params = weapon_padonag_static_params;

    const static_params& padonag_record() const { return *static_cast<const static_params*>(params); }
    bool is_triggered(int mask, int) const override;
    bool autofire() const { return (attach_flags() & rifle_data::autofire_flag) != 0; }
    // Single shots without "ad_autofire": the fire key asks for 6 (hip), 8
    // (aimed) or 41 (left hand), its release for rest.
    void action_fire_start(bool quiet) override;
    void action_fire_end(bool friend_idle, bool quiet) override;
    void stop_shooting() override;
    // The fire step; a padonag that can have no view model (an NPC's)
    // rests after each shot.
    void state_fire(float dt_s) override;
    // "lock_return" moves the bolt back (or leaves it locked on an empty
    // magazine); other tags are the rifle's.
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    void lock_out();
    // A locked bolt asks for the empty reload.
    void target_reload(bool modifier) override;
    void state_reload() override;
    void switch2_reload_empty() override;
    u32 reload_magazine(u32 count, int view, int dry) override;
    const chud_item_container::motions_t* state2_anim(u8 state) const override;
    // The base's track; else, in 9 and 49, the view model's
    // "reload_empty_track"; nothing without a view model.
    str_shared state2_track(u8 state) override;
    u32 weapon_anim_type() const override { return 1; }
    // The rifle's level data, then "ad_autofire" (attachment bit 14).
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;

    // The bolt stayed back after the last cartridge.
    bool lock_empty = false;
};
// The padonag view model's bolt: its part and motions on the view model,
// and the camera track of reloads whose state has none.
struct weapon_padonag_hud_static_params : magazined_hud_static_params {
    u16 bone_part_lock = none;
    u16 anim_zatvor_in = none, anim_zatvor_out = none;
    // Kept with the record; nothing plays them.
    u16 anim_reload_empty = none, anim_reload = none;
    str_shared reload_empty_track;

    void load(u_archive& in, const gtl::intrusive_ptr<urender::model>& view, u16 version);
    void save(u_archive& out, const gtl::intrusive_ptr<urender::model>& view) const;
};

class weapon_padonag_hud_item final : public cweapon_5_45_hud_item {
public:
    using static_params = weapon_padonag_hud_static_params;
    using cweapon_5_45_hud_item::cweapon_5_45_hud_item;

    const static_params& padonag_params() const { return *static_cast<const static_params*>(params); }
    // Each shot drives the bolt forward ("anim_zatvor_in").
    void on_shoot(u32 loaded, float value) override;
    // `motion` on "bone_part_lock" (nothing without a ready player).
    void play_lock(u16 motion);
};

class weapon_vsv : public weapon_scoped_5_45 {
public:
    bool is_triggered(int mask, int) const override;
    bool patron_bone_recursive() const override { return false; }
    // The visibility, then the clip's pose.
    void update_oboyma_visibility(u32 loaded) override;
    // The refill, then the clip's pose (every pass).
    u32 reload_magazine(u32 count, int view, int dry) override;
    weapon_magazined* get_weapon_magazined() { return this; }
};
class weapon_vsv_hud_item final : public cweapon_5_45_hud_item {
public:
    using cweapon_5_45_hud_item::cweapon_5_45_hud_item;
    // Its laser shows whatever else is out.
    bool need_laser() const override { return true; }
};

class weapon_saiga : public weapon_vsv {
public:
    bool is_triggered(int mask, int) const override;
};
