#pragma once
// The parameter record of a weapon attachment (scope, silencer, laser ...),
// read once per static-data id and shared by every copy of it:
//
//   weapon_item_static_params   what the attachment is (its kinds and
//                               priority), what it changes on any firearm
//                               (shot weights, magazine size, rounds in the
//                               barrel, flags) and its per-firearm records
//   weapons_array               one per-firearm record ("modifiers"): the
//                               sounds, motions, camera tracks, particles and
//                               tuning that replace the firearm's own while
//                               the attachment is installed
//
// A firearm asks with its own static-data key; the first record in file
// order whose key matches answers, and every query has a fixed default when
// none does. Motion sets are resolved against the firearm's view model
// named by the record ("hud_visual"), which is held only while the record
// is read.
//
// Loaded on the class registry's loading thread; read-only afterwards.

#include "core/containers/u_vector.h"
#include "core/math/matrix.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "game/items/inventory_item_object.h"
#include "game/items/ui_entity_params.h"
#include "game/throwables/shooting_data.h"
#include "game/weapons/magazined/weapon_magazined_params.h"
#include "objects/base/chud_item.h"
#include "sound/sound.h"

class u_archive;

// An attachment kind, 0 to 34 (weapon_item.h maps each to its flag bit).
using eweapon_item_id = u32;

namespace weapon_items {

using motions_t = chud_item_container::motions_t;
using model_ptr = gtl::intrusive_ptr<urender::model>;
using left_hand_record = weapon_magazined_static_params::left_hand_record;

// The kind of a variant used when the attachment stands alone, and the
// single kind of an attachment that counts as several.
inline constexpr u32 alone = 0xFFFF;
inline constexpr u32 no_key = 0xFFFFFFFF;

// One variant of a state's motion: "animation", "track", "id" (the kind
// of the other installed attachment it is for, or `alone`).
struct item_data {
    motions_t animation;
    str_shared track;
    u32 id = alone;

    void load(u_archive& in, const model_ptr& view);
    void save(u_archive& out) const;
};

// The motion overrides of one firearm state ("weapon_state", "anim").
struct item_anims {
    str_shared weapon_state;
    u_vector<item_data> anim;

    // The variant of that kind when its motion set is not empty.
    const motions_t* current_motion(u32 kind) const;
    // The variant's track; empty when there is no variant of that kind.
    const str_shared& current_track(u32 kind) const;

    void load(u_archive& in, const model_ptr& view);
    void save(u_archive& out) const;
};

// The hud turn motion names of one combined kind.
struct item_default_anims {
    str_shared hturn_name, hturn_aim_name, hturn_lh_name;
    u32 id = alone;

    void load(u_archive& in);
    void save(u_archive& out) const;
};

// The replacement sounds of a per-firearm record, in file order.
enum class item_sound : u32 {
    shot,
    shot_golden,
    draw,
    holster,
    reload,
    deafening,
    echo,
    dbl_echo,
    doubletap,
    charging,
    count
};

} // namespace weapon_items

using weapon_item_data = weapon_items::item_data;
using weapon_item_anims = weapon_items::item_anims;
using weapon_item_default_anims = weapon_items::item_default_anims;

// A per-firearm record. A new one has the invalid lookup id, empty names,
// empty lists, no sounds and zero values.
struct weapons_array {
    using motions_t = weapon_items::motions_t;
    static constexpr u32 sound_count = u32(weapon_items::item_sound::count);

    str_shared weapon_sdata_key;
    // The key's identifier (CRC-32 of the text); no_key for an empty key.
    u32 lookup_id = weapon_items::no_key;
    str_shared hud_visual;
    u_vector<weapon_item_anims> weapon_motions;
    u_vector<weapon_item_default_anims> default_anim;
    usound::sound sounds[sound_count];
    u32 snd_shoot_ai_type = 0;
    // Kept; the attachment-wide values of these names are the ones asked.
    float aim_track_accrue = 0, aim_track_falloff = 0;
    float pressure_shot_drop = 0, pressure_overpump_drop = 0, pressure_rotation_drop = 0;
    float track_barrel_spin_modifier = 0, track_barrel_spin_max = 0, spin_sens = 0, speed_turn = 0;
    float heating_speed = 0, after_shot_increase = 0;
    str_shared steam_particles;
    shooting_particles_data doubletap_particles;
    bool need_doubletap_particles = false;
    _matrix hud = {};
    bool need_offset = false, need_echo = false, can_long_idle = false;
    motions_t jump_idle, long_idle, friend_idle, friend_idle_run, lock_shoot, lock_aim_shoot;
    str_shared lock_shoot_track, lock_aim_shoot_track;
    u_vector<weapon_items::left_hand_record> left_hand_stuff;

    // The fields in file order; the model named by "hud_visual" is made
    // for the motion sets and let go at the end.
    void load(u_archive& in);
    void save(u_archive& out) const;

    // ---- lookups, first match in file order ----
    const weapon_item_anims* state(const str_shared& weapon_state) const;
    const motions_t* current_motion(const str_shared& weapon_state, u32 kind) const;
    const str_shared& current_track(const str_shared& weapon_state, u32 kind) const;
    // The state's entry lists more than one variant.
    bool base_attach(const str_shared& weapon_state) const;
    bool base_attach_default() const { return default_anim.size() > 1; }
    const weapon_item_default_anims* default_anims(u32 kind) const;
    const str_shared& current_hturn(u32 kind) const;
    const str_shared& current_hturn_aim(u32 kind) const;
    const str_shared& current_hturn_lh(u32 kind) const;
    const weapon_items::left_hand_record* current_left_hand(u32 slot) const;
    // The sound when it was resolved.
    const usound::sound* sound(weapon_items::item_sound which) const;
};

struct weapon_item_static_params : inventory_item_object::static_params, chud_item_container::static_params {
    using motions_t = weapon_items::motions_t;
    using item_sound = weapon_items::item_sound;

    // The section "weapon_item_id": "priority" (255: none) and the kinds
    // ("id", 16-bit values kept as 32-bit kinds).
    struct e_id {
        u8 priority = 255;
        u_vector<eweapon_item_id> id;

        void load(u_archive& in);
        void save(u_archive& out) const;
    };

    ui_entity_params ui;
    e_id kinds;
    shooting_particles_data particles;
    shooting_light_data light;
    shooting_weapon_data weapon;
    u_vector<weapons_array> modifiers;
    float track_shot_weight = 0, track_shot_weight_surv = 0, shot_weight = 0, shot_weight_surv = 0,
          aim_shot_weight = 0, aim_shot_weight_surv = 0;
    // 0xFFFFFFFF: the firearm keeps its own capacity.
    u32 magazine_size = 0xFFFFFFFF;
    // 255: the firearm keeps its own value.
    u8 max_bullets_in_burrel = 255;
    bool update_bones = false, not_for_sale = false, default_color = false, engine_mode = false,
         need_update_ssss = false, need_lock_shoot = false;
    str_shared anim_mainspring_pos;
    float aim_track_accrue_value = 0, aim_track_falloff_value = 0;
    // Each record's lookup id (high half) and index (low half), sorted, so
    // that a firearm's lookup is a binary search (made by the load).
    u_vector<u64> modifier_keys;

    // The base parts (the version goes to them only), then the attachment's
    // fields in file order.
    void load(u_archive& in, u16 version);
    // The same fields in the same order.
    void save(u_archive& out) const;

    // The only kind, or weapon_items::alone for an attachment of several
    // (or none).
    u32 single_kind() const { return kinds.id.size() == 1 ? kinds.id[0] : weapon_items::alone; }
    // Builds modifier_keys from the records' lookup ids (the load's last
    // step for them; again after records change in place).
    void index_modifiers();
    // The first record for the firearm's static-data key, or null.
    const weapons_array* current_modifier(u32 firearm_key) const;

    // ---- per-firearm queries; each answers its default without a record ----
    const usound::sound* get_sound(u32 key, item_sound which) const;
    const usound::sound* get_shot_sound(u32 key) const { return get_sound(key, item_sound::shot); }
    const usound::sound* get_shot_golden_sound(u32 key) const { return get_sound(key, item_sound::shot_golden); }
    const usound::sound* get_draw_sound(u32 key) const { return get_sound(key, item_sound::draw); }
    const usound::sound* get_holster_sound(u32 key) const { return get_sound(key, item_sound::holster); }
    const usound::sound* get_reload_sound(u32 key) const { return get_sound(key, item_sound::reload); }
    const usound::sound* get_deafening_sound(u32 key) const { return get_sound(key, item_sound::deafening); }
    const usound::sound* get_echo_sound(u32 key) const { return get_sound(key, item_sound::echo); }
    const usound::sound* get_dbl_echo_sound(u32 key) const { return get_sound(key, item_sound::dbl_echo); }
    const usound::sound* get_doubletap_sound(u32 key) const { return get_sound(key, item_sound::doubletap); }
    const usound::sound* get_charging_sound(u32 key) const { return get_sound(key, item_sound::charging); }
    // 0xFFFFFFFF without a record.
    u32 get_shot_sound_ai_type(u32 key) const;
    // -1 without a record.
    float tuning(u32 key, float weapons_array::*value) const;
    float pressure_shot_drop(u32 key) const { return tuning(key, &weapons_array::pressure_shot_drop); }
    float pressure_overpump_drop(u32 key) const { return tuning(key, &weapons_array::pressure_overpump_drop); }
    float pressure_rotation_drop(u32 key) const { return tuning(key, &weapons_array::pressure_rotation_drop); }
    float spin_sens(u32 key) const { return tuning(key, &weapons_array::spin_sens); }
    float track_barrel_spin_modifier(u32 key) const { return tuning(key, &weapons_array::track_barrel_spin_modifier); }
    float track_barrel_spin_max(u32 key) const { return tuning(key, &weapons_array::track_barrel_spin_max); }
    float speed_turn(u32 key) const { return tuning(key, &weapons_array::speed_turn); }
    float heating_speed(u32 key) const { return tuning(key, &weapons_array::heating_speed); }
    float after_shot_increase(u32 key) const { return tuning(key, &weapons_array::after_shot_increase); }
    // The empty string without a record.
    const str_shared& name(u32 key, str_shared weapons_array::*value) const;
    const str_shared& steam_particles(u32 key) const { return name(key, &weapons_array::steam_particles); }
    const str_shared& lock_shoot_track(u32 key) const { return name(key, &weapons_array::lock_shoot_track); }
    const str_shared& lock_aim_shoot_track(u32 key) const { return name(key, &weapons_array::lock_aim_shoot_track); }
    // The "hud" pose; the zero matrix without a record.
    const _matrix& offset(u32 key) const;
    bool need_offset(u32 key) const;
    bool need_echo(u32 key) const;
    bool can_long_idle(u32 key) const;
    // The particles when "need_doubletap_particles" is set.
    const shooting_particles_data* doubletap_particles(u32 key) const;
    // The set when its name is not empty.
    const motions_t* motions(u32 key, motions_t weapons_array::*value) const;
    const motions_t* jump_idle(u32 key) const { return motions(key, &weapons_array::jump_idle); }
    const motions_t* long_idle(u32 key) const { return motions(key, &weapons_array::long_idle); }
    const motions_t* friend_idle(u32 key) const { return motions(key, &weapons_array::friend_idle); }
    const motions_t* friend_idle_run(u32 key) const { return motions(key, &weapons_array::friend_idle_run); }
    const motions_t* lock_shoot(u32 key) const { return motions(key, &weapons_array::lock_shoot); }
    const motions_t* lock_aim_shoot(u32 key) const { return motions(key, &weapons_array::lock_aim_shoot); }
    const str_shared& hturn_name(u32 key, u32 kind) const;
    const str_shared& hturn_aim_name(u32 key, u32 kind) const;
    const str_shared& hturn_lh_name(u32 key, u32 kind) const;
    const weapon_items::left_hand_record* left_hand(u32 key, u32 slot) const;
    const motions_t* state2_anim(u32 key, const str_shared& weapon_state, u32 kind) const;
    const str_shared& state2_track(u32 key, const str_shared& weapon_state, u32 kind) const;
    bool base_attach(u32 key, const str_shared& weapon_state) const;
    bool base_attach_default(u32 key) const;

    float aim_track_accrue() const { return aim_track_accrue_value; }
    float aim_track_falloff() const { return aim_track_falloff_value; }
};
