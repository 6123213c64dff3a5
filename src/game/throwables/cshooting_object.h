#pragma once
// cshooting_object: the shooting part of weapons and other shooting
// things. It owns the shot records of its kind's static parameters
// (shooting_data.h) and hands them out, resolves the fire and shell
// locators of the world model, keeps the accumulated dispersion, turns the
// records into the numbers of one shot, and tells the view model's flame
// listener when the flame stops.
//
// Threads: the thread that updates the owning object.

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "game/throwables/shooting_data.h"

class u_archive;
class uobject;
struct ccartridge;

namespace uskeleton {
class skeleton;
}

// Told of the flame by the shooting object: the first-person view model
// implements it (weapon_hud_item).
class flame_particles_listener {
public:
    virtual ~flame_particles_listener() = default;
    virtual void on_start_flame_particles(const str_shared& name) = 0;
    virtual void on_update_flame_particles(u32 dt) = 0;
    virtual void on_stop_flame_particles() = 0;
};

class cshooting_object {
public:
    // File order: the particle, light and weapon records, then
    // "one_shot_weapon", "fire_bone" and "shell_bone" (locator names of
    // the world model).
    struct static_params {
        shooting_particles_data particles;
        shooting_light_data light;
        shooting_weapon_data weapon;
        bool one_shot_weapon = false;
        str_shared fire_bone;
        str_shared shell_bone;

        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    // The base values of a shot's dispersion (see fire_base_params).
    struct fire_base {
        float base = 0, min = 0, max = 0, move = 0, aim = 0, lh = 0, inc = 0;
    };

    virtual ~cshooting_object() = default;

    virtual void fire_start() {}
    virtual void fire_start_LH() {}
    virtual void fire_end() {}
    // One bullet of `cartridge` from `start` along `direction` spread by
    // `dispersion`, for the bullet server; `first` marks a shot's first
    // pellet. Nothing flies until the bullet server takes it.
    virtual void fire_bullet(const _vector& start, const _vector& direction, const _vector& right, float dispersion,
                             const ccartridge& cartridge, const weapon_params& shot, const gtl::weak_ptr<uobject>& initiator,
                             const gtl::weak_ptr<uobject>& weapon, bool aiming, int flag, bool first)
    {
        (void)start, (void)direction, (void)right, (void)dispersion, (void)cartridge, (void)shot, (void)initiator,
            (void)weapon, (void)aiming, (void)flag, (void)first;
    }
    // A shot: its particles at the fire transform and the muzzle light on
    // (the shooting part's own effects; nothing until they are built).
    virtual void start_shot_particles() {}
    virtual void light_start() {}
    // The shooting part's step of `dt` ms.
    virtual void update_so(u32 dt) { (void)dt; }
    virtual bool one_shot_weapon() const { return shooting_params().one_shot_weapon; }
    // Shells drop from a kind whose record names a shell locator.
    virtual bool need_drop_shell() const { return shooting_params().shell_bone.size() != 0; }
    // The weapon record's bullet parameters.
    virtual void on_get_shot_params(weapon_params& out) const { out = weapon_data().bullet; }

    // The record set by on_load_static_data; a default one before.
    const static_params& shooting_params() const;
    const shooting_particles_data& particles_data() const { return shooting_params().particles; }
    const shooting_light_data& light_data() const { return shooting_params().light; }
    const shooting_weapon_data& weapon_data() const { return shooting_params().weapon; }

    // From weapon_data(): base ("dispersion_base", times
    // "dispersion_base_surv" in survival mode), "dispersion_min", the
    // one-shot or the plain maximum, the move, aim (times
    // "dispersion_aim_surv" in survival mode), left-hand and increment
    // factors.
    fire_base find_fire_base_params(bool survival) const;
    // The eight fire values: the seven base values in that order, then the
    // seconds per shot.
    void find_fire_params(float (&out)[8], bool survival) const;

    void on_load_static_data(const static_params& params) { m_params = &params; }
    void unload_dynamic() { stop_flame_particles(); }
    // The shooting part keeps no level or saved-game data of its own.
    void load_dynamic(u_archive&, u16) { dispersion = 0; }
    void save_dynamic(u_archive&) const {}
    void load_active(u_archive&, u16) {}
    void save_active(u_archive&) const {}
    // Resolves the fire and shell locators on the world model's skeleton
    // (0xFFFF without one, or when fire bones are not needed).
    void on_create_model(uskeleton::skeleton* skeleton, bool need_fire_bones, const char* name);
    void stop_flame_particles();

    u16 fire_bone = 0xFFFF;
    u16 shell_bone = 0xFFFF;
    // The dispersion shots have added so far.
    float dispersion = 0;
    // Seconds until the next shot may be taken (above 0: wait); the weapon
    // lowers it every frame and adds its shot interval after each shot.
    float shot_timer = 0;
    // Set while the view model shows this object's flame; not owned.
    flame_particles_listener* flame = nullptr;

private:
    const static_params* m_params = nullptr;
};
