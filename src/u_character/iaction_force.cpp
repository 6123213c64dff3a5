/*
 * Reads and writes the parameters of the force and attraction actions as named archive fields.
 * Loading gathers the values in locals and assigns the members only after the archive reports no
 * failure, so a bad read cannot leave a half-updated object. Saving has to use the same names in
 * the same order as loading: the force spells them out in both methods, while the attraction takes
 * its floats from one shared table.
 */
#include "u_character/iaction_force.h"

#include <iterator>

#include "core/archive/u_archive.h"

namespace vs {

bool iaction_force::load_fields(u_archive& in)
{
    iaction_force read;
    read.min_amount = in.r_fp32(0, "min_amount");
    read.max_amount = in.r_fp32(0, "max_amount");
    read.max_influence_dst = in.r_fp32(0, "max_influence_dst");
    read.bone = in.r_str(0, "bone");
    read.dir = in.r_vec3f(0, "dir");
    read.flags0 = in.r_bool8(0, "flags0");
    if (in.failed())
        return false;
    min_amount = read.min_amount;
    max_amount = read.max_amount;
    max_influence_dst = read.max_influence_dst;
    bone = read.bone;
    dir = read.dir;
    flags0 = read.flags0;
    return true;
}

void iaction_force::save_fields(u_archive& out) const
{
    out.w_fp32(0, "min_amount", "fp32", min_amount);
    out.w_fp32(0, "max_amount", "fp32", max_amount);
    out.w_fp32(0, "max_influence_dst", "fp32", max_influence_dst);
    out.w_str(0, "bone", "stringz", bone);
    out.w_vec3f(0, "dir", "vec3f", dir);
    out.w_bool8_bits(0, "flags0", "bool8", flags0);
}

namespace {

// The attraction's twelve numbers in their stored order.
struct attraction_field {
    const char* name;
    float iaction_attraction::*field;
};
// Loading and saving both walk this table, so moving a row changes the stored order, and a float
// without a row is neither read nor written.
constexpr attraction_field attraction_fields[] = {
    {"min_distance", &iaction_attraction::min_distance}, {"max_distance", &iaction_attraction::max_distance},
    {"min_power", &iaction_attraction::min_power},       {"max_power", &iaction_attraction::max_power},
    {"near_power", &iaction_attraction::near_power},     {"far_power", &iaction_attraction::far_power},
    {"start_time", &iaction_attraction::start_time},     {"finish_time", &iaction_attraction::finish_time},
    {"start_modif", &iaction_attraction::start_modif},   {"finish_modif", &iaction_attraction::finish_modif},
    {"early_modif", &iaction_attraction::early_modif},   {"later_modif", &iaction_attraction::later_modif},
};

} // namespace

bool iaction_attraction::load_fields(u_archive& in)
{
    // The class has pure virtual methods, so no scratch object of it can be made as for the force;
    // read[i] holds the value of table row i until the failure test has passed.
    float read[std::size(attraction_fields)];
    for (size_t i = 0; i < std::size(attraction_fields); ++i)
        read[i] = in.r_fp32(0, attraction_fields[i].name);
    const str_shared bone = in.r_str(0, "satellite_bone");
    if (in.failed())
        return false;
    for (size_t i = 0; i < std::size(attraction_fields); ++i)
        this->*attraction_fields[i].field = read[i];
    satellite_bone = bone;
    return true;
}

void iaction_attraction::save_fields(u_archive& out) const
{
    for (const attraction_field& each : attraction_fields)
        out.w_fp32(0, each.name, "fp32", this->*each.field);
    out.w_str(0, "satellite_bone", "stringz", satellite_bone);
}

} // namespace vs
