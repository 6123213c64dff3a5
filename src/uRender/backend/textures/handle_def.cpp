/*
 * Reads texture descriptions from archives and packs most of their numbers into small bit fields,
 * clamping values that would not fit. One static manager creates the descriptions from its pool,
 * and g_texture_manager gives the rest of the program access to it.
 */
#include "uRender/backend/textures/handle_def.h"

#include <cmath>

#include "core/log/log.h"

namespace textures {

namespace {

handle_manager the_manager;

// floor(value x scale) clamped to [low, high]; a value that is not a number,
// or whose code falls outside, gives the nearer bound and "!A".
u32 clamped_code(float value, double scale, s32 low, s32 high, const char* field, const str_shared& name)
{
    // A det_u_scale of 1.5 with scale 16 gives code 24.
    const double code = std::floor(double(value) * scale);
    // Comparisons with NaN are false, so NaN falls through to the clamping below and takes the low
    // bound.
    if (code >= low && code <= high)
        return u32(code);
    const s32 clamped = std::isnan(code) || code < low ? low : high;
    rlog("!A texture '%s': %s %g out of range, code %d", name.c_str(), field, double(value), clamped);
    return u32(clamped);
}

// The bump height code: floor(value x 127), at least 1 and at most 63.
// Values outside that range are clamped quietly, as the tools expect; only
// a value that is not a number is reported.
u32 bump_height_code(float value, const str_shared& name)
{
    if (std::isnan(value)) {
        rlog("!A texture '%s': bump_height is not a number, code 1", name.c_str());
        return 1;
    }
    // 0.25 gives floor(31.75) = 31, and 0.5 already reaches the cap of 63.
    const double code = std::floor(double(value) * 127.0);
    return code <= 0 ? 1u : code > 63 ? 63u : u32(code);
}

} // namespace

u32 size_exponent(u32 size, const char* name)
{
    if (size == 0 || size > 32768) {
        rlog("!A texture '%s': size %u out of range, exponent 0", name, size);
        return 0;
    }
    // The small addend keeps a logarithm that lands just below a whole number from being cut to
    // the exponent beneath. Other sizes round down: 1000 gives 9. The largest accepted size,
    // 32768, gives 15, the most four bits hold.
    return u32(std::log(double(size)) / std::log(2.0) + 0.00001) & 0xF;
}

// The object goes back to the manager instead of being deleted, so g_texture_manager must be valid
// whenever this runs.
void handle_def::destroy_me() { g_texture_manager->deallocate(this); }

// name must be set beforehand, as the range warnings print it; asset_manager::load() does so.
void handle_def::load_bin(archive_stream& in)
{
    bump_name = in.r_str(0, "bump_name");
    detail_name = in.r_str(0, "det_name");
    aux_name[0] = in.r_str(0, "aux0_name");
    aux_name[1] = in.r_str(0, "aux1_name");
    set(type_field, in.r_u8(0, "type"));
    set(width_field, size_exponent(in.r_u32(0, "width"), name.c_str()));
    set(height_field, size_exponent(in.r_u32(0, "height"), name.c_str()));
    set(bump_height_field, bump_height_code(in.r_fp32(0, "bump_height"), name));
    set(displ_type_field, in.r_u8(0, "displ_type"));
    displacement_height = in.r_fp32(0, "displ_height");
    set(animated_field, in.r_bool(0, "animated"));
    set(mipmapped_field, in.r_bool(0, "mipmapped"));
    set(streamable_field, in.r_bool(0, "streamable"));
    set(priority_field, in.r_u8(0, "priority"));
    set(det_u_field, clamped_code(in.r_fp32(0, "det_u_scale"), 16.0, 0, 0x3FF, "det_u_scale", name));
    set(det_v_field, clamped_code(in.r_fp32(0, "det_v_scale"), 16.0, 0, 0x3FF, "det_v_scale", name));
    set(det_intensity_field, clamped_code(in.r_fp32(0, "det_intesity"), 63.0, 0, 0x3F, "det_intesity", name));
    set(format_field, in.r_u8(0, "format"));
    average_color = in.r_u32(0, "avg_color");
}

// Leaves name alone, so a target whose file was damaged can still be found by it.
void handle_def::clear()
{
    bump_name = str_shared::empty;
    detail_name = str_shared::empty;
    aux_name[0] = str_shared::empty;
    aux_name[1] = str_shared::empty;
    packed = 0;
    displacement_height = 0;
    average_color = 0;
}

bool handle_def::check_crn(u32 type, u32 format, bool streamable, u32 average_color)
{
    if (!streamable || (type != 0 && type != 5))
        return false;
    const u32 top = average_color >> 24;
    // Format 0 passes only when the colour's top byte is 0x00 or 0xFF: 0x80FFFFFF is refused there
    // but accepted with any other format.
    return format != 0 || top == 0x00 || top == 0xFF;
}

handle_manager::handle_manager() : asset_manager("content\\textures\\", "texture") {}

void handle_manager::create(handle& out)
{
    out = m_pool.create();
}

} // namespace textures

// The address of a static object is a constant, so this pointer is set before constructors of
// static objects run; the manager itself is usable only after its own constructor.
textures::handle_manager* g_texture_manager = &textures::the_manager;
