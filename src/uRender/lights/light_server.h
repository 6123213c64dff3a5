#pragma once
// light_server: the renderer's dynamic lights. crender creates the one
// light server at start-up and drives it from the frame: commit takes in
// the game's light changes of the frame (the proxies queued by dirty() and
// the rlights of released proxies) and compiles the shaders that went
// stale; the scene gather then offers every light it finds in view to
// add_light, which culls it and files it in the frame's unshadowed or
// shadowed list; allocate places shadowed lights on 2048-texel atlas pages.
// The shadow maps and the accumulation of the lists come with the rest of
// the light server's work.
//
// Threads: create and the queueing of proxies and shaders on any thread;
// add_light on the gathering threads (the lists are appended under
// "light_server::v_lock"); everything else on the main thread.

#include <atomic>

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/threading/mutex.h"
#include "core/types.h"

class spatial_entity;

namespace urender {

class light_proxy;
class rlight;

// The first-fit allocator of one shadow-map atlas page: squares are placed
// at the first candidate corner, in the order the corners were added, where
// they stay inside the page and meet no placed square.
template <u32 Capacity>
class smap_allocator {
public:
    struct smap_rect {
        s32 x0, y0, x1, y1;   // inclusive
    };

    explicit smap_allocator(s32 page_size = 2048) : size(page_size) {}

    // Places a square of side `side`: false when the page has no room.
    bool push(smap_rect& out, u32 side);

    s32 size;
    u16 rect_count = 0;
    u16 corner_count = 0;
    smap_rect rects[Capacity];
    struct corner {
        s32 x, y;
    } corners[Capacity];

private:
    void _add(const smap_rect& rect);
    bool fits(s32 x, s32 y, s32 side) const;
};

class light_server {
public:
    light_server();
    ~light_server();
    light_server(const light_server&) = delete;
    light_server& operator=(const light_server&) = delete;

    // The light server of the renderer (the one made last); null while none
    // exists.
    static light_server* instance();

    // A new light with the default record and one reference. Any thread.
    gtl::intrusive_ptr<light_proxy> create();
    // Applies the light changes the game queued since the last commit, then
    // compiles the shaders that went stale. Main thread.
    void commit();

    // ---- the queues (any thread) ----
    // A proxy changed: it is committed at the next commit.
    void queue_dirty(light_proxy* proxy);
    // A released proxy's rlight: dropped on the main thread at the next commit.
    void queue_release(gtl::intrusive_ptr<rlight>&& light);
    // A light whose shader must be compiled at the next commit.
    void queue_shader(rlight* light);

    // ---- the frame's lights ----
    // Offers a light found by the scene gather: a light already taken this
    // frame, off, without shader, too small, dark, too small on screen or of
    // no level of detail is dropped for the frame. Gathering threads.
    void add_light(rlight* light);
    // Places lights of `in` on atlas page `page` (largest first is the
    // caller's order): each placed light gets its square and moves to `out`;
    // the rest stay in `in`, in order. Volumetric lights only when asked.
    void allocate(u_vector<rlight*>& out, u_vector<rlight*>& in, u16 page, bool with_volumetric);
    const u_vector<rlight*>& unshadowed() const { return m_unshadowed; }
    const u_vector<rlight*>& shadowed() const { return m_shadowed; }
    // The frame's shadowed lights stop at this many shadow-caster gathers.
    static constexpr u32 max_gathers = 90;
    u32 gather_count() const { return m_gather_count.load(std::memory_order_relaxed); }

    void update() {}
    void flush_loccq() {}
    // Empties the frame's lists (a context reset, the renderer's tear-down).
    void clear();
    // The view must gather lights: false in the presentation modes that
    // draw no lights (2, 3, 9 to 14, 16 to 18).
    static bool need_lights(u32 presentation_mode);
    bool need_lights() const;
    // The frame draws the sun (its shadows and accumulation).
    bool need_sun() const { return false; }
    // Empties the queue of volumetric lights and frees its storage.
    void free_volumetric_queue() {}

private:
    enum class visible_shape : u8 { sphere, cone, sphere_part, box };
    static visible_shape visible_shape_of(u32 type);
    static bool seen(rlight* light, visible_shape shape, u32 frame);
    void export_light(rlight* light);
    void export_faces(rlight* light);
    // Starts the light's shadow-caster gather unless the frame has all it
    // may have; false then.
    bool start_gather(rlight* light, spatial_entity* parent);

    // Read before a gather is made, so concurrent exporters may pass the
    // limit by one each.
    std::atomic<u32> m_gather_count{0};
    threading::mutex m_v_lock{"light_server::v_lock"};
    u_vector<rlight*> m_unshadowed;
    u_vector<rlight*> m_shadowed;
    threading::spin_lock m_queue_lock;
    u_vector<gtl::intrusive_ptr<light_proxy>> m_dirty_queue;
    u_vector<gtl::intrusive_ptr<rlight>> m_release_queue;
    threading::mutex m_shader_lock{"light_server::shader_queue"};
    u_vector<gtl::intrusive_ptr<rlight>> m_shader_queue;
};

} // namespace urender
