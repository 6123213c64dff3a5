/*
 * Writes a hud container's saved state, and separately its timer motions, as named archive keys in
 * a fixed sequence. The state goes either into an archive the caller already holds or into a new
 * byte buffer; both routes run the same code and so carry the same keys.
 */
#include "game_data/hud_container_writer.h"

#include "core/archive/u_archive.h"
#include "core/fs/compression.h"

namespace vfx {

namespace {

// The saved form of a number value: its kind (4, fp32), then the value.
void write_number(u_archive& out, float value)
{
    out.w_u8(0, "_value_type", "u8", 4);
    out.w_fp32(0, "value", "fp32", value);
}

void write_finish(u_archive& out, const hud_container_state& state)
{
    // An empty target writes type 0 alone; finish_object and finish_entity are then ignored.
    if (state.finish_target.empty()) {
        out.w_u8(0, "type", "u8", 0);
        return;
    }
    out.w_u8(0, "type", "u8", 2);
    out.w_u8(0, "valid", "u8", 1);
    out.w_str(0, "name", "stringz", str_shared(state.finish_object.c_str()));
    out.w_u16(0, "entity", "u16", state.finish_entity);
    // The target goes out only as a checksum of its characters, without the closing zero.
    out.w_u32(0, "code", "u32", compression::crc32(state.finish_target.data(), state.finish_target.size()));
}

} // namespace

bytes hud_container_state_bytes(const hud_container_state& state, u8 options)
{
    return archive_bytes(options, [&](u_archive& out) { write_hud_container_state(out, state); });
}

void write_hud_container_state(u_archive& out, const hud_container_state& state)
{
    out.w_u32(0, "_anim_time", "u32", state.anim_time);
    out.w_u32(0, "_anim_end_time", "u32", state.anim_end_time);
    out.w_u8(0, "flags0", "bool8", state.flags0);
    out.w_str(0, "_anim", "stringz", str_shared(state.anim.c_str()));
    out.w_u32(0, "_anim_mark", "u32", state.anim_mark);
    // value_count replaces the written number only: with 5 given and two values held, 5 goes out,
    // then two values.
    out.w_u32(0, "_param_values", "u32", state.value_count.value_or(u32(state.values.size())));
    for (float value : state.values)
        write_number(out, value);
    write_finish(out, state);
    // flags0 is not adjusted to match: a caller that sets item_state sets bit 4 (0x10) itself.
    if (state.item_state)
        state.item_state(out);
}

void write_hud_time_motions(u_archive& out, const hud_time_motions& motions)
{
    // names[i] is written under keys[i], so names[2] becomes "anim_time_out".
    constexpr const char* keys[7] = {"anim_time_in",          "anim_time",         "anim_time_out",
                                     "anim_lighter_time_in",  "anim_lighter_time", "anim_lighter_time_out",
                                     "anim_lighter_time_out_fast"};
    for (u32 i = 0; i < 7; ++i)
        out.w_str(0, keys[i], "stringz", str_shared(motions.names[i].c_str()));
}

} // namespace vfx
