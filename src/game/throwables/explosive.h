#pragma once
// cexplosive: the part that makes a world object explode. The owner (the
// standalone explosion, later the grenades) embeds it as a member, gives it
// its parameters and its blast description, and forwards its updates,
// persistence and the four call targets of its timers to it.
//
// Timing: arming sets `explode_time`; the explosion-start callback fires 66
// ms ahead of it (never in the past) on the engine's timer queue; the start
// plays the effects (explosive_effects.cpp), queues one real blast every
// "flame_interval" within "flame_time" (each registered with the
// explosion manager), the light's end and the end of the explosion, which
// destroys the owner. All callbacks are saved with the timer queue.
//
// Threads: the game thread (timer callbacks, the owner's updates and
// persistence); only register_explosive crosses into the explosion
// manager's queue.

#include "core/archive/serializable_callback.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "game/throwables/ccartridge.h"
#include "game/throwables/wave_data.h"
#include "sound/sound.h"
#include "uRender/lights/light.h"

class coloranim;
class u_archive;
class uobject;
struct explosion_data;

// One blast description, as the owner reads it (the grenade with its
// static parameters, the standalone explosion with its level data).
struct explosive_data {
    // Real blasts are at least this far apart (milliseconds).
    static constexpr u32 flame_interval_min = 256;
    // At most this many real blasts, and fragments, per explosion.
    static constexpr u32 max_blasts = 1024;
    static constexpr u32 max_frags = 1024;

    // The keys in file order; "blast_hit_max" is raised to "blast_hit_min",
    // "flame_interval" to 256, "explode_duration_max" to cover every real
    // blast; a "flame_time" beyond 1,024 blasts and a "frags_num" beyond
    // 1,024 are cut ("!G").
    void load(u_archive& in);
    // The same keys in the same order, with the raised values.
    void save(u_archive& out) const;

    _vec4<float> light_color = {0, 0, 0, 0};
    float light_range = 0;
    u32 light_time_max = 0;
    u32 delay = 0;
    u32 flame_time = 0;
    u32 flame_interval = flame_interval_min;
    u32 explode_duration_max = 0;
    u32 frags_num = 0;
    float frags_radius = 0;
    float frag_hit = 0;
    float frag_hit_impulse = 0;
    float frag_speed = 0;
    ccartridge frag_ammo;
    u8 hit_frag = 0;
    wave_data wave;
};

class cexplosive {
public:
    using object_ref = gtl::weak_ptr<uobject>;
    using light_ptr = gtl::intrusive_ptr<urender::light>;

    static constexpr u32 no_time = 0xFFFFFFFF;
    static constexpr u32 invalid_clsid = 0xFFFFFFFF;
    // The explosion-start callback fires this much ahead of the time asked.
    static constexpr u32 lead_time = 66;
    // A colour animation's light ends this much before the animation.
    static constexpr u32 light_tail = 34;

    // Part of the owner's static parameters.
    struct static_params {
        // The 16 keys in file order (the version is not used).
        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;

        u32 sound_explode_ai_type = 0;
        str_shared coloranim_name;
        const coloranim* color_anim = nullptr;
        str_shared water_coloranim_name;
        const coloranim* water_color_anim = nullptr;
        bool hide_on_explosion = false;
        float light_deviation = 0;
        float wallmark_size = 0;
        usound::sound sound_explode;
        usound::sound sound_explode_echo;
        usound::sound water_sound;
        usound::sound water_surface_sound;
        str_shared explode_particles;
        str_shared water_particles;
        str_shared water_surface_particles;
        u16 light_type_explosive = 0;
        bool mul_by_ao = false;
        float dangerous_radius_coef = 0;
    };

    explicit cexplosive(uobject* owner);
    // Not virtual: the owner destroys its member.
    ~cexplosive();
    cexplosive(const cexplosive&) = delete;
    cexplosive& operator=(const cexplosive&) = delete;

    // ---- the virtual slots -------------------------------------------------
    virtual object_ref hit_initiator() const;
    virtual serializable_callback on_explode_cb() = 0;
    virtual serializable_callback on_real_explode_cb() = 0;
    virtual serializable_callback on_explode_end_cb() = 0;
    virtual serializable_callback stop_light_cb() = 0;
    // Arms the fuse: `other`'s deadline taken over (and its fuse cancelled),
    // or now + "delay" - 1.
    virtual void activate_timer(cexplosive* other, const object_ref& initiator);
    // Explodes now; nothing once exploded.
    virtual void explode(const object_ref& initiator);
    // Destroys the owner through the entity registry.
    virtual void on_after_explosion();
    // Hides the owner ("hide_on_explosion") and makes it not collidable.
    virtual void on_before_explosion();
    // The effects and the blast schedule; once.
    virtual void do_explode();
    virtual bool need_rnd_frags() const { return false; }

    void deactivate_timer();
    // Sets the fuse deadline; no_time cancels.
    void explode_time(u32 t);
    u32 explode_time() const { return m_explode_time; }

    // The call targets' bodies.
    void on_explode();
    void on_real_explode();
    void on_explode_end();
    void stop_light();
    void remove_event_callbacks();

    // ---- persistence (called by the owner from its own) ------------------------
    void load_dynamic(u_archive& in);
    void save_dynamic(u_archive& out);
    void unload_dynamic();
    // "_weapon_clsid" is a class name up to version 25, a u32 after.
    void load_active(u_archive& in, u16 version);
    void save_active(u_archive& out);

    // ---- effects (explosive_effects.cpp) ----------------------------------
    void start_light(const _vector& p);
    void update(u32 dt);
    u32 update_type() const;
    u32 light_time_max() const;
    void start_sound(const _vector& p);
    void start_sound(usound::sound& s, const _vector& p);
    void start_sound_echo(usound::sound& s, const _vector& p);
    void explode_sound(const usound::sound& explode, const usound::sound& echo, const usound::sound& water,
                       const usound::sound& water_surface);
    void start_particles(const _vector& p, const _vec3<float>& normal);
    void emit_frags(const _vector& p);

    // The blast the owner registers at each real blast.
    void fill_explosion_data(explosion_data& out) const;

    // The particle pose of an explosion normal: Y along n (a zero or not
    // finite n counts as up).
    static matrix_43T particle_pose(const _vector& p, const _vec3<float>& normal);
    // The fixed fragment directions, and the index of the next one: from
    // draw mod 12 on to the first not in `used` (a 12-bit set, which starts
    // again with only that one once full).
    static const _vec3<float> frag_directions[12];
    static u32 next_frag_direction(u32& used, u32 draw);

    _vec3<float> expl_normal = {0, 1, 0};
    object_ref owner;
    object_ref source;
    const explosive_data* data = nullptr;
    light_ptr light;
    s32 light_time = 0;
    float wallmark_size = 0;
    str_shared explode_particles;
    usound::sound sound_explode;
    usound::sound sound_explode_echo;
    str_shared water_particles;
    usound::sound water_sound;
    str_shared water_surface_particles;
    usound::sound water_surface_sound;
    object_ref water_zone;
    u8 in_water_state = 0;
    u8 exploded = 0;
    u32 weapon_clsid = invalid_clsid;
    const static_params* params = nullptr;

private:
    const coloranim* color_anim_in_use() const;
    bool in_water() const;

    u32 m_explode_time = no_time;
};
