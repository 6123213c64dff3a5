#pragma once
// The level editor's choice lists: the editor hands a fill function its
// pattern and a list, and the function appends the values it offers for a
// field. The running game never builds these lists.

#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

namespace choose {

// What the editor is choosing for; the fill functions do not read it.
class pattern;

struct item {
    // The flags every fill function gives its items.
    static constexpr u32 default_flags = 0x01FEFFFF;

    str_shared value;
    str_shared caption;
    u32 flags = default_flags;
    // The object an item stands for; none in the game's lists.
    void* object = nullptr;
};

} // namespace choose

template <>
struct relocatable<choose::item> : std::true_type {};
