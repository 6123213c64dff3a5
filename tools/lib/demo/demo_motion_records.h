#pragma once
// The motion records of the graphs that the demo level's objects run, each
// saved and loaded back in the running engine. The demo graph plays only
// static motions, and a graph saves the records of the blocks it plays, so
// a saved game holds no cover or dynamic motion record; here each graph
// that holds the three kinds of motion source plays a record of each on
// its object's skeleton: its root's first static motion (in the demo
// body's graph, the every-kind part's "source/motion"), its root's first
// cover motion (the every-kind part's), and a dynamic motion of the
// skeleton's "walk" (the parametric motion's shared instance). Each record
// is started half a second back, stepped to the engine time, saved, loaded
// into a second record of its block and saved again: the two saves must be
// the same bytes.
//
// Tools code: the game thread of a running engine whose level has loaded,
// the game held (the engine time does not move during the check).

#include "core/types.h"

namespace vfx {

struct motion_record_check {
    // Graph objects whose graph holds a static and a cover motion.
    u32 objects = 0;
    // Records saved and loaded back (three per object).
    u32 records = 0;
    // Records that did not start, or whose second save differs (a line on
    // stdout for each).
    u32 differences = 0;
};

motion_record_check check_demo_motion_records();

} // namespace vfx
