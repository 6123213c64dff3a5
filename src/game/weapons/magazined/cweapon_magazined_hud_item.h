#pragma once
// cweapon_magazined_hud_item: the first-person view model of every magazine
// firearm, over weapons_stuff_hud_item (weapons_stuff.h). It keeps the
// aiming, tube-visible and gun-visible flags (saved as "flags0"), aims the
// fire transform at the under-barrel tube's or gun's muzzle while one is
// out, gives the launcher's launch transform, swaps the grenade textures
// into the model's "_bomb" and "_patron_bump" surfaces, and keeps the
// rangefinder's caption. Its parameters are magazined_hud_static_params
// (weapon_magazined_params.h).
//
// The console variables "g_laser" (1) and "g_rangefinder" (0), Off/On
// integers, switch the laser sights and the rangefinder caption.
//
// Threads: the game thread, except the caption: update_rangefinder writes
// it on the game side and the render side copies it (caption()), both
// under caption_lock ("rf_caption").

#include "core/threading/mutex.h"
#include "game/weapons/magazined/weapon_magazined_params.h"
#include "uRender/front/font.h"
#include "vEdiroz/services/locale.h"

struct engine_camera;
class weapon_ubludok_hud_item;

// `motion` once on the bone part `part` of the model's skeleton (channel
// 1, weight 1); null without a model, a player ready to play, or with
// either id none.
uskeleton::blend* play_part_motion(urender::model* on, u16 part, u16 motion);

class cweapon_magazined_hud_item : public weapons_stuff_hud_item {
public:
    using static_params = magazined_hud_static_params;

    // Bits of the saved "flags0".
    static constexpr u8 aiming_bit = 1u << 0;
    static constexpr u8 tube_bit = 1u << 1;
    static constexpr u8 gun_bit = 1u << 2;
    // The caption's kind: raw text, shown as it stands.
    static constexpr u8 raw_text = 6;

    using weapons_stuff_hud_item::weapons_stuff_hud_item;

    // The record's part; the registration points `params` at it.
    const static_params& magazined_params() const { return *static_cast<const static_params*>(params); }
    cweapon_magazined_hud_item* dcast_magazined_hud_item() override { return this; }
    // The overheating rifle's view model (special/weapon_ubludok.h).
    virtual weapon_ubludok_hud_item* dcast_ubludok_hud_item() { return nullptr; }

    // Camera-track groups of the tracks it starts.
    static constexpr u32 group_tube_shot = 1, group_aim_out = 3, group_aim = 16, group_reload = 32,
                         group_gasmask = 64, group_tube = 128, group_noobe_aim = 256;

    // The base's; then, with no font held yet, the rangefinder's font and
    // the caption "0"; no inertion.
    void init() override;
    // The base's; a reload track broken off is forgotten, and the three
    // reload tracks stop.
    void on_deactivate() override;

    // ---- camera tracks ----
    void on_aim_start(const str_shared& track, const str_shared& comp_track, float accrue) override;
    void on_aim_end(const str_shared& track_in, const str_shared& track_out, float falloff) override;
    void on_noobe_aim_start(const str_shared& track);
    void on_noobe_aim_end(const str_shared& track);
    virtual void on_noobe_aim() {}
    void on_tube_start(const str_shared& track);
    virtual void on_tube() {}
    void on_tube_end(const str_shared& track_in, const str_shared& track_out);
    void on_reload(const str_shared& track) { reload_track_start(track); }
    void on_reload_empty(const str_shared& track) { reload_track_start(track); }
    void on_short_reload(const str_shared& track) { reload_track_start(track); }
    void on_tube_reload(const str_shared& track) { reload_track_start(track); }
    // The HUD manager hears that the reload finished.
    void on_reload_end() override;
    void on_gasmask_clear(const str_shared& track) override;
    void on_gasmask_clear_lighter(const str_shared& track) override;
    void play_track_tube_shot(const str_shared& track);
    void stop_comp_track(const str_shared& name) override;

    // ---- the model ----
    // The bolt motions on "bone_part_bolt" (nothing while it or a player
    // that can play is missing); the reload's is flagged 0x10.
    void on_tube_shoot(int unused);
    void on_tube_reload_bolt();
    // The magazine bone and its children shown or hidden.
    void clip_visibility(bool visible);
    // The inertion value moves toward `target` by ten times the frame time.
    void update_anim_inertion(float target) override;
    virtual float lean_factor(u8 state, float factor, bool flag) const { return (void)state, (void)flag, factor; }
    virtual void on_shoot(u32 loaded, float value) { (void)loaded, (void)value; }
    virtual void on_show(u32 value) { (void)value; }
    virtual void update_tube_visibility(u32 value) { (void)value; }
    // The weapon's aim state, as the view model keeps it.
    bool aiming() const override { return aiming_flag; }
    void aiming(bool on) { aiming_flag = on; }

    // ---- shot hooks on the owner ----
    // The owner's first-eye camera takes the owner's shot effector (begin
    // always, end only when the owner has one); make activates it.
    static void on_shot_begin(const weapon& shooter);
    static void on_shot_end(const weapon& shooter);
    static void on_shot_make(const weapon& shooter);

    // The rangefinder caption in the rangefinder's font, at its place of
    // the design space on the screen (ui_item's plain scale); nothing while
    // it is not wanted, while aiming, or without a font.
    void render_wms(const engine_camera& camera) override;
    // The saved flags: bit 0 aiming, bit 1 tube out, bit 2 gun out.
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;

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
    virtual bool need_laser() const { return !tube_visible && !gun_visible && laser_on(); }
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

    // Made by init from "rangefinder_font_name"; empty when the renderer
    // has no such font.
    gtl::intrusive_ptr<urender::font> font;

private:
    void reload_track_start(const str_shared& track);

    mutable threading::mutex caption_lock{"rf_caption"};
    // Guarded by caption_lock.
    locale m_caption;
};
