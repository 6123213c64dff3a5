#pragma once
// ziruver_cover_evaluator: how the ziruver female rates a cover she might
// jump to (her cover search, cover_dijkstra.h, and the ordinary search she
// falls back on). Weights a, b, c (set_params; -1, -1, 1 by default):
//
//   b < 0: distances from her: a weighs the distance (with a < 0 farther
//          rates higher), -b how much the cover faces away from her; a
//          cover within 1 m gains 100;
//   b >= 0: distances from the target: a weighs nearness to it, b how much
//          the cover faces along the direction from the target;
//
// plus c times a primary random draw in [0, 1], less 200 for the cover she
// found last and 100 for the one before. Refused: her own cover, covers she
// cannot reach, covers outside the distance window, and ground covers with
// no link up to a live wall or ceiling cover.
//
//   ziruver_cover_evaluator& eval = ziruver_cover_evaluator::shared();
//   eval.init(female, enemy, 0.0f, 0.0f, 0);
//   eval.set_params(-1.0f, -1.0f, 1.0f);
//
// Threads: one instance per thread (shared()), used within one search.

#include "ai/cover/cover_evaluator.h"

class ziruver_female_brain_unit;

class ziruver_cover_evaluator : public ai_cover_evaluator_base {
public:
    using ai_cover_evaluator_base::init;
    using ai_cover_evaluator_base::set_params;

    // The instance of the calling thread: first made with no female and
    // both distances at minus infinity.
    static ziruver_cover_evaluator& shared();

    bool rate_it(ucover::cover* item, const _vector& direction, float distance, float& rate, int& stop) override;
    void set_params(float x, float y, float z) override
    {
        a = x;
        b = y;
        c = z;
    }
    void set_params() override {}
    const char* debug_name() const override { return "ziruver"; }

    float a = -1.0f, b = -1.0f, c = 1.0f;

private:
    ziruver_female_brain_unit* brain() const;
    // Whether a link leaving `item` leads up to a live wall or ceiling cover.
    static bool leads_up(const ucover::cover& item);
    // The distance terms of the two weightings; false when refused.
    bool from_female(const ucover::cover& item, float& rate) const;
    void from_target(const ucover::cover& item, const _vector& direction, float distance, float& rate) const;
};
