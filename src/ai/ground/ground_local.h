#pragma once
// Conversions shared by the graph's own files only.

#include "ai/nav/nav_kit.h"
#include "animation/skeleton/ground_pos.h"

namespace ground {

// An agent's user data while it is queued for destruction.
inline void* const going_mark = reinterpret_cast<void*>(uintptr_t(1));
inline bool going(const void* user_data)
{
    return user_data == going_mark;
}

inline nav::cPosition kit(const pos& p)
{
    return {p.x, p.y, p.cell};
}

inline pos ground_of(const nav::cPosition& p)
{
    return {p.x, p.y, p.cell};
}

} // namespace ground
