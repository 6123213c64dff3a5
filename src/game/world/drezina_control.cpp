/*
 * Moves the handcar's driving and go-to parameters to and from an archive, one keyed value at a
 * time. Both records write in the order they read, and lists of keys pair with fields or callbacks
 * by position. A failed read ends the driving record, while the go-to record reads on and swaps
 * non-finite numbers for defaults.
 */
#include "game/world/drezina_control.h"

#include <cmath>

#include "core/archive/u_archive.h"

// Position i names the float that at(i) reaches: keys[3] is speed_max, the fourth field.
// Reordering one side alone would load values into the wrong fields.
const char* const drezina_driver_data::keys[count] = {
    "fwd_accel",      "bwd_accel",  "speed_min", "speed_max",      "brakes_accel",  "slope_accel",
    "friction_accel", "pump_power", "pump_fade", "pump_npc_speed", "pump_npc_accel"};

void drezina_driver_data::load(u_archive& in)
{
    for (u32 i = 0; i < count && !in.failed(); ++i) {
        // Read into a local first, so that a failing read cannot overwrite the field's present
        // value.
        const float read = in.r_fp32(0, keys[i]);
        if (!in.failed())
            at(i) = read;
    }
}

void drezina_driver_data::save(u_archive& out) const
{
    for (u32 i = 0; i < count; ++i)
        out.w_fp32(0, keys[i], "fp32", at(i));
}

namespace {

float finite_or(float read, float keep) { return std::isfinite(read) ? read : keep; }

// Load and save both list the callbacks in this order, since the index alone links key and
// callback.
const char* const callback_keys[] = {"on_finished", "on_approached", "on_acceling", "on_deceling"};

} // namespace

void drezina_goto_target_params::load(u_archive& in)
{
    const drezina_goto_target_params defaults;
    accel = finite_or(in.r_fp32(0, "accel"), defaults.accel);
    decel = finite_or(in.r_fp32(0, "decel"), defaults.decel);
    speed_min = finite_or(in.r_fp32(0, "speed_min"), defaults.speed_min);
    speed_max = finite_or(in.r_fp32(0, "speed_max"), defaults.speed_max);
    dist = finite_or(in.r_fp32(0, "dist"), defaults.dist);
    smooth_approach = in.r_bool(0, "smooth_approach");
    serializable_callback* const callbacks[] = {&on_finished, &on_approached, &on_acceling, &on_deceling};
    for (u32 i = 0; i < std::size(callbacks); ++i)
        serializable_callback::deserialize(in, callback_keys[i], callbacks[i]);
}

void drezina_goto_target_params::save(u_archive& out) const
{
    out.w_fp32(0, "accel", "fp32", accel);
    out.w_fp32(0, "decel", "fp32", decel);
    out.w_fp32(0, "speed_min", "fp32", speed_min);
    out.w_fp32(0, "speed_max", "fp32", speed_max);
    out.w_fp32(0, "dist", "fp32", dist);
    out.w_bool(0, "smooth_approach", "bool", smooth_approach);
    const serializable_callback* const callbacks[] = {&on_finished, &on_approached, &on_acceling, &on_deceling};
    for (u32 i = 0; i < std::size(callbacks); ++i)
        serializable_callback::serialize(out, callback_keys[i], callbacks[i]);
}
