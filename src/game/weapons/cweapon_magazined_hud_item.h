#pragma once
// cweapon_magazined_hud_item: the first-person view model of every magazine
// firearm, over weapon_hud_item. It keeps the aiming, tube-visible and
// gun-visible flags (saved as "flags0"), aims the fire transform at the
// under-barrel tube's or gun's muzzle while one is out, gives the
// launcher's launch transform, swaps the grenade textures into the
// model's "_bomb" and "_patron_bump" surfaces, and keeps the rangefinder's
// caption. Its parameters are magazined_hud_static_params
// (weapon_magazined_params.h).
//
// The console variables "g_laser" (1) and "g_rangefinder" (0), Off/On
// integers, switch the laser sights and the rangefinder caption.
//
// Threads: the game thread, except the caption: update_rangefinder writes
// it on the game side and the render side copies it (caption()), both
// under caption_lock ("rf_caption").

#include "core/threading/mutex.h"
#include "game/weapons/weapon_hud_item.h"
#include "game/weapons/weapon_magazined_params.h"
#include "vEdiroz/services/locale.h"

class cweapon_magazined_hud_item : public weapon_hud_item {
public:
    using static_params = magazined_hud_static_params;

    // Bits of the saved "flags0".
    static constexpr u8 aiming_bit = 1u << 0;
    static constexpr u8 tube_bit = 1u << 1;
    static constexpr u8 gun_bit = 1u << 2;
    // The caption's kind: raw text, shown as it stands.
    static constexpr u8 raw_text = 6;

    using weapon_hud_item::weapon_hud_item;

    // The record's part; the registration points `params` at it.
    const static_params& magazined_params() const { return *static_cast<const static_params*>(params); }
    cweapon_magazined_hud_item* dcast_magazined_hud_item() override { return this; }

    // The base's; then the caption "0" (once) and no inertion.
    void init() override;
    // The saved flags: bit 0 aiming, bit 1 tube out, bit 2 gun out.
    void load_active(u_archive& in, u16 version);
    void save_active(u_archive& out) const;

    // With the tube or the gun out: the transform of its muzzle locator
    // ("fire_bone_launcher" with the tube, else "fire_bone_shotgun"), or
    // the identity and false when that locator is undefined or hidden;
    // otherwise the base's.
    bool calc_fire_matrix(_matrix& out) override;
    // The view model's transform moved to the tube's muzzle; false when
    // "fire_bone_launcher" is undefined.
    bool update_launch_xform(_matrix& out) const;

    // "_bomb" and "_patron_bump" show the surfaces of `texture` and `bump`.
    void update_textures(const urender::texture_ptr& texture, const urender::texture_ptr& bump);
    void dynamite_texture();
    void sticky_texture();
    void flame_texture();

    // "g_laser" and "g_rangefinder".
    static bool laser_on();
    static bool rangefinder_on();
    bool need_laser() const { return !tube_visible && !gun_visible && laser_on(); }
    bool need_crosshair() const { return !(laser && need_laser()); }
    bool need_rangefinder() const { return rangefinder_on() && params && magazined_params().rangefinder_available; }
    // The value in decimal becomes the caption (nothing while the
    // rangefinder is not wanted).
    void update_rangefinder(u32 value);
    // A copy taken under the lock.
    locale caption() const;

    bool reload_track = false;
    bool aiming_flag = false;
    bool tube_visible = false;
    bool gun_visible = false;
    // The "ad_laser" attachment is installed.
    bool laser = false;
    float inertion = 0;

private:
    mutable threading::mutex caption_lock{"rf_caption"};
    // Guarded by caption_lock.
    locale m_caption;
};
