#pragma once
// Command replay and the backend lock.
//
// cb_replay turns a closed command block (backend_layer.h) into calls on a
// device: it first runs the device's deferred uploads, then decodes every
// command up to the end word. Pointer operands of render-target, geometry
// and copy commands get a counted reference for the duration of the call; a
// buffer or texture already dying is passed as null. An opcode outside the
// table stops the process with a "! [STOP]" line naming it.
//
// backend_lock (recursive, "rbackend") is held by whoever calls into
// OpenGL: the replay, the recorder's kickoff, vb_commit and task, the
// device's frame begin, and the device's resource work from any thread.
// Whatever replays takes the texture server's lock first (replay_lock,
// backend_layer.h).

#include "core/threading/mutex.h"
#include "core/types.h"

namespace urender {
class cbackend_base;
}

extern threading::mutex backend_lock;

// Replays one closed block into `device`. The caller holds backend_lock.
void cb_replay(const u32* block, urender::cbackend_base& device);
