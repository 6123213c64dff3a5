#pragma once
// The locomotion tables that movement planning asks of an animation graph
// (graph_runner::loco_params, filled by the graph's locomotion state): one
// item per motion of the locomotion set, one blend per parameter blender.
// A blend points at the items and blends of its sources, so the tables are
// read where they were filled: copying the vectors keeps the pointers of
// the originals.

#include "animation/motion/motion.h"
#include "core/containers/u_hvector.h"
#include "core/containers/u_svector.h"
#include "core/containers/u_vector.h"

namespace uskeleton::loco {

struct item {
    // The caller's own field; the graph sets it to 0.
    u64 user = 0;
    // Seconds.
    float length = 0;
    // The jump and landing frames as fractions of the motion's frame
    // intervals.
    float jump = 0;
    float land = 0;
    // The whole motion's root movement; the identity when it has none.
    motion_key movement;
    // Up to four points of the root path, in the owner's local frame.
    u_svector<_vector, 4> points;
};

struct blend {
    // The caller's own field; the graph sets it to 0.
    u64 user = 0;
    // The blender's graph parameter.
    u16 param_id = 0xFFFF;
    // One per source pin, in pin order: the source's item when it is a
    // motion of the table, null otherwise.
    u_hvector<item*, 2> items;
    // One per source that is no such motion, in source order: the blend
    // made from that source, null when it is no blender of the set.
    u_hvector<blend*, 2> blends;
    // The blender's key per source pin.
    u_hvector<float, 2> keys;
};

} // namespace uskeleton::loco

namespace as {

// The tables as block_data::loco_params fills them.
struct loco_items : u_vector<uskeleton::loco::item> {};
struct loco_blends : u_vector<uskeleton::loco::blend> {};

} // namespace as
