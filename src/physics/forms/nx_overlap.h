#pragma once
// Scene overlaps through the world's group filter: a shape is tested when
// the bit of its collision group (the low five bits of its simulation
// filter word 0) is set in the query's group mask, and every shape the
// geometry overlaps goes to the receiver's on_hit, which decides what to
// keep: each shape once, an actor's shapes one after another. The query
// itself keeps nothing.
//
// Threads: any; the caller holds the scene's read lock around the query
// and around what on_hit reads of the shapes.

#include "core/types.h"
#include "physics/px/px.h"

class overlap_receiver {
public:
    virtual ~overlap_receiver() = default;
    // Asked before the shape is tested (after the group): false leaves it
    // out without the cost of the test.
    virtual bool wanted(px::shape& shape) { return (void)shape, true; }
    virtual void on_hit(px::shape& shape, px::rigid_actor& actor) = 0;
};

// `query_flags` chooses static and dynamic actors (px::query_flag);
// answers whether any shape reached the receiver.
bool nx_overlap(px::scene& scene, const px::geometry_holder& geometry, const px::transform& pose, u32 groups,
                u16 query_flags, overlap_receiver& receiver);
