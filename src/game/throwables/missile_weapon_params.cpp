/*
 * Moves a missile's parameter record between an archive and memory, driven by two tables that pair
 * a key with the float member it fills. load and save walk the same tables in the same order, with
 * the differently typed keys read and written by hand between them, so one table entry serves both
 * directions. The material travels as a name in the file and as a library index in memory.
 */
#include "game/throwables/missile_weapon_params.h"

#include "core/archive/u_archive.h"
#include "vEdiroz/game/game_material.h"

namespace {

using missile = missile_weapon_static_params;

// A pointer to member lets one loop fill any float of any record; adding an entry adds the key to
// load and save at once.
struct missile_float_field {
    const char* key;
    float missile::*value;
};
// The numbers between "can_attach" and "throw_ang_vel", in file order.
constexpr missile_float_field flight_fields[] = {
    {"msl_power", &missile::msl_power},         {"msl_impulse", &missile::msl_impulse},
    {"msl_fire_distance", &missile::msl_fire_distance}, {"msl_speed", &missile::msl_speed},
    {"fire_dispersion", &missile::fire_dispersion}, {"fly_damp", &missile::fly_damp},
    {"ang_damp", &missile::ang_damp},           {"not_fly_speed", &missile::not_fly_speed},
};
// Those after it.
constexpr missile_float_field impact_fields[] = {
    {"throw_parent_vel_coef", &missile::throw_parent_vel_coef},
    {"throw_parent_attached_vel_coef", &missile::throw_parent_attached_vel_coef},
    {"penetrate_depth", &missile::penetrate_depth},
    {"wallmark_size", &missile::wallmark_size},
    {"fade_impulse_coef", &missile::fade_impulse_coef},
};

} // namespace

void missile_weapon_static_params::load(u_archive& in, u16 version)
{
    (void)version;
    using_action = in.r_str(0, "using_action");
    can_attach = in.r_bool(0, "can_attach");
    for (const missile_float_field& field : flight_fields)
        this->*field.value = in.r_fp32(0, field.key);
    throw_ang_vel = in.r_vec3f(0, "throw_ang_vel");
    for (const missile_float_field& field : impact_fields)
        this->*field.value = in.r_fp32(0, field.key);
    // Resolved once here, so the game material library must already hold its materials when a
    // record loads.
    material = game_material::instance().find(in.r_str(0, "material"));
    pin_gap_limit = pin_gap;
}

void missile_weapon_static_params::save(u_archive& out) const
{
    out.w_str(0, "using_action", "stringz", using_action);
    out.w_bool(0, "can_attach", "bool", can_attach);
    for (const missile_float_field& field : flight_fields)
        out.w_fp32(0, field.key, "fp32", this->*field.value);
    out.w_vec3f(0, "throw_ang_vel", "vec3f", throw_ang_vel);
    for (const missile_float_field& field : impact_fields)
        out.w_fp32(0, field.key, "fp32", this->*field.value);
    // no_material is no valid index, so it is tested before the library is asked and goes out as
    // an empty name.
    const str_shared name =
        material == game_material::library::no_material ? str_shared() : game_material::instance().name(material);
    out.w_str(0, "material", "stringz", name);
}
