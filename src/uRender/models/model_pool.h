#pragma once
// The pool of one model kind: a segregated_storage of N objects per block
// under a "segregated_storage" mutex, made on first use and kept for the
// life of the process, so that models still dying when static objects end
// go back to it safely. Each kind's mem_allocate and mem_deallocate are
// these two calls.

#include <new>

#include "core/memory/segregated_storage.h"
#include "core/threading/mutex.h"

namespace urender {

template <class Kind, u32 N = 256>
segregated_storage<Kind, N, threading::mutex>& kind_pool()
{
    static auto* storage = new segregated_storage<Kind, N, threading::mutex>("segregated_storage");
    return *storage;
}

// A pooled copy of `source`, or a default-made model for null; null when
// the pool cannot grow.
template <class Kind, u32 N = 256>
Kind* pool_allocate(const Kind* source)
{
    void* slot = kind_pool<Kind, N>().allocate();
    if (!slot)
        return nullptr;
    return source ? new (slot) Kind(*source) : new (slot) Kind();
}

// Ends the model and returns its slot.
template <class Kind, u32 N = 256>
void pool_deallocate(Kind* model)
{
    model->~Kind();
    kind_pool<Kind, N>().deallocate(model);
}

} // namespace urender
