#pragma once
// What a level script's cover evaluator offers those that need a cover:
// the script blocks (a cover evaluator block linked to the asking block's
// pin) and the NPC bodies that go to a cover the script chose. The blocks
// implement it (vs_blocks/npc/cover_evaluators.h); the bodies reach it
// through the go-to block's interface without knowing the block library.
//
// Game thread: an evaluator is read while its graph runs.

#include "ai/cover/ucover.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"

class uobject;

namespace vs {

class cover_evaluator {
public:
    // The far end of the evaluator's distance band as the level gave it
    // (unbounded for kinds that store none).
    virtual float distance() const = 0;
    // The best-rated cover within `radius` of `point` for `self`, rated
    // against `enemy` within the band low..high; empty when none rates.
    virtual gtl::weak_ptr<ucover::cover> find_near(uobject* self, uobject* enemy, float low, float high,
                                                   const _vector& point, float radius,
                                                   const ucover::cover_search_params& params) const = 0;
    // The best-rated cover of the whole level for `self` seen from `point`,
    // rated the same way, held in `locker` for `self` (really locked when
    // the params ask for the lock rules); false, `locker` empty, for none.
    virtual bool find_best(ucover::cover_locker& locker, uobject* self, uobject* enemy, float low, float high,
                           const _vector& point, const ucover::cover_search_params& params) const = 0;

protected:
    ~cover_evaluator() = default;
};

} // namespace vs
