#pragma once
// The renderer's array allocator over its pool "uRender".
//
// The renderer's arrays (u_vector<T, rmem_alloc>) take their storage from a
// 512 KiB pool, so that the many small per-frame and per-model lists stay
// together and off the main heap; when the pool cannot serve, a block comes
// from the main heap instead. A block is freed back to wherever its address
// says it came from.
//
// rmem_storage() is the renderer's memory record: the pool's handle and the
// spin lock that serialises every call on the pool. The pool is made on
// first use and destroyed at exit; blocks of the pool freed after that are
// ignored (their memory is gone with the pool).
//
// Threads: any thread may allocate and free; every pool call and its
// fallback to the main heap runs under the pool's spin lock, which is held
// for nothing else (a null free does not take it). Blocks are aligned to at
// least 16 bytes, more for elements that need it.

#include "core/containers/u_vector.h"
#include "core/memory/tlsf.h"
#include "core/threading/mutex.h"
#include "core/types.h"

struct rmem_record {
    threading::spin_lock lock;
    tlsf::heap* pool = nullptr;
    // The pool's address range, kept after the pool is destroyed so that
    // late frees of its blocks are recognised.
    const char* begin = nullptr;
    const char* end = nullptr;
};

rmem_record& rmem_storage();

// bytes from the pool, else from the main heap; null when neither can serve.
void* rmem_allocate(size_t bytes, u32 alignment);
// Null is allowed.
void rmem_free(void* block);

// The allocator policy of the renderer's arrays (see u_vector.h).
template <u32 Size, u32 Align>
struct rmem_alloc {
    static constexpr u32 alignment = Align > 16 ? Align : 16;

    static void* allocate(u32 count, const char* = nullptr) { return rmem_allocate(size_t(count) * Size, alignment); }
    static void deallocate(void* block, u32, const char* = nullptr) { rmem_free(block); }
};

// An array on the renderer pool, for lists that live with a frame or a
// model.
template <class T>
using r_vector = u_vector<T, rmem_alloc>;
