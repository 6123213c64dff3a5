/*
 * Reads and writes the motion options embedded in an owning block. Both methods use the same
 * fields in the same order. Loading gathers values in locals and commits them after one failure
 * check that covers all four reads, so the record changes whole or not at all.
 */
#include "vs_blocks/actions/vs_check_action.h"

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"

namespace vs {

void anim_ex::load_dynamic(u_archive& in, const char* script)
{
    (void)archive_fields::r_reference(in, 0, "dbg_object_model", "ref_model");
    str_shared attach_point = archive_fields::r_reference(in, 0, "object_attp_id", "locator_str");
    const u8 read_flags = in.r_bool8(0, "flags0");
    const float offset = in.r_fp32(0, "p2p_offset");
    if (in.failed()) {
        rlog("!G script [%s]: damaged motion options, defaults kept", script);
        return;
    }
    object_attp_id = attach_point;
    // Bits 0..5 come from the archive and bits 6 and 7 survive: flags 0xC1 with 0x3E read gives
    // 0xC0 | 0x3E = 0xFE.
    flags = u8((flags & ~stored_flags) | (read_flags & stored_flags));
    p2p_offset = offset;
}

void anim_ex::save_dynamic(u_archive& out) const
{
    out.w_str(0, "dbg_object_model", "ref_model", str_shared());
    out.w_str(0, "object_attp_id", "locator_str", object_attp_id);
    out.w_bool8_bits(0, "flags0", "bool8", u8(flags & stored_flags));
    out.w_fp32(0, "p2p_offset", "fp32", p2p_offset);
}

} // namespace vs
