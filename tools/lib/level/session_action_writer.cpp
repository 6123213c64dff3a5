/*
 * Builds script blocks, each pairing a block's type name with a callback that writes its fields to
 * an archive. The functions only hand over the callback; the writing happens when it is run with
 * an archive. Since the arguments are captured by value, the callback works from its own copies.
 * The order of the write calls is the order of the fields in the record, so lines inside a
 * callback must not be swapped.
 */
#include "level/session_action_writer.h"

#include "core/archive/u_archive.h"
#include "core/math/constants.h"
#include "core/math/matrix4.h"
#include "core/strings/str_shared.h"

namespace vfx {

namespace {

// Shared by quick save and quick load, which differ only in the block type. The [=] capture copies
// the string behind the `filename` reference, so the caller's string may be gone by the time the
// callback runs.
script_block filename_block(const char* type, const std::string& filename)
{
    return {type, [=](u_archive& out) { out.w_str(0, "filename", "stringz", str_shared(filename.c_str())); }};
}

} // namespace

script_block quick_save_block(const std::string& filename)
{
    return filename_block("actions/engine/quick_save", filename);
}

script_block quick_load_block(const std::string& filename)
{
    return filename_block("actions/engine/quick_load", filename);
}

script_block game_context_block(u16 location, u16 action)
{
    return {"actions/engine/presence", [=](u_archive& out) {
                out.w_u16(0, "context_location_id", "u16", location);
                out.w_u16(0, "context_action_id", "u16", action);
            }};
}

script_block link_block(const std::string& destination_bone, const std::string& source_bone, bool use_distance,
                        float distance)
{
    return {"actions/link", [=](u_archive& out) {
                out.w_str(0, "destination_bone", "bone_str", str_shared(destination_bone.c_str()));
                out.w_str(0, "source_bone", "bone_str", str_shared(source_bone.c_str()));
                // Both distance fields are written whatever `use_distance` says, so the record
                // keeps the same four fields in either case.
                out.w_bool(0, "use_pref_dist", "bool", use_distance);
                out.w_fp32(0, "pref_dist", "fp32", distance);
            }};
}

// The values are u8 and not bool because 255 has to survive as a third value beside 0 and 1.
// kinematic_block writes the same key as a bool and has no such value.
script_block change_physics_block(u8 kinematic, u8 breakable)
{
    return {"actions/set physics props", [=](u_archive& out) {
                out.w_u8(0, "kinematic", "u8", kinematic);
                out.w_u8(0, "breakable", "u8", breakable);
            }};
}

script_block kinematic_block(bool kinematic)
{
    return {"actions/kinematic", [=](u_archive& out) { out.w_bool(0, "kinematic", "bool", kinematic); }};
}

script_block block_breaking_block(bool block)
{
    return {"actions/block breaking", [=](u_archive& out) { out.w_bool(0, "block_breacking", "bool", block); }};
}

script_block zone_type_block(u8 type)
{
    return {"actions/zone type", [=](u_archive& out) { out.w_u8(0, "zone_type", "u8", type); }};
}

script_block play_hud_particles_block(const std::string& particles, u16 type, u8 flags)
{
    return {"actions/engine/play_hud_particles", [=](u_archive& out) {
                out.w_str(0, "particles", "particles, str_shared", str_shared(particles.c_str()));
                // The type is a u16 here but a u8 in stop_hud_particles_block under the same key,
                // so the two writes are not interchangeable.
                out.w_u16(0, "hud_particles_type", "u16", type);
                // The whole flag byte goes out as one field; the default 0x05 sets bits 0 and 2.
                out.w_bool8_bits(0, "particles_flags", "bool8", flags);
            }};
}

script_block stop_hud_particles_block(u8 type, bool deferred)
{
    return {"actions/engine/stop_hud_particles", [=](u_archive& out) {
                out.w_u8(0, "hud_particles_type", "u8", type);
                out.w_bool(0, "deferred_stop", "bool", deferred);
            }};
}

script_block play_particles_ex_block(const std::string& particles, u8 flags, const std::string& locator,
                                     bool force_y, float force_y_val, const _vec3<float>& offset)
{
    return {"actions/ext/play_particles_ex", [=](u_archive& out) {
                out.w_str(0, "particles", "particles, str_shared", str_shared(particles.c_str()));
                out.w_bool8_bits(0, "particles_flags", "bool8", flags);
                out.w_str(0, "locator", "locator_str", str_shared(locator.c_str()));
                out.w_bool(0, "force_y", "bool", force_y);
                out.w_fp32(0, "force_y_val", "fp32", force_y_val);
                // Starting from the identity leaves the axes unrotated and unscaled, and only the
                // translation row is replaced. An offset of {0, 2, 0} gives pose.c = {0, 2, 0, 1},
                // which is then converted to the 43T form that the field takes.
                _matrix pose = m4f_identity;
                pose.c = {offset.x, offset.y, offset.z, 1};
                out.w_pose_43T(0, "offset", "pose, matrix_43T", matrix4::to_43T(pose));
            }};
}

script_block sound_control_block(bool overwrite)
{
    return {"actions/play sound ex control",
            [=](u_archive& out) { out.w_bool(0, "interrupt_ovewrite", "bool", overwrite); }};
}

} // namespace vfx
