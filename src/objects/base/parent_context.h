#pragma once
// parent_context: the byte of switches that travels with every change of a
// world object's parent through the parenting hooks. uobject itself reads
// only the attach bit; the others are for the kinds' hooks.

#include "core/types.h"

struct parent_context {
    // The first switch of attach.
    static constexpr u8 switch_0 = 1u << 0;
    // The child is being detached because it will be destroyed.
    static constexpr u8 kind_destroy = 1u << 1;
    // The third switch of attach; the flag of a reparent request.
    static constexpr u8 switch_2 = 1u << 2;
    // The change attaches the object to a point: the attach hooks run.
    static constexpr u8 to_point = 1u << 4;
    // The second switch of attach.
    static constexpr u8 switch_1 = 1u << 5;

    bool has(u8 bit) const { return (kind & bit) != 0; }

    u8 kind = 0;
};
