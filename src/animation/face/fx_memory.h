#pragma once
// The memory and the lock of the facial-animation layer (face.h).
//
// fx_alloc and fx_free are the layer's allocation callbacks: nine pools of
// fixed-size blocks serve the small sizes the layer asks for most (8, 12,
// 16, 32, 56, 64, 80, 96 and 312 bytes, each from a band of request sizes),
// every other size goes to the main heap with alignment 4 and the tag
// "FaceFXAllocator". A pool takes its chunks from the main heap and never
// gives them back: a speech never reaches the main heap for the common
// sizes. The pools live for the whole process, so an actor released late
// at exit still has a pool to return its blocks to.
//
// fx_lock is the spin lock around every call that changes the layer's
// state (actor instances made and deleted, ticks, events played and
// stopped, animation look-ups); it is not re-entrant and is held only
// around those calls.
//
// Threads: any; each pool has its own spin lock.

#include "core/threading/mutex.h"
#include "core/types.h"

void* fx_alloc(unsigned size);
// As fx_alloc; the file is ignored.
void* fx_alloc_dbg(unsigned size, const char* file);
// Gives back a block of fx_alloc; `size` must be the size it was asked for.
void fx_free(void* p, unsigned size);

// The block size of the pool that serves a request of `size` bytes; 0 when
// the main heap serves it.
u32 fx_pool_block(unsigned size);
// Chunks the pool of that block size holds (0 for sizes no pool has).
u32 fx_pool_chunks(u32 block);

extern threading::spin_lock fx_lock;

// Starts the layer with these callbacks when it is not running; the first
// actor load does it. Returns whether it runs.
bool facefx_start();
// Does nothing: the first actor load starts the layer.
void facefx_init();
// Shuts the layer down when it runs.
void facefx_destroy();
