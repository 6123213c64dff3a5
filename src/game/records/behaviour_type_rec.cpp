/*
 * Moves two kinds of AI tuning records between archive and memory: behaviour types through a table
 * of keys and member pointers, damage-handle presets field by field. The table drives both load
 * and save, so one row ties a key to its member and fixes its place in the file. Angles change
 * form on the way: one behaviour value becomes a cosine and two preset values go from degrees to
 * radians, and save turns them back. In both loads the check for cut data follows the last read.
 */
#include "game/records/behaviour_type_rec.h"

#include <cmath>
#include <iterator>

#include "core/archive/u_archive.h"
#include "vEdiroz/types/record_defaults.h"

namespace {

// One fp32 field of the record: the key it has in the archive and the member it fills, applied to
// a record with ->*.
struct behaviour_value {
    const char* key;
    float behaviour_type_rec::*field;
};

// File order. The one angle among them is read and written apart.
constexpr behaviour_value behaviour_values[] = {
    {"enemy_is_in_cover", &behaviour_type_rec::enemy_is_in_cover},
    {"enemy_is_in_cover_distance", &behaviour_type_rec::enemy_is_in_cover_distance},
    {"friendly_cover_is_too_close", &behaviour_type_rec::friendly_cover_is_too_close},
    {"member_cover_distance", &behaviour_type_rec::member_cover_distance},
    {"cover_is_close_than_effective_dist", &behaviour_type_rec::cover_is_close_than_effective_dist},
    {"cover_is_further_than_effective_dist", &behaviour_type_rec::cover_is_further_than_effective_dist},
    {"cover_to_effective_dist_penalty", &behaviour_type_rec::cover_to_effective_dist_penalty},
    {"direction_of_fire_is_closed", &behaviour_type_rec::direction_of_fire_is_closed},
    {"direction_of_fire_is_closed_effective", &behaviour_type_rec::direction_of_fire_is_closed_effective},
    {"line_of_fire_is_invalid", &behaviour_type_rec::line_of_fire_is_invalid},
    {"line_of_fire_is_invalid_effective", &behaviour_type_rec::line_of_fire_is_invalid_effective},
    {"cover_direction_penalty", &behaviour_type_rec::cover_direction_penalty},
    {"cover_direction_border_nopenalty", &behaviour_type_rec::cover_direction_border_nopenalty},
    {"cover_to_enemy_dist_penalty", &behaviour_type_rec::cover_to_enemy_dist_penalty},
    {"no_direct_path_penalty", &behaviour_type_rec::no_direct_path_penalty},
    {"cover_is_close_than_move_dist", &behaviour_type_rec::cover_is_close_than_move_dist},
    {"cover_is_further_than_move_dist", &behaviour_type_rec::cover_is_further_than_move_dist},
    {"self_to_cover_move_penalty", &behaviour_type_rec::self_to_cover_move_penalty},
    {"walk_through_enemy_dot", &behaviour_type_rec::walk_through_enemy_dot},
    {"walk_through_enemy_penalty", &behaviour_type_rec::walk_through_enemy_penalty},
    {"min_effective_dist", &behaviour_type_rec::min_effective_dist},
    {"max_effective_dist", &behaviour_type_rec::max_effective_dist},
    {"min_cover_dist", &behaviour_type_rec::min_cover_dist},
    {"max_cover_dist", &behaviour_type_rec::max_cover_dist},
    {"max_schema", &behaviour_type_rec::max_schema},
};
// Catches a row added or dropped without value_count following. It compares counts only, so
// swapped rows or a key paired with another member still compile.
static_assert(std::size(behaviour_values) == behaviour_type_rec::value_count);

bool is_border(const behaviour_value& value)
{
    // The member itself is compared, not the key text, so renaming a key does not change which row
    // is treated as the angle.
    return value.field == &behaviour_type_rec::cover_direction_border_nopenalty;
}

} // namespace

float behaviour_border_angle(float c)
{
    // Nested evaluation of an odd polynomial in c, taken from pi/2. For c = 0.5, c2 is 0.25, the
    // bracket comes to about 1.119 and the result to 1.011, where the true arc cosine is 1.047.
    // For c = 0 it gives pi/2 and for c = 1 almost 0.
    const float c2 = c * c;
    return 1.5707964f - c * (0.892399f + c2 * (1.693204f + c2 * (-3.853735f + c2 * 2.838933f)));
}

void behaviour_type_rec::load(u_archive& in)
{
    user_data_rec::load(in);
    // The cosine drops the sign of the angle, so -0.5 and 0.5 load as the same value and save
    // writes a positive angle for either.
    for (const behaviour_value& value : behaviour_values)
        this->*value.field = is_border(value) ? std::cos(in.r_angle(0, value.key)) : in.r_fp32(0, value.key);
    keep_defaults_if_cut(*this, in);
}

void behaviour_type_rec::save(u_archive& out) const
{
    user_data_rec::save(out);
    for (const behaviour_value& value : behaviour_values) {
        if (is_border(value))
            out.w_angle(0, value.key, "angle, fp32", behaviour_border_angle(this->*value.field));
        else
            out.w_fp32(0, value.key, "fp32", this->*value.field);
    }
}

void damage_handle_rec::load(u_archive& in)
{
    name = in.r_str(0, "name");
    id = in.r_u32(0, "id");
    crit_damage = in.r_fp32(0, "crit_damage");
    hit_damage = in.r_fp32(0, "hit_damage");
    crit_cooldown = in.r_u32(0, "crit_cooldown");
    hit_cooldown = in.r_u32(0, "hit_cooldown");
    dead_hit_cooldown = in.r_u32(0, "dead_hit_cooldown");
    // The two limits are scaled as they come in, so 90 in the file becomes about 1.571 in memory;
    // clamp_angle_speed below is kept exactly as read.
    clamp_angle_min = in.r_fp32(0, "clamp_angle_min") * degrees_to_radians;
    clamp_angle_max = in.r_fp32(0, "clamp_angle_max") * degrees_to_radians;
    clamp_angle_speed = in.r_fp32(0, "clamp_angle_speed");
    overpower = in.r_fp32(0, "overpower");
    long_crit_cooldown = in.r_u32(0, "long_crit_cooldown");
    play_crit_as_delta = in.r_bool(0, "play_crit_as_delta");
    hit_delta_while_crit = in.r_bool(0, "hit_delta_while_crit");
    taran_allowed = in.r_bool(0, "taran_allowed");
    keep_defaults_if_cut(*this, in);
}

void damage_handle_rec::save(u_archive& out) const
{
    out.w_str(0, "name", "stringz", name);
    out.w_u32(0, "id", "u32", id);
    out.w_fp32(0, "crit_damage", "fp32", crit_damage);
    out.w_fp32(0, "hit_damage", "fp32", hit_damage);
    out.w_u32(0, "crit_cooldown", "u32", crit_cooldown);
    out.w_u32(0, "hit_cooldown", "u32", hit_cooldown);
    out.w_u32(0, "dead_hit_cooldown", "u32", dead_hit_cooldown);
    // The inverse of the scaling in load, so that 1.571 in memory goes out as about 90 and loads
    // again as the same angle.
    out.w_fp32(0, "clamp_angle_min", "fp32", clamp_angle_min * radians_to_degrees);
    out.w_fp32(0, "clamp_angle_max", "fp32", clamp_angle_max * radians_to_degrees);
    out.w_fp32(0, "clamp_angle_speed", "fp32", clamp_angle_speed);
    out.w_fp32(0, "overpower", "fp32", overpower);
    out.w_u32(0, "long_crit_cooldown", "u32", long_crit_cooldown);
    out.w_bool(0, "play_crit_as_delta", "bool", play_crit_as_delta);
    out.w_bool(0, "hit_delta_while_crit", "bool", hit_delta_while_crit);
    out.w_bool(0, "taran_allowed", "bool", taran_allowed);
}
