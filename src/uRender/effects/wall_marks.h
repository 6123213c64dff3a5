#pragma once
// Wall marks: the bullet holes, chips and stains that impacts leave on
// surfaces, cut from one texture atlas of the game materials.
//
// One wmark_server lives per loaded level (crender makes it with the
// level's render data, "render-wmarks", and drops it with the level). It
// keeps two lists under its mutex "render::wmark":
// - static marks, on level geometry and static objects: a world-space
//   square (centre, radius, normal, in-plane tangent, atlas cell), drawn as
//   a quad of level vertices ("wstatic"); an aligned mark is a static mark
//   snapped to a grid of its target's frame;
// - dynamic marks, on skinned objects: held in the space of one bone of the
//   target and carried with it, drawn as a projected decal on a
//   camera-facing quad ("wdynamic"). A dynamic mark dies with its target,
//   the target's model, its bone, or when the bone is hidden.
//
// Every mark starts with r_wmark_lifetime seconds of life that run down
// each pass, faster out of sight and as the list fills (the crowding
// factor); a spent mark is removed. Marks too small on screen are not
// drawn. No mark is ever saved.
//
// Threads: the add operations run on any thread (bullet jobs on the task
// pool, the game threads); they test their list's limit once without the
// mutex (a cheap way out) and again under it. The pass (render) runs on the
// main thread and holds the mutex while it ages and fills. A dynamic mark
// reads its target's model and skeleton under the object's update lock,
// since the game thread may swap them meanwhile; the pass places it by the
// target's render state and its bones' render copy, which the commit
// writes before the frame's drawing, never by the transform the game's
// update moves meanwhile. Refusals (list full, overlap, no model, no room)
// are silent.

#include <atomic>

#include "core/containers/u_vector.h"
#include "core/math/frustum.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/threading/mutex.h"
#include "uRender/backend/textures/rtexture.h"
#include "uRender/front/shader.h"
#include "uRender/rmem_alloc.h"

class gather_context;
class uobject;

namespace vformat {
// The level vertex (declaration 3, 32 bytes): position; the normal packed
// as the colour's red, green and blue (0.5 × n + 0.5) with a free alpha;
// two free words; texture coordinates in 16-bit units of 1/32767 and two
// 16-bit zeros.
struct v_level {
    float x, y, z;
    u32 normal;
    u32 extra;
    u32 zero;
    s16 u, v;
    s16 pad[2];
};
static_assert(sizeof(v_level) == 32, "the level declaration's stride");
} // namespace vformat

namespace urender {

class irender_owner;
class model;

// Console variables of the wall marks.
extern float r_wmark_fade_visible;
extern float r_wmark_fade_hidden;
extern float r_wmark_lifetime;
extern s32 r_wmark_rlimit;
extern s32 r_wmark_limit;
extern s32 r_wmark_dynamic_limit;
extern float r_wmark_geom_shift;
extern float r_wmark_zshift;

// Normalises a, removes from b its part along a and normalises b; returns b.
_vector& orthonormalize(_vector& a, _vector& b);

// What a pass needs of the frame: the eye and the camera's axes, the view
// matrix, the frame step in seconds and the screen-size threshold. Filled
// from the renderer by the pass; tests fill it themselves.
struct wmark_view {
    _vector eye = {0, 0, 0, 1};
    _vector forward = {0, 0, 1, 0};
    _vector right = {1, 0, 0, 0};
    _vector up = {0, 1, 0, 0};
    _matrix view = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    float dt = 0;
    float threshold = 0;
};

// A dynamic mark's draw: the mark's bone-to-world transform W this frame
// and its index.
struct wmark_draw {
    _matrix world;
    u32 index;
};

// The 144-byte vertex of a dynamic mark (declaration XFT8): the corner;
// the decal matrix's four columns (view space into the mark's frame, the
// first three scaled by 1 / radius); the view-space direction times
// -life / lifetime; the cell size and origin; the extra vector; four unused
// floats.
struct wmark_dynamic_vertex {
    _vector position;
    _vector decal[4];
    _vector direction;
    _vector cell;
    _vector extra;
    _vector unused;
};
static_assert(sizeof(wmark_dynamic_vertex) == 144, "the XFT8 declaration's stride");

class wmark_server {
public:
    struct bmark {
        _vec3<float> centre;
        float radius;
        _vector normal;
        _vector tangent;
        _vector extra;
        u16 frame;
        float life;
    };
    struct bmark_dynamic {
        // The target's render model when the mark was made.
        gtl::weak_ptr<urender::model> made_on;
        gtl::weak_ptr<uobject> target;
        _vector direction;
        _vector tangent;
        _vec3<float> point;
        float reach;
        _vector extra;
        u16 bone;
        u16 frame;
        float life;
    };

    // The shader "effects\wallmark" over the game materials' marks texture
    // and its bump, and the atlas cell size from that texture.
    wmark_server();
    ~wmark_server();
    wmark_server(const wmark_server&) = delete;
    wmark_server& operator=(const wmark_server&) = delete;

    // Chooses the kind: a static target (none, dead, or a static object)
    // gets an aligned mark when `aligned`, else a static one; a live
    // dynamic target a dynamic mark. The point is first moved
    // r_wmark_geom_shift along the normal. Any thread.
    void add_bulletmark(u16 frame, const _vector& point, const _vector& normal, float size, bool aligned,
                        const gtl::weak_ptr<uobject>& target, u16 bone, float angle, const _vector& extra);
    void add_static_mark(u16 frame, const _vector& point, const _vector& normal, float size, float angle,
                         const _vector& extra);
    void add_aligned_mark(u16 frame, const _vector& point, const _vector& normal, float size,
                          const _matrix& frame_of_target);
    // Refused for a target without a skinned model or a bone its skeleton
    // does not have.
    void add_dynamic_mark(u16 frame, const _vector& point, const _vector& normal, float size,
                          gtl::weak_ptr<uobject> target, u16 bone, const _vector& extra);
    // No static mark of the list overlaps a square of that radius there.
    // The caller holds the mutex.
    bool _bmark_canbe_added(const _vec3<float>& centre, float radius) const;

    // The pass, main thread: the level's overlays, the gathered decals, the
    // dynamic then the static marks, under a depth bias.
    void render(gather_context& context);
    // Four vertices of one static mark at `out`, which moves past them.
    void fill_four_vertices(vformat::v_level*& out, bmark& mark);
    // Four vertices for each listed static mark in list order, as
    // fill_four_vertices writes them, eight marks at a time; an index past
    // the list (emptied since the cull) gets an empty quad. The caller holds
    // the mutex.
    void fill_static_vertices(vformat::v_level* out, const u16* listed, u32 count);

    // The static marks go (a quick load keeps the level).
    void unload_static();

    // ---- the pass's steps (render calls them; tests drive them alone) ----
    // Ages every static mark, removes the spent ones and lists (in
    // `listed`, at most `capacity`) the indices of those in `sight` and
    // large enough to draw; the count listed. The caller holds the mutex.
    u32 cull_static(const wmark_view& view, const frustum& sight, u16* listed, u32 capacity);
    // The same for the dynamic marks, with the transform of each drawn one
    // in `draws`.
    u32 cull_dynamic(const wmark_view& view, const frustum& sight, wmark_draw* draws, u32 capacity);
    // The four vertices of one drawn dynamic mark.
    void fill_dynamic_vertices(wmark_dynamic_vertex* out, const wmark_draw& draw, const wmark_view& view) const;

    // The list sizes as of their last change; any thread.
    u32 static_count() const { return m_static_size.load(std::memory_order_relaxed); }
    u32 dynamic_count() const { return m_dynamic_size.load(std::memory_order_relaxed); }
    // No bounds check; the caller holds the mutex.
    bmark& static_mark(u32 index) { return m_static[index]; }
    const bmark_dynamic& dynamic_mark(u32 index) const { return m_dynamic[index]; }
    // The atlas cell size in texture coordinates; 1 × 1 while the marks
    // texture's size is unknown.
    float cell_width() const { return m_cell_width; }
    float cell_height() const { return m_cell_height; }
    threading::mutex& lock() { return m_lock; }

private:
    // The marks texture's size, once it is known.
    void refresh_cell_size();
    // The bone-to-world transform of a dynamic mark and its target's
    // bounding sphere, both where the last commit drew the target; false
    // when the mark's target, model, skeleton, bone or drawn place is gone
    // or the bone is hidden.
    bool dynamic_transform(const bmark_dynamic& mark, _matrix& out, _sphere& target_bounds) const;
    void render_dynamic(const frustum& sight, const wmark_view& view);
    void render_static(const frustum& sight, const wmark_view& view);

    threading::mutex m_lock{"render::wmark"};
    u_vector<bmark, rmem_alloc> m_static;
    u_vector<bmark_dynamic, rmem_alloc> m_dynamic;
    // The list sizes as of the last change, for the tests without the
    // mutex.
    std::atomic<u32> m_static_size{0};
    std::atomic<u32> m_dynamic_size{0};
    // The pass's scratch: the listed static marks and the drawn dynamic
    // ones, grown to their limits (main thread).
    u_vector<u16, rmem_alloc> m_listed;
    u_vector<wmark_draw, rmem_alloc> m_draws;
    shader_ptr m_shader;
    float m_cell_width = 1;
    float m_cell_height = 1;
    // The marks texture and its cell size in texels, kept until its size is
    // known.
    rtexture_ref m_texture;
    float m_frame_width = 0;
    float m_frame_height = 0;
};

} // namespace urender
