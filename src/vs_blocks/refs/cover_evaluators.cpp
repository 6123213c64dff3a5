/*
 * Loads and saves the tactic's level data directly after the block's own, in the same order both
 * ways.
 */
#include "vs_blocks/refs/cover_evaluators.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"

namespace vs {

void vs_cover_evaluator_nearest::load_dynamic(u_archive& in_archive, u16 version)
{
    block::load_dynamic(in_archive, version);
    // A temporary takes the read, so a record that fails partway cannot leave rate half changed.
    ai_cover_evaluator_nearest stored;
    stored.load_dynamic(in_archive);
    if (in_archive.failed()) {
        rlog("!G script [%s]: damaged cover evaluator, defaults kept", dbg_script());
        return;
    }
    rate = stored;
}

void vs_cover_evaluator_nearest::save_dynamic(u_archive& out) const
{
    block::save_dynamic(out);
    rate.save_dynamic(out);
}

} // namespace vs
