#pragma once
// Cover evaluator blocks: how a level designer chooses the rule by which a
// block that needs a cover picks one. The designer links that block's
// output to an evaluator's "in"; the asking block finds it with
// target_ref::get_target_evaluator and runs its search through it. An
// evaluator does nothing of its own: signalling "in" has no effect.
//
//   "logic/ai/cover/nearest"          ai_cover_evaluator_nearest
//   "logic/ai/cover/dirrandom"        ai_cover_evaluator_dirrandom
//   "logic/ai/cover/near enemy"       ai_cover_evaluator_nearenemy
//   "logic/ai/cover/near player"      ai_cover_evaluator_nearplayer
//   "logic/ai/cover/hide"             ai_cover_evaluator_hide
//   "logic/ai/cover/escape"           ai_cover_evaluator_escape
//   "logic/ai/cover/random"           ai_cover_evaluator_random
//   "logic/ai/cover/mp/near"          ai_cover_evaluator_mp_near
//   "logic/ai/cover/mp/far"           ai_cover_evaluator_mp_far
//   "logic/ai/cover/mp/dm"            ai_cover_evaluator_mp_dm
//   "logic/ai/cover/mp/equidistant"   ai_cover_evaluator_mp_equidistant
//
// Each block holds one rating object of its kind (ai/cover/
// cover_evaluator.h); its level data is the editor position, then that
// object's own fields. A damaged record keeps the defaults ("!G").
//
// A search rates with a copy of the configured object, initialised for
// that one search: the per-search state (who searches, the enemy, the
// band) never reaches the block's parameters, so the distance value and
// the level data stay what the level gave, whichever blocks searched.
//
// Game thread: evaluators are read while their graph runs.

#include "ai/cover/cover_evaluator.h"
#include "ai/cover/script_cover_evaluator.h"
#include "ai/cover/ucover.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"
#include "objects/vs/vs_block.h"

class uobject;

namespace vs {

class vs_cover_evaluator : public block, public cover_evaluator {
public:
    pin_input in{this, on<&vs_cover_evaluator::dummy>{}};

    void dummy() {}
    cover_evaluator* dcast_cover_evaluator() override { return this; }
    void enumerate_input_pins(input_enumerator each) override { each(in, "in"); }

    float distance() const override { return configured().radius(); }

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    virtual const ai_cover_evaluator_base& configured() const = 0;

protected:
    // Reads the object's fields into a copy, kept only when the read held;
    // false leaves the object as it was.
    virtual bool read_fields(u_archive& in) = 0;
};

// The construction defaults of the rating objects the blocks hold: no
// searcher, no enemy, no centre, the band from minus infinity; the
// multiplayer kinds' bonuses and windows, no group.
void start_block_rating(ai_cover_evaluator_base& rating);
void start_block_rating(ai_cover_evaluator_nearest& rating);
void start_block_rating(ai_cover_evaluator_mp& rating);
void start_block_rating(ai_cover_evaluator_mp_near& rating);

template <class rating_kind>
class vs_cover_evaluator_of final : public vs_cover_evaluator {
public:
    vs_cover_evaluator_of() { start_block_rating(rating); }

    const ai_cover_evaluator_base& configured() const override { return rating; }
    gtl::weak_ptr<ucover::cover> find_near(uobject* self, uobject* enemy, float low, float high,
                                           const _vector& point, float radius,
                                           const ucover::cover_search_params& params) const override;
    bool find_best(ucover::cover_locker& locker, uobject* self, uobject* enemy, float low, float high,
                   const _vector& point, const ucover::cover_search_params& params) const override;

    rating_kind rating;

protected:
    bool read_fields(u_archive& in) override;
};

// Their searches and readers are made once, in cover_evaluators.cpp.
extern template class vs_cover_evaluator_of<ai_cover_evaluator_nearest>;
extern template class vs_cover_evaluator_of<ai_cover_evaluator_dirrandom>;
extern template class vs_cover_evaluator_of<ai_cover_evaluator_nearenemy>;
extern template class vs_cover_evaluator_of<ai_cover_evaluator_nearplayer>;
extern template class vs_cover_evaluator_of<ai_cover_evaluator_hide>;
extern template class vs_cover_evaluator_of<ai_cover_evaluator_escape>;
extern template class vs_cover_evaluator_of<ai_cover_evaluator_random>;
extern template class vs_cover_evaluator_of<ai_cover_evaluator_mp_near>;
extern template class vs_cover_evaluator_of<ai_cover_evaluator_mp_far>;
extern template class vs_cover_evaluator_of<ai_cover_evaluator_mp_dm>;
extern template class vs_cover_evaluator_of<ai_cover_evaluator_mp_equidistant>;

using vs_cover_evaluator_nearest = vs_cover_evaluator_of<ai_cover_evaluator_nearest>;
using vs_cover_evaluator_dirrandom = vs_cover_evaluator_of<ai_cover_evaluator_dirrandom>;
using vs_cover_evaluator_nearenemy = vs_cover_evaluator_of<ai_cover_evaluator_nearenemy>;
using vs_cover_evaluator_nearplayer = vs_cover_evaluator_of<ai_cover_evaluator_nearplayer>;
using vs_cover_evaluator_hide = vs_cover_evaluator_of<ai_cover_evaluator_hide>;
using vs_cover_evaluator_escape = vs_cover_evaluator_of<ai_cover_evaluator_escape>;
using vs_cover_evaluator_random = vs_cover_evaluator_of<ai_cover_evaluator_random>;
using vs_cover_evaluator_mp_near = vs_cover_evaluator_of<ai_cover_evaluator_mp_near>;
using vs_cover_evaluator_mp_far = vs_cover_evaluator_of<ai_cover_evaluator_mp_far>;
using vs_cover_evaluator_mp_dm = vs_cover_evaluator_of<ai_cover_evaluator_mp_dm>;
using vs_cover_evaluator_mp_equidistant = vs_cover_evaluator_of<ai_cover_evaluator_mp_equidistant>;

} // namespace vs
