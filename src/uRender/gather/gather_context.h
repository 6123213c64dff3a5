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
// 0x8, while "r_props" is on), spread over chunk jobs by the entity
// processor (entity_processor.h), and from the models added to it directly
// (add, crender::add_model). Each model part that passes its frustum test
// is walked by kind (containers by level of detail, particle systems while
// they play) and every drawable part becomes items through the insert
// operation of the context's kind (gather_insert.cpp).
//
// The sectors: the prologue walks the portal graph from the start sector
// (r_sector::traverse), recording each sector it enters with the frustum
// narrowed to the portal it came through (32 frustum slots, 16 buckets of
// 24 entries by sector id). Each sector's geometry is then tested against
// those frustums only (or, with flag 0x20, every sector's against the view
// frustum), and an entity of a sector through its sector's frustums
// (gather_internal_single). A level without sectors is one space: its
// static models are tested against the view frustum.
//
// Threads: the gathering job runs on a pool worker or on a thread helping
// the pool; the primary view's in backend order with backend_lock released.
// Appends to a list take its spin lock; the entity processor's threads
// stage their items and count a block in under the lock, copying it after
// (item_stage). The owner touches the lists only after fetch.

#include <atomic>

#include "core/math/frustum.h"
#include "core/math/matrix.h"
#include "core/threading/fastdelegate.h"
#include "core/threading/mutex.h"
#include "core/types.h"
#include "uRender/gather/render_items.h"
#include "uRender/sectors/visibility_context.h"

class renderable;
class r_portal;
class r_sector;
class spatial_entity;

namespace uspatial {
class entity;
} // namespace uspatial

namespace urender {
class model_base;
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

    class item_stage;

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
        // Where the items go first, or null: straight into the lists.
        item_stage* stage = nullptr;
    };

    // Items one thread made for the context, appended to their lists in
    // blocks, so that the threads of one gathering meet at a list's lock
    // once a block rather than once an item (the lists are sorted after
    // the gathering, so the order of appends carries no meaning). On the
    // stack of the thread that fills it; what is left is appended when it
    // goes.
    class item_stage {
    public:
        explicit item_stage(gather_context& context) : m_context(context) {}
        ~item_stage() { flush(); }
        item_stage(const item_stage&) = delete;
        item_stage& operator=(const item_stage&) = delete;

        void put(r_item_list& list, const r_item_std& item);
        void flush();

    private:
        static constexpr u32 capacity = 256;

        gather_context& m_context;
        u32 m_count = 0;
        r_item_list* m_lists[capacity];
        r_item_std m_items[capacity];
    };

    // Sets the insert context's transform, its unit-length rotation rows
    // and its translation from the part's transform.
    static void place_part(insert_context& context, const matrix_43T* xform);

    // Called when the gathering is done; false asks for another try (at
    // most four as jobs, then finalize runs it once more).
    using completion_hook = fastdelegate::FastDelegate<bool(gather_context&)>;
    // Turns one accepted model part into items (any thread).
    using insert_operation = fastdelegate::FastDelegate<void(insert_context&, urender::model_base*)>;

    // Entity mask bit 16: primary entity processing.
    static constexpr u32 mask_primary = 0x10000;
    static constexpr u32 mask_lights = 0x4;

    // `hint` is the owner's item count of its previous gather, read to
    // pre-size items_normal and written with the new count. The frustum is
    // copied.
    gather_context(u16& hint, u32 kind, const r_sector* sector, const frustum* view, const _matrix& view_projection,
                   const _vector& position, u32 flags, u32 entity_mask, completion_hook hook);
    // The frustum built from view_projection (all planes but the far one).
    gather_context(u16& hint, u32 kind, const r_sector* sector, const _matrix& view_projection,
                   const _vector& position, u32 flags, u32 entity_mask, completion_hook hook);
    // A view of an entity (a light): its sector, found when the gathering
    // starts, is the start sector.
    gather_context(u16& hint, u32 kind, spatial_entity* entity, const _matrix& view_projection,
                   const _vector& position, u32 flags, u32 entity_mask, completion_hook hook);
    gather_context(const gather_context&) = delete;
    gather_context& operator=(const gather_context&) = delete;
    // Waits for the gathering first.
    ~gather_context();

    // The gathering job (runs once).
    void gather();
    // The primary view's gathering, run by the backend under the replay
    // lock (global_shading_mutex, then backend_lock), which it releases
    // meanwhile: its chunk jobs make texture sets under the first.
    void gather_primary();
    // Waits until the gathering is done, running pool jobs meanwhile.
    void fetch();
    // After fetch: a hook that kept failing runs once more here.
    void finalize();
    bool done() const { return m_done.load(std::memory_order_acquire) != 0; }

    // One model tested against the insert context's frustum with the
    // planes of plane_mask (0: no test): a rejected one counts in `culled`;
    // an accepted one is walked by kind into items. A model that is not
    // valid (a skin without skeleton) is skipped. Any thread.
    void add(insert_context& context, urender::model_base* model, u32 plane_mask);
    void add_internal(insert_context& context, urender::model_base* model, u32 plane_mask);
    // Every part of the renderable and of the renderables attached after
    // it, with their transforms, against the insert context's frustum; the
    // owner and transform of `context` are cleared afterwards.
    void add(insert_context& context, renderable* object);
    // The parts of a renderable drawn directly (mode tag 0xCDCDCDCD) with
    // the view frustum, its attachments not followed.
    void add_direct(insert_context& context, renderable* object);
    // An entity of sector s through the portal frustums of s that reached
    // it.
    void gather_internal_single(insert_context& context, const uspatial::entity& entity, renderable* object,
                                u16 sector);

    // The insert operations by view kind (render items).
    void _insert_normal(insert_context& context, urender::model_base* model);
    void _insert_reflect(insert_context& context, urender::model_base* model);
    void _insert_smap(insert_context& context, urender::model_base* model);
    void _insert_rsm(insert_context& context, urender::model_base* model);
    bool inserts_reflections() const;

    // Appends under the list's lock; false (the item skipped) when the list
    // is full.
    bool append(r_item_list& list, const r_item_std& item);
    // Through the insert context's stage when it has one.
    void append(insert_context& context, r_item_list& list, const r_item_std& item);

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
    // The light or object a context of an entity belongs to; else null.
    spatial_entity* owner_entity() const { return m_owner_entity; }
    const visibility_context& visibility() const { return m_visibility; }

    // ---- the sector walk (r_sector::traverse, portal_walk.cpp) ----
    static constexpr u32 max_portal_frustums = 32;
    static constexpr u32 bucket_count = 16;
    static constexpr u32 bucket_size = 24;
    static constexpr u32 max_fades = 40;
    // A sector entered through a portal frustum: the sector id's low byte
    // and the frustum's slot.
    struct bucket_entry {
        u8 sector;
        u8 frustum;
    };
    struct portal_fade {
        u16 portal;
        u16 value; // the portal's screen measure, 0 to 65535
    };

    // Records that the sector is seen through a copy of `view`; nothing
    // once the 32 frustum slots or the sector's bucket are full.
    void record_entry(u16 sector, const frustum& view);
    bool portal_visited(u16 portal) const { return (m_visited_portals[portal >> 5] >> (portal & 31)) & 1; }
    void visit_portal(u16 portal) { m_visited_portals[portal >> 5] |= 1u << (portal & 31); }
    bool sector_visible(u16 sector) const
    {
        return sector < 128 && ((m_visible_sectors[sector >> 5] >> (sector & 31)) & 1);
    }
    // Finds the entity's sector when it is marked stale (0x8000), with a
    // scratch collider, and clears the mark; the sector stays when none is
    // found. Any gathering thread: of those meeting the mark at once, one
    // looks the sector up (take_stale_sector).
    static void refresh_sector(uspatial::entity& entity);
    // The level's portal `id` as the context took it at initialisation;
    // null past the portals.
    const r_portal* portal(u16 id) const;
    // Lists a fading portal; dropped once 40 are listed.
    void add_fade(u16 portal, u16 value);
    u32 portal_frustum_count() const { return m_portal_frustum_count; }
    const frustum& portal_frustum(u32 slot) const { return m_portal_frustums[slot]; }
    u32 bucket_size_of(u32 bucket) const { return m_bucket_counts[bucket]; }
    const bucket_entry& bucket_at(u32 bucket, u32 index) const { return m_buckets[bucket][index]; }
    u32 fade_count() const { return m_fade_count; }
    const portal_fade& fade(u32 index) const { return m_fades[index]; }
    portal_fade* fades() { return m_fades; }
    void clear_fades() { m_fade_count = 0; }

    // The frame's level-of-detail values, copied at initialisation.
    float rt_ssa_discard = 0;
    float rt_ssa_pfade_start = 0;
    float rt_ssa_pfade_end = 0;
    float rt_ssa_glodswitch_1 = 0;
    float rt_ssa_glodswitch_2 = 0;
    float rt_shlod_dist = 0;

    r_item_list items_normal;
    r_item_list items_decal;
    r_item_list items_forward;
    r_item_list items_distort;

private:
    void _initialize(u32 kind, const r_sector* sector, const frustum* view, const _matrix& view_projection,
                     const _vector& position, u32 flags, u32 entity_mask, completion_hook hook);
    void gather_prologue();
    void gather_main_cpu();
    void gather_internal_ss();
    void gather_main_11(bool view);
    void gather_main_01(bool view);
    void gather_main_00(bool view);
    void take_sectors();
    void find_owner_sector();
    void mark_bucket_sectors();
    void copy_lod_values();
    void choose_insert(u32 kind);
    void add_container(insert_context& context, urender::model_base* model, u32 plane_mask);
    void add_playing_system(insert_context& context, urender::model_base* model, u32 plane_mask);
    void add_part(insert_context& context, const matrix_43T* xform, urender::model_base* model);
    // A shadow view's insert with the shader's technique of `kind`.
    void insert_caster(insert_context& context, urender::model_base* model, u32 kind);
    // Items of technique t of the model's shader for the context.
    static r_item_std make_item(const insert_context& context, urender::model_base* model, u32 technique);
    // Drops the part in the occlusion cache's answer.
    bool hidden_by_occlusion(const insert_context& context, urender::model_base& model) const;
    void remember_counts();
    void clean_lists();
    // Runs the hook; false when it asked for another try that was queued.
    bool run_hook();
    void post();
    static bool in_frustum(const insert_context& context, const urender::model_base& model, u32& plane_mask);
    threading::spin_lock& lock_of(const r_item_list& list);
    // Normal, decal, forward, distort: the order of the locks.
    r_item_list* list_at(u32 index);

    _matrix m_view_projection{};
    _vector m_view_position = {0, 0, 0, 1};
    _vector m_camera_position = {0, 0, 0, 1};
    frustum m_frustum;
    const r_sector* m_sector = nullptr;
    insert_operation m_insert;
    visibility_context m_visibility;
    u32 m_kind = kind_main;
    u32 m_flags = 0;
    u32 m_entity_mask = 0;
    u16* m_hint = nullptr;
    spatial_entity* m_owner_entity = nullptr;
    float m_lod_factor = 1.0f / 3.0f;
    completion_hook m_hook;
    u32 m_retries = 0;
    u32 m_visited_portals[8] = {};
    u32 m_visible_sectors[4] = {};
    r_sector* m_sectors = nullptr;
    u32 m_sector_count = 0;
    r_portal* m_portals = nullptr;
    u32 m_portal_count = 0;
    u16 m_portal_frustum_count = 0;
    u16 m_bucket_counts[bucket_count] = {};
    u16 m_fade_count = 0;
    bucket_entry m_buckets[bucket_count][bucket_size];
    portal_fade m_fades[max_fades];
    frustum m_portal_frustums[max_portal_frustums];
    std::atomic<u32> m_done{0};
    threading::spin_lock m_locks[4];
    // Staged blocks being copied into each list outside its lock.
    std::atomic<u32> m_copying[4] = {};
};

// The renderer's generator for the occlusion cache's retest spacing, shared
// by every gathering thread (relaxed: the order of draws carries no
// meaning): one step of state x 214013 + 2531011, the value bits 16-30.
u32 render_random();

// The occlusion cache of the main view's inserts run over a finished item
// list (a debugging entry point the frame does not call; `frame` is unused,
// the cache counts the engine's frames). Items whose model is due for a
// retest and is hidden are marked `processed` and counted in
// visibility_culled_items; HUD items and models not yet due count as seen.
void visibility_apply_sw(u32 frame, r_item_list& items);
// The same against a given context (its image and view-projection).
void visibility_apply(const visibility_context& visibility, r_item_list& items);
extern std::atomic<u32> visibility_culled_items;

// The item counts of the primary view's four lists at its last gathering
// (normal, decal, forward, distort), which pre-size the next one's.
extern u16 primary_counters[4];

// Sorts the items by weight, largest first (the weights' bit patterns
// compared as unsigned integers), in place without allocating, and
// collapses each run of adjacent items of one model to its first; returns
// the new end.
r_item_std* icleanrange(r_item_std* first, r_item_std* last);
// The sort of icleanrange alone; answers `last`.
r_item_std* sort_by_weight(r_item_std* first, r_item_std* last);
// icleanrange over the list, which is shortened to what it keeps.
void iclean(r_item_list& list);
