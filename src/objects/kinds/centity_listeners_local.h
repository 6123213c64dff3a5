#pragma once
// The walk of an entity's listener lists (centity.h), shared by the
// entity's own files only.
//
// A listener may leave the list while it is called (a trigger that unlinks
// itself or another) or even be destroyed then (its graph unloaded): the
// walk goes over a copy of the list and calls an entry only while the list
// still holds it, so a listener that left is never called again. The copy
// lies on the stack for the usual few listeners; a single one is called
// directly. Game thread.

#include <algorithm>

#include "core/containers/u_vector.h"
#include "core/types.h"

template <class T, class F>
void for_each_listener(const u_vector16<T*>& list, F call)
{
    const u32 count = list.size();
    if (count <= 1) {
        if (count == 1)
            call(list[0]);
        return;
    }
    constexpr u32 on_stack = 8;
    T* local[on_stack];
    u_vector16<T*> spilled;
    T** copy = local;
    if (count > on_stack) {
        if (!spilled.reserve(count))
            return;
        for (T* listener : list)
            (void)spilled.push_back(listener);
        copy = spilled.data();
    } else {
        std::copy(list.begin(), list.end(), local);
    }
    for (u32 i = 0; i < count; ++i)
        if (std::find(list.begin(), list.end(), copy[i]) != list.end())
            call(copy[i]);
}
