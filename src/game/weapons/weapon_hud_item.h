#pragma once
// weapon_hud_item: the first-person view model of a hand weapon. It knows
// where the muzzle and the shell ejection are (the fire and shell matrices,
// refreshed every HUD frame), hides the view model's attachment parts,
// carries the weapon's flame particles (told by the weapon's shooting
// object through flame_particles_listener) and draws them with the view
// model. Firearm view models derive from it and fill its empty hooks.
//
// One view model exists per weapon kind and static-data id (the class
// registry's object_manager_hud); the weapon holds it while shown.
//
// Threads: the HUD frame (the secondary thread) writes the fire matrix and
// the shell matrix; the weapon's updates read them on the game thread, and
// a bullet's start reads the fire matrix on a pool worker, through
// fire_matrix_copy(), under m_fire_lock (held by the frame's write too).

#include "core/math/matrix.h"
#include "core/threading/mutex.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "game/throwables/cshooting_object.h"
#include "objects/base/chud_item.h"

class cweapon_magazined_hud_item;
class weapon_pneumo_hud_item;
class u_archive;
class weapon;

namespace weapon_data {

// The view model's attachment parts, in file order.
inline constexpr u32 hud_part_count = 12;
inline constexpr const char* hud_part_keys[hud_part_count] = {
    "hud_scope_bone",  "hud_silencer_bone", "hud_barrel_bone",   "hud_barrel_2_bone",
    "hud_butt_bone",   "hud_pivot_bone",    "hud_bayonet_bone",  "hud_laser_bone",
    "hud_laser_2_bone", "hud_magazine_bone", "hud_magazine_2_bone", "hud_kalimator_bone",
};

} // namespace weapon_data

class weapon_hud_item : public chud_item, public flame_particles_listener {
public:
    // The position of a matrix not computed yet: the lowest float on each
    // axis (its squared length is far beyond valid_limit).
    static constexpr float unset_position = -3.4028235e38f;
    static constexpr float valid_limit = 1.7014117e38f;

    struct static_params {
        // The attachment flags of the view model ("ad_scope" ... "ad_envg",
        // the bits of weapon_data::attach_flag_keys; bit 5 never).
        u32 flags = 0;
        u16 fire_bone = 0xFFFF;
        u16 shell_bone = 0xFFFF;
        u16 parts[weapon_data::hud_part_count];

        static_params();
        // Locators are resolved on the view model's skeleton (0xFFFF for a
        // name it lacks).
        void load(u_archive& in, const gtl::intrusive_ptr<urender::model>& view, u16 version);
        void save(u_archive& out, const gtl::intrusive_ptr<urender::model>& view) const;
    };

    explicit weapon_hud_item(const gtl::intrusive_ptr<urender::model>& hud_model);
    ~weapon_hud_item() override;

    // ---- virtual operations, in slot order ----
    virtual void on_aim_start(const str_shared& track, const str_shared& comp_track, float accrue);
    virtual void on_aim();
    virtual void on_aim_end(const str_shared& track, const str_shared& comp_track, float falloff);
    virtual void on_lean_start(float lean);
    virtual void on_lean(float lean);
    virtual void on_lean_end(float lean);
    virtual void stop_comp_track(const str_shared& name);
    virtual void on_reload_end();
    // Plays the flame on the view model; never asks for a restart.
    bool on_start_flame_particles(const str_shared& name) override;
    void on_update_flame_particles(u32 dt) override;
    void on_stop_flame_particles() override;
    // The flame is simulated at the identity and drawn at the fire matrix.
    virtual bool flame_parts_restricted() const { return true; }
    virtual void on_gasmask_clear(const str_shared& track);
    virtual void on_gasmask_clear_lighter(const str_shared& track);
    virtual void on_switch2_drop();
    // The fire locator's world transform when the locator is there and
    // shown; otherwise the identity, and false.
    virtual bool calc_fire_matrix(_matrix& out);
    // The view model as a firearm's, or null.
    virtual cweapon_magazined_hud_item* dcast_magazined_hud_item() { return nullptr; }
    virtual weapon_pneumo_hud_item* dcast_pneumo_hud_item() { return nullptr; }

    // ---- chud_item ----
    void init() override;
    void deinit() override;
    void update_hud_state() override;
    void hud_render(hud_renderstate& state) override;

    bool calc_shell_matrix(_matrix& out);
    // Where a sound of the view model plays, in world space: kind 1 the
    // fire point, kind 2 a point beside the shell locator's side of the
    // view model (only with a shell locator). False without one.
    bool get_sound_position(u32 kind, _vector& out) const;
    // Hides every attachment part that is shown (the wishes are the
    // firearms').
    void update_visibility(int bayonet, int noobetube, int noobegun);
    void update_visibility(u16 locator, bool visible);
    void on_show_wpn(weapon* shown);

    // The fire matrix as the last HUD frame left it, for other threads.
    _matrix fire_matrix_copy() const;

    static bool matrix_valid(const _matrix& m)
    {
        return m.c.x * m.c.x + m.c.y * m.c.y + m.c.z * m.c.z < valid_limit;
    }

    const static_params* params = nullptr;
    str_shared long_idle_track;
    gtl::intrusive_ptr<urender::model> flame_model;
    _matrix fire_matrix;
    _matrix shell_matrix;
    // The weapon's shooting part while the view model is its (not owned).
    cshooting_object* shooting = nullptr;
    // The weapon is in its state 44 (read by derived view models).
    bool state_44 = false;
    // Where the view model hangs on its holder (the item's attach_hud_loc).
    str_shared attach_name;

private:
    mutable threading::spin_lock m_fire_lock;

protected:
    // The locator's world transform when the locator is there and shown;
    // otherwise the identity, and false.
    bool locator_matrix(u16 locator, _matrix& out) const;

private:
    matrix_43T flame_sim_transform() const;
};
