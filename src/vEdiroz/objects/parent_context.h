#pragma once
// parent_context: the byte of switches that travels with every change of a
// world object's parent through the parenting hooks.

#include "core/types.h"

struct parent_context {
    // Kind 2: the child is being destroyed with its parent's consent.
    static constexpr u8 kind_destroy = 2;

    u8 kind = 0;
};
