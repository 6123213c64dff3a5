/*
 * Sets start values for driven and dynamic bone records, moves them through an archive and writes
 * their display text. Bone and driver names pass through r_chosen and w_chosen, so load and save
 * agree on the tag around them. load leaves the ids at 0xFFFF, so a loaded record must be bound
 * again before the passes take it up.
 */
#include "animation/procedural/procedural_bones.h"

#include "animation/procedural/procedural_local.h"

#include <cstdio>

namespace procedural {

const component_token driver_component_tokens[6] = {
    {"angle X", component_angle_x},   {"angle Y", component_angle_y},   {"angle Z", component_angle_z},
    {"offset X", component_offset_x}, {"offset Y", component_offset_y}, {"offset Z", component_offset_z},
};

const component_token axis_component_tokens[4] = {
    {"none", component_none},
    {"angle X", component_angle_x},
    {"angle Y", component_angle_y},
    {"angle Z", component_angle_z},
};

str_shared r_chosen(archive_stream& in, const char* name)
{
    // The tag is a separate read ahead of the string here, while w_chosen hands it to w_str with
    // the value.
    in.r_debug_info_impl(0, name, "choose");
    return in.r_str(0, name);
}

void w_chosen(archive_stream& out, const char* name, const str_shared& text)
{
    out.w_str(0, name, "choose", text);
}

namespace {

// A component without a token is shown by its number.
const char* driver_token(u32 component, char (&number)[16])
{
    // The result may point into number, so the caller's buffer must outlive its use; component 9
    // comes back as "9".
    for (const component_token& token : driver_component_tokens)
        if (token.value == component)
            return token.name;
    std::snprintf(number, sizeof(number), "%u", component);
    return number;
}

} // namespace

void driven_bone::e_init(const str_shared& bone_name)
{
    bone = bone_name;
    // Equal limits keep a new record out of the driven pass, which would otherwise divide by their
    // difference.
    value_min = value_max = 0;
    bone_id = driver_id = driver_parent_id = 0xFFFF;
    component = component_angle_x;
}

void driven_bone::load(archive_stream& in)
{
    bone = r_chosen(in, "bone");
    driver = r_chosen(in, "driver");
    driver_parent = r_chosen(in, "driver_parent");
    component = in.r_u8(0, "component");
    twister = in.r_str(0, "twister");
    value_min = in.r_fp32(0, "value_min");
    value_max = in.r_fp32(0, "value_max");
    bone_id = driver_id = driver_parent_id = 0xFFFF;
}

void driven_bone::save(archive_stream& out) const
{
    w_chosen(out, "bone", bone);
    w_chosen(out, "driver", driver);
    w_chosen(out, "driver_parent", driver_parent);
    // Cut to one byte, as load reads it back with r_u8.
    out.w_u8(0, "component", "u8", u8(component));
    out.w_str(0, "twister", "stringz", twister);
    out.w_fp32(0, "value_min", "fp32", value_min);
    out.w_fp32(0, "value_max", "fp32", value_max);
}

void driven_bone::name(char* out) const
{
    char number[16];
    std::snprintf(out, display_name_size, "%s [%s]", bone.c_str(), driver_token(component, number));
}

void dynamic_bone::e_init(const str_shared& bone_name)
{
    bone = bone_name;
    // With both at zero the dynamic pass leaves the bone at its animated pose, unless a console
    // variable raises one of them.
    inertia = damping = 0;
    constraints = {0, 0, 0};
    bone_id = 0xFFFF;
}

void dynamic_bone::load(archive_stream& in)
{
    bone = r_chosen(in, "bone");
    inertia = in.r_fp32(0, "inertia");
    damping = in.r_fp32(0, "damping");
    constraints = in.r_vec3f(0, "constraints");
    bone_id = 0xFFFF;
}

void dynamic_bone::save(archive_stream& out) const
{
    w_chosen(out, "bone", bone);
    out.w_fp32(0, "inertia", "fp32", inertia);
    out.w_fp32(0, "damping", "fp32", damping);
    out.w_vec3f(0, "constraints", "vec3f", constraints);
}

void dynamic_bone::name(char* out) const
{
    std::snprintf(out, display_name_size, "dyn_%s", bone.c_str());
}

} // namespace procedural
