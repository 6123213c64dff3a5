/*
 * Builds script blocks for world actions, screen and texture changes, achievements and the
 * trolley. Each function returns a block type with a callback that owns copies of its arguments
 * and writes the fields once it is given an archive. Blocks with fields in common share a helper,
 * so a change to a helper changes every block that calls it. Some callbacks hand over to write
 * functions declared elsewhere, and a few blocks have no fields at all. In each callback the order
 * of the calls is the order of the fields.
 */
#include "level/world_action_writer.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "core/archive/u_archive.h"

namespace vfx {

namespace {

// Called inside the callbacks, so blocks hold ordinary strings until they are written. The
// conversion goes through c_str(), so text after an embedded null character is lost.
str_shared shared(const std::string& text) { return str_shared(text.c_str()); }

// The leading fields of both lightning_block and discharge_block. It must be called first in each,
// as their own fields follow these.
void write_lightning_base(u_archive& out, const lightning_settings& s)
{
    out.w_str(0, "model", "ref_model", shared(s.model));
    out.w_str(0, "coloranim", "choose", shared(s.coloranim));
    out.w_fp32(0, "var_life_time_from", "fp32", s.life_from);
    out.w_fp32(0, "var_life_time_to", "fp32", s.life_to);
}

} // namespace

// Only the block type and the captured arguments are settled here; the fields and their order
// belong to write_hit_settings. The explode and force blocks below split the work in the same way.
script_block hit_action_block(u16 initiator, float amount, const std::string& bones, u8 hit_type, u8 flags)
{
    return {"actions/hit",
            [=](u_archive& out) { write_hit_settings(out, initiator, amount, bones, hit_type, flags); }};
}

script_block explode_action_block(float amount, u8 hit_type)
{
    return {"actions/explode", [=](u_archive& out) { write_explode_settings(out, amount, hit_type); }};
}

script_block force_action_block(const force_settings& settings)
{
    return {"actions/p-force", [settings](u_archive& out) { write_force_settings(out, settings); }};
}

script_block attraction_action_block(const float (&values)[12], const std::string& satellite_bone)
{
    // The values are copied into a std::array that the lambda can own, so the caller's array need
    // not outlive the block.
    std::array<float, 12> copy;
    std::copy(std::begin(values), std::end(values), copy.begin());
    return {"actions/attraction", [copy, satellite_bone](u_archive& out) {
                // A std::array does not convert to a built-in array, so the captured values are
                // copied once more into a local one to pass on.
                float numbers[12];
                std::copy(copy.begin(), copy.end(), numbers);
                write_attraction_settings(out, numbers, satellite_bone);
            }};
}

script_block collision_group_action_block(u8 group)
{
    return {"actions/collision_group",
            [group](u_archive& out) { out.w_u8(0, "collisions_group", "u8", group); }};
}

// This block has no settings, so its callback is left empty. The other blocks built with {} follow
// the same pattern.
script_block aura_action_block() { return {"actions/engine/auramode", {}}; }

// Writes the shared base, then the ranges, each as a from/to pair. The pairs are written as given,
// with no check that `from` is below `to`.
script_block lightning_block(const lightning_settings& s)
{
    return {"actions/engine/lightning", [s](u_archive& out) {
                write_lightning_base(out, s);
                out.w_angle(0, "var_altitude_from", "angle, fp32", s.altitude_from);
                out.w_angle(0, "var_altitude_to", "angle, fp32", s.altitude_to);
                out.w_angle(0, "var_longitude_from", "angle, fp32", s.longitude_from);
                out.w_angle(0, "var_longitude_to", "angle, fp32", s.longitude_to);
                out.w_fp32(0, "var_scale_from", "fp32", s.scale_from);
                out.w_fp32(0, "var_scale_to", "fp32", s.scale_to);
                out.w_fp32(0, "ground_height", "fp32", s.ground_height);
                out.w_angle(0, "tilt", "angle, fp32", s.tilt);
                out.w_bool(0, "adjust_size", "bool", s.adjust_size);
            }};
}

// Takes the same settings type as lightning_block but uses only the base and the scale pair.
// Altitude, longitude, ground_height, tilt and adjust_size have no effect here.
script_block discharge_block(const lightning_settings& s)
{
    return {"actions/engine/discharge", [s](u_archive& out) {
                write_lightning_base(out, s);
                out.w_fp32(0, "var_scale_from", "fp32", s.scale_from);
                out.w_fp32(0, "var_scale_to", "fp32", s.scale_to);
            }};
}

script_block change_environment_block(const std::string& env_name, float blend_time)
{
    return {"actions/engine/set environment", [=](u_archive& out) {
                out.w_str(0, "env_name", "choose", shared(env_name));
                // "blend_time" is an fp32 in this block, but a u32 in the colour cube and water
                // blend blocks, so neither the type nor a value should be carried from one to the
                // other.
                out.w_fp32(0, "blend_time", "fp32", blend_time);
            }};
}

script_block change_envmap_block(const std::string& cubemap, const _vec4<float>& factor)
{
    return {"actions/engine/set env cubemap", [=](u_archive& out) {
                out.w_str(0, "cubemap", "choose", shared(cubemap));
                // The factor has its own colour call with a "color, vec4f" type, while
                // water_move_block writes its offset as a plain vec3f.
                out.w_color_vec4f(0, "factor", "color, vec4f", factor);
            }};
}

script_block change_env_layer_block(const std::string& zone, const std::string& layer)
{
    return {"actions/engine/set env layer", [=](u_archive& out) {
                out.w_str(0, "zone", "stringz", shared(zone));
                out.w_str(0, "layer", "stringz", shared(layer));
            }};
}

script_block texture_preset_block(const std::string& tex_preset)
{
    return {"actions/engine/replace tpreset",
            [=](u_archive& out) { out.w_str(0, "tex_preset", "choose", shared(tex_preset)); }};
}

script_block swap_model_block(const std::string& model)
{
    // The type string is "Model" here, although lightning's field, also keyed "model", uses
    // "ref_model". The two strings are not interchangeable.
    return {"actions/engine/replace model", [=](u_archive& out) { out.w_str(0, "model", "Model", shared(model)); }};
}

script_block texture_prestream_block(const std::vector<std::string>& textures)
{
    // Joined before the lambda is made, so the block captures a single string and not the vector.
    // {"a", "b"} becomes "a,b", and an empty list becomes an empty string that is still written.
    std::string joined;
    for (const std::string& name : textures)
        joined += (joined.empty() ? "" : ",") + name;
    // The list is one string field with no separate count, so the commas are all that divides the
    // names.
    return {"actions/engine/texture prestream", [joined](u_archive& out) {
                out.w_str(0, "textures", "choose_array, str_shared", shared(joined));
            }};
}

// ---- textures, colour cubes, water, achievements ----

script_block object_texture_block(const std::string& texture_name, const std::string& old_texture_name)
{
    // The replacement texture goes first and the one it replaces second, in the same order as the
    // parameters. Both are plain strings, so swapped arguments would still compile.
    return {"actions/object_texture", [=](u_archive& out) {
                out.w_str(0, "texture_name", "texture", shared(texture_name));
                out.w_str(0, "old_texture_name", "texture", shared(old_texture_name));
            }};
}

script_block screen_texture_block(bool background, const std::string& texture_name)
{
    return {"actions/screen_texture", [=](u_archive& out) {
                out.w_bool(0, "background", "bool", background);
                // The texture name is written for either value of `background`, so the record has
                // the same two fields in both cases.
                out.w_str(0, "scr_texture_name", "texture", shared(texture_name));
            }};
}

script_block play_cc_block(const std::string& color_cube, u32 blend_time, bool reset)
{
    return {"actions/play color cube", [=](u_archive& out) {
                out.w_str(0, "color_cube", "choose", shared(color_cube));
                out.w_u32(0, "blend_time", "u32", blend_time);
                // `reset` does not suppress the cube name or the blend time; all three fields are
                // written whatever it holds.
                out.w_bool(0, "reset", "bool", reset);
            }};
}

script_block water_move_block(const _vec3<float>& offset, u32 move_time)
{
    return {"actions/water_move", [=](u_archive& out) {
                out.w_vec3f(0, "offset", "vec3f", offset);
                out.w_u32(0, "move_time", "u32", move_time);
            }};
}

script_block water_blend_block(u32 blend_time)
{
    return {"actions/water_blend", [=](u_archive& out) { out.w_u32(0, "blend_time", "u32", blend_time); }};
}

// `check` chooses between two block types with identical fields and is not written itself.
// `border` is signed, so a negative value is kept as it is.
script_block achievement_block(bool check, const std::string& name, s32 border, bool enabled)
{
    return {check ? "actions/engine/check_achievement" : "actions/engine/achievement", [=](u_archive& out) {
                out.w_str(0, "name", "stringz", shared(name));
                out.w_s32(0, "border", "s32", border);
                out.w_bool(0, "enabled", "bool", enabled);
            }};
}

script_block leaderboard_block(u32 property, u32 value)
{
    return {"actions/engine/leaderboard", [=](u_archive& out) {
                out.w_u32(0, "property", "u32", property);
                out.w_u32(0, "value", "u32", value);
            }};
}

// ---- the trolley blocks ----

namespace {

// The order pairs each key with the value at the same index: data[0] is written as "fwd_accel",
// data[7] as "pump_power" and data[10] as "pump_npc_accel". Moving a key without moving its value
// would store the number under the wrong name.
const char* const driver_keys[11] = {"fwd_accel",      "bwd_accel",  "speed_min", "speed_max",      "brakes_accel",
                                     "slope_accel",    "friction_accel", "pump_power", "pump_fade", "pump_npc_speed",
                                     "pump_npc_accel"};

// Shared by the driver mode and params blocks. The bound of 11 must match both driver_keys and the
// values in `s.data`; a new key needs all three changed together.
void write_driver_data(u_archive& out, const drezina_driver_settings& s)
{
    for (u32 i = 0; i < 11; ++i)
        out.w_fp32(0, driver_keys[i], "fp32", s.data[i]);
}

} // namespace

// The animation name leads the record and five floats follow. The settings are captured as a whole
// copy, so later changes to the caller's struct do not reach the block.
script_block drezina_start_block(const drezina_start_settings& s)
{
    return {"trolley/start drezina", [s](u_archive& out) {
                out.w_str(0, "animation", "animation_str", str_shared(s.animation.c_str()));
                out.w_fp32(0, "speed", "fp32", s.speed);
                out.w_fp32(0, "initial_offset", "fp32", s.initial_offset);
                out.w_fp32(0, "slope_threshold", "fp32", s.slope_threshold);
                out.w_fp32(0, "slope_min_time", "fp32", s.slope_min_time);
                out.w_fp32(0, "slope_cooldown", "fp32", s.slope_cooldown);
            }};
}

// The three floats sit next to each other in the signature, so arguments in the wrong order
// compile without complaint; they are accel, duration, target_speed.
script_block drezina_accel_block(float accel, float duration, float target_speed, bool speed_prop)
{
    return {"trolley/add accel", [=](u_archive& out) {
                out.w_fp32(0, "accel", "fp32", accel);
                out.w_fp32(0, "duration", "fp32", duration);
                out.w_fp32(0, "target_speed", "fp32", target_speed);
                out.w_bool(0, "speed_prop", "bool", speed_prop);
            }};
}

// `hand` only selects the block type; the fields are the same for both modes, including the pump
// values.
script_block drezina_driver_block(const drezina_driver_settings& s, bool hand)
{
    return {hand ? "trolley/driver mode hand" : "trolley/driver mode moto", [s](u_archive& out) {
                // The station mode part comes first and is written from defaults, because the
                // driver settings supply nothing for it. A caller cannot change those values
                // through this function.
                write_station_mode_settings(out, {});
                write_driver_data(out, s);
                out.w_fp32(0, "tuk_tuk_len", "fp32", s.tuk_tuk_len);
                out.w_fp32(0, "tuk_tuk_my_len", "fp32", s.tuk_tuk_my_len);
            }};
}

// Writes the same eleven values as the driver blocks, but without the station mode part before
// them or the two tuk_tuk lengths after them.
script_block drezina_params_block(const drezina_driver_settings& s)
{
    return {"trolley/drezina params", [s](u_archive& out) { write_driver_data(out, s); }};
}

// "speed_min" and "speed_max" are also keys in driver_keys, but the values here come from the goto
// settings and are independent of the driver's.
script_block drezina_goto_block(const drezina_goto_settings& s)
{
    return {"trolley/drezina goto target", [s](u_archive& out) {
                out.w_fp32(0, "accel", "fp32", s.accel);
                out.w_fp32(0, "decel", "fp32", s.decel);
                out.w_fp32(0, "speed_min", "fp32", s.speed_min);
                out.w_fp32(0, "speed_max", "fp32", s.speed_max);
                out.w_fp32(0, "dist", "fp32", s.dist);
                out.w_bool(0, "smooth_approach", "bool", s.smooth_approach);
            }};
}

script_block drezina_stop_block(float distance)
{
    return {"trolley/stop drezina hand",
            [distance](u_archive& out) { out.w_fp32(0, "tormoznoy_put", "fp32", distance); }};
}

script_block drezina_check_pumping_block() { return {"trolley/check pumping", {}}; }

// Used by both the driver mode and kulemet mode blocks, so a field added here appears in both
// records. In the first it is followed by the driver data; in the second it is the entire content.
void write_station_mode_settings(u_archive& out, const station_mode_settings& s)
{
    out.w_vec2f(0, "limit_yaw", "vec2f", s.limit_yaw);
    out.w_vec2f(0, "limit_pitch", "vec2f", s.limit_pitch);
    out.w_fp32(0, "limit_factor", "fp32", s.limit_factor);
    out.w_bool(0, "deactivate_on_use", "bool", s.deactivate_on_use);
    out.w_entity_link(0, "npc", "entity_link", s.npc);
}

// Does not include the fields of write_station_mode_settings, despite the similar name. Its keys
// start with an underscore, unlike those of the other trolley blocks, and "_accel_time" is a u32
// among floats.
script_block station_stand_mode_block(const stand_mode_settings& stand)
{
    return {"trolley/station stand mode", [=](u_archive& out) {
                out.w_fp32(0, "_rotation_speed", "fp32", stand.rotation_speed);
                out.w_u32(0, "_accel_time", "u32", stand.accel_time);
                out.w_fp32(0, "_spd_coef", "fp32", stand.spd_coef);
                out.w_fp32(0, "_inc_coef", "fp32", stand.inc_coef);
                out.w_fp32(0, "_dec_coef", "fp32", stand.dec_coef);
                out.w_bool(0, "_mouse_input", "bool", stand.mouse_input);
            }};
}

script_block drezina_debug_block() { return {"trolley/drezina debug", {}}; }

// Unlike drezina_driver_block, this passes the caller's own mode settings, so the limits and the
// npc link can be chosen.
script_block kulemet_mode_block(const station_mode_settings& mode)
{
    return {"trolley/kulemet mode", [=](u_archive& out) { write_station_mode_settings(out, mode); }};
}

script_block kulemet_lock_block(bool open_fire)
{
    return {"trolley/lock on target", [=](u_archive& out) { out.w_bool(0, "open_fire", "bool", open_fire); }};
}

script_block kulemet_one_shot_block() { return {"trolley/kulemet one shot", {}}; }

// The request is stored by name and the state as a bare u8; neither is checked here, so an unknown
// name or number is written as given.
script_block npc_state_block(const std::string& request, u8 state)
{
    return {"actions/request transition", [=](u_archive& out) {
                out.w_str(0, "request", "stringz", str_shared(request.c_str()));
                out.w_u8(0, "state", "u8", state);
            }};
}

} // namespace vfx
