#pragma once
// Cover evaluator blocks: a level designer links the cover output of an
// action that seeks a cover to one of these, and the action rates its
// search's candidates with the tactic the block holds
// (target_ref::get_target_evaluator). The block does nothing itself: its
// one input, "in", only carries the link.
//
//   vs::cover_evaluator            the face such a block answers
//                                  block::dcast_cover_evaluator with
//   "logic/ai/cover/nearest"       vs_cover_evaluator_nearest: the
//                                  nearest-cover tactic; level data after
//                                  the editor position: "dist_coef",
//                                  "dir_coef", "direct_path_coef",
//                                  "max_distance" (fp32 each)
//
// The other tactics' blocks are still placeholders (pending_blocks.h).
//
// Threads: the thread that runs the graph; one search at a time uses the
// tactic, which each search initialises afresh.

#include "ai/cover/cover_evaluator.h"
#include "objects/vs/vs_block.h"

namespace vs {

class cover_evaluator {
public:
    virtual ~cover_evaluator() = default;
    // The tactic, configured from the block's level data.
    virtual ai_cover_evaluator& evaluator() = 0;
};

class vs_cover_evaluator_nearest final : public block, public cover_evaluator {
public:
    pin_input in{this, on<&vs_cover_evaluator_nearest::dummy>{}};
    ai_cover_evaluator_nearest rate;

    vs_cover_evaluator_nearest() { rate.max_distance = 0.0f; }

    cover_evaluator* dcast_cover_evaluator() override { return this; }
    ai_cover_evaluator& evaluator() override { return rate; }
    void enumerate_input_pins(input_enumerator each) override { each(in, "in"); }
    void dummy() {}

    void load_dynamic(u_archive& in_archive, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

} // namespace vs
