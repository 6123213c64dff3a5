#pragma once
// Two world objects that level graphs drive, as much of them as the graphs
// need so far:
//
//   stretchy_man   a creature that stretches toward an object; vs_object
//                  aims it at one (its aiming sequence), an empty
//                  reference returns it to rest
//   breakable_ice  ice that cracks; vs_crack cracks it toward a point, or
//                  with the invalid point (every component the largest
//                  float) picks one of its four crack variants itself
//
// Their sequences and crack models belong to the world objects' subsystem,
// which fills them in; these keep what was asked, so that the kinds' own
// updates and the tests read it.
//
// Threads: the thread that updates the object, under its owner lock.

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"
#include "objects/base/uobject.h"
#include "objects/kinds/centity.h"

class stretchy_man : public centity {
public:
    stretchy_man* dcast_stretchy_man() override { return this; }

    void vs_object(const object_ref& object) { aim = object; }
    // What the stretchy man reaches for; empty at rest.
    object_ref aim;
};

class breakable_ice : public uobject {
public:
    static constexpr u32 variant_count = 4;
    // The variant of a crack toward a point.
    static constexpr u8 toward_point = 0xFF;

    breakable_ice* dcast_breakable_ice() override { return this; }

    void vs_crack(const _vector& point);

    bool cracked = false;
    u8 crack_variant = toward_point;
    _vector crack_point{0, 0, 0, 0};
};
