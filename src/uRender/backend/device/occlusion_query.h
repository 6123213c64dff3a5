#pragma once
// Occlusion queries: how many samples pass the depth test between a begin
// and an end command of the stream.
//
// The device owns one server with a fixed pool of OpenGL query objects
// (1,536). The render front takes a slot for a query (_alloc or _begin),
// records the begin and end commands around its test geometry (the replay
// calls i_begin / i_end for queries that hold a slot), and later reads the
// result with _get, which returns the slot to the pool.
//
// Threads: slots are taken and returned on the rendering thread (the free
// list has no lock); begin and end run in the replay under backend_lock;
// results are read on the thread that owns the context.

#include "core/containers/u_vector.h"
#include "core/types.h"
#include "uRender/rmem_alloc.h"

// One query: its slot (an OpenGL query name, 0 for none) and the sequence
// number it was given when it took the slot.
struct _occlusion_query {
    u32 slot = 0;
    u32 sequence = 0;

    _occlusion_query() = default;
    // A query that still holds a slot gives it back to the device's server.
    ~_occlusion_query();
    _occlusion_query(const _occlusion_query&) = delete;
    _occlusion_query& operator=(const _occlusion_query&) = delete;
};

class _occlusion_query_server {
public:
    // The answer of _get for a query without a slot or without a result.
    static constexpr u32 no_result = 0xFFFF;
    static constexpr u32 pool_size = 1536;

    // Makes the pool: pool_size names through i_create, the first made
    // taken first.
    virtual void _construct();
    // Empties and frees the free list.
    virtual void _destruct();
    virtual ~_occlusion_query_server();

    // A new query name.
    virtual u32 i_create() = 0;
    // The samples counted for the slot, or no_result.
    virtual u32 i_get(u32 slot) = 0;
    virtual void i_begin(u32 slot) = 0;
    virtual void i_end(u32 slot) = 0;
    // Predicates and conditional rendering do nothing.
    virtual void pred_begin(u32) {}
    virtual void pred_end(u32) {}
    virtual void cond_begin(u32) {}
    virtual void cond_end() {}

    // Takes the last free name as the query's slot; with an empty pool the
    // query keeps slot 0.
    void _alloc(_occlusion_query& query);
    // _alloc, then i_begin.
    void _begin(_occlusion_query& query);
    void _end(_occlusion_query& query);
    // The result (no_result without a slot); the slot goes back to the pool.
    u32 _get(_occlusion_query& query);
    // Gives the slot back unread.
    void _free(_occlusion_query& query);

    u32 free_count() const { return m_free.size(); }
    u32 issued() const { return m_issued; }

protected:
    void release_slot(_occlusion_query& query);

    u_vector<u32, rmem_alloc> m_free;
    u32 m_initial = 0;
    u32 m_issued = 0;
};

class _occlusion_query_server_ogl final : public _occlusion_query_server {
public:
    void _construct() override;
    void _destruct() override;

    u32 i_create() override;
    // Waits for the result while helping the task pool, at most 1,000 ms;
    // no_result on a thread that does not own the context.
    u32 i_get(u32 slot) override;
    void i_begin(u32 slot) override;
    void i_end(u32 slot) override;

private:
    u32 m_next = 0;
    u32 m_names[pool_size] = {};
};
