#pragma once
// _shell_sort: the engine's in-place sort for sorted tables (type tables,
// cover links, query results, batch inserts).
//
// Shell sort over the gaps 3h + 1 (..., 40, 13, 4, 1): no allocation, no
// recursion, O(n^1.5) at worst, quick on the small and nearly sorted tables
// it gets. Not stable: equal elements may change order.

#include <utility>

#include "core/types.h"

// Calls visit(gap) for every gap a sort of `count` elements uses, largest
// first; the last gap is 1. Gaps not below `count` are visited too: the sort
// skips them.
template <class Visit>
void shell_sort_gaps(u32 count, Visit visit)
{
    if (count == 0)
        return;
    u32 gap = 1;
    if (count >= 3) {
        u32 h = 1;
        while (3 * h < count / 3)
            h = 3 * h + 1;
        gap = 3 * h + 1;
    }
    for (;; gap /= 3) {
        visit(gap);
        if (gap <= 2)
            return;
    }
}

// Sorts `count` elements from `first` so that less(b, a) is false for every
// a before b. An element moves down only while it is strictly less than the
// one a gap before it.
template <class T, class Less>
void _shell_sort(T* first, u32 count, Less less)
{
    shell_sort_gaps(count, [&](u32 gap) {
        if (gap >= count)
            return;
        for (u32 i = gap; i < count; ++i) {
            if (!less(first[i], first[i - gap]))
                continue;
            T moving(std::move(first[i]));
            u32 j = i;
            do {
                first[j] = std::move(first[j - gap]);
                j -= gap;
            } while (j >= gap && less(moving, first[j - gap]));
            first[j] = std::move(moving);
        }
    });
}
