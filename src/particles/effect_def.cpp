/*
 * Reads an effect's record in its five versions, writes it back in the newest, and makes the
 * material its sprites are drawn with. A load goes through the base class, which calls back for
 * the fields here and then reads the action list; only when both succeed is the shader requested
 * from the global renderer, which must exist by then. Switches and small modes are packed into two
 * flag words on loading and unpacked one by one on saving.
 */
#include "particles/effect_def.h"

#include <algorithm>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/coloranim.h"
#include "vEdiroz/game/coloranim_library.h"

namespace upapi {

namespace {

u32 flag_if(bool set, u32 bit) { return set ? bit : 0; }

// Version 2 and older store the align type as two switches.
u32 align_of_switches(bool to_motion, bool face) { return !to_motion ? 0 : face ? 2 : 1; }

} // namespace

// The box starts inside out, its minimum above its maximum, and stays so unless the record forces
// one.
effect_def::effect_def(const str_shared& def_name)
    : effect_base_def(def_name),
      force_aabb_min{FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX},
      force_aabb_max{-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX}
{
}

effect_def::~effect_def() = default;

bool effect_def::framed() const
{
    // The limit is on the exponent: 3 means 8 frames per row and 15 means 32,768, while 16 makes
    // the sheet a single picture.
    return (frame_flags & fl_framed) != 0 && frame_count != 0 && frame_wcount_p2 <= 15;
}

void effect_def::mt_shader_create() { shader = g_particles_render->create_particles_shader(shader_name, texture_name); }

bool effect_def::_load(u_archive& in)
{
    // A record that ran past its data stops here, so no material is requested for a definition the
    // caller will drop.
    if (!effect_base_def::_load(in))
        return false;
    // Both names are needed; with either empty, `shader` stays as it was.
    if (shader_name.size() != 0 && texture_name.size() != 0)
        mt_shader_create();
    return true;
}

// Keys are read in the order _save_def writes them, and values that end up unused are read too,
// because a record stored in place is found by position. A new or widened field needs a higher
// version and a branch here for the older records.
void effect_def::_load_def(u_archive& in)
{
    const u16 version = in.r_u16(0, "version");
    initial_radius = std::min(in.r_fp32(0, "initial_radius"), max_initial_radius);
    // Seconds become whole milliseconds: 1.5 gives 1500, and a negative time gives 0, which means
    // unlimited here.
    time_limit = seconds_to_ms(in.r_fp32(0, "time_limit"));
    max_particles = in.r_u16(0, "max_particles");
    warmup_time = in.r_u32(0, "warmup_time");
    ext_shader_param = in.r_fp32(0, "ext_shader_param");
    particles_life_time = seconds_to_ms(in.r_fp32(0, "particles_life_time"));
    particle_max_size = in.r_fp32(0, "particle_max_size");
    u32 bits = 0;
    bits |= flag_if(in.r_bool(0, "fl_force_aabb"), fl_force_aabb);
    const _vec3<float> mn = in.r_vec3f(0, "force_aabb_mn");
    const _vec3<float> mx = in.r_vec3f(0, "force_aabb_mx");
    // The corners are sorted on each axis, so a record may give them in either order: x of 2 and
    // -1 gives a minimum of -1 and a maximum of 2.
    if (bits & fl_force_aabb) {
        force_aabb_min = {std::min(mn.x, mx.x), std::min(mn.y, mx.y), std::min(mn.z, mx.z), 0};
        force_aabb_max = {std::max(mn.x, mx.x), std::max(mn.y, mx.y), std::max(mn.z, mx.z), 0};
    }
    rate_anim = canim_lib->get_animation(in.r_str_borrowed(0, "rate_anim"));
    bits |= flag_if(in.r_bool(0, "fl_physx_enabled"), fl_physx_enabled);
    bits |= flag_if(in.r_bool(0, "fl_physx_anim_enabled"), fl_physx_anim_enabled);
    // The mask keeps the type within its three bits, 4 to 6; a larger number would spill into the
    // sort mode above it. A stored 9 becomes 1.
    bits |= u32(in.r_u8(0, "physx_type") & 7) << physx_type_shift;
    // Version 1 has only an on/off switch here, which becomes mode 0 or 1; later versions store
    // the mode as a byte.
    const u32 sort = version == 1 ? u32(in.r_bool(0, "fl_sort")) : in.r_u8(0, "fl_sort");
    bits |= (sort & 7) << sort_shift;
    // Up to version 4 this too is a switch, giving mode 0 or 1.
    const u32 velocity_mode = version <= 4 ? u32(in.r_bool(0, "fl_velocity_scale")) : in.r_u8(0, "fl_velocity_scale");
    bits |= velocity_mode & fl_velocity_scale_mask;
    u32 align = 0;
    if (version > 2) {
        align = in.r_u8(0, "fl_align_type");
    } else {
        // The first switch is read in a statement of its own, because the order in which call
        // arguments are evaluated is not fixed and the two reads must not swap.
        const bool to_motion = in.r_bool(0, "fl_align_to_motion");
        align = align_of_switches(to_motion, in.r_bool(0, "fl_face_align"));
    }
    bits |= (align & 7) << align_shift;
    bits |= flag_if(in.r_bool(0, "fl_adjust_by_aspect"), fl_adjust_by_aspect);
    u8 frames = 0;
    frames |= in.r_bool(0, "fl_framed") ? fl_framed : 0;
    frames |= in.r_bool(0, "fl_animated") ? fl_animated : 0;
    frames |= in.r_bool(0, "fl_random_frame") ? fl_random_frame : 0;
    frames |= in.r_bool(0, "fl_random_playback") ? fl_random_playback : 0;
    frames |= in.r_bool(0, "fl_random_start_frame") ? fl_random_start_frame : 0;
    frame_flags = frames;
    texture_name = in.r_str(0, "texture_name");
    shader_name = in.r_str(0, "shader_name");
    bits |= flag_if(in.r_bool(0, "fl_uv_flip_u"), fl_uv_flip_u);
    bits |= flag_if(in.r_bool(0, "fl_uv_flip_v"), fl_uv_flip_v);
    frame_size = in.r_vec2f(0, "frame_size");
    frame_wcount_p2 = in.r_u8(0, "frame_wcount_p2");
    frame_count = in.r_u16(0, "frame_count");
    // The archive's failure is remembered from before the array, so the log blames "frame_num"
    // only when this read caused it.
    const bool failed_before = in.failed();
    in.r_u16_array(0, "frame_num", frame_num);
    if (!failed_before && in.failed())
        rlog("! particles: \"%s\": the array \"frame_num\" of \"%s\" runs past the data", particles_file_name,
             name.c_str());
    frame_speed = in.r_fp32(0, "frame_speed");
    velocity_scale = in.r_vec3f(0, "velocity_scale");
    bits |= flag_if(in.r_bool(0, "fl_still_rot_local"), fl_still_rot_local);
    still_rotation = in.r_ang2f(0, "still_rotation");
    color_scale = in.r_fp32(0, "color_scale");
    bits |= flag_if(in.r_bool(0, "fl_use_parent_color"), fl_use_parent_color);
    // Before version 4 one factor serves all axes: 0.5 becomes 0.5, 0.5, 0.5.
    if (version > 3) {
        motion_factor = in.r_vec3f(0, "motion_factor");
    } else {
        const float factor = in.r_fp32(0, "motion_factor");
        motion_factor = {factor, factor, factor};
    }
    // The bits were gathered from zero in a local, so a second load keeps none of the earlier
    // flags.
    flags = bits;
}

void effect_def::_save_def(u_archive& out) const
{
    const bool forced = (flags & fl_force_aabb) != 0;
    // Whatever version was loaded, the newest is written, so every field below must take its
    // newest form: modes as bytes, the motion factor as a vector.
    out.w_u16(0, "version", "u16", newest_version);
    out.w_fp32(0, "initial_radius", "fp32", initial_radius);
    out.w_fp32(0, "time_limit", "fp32", ms_to_seconds(time_limit));
    // The record has 16 bits for this count. Clamping turns 70,000 into 65,535, where a plain cast
    // would wrap to 4,464.
    out.w_u16(0, "max_particles", "u16", u16(std::min<u32>(max_particles, 0xFFFF)));
    out.w_u32(0, "warmup_time", "u32", warmup_time);
    out.w_fp32(0, "ext_shader_param", "fp32", ext_shader_param);
    out.w_fp32(0, "particles_life_time", "fp32", ms_to_seconds(particles_life_time));
    out.w_fp32(0, "particle_max_size", "fp32", particle_max_size);
    out.w_bool(0, "fl_force_aabb", "bool", forced);
    // Without the flag the box holds the inside-out extremes, so zeros are written in its place;
    // loading reads them and ignores them.
    const _vec3<float> mn = forced ? _vec3<float>{force_aabb_min.x, force_aabb_min.y, force_aabb_min.z}
                                   : _vec3<float>{0, 0, 0};
    const _vec3<float> mx = forced ? _vec3<float>{force_aabb_max.x, force_aabb_max.y, force_aabb_max.z}
                                   : _vec3<float>{0, 0, 0};
    out.w_vec3f(0, "force_aabb_mn", "vec3f", mn);
    out.w_vec3f(0, "force_aabb_mx", "vec3f", mx);
    // An effect without a rate animation writes the empty name.
    out.w_str(0, "rate_anim", "stringz", rate_anim ? rate_anim->name : str_shared::empty);
    out.w_bool(0, "fl_physx_enabled", "bool", (flags & fl_physx_enabled) != 0);
    out.w_bool(0, "fl_physx_anim_enabled", "bool", (flags & fl_physx_anim_enabled) != 0);
    out.w_u8(0, "physx_type", "u8", u8(physx_type()));
    out.w_u8(0, "fl_sort", "u8", u8(sort_mode()));
    out.w_u8(0, "fl_velocity_scale", "u8", u8(velocity_scale_mode()));
    out.w_u8(0, "fl_align_type", "u8", u8(align_type()));
    out.w_bool(0, "fl_adjust_by_aspect", "bool", (flags & fl_adjust_by_aspect) != 0);
    out.w_bool(0, "fl_framed", "bool", (frame_flags & fl_framed) != 0);
    out.w_bool(0, "fl_animated", "bool", (frame_flags & fl_animated) != 0);
    out.w_bool(0, "fl_random_frame", "bool", (frame_flags & fl_random_frame) != 0);
    out.w_bool(0, "fl_random_playback", "bool", (frame_flags & fl_random_playback) != 0);
    out.w_bool(0, "fl_random_start_frame", "bool", (frame_flags & fl_random_start_frame) != 0);
    out.w_str(0, "texture_name", "stringz", texture_name);
    out.w_str(0, "shader_name", "stringz", shader_name);
    out.w_bool(0, "fl_uv_flip_u", "bool", (flags & fl_uv_flip_u) != 0);
    out.w_bool(0, "fl_uv_flip_v", "bool", (flags & fl_uv_flip_v) != 0);
    out.w_vec2f(0, "frame_size", "vec2f", frame_size);
    out.w_u8(0, "frame_wcount_p2", "u8", frame_wcount_p2);
    out.w_u16(0, "frame_count", "u16", frame_count);
    out.w_u16_array(0, "frame_num", "u16_array", frame_num);
    out.w_fp32(0, "frame_speed", "fp32", frame_speed);
    out.w_vec3f(0, "velocity_scale", "vec3f", velocity_scale);
    out.w_bool(0, "fl_still_rot_local", "bool", (flags & fl_still_rot_local) != 0);
    out.w_ang2f(0, "still_rotation", "ang2f", still_rotation);
    out.w_fp32(0, "color_scale", "fp32", color_scale);
    out.w_bool(0, "fl_use_parent_color", "bool", (flags & fl_use_parent_color) != 0);
    out.w_vec3f(0, "motion_factor", "vec3f", motion_factor);
}

} // namespace upapi
