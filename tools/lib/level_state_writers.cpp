/*
 * Writes level state records field by field into a u_archive that the caller supplies. The order
 * of the calls is the order of the stored fields, so moving one changes the format. The startup
 * writer opens its own section and ends with the item list, while the other writers put their
 * fields straight into the given archive.
 */
#include "level_state_writers.h"

#include <cstring>

#include "core/archive/u_archive.h"
#include "core/strings/str_shared.h"

namespace vfx {

namespace {

void put_choice(u_archive& out, const char* key, const std::string& text)
{
    out.w_str(0, key, "choose", str_shared(text.c_str()));
}

} // namespace

void write_level_items(u_archive& out, const std::vector<u16>& items, u8 bought_filters)
{
    {
        // The inner scope destroys the array writer before the filter count goes out.
        auto rows = out.w_array(0, "weapon_items_link", "rec_%04d", u32(items.size()));
        for (u16 id : items)
            (*rows->next())->w_entity_link(0, "items", "entity_link, uobject_link", id);
    }
    out.w_u8(0, "bought_filters_count", "u8", bought_filters);
}

void write_level_startup(u_archive& out, const level_startup_record& record)
{
    const u_archive::ptr startup = out.do_w_section(0, "startup", "section");
    write_environment_state(*startup, record.environment);
    put_choice(*startup, "track", record.track);
    put_choice(*startup, "envmap", record.envmap);
    startup->w_color_vec4f(0, "envmap_factor", "color, vec4f",
                           {record.envmap_factor[0], record.envmap_factor[1], record.envmap_factor[2],
                            record.envmap_factor[3]});
    put_choice(*startup, "color_cube", record.color_cube);
    startup->w_fp32(0, "dao_base", "fp32", record.dao_base);
    startup->w_fp32(0, "view_distance", "fp32", record.view_distance);
    put_choice(*startup, "next_level", record.next_level);
    put_choice(*startup, "back_music", record.back_music);
    write_level_items(*startup, record.items, record.bought_filters);
}

std::function<void(u_archive&)> level_startup(const level_startup_record& record)
{
    // The record is captured by value, so the returned writer stays valid after the argument,
    // possibly a default temporary, is gone.
    return [record](u_archive& out) { write_level_startup(out, record); };
}

void write_particle_info(u_archive& out, const particle_info_record& record)
{
    matrix_43T pose;
    // Copies the rows unchanged, with no transposing; the record's 3x4 floats must match pose.m in
    // size and order.
    std::memcpy(pose.m, record.pose, sizeof(pose.m));
    out.w_pose_43T(0, "m", "pose, matrix_43T", pose);
    out.w_vec3f(0, "v", "vec3f", {record.v[0], record.v[1], record.v[2]});
    out.w_str(0, "n", "stringz", str_shared(record.name.c_str()));
    out.w_u16(0, "p", "u16", record.parent);
    out.w_str(0, "b", "stringz", str_shared(record.locator.c_str()));
    out.w_u32(0, "t", "u32", record.life_time);
    out.w_u32(0, "ac", "u32", record.color);
}

void write_input_state(u_archive& out, s32 state, const std::vector<s32>& bindings, u32 count)
{
    out.w_s32(0, "state", "s32", state);
    out.w_debug_info_impl(0, "bindings", "s32_array");
    // Goes straight to the storage: a u16 count, then the raw values. An explicit count changes
    // only the number written, so two bindings with count 5 store 5 followed by two values.
    out.storage()->w_fixed(u16(count == ~0u ? bindings.size() : count));
    for (s32 value : bindings)
        out.storage()->w_fixed(value);
}

} // namespace vfx
