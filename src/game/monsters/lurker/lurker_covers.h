#pragma once
// The lurker's cover queries: the cover kinds it knows, the link search by
// animation name (find_anim) and the blacklist escape evaluator that its
// escape and lair-to-lair scripts rate covers with. The brain's own cover
// operations (the climb-out search, the link validators) are in
// lurker_covers.cpp beside these.
//
// Kinds by the type class of a cover's type entry:
//   3  escape covers: passing one puts the lurker in safety; a path may
//      leave one only towards the brain's current cover; one with a pe link
//      into the lair is blacklisted;
//   4  the covers a pe link leads to from the lair (the climb-out search);
//   6  lairs;
//   11 lookouts.
//
// Threads: the brain's. The cover tables are only read (the link tables
// are sorted and resolved once under the manager's own lock).

#include "ai/cover/cover_evaluator.h"
#include "ai/cover/ucover.h"
#include "core/containers/u_hvector.h"
#include "core/strings/str_shared.h"

namespace lurker_covers {
inline constexpr u8 escape = 3;
inline constexpr u8 climb_out = 4;
inline constexpr u8 lair = 6;
inline constexpr u8 lookout = 11;
// The type class of a cover, or none (0xFF) when its type id is past the
// type table.
u8 kind_of(const ucover::cover& item);
} // namespace lurker_covers

// The animation name of the first cover link leaving `from` whose end cover
// is of `kind`, with `out` set to that cover; the empty name, `out`
// untouched, when no link matches.
str_shared find_anim(const gtl::weak_ptr<ucover::cover>& from, ucover::e_cover_type kind,
                     gtl::weak_ptr<ucover::cover>& out);

// The escape rating, lowered by a full turn (6.2831855) for a blacklisted
// cover: the escape covers whose pe link leads into the lair, which the
// lurker should not flee through. The brain refills the list before each
// search (lurker_brain_unit::dynamic_cover_eval).
class blacklist_escape_ev : public ai_cover_evaluator_escape {
public:
    static constexpr float penalty = 6.2831855f;

    // The instance of the calling thread, made on its first use: one search
    // at a time per thread, and brains that update in parallel never share
    // one.
    static blacklist_escape_ev& instance();

    bool rate_it(ucover::cover* item, const _vector& direction, float distance, float& rate, int& stop) override;
    const char* debug_name() const override { return "lurker / lair_to_lair"; }
    // The escape covers with a pe link into `lair` (none for no lair); the
    // old list is released first.
    void refill(const ucover::cover* lair);

    u_hvector<ucover::cover*, 4> blacklist;
};
