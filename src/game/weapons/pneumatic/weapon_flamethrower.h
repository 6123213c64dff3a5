#pragma once
// weapon_flamethrower: the flamethrower ("WEAPON_FLAMETHROWER"), a rotary
// gun whose barrel speed is the speed of the fuel drive. While the drive
// turns a pilot flame (the burner: particles, a light and a looping sound)
// burns at the view model's "bone_burner"; once it turns (state 72) with
// the fire trigger held every update asks for a shot, and the firing cycle
// paces them at rpm(). Each shot lights the flame light; the flame effect
// is chosen by the drive speed ("burn_particles_arr"), and a replaced one
// burns out beside the new one. Shots burn (hit type 0), and every
// hell_number()-th hit has the holder leave a fire spot with the item of
// "flame_sdata_key".
//
// The fuel gauge is a motion on "bone_part_clip" held at a time that
// follows the fuel used; the reload motion's three tags drive it through
// states 74 (down to empty), 75 (back to full, "anim_mainspring_up") and
// 76 (to the real level; that motion's end finishes the reload), each at
// 150 times real time. Neither the gauge nor the hit count is saved.
//
// The record is the rotary gun's followed by eight keys; the view
// model's adds the burner locator and the two lights' keys. The sound
// table holds 30 entries, the last the burner sound.
//
// Threads: as weapon_pneumo (the thread that updates the weapon). The
// view model's lights are the renderer's; they are changed here and told
// through notify_change.

#include "game/weapons/pneumatic/weapon_gatling.h"
#include "uRender/lights/light_proxy.h"

class coloranim;

namespace flamethrower_data {
inline constexpr u8 gauge_down_state = 74, gauge_full_up_state = 75, gauge_blend_down_state = 76;
inline constexpr u32 sound_count = 30, burner_sound = 29;
// The weapon-kind bit of is_triggered.
inline constexpr int trigger_bit = 0x10000;
// The gauge runs this many times faster than real time in states 74 to 76.
inline constexpr float gauge_speed = 150;
// Hit type of the shots: a burn instead of the firearm's fire wound.
inline constexpr u32 burn_hit = 0;
// The flame-particle records are indexed by 8 bits.
inline constexpr u32 max_burn_records = 256;

// Hits per fire spot for an item burning `life_ms` milliseconds, shots
// `interval` seconds apart and `buck_shot` bullets a shot: trunc((life_ms
// / 1000 in whole seconds) / interval + 0.5) x buck_shot. 0 (no spots) for
// an interval not above 0 or a count outside u32.
u32 hits_per_spot(s32 life_ms, float interval, s32 buck_shot);

} // namespace flamethrower_data

struct weapon_flamethrower_static_params : weapon_gatling_static_params {
    struct burn_record {
        str_shared particles;
        float rpm = 0;
    };
    // All ones before loading.
    u32 flame_sdata_key = 0xFFFFFFFF;
    str_shared event_down, event_full_up, event_blend_down;
    u16 anim_mainspring_up = 0xFFFF;
    str_shared burner_particles;
    // By ascending "rpm" (the lookup relies on the data's order), at most
    // max_burn_records (more are logged and dropped).
    u_vector<burn_record> burn_particles_arr;

    // The rotary gun's keys, then "flame_sdata_key" .. "burn_particles_arr"
    // in file order; "snd_burner_prefix" is sound entry 29 (the table made
    // 30 entries long); the particles precached.
    void load(u_archive& in, u16 version);
    void save(u_archive& out) const;
    // The first record whose rpm is not below `speed`; null when none.
    const burn_record* burn_particles(float speed) const;
};

struct flamethrower_hud_static_params : gatling_hud_static_params {
    struct light_params {
        str_shared color_anim_name;
        const coloranim* color_anim = nullptr;
        float radius = 0, brightness = 0;
        _vec4<float> color = {0, 0, 0, 0};
    };
    u16 bone_burner = 0xFFFF;
    light_params burner, flame;

    void load(u_archive& in, const gtl::intrusive_ptr<urender::model>& view, u16 version);
    void save(u_archive& out, const gtl::intrusive_ptr<urender::model>& view) const;
};

class weapon_flamethrower_hud_item final : public weapon_gatling_hud_item {
public:
    using static_params = flamethrower_hud_static_params;
    using light_ptr = gtl::intrusive_ptr<urender::light_proxy>;
    using weapon_gatling_hud_item::weapon_gatling_hud_item;
    ~weapon_flamethrower_hud_item() override;

    const static_params& flame_params() const { return *static_cast<const static_params*>(params); }

    // The burner's particle model from `name`; the last burner update 0.
    void on_burner_init(const str_shared& name);
    // The burner particles started (only moved while they play), the
    // burner light on, then update_burner.
    void play_burner_effects();
    // The burner particles stopped and both lights off.
    void stop_burner_effects();
    // The burner follows "bone_burner" (nothing while the engine time
    // stands): its particles move with its velocity, the lit lights to its
    // position.
    void update_burner();
    // The flame light off (the pilot flame alone).
    void switch2_burner_params();
    // The flame light on, then update_burner.
    void switch2_flame_params();
    // The current flame becomes the fading one (an older fading one is
    // dropped); the current slot is left empty.
    void refresh_flame_model();
    static bool light_on(const light_ptr& light);

    // ---- chud_item and the view model base ----
    void deinit() override;
    // The two lights made from the record's keys.
    void on_load_static_data() override;
    void update_hud_state() override;
    // The base's models, then the fading flame and the burner while they
    // play.
    void hud_render(hud_renderstate& state) override;
    // A playing flame of another name is stopped and left to fade, and
    // true asks for the new one at the next request.
    bool on_start_flame_particles(const str_shared& name) override;
    // The fading flame burns out at the fire matrix, then the base's.
    void on_update_flame_particles(u32 dt) override;
    bool flame_parts_restricted() const override { return false; }

    // ---- fields ----
    gtl::intrusive_ptr<urender::model> burner_model;
    light_ptr burner_light, flame_light;
    gtl::intrusive_ptr<urender::model> fading_model;
    // Its translation is the burner's position, in world space.
    _matrix burner_xform = m4f_identity;
    u32 last_burner_update = 0;

private:
    light_ptr make_light(const static_params::light_params& p) const;
    static void switch_light(const light_ptr& light, bool on);
};

class weapon_flamethrower : public weapon_gatling {
public:
    using static_params = weapon_flamethrower_static_params;

    const static_params& flame_record() const { return *static_cast<const static_params*>(params); }

    // ---- the operations it adds ----
    // The flame is simulated at the fire matrix (the shooting object's).
    bool flame_parts_restricted() const override { return false; }
    bool blank_fire() const { return true; }
    // Hits per fire spot: trunc((L / 1000 in whole seconds) / rpm() + 0.5)
    // x the cartridge's buck shot, L the lifetime of the holder's item of
    // "flame_sdata_key"; 0xFFFFFFFF without such an item; 0 (no fire spot)
    // for a shot interval not above 0 or a count beyond u32.
    u32 hell_number() const;
    // The real fuel level in seconds of fire: (magazine - loaded) x rpm().
    float calc_progress() const;
    // The full tank in seconds of fire: magazine x rpm().
    float mag_anim_time() const;
    // The gauge jumps to the real level.
    void update_anim_progress();
    // The gauge motion on "bone_part_clip", held at the progress.
    void on_mag_anim(u16 motion);
    // The flame particles, the shot sound (faded) and the flame light.
    void stop_burning();

    // ---- the rotary gun's operations ----
    // The fraction - 0.001; "rpm_fire" does not cap it.
    float rpm_fire_calc(float fraction) const override { return fraction - 0.001f; }
    // Spin-up needs loaded fuel; without, the empty click.
    void switch_acceleration() override;
    // Tags never fire it (update_fsm asks for the shots).
    void try_shoot() override {}
    // The turning drive does not slow the holder.
    float speed_coef() const override { return weapon_pneumo::speed_coef(); }
    void on_start_turning() override;
    void on_finish_turning() override;

    // ---- the magazine weapon's ----
    void update_state(u32 dt) override;
    void load_dynamic(u_archive& in, u16 version) override;
    void on_my_bullet_hit(const object_ref& target, const _vector& point) override;
    bool can_burn() const override { return true; }
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    bool action(u32 kind, u32 flags, u32 key) override;
    bool is_triggered(int mask, int) const override { return (mask & flamethrower_data::trigger_bit) != 0; }
    void update_fsm() override;
    void update_oboyma_anim(u32) override { update_anim_progress(); }
    void update_oboyma_visibility(u32) override {}
    bool is_reloading() const override;
    void on_animation_end(const str_shared& name, s32 tag) override;
    void stop_shooting() override { switch_state_idle(0); }
    // The pneumatic shot with the burn's hit type.
    void on_get_shot_params(weapon_params& out) const override;
    void on_hud_item_init() override;
    void first_empty_click(u8 stage) override;
    void reset_queue() override { hit_counter = 0; }
    void on_shot(int flag, int silent) override;
    const str_shared& flame_particles_hud() const override;
    void reset_input() override;
    // The gauge step starts the shot sound.
    void on_play_snd_shoot(int, int, int) override {}
    void on_hud_shoot() override {}
    // No scope mount and no laser.
    void update_optika_visibility(int) override {}
    void update_laser_visibility(int) override {}
    void update_on_show_anim(u32) override { update_anim_progress(); }
    void update_on_shoot_anim(u32) override {}

    // ---- fields ----
    u32 hit_counter = 0;
    // Seconds of fire used as the gauge shows it: 0 full, mag_anim_time()
    // empty.
    float gauge_progress = 0;

private:
    weapon_flamethrower_hud_item* flame_view() const;
    // The gauge's step of update_state.
    void gauge_step(u32 dt);
};
