#pragma once
// cshooting_object: the shooting part of weapons and other shooting
// things. It owns the shot records of its kind's static parameters
// (shooting_data.h) and hands them out, resolves the fire and shell
// locators of the world model, keeps the accumulated dispersion, turns the
// records into the numbers of one shot, and shows the shot: the muzzle
// light, the flame (on the view model's flame listener when one shows this
// object, else a world particle model), smoke, shot and shell particles.
//
// Threads: the thread that updates the owning object.

#include "core/math/matrix.h"
#include "core/math/urandom.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "game/throwables/shooting_data.h"
#include "uRender/lights/light_proxy.h"
#include "uRender/models/model.h"

class coloranim;
class u_archive;
namespace uscheduler_spu {
struct renderstate;
}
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
    // True only when it has just set aside a playing flame of another name
    // (a view model whose flames burn out, such as a flamethrower's): the
    // shooting object then starts over, once.
    virtual bool on_start_flame_particles(const str_shared& name) = 0;
    virtual void on_update_flame_particles(u32 dt) = 0;
    virtual void on_stop_flame_particles() = 0;
};

class cshooting_object {
public:
    // How far the axis scatter may stray toward each side of the aim, as
    // factors of the shot's dispersion angle.
    struct axis_dispersion {
        float left_axis = 0, up_axis = 0, right_axis = 0, down_axis = 0;
    };

    // File order: "axis_disp" (a section, in place where the archive keeps
    // sections in place), the
    // particle, light and weapon records, then the fields below in their
    // order. The two noob rates are kept as seconds per shot (60 / rate; a
    // rate of 0 gives an infinite interval). min_radius, max_radius,
    // light_point and the noob intervals are only kept and saved.
    struct static_params {
        axis_dispersion axis_disp;
        shooting_particles_data particles;
        shooting_light_data light;
        shooting_weapon_data weapon;
        float min_radius = 0;
        float max_radius = 0;
        str_shared fire_bone;
        str_shared shell_bone;
        _vec3<float> light_point = {0, 0, 0};
        str_shared shell_particles;
        float shell_occlusion_distance = 0;
        float shell_occlusion_distance_sq = 0;
        bool shell_drop = false;
        float noobtube_interval = 0;
        float noobgun_interval = 0;
        bool one_shot_weapon = false;

        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    // The base values of a shot's dispersion (see fire_base_params).
    struct fire_base {
        float base = 0, min = 0, max = 0, move = 0, aim = 0, lh = 0, inc = 0;
    };

    // Seeds the scatter generator from one step of urandom::game.
    cshooting_object();
    // The handles release the light and the flame model.
    virtual ~cshooting_object() = default;

    // The owner's lifecycle calls. They are plain members that the owner
    // calls by name: the owners are world objects whose own virtuals of
    // these names take part in their lifecycle.
    void on_load_static_data(const static_params& params) { m_params = &params; }
    void unload_dynamic()
    {
        light_destroy();
        stop_flame_particles();
    }
    // The shooting part keeps no level or saved-game data of its own.
    void load_dynamic(u_archive&, u16)
    {
        light_time_left = -1;
        dispersion = 0;
    }
    void save_dynamic(u_archive&) const {}
    void load_active(u_archive&, u16) {}
    void save_active(u_archive&) const {}

    // The owner's operations, in the order of the shooting part's table.
    // The owner's view-model side (null without one).
    virtual cshooting_object* so_hud_item() = 0;
    virtual void fire_start() {}
    virtual void fire_end() {}
    virtual void fire_start_LH() {}
    // The weapon record's bullet parameters: its fifteen words from
    // "blt_power" on and the flag word after them.
    virtual void on_get_shot_params(weapon_params& out) const { out = weapon_data().bullet; }
    virtual float dispersion_dec() const { return weapon_data().dispersion_dec; }
    // The owner's geometry: the fire point of this frame (`force` 1) and
    // direction, the transforms of muzzle particles and of shells, and the
    // velocity given to what it spawns.
    virtual _vector current_fire_point(int force) = 0;
    virtual _vector current_fire_direction(int force) = 0;
    virtual _matrix particles_xform() = 0;
    virtual _matrix shell_xform() = 0;
    virtual _vec3<float> parent_vel() const = 0;
    // True: the flame's particles live in its model's space and move with
    // the barrel; false: they are emitted into the world.
    virtual bool flame_parts_restricted() const { return true; }
    // A shell at `pos`: its particles when the kind drops shells, names
    // them, and `pos` is within "shell_occlusion_distance" of the camera.
    virtual void on_shell_drop(const _vector& pos);
    // After a shot has left (`flag` the owner's, `silent` 1 for a silent
    // one): nothing here.
    virtual void on_shot(int, int) {}
    // From weapon_data(): base ("dispersion_base", times
    // "dispersion_base_surv" in the network core's survival mode),
    // "dispersion_min", the one-shot or the plain maximum, the move, aim
    // (times "dispersion_aim_surv" in survival mode), left-hand and
    // increment factors.
    virtual fire_base find_fire_base_params() const;
    // The eight bullet values: "blt_fire_distance" three times,
    // "blt_power_falloff", "blt_impulse_falloff", "blt_head_coef", rps()
    // and "blt_power".
    virtual void find_fire_params(float (&out)[8]) const;
    // Seconds per shot of the weapon record.
    virtual float rps() const { return weapon_data().rpm; }
    virtual bool one_shot_weapon() const { return shooting_params().one_shot_weapon; }
    // The first-person names when set, else the world ones.
    virtual const str_shared& flame_particles_hud() const;
    virtual const str_shared& flame_particles() const { return particles_data().flame_particles; }
    virtual const str_shared& smoke_particles_hud() const;
    virtual const str_shared& smoke_particles() const { return particles_data().smoke_particles; }
    virtual const str_shared& shot_particles() const { return particles_data().shot_particles; }
    // The shot records every rule here reads: the kind's, unless the owner
    // gives its own (a magazine weapon's, changed by its attachments).
    virtual const shooting_particles_data& particles_data() const { return shooting_params().particles; }
    virtual const shooting_light_data& light_data() const { return shooting_params().light; }
    virtual const shooting_weapon_data& weapon_data() const { return shooting_params().weapon; }
    virtual bool need_drop_shell() const { return shooting_params().shell_drop; }

    // One bullet of `cartridge` from `start` along `direction`, scattered
    // within `dispersion` about the up axis (direction x right) and the
    // side axis by the record's four axis weights (four normal draws: up,
    // down, right, left), then do_fire_bullet; `silent` and `notify` are
    // passed on (a shot notifies with its first pellet).
    void fire_bullet(const _vector& start, const _vector& direction, const _vector& right, float dispersion,
                     const ccartridge& cartridge, const weapon_params& shot, const gtl::weak_ptr<uobject>& initiator,
                     const gtl::weak_ptr<uobject>& weapon, bool aiming, int silent, bool notify);
    // One bullet scattered in a cone of half-angle `angle` about `dir`
    // (three normal draws of `random`), then do_fire_bullet. A scattered
    // direction that is not finite (an angle at or past a right angle)
    // fires along `dir`.
    void fire_bullet(const _vec3<float>& pos, const _vec3<float>& dir, float angle, const ccartridge& cartridge,
                     const weapon_params& params, const gtl::weak_ptr<uobject>& initiator,
                     const gtl::weak_ptr<uobject>& weapon, bool aiming, bool silent, bool notify);
    // Raises the dispersion for the next shot (the increment, times the aim
    // factor when aiming, within the base bounds), keeps the shot and hands
    // the bullet to the level's bullet server: in the weapon's frame when
    // the initiator is the level's player (or both are absent), else in
    // the world (no bullet without a level); with `notify`, tells the
    // initiator's body (fire_notify). Any thread that owns the object.
    void do_fire_bullet(const _vec3<float>& pos, const _vec3<float>& dir, const ccartridge& cartridge,
                        const weapon_params& params, const gtl::weak_ptr<uobject>& initiator,
                        const gtl::weak_ptr<uobject>& weapon, bool aiming, bool silent, bool notify);
    // When `owner` is a live body (an NPC or the player), tells it that it
    // fired `weapon` (its weapon side, or none).
    void fire_notify(const gtl::weak_ptr<uobject>& weapon, const gtl::weak_ptr<uobject>& owner) const;
    // The upper bound of a shot's dispersion (fire_base::max).
    float dispersion_max() const { return find_fire_base_params().max; }

    // The shooting part's step of `dt` ms: the light, the flame, then the
    // dispersion decays by dispersion_dec() per second, within
    // ["dispersion_min", "dispersion_max"] (the plain maximum also after
    // an NPC's shots).
    void update_so(u32 dt);
    // Resolves the fire and shell locators on the world model's skeleton
    // (0xFFFF without one, or when fire bones are not needed).
    void on_create_model(uskeleton::skeleton* skeleton, bool need_fire_bones, const char* name);

    // The record set by on_load_static_data; a default one before.
    const static_params& shooting_params() const;

    // The muzzle light. Created dark (its type, cone, texture, colour
    // animation and the ambient-occlusion bit); a shot's flash starts at
    // most once an engine frame with four urandom::game draws (colour,
    // range) and fades over cur_light_lifetime() while it slides from
    // 0.5 m ahead of the fire point to 0.5 m behind (the first step after
    // a start leaves at least half of it, so that it is drawn once however
    // long the frame); a flash of zero lifetime or range leaves it off. light_stop switches it off (the
    // colour animation is detached until the light is made anew),
    // light_destroy also drops it.
    void light_create();
    void light_start();
    void light_update(u32 dt);
    void light_stop();
    void light_destroy();
    // The owner's light block where it sets a value, else the static one.
    const str_shared& select_light_color_anim() const;
    float select_light_cone() const;
    const str_shared& select_light_proj() const;
    float select_light_var_range() const;
    float select_light_base_range() const;
    float select_light_var_color() const;
    _vec4<float> select_light_base_color() const;
    // Seconds: the colour animation's length less 34 ms, else "light_time";
    // at least 0.001 either way.
    float cur_light_lifetime() const;

    // The muzzle flame, only for a muzzle whose 5 m sphere the view sees:
    // the view model's when a flame listener is set (started over once when
    // it answers that it replaced a playing flame), else the world flame
    // model, kept while a looped one plays and rewound while one plays.
    void start_flame_particles();
    // The listener's step, then the playing world flame follows the barrel.
    void update_flame_particles(u32 dt);
    void stop_flame_particles();
    // The playing world flame joins the owner's models of the frame (the
    // render state keeps writable transform pointers, as for the owner's
    // own model; the commit only reads them).
    void update_renderable(uscheduler_spu::renderstate& state) const;

    // One-shot particles through the level: the smoke at the fire point
    // (the first-person smoke with a view-model side), the shot's at the
    // last shot along its direction, and any system at `pos`, each with the
    // rotation of `particles_xform()` (of `m` for the free form).
    void start_smoke_particles();
    void start_shot_particles();
    static void start_free_particles(const str_shared& name, const _matrix& m, const _vector& pos,
                                     const _vec3<float>& velocity);

    // The object's own random state of scatter draws.
    urandom::normal random;
    // The last shot's direction and position (zero before the first).
    _vec3<float> last_shot_dir = {0, 0, 0};
    _vec3<float> last_shot_pos = {0, 0, 0};
    // The dispersion shots have added so far.
    float dispersion = 0;
    // The world flame and where it is drawn (the barrel's transform when
    // its particles are restricted, else the identity).
    gtl::intrusive_ptr<urender::model> flame_model;
    _matrix flame_xform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // Seconds until the next shot may be taken (above 0: wait); the weapon
    // lowers it every frame and adds its shot interval after each shot.
    float shot_timer = 0;
    // The flash's colour and range as drawn, the muzzle light, its colour
    // animation, the engine frame of the last flash, its seconds left and
    // whether its first step has yet to come.
    _vector light_color = {0, 0, 0, 0};
    float light_range = 0;
    gtl::intrusive_ptr<urender::light_proxy> light;
    const coloranim* color_anim = nullptr;
    u32 light_frame = 0xFFFFFFFF;
    float light_time_left = 0;
    bool light_first_step = false;
    u16 fire_bone = 0xFFFF;
    u16 shell_bone = 0xFFFF;
    // Set while the view model shows this object's flame; not owned.
    flame_particles_listener* flame = nullptr;

private:
    void light_off();
    void start_world_flame(const str_shared& name);
    // Places the world flame at the barrel; gives the emitter's transform.
    matrix_43T place_flame();

    const static_params* m_params = nullptr;
};
