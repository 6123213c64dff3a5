#pragma once
// gather_context: what one view (the main camera, a light's shadow map, a
// sun cascade, a water reflection) has to draw, gathered into four item
// lists (render_items.h) by the insert operation of the view's kind.
//
// Calling order for an owner: construct (the context queues its gathering
// job on the engine's task pool, or, for the primary view (flag 0x40), the
// owner hands gather_primary to the backend as a task); other work; fetch,
// which waits and helps the pool; finalize when a completion hook may have
// failed; draw or copy the lists; destroy. A context lives one frame.
//
// What a gathering finds comes from the level's sectors reached through
// portals (flag 0x4) and from the spatial database's dynamic objects (flag
// 0x8), with the sector walk and the entity jobs; both come with the
// level's sectors, and until then a gathering finds only the models added
// to it directly (add, crender::add_model). Models are tested against the
// insert context's frustum here; the insert operations of the four kinds
// come with the model kinds, so no item is inserted yet.
//
// Threads: the gathering job runs on a pool worker or on a thread helping
// the pool; the primary view's in backend order with backend_lock released.
// Appends to a list take its spin lock; the owner touches the lists only
// after fetch.

#include <atomic>

#include "core/math/frustum.h"
#include "core/math/matrix.h"
#include "core/threading/fastdelegate.h"
#include "core/threading/mutex.h"
#include "core/types.h"
#include "uRender/gather/render_items.h"

class renderable;
class r_sector;

namespace urender {
class model;
} // namespace urender

class gather_context {
public:
    // Kinds: the view's insert operation.
    static constexpr u32 kind_main = 0;
    static constexpr u32 kind_reflect = 1;
    static constexpr u32 kind_smap = 2;
    static constexpr u32 kind_rsm = 3;

    // Flags: what to gather.
    static constexpr u32 flag_portal_fades = 0x2;
    static constexpr u32 flag_sectors = 0x4;
    static constexpr u32 flag_entities = 0x8;
    static constexpr u32 flag_view_entity = 0x10;
    static constexpr u32 flag_all_sectors = 0x20;
    static constexpr u32 flag_primary = 0x40;

    // Mode tags of an insert context: world objects, models the HUD adds to
    // the main view, parts of a renderable drawn directly.
    static constexpr u32 mode_world = 0;
    static constexpr u32 mode_hud = 0xAAAAAAAA;
    static constexpr u32 mode_direct = 0xCDCDCDCD;

    // One renderable being processed, on the stack of the processing
    // thread.
    struct insert_context {
        renderable* owner = nullptr;
        u32 mode_tag = mode_world;
        // The part's transform block; null for world-space geometry.
        const matrix_43T* xform = nullptr;
        // The rows of the part's rotation, each of unit length, and its
        // translation with w = 1.
        _vector axis_x = {1, 0, 0, 0};
        _vector axis_y = {0, 1, 0, 0};
        _vector axis_z = {0, 0, 1, 0};
        _vector origin = {0, 0, 0, 1};
        const frustum* test_frustum = nullptr;
        // Models of this renderable the frustum rejected.
        u32 culled = 0;
    };

    // Called when the gathering is done; false asks for another try (at
    // most four as jobs, then finalize runs it once more).
    using completion_hook = fastdelegate::FastDelegate<bool(gather_context&)>;

    // `hint` is the owner's item count of its previous gather, read to
    // pre-size items_normal and written with the new count. The frustum is
    // copied.
    gather_context(u16& hint, u32 kind, const r_sector* sector, const frustum* view, const _matrix& view_projection,
                   const _vector& position, u32 flags, u32 entity_mask, completion_hook hook);
    gather_context(const gather_context&) = delete;
    gather_context& operator=(const gather_context&) = delete;
    // Waits for the gathering first.
    ~gather_context();

    // The gathering job (runs once).
    void gather();
    // The primary view's gathering, run by the backend under backend_lock,
    // which it releases meanwhile.
    void gather_primary();
    // Waits until the gathering is done, running pool jobs meanwhile.
    void fetch();
    // After fetch: a hook that kept failing runs once more here.
    void finalize();
    bool done() const { return m_done.load(std::memory_order_acquire) != 0; }

    // One model tested against the insert context's frustum with the
    // planes of plane_mask (0: no test): a rejected one counts in `culled`;
    // an accepted one is inserted by the insert operation of the context's
    // kind with the model kinds (and its children added). Any thread.
    void add(insert_context& context, urender::model* model, u32 plane_mask);

    // Appends under the list's lock; false (the item skipped) when the list
    // is full.
    bool append(r_item_list& list, const r_item_std& item);

    const frustum& view_frustum() const { return m_frustum; }
    u32 kind() const { return m_kind; }
    u32 flags() const { return m_flags; }
    u32 entity_mask() const { return m_entity_mask; }
    const r_sector* start_sector() const { return m_sector; }
    float lod_factor() const { return m_lod_factor; }
    const _matrix& view_projection() const { return m_view_projection; }
    const _vector& view_position() const { return m_view_position; }
    const _vector& camera_position() const { return m_camera_position; }
    u32 hook_retries() const { return m_retries; }

    r_item_list items_normal;
    r_item_list items_decal;
    r_item_list items_forward;
    r_item_list items_distort;

private:
    void _initialize(u32 kind, const r_sector* sector, const frustum* view, const _matrix& view_projection,
                     const _vector& position, u32 flags, u32 entity_mask, completion_hook hook);
    void gather_prologue();
    void remember_counts();
    void clean_lists();
    // Runs the hook; false when it asked for another try that was queued.
    bool run_hook();
    void post();
    static bool in_frustum(const insert_context& context, const urender::model& model, u32& plane_mask);
    threading::spin_lock& lock_of(const r_item_list& list);

    _matrix m_view_projection{};
    _vector m_view_position = {0, 0, 0, 1};
    _vector m_camera_position = {0, 0, 0, 1};
    frustum m_frustum;
    const r_sector* m_sector = nullptr;
    u32 m_kind = kind_main;
    u32 m_flags = 0;
    u32 m_entity_mask = 0;
    u16* m_hint = nullptr;
    float m_lod_factor = 1.0f / 3.0f;
    completion_hook m_hook;
    u32 m_retries = 0;
    std::atomic<u32> m_done{0};
    threading::spin_lock m_locks[4];
};

// The item counts of the primary view's four lists at its last gathering
// (normal, decal, forward, distort), which pre-size the next one's.
extern u16 primary_counters[4];

// Sorts the items by weight, largest first (the weights' bit patterns
// compared as unsigned integers), in place without allocating, and
// collapses each run of adjacent items of one model to its first; returns
// the new end.
r_item_std* icleanrange(r_item_std* first, r_item_std* last);
// icleanrange over the list, which is shortened to what it keeps.
void iclean(r_item_list& list);
