#pragma once
// light_server: the renderer's dynamic lights. crender creates the one
// light server at start-up and drives it from the frame: commit takes in
// the game's light changes of the frame (the proxies queued by dirty() and
// the rlights of released proxies) and compiles the shaders that went
// stale; the scene gather then offers every light it finds in view to
// add_light, which culls it and files it in the frame's unshadowed or
// shadowed list. update rewrites the sun record from the environment
// before the scene is drawn; render then places the shadowed lights on
// 2048-texel atlas pages (largest first), draws each page's shadow maps
// into "$smd" and accumulates the page's lights into "$acc" right after,
// the unshadowed lights with the first page (light_accum.cpp draws one
// light: stencil mask, then the light volume with its constants).
//
// Frame order: commit (renderer update), update, flush_loccq, the scene
// gather's add_light calls, need_sun, render, render_volumetric.
//
// Threads: create and the queueing of proxies and shaders on any thread;
// add_light on the gathering threads (the lists are appended under
// "light_server::v_lock"); everything else on the main thread.

#include <atomic>

#include "core/containers/u_vector.h"
#include "core/math/matrix.h"
#include "core/memory/intrusive_ptr.h"
#include "core/threading/mutex.h"
#include "core/types.h"
#include "uRender/backend/buffers/ogl_buffer.h"
#include "uRender/lights/light_volumes.h"

class renderable;
class spatial_entity;
class uobject;
struct frustum;

namespace urender {

class light_proxy;
class rlight;
struct light_lod_view;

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

// Where a light's shadow map lies in its 2048-texel atlas page, in texture
// units: its side without a one-texel border, and its top-left corner
// inside that border, offset by half a texel.
struct light_atlas_rect {
    float d = 1, left = 0, top = 0;
};
light_atlas_rect light_atlas_rect_of(const rlight& light);
// The light's clip coordinates to its shadow-map square (shadowed types)
// or to its whole projected texture (the others), w kept.
_matrix light_texture_xform(const rlight& light);

// The ambient occlusion an object is drawn with (renderable::ambient_sample),
// its value brought up to date first (light_server::dao_update) when a light
// server exists. Main thread, while drawing.
_vector dao_sample(renderable& owner);

// The accumulation's console variables (not saved).
extern float r_latt_factor;   // 0..1, 0.96
extern float r_lambient;      // 0..3, 1
extern float r_lshadowed;     // 0..3, 1
extern s32 stats_overdraw;    // 0..1, 1
// The ambient occlusion's (not saved).
extern float r_dao_smooth;    // 0.01..10, 1
extern s32 r_dao_enable;      // 0..1, 1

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

    // ---- level-of-detail jobs ----
    // The renderer's camera frustum, which moved lights are tested against
    // at their commit (its last frame's); no light is queued while it is
    // null or has no planes. Main thread.
    void set_camera_frustum(const frustum* view) { m_camera_frustum = view; }
    bool in_camera_view(const _vec3<float>& centre, float radius) const;
    // The frame's view for the levels of detail: camera, frame, sectors.
    light_lod_view lod_view() const;
    // Queues the light's compute_lod_mt on the task pool; its end calls
    // lod_finished.
    void queue_lod(rlight* light);
    void lod_finished();
    // Helps the pool until every queued level-of-detail job has ended: the
    // jobs read the level's sectors, so the renderer waits before it
    // unloads them; commit and the destructor wait first too. Main thread.
    void lod_wait();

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

    // The sun record from the environment (its override while active),
    // placed 500 m up the sun's direction from the camera and dark below
    // the horizon.
    void update();
    // Reads back the shadow-map occlusion probes of the previous frame and
    // lets their lights go.
    void flush_loccq();
    // Empties the frame's lists (a context reset, the renderer's tear-down).
    void clear();
    // The view must gather lights: false in the presentation modes that
    // draw no lights (2, 3, 9 to 14, 16 to 18).
    static bool need_lights(u32 presentation_mode);
    bool need_lights() const;
    // The frame draws the sun: in the modes with lights, with "r_sun" on
    // and a sun bright enough to see.
    static bool need_sun(u32 presentation_mode, const _vector& sun_colour);
    bool need_sun() const;
    rlight* sun() const { return m_sun.get(); }

    // The frame's shadow maps and light accumulation: every listed light
    // is drawn into "$acc" and the lists are empty afterwards. Inside the
    // frame, after the combine set-up.
    void render();
    // Sorts lights by shadow-map size, largest first (the engine's Shell
    // sort: equal sizes may change order).
    static void sort_by_size(u_vector<rlight*>& lights);
    // Empties the volumetric list and frees its storage; its lights are
    // not drawn.
    void render_volumetric();
    const u_vector<rlight*>& volumetric() const { return m_volumetric; }

    // ---- accumulation of one light (light_accum.cpp) ----
    // Stencil mask of the light volume, then the volume with the light's
    // constants, inside an accumulation pass.
    void accumulate(rlight* light);
    // Accumulates and empties the unshadowed list, or a page's list.
    void accumulate_us();
    void accumulate_sh(u_vector<rlight*>& lights);
    void mask(rlight* light);
    // Records the light's constants (scene constants 33 to 40); `forward`
    // for the volumetric drawing.
    void shaderparams(rlight* light, bool forward);
    // Records the light's volume mesh through its box transform; nothing
    // for type 0 or without a device.
    void draw_volume(const rlight* light);

    // ---- dynamic ambient occlusion (light_dao.cpp) ----
    // Objects marked for it get their occlusion value computed by casting
    // 26 rays into the upper hemisphere; the value shown follows the
    // computed one smoothly. At most four requests are queued a frame
    // (update empties the queue) and the first three run as jobs.
    static constexpr u32 dao_slots = 4;
    static constexpr u32 dao_jobs = 3;
    // The level's base value of the computation (0.5 until a level sets it).
    void set_dao_base(float value) { m_dao_base = value; }
    float dao_base() const { return m_dao_base; }
    // Once a frame for an object being drawn: blinking near the camera,
    // queueing a wanted computation, smoothing toward the target. Main
    // thread.
    void dao_update(renderable* object);
    // Queues an object drawn at `at` for computation (the fifth and later
    // of a frame are dropped; the object asks again when it is next drawn).
    // Main thread. The jobs cast from that position: the owner's own
    // transform is the game's update workers' to write meanwhile.
    void dao_put(const gtl::weak_ptr<uobject>& object, const _vec3<float>& at);
    u32 dao_count() const { return m_dao_count; }
    // Starts the computations of the first three slots as task-pool jobs.
    void dao_update_queue();
    // The job of slot `slot`: the computation for its object if it lives.
    void dao_mt(u32 slot);
    // The ray computation, from `at`, of one object marked dynamic and
    // wanting it; any thread.
    void dao_calculate(renderable* object, const _vec3<float>& at);
    // Takes back the jobs still queued (they never run) and waits for the
    // running ones, helping the task pool meanwhile; the destructor calls
    // it, so no job outlives the server. Main thread.
    void dao_cancel();
    // The target value for `free_rays` of the 26 rays escaping, with base
    // value `base`: (base / 2 + free / 52) x 1.75 as 0..65535, saturated.
    static u64 dao_target_of(u32 free_rays, float base);

private:
    enum class visible_shape : u8 { sphere, cone, sphere_part, box };
    static visible_shape visible_shape_of(u32 type);
    static bool seen(rlight* light, visible_shape shape, u32 frame);
    void export_light(rlight* light);
    void export_faces(rlight* light);
    // Starts the light's shadow-caster gather unless the frame has all it
    // may have; false then.
    bool start_gather(rlight* light, spatial_entity* parent);

    // The page of one frame's render: each light's caster gather is
    // fetched and its drawing started while the light before it is drawn.
    void render_page(u32 page);
    void render_shadow_map(rlight* light);
    // Makes the volume meshes' buffers at the first light drawn.
    bool volume_buffers();

    // A job of the ambient-occlusion queue: its slot. The server is not
    // touched once the job has counted itself out.
    struct dao_job {
        light_server* server;
        u32 slot;
        void run()
        {
            server->dao_mt(slot);
            server->m_dao_pending.fetch_sub(1, std::memory_order_release);
        }
    };

    gtl::intrusive_ptr<rlight> m_sun;
    float m_dao_base = 0.5f;
    // The slots are read by the jobs while the main thread may queue.
    threading::spin_lock m_dao_lock;
    gtl::weak_ptr<uobject> m_dao_queue[dao_slots];
    _vec3<float> m_dao_at[dao_slots] = {};
    u32 m_dao_count = 0;
    dao_job m_dao_jobs[dao_jobs] = {{this, 0}, {this, 1}, {this, 2}};
    // Jobs queued and not yet finished.
    std::atomic<u32> m_dao_pending{0};
    const frustum* m_camera_frustum = nullptr;
    // Level-of-detail jobs queued and not yet ended.
    std::atomic<u32> m_lod_jobs{0};
    // Read before a gather is made, so concurrent exporters may pass the
    // limit by one each.
    std::atomic<u32> m_gather_count{0};
    threading::mutex m_v_lock{"light_server::v_lock"};
    u_vector<rlight*> m_unshadowed;
    u_vector<rlight*> m_shadowed;
    u_vector<rlight*> m_volumetric;
    // Lights whose shadow map was drawn this frame: their occlusion probes
    // are read back at the next frame.
    u_vector<gtl::intrusive_ptr<rlight>> m_occq_pending;
    // The volume meshes' vertex and index buffers, by light_volume_kind.
    buffer_ref m_volume_vb[5];
    buffer_ref m_volume_ib[5];
    threading::spin_lock m_queue_lock;
    u_vector<gtl::intrusive_ptr<light_proxy>> m_dirty_queue;
    // Without the 65,535 cap: an rlight that found no room would die on
    // the releasing thread while this frame's gathers may list it.
    u_vector32<gtl::intrusive_ptr<rlight>> m_release_queue;
    // The lights released at the last commit (see commit).
    u_vector32<gtl::intrusive_ptr<rlight>> m_retired;
    threading::mutex m_shader_lock{"light_server::shader_queue"};
    u_vector<gtl::intrusive_ptr<rlight>> m_shader_queue;
};

} // namespace urender
