#pragma once
// The harpy's choice of the cover to fly to: a shortest-path search over
// the cover manager's links from the cover it sits at, which ends on a
// perch (a cover of the perch inner type) near a reference point, the
// enemy or the harpy itself.
//
// Every link costs one step whatever its own cost field says, but a link
// whose cost is above max_link_cost is never taken, and a link into or out
// of a cover held by somebody else costs held_penalty more: a held perch
// stays reachable but only as a detour. Path costs saturate at the largest
// u32, so a long detour never wraps round to look cheap.
//
// The open list is a bucket queue over costs 0 to 1000 (4096 buckets, each
// a list in ascending cost, the newest first among equal costs), at most
// max_vertices covers per search: a cover reached when they are all taken
// is not added. A per-search index table (one entry per cover plus one)
// comes from the memory manager, zeroed, and is freed on every way out.
//
// The search stops early: a perch at path cost 4 to 999 that is the
// nearest to the reference point so far and lies within 10 m of it ends it
// at once, and once a candidate is held at most 101 covers are expanded.
//
//   harpy_search::cover_graph_query q{start, enemy_point, harpy, now};
//   ucover::cover* perch = harpy_search::find_perch(*ucover_manager, q);
//
// Threads: the thread that updates the harpy's brain; the fixed storage is
// per thread, so two brains updated on two workers do not share it. The
// manager's link table is sorted first when out of order (its own lock).

#include "ai/cover/ucover.h"
#include "ai/movement/movement_math.h"
#include "core/containers/sbitarray.h"
#include "core/math/matrix.h"
#include "core/types.h"

class uobject;

namespace harpy_search {

using group_bits = sbitarray<256>;

// The inner cover types the harpy cares about: perches its searches and
// walks end on, and covers that count only while the enemy (as a
// destination) or the harpy (as a start) stands within their radius.
inline constexpr u8 perch_type = 6;
inline constexpr u8 near_only_type = 12;

inline constexpr u32 max_vertices = 512;
inline constexpr u32 buckets = 4096;
inline constexpr u32 bucket_span = 1000;
inline constexpr u32 max_link_cost = 999999;
inline constexpr u32 held_penalty = 1000;
inline constexpr u32 expansions_after_candidate = 101;

struct cover_graph_query {
    const ucover::cover* start = nullptr;
    // The point the perch should lie near (squared distances).
    _vector reference{0, 0, 0, 1};
    // The searcher: a cover it holds itself is not occupied.
    const uobject* self = nullptr;
    // Engine ms: a cover closed to others until its next_lock is occupied.
    u32 now = 0;
    // Both given: a link is skipped when either end fails the group test.
    const group_bits* allowed = nullptr;
    const group_bits* forbidden = nullptr;
};

// The chosen perch, or null (no start, no reachable perch, or no memory
// for the index table).
ucover::cover* find_perch(ucover::manager& covers, const cover_graph_query& query);

// Whether a path of usable links (cost at most max_link_cost) leads from
// `from` to `to`; a breadth-first walk of at most max_vertices covers.
bool linked(ucover::manager& covers, const ucover::cover& from, const ucover::cover& to);

using movement_math::squared_distance;

// The bucket of a path cost.
u32 bucket_of(u32 cost);
// a + b, the largest u32 instead of wrapping.
inline u32 add_saturated(u32 a, u32 b) { return a > 0xFFFFFFFFu - b ? 0xFFFFFFFFu : a + b; }
// Whether the cover passes the group sets: it fails when `allowed` is not
// empty and neither of its groups is in it, or when one of its groups is
// in `forbidden` (a group of 255 counts as none).
bool passes_groups(const ucover::cover& item, const group_bits& allowed, const group_bits& forbidden);
// Held by another than `self`: a live lock owner, or closed until its
// next_lock.
bool occupied(const ucover::cover& item, const uobject* self, u32 now);

} // namespace harpy_search
