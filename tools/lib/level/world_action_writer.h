#pragma once
// Records of the script actions that hit, push and change the world
// (vs_blocks/actions/world/): each block's fields after "posx", "posy", in
// the order the blocks read them.

#include <string>
#include <vector>

#include "core/math/vector.h"
#include "core/types.h"
#include "level/script_writer.h"

namespace vfx {

// "actions/hit", "actions/explode", "actions/p-force" and
// "actions/attraction": their parameter records (script_writer.h's
// write_hit_settings, write_explode_settings, write_force_settings and
// write_attraction_settings).
script_block hit_action_block(u16 initiator, float amount, const std::string& bones, u8 hit_type = 3, u8 flags = 2);
script_block explode_action_block(float amount, u8 hit_type);
script_block force_action_block(const force_settings& settings);
// The twelve numbers "min_distance" ... "later_modif" in stored order.
script_block attraction_action_block(const float (&values)[12], const std::string& satellite_bone = "");
// "actions/collision_group" with its "collisions_group".
script_block collision_group_action_block(u8 group);
// "actions/engine/auramode": no fields of its own.
script_block aura_action_block();

// "actions/engine/lightning" and "actions/engine/discharge".
struct lightning_settings {
    std::string model = "static\\weather_fx\\thunderbolt_l1";
    std::string coloranim = "weathers\\thunderbolt_00";
    float life_from = 0.15f, life_to = 0.3f;
    float altitude_from = 0.2094395f, altitude_to = 0.2967060f;
    float longitude_from = -1.5707964f, longitude_to = 1.5707964f;
    float scale_from = 3, scale_to = 5;
    float ground_height = 0;
    float tilt = 0.2967060f;
    bool adjust_size = true;
};
script_block lightning_block(const lightning_settings& settings);
// The discharge's record: the model, colour animation, lifetimes and
// scales of the settings.
script_block discharge_block(const lightning_settings& settings);

// "actions/engine/set environment", "... set env cubemap", "... set env
// layer", "actions/engine/replace tpreset", "... replace model" and
// "actions/engine/texture prestream" (the names joined by ",").
script_block change_environment_block(const std::string& env_name, float blend_time);
script_block change_envmap_block(const std::string& cubemap, const _vec4<float>& factor);
script_block change_env_layer_block(const std::string& zone, const std::string& layer);
script_block texture_preset_block(const std::string& tex_preset);
script_block swap_model_block(const std::string& model);
script_block texture_prestream_block(const std::vector<std::string>& textures);

// "actions/object_texture", "actions/screen_texture", "actions/play color
// cube", "actions/water_move" and "actions/water_blend".
script_block object_texture_block(const std::string& texture_name, const std::string& old_texture_name);
script_block screen_texture_block(bool background, const std::string& texture_name);
script_block play_cc_block(const std::string& color_cube, u32 blend_time, bool reset);
script_block water_move_block(const _vec3<float>& offset, u32 move_time);
script_block water_blend_block(u32 blend_time);
// "actions/engine/check_achievement" (`check`) or "actions/engine/
// achievement", and "actions/engine/leaderboard".
script_block achievement_block(bool check, const std::string& name, s32 border, bool enabled = true);
script_block leaderboard_block(u32 property, u32 value);

// The trolley blocks that drive the rail handcars.
struct drezina_start_settings {
    std::string animation = "track";
    float speed = 0, initial_offset = 0, slope_threshold = 0, slope_min_time = 0, slope_cooldown = 0;
};
// "fwd_accel" ... "pump_npc_accel" in stored order.
struct drezina_driver_settings {
    float data[11] = {1, 1, 0, 1, 1, 0, 0.1f, 0.1f, 0.1f, 0.5f, 0.1f};
    float tuk_tuk_len = 1, tuk_tuk_my_len = 0.5f;
};
struct drezina_goto_settings {
    float accel = 1, decel = 1, speed_min = 0, speed_max = 1, dist = 0;
    bool smooth_approach = true;
};
// "trolley/start drezina".
script_block drezina_start_block(const drezina_start_settings& settings);
// "trolley/add accel".
script_block drezina_accel_block(float accel, float duration, float target_speed, bool speed_prop);
// "trolley/driver mode hand" (`hand`) or "trolley/driver mode moto": a
// station mode's data (the defaults below), the eleven numbers, the two
// joint lengths.
script_block drezina_driver_block(const drezina_driver_settings& settings, bool hand);
// "trolley/drezina params": the eleven numbers alone.
script_block drezina_params_block(const drezina_driver_settings& settings);
script_block drezina_goto_block(const drezina_goto_settings& settings);
// "trolley/stop drezina hand" with its "tormoznoy_put".
script_block drezina_stop_block(float distance);
// "trolley/check pumping": no fields of its own.
script_block drezina_check_pumping_block();
// "trolley/drezina debug": no fields of its own.
script_block drezina_debug_block();

// A station mode's data ("limit_yaw" ... "npc"); the stand mode's
// "_rotation_speed" ... "_mouse_input".
struct station_mode_settings {
    _vec2<float> limit_yaw = {-1.5f, 1.5f};
    _vec2<float> limit_pitch = {-0.5f, 0.5f};
    float limit_factor = 1;
    bool deactivate_on_use = false;
    u16 npc = 0xFFFF;
};
struct stand_mode_settings {
    float rotation_speed = 30;
    u32 accel_time = 0;
    float spd_coef = 1, inc_coef = 1.5f, dec_coef = 1.5f;
    bool mouse_input = false;
};
void write_station_mode_settings(u_archive& out, const station_mode_settings& settings);
// "trolley/station stand mode": the stand mode's data alone.
script_block station_stand_mode_block(const stand_mode_settings& stand);
// "trolley/kulemet mode": the station mode's data alone.
script_block kulemet_mode_block(const station_mode_settings& mode);
// "trolley/lock on target" with its "open_fire".
script_block kulemet_lock_block(bool open_fire);
// "trolley/kulemet one shot": no fields of its own.
script_block kulemet_one_shot_block();
// "actions/request transition": "request" (stringz), "state" (u8).
script_block npc_state_block(const std::string& request, u8 state);

} // namespace vfx
