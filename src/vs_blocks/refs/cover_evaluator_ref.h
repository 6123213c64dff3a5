#pragma once
// vs::cover_evaluator: the face of the blocks that carry a cover tactic
// (the "logic/ai/cover/..." blocks). A block linked to an output of a
// cover-seeking action answers block::dcast_cover_evaluator with it, and
// the action rates its search's candidates with the tactic
// (target_ref::get_target_evaluator).
//
// Threads: the thread that runs the graph; one search at a time uses the
// tactic.

class ai_cover_evaluator;

namespace vs {

class cover_evaluator {
public:
    virtual ~cover_evaluator() = default;
    // The tactic, configured from the block's level data.
    virtual ai_cover_evaluator& evaluator() = 0;
};

} // namespace vs
