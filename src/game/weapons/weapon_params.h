#pragma once
// weapon::static_params: the parameter record shared by every weapon of one
// class and static-data id, read once from the kind's static data by the
// class registry and handed to each weapon of the kind.
//
// It holds, after its base parts (the inventory item's, the shooting
// object's and the hud-item container's, whose view model the motion names
// are resolved against, then the screen part): which attachment slots the weapon has and the
// attachment points of its world model, the optical sight, the motion sets
// of the base weapon states, sound-event types, timings, the long idle,
// the names of the view-model time tags of hud preparation and special
// items, price and the trade screen's pose and camera track.
//
// Loaded on the class registry's loading thread; read-only afterwards.

#include "core/containers/u_hvector.h"
#include "core/math/matrix.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "game/items/inventory_item_object.h"
#include "game/items/ui_entity_params.h"
#include "game/throwables/cshooting_object.h"
#include "objects/base/chud_item.h"
#include "sound/sound.h"

class u_archive;

namespace weapon_data {

// The world model's attachment points, in file order.
inline constexpr u32 attach_point_count = 12;
inline constexpr const char* attach_point_keys[attach_point_count] = {
    "ad_scope_bone",  "ad_silencer_bone", "ad_barrel_bone",  "ad_barrel_2_bone",
    "ad_butt_bone",   "ad_pivot_bone",    "ad_bayonet_bone", "ad_laser_bone",
    "ad_laser_2_bone", "ad_magazine_bone", "ad_magazine_2_bone", "ad_kalimator_bone",
};
// The attachment-slot keys and the bit each sets (bit 5 none).
struct attach_flag_key {
    const char* key;
    u32 bit;
};
inline constexpr attach_flag_key attach_flag_keys[] = {
    {"ad_scope", 0},   {"ad_silencer", 1},   {"ad_barrel", 2},      {"ad_barrel_2", 3},   {"ad_butt_1", 4},
    {"ad_pivot", 6},   {"ad_bayonet", 7},    {"ad_laser", 8},       {"ad_laser_2", 9},    {"ad_magazine_1", 10},
    {"ad_magazine_2", 11}, {"ad_kalimator", 12}, {"ad_envg", 13},
};
inline constexpr u32 sound_count = 19;

} // namespace weapon_data

struct weapon_static_params : inventory_item_object::static_params,
                              cshooting_object::static_params,
                              chud_item_container::static_params {
    using motions_t = chud_item_container::motions_t;

    struct scope_params {
        float holder_range_modifier = 0;
        float holder_fov_modifier = 0;
        float scope_zoom_factor = 0;
        str_shared scope_texture;
    };

    // The screen part (the interface type, icon texts), after the
    // hud-container part.
    ui_entity_params ui;
    u64 attach_flags = 0;
    scope_params scope;
    u_hvector<usound::sound, weapon_data::sound_count> sounds;
    str_shared attach_points[weapon_data::attach_point_count];
    str_shared prepare_hud, prepare_hud_drop, action_hud_drop, action_hud_deactivate, special_on, special_off;
    motions_t anim_idle;
    str_shared seq_idle;
    motions_t anim_idle_aim;
    motions_t anim_draw, anim_holster, anim_holster_lh, anim_flame_in, anim_flame_idle, anim_flame_out;
    motions_t anim_idle_friend, anim_idle_friend_run;
    motions_t anim_gasmask_clear;
    motions_t anim_fast, anim_special, anim_fast_drop;
    motions_t anim_lh2_fp;
    u32 cost = 0;
    u32 shell_snd_delay = 0;
    motions_t anim_aim_in, anim_aim_out;
    u32 snd_ignore_ai_type = 0;
    u32 snd_fly_by_camera_type = 0;
    u32 deferred_action_interval = 0;
    u32 weapon_replace_interval = 0;
    u32 delay_friend_on = 0;
    u32 delay_friend_off = 0;
    u16 item_priority = 0;
    bool can_lh_fire = false;
    motions_t anim_idle_long_prefix;
    float time_before_long_idle = 0;
    matrix_43T trade_offset = {};
    str_shared trade_camera_track;

    // The base parts, then the weapon's own fields in file order. The
    // sight's parameters are the section "ad_scope_params".
    void load(u_archive& in, u16 version);
    // The same fields in the same order; the sight's parameters as the
    // same section, so that a saved record loads back in every archive
    // layout.
    void save(u_archive& out) const;

    static void load_scope_params(u_archive& in, scope_params& out);
    static void save_scope_params(u_archive& out, const scope_params& in);
};
