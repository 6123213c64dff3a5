#pragma once
// sector_server: the level's sectors and portals, a member of crender.
//
// A level is divided into sectors (rooms, corridors, outdoor areas), each
// drawn by one level-geometry model, joined by portals: flat convex
// polygons of 3 to 8 points in the openings between two sectors. The server
//   - loads the sectors from chunk 8 of the level's "level" file and the
//     portals from "level.portals" beside it, whose sound-occlusion block it
//     hands to the sound manager (load, on the loading thread);
//   - links each portal to the sector on either side on the first frame
//     after loading, by casting rays ("first-frame");
//   - tells which sector holds a point, by rays against the portal polygons
//     (a triangle model of them, each triangle tagged with its portal) and
//     the physics world's static level mesh, whose engine materials carry
//     the sector they were loaded for (detect);
//   - each frame finds the camera's sector and opens the portals the
//     camera's near-plane box touches (update);
//   - holds what the portal walk of scene gathering reads (r_sector::
//     traverse, portal_walk.cpp) and draws the portals that fade out
//     (fade_render).
//
// Limits: at most 128 sectors (the gathering context's visible-sector set;
// the walk records sector ids in a byte) and 256 portals (its visited-portal
// set); the rest are ignored with a "!" line. A portal chunk that does not
// hold a polygon of 3 to 8 points stays an empty record under its id (so
// the sound portals keep their order) and is never linked, walked or
// faded.
//
// Threads: load and unload on the loading thread while no frame uses the
// server; update, linking and the server's own collider on the main thread
// before the frame's gathering; detect with a caller's collider and the
// portal walks on any thread while the main thread does not change the
// server. The portals' open flags are read and cleared with atomic byte
// accesses by every walk of a frame.

#include <atomic>

#include "core/containers/u_hvector.h"
#include "core/containers/u_svector.h"
#include "core/containers/u_vector.h"
#include "core/fs/reader.h"
#include "core/math/frustum.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "spatial/trimodel.h"
#include "uRender/front/shader.h"
#include "uRender/rmem_alloc.h"
#include "uRender/sectors/portal_def.h"

class gather_context;

namespace urender {
class model_base;
class sector_server;
} // namespace urender

class r_sector {
public:
    u16 id = 0;
    // The sector's geometry; null when its model index was past the level's
    // models.
    gtl::intrusive_ptr<urender::model_base> model;
    // The portals that touch this sector, in linking order.
    u_hvector<u16, 6, rmem_alloc> portals;

    // Chunk 2 of the sector's sub-chunk: the index of its model in the mesh
    // server's level models. False (logged) when it names none.
    bool load(vfs::reader_base& in, u16 sector_id);
    // The portal walk from this sector with the view's frustum: records
    // every (sector, frustum) it enters in the context (portal_walk.cpp).
    void traverse(gather_context& context, const frustum& view) const;
};

class r_portal {
public:
    static constexpr u32 max_points = 8;

    str_shared name;
    r_sector* front = nullptr; // the side the plane's normal points to
    r_sector* back = nullptr;
    u16 id = 0;
    // Set by update for portals the camera's near-plane box touches; cleared
    // by the first walk that passes it. Atomic byte accesses (is_open,
    // close).
    u8 open = 0;
    u8 flag = 0;
    // How much the portal lets through (the sound system sets it); scales
    // its screen size in the portal walk.
    float throughput = 1.0f;
    _plane plane = {{0, 0, 0}, 0};
    _sphere sphere = {{0, 0, 0}, 0};
    u_svector<_vector, max_points> points;

    // One portal chunk of format `version`; false (logged, the record left
    // empty under its id) when the chunk does not hold 3 to 8 points.
    bool load(vfs::reader_base& in, u16 chunk_id, u32 version);
    bool usable() const { return points.size() >= 3; }
    // Resolves each side still null by link_montecarlo.
    void link(const urender::sector_server& server);
    // The sector most rays find from points along `direction`: ten rings
    // of ten rays parallel to the portal, at growing distances.
    r_sector* link_montecarlo(const urender::sector_server& server, const _vec3<float>& direction) const;
    // Appends the id to the front sector's portal list, then the back's.
    void commit();
    // The side away from `point`'s: back when it lies in front.
    r_sector* far_side(const _vec3<float>& point) const;

    bool is_open() const { return std::atomic_ref<u8>(const_cast<u8&>(open)).load(std::memory_order_relaxed) != 0; }
    void set_open(bool value) const
    {
        std::atomic_ref<u8>(const_cast<u8&>(open)).store(value ? 1 : 0, std::memory_order_relaxed);
    }
};

namespace urender {

class sector_server {
public:
    static constexpr u16 none = 0xFFFF;
    static constexpr u32 max_sectors = 128;
    static constexpr u32 max_portals = 256;

    sector_server() = default;
    ~sector_server();
    sector_server(const sector_server&) = delete;
    sector_server& operator=(const sector_server&) = delete;

    // The "portal" shader; not linked.
    void initialize();
    void destroy();
    // On the level's reader (chunk 8), after the level meshes: portals from
    // "level.portals" in the level's folder (`folder` followed directly by
    // the name), the sound-occlusion block, the portal model, the sectors
    // and the default sector.
    void load(vfs::ireader& level, const char* folder);
    // The same with "level.portals" already open (null: the level has no
    // portals).
    void load(vfs::ireader& level, const gtl::intrusive_ptr<vfs::ireader>& portals);
    void unload();
    // Main thread, once a frame with a level before gathering, with the
    // frame camera's position: links once after load and reports
    // "first-frame", then the no-sector switch, the camera's sector (kept
    // when none is found) and the portals within the near plane's box.
    void update(const _vector& camera, float near_plane);

    // The sector holding the point: four vertical rays (down, up, each with
    // both query flags), the first answer taken; null when none.
    r_sector* detect(const _vec3<float>& point) const;
    r_sector* detect(uspatial::collider& collider, const _vec3<float>& point) const;
    // The sector along the ray (unit `direction`), up to the camera's far
    // distance: the nearer of the portal hit's side and the static mesh's
    // sector.
    r_sector* detect(const _vec3<float>& origin, const _vec3<float>& direction, bool query_switch) const;
    r_sector* detect(uspatial::collider& collider, const _vec3<float>& origin, const _vec3<float>& direction,
                     bool query_switch) const;

    // No bounds check: index below portal_count().
    r_portal& portal(u32 index) { return m_portals[index]; }
    const r_portal& portal(u32 index) const { return m_portals[index]; }
    u32 portal_count() const { return m_portals.size(); }
    r_sector* sectors() { return m_sectors.data(); }
    const r_sector* sector(u32 index) const { return index < m_sectors.size() ? &m_sectors[index] : nullptr; }
    u16 count() const { return u16(m_sectors.size()); }
    r_portal* portals() { return m_portals.data(); }
    const r_sector* default_sector() const { return m_default; }
    const r_sector* current() const { return m_current; }
    u16 current_sector() const { return m_current ? m_current->id : none; }
    int linked() const { return int(m_linked); }
    const MODEL* portal_model() const { return m_portal_model; }

    // The renderer interface's portal list (0xFFFF for a side not linked);
    // answers the count.
    u32 level_portals(u_vector<portal_def>& out) const;
    // Ignored for an index past the portals.
    void set_throughput(u32 portal, float value);
    // Draws the faded portals the main view's walk listed, then empties the
    // list (the forward pass, main thread).
    void fade_render(gather_context& context);

    // Draws a level without a current sector (bit 0x80 of r_flags).
    u32 no_sector = 0;

private:
    void load_portals(const gtl::intrusive_ptr<vfs::ireader>& file);
    void read_portal_file(vfs::ireader& file);
    void build_portal_model();
    void load_sectors(vfs::ireader& level);
    void choose_default_sector();
    void link_portals();
    void open_near_portals(const _vector& camera, float near_plane);
    r_sector* sector_of_material(s32 material) const;

    r_sector* m_current = nullptr;
    u32 m_linked = 0;
    // Set by load: the next update links and reports the first frame.
    bool m_first_frame = false;
    u_vector<r_portal, rmem_alloc> m_portals;
    u_vector<r_sector, rmem_alloc> m_sectors;
    r_sector* m_default = nullptr;
    mutable uspatial::collider m_collider;
    MODEL* m_portal_model = nullptr;
    shader_ptr m_shader;
};

} // namespace urender
